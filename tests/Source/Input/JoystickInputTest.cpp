// Joysticks from scripted input: presence and availability, centring, re-polls, the reports of
// controls in use as buttons and channels, channel destinations and followers, input maps.
#include "tests/Source/Input/InputTestSupport.h"

namespace {

// Feeds scripted device readings through the joystick module and checks what arrives as button
// states, analog values and POV angles. A test scripts its devices before StartJoysticks, because
// set-up already reads them; after that SetPosition changes the script and Frame moves the clock
// and polls. Polling reports a control only while something uses it, such as a destination, a
// connection or a map. Axis a of device d is channel 6 * d + a, and button b is code 266 + 8 * d +
// b.
class JoystickInputTest : public InputTest {
  protected:
    // The base set-up comes first because it resets the input modules. Buttons wait for
    // StartJoysticks, as their set-up copies the joystick buttons already down.
    void SetUp() override {
        InputTest::SetUp();
        ASSERT_EQ(vanalog_setup(), 1);
        ASSERT_EQ(vpov_setup(), 1);
        ASSERT_EQ(inputmap_setup(), 1);
    }
    void StartJoysticks() {
        ASSERT_EQ(joystick_setup(0), 1);
        ASSERT_EQ(vbutton_setup(), 1);
    }
};

// An axis is available when its maximum less its minimum reaches 65535, wherever the range starts:
// 65635 - 100 passes, 65534 - 0 does not.
TEST_F(JoystickInputTest, OnlyFullRangeAxesAreAvailable) {
    joy_script_set_count(2);
    sJoy_caps caps{};
    caps.axis_max[0] = 65535;                          // 0..65535
    caps.axis_min[1] = 100, caps.axis_max[1] = 65635;  // shifted, still 65535 wide
    caps.axis_max[2] = 1023;                           // 0..1023
    caps.axis_max[3] = 65534;
    caps.buttons = 3;
    joy_script_set_caps(0, caps);
    joy_script_set_position(0, sJoy_position{});
    joy_script_set_caps(1, caps);
    joy_script_set_unplugged(1, true);
    StartJoysticks();

    EXPECT_TRUE(joystick_present(0));
    const bool kAxes[6] = {true, true, false, false, false, false};
    for (int a = 0; a < 6; ++a) EXPECT_EQ(joystick_axis_available(0, a), kAxes[a]) << a;
    for (int b = 0; b < 8; ++b) EXPECT_EQ(joystick_button_available(0, b), b < 3) << b;
    EXPECT_FALSE(joystick_pov_available(0));

    // Device 1 failed its read: absent, centred in its ranges.
    EXPECT_FALSE(joystick_present(1));
    // The centre is the minimum plus half the width, rounded up: 65535 / 2 gives 32768, the
    // shifted axis 100 + 32768 = 32868, and 1023 / 2 gives 512.
    EXPECT_EQ(joystick_position(1)->axis[0], 32768u);
    EXPECT_EQ(joystick_position(1)->axis[1], 32868u);
    EXPECT_EQ(joystick_position(1)->axis[2], 512u);
    EXPECT_EQ(joystick_position(1)->pov, JOY_POV_CENTERED);
    EXPECT_FALSE(joystick_present(5)) << "past the count";
}

// The provider claims 40 devices, yet only 0 to 15 are taken up, which keeps the physical analog
// channels within 16 * 6 = 96.
TEST_F(JoystickInputTest, TheDeviceCountIsCappedAtSixteen) {
    joy_script_set_count(40);
    for (uint32_t d = 0; d < 16; ++d) ScriptDevice(d);
    StartJoysticks();
    EXPECT_EQ(joystick_device_count(), 16u);
    EXPECT_TRUE(joystick_present(15));
}

TEST_F(JoystickInputTest, UsedControlsReportAsButtonsAndChannels) {
    joy_script_set_count(2);
    ScriptDevice(0);
    ScriptDevice(1);
    StartJoysticks();
    // 99 is not a centred value, so the 0 expected in the first step proves that an axis is
    // written even at rest.
    int32_t x = 99, pov = -1;                             // the POV passes on changes only
    ASSERT_EQ(analog_set_destination(6 * 1 + 0, &x), 1);  // device 1, axis X
    ASSERT_EQ(pov_set_destination(1, &pov), 1);
    joystick_use_button(1, 2, JOYSTICK_USE_ADD);
    EXPECT_EQ(joystick_device_uses(1), 3);
    EXPECT_EQ(joystick_device_uses(0), 0);

    // An axis value is the reading less 32768, so 40000 gives 7232. A POV angle is the reading
    // times 1.82, so 9000 gives 16380 and 4500 gives 8190; centred is -1.
    const struct {
        const char* why;
        uint32_t buttons, pov, axis;
        int button;
        int32_t x, angle;
    } kSteps[] = {
        {"centred", 0, JOY_POV_CENTERED, 32768, 0, 0, -1},
        {"button 2 down, hat right, stick full left", 4, 9000, 0, 1, -32768, 16380},
        {"hat back, stick full right", 4, 18000, 65535, 1, 32767, 32760},
        {"button 2 up; other buttons are not in use", 0xFB, 4500, 40000, 0, 7232, 8190},
    };
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.why);
        SetPosition(1, s.buttons, s.pov, s.axis);
        SetPosition(0, 0xFF, 9000, 0);
        Frame(10);
        EXPECT_EQ(vbutton_state(266 + 8 * 1 + 2), s.button);
        // Code 277 is button 3, which is down in the last step (0xFB has only bit 2 clear) but was
        // never put in use.
        EXPECT_EQ(vbutton_state(266 + 8 * 1 + 3), 0);
        EXPECT_EQ(x, s.x);
        EXPECT_EQ(analog_value(6), s.x);
        EXPECT_EQ(pov, s.angle);
        EXPECT_EQ(vbutton_state(266), 0) << "device 0 is not in use";
    }
    EXPECT_EQ(joy_script_position_reads(0), 1) << "read once at set-up, never again";
}

