// The aircraft among the others: update paths, callsigns, collisions, targets, the view hat,
// weapon groups, doors, parts, ejection and the hand-over to a replacement.
#include <cmath>

#include <gtest/gtest.h>

#include "Include/cIGameHelper.h"
#include "Include/cILocalUser.h"
#include "Include/cIOccupantFactory.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/DamagePoint.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitPlane/AircraftTables.h"
#include "Tools/DataKit/AircraftTypes.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/Plugins/UnitPlane/UnitPlaneFakes.h"

namespace {

// Remembers what the aircraft sets and returns it on the next read, so one view change can build
// on the one before, and a test can put the angles back to zero between steps.
class cViewHelper : public cRecordingGameHelper {
  public:
    sAspect GetViewAngles() override { return angles; }
    void SetViewAngles(const sAspect* a) override { angles = *a; }
    void SetFollowedOccupant(uint32_t netId) override { followed = netId; }
    sAspect angles = {0, 0, 0};
    uint32_t followed = 0;
};

// Keeps the two ways an aircraft talks to the local user apart: a new occupant to play lands in
// given, the end of the old one in handedOver. Both pointers are borrowed, so they are good just
// as long as the test's own occupants live.
class cRecordingUser : public cFakeLocalUser {
  public:
    void SetPlayerOccupant(cIOccupant* occupant) override { given = occupant; }
    void HandOverOccupant(cIOccupant* occupant) override { handedOver = occupant; }
    cIOccupant* given = nullptr;
    cIOccupant* handedOver = nullptr;
};

// An occupant factory of a given family name, as the pilot's plug-in would be.
class cNamedFactory : public cTestFactory {
  public:
    cNamedFactory(cISimHost* host, const std::string& folder)
        : cTestFactory(host, folder, "PERSON") {}
    // The ids in the list are the interfaces this factory admits to. There is no projectile id
    // here, which keeps it distinct from cProjectileFactory further down.
    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_OccupantFactory, IID_Plugin});
    }
};

}  // namespace

// Fixture for the paths an aircraft takes through its surroundings. It puts a recording view
// helper and a recording user in place of the base fixture's fakes, so the tests can see where the
// camera and the player were sent.
class AircraftPathsTest : public AircraftTest {
  protected:
    // The fakes go in before a test body can make an aircraft, so whatever the aircraft asks of
    // the helper or the user reaches the recording objects.
    AircraftPathsTest() {
        game.helper = &viewHelper;
        host.localUser = &user;
    }
    // Gives an aircraft with a flight model, so that mState, mControls and mAirframe can be set
    // directly. The frame length is copied from the host because many tests call a single step
    // without going through Update first.
    tAircraft ReadyAircraft(sVector at = {1000, 0, 1000}) {
        auto aircraft = MakeAircraft(at);
        aircraft->ChangeFlightModel(nullptr);
        aircraft->mFrameSeconds = host.frameS;
        return aircraft;
    }
    cViewHelper viewHelper;
    cRecordingUser user;
};

TEST_F(AircraftPathsTest, EachUpdatePathForOwnerPlayerAndCopy) {
    auto player = ReadyAircraft();
    auto ai = MakeAircraft({5000, 102400, 5000}, false);
    auto copy = MakeAircraft({9000, 102400, 9000}, false);
    // A user id other than the local user's is what sends Update down the path of another
    // machine's aircraft, where no pilot is made.
    copy->mUserID = 99;
    for (cAircraftOccupant* a : {player.get(), ai.get(), copy.get()}) a->Update();
    EXPECT_NE(player->GetFlightModel(), nullptr);
    EXPECT_EQ(player->Pilot(), nullptr);
    ASSERT_NE(ai->Pilot(), nullptr);  // the AI path made the pilot
    EXPECT_EQ(copy->Pilot(), nullptr);

    // Another machine's aircraft with a callsign is marked for the overlay, once however often
    // it is drawn.
    copy->SetCallsign("RED 1");
    // Two updates in a row check that the second one finds the existing marker instead of adding
    // another. RemoveMarkerList then has to bring the count back to zero.
    copy->Update();
    copy->Update();
    EXPECT_EQ(MarkerListSize(), 1);
    copy->RemoveMarkerList();
    EXPECT_EQ(MarkerListSize(), 0);

    // Out of play: nothing happens, not even the callsign clock.
    auto out = MakeAircraft({1, 1, 1}, false);
    // The flag is set before the first Update, so a clock still at 0 proves that Update returned
    // before reaching the callsign work.
    out->mStates |= kOccOutOfPlay;
    out->Update();
    EXPECT_EQ(out->mCallsignClock, 0);
    EXPECT_EQ(out->Pilot(), nullptr);
}

