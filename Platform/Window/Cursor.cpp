// The pointer: a display count as Windows keeps it, and its position on the screen.
#include "Platform/Window/WindowState.h"

int32_t win_show_cursor(bool show) {
    sWin_state& s = win_state();
    s.cursorCount += show ? 1 : -1;
    win_backend_ref().ShowCursor(s.cursorCount >= 0);
    return s.cursorCount;
}

bool win_set_cursor_pos(int32_t x, int32_t y) {
    sWin_state& s = win_state();
    s.cursor = {x, y};
    win_backend_ref().WarpCursor(x, y);
    return true;
}

bool win_get_cursor_pos(sWin_point* out) {
    if (!out) return false;
    if (!win_backend_ref().CursorPos(out)) *out = win_state().cursor;
    return true;
}
