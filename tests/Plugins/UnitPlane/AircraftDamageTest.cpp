// Crash bookings, damage points, restart, the gear state and the engine sounds.
#include <gtest/gtest.h>

#include "Plugins/UnitCore/DamagePoint.h"
#include "Plugins/UnitCore/Sound.h"
#include "tests/Plugins/UnitPlane/UnitPlaneFakes.h"

namespace {

int32_t Booked(cAircraftOccupant& aircraft, uint32_t player, int column) {
    if (!aircraft.mTallies) return 0;
    void* found = aircraft.mTallies->Find(player);
    return found && found != ContainerEnd() ? static_cast<sOccupantTally*>(found)->stats[0][column]
                                            : 0;
}

constexpr int kOverall = 14, kDeaths = 20, kCrashes = 21;

}  // namespace

class AircraftDamageTest : public AircraftTest {
  protected:
    tAircraft ReadyAircraft(sVector at = {1000, 0, 1000}) {
        auto aircraft = MakeAircraft(at);
        aircraft->ChangeFlightModel(nullptr);
        aircraft->mFrameSeconds = host.frameS;
        return aircraft;
    }
};

TEST_F(AircraftDamageTest, ACrashIsBookedOnlyAboveTwoThirdsHealth) {
    const struct {
        int32_t hitPoints;
        int32_t crashes, overall;
    } kCases[] = {{70, 1, -60}, {60, 0, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.hitPoints);
        auto aircraft = ReadyAircraft();
        aircraft->mHitPoints = c.hitPoints;
        aircraft->mStates |= kOccHitGround;
        aircraft->Hit(aircraft.get(), 0, 0, nullptr, 1);
        aircraft->Hit(aircraft.get(), 0, 0, nullptr, 1);  // booked once
        EXPECT_EQ(Booked(*aircraft, 1, kCrashes), c.crashes);
        EXPECT_EQ(Booked(*aircraft, 1, kOverall), c.overall);
        EXPECT_EQ(aircraft->mHitPoints, 0);
        EXPECT_TRUE(aircraft->GetState(kOccDamaged));
    }
}