TEST_F(JoystickInputTest, APovReportsOnlyChanges) {
    joy_script_set_count(1);
    ScriptDevice(0);
    StartJoysticks();
    int32_t angle = 0;
    ASSERT_EQ(pov_set_destination(0, &angle), 1);
    SetPosition(0, 0, 27000, 32768);
    Frame(10);
    EXPECT_EQ(angle, 49140);
    angle = 5;  // a change made by someone else stays until the POV moves
    Frame(10);
    EXPECT_EQ(angle, 5);
    SetPosition(0, 0, JOY_POV_CENTERED, 32768);
    Frame(10);
    EXPECT_EQ(angle, -1);
}

TEST_F(JoystickInputTest, AbsentDevicesShareOneRepollTimer) {
    joy_script_set_count(2);
    ScriptDevice(0);
    ScriptDevice(1);
    joy_script_set_unplugged(0, true);
    joy_script_set_unplugged(1, true);
    StartJoysticks();
    const int kReadsAtSetup = 1;
    // 100 ms a frame, added once for each absent device: 300 is reached every 1.5 frames.
    const struct { int reads0, reads1; } kAfterFrame[] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {2, 1}};
    // Frame 0 leaves the timer at 200. In frame 1 device 0 brings it to 300, is read and restarts
    // it, and device 1 then leaves 100. In frame 2 device 0 makes it 200 and device 1 gets the
    // read at 300, so the turns alternate.
    for (size_t f = 0; f < std::size(kAfterFrame); ++f) {
        SCOPED_TRACE(f);
        Frame(100);
        EXPECT_EQ(joy_script_position_reads(0) - kReadsAtSetup, kAfterFrame[f].reads0);
        EXPECT_EQ(joy_script_position_reads(1) - kReadsAtSetup, kAfterFrame[f].reads1);
    }
    // Device 0 stays unplugged and keeps adding its 100, without which device 1 would not come due
    // in the next frame.
    joy_script_set_unplugged(1, false);
    Frame(100);  // timer 200 + 100 on device 1
    EXPECT_TRUE(joystick_present(1));
    EXPECT_TRUE(joystick_axis_available(1, 0));
    EXPECT_EQ(joystick_repoll_ms(), 0u);
}

