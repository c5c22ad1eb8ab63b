/*
 * Drives occupants through hits, tallies, kills, fire and rejuvenation, and checks hit points,
 * state bits and what reached the fake host. Each test writes its types as type-file lines, builds
 * occupants from them on the stack and calls the damage methods directly. The fakes for effects,
 * front end, networker and world record what comes out, so a test that acts twice must clear them
 * between. Several results appear only when an occupant is destroyed, which is why inner blocks
 * end before the checks. A test that points the host at a local occupant clears the pointer before
 * that occupant goes.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/UnitCore/DamagePoint.h"
#include "tests/Plugins/UnitCore/OccupantHost.h"

namespace {

// Builds matched pairs: a target of hardness 0.05 and a shot of penetration 0.1, so a plain shot
// always gets through and a test changes only the number it is about.
class OccupantDamageTest : public OccupantTest {
  protected:
    // A target of 100 hit points that starts the effect "HITFX" when hit, plus the lines given.
    cOccupantData* Target(const std::string& name, const std::function<void(cOccWriter&)>& more) {
        cOccWriter w;
        w.Whole("HIT POINTS TO FAILURE: ", 100).Number("HARDNESS: ", 5).Number("VOLATILITY: ", 0);
        w.Effect("HIT", "HITFX", 0, 0, 0, true);
        // The extra lines go last because a later line of a key replaces the earlier one:
        // HARDNESS: 50 after HARDNESS: 5 leaves 0.5, which is above the shot's 0.1.
        if (more) more(w);
        return MakeType(name, w);
    }
    // A projectile that does `damage` and gets through hardness up to 0.1.
    cOccupantData* Shot(const std::string& name, int32_t damage,
                        const std::function<void(cOccWriter&)>& more = nullptr) {
        cOccWriter w;
        // Sequence numbers are held from 2000 up, so 1 here is the 2001 that the tests pass to
        // Hit.
        w.Type("BULLET").Whole("SEQUENCE NUMBER: ", 1).Whole("DAMAGE: ", damage);
        w.Number("PENETRATION: ", 10).Whole("HIT POINTS TO FAILURE: ", 1);
        if (more) more(w);
        return MakeProjectile(name, w);
    }
};

}  // namespace

// What one hit does, by the target's and the projectile's numbers.
TEST_F(OccupantDamageTest, HitOutcomes) {
    using tLines = std::function<void(cOccWriter&)>;
    // Hit points start at 100 unless the case's lines change them, and they stop at 0: the 200
    // damage case ends at 0, not -100. The volatile case drops to an eighth, 12, and the 30 then
    // takes it to 0. The flammable one loses 30 and 5, which leaves 65. In the arcade case 40 / 4
    // = 10 leaves 90, still healthy enough not to be marked damaged.
    const struct {
        const char* why;
        tLines target;
        int32_t damage;
        std::function<void(OccupantDamageTest&, cTestOccupant&)> setup;
        int32_t hitPoints;
        uint32_t statesSet;
        uint32_t statesClear;
    } kCases[] = {
        {"hardness above the penetration stops it",
         [](cOccWriter& w) { w.Number("HARDNESS: ", 50); }, 30, nullptr, 100, 0, kOccDamaged},
        {"damage below the healthy share marks it damaged", nullptr, 30, nullptr, 70, kOccDamaged,
         kOccDead},
        {"a volatile target explodes: an eighth, then the damage",
         [](cOccWriter& w) { w.Number("VOLATILITY: ", 100); }, 30, nullptr, 0,
         kOccExploding | kOccOnFire | kOccDead, 0},
        {"a flammable target burns: 5 more", [](cOccWriter& w) { w.Number("FLAMABILITY: ", 100); },
         30, nullptr, 65, kOccOnFire, kOccExploding},
        {"a building keeps what a projectile's damage would take",
         [](cOccWriter& w) { w.Type("BUILDING").Whole("HIT POINTS TO FAILURE: ", 40); }, 100,
         nullptr, 40, kOccDamaged, kOccDead},
        {"an undamageable type takes nothing", [](cOccWriter& w) { w.Type("INVINCIBLE"); }, 30,
         nullptr, 100, kOccUndamageable, 0},
        {"the player's occupant is never marked dead", nullptr, 200,
         [](OccupantDamageTest& t, cTestOccupant& o) { t.host.player = &o; }, 0, kOccDamaged,
         kOccDead},
        {"the player takes a quarter in an arcade game", nullptr, 40,
         [](OccupantDamageTest& t, cTestOccupant& o) {
             t.host.player = &o;
             o.mArcade = true;
         },
         90, 0, kOccDamaged},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        std::string index = std::to_string(n++);
        cOccupantData* shotType = Shot("SHOT" + index, c.damage);
        cTestOccupant target(&host, Target("TARGET" + index, c.target), 9);
        cTestOccupant shot(&host, shotType, 10);
        // Setup runs after the target exists, since it may make the host's player point at it.
        if (c.setup) c.setup(*this, target);
        effects.started.clear();
        // The arguments are the other occupant, the projectile number, the value kept as
        // mLastHitValue, the damage point's key and the player who claims the hit. A claim of 0
        // names no player.
        target.Hit(&shot, 2001, 555, nullptr, 0);
        EXPECT_EQ(target.mHitPoints, c.hitPoints);
        // Every bit of statesSet must be present and no bit of statesClear; bits in neither mask
        // are not checked.
        EXPECT_EQ(target.GetStates() & c.statesSet, c.statesSet);
        EXPECT_EQ(target.GetStates() & c.statesClear, 0u);
        // The target ends with this pass of the loop, so the host must not still point at it when
        // it is destroyed or in the next case.
        host.player = nullptr;
        host.factories.clear();
    }
}

TEST_F(OccupantDamageTest, SelfHitUnknownProjectileAndForeignOwner) {
    Shot("SLUG", 30);
    cTestOccupant target(&host, Target("TANK", nullptr), 9);
    // The target has no factory from here on, so the lookup of projectile 2001 below has to work
    // without one.
    target.SetFactory(nullptr);

    // The hit effect starts even though no type has the number 2999; only the damage depends on
    // finding the projectile.
    target.Hit(nullptr, 2999, 1, nullptr, 0);
    EXPECT_EQ(target.mHitPoints, 100) << "an unknown projectile number does nothing";
    EXPECT_EQ(effects.Names(), std::vector<std::string>{"HITFX"});

    target.Hit(nullptr, 2001, 1, nullptr, 0);
    EXPECT_EQ(target.mHitPoints, 70) << "the projectile type alone is enough";

    // The last argument is the owning machine. This one is machine 1, the default, so an occupant
    // of machine 2 is a copy here.
    cTestOccupant foreign(&host, Target("OTHER", nullptr), 11, 2);
    foreign.Hit(&target, 2001, 1, nullptr, 0);
    EXPECT_EQ(foreign.mHitPoints, 100) << "a copy of another machine's occupant is left alone";

    // An occupant that hits itself loses all it has left, here 70, with no projectile number
    // needed.
    target.Hit(&target, 0, 77, nullptr, 0);
    EXPECT_EQ(target.mHitPoints, 0);
    EXPECT_EQ(target.mLastHitValue, 77u);
    EXPECT_EQ(target.GetStates() & 0x1C82u, 0x1C82u);
}

// A hit on a damage point damages the point, tells the player, and tells the other machines in
// one raw-data message: 4, owner, id, key length, key, 1, destroyed.
TEST_F(OccupantDamageTest, DamagePointHitIsShownAndSent) {
    cOccupantData* shotType = Shot("SLUG", 30);
    cTestOccupant target(&host,
                         Target("PLANE",
                                [](cOccWriter& w) {
                                    // 20 hit points against 30 damage, so that one shot both
                                    // damages and destroys the point.
                                    w.DamagePoint({.name = "ENGINE",
                                                   .zM = 2,
                                                   .hitPoints = 20,
                                                   .damageEffect = "SMOKE",
                                                   .destructionEffect = "BANG"});
                                }),
                         9);
    cTestOccupant shot(&host, shotType, 10, 2);
    host.player = &target;
    // Only the first four characters of the key count: ENGINE-LONG-CODE finds the point ENGINE,
    // goes out as ENGI, and GetDamagePoint finds it by ENGI too.
    target.Hit(&shot, 2001, 1, "ENGINE-LONG-CODE", 0);
    cDamagePoint* point = target.GetDamagePoint("ENGI");
    ASSERT_NE(point, nullptr);
    // Unlike the occupant's own hit points, a point's go below zero: 20 - 30 = -10.
    EXPECT_EQ(point->mRemainingHitPoints, -10);
    EXPECT_EQ(target.mCollisionPoint, point);
    // The occupant takes the full 30 as well; the point does not absorb it.
    EXPECT_EQ(target.mHitPoints, 70);
    // The order is part of the check: the damage effect starts once before the destruction effect
    // and once more after it.
    EXPECT_EQ(effects.Names(), (std::vector<std::string>{"HITFX", "SMOKE", "BANG", "SMOKE"}));
    ASSERT_EQ(host.networker.raw.size(), 1u);
    // The numbers are little-endian: three of four bytes (4, owner 1, id 9), then a two-byte key
    // length. The key has no closing zero, and two single bytes end the message.
    const std::vector<uint8_t> kExpected = {4, 0, 0, 0, 1,   0,   0,   0,   9, 0,
                                            0, 0, 4, 0, 'E', 'N', 'G', 'I', 1, 1};
    EXPECT_EQ(host.networker.raw[0], kExpected);
    EXPECT_TRUE(frontEnd.shown.empty()) << "a destroyed point names no occupant";
    host.player = nullptr;
}

TEST_F(OccupantDamageTest, HitPointsEarnPointsForEnemiesAndNotForAForeignClaim) {
    cOccupantData* shotType = Shot("SLUG", 10);
    cOccWriter axisPlane;
    axisPlane.Type("AIRCRAFT").Type("AXIS").Whole("HIT POINTS TO FAILURE: ", 10);
    cTestOccupant attackerPlane(&host, MakeType("AXISPLANE", axisPlane), 50, 2);
    // The attacker's side comes from the aircraft of the player: player 2 is listed with occupant
    // 50, and the world finds the AXIS plane under that id.
    host.world.occupants[50] = &attackerPlane;
    frontEnd.AddPlayer(2, "ACE", 50);
    cTestOccupant shot(&host, shotType, 10, 2);
    cTestOccupant enemy(
        &host,
        Target("ALLIEDTRUCK",
               [](cOccWriter& w) { w.Type("GROUND").Type("ALLIED").Whole("POINTS PER HIT: ", 4); }),
        20);
    enemy.Hit(&shot, 2001, 1, nullptr, 2);
    cTestOccupant friendly(
        &host,
        Target("AXISTRUCK",
               [](cOccWriter& w) { w.Type("GROUND").Type("AXIS").Whole("POINTS PER HIT: ", 4); }),
        21);
    friendly.Hit(&shot, 2001, 1, nullptr, 2);
    cTestOccupant claimed(&host, Target("CLAIMED", nullptr), 22);
    // The shot belongs to player 2 but the hit is claimed for player 3, so nothing is recorded.
    claimed.Hit(&shot, 2001, 1, nullptr, 3);

    // Reads a missing table, a missing player and a column of 0 all as 0. That is why the claimed
    // target is checked by its null table instead.
    auto column = [](cOccupant& o, uint32_t player, int c) {
        void* tally = o.mTallies ? o.mTallies->Find(player) : ContainerEnd();
        return tally == ContainerEnd() ? 0 : static_cast<sOccupantTally*>(tally)->stats[0][c];
    };
    // Points go by the hit, not by the damage: one hit of 10 damage earns the 4 of POINTS PER HIT.
    // On the attacker's own side the same 4 go to the friendly column and leave the overall one at
    // 0.
    EXPECT_EQ(column(enemy, 2, kStatOverall), 4);
    EXPECT_EQ(column(friendly, 2, kStatFriendlyPoints), 4);
    EXPECT_EQ(column(friendly, 2, kStatOverall), 0);
    EXPECT_EQ(claimed.mTallies, nullptr) << "player 3 does not own the shot";
}

// The arguments are player, column and value. Player 0, columns 64 and -1 and a value of 0 are
// each refused before the table is made, so it stays null.
TEST_F(OccupantDamageTest, TallyIgnoresWhatItCannotRecord) {
    cTestOccupant o(&host, Target("TANK", nullptr), 9);
    o.Tally(0, 1, 1);
    o.Tally(2, 64, 1);
    o.Tally(2, -1, 1);
    o.Tally(2, 3, 0);
    EXPECT_EQ(o.mTallies, nullptr);
    cTestOccupant shot(&host, Shot("SLUG", 1), 10);
    shot.Tally(2, 3, 1);
    EXPECT_EQ(shot.mTallies, nullptr) << "projectiles keep no tallies";
}

// Who gets the kill of an aircraft, and what the witnesses near it make of it.
TEST_F(OccupantDamageTest, KillTransferWithAndWithoutWitnesses) {
    cOccWriter allied;
    allied.Type("AIRCRAFT").Type("ALLIED").Whole("HIT POINTS TO FAILURE: ", 10);
    allied.Whole("POINT VALUE: ", 8);
    cOccupantData* alliedType = MakeType("ALLIEDPLANE", allied);
    cOccWriter axis;
    axis.Type("AIRCRAFT").Type("AXIS").Whole("HIT POINTS TO FAILURE: ", 10);
    cOccupantData* axisType = MakeType("AXISPLANE", axis);
    cTestOccupant friend1(&host, alliedType, 31), friend2(&host, alliedType, 32);
    cTestOccupant foe(&host, axisType, 33);
    // The world has to know these ids, because the witness list below holds ids and not occupants.
    for (cTestOccupant* o : {&friend1, &friend2, &foe}) host.world.occupants[o->mNetID] = o;
    frontEnd.AddPlayer(2, "ACE", 33);

    {
        cTestOccupant victim(&host, alliedType, 30);
        host.world.near = {31, 32, 33};
        victim.Tally(2, kStatOverall, 5);
        // With no hit points left, the end of the block settles the kill. Player 2 gets it as the
        // one with points on the victim.
        victim.mHitPoints = 0;
    }
    EXPECT_EQ(frontEnd.toAll,
              (std::vector<std::string>{"3253:player2,1", "Confirmed! ACE has shot me down!"}));
    std::vector<std::string> sent;
    for (const sTallySent& t : host.networker.tallies) {
        sent.push_back(std::to_string(t.player) + "/" + std::to_string(t.column) + "=" +
                       std::to_string(t.value));
    }
    // The list is exact: the 5 points tallied above are not sent, only the kill's own entries.
    // Column 14 carries the POINT VALUE of 8.
    EXPECT_EQ(sent, (std::vector<std::string>{"2/1=1", "2/14=8", "2/16=1"}));
    // Each list taken from the world during the search for witnesses has been given back.
    EXPECT_EQ(host.world.listsOut, 0);

    frontEnd.toAll.clear();
    host.networker.tallies.clear();
    {
        cTestOccupant victim(&host, alliedType, 30);
        host.world.near.clear();
        // Marks the victim as the player's own aircraft, which adds the entries for its owner,
        // player 1, ahead of the killer's.
        victim.mStates |= kOccPlayer;
        victim.Tally(2, kStatOverall, 5);
        victim.mHitPoints = 0;
    }
    EXPECT_EQ(frontEnd.toAll, std::vector<std::string>{"AirKill! ACE has shot me down!"});
    sent.clear();
    for (const sTallySent& t : host.networker.tallies) {
        sent.push_back(std::to_string(t.player) + "/" + std::to_string(t.column) + "=" +
                       std::to_string(t.value));
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"1/14=-8", "1/20=1", "2/0=1", "2/14=8"}))
        << "the player's aircraft costs its owner a death and its value";
}

// The player's shot counts once: on the player's occupant, whose tally reaches the record
// through the networker; the record itself is not added to beside it.
TEST_F(OccupantDamageTest, PlayersShotsAndHitsAreCountedOnce) {
    cOccWriter plane;
    plane.Type("AIRCRAFT").Whole("HIT POINTS TO FAILURE: ", 10);
    cTestOccupant player(&host, MakeType("MINE", plane), 40);
    host.player = &player;
    sPilotRecord& record = frontEnd.AddPlayer(1, "ME", 40);
    cOccupantData* shotType = Shot("SLUG", 10);
    {
        cTestOccupant shot(&host, shotType, 41);
        // Counts the first shot by the id alone, as the parent's id is that of the host's player.
        shot.mParentID = 40;
        shot.SetParentID(40);  // no world entry: the parent is known by id only
    }
    cTestOccupant target(&host, Target("TANK", nullptr), 42);
    {
        cTestOccupant shot(&host, shotType, 43);
        host.world.occupants[40] = &player;
        shot.SetParentID(40);
        // The shot is the one being hit here: a projectile told that it struck something adds the
        // hit to its parent's tally.
        shot.Hit(&target, 2001, 1, nullptr, 0);
    }
    void* tally = player.mTallies->Find(1u);
    ASSERT_NE(tally, ContainerEnd());
    // One shot from each block, and one hit from the second.
    EXPECT_EQ(static_cast<sOccupantTally*>(tally)->stats[0][kStatBulletShots], 2);
    EXPECT_EQ(static_cast<sOccupantTally*>(tally)->stats[0][kStatBulletHits], 1);
    EXPECT_EQ(int32_t(record.stats[0][kStatBulletShots]), 0);  // copies: the record is packed
    EXPECT_EQ(int32_t(record.stats[0][kStatBulletHits]), 0);
    host.world.occupants.clear();
    host.player = nullptr;
}

TEST_F(OccupantDamageTest, TalliesBeyondSixteenBitsAreSentInParts) {
    {
        cTestOccupant o(&host, Target("TANK", nullptr), 9);
        // Destroyed with hit points left, the occupant sends its tallies as they stand. A value
        // must fit a signed 16-bit number, so 40000 goes as 32767 and 7233.
        o.Tally(2, kStatOverall, 40000);
    }
    ASSERT_EQ(host.networker.tallies.size(), 2u);
    EXPECT_EQ(host.networker.tallies[0].value, 32767);
    EXPECT_EQ(host.networker.tallies[1].value, 40000 - 32767);
}

TEST_F(OccupantDamageTest, DamageOverTimeFireBurnOutAndLife) {
    cTestOccupant o(&host,
                    Target("HUT",
                           [](cOccWriter& w) {
                               // Held in milliseconds: a burn each 2000, a life of 500000.
                               w.Type("ONFIRE").Whole("FIRE INTERVAL: ", 2).Whole("TTL: ", 500);
                           }),
                    9);
    o.CheckDamage();
    EXPECT_EQ(o.mHitPoints, 95) << "the first tick burns at once";
    clock_advance_ms(1000);
    o.CheckDamage();
    EXPECT_EQ(o.mHitPoints, 95);
    // 2001 ms since the first burn, just past the interval, so another 5 go.
    clock_advance_ms(1001);
    o.CheckDamage();
    EXPECT_EQ(o.mHitPoints, 90);
    EXPECT_TRUE(o.GetState(kOccHealthHigh));
    o.mHitPoints = 50;
    o.CheckDamage();
    EXPECT_EQ(o.GetStates() & kOccHealthBands, kOccHealthMid);
    EXPECT_TRUE(o.GetState(kOccDamaged));
    // 360 s is 180 intervals, or 900 hit points of fire, yet the occupant lives: a late call does
    // not make up for burns it missed.
    clock_advance_ms(360000);
    o.CheckDamage();
    EXPECT_FALSE(o.GetState(kOccOnFire));
    EXPECT_TRUE(o.GetState(kOccSmouldering));
    EXPECT_FALSE(o.GetState(kOccDead));
    // Life runs on the networker's server time. The local clock has moved only about 362 s, which
    // would not end a life of 500 s.
    host.networker.serverTimeMs = 500000;
    o.CheckDamage();
    EXPECT_TRUE(o.GetState(kOccDead)) << "its life ran out";
}

TEST_F(OccupantDamageTest, RejuvenationWaitsItsTimeAndKeepsTheChildLink) {
    cOccWriter w;
    w.Type("AIRCRAFT")
        .Whole("HIT POINTS TO FAILURE: ", 100)
        .Effect("REJUVINATE", "SPARKLE", 0, 0, 0, true);
    cTestOccupant o(&host, MakeType("PLANE", w), 9);
    o.mHitPoints = 3;
    o.mStates |= kOccDead | kOccChild | kOccHardCrash;
    ASSERT_TRUE(o.Rejuvinate());
    EXPECT_EQ(o.mHitPoints, 100);
    // The states are compared whole: only the child link survives, and dead and hard crash are
    // gone.
    EXPECT_EQ(o.GetStates(), kOccFresh | kOccRejuvenated | kOccChild);
    EXPECT_EQ(effects.Names(), std::vector<std::string>{"SPARKLE"});
    o.mHitPoints = 3;
    // The type gives no minimum time, so the default of 60 s holds. The refused try does not start
    // the wait again, as 1 ms later the repair goes through.
    clock_advance_ms(59999);
    EXPECT_FALSE(o.RejuvinateRepair()) << "within the minimum time";
    EXPECT_EQ(o.mHitPoints, 3);
    clock_advance_ms(1);
    EXPECT_TRUE(o.RejuvinateRepair());
    EXPECT_EQ(o.mHitPoints, 100);
    // An occupant of another machine is refused, whatever the time.
    cTestOccupant foreign(&host, MakeType("OTHER", w), 10, 2);
    EXPECT_FALSE(foreign.RejuvinateFuel());
}
