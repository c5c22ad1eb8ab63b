#pragma once
// The mouse module: follows the main window's client area, the pointer and the buttons (left,
// right and middle as virtual buttons 1, 2 and 4). The pointer is never captured or moved, so
// there is no relative motion. Main thread only.
#include <cstdint>

int mouse_init();  // 1
void mouse_deinit();
void mouse_update();                                                     // every frame
int mouse_message(uint32_t message, uintptr_t wParam, intptr_t lParam);  // always 0

struct sMouse_state {
    bool initialised;
    bool active;                 // the window has the focus
    int32_t origin_x, origin_y;  // client origin on the screen
    int32_t right, bottom;       // client edges on the screen
    int16_t x, y;                // last pointer position in client coordinates
};
const sMouse_state* mouse_state();
void mouse_position(int16_t* x, int16_t* y);
