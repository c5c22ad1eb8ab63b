// The program's run after its crash log is set up.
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
    // The program's display drivers. Engine tests that start the engine themselves register a
    // test driver instead, or none and draw on the null device.
    dxvid_register();
    glide_register();
    engine_init(show_command);
    engine_main_loop();
    engine_exit();
    return engine_exit_code();
}
