/*
 * Drives real boat controllers over fake occupants in a fake world, and checks heading, speed,
 * position and the command on top of the stack after a counted number of time steps. A test adds
 * ships with AddShip, pushes a command as a raw byte block, runs Steps and reads the controller. A
 * controller keeps its own position in feet, while the look-out for ships ahead goes by the
 * occupant's position, so a test can move one without the other. A ship has to be armed by a first
 * update before its steps count, and GetCommandCode gives -1 once the stack is empty.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Random.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitAI/BoatController.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "tests/Plugins/UnitAI/CommandBlocks.h"
#include "tests/support/FakeAIWorld.h"

namespace {

// A type record that is of one side only.
class cSideData : public cOccupantData {
  public:
    explicit cSideData(const char* side) : mSide(side) {}
    bool IsType(const char* word) override { return mSide == word; }

  private:
    std::string mSide;
};

// The fields are packed at offsets 0, 8, 16, 24 and 32 with no padding, which makes the 36 bytes
// that the tests pass as the length. A changed offset here must match the boatSTEER_TO_WAYPOINT
// row of the command table.
std::vector<uint8_t> Steer(double xM, double yM, double zM, double speedFps, int32_t flags) {
    std::vector<uint8_t> b;
    Put(&b, 0, xM);
    Put(&b, 8, yM);
    Put(&b, 16, zM);
    Put(&b, 24, speedFps);
    Put(&b, 32, flags);
    return b;
}

std::vector<uint8_t> Evade(uint8_t state, double heading) {
    // The state takes one byte, so the heading starts at the unaligned offset 1 and the block is 9
    // bytes. Put copies bytes, which makes that offset harmless.
    std::vector<uint8_t> b{state};
    Put(&b, 1, heading);
    return b;
}

std::vector<uint8_t> Id(uint32_t id) {
    std::vector<uint8_t> b;
    Put(&b, 0, id);
    return b;
}

std::vector<uint8_t> Hold(double xM, double zM, int32_t flags, double seconds) {
    // The block is made at its full 44 bytes at once, so the fields at 8 and 36, which are not
    // written here, read as zero.
    std::vector<uint8_t> b(44, 0);
    Put(&b, 0, xM);
    Put(&b, 16, zM);
    Put(&b, 24, flags);
    Put(&b, 28, seconds);
    return b;
}

sVector FeetToWu(double xFt, double yFt) {
    const sDVector3 w = FeetToWorld({xFt, yFt, 0});
    // Rounding to the nearest unit keeps the occupant within half a unit per axis of the point; a
    // plain cast would cut towards zero.
    return {int32_t(std::lround(w.x)), int32_t(std::lround(w.y)), int32_t(std::lround(w.z))};
}

// Ships in one world; each ship's occupant is a fake that holds the position a test gives it.
class BoatTest : public ::testing::Test {
  protected:
    BoatTest() {
        // A fixed seed makes the controllers' random draws the same on every run.
        random_srand(1);
        host.networker = &networker;
        host.worldService = &service;
        service.world = &world;
    }

    struct sShip {
        cFakeShip occupant;
        // Declared after the occupant, so it is destroyed first and its pointer to the occupant
        // stays valid to the end.
        std::unique_ptr<cBoatController> ai;
    };

    // A ship at (x, y) feet with the given heading; limits chosen so that a step's change is
    // easy to reckon: 0.5 rad/s of turn, 100 ft/s² of acceleration, no rocking.
    sShip& AddShip(uint32_t id, double xFt, double yFt, double heading, cSideData* side,
                   bool armed = true) {
        // Each ship has its own allocation, so the references handed to tests stay good when the
        // vector grows with later ships.
        auto& ship = *mShips.emplace_back(std::make_unique<sShip>());
        ship.occupant.netId = id;
        ship.occupant.host = &host;
        ship.occupant.data = side;
        ship.occupant.position = FeetToWu(xFt, yFt);
        // 40.0 is the top speed in ft/s. With steps of 0.1 s the limits come to 0.05 rad of turn
        // and 10 ft/s of speed change per step, the numbers the tests count with.
        ship.ai = std::make_unique<cBoatController>(xFt, yFt, 0, 0, 0, heading, &ship.occupant,
                                                    40.0, 0.5, 100.0, 0, 10, 0, 10, false);
        ship.occupant.controller = ship.ai.get();
        world.Add(&ship.occupant);
        // The first update only arms the controller and moves nothing. Spending it here means that
        // Steps(n) afterwards is exactly n steps.
        if (armed) ship.ai->Update(0);
        return ship;
    }

    static void Steps(cBoatController& ai, int n) {
        for (int i = 0; i < n; ++i) ai.Update(kBoatStepS);
    }

    cStackNetworker networker;
    cAIHost host;
    cAIWorldService service;
    cAIWorld world;
    cSideData allied{"ALLIED"}, axis{"AXIS"};
    // Last member, hence destroyed first: the occupants point to the host and the side records
    // above, which must outlive them.
    std::vector<std::unique_ptr<sShip>> mShips;
};

}  // namespace

TEST_F(BoatTest, WholeStepsRunAndTheRestCarriesOver) {
    // Left unarmed, because the arming update is itself under test here.
    sShip& ship = AddShip(1, 0, 0, 0, &allied, false);
    EXPECT_STREQ(ship.ai->GetSideName(), "ALLIED");
    std::vector<uint8_t> recover(16, 0);
    Put(&recover, 0, 5.0);  // mph: 7.33 ft/s, reached in one step
    ship.ai->PushCommand(kBoatRecoverAircraft, recover.data(), 16);
    const double perStep = 5.0 * kAIFpsPerMph * kBoatStepS;

    ship.ai->Update(0.25);  // arms only
    EXPECT_EQ(ship.ai->GetX(), 0);
    EXPECT_EQ(ship.ai->GetClock(), 0);
    // 0.25 s holds two whole steps of 0.1 s and leaves 0.05 s. The next 0.06 s makes 0.11 s, one
    // step with 0.01 s left, and the 0.04 s after that only reaches 0.05 s, so no step runs.
    ship.ai->Update(0.25);
    EXPECT_NEAR(ship.ai->GetX(), 2 * perStep, 1e-9);
    ship.ai->Update(0.06);  // 0.05 carried over
    EXPECT_NEAR(ship.ai->GetX(), 3 * perStep, 1e-9);
    ship.ai->Update(0.04);
    EXPECT_NEAR(ship.ai->GetX(), 3 * perStep, 1e-9);

    // Frame times from a confused host neither hang the ship nor spoil its state.
    for (double bad : {double(NAN), -1.0, double(INFINITY), 1e300}) ship.ai->Update(bad);
    EXPECT_TRUE(std::isfinite(ship.ai->GetX()));
    // The bound covers the four bad calls together, not each one: on top of the three steps
    // already made they may add no more than one update's cap.
    EXPECT_LE(ship.ai->GetX(), (3 + kBoatMaxStepsPerUpdate) * perStep + 1e-6);
}

TEST_F(BoatTest, TurnsTheShortWayThroughHalfATurn) {
    sShip& ship = AddShip(1, 0, 0, 170 * kDeg, &allied);
    // From 170 to -170 degrees is 20 degrees through the half turn, or 0.349 rad. At 0.05 rad a
    // step that takes seven steps: the one below and the six of the loop, the last turning only
    // the remaining 0.049 rad.
    ship.ai->PushCommand(kBoatEvasiveManeuvers, Evade(2, -170 * kDeg).data(), 9);
    Steps(*ship.ai, 1);
    EXPECT_NEAR(ship.ai->GetHeading(), 170 * kDeg + 0.05, 1e-9);
    double last = ship.ai->GetHeading();
    for (int i = 0; i < 6; ++i) {
        Steps(*ship.ai, 1);
        // The heading jumps by a full turn where it passes 180 degrees, so the plain difference
        // would be about -6.23 there; wrapping gives back the 0.05 really turned.
        const double moved = WrapAngle(ship.ai->GetHeading() - last);
        EXPECT_GT(moved, 0);
        EXPECT_LE(moved, 0.05 + 1e-12);
        last = ship.ai->GetHeading();
        EXPECT_GT(std::fabs(last), 170 * kDeg - 1e-9);  // never the long way round
    }
    EXPECT_NEAR(ship.ai->GetHeading(), -170 * kDeg, 1e-6);
    Steps(*ship.ai, 2);  // on course: done, then popped
    EXPECT_EQ(ship.ai->GetCommandCode(), -1);
}

TEST_F(BoatTest, SpeedStaysWithinZeroAndTheMaximum) {
    sShip& ship = AddShip(1, 0, 0, 0, &allied);
    // One ship runs through all four wishes, so each starts from the speed the last one left. The
    // order makes it both speed up towards the maximum and brake towards zero.
    for (double wanted : {-50.0, 1e9, 25.0, -1e9}) {
        ship.ai->PushCommand(kBoatSteerToWaypoint, Steer(0, 0, 100000, wanted, 0).data(), 36);
        for (int i = 0; i < 10; ++i) {
            Steps(*ship.ai, 1);
            EXPECT_GE(ship.ai->GetSpeed(), 0);
            EXPECT_LE(ship.ai->GetSpeed(), 40.0);
            EXPECT_LE(std::fabs(ship.ai->GetSpeed() - 0), 40.0);
        }
        ship.ai->PopCommand();
    }
}

TEST_F(BoatTest, AWaypointWithinFiftyFeetIsReached) {
    // The ship has no speed yet, so one step hardly changes the distance, and the two cases sit
    // just either side of the 50 ft limit.
    const struct {
        double feet;
        bool popped;
    } kCases[] = {{49, true}, {51, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.feet);
        sShip& ship = AddShip(1, 0, 0, 0, &allied);
        ship.ai->PushCommand(kBoatSteerToWaypoint,
                             Steer(0, 0, c.feet / kFeetPerMetre, 10, 0).data(), 36);
        Steps(*ship.ai, 1);
        EXPECT_EQ(ship.ai->GetCommandCode(), c.popped ? -1 : kBoatSteerToWaypoint);
    }
}

TEST_F(BoatTest, TrailingShipTurnsAwayAndStopsUntilClear) {
    // The ship ahead lies 300 ft away at bearing 0, straight on the trailing ship's course.
    sShip& ahead = AddShip(2, 300, 0, 0, &allied);
    sShip& trailing = AddShip(1, 0, 0, 0, &allied);
    trailing.ai->PushCommand(kBoatSteerToWaypoint, Steer(0, 0, 30000, 30, 0).data(), 36);
    Steps(*trailing.ai, 1);
    EXPECT_NEAR(trailing.ai->GetHeading(), 0.05, 1e-12);  // towards bearing + 135 degrees
    EXPECT_EQ(trailing.ai->GetSpeed(), 0);
    Steps(*trailing.ai, 5);
    EXPECT_EQ(trailing.ai->GetSpeed(), 0);

    // Only the occupant is moved; the other ship's controller still has its old position. The
    // trailing ship sets off again, which shows that it judges the way ahead by occupants.
    ahead.occupant.position = FeetToWu(3000, 0);  // clear
    Steps(*trailing.ai, 1);
    EXPECT_GT(trailing.ai->GetSpeed(), 0);
}

TEST_F(BoatTest, HoldWithoutSecondsHoldsForEver) {
    sShip& ship = AddShip(1, 0, 0, 0, &allied);
    ship.ai->PushCommand(kBoatHoldPosition, Hold(0, 0, 0, 0).data(), 44);
    Steps(*ship.ai, 1000);
    EXPECT_EQ(ship.ai->GetCommandCode(), kBoatHoldPosition);
    EXPECT_EQ(ship.ai->GetSpeed(), 0);

    ship.ai->PushCommand(kBoatHoldPosition, Hold(0, 0, 0, 2).data(), 44);
    // The hold starts at the first step's clock, 0.1 s from here, so it ends once the clock is
    // past 2.1 s. Twenty steps reach 2.0 s and two more reach 2.2 s, which keeps both checks a
    // step away from the limit.
    Steps(*ship.ai, 20);  // start + 2 is not yet below the clock
    EXPECT_EQ(ship.ai->GetCommandCode(), kBoatHoldPosition);
    Steps(*ship.ai, 2);
    // This pop takes off the endless hold beneath. Had the timed hold still been on top, it would
    // have been popped instead and the endless one would still show.
    ship.ai->PopCommand();
    EXPECT_EQ(ship.ai->GetCommandCode(), -1);  // the timed one had gone on its own
}

TEST_F(BoatTest, LaunchesOnlyOnTheLaunchHeadingAndStopsAtTheCount) {
    std::vector<std::string> log;
    sShip& carrier = AddShip(1, 0, 0, 0, &allied);
    carrier.occupant.log = &log;
    carrier.occupant.label = "carrier";
    carrier.occupant.fireResult = true;
    std::vector<uint8_t> launch(292, 0);
    Put(&launch, 0, 15.0);
    Put(&launch, 8, int32_t(3));
    carrier.ai->PushCommand(kBoatLaunchAircraft, launch.data(), 292);
    int fired = 0;
    // At 0.05 rad a step the ship needs 30 steps from heading 0 to come within 5 degrees of a
    // quarter turn, so 100 steps leave ample room for three launches.
    for (int i = 0; i < 100 && carrier.ai->GetCommandCode() == kBoatLaunchAircraft; ++i) {
        const double heading = carrier.ai->GetHeading();  // what the step will test
        Steps(*carrier.ai, 1);
        if (int(log.size()) > fired) {
            fired = int(log.size());
            EXPECT_LT(std::fabs(heading - 1.570796327), 5 * kDeg);
        } else {
            // A step without a launch must have begun off the launch heading, or have ended the
            // command. Together with the branch above this demands a launch on each step that
            // begins on the heading, until the count is met.
            EXPECT_TRUE(std::fabs(heading - 1.570796327) >= 5 * kDeg ||
                        carrier.ai->GetCommandCode() != kBoatLaunchAircraft);
        }
    }
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(log[0], "carrier.FireWeapon 0 -1");
    EXPECT_EQ(carrier.ai->GetCommandCode(), -1);

    // A launch that does not happen is not counted.
    carrier.occupant.fireResult = false;
    carrier.ai->PushCommand(kBoatLaunchAircraft, launch.data(), 292);
    // The ship is already on the launch heading, so 50 steps give many more tries than the three
    // that are wanted; counting failed ones would have ended the command.
    Steps(*carrier.ai, 50);
    EXPECT_EQ(carrier.ai->GetCommandCode(), kBoatLaunchAircraft);
}

TEST_F(BoatTest, IdleShipSearchesForEnemyShipsEveryTenSeconds) {
    sShip& ship = AddShip(1, 0, 0, 0, &allied);
    std::vector<int> searchedAt;
    for (int step = 0; step < 400; ++step) {
        const size_t before = world.radii.size();
        Steps(*ship.ai, 1);
        if (world.radii.size() > before) searchedAt.push_back(step);
    }
    EXPECT_TRUE(ship.ai->IsIdle());
    ASSERT_GE(searchedAt.size(), 3u);
    // Ten seconds are 100 steps; 99 allows for rounding in the summed clock.
    for (size_t i = 1; i < searchedAt.size(); ++i)
        EXPECT_GE(searchedAt[i] - searchedAt[i - 1], 99) << i;
    for (float r : world.radii) EXPECT_EQ(r, 6096.0f);

    // The nearest enemy ship is attacked; friends and the ship itself are not.
    AddShip(7, 3000, 0, 0, &allied);
    // The farther enemy is added before the nearer one, so taking the first found would give 8
    // instead of 9. The friend at 3000 ft is nearer than both and would win if sides were not
    // checked.
    AddShip(8, 5000, 0, 0, &axis);
    AddShip(9, 4000, 0, 0, &axis);
    AddShip(10, 40000, 0, 0, &axis);  // past the limit
    // A little over one search interval, so at least one search falls within the loop wherever the
    // last one left the timer.
    for (int step = 0; step < 110 && ship.ai->GetCommandCode() == -1; ++step) Steps(*ship.ai, 1);
    EXPECT_EQ(ship.ai->GetCommandCode(), kBoatAttackWaterTarget);
    int32_t target;
    std::memcpy(&target, ship.ai->GetCommandArgs(), 4);
    EXPECT_EQ(target, 9);
    EXPECT_EQ(world.listsOut, 0);
}

TEST_F(BoatTest, EnemyAircraftNearbyStartAnEvasion) {
    sShip& ship = AddShip(1, 0, 0, 0, &allied);
    cFakeAircraft friendly, enemy;
    friendly.netId = 20;
    friendly.data = &allied;
    friendly.position = FeetToWu(100, 0);
    enemy.netId = 21;
    enemy.data = &axis;
    enemy.position = FeetToWu(800, 0);
    world.Add(&friendly);
    world.Add(&enemy);
    ship.ai->PushCommand(kBoatHoldPosition, Hold(0, 0, 1, 0).data(), 44);
    // Drops what pushing the hold may have reported, so that the last report below can only come
    // from the evasion.
    networker.reports.clear();
    for (int step = 0; step < 250 && ship.ai->GetCommandCode() == kBoatHoldPosition; ++step)
        Steps(*ship.ai, 1);
    ASSERT_EQ(ship.ai->GetCommandCode(), kBoatEvasiveManeuvers);
    // Pushed with state 3, and reported.
    ASSERT_FALSE(networker.reports.empty());
    // Command code 1 and block length 9 as little-endian 32-bit numbers, then the block itself:
    // state 3 and a heading of 0.0 in eight zero bytes.
    const std::vector<uint8_t> want = {1, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(networker.reports.back().bytes, want);
    EXPECT_EQ(networker.reports.back().netId, 1u);
}

TEST_F(BoatTest, InterceptEndsCloseAstern) {
    sShip& target = AddShip(2, 10000, 0, 0, &axis);
    sShip& hunter = AddShip(1, 0, 0, 0, &allied);
    hunter.ai->PushCommand(kBoatIntercept, Id(2).data(), 4);
    Steps(*hunter.ai, 1);
    EXPECT_EQ(hunter.ai->GetCommandCode(), kBoatIntercept);
    EXPECT_GT(hunter.ai->GetSpeed(), 0);

    // The point is 2500 ft astern of the target: 7500 ft along x.
    sShip& near = AddShip(3, 7600, 0, 0, &allied);
    near.ai->PushCommand(kBoatIntercept, Id(2).data(), 4);
    Steps(*near.ai, 1);
    EXPECT_EQ(near.ai->GetCommandCode(), -1);
    (void)target;

    hunter.ai->PushCommand(kBoatFollowBoat, Id(99).data(), 4);  // gone: pops
    hunter.ai->PushCommand(kBoatAttackWaterTarget, Id(98).data(), 4);
    hunter.ai->PushCommand(kBoatAttackLandTarget, Id(97).data(), 4);
    hunter.ai->PushCommand(kBoatFormateOnBoat, Id(96).data(), 4);
    // The four commands lie above the intercept and none of their targets is in the world. Four
    // steps are enough to drop them all and bring the intercept back to the top.
    Steps(*hunter.ai, 4);
    EXPECT_EQ(hunter.ai->GetCommandCode(), kBoatIntercept);
}

TEST_F(BoatTest, StationKeepingOnTheLeader) {
    sShip& leader = AddShip(2, 1000, 1000, 0.3, &allied);
    // The offsets stay zero, so the station is the leader's own position, where the follower
    // already is.
    std::vector<uint8_t> formate(28, 0);
    Put(&formate, 0, uint32_t(2));
    sShip& follower = AddShip(1, 1000, 1000, 0, &allied);
    world.occupants.erase(2);  // the leader's occupant is elsewhere: no collision course here
    cFakeShip remote;
    remote.netId = 2;
    // The occupant stands 100000 ft away but leads to the controller at (1000, 1000). The follower
    // is therefore on station by the controller while no ship blocks it by occupant.
    remote.controller = leader.ai.get();
    remote.position = FeetToWu(100000, 0);
    world.Add(&remote);
    follower.ai->PushCommand(kBoatFormateOnBoat, formate.data(), 28);
    Steps(*follower.ai, 1);
    // On station: the leader's speed (0) and, turning at most 0.05 a step, towards its heading.
    EXPECT_NEAR(follower.ai->GetHeading(), 0.05, 1e-12);
    EXPECT_EQ(follower.ai->GetSpeed(), 0);
}

TEST_F(BoatTest, ProgressTravelsWithTheStackImage) {
    sShip& first = AddShip(1, 0, 0, 0, &allied);
    first.ai->PushCommand(kBoatHoldPosition, Hold(0, 0, 0, 5).data(), 44);
    Steps(*first.ai, 30);  // started at clock 0.1
    uint8_t* image = nullptr;
    const uint32_t size = first.ai->SaveCommands(&image);

    sShip& second = AddShip(2, 0, 0, 0, &allied);
    // Here the hold's start at 0.1 s is already 3.9 s old. Ten more steps reach 5.0 s and two more
    // 5.2 s, either side of the end at 5.1 s. A hold restarted by the load would last until about
    // 9 s and fail the last check.
    Steps(*second.ai, 40);  // its clock is ahead: 4.0 s
    ASSERT_TRUE(second.ai->LoadCommands(image, size));
    // The caller of SaveCommands frees the image. Doing so before the next steps also means that
    // the loaded stack cannot lean on it.
    cAIController::FreeCommandBuffer(image);
    // The hold began at 0.1 s on the first ship and ends after 5.1 s, not 5 s after the load.
    Steps(*second.ai, 10);
    EXPECT_EQ(second.ai->GetCommandCode(), kBoatHoldPosition);
    Steps(*second.ai, 2);
    EXPECT_EQ(second.ai->GetCommandCode(), -1);
}
