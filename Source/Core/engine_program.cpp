// The program's run after its crash log is set up.
#include "Platform/Window.h"
#include "Source/Base/stop.h"
#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/glide.h"
#include "Source/Core/cmdline.h"
#include "Source/Core/engine.h"

int engine_run_program(int (*register_application)(), const char* command_line,
                       int32_t show_command) {
    app_hooks_clear_window_hooks();
    if (!register_application || !register_application()) return engine_exit_code();
    // A copy already running is brought to the front instead; that is no failure.
    if (appwin_activate_running()) return 0;
    if (!parse_command_line(command_line)) return engine_exit_code();
    // Without a display the program would run unseen until killed: it says which display it
    // could not open instead. Running without one is for those who ask for it by name.
    if (win_backend() == WIN_BACKEND_AUTO && !win_setup(WIN_BACKEND_DISPLAY)) {
        const std::string display = win_display_name();
        if (display.empty()) stop("No display to show the game on: DISPLAY is not set");
        stop("Unable to open the display %s", display.c_str());
    }
    // The program's display drivers. Engine tests that start the engine themselves register a
    // test driver instead, or none and draw on the null device.
    dxvid_register();
    glide_register();
    engine_init(show_command);
    engine_main_loop();
    engine_exit();
    return engine_exit_code();
}
