// Joysticks over the multimedia joystick calls: presence, availability of axes, buttons and
// the POV, use counts, and the per-frame reports of the controls in use.
#include "Source/Input/input_internal.h"
#include "Source/Input/devinput.h"
#include "Source/Base/stop.h"
#include "Source/Core/timer.h"

namespace {

// Holds what one device last reported plus the demand for it. The availability flags are written
// only after a successful poll and centre leaves them alone, so a device that drops out keeps its
// flags and its use counts, and its reports resume when it comes back.
struct sJoystick_device {
    sJoy_caps caps;
    sJoy_position position;
    bool present;
    int32_t uses;
    bool axis_available[kJoystickAxes];
    int32_t axis_uses[kJoystickAxes];
    bool button_available[kJoystickButtons];
    int32_t button_uses[kJoystickButtons];
    bool pov_available;
    int32_t pov_uses;
};

struct sJoystick_state {
    bool is_setup;
    uint32_t count;
    uint32_t repoll_ms;  // shared by every absent device
    sJoystick_device devices[kJoystickDevices];
};

sJoystick_state joy;

constexpr uint32_t kFullRange = 65535;

// The midpoint rounds up: a range of 0 to 65535 gives 65536 / 2 = 32768, which joystick_update
// reports as 0. The use counts are not touched here.
void centre(sJoystick_device* d) {
    for (int a = 0; a < kJoystickAxes; ++a) {
        d->position.axis[a] = (d->caps.axis_min[a] + d->caps.axis_max[a] + 1) / 2;
    }
    d->position.pov = JOY_POV_CENTERED;
    d->position.buttons = 0;
    d->present = false;
}

void make_available(sJoystick_device* d) {
    for (int a = 0; a < kJoystickAxes; ++a) {
        // The range must span exactly 65535, because joystick_update subtracts a fixed 32768
        // without scaling. An axis running from 0 to 1023 is therefore unavailable, and change_use
        // ignores requests for it.
        d->axis_available[a] = d->caps.axis_max[a] - d->caps.axis_min[a] == kFullRange;
    }
    for (int b = 0; b < kJoystickButtons; ++b)
        d->button_available[b] = uint32_t(b) < d->caps.buttons;
    d->pov_available = (d->caps.flags & JOY_CAPS_HAS_POV) != 0;
}

// Reads capabilities and position; present with its controls available, or centred and absent.
void poll(uint32_t number, sJoystick_device* d) {
    // Both calls fill locals first, so a failed read cannot leave a half-written record in the
    // device.
    sJoy_caps caps;
    sJoy_position position;
    bool has_caps = joy_get_dev_caps(number, &caps) == JOY_OK;
    // Known capabilities are kept even when the read fails: the device centres in its ranges.
    if (has_caps) d->caps = caps;
    if (has_caps && joy_get_pos_ex(number, &position) == JOY_OK) {
        d->position = position;
        d->present = true;
        make_available(d);
        return;
    }
    centre(d);
}

// The limit is the table size, not the reported count, so a slot beyond the count still yields its
// centred record. vbutton_setup relies on this when it reads the position of each slot without a
// null check.
sJoystick_device* device_at(int device) {
    return device >= 0 && device < kJoystickDevices ? &joy.devices[device] : nullptr;
}

// The control's count and the device's move together; neither goes below 0.
void change_use(sJoystick_device* d, bool available, int32_t* count, eJoystick_use use) {
    if (!available) return;
    // A use that is neither add nor remove takes back the control's whole count: with a count of 3
    // and 5 uses on the device, delta is -3, leaving 0 and 2. The next line turns a remove at 0
    // into no change.
    int32_t delta = use == JOYSTICK_USE_ADD ? 1 : use == JOYSTICK_USE_REMOVE ? -1 : -*count;
    if (*count + delta < 0) delta = -*count;
    *count += delta;
    d->uses += delta;
    if (d->uses < 0) d->uses = 0;
}

// The centred value is tested before scaling, or it would come out as an angle. Readings are in
// hundredths of a degree and the result has about 65536 steps a turn: 9000 becomes 16380, and
// 27000 becomes 49140.
int32_t pov_angle(uint32_t reading) {
    return reading == JOY_POV_CENTERED ? -1 : int32_t(reading * 182 / 100);
}

}  // namespace

