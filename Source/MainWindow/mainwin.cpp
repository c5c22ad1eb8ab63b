// The main window: class, creation, placement, the window procedure, activation and menu mode.
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/MainWindow/mainwin_internal.h"
#include "Source/Core/engine.h"
#include "Source/Input/keyboard.h"
#include "Source/Core/timer.h"

// The values go by position and are repeated in window_reset_for_tests, so a change to the fields
// must be made in both places.
sMainwin_state mainwin = {nullptr, false, nullptr, {0, 0, 0, 0}, false,
                          0,       false, false,   false,        true};

namespace {

constexpr uintptr_t kSwallowedCommands[] = {SC_TASKLIST, SC_SCREENSAVE, SC_MONITORPOWER};

void record_client_rect(sWin_window* window) {
    if (mainwin_full_screen()) {
        int32_t width = 0, height = 0;
        win_screen_size(&width, &height);
        mainwin.client = {0, 0, width, height};
        return;
    }
    sWin_rect client{};
    if (!win_get_client_rect(window, &client)) return;
    sWin_point origin = {0, 0};
    win_client_to_screen(window, &origin);
    // The client rectangle starts at 0, 0, so its right and bottom are a size. A 640 x 480 client
    // with its origin at (100, 130) is stored as 100, 130, 740, 610 in screen coordinates.
    mainwin.client = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

// The window rectangle whose client area covers the screen.
void covering_rect(sWin_window* window, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    sWin_rect outer{}, client{};
    win_get_window_rect(window, &outer);
    win_get_client_rect(window, &client);
    sWin_point origin = {0, 0};
    win_client_to_screen(window, &origin);
    int32_t screen_width = 0, screen_height = 0;
    win_screen_size(&screen_width, &screen_height);
    // The frame is measured on the live window, so a menu bar counts towards the top. With 8
    // pixels left, right and below and 31 above, a 1920 x 1080 screen gives position (-8, -31) and
    // size 1936 x 1119: the frame hangs off the edges.
    int32_t left = origin.x - outer.left, top = origin.y - outer.top;
    int32_t right = outer.right - (origin.x + client.right);
    int32_t bottom = outer.bottom - (origin.y + client.bottom);
    *x = outer.left - origin.x;
    *y = outer.top - origin.y;
    *width = screen_width + left + right;
    *height = screen_height + top + bottom;
}

// Reached through window_set_inactive when its count leaves 0. The image is saved first, before
// the device is told to stand down. The device call takes 1 here and 0 on activation, the reverse
// of what its name suggests.
void window_deactivate() {
    window_save_image();
    timer_suspend(1);
    if (engine_is_running() && app_hooks.deactivate_hook) app_hooks.deactivate_hook();
    mainwin.inactive = true;
    if (gfx_state.ready) rdev.activate_prim(1);
}

void window_activate() {
    if (gfx_state.ready) rdev.activate_prim(0);
    if (gfx_state.flags & kModeGdiKept) window_invalidate();
    // The button table is put right before the timer resumes and the hook runs, so the hook does
    // not find keys held that were let go meanwhile.
    keyboard_release_keys();
    timer_suspend(0);
    if (engine_is_running() && app_hooks.activate_hook) app_hooks.activate_hook();
    // Cleared after the hook, which therefore still sees the window as inactive. The reactivated
    // flag stays set until window_clear_reactivated.
    mainwin.inactive = false;
    mainwin.reactivated = true;
    // A suspended engine frame sleeps until a message comes; activation itself may bring none.
    win_post_message(mainwin.window, WM_NULL, 0, 0);
}

}  // namespace

bool mainwin_full_screen() {
    return (gfx_state.flags & kModeFullScreen) != 0;
}

bool mainwin_can_draw() {
    return gfx_state.ready && engine_is_running() && !engine_quit_requested();
}

const sMainwin_state* window_state() {
    return &mainwin;
}
// Gives direct access to the stored rectangle, which is rewritten whenever the window moves or
// changes size.
sWin_rect* window_client_rect() {
    return &mainwin.client;
}
sWin_window* window_handle() {
    return mainwin.window;
}

int window_create(int32_t show_command) {
    sWin_window* window = app_hooks.app_window;
    if (window) {
        // A window supplied by the application keeps its owner: its procedure is replaced here and
        // put back on WM_DESTROY, and window_destroy leaves it alone because no class was
        // registered.
        mainwin.application_proc = win_set_window_proc(window, window_proc);
        mainwin.registered_class = false;
    } else {
        // The title doubles as the class name, so it must stay the same until window_destroy
        // unregisters the class by it.
        sWin_class cls = {app_hooks.title,         window_proc,   0,        app_hooks.icon_id,
                          app_hooks.small_icon_id, "IDC_CURSOR1", 0x000000, app_hooks.menu_name};
        if (!win_register_class(&cls)) return 0;
        mainwin.registered_class = true;

        const sDisplay_mode* request = engine_requested_mode();
        bool has_menu = (app_hooks.menu_name && app_hooks.menu_name[0]) || app_hooks.menu_hook;
        // The requested mode is the client size; the call below grows it by the frame and, if
        // there is one, the menu bar, so drawing gets the full width and height.
        sWin_rect outer = {0, 0, request->width, request->height};
        win_adjust_window_rect(&outer, WS_OVERLAPPEDWINDOW, has_menu, WS_EX_APPWINDOW);
        int32_t width = outer.right - outer.left, height = outer.bottom - outer.top;
        int32_t screen_width = 0, screen_height = 0;
        win_screen_size(&screen_width, &screen_height);
        window = win_create_window(WS_EX_APPWINDOW, app_hooks.title, app_hooks.title,
                                   WS_OVERLAPPEDWINDOW, (screen_width - width) / 2,
                                   (screen_height - height) / 2, width, height, nullptr);
        if (!window) {
            win_unregister_class(app_hooks.title);
            mainwin.registered_class = false;
            return 0;
        }
    }
    // Messages sent during creation arrive before this assignment, so their handlers have to work
    // from the window they are given.
    mainwin.window = window;
    win_set_focus(window);
    win_show_window(window, show_command);
    win_update_window(window);
    record_client_rect(window);
    // Marks the window active even if no WM_ACTIVATE has arrived yet, so the first loss of
    // activation counts as a change.
    mainwin.active = true;

    // Registering by name gives other programs the same message number, so one that listens for it
    // receives this window's handle.
    if (uint32_t start_debug = win_register_message("WM_TESSAL_START_DEBUG")) {
        win_post_broadcast(start_debug, uintptr_t(window), 0);
    }
    return 1;
}

// Acts only on a window made here. Destroying it runs WM_DESTROY in window_proc, which also posts
// the quit message.
void window_destroy() {
    if (!mainwin.registered_class) return;
    if (mainwin.window) win_destroy_window(mainwin.window);
    mainwin.window = nullptr;
    win_unregister_class(app_hooks.title);
    mainwin.registered_class = false;
}

void window_invalidate() {
    if (!mainwin.window) return;
    win_invalidate(mainwin.window, false);
    // Forces the paint to happen before returning, without waiting for the message loop.
    win_update_window(mainwin.window);
}

bool window_present(const sWin_image* image) {
    return mainwin.window && win_present(mainwin.window, image);
}

void window_set_active(int active) {
    // Repeated messages with the same state stop here; counted twice, one loss of activation would
    // need two activations to undo.
    if ((active != 0) == mainwin.active) return;
    mainwin.active = active != 0;
    window_set_inactive(!active);
}

// Counts overlapping reasons to be inactive, and returns 1 only when the window really changes
// over. A menu opens (1, deactivate), the focus goes (2), the focus returns (1), the menu closes
// (0, activate).
int window_set_inactive(int inactive) {
    if (inactive) {
        if (++mainwin.inactive_count > 1) return 0;
        window_deactivate();
        return 1;
    }
    // An activation with nothing to undo is ignored, so the count cannot go below 0.
    if (mainwin.inactive_count == 0) return 0;
    if (--mainwin.inactive_count > 0) return 0;
    window_activate();
    return 1;
}

void window_clear_reactivated() {
    mainwin.reactivated = false;
}

void window_menu_mode(int on) {
    // Escape and the end of the menu loop can both ask to leave menu mode; the second request
    // changes nothing, which keeps the inactive count balanced.
    if ((on != 0) == mainwin.menu_mode) return;
    mainwin.menu_mode = on != 0;
    sWin_window* window = mainwin.window;
    if (on) {
        // Must come before the window is moved: while the window is full screen and active,
        // WM_WINDOWPOSCHANGING would replace the position 0, 0 with the covering one and keep the
        // menu bar off the screen.
        window_set_inactive(1);
        if (mainwin_full_screen() && window) {
            win_set_style(window, win_get_style(window) & ~WS_SYSMENU);
            int32_t width = 0, height = 0;
            win_screen_size(&width, &height);
            win_set_window_pos(window, WIN_Z_TOPMOST, 0, 0, width, height,
                               SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            menu_bar_redraw();
        }
        return;
    }
    if (window) {
        if (mainwin_full_screen()) {
            int32_t x, y, width, height;
            // Puts the frame and menu bar back outside the screen so that the client area fills it
            // again. This is done before the window is activated below.
            covering_rect(window, &x, &y, &width, &height);
            win_set_window_pos(window, WIN_Z_TOPMOST, x, y, width, height,
                               SWP_NOCOPYBITS | SWP_NOACTIVATE);
        } else {
            win_set_style(window, win_get_style(window) | WS_SYSMENU);
        }
    }
    window_set_inactive(0);
}

intptr_t window_proc(sWin_window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_DESTROY:
            // Hands the application's window back its own procedure, once; the message itself
            // still goes on to engine_window_proc.
            if (mainwin.application_proc) {
                win_set_window_proc(window, mainwin.application_proc);
                mainwin.application_proc = nullptr;
            }
            win_post_quit(0);
            mainwin.window = nullptr;
            break;
        case WM_MOVE:
        case WM_SIZE:
            record_client_rect(window);
            break;
        case WM_ACTIVATE:
            // The low word is nonzero on activation and the high word is nonzero for a minimised
            // window, so a window activated while minimised counts as inactive.
            window_set_active((wParam & 0xFFFF) != 0 && ((wParam >> 16) & 0xFFFF) == 0);
            break;
        case WM_PAINT:
            if (window_paint()) return 0;
            break;
        case WM_ERASEBKGND:
            // Returning 1 reports the background as erased, so the default erase does not paint
            // over the picture.
            if (!mainwin.erase) return 1;
            break;
        case WM_SYSKEYUP:
            // Enter released while Alt is held. The message is not swallowed, so
            // engine_window_proc receives it as well.
            if ((wParam & 0xFF) == 13 && engine_is_running() && app_hooks.fullscreen_key_hook) {
                app_hooks.fullscreen_key_hook();
            }
            break;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<sWin_minmax*>(lParam);
            int32_t width = 0, height = 0;
            win_screen_size(&width, &height);
            // A full-screen window is larger than the screen by its frame, for example 1936 x 1119
            // on 1920 x 1080, and the usual maximum would cut it down.
            int32_t extra = mainwin_full_screen() ? 200 : 0;
            info->minTrackSize = {10, 10};
            info->maxTrackSize = {width + extra, height + extra};
            return 0;
        }
        case WM_WINDOWPOSCHANGING:
            // Holds an active full-screen window over the screen whatever move is asked for,
            // leaving alone the parts the caller flagged as unchanged. An inactive one may move,
            // which menu mode depends on.
            if (mainwin_full_screen() && !mainwin.inactive) {
                auto* position = reinterpret_cast<sWin_windowpos*>(lParam);
                int32_t x, y, width, height;
                covering_rect(window, &x, &y, &width, &height);
                if (!(position->flags & SWP_NOMOVE)) {
                    position->x = x;
                    position->y = y;
                }
                if (!(position->flags & SWP_NOSIZE)) {
                    position->cx = width;
                    position->cy = height;
                }
            }
            break;
        case WM_CHAR:
            if (wParam == 27) window_menu_mode(0);
            break;
        case WM_COMMAND:
            if (app_hooks.menu_command_hook) app_hooks.menu_command_hook(wParam);
            break;
        case WM_SYSCOMMAND:
            for (uintptr_t command : kSwallowedCommands) {
                // The system uses the low four bits of the command for itself, so they are masked
                // off before comparing.
                if ((wParam & 0xFFF0) == command) return 0;
            }
            break;
        case WM_INITMENUPOPUP:
            if (app_hooks.menu_popup_hook) app_hooks.menu_popup_hook();
            break;
        case WM_ENTERMENULOOP:
            window_menu_mode(1);
            break;
        case WM_EXITMENULOOP:
            window_menu_mode(0);
            break;
        default:
            break;
    }
    return engine_window_proc(window, message, wParam, lParam);
}

void window_reset_for_tests() {
    // Forgets the window without destroying it or unregistering its class; a test that created one
    // has to call window_destroy first.
    mainwin = {nullptr, false, nullptr, {0, 0, 0, 0}, false, 0, false, false, false, true};
    mainwin_forget_saved_for_tests();
}
