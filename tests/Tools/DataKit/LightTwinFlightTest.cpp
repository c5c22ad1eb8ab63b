// The VB7's flight data, flown on the table model: a light twin that the stick rolls and
// pitches, whose speed follows the throttle, that climbs on both engines and holds height on
// one, and whose flaps come down at a flying speed.
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/Plugins/AeroTable/FlightHarness.h"

namespace {

constexpr float kFrameS = 0.02f;

// The VB7 in the air at an altitude, both engines running at a throttle.
struct sTwin : cTestFlight {
    explicit sTwin(float altitudeFt, float throttle = 100.0f) : cTestFlight(AircraftVB7()) {
        ok = Start(altitudeFt);
        if (!ok) return;
        for (int e = 0; e < 2; ++e) {
            c->engineSwitch[e] = 4;
            c->throttle[e] = throttle;
            c->propRpmSetting[e] = 3000;
            c->superchargerGear[e] = 2;
            c->mixture[e] = 100;
        }
    }
    // Level at the altitude until the speed settles (at most the time given).
    float SettledKnots(float altitudeFt, float seconds) {
        for (int i = 0; i < int(seconds / kFrameS); ++i) {
            Level(kFrameS);
            HoldAltitude(altitudeFt, kFrameS);
            Step(kFrameS);
        }
        return s->tasKnots;
    }
    bool ok = false;
};

TEST(LightTwinFlight, TheFolderDescribesTwoEnginesOnTheWing) {
    sTwin twin(3000.0f);
    ASSERT_TRUE(twin.ok);
    EXPECT_EQ(twin.a->engineCount, 2);
    twin.SettledKnots(3000.0f, 10.0f);
    EXPECT_GT(twin.s->engineRpm[0], 1500.0f);
    EXPECT_GT(twin.s->engineRpm[1], 1500.0f);
}

// A top speed and a cruise of a light twin, the speed following the throttle both ways.
TEST(LightTwinFlight, SpeedFollowsTheThrottle) {
    sTwin full(2000.0f, 100.0f);
    ASSERT_TRUE(full.ok);
    const float top = full.SettledKnots(2000.0f, 240.0f);
    sTwin half(2000.0f, 45.0f);
    const float cruise = half.SettledKnots(2000.0f, 240.0f);
    std::printf("VB7: full throttle %.0f kt, 45%% %.0f kt\n", double(top), double(cruise));
    EXPECT_GT(top, 200.0f);
    EXPECT_LT(top, 270.0f);
    EXPECT_LT(cruise, top - 30.0f);
    EXPECT_GT(cruise, 110.0f);
}

// Full stick for three seconds rolls and pitches it well past what a frozen aircraft shows.
TEST(LightTwinFlight, TheStickRollsAndPitchesIt) {
    sTwin roll(5000.0f);
    ASSERT_TRUE(roll.ok);
    roll.SettledKnots(5000.0f, 5.0f);
    roll.c->aileronTrim = roll.c->rudderTrim = roll.c->elevatorTrim = 0;
    for (int i = 0; i < int(3.0f / kFrameS); ++i) {
        roll.c->aileron = 100;
        roll.Step(kFrameS);
    }
    const float banked = std::fabs(cTestFlight::Signed(roll.s->rollRad)) * kDegPerRad;
    sTwin pitch(5000.0f);
    pitch.SettledKnots(5000.0f, 5.0f);
    const float before = cTestFlight::Signed(pitch.s->pitchRad) * kDegPerRad;
    for (int i = 0; i < int(1.5f / kFrameS); ++i) {
        pitch.Level(kFrameS);
        pitch.c->elevator = -100;
        pitch.Step(kFrameS);
    }
    const float raised = cTestFlight::Signed(pitch.s->pitchRad) * kDegPerRad - before;
    std::printf("VB7: 3 s of full aileron %.0f deg of bank; 1.5 s of full back stick %.0f deg\n",
                double(banked), double(raised));
    EXPECT_GT(banked, 45.0f);
    EXPECT_GT(raised, 10.0f);
}

// It climbs on both engines; flaps lowered at an approach speed take no damage from the air
// (they come down to the angle asked for) and slow it.
TEST(LightTwinFlight, ClimbsAndLowersItsFlapsAtAnApproachSpeed) {
    sTwin climb(1000.0f);
    ASSERT_TRUE(climb.ok);
    float start = 0.0f;
    for (int i = 0; i < int(60.0f / kFrameS); ++i) {
        climb.Level(kFrameS);
        climb.HoldSpeed(140.0f, kFrameS);
        climb.Step(kFrameS);
        if (i == int(40.0f / kFrameS)) start = climb.s->position[2];
    }
    const float fpm = (climb.s->position[2] - start) * 3.0f;
    sTwin flaps(3000.0f, 40.0f);
    const float clean = flaps.SettledKnots(3000.0f, 60.0f);
    flaps.c->flapCommandDeg = 30.0f;
    const float dirty = flaps.SettledKnots(3000.0f, 60.0f);
    std::printf(
        "VB7: climb %.0f ft/min; 40%% throttle %.0f kt clean, %.0f kt with %.0f deg of "
        "flap\n",
        double(fpm), double(clean), double(dirty), double(flaps.s->flapAngleDeg));
    EXPECT_GT(fpm, 800.0f);
    EXPECT_NEAR(flaps.s->flapAngleDeg, 30.0f, 1.0f);
    EXPECT_LT(dirty, clean - 5.0f);
}

}  // namespace
