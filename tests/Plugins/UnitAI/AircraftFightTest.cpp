/*
 * Puts aircraft into a small fake world and checks how their controllers aim, search, dogfight,
 * bomb, land, fly in formation and give up. Arena::Add builds an occupant and its pilot and arms
 * it, and Arena::Frame flies the pilots in turn and writes their positions back to the occupants
 * for the others to find. Some tests instead update a single pilot, or call one behaviour
 * directly, so that the rest of the world holds still. What a pilot decided is read from the
 * command on top of its stack, from the saved image of that stack and from the weapon groups it
 * fired. Shots do no damage here; a test that needs a kill removes the loser itself.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/OccupantStates.h"
#include "Platform/Random.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitAI/AircraftController.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "tests/Plugins/UnitAI/CommandBlocks.h"
#include "tests/support/FakeAIWorld.h"

namespace {

// Answers type questions from a plain list of words, which is how a test gives an occupant its
// side and its kind. The match is exact and case-sensitive, and the asked word must not be null,
// because it is compared with a std::string.
class cTypes : public cOccupantData {
  public:
    explicit cTypes(std::vector<std::string> words) : mWords(std::move(words)) {}
    bool IsType(const char* word) override {
        for (const auto& w : mWords)
            if (w == word) return true;
        return false;
    }

  private:
    std::vector<std::string> mWords;
};

// An aircraft in a fake world: its controller answers for it, its pose follows the controller,
// and rounds it fires are counted.
class cFighter : public cFakeAircraft {
  public:
    uint32_t states = kOccHealthHigh;
    sVector velocity = {0, 0, 0};
    sVector lastSeen = {0, 0, 0};
    sAspect lastSeenRotation = {0, 0, 0};
    int32_t roundsFired = 0;
    bool GetState(uint32_t bits) override { return (states & bits) != 0; }
    uint32_t GetStates() override { return states; }
    sVector* GetVelocity() override { return &velocity; }
    void SetVelocity(const sVector* v) override { velocity = v ? *v : sVector{0, 0, 0}; }
    sVector* GetLastSeenPosition() override { return &lastSeen; }
    sAspect* GetLastSeenRotation() override { return &lastSeenRotation; }
    // Groups fired, oldest first, which lets the bombing tests see both the first release and the
    // number of bombs.
    std::vector<int32_t> groups;
    // Each shot is reported as a success, so the pilot never sees a jam or an empty rack. Group 0
    // is what the fights count as rounds; the bombs of the later tests arrive as group 1.
    bool FireWeapon(int32_t group, int32_t) override {
        groups.push_back(group);
        if (group == 0) ++roundsFired;
        return true;
    }
};

// Owns the aircraft, their type words and their pilots, with the same index in all three lists.
// The world and the links hold bare pointers, so the objects sit behind unique_ptr and keep their
// addresses when a list grows. The pilots are declared last and go first on destruction, while
// their occupants and the world still exist.
struct Arena {
    cAIHost host;
    cAIWorldService service;
    cAIWorld world;
    std::vector<std::unique_ptr<cFighter>> aircraft;
    std::vector<std::unique_ptr<cTypes>> types;
    std::vector<std::unique_ptr<acAIRCRAFT>> pilots;

    Arena() {
        // The service and the host are tied to members of this same object, so an Arena must not
        // be moved after it is built.
        service.world = &world;
        host.worldService = &service;
    }
    // The pointer returned stays good for as long as the arena lives, also after further calls.
    // Ids are chosen by the caller and should differ, since the world looks occupants up by them.
    acAIRCRAFT* Add(uint32_t id, std::vector<std::string> words, sDVector3 at, double headingDeg,
                    double speedFps) {
        auto a = std::make_unique<cFighter>();
        types.push_back(std::make_unique<cTypes>(std::move(words)));
        a->data = types.back().get();
        a->netId = id;
        a->host = &host;
        const sDVector3 w = FeetToWorld(at);
        // The occupant's position is cut to whole world units, while the pilot below starts from
        // the exact feet.
        a->position = {int32_t(w.x), int32_t(w.y), int32_t(w.z)};
        sAircraftPilotStart start;
        start.links = {a.get(), &host, &world, nullptr};
        start.positionFt[0] = at.x;
        start.positionFt[1] = at.y;
        start.positionFt[2] = at.z;
        start.attitudeRad[2] = headingDeg * kDeg;
        start.velocityFps[0] = speedFps;
        pilots.push_back(std::make_unique<acAIRCRAFT>(start));
        // The controller is attached before the occupant enters the world, so a search that finds
        // the aircraft can also reach its pilot.
        a->controller = pilots.back().get();
        world.Add(a.get());
        aircraft.push_back(std::move(a));
        // The arming update, which flies nothing; the first Frame is then a full step.
        pilots.back()->acUpdate(0, -1, nullptr);
        return pilots.back().get();
    }
    void Frame() {
        for (size_t i = 0; i < pilots.size(); ++i) {
            acAIRCRAFT* p = pilots[i].get();
            // An aircraft taken out of the world stops flying, but its entries stay in the lists
            // so that the indexes of the others do not shift.
            if (!world.FindOccupant(aircraft[i]->netId)) continue;
            p->acUpdate(0.05, p->GetCommandCode(), p->GetCommandArgs());
            const sDVector3 w = FeetToWorld(p->GetPosition());
            // Written back before the next pilot flies, so within one frame later aircraft meet
            // the new positions of earlier ones.
            aircraft[i]->position = {int32_t(w.x), int32_t(w.y), int32_t(w.z)};
        }
    }
};

// A target seen through the mirror: position in feet, heading in degrees, forward speed.
acAIRCRAFT* MirroredTarget(Arena* arena, sDVector3 at, double headingDeg, double speedFps) {
    // Start pose and speed do not matter here, because the mirror update below replaces them with
    // the last-seen values.
    acAIRCRAFT* t = arena->Add(9, {"AIRCRAFT", "AXIS"}, {0, 0, 0}, 0, 0);
    cFighter* a = arena->aircraft.back().get();
    const sDVector3 w = FeetToWorld(at);
    // Rounding to the nearest unit keeps the mirrored pose within half a world unit of the feet
    // asked for.
    a->lastSeen = {int32_t(std::lround(w.x)), int32_t(std::lround(w.y)), int32_t(std::lround(w.z))};
    a->velocity = {0, 0, int32_t(std::lround(speedFps * kWuPerFoot))};
    // The aspect runs against the heading: 90 degrees gives -90 * 65536 / 360 = -16384.
    a->lastSeenRotation = {0, int32_t(std::lround(-headingDeg * 65536 / 360)), 0};
    t->acUpdate(0.05, kPilotModeMirror, nullptr);
    return t;
}

TEST(AircraftFightTest, AimPointLeadsAConstantTargetByTheHandWorkedAmount) {
    struct Case {
        const char* what;
        sDVector3 target;
        double headingDeg, speed;
        sDVector3 shooter;
        double projectile;
        sDVector3 aim;
    };
    // Crossing: |(-1000, 100 t, 0)| = 1000 t gives t = 1 / sqrt(0.99) = 1.0050378.
    // Head-on: the miss has a double root, so the steps only halve the error and ten of them
    // do not settle: the present position is the answer.
    const Case cases[] = {
        {"crossing", {0, 0, -5000}, 90, 100, {1000, 0, -5000}, 1000, {0, 100.50378, -5000}},
        {"head-on", {0, 0, -5000}, 0, 500, {3000, 0, -5000}, 2500, {0, 0, -5000}},
        {"standing", {0, 0, -5000}, 0, 0, {2000, 0, -5000}, 2500, {0, 0, -5000}},
        {"no projectile speed", {0, 0, -5000}, 0, 300, {2000, 0, -5000}, 0, {0, 0, -5000}},
        {"shooter on the target", {0, 0, -5000}, 0, 0, {0, 0, -5000}, 2500, {0, 0, -5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arena arena;
        acAIRCRAFT* target = MirroredTarget(&arena, c.target, c.headingDeg, c.speed);
        const sDVector3 aim = target->ComputeAimPoint(c.shooter, c.projectile);
        // Three feet leave room for a lead found by repeated steps and for the whole world units
        // behind the pose.
        EXPECT_NEAR(aim.x, c.aim.x, 3.0);
        EXPECT_NEAR(aim.y, c.aim.y, 3.0);
        EXPECT_NEAR(aim.z, c.aim.z, 3.0);
        // The result is also kept in the target's controller, where GetAimPoint reads it back.
        EXPECT_EQ(target->GetAimPoint().x, aim.x);
    }
}

TEST(AircraftFightTest, SearchChoosesTheNearestEnemyAndPassesOverFriendsNeutralsAndTheFarAway) {
    Arena arena;
    // The three aircraft and the tank that do not count are placed nearer than the real enemy or
    // just out of range, so a search that skipped one of the tests on side, kind or distance would
    // return the wrong id or find id 6 at the end.
    acAIRCRAFT* hunter = arena.Add(1, {"AIRCRAFT", "ALLIED"}, {0, 0, -5000}, 0, 400);
    arena.Add(2, {"AIRCRAFT", "ALLIED"}, {1000, 0, -5000}, 0, 400);    // a friend
    arena.Add(3, {"AIRCRAFT", "NEUTRAL"}, {1500, 0, -5000}, 0, 400);   // neutral
    arena.Add(4, {"TANK", "AXIS"}, {1800, 0, -5000}, 0, 400);          // not an aircraft
    arena.Add(5, {"AIRCRAFT", "AXIS"}, {20000, 0, -5000}, 0, 400);     // far enemy
    arena.Add(6, {"AIRCRAFT", "AXIS"}, {0, 25000.01, -5000}, 0, 400);  // just past the range
    acAIRCRAFT* found = hunter->FindNearestEnemyAircraft(25000);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetNetID(), 5u);
    // Index 4 is id 5, the only enemy within range. With it out of play just id 6 is left, a
    // hundredth of a foot too far away.
    arena.aircraft[4]->states |= kOccOutOfPlay;
    EXPECT_EQ(hunter->FindNearestEnemyAircraft(25000), nullptr) << "one at exactly the range";
    EXPECT_EQ(arena.world.listsOut, 0);

    Arena neutral;
    // A neutral aircraft has no enemies, even with an AXIS one 1000 feet ahead.
    acAIRCRAFT* n = neutral.Add(1, {"AIRCRAFT", "NEUTRAL"}, {0, 0, -5000}, 0, 400);
    neutral.Add(2, {"AIRCRAFT", "AXIS"}, {1000, 0, -5000}, 0, 400);
    EXPECT_EQ(n->FindNearestEnemyAircraft(25000), nullptr);
}

TEST(AircraftFightTest, IdleAircraftInterceptsThenDogfightsAndTwoEnemiesDoNotGrowTheStack) {
    // The behaviour draws random numbers, so a fixed seed makes the run repeat.
    random_srand(5);
    Arena arena;
    acAIRCRAFT* hunter = arena.Add(1, {"AIRCRAFT", "ALLIED"}, {0, 0, -10000}, 0, 400);
    arena.Add(2, {"AIRCRAFT", "AXIS"}, {8000, 0, -10000}, 0, 400);
    arena.Add(3, {"AIRCRAFT", "AXIS"}, {8000, 3000, -10000}, 0, 400);
    // Only the hunter flies; the enemies hold still.
    int32_t maxDepth = 0;
    bool intercepted = false;
    for (int i = 0; i < 20 * 60; ++i) {
        hunter->acUpdate(0.05, hunter->GetCommandCode(), hunter->GetCommandArgs());
        intercepted = intercepted || hunter->GetCommandCode() == kAcIntercept;
        uint8_t* image = nullptr;
        const uint32_t size = hunter->SaveCommands(&image);
        cAIController::FreeCommandBuffer(image);
        // A dogfight or intercept record is an 8-byte header and a 4-byte id, 12 bytes in all. A
        // ground-avoidance record is longer, with three doubles, and counts as two, so the figure
        // may overstate the depth but does not hide growth.
        maxDepth = std::max<int32_t>(maxDepth, int32_t(size / 12));
    }
    EXPECT_TRUE(intercepted);
    // Either may be on top after the minute, because a pull-out is stacked above the fight it
    // interrupts.
    EXPECT_EQ(hunter->GetCommandCode() == kAcDogfight || hunter->GetCommandCode() == kAcAvoidGround,
              true);
    EXPECT_LE(maxDepth, 3) << "one dogfight per enemy at most, plus the intercept";
}

TEST(AircraftFightTest, DogfightOfAMissingTargetOrByABomberPops) {
    Arena arena;
    acAIRCRAFT* hunter = arena.Add(1, {"AIRCRAFT", "ALLIED"}, {0, 0, -10000}, 0, 400);
    const uint32_t missing = 77;
    hunter->PushCommand(kAcDogfight, &missing, sizeof missing);
    // The behaviour is called directly, so an emptied stack shows what the call itself did, before
    // another update could push something new.
    hunter->Dogfight(hunter->GetCommandArgs(), true);
    EXPECT_EQ(hunter->GetCommandCode(), -1);

    acAIRCRAFT* bomber = arena.Add(2, {"AIRCRAFT", "ALLIED", "BOMBER"}, {0, 0, -9000}, 0, 300);
    // A valid enemy in easy reach: the command must end because of the BOMBER type and not for
    // want of a target.
    arena.Add(3, {"AIRCRAFT", "AXIS"}, {2000, 0, -9000}, 0, 300);
    const uint32_t enemy = 3;
    bomber->PushCommand(kAcDogfight, &enemy, sizeof enemy);
    bomber->Dogfight(bomber->GetCommandArgs(), true);
    EXPECT_EQ(bomber->GetCommandCode(), -1);
}

TEST(AircraftFightTest, DivingDogfighterPullsOutBelowItsMargin) {
    // A 45-degree dive gives a margin of 500 feet over flat ground at sea level.
    for (const auto& [heightFt, pulls] : {std::pair{400.0, true}, std::pair{600.0, false}}) {
        // Built by hand because Arena::Add takes no pitch. The aircraft itself is not entered in
        // the world; only its enemy is.
        Arena arena;
        sAircraftPilotStart start;
        cFighter me;
        cTypes types({"AIRCRAFT", "ALLIED"});
        me.data = &types;
        me.netId = 1;
        start.links = {&me, &arena.host, &arena.world, nullptr};
        start.positionFt[2] = -heightFt;
        start.attitudeRad[0] = -45 * kDeg;
        start.velocityFps[0] = 400;
        acAIRCRAFT pilot(start);
        // Without a living target the dogfight would simply pop and the height would not come into
        // it.
        arena.Add(3, {"AIRCRAFT", "AXIS"}, {20000, 0, -5000}, 0, 300);
        const uint32_t enemy = 3;
        pilot.PushCommand(kAcDogfight, &enemy, sizeof enemy);
        pilot.Dogfight(pilot.GetCommandArgs(), true);
        EXPECT_EQ(pilot.GetCommandCode() == kAcAvoidGround, pulls) << heightFt;
    }
}

TEST(AircraftFightTest, TwoFightersEngageAndOneIsShotDownInASeededRun) {
    random_srand(11);
    Arena arena;
    arena.Add(1, {"AIRCRAFT", "ALLIED"}, {0, 0, -10000}, 0, 400);
    // No commands are pushed: both start idle, some 15000 feet apart, and have to find each other
    // before they can fight.
    arena.Add(2, {"AIRCRAFT", "AXIS"}, {15000, 2000, -10000}, 180, 400);
    // Thirty rounds aimed and fired bring an aircraft down.
    constexpr int32_t kRoundsToKill = 30;
    double downAt = -1;
    for (int i = 0; i < 20 * 300 && downAt < 0; ++i) {
        arena.Frame();
        for (size_t k = 0; k < 2; ++k) {
            if (arena.aircraft[k]->roundsFired >= kRoundsToKill) {
                // The kill is played by the test. Whoever reaches thirty rounds first has the
                // other one erased from the world; the arena still owns the erased aircraft, so
                // nothing dangles.
                arena.world.occupants.erase(arena.aircraft[1 - k]->netId);
                downAt = i * 0.05;
            }
        }
    }
    EXPECT_GT(downAt, 0) << "no one shot down in 300 s";
    EXPECT_LT(downAt, 300);
}

// Two fighters meet head-on, each fighting the other and firing: they break off and pass
// instead of flying into each other, also when one comes from a little above or to the side,
// and they turn back into the fight once past.
TEST(AircraftFightTest, FightersMeetingHeadOnBreakOffAndPass) {
    struct Case {
        const char* what;
        sDVector3 other;
    };
    // Each closes at 440 feet per second, so 6000 feet are gone in about 6.8 of the 15 seconds,
    // and the rest is time to turn back. The offsets of 30 and 40 feet are below kTouchFt on
    // purpose: holding a straight course would fail all three cases.
    const Case cases[] = {
        {"on the nose", {6000, 0, -10000}},
        {"a little above", {6000, 0, -10030}},
        {"a little to the right", {6000, 40, -10000}},
    };
    // Two small aircraft touch nearer than this.
    constexpr double kTouchFt = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arena arena;
        acAIRCRAFT* a = arena.Add(1, {"AIRCRAFT", "ALLIED"}, {0, 0, -10000}, 0, 440);
        acAIRCRAFT* b = arena.Add(2, {"AIRCRAFT", "AXIS"}, c.other, 180, 440);
        const uint32_t one = 1, two = 2;
        a->PushCommand(kAcDogfight, &two, sizeof two);
        b->PushCommand(kAcDogfight, &one, sizeof one);
        double nearest = 1e9;
        bool passed = false;
        for (int i = 0; i < 20 * 15; ++i) {
            arena.Frame();
            const sDVector3 apart = Subtract(b->GetPosition(), a->GetPosition());
            nearest = std::min(nearest, Length(apart));
            passed =
                passed || Dot(apart, Subtract(b->GetEarthVelocity(), a->GetEarthVelocity())) > 0;
        }
        EXPECT_GT(nearest, kTouchFt);
        EXPECT_TRUE(passed);
        EXPECT_GT(arena.aircraft[0]->roundsFired, 0) << "the head-on pass is still a fight";
        // By the end the break-off has to be over and the original fight back on top, neither
        // popped nor still covered by an evasion.
        EXPECT_EQ(a->GetCommandCode(), kAcDogfight);
    }
}

TEST(AircraftBehaviourTest, GroundAttacksOnAMissingTargetPopAndClimbAwayOnlyWhenLow) {
    struct Case {
        int32_t code;
        uint32_t blockBytes;
    };
    // The second number is the block size that goes with each command; all start with the target's
    // id.
    const Case cases[] = {{kAcDiveBomb, 16}, {kAcStrafe, 8}, {kAcRocket, 16}, {kAcKamikaze, 4}};
    for (const Case& c : cases) {
        for (const auto& [heightFt, pullOut] : {std::pair{800.0, true}, std::pair{3000.0, false}}) {
            SCOPED_TRACE(testing::Message() << c.code << " at " << heightFt);
            Arena arena;
            acAIRCRAFT* a = arena.Add(1, {"AIRCRAFT", "ALLIED"}, {0, 0, -heightFt}, 0, 300);
            std::vector<uint8_t> block(c.blockBytes, 0);
            Put(&block, 0, uint32_t(55));  // no such occupant
            a->PushCommand(c.code, block.data(), c.blockBytes);
            // One step is enough: the missing target has to be noticed on the first one.
            a->acUpdate(0.05, a->GetCommandCode(), a->GetCommandArgs());
            if (pullOut) {
                // Low down, the attack is replaced by a pull-out. At 3000 feet the same command
                // just pops.
                ASSERT_EQ(a->GetCommandCode(), kAcAvoidGround);
                double values[3];
                // Copied out because command arguments are raw bytes, which need not be aligned
                // for a double.
                std::memcpy(values, a->GetCommandArgs(), sizeof values);
                EXPECT_EQ(values[0], 1500);
                EXPECT_EQ(values[1], 15);
                EXPECT_EQ(values[2], 300);
            } else {
                EXPECT_NE(a->GetCommandCode(), c.code);
                EXPECT_NE(a->GetCommandCode(), kAcAvoidGround);
            }
        }
    }
}

TEST(AircraftBehaviourTest, DiveBombReleasesOverItsTargetAndPullsOut) {
    Arena arena;
    acAIRCRAFT* a = arena.Add(1, {"AIRCRAFT", "ALLIED"}, {0, 0, -5000}, 0, 350);
    cFakeAIOccupant tank;
    cTypes tankTypes({"TANK", "AXIS"});
    tank.data = &tankTypes;
    tank.netId = 40;
    // About 20200 feet away and off to one side, so the pilot must turn onto the target first. At
    // 350 feet per second that is roughly a minute, well inside the 240 seconds allowed.
    const sDVector3 at{20000, 3000, 0};
    const sDVector3 w = FeetToWorld(at);
    tank.position = {int32_t(w.x), int32_t(w.y), int32_t(w.z)};
    arena.world.Add(&tank);
    std::vector<uint8_t> block;
    Put(&block, 0, uint32_t(40));
    Put(&block, 4, int32_t(0));
    Put(&block, 8, int32_t(1));  // one bomb
    Put(&block, 12, int32_t(0));
    a->PushCommand(kAcDiveBomb, block.data(), uint32_t(block.size()));
    cFighter* me = arena.aircraft[0].get();
    double releasedAt = -1;
    bool pulledOut = false;
    for (int i = 0; i < 20 * 240 && !pulledOut; ++i) {
        arena.Frame();
        // Taken at the first frame whose latest shot came from group 1, the bomb. It is the
        // horizontal distance from aircraft to target, so the height plays no part.
        if (releasedAt < 0 && !me->groups.empty() && me->groups.back() == 1)
            releasedAt = std::hypot(a->GetX() - at.x, a->GetY() - at.y);
        // The run stops at the pull-out, so the height checked below is the one at which the dive
        // was broken off.
        pulledOut = a->GetCommandCode() == kAcAvoidGround;
    }
    ASSERT_GE(releasedAt, 0) << "no bomb released";
    EXPECT_LT(releasedAt, 2000);
    EXPECT_TRUE(pulledOut);
    EXPECT_GT(-a->GetZ(), 0) << "flew into the ground";
}

TEST(AircraftBehaviourTest, LandingFliesTheGlidePathAndStopsOnTheRunway) {
    Arena arena;
    // A 5-degree path down to the origin is about 700 feet high at this distance, so the approach
    // begins 100 feet above it and 300 feet beside the runway's line.
    acAIRCRAFT* a = arena.Add(1, {"AIRCRAFT", "ALLIED"}, {-8000, 300, -800}, 0, 200);
    std::vector<uint8_t> block;
    Put(&block, 0, 0.0);
    Put(&block, 8, 0.0);
    Put(&block, 16, 0.0);
    Put(&block, 24, 0.0);  // runway along +x
    Put(&block, 32, 5.0);  // glide angle
    a->PushCommand(kAcLand, block.data(), uint32_t(block.size()));
    double lowest = 1e9;
    for (int i = 0; i < 20 * 240 && a->GetCommandCode() == kAcLand; ++i) {
        arena.Frame();
        // The command is tested again after the frame, because the step that ends the landing may
        // already belong to whatever comes next.
        if (a->GetCommandCode() == kAcLand) lowest = std::min(lowest, -a->GetZ());
    }
    EXPECT_NE(a->GetCommandCode(), kAcLand) << "never came to a stop";
    // The wheels touch at the default gear height of 5 feet; the tiny allowance is for rounding.
    EXPECT_GE(lowest, 5.0 - 1e-6);
    EXPECT_NEAR(a->GetY(), 0, 150) << "off the runway's line";
    EXPECT_GT(a->GetX(), -2000);
    EXPECT_LT(a->GetX(), 8000);
}

// The caller owns the tank and wraps it in a unique_ptr, while the world just gets the pointer.
// The type words are static, shared by all tanks, and so outlive each of them.
cFakeAIOccupant* AddTank(Arena* arena, uint32_t id, sDVector3 atFt) {
    static cTypes tankTypes({"TANK", "AXIS"});
    auto* tank = new cFakeAIOccupant;
    tank->data = &tankTypes;
    tank->netId = id;
    const sDVector3 w = FeetToWorld(atFt);
    tank->position = {int32_t(w.x), int32_t(w.y), int32_t(w.z)};
    arena->world.Add(tank);
    return tank;
}

TEST(AircraftBehaviourTest, WingmenInFormationTakeUpTheLeadersGroundAttacks) {
    struct Case {
        int32_t leaderCode;
        std::vector<uint8_t> block;
        int32_t wingmanCode;
        uint32_t wingmanBytes;
    };
    std::vector<uint8_t> dive(16, 0), kamikaze(4, 0);
    Put(&dive, 0, uint32_t(40));
    Put(&dive, 8, int32_t(2));
    Put(&kamikaze, 0, uint32_t(40));
    // A dive bomb is passed on in kind with its 16 bytes, but a leader's kamikaze reaches the
    // wingman as a strafe of the same target, with a block of 8.
    const Case cases[] = {{kAcDiveBomb, dive, kAcDiveBomb, 16},
                          {kAcKamikaze, kamikaze, kAcStrafe, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaderCode);
        Arena arena;
        std::unique_ptr<cFakeAIOccupant> tank(AddTank(&arena, 40, {30000, 0, 0}));
        acAIRCRAFT* leader = arena.Add(1, {"AIRCRAFT", "ALLIED"}, {0, 0, -5000}, 0, 350);
        acAIRCRAFT* wingman = arena.Add(2, {"AIRCRAFT", "ALLIED"}, {-300, 300, -5000}, 0, 350);
        std::vector<uint8_t> formate(32, 0);
        Put(&formate, 0, uint32_t(1));
        Put(&formate, 8, 100.0);
        Put(&formate, 24, -100.0);
        wingman->PushCommand(kAcFormate, formate.data(), 32);
        // The wingman must have flown a step in formation before the leader attacks. It is not
        // updated again, so the command found on it afterwards was put there by the leader's own
        // update.
        wingman->acUpdate(0.05, wingman->GetCommandCode(), wingman->GetCommandArgs());
        leader->PushCommand(c.leaderCode, c.block.data(), uint32_t(c.block.size()));
        leader->acUpdate(0.05, leader->GetCommandCode(), leader->GetCommandArgs());
        ASSERT_EQ(wingman->GetCommandCode(), c.wingmanCode);
        uint8_t* image = nullptr;
        const uint32_t size = wingman->SaveCommands(&image);
        uint32_t length = 0, target = 0;
        // The image starts with the topmost record: the code at 0, the block length at 4 and the
        // block from 8 on, which begins with the target's id.
        std::memcpy(&length, image + 4, 4);
        std::memcpy(&target, image + 8, 4);
        EXPECT_EQ(length, c.wingmanBytes);
        EXPECT_EQ(target, 40u);
        // For the dive bomb that is 24 bytes above the 40 of the formation, 64 together; for the
        // strafe 16 and 40, so 56. The wingman can return to its place when the attack ends.
        EXPECT_EQ(size, 8 + c.wingmanBytes + 8 + 32) << "the formation stays below";
        cAIController::FreeCommandBuffer(image);
    }
}

TEST(AircraftBehaviourTest, LevelBombReleasesAtTheFallDistanceShortOfTheTarget) {
    Arena arena;
    std::unique_ptr<cFakeAIOccupant> tank(AddTank(&arena, 40, {40000, 0, 0}));
    // 9842.5 feet are the 3000 metres of the order, and the speed matches too, so the bomber
    // starts where the run wants it.
    acAIRCRAFT* a = arena.Add(1, {"AIRCRAFT", "ALLIED", "BOMBER"}, {0, 0, -9842.5}, 0, 400);
    std::vector<uint8_t> block;
    Put(&block, 0, uint32_t(40));
    Put(&block, 4, 3000.0);               // metres
    Put(&block, 12, 400 / 1.4666666666);  // miles per hour
    Put(&block, 20, int32_t(0));
    Put(&block, 24, int32_t(3));
    Put(&block, 28, int32_t(0));
    a->PushCommand(kAcLevelBomb, block.data(), uint32_t(block.size()));
    cFighter* me = arena.aircraft[0].get();
    double releasedShort = -1, speedThen = 0;
    for (int i = 0; i < 20 * 120 && a->GetCommandCode() == kAcLevelBomb; ++i) {
        arena.Frame();
        // Taken once, at the first bomb, together with the speed of that moment, since the pilot
        // need not be holding exactly 400.
        if (releasedShort < 0 && !me->groups.empty()) {
            releasedShort = std::hypot(40000 - a->GetX(), a->GetY());
            speedThen = a->GetAirspeed();
        }
    }
    ASSERT_GT(releasedShort, 0) << "no bomb released";
    // About 9900 feet at 400 feet per second.
    EXPECT_NEAR(releasedShort, std::sqrt(9842.5 * 0.06211180124223602) * speedThen, 150);
    EXPECT_EQ(me->groups, (std::vector<int32_t>{1, 1, 1})) << "one bomb a step until three";
    EXPECT_NE(a->GetCommandCode(), kAcLevelBomb);
}

TEST(AircraftBehaviourTest, SeekAndDestroyPopsOnItsFirstReturnHome) {
    random_srand(3);
    Arena arena;
    acAIRCRAFT* a = arena.Add(1, {"AIRCRAFT", "ALLIED"}, {0, 0, -3000}, 0, 350);
    // The bytes not set below stay zero.
    std::vector<uint8_t> block(64, 0);
    Put(&block, 0, 250.0);    // mph
    Put(&block, 8, 1000.0);   // metres
    Put(&block, 20, 8000.0);  // radius, feet
    a->PushCommand(kAcSeekDestroy, block.data(), 64);
    bool wentOut = false;
    int i = 0;
    for (; i < 20 * 300 && a->GetCommandCode() == kAcSeekDestroy; ++i) {
        arena.Frame();
        // Measured from the origin, where the aircraft started. Without this check a command that
        // popped at once, still at home, would pass the distance test at the end.
        wentOut = wentOut || std::hypot(a->GetX(), a->GetY()) > 8000;
    }
    EXPECT_TRUE(wentOut);
    EXPECT_NE(a->GetCommandCode(), kAcSeekDestroy) << "never came home";
    // The loop leaves off at the frame in which the command popped, so this is the place where it
    // counted as home.
    EXPECT_LT(std::hypot(a->GetX(), a->GetY()), 300);
}

TEST(AircraftBehaviourTest, CommandsWhoseOtherPartyIsGoneEndAtOnce) {
    // Each with a block naming occupant 55, which does not exist (or, for 56, a tank where an
    // aircraft or a ship is needed).
    struct Case {
        int32_t code;
        uint32_t bytes;
        uint32_t id;
    };
    const Case cases[] = {{kAcLevelBomb, 32, 55},   {kAcTorpedo, 16, 55},    {kAcTorpedo, 16, 56},
                          {kAcFormate, 32, 55},     {kAcFormate, 32, 56},    {kAcDisengage, 4, 55},
                          {kAcDefend, 32, 55},      {kAcDogfight, 4, 56},    {kAcIntercept, 4, 55},
                          {kAcLandCarrier, 12, 55}, {kAcLandCarrier, 12, 56}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " on " << c.id);
        Arena arena;
        // The tank exists and is within reach, so the cases with 56 fail on its kind and not on
        // the lookup.
        std::unique_ptr<cFakeAIOccupant> tank(AddTank(&arena, 56, {3000, 0, 0}));
        acAIRCRAFT* a = arena.Add(1, {"AIRCRAFT", "ALLIED"}, {0, 0, -5000}, 0, 300);
        std::vector<uint8_t> block(c.bytes, 0);
        Put(&block, 0, c.id);
        // The level bomb gets its height of 3000 metres, so a bad order is not the reason it ends;
        // the others get zeros. For the 4-byte blocks this writes past the command's arguments,
        // but PushCommand is told c.bytes and takes no more than that.
        Put(&block, 4, 3000.0 * (c.code == kAcLevelBomb));
        a->PushCommand(c.code, block.data(), c.bytes);
        a->acUpdate(0.05, a->GetCommandCode(), a->GetCommandArgs());
        EXPECT_NE(a->GetCommandCode(), c.code);
    }
}

}  // namespace
