// The table model's wheels on the ground roll and the landing: the aircraft stays on its wheels,
// the brakes stop it in a fighter's distance, and a gentle touchdown does not bounce.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "Plugins/AeroTable/TableModel.h"
#include "Plugins/AeroTable/Vec3.h"
#include "tests/Plugins/AeroTable/FlightHarness.h"

namespace {

constexpr float kFpsPerKnot = 1.688f;

// Settled on its wheels, then put to a roll along its heading at the given speed.
void RollingAt(cTestFlight& f, float knots) {
    ASSERT_TRUE(f.Start(0.0f));
    for (int i = 0; i < 150; ++i) f.Step(0.02f);
    ASSERT_TRUE(f.s->wheelContact[0] && f.s->wheelContact[1] && f.s->wheelContact[2]);
    sFlightState& s = *f.s;
    float along[3] = {s.rotation[0], s.rotation[3], 0.0f};
    Normalise(along);
    for (int j = 0; j < 3; ++j) s.velocity[j] = s.airVelocity[j] = knots * kFpsPerKnot * along[j];
    MatTVec(s.rotation, s.velocity, s.bodyVelocity);
    MatTVec(s.rotation, s.airVelocity, s.bodyAirVelocity);
}

struct sRollOut {
    const sAircraftFigures& (*craft)();
    float knots;  // about the speed its wheels meet the runway at
    float frameS;
};

// Throttle closed, full brakes at once, the stick left alone: both main wheels stay down on
// every step, the load factor stays near 1, the aircraft stays upright and stops in a fighter's
// landing roll. Rolled on the damper's old reading the wheels left the ground at every touch and
// the roll-out took a minute and a half.
TEST(AeroTableGroundRoll, FullBrakesStopTheRollOutOnTheWheels) {
    const sRollOut cases[] = {
        {AircraftP51, 85.0f, 0.02f},   {AircraftP51, 85.0f, 0.05f}, {AircraftZelt, 65.0f, 0.02f},
        {AircraftZelt, 65.0f, 0.033f}, {AircraftVB7, 75.0f, 0.02f},
    };
    for (const sRollOut& k : cases) {
        SCOPED_TRACE(testing::Message() << k.craft().name << " from " << k.knots << " knots at "
                                        << k.frameS << " s a frame");
        cTestFlight f(k.craft());
        RollingAt(f, k.knots);
        f.c->throttle[0] = 0.0f;
        f.c->leftBrake = f.c->rightBrake = 100.0f;
        const float startX = f.s->position[0], startY = f.s->position[1];
        float t = 0.0f, lowG = 10.0f, highG = -10.0f, lowestPitch = 90.0f, worstRoll = 0.0f;
        int offTheWheels = 0;
        for (; t < 60.0f && (t == 0.0f || f.s->tasKnots > 1.0f); t += k.frameS) {
            f.Step(k.frameS);
            if (!f.s->wheelContact[1] || !f.s->wheelContact[2]) ++offTheWheels;
            if (t > 0.1f) {  // past the jolt of being put to speed at once
                lowG = std::min(lowG, f.s->loadNormal);
                highG = std::max(highG, f.s->loadNormal);
            }
            lowestPitch = std::min(lowestPitch, cTestFlight::Signed(f.s->pitchRad) * kDegPerRad);
            worstRoll =
                std::max(worstRoll, std::fabs(cTestFlight::Signed(f.s->rollRad)) * kDegPerRad);
        }
        const float feet = std::hypot(f.s->position[0] - startX, f.s->position[1] - startY);
        std::printf(
            "%s from %.0f knots: stops in %.1f s and %.0f ft, load %.2f to %.2f g, "
            "nose down to %.1f degrees\n",
            k.craft().name.c_str(), k.knots, t, feet, lowG, highG, lowestPitch);
        EXPECT_EQ(offTheWheels, 0);
        EXPECT_GT(lowG, 0.7f);
        EXPECT_LT(highG, 1.3f);
        EXPECT_GT(lowestPitch, -12.0f) << "on its nose";
        EXPECT_LT(worstRoll, 5.0f);
        EXPECT_LT(t, 30.0f);
        EXPECT_LT(feet, 2500.0f);
    }
}

// A gentle descent onto the runway with the gear down: the main wheels touch and stay down
// (no bounce back into the air), and with the stick then left alone and the brakes on the
// aircraft stops upright.
TEST(AeroTableGroundRoll, GentleLandingTouchesDownWithoutBouncing) {
    for (const sAircraftFigures* craft : {&AircraftP51(), &AircraftZelt()}) {
        SCOPED_TRACE(craft->name);
        const float approachKnots = craft->name == "P51" ? 95.0f : 70.0f;
        cTestFlight f(*craft);
        ASSERT_TRUE(f.Start(300.0f));
        for (int32_t& lever : f.c->gearLever) lever = 1;
        f.c->flapCommandDeg = 30.0f;
        const float frameS = 0.02f;
        float t = 0.0f;
        bool touched = false;
        for (; t < 240.0f && !touched; t += frameS) {
            f.Level(frameS);
            const float height = f.s->position[2];
            f.c->throttle[0] = std::clamp((approachKnots - f.s->tasKnots) * 4.0f, 0.0f, 70.0f);
            if (f.s->tasKnots > approachKnots + 5.0f)
                f.HoldAltitude(300.0f, frameS);
            else
                f.HoldVerticalSpeed(height > 30.0f ? -6.0f : -2.0f, frameS);
            f.Step(frameS);
            touched = f.s->wheelContact[1] || f.s->wheelContact[2];
        }
        ASSERT_TRUE(touched);
        const float touchKnots = f.s->tasKnots, touchHeight = f.s->position[2];
        // Down: power off, the stick left alone, the brakes on after a moment.
        f.c->throttle[0] = 0.0f;
        f.c->elevatorTrim = f.c->aileronTrim = f.c->rudderTrim = 0;
        float highest = touchHeight;
        int offTheWheels = 0;
        float rolled = 0.0f;
        for (; rolled < 60.0f && f.s->tasKnots > 1.0f; rolled += frameS) {
            if (rolled > 1.0f) f.c->leftBrake = f.c->rightBrake = 100.0f;
            f.Step(frameS);
            if (rolled > 0.2f && !f.s->wheelContact[1] && !f.s->wheelContact[2]) ++offTheWheels;
            highest = std::max(highest, f.s->position[2]);
        }
        std::printf("%s touches down at %.0f knots, rises %.2f ft after, stops %.1f s later\n",
                    craft->name.c_str(), touchKnots, highest - touchHeight, rolled);
        EXPECT_EQ(offTheWheels, 0);
        EXPECT_LT(highest - touchHeight, 1.0f);
        EXPECT_LT(rolled, 30.0f);
        EXPECT_LT(std::fabs(cTestFlight::Signed(f.s->rollRad)) * kDegPerRad, 5.0f);
        EXPECT_GT(cTestFlight::Signed(f.s->pitchRad) * kDegPerRad, 0.0f)
            << "on its tail wheel again";
    }
}

}  // namespace
