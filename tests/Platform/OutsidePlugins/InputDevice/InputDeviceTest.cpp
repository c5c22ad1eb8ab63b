// Our input device: the scripted joystick and the host's keys, read into the 15 channels.
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Joystick.h"
#include "Platform/OutsidePlugins/InputDevice/InputDevice.h"
#include "Platform/VirtualKeys.h"
#include "tests/support/FakeHost.h"

namespace {

sJoy_caps StickCaps() {
    sJoy_caps caps = {};
    for (int axis = 0; axis < 4; ++axis) caps.axis_max[axis] = 65535;  // X, Y, Z, R; no U, V
    caps.buttons = 4;
    caps.flags = JOY_CAPS_HAS_POV;
    return caps;
}

// The keys as the host reports them, and its frame time.
class cKeyHost : public cFakeHost {
  public:
    bool IsKeyDown(int32_t code) override { return code >= 0 && code < 256 && held[code]; }
    float GetFrameSeconds() override { return frameSeconds; }
    void Hold(int32_t code, bool down) { held[code] = down; }
    bool held[256] = {};
    float frameSeconds = 0.02f;
};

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
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Read();
    }
    cKeyHost host;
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
    EXPECT_FLOAT_EQ(values[1], -1.0f);  // pulled back: the nose comes up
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

TEST_F(InputDeviceTest, HeldKeysRampTheStickAndRudderAndReleasedOnesCentreThem) {
    joy_script_set_count(0);
    device.Activate(7);
    EXPECT_EQ(device.GetJoystick(), kNoJoystick);
    host.frameSeconds = 0.05f;
    // A tap of a fifth of a second is a small deflection, not full stick.
    host.Hold(VK_LEFT, true);
    Frames(4);
    EXPECT_NEAR(values[0], -0.2f, 1e-4f);
    host.Hold(VK_LEFT, false);
    Frames(1);
    EXPECT_NEAR(values[0], 0.0f, 1e-4f);  // back at four times the pace

    // Held on, the stick reaches its end in a second and stays there.
    const struct {
        const char* what;
        int32_t key;
        int channel;
        float end;
    } kAxes[] = {{"roll right", VK_RIGHT, 0, 1.0f},
                 {"nose down", VK_UP, 1, 1.0f},
                 {"nose up", VK_DOWN, 1, -1.0f},
                 {"rudder left", VK_OEM_COMMA, 5, 1.0f},
                 {"rudder right", VK_OEM_PERIOD, 5, -1.0f}};
    for (const auto& c : kAxes) {
        SCOPED_TRACE(c.what);
        host.Hold(c.key, true);
        Frames(10);
        EXPECT_NEAR(values[c.channel], c.end * 0.5f, 1e-4f);
        Frames(30);
        EXPECT_FLOAT_EQ(values[c.channel], c.end);
        host.Hold(c.key, false);
        Frames(2);
        EXPECT_NEAR(values[c.channel], c.end * 0.6f, 1e-4f);
        Frames(3);
        EXPECT_NEAR(values[c.channel], 0.0f, 1e-5f);
    }

    // The other way while deflected: back through the centre first, at the centring pace.
    host.Hold(VK_RIGHT, true);
    Frames(10);
    host.Hold(VK_RIGHT, false);
    host.Hold(VK_LEFT, true);
    Frames(2);
    EXPECT_NEAR(values[0], 0.1f, 1e-4f);
    Frames(2);
    EXPECT_NEAR(values[0], -0.05f, 1e-4f);
    host.Hold(VK_RIGHT, true);  // both ways at once: it centres
    Frames(2);
    EXPECT_NEAR(values[0], 0.0f, 1e-5f);
    host.Hold(VK_RIGHT, false);
    host.Hold(VK_LEFT, false);

    // A hitch of a whole second moves it no more than a quarter of a second would.
    host.frameSeconds = 1.0f;
    host.Hold(VK_DOWN, true);
    Frames(1);
    EXPECT_NEAR(values[1], -0.25f, 1e-4f);
    for (float bad : {-1.0f, std::nanf("")}) {
        host.frameSeconds = bad;
        Frames(1);
        EXPECT_NEAR(values[1], -0.25f, 1e-4f);
    }
    host.Hold(VK_DOWN, false);
    host.frameSeconds = 0.02f;
    Frames(10);
    ASSERT_NEAR(values[1], 0.0f, 1e-5f);

    // The same hold at 5 and at 50 frames a second moves the stick as far: the pace is the
    // time's, not the frames'.
    for (const float frameS : {0.2f, 0.02f}) {
        SCOPED_TRACE(frameS);
        host.frameSeconds = frameS;
        host.Hold(VK_RIGHT, true);
        Frames(int(0.6f / frameS + 0.5f));
        EXPECT_NEAR(values[0], 0.6f, 1e-3f);
        host.Hold(VK_RIGHT, false);
        Frames(int(0.2f / frameS + 0.5f));
        EXPECT_NEAR(values[0], 0.0f, 1e-5f);
    }
}

