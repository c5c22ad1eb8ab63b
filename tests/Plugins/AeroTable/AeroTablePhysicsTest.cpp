// Engines, propeller, gear, contact points, actuators, tail and flight control system, each
// driven alone through its records.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "tests/Plugins/AeroTable/FlightHarness.h"

namespace {

// Bundles the records that the component functions share: controls, flight state, airframe figures
// and working area. A test takes a fresh bundle, fills in the figures its component needs, calls
// that component by itself and reads the outcome from the same records, since engines, gear and
// actuators write back into state and controls. The airframe starts zeroed, so a figure that a
// test leaves out is 0. OneWheelDown builds on the bundle to press a single wheel into the ground
// by a chosen amount.
struct sRecords {
    sFlightControls c{};
    sFlightState s{};
    std::unique_ptr<sAirframeData> af = std::make_unique<sAirframeData>();
    sTableWork work;
    // The identity rotation makes body and world axes coincide, so tests can write body velocities
    // and world heights without turning one into the other.
    sRecords() {
        s.rotation[0] = s.rotation[4] = s.rotation[8] = 1.0f;
        s.density = 0.002377f;
        s.airTemperatureR = 518.7f;
        work.h = 0.0165f;
        c.mixture[0] = 100;
        c.propRpmSetting[0] = 3000;
        s.tankFuel[0] = 50.0f;
        s.fuelLine[0] = 1.0f;
    }
};

// Type 0 runs from switch position 1 or 3, type 1 needs 3, and position 2 does not start type 2.
// The shaft already turns at 500 rev/min in these cases, so the outcome rests on type and switch.
TEST(AeroTableEngines, StartSwitchAndRestartRules) {
    const struct {
        int32_t type, sw;
        bool running;
    } kCases[] = {{0, 1, true}, {0, 3, true}, {1, 1, false}, {1, 3, true}, {2, 2, false}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " switch " << k.sw);
        sRecords r;
        r.af->engineType = k.type;
        r.s.engineRpm[0] = 500.0f;  // windmilling
        r.c.engineSwitch[0] = k.sw;
        RunEngine(0, r.c, r.s, *r.af, r.work);
        EXPECT_EQ(r.s.engineRunning[0] != 0, k.running);
    }
    sRecords r;
    r.af->engineType = 1;
    // Position 4 does not last: one call drops it to 3 with the engine running, here from a shaft
    // at rest. The same record is used again below, so position 0 is seen stopping a running
    // engine.
    r.c.engineSwitch[0] = 4;
    RunEngine(0, r.c, r.s, *r.af, r.work);
    EXPECT_EQ(r.c.engineSwitch[0], 3);
    EXPECT_EQ(r.s.engineRunning[0], 1);
    r.c.engineSwitch[0] = 0;
    RunEngine(0, r.c, r.s, *r.af, r.work);
    EXPECT_EQ(r.s.engineRunning[0], 0);
}

// Half throttle without a stage gives 100 + 0.5 x 900 = 550. At full throttle the stages climb
// from 1000 toward 2000: stage 2 adds half the difference, stage 3 three quarters and stage 5 all
// of it.
TEST(AeroTableEngines, JetAfterburnerStagesBlendMilitaryAndFullThrust) {
    const struct {
        float throttle;
        int32_t stage;
        float thrust;
    } kCases[] = {{50.0f, 0, 550.0f},
                  {100.0f, 0, 1000.0f},
                  {100.0f, 2, 1500.0f},
                  {100.0f, 3, 1750.0f},
                  {100.0f, 5, 2000.0f}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.stage);
        sRecords r;
        sAirframeData& af = *r.af;
        af.engineType = 3;
        af.highestAltitudeFt = 60000.0f, af.altitudeStepFt = 10000.0f;
        af.highestMach = 2.2f, af.machStep = 0.1f;
        // The same three figures repeat through the whole table, so the result depends on the
        // blend alone and not on the row or column picked.
        for (int i = 0; i < kJetThrustEntries; ++i)
            af.jetThrust[i] = i % 3 == 0 ? 100.0f : i % 3 == 1 ? 1000.0f : 2000.0f;
        r.s.tankFuel[0] = 100.0f;
        r.s.engineRunning[0] = 1;
        r.c.engineSwitch[0] = 3;
        r.c.throttle[0] = k.throttle;
        r.c.boost[0] = k.stage;
        r.s.position[2] = 1e9f;  // far above the table: held to its last row
        r.s.mach = 7.0f;
        // A jet's thrust goes straight into the state, and the returned figure is 0.
        EXPECT_FLOAT_EQ(RunEngine(0, r.c, r.s, af, r.work), 0.0f);
        EXPECT_FLOAT_EQ(r.s.thrust[0][0], k.thrust);
    }
}

