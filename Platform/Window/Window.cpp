// Temporary: every entry answers "nothing there" until the backends land.
#include "Platform/Window.h"

#include <cstdio>

// Packs the lParam of a key message and answers the rest of the window interface with fixed
// values. Handles come back null and nothing is stored between calls, so their order does not
// matter. In win_key_lparam the low word is a repeat count of 1, the scan code fills bits 16 to
// 24, and bits 29 to 31 hold the alt, previously-down and released states: scan 0x1E, down before
// and now released, gives 0xC01E0001.
intptr_t win_key_lparam(uint16_t scan9, bool wasDown, bool released, bool altDown) {
    uint32_t l = 1u | (uint32_t(scan9 & 0x1FF) << 16);
    if (altDown) l |= 1u << 29;
    if (wasDown) l |= 1u << 30;
    if (released) l |= 1u << 31;
    return intptr_t(l);
}
// Succeeds without choosing anything: whichever backend is asked for, win_backend answers
// offscreen.
bool win_setup(eWin_backend) { return true; }
void win_tidyup() {}
eWin_backend win_backend() { return WIN_BACKEND_OFFSCREEN; }
bool win_register_class(const sWin_class*) { return false; }
bool win_unregister_class(const char*) { return false; }
sWin_window* win_create_window(uint32_t, const char*, const char*, uint32_t, int32_t, int32_t,
                               int32_t, int32_t, void*) {
    return nullptr;
}
bool win_destroy_window(sWin_window*) { return false; }
bool win_is_window(sWin_window*) { return false; }
sWin_window* win_find_window(const char*) { return nullptr; }
tWin_proc win_get_window_proc(sWin_window*) { return nullptr; }
tWin_proc win_set_window_proc(sWin_window*, tWin_proc) { return nullptr; }
uint32_t win_get_style(sWin_window*) { return 0; }
uint32_t win_set_style(sWin_window*, uint32_t) { return 0; }
uint32_t win_get_ex_style(sWin_window*) { return 0; }
intptr_t win_def_window_proc(sWin_window*, uint32_t, uintptr_t, intptr_t) { return 0; }
bool win_show_window(sWin_window*, int32_t) { return false; }
bool win_is_visible(sWin_window*) { return false; }
bool win_is_minimised(sWin_window*) { return false; }
sWin_window* win_set_focus(sWin_window*) { return nullptr; }
sWin_window* win_get_focus() { return nullptr; }
bool win_set_foreground(sWin_window*) { return false; }
sWin_window* win_get_active_window() { return nullptr; }
// Both pointers are written unchecked, so neither may be null.
void win_screen_size(int32_t* w, int32_t* h) { *w = 1024; *h = 768; }
bool win_set_screen_size(int32_t, int32_t) { return false; }
bool win_get_window_rect(sWin_window*, sWin_rect*) { return false; }
bool win_get_client_rect(sWin_window*, sWin_rect*) { return false; }
bool win_client_to_screen(sWin_window*, sWin_point*) { return false; }
// True with the rectangle untouched, which fits windows whose outer and client rectangles are the
// same.
bool win_adjust_window_rect(sWin_rect*, uint32_t, bool, uint32_t) { return true; }
bool win_set_window_pos(sWin_window*, eWin_z, int32_t, int32_t, int32_t, int32_t, uint32_t) {
    return false;
}
bool win_invalidate(sWin_window*, bool) { return false; }
bool win_update_window(sWin_window*) { return false; }
bool win_begin_paint(sWin_window*) { return false; }
void win_end_paint(sWin_window*) {}
bool win_present(sWin_window*, const sWin_image*) { return false; }
bool win_presented_image(sWin_window*, sWin_image*) { return false; }
uint32_t win_image_pixel_rgb(const sWin_image*, int32_t, int32_t) { return 0; }
bool win_post_message(sWin_window*, uint32_t, uintptr_t, intptr_t) { return false; }
void win_post_quit(int32_t) {}
int32_t win_post_broadcast(uint32_t, uintptr_t, intptr_t) { return 0; }
intptr_t win_send_message(sWin_window*, uint32_t, uintptr_t, intptr_t) { return 0; }
bool win_peek_message(sWin_msg*, bool) { return false; }
// By the Win32 convention 0 means WM_QUIT and -1 an error, so a loop that tests only for nonzero
// keeps running on this answer.
int32_t win_get_message(sWin_msg*) { return -1; }
bool win_wait_message(uint32_t) { return false; }
bool win_translate_message(const sWin_msg*) { return false; }
intptr_t win_dispatch_message(const sWin_msg*) { return 0; }
uint32_t win_register_message(const char*) { return 0; }
int16_t win_get_key_state(int32_t) { return 0; }
// The size in the parameter is not enforced by the language: the caller's buffer must hold all 256
// bytes.
void win_get_keyboard_state(uint8_t states[256]) {
    for (int i = 0; i < 256; ++i) states[i] = 0;
}
int16_t win_get_async_key_state(int32_t) { return 0; }
// No count is kept between calls, so hiding twice gives -1 both times.
int32_t win_show_cursor(bool show) { return show ? 0 : -1; }
bool win_set_cursor_pos(int32_t, int32_t) { return false; }
bool win_get_cursor_pos(sWin_point*) { return false; }
int32_t win_message_box(sWin_window*, const char* text, const char* caption, uint32_t) {
    // Null for %s is undefined, hence the empty strings: a null caption with the text "Hi" prints
    // ": Hi". The call returns at once with IDOK, whatever buttons were asked for.
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return IDOK;
}
bool win_activate_instance(const char*) { return false; }
bool win_inject_key(uint8_t, uint16_t, bool) { return false; }
bool win_inject_char(uint16_t) { return false; }
bool win_inject_mouse_move(int32_t, int32_t) { return false; }
bool win_inject_mouse_button(int32_t, bool, bool, int32_t, int32_t) { return false; }
bool win_inject_activate(sWin_window*, bool) { return false; }
bool win_inject_close(sWin_window*) { return false; }
