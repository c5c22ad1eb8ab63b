// The mouse module: pointer position and buttons from the main window's messages.
#include "Source/MainWindow/mouse.h"

#include "Platform/Window.h"
#include "Source/Input/devinput.h"

namespace {

// Turns the main window's messages into one shared record that mouse_state and mouse_position read
// back. mouse_message updates the record, reports button changes through vbutton_event, and passes
// pointer and button messages to keybuf_add only while the window is active.
sMouse_state mouse = {};

}  // namespace

int mouse_init() {
    mouse.initialised = true;
    return 1;
}

void mouse_deinit() {
    mouse.initialised = false;
}

void mouse_update() {}

int mouse_message(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    int32_t x = win_lparam_x(lParam);
    int32_t y = win_lparam_y(lParam);
    int button = 0, down = 0;
    switch (message) {
        case WM_MOVE:
            mouse.origin_x = x;
            mouse.origin_y = y;
            return 0;
        case WM_SIZE:
            // The edges build on the origin from the last WM_MOVE: with origin_x 100 and a client
            // width of 640, right becomes 740.
            mouse.right = mouse.origin_x + int32_t(uint16_t(lParam & 0xFFFF));
            mouse.bottom = mouse.origin_y + int32_t(uint16_t((lParam >> 16) & 0xFFFF));
            return 0;
        case WM_ACTIVATE:
            mouse.active = wParam != 0;
            return 0;
        case WM_ACTIVATEAPP:
            mouse.active = wParam != 0;
            return 0;
        case WM_MOUSEMOVE:
            mouse.x = int16_t(x);
            mouse.y = int16_t(y);
            // The position is stored even while inactive; only the buffered event depends on
            // activation.
            if (mouse.active) keybuf_add(message, x, y);
            return 0;
        case WM_LBUTTONDOWN:
            button = 1;
            down = 1;
            break;
        case WM_LBUTTONUP:
            button = 1;
            down = 0;
            break;
        case WM_RBUTTONDOWN:
        // Windows can send a double-click message in place of the second press, so it counts as a
        // press.
        case WM_RBUTTONDBLCLK:
            button = 2;
            down = 1;
            break;
        case WM_RBUTTONUP:
            button = 2;
            down = 0;
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            button = 4;
            down = 1;
            break;
        case WM_MBUTTONUP:
            button = 4;
            down = 0;
            break;
        default:
            return 0;
    }
    // Not gated by the active flag, so a button released after focus is lost still registers as
    // up.
    vbutton_event(button, down);
    if (mouse.active) keybuf_add(message, x, y);
    return 0;
}

const sMouse_state* mouse_state() {
    return &mouse;
}

void mouse_position(int16_t* x, int16_t* y) {
    if (x) *x = mouse.x;
    if (y) *y = mouse.y;
}
