// Windows: creation and destruction, procedures and styles, showing, activation and focus.
#include <algorithm>

#include "Platform/Window/WindowState.h"

namespace {

// Runs the life of a window: it changes the window's record, tells its procedure through Send and
// has the backend show the result. A procedure may destroy its window, or activate another, inside
// a message, so callers ask win_live again, and where it matters compare s.active, before going
// on. Creation enters the window in the live set and the creation-order list, and destruction
// takes it out of both before freeing it. Showing, focusing and raising a window meet in
// win_activate, which orders the activation and focus messages.
intptr_t Send(sWin_window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return win_send_message(window, message, wParam, lParam);
}

void SendMoveAndSize(sWin_window* window) {
    // A copy: the procedure may destroy the window while handling WM_MOVE.
    const sWin_rect r = window->rect;
    // Minimised is tested first because a window can carry both flags: a maximised window that is
    // then minimised reports SIZE_MINIMIZED.
    uintptr_t kind = window->minimised   ? SIZE_MINIMIZED
                     : window->maximised ? SIZE_MAXIMIZED
                                         : SIZE_RESTORED;
    Send(window, WM_MOVE, 0, win_make_lparam(r.left, r.top));
    Send(window, WM_SIZE, kind, win_make_lparam(r.right - r.left, r.bottom - r.top));
}

// Windows in destruction do not count, although they stay in the list until their WM_DESTROY
// returns.
bool ClassServed(const sWin_class_record* cls, const sWin_window* except) {
    for (sWin_window* other : win_state().windows)
        if (other != except && other->cls == cls && !other->destroying) return true;
    return false;
}

}  // namespace

void win_fill_minmax(sWin_window* window, sWin_minmax* info) {
    int32_t w = 0, h = 0;
    win_screen_size(&w, &h);
    *info = {};
    info->maxSize = {w, h};
    info->maxPosition = {0, 0};
    info->minTrackSize = {1, 1};
    info->maxTrackSize = {w, h};
    // The procedure edits the defaults in place through lParam. It may also destroy the window, so
    // the caller has to check win_live afterwards.
    Send(window, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(info));
}

// Returns the window only if it outlives the messages sent on the way. Null means an unknown
// class, a refusal by the backend, -1 from WM_CREATE, or a destruction from inside one of those
// messages.
sWin_window* win_create_window(uint32_t exStyle, const char* className, const char* title,
                               uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                               void* createParam) {
    sWin_state& s = win_state();
    cWinBackend& backend = win_backend_ref();
    auto found = s.classes.find(win_lower(className));
    if (found == s.classes.end()) return nullptr;

    int32_t screenW = 0, screenH = 0;
    win_screen_size(&screenW, &screenH);
    if (width == CW_USEDEFAULT) width = 640, height = 480;
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The size is settled first because centring needs it, and a default x also replaces y: 640 x
    // 480 on a 1024 x 768 screen lands at 192, 144.
    if (x == CW_USEDEFAULT) x = (screenW - width) / 2, y = (screenH - height) / 2;

    auto* window = new sWin_window;
    window->cls = found->second.get();
    window->title = title ? title : "";
    window->proc = window->cls->proc;
    // Shown, minimised and maximised live in their own flags, so their bits are removed here; the
    // show command at the end reads them from the untouched parameter.
    window->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    window->exStyle = exStyle;
    window->rect = {x, y, x + width, y + height};
    // Asked before the window is counted or listed, so a refusal leaves nothing to undo but the
    // record.
    if (!backend.CreateNative(window)) {
        delete window;
        return nullptr;
    }
    window->cls->windows++;
    // Has to be asked before the window joins the list, or it would find itself and the class
    // would never be served.
    bool firstOfClass = !ClassServed(window->cls, nullptr);
    {
        std::lock_guard hold(s.lock);
        s.live.insert(window);
        s.windows.push_back(window);
    }
    // Served from the start, so a destruction from inside any message below stops it again.
    if (firstOfClass) win_instance_serve(window->cls->name);

    win_fill_minmax(window, &window->limits);
    if (!win_live(window)) return nullptr;
    backend.ApplyPlace(window);
    if (Send(window, WM_CREATE, 0, reinterpret_cast<intptr_t>(createParam)) == -1) {
        // Harmless if the procedure destroyed the window and then returned -1, as a dead handle is
        // turned away.
        win_destroy_window(window);
        return nullptr;
    }
    if (!win_live(window)) return nullptr;  // destroyed from inside WM_CREATE
    SendMoveAndSize(window);
    if (!win_live(window)) return nullptr;
    // Maximise wins when both bits are set, and either one shows the window even without
    // WS_VISIBLE.
    if (style & WS_MAXIMIZE)
        win_show_window(window, SW_SHOWMAXIMIZED);
    else if (style & WS_MINIMIZE)
        win_show_window(window, SW_SHOWMINIMIZED);
    else if (style & WS_VISIBLE)
        win_show_window(window, SW_SHOW);
    return win_live(window) ? window : nullptr;
}

