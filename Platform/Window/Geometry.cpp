// One virtual screen; windows own no frame, so window and client rectangles coincide.
#include <algorithm>

#include "Platform/Window/WindowState.h"

// Holds the size of the virtual screen and the window rectangles, and hands each change of
// placement to the backend. Until a screen size has been set, the stored one is not positive and
// the backend's desktop size answers instead. Moving or resizing stores the new rectangle first,
// then tells the backend, then the window's procedure. Because a procedure may destroy its own
// window, the handle is checked again after messages before it is used.
void win_screen_size(int32_t* width, int32_t* height) {
    sWin_state& s = win_state();
    int32_t w = s.screenWidth, h = s.screenHeight;
    if (w <= 0 || h <= 0) win_backend_ref().DesktopSize(&w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

bool win_set_screen_size(int32_t width, int32_t height) {
    if (width < 1 || height < 1) return false;
    sWin_state& s = win_state();
    s.screenWidth = width;
    s.screenHeight = height;
    return true;
}

bool win_set_fullscreen(sWin_window* window) {
    if (window && !win_live(window)) return false;
    sWin_state& s = win_state();
    sWin_window* before = s.fullscreen;
    // Asking for the window that already fills the screen, or for null when none does, succeeds
    // without touching the backend.
    if (before == window) return true;
    s.fullscreen = window;
    cWinBackend& backend = win_backend_ref();
    // The window that leaves is applied before the one that enters, so the backend is never asked
    // to hold two full-screen windows at once.
    if (before && win_live(before)) {
        before->fullscreen = false;
        backend.ApplyFullscreen(before);
    }
    if (window) {
        window->fullscreen = true;
        backend.ApplyFullscreen(window);
    }
    return true;
}

sWin_window* win_get_fullscreen() {
    return win_state().fullscreen;
}

// Gives the rectangle, right and bottom exclusive, where a picture lands centred in an output. For
// 640 x 480 on 1920 x 1080 the multiples are 3 and 2, the smaller wins, and the result is {320,
// 60, 1600, 1020}.
sWin_rect win_letterbox(int32_t width, int32_t height, int32_t outWidth, int32_t outHeight) {
    if (width < 1 || height < 1 || outWidth < 1 || outHeight < 1)
        return {0, 0, std::max(outWidth, 0), std::max(outHeight, 0)};
    // A whole multiple where the picture fits at least once: every pixel the same size, crisp,
    // and a picture still its own size (pixel for pixel) on a display not twice as large.
    const int32_t times = std::min(outWidth / width, outHeight / height);
    if (times >= 1) {
        const int32_t w = width * times, h = height * times;
        const int32_t left = (outWidth - w) / 2, top = (outHeight - h) / 2;
        return {left, top, left + w, top + h};
    }
    // Larger than the output: shrunk to fit. Compared as products: the wider of the two shapes
    // decides which side fills the output.
    int64_t w = outWidth, h = outHeight;
    // The products are 64-bit so that large sizes cannot overflow. For 1600 x 1200 on 1280 x 720,
    // 1536000 exceeds 1152000, so the height fills the output and the width becomes 720 * 1600 /
    // 1200 = 960, with 160 left on each side.
    if (int64_t(outWidth) * height > int64_t(outHeight) * width)
        w = int64_t(outHeight) * width / height;
    else
        h = int64_t(outWidth) * height / width;
    w = std::max<int64_t>(w, 1);  // a sliver of a picture still shows
    h = std::max<int64_t>(h, 1);
    const int32_t left = int32_t((outWidth - w) / 2), top = int32_t((outHeight - h) / 2);
    return {left, top, left + int32_t(w), top + int32_t(h)};
}

bool win_get_window_rect(sWin_window* window, sWin_rect* out) {
    if (!win_live(window) || !out) return false;
    *out = window->rect;
    return true;
}

bool win_get_client_rect(sWin_window* window, sWin_rect* out) {
    if (!win_live(window) || !out) return false;
    *out = {0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
    return true;
}

bool win_client_to_screen(sWin_window* window, sWin_point* point) {
    if (!win_live(window) || !point) return false;
    point->x += window->rect.left;
    point->y += window->rect.top;
    return true;
}

bool win_adjust_window_rect(sWin_rect* rect, uint32_t, bool, uint32_t) {
    return rect != nullptr;
}

bool win_set_window_pos(sWin_window* window, eWin_z z, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t flags) {
    if (!win_live(window)) return false;
    cWinBackend& backend = win_backend_ref();
    // Kept from before any message, because what counts as moved or sized is judged against it,
    // including changes the procedure makes itself.
    const sWin_rect before = window->rect;
    sWin_windowpos pos{
        window, before.left, before.top, before.right - before.left, before.bottom - before.top,
        flags};
    if (!(flags & SWP_NOMOVE)) pos.x = x, pos.y = y;
    if (!(flags & SWP_NOSIZE)) pos.cx = width, pos.cy = height;
    win_send_message(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<intptr_t>(&pos));
    if (!win_live(window)) return false;

    if (!(flags & SWP_NOZORDER)) {
        if (z == WIN_Z_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
        if (z == WIN_Z_NOTOPMOST) window->exStyle &= ~WS_EX_TOPMOST;
    }
    // A negative size counts as 0, so a width of -5 gives right equal to left.
    window->rect = {pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
    bool moved = window->rect.left != before.left || window->rect.top != before.top;
    bool sized = window->rect.right - window->rect.left != before.right - before.left ||
                 window->rect.bottom - window->rect.top != before.bottom - before.top;
    // A new size ends the maximised state; a move alone keeps it.
    if (sized) window->maximised = false;
    backend.ApplyPlace(window);
    if (!(flags & SWP_NOZORDER) && (z == WIN_Z_TOP || z == WIN_Z_TOPMOST)) backend.Raise(window);
    if (moved) {
        win_send_message(window, WM_MOVE, 0, win_make_lparam(window->rect.left, window->rect.top));
    }
    // The WM_MOVE handler may have destroyed the window. The size sent is read from the rectangle
    // now, so a resize made inside that handler is reported with its latest values.
    if (sized && win_live(window)) {
        win_send_message(window, WM_SIZE, SIZE_RESTORED,
                         win_make_lparam(window->rect.right - window->rect.left,
                                         window->rect.bottom - window->rect.top));
        if (win_live(window)) window->invalid = true;
    }
    if (!win_live(window)) return false;
    // Showing wins when both the show and hide flags are given. With neither, only a window that
    // is visible and not minimised is activated.
    if (flags & SWP_SHOWWINDOW)
        win_show_window(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        win_show_window(window, SW_HIDE);
    else if (!(flags & SWP_NOACTIVATE) && window->visible && !window->minimised)
        win_activate(window, WA_ACTIVE);
    return win_live(window);
}