TEST_F(InputDeviceTest, XIsTheTriggerAndSpaceAndCtrlXAreNot) {
    joy_script_set_count(0);
    device.Activate(7);
    host.Hold(VK_SPACE, true);
    Frames(1);
    EXPECT_FLOAT_EQ(values[7], 0.0f);  // the chat line's key
    host.Hold('X', true);
    Frames(1);
    EXPECT_FLOAT_EQ(values[7], 1.0f);
    host.Hold(VK_CONTROL, true);
    Frames(1);
    EXPECT_FLOAT_EQ(values[7], 0.0f);  // the chat log's size
    host.Hold(VK_CONTROL, false);
    host.Hold('X', false);
    Frames(1);
    EXPECT_FLOAT_EQ(values[7], 0.0f);
}

// The keyboard throttle: 1 - percent / 50 on the throttle channel, so the aircraft's axis gives
// the engines that percentage.
TEST_F(InputDeviceTest, NumberKeysSetTheThrottleWithoutAJoystickThrottleAxis) {
    joy_script_set_count(0);
    device.Activate(7);
    Frames(1);
    EXPECT_FLOAT_EQ(values[2], 1.0f);  // closed until a key opens it
    auto throttle = [&] { return (1.0f - values[2]) * 50.0f; };
    const struct {
        const char* what;
        int32_t key;
        bool shift, ctrl;
        float percent;
    } kPresses[] = {
        {"1: ten", '1', false, false, 10.0f},
        {"9: ninety", '9', false, false, 90.0f},
        {"=: ten more", VK_OEM_PLUS, false, false, 100.0f},
        {"= at full: still full", VK_OEM_PLUS, false, false, 100.0f},
        {"3", '3', false, false, 30.0f},
        {"-: ten less", VK_OEM_MINUS, false, false, 20.0f},
        {"-", VK_OEM_MINUS, false, false, 10.0f},
        {"-", VK_OEM_MINUS, false, false, 0.0f},
        {"- at idle: still idle", VK_OEM_MINUS, false, false, 0.0f},
        {"Shift+5 is another command", '5', true, false, 0.0f},
        {"Ctrl+5 is another command", '5', false, true, 0.0f},
        {"0: full", '0', false, false, 100.0f},
    };
    for (const auto& c : kPresses) {
        SCOPED_TRACE(c.what);
        host.Hold(VK_SHIFT, c.shift);
        host.Hold(VK_CONTROL, c.ctrl);
        host.Hold(c.key, true);
        Frames(3);  // held for three frames: one step
        host.Hold(c.key, false);
        host.Hold(VK_SHIFT, false);
        host.Hold(VK_CONTROL, false);
        Frames(1);
        EXPECT_NEAR(throttle(), c.percent, 1e-3f);
        EXPECT_EQ(device.GetKeyThrottle(), int32_t(c.percent));
    }

    // A joystick with a throttle axis has the channel; one without leaves it to the keys.
    joy_script_set_count(1);
    sJoy_caps caps = StickCaps();
    joy_script_set_caps(0, caps);
    sJoy_position position = {};
    position.axis[2] = 65535;  // pulled back: idle
    joy_script_set_position(0, position);
    device.Activate(7);
    Frames(1);
    EXPECT_FLOAT_EQ(values[2], 1.0f);
    caps.axis_max[2] = 0;  // no Z axis
    joy_script_set_caps(0, caps);
    Frames(1);
    EXPECT_FLOAT_EQ(values[2], -1.0f);  // the keys' full throttle
}

// A new flight puts the keyboard's lever where the aircraft starts and centres its stick and
// rudder; the next key steps from there. Values from outside the lever's travel are held to it.
TEST_F(InputDeviceTest, AFlightStartSetsTheKeyLeverAndCentresTheKeyStick) {
    joy_script_set_count(0);
    device.Activate(7);
    host.Hold('0', true);
    host.Hold(VK_LEFT, true);
    host.Hold(VK_OEM_COMMA, true);
    Frames(20);
    host.Hold('0', false);
    host.Hold(VK_LEFT, false);
    host.Hold(VK_OEM_COMMA, false);
    device.StartFlight(80.0f);
    Frames(1);
    EXPECT_EQ(device.GetKeyThrottle(), 80);
    EXPECT_FLOAT_EQ(values[2], 1.0f - 80.0f / 50.0f);
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[5], 0.0f);
    host.Hold(VK_OEM_PLUS, true);
    Frames(1);
    host.Hold(VK_OEM_PLUS, false);
    EXPECT_EQ(device.GetKeyThrottle(), 90);
    const struct {
        float given;
        int32_t lever;
    } kCases[] = {{0.0f, 0}, {39.6f, 40}, {-5.0f, 0}, {250.0f, 100}, {NAN, 0}, {INFINITY, 0}};
    for (const auto& c : kCases) {
        device.StartFlight(c.given);
        EXPECT_EQ(device.GetKeyThrottle(), c.lever) << c.given;
    }
}

TEST_F(InputDeviceTest, NoKeysWithoutAHost) {
    cInputDevice alone{nullptr};
    joy_script_set_count(0);
    alone.Activate(7);
    float* const pointers[kInputChannelCount] = {&values[0], &values[1], &values[2], &values[3],
                                                 &values[4], &values[5], &values[6], &values[7]};
    alone.Poll();
    alone.ReadChannels(pointers);
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[2], 1.0f);  // the throttle closed
    EXPECT_FLOAT_EQ(values[7], 0.0f);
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
