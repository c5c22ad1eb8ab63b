// Input as the window system delivers it: queued messages for the active window. The SDL
// backend and the synthetic calls that tests make both come through here.
#include "Platform/Clock.h"
#include "Platform/Window/WindowState.h"

namespace {

// Null stands for the active window. A window that is not live, or no active window at all, gives
// nullptr, and the callers then return false without queueing anything.
sWin_window* Target(sWin_window* window) {
    sWin_window* target = window ? window : win_state().active;
    return win_live(target) ? target : nullptr;
}

// The time is stamped here, as the input arrives, not when the program takes the message.
void Queue(sWin_window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    sWin_entry entry;
    entry.msg = {window, message, wParam, lParam, clock_ms()};
    win_queue_push(std::move(entry));
}

}  // namespace

bool win_input_key(sWin_window* window, uint8_t vk, uint16_t scan9, bool down) {
    // This and the Alt test must run before the table changes: afterwards a repeat would look like
    // a first press, and an Alt just released would already read as up.
    bool wasDown = win_keys_async_down(vk, scan9);
    bool altBefore =
        win_keys_async_down(VK_MENU, 0) || win_keys_async_down(VK_MENU, WIN_SCAN_EXTENDED);
    // Set before the window lookup, so the key table stays right even when no window takes the
    // message.
    win_keys_async_set(vk, scan9, down);
    // Alt held for a press; for a release, Alt was held up to it (so releasing Alt counts).
    bool altHeld = down ? (win_get_async_key_state(VK_MENU) < 0) : altBefore;
    bool ctrlHeld = win_get_async_key_state(VK_CONTROL) < 0;
    // Ctrl with Alt is left out because Windows reports AltGr as that pair. F10 is a system key
    // even without Alt.
    bool system = (altHeld && !ctrlHeld) || vk == VK_F10;
    uint32_t message =
        system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    sWin_window* target = Target(window);
    if (!target) return false;
    // A release counts as previously down. A lone F10 goes out as WM_SYSKEYDOWN with the Alt bit
    // clear.
    Queue(target, message, vk,
          win_key_lparam(scan9, down ? wasDown : true, !down, system && altHeld));
    return true;
}

bool win_input_char(sWin_window* window, uint16_t character) {
    sWin_window* target = Target(window);
    if (!target) return false;
    Queue(target, WM_CHAR, character, 1);
    return true;
}

bool win_input_mouse_move(sWin_window* window, int32_t x, int32_t y) {
    sWin_window* target = Target(window);
    if (!target) return false;
    // The cursor includes the window's origin, the message does not: with left 100 and x 20, 120
    // is stored and 20 sent.
    win_state().cursor = {target->rect.left + x, target->rect.top + y};
    Queue(target, WM_MOUSEMOVE, win_mouse_key_flags(), win_make_lparam(x, y));
    return true;
}

bool win_input_mouse_button(sWin_window* window, int32_t button, bool down, bool doubleClick,
                            int32_t x, int32_t y) {
    static const struct {
        uint8_t vk;
        uint32_t down, up, dbl;
    } kButtons[] = {{VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                    {VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
                    {VK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}};
    if (button < 0 || button > 2) return false;
    const auto& b = kButtons[button];
    // Set before win_mouse_key_flags is read below, so a press carries its own button's flag and a
    // release does not.
    win_keys_async_set(b.vk, 0, down);
    sWin_window* target = Target(window);
    if (!target) return false;
    win_state().cursor = {target->rect.left + x, target->rect.top + y};
    // A class without CS_DBLCLKS gets a plain press for the second click of a pair.
    uint32_t message = !down                                                ? b.up
                       : (doubleClick && (target->cls->style & CS_DBLCLKS)) ? b.dbl
                                                                            : b.down;
    Queue(target, message, win_mouse_key_flags(), win_make_lparam(x, y));
    return true;
}

bool win_inject_key(uint8_t vk, uint16_t scan9, bool down) {
    win_backend_ref();
    return win_input_key(nullptr, vk, scan9, down);
}

bool win_inject_char(uint16_t character) {
    return win_input_char(nullptr, character);
}

bool win_inject_mouse_move(int32_t x, int32_t y) {
    return win_input_mouse_move(nullptr, x, y);
}

bool win_inject_mouse_button(int32_t button, bool down, bool doubleClick, int32_t x, int32_t y) {
    return win_input_mouse_button(nullptr, button, down, doubleClick, x, y);
}

bool win_inject_activate(sWin_window* window, bool active) {
    if (window && !win_live(window)) return false;
    // Only a deactivation may come without a window.
    if (active && !window) return false;
    sWin_entry entry;
    entry.kind = WIN_ENTRY_ACTIVATE;
    entry.msg.window = window;
    entry.flag = active;
    win_queue_push(std::move(entry));
    return true;
}

bool win_inject_close(sWin_window* window) {
    return win_post_message(window, WM_CLOSE, 0, 0);
}