bool win_destroy_window(sWin_window* window) {
    sWin_state& s = win_state();
    if (!win_live(window) || window->destroying) return false;
    // Set before the first message, so a nested call from inside one of them returns false instead
    // of deleting the window twice.
    window->destroying = true;
    // Done while the window is still live, so it gets its WM_ACTIVATE and WM_KILLFOCUS before
    // WM_DESTROY.
    if (s.active == window) win_activate(nullptr, WA_INACTIVE);
    if (s.focus == window) s.focus = nullptr;
    if (s.fullscreen == window) win_set_fullscreen(nullptr);
    Send(window, WM_DESTROY, 0, 0);
    {
        std::lock_guard hold(s.lock);
        // Only now does the handle stop being valid: during WM_DESTROY the procedure can still use
        // it with the other calls.
        s.live.erase(window);
        std::erase(s.windows, window);
    }
    win_queue_drop_window(window);
    // Cleared again because the procedure may have reactivated the window during WM_DESTROY, which
    // would leave a dangling pointer.
    if (s.active == window) s.active = nullptr;
    if (s.focus == window) s.focus = nullptr;
    if (!ClassServed(window->cls, window)) win_instance_unserve(window->cls->name);
    window->cls->windows--;
    // Tested directly, since win_backend_ref would set up a new backend when there is none.
    if (s.backend) s.backend->DestroyNative(window);
    delete window;
    return true;
}

bool win_is_window(sWin_window* window) {
    return win_live(window);
}

sWin_window* win_find_window(const char* className) {
    std::string key = win_lower(className);
    // The list is in creation order, so the oldest matching window is found; letter case is
    // ignored.
    for (sWin_window* window : win_state().windows)
        if (!window->destroying && win_lower(window->cls->name.c_str()) == key) return window;
    return nullptr;
}

tWin_proc win_get_window_proc(sWin_window* window) {
    return win_live(window) ? window->proc : nullptr;
}

tWin_proc win_set_window_proc(sWin_window* window, tWin_proc proc) {
    if (!win_live(window) || !proc) return nullptr;
    tWin_proc old = window->proc;
    window->proc = proc;
    // The old procedure is handed back so that a replacement can pass messages on to it.
    return old;
}

uint32_t win_get_style(sWin_window* window) {
    if (!win_live(window)) return 0;
    uint32_t style = window->style;
    if (window->visible) style |= WS_VISIBLE;
    if (window->minimised) style |= WS_MINIMIZE;
    if (window->maximised) style |= WS_MAXIMIZE;
    return style;
}

uint32_t win_set_style(sWin_window* window, uint32_t style) {
    if (!win_live(window)) return 0;
    // Includes the state bits, which are stripped again if the caller later passes this value
    // back.
    uint32_t old = win_get_style(window);
    // Visibility and minimised state change through win_show_window only.
    window->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    win_backend_ref().ApplyPlace(window);
    return old;
}

