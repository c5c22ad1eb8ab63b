/*
 * Drives a gun controller tick by tick inside a faked ground world and checks when it fires, at
 * what point and at whom. Each test pushes a command as a raw byte block, advances the controller
 * with Update, then reads the result from the recording gun (shots and pointed) or from the
 * controller's getters. Positions go in as AI-frame feet with z pointing down, while the gun
 * records its aim in world units. A controller needs one Update(0) to arm before commands are
 * pushed, and searches need many ticks because the first comes 4 to 14 seconds in.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Random.h"
#include "Plugins/UnitAI/GunController.h"
#include "tests/Plugins/UnitAI/GroundAIFakes.h"

namespace {

// Packs the search command's block: a 32-bit mask, then six doubles from byte 4 with no padding,
// 52 bytes in all. Every caller here gives the angles in degrees, such as 90 and -90, unlike
// Engage below, which writes radians.
std::vector<uint8_t> Filter(int32_t mask, double rangeFt, double elevMax, double elevMin,
                            double headMax, double headMin, double scatter) {
    std::vector<uint8_t> b;
    Put(&b, 0, mask);
    Put(&b, 4, rangeFt);
    Put(&b, 12, elevMax);
    Put(&b, 20, elevMin);
    Put(&b, 28, headMax);
    Put(&b, 36, headMin);
    Put(&b, 44, scatter);
    return b;
}

// Packs an order against one occupant id with arcs open all round. The limits at bytes 12 and 28
// are the maxima and those at 36 and 52 the minima, in radians. Bytes 20 to 27 and 44 to 51 are
// skipped, so the offsets must not be closed up.
std::vector<uint8_t> Engage(uint32_t id, double scatter) {
    std::vector<uint8_t> b;
    Put(&b, 0, id);
    Put(&b, 4, scatter);
    Put(&b, 12, kAIPi / 2);
    Put(&b, 28, kAIPi);
    Put(&b, 36, -kAIPi / 2);
    Put(&b, 52, -kAIPi);
    return b;
}

// Holds one armed gun and its world. The controller is declared after the arena and so is
// destroyed first, while the gun it was given still exists.
struct sGunRig {
    sGroundArena arena;
    cRecordingOccupant* gun;
    std::unique_ptr<cGunController> controller;

    sGunRig(std::vector<std::string> words, int32_t mode, sDVector3 atFt = {0, 0, 0}) {
        // A fixed seed makes the random draws, such as the time of the first search, the same on
        // each run. It has to come before the controller is built.
        random_srand(1);
        gun = arena.Add<cRecordingOccupant>(1, std::move(words), atFt);
        controller = std::make_unique<cGunController>(atFt.x, atFt.y, atFt.z, 0, 0, 0, gun, mode);
        controller->Update(0);  // arms
    }
    void Push(int32_t code, const std::vector<uint8_t>& block) {
        controller->PushCommand(code, block.data(), uint32_t(block.size()));
    }
    // Whole frames of 0.1 s, long enough for the first search (at most 14 s away).
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest whole number of frames, so a product that falls just
        // short of an integer doesn't lose a tick. Run(16) gives 160 updates.
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i) controller->Update(0.1);
    }
};

TEST(GunControllerTest, AFrameRunsItsWholeTicksAndCarriesTheRest) {
    sGunRig rig({"ALLIED"}, kGunDirectFire);
    // 0.25 s holds two ticks of 0.1 s and leaves 0.05 s over. The next 0.05 s completes a third
    // tick, which takes the clock to 0.3.
    rig.controller->Update(0.25);
    EXPECT_NEAR(rig.controller->GetClock(), 0.2, 1e-9);
    rig.controller->Update(0.05);
    EXPECT_NEAR(rig.controller->GetClock(), 0.3, 1e-9);
    // Not a number and negative frames add nothing; a huge one is capped.
    rig.controller->Update(std::nan(""));
    rig.controller->Update(-5);
    EXPECT_NEAR(rig.controller->GetClock(), 0.3, 1e-9);
    // The clock may advance by kGunMaxStepsPerUpdate ticks and no more, so one enormous frame
    // can't keep the loop running. The tolerance is wider here because many additions of 0.1
    // gather rounding error.
    rig.controller->Update(1e9);
    EXPECT_NEAR(rig.controller->GetClock(), 0.3 + kGunMaxStepsPerUpdate * 0.1, 1e-6);
}

TEST(GunControllerTest, ArcsFollowTheCarrierAndAGunOnOpenGroundFiresEveryWay) {
    // Each arc is written in the field order of sGunArc: elevation maximum, heading maximum,
    // elevation minimum, heading minimum. A heading maximum of 270 moves the range past pi, so
    // -100 is read as 260 and lies inside -90..270. With a maximum of 90 it stays -100 and lies
    // outside.
    const struct {
        const char* what;
        bool carried;
        double azimuthDeg, elevationDeg;
        sGunArc arc;  // degrees here
        bool inside;
    } cases[] = {
        {"open ground ignores arcs", false, 180, 80, {10, 10, -10, -10}, true},
        {"ahead inside", true, 0, 0, {45, 45, -45, -45}, true},
        {"abeam outside", true, 90, 0, {45, 45, -45, -45}, false},
        {"too high", true, 0, 60, {45, 45, -45, -45}, false},
        {"a heading span past pi: -100 reads 260", true, -100, 0, {45, 270, -45, -90}, true},
        {"behind (180) inside -90..270", true, 180, 0, {45, 270, -45, -90}, true},
        {"within pi: -100 outside -90..90", true, -100, 0, {45, 90, -45, -90}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sGunRig rig({"ALLIED"}, kGunDirectFire);
        cRecordingOccupant* ship = rig.arena.Add<cRecordingOccupant>(2, {"NAVAL"}, {0, 0, 0});
        // A null carrier stands for a gun on open ground, for which InArc accepts directions
        // outside the arc too.
        rig.controller->SetCarrier(c.carried ? ship : nullptr);
        // The target lies 1000 ft away horizontally, so a height of 1000 * tan(e) gives exactly
        // the elevation e. For 60 degrees that is z = -1732, which is up.
        const double a = c.azimuthDeg * kDeg, e = c.elevationDeg * kDeg;
        // Elevation is measured up from the forward axis; AI z points down.
        const sDVector3 target = {1000 * std::cos(a), 1000 * std::sin(a), -1000 * std::tan(e)};
        const sGunArc arc = {c.arc.elevationMax * kDeg, c.arc.headingMax * kDeg,
                             c.arc.elevationMin * kDeg, c.arc.headingMin * kDeg};
        EXPECT_EQ(rig.controller->InArc(target, arc), c.inside);
    }
}

TEST(GunControllerTest, TheCarriersHeadingTurnsTheArcs) {
    sGunRig rig({"ALLIED"}, kGunDirectFire);
    cRecordingOccupant* ship = rig.arena.Add<cRecordingOccupant>(2, {"NAVAL"}, {0, 0, 0});
    rig.controller->SetCarrier(ship);
    // Limits in sGunArc order: 45 degrees up and down, 30 degrees to either side of the carrier's
    // bow.
    const sGunArc forward = {45 * kDeg, 30 * kDeg, -45 * kDeg, -30 * kDeg};
    const sDVector3 east = {100, 1000, 0};  // azimuth 84 degrees in the AI frame
    EXPECT_FALSE(rig.controller->InArc(east, forward));
    // A quarter turn of the ship, in the world's sense (heading grows the other way round).
    ship->rotation.heading = -16384;
    // After the turn the target's bearing from the bow is about 84 - 90 = -6 degrees, inside the
    // 30 degree limit. The opposite sign of heading would give 174 and fail.
    EXPECT_TRUE(rig.controller->InArc(east, forward));
}

TEST(GunControllerTest, DirectFireLeadsACrossingAircraftByTheHandWorkedAmount) {
    // Gun 2854 ft ahead of an aircraft crossing at 285.4 ft/s: |(-2854, 285.4 t, 0)| = 2854 t
    // gives t = 1 / sqrt(0.99) = 1.0050378 s, so the aim is 286.838 ft along its track.
    sGunRig rig({"ALLIED"}, kGunDirectFire, {2854, 0, -5000});
    rig.arena.AddAircraft(9, {"AIRCRAFT", "AXIS"}, {0, 0, -5000}, 90, 285.4);
    rig.Push(kGunEngageObject, Engage(9, 0));
    // One tick is enough for an explicit order to fire, since it doesn't wait for a search. Zero
    // scatter keeps the recorded aim equal to the computed lead.
    rig.controller->Update(0.1);
    ASSERT_EQ(rig.gun->shots, 1);
    ASSERT_EQ(rig.gun->pointed.size(), 1u);
    const sDVector3 aim = WorldToFeet(rig.gun->pointed[0]);
    EXPECT_NEAR(aim.x, 0, 1);
    EXPECT_NEAR(aim.y, 286.838, 1);
    EXPECT_NEAR(aim.z, -5000, 1);
}

TEST(GunControllerTest, FlakBurstsAroundTheAircraftAndIgnoresEverythingElse) {
    sGunRig rig({"AXIS", "FLAK"}, kGunFlak, {0, 0, 0});
    cRecordingAircraft* plane =
        rig.arena.AddAircraft(9, {"AIRCRAFT", "ALLIED"}, {3000, 0, -3000}, 90, 300);
    rig.Push(kGunEngageObject, Engage(9, 0));
    rig.controller->Update(0.1);
    ASSERT_EQ(rig.gun->pointed.size(), 1u);
    // Flak takes the aircraft's present position with no lead, although this one flies at 300
    // ft/s. With zero scatter the point must match exactly, hence EXPECT_EQ on the coordinates.
    EXPECT_EQ(rig.gun->pointed[0].x, plane->position.x);
    EXPECT_EQ(rig.gun->pointed[0].y, plane->position.y);
    EXPECT_EQ(rig.gun->pointed[0].z, plane->position.z);
    EXPECT_EQ(plane->position.x, plane->GetPosition()->x);  // the target itself is not moved

    // A ship and a vehicle in the mask: flak leaves them alone.
    sGunRig ground({"AXIS", "FLAK"}, kGunFlak);
    ground.arena.Add<cFakeShip>(3, {"NAVAL", "ALLIED"}, {2000, 0, 0});
    ground.arena.AddVehicle(4, {"VEHICLE", "ALLIED"}, {0, 2000, 0});
    ground.Push(kGunSearchWithFilter, Filter(7, 10000, 90, -90, 180, -180, 0));
    ground.Run(16);
    // Ship 3 and vehicle 4 are both 2000 ft away, so either may be chosen. The check rules out -1,
    // which would mean that nothing was found and the zero shots proved nothing.
    EXPECT_GE(ground.controller->GetTarget(), 3);  // found, but never fired at
    EXPECT_EQ(ground.gun->shots, 0);
}

TEST(GunControllerTest, TheSearchPicksTheNearestEnemyOfTheMaskInsideRangeAndArcs) {
    // The aircraft distances decide the answers: 11 is about 1414 ft away, 13 about 1803 and 12
    // about 2236. For a plain allied or axis gun, 11 and 13 are on its own side, which leaves 12.
    // Free for all opens up 13 because it is a player, while 11 stays spared.
    const struct {
        const char* what;
        const char* side;
        bool freeForAll;
        int64_t target;
    } cases[] = {
        {"an allied gun fires at the nearest axis", "ALLIED", false, 12},
        {"an axis gun skips its own side", "AXIS", false, 12},
        {"a neutral gun fires at every side", "NEUTRAL", false, 11},
        {"free for all: own side's players too", "AXIS", true, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sGroundArena arena;
        cFfaMap map;
        if (c.freeForAll) arena.host.map = &map;
        random_srand(1);
        const std::string own = c.side;
        // For a neutral gun this gives ALLIED, so 11 and 13 are neutral like the gun itself, and
        // 11 is still a valid target.
        const std::string other = own == "ALLIED" ? "AXIS" : "ALLIED";
        cRecordingOccupant* gun = arena.Add<cRecordingOccupant>(1, {own}, {0, 0, 0});
        arena.AddAircraft(11, {"AIRCRAFT", own}, {1000, 0, -1000}, 0, 200);
        arena.AddAircraft(12, {"AIRCRAFT", other}, {2000, 0, -1000}, 0, 200);
        arena.AddAircraft(13, {"AIRCRAFT", own}, {1500, 0, -1000}, 0, 200)->states |= kOccPlayer;
        // Lies beyond the filter's 10000 ft, so it must not be chosen even though its side fits.
        arena.AddAircraft(14, {"AIRCRAFT", other}, {20000, 0, -1000}, 0, 200);
        // The nearest aircraft of all at about 1118 ft, but marked undamageable, so the search has
        // to pass over it.
        arena.AddAircraft(15, {"AIRCRAFT", other}, {500, 0, -1000}, 0, 200)->states |=
            kOccUndamageable;
        // Nearer than any aircraft and on the other side, but a building isn't covered by mask 1.
        cRecordingOccupant* building =
            arena.Add<cRecordingOccupant>(16, {"BUILDING", other}, {300, 0, 0});
        building->AnswerAs(IID_BuildingOccupant, building);
        cGunController controller(0, 0, 0, 0, 0, 0, gun, kGunDirectFire);
        EXPECT_EQ(controller.IsFreeForAll(), c.freeForAll);
        controller.Update(0);
        const std::vector<uint8_t> filter = Filter(1, 10000, 90, -90, 180, -180, 0);
        controller.PushCommand(kGunSearchWithFilter, filter.data(), uint32_t(filter.size()));
        // 150 ticks make 15 s, which is past the latest possible first search at 14 s.
        for (int i = 0; i < 150; ++i) controller.Update(0.1);
        EXPECT_EQ(controller.GetTarget(), c.target);
        EXPECT_GT(gun->shots, 0);
        // Each occupant list the controller borrowed from the world must have been handed back by
        // now.
        EXPECT_EQ(arena.world.listsOut, 0);
        // At most one search every four seconds, the first within 4 to 14 seconds.
        EXPECT_LE(arena.world.radii.size(), 15u / 4 + 1);
        // The world is asked in metres: 10000 ft * 0.3048 = 3048.
        EXPECT_NEAR(arena.world.radii[0], 3048.0f, 0.01f);
    }
}

TEST(GunControllerTest, EngagingAVanishedTargetPopsTheCommandButTheFilterStays) {
    sGunRig rig({"ALLIED"}, kGunDirectFire);
    rig.Push(kGunSearchWithFilter, Filter(1, 10000, 90, -90, 180, -180, 0));
    // Id 77 was never added to the arena. The order lies on top of the filter, so a single tick
    // must drop it and bring the filter back as the current command.
    rig.Push(kGunEngageObject, Engage(77, 0));
    rig.controller->Update(0.1);
    EXPECT_EQ(rig.controller->GetCommandCode(), kGunSearchWithFilter);
    // Long enough for several searches of an empty sky. A search that finds nothing leaves the
    // target at -1 and doesn't use up the filter.
    rig.Run(20);
    EXPECT_EQ(rig.controller->GetCommandCode(), kGunSearchWithFilter);
    EXPECT_EQ(rig.controller->GetTarget(), -1);
    EXPECT_EQ(rig.gun->shots, 0);
}

TEST(GunControllerTest, ScatterSpreadsEvenlyAboutTheAimPoint) {
    // A draw of 0..32767 maps to (draw / 16384 - 1) * scatter. The low end is reached exactly,
    // while the high end stops just short: 32767 / 16384 - 1 = 0.99994, which gives 99.994.
    EXPECT_DOUBLE_EQ(cGunController::ScatterOffset(0, 100), -100);
    EXPECT_DOUBLE_EQ(cGunController::ScatterOffset(16384, 100), 0);
    EXPECT_NEAR(cGunController::ScatterOffset(32767, 100), 99.99, 0.01);
}

}  // namespace
