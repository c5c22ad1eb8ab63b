// The SDL provider: SDL joystick indices are the device numbers.
#include <SDL2/SDL.h>

#include "Platform/Joystick/JoystickState.h"

namespace {

// Answers device queries from SDL, starting its joystick system and opening each device only when
// first needed. Handles stay open in a table indexed by device number, and device_at replaces one
// whose device has gone. joy_sdl_close releases everything, after which the next query starts
// again.
constexpr int kMaxOpen = 16;

struct sSdl_joysticks {
    bool started = false;  // SDL's joystick system is up
    bool failed = false;   // it would not start: no devices
    SDL_Joystick* open[kMaxOpen] = {};
};

sSdl_joysticks sdl;

bool start() {
    if (sdl.started) return true;
    // A failed start is remembered, so later queries do not retry it until joy_sdl_close clears
    // the flag.
    if (sdl.failed) return false;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        sdl.failed = true;
        return false;
    }
    // Positions are read on demand; queued joystick events would pile up unread.
    SDL_JoystickEventState(SDL_IGNORE);
    sdl.started = true;
    return true;
}

// The device, opened on first use; null when it is not (or no longer) there.
SDL_Joystick* device_at(uint32_t device) {
    if (!start() || device >= uint32_t(kMaxOpen)) return nullptr;
    SDL_Joystick*& slot = sdl.open[device];
    // A handle outlives its device, so a detached one is closed first; the slot can then take
    // whatever now has that index.
    if (slot && !SDL_JoystickGetAttached(slot)) {
        SDL_JoystickClose(slot);
        slot = nullptr;
    }
    if (!slot && int(device) < SDL_NumJoysticks()) slot = SDL_JoystickOpen(int(device));
    return slot;
}

}  // namespace

uint32_t joy_axis_from_sdl(int16_t value) {
    // Widened before the shift, as the sum does not fit 16 bits: -32768 gives 0, 0 gives 32768 and
    // 32767 gives 65535.
    return uint32_t(int32_t(value) + 32768);
}

uint32_t joy_pov_from_hat(uint8_t hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return JOY_POV_CENTERED;
    }
}

uint32_t joy_sdl_count() {
    if (!start()) return 0;
    // Updated first so that devices plugged in or removed since the last query are counted
    // correctly.
    SDL_JoystickUpdate();
    int count = SDL_NumJoysticks();
    return count > 0 ? uint32_t(count) : 0;
}

int joy_sdl_caps(uint32_t device, sJoy_caps* caps) {
    SDL_Joystick* stick = device_at(device);
    if (!stick) return JOY_ERR_PARMS;
    *caps = sJoy_caps{};
    int axes = SDL_JoystickNumAxes(stick);
    // Matches the range of joy_axis_from_sdl; axes beyond the device's own keep 0 to 0.
    for (int a = 0; a < kJoyAxes && a < axes; ++a) caps->axis_max[a] = 65535;
    int buttons = SDL_JoystickNumButtons(stick);
    caps->buttons = buttons > 0 ? uint32_t(buttons) : 0;
    if (SDL_JoystickNumHats(stick) > 0) caps->flags |= JOY_CAPS_HAS_POV;
    return JOY_OK;
}

int joy_sdl_position(uint32_t device, sJoy_position* position) {
    if (!start()) return JOY_ERR_PARMS;
    // Must come before device_at, which relies on a current attached state, and before the
    // readings below.
    SDL_JoystickUpdate();
    SDL_Joystick* stick = device_at(device);
    if (!stick) return JOY_ERR_UNPLUGGED;
    *position = sJoy_position{};
    int axes = SDL_JoystickNumAxes(stick);
    for (int a = 0; a < kJoyAxes; ++a) {
        // An axis the device lacks reads 0, inside its empty range.
        position->axis[a] = a < axes ? joy_axis_from_sdl(SDL_JoystickGetAxis(stick, a)) : 0;
    }
    int buttons = SDL_JoystickNumButtons(stick);
    // Stops at 32, the width of the mask, though the capabilities may report more buttons.
    for (int b = 0; b < 32 && b < buttons; ++b) {
        if (SDL_JoystickGetButton(stick, b)) position->buttons |= 1u << b;
    }
    position->pov = SDL_JoystickNumHats(stick) > 0 ? joy_pov_from_hat(SDL_JoystickGetHat(stick, 0))
                                                   : JOY_POV_CENTERED;
    return JOY_OK;
}

void joy_sdl_close() {
    // Devices are closed while the joystick system is still running, and only then is it shut
    // down.
    for (SDL_Joystick*& slot : sdl.open) {
        if (slot) SDL_JoystickClose(slot);
        slot = nullptr;
    }
    if (sdl.started) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    sdl = sSdl_joysticks{};
}