uint32_t win_get_ex_style(sWin_window* window) {
    return win_live(window) ? window->exStyle : 0;
}

// The old window hears WM_ACTIVATE first, then WM_KILLFOCUS; the new one gets WM_ACTIVATE, then
// WM_SETFOCUS. WM_ACTIVATEAPP goes to the live windows only when the program as a whole loses or
// gains activation, that is when one side is null.
void win_activate(sWin_window* window, uintptr_t how) {
    sWin_state& s = win_state();
    sWin_window* old = s.active;
    if (old == window) return;
    if (old && !win_live(old)) old = nullptr;
    // Stored before any message, so a nested activation shows up below as s.active no longer being
    // this window, and the outer call gives way to it.
    s.active = window;
    if (old) {
        // The low word says how and the high word whether the window is minimised: a minimised
        // window losing activation gets 0x10000.
        Send(old, WM_ACTIVATE, WA_INACTIVE | (uintptr_t(old->minimised) << 16),
             reinterpret_cast<intptr_t>(window));
    }
    if (!window) {
        // Walks a copy, as a procedure may create or destroy windows and so change the list;
        // win_live skips those that have gone.
        for (sWin_window* w : std::vector<sWin_window*>(s.windows))
            if (win_live(w)) Send(w, WM_ACTIVATEAPP, 0, 0);
    }
    if (old && s.focus == old) {
        s.focus = nullptr;
        Send(old, WM_KILLFOCUS, reinterpret_cast<uintptr_t>(window), 0);
    }
    if (!window || !win_live(window) || s.active != window) return;
    if (!old) {
        for (sWin_window* w : std::vector<sWin_window*>(s.windows))
            if (win_live(w)) Send(w, WM_ACTIVATEAPP, 1, 0);
    }
    if (!win_live(window) || s.active != window) return;
    Send(window, WM_ACTIVATE, how | (uintptr_t(window->minimised) << 16),
         reinterpret_cast<intptr_t>(old));
    if (win_live(window) && s.active == window) {
        s.focus = window;
        Send(window, WM_SETFOCUS, reinterpret_cast<uintptr_t>(old), 0);
    }
}

// Returns whether the window was visible before, not whether the command worked.
bool win_show_window(sWin_window* window, int32_t command) {
    if (!win_live(window)) return false;
    sWin_state& s = win_state();
    cWinBackend& backend = win_backend_ref();
    bool wasVisible = window->visible;
    bool activate = false;
    switch (command) {
        case SW_HIDE:
            if (!window->visible) return wasVisible;
            window->visible = false;
            Send(window, WM_SHOWWINDOW, 0, 0);
            if (!win_live(window)) return wasVisible;
            backend.ApplyShow(window);
            if (s.active == window) win_activate(nullptr, WA_INACTIVE);
            return wasVisible;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            if (!window->visible) Send(window, WM_SHOWWINDOW, 1, 0);
            if (!win_live(window)) return wasVisible;
            window->visible = true;
            if (!window->minimised) {
                window->minimised = true;
                backend.ApplyShow(window);
                SendMoveAndSize(window);
                if (!win_live(window)) return wasVisible;
            }
            // A minimised window keeps no focus: the program is left without an active window.
            if (s.active == window) win_activate(nullptr, WA_INACTIVE);
            return wasVisible;
        case SW_SHOWMAXIMIZED:
            activate = true;
            // A repeated maximise skips the resize and its messages, but still shows and activates
            // the window below.
            if (!window->maximised || window->minimised) {
                window->minimised = false;
                window->maximised = true;
                int32_t w = 0, h = 0;
                win_screen_size(&w, &h);
                window->rect = {0, 0, w, h};
                backend.ApplyPlace(window);
                SendMoveAndSize(window);
            }
            break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
        case SW_SHOW:
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
        case SW_RESTORE:
        default:
            activate = command != SW_SHOWNOACTIVATE && command != SW_SHOWNA;
            // SW_SHOW and SW_SHOWNA leave a minimised window minimised, and the test further down
            // then skips its activation. SW_SHOWNOACTIVATE does restore it, without activating.
            if (window->minimised && command != SW_SHOW && command != SW_SHOWNA) {
                window->minimised = false;
                backend.ApplyShow(window);
                SendMoveAndSize(window);
            }
            break;
    }
    if (!win_live(window)) return wasVisible;
    if (!window->visible) {
        window->visible = true;
        Send(window, WM_SHOWWINDOW, 1, 0);
        if (!win_live(window)) return wasVisible;
        backend.ApplyShow(window);
    }
    // Marked for repainting even if the window was visible already.
    window->invalid = window->eraseNeeded = true;
    if (activate && !window->minimised) {
        win_activate(window, WA_ACTIVE);
        if (win_live(window)) backend.Raise(window);
    }
    return wasVisible;
}