// The default data's aircraft types as written: a type that names its own orders hands them to a
// computer-flown aircraft, which flies them (the Axis fighter's patrol comes in from the hills
// towards the airfield); the file is found, so nothing is reported.
TEST_F(AircraftPathsTest, ADefaultTypesOwnOrdersAreFoundAndFlown) {
    // The pilot maker is shared by the whole program, so the recording pilot is put back at the
    // end. Without that, later tests would get the real pilot.
    SetAircraftPilotMaker(nullptr);  // the AI library's pilot
    // The plug-ins' folders are named from the working folder, as the program runs in its tree.
    const std::filesystem::path working = std::filesystem::current_path();
    // The working folder belongs to the process, not to the test. It is saved above and restored
    // at the end because the relative UnitPlane paths below resolve against it.
    std::filesystem::current_path(mTemp.Path());
    for (const sAircraftTypeFiles& files : DefaultAircraftTypes()) {
        SCOPED_TRACE(files.typeName);
        ASSERT_TRUE(SaveAircraftType(files, "UnitPlane"));
        // The factory goes into the fixture's list rather than a local, so it outlives the
        // aircraft that uses its type data.
        factories.push_back(
            std::make_unique<cTestFactory>(&host, "UnitPlane\\" + files.typeName, "AIRCRAFT"));
        cOccupantData* type = factories.back()->GetOccupantData(files.typeName.c_str());
        ASSERT_NE(type, nullptr);
        type->ReadResource();
        // Facing away from the patrol's first way point, east of it and as high.
        const double fieldWu = kTerrainKitFieldM * 1024.0;
        // Positions are in world units of 1024 to the metre. The start lies 6000 m beyond the
        // field on both axes and the point measured against lies 3000 m beyond it, so the flight
        // begins about 4243 m away.
        const sVector start = {int32_t(fieldWu + 6000 * 1024), 1500 * 1024,
                               int32_t(fieldWu + 6000 * 1024)};
        tAircraft ai(new cAircraftOccupant(&host, type, &record),
                     [](cAircraftOccupant* a) { delete a; });
        ai->mNetID = 70;
        // Both ids are the local user's, which makes this machine the owner of the aircraft and so
        // the one that has to fly it.
        ai->mUserID = ai->mLocalUserID = host.localUserId;
        ai->mCreated = true;
        ai->mPosition = ai->mLastSeenPosition = start;
        const bool ordered = type->mMissionFile[0] != '\0';
        // Distance over the ground in metres; height is left out, so climbing or sinking does not
        // count as progress.
        auto distanceM = [&] {
            const double dx = ai->mLastSeenPosition.x / 1024.0 - (kTerrainKitFieldM + 3000.0);
            const double dz = ai->mLastSeenPosition.z / 1024.0 - (kTerrainKitFieldM + 3000.0);
            return std::sqrt(dx * dx + dz * dz);
        };
        const double before = distanceM();
        ai->mFrameSeconds = 0.05f;
        // 1200 steps of 0.05 s make one minute of flight. Calling UpdateAsAI directly keeps the
        // run on simulated time, independent of the clock.
        for (int frame = 0; frame < 60 * 20; ++frame) ai->UpdateAsAI();
        ASSERT_NE(ai->Pilot(), nullptr);
        // Pins one type that must have orders. Otherwise a reader that lost the mission name would
        // make the loop skip the flight checks for this type and still pass.
        if (files.typeName == "ZELT") {
            EXPECT_TRUE(ordered);
        }
        // A type without orders still had to get a pilot above, but it has no way point to
        // approach.
        if (!ordered) continue;
        // From about 4243 m the aircraft has to get inside about 2243 m, which takes an average
        // closing speed of at least 33 m/s over the minute.
        EXPECT_LT(distanceM(), before - 2000.0);
        for (const std::string& report : host.mDataFileReports)
            EXPECT_EQ(report.find(".MIS"), std::string::npos) << report;
    }
    SetAircraftPilotMaker(cRecordingPilot::Make);
    std::filesystem::current_path(working);
}

TEST_F(AircraftPathsTest, ThePlayersCallsignIsRefreshedEvery45Seconds) {
    auto aircraft = ReadyAircraft();
    // The name the refresh should fetch is registered under the local user's id. The aircraft
    // starts with a different one, so a change can come from the refresh alone.
    planeFrontEnd.AddPlayer(host.localUserId, "Ace", 7);
    aircraft->SetCallsign("OLD");
    aircraft->Update();
    EXPECT_STREQ(aircraft->GetCallsign(), "OLD");
    // The first Update starts the interval. At 44 s the old name must still stand, and the next 2
    // s bring the total to 46 s, just past the limit.
    clock_advance_ms(44000);
    aircraft->Update();
    EXPECT_STREQ(aircraft->GetCallsign(), "OLD");
    clock_advance_ms(2000);
    aircraft->Update();
    EXPECT_STREQ(aircraft->GetCallsign(), "Ace");

    // Another machine's aircraft never refreshes.
    auto copy = MakeAircraft({5000, 102400, 5000}, false);
    copy->mUserID = 99;
    copy->SetCallsign("THEIRS");
    copy->Update();
    clock_advance_ms(50000);
    copy->Update();
    EXPECT_STREQ(copy->GetCallsign(), "THEIRS");
}

