// The cloud layer's drift, placement and cloud-zone blending, and the sun against the horizon.
#include <cstdint>

#include <gtest/gtest.h>

#include "Source/Graph/gfx.h"
#include "Source/World/horizon.h"
#include "Source/World/light.h"
#include "Source/World/sky.h"
#include "Source/World/terrain.h"

namespace {

TEST(SkyDrift, WrapsAtHalfAPeriodThenMoves) {
    const struct {
        int32_t offset, drift, ms, expected;
    } kCases[] = {
        {0, -200, 8, -200},             // one 8 ms step
        {511999, -200, 16, 511599},     // inside: only moves
        {512000, -200, 8, -512200},     // at +h: to -h first
        {-512000, -200, 8, 511800},     // at -h: to +h first
        {-600000, 100, 0, 512000},      // beyond -h
        {0, INT32_MIN, 10, INT32_MIN},  // a drift no wind gives: held, not overflowed
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(sky_drift(c.offset, c.drift, 512000, c.ms), c.expected) << c.offset;
    }
}

TEST(SkyPlace, ScrollingOffSnapsToCellsScrollingOnMovesTheTexture) {
    sky_reset();
    sky_state.cell_size = 1024000;
    sky_state.scrolling = 0;
    sky_state.offset_x = 7;
    sky_state.offset_z = -3;
    const struct {
        int32_t x, z, lx, lz;
    } kOff[] = {
        {0, 0, 7, -3},
        {511999, -511999, 7, -3},
        {512000, -512000, 1024007, -1024003},
        {2000000, -1600000, 2048007, -2048003},
    };
    for (const auto& c : kOff) {
        const sSky_place p = sky_place(c.x, c.z);
        EXPECT_EQ(p.x, c.lx) << c.x;
        EXPECT_EQ(p.z, c.lz) << c.z;
    }
    sky_state.scrolling = 1;
    sky_state.offset_x = 0;
    sky_state.offset_z = 1000;
    const sSky_place p = sky_place(512000 + 1024000 * 3, -1000);
    EXPECT_EQ(p.x, 512000 + 1024000 * 3);
    EXPECT_EQ(p.ua, (512000 / 250) << 4);            // half a period on
    EXPECT_EQ(p.va, ((1024000 - 2000) / 250) << 4);  // floor modulo of a negative distance

    // Cells under 4 m (or a large repeat) must not divide by zero.
    sky_state.cell_size = 3000;
    const sSky_place small = sky_place(2999, 10);
    EXPECT_EQ(small.ua, 2999 << 4);
    sky_state.cell_size = 0;
    EXPECT_NO_FATAL_FAILURE(sky_place(5, 5));
}

TEST(SkySun, WholeHalfOrHiddenAgainstTheHorizon) {
    // A half-size of 1.5 degrees at 5000 m: a = 107 (4096 = 1).
    const int32_t distance = 5120000;
    const int32_t size = 107 * (distance >> 6) / 64;
    const sSun_place three = sky_sun_place(size, distance, 214);  // 3 degrees up
    EXPECT_EQ(three.shown, 1);
    EXPECT_FLOAT_EQ(three.fraction, 1.0f);
    EXPECT_EQ(three.height, 214 * (distance >> 12));
    const sSun_place level = sky_sun_place(size, distance, 0);
    EXPECT_EQ(level.shown, 1);
    EXPECT_NEAR(level.fraction, 0.5f, 0.01f);
    EXPECT_EQ(level.height, 107 * (distance >> 12));
    EXPECT_EQ(sky_sun_place(size, distance, -107).shown, 0);
    // Sizes and distances that have no angular size are not drawn.
    EXPECT_EQ(sky_sun_place(size, 63, 4096).shown, 0);
    EXPECT_EQ(sky_sun_place(0, distance, 4096).shown, 0);
    EXPECT_EQ(sky_sun_place(1, distance, 4096).shown, 0);  // rounds to no size
}

class SkyZoneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gfx_reset_for_tests();
        light_setup();
        horizon_reset();
        sky_reset();
        light_set_fog(kSkyFogKind, kFog, kSkyTransition * 10, kSkyTransition * 20, 30);
        terrain_enable(true);
    }
    void TearDown() override {
        horizon_reset();
        sky_reset();
        terrain_enable(true);
        gfx_reset_for_tests();
    }
    static constexpr sColour kFog{100, 100, 100, 255};
    static constexpr sColour kCloud{250, 250, 250, 255};
    static constexpr int32_t kCalm = 136;  // no turbulence at this z
};