// A failed read must not leave the last position standing, or the stick at -31768 and the pressed
// button would stay so after unplugging.
TEST_F(JoystickInputTest, AFailedReadCentresADeviceInUse) {
    joy_script_set_count(1);
    ScriptDevice(0);
    StartJoysticks();
    int32_t x = 0;
    ASSERT_EQ(analog_set_destination(0, &x), 1);
    joystick_use_button(0, 0, JOYSTICK_USE_ADD);
    SetPosition(0, 1, JOY_POV_CENTERED, 1000);
    Frame(10);
    EXPECT_EQ(x, 1000 - 32768);
    EXPECT_EQ(vbutton_state(266), 1);
    joy_script_set_unplugged(0, true);
    Frame(10);
    EXPECT_FALSE(joystick_present(0));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(vbutton_state(266), 0) << "a lost device lets go of its buttons";
}

TEST_F(JoystickInputTest, UseCountsMoveWithTheirDeviceAndStayAboveZero) {
    joy_script_set_count(1);
    sJoy_caps caps{};
    caps.axis_max[0] = 65535;
    caps.buttons = 1;
    joy_script_set_caps(0, caps);
    StartJoysticks();
    joystick_use_axis(0, 0, JOYSTICK_USE_ADD);
    joystick_use_axis(0, 0, JOYSTICK_USE_ADD);
    joystick_use_button(0, 0, JOYSTICK_USE_ADD);
    joystick_use_button(0, 5, JOYSTICK_USE_ADD);  // not available: left alone
    joystick_use_pov(0, JOYSTICK_USE_ADD);        // no POV
    EXPECT_EQ(joystick_device_uses(0), 3);
    joystick_use_axis(0, 0, JOYSTICK_USE_REMOVE_ALL);
    EXPECT_EQ(joystick_device_uses(0), 1);
    joystick_use_button(0, 0, JOYSTICK_USE_REMOVE);
    // The button had one use to give back, so this second removal must stop at 0; a negative count
    // would swallow a later add.
    joystick_use_button(0, 0, JOYSTICK_USE_REMOVE);
    EXPECT_EQ(joystick_device_uses(0), 0);
    joystick_use_axis(-1, 0, JOYSTICK_USE_ADD);
    joystick_use_axis(0, 6, JOYSTICK_USE_ADD);
    joystick_use_button(16, 0, JOYSTICK_USE_ADD);
    EXPECT_EQ(joystick_device_uses(0), 0);
}

// Analog channels 0 to 95 are physical and 96 is the first virtual one; virtual POVs start at 16.
// A virtual channel takes its value from the physical one it is connected to.
TEST_F(JoystickInputTest, VirtualChannelsFollowAndTidyUpGivesBackTheirUses) {
    joy_script_set_count(1);
    ScriptDevice(0);
    StartJoysticks();
    int32_t physical = 0, follower = 0, pov_follower = 0;
    ASSERT_EQ(analog_set_destination(1, &physical), 1);
    ASSERT_EQ(analog_set_destination(96, &follower), 1);
    ASSERT_EQ(analog_connect_virtual(96, 1), 1);
    ASSERT_EQ(pov_set_destination(16, &pov_follower), 1);
    ASSERT_EQ(pov_connect_virtual(16, 0), 1);
    // A destination on a virtual channel uses no device by itself. The three uses are the
    // destination on channel 1, the connection of 96 to 1 and that of POV 16 to 0.
    EXPECT_EQ(joystick_device_uses(0), 3);
    EXPECT_EQ(analog_connect_virtual(95, 1), 0) << "not a virtual channel";
    EXPECT_EQ(analog_connect_virtual(97, 96), 0) << "not a physical channel";

    sJoy_position position{};
    for (auto& a : position.axis) a = 32768;
    position.axis[1] = 40000;
    position.pov = 0;
    joy_script_set_position(0, position);
    Frame(10);
    EXPECT_EQ(physical, 7232);
    EXPECT_EQ(follower, 7232);
    EXPECT_EQ(analog_value(96), 7232);
    EXPECT_EQ(pov_follower, 0);

    // Tidying up the channels gives the uses back while the joysticks stay set up, and the values
    // read afterwards are the centred ones, 0 and -1.
    vanalog_tidyup();
    vpov_tidyup();
    EXPECT_EQ(joystick_device_uses(0), 0);
    EXPECT_EQ(analog_value(1), 0);
    EXPECT_EQ(pov_value(0), -1);
    vanalog_tidyup();
    EXPECT_TRUE(Warned("Virtual analog tidyup without previous setup."));
}