TEST_F(AircraftPathsTest, CrashSpeedFollowsTheGear) {
    // Descent is negative and in world units per second: -19000 is about 18.6 m/s and -21000 about
    // 20.5 m/s, either side of the 20 m/s limit. Likewise -3000 is about 2.9 m/s and -1000 about 1
    // m/s, either side of 2 m/s. Half-extended gear counts as not down.
    const struct {
        float gear;
        int32_t descentWu;
        bool collides;
    } kCases[] = {
        {1.0f, -19000, false},  // gear down: up to 20 m/s is a landing
        {1.0f, -21000, true},
        {0.5f, -3000, true},  // gear moving or up: 2 m/s
        {0.0f, -1000, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.descentWu);
        auto aircraft = ReadyAircraft();
        aircraft->mState->gearExtension[0] = c.gear;
        aircraft->mCollisionTimer = 1.0f;
        aircraft->mPreviousWorldVelocity.y = c.descentWu;
        // The caller's crash speed is replaced by the aircraft's own.
        EXPECT_EQ(aircraft->CheckCollision(0.33f, true, false, 12288), c.collides);
    }
}

TEST_F(AircraftPathsTest, AWaterLandingCollapsesTheGear) {
    auto aircraft = ReadyAircraft();
    map.tileKind = 2;
    aircraft->mCollisionTimer = 1.0f;
    // About 29 m/s down, beyond even the limit for extended gear, so the collision does not depend
    // on which of the two crash speeds applies.
    aircraft->mPreviousWorldVelocity.y = -30000;
    EXPECT_TRUE(aircraft->CheckCollision(0.33f, true, false, 0));
    // The gear has to be up in three places at once: the model's extension, the lever that
    // commands it and the last position the aircraft remembers. If one kept its old value, the
    // gear could be driven or drawn as if it were still down.
    EXPECT_FLOAT_EQ(aircraft->mState->gearExtension[1], 0.0f);
    EXPECT_EQ(aircraft->mControls->gearLever[0], 0);
    EXPECT_FLOAT_EQ(aircraft->mLastGearPosition, 0.0f);
}

TEST_F(AircraftPathsTest, TargetsCycleAndWrap) {
    // The others are placed at this same height and x, so their distance from the aircraft is
    // simply their z.
    auto aircraft = ReadyAircraft({0, 1024000, 0});
    aircraft->mData->mObserverRange = 5000.0f;
    aircraft->HandleKey('K');
    EXPECT_EQ(aircraft->mTargetID, 0u);  // no candidates

    std::vector<std::unique_ptr<cTestOccupant>> others;
    cOccupantData* fighter = MakeType("FIGHTER", cOccWriter().Type("AIRCRAFT"));
    cOccupantData* hidden = MakeType("DECOY", cOccWriter().Type("AIRCRAFT").Type("NOTARGET"));
    // Number 33 is the nearest but its type carries NOTARGET, and 34 lies outside the 5000 m
    // range. If either filter failed, the sequence 31, 32, 31 below would come out differently.
    const struct {
        uint32_t id;
        int32_t metres;
        cOccupantData* type;
    } kPlaced[] = {
        {31, 1000, fighter}, {32, 2000, fighter}, {33, 500, hidden}, {34, 9000, fighter}};
    for (const auto& p : kPlaced) {
        others.push_back(std::make_unique<cTestOccupant>(&host, p.type, p.id));
        others.back()->mPosition = {0, 1024000, p.metres * 1024};
        // The world holds bare pointers for lookup by id and a separate list of nearby ids; the
        // occupants themselves belong to the vector above.
        host.world.occupants[p.id] = others.back().get();
        host.world.near.push_back(p.id);
    }
    aircraft->HandleKey('K');
    EXPECT_EQ(aircraft->mTargetID, 31u);
    // The target's own mTargeted flag must move together with mTargetID: it is set on the new
    // target and cleared on the one left behind.
    EXPECT_TRUE(others[0]->mTargeted);
    aircraft->HandleKey('K');
    EXPECT_EQ(aircraft->mTargetID, 32u);  // the next one farther out
    EXPECT_FALSE(others[0]->mTargeted);
    aircraft->HandleKey('K');
    EXPECT_EQ(aircraft->mTargetID, 31u);  // beyond the range: wraps to the nearest
    // The count of lists still out must be back at zero after the searches, including the ones
    // that wrapped or found nothing.
    EXPECT_EQ(host.world.listsOut, 0);
    host.keysDown = {162};
    aircraft->HandleKey('L');
    EXPECT_EQ(aircraft->mTargetID, 0u);
    EXPECT_FALSE(others[0]->mTargeted);
    host.keysDown.clear();

    // A target more than twice the range away is dropped.
    aircraft->HandleKey('K');
    // 11000 m is beyond twice the 5000 m range. The gap between picking at one range and dropping
    // at two keeps a target near the edge from flickering on and off.
    others[0]->mPosition.z = 11000 * 1024;
    aircraft->TargetRangeCheck();
    EXPECT_EQ(aircraft->mTargetID, 0u);
}

