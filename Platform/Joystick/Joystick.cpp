// The joystick calls: the provider choice and the scripted provider.
#include "Platform/Joystick/JoystickState.h"

namespace {

// Routes each joystick query to SDL or to a scripted set of devices, according to one stored
// choice. The first query settles an open choice on SDL, while asking for the provider's name does
// not. The script setters write to the shared script record whichever provider is active, so they
// show up in queries only under the scripted one.
eJoy_provider provider = JOY_PROVIDER_AUTO;

eJoy_provider chosen() {
    if (provider == JOY_PROVIDER_AUTO) provider = JOY_PROVIDER_SDL;
    return provider;
}

// Finds a device only when it is below the reported count and has capabilities, so one set up
// beyond the count stays hidden until the count is raised.
sJoy_script_device* script_device(uint32_t device) {
    sJoy_script& script = joy_script();
    if (device >= script.count || device >= kJoyScriptDevices) return nullptr;
    sJoy_script_device* d = &script.devices[device];
    return d->has_caps ? d : nullptr;
}

}  // namespace

sJoy_script& joy_script() {
    static sJoy_script script;
    return script;
}

uint32_t joy_get_num_devs() {
    return chosen() == JOY_PROVIDER_SDL ? joy_sdl_count() : joy_script().count;
}

int joy_get_dev_caps(uint32_t device, sJoy_caps* caps) {
    if (!caps) return JOY_ERR_PARMS;
    if (chosen() == JOY_PROVIDER_SDL) return joy_sdl_caps(device, caps);
    sJoy_script_device* d = script_device(device);
    if (!d) return JOY_ERR_PARMS;
    *caps = d->caps;
    return JOY_OK;
}

int joy_get_pos_ex(uint32_t device, sJoy_position* position) {
    if (!position) return JOY_ERR_PARMS;
    if (chosen() == JOY_PROVIDER_SDL) return joy_sdl_position(device, position);
    sJoy_script_device* d = script_device(device);
    if (!d) return JOY_ERR_PARMS;
    // Counted before the unplugged test, so failed reads are included.
    d->reads++;
    if (d->unplugged) return JOY_ERR_UNPLUGGED;
    *position = d->position;
    return JOY_OK;
}

void joy_use_provider(eJoy_provider next) {
    // Runs even when SDL is chosen again, which makes the next query start it afresh.
    if (provider == JOY_PROVIDER_SDL) joy_sdl_close();
    provider = next;
    // Wipes the earlier script, so choose the provider before filling in devices.
    if (next == JOY_PROVIDER_SCRIPTED) joy_script() = sJoy_script{};
}

eJoy_provider joy_provider() {
    return provider;
}

void joy_tidyup() {
    if (provider == JOY_PROVIDER_SDL) joy_sdl_close();
    provider = JOY_PROVIDER_AUTO;
}

void joy_script_set_count(uint32_t count) {
    joy_script().count = count;
}

void joy_script_set_caps(uint32_t device, const sJoy_caps& caps) {
    if (device >= kJoyScriptDevices) return;
    joy_script().devices[device].has_caps = true;
    joy_script().devices[device].caps = caps;
}

void joy_script_set_position(uint32_t device, const sJoy_position& position) {
    if (device < kJoyScriptDevices) joy_script().devices[device].position = position;
}

void joy_script_set_unplugged(uint32_t device, bool unplugged) {
    if (device < kJoyScriptDevices) joy_script().devices[device].unplugged = unplugged;
}

int joy_script_position_reads(uint32_t device) {
    return device < kJoyScriptDevices ? joy_script().devices[device].reads : 0;
}
