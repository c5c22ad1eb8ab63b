// The player's flight step, ground contact, vision, the keys and the AI path.
#include <gtest/gtest.h>

#include "Plugins/AeroVector/VectorFlightModel.h"
#include "Plugins/UnitAI/CommandTable.h"
#include "Platform/VirtualKeys.h"
#include "tests/support/KeyedInputDevice.h"
#include "tests/Plugins/UnitPlane/UnitPlaneFakes.h"

// Drives a player aircraft one step at a time, mostly against a scripted flight model, and checks
// what reaches the world, the controls and the crew. A test sets front end axes, held keys or the
// model's state, calls one method such as FlightModelStep, GroundContact, Vision or HandleKey, and
// reads the aircraft's fields. Steps within a test build on each other, since hit points, brakes,
// levers and the g-load accumulator carry over between calls. Two tests replace the scripted model
// with the vector one, and another hands the aircraft to a recording pilot.
class AircraftFlightTest : public AircraftTest {
  protected:
    // Away from world x = 0, which a model reports only when it has failed.
    tAircraft ReadyAircraft(sVector at = {1000, 0, 1000}) {
        auto aircraft = MakeAircraft(at);
        aircraft->ChangeFlightModel(nullptr);
        // These tests call the step methods directly instead of going through Update, so the frame
        // time has to be set by hand.
        aircraft->mFrameSeconds = host.frameS;
        return aircraft;
    }
};

TEST_F(AircraftFlightTest, ReadsTheModelBackWithAxesSignsAndRounding) {
    auto aircraft = ReadyAircraft({0, 0, 0});
    // The callback stands in for the physics and writes a fixed state, so the expected values
    // depend only on the conversion of units, axes and signs.
    models.model.step = [](float, sFlightControls*, sFlightState* s, sAirframeData*) {
        s->position[0] = 10.0f;  // north: world z
        s->position[1] = 2.0f;   // model y is minus world x
        s->position[2] = -0.5f;  // up
        s->pitchRad = 0.1f;
        s->rollRad = 0.2f;
        s->headingRad = 0.3f;
        s->bodyVelocity[0] = 100.0f;
        s->bodyVelocity[1] = -1.0f;
        s->bodyVelocity[2] = 0.001f;
    };
    aircraft->FlightModelStep();
    // A foot is 312.1152 world units (1024 to the metre), so 10 ft north gives 3121.152.
    EXPECT_EQ(aircraft->mPosition.z, 3121);  // 3121.152
    EXPECT_EQ(aircraft->mPosition.x, -624);  // -624.2304
    EXPECT_EQ(aircraft->mPosition.y, -156);  // -156.0576: the sign kept, half away from 0
    // A full turn is 65536 units, or about 10430.38 to the radian: 0.1 rad is 1043. Roll and
    // heading change sign on the way to the world, pitch does not.
    EXPECT_EQ(aircraft->mRotation.pitch, 1043);
    EXPECT_EQ(aircraft->mRotation.roll, -2086);
    EXPECT_EQ(aircraft->mRotation.heading, -3129);
    // Velocities round to the nearest unit as well: 100 ft/s is 31211.52 and becomes 31212, while
    // 0.001 ft/s is 0.31 and vanishes.
    EXPECT_EQ(aircraft->mVelocity.z, 31212);
    EXPECT_EQ(aircraft->mVelocity.x, 312);
    EXPECT_EQ(aircraft->mVelocity.y, 0);
    EXPECT_EQ(aircraft->mLastSeenPosition.z, aircraft->mPosition.z);
}

TEST_F(AircraftFlightTest, TheVectorModelsVelocityMovesTheAircraft) {
    cVectorFlightModelFactory vector(&host);
    host.mLoader.mPlugins.push_back(&vector);
    record.flightModelType = "VECTOR";
    auto aircraft = MakeAircraft({0, 512000, 0});
    aircraft->mFrameSeconds = 0.05f;
    planeFrontEnd.inputs[2] = -1.0f;  // full throttle
    // ChangeFlightModel is not called here, so this first step must itself fetch the model named
    // in the record; the second step is the one whose movement counts.
    aircraft->FlightModelStep();
    ASSERT_NE(aircraft->GetFlightModel(), nullptr);
    aircraft->FlightModelStep();
    EXPECT_GT(aircraft->mVelocity.z, 0);
    EXPECT_GT(aircraft->mPosition.z, 0);
    aircraft->SetFlightModel(nullptr);
}

