// The engine frame, the main loop and the engine's part of the main window's messages.
#include <cstdio>
#include <mutex>
#include <string>

#include "Platform/Window.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Input/devio.h"
#include "Source/Core/engine.h"
#include "Source/Core/engine_lock.h"
#include "Source/Input/keyboard.h"
#include "Source/MainWindow/mainwin.h"
#include "Source/MainWindow/mouse.h"
#include "Source/Core/timer.h"

namespace {

// A window that never stops asking to be painted must not hold the loop for ever.
constexpr int kMaxMessagesPerFlush = 4096;

bool display_suspended() {
    const sMainwin_state* window = window_state();
    return !win_is_window(window->window) || window->inactive || window->menu_mode;
}

// Waits for a message with the engine lock let go, so that another thread's host calls can
// run while the main thread has nothing to do.
void wait_for_message(std::unique_lock<std::recursive_mutex>& lock) {
    lock.unlock();
    win_wait_message(WIN_INFINITE);
    lock.lock();
}

}  // namespace

int flush_messages() {
    sWin_msg message;
    for (int n = 0; n < kMaxMessagesPerFlush && win_peek_message(&message, false); ++n) {
        int32_t got = win_get_message(&message);
        if (got < 0) {
            engine_set_exit_code(0);
            return 1;
        }
        if (got == 0) {
            engine_set_exit_code(int32_t(message.wParam));
            return 1;
        }
        win_translate_message(&message);
        win_dispatch_message(&message);
    }
    return 0;
}

int engine_frame() {
    timer_update();
    std::unique_lock<std::recursive_mutex> lock(engine_lock());

    if (display_suspended()) {
        wait_for_message(lock);
        return flush_messages() ? 0 : 1;
    }
    if (app_hooks.idle_hook)
        app_hooks.idle_hook();
    else if (!app_hooks.frame_hook)
        wait_for_message(lock);

    if (flush_messages()) return 0;
    if (display_suspended() || engine_quit_requested()) return 1;

    frame_functions_update();
    devio_update();

    if (app_hooks.frame_hook && rdev.restore_prim()) {
        if (window_state()->reactivated && window_restore_image()) window_clear_reactivated();
        app_hooks.frame_hook();
    }
    return 1;
}

void engine_main_loop() {
    int last = 1;
    while (!engine_quit_requested() && last) last = engine_frame();
    ENGINE_LOCKED();
    window_invalidate();
    flush_messages();
}

intptr_t engine_window_proc(sWin_window* window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) {
    mouse_message(message, wParam, lParam);
    keyboard_message(message, wParam, lParam);
    if (app_hooks.window_message_hook) app_hooks.window_message_hook(message, wParam, lParam);

    switch (message) {
        case WM_CLOSE:
            // The close box quits the program in order (the main loop ends and shuts down);
            // the window itself is not destroyed here.
            win_post_quit(0);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt or F10 alone would open the system menu.
            if (wParam == VK_MENU || wParam == VK_F10) return 1;
            break;
        default:
            break;
    }
    return win_def_window_proc(window, message, wParam, lParam);
}

void appwin_clear_buffers(uint32_t colour) {
    sColour fill = ColourFromArgb(colour);
    for (int buffer = 0; buffer < 2; ++buffer) {
        rdev.clear_rows_prim(0, gfx_state.height - 1, &fill);
        gfx_flip();
    }
}

int appwin_activate_running() {
    sWin_instance other;
    // The name is claimed here, at the start: a copy started a moment after this one finds
    // it even while this one is still loading.
    if (win_instance_claim(app_hooks.title, &other)) return 0;
    // Nothing opens in this copy: its user must learn why, and where the other one is.
    std::string where;
    if (other.processId > 0) where += " (process " + std::to_string(other.processId);
    if (!other.display.empty())
        where += (where.empty() ? " (" : ", ") + std::string("display ") + other.display;
    if (!where.empty()) where += ')';
    std::fprintf(stderr,
                 "%s: another copy is already running for this user%s; it was asked to come "
                 "to the front, and this copy ends.\n",
                 app_hooks.title, where.c_str());
    std::fflush(stderr);
    return 1;
}
