/*
 * Flies one acAIRCRAFT against a fake occupant and a fake host, and checks its stepping, holds,
 * flight commands, mirroring and performance loading. Most tests build a Rig, which constructs the
 * pilot and spends the arming update; Push then stacks a command block, and Fly feeds the pilot's
 * current command back into acUpdate frame by frame while a callback samples the flight. The
 * controller works in feet with z pointing down, so 5000 feet up is z = -5000, whereas the
 * occupant's pose is in integer world units, about 312 to the foot.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Include/OccupantStates.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitAI/AircraftController.h"
#include "tests/Plugins/UnitAI/CommandBlocks.h"
#include "tests/support/FakeAIWorld.h"
#include "tests/support/TempDir.h"

namespace {

// An aircraft whose states, velocity and last-seen pose a test sets and reads.
class cPilotedAircraft : public cFakeAircraft {
  public:
    // Switched to kOccHealthMid to put the pilot into its damaged flight, and back again to repair
    // it.
    uint32_t states = kOccHealthHigh;
    sVector velocity = {0, 0, 0};
    // World axes and units: x is the controller's y, y is the height and z is the controller's x.
    sVector lastSeen = {0, 0, 0};
    sAspect lastSeenRotation = {0, 0, 0};
    // True when at least one of the asked bits is set, not only when all of them are.
    bool GetState(uint32_t bits) override { return (states & bits) != 0; }
    uint32_t GetStates() override { return states; }
    sVector* GetVelocity() override { return &velocity; }
    void SetVelocity(const sVector* v) override { velocity = v ? *v : sVector{0, 0, 0}; }
    sVector* GetLastSeenPosition() override { return &lastSeen; }
    sAspect* GetLastSeenRotation() override { return &lastSeenRotation; }
};

// Flat terrain at a height the test sets (feet); notes the profile regions.
class cTerrainHost : public cAIHost {
  public:
    double groundFt = 0;
    int32_t GetTerrainHeight(int32_t, int32_t, uint32_t) override {
        // The cast drops the fraction of a world unit, moving the height towards zero by less than
        // one unit.
        return int32_t(groundFt * kWuPerFoot);
    }
    // The plus and minus signs put entry and exit in one list, so a test can check the order of
    // regions as well as count them.
    void ProfileBegin(const char* name) override { profile.push_back(std::string("+") + name); }
    void ProfileEnd(const char* name) override { profile.push_back(std::string("-") + name); }
    std::vector<std::string> profile;
};

// The pilot is declared last and so destroyed first, while the host and aircraft whose addresses
// it was given still exist. For the same reason a Rig must stay where it was built.
struct Rig {
    cTerrainHost host;
    cPilotedAircraft aircraft;
    std::unique_ptr<acAIRCRAFT> pilot;

    // position in feet (AI frame), angles in degrees, forward speed in feet per second.
    Rig(sDVector3 at, double headingDeg, double speedFps, double pitchDeg = 0) {
        aircraft.host = &host;
        aircraft.netId = 7;
        sAircraftPilotStart start;
        // The third link is the world in the fight tests; null here, so a hunt has nowhere to find
        // an enemy.
        start.links = {&aircraft, &host, nullptr, nullptr};
        start.positionFt[0] = at.x;
        start.positionFt[1] = at.y;
        start.positionFt[2] = at.z;
        start.attitudeRad[0] = pitchDeg * kDeg;
        start.attitudeRad[2] = headingDeg * kDeg;
        start.velocityFps[0] = speedFps;
        pilot = std::make_unique<acAIRCRAFT>(start);
        // The first update flies nothing, whatever its frame time. Spending it here makes the
        // first frame of Fly a real step.
        pilot->acUpdate(0, -1, nullptr);  // arms
    }
    // An empty block is allowed, for commands that carry no arguments such as the two hunts.
    void Push(int32_t code, const std::vector<uint8_t>& block) {
        pilot->PushCommand(code, block.data(), uint32_t(block.size()));
    }
    // Flies whole frames of 0.05 seconds, calling watch after each.
    template <class F>
    void Fly(double seconds, F watch) {
        // Adding a half before the cast rounds to the nearest frame: 60 seconds is 1200 frames,
        // even if the product came out a hair below that.
        for (int i = 0; i < int(seconds * 20 + 0.5); ++i) {
            // Code and arguments are read afresh for each frame, because a step can end the
            // current command and leave another one, or none, on top.
            pilot->acUpdate(0.05, pilot->GetCommandCode(), pilot->GetCommandArgs());
            watch();
        }
    }
    void Fly(double seconds) {
        Fly(seconds, [] {});
    }
    double Altitude() const { return -pilot->GetZ(); }
};

// Packs the 44 bytes of a waypoint order: five doubles from offset 0 and the flags at 40. The
// route test divides by this size to count the orders left.
std::vector<uint8_t> Waypoint(double xM, double yM, double zM, double mph, double bankDeg,
                              int32_t flags = 0) {
    std::vector<uint8_t> b;
    Put(&b, 0, xM);
    Put(&b, 8, yM);
    Put(&b, 16, zM);
    Put(&b, 24, mph);
    Put(&b, 32, bankDeg);
    Put(&b, 40, flags);
    return b;
}

// Time from the arming call must be dropped, not owed: if the first 0.12 seconds were kept, the
// second call would owe 0.24 and fly four steps instead of two.
TEST(AircraftControllerTest, FirstUpdateOnlyArmsThenStepsAtTwentyHertzKeepingTheRestOwed) {
    cTerrainHost host;
    cPilotedAircraft aircraft;
    aircraft.host = &host;
    sAircraftPilotStart start;
    start.links = {&aircraft, &host, nullptr, nullptr};
    start.positionFt[2] = -5000;
    start.velocityFps[0] = 400;
    acAIRCRAFT pilot(start);
    pilot.acUpdate(0.12, -1, nullptr);
    EXPECT_EQ(pilot.GetX(), 0.0);
    EXPECT_EQ(pilot.GetClock(), 0.0);
    // The arming call still opens and closes the outer region, but no acUpdateFM step appears
    // inside it.
    EXPECT_EQ(host.profile,
              (std::vector<std::string>{"+acAIRCRAFT::acUpdate()", "-acAIRCRAFT::acUpdate()"}));

    host.profile.clear();
    pilot.acUpdate(0.12, -1, nullptr);  // two steps, 0.02 owed
    EXPECT_NEAR(pilot.GetX(), 2 * 0.05 * 400, 1.0);
    EXPECT_EQ(std::count(host.profile.begin(), host.profile.end(), "+acAIRCRAFT::acUpdateFM()"), 2);
    const double afterTwo = pilot.GetX();
    pilot.acUpdate(0.03, -1, nullptr);  // 0.05 now owed: one step
    EXPECT_NEAR(pilot.GetX() - afterTwo, 0.05 * 400, 1.0);
}

TEST(AircraftControllerTest, HostileFrameTimesNeitherStallNorCorruptThePose) {
    Rig rig({0, 0, -5000}, 0, 400);
    // The three calls cover a frame time that is no number, one that runs backwards and one that
    // would owe about 2e301 steps. Getting past the last call at all is part of the check.
    rig.pilot->acUpdate(std::nan(""), -1, nullptr);
    rig.pilot->acUpdate(-3, -1, nullptr);
    rig.pilot->acUpdate(1e300, -1, nullptr);  // bounded number of steps
    EXPECT_TRUE(std::isfinite(rig.pilot->GetX()));
    EXPECT_TRUE(std::isfinite(rig.pilot->GetZ()));
}

TEST(AircraftControllerTest, WithoutOrdersItCirclesAtTenThousandFeetAndFourHundredFortyFps) {
    Rig rig({0, 0, -10000}, 0, 440);
    rig.Fly(60);  // settle
    double low = 1e9, high = -1e9, slow = 1e9, fast = -1e9;
    bool alwaysIdle = true;
    // Sampling starts after the settling minute, so the limits below judge the steady circle and
    // not the way into it.
    rig.Fly(120, [&] {
        low = std::min(low, rig.Altitude());
        high = std::max(high, rig.Altitude());
        slow = std::min(slow, rig.pilot->GetAirspeed());
        fast = std::max(fast, rig.pilot->GetAirspeed());
        alwaysIdle = alwaysIdle && rig.pilot->IsIdle();
    });
    EXPECT_GT(low, 9800);
    EXPECT_LT(high, 10200);
    // The default thrust cannot quite make 440 in level flight: it flies flat out.
    EXPECT_GT(slow, 370);
    EXPECT_LT(fast, 460);
    EXPECT_NEAR(rig.pilot->GetRoll(), 30 * kDeg, 3 * kDeg);
    EXPECT_TRUE(alwaysIdle);
}

TEST(AircraftControllerTest, HuntingWithNothingFoundFliesTheIdleCircleNotTheLastControls) {
    // Nose down at 3000 feet, no enemy anywhere: the controls the hunt inherits would dive it
    // into the ground.
    for (const int32_t code : {kAcSearchAndDestroyAir, kAcSearchAndDestroyGround}) {
        SCOPED_TRACE(code);
        // At 400 feet per second and 30 degrees down the aircraft loses about 200 feet a second,
        // so an uncorrected dive would hit the ground after some 15 of the 90 seconds.
        Rig rig({0, 0, -3000}, 0, 400, -30);
        rig.Push(code, {});
        double lowest = 1e9;
        bool everIdle = false;
        rig.Fly(90, [&] {
            lowest = std::min(lowest, rig.Altitude());
            everIdle = everIdle || rig.pilot->IsIdle();
        });
        EXPECT_EQ(rig.pilot->GetCommandCode(), code) << "a hunt never ends by itself";
        EXPECT_GT(lowest, 1500);
        EXPECT_GT(rig.Altitude(), 6000) << "climbing to the circle's height";
        EXPECT_NEAR(rig.pilot->GetRoll(), 30 * kDeg, 5 * kDeg);
        EXPECT_FALSE(everIdle) << "hunting is not idling";
    }
}

TEST(AircraftControllerTest, TakeoffStaysOnTheGroundUntilFlyingAndClimbsOutOnItsHeading) {
    // Standing still with the wheels on the ground: 5 feet is the default gear height.
    Rig rig({0, 0, -5}, 0, 0);
    rig.host.groundFt = 0;
    std::vector<uint8_t> heading;
    Put(&heading, 0, 90.0);
    rig.Push(kAcTakeoff, heading);
    double lowest = 1e9, maxBank = 0;
    double seconds = 0;
    rig.Fly(120, [&] {
        // Once the command has ended the aircraft goes over to its idle circle, whose 30-degree
        // bank would break the limit on maxBank, so sampling stops here.
        if (rig.pilot->GetCommandCode() != kAcTakeoff) return;
        seconds += 0.05;
        lowest = std::min(lowest, rig.Altitude());
        maxBank = std::max(maxBank, std::fabs(rig.pilot->GetRoll()));
    });
    EXPECT_EQ(rig.pilot->GetCommandCode(), -1) << "still taking off after 120 s";
    EXPECT_GT(seconds, 5.0);
    EXPECT_GE(lowest, 5.0 - 1e-6) << "sank below the gear height";
    EXPECT_LE(maxBank, 21 * kDeg);  // the bank hold settles on its 20 degrees from above
    EXPECT_GT(rig.pilot->GetHeading(), 5 * kDeg) << "turning towards +y";
    EXPECT_GT(rig.pilot->GetEarthVelocity().y, 0);
}

TEST(AircraftControllerTest, WaypointRouteIsFlownPointByPoint) {
    Rig rig({0, 0, -3000}, 0, 400);
    // Metres along the world axes: x is the AI frame's y, y the height, z the AI frame's x.
    const std::vector<sDVector3> points = {{0, 1000, 6000}, {6000, 1200, 6000}, {6000, 1000, 0}};
    // Commands form a stack and the last one pushed is flown first, so the route goes on in
    // reverse.
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        rig.Push(kAcGoToWaypoint, Waypoint(it->x, it->y, it->z, 300, 45));
    size_t next = 0;
    int32_t depth = 3;
    double lowest = 1e9;
    std::vector<double> missBy;
    rig.Fly(300, [&] {
        lowest = std::min(lowest, rig.Altitude());
        uint8_t* image = nullptr;
        const uint32_t size = rig.pilot->SaveCommands(&image);
        cAIController::FreeCommandBuffer(image);
        // The number of waypoints left is worked out from the saved image, where each takes a
        // record header and 44 bytes. An empty stack saves nothing and counts as 0.
        const int32_t now = size == 0 ? 0 : int32_t(size / (kAIRecordHeaderBytes + 44));
        // A drop in the count means a waypoint was just reached, so the horizontal distance to it
        // at this moment is the miss.
        if (now < depth && next < points.size()) {
            const sDVector3 p = MetresToFeet(points[next].x, points[next].y, points[next].z);
            missBy.push_back(std::hypot(p.x - rig.pilot->GetX(), p.y - rig.pilot->GetY()));
            ++next;
            depth = now;
        }
    });
    ASSERT_EQ(missBy.size(), 3u) << "route not finished in 300 s";
    for (double miss : missBy) EXPECT_LT(miss, 300.0);
    EXPECT_GT(lowest, 2500);
}

// The holds are called directly and no time is flown, so the heading stays 0 and only the
// commanded values change. A thousand calls press the throttle against each end, where it must
// stop at exactly 1 and 0.
TEST(AircraftControllerTest, HoldsWrapTheHeadingErrorAndKeepTheThrottleInRange) {
    Rig rig({0, 0, -5000}, 0, 400);
    rig.pilot->HeadingHold(190 * kDeg, 45 * kDeg);  // flown as -170 degrees: a left bank
    EXPECT_LT(rig.pilot->GetRollCommand(), 0);
    rig.pilot->HeadingHold(170 * kDeg, 45 * kDeg);
    EXPECT_GT(rig.pilot->GetRollCommand(), 0);
    for (int i = 0; i < 1000; ++i) rig.pilot->SpeedHold(1e6);
    EXPECT_EQ(rig.pilot->GetThrottle(), 1.0);
    for (int i = 0; i < 1000; ++i) rig.pilot->SpeedHold(-1e6);
    EXPECT_EQ(rig.pilot->GetThrottle(), 0.0);
}

// Damage clears cyBeta in the pilot's own performance values, and healing does not bring it back.
// The rest of the flight after a repair must therefore do without it.
TEST(AircraftControllerTest, BadlyHitAircraftLosesLiftAndRollsAndKeepsNoSideForceWhenRepaired) {
    Rig rig({0, 0, -10000}, 0, 440);
    rig.aircraft.states = kOccHealthMid;
    rig.Fly(1);
    EXPECT_NEAR(rig.pilot->GetBodyRates().x, rig.pilot->GetPerformance().maxRollRate, 1e-9);
    EXPECT_EQ(rig.pilot->GetPerformance().cyBeta, 0.0);
    EXPECT_GT(rig.pilot->GetEarthVelocity().z, 0) << "falling";
    rig.aircraft.states = kOccHealthHigh;
    rig.Fly(1);
    EXPECT_EQ(rig.pilot->GetPerformance().cyBeta, 0.0);
}

TEST(AircraftControllerTest, MirrorStepCopiesTheOccupantAndAssumesNoAcceleration) {
    Rig rig({0, 0, -5000}, 0, 400);
    rig.aircraft.lastSeen = {312115, 624230, 936345};  // 1000, 2000, 3000 feet
    rig.aircraft.velocity = {0, 0, 312115};            // 1000 fps ahead
    // A full turn is 65536 and the aspect turns the opposite way to the heading, so -16384 reads
    // as +90 degrees. The occupant's velocity lies along its own axes, which is why 1000 ahead
    // comes out as earth velocity along y.
    rig.aircraft.lastSeenRotation = {0, -16384, 0};    // heading a quarter turn
    rig.pilot->acUpdate(0.2, kPilotModeMirror, nullptr);
    EXPECT_NEAR(rig.pilot->GetX(), 3000, 0.01);
    EXPECT_NEAR(rig.pilot->GetY(), 1000, 0.01);
    EXPECT_NEAR(rig.pilot->GetZ(), -2000, 0.01);
    EXPECT_NEAR(rig.pilot->GetHeading(), kAIPi / 2, 1e-4);
    EXPECT_NEAR(rig.pilot->GetAirspeed(), 1000, 0.01);
    // Speed jumps from 400 to 1000 in this one call, yet no acceleration may be derived from the
    // jump.
    EXPECT_EQ(rig.pilot->GetBodyAcceleration().x, 0.0);
    EXPECT_NEAR(rig.pilot->GetEarthVelocity().y, 1000, 0.1);
}

TEST(AircraftControllerTest, MirrorFollowsTheOccupantAtEveryCallNotOnlyWhenAStepIsOwed) {
    // A player's aircraft is mirrored whenever an AI pilot asks for its controller, with that
    // aircraft's frame time: at 100 frames a second a step is owed only every fifth call.
    Rig rig({0, 0, -5000}, 0, 400);
    rig.aircraft.velocity = {0, 0, 312115};  // 1000 fps ahead
    for (int call = 1; call <= 10; ++call) {
        SCOPED_TRACE(call);
        // The jump is far more than the velocity explains: 0.01 seconds at 1000 feet per second is
        // 10 feet. A pose carried forward instead of copied would miss by 990.
        rig.aircraft.lastSeen = {0, 0, 312115 * call};  // it flew 1000 feet since the last call
        rig.pilot->acUpdate(0.01, kPilotModeMirror, nullptr);
        EXPECT_NEAR(rig.pilot->GetX(), 1000.0 * call, 0.01);
        EXPECT_NEAR(rig.pilot->GetAirspeed(), 1000, 0.01);
    }
}

TEST(AircraftControllerTest, PerformanceFileGivesItsValuesAndShortFilesKeepTheDefaults) {
    cTempDir dir;
    // Two doubles and part of a third.
    std::string bytes(19, '\0');
    // These fill 16 of the 19 bytes. The three bytes left over are too few for a double and must
    // leave cd0 at its default.
    const double values[2] = {100.0, 0.1};
    std::memcpy(bytes.data(), values, sizeof values);
    // The start block keeps a bare pointer into this string, so the string has to outlive the
    // constructor call.
    const std::string path = dir.Write("short.afm", bytes).string();
    cPilotedAircraft aircraft;
    sAircraftPilotStart start;
    start.links = {&aircraft, nullptr, nullptr, nullptr};
    start.performanceFile = path.c_str();
    acAIRCRAFT pilot(start);
    EXPECT_EQ(pilot.GetPerformance().mass, 100.0);
    EXPECT_EQ(pilot.GetPerformance().cl0, 0.1);
    EXPECT_EQ(pilot.GetPerformance().cd0, 0.03);
    EXPECT_EQ(pilot.GetPerformance().gearHeight, 5.0);
    // A file that cannot be opened is no error: the pilot is built with the defaults throughout.
    start.performanceFile = "/no/such/file";
    acAIRCRAFT missing(start);
    EXPECT_EQ(missing.GetPerformance().mass, 85.4);
}

}  // namespace
