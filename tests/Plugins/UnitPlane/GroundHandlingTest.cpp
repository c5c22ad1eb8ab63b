// The P-51 on the ground with the keys alone: full rudder turns it at a fast taxi, one brake
// turns it round on the spot of a taxi, both brakes stop it from a take-off's speed with the
// throttle closed and hold it at a tenth of the throttle, and the turn ends when the brake is
// let go (no spin on the spot).
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "Platform/VirtualKeys.h"
#include "tests/Plugins/UnitPlane/KeyboardFlight.h"

namespace {

class GroundHandling : public KeyboardFlightAway {
  protected:
    // Degrees turned since a heading: negative to the left.
    float Turned(float from) { return DegreesOff(Heading(), from); }
    // The engine started, the throttle at a key until the speed, then at another.
    void RollTo(int32_t throttleKey, float mph, int32_t thenKey) {
        Frame();
        aircraft->HandleKey('E');
        Hold({}, 2.0f, "engine", 2.0f);
        Hold({throttleKey}, 0.1f, "throttle");
        for (int i = 0; i < 60 * 50 && Mph() < mph; ++i) Frame();
        Hold({thenKey}, 0.1f, "throttle");
        Print("rolling");
    }
    // Keys held until done or the time is up; the seconds they were held.
    float HoldUntil(std::set<int32_t> keys, float most, const std::function<bool()>& done) {
        host.keysDown = keys;
        float held = 0.0f;
        for (; held < most && !done(); held += step) Frame();
        host.keysDown.clear();
        Print("held");
        return held;
    }
};

// At 20 to 30 mph with a tenth of the throttle, full rudder held 8 s turns the aircraft its way.
TEST_F(GroundHandling, FullRudderTurnsItAtAFastTaxi) {
    RollTo('3', 21.0f, '1');
    float from = Heading();
    Hold({VK_OEM_COMMA}, 8.0f, "left rudder", 2.0f);
    EXPECT_LT(Turned(from), -10.0f) << "degrees in 8 s of left rudder";
    EXPECT_LT(Mph(), 40.0f);
    from = Heading();
    Hold({VK_OEM_PERIOD}, 8.0f, "right rudder", 2.0f);
    EXPECT_GT(Turned(from), 10.0f) << "degrees in 8 s of right rudder";
    EXPECT_TRUE(S().wheelContact[0] && S().wheelContact[1] && S().wheelContact[2]);
}

// Taxiing at a tenth of the throttle, one brake with its rudder held turns the aircraft through
// a right angle that way; let go, the turn stops instead of going on as a spin.
TEST_F(GroundHandling, OneBrakeTurnsItThroughARightAngle) {
    const struct {
        const char* side;
        int32_t brake, rudder;
        float sense;
    } kCases[] = {{"left", VK_OEM_4, VK_OEM_COMMA, -1.0f},
                  {"right", VK_OEM_6, VK_OEM_PERIOD, 1.0f}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.side);
        aircraft->SetFlightModel(nullptr);
        aircraft = MakeAircraft({startAwayWu, 0, startAwayWu});
        RollTo('2', 8.0f, '1');
        const float from = Heading();
        const float took =
            HoldUntil({k.brake, k.rudder}, 30.0f, [&] { return k.sense * Turned(from) >= 90.0f; });
        std::printf("%s brake: 90 degrees in %.1f s\n", k.side, took);
        EXPECT_LT(took, 17.0f) << "seconds for 90 degrees";
        Hold({}, 3.0f, "let go", 1.0f);
        EXPECT_LT(std::fabs(S().yawRate) * float(kDegreesPerRadian), 3.0f)
            << "degrees a second, 3 s after";
        EXPECT_LT(Mph(), 25.0f);
        EXPECT_GT(aircraft->mHitPoints, 0);
    }
}

// From 60 mph with the throttle closed both brakes stop the aircraft on its runway's heading.
TEST_F(GroundHandling, BothBrakesStopItFromSixtyMphAtIdle) {
    RollTo('0', 64.0f, '1');
    Hold({VK_OEM_MINUS}, 0.1f, "closed");
    for (int i = 0; i < 10 * 50 && Mph() > 60.0f; ++i) Frame();
    const float from = Heading();
    const float took = HoldUntil({VK_OEM_4, VK_OEM_6}, 40.0f, [&] { return Mph() < 1.0f; });
    std::printf("stopped from 60 mph in %.1f s\n", took);
    EXPECT_LT(took, 18.5f) << "seconds to a stop";
    EXPECT_LT(std::fabs(Turned(from)), 10.0f) << "degrees off the heading";
    EXPECT_TRUE(S().wheelContact[0] && S().wheelContact[1] && S().wheelContact[2]);
}

// Both brakes held from a standstill hold the aircraft at a tenth of the throttle.
TEST_F(GroundHandling, BothBrakesHoldItAtATenthOfTheThrottle) {
    Frame();
    aircraft->HandleKey('E');
    Hold({}, 2.0f, "engine", 2.0f);
    Hold({'1', VK_OEM_4, VK_OEM_6}, 0.1f, "tenth");
    float fastest = 0.0f;
    HoldUntil({VK_OEM_4, VK_OEM_6}, 10.0f, [&] {
        fastest = std::max(fastest, Mph());
        return false;
    });
    EXPECT_GT(S().engineRpm[0], 700.0f) << "the engine pulls";
    EXPECT_LT(fastest, 2.0f) << "mph";
}

}  // namespace