TEST_F(SkyZoneTest, ClimbingThroughTheLayer) {
    const sColour sky0 = horizon_state.sky;
    // 800 m: outside, nothing changes.
    sky_zone(819200, kCalm, kCloud, 255, true);
    EXPECT_EQ(sky_state.in_zone, 0);
    EXPECT_EQ(horizon_state.sky, sky0);
    EXPECT_EQ(light_state.fog_start, kSkyTransition * 10);

    // 900 m with solid cloud: halfway.
    sky_zone(921600, kCalm, kCloud, 255, true);
    EXPECT_EQ(sky_state.in_zone, 1);
    const int32_t db = kSkyTransition - (102400 * 255 >> 8);
    EXPECT_EQ(light_state.fog_start, 10 * db);
    EXPECT_EQ(light_state.fog_end, 20 * db);
    EXPECT_EQ(light_state.fog_minimum, 0);
    EXPECT_EQ(horizon_state.sky.red,
              sky0.red + (250 - sky0.red) * (kSkyTransition - db) / kSkyTransition);

    // Just below the base: fog closes in, colours reach the cloud.
    sky_zone(1023999, kCalm, kCloud, 255, true);
    EXPECT_LT(light_state.fog_end, 20 * 1024);
    EXPECT_NEAR(horizon_state.ground.blue, 250, 2);
    EXPECT_TRUE(terrain_enable(true));

    // Above the base in opaque cloud: the terrain is off and all three colours are the fog's.
    sky_zone(1024000 + 1024, kCalm, kCloud, 255, true);
    EXPECT_EQ(sky_state.above_base, 1);
    EXPECT_FALSE(terrain_enable(false));
    EXPECT_EQ(horizon_state.sky, horizon_state.ground);
    EXPECT_EQ(horizon_state.sky, light_state.fog_colour);

    // High above the top: the cloud-top colours.
    sky_zone(1228800 + 2 * kSkyTransition, kCalm, kCloud, 255, true);
    EXPECT_EQ(horizon_state.sky, sky_state.top_sky);
    EXPECT_EQ(horizon_state.ground, sky_state.top_ground);

    // Back down below the zone: everything as it was.
    sky_zone(0, kCalm, kCloud, 255, true);
    EXPECT_EQ(sky_state.in_zone, 0);
    EXPECT_EQ(horizon_state.sky, sky0);
    EXPECT_EQ(light_state.fog_start, kSkyTransition * 10);
    EXPECT_EQ(light_state.fog_minimum, 30);
    EXPECT_TRUE(terrain_enable(true));
}

TEST_F(SkyZoneTest, AViewerAtEitherEndOfTheWorldIsFarFromTheLayer) {
    const sColour sky0 = horizon_state.sky;
    sky_zone(INT32_MIN, kCalm, kCloud, 255, true);  // no height: not wrapped round to above
    EXPECT_EQ(sky_state.in_zone, 0);
    EXPECT_EQ(horizon_state.sky, sky0);
    EXPECT_TRUE(terrain_enable(true));
    sky_zone(INT32_MAX, kCalm, kCloud, 255, true);
    EXPECT_EQ(sky_state.above_base, 1);
    EXPECT_EQ(horizon_state.sky, sky_state.top_sky);
}

TEST_F(SkyZoneTest, ThinCloudLeavesTheTerrainAndPushesTheFogBack) {
    sky_zone(0, kCalm, kCloud, 255, false);
    sky_zone(1024000 + 1024, kCalm, kCloud, 0, false);
    EXPECT_TRUE(terrain_enable(true));
    // Fully transparent cloud: the blend stays at the clear fog colour.
    EXPECT_EQ(light_state.fog_colour, kFog);
    // Above the top within the transition: horizon and ground blend from their clear values.
    const sColour ground0 = sky_state.clear.ground;
    sky_zone(1228800 + kSkyTransition / 2, kCalm, kCloud, 0, false);
    EXPECT_EQ(horizon_state.ground, ground0);
}

}  // namespace