TEST_F(AircraftPathsTest, TheViewHatTurnsTheViewWithinItsLimits) {
    auto aircraft = ReadyAircraft();
    aircraft->mFPP = true;
    aircraft->FlightModelStep();  // fetches the inputs
    // A full second per step, so the turn is large enough to run into the view's limits in one
    // call.
    aircraft->mFrameSeconds = 1.0f;
    planeFrontEnd.inputs[6] = 0.0f;  // straight up
    aircraft->ViewHat();
    EXPECT_EQ(viewHelper.angles.pitch, 16380);
    planeFrontEnd.inputs[6] = 90.0f;
    aircraft->ViewHat();
    // The difference is 9100, so the hat at 90 gives a heading of -9100: a turn to that side
    // counts downwards.
    EXPECT_EQ(viewHelper.angles.heading, -(25480 - 16380));
    planeFrontEnd.inputs[6] = -1.0f;  // centred: nothing
    // The angles are cleared first, so any movement by a centred hat would show as a value other
    // than zero.
    viewHelper.angles = {};
    aircraft->ViewHat();
    EXPECT_EQ(viewHelper.angles.pitch, 0);
}

TEST_F(AircraftPathsTest, GroupSelectionSkipsEmptyGroupsAndShutBombBays) {
    auto aircraft = ReadyAircraft();
    // Builds a group with the given number of empty weapon points. The points carry no weapon,
    // since here the number of points is what decides whether a group counts as empty. The caller
    // takes over the group.
    auto withPoints = [](int32_t points) {
        auto* group = new cLoadout;
        for (int32_t i = 0; i < points; ++i) group->AddPoint(new cWeaponPoint);
        return group;
    };
    // In the second case group 1 has no points, so the step goes from 0 to 2. In the third, group
    // 4 has points but is passed over because the search gives up first. In the fourth, group 2 is
    // empty and the selection wraps from 1 to 0.
    const struct {
        std::vector<int32_t> points;
        int32_t from, expected;
    } kCases[] = {
        {{2, 4, 1}, 0, 1},       {{2, 0, 1}, 0, 2},
        {{2, 0, 0, 0, 3}, 0, 0},  // reached at a count above 3: back to the guns
        {{2, 1, 0}, 1, 0},       {{0, 0, 0}, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.points.size() * 10 + c.from);
        // The groups are deleted while the list can still find them; once the list is gone, the
        // pointers are lost. Find answers ContainerEnd for a place that holds nothing, and that
        // value must not be deleted.
        for (int32_t i = 0; aircraft->mLoadouts && i < aircraft->mLoadouts->GetSize(); ++i) {
            void* group = aircraft->mLoadouts->Find(i);
            if (group != ContainerEnd()) delete static_cast<cLoadout*>(group);
        }
        delete aircraft->mLoadouts;
        aircraft->mLoadouts = new cList;
        for (int32_t points : c.points) aircraft->mLoadouts->Append(withPoints(points));
        aircraft->mSelectedGroup = c.from;
        aircraft->SelectNextGroup();
        EXPECT_EQ(aircraft->mSelectedGroup, c.expected);
    }
}

TEST_F(AircraftPathsTest, DoorsRephaseTheirClockAndDiveBrakesDriveTheModel) {
    auto aircraft = ReadyAircraft();
    auto* doors = new cAnimShape(aircraft.get(), "DIVEBRAKES", &host);
    doors->mCycleTime = 4.0f;
    aircraft->mParts[kPartDiveBrakes] = doors;
    aircraft->mPartPositions[kPartDiveBrakes] = 0.5f;
    host.keysDown = {162};
    const uint32_t now = clock_ms();
    aircraft->HandleKey('Q');
    EXPECT_EQ(aircraft->mDiveBrakesDirection, -1);
    // With the brakes at 0.5 the clock is set back by (1 - 0.5 / 2) x 1000 = 750 ms. Backdating it
    // lets the reversed movement carry on from where the brakes stand, instead of starting again
    // from one end.
    EXPECT_EQ(aircraft->mDiveBrakesClock, now - uint32_t((1.0 - 0.5 / 2.0) * 1000.0));
    host.keysDown.clear();
    aircraft->UpdateGraphics(&aircraft->mLastSeenPosition);
    // The lever takes the position as a whole percentage, cut off rather than rounded. It is
    // compared with the position after the update, because UpdateGraphics may have moved the
    // brakes.
    EXPECT_EQ(aircraft->mControls->flapLever,
              int32_t(aircraft->mPartPositions[kPartDiveBrakes] * 100));
    // The slot is emptied before the shape is deleted, so the aircraft is not left with a pointer
    // to freed memory when it goes away.
    aircraft->mParts[kPartDiveBrakes] = nullptr;
    delete doors;
}

