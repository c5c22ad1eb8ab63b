// Our input device: the scripted joystick and injected keys, read into the 15 channels.
#include <gtest/gtest.h>

#include "Platform/Joystick.h"
#include "Platform/OutsidePlugins/InputDevice/InputDevice.h"
#include "Platform/Window.h"
#include "tests/support/FakeHost.h"

namespace {

sJoy_caps StickCaps() {
    sJoy_caps caps = {};
    for (int axis = 0; axis < 4; ++axis) caps.axis_max[axis] = 65535;  // X, Y, Z, R; no U, V
    caps.buttons = 4;
    caps.flags = JOY_CAPS_HAS_POV;
    return caps;
}

intptr_t KeepMessage(sWin_window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return win_def_window_proc(window, message, wParam, lParam);
}

class InputDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override { joy_use_provider(JOY_PROVIDER_SCRIPTED); }
    void TearDown() override { joy_tidyup(); }
    void Read() {
        float* const pointers[kInputChannelCount] = {
            &values[0],  &values[1],  &values[2],  &values[3],  &values[4],
            &values[5],  &values[6],  &values[7],  &values[8],  &values[9],
            &values[10], &values[11], &values[12], &values[13], &values[14]};
        device.Poll();
        device.ReadChannels(pointers);
    }
    cFakeHost host;
    cInputDevice device{&host};
    float values[kInputChannelCount] = {};
};

}  // namespace

TEST_F(InputDeviceTest, JoystickAxesHatAndButtonsFillTheirChannels) {
    joy_script_set_count(2);
    joy_script_set_caps(1, StickCaps());  // device 0 is not there: the first one found is 1
    sJoy_position position = {};
    position.axis[0] = 0;      // full left
    position.axis[1] = 65535;  // full back
    position.axis[2] = 32767;  // throttle mid-way
    position.axis[3] = 65535;  // rudder right
    position.buttons = 0x5;    // trigger and the third button
    position.pov = 9000;       // right
    joy_script_set_position(1, position);
    device.Configure(7, 1.57f, 0.4f);
    device.Activate(7);
    EXPECT_EQ(device.GetJoystick(), 1);
    Read();
    EXPECT_FLOAT_EQ(values[0], -1.0f);
    EXPECT_FLOAT_EQ(values[1], 1.0f);
    EXPECT_NEAR(values[2], 0.0f, 0.001f);
    EXPECT_FLOAT_EQ(values[5], 1.0f);
    EXPECT_FLOAT_EQ(values[3], 0.0f);  // no U axis
    EXPECT_FLOAT_EQ(values[6], 90.0f);
    EXPECT_FLOAT_EQ(values[7], 1.0f);
    EXPECT_FLOAT_EQ(values[8], 0.0f);
    EXPECT_FLOAT_EQ(values[9], 1.0f);

    // Pulled out: everything reads centred, the hat -1.
    joy_script_set_unplugged(1, true);
    Read();
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[6], -1.0f);
    EXPECT_FLOAT_EQ(values[7], 0.0f);
}

TEST_F(InputDeviceTest, KeysFlyWithoutAJoystick) {
    // Keys reach the active window, as the game's own would.
    win_tidyup();
    ASSERT_TRUE(win_setup(WIN_BACKEND_OFFSCREEN));
    sWin_class cls{"Input Test", &KeepMessage, 0, 0, 0, nullptr, 0x000000, ""};
    ASSERT_TRUE(win_register_class(&cls));
    ASSERT_NE(win_create_window(WS_EX_APPWINDOW, "Input Test", "Test",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, nullptr),
              nullptr);
    joy_script_set_count(0);
    device.Activate(7);
    EXPECT_EQ(device.GetJoystick(), kNoJoystick);
    Read();
    EXPECT_FLOAT_EQ(values[6], -1.0f);
    ASSERT_TRUE(win_inject_key(37, 0x14B, true));  // left arrow
    ASSERT_TRUE(win_inject_key(32, 0x39, true));   // space
    Read();
    EXPECT_FLOAT_EQ(values[0], -1.0f);
    EXPECT_FLOAT_EQ(values[7], 1.0f);
    win_inject_key(37, 0x14B, false);
    win_inject_key(32, 0x39, false);
    Read();
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[7], 0.0f);
    win_tidyup();
}

TEST_F(InputDeviceTest, EffectsAreHarmlessAndMissingPointersAreSkipped) {
    cIInputEffect* rumble = device.GetEffect(7);
    ASSERT_NE(rumble, nullptr);
    rumble->SetMagnitude(0.5f);
    device.PlayEffect(nullptr);
    device.PlayDirectionalEffect("CRASHING.JFX", 1.0f, 4.0f);
    device.StartEffect(7);
    device.StopEffect(7);
    EXPECT_EQ(device.GetEffectsPlayed(), 2);
    float* const none[kInputChannelCount] = {};
    device.Poll();
    device.ReadChannels(none);
    device.ReadChannels(nullptr);
    void* answer = nullptr;
    EXPECT_EQ(device.QueryInterface(IID_InputDevice, &answer), 1);
}