int joystick_setup(int) {
    if (joy.is_setup) {
        debug_log("WARNING", "Joystick module already setup");
        return 1;
    }
    joy = sJoystick_state{};
    uint32_t reported = joy_get_num_devs();
    joy.count = reported < uint32_t(kJoystickDevices) ? reported : kJoystickDevices;
    // The loop covers the whole table, so slots without a reported device are centred too.
    for (uint32_t n = 0; n < uint32_t(kJoystickDevices); ++n) {
        if (n < joy.count)
            poll(n, &joy.devices[n]);
        else
            centre(&joy.devices[n]);
    }
    joy.is_setup = true;
    return 1;
}

void joystick_update() {
    if (!joy.is_setup) {
        debug_log("WARNING", "Joystick update called without previous init");
        return;
    }
    // Positions are refreshed in a first pass and reported in a second, so a callback run by one
    // device's event already sees this frame's readings of the other devices in use.
    for (uint32_t n = 0; n < joy.count; ++n) {
        sJoystick_device* d = &joy.devices[n];
        if (!d->present) {
            // Each absent device adds the frame's step to the one shared timer, so two of them
            // fill it twice as fast. The device whose turn reaches the limit is the one polled.
            joy.repoll_ms += timer_step_ms();
            if (joy.repoll_ms >= kJoystickRepollMs) {
                joy.repoll_ms = 0;
                poll(n, d);
            }
        } else if (d->uses != 0) {
            // A failed read centres the device at once, so the second pass reports its used
            // buttons as released instead of repeating the last reading. From the next update it
            // is polled as absent.
            if (joy_get_pos_ex(n, &d->position) != JOY_OK) centre(d);
        }
    }
    for (uint32_t n = 0; n < joy.count; ++n) {
        const sJoystick_device* d = &joy.devices[n];
        if (d->uses == 0) continue;
        for (int b = 0; b < kJoystickButtons; ++b) {
            if (d->button_uses[b]) {
                // Each device owns a block of kJoystickButtons codes; use_joystick_button in the
                // virtual buttons divides a code back into device and button by the same layout.
                vbutton_event(kVbuttonJoystickFirst + kJoystickButtons * int(n) + b,
                              int((d->position.buttons >> b) & 1));
            }
        }
        for (int a = 0; a < kJoystickAxes; ++a) {
            if (d->axis_uses[a]) {
                analog_event(kJoystickAxes * int(n) + a, int32_t(d->position.axis[a]) - 32768);
            }
        }
        // The POV goes out for a device with any control in use, even if pov_uses is 0.
        pov_event(int(n), pov_angle(d->position.pov));
    }
}

void joystick_tidyup() {
    if (!joy.is_setup) {
        debug_log("WARNING", "Tidyup joystick called without previous setup");
        return;
    }
    // The availability flags are cleared as well, so a use given back after this point is ignored
    // by change_use.
    joy = sJoystick_state{};
}

void joystick_use_axis(int device, int axis, eJoystick_use use) {
    sJoystick_device* d = device_at(device);
    if (d && axis >= 0 && axis < kJoystickAxes)
        change_use(d, d->axis_available[axis], &d->axis_uses[axis], use);
}

void joystick_use_button(int device, int button, eJoystick_use use) {
    sJoystick_device* d = device_at(device);
    if (d && button >= 0 && button < kJoystickButtons) {
        change_use(d, d->button_available[button], &d->button_uses[button], use);
    }
}

void joystick_use_pov(int device, eJoystick_use use) {
    sJoystick_device* d = device_at(device);
    if (d) change_use(d, d->pov_available, &d->pov_uses, use);
}

uint32_t joystick_device_count() {
    return joy.count;
}
bool joystick_present(int device) {
    return device_at(device) && device_at(device)->present;
}
int32_t joystick_device_uses(int device) {
    return device_at(device) ? device_at(device)->uses : 0;
}

bool joystick_axis_available(int device, int axis) {
    return device_at(device) && axis >= 0 && axis < kJoystickAxes &&
           device_at(device)->axis_available[axis];
}

bool joystick_button_available(int device, int button) {
    return device_at(device) && button >= 0 && button < kJoystickButtons &&
           device_at(device)->button_available[button];
}

bool joystick_pov_available(int device) {
    return device_at(device) && device_at(device)->pov_available;
}

// The pointer leads into the module's own state: later updates change what it shows, and it needs
// no freeing.
const sJoy_position* joystick_position(int device) {
    return device_at(device) ? &device_at(device)->position : nullptr;
}

uint32_t joystick_repoll_ms() {
    return joy.repoll_ms;
}

void joystick_reset_for_tests() {
    joy = sJoystick_state{};
}