TEST(AeroTableEngines, TurbopropTorqueIsCappedAndItsTableIndexHeld) {
    sRecords r;
    sAirframeData& af = *r.af;
    af.engineType = 4;
    af.altitudeStepFt = 0.0f;  // a zero step must not divide
    af.temperatureStepC = 10.0f;
    // Only the first cell is filled, so an index that strayed to another would read 0. Its 2000
    // lies above 955, which leaves the cap to decide the torque.
    af.torqueTable[0][0] = 2000.0f;
    r.s.tankFuel[0] = 100.0f;
    r.s.engineRunning[0] = 1;
    r.c.engineSwitch[0] = 3;
    r.c.throttle[0] = 100.0f;
    r.s.airTemperatureR = 1.0f;  // far below the table's first column
    RunEngine(0, r.c, r.s, af, r.work);
    // The torque lags toward (throttle x 0.009 + 0.1) x 955.
    EXPECT_NEAR(r.s.torque, 1.0f * 955.0f * 0.0165f / 3.0f, 1e-3f);
}

TEST(AeroTablePropeller, NoThrustWithoutShaftSpeedOrDisc) {
    sRecords r;
    sAirframeData& af = *r.af;
    af.propGearRatio = 0.5f;
    af.propDiameterFt = 10.0f;
    af.propRows = 25, af.propColumns = 13;
    // Limits of 100 lie far beyond what 25 by 13 points at these steps can span, so they do not
    // keep the lookup inside the table; the index itself has to be held.
    af.cpStep = 0.04f, af.jStep = 0.125f, af.cpMax = 100.0f, af.jMax = 100.0f;
    for (auto& row : af.propTable)
        for (float& v : row) v = 0.1f;
    // A stale figure, so the zero expected below must really be written and not just left over.
    r.s.thrust[0][0] = 123.0f;
    r.s.engineRpm[0] = 120.0f;  // 60 rev/min at the shaft: 1 rev/s
    RunPropeller(0, 1000.0f, r.c, r.s, af);
    EXPECT_FLOAT_EQ(r.s.thrust[0][0], 0.0f);

    r.s.engineRpm[0] = 2000.0f;
    r.s.tasFps = 1e6f;  // advance and power coefficients far past the table
    RunPropeller(0, 1e6f, r.c, r.s, af);
    const float n = 2000.0f * 0.5f / 60.0f;
    // With 0.1 in every cell, thrust is 0.1 x density x n squared x diameter to the fourth: n is
    // 16.67 rev/s and the result about 660.
    EXPECT_NEAR(r.s.thrust[0][0], 0.1f * 0.002377f * n * n * 10000.0f, 0.01f);

    af.propDiameterFt = 0.0f;
    RunPropeller(0, 1000.0f, r.c, r.s, af);
    EXPECT_FLOAT_EQ(r.s.thrust[0][0], 0.0f);
}

TEST(AeroTableGear, FrictionLaw) {
    const struct {
        float normal, share, speed, force;
    } kCases[] = {
        {1000, 100, 0.0f, -100},  // held by static friction
        {1000, 900, 0.0f, -800},  // share beyond the static limit (0.8 x 1000)
        {1000, 100, 5.0f, -600},  // sliding
        {1000, 100, -5.0f, 600},
        {1000, 100, 0.5f, -600},   // gain x speed plus the share, same sign: -(1000 x 0.5 + 100)
        {1000, -100, 0.5f, -500},  // opposite signs: gain x speed only
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(testing::Message() << k.share << " at " << k.speed);
        // The last three arguments are the static limit, the sliding limit and the gain. At a
        // speed of 5 the gain alone would ask for 5000, so the sliding limit of 0.6 x 1000 sets
        // the force, always against the motion.
        EXPECT_FLOAT_EQ(FrictionLaw(k.normal, k.share, k.speed, 0.8f, 0.6f, 1000.0f), k.force);
    }
}