TEST_F(AircraftPathsTest, PartsFollowTheFlightState) {
    auto aircraft = ReadyAircraft();
    sFlightState& s = *aircraft->mState;
    s.flapAngleDeg = 25.0f;
    s.headingRad = 3.14159265f;
    s.engineRpm[0] = 2000.0f;
    s.totalFuel = 50.0f;
    s.gearExtension[2] = 0.25f;
    aircraft->mControls->aileron = 100;
    aircraft->mControls->elevator = 100;
    aircraft->mLastSeenPosition.y = 1024000;  // a = 303.0303
    aircraft->mHitPoints = 50;
    aircraft->UpdateGraphics(&aircraft->mLastSeenPosition);
    // The gear parts run backwards: an extension of 0.25 gives 1 - 0.25 = 0.75. Each altimeter
    // hand shows the fraction of its own turn: 303.0303 leaves 0.0303, a tenth of it, 30.30303,
    // leaves 0.30303, and a hundredth, 3.030303, leaves 0.0303. The heading of half a circle gives
    // 0.5.
    const struct {
        int part;
        float expected;
    } kCases[] = {
        {kPartFlaps, 0.5f},
        {kPartCompass, 0.5f},
        {kPartDialRpm, 0.2f},
        {kPartDialGas, 0.5f},
        {kPartDialOil, 0.4f},
        {kPartGearLeft, 0.75f},
        {kPartGearRight, 0.0f},
        {kPartAileron, 0.0f},
        {kPartElevator, 0.99f},
        {kPartDialAlt100, 0.030303f},
        {kPartDialAlt1000, 0.3030303f},
        {kPartDialAlt10000, 0.0303030f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(kAircraftPartNames[c.part]);
        EXPECT_NEAR(aircraft->mPartPositions[c.part], c.expected, 1e-3);
    }
}

TEST_F(AircraftPathsTest, PropellersSwitchAtOneFifthOfTheirSpeed) {
    auto aircraft = ReadyAircraft();
    auto* stopped = new cAnimShape(aircraft.get(), "PROPSTOP", &host);
    auto* moving = new cAnimShape(aircraft.get(), "PROPMOVE", &host);
    aircraft->mParts[kPartPropStop] = stopped;
    aircraft->mParts[kPartPropMove] = moving;
    // A fifth of 3000 is 600, so the 500 and 900 used below fall on either side of the switch.
    // Exactly one of the two shapes may be active at a time, or both propellers would be drawn.
    aircraft->mAirframe->ratedRpm = 3000.0f;
    aircraft->mState->engineRpm[0] = 500.0f;  // below a fifth
    aircraft->UpdateGraphics(&aircraft->mLastSeenPosition);
    EXPECT_TRUE(stopped->mActive);
    EXPECT_FALSE(moving->mActive);
    aircraft->mState->engineRpm[0] = 900.0f;
    aircraft->UpdateGraphics(&aircraft->mLastSeenPosition);
    EXPECT_FALSE(stopped->mActive);
    EXPECT_TRUE(moving->mActive);
    aircraft->mAirframe->ratedRpm = 0.0f;  // a zero maximum reads as stopped, not a division fault
    aircraft->UpdateGraphics(&aircraft->mLastSeenPosition);
    EXPECT_TRUE(stopped->mActive);
    aircraft->mParts[kPartPropStop] = aircraft->mParts[kPartPropMove] = nullptr;
    delete stopped;
    delete moving;
}

TEST_F(AircraftPathsTest, FlapOverspeedDamagesTheFlaps) {
    auto aircraft = ReadyAircraft();
    auto* left = new cDamagePoint;
    std::snprintf(left->mName, sizeof left->mName, "LFLA");
    left->mHitPoints = left->mRemainingHitPoints = 100;
    if (!aircraft->mDamagePoints) aircraft->mDamagePoints = new cTable;
    // The point is found by its key in the table, so the key has to match the flap's name.
    aircraft->mDamagePoints->Insert("LFLA", left);
    aircraft->mControls->flapCommandDeg = 50.0f;
    aircraft->mFrameSeconds = 1.0f;
    aircraft->mData->mFlapDamageSpeed = 50.0f;
    // 60 m/s in world units, 10 m/s over the type's limit of 50 m/s.
    aircraft->mVelocity.z = 60 * 1024;
    aircraft->FlapOverspeed();
    // d = ((50 - 50) x 1.5 + 60 - 50) x 1 x 0.7 = 7.
    EXPECT_TRUE(aircraft->mFlapsOverspeed);
    EXPECT_EQ(left->mRemainingHitPoints, 93);
    // The health value is the share of hit points left: 93 of 100.
    EXPECT_FLOAT_EQ(aircraft->mHealth[kHealthFlaps], 0.93f);
    // Back under the limit the warning flag clears again, while the damage already done stays.
    aircraft->mVelocity.z = 40 * 1024;
    aircraft->FlapOverspeed();
    EXPECT_EQ(left->mRemainingHitPoints, 93);
    EXPECT_FALSE(aircraft->mFlapsOverspeed);
}

TEST_F(AircraftPathsTest, EjectionMakesThePilotAndHandsOverTheView) {
    // Flat ground at height 0, so the aircraft's 21 m are also its height above the ground.
    host.terrain = [](int32_t, int32_t) { return 0; };
    const auto folder = mTemp.Path() / "Person";
    cOccWriter().Type("PERSON").Save(folder / "PILOT" / "PILOT.OCC");
    cNamedFactory persons(&host, folder.string());
    host.mLoader.mPlugins.push_back(&persons);
    // The record writes the family in lower case while the folder is Person, so finding the
    // factory must not depend on case.
    record.pilotFactory = "person";
    record.pilotType = "PILOT";
    auto aircraft = ReadyAircraft({1000, 21 * 1024, 1000});
    auto pilot = std::make_unique<cTestOccupant>(&host, persons.GetOccupantData("PILOT"), 0);
    // The world hands out this prepared occupant when asked to create one, which lets the test
    // look at the very pilot the aircraft set up.
    host.world.toCreate = pilot.get();
    aircraft->SetCallsign("BLUE 1");
    host.keysDown = {160};
    aircraft->HandleKey('J');
    host.keysDown.clear();
    aircraft->Update();
    EXPECT_FALSE(aircraft->mEjected);  // armed; it fires 5 s later
    clock_advance_ms(5001);
    aircraft->Update();
    ASSERT_TRUE(aircraft->mEjected);
    ASSERT_EQ(host.world.created.size(), 1u);
    EXPECT_EQ(host.world.created[0].type, "PILOT");
    EXPECT_EQ(aircraft->GetFlightModel(), nullptr);
    EXPECT_STREQ(pilot->GetCallsign(), "BLUE 1");
    // The callsign moves rather than being copied: the pilot takes it and the empty aircraft shows
    // the blank form.
    EXPECT_STREQ(aircraft->GetCallsign(), "- - -");
    EXPECT_EQ(pilot->GetParentID(), 7u);
    EXPECT_EQ(user.given, pilot.get());
    // The clock back at 0 means no ejection is pending, so later updates have nothing left to
    // fire.
    EXPECT_EQ(aircraft->mEjectClock, 0u);
    aircraft->Eject();
    EXPECT_EQ(host.world.created.size(), 1u);  // once only
}

TEST_F(AircraftPathsTest, AReplacementTakesOverTheFlight) {
    auto old = ReadyAircraft();
    old->mControls->aileron = 33;
    old->mControls->flapCommandDeg = 20.0f;
    old->mState->bodyVelocity[0] = 250.0f;
    old->mState->wind[1] = 4.0f;
    // The successor's flight model has to come from a separate factory, so the values compared
    // below were carried over and are not simply the same model seen twice.
    cScriptedModelFactory second;
    host.mLoader.mPlugins = {&second};
    auto successor = MakeAircraft({1000, 0, 1000}, false);
    successor->mNetID = 8;
    host.player = successor.get();  // the base hands the player's successor to the user first
    // The successor was made without a flight model of its own choosing, so being ready afterwards
    // shows that Replace gave it one before copying the controls and state.
    old->Replace(successor.get());
    ASSERT_TRUE(successor->Ready());
    EXPECT_EQ(viewHelper.followed, 8u) << "the camera stays on the aircraft that left";
    EXPECT_EQ(successor->mControls->aileron, 33);
    EXPECT_FLOAT_EQ(successor->mControls->flapCommandDeg, 20.0f);
    EXPECT_FLOAT_EQ(successor->mState->bodyVelocity[0], 250.0f);
    EXPECT_FLOAT_EQ(successor->mState->wind[1], 4.0f);
    successor->SetFlightModel(nullptr);
}

TEST_F(AircraftPathsTest, ADeadPlayerIsHandedToTheLocalUser) {
    auto aircraft = ReadyAircraft();
    aircraft->mHitPoints = 0;
    aircraft->mStates |= kOccDead;
    // The path is called directly, so the check does not depend on how Update picks among its
    // paths for a dead aircraft.
    aircraft->UpdateAsPlayer();
    EXPECT_EQ(user.handedOver, aircraft.get());
}

namespace {
// Keeps the levels in the order they arrive, so a test can tell that none was sent yet from a
// level of zero.
class cDarkEffects : public cRecordingEffects {
  public:
    void SetDarkLevel(int32_t level) override { levels.push_back(level); }
    std::vector<int32_t> levels;
};
}  // namespace

TEST_F(AircraftPathsTest, AHardCrashDarkensTheScreenAndLeavesTheWreck) {
    cDarkEffects dark;
    // The recorder lives on this test's stack, so the host gets the fixture's effects back at the
    // end.
    host.effects = &dark;
    auto aircraft = ReadyAircraft();
    auto* wing = new cAnimShape(aircraft.get(), "CRASHLWING", &host);
    // Damage mode 2 marks the shape as part of the crash set; the body below keeps its default
    // mode and must be hidden.
    wing->mDamageMode = 2;
    auto* body = new cAnimShape(aircraft.get(), "BODY", &host);
    if (!aircraft->mAnimShapes) aircraft->mAnimShapes = new cTable;
    aircraft->mAnimShapes->Insert("CRASHLWING", wing);
    aircraft->mAnimShapes->Insert("BODYTEST", body);
    aircraft->mShadowOn = true;
    aircraft->mStates |= kOccHardCrash;
    // The first call makes the change to a wreck: shadow and effects go, the shapes are switched
    // and the inside view is left. Darkening waits, so no level has been sent yet.
    aircraft->UpdateAsHardCrash();
    EXPECT_FALSE(aircraft->mShadowOn);
    EXPECT_EQ(aircraft->mEffects, nullptr);  // the player's wreck keeps no effects
    EXPECT_EQ(aircraft->mAircraftEffects[kEffectSmoke], nullptr);
    EXPECT_TRUE(wing->mActive);  // only the crash set is shown
    EXPECT_FALSE(body->mActive);
    EXPECT_FALSE(aircraft->mFPP);
    EXPECT_TRUE(dark.levels.empty());
    clock_advance_ms(6000);  // 2 s past the first 4: level 8
    aircraft->UpdateAsHardCrash();
    ASSERT_FALSE(dark.levels.empty());
    EXPECT_EQ(dark.levels.back(), 8);
    // The accumulator goes with the darkness at -1000 per level, here -8 x 1000.
    EXPECT_EQ(aircraft->mGLoadAccumulator, -8000);
    EXPECT_FALSE(aircraft->GetState(kOccDead));
    // Now 10 s after the crash, 6 s past the wait. At the earlier pace of 4 levels a second that
    // would be 24, but the level stops at 15, and the aircraft counts as dead.
    clock_advance_ms(4000);
    aircraft->UpdateAsHardCrash();
    EXPECT_EQ(dark.levels.back(), 15);
    EXPECT_TRUE(aircraft->GetState(kOccDead));
    host.effects = &effects;
}

TEST_F(AircraftPathsTest, AShortOrMissingInputTableReadsAsCentred) {
    auto aircraft = ReadyAircraft();
    // The three values are 1.0, yet the aileron must stay 0: a table that is too short is ignored
    // as a whole, not read as far as it goes.
    planeFrontEnd.inputs.assign(3, 1.0f);  // fewer values than the aircraft reads
    aircraft->FlightModelStep();
    EXPECT_EQ(aircraft->mControls->aileron, 0);
    EXPECT_FLOAT_EQ(aircraft->mControls->throttle[0], 50.0f);
    // With no front end at all, the three readers of the inputs must still run through and leave
    // the controls centred.
    host.frontEnd = nullptr;
    aircraft->FlightModelStep();
    aircraft->ViewHat();
    aircraft->Trigger();
    EXPECT_EQ(aircraft->mControls->elevator, 0);
}

TEST_F(AircraftPathsTest, NoseOverOnTheGround) {
    auto aircraft = ReadyAircraft();
    aircraft->mHitPoints = 100;
    aircraft->mControls->engineSwitch[0] = 4;
    aircraft->CheckNoseOver();
    EXPECT_FALSE(aircraft->GetState(kOccHitGround));  // level: nothing
    const sAspect noseDown = {DegreesToAu(40), 0, 0};
    // The nose-over check works from the transform, so the matrix is set here directly instead of
    // the aircraft's angles.
    host.MatrixFromAngles(&aircraft->mTransform, &noseDown);
    aircraft->CheckNoseOver();
    EXPECT_TRUE(aircraft->GetState(kOccHitGround | kOccCollisionPending));
    // Nosing over also stops the engine: the switch goes from 4 to 0.
    EXPECT_EQ(aircraft->mControls->engineSwitch[0], 0);
}

namespace {

// A weapon that carries stores of a projectile type.
class cStoreWeapon : public cIWeapon {
  public:
    cStoreWeapon(const char* type, int32_t rounds) : mType(type), mRounds(rounds) {}
    bool Fire(const sVector*, const sAspect*, const sVector*, uint32_t, bool,
              cWeaponPoint*) override {
        // An empty weapon refuses without counting a shot, so mFired is the number of rounds that
        // really left and mRounds does not go below zero.
        if (mRounds <= 0) return false;
        --mRounds;
        ++mFired;
        return true;
    }
    int32_t GetRounds() override { return mRounds; }
    void SetRounds(int32_t rounds) override { mRounds = rounds; }
    // One projectile type at index 0; the null for other indices tells a caller walking the types
    // where to stop.
    const char* GetProjectileType(int32_t index) override {
        return index == 0 ? mType.c_str() : nullptr;
    }
    const char* GetProjectileAltType(int32_t) override { return nullptr; }
    void SetEnabled(bool) override {}
    const char* GetForceFeedbackEffect() override { return nullptr; }
    std::string mType;
    int32_t mRounds;
    int32_t mFired = 0;
};

class cProjectileFactory : public cTestFactory {
  public:
    cProjectileFactory(cISimHost* host, const std::string& folder)
        : cTestFactory(host, folder, "PROJECTILE") {}
    // Answers to the projectile id as well as the general factory ids, so a search for projectile
    // types can pick it out.
    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_ProjectileFactory, IID_OccupantFactory, IID_Plugin});
    }
};

}  // namespace

