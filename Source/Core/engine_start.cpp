// Engine start-up and shut-down: the fixed order in which the engine modules come and go.
#include <atomic>
#include <ctime>
#include <thread>

#include "Platform/Random.h"
#include "Platform/Window.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/image.h"
#include "Source/Base/block.h"
#include "Source/Input/devio.h"
#include "Source/Core/engine.h"
#include "Source/Core/engine_lock.h"
#include "Source/FileIO/fileio.h"
#include "Source/MainWindow/mainwin.h"
#include "Source/Base/stop.h"
#include "Source/Base/symbol.h"
#include "Source/Core/timer.h"
#include "Source/World/shape.h"
#include "Source/World/world_class.h"

namespace {

// Brings the engine modules up and takes them down in a fixed order. engine_init runs
// engine_setup, creates the main window and then runs engine_graphics_start; engine_exit undoes
// the work. The flags in the engine record tell which stages were reached, so that engine_exit and
// the stop handler release graphics once between them and exit hooks run only after their start-up
// partners. Start-up and most of shut-down hold the engine lock, while the quit request is a
// separate atomic flag.
constexpr char kGraphicsFailedText[] =
    "Unable to initialise graphics system,\nplease check system configuration and ensure\n"
    "that the latest version of Direct X and drivers\nhave been installed.\n";

constexpr sDisplay_mode kDefaultRequest = {kScreenDirect3D, 640, 480, 16, 0xE, 0, 0, 0, {}};

struct sEngine_state {
    bool running;
    int32_t exit_code;
    bool setup_hook_ran;
    bool graphics_on;
    bool after_graphics_ran;
    // Survives engine_exit, so a second start in the same process does not add the handler twice.
    bool stop_handler_added;
    std::thread::id main_thread;
};
sEngine_state engine = {};
// The quit flag is read by the load thread's plug-in calls too.
std::atomic<bool> quit_requested{false};
// One shared record: parse_option writes it through engine_requested_mode, the graphics hooks may
// edit it, and gfx_setup then receives it.
sDisplay_mode requested = kDefaultRequest;

const sEngine_entries entries = {engine_init,  engine_frame,          engine_exit,
                                 engine_setup, engine_graphics_start, &requested};

// Run by `stop`. Windows and the display belong to the main thread: from any other thread
// only the flag changes, and the process ends without them.
void graphics_stop_handler() {
    engine.running = false;
    if (std::this_thread::get_id() != engine.main_thread) return;
    if (engine.graphics_on) {
        // Cleared before the tidy-up, so that coming back here or into engine_exit cannot start a
        // second one.
        engine.graphics_on = false;
        gfx_tidyup();
    }
    window_destroy();
    flash_bitmap_close();
    window_free_gdi();
    // flush_messages stores the quit message's wParam as the exit code, so the current code is
    // posted to survive the flush.
    win_post_quit(engine.exit_code);
    flush_messages();
}

}  // namespace

sAppHooks app_hooks = {
    "Ruza Application Framework",
    101,
    103,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    0,
    nullptr,
    nullptr,
};

// Has to run before the application registers, as in engine_run_program; later it would wipe the
// hooks just set.
void app_hooks_clear_window_hooks() {
    app_hooks.window_message_hook = nullptr;
    app_hooks.menu_hook = nullptr;
    app_hooks.menu_popup_hook = nullptr;
    app_hooks.menu_command_hook = nullptr;
    app_hooks.deactivate_hook = nullptr;
    app_hooks.activate_hook = nullptr;
    app_hooks.suspended_paint_hook = nullptr;
    app_hooks.fullscreen_key_hook = nullptr;
    app_hooks.no_driver_paint_hook = nullptr;
    app_hooks.quitting_paint_hook = nullptr;
    app_hooks.no_default_paint = 0;
    app_hooks.menu_name = "";
}

const sEngine_entries* engine_entry_table() {
    return &entries;
}
sDisplay_mode* engine_requested_mode() {
    return &requested;
}

bool engine_is_running() {
    return engine.running;
}
bool engine_quit_requested() {
    return quit_requested.load(std::memory_order_acquire);
}
// Nothing is interrupted: engine_main_loop tests the flag between frames. It stays set until
// engine_reset_for_tests, so another main loop would end at once.
void engine_request_quit() {
    quit_requested.store(true, std::memory_order_release);
}
int32_t engine_exit_code() {
    return engine.exit_code;
}
void engine_set_exit_code(int32_t code) {
    engine.exit_code = code;
}
bool engine_graphics_on() {
    return engine.graphics_on;
}

