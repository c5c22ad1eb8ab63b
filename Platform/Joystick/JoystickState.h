#pragma once
// The joystick layer's private records: the chosen provider and each provider's devices.
#include <cstdint>

#include "Platform/Joystick.h"

constexpr uint32_t kJoyScriptDevices = 16;

struct sJoy_script_device {
    bool has_caps = false;
    bool unplugged = false;
    sJoy_caps caps{};
    sJoy_position position{};
    int reads = 0;
};

struct sJoy_script {
    uint32_t count = 0;
    sJoy_script_device devices[kJoyScriptDevices];
};

sJoy_script& joy_script();

// The SDL provider.
uint32_t joy_sdl_count();
int joy_sdl_caps(uint32_t device, sJoy_caps* caps);
int joy_sdl_position(uint32_t device, sJoy_position* position);
void joy_sdl_close();
