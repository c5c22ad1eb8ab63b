// The authored aircraft over longer flights: hands-off for ten minutes, a take-off roll, fuel
// burnt, and a golden trace that guards the whole sub-step against unnoticed change.
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/Plugins/AeroTable/FlightHarness.h"

namespace {

TEST(AeroTableBehaviour, HandsOffFlightStaysFiniteForTenMinutes) {
    for (const sAircraftFigures* craft : {&AircraftP51(), &AircraftZelt()}) {
        SCOPED_TRACE(craft->name);
        cTestFlight f(*craft);
        ASSERT_TRUE(f.Start(5000.0f));
        f.c->throttle[0] = 70.0f;
        const float fuel = f.s->totalFuel;
        for (int i = 0; i < 10 * 60 * 50; ++i) {
            f.Step(0.02f);
            ASSERT_TRUE(AllFinite(*f.s)) << "step " << i;
        }
        EXPECT_GT(f.s->position[2], 0.0f);
        EXPECT_LT(f.s->totalFuel, fuel);
        EXPECT_GT(f.s->totalFuel, 0.0f);
    }
}

TEST(AeroTableBehaviour, LevelFlightBurnsFuelAtAPlausibleRate) {
    cTestFlight f(AircraftP51());
    ASSERT_TRUE(f.Start(10000.0f));
    f.c->throttle[0] = 100.0f;
    const float fuel = f.s->totalFuel;
    for (int i = 0; i < 60 * 50; ++i) {
        f.Level(0.02f);
        f.HoldAltitude(10000.0f, 0.02f);
        f.Step(0.02f);
    }
    const float gallonsPerHour = (fuel - f.s->totalFuel) * 60.0f;
    // Full power of an engine near 1500 hp: on the order of 100 gallons an hour.
    EXPECT_GT(gallonsPerHour, 60.0f);
    EXPECT_LT(gallonsPerHour, 200.0f);
    EXPECT_NEAR(f.s->totalFuel, f.s->tankFuel[0] + f.s->tankFuel[1] + f.s->tankFuel[2], 0.01f);
    EXPECT_LT(f.s->tankFuel[0], f.s->tankFuel[1]);  // drawn from the selected tank
}

TEST(AeroTableBehaviour, TakeOffRollLiftsOff) {
    for (const sAircraftFigures* craft : {&AircraftP51(), &AircraftZelt()}) {
        SCOPED_TRACE(craft->name);
        cTestFlight f(*craft);
        ASSERT_TRUE(f.Start(0.0f));
        EXPECT_EQ(f.c->engineSwitch[0], 4);
        // Let the aircraft settle on its wheels with the engine idling.
        for (int i = 0; i < 5 * 50; ++i) f.Step(0.02f);
        ASSERT_TRUE(f.s->wheelContact[1] && f.s->wheelContact[2]);
        const float parked = f.s->position[2];
        f.c->throttle[0] = 100.0f;
        float liftOffKnots = 0.0f;
        for (int i = 0; i < 60 * 50 && liftOffKnots == 0.0f; ++i) {
            f.Level(0.02f);
            // Tail up, then a gentle rotation: hold a small nose-up attitude.
            const float pitchError = f.s->pitchRad - (f.s->tasKnots > 60.0f ? 0.12f : 0.05f);
            f.c->elevatorTrim = int32_t(
                std::clamp(pitchError * 400.0f + f.s->pitchRate * 200.0f, -60.0f, 60.0f) * 8.0f);
            f.Step(0.02f);
            if (!f.s->wheelContact[0] && !f.s->wheelContact[1] && !f.s->wheelContact[2] &&
                f.s->position[2] > parked + 10.0f)
                liftOffKnots = f.s->tasKnots;
        }
        std::printf("%s lifts off at %.0f knots\n", craft->name.c_str(), liftOffKnots);
        EXPECT_GT(liftOffKnots, 50.0f);
        EXPECT_LT(liftOffKnots, 150.0f);
    }
}

// The state after a fixed flight, from an airborne start with fixed controls. Regenerate these
// numbers only for an intended change of the model or the data.
TEST(AeroTableBehaviour, GoldenTrace) {
    cTestFlight f(AircraftP51());
    ASSERT_TRUE(f.Start(8000.0f, 0.3f));
    f.c->throttle[0] = 80.0f;
    f.c->elevator = -5;
    f.c->aileron = 3;
    f.c->rudder = 2;
    for (int i = 0; i < 300; ++i) f.Step(0.025f);
    const float got[] = {f.s->position[0], f.s->position[1],  f.s->position[2],
                         f.s->pitchRad,    f.s->rollRad,      f.s->headingRad,
                         f.s->tasKnots,    f.s->engineRpm[0], f.s->totalFuel};
    const float golden[] = {2580.36f,  -691.479f, 7674.12f, -0.251523f, 0.57194f,
                            0.177593f, 228.585f,  2731.8f,  183.832f};
    for (size_t i = 0; i < std::size(golden); ++i) {
        EXPECT_NEAR(got[i], golden[i], std::fabs(golden[i]) * 1e-3f + 1e-3f) << "value " << i;
    }
}

}  // namespace
