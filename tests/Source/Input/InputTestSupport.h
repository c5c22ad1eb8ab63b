#pragma once
// Set-up shared by the input tests: the engine base, a scripted joystick provider, a manual
// clock for frame steps, and a record of callbacks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/Joystick.h"
#include "Source/Base/block.h"
#include "Source/Input/devinput.h"
#include "Source/Base/stop.h"
#include "Source/Base/symbol.h"
#include "Source/Core/timer.h"

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        block_setup();
        symbol_setup();
        devinput_reset_for_tests();
        joy_use_provider(JOY_PROVIDER_SCRIPTED);
        clock_set_manual_ms(1000);
        timer_setup();
        timer_update();
        debug_log_clear();
        sCalls().clear();
    }
    void TearDown() override {
        devinput_reset_for_tests();
        joy_tidyup();
        clock_use_real();
        symbol_tidyup();
    }

    // One engine frame of `ms` as the joystick sees it.
    static void Frame(uint32_t ms) {
        clock_advance_ms(ms);
        timer_update();
        joystick_update();
    }

    // A device with `axes` full-range axes, 8 buttons and a POV, at rest.
    static void ScriptDevice(uint32_t device, int axes = 6) {
        sJoy_caps caps{};
        for (int a = 0; a < axes; ++a) caps.axis_max[a] = 65535;
        caps.buttons = 8;
        caps.flags = JOY_CAPS_HAS_POV;
        joy_script_set_caps(device, caps);
        sJoy_position position{};
        for (int a = 0; a < 6; ++a) position.axis[a] = 32768;
        position.pov = JOY_POV_CENTERED;
        joy_script_set_position(device, position);
    }

    static void SetPosition(uint32_t device, uint32_t buttons, uint32_t pov, uint32_t axis0) {
        sJoy_position position{};
        for (int a = 0; a < 6; ++a) position.axis[a] = 32768;
        position.axis[0] = axis0;
        position.buttons = buttons;
        position.pov = pov;
        joy_script_set_position(device, position);
    }

    static bool Warned(const std::string& text) {
        for (const sDebug_log_line& line : debug_log_recent()) {
            if (line.text == text) return true;
        }
        return false;
    }

    // Callback calls, as "<user value>:<state>".
    static std::vector<std::string>& sCalls() {
        static std::vector<std::string> calls;
        return calls;
    }
    static void Record(void* user, int state) {
        sCalls().push_back(std::string(static_cast<const char*>(user)) + ":" +
                           std::to_string(state));
    }
};