// The vector model answers the keys as the table model does: Down raises the nose and Up
// lowers it, Right banks to the right (right wing down), ',' yaws the nose left. The keys go
// through the input device into the front end's table, as the aircraft reads them.
TEST_F(AircraftFlightTest, TheVectorModelAnswersTheKeysTheWayTheyLie) {
    cVectorFlightModelFactory vector(&host);
    host.mLoader.mPlugins.push_back(&vector);
    record.flightModelType = "VECTOR";
    const struct {
        const char* key;
        int32_t code;
        // A pointer to member lets one loop body check pitch, roll and heading. The sign is that
        // of the world angle, so a yaw to the left counts as positive.
        int32_t sAspect::*angle;
        int sign;
    } kCases[] = {
        {"Down", VK_DOWN, &sAspect::pitch, 1},     {"Up", VK_UP, &sAspect::pitch, -1},
        {"Right", VK_RIGHT, &sAspect::roll, 1},    {"Left", VK_LEFT, &sAspect::roll, -1},
        {",", VK_OEM_COMMA, &sAspect::heading, 1}, {".", VK_OEM_PERIOD, &sAspect::heading, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        auto aircraft = MakeAircraft({0, 512000, 0});
        aircraft->mFrameSeconds = 0.05f;
        aircraft->FlightModelStep();
        ASSERT_NE(aircraft->GetFlightModel(), nullptr);
        const sKeyedChannels held = ChannelsWithKeysHeld({c.code}, 50);
        // The copy fills every channel, the throttle's included, so the throttle can only be
        // closed after it.
        for (int k = 0; k < kInputChannelCount; ++k) planeFrontEnd.inputs[k] = held.values[k];
        planeFrontEnd.inputs[2] = 1.0f;  // throttle closed: it turns where it stands
        for (int i = 0; i < 40; ++i) aircraft->FlightModelStep();
        // The cast folds the angle into -32768..32767, so a small turn the negative way stored as
        // 65000 reads as -536. The threshold of 100 units is a little over half a degree.
        const int32_t turned = int16_t(aircraft->mRotation.*c.angle);  // a 16-bit angle
        EXPECT_GT(c.sign * turned, 100) << "angle units";
        aircraft->SetFlightModel(nullptr);
    }
}

// A brake builds up while its key is held and latches only on reaching 100. A latched brake
// survives the release and drops to 0 on the next press.
TEST_F(AircraftFlightTest, ABrakePushedHomeStaysSetUntilPressedAgain) {
    auto aircraft = ReadyAircraft();
    host.keysDown = {221};
    for (int frame = 0; frame < 60; ++frame) aircraft->FlightModelStep();
    EXPECT_FLOAT_EQ(aircraft->mControls->rightBrake, 100.0f);
    EXPECT_FLOAT_EQ(aircraft->mControls->leftBrake, 0.0f);
    host.keysDown.clear();
    aircraft->FlightModelStep();
    EXPECT_FLOAT_EQ(aircraft->mControls->rightBrake, 100.0f);
    host.keysDown = {221};
    aircraft->FlightModelStep();
    EXPECT_FLOAT_EQ(aircraft->mControls->rightBrake, 0.0f);

    // A brake short of 100 is off as soon as its key is let go.
    host.keysDown = {219};
    // Ten frames are enough to build some pressure but must stay short of 100, or the brake would
    // latch and the release below would not clear it.
    for (int frame = 0; frame < 10; ++frame) aircraft->FlightModelStep();
    EXPECT_GT(aircraft->mControls->leftBrake, 0.0f);
    host.keysDown.clear();
    aircraft->FlightModelStep();
    EXPECT_FLOAT_EQ(aircraft->mControls->leftBrake, 0.0f);
}

TEST_F(AircraftFlightTest, StickThrottleAndDamage) {
    models.model.engines = 2;
    auto aircraft = ReadyAircraft();
    aircraft->mHealth[kHealthEngine1 + 1] = 0.5f;
    aircraft->mHealth[kHealthRudder] = 0.0f;
    // Index 2 is the rudder's stuck position. With rudder health at 0 it wins over the full
    // deflection on input 5, which must have no effect.
    aircraft->mStuck[2] = -42.0f;
    planeFrontEnd.inputs[0] = 0.5f;
    planeFrontEnd.inputs[1] = -1.0f;
    // The throttle axis runs backwards: -1 is full power and 1 is closed. Each engine's share is
    // then scaled by its health, so the second gets 100 x 0.5 = 50.
    planeFrontEnd.inputs[2] = -1.0f;
    planeFrontEnd.inputs[5] = 1.0f;
    aircraft->FlightModelStep();
    EXPECT_EQ(aircraft->mControls->aileron, 50);
    EXPECT_EQ(aircraft->mControls->elevator, -100);
    EXPECT_EQ(aircraft->mControls->rudder, -42);  // a destroyed rudder holds its stuck position
    EXPECT_FLOAT_EQ(aircraft->mControls->throttle[0], 100.0f);
    EXPECT_FLOAT_EQ(aircraft->mControls->throttle[1], 50.0f);

    // Above 90 % damage the surfaces follow the remaining health.
    aircraft->mHitPoints = 5;
    // Five hit points leave a health of 0.05, and the half stick gives 50 x 0.05 = 2.5, which the
    // whole-number control holds as 2.
    aircraft->FlightModelStep();
    EXPECT_NEAR(aircraft->mHealth[kHealthAilerons], 0.05f, 1e-5);
    EXPECT_EQ(aircraft->mControls->aileron, 2);
}

TEST_F(AircraftFlightTest, EmptyTanksStopTheEnginesAndAFailedModelIsReplaced) {
    auto aircraft = ReadyAircraft({1000, 0, 1000});
    aircraft->mControls->engineSwitch[0] = 4;
    models.model.step = [](float, sFlightControls*, sFlightState* s, sAirframeData*) {
        for (float& tank : s->tankFuel) tank = 0.0f;
        s->totalFuel = 0.0f;
        // Any value but 0 will do: a world x of 0 would be taken for a failed model and hide the
        // fuel check.
        s->position[1] = 1.0f;
    };
    aircraft->FlightModelStep();
    EXPECT_EQ(aircraft->mControls->engineSwitch[0], 0);

    models.model.step = [](float, sFlightControls*, sFlightState* s, sAirframeData*) {
        s->position[1] = 0.0f;  // world x exactly 0: the model lost the aircraft
    };
    aircraft->FlightModelStep();
    // At 1024 units to the metre this is x = 20 km and a height of 2500 m, the place where the
    // aircraft is put back.
    EXPECT_EQ(aircraft->mLastSeenPosition.x, 20480000);
    EXPECT_EQ(aircraft->mLastSeenPosition.y, 2560000);
    // The replacement is in place before the same step returns, and its state already starts at
    // the new height, converted to feet.
    ASSERT_TRUE(aircraft->Ready());
    EXPECT_NEAR(aircraft->mState->position[2], 2560000 * kFeetPerWu, 1.0);
}

TEST_F(AircraftFlightTest, GroundContactByTileKind) {
    auto aircraft = ReadyAircraft();
    aircraft->mHitPoints = 100;
    // GroundContact works on this state directly. No model step runs in between, so the wheel
    // contact and the hit points carry over from one tile kind to the next.
    sFlightState& s = *aircraft->mState;
    s.wheelContact[0] = 1;
    s.bodyVelocity[0] = 100.0f;
    s.bodyVelocity[2] = 10.0f;
    map.tileKind = 3;
    aircraft->GroundContact();
    EXPECT_FLOAT_EQ(s.bodyVelocity[2], 8.0f);
    EXPECT_FLOAT_EQ(s.bodyVelocity[0], 100.0f);
    EXPECT_EQ(aircraft->mHitPoints, 100);

    map.tileKind = 1;
    aircraft->GroundContact();
    EXPECT_TRUE(aircraft->mRoughContact);
    EXPECT_EQ(aircraft->mHitPoints, 75);
    aircraft->GroundContact();
    EXPECT_EQ(aircraft->mHitPoints, 75);  // only the first rough frame costs

    map.tileKind = 2;
    aircraft->GroundContact();
    // Water takes the aircraft from 75 straight to 1, not 0: it is wrecked but not yet destroyed.
    // The gear is folded at the same time.
    EXPECT_EQ(aircraft->mHitPoints, 1);
    EXPECT_FLOAT_EQ(s.gearExtension[0], 0.0f);
    EXPECT_EQ(aircraft->mControls->gearLever[1], 0);
}

TEST_F(AircraftFlightTest, VisionBlacksOutAndRecovers) {
    auto aircraft = ReadyAircraft();
    aircraft->mFrameSeconds = 0.1f;
    aircraft->mState->loadNormal = 9.0f;  // +720 a frame, less 300 decay
    int frames = 0;
    // The net gain is 420 a frame, so an empty accumulator needs 39 frames to pass 16000. The cap
    // of 100 only keeps the loop from running forever if vision never fades.
    while (aircraft->mVision > 0.0f && frames < 100) {
        aircraft->Vision();
        ++frames;
    }
    EXPECT_EQ(aircraft->mVision, 0.0f);
    EXPECT_GT(aircraft->mGLoadAccumulator, 16000);
    aircraft->mState->loadNormal = 1.0f;
    for (int i = 0; i < 50; ++i) aircraft->Vision();
    EXPECT_FLOAT_EQ(aircraft->mVision, 1.0f);

    aircraft->mArcade = true;
    // Vision is lowered by hand because it has already recovered to 1; a single arcade call must
    // restore it in full.
    aircraft->mVision = 0.3f;
    aircraft->Vision();
    EXPECT_FLOAT_EQ(aircraft->mVision, 1.0f);
}

TEST_F(AircraftFlightTest, KeyTable) {
    models.model.engines = 2;
    auto aircraft = ReadyAircraft();
    aircraft->mHitPoints = 100;
    aircraft->mHealth[kHealthEngine1 + 1] = 0.5f;
    sFlightControls& c = *aircraft->mControls;

    aircraft->HandleKey('5');
    EXPECT_FLOAT_EQ(c.throttle[0], 0.0f);  // the throttle is on the axis
    // F11 moves the throttle from the axis to the number keys. The same '5' that did nothing above
    // now sets 50 %, and 50 x 0.5 = 25 on the damaged engine.
    aircraft->HandleKey(122);              // F11
    aircraft->HandleKey('5');
    EXPECT_FLOAT_EQ(c.throttle[0], 50.0f);
    EXPECT_FLOAT_EQ(c.throttle[1], 25.0f);
    aircraft->HandleKey('0');
    EXPECT_FLOAT_EQ(c.throttle[0], 100.0f);
    aircraft->HandleKey(187);  // '=' caps at 100 x health
    EXPECT_FLOAT_EQ(c.throttle[1], 50.0f);

    // Each press adds 10 degrees, so five reach the 50 degree stop and the last two show that it
    // holds. With left Shift (160) down, the same count runs back to 0 and stops there.
    for (int i = 0; i < 7; ++i) aircraft->HandleKey('F');
    EXPECT_FLOAT_EQ(c.flapCommandDeg, 50.0f);
    host.keysDown = {160};
    for (int i = 0; i < 7; ++i) aircraft->HandleKey('F');
    EXPECT_FLOAT_EQ(c.flapCommandDeg, 0.0f);
    host.keysDown.clear();
    aircraft->mHealth[kHealthFlaps] = 0.0f;
    aircraft->HandleKey('F');
    EXPECT_FLOAT_EQ(c.flapCommandDeg, 0.0f);

    aircraft->HandleKey('G');
    EXPECT_EQ(c.gearLever[0], 0);
    // 16, 17 and 18 are Shift, Ctrl and Alt. G with a modifier held must leave the gear alone, so
    // the lever stays up until the plain press below.
    for (int modifier : {16, 17, 18}) {
        host.keysDown = {modifier};
        aircraft->HandleKey('G');
        EXPECT_EQ(c.gearLever[0], 0) << modifier;
    }
    host.keysDown.clear();
    aircraft->HandleKey('G');
    EXPECT_EQ(c.gearLever[2], 1);

    // E starts the engines in turn; one at health 0 is skipped but still stepped over.
    aircraft->mHealth[kHealthEngine1] = 0.0f;
    aircraft->mSelectedEngine = 0;
    // Two presses are needed: the first only steps past the dead engine 0, the second starts
    // engine 1. The selection then stays at 1, the last of the two engines.
    aircraft->HandleKey('E');
    aircraft->HandleKey('E');
    EXPECT_EQ(c.engineSwitch[0], 0);
    EXPECT_EQ(c.engineSwitch[1], 4);
    EXPECT_EQ(aircraft->mSelectedEngine, 1);
    host.keysDown = {160};
    // With Shift held, E works backwards: it switches off the selected engine and moves the
    // selection down by one.
    aircraft->HandleKey('E');
    EXPECT_EQ(c.engineSwitch[1], 0);
    EXPECT_EQ(aircraft->mSelectedEngine, 0);
    host.keysDown = {17};
    aircraft->HandleKey(104);  // Ctrl + keypad 8
    EXPECT_EQ(c.elevatorTrim, 10);
    EXPECT_EQ(aircraft->mTrimTime, 500);
    host.keysDown.clear();
    aircraft->HandleKey('Y');  // no extraction point reached: nothing
    EXPECT_FALSE(aircraft->mExtractionAnswered);
}

TEST_F(AircraftFlightTest, TheAIPathFliesThePilotsPoseAndDropsTheModel) {
    auto player = MakeAircraft({0, 0, 0});
    auto ai = MakeAircraft({0, 102400, 0}, false);
    ai->mUserID = host.localUserId;
    ai->ChangeFlightModel(nullptr);
    ai->mFrameSeconds = 0.05f;
    // The first update creates the pilot from the aircraft's present position and drops the flight
    // model; only then does Last() return this aircraft's pilot. The second update applies the
    // pose set below.
    ai->UpdateAsAI();
    EXPECT_EQ(ai->GetFlightModel(), nullptr);
    cRecordingPilot* pilot = cRecordingPilot::Last();
    ASSERT_NE(pilot, nullptr);
    EXPECT_NEAR(pilot->start.positionFt[2], -102400 * kFeetPerWu, 1e-6);
    pilot->poseFt[0] = 100.0;  // x = world z
    pilot->poseFt[1] = -10.0;  // y = world x
    pilot->poseFt[2] = -50.0;  // z down
    pilot->poseRad[2] = 0.5;
    ai->UpdateAsAI();
    // This path cuts fractions off where the flight model step rounds: 100 ft is 31211.52 and
    // gives 31211 here, against 31212 there.
    EXPECT_EQ(ai->mPosition.z, 31211);
    EXPECT_EQ(ai->mPosition.x, -3121);
    EXPECT_EQ(ai->mPosition.y, 15605);
    EXPECT_EQ(ai->mRotation.heading, -5215);
    EXPECT_EQ(pilot->modes.size(), 2u);

    ai->PushCommand("GO LEFT");
    // The second order differs only in case. It is accepted as the same command and takes the
    // place of the first instead of stacking on it, which the single pop below proves.
    ai->PushCommand("go left");
    EXPECT_EQ(pilot->GetCommandCode(), 22);
    // The turn holds the height it starts at, in metres (the behaviour converts to feet).
    double block[3] = {};
    // The arguments are a raw block, so the three doubles are copied out rather than read through
    // a cast pointer.
    std::memcpy(block, pilot->GetCommandArgs(), sizeof block);
    EXPECT_DOUBLE_EQ(block[0], 15.0);  // 15605 world units, whole metres
    EXPECT_DOUBLE_EQ(block[1], -45.0);
    EXPECT_DOUBLE_EQ(block[2], 250.0);
    pilot->PopCommand();
    EXPECT_EQ(pilot->GetCommandCode(), -1);  // the second order replaced the first
}

TEST_F(AircraftFlightTest, EjectionNeedsHeightAndAPilotFactory) {
    host.terrain = [](int32_t, int32_t) { return 0; };
    record.pilotFactory = "PERSON";
    record.pilotType = "PILOT";
    // With the terrain flat at 0, the two attempts are made at 19 m and 21 m. The height is
    // changed through mLastSeenPosition alone, with no step in between.
    auto aircraft = ReadyAircraft({0, 19 * 1024, 0});
    aircraft->Eject();
    EXPECT_FALSE(aircraft->mEjected);
    aircraft->mLastSeenPosition.y = 21 * 1024;
    aircraft->Eject();  // no factory of that name: nothing asked of the world
    EXPECT_FALSE(aircraft->mEjected);
    // An ejection that does not happen must leave the aircraft flyable, with its model still
    // attached.
    EXPECT_NE(aircraft->GetFlightModel(), nullptr);
}

TEST_F(AircraftFlightTest, AModelGoneWildNeverReachesTheWorldAsGarbage) {
    auto aircraft = ReadyAircraft();
    models.model.step = [](float, sFlightControls*, sFlightState* s, sAirframeData*) {
        s->position[0] = std::numeric_limits<float>::quiet_NaN();
        // Converting a float outside the integer's range is undefined in C++, so the step has to
        // clamp. Model y is negated into world x, which is why a huge positive value ends at
        // INT32_MIN. It also stays clear of the 0 that marks a failed model.
        s->position[1] = 1e30f;
        s->position[2] = -1e30f;
        s->headingRad = std::numeric_limits<float>::infinity();
        s->bodyVelocity[0] = std::numeric_limits<float>::quiet_NaN();
        s->loadNormal = std::numeric_limits<float>::quiet_NaN();
    };
    aircraft->FlightModelStep();
    // NaN has no nearest integer and becomes 0, for positions and velocities alike.
    EXPECT_EQ(aircraft->mPosition.z, 0);
    EXPECT_EQ(aircraft->mPosition.x, INT32_MIN);
    EXPECT_EQ(aircraft->mPosition.y, INT32_MIN);
    EXPECT_EQ(aircraft->mRotation.heading, INT32_MIN);
    EXPECT_EQ(aircraft->mVelocity.z, 0);
    aircraft->Vision();  // a g-load that is not a number changes nothing
    EXPECT_EQ(aircraft->mGLoadAccumulator, 0);
}

TEST_F(AircraftFlightTest, DestroyedAtAnyMomentItGivesEverythingBackOnce) {
    {
        // The inner scope destroys the aircraft while the fixture's model is still there to be
        // asked about its reference and free counts.
        auto aircraft = ReadyAircraft();
        aircraft->CreatePilot();
        aircraft->mControls->engineSwitch[0] = 4;
        aircraft->FlightModelStep();
        EXPECT_EQ(models.model.refs, 1u);
    }
    EXPECT_EQ(models.model.refs, 0u);
    EXPECT_EQ(models.model.frees, 1);
    EXPECT_EQ(cRecordingPilot::Last(), nullptr);  // the pilot went with it
    EXPECT_EQ(MarkerListSize(), 0);
}

TEST_F(AircraftFlightTest, AskingThePlayersAircraftForItsPilotKeepsItsFlightModel) {
    auto aircraft = ReadyAircraft();
    cAIController* pilot = aircraft->GetAIController();
    ASSERT_NE(pilot, nullptr);
    EXPECT_NE(aircraft->GetFlightModel(), nullptr);
    // Exactly one mode, the mirroring one, is set on the pilot. It accompanies the player's
    // flying, whereas UpdateAsAI takes over and drops the model.
    EXPECT_EQ(cRecordingPilot::Last()->modes, std::vector<int32_t>{kPilotModeMirror});
    // Clearing the command stack must not cost the aircraft its model either.
    aircraft->SetAIStack(nullptr, 0);
    EXPECT_TRUE(aircraft->Ready());
}
