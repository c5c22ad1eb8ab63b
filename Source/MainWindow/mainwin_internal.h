#pragma once
// State shared by the main window's files.
#include <cstdint>
#include <vector>

#include "Source/MainWindow/mainwin.h"

extern sMainwin_state mainwin;

bool mainwin_full_screen();  // the current display mode's full-screen flag
bool mainwin_can_draw();     // graphics ready, the engine running, no quit asked for
int window_paint();          // 1 when it painted
void window_save_image();
void window_blit_saved();
void window_blit_picture();
void mainwin_forget_saved_for_tests();