bool win_is_visible(sWin_window* window) {
    return win_live(window) && window->visible;
}
bool win_is_minimised(sWin_window* window) {
    return win_live(window) && window->minimised;
}

sWin_window* win_set_focus(sWin_window* window) {
    sWin_state& s = win_state();
    sWin_window* old = s.focus;
    if (!window) {
        // Dropping the focus leaves the active window as it is.
        if (old && win_live(old)) {
            s.focus = nullptr;
            Send(old, WM_KILLFOCUS, 0, 0);
        }
        return old;
    }
    if (!win_live(window)) return nullptr;
    // Focus follows activation: win_activate is what stores the new focus and sends the messages
    // for it.
    if (s.active != window) {
        win_activate(window, WA_ACTIVE);
        if (win_live(window)) win_backend_ref().Raise(window);
    }
    return old;
}

sWin_window* win_get_focus() {
    return win_state().focus;
}
sWin_window* win_get_active_window() {
    return win_state().active;
}

bool win_set_foreground(sWin_window* window) {
    if (!win_live(window)) return false;
    if (window->minimised || !window->visible) {
        // Restoring also shows and activates the window, so this path needs no activation of its
        // own.
        win_show_window(window, SW_RESTORE);
    } else {
        win_activate(window, WA_ACTIVE);
        if (win_live(window)) win_backend_ref().Raise(window);
    }
    // Tells whether the window survived, not whether it ended up active.
    return win_live(window);
}

void win_raise_class(const std::string& lowerName) {
    if (sWin_window* window = win_find_window(lowerName.c_str())) win_set_foreground(window);
}

intptr_t win_def_window_proc(sWin_window* window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) {
    if (!win_live(window)) return 0;
    switch (message) {
        case WM_CLOSE:
            win_destroy_window(window);
            return 0;
        case WM_ERASEBKGND:
            if (window->cls->brushRgb == WIN_NO_BRUSH) return 0;
            win_erase(window);
            return 1;
        case WM_PAINT:
            win_begin_paint(window);
            win_end_paint(window);
            return 0;
        case WM_SYSCOMMAND:
            // Win32 keeps the low four bits of a system command for its own use, so they are
            // masked off: 0xF061 still matches SC_CLOSE, 0xF060.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    // Sent as a message rather than destroying here, so the window's own procedure
                    // can decline to close.
                    Send(window, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    win_show_window(window, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    win_show_window(window, SW_SHOWMAXIMIZED);
                    break;
                case SC_RESTORE:
                    win_show_window(window, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Bit 29 is the alt state as win_key_lparam packs it. Alt+F4 thus travels through
            // WM_SYSCOMMAND and WM_CLOSE to win_destroy_window, and the procedure can step in at
            // each message.
            if (wParam == VK_F4 && (lParam & (intptr_t(1) << 29)))
                Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        default:
            return 0;
    }
}
