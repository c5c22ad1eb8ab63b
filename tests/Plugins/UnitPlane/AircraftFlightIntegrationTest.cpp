// The player's aircraft on the table flight model, flown through the aircraft's own inputs and
// keys by a simple test pilot: engine start, take-off, climb, a half turn and a landing.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/Plugins/UnitPlane/MemoryTableFactory.h"

namespace {

// Holds a bank and a vertical speed through the stick axes, as a careful pilot would.
struct sTestPilot {
    float bank = 0.0f;
    float verticalFps = 0.0f;
    float pitchBias = 0.05f;
    bool holdPitch = false;  // on the runway: a fixed attitude instead of a climb rate
    float pitch = 0.0f;

    void Fly(const sFlightState& s, std::vector<float>& in, float frameS) {
        const float scale = std::clamp(300.0f / std::max(s.dynamicPressure, 20.0f), 0.5f, 8.0f);
        const float roll = SignedAngle(s.rollRad) - bank;
        in[0] = std::clamp(scale * (100.0f * roll + 30.0f * s.rollRate), -100.0f, 100.0f) / 100.0f;
        float command = pitch;
        if (!holdPitch) {
            const float error = verticalFps - s.verticalSpeedFps;
            pitchBias = std::clamp(pitchBias + 0.002f * error * frameS, -0.3f, 0.5f);
            command = std::clamp(pitchBias + 0.006f * error, -0.4f, 0.6f);
        }
        const float pitchError = SignedAngle(s.pitchRad) - command;
        in[1] = std::clamp(scale * (60.0f * pitchError + 40.0f * s.pitchRate), -100.0f, 100.0f) /
                100.0f;
        in[5] = 0.0f;
    }
};

class AircraftFlightIntegration : public AircraftTest {};

TEST_F(AircraftFlightIntegration, TakesOffClimbsTurnsAndLands) {
    cMemoryTableFactory table(&host);
    host.mLoader.mPlugins = {&table};
    host.terrain = [](int32_t, int32_t) { return 0; };
    map.tileKind = 3;  // the airfield's runway surface everywhere
    record.flightModelType = "P51";
    record.flightModelDir = "P51";
    auto aircraft = MakeAircraft({2048, 0, 2048});
    host.frameS = 0.02f;
    host.instancePlaying = false;  // every sound ends at once
    std::vector<float>& in = planeFrontEnd.inputs;
    in[2] = 1.0f;  // throttle closed

    auto frame = [&] {
        clock_advance_ms(20);
        aircraft->Update();
    };
    frame();
    ASSERT_TRUE(aircraft->Ready());
    EXPECT_TRUE(aircraft->GetState(kOccGearDown));
    aircraft->HandleKey('E');
    EXPECT_EQ(aircraft->mControls->engineSwitch[0], 4);
    for (int i = 0; i < 100; ++i) frame();

    // Take-off roll: full throttle, tail up, then a gentle rotation.
    sTestPilot pilot;
    pilot.holdPitch = true;
    in[2] = -1.0f;
    const sFlightState& s = *aircraft->mState;
    bool airborne = false;
    for (int i = 0; i < 60 * 50 && !airborne; ++i) {
        pilot.pitch = s.tasKnots > 60.0f ? 0.12f : 0.05f;
        pilot.Fly(s, in, 0.02f);
        frame();
        airborne = aircraft->mLastSeenPosition.y > 30 * 1024;
    }
    ASSERT_TRUE(airborne) << "no lift-off";
    EXPECT_GT(aircraft->mLastSeenPosition.z, 2048 + 100 * 1024);  // rolled along its heading

    // Gear up and climb to about 1000 ft.
    aircraft->HandleKey('G');
    pilot.holdPitch = false;
    pilot.verticalFps = 20.0f;
    for (int i = 0; i < 120 * 50 && s.position[2] < 1000.0f; ++i) {
        pilot.Fly(s, in, 0.02f);
        frame();
    }
    ASSERT_GE(s.position[2], 1000.0f);
    EXPECT_FALSE(aircraft->GetState(kOccGearDown));

    // A half turn at 30 degrees of bank, holding the height.
    const float heading = s.headingRad;
    pilot.bank = 0.52f;
    float turned = 0.0f;
    for (int i = 0; i < 120 * 50 && turned < 3.0f; ++i) {
        pilot.verticalFps = std::clamp((1000.0f - s.position[2]) * 0.2f, -25.0f, 25.0f);
        pilot.Fly(s, in, 0.02f);
        frame();
        turned = std::fabs(SignedAngle(s.headingRad - heading));
    }
    EXPECT_GE(turned, 3.0f) << "the turn did not come round";
    pilot.bank = 0.0f;

    // Approach: gear down, full flaps, idle power, a descent held at about 105 knots, then a
    // flare onto the wheels.
    aircraft->HandleKey('G');
    for (int i = 0; i < 5; ++i) aircraft->HandleKey('F');
    EXPECT_FLOAT_EQ(aircraft->mControls->flapCommandDeg, 50.0f);
    in[2] = 1.0f;
    bool touched = false;
    for (int i = 0; i < 300 * 50 && !touched; ++i) {
        const float height = s.position[2];
        pilot.verticalFps =
            height > 30.0f ? std::clamp(-8.0f + (s.tasKnots - 105.0f), -25.0f, 0.0f) : -3.0f;
        pilot.Fly(s, in, 0.02f);
        frame();
        touched = s.wheelContact[0] || s.wheelContact[1] || s.wheelContact[2];
    }
    ASSERT_TRUE(touched) << "never reached the ground";
    EXPECT_TRUE(aircraft->GetState(kOccGearDown));

    // Roll out on the brakes.
    host.keysDown = {219, 221};
    pilot.holdPitch = true;
    pilot.pitch = 0.15f;  // tail down
    for (int i = 0; i < 150 * 50 && s.tasKnots >= 3.0f; ++i) {
        pilot.Fly(s, in, 0.02f);
        frame();
    }
    host.keysDown.clear();
    EXPECT_GT(aircraft->mHitPoints, 0);
    EXPECT_FALSE(aircraft->GetState(kOccDead | kOccHardCrash | kOccHitGround));
    EXPECT_LT(s.tasKnots, 5.0f);
    EXPECT_LT(aircraft->mLastSeenPosition.y, 10 * 1024);
    aircraft->SetFlightModel(nullptr);
}

}  // namespace
