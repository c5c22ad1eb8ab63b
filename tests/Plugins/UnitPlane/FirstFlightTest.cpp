// The README's first flight, followed literally with the keys: a player who taps the rudder
// keys when the nose leaves the runway's heading, and the arrows when the wings or the nose
// leave where the step says to hold them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include <gtest/gtest.h>

#include "Platform/VirtualKeys.h"
#include "tests/Plugins/UnitPlane/KeyboardFlight.h"

namespace {

class FirstFlight : public KeyboardFlightAway {
  protected:
    float Feet() { return S().position[2] - 5.2f; }
    void P(const char* what) {
        std::printf(
            "%-8s t=%5.1f mph=%5.1f ft=%6.0f vs=%5.0f pitch=%5.1f roll=%5.1f hdg=%6.1f el=%4d "
            "wh=%d%d%d\n",
            what, t, Mph(), Feet(), S().verticalSpeedFps * 60.0f, Deg(S().pitchRad),
            Deg(S().rollRad), Heading(), aircraft->mControls->elevator, S().wheelContact[0],
            S().wheelContact[1], S().wheelContact[2]);
    }
    // One frame with the keys a player holds, plus a rudder tap when the nose swings and an
    // aileron tap when a wing drops.
    void Fly(std::set<int32_t> keys, bool straight, bool level) {
        if (straight && t >= nextRudder) {
            nextRudder = t + 0.5f;
            const float off = DegreesOff(Heading(), runway);
            if (off < -2.0f) rudderUntil = t + 0.3f, rudderKey = VK_OEM_PERIOD;
            if (off > 2.0f) rudderUntil = t + 0.3f, rudderKey = VK_OEM_COMMA;
        }
        if (t < rudderUntil) keys.insert(rudderKey);
        if (level && t >= nextAileron) {
            nextAileron = t + 0.4f;
            const float roll = Deg(S().rollRad) - bank;
            const float hold = std::min(0.1f * std::fabs(roll) / 5.0f, 0.4f);
            if (roll < -5.0f) aileronUntil = t + hold, aileronKey = VK_LEFT;
            if (roll > 5.0f) aileronUntil = t + hold, aileronKey = VK_RIGHT;
        }
        if (nose > -90.0f && t >= nextElevator) {
            nextElevator = t + 0.5f;
            const float pitch = Deg(S().pitchRad);
            if (pitch < nose - 2.0f) elevatorUntil = t + 0.2f, elevatorKey = VK_DOWN;
            if (pitch > nose + 2.0f) elevatorUntil = t + 0.2f, elevatorKey = VK_UP;
        }
        if (t < elevatorUntil) keys.insert(elevatorKey);
        if (t < aileronUntil) keys.insert(aileronKey);
        host.keysDown = keys;
        Frame();
        host.keysDown.clear();
    }
    float bank = 0.0f, nose = -99.0f, nextElevator = 0.0f, elevatorUntil = 0.0f;
    int32_t elevatorKey = 0;
    float runway = 0.0f, nextRudder = 0.0f, rudderUntil = 0.0f, nextAileron = 0.0f,
          aileronUntil = 0.0f;
    int32_t rudderKey = 0, aileronKey = 0;
};

// The README's first flight, step by step with the keys it names: E; five notches of nose-up
// trim; full throttle, the runway kept ahead with taps of the rudder keys; Down held a second at
// 115 mph, then the nose kept about 10 degrees up and the wings level with short taps; the gear
// up above 300 ft; 70 % at 1000 ft; a turn back onto the reciprocal on the bank of a half-second
// Left.
TEST_F(FirstFlight, TheReadmesFirstFlightTakesOffClimbsAndTurnsBack) {
    Frame();
    runway = Heading();
    aircraft->HandleKey('E');
    Hold({}, 3.0f, "engine", 3.0f);
    for (int i = 0; i < 5; ++i) {
        host.keysDown = {VK_CONTROL};
        aircraft->HandleKey(VK_NUMPAD0 + 2);
        host.keysDown.clear();
    }
    Hold({'0'}, 0.1f, "full");
    const float opened = t;
    while (Mph() < 115.0f && t - opened < 60.0f) Fly({}, true, false);
    P("rotate");
    ASSERT_GE(Mph(), 115.0f);
    const float until = t + 1.0f;
    while (t < until) Fly({VK_DOWN}, true, true);
    nose = 10.0f;
    float liftOff = -1.0f, worstBank = 0.0f;
    while (t - opened < 150.0f && Feet() < 1000.0f) {
        Fly({}, Feet() < 30.0f, true);
        if (liftOff < 0.0f && !S().wheelContact[0] && !S().wheelContact[1] &&
            !S().wheelContact[2] && Feet() > 10.0f) {
            liftOff = t;
            P("off");
        }
        if (Feet() > 300.0f && aircraft->mControls->gearLever[0]) aircraft->HandleKey('G');
        if (liftOff > 0.0f) worstBank = std::max(worstBank, std::fabs(Deg(S().rollRad)));
        ASSERT_FALSE(aircraft->GetState(kOccHitGround | kOccDead | kOccHardCrash)) << t;
    }
    P("1000 ft");
    std::printf("off the ground %.0f s after full throttle, 1000 ft after %.0f s\n",
                liftOff - opened, t - opened);
    EXPECT_GT(liftOff, 0.0f);
    EXPECT_LT(liftOff - opened, 35.0f);
    EXPECT_GE(Feet(), 1000.0f) << "in 150 s";
    EXPECT_FALSE(aircraft->mControls->gearLever[0]) << "the gear up";
    EXPECT_LT(worstBank, 25.0f);
    EXPECT_LT(std::fabs(DegreesOff(Heading(), runway)), 90.0f);

    // 70 %, the nose level; a half-second of Left banks it, the nose kept up, until the
    // heading is the reciprocal.
    Hold({'7'}, 0.1f, "cruise");
    nose = 3.0f;
    bank = 30.0f;
    const float turnStart = t;
    float lowest = Feet();
    while (t - turnStart < 90.0f && std::fabs(DegreesOff(Heading(), runway)) < 170.0f) {
        Fly(t - turnStart < 0.5f ? std::set<int32_t>{VK_LEFT} : std::set<int32_t>{}, false,
            t - turnStart >= 0.5f);
        lowest = std::min(lowest, Feet());
    }
    P("turned");
    EXPECT_GT(std::fabs(DegreesOff(Heading(), runway)), 170.0f) << "in 90 s";
    EXPECT_GT(lowest, 600.0f) << "feet in the turn";
    EXPECT_FALSE(aircraft->GetState(kOccHitGround | kOccDead | kOccHardCrash));
}

}  // namespace
