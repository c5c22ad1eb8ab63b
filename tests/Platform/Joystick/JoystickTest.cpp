// The joystick layer: the scripted provider answers as scripted; SDL readings convert to the
// multimedia shapes.
#include <gtest/gtest.h>

#include "Platform/Joystick.h"

namespace {

class JoystickTest : public ::testing::Test {
  protected:
    void SetUp() override { joy_use_provider(JOY_PROVIDER_SCRIPTED); }
    // The chosen provider is shared by the whole process, so it is given up after each test.
    void TearDown() override { joy_tidyup(); }
};

TEST_F(JoystickTest, ScriptedDevicesAnswerAsScripted) {
    // Devices 0 to 2 now count as present, but only 1 is given caps and a position, which
    // separates the two kinds of refusal below.
    joy_script_set_count(3);
    sJoy_caps caps{};
    caps.axis_max[0] = 65535;
    caps.buttons = 4;
    joy_script_set_caps(1, caps);
    sJoy_position position{};
    position.buttons = 5;
    position.pov = 9000;
    joy_script_set_position(1, position);

    EXPECT_EQ(joy_get_num_devs(), 3u);
    sJoy_caps got{};
    sJoy_position read{};
    EXPECT_EQ(joy_get_dev_caps(0, &got), JOY_ERR_PARMS) << "below the count but never scripted";
    EXPECT_EQ(joy_get_dev_caps(5, &got), JOY_ERR_PARMS) << "past the count";
    ASSERT_EQ(joy_get_dev_caps(1, &got), JOY_OK);
    EXPECT_EQ(got.axis_max[0], 65535u);
    ASSERT_EQ(joy_get_pos_ex(1, &read), JOY_OK);
    EXPECT_EQ(read.buttons, 5u);
    EXPECT_EQ(read.pov, 9000u);

    joy_script_set_unplugged(1, true);
    EXPECT_EQ(joy_get_pos_ex(1, &read), JOY_ERR_UNPLUGGED);
    // The good read and the unplugged one both count.
    EXPECT_EQ(joy_script_position_reads(1), 2);
    // The device is still unplugged here, so the null pointer is reported ahead of that.
    EXPECT_EQ(joy_get_pos_ex(1, nullptr), JOY_ERR_PARMS);
}

TEST_F(JoystickTest, ChoosingTheScriptedProviderStartsEmpty) {
    joy_script_set_count(2);
    // Choosing the provider already in use still drops its script.
    joy_use_provider(JOY_PROVIDER_SCRIPTED);
    EXPECT_EQ(joy_get_num_devs(), 0u);
    EXPECT_EQ(joy_provider(), JOY_PROVIDER_SCRIPTED);
}

TEST(JoystickSdlTest, ReadingsConvertToTheMultimediaShapes) {
    // The signed range is moved up by 32768, so the centre 0 becomes 32768 and no value is lost.
    EXPECT_EQ(joy_axis_from_sdl(-32768), 0u);
    EXPECT_EQ(joy_axis_from_sdl(0), 32768u);
    EXPECT_EQ(joy_axis_from_sdl(32767), 65535u);

    // SDL's hat bits are up 1, right 2, down 4 and left 8; the angle is in hundredths of a degree,
    // clockwise from up. Up with right, 0x03, gives 4500. Centred, or up with down (0x05), has no
    // direction and gives 65535.
    const struct {
        uint8_t hat;
        uint32_t pov;
    } kHats[] = {
        {0x00, 65535}, {0x01, 0},     {0x03, 4500},  {0x02, 9000},  {0x06, 13500},
        {0x04, 18000}, {0x0C, 22500}, {0x08, 27000}, {0x09, 31500}, {0x05, 65535},
    };
    for (const auto& c : kHats) {
        SCOPED_TRACE(int(c.hat));
        EXPECT_EQ(joy_pov_from_hat(c.hat), c.pov);
    }
}

TEST(JoystickSdlTest, DevicesPastTheCountAreRefused) {
    joy_use_provider(JOY_PROVIDER_SDL);
    uint32_t count = joy_get_num_devs();  // whatever this machine has
    sJoy_caps caps{};
    sJoy_position position{};
    EXPECT_NE(joy_get_dev_caps(count + 20, &caps), JOY_OK);
    EXPECT_NE(joy_get_pos_ex(count + 20, &position), JOY_OK);
    // This test has no fixture to tidy up after it.
    joy_tidyup();
}

}  // namespace
