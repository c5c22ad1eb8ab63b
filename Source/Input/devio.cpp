// Device I/O: starts, updates and stops the input devices in their fixed order.
#include "Source/Input/devio.h"

#include "Source/Input/devinput.h"
#include "Source/Input/keyboard.h"
#include "Source/MainWindow/mouse.h"
#include "Source/Base/stop.h"

namespace {

// Brings the input layer up in two stages, devices first and then the buttons, channels and maps
// over them, with one flag for each stage. Tidying up takes the stages whose flags are set in
// reverse.
bool initialised = false;
bool set_up = false;

}  // namespace

int devio_init(int joystick_argument) {
    if (initialised) {
        debug_log("WARNING", "Device I/O module initialised for a second time");
        return 1;
    }
    // Stops at the first device that fails, leaving the later ones unstarted.
    if (keyboard_init() && mouse_init() && joystick_setup(joystick_argument)) {
        initialised = true;
        return 1;
    }
    return 0;
}

int devio_setup() {
    if (set_up || !initialised) {
        debug_log("WARNING", "Device I/O module setup called illegally");
        return 1;
    }
    if (vbutton_setup() && vanalog_setup() && vpov_setup() && inputmap_setup()) {
        set_up = true;
        return 1;
    }
    return 0;
}

void devio_update() {
    joystick_update();
    mouse_update();
    vbutton_update();
}

void devio_tidyup() {
    if (set_up) {
        // Maps go first: they clear the channel destinations that point into their entries before
        // freeing those. Maps and channels both return joystick uses, so joystick_tidyup has to
        // wait for them.
        inputmap_tidyup();
        vpov_tidyup();
        vanalog_tidyup();
        vbutton_tidyup();
        set_up = false;
    }
    if (initialised) {
        joystick_tidyup();
        mouse_deinit();
        keyboard_deinit();
        initialised = false;
    }
}

void devio_reset_for_tests() {
    initialised = false;
    set_up = false;
}