TEST_F(AircraftPathsTest, StoresAddTheirWeightAndBombsWaitForTheBayDoors) {
    const auto folder = mTemp.Path() / "Projectiles";
    cOccWriter bomb;
    bomb.Type("BOMB").Number("WEIGHT: ", 250).AnimShape({.name = "CASING", .file = "BOMB"});
    bomb.Save(folder / "BOMB250" / "BOMB250.OCC");
    cProjectileFactory projectiles(&host, folder.string());
    host.factories.push_back(&projectiles);
    auto aircraft = ReadyAircraft({1000, 102400, 1000});
    auto* doors = new cAnimShape(aircraft.get(), "BOMBBAYDOORS", &host);
    aircraft->mParts[kPartBombBayDoors] = doors;
    delete aircraft->mLoadouts;
    aircraft->mLoadouts = new cList;
    auto* guns = new cLoadout;
    auto* gun = new cWeaponPoint;
    // No BULLET type is written to the folder, so the guns add nothing to the weight expected
    // below.
    gun->mWeapon = new cStoreWeapon("BULLET", 100);
    guns->AddPoint(gun);
    auto* bombs = new cLoadout;
    // The typed pointers are kept beside the points so the test can read how many rounds each rack
    // released.
    cStoreWeapon* rack[2];
    for (int i = 0; i < 2; ++i) {
        auto* point = new cWeaponPoint;
        point->mWeapon = rack[i] = new cStoreWeapon("BOMB250", 2);
        point->mOffset = {i * 1024, -512, 0};
        bombs->AddPoint(point);
    }
    bombs->mFireRate = 0;
    guns->mHost = bombs->mHost = &host;
    aircraft->mLoadouts->Append(guns);
    aircraft->mLoadouts->Append(bombs);
    // The count is stored apart from the list, so it has to be set by hand after the groups are
    // replaced.
    aircraft->mLoadoutCount = 2;

    aircraft->BuildStores();
    // Two points of two bombs of 250 lb on the empty weight.
    EXPECT_FLOAT_EQ(aircraft->mAirframe->emptyWeightLb, 7000.0f + 1000.0f);
    ASSERT_NE(aircraft->mStoresShapes, nullptr);
    // One casing for each of the two points, not one for each of the four bombs.
    EXPECT_EQ(aircraft->mStoresShapes->GetSize(), 2);
    EXPECT_NE(aircraft->mStoresShapes->Find("CASING1"), ContainerEnd());

    // Bombs selected with the bay shut: Z rebuilds the stores and releases nothing.
    aircraft->mSelectedGroup = 1;
    aircraft->HandleKey('Z');
    EXPECT_EQ(rack[0]->mFired + rack[1]->mFired, 0);
    host.keysDown = {162};
    aircraft->HandleKey('B');  // doors opening
    host.keysDown.clear();
    aircraft->HandleKey('Z');
    // The sum is checked because it does not matter which rack goes first, as long as one press
    // releases one bomb.
    EXPECT_EQ(rack[0]->mFired + rack[1]->mFired, 1);
    // Three bombs are left, 3 x 250 = 750, so the weight was worked out again from the empty
    // weight and not added on top of the earlier 1000.
    EXPECT_FLOAT_EQ(aircraft->mAirframe->emptyWeightLb, 7000.0f + 750.0f);

    // On the ground bombs stay put; the guns (group 0) still fire.
    aircraft->mLastSeenPosition.y = 0;
    aircraft->HandleKey('Z');
    EXPECT_EQ(rack[0]->mFired + rack[1]->mFired, 1);
    aircraft->mSelectedGroup = 0;
    aircraft->HandleKey('Z');
    EXPECT_EQ(static_cast<cStoreWeapon*>(gun->mWeapon)->mFired, 1);
    aircraft->mParts[kPartBombBayDoors] = nullptr;
    delete doors;
}