// Returns records in which leg 1 alone touches, with the given spring and damping terms. For a
// spring term of 256 the ground lies at -1.75, so the wheel at -1 is 0.75 above it and the 1 ft
// reach is pressed by 0.25: 0.25 x 1024 = 256.
sRecords OneWheelDown(float springTerm, float dampingTerm) {
    sRecords r;
    sGearLeg& leg = r.af->gear[1];
    leg.stroke = 1.0f;
    leg.strut[2] = -1.0f;
    leg.spring = 1024.0f;  // powers of two keep the sums exact
    leg.damping = 128.0f;
    r.s.gearExtension[1] = 1.0f;
    // Wheel at z -1; the ground set so (reach - height) x spring is the spring term.
    r.c.ground[1].elevationFt = -1.0f - (1.0f - springTerm / 1024.0f);
    r.c.ground[1].normal[2] = 1.0f;
    r.c.ground[0].elevationFt = r.c.ground[2].elevationFt = -1000.0f;
    // Sinking is negative z, so a positive damping term means the wheel is moving into the ground.
    r.s.bodyVelocity[2] = -dampingTerm / 128.0f;
    return r;
}

// A sum of the two terms that is not negative gains 100: 256 + 128 + 100 = 484. A negative one, 64
// - 96, gives no load at all rather than 68, and the load stops at 30000.
TEST(AeroTableGear, WheelLoadFollowsSpringAndDamping) {
    const struct {
        float spring, damping, load;
    } kCases[] = {{64.0f, -96.0f, 0.0f},
                  {64.0f, -64.0f, 100.0f},
                  {256.0f, 128.0f, 484.0f},
                  {40960.0f, 0.0f, 30000.0f}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(testing::Message() << k.spring << " + " << k.damping);
        sRecords r = OneWheelDown(k.spring, k.damping);
        float body[3] = {}, force[3], moment[3];
        GearForces(body, 0.0f, force, moment, *r.af, r.s, r.c);
        // The wheel counts as touching even in the case where it carries no load.
        EXPECT_EQ(r.s.wheelContact[1], 1);
        EXPECT_NEAR(force[2], k.load, 0.05f);
    }
}

TEST(AeroTableGear, ContactPointLoadIsCapped) {
    sRecords r;
    r.af->contacts[2].spring = 50000.0f;
    r.s.position[2] = -1.0f;  // the point 1 ft below the ground
    // The other points are lifted 100 ft clear, so the force and the mask come from point 2 alone.
    // Its spring would give 50000 at 1 ft, five times the cap.
    r.af->contacts[0].position[2] = r.af->contacts[1].position[2] = 100.0f;
    r.af->contacts[3].position[2] = r.af->contacts[4].position[2] = 100.0f;
    float force[3], moment[3];
    ContactForces(force, moment, *r.af, r.s, r.c);
    EXPECT_FLOAT_EQ(force[2], 10000.0f);
    EXPECT_EQ(r.s.contactMask, 1 << 2);
}

// GearForces sets the brakes of raised main legs to 200, leg 1 on the right and leg 2 on the left.
// GearActuator clears the brake as soon as the leg moves down, at 0.1 + 0.1 / 2 = 0.15, not only
// when it is fully out.
TEST(AeroTableGear, RetractingMainLegLocksItsBrakeUntilExtended) {
    sRecords r;
    r.af->gearTransitS[1] = 2.0f;
    r.s.gearExtension[1] = 0.1f;
    float body[3] = {}, force[3], moment[3];
    GearForces(body, 0.0f, force, moment, *r.af, r.s, r.c);
    EXPECT_FLOAT_EQ(r.c.rightBrake, 200.0f);
    EXPECT_FLOAT_EQ(r.c.leftBrake, 200.0f);  // leg 2 is up too
    r.c.gearLever[1] = 1;
    GearActuator(r.c, r.s, *r.af, 0.1f);
    EXPECT_FLOAT_EQ(r.s.gearExtension[1], 0.15f);
    EXPECT_FLOAT_EQ(r.c.rightBrake, 0.0f);
}