int engine_init(int32_t show_command) {
    ENGINE_LOCKED();
    engine.running = false;
    // Recorded before any step that can stop: a default thread id matches no running thread, and
    // the stop handler would then skip its window clean-up.
    engine.main_thread = std::this_thread::get_id();

    if (!app_hooks.no_startup_bitmap && !flash_bitmap_open()) {
        stop("Unable to create flash bitmap window");
    }
    // The result is not tested, so a 0 from the after-setup hook does not end start-up.
    engine_setup();
    if (!window_create(show_command)) {
        flash_bitmap_close();
        stop("Unable to initialise main game window");
    }
    flash_bitmap_close();
    window_invalidate();
    engine_graphics_start();
    engine.running = true;
    return 1;
}

// The order carries dependencies. symbol_setup comes before world_setup, whose selectors live in
// symbols, and symbol_setup_constants waits until other modules are up.
int engine_setup() {
    random_srand(uint32_t(std::time(nullptr)));
    block_setup();
    fileio_read_search_order(nullptr);
    symbol_setup();
    timer_setup();
    devio_init(0);
    world_setup();
    timer_setup();
    image_setup();
    symbol_setup_constants();
    // Must precede the after-setup hook: until the list exists, frame_function_add returns null.
    frame_functions_setup();
    devio_setup();
    fileio_setup();
    if (!app_hooks.after_setup_hook) return 0;
    int result = app_hooks.after_setup_hook();
    // Set whatever the hook returned, since engine_exit asks just whether it ran.
    engine.setup_hook_ran = true;
    return result;
}

int engine_graphics_start() {
    gfx_enumerate_devices();
    if (app_hooks.before_graphics_hook) app_hooks.before_graphics_hook(&requested);
    if (app_hooks.menu_hook) {
        // The window layer draws no menu bar; the hook still gets its call.
        app_hooks.menu_hook();
        window_invalidate();
    }
    // After each failure the hook may alter the request and return non-zero for another try. A
    // hook that keeps returning non-zero keeps this loop going, so it must give up at some point.
    while (!gfx_setup(&requested)) {
        if (!app_hooks.graphics_failed_hook || !app_hooks.graphics_failed_hook(&requested)) {
            stop("%s", kGraphicsFailedText);
        }
    }
    appwin_clear_buffers(0xFF000000);
    // At 640 x 480 the bounds are 4 to 635 and 4 to 475.
    gfx_set_viewport(4, gfx_state.width - 5, 4, gfx_state.height - 5);

    // Set before the remaining steps, so that a stop in setup_shape, world_start or the hook still
    // releases the graphics.
    engine.graphics_on = true;
    if (!engine.stop_handler_added) {
        add_stop_handler(graphics_stop_handler);
        engine.stop_handler_added = true;
    }
    setup_shape("");
    world_start();

    if (!app_hooks.after_graphics_hook) return 0;
    int result = app_hooks.after_graphics_hook();
    engine.after_graphics_ran = true;
    return result;
}

void engine_exit() {
    engine.running = false;
    // The application's exit hook runs before the engine lock is taken: it first stops and
    // joins the application's own threads, which may be waiting for that lock. The main loop
    // has ended, so no frame runs meanwhile.
    if (engine.after_graphics_ran && app_hooks.exit_hook) app_hooks.exit_hook();
    // Cleared so that a second engine_exit does not call the exit hook again.
    engine.after_graphics_ran = false;
    ENGINE_LOCKED();
    if (engine.graphics_on) {
        engine.graphics_on = false;
        gfx_tidyup();
    }
    menu_free_all();
    window_destroy();
    window_free_gdi();
    // The window is gone by now, but files, world and symbols are still up for the hook to use.
    if (engine.setup_hook_ran && app_hooks.before_exit_hook) app_hooks.before_exit_hook();
    engine.setup_hook_ran = false;
    fileio_tidyup();
    devio_tidyup();
    world_tidyup();  // before the symbols its selectors live in
    symbol_tidyup();
    image_tidyup();
    flash_bitmap_close();
    win_post_quit(engine.exit_code);
    flush_messages();
}

void menu_free_all() {}
void menu_bar_redraw() {}

void engine_reset_for_tests() {
    engine = sEngine_state{};
    quit_requested.store(false);
    requested = kDefaultRequest;
}
