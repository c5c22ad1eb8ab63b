/*
 * Covers the state an occupant carries between frames: what Reset takes from its type, what the
 * setters change along with the value they are given, and what destruction hands back to the map,
 * game and world. Types are written with cOccWriter, turned into data by MakeType and given to a
 * cTestOccupant, whose side effects the fakes behind the host record. Server time, pressed keys,
 * shape files and plugins belong to the host and must be in place before the call that reads them.
 * Several tests also pin refusals, where the earlier value has to survive.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/Table.h"
#include "tests/Plugins/UnitCore/OccupantHost.h"

namespace {

class OccupantCoreTest : public OccupantTest {};

// Returned as a writer and not as a finished type, so a test can add its own lines before
// MakeType. The figures differ from one another, so a value that lands in the wrong field shows up
// in the reset table.
cOccWriter Fighter() {
    cOccWriter w;
    w.Text("NAME: ", "TEST FIGHTER").Type("AIRCRAFT").Type("AXIS");
    w.Whole("HIT POINTS TO FAILURE: ", 50).Whole("DAMAGE: ", 7).Whole("TTL: ", 3);
    w.Number("RADIUS: ", 6);
    return w;
}

}  // namespace

TEST_F(OccupantCoreTest, ResetGivesTheTypesInitialState) {
    cOccWriter w = Fighter();
    w.Type("DAMAGED").Type("ONFIRE");
    cOccupantData* type = MakeType("FIGHTER", w);
    // The creation time is taken while the occupant is being built, so the clock is set first.
    host.networker.serverTimeMs = 4321;
    cTestOccupant o(&host, type);
    const struct {
        const char* why;
        // 64 bits hold the signed coordinates as well as the unsigned states and times, so one
        // table compares both without a change of sign.
        int64_t got, want;
    } kCases[] = {
        {"states: fresh, healthy and the type's words", o.GetStates(),
         kOccInitialStates | kOccDamaged | kOccOnFire},
        {"drawn x not drawn yet", o.GetLastSeenPosition()->x, kNotDrawnYet},
        {"drawn y", o.GetLastSeenPosition()->y, kNotDrawnYet},
        {"sweep start follows the drawn position", o.mPreviousPosition.z, kNotDrawnYet},
        {"hit points", o.mHitPoints, 50},
        {"damage dealt", o.GetDamage(), 7},
        {"life in ms", o.mTimeToLive, 3000},
        {"never expires", o.GetExpiration(), kNeverExpires},
        {"created at the server time", o.mCreateTime, 4321},
        {"this machine's player", o.mLocalUserID, 1},
        {"radius computed", int64_t(o.GetRadius()), 6},
        {"shape shown", o.GetShapeDisplay(), 1},
        {"no first-person view", o.GetFPP(), 0},
        {"no loadouts", o.mLoadoutCount, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.got, c.want);
    }
    EXPECT_EQ(o.GetApp(), &host);
    EXPECT_EQ(o.GetOccupantData(), type);
    void* answered = nullptr;
    EXPECT_EQ(o.QueryInterface(IID_Occupant, &answered), 1);
    EXPECT_EQ(answered, &o);
    // The pointer still holds the occupant from the successful query, so the null below proves
    // that a refusal clears it.
    EXPECT_EQ(o.QueryInterface(IID_Map, &answered), 0);
    EXPECT_EQ(answered, nullptr);
}

// A second Reset (the world prepares an occupant before play) keeps the holders' references and
// makes its map side effects once; the destructor takes them back once.
TEST_F(OccupantCoreTest, ResetIsIdempotent) {
    cLoadoutWriter lo;
    lo.Name("GUNS").Weapon({"MG", 0, 0, 0, 0, 0, 0, true, "DEFAULT", 100});
    lo.Save(mTemp.Path() / "POST" / "GUNS.LO");
    cFakeWeaponFactory weapons;
    // The weapon factory has to be known to the host before the occupant is built, because
    // building it already arms the loadout.
    host.mLoader.mPlugins.push_back(&weapons);
    cOccWriter w;
    w.Type("BUILDING").Type("AXIS").Whole("HIT POINTS TO FAILURE: ", 10);
    w.Whole("CONDITIONAL POINTS: ", 5).Text("IS SPAWNED: ", "1").Text("LOADOUT: ", "GUNS.LO");
    w.Effect("FIRE", "FLAMES", 0, 1, 0, true).DamagePoint({.name = "ROOF"});
    w.Sound({.key = "CRASH", .waveFile = "CRASH.WAV"});
    cOccupantData* type = MakeType("POST", w);
    // Allocated with new because the last Release destroys it.
    auto* o = new cTestOccupant(&host, type);
    // Two holders now exist. If Reset set the count back to 1, the first Release below would
    // destroy an occupant that is still held.
    o->AddRef();
    o->Reset();
    o->Reset();
    EXPECT_EQ(o->mRefCount.load(), 2u);
    // The type's 5 conditional points are added to its side once; counting them at each Reset
    // would give 10 or 15.
    EXPECT_EQ(map.groups["AXIS"], 5);
    EXPECT_EQ(map.starts, std::vector<std::string>{"AXIS"});
    EXPECT_EQ(o->mLoadoutCount, 1);
    EXPECT_EQ(o->mLoadouts->GetSize(), 1);
    EXPECT_TRUE(o->GetStates() & kOccWeaponGroup0);
    EXPECT_EQ(o->mEffects->GetSize(), 1);
    EXPECT_EQ(o->mDamagePoints->GetSize(), 1);
    EXPECT_EQ(o->mSounds->GetSize(), 1);
    EXPECT_EQ(o->Release(), 1u);
    EXPECT_EQ(o->Release(), 0u);
    // Destruction takes off the same 5 that were added, so the group returns to 0 and not below
    // it.
    EXPECT_EQ(map.groups["AXIS"], 0);
    EXPECT_EQ(weapons.mDestroyed, weapons.mMade);
}

TEST_F(OccupantCoreTest, PositionRotationAndVelocitySetters) {
    cTestOccupant o(&host, MakeType("FIGHTER", Fighter()));
    sVector at = {1024, 2048, 3072};
    o.SetPosition(&at);
    EXPECT_EQ(*o.GetPosition(), at);
    // Placing an occupant brings its sweep start along, so the jump is not later tested as a path
    // it flew.
    EXPECT_EQ(o.mPreviousPosition, at);
    sVector origin = {0, 0, 0};
    o.SetPosition(&origin);
    EXPECT_EQ(*o.GetPosition(), origin);
    EXPECT_EQ(o.mPreviousPosition, at) << "a jump to the origin keeps the sweep start";

    sVector forward = {0, 0, 10240};
    o.SetVelocity(&forward);
    EXPECT_EQ(o.mWorldVelocity, forward) << "no rotation: the same vector";
    sAspect quarter = {0, 16380, 0};
    o.SetRotation(&quarter);
    EXPECT_EQ(*o.GetRotation(), quarter);
    // SetRotation leaves the velocity in the occupant's own axes alone and works out the world
    // velocity anew, so the two differ once the occupant is turned.
    EXPECT_EQ(*o.GetVelocity(), forward);
    // The check takes the size and not the sign, and allows 8 units in 10240 for rounding in the
    // turn.
    EXPECT_NEAR(std::abs(o.mWorldVelocity.x), 10240, 8) << "a quarter turn turns the speed";
    EXPECT_NEAR(o.mWorldVelocity.z, 0, 8);
    // Null is accepted and means standstill, in both sets of axes.
    o.SetVelocity(nullptr);
    EXPECT_EQ(o.mVelocity, (sVector{0, 0, 0}));
    EXPECT_EQ(o.mWorldVelocity, (sVector{0, 0, 0}));
}

// The type's RADIUS wins; without one the first outside shape's own radius (stored radius
// scaled back by its shift, in metres); without such a shape 0.
TEST_F(OccupantCoreTest, RadiusFromTheTypeOrItsShapeOrNothing) {
    host.shapeFiles = {"HULL.FSD", "COCKPIT.FSD"};
    host.shapeHeaders["HULL.FSD"] = {3000, 4};     // 48000 world units
    host.shapeHeaders["COCKPIT.FSD"] = {1024, 0};  // inside only: never the radius
    // The type names the shape without an extension, and the host's list has it as HULL.FSD.
    const sOccAnimShape hull{.name = "HULL", .file = "HULL"};
    const sOccAnimShape lost{.name = "HULL", .file = "GONE"};
    const sOccAnimShape cockpit{
        .name = "COCKPIT", .file = "COCKPIT", .showFirstPerson = true, .showOutside = false};
    const struct {
        const char* why;
        double radiusM;  // below 0: none in the type
        std::vector<sOccAnimShape> shapes;
        // In metres: the hull's 3000 shifted left by 4 is 48000 units, and 48000 / 1024 is 46.875.
        float want;
    } kCases[] = {
        {"no RADIUS and no shape", -1, {}, 0.0f},
        {"the shape's own radius", -1, {hull}, 48000.0f / 1024.0f},
        {"a shape file that is not there", -1, {lost}, 0.0f},
        {"an inside shape only", -1, {cockpit}, 0.0f},
        {"the type's RADIUS first", 7, {hull}, 7.0f},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cOccWriter w;
        w.Type("BUILDING");
        if (c.radiusM >= 0) w.Number("RADIUS: ", c.radiusM);
        for (const sOccAnimShape& shape : c.shapes) w.AnimShape(shape);
        cTestOccupant o(&host, MakeType("SHED" + std::to_string(n++), w));
        EXPECT_FLOAT_EQ(o.GetRadius(), c.want);
        // A radius set by hand replaces the one worked out, wherever that came from.
        o.SetRadius(3.5f);
        EXPECT_EQ(o.GetRadius(), 3.5f);
    }
}

TEST_F(OccupantCoreTest, ControlRDestroysOnlyAWreck) {
    cOccupantData* type = MakeType("FIGHTER", Fighter());
    const struct {
        const char* why;
        int32_t key;
        int32_t control;
        int32_t hitPoints;
        bool destroyed;
    } kCases[] = {
        {"left control, no hit points", 82, 162, 0, true},
        {"right control, no hit points", 82, 163, 0, true},
        {"hit points left", 82, 162, 1, false},
        {"no control key", 82, 0, 0, false},
        {"another key", 83, 162, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cTestOccupant o(&host, type);
        o.mHitPoints = c.hitPoints;
        host.keysDown = {c.control};
        uint32_t nextId = host.networker.nextId;
        // The key is reported as handled in every case, including those where nothing happens, so
        // the effect has to be read from the states.
        EXPECT_TRUE(o.HandleKey(c.key));
        // All three bits of 0x48C must be set together; some of them alone do not count as
        // destroyed.
        EXPECT_EQ((o.GetStates() & 0x48C) == 0x48C, c.destroyed);
        EXPECT_EQ(host.networker.nextId, nextId) << "a key press takes no object id";
    }
}

TEST_F(OccupantCoreTest, MissionPathsStayInsideTheirDataFolder) {
    // A path is judged by where it ends and not by how it begins: MISSIONS/../../SECRET.TXT goes
    // down one folder and up two, so it leaves the type's folder. Both kinds of slash count as
    // separators, and a refused path leaves the mission empty.
    const struct {
        const char* why;
        const char* typeLine;
        bool kept;
    } kTypes[] = {
        {"beside the type", "PATROL.MIS", true},
        {"in a sub-folder", "MISSIONS\\PATROL.MIS", true},
        {"climbing out", "..\\..\\SECRET.TXT", false},
        {"climbing out half way", "MISSIONS/../../SECRET.TXT", false},
        {"absolute", "/etc/passwd", false},
        {"another drive", "C:\\SECRET.TXT", false},
    };
    int n = 0;
    for (const auto& c : kTypes) {
        SCOPED_TRACE(c.why);
        cOccWriter w = Fighter();
        w.Text("MISSION FILE: ", c.typeLine);
        cTestOccupant o(&host, MakeType("FIGHTER" + std::to_string(n++), w));
        std::string got = o.GetMissionFile();
        EXPECT_EQ(!got.empty(), c.kept) << got;
        if (c.kept) {
            EXPECT_NE(got.find("FIGHTER"), std::string::npos) << "under the type's folder";
        }
    }

    // Callers join a data folder (which may be absolute) and a name from a map or the network.
    cTestOccupant o(&host, MakeType("FIGHTER", Fighter()));
    // The rows run in order on one occupant, so each expected path depends on the rows before. A
    // climbing path and null both keep the convoy path set first, while an empty string clears it.
    // An absolute path is accepted here, unlike in a type's own line.
    const struct {
        const char* path;
        const char* after;
    } kSet[] = {
        {"/data/Plugins/Ships\\Missions\\CONVOY.MIS", "/data/Plugins/Ships\\Missions\\CONVOY.MIS"},
        {"Plugins\\Ships\\..\\..\\..\\SECRET.TXT", "/data/Plugins/Ships\\Missions\\CONVOY.MIS"},
        {nullptr, "/data/Plugins/Ships\\Missions\\CONVOY.MIS"},
        {"", ""},
    };
    for (const auto& c : kSet) {
        SCOPED_TRACE(c.path ? c.path : "null");
        o.SetMissionFile(c.path);
        EXPECT_STREQ(o.GetMissionFile(), c.after);
    }
}

TEST_F(OccupantCoreTest, StatesChangeOnlyOnTheOwningMachine) {
    cOccupantData* type = MakeType("FIGHTER", Fighter());
    // User 2 is not this machine's player, which is user 1, so neither setter may touch the
    // states.
    cTestOccupant foreign(&host, type, 5, 2);
    uint32_t before = foreign.GetStates();
    foreign.SetState(kOccDead, true);
    foreign.SetStates(0);
    EXPECT_EQ(foreign.GetStates(), before);

    cTestOccupant own(&host, type, 6, 1);
    own.SetState(kOccOutOfPlay | kOccDead, true);
    EXPECT_TRUE(own.GetState(kOccDead));
    // Leaving play does not restart anything; only the change back does, which is why the count is
    // read after each step.
    EXPECT_EQ(own.restarts, 0);
    own.SetState(kOccOutOfPlay, false);
    EXPECT_EQ(own.restarts, 1) << "back in play: restart about another player";
}

TEST_F(OccupantCoreTest, ExpirationSetsTheLifeFromTheServerTime) {
    cTestOccupant o(&host, MakeType("FIGHTER", Fighter()));
    // An expiration of 0 means none: the life stays at the type's 3 s and the occupant never
    // expires.
    o.SetExpiration(0);
    EXPECT_EQ(o.mTimeToLive, 3000u);
    EXPECT_EQ(o.GetExpiration(), uint32_t(kNeverExpires));
    host.networker.serverTimeMs = 1000;
    // The argument is a point in server time, so the life left is 5000 - 1000 = 4000 ms.
    o.SetExpiration(5000);
    EXPECT_EQ(o.mTimeToLive, 4000u);
    EXPECT_EQ(o.GetExpiration(), 5000u);
}

TEST_F(OccupantCoreTest, FirstPersonViewSetsTheCameraAndIsRefusedToAWreckOnTheGround) {
    cOccWriter w = Fighter();
    w.CameraOffset(0, 1, 0);
    cTestOccupant o(&host, MakeType("FIGHTER", w));
    // The camera and near distance belong to the player's view, so the occupant is made the player
    // before the view is switched.
    host.player = &o;
    o.SetFPP(true);
    EXPECT_TRUE(o.GetFPP());
    EXPECT_EQ(helper.calls,
              (std::vector<std::string>{"distance 0.01", "setting 1", "flag 1", "offset 1024"}));
    EXPECT_EQ(host.nearZ, 33);
    // The recorded calls are emptied so that the comparison at the end sees only those of the
    // refused request.
    helper.calls.clear();
    o.SetShapeDisplay(false);
    // Hiding the shape changes the near distance to 500 although the first-person view is still
    // on.
    EXPECT_EQ(host.nearZ, 500);
    o.mHitPoints = 0;
    o.mLastSeenPosition = {0, 1000, 0};
    // A refused request does not leave the view as it was: it acts like switching it off and gives
    // the helper the outside settings.
    o.SetFPP(true);
    EXPECT_FALSE(o.GetFPP()) << "no hit points and near the ground";
    EXPECT_EQ(helper.calls, (std::vector<std::string>{"distance 20", "setting 0.0625", "flag 0"}));
    // The occupant is about to be destroyed, so the host lets go of it first.
    host.player = nullptr;
}

TEST_F(OccupantCoreTest, DestructionMarksPersistentWrecksAndTakesConditionalPoints) {
    cOccWriter w;
    w.Type("BUILDING").Type("ALLIED").Type("PERSISTENT").Whole("HIT POINTS TO FAILURE: ", 40);
    w.Text("CONDITIONAL: ", "1");
    cOccupantData* type = MakeType("BRIDGE", w);
    { cTestOccupant standing(&host, type, 77); }
    // The occupant above was destroyed alive at the end of its block. A persistent type alone is
    // not enough to have the id 77 remembered.
    EXPECT_TRUE(host.world.marked.empty()) << "only a dead occupant's id is remembered";
    {
        cTestOccupant wreck(&host, type, 77);
        wreck.SetState(kOccDead, true);
    }
    EXPECT_EQ(host.world.marked, std::vector<uint32_t>{77});
    // Both occupants take points when destroyed, the standing one too. The type gives no
    // CONDITIONAL POINTS, and the amount taken is its 40 hit points.
    EXPECT_EQ(game.reduced, (std::vector<std::string>{"ALLIED 40", "ALLIED 40"}));
}

TEST_F(OccupantCoreTest, CallsignIsCutToItsFieldAndAnOverlongMissionPathIsRefused) {
    cTestOccupant o(&host, MakeType("FIGHTER", Fighter()));
    std::string longName(200, 'C');
    o.SetCallsign(longName.c_str());
    // The field's size includes the terminator, so one character fewer than kCallsignChars remains
    // of the 200.
    EXPECT_EQ(std::strlen(o.GetCallsign()), size_t(kCallsignChars - 1));
    // Null empties the callsign, whereas a null mission path keeps the old one.
    o.SetCallsign(nullptr);
    EXPECT_STREQ(o.GetCallsign(), "");
    o.SetMissionFile("MISSIONS\\PATROL.MIS");
    std::string longPath(600, 'P');
    o.SetMissionFile(longPath.c_str());  // cut, it would name another file
    EXPECT_STREQ(o.GetMissionFile(), "MISSIONS\\PATROL.MIS");
}

// The index follows the projectile factory's types by their content: a factory replaced by one
// with other types is read again, and records of a factory that is gone are never handed out.
TEST_F(OccupantCoreTest, ProjectileIndexFollowsTheFactorysContent) {
    cOccWriter bullet;
    bullet.Type("BULLET").Whole("SEQUENCE NUMBER: ", 1);
    // Made before the fighter so that its factory comes first in the list, which the erase further
    // down relies on.
    cOccupantData* first = MakeProjectile("SLUG", bullet);
    cTestOccupant o(&host, MakeType("FIGHTER", Fighter()));
    o.SetFactory(nullptr);
    // 2001 is 2000 plus the sequence number 1, and the shell numbered 2 is found under 2002 in the
    // same way.
    EXPECT_EQ(ProjectileIndexFind(&host, 2001), first);

    host.factories.clear();
    factories.erase(factories.begin());  // the projectile factory goes; the fighter's stays
    // This lookup follows the removal directly, with no SetFactory between, so the lookup itself
    // must notice that the factory is gone. Handing out the remembered record would give a pointer
    // into freed data.
    EXPECT_EQ(ProjectileIndexFind(&host, 2001), nullptr) << "no factory: no record";
    cOccWriter shell;
    shell.Type("BULLET").Whole("SEQUENCE NUMBER: ", 2);
    cOccupantData* second = MakeProjectile("SHELL", shell);
    o.SetFactory(nullptr);
    // The new factory has no type numbered 1, so an entry left from the old one would show here.
    EXPECT_EQ(ProjectileIndexFind(&host, 2001), nullptr);
    EXPECT_EQ(ProjectileIndexFind(&host, 2002), second);
}
