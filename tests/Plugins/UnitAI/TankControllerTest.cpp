/*
 * Runs a ground vehicle's controller in a faked world and checks its driving, searching, evading,
 * holding and following. Commands are pushed as packed byte blocks and time advances in ticks of
 * 0.1 s, after which position, speed, heading and the current command are read back. A command
 * code of -1 means that no command is left. Many expected counts follow from ticks times rate, so
 * changing the tick length or a limit changes the numbers here.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Random.h"
#include "Plugins/UnitAI/TankController.h"
#include "tests/Plugins/UnitAI/GroundAIFakes.h"

namespace {

// Packs position at bytes 0 to 23, speed at 24 and flags at 32. The position is converted to
// metres but the speed stays in feet per second.
std::vector<uint8_t> Waypoint(sDVector3 feet, double speedFps, int32_t flags) {
    // Scripts give metres; the controller converts them back exactly.
    const sDVector3 m = FeetToMetres(feet);
    std::vector<uint8_t> b;
    Put(&b, 0, m.x);
    Put(&b, 8, m.y);
    Put(&b, 16, m.z);
    Put(&b, 24, speedFps);
    Put(&b, 32, flags);
    return b;
}

// Differs from Waypoint after the position: the 4-byte flags come at 24, which puts the seconds at
// 28 and a final double at 36.
std::vector<uint8_t> Hold(sDVector3 feet, int32_t flags, double seconds) {
    const sDVector3 m = FeetToMetres(feet);
    std::vector<uint8_t> b;
    Put(&b, 0, m.x);
    Put(&b, 8, m.y);
    Put(&b, 16, m.z);
    Put(&b, 24, flags);
    Put(&b, 28, seconds);
    Put(&b, 36, 0.0);
    return b;
}

// The distance is written only when it is not 0, so a plain id gives a 4-byte block and an id with
// distance 12 bytes.
std::vector<uint8_t> Id(uint32_t id, double distance = 0) {
    std::vector<uint8_t> b;
    Put(&b, 0, id);
    if (distance != 0) Put(&b, 4, distance);
    return b;
}

// One armed vehicle with id 1 at the origin. The controller is the one that came with the vehicle,
// and tank is just a shortcut to it.
struct sTankRig {
    sGroundArena arena;
    cFakeVehicle* vehicle;
    cTankController* tank;

    explicit sTankRig(std::vector<std::string> words = {"VEHICLE", "ALLIED"}) {
        // Seeded before the vehicle is added, so that draws made by its controller repeat from run
        // to run.
        random_srand(1);
        vehicle = arena.AddVehicle(1, std::move(words), {0, 0, 0});
        tank = vehicle->controller;
        tank->Update(0);  // arms
    }
    void Push(int32_t code, const std::vector<uint8_t>& block) {
        tank->PushCommand(code, block.data(), uint32_t(block.size()));
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) tank->Update(0.1);
    }
};

TEST(TankControllerTest, AVehicleAcceleratesAndTurnsWithinItsLimits) {
    sTankRig rig;
    // Far behind and to the left: a long turn at full speed.
    rig.Push(kTankDriveToWaypoint, Waypoint({-100000, -100000, 0}, 100, 0));
    double previous = rig.tank->GetHeading();
    for (int i = 0; i < 200; ++i) {
        rig.Tick();
        // The difference is wrapped because the heading is kept in 0..2 pi. A turn through 0 would
        // otherwise look like a jump of almost a full circle.
        EXPECT_LE(std::fabs(WrapAngle(rig.tank->GetHeading() - previous)), 10 * kDeg + 1e-9);
        previous = rig.tank->GetHeading();
        EXPECT_GE(rig.tank->GetHeading(), 0);
        EXPECT_LT(rig.tank->GetHeading(), kAITwoPi);
        if (i == 99) {
            // 100 ticks at 0.5 ft/s each give 50, and the full 200 ticks reach the ordered 100.
            EXPECT_NEAR(rig.tank->GetSpeed(), 50, 1e-6);  // 0.5 a tick
        }
    }
    EXPECT_NEAR(rig.tank->GetSpeed(), 100, 1e-6);
    // The waypoint lies at -135 degrees, which reads 225 in the 0..360 range. The tolerance allows
    // for the bearing shifting slightly as the vehicle drives.
    EXPECT_NEAR(rig.tank->GetHeading(), 225 * kDeg, 0.01);
}

TEST(TankControllerTest, AWaypointTwentyFeetAwayStillDrivesAndANearerOnePops) {
    // The two distances sit just on either side of the 20 ft limit. Exactly 20 is avoided, since
    // the conversion to metres and back could round either way.
    const struct {
        double distanceFt;
        bool pops;
    } cases[] = {{20.0001, false}, {19.99, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distanceFt);
        sTankRig rig;
        const double side = c.distanceFt / std::sqrt(2.0);  // half right
        rig.Push(kTankDriveToWaypoint, Waypoint({side, side, 0}, 10, 0));
        rig.Tick();
        EXPECT_EQ(rig.tank->GetCommandCode(), c.pops ? -1 : kTankDriveToWaypoint);
        if (!c.pops) {
            EXPECT_NEAR(rig.tank->GetDesiredHeading(), 45 * kDeg, 1e-6);
        }
    }
}

TEST(TankControllerTest, WithNoOrdersItStandsAndSearchesTheGroundEvery25Seconds) {
    sTankRig rig;
    // 136 s. The first search falls at 25 to 35 s and the fifth at 125 to 135 s, while a sixth
    // can't come before 150 s.
    rig.Tick(1360);
    EXPECT_EQ(rig.tank->GetSpeed(), 0);
    EXPECT_TRUE(rig.tank->IsIdle());
    // The first search 25 seconds after a time drawn in 0..10 s, then every 25: five in 136.
    EXPECT_EQ(rig.arena.world.radii.size(), 5u);
    // 3000 ft * 0.3048 = 914.4 m.
    for (float r : rig.arena.world.radii) EXPECT_NEAR(r, 914.4f, 0.01f);
}

TEST(TankControllerTest, TheGroundSearchAttacksEnemyVehiclesAndBuildings) {
    const struct {
        const char* what;
        std::vector<std::string> words;
        bool building;
        bool attacked;
    } cases[] = {
        {"enemy vehicle", {"VEHICLE", "AXIS"}, false, true},
        {"enemy building", {"BUILDING", "AXIS"}, true, true},
        {"friendly vehicle", {"VEHICLE", "ALLIED"}, false, false},
        {"friendly building", {"BUILDING", "ALLIED"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sTankRig rig;
        if (c.building) {
            auto* b = rig.arena.Add<cRecordingOccupant>(5, c.words, {2000, 0, 0});
            // Lets the recording occupant answer as a building when it is asked for that
            // interface.
            b->AnswerAs(IID_BuildingOccupant, b);
        } else {
            rig.arena.AddVehicle(5, c.words, {2000, 0, 0}, false);
        }
        rig.Tick(360);  // the first search falls within 35 s
        EXPECT_EQ(rig.tank->GetCommandCode(), c.attacked ? kTankAttackTarget : -1);
        EXPECT_EQ(rig.arena.world.listsOut, 0);
        if (!c.attacked) continue;
        // Farther than 1500 feet: it closes at 30 ft/s, then waits for its guns.
        rig.Tick(400);
        // Stopping 1500 ft short of a target at 2000 ft means x = 500. The window up to 700 leaves
        // room for where braking begins. Covering that distance at 30 ft/s takes well under the 40
        // s allowed.
        EXPECT_GT(rig.tank->GetX(), 500);
        EXPECT_LT(rig.tank->GetX(), 700);
        EXPECT_EQ(rig.tank->GetDesiredSpeed(), 0);
        EXPECT_EQ(rig.tank->GetSpeed(), 0);
    }
}

TEST(TankControllerTest, AnAircraftOverheadSetsOffEvasiveManoeuvres) {
    sTankRig rig;
    rig.arena.AddAircraft(7, {"AIRCRAFT", "AXIS"}, {300, 0, -300}, 0, 200);
    // The search flag for aircraft on a long route.
    rig.Push(kTankDriveToWaypoint, Waypoint({100000, 0, 0}, 20, kTankSearchAir));
    bool evaded = false;
    // Stops at the first tick that shows the command, because evasive manoeuvres end by themselves
    // and a check after the loop could miss them.
    for (int i = 0; i < 360 && !evaded; ++i) {
        rig.Tick();
        evaded = rig.tank->GetCommandCode() == kTankEvasiveManeuvers;
    }
    EXPECT_TRUE(evaded);
    // Aircraft are searched for within 1000 ft, that is 304.8 m, a shorter radius than the 914.4 m
    // of the ground search.
    EXPECT_NEAR(rig.arena.world.radii.back(), 304.8f, 0.01f);
}

TEST(TankControllerTest, EvasiveManoeuvresRunTheirStates) {
    // State 3 draws 0 or 1; 0/1 draw a course and go to 2; 2 turns until within half a degree,
    // then 4 pops.
    sTankRig rig;
    // The block is one state byte followed directly by a double at offset 1. The controller writes
    // the next state back into that byte, which is how the test follows it.
    std::vector<uint8_t> evade{3};
    Put(&evade, 1, 0.0);
    rig.Push(kTankEvasiveManeuvers, evade);
    rig.Tick();
    uint8_t* args = rig.tank->GetCommandArgs();
    ASSERT_NE(args, nullptr);
    EXPECT_LE(args[0], 1);
    rig.Tick();
    // The arguments are fetched again after each tick and the earlier pointer isn't reused.
    EXPECT_EQ(rig.tank->GetCommandArgs()[0], 2);
    EXPECT_NEAR(rig.tank->GetDesiredSpeed(), 100, 1e-9);
    // Ample time: at up to 10 degrees a tick, even half a circle takes about 18 ticks.
    rig.Tick(200);
    EXPECT_EQ(rig.tank->GetCommandCode(), -1);
    // Any other state goes to 3.
    std::vector<uint8_t> odd{9};
    Put(&odd, 1, 0.0);
    rig.Push(kTankEvasiveManeuvers, odd);
    rig.Tick();
    EXPECT_EQ(rig.tank->GetCommandArgs()[0], 3);
}

TEST(TankControllerTest, AHoldWithNoTimeNeverEndsAndATimedOneDoes) {
    sTankRig rig;
    rig.Push(kTankHoldPosition, Hold({100, 0, 0}, 0, 0));
    // 100 s is far more than reaching a point 100 ft away needs, so the command still being there
    // shows that 0 seconds means no time limit.
    rig.Tick(1000);
    EXPECT_EQ(rig.tank->GetCommandCode(), kTankHoldPosition);
    EXPECT_EQ(rig.tank->GetSpeed(), 0);

    sTankRig timed;
    timed.Push(kTankHoldPosition, Hold({100, 0, 0}, 0, 5));
    // 4.9 s is just before the end. The three ticks after it reach 5.2 s, which leaves a margin
    // for rounding in the summed tenths.
    timed.Tick(49);
    EXPECT_EQ(timed.tank->GetCommandCode(), kTankHoldPosition);
    timed.Tick(3);
    EXPECT_EQ(timed.tank->GetCommandCode(), -1);
}

TEST(TankControllerTest, ATrainCarKeepsItsLeadersHeightAndTheTurnedOffset) {
    sTankRig rig;
    rig.arena.host.terrain = [](int32_t, int32_t) { return 1000000; };  // a hill the car ignores
    cFakeVehicle* engine = rig.arena.AddVehicle(2, {"VEHICLE", "ALLIED"}, {500, 500, -40});
    rig.Push(kTankFollowAsTrain, Id(2, 60.0));
    // A single tick moves the car from the origin to its place behind the leader, hundreds of feet
    // away, so the limits on speed and turning don't hold while following.
    rig.Tick();
    // Leader heading 0: the car sits 60 feet behind it on x, at its height.
    EXPECT_NEAR(rig.tank->GetX(), 440, 1e-9);
    EXPECT_NEAR(rig.tank->GetY(), 500, 1e-9);
    EXPECT_NEAR(rig.tank->GetZ(), -40, 1e-9);
    // Without a leader the car stops and drops the command.
    rig.arena.world.occupants.erase(2);
    (void)engine;
    rig.Tick();
    EXPECT_EQ(rig.tank->GetCommandCode(), -1);
}

TEST(TankControllerTest, TheGroundTickKeepsTheVehicleFiveFeetAboveTheTerrain) {
    sTankRig rig;
    // 312.1152 world units a foot: 10 feet of ground.
    rig.arena.host.terrain = [](int32_t, int32_t) { return 3121; };
    rig.Push(kTankDriveToWaypoint, Waypoint({1000, 0, 0}, 10, 0));
    rig.Tick(5);
    // AI z points down, so standing higher means a smaller z: about -(10 + 5) = -15 ft.
    EXPECT_NEAR(rig.tank->GetZ(), -3121 * kFeetPerWu - 5, 1e-6);
}

}  // namespace
