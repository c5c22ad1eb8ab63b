#pragma once
// The main window and the start-up bitmap window. The main window's class and title come from
// the application hooks; display drivers show their frames in it through window_present.
// While the program is inactive (or a menu is open) the display is suspended and the last
// frame is kept and painted from memory. Main thread only.
#include <cstdint>

#include "Platform/Window.h"

struct sWin_image;

// The start-up bitmap window: a picture centred on the screen while the engine sets up.
int flash_bitmap_open();  // 1 (also when -FF asked for none, or it is open already) or 0
void flash_bitmap_close();
bool flash_bitmap_is_open();

int window_create(int32_t show_command);  // 1 or 0
void window_destroy();
intptr_t window_proc(sWin_window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void window_invalidate();
int window_set_inactive(int inactive);  // 1 when the display state changed
void window_set_active(int active);
int window_restore_image();       // 1 when the saved frame was put back or dropped
void window_clear_reactivated();  // the engine frame, once the saved frame is back
void window_free_gdi();           // the kept picture of the last frame
void window_menu_mode(int on);

// Shows a finished frame in the client area (scaled to fill it). false: no window.
bool window_present(const sWin_image* image);

struct sMainwin_state {
    sWin_window* window;         // null until created and after WM_DESTROY
    bool registered_class;       // the engine registered the class (no application window)
    tWin_proc application_proc;  // an application window's own procedure
    sWin_rect client;            // client rectangle on the screen; the whole screen full-screen
    bool active;                 // the last WM_ACTIVATE state
    int32_t inactive_count;      // deactivation levels
    bool inactive;               // the display is deactivated
    bool menu_mode;
    bool reactivated;  // the saved frame waits to be put back
    bool erase;        // whether WM_ERASEBKGND may erase
};
const sMainwin_state* window_state();
// The one client rectangle, kept by the window on moves and resizes and by the display driver
// when it places the window.
sWin_rect* window_client_rect();
sWin_window* window_handle();

// Tests only: forgets the windows and every flag (destroying nothing).
void window_reset_for_tests();