// A map ties a name to one control and holds a use of it until the name is unmapped or the maps
// are tidied up.
TEST_F(JoystickInputTest, InputMapsHoldTheirControls) {
    joy_script_set_count(1);
    ScriptDevice(0);
    StartJoysticks();
    ASSERT_EQ(inputmap_map_button("Fire", 266 + 1), 1);
    ASSERT_EQ(inputmap_map_analog("Roll", 0), 1);
    ASSERT_EQ(inputmap_map_pov("Look", 0), 1);
    EXPECT_EQ(inputmap_map_analog("Pitch", 0), 0) << "the channel is Roll's";
    EXPECT_EQ(inputmap_button("FIRE"), 267) << "names are symbols: any case";
    EXPECT_EQ(inputmap_analog("Roll"), 0);
    EXPECT_EQ(joystick_device_uses(0), 3);

    SetPosition(0, 2, 9000, 0);
    Frame(10);
    EXPECT_EQ(vbutton_state(inputmap_button("Fire")), 1);
    EXPECT_EQ(inputmap_analog_value("Roll"), -32768);
    EXPECT_EQ(inputmap_pov_value("Look"), 16380);

    inputmap_unmap_analog("Roll");
    EXPECT_EQ(inputmap_analog("Roll"), -1);
    EXPECT_EQ(inputmap_analog_value("Roll"), 0);
    inputmap_unmap_analog("Roll");
    EXPECT_TRUE(Warned("Analog \"Roll\" unmapped without previous map."));
    inputmap_unmap_pov("Nothing");
    EXPECT_TRUE(Warned("POV \"Nothing\" unmapped without previous map."));
    ASSERT_EQ(inputmap_map_analog("Pitch", 0), 1);

    inputmap_tidyup();
    EXPECT_EQ(joystick_device_uses(0), 0);
    EXPECT_EQ(inputmap_button("Fire"), -1);
    inputmap_unmap_button("Fire");
    EXPECT_TRUE(Warned("Unmap button \"Fire\" called when maps not setup"));
    inputmap_tidyup();
    EXPECT_TRUE(Warned("Tidyup map called when not setup."));
}

// SetUp has already readied the channels and maps, so one more set-up call is enough to warn. The
// joysticks are not set up until StartJoysticks, which makes the first two calls too early.
TEST_F(JoystickInputTest, MisorderedCallsWarnAndChangeNothing) {
    joystick_update();
    EXPECT_TRUE(Warned("Joystick update called without previous init"));
    joystick_tidyup();
    EXPECT_TRUE(Warned("Tidyup joystick called without previous setup"));
    StartJoysticks();
    joystick_setup(0);
    EXPECT_TRUE(Warned("Joystick module already setup"));
    vanalog_setup();
    EXPECT_TRUE(Warned("Virtual analog setup called when already setup"));
    vpov_setup();
    EXPECT_TRUE(Warned("Virtual pov setup called when already setup"));
    inputmap_setup();
    EXPECT_TRUE(Warned("Map setup called when already setup"));
    vpov_tidyup();
    vpov_tidyup();
    EXPECT_TRUE(Warned("Virtual pov tidyup without previous setup."));
    inputmap_tidyup();
    inputmap_unmap_analog("X");
    EXPECT_TRUE(Warned("Unmap analog \"X\" called when maps not setup"));
    inputmap_unmap_pov("X");
    EXPECT_TRUE(Warned("Unmap POV \"X\" called when maps not setup"));
}

// Bits 0 and 7 of 0x81 are codes 266 and 273. They read as down without a frame or a use, so
// vbutton_setup has to run after joystick_setup to find them.
TEST_F(JoystickInputTest, ButtonSetUpTakesTheJoysticksButtons) {
    joy_script_set_count(1);
    ScriptDevice(0);
    SetPosition(0, 0x81, JOY_POV_CENTERED, 32768);
    ASSERT_EQ(joystick_setup(0), 1);
    ASSERT_EQ(vbutton_setup(), 1);
    EXPECT_EQ(vbutton_state(266), 1);
    EXPECT_EQ(vbutton_state(267), 0);
    EXPECT_EQ(vbutton_state(273), 1);
}

}  // namespace