TEST(AeroTableActuators, FlapsMoveAtTheirRateAndStopAtFifty) {
    sRecords r;
    r.af->flapRateDegPerS = 10.0f;
    r.c.flapCommandDeg = 60.0f;
    // At 0.165 degrees a call this is time enough for 165 degrees, so the stop at 50 is what ends
    // the travel, not the command of 60.
    for (int i = 0; i < 1000; ++i) FlapActuator(r.c, r.s, *r.af, 0.0165f);
    EXPECT_FLOAT_EQ(r.s.flapAngleDeg, 50.0f);
    r.c.flapCommandDeg = 0.0f;
    FlapActuator(r.c, r.s, *r.af, 0.5f);
    EXPECT_FLOAT_EQ(r.s.flapAngleDeg, 45.0f);
}

TEST(AeroTableTail, NoFlowAlongTheTailLooksUpNinetyDegrees) {
    sRecords r;
    // Each entry holds its own angle in degrees, so the force shows which angle was looked up.
    for (int i = 0; i < kAngleTablePoints; ++i) r.af->tailLift[i] = float(i - 180);
    r.s.pitchRate = 0.1f;
    const float wash[3] = {-10.0f, 0.0f, 0.0f};
    const float air[3] = {10.01f, 0.0f, -5.0f};  // u + wash x = 0.01
    const float force = TailLift(r.s, r.c, wash, air, 0.0f, 0.0f, *r.af);
    const float x = 0.01f, z = -5.0f;
    // The true angle of 5 over 0.01 is about 89.89 degrees. The tolerance is tight enough to tell
    // that from the 90 expected when the flow along the tail is this small.
    EXPECT_NEAR(force, -0.5f * 0.002377f * (x * x + z * z) * 90.0f, 1e-5f);
}

// Full rudder is worth 10 degrees, as the override shows. At 20 degrees angle of attack half of it
// is left and at 30 none, and the override lifts the fade even there.
TEST(AeroTableFlcs, YawCommandFadesWithAngleOfAttack) {
    sRecords r;
    r.c.rudder = 100;
    r.s.alpha = 20.0f * kRadPerDeg;
    EXPECT_NEAR(FlcsYawCommand(r.c, r.s), 5.0f * kRadPerDeg, 1e-5f);
    r.s.alpha = 30.0f * kRadPerDeg;
    EXPECT_FLOAT_EQ(FlcsYawCommand(r.c, r.s), 0.0f);
    r.c.manualPitchOverride = 1.0f;
    EXPECT_NEAR(FlcsYawCommand(r.c, r.s), 10.0f * kRadPerDeg, 1e-5f);
}

TEST(AeroTableFlcs, RollLawStaysWithinFullDeflection) {
    sRecords r;
    r.af->flcs[6] = r.af->flcs[7] = 1e6f;
    r.af->flcs[21] = r.af->flcs[20] = 1e6f;
    for (int32_t aileron : {-100, -1, 0, 1, 100, 100000}) {
        for (float rate : {-50.0f, 0.0f, 50.0f}) {
            // Set again on each pass, because FlcsRoll replaces the stick command with its own
            // result in the same field.
            r.c.aileron = aileron;
            r.s.rollRate = rate;
            r.s.rollAccel = -rate;
            FlcsRoll(r.c, r.s, *r.af);
            EXPECT_GE(r.c.aileron, -100);
            EXPECT_LE(r.c.aileron, 100);
        }
    }
}

TEST(AeroTableFlcs, PitchCommandAtRestIsFinite) {
    sRecords r;
    for (int a = -180; a <= 180; ++a) r.af->liftInner[a + 180] = 0.08f * float(a);
    // Turning a wanted load into a lift coefficient means dividing by dynamic pressure, so zero is
    // the case that could give infinity or NaN. It is tried with the gear lever both up and down.
    r.s.dynamicPressure = 0.0f;  // at rest: no lift to ask for
    r.c.gearLever[0] = 0;
    EXPECT_TRUE(std::isfinite(FlcsPitchCommand(r.c, r.s, 20000.0f, *r.af)));
    r.c.gearLever[0] = 1;
    EXPECT_TRUE(std::isfinite(FlcsPitchCommand(r.c, r.s, 20000.0f, *r.af)));
}

}  // namespace