// Into the sea: the water touched on the way in takes the hit points to 1 before the crash is
// told, yet the crash is booked as one into a hill is, on what the aircraft had; an aircraft
// already badly damaged still is not, and neither is one that left the water meanwhile.
TEST_F(AircraftDamageTest, ACrashIntoTheSeaIsBookedAsOneIntoTheGround) {
    const struct {
        const char* why;
        int32_t hitPoints;
        bool leftTheWater;
        int32_t crashes;
    } kCases[] = {{"whole", 100, false, 1},
                  {"badly damaged", 60, false, 0},
                  {"touched the water, then flew on", 100, true, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        auto aircraft = ReadyAircraft();
        aircraft->mHitPoints = c.hitPoints;
        map.tileKind = 2;
        aircraft->mState->wheelContact[0] = 1;
        aircraft->GroundContact();
        ASSERT_EQ(aircraft->mHitPoints, 1);
        if (c.leftTheWater) {
            aircraft->mState->wheelContact[0] = 0;
            aircraft->GroundContact();
        }
        aircraft->mStates |= kOccHitGround | kOccOnWater;
        aircraft->Hit(aircraft.get(), 0, 0, nullptr, 1);
        EXPECT_EQ(Booked(*aircraft, 1, kCrashes), c.crashes);
        EXPECT_EQ(aircraft->mHitPoints, 0);
    }
}

TEST_F(AircraftDamageTest, DamagePointsLowerTheirPartsHealth) {
    auto aircraft = ReadyAircraft();
    const struct {
        const char* name;
        int32_t left, max;
        int health;
        float expected;
    } kCases[] = {
        {"ENG1", 30, 100, kHealthEngine1, 0.3f}, {"eng2", -5, 100, kHealthEngine1 + 1, 0.0f},
        {"RUDR", 0, 50, kHealthRudder, 0.0f},    {"LAIL", 40, 80, kHealthAilerons, 0.5f},
        {"RAIL", 60, 80, kHealthAilerons, 0.5f},  // the smaller of the two stays
        {"LELE", 10, 0, kHealthElevator, 0.0f},   // no maximum: ratio 0
        {"RFLA", 25, 100, kHealthFlaps, 0.25f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        cDamagePoint point;
        std::snprintf(point.mName, sizeof point.mName, "%s", c.name);
        point.mRemainingHitPoints = c.left;
        point.mHitPoints = c.max;
        aircraft->CheckDamagePoint(&point);
        EXPECT_FLOAT_EQ(aircraft->mHealth[c.health], c.expected);
    }
    EXPECT_TRUE(aircraft->mEngineSmokeStarted[0]);
    EXPECT_EQ(aircraft->mDamageClocks[kClockEngine1], 500);
    EXPECT_EQ(aircraft->mDamageClocks[15 + kClockRudder], 500);
    EXPECT_EQ(aircraft->mDamageClocks[kClockRudder], 0);  // destroyed clears damaged
    cDamagePoint other;
    std::snprintf(other.mName, sizeof other.mName, "GRLT");
    aircraft->CheckDamagePoint(&other);  // changes nothing
    EXPECT_FLOAT_EQ(aircraft->mHealth[kHealthGear], 1.0f);
}

TEST_F(AircraftDamageTest, RestartOnTheRunwayBooksOnlyABadlyDamagedAircraft) {
    const struct {
        int32_t tile, hitPoints;
        int32_t deaths, overall, hitPointsAfter;
    } kCases[] = {
        {3, 30, -1, 140, 100},  // rejuvenated, DEATHS - 1, point value + 100
        {3, 50, 0, 0, 100},     // rejuvenated, nothing booked
        {1, 30, 0, 0, 30},      // only raised
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tile * 1000 + c.hitPoints);
        map.tileKind = c.tile;
        auto aircraft = ReadyAircraft();
        aircraft->mHitPoints = c.hitPoints;
        aircraft->HandleKey(82);  // R without Ctrl: nothing
        EXPECT_EQ(aircraft->mRestartClock, 0u);
        host.keysDown = {162};
        aircraft->HandleKey(82);
        host.keysDown.clear();
        ASSERT_NE(aircraft->mRestartClock, 0u);
        const int32_t height = aircraft->mLastSeenPosition.y;
        clock_advance_ms(10001);
        aircraft->RestartTimer();
        EXPECT_EQ(aircraft->mLastSeenPosition.y, height + 307200);
        EXPECT_EQ(aircraft->GetFlightModel(), nullptr);
        // The bookings went out with the hand-over of the tallies.
        int32_t deaths = 0, overall = 0;
        for (const sTallySent& sent : host.networker.tallies) {
            if (sent.column == kDeaths) deaths += sent.value;
            if (sent.column == kOverall) overall += sent.value;
        }
        host.networker.tallies.clear();
        EXPECT_EQ(deaths, c.deaths);
        EXPECT_EQ(overall, c.overall);
        EXPECT_EQ(aircraft->mHitPoints, c.hitPointsAfter);
    }
}

TEST_F(AircraftDamageTest, GearStateFollowsTheModelsGear) {
    models.model.retractable = false;
    auto fixed = ReadyAircraft();
    fixed->mStates &= ~kOccGearDown;
    fixed->GearState();
    EXPECT_TRUE(fixed->GetState(kOccGearDown));
    EXPECT_FLOAT_EQ(fixed->mLastGearPosition, 1.0f);

    models.model.retractable = true;
    auto aircraft = ReadyAircraft();
    aircraft->GearState();
    EXPECT_TRUE(aircraft->GetState(kOccGearDown));
    aircraft->mState->gearExtension[0] = 0.5f;  // going up
    aircraft->GearState();
    EXPECT_FALSE(aircraft->GetState(kOccGearDown));
    aircraft->mState->gearExtension[0] = 0.0f;
    aircraft->GearState();
    aircraft->mState->gearExtension[0] = 0.1f;  // going down again
    aircraft->GearState();
    EXPECT_TRUE(aircraft->GetState(kOccGearDown));

    // Without a model the bit tells whether the aircraft is near its ground.
    aircraft->SetFlightModel(nullptr);
    aircraft->mGroundHeight = 0;
    aircraft->mLastSeenPosition.y = 10000;
    aircraft->GearState();
    EXPECT_FALSE(aircraft->GetState(kOccGearDown));
}

TEST_F(AircraftDamageTest, EngineSoundsRunThroughTheirStates) {
    auto aircraft = ReadyAircraft();
    host.instancePlaying = true;
    aircraft->mControls->engineSwitch[0] = 4;
    aircraft->EngineSounds();
    EXPECT_EQ(aircraft->mEngineSoundState[0], kEngineStarting);
    EXPECT_TRUE(aircraft->mEngineStarting);
    host.instancePlaying = false;  // the starting sound has finished
    aircraft->EngineSounds();
    EXPECT_EQ(aircraft->mEngineSoundState[0], kEngineRunning);
    aircraft->mControls->engineSwitch[0] = 0;
    host.instancePlaying = true;
    aircraft->EngineSounds();
    EXPECT_EQ(aircraft->mEngineSoundState[0], kEngineStopping);
    host.instancePlaying = false;
    aircraft->EngineSounds();
    EXPECT_EQ(aircraft->mEngineSoundState[0], kEngineOff);
}

// The running loop is pitched each frame from the type's base frequency and the RPM (base x
// (RPM / rated - idle / rated + 1)); a pitch built on the frame before would climb away.
TEST_F(AircraftDamageTest, TheRunningEnginesPitchFollowsItsRpm) {
    auto aircraft = ReadyAircraft();
    aircraft->mControls->engineSwitch[0] = 4;
    aircraft->mAirframe->ratedRpm = 3000.0f;
    aircraft->mAirframe->idleRpm = 600.0f;
    aircraft->mEngineSoundState[0] = kEngineRunning;
    for (const float rpm : {600.0f, 1800.0f, 1800.0f, 3000.0f, 600.0f}) {
        aircraft->mState->engineRpm[0] = rpm;
        aircraft->EngineSounds();
    }
    // The first frame starts the loop; each later one sets its pitch.
    EXPECT_EQ(host.frequencies, (std::vector<int32_t>{15435, 15435, 19845, 11025}));
    EXPECT_EQ(aircraft->mAircraftSounds[1]->GetHz(), 11025.0f);
}

// A type naming no engine sounds gets the defaults. A looping starting sound would never
// finish, so the engine would never reach its running sound; a looping stopping sound would
// never let it fall silent.
TEST_F(AircraftDamageTest, DefaultEngineSoundsLoopOnlyWhileRunning) {
    auto aircraft = ReadyAircraft();
    for (int engine = 0; engine < 4; ++engine) {
        SCOPED_TRACE(engine);
        cSound* const* sounds = &aircraft->mAircraftSounds[3 * engine];
        ASSERT_TRUE(sounds[0] && sounds[1] && sounds[2]);
        EXPECT_STREQ(sounds[0]->mWaveFile, "NINSTRT1.S3D");
        EXPECT_EQ(sounds[0]->mLoop, 0);
        EXPECT_STREQ(sounds[1]->mWaveFile, "NINIDLE1.S3D");
        EXPECT_EQ(sounds[1]->mLoop, 1);
        EXPECT_STREQ(sounds[2]->mWaveFile, "NINOFF1.S3D");
        EXPECT_EQ(sounds[2]->mLoop, 0);
    }
}

TEST_F(AircraftDamageTest, TriggerAndGroupRelease) {
    auto aircraft = ReadyAircraft();
    aircraft->mStates |= kOccFiring;
    aircraft->FlightModelStep();  // fetches the inputs
    aircraft->Trigger();
    EXPECT_FALSE(aircraft->GetState(kOccFiring));  // trigger not pressed, no weapons

    // Without groups: A and F12 do nothing; Z still marks the change.
    aircraft->mWeaponChanged = false;
    aircraft->HandleKey('A');
    EXPECT_FALSE(aircraft->mWeaponChanged);
    aircraft->mLastSeenPosition.y = 100000;
    aircraft->HandleKey('Z');
    EXPECT_TRUE(aircraft->mWeaponChanged);
}

// The player's next aircraft: spawned from the type's line when the player's aircraft crashes,
// kept out of play at the side's start while the wreck lasts, handed over (in the cockpit) when
// it dies, whether by the hard crash or by the destroy key on a wreck. An AI aircraft leaves
// nothing behind.
class AircraftReplacementTest : public AircraftTest {
  protected:
    // The local user holds the host's player occupant.
    class cUser : public cFakeLocalUser {
      public:
        explicit cUser(cPlaneHost& host) : mHost(host) {}
        cIOccupant* GetPlayerOccupant() override { return mHost.player; }
        void SetPlayerOccupant(cIOccupant* occupant) override { mHost.player = occupant; }
        void HandOverOccupant(cIOccupant* occupant) override {
            if (mHost.player == occupant) mHost.player = nullptr;
        }
        cPlaneHost& mHost;
    };
    class cStartsMap : public cTestMap {
      public:
        int32_t GetRouteLength(const char* route) override {
            return route && std::string(route) == "ALLIED" ? 1 : 0;
        }
        sRoutePoint* GetRoutePoint(const char* route, int32_t index) override {
            return GetRouteLength(route) > index ? &start : nullptr;
        }
        sRoutePoint start{{51200, 40960, 61440}, {0, 16380, 0}};
    };

    AircraftReplacementTest() {
        host.localUser = &user;
        host.map = &starts;
        starts.factories["AIRCRAFT"] = &factory;
        lines = TypeLines();
        lines.Spawn(
            {.name = "REPLACEMENT", .factory = "AIRCRAFT", .type = "P51D", .onGround = true});
        next = MakeAircraft({0, 0, 0}, false);
        next->mNetID = 20000;
        host.world.toCreate = next.get();
        host.world.occupants[next->mNetID] = next.get();
    }
    // The wreck's frame: its death settled by the occupant's update.
    void Frame(cAircraftOccupant& aircraft) {
        aircraft.mFrameSeconds = host.frameS;
        aircraft.Update();
    }

    cUser user{host};
    cStartsMap starts;
    cFakeOccupantFactory factory;
    cOccWriter lines;
    tAircraft next;
};

TEST_F(AircraftReplacementTest, AHardCrashParksTheNextAircraftUntilTheWreckDies) {
    auto wreck = MakeAircraft({102400, 40960, 102400}, true, &lines);
    wreck->mStates |= kOccHardCrash | kOccHitGround;
    wreck->mHitPoints = 0;
    Frame(*wreck);
    ASSERT_EQ(host.world.created.size(), 1u);
    EXPECT_EQ(host.world.created[0].type, "P51D");
    EXPECT_EQ(host.player, wreck.get()) << "the wreck is the player's while it burns";
    EXPECT_TRUE(next->GetStates() & kOccOutOfPlay);
    EXPECT_EQ(next->GetPosition()->x, 51200);
    EXPECT_EQ(next->GetLastSeenPosition()->z, 61440);
    EXPECT_EQ(next->GetRotation()->heading, 16380);

    wreck->mStates |= kOccDead;
    Frame(*wreck);
    EXPECT_EQ(host.player, next.get());
    EXPECT_FALSE(next->GetStates() & kOccOutOfPlay);
    EXPECT_TRUE(next->GetFPP());
    EXPECT_EQ(host.world.created.size(), 1u) << "one replacement a wreck";
}

TEST_F(AircraftReplacementTest, TheDestroyKeyOnAWreckHandsOverAtOnce) {
    auto wreck = MakeAircraft({102400, 40960, 102400}, true, &lines);
    wreck->mHitPoints = 0;  // a crash landing: no hard crash, nothing spawned yet
    Frame(*wreck);
    EXPECT_TRUE(host.world.created.empty());
    host.keysDown = {162};
    wreck->HandleKey('R');
    Frame(*wreck);
    ASSERT_EQ(host.world.created.size(), 1u);
    EXPECT_EQ(host.player, next.get());
    EXPECT_FALSE(next->GetStates() & kOccOutOfPlay);
}

TEST_F(AircraftReplacementTest, AnAIAircraftLeavesNothingBehind) {
    auto ai = MakeAircraft({102400, 40960, 102400}, false, &lines);
    ai->mStates |= kOccHardCrash | kOccHitGround | kOccDead;
    ai->mHitPoints = 0;
    Frame(*ai);
    EXPECT_TRUE(host.world.created.empty());
    EXPECT_EQ(host.player, nullptr);
}
