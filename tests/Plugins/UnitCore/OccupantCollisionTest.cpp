/*
 * Exercises how an occupant finds out that it has struck something: a box, a damage point, another
 * occupant, the ground, an extraction zone or a ship's deck. Most tests build types in memory,
 * place occupants by their last drawn position, tell the fake world or map what to answer, and
 * then call CheckCollision or one of the geometry methods under it. Results are read from the
 * return value and from the state bits and ids left in the occupant. The sweep start and server
 * time carry over between calls, so the order of steps within a test matters.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/UnitCore/DamagePoint.h"
#include "tests/Plugins/UnitCore/OccupantHost.h"

namespace {

constexpr int32_t M = 1024;  // world units a metre

class OccupantCollisionTest : public OccupantTest {
  protected:
    cOccupantData* Bullet(const std::string& name, bool tracer = false) {
        cOccWriter w;
        w.Type("BULLET").Whole("HIT POINTS TO FAILURE: ", 1).Number("PENETRATION: ", 10);
        w.Number("RADIUS: ", 0.5);
        if (tracer) w.Type("TRACER");
        return MakeType(name, w);
    }
    cOccupantData* Plane(const std::string& name, const sOccDamagePoint* point = nullptr) {
        cOccWriter w;
        w.Type("AIRCRAFT").Whole("HIT POINTS TO FAILURE: ", 100).Number("HARDNESS: ", 5);
        w.Number("RADIUS: ", 6);
        if (point) w.DamagePoint(*point);
        return MakeType(name, w);
    }
    // The shot moved from `from` to `to` since its last test.
    static void Moved(cOccupant& o, sVector from, sVector to) {
        // A sweep runs from mPreviousPosition to mLastSeenPosition, so both must be set by hand
        // where no frame is drawn between checks. mPosition follows so that the occupant is not in
        // two places.
        o.mPreviousPosition = from;
        o.mLastSeenPosition = to;
        o.mPosition = to;
    }
};

}  // namespace

// A segment against a box 2 m wide, 1 m high and 2 m long (8 m long for the turned cases).
TEST_F(OccupantCollisionTest, SegmentAgainstBox) {
    cTestOccupant o(&host, Bullet("SHOT"), 1);
    sMatrix identity, quarter;
    host.MatrixIdentity(&identity);
    // 16380 is a quarter turn at 182 units a degree. It swings the long box's 8 m from z to x, so
    // the box now spans x from -4 m to 4 m and z from -1 m to 1 m. The line at x = 3 m, which
    // missed before, enters at z = -1 m.
    sAspect heading = {0, 16380, 0};
    host.MatrixFromAngles(&quarter, &heading);
    const sVector low = {-M, 0, -M}, high = {M, M, M};
    const sVector longLow = {-M, 0, -4 * M}, longHigh = {M, M, 4 * M};
    const struct {
        const char* why;
        sVector from, to, origin;
        bool longBox;
        const sMatrix* matrix;
        bool hit;
        // The point expected is where the segment enters the box, on the face nearest its start;
        // it is not looked at for a miss.
        sVector at;
    } kCases[] = {
        {"down through the top",
         {0, 2 * M, 0},
         {0, -M, 0},
         {0, 0, 0},
         false,
         &identity,
         true,
         {0, M, 0}},
        {"forward into the rear face",
         {0, M / 2, -4 * M},
         {0, M / 2, 4 * M},
         {0, 0, 0},
         false,
         &identity,
         true,
         {0, M / 2, -M}},
        {"backward into the front face",
         {0, M / 2, 4 * M},
         {0, M / 2, -4 * M},
         {0, 0, 0},
         false,
         &identity,
         true,
         {0, M / 2, M}},
        {"sideways into the left face",
         {-4 * M, M / 2, 0},
         {4 * M, M / 2, 0},
         {0, 0, 0},
         false,
         &identity,
         true,
         {-M, M / 2, 0}},
        {"the box placed at its origin",
         {10 * M, 2 * M, 0},
         {10 * M, -M, 0},
         {10 * M, 0, 0},
         false,
         &identity,
         true,
         {10 * M, M, 0}},
        {"past the box",
         {4 * M, M / 2, 4 * M},
         {8 * M, M / 2, 8 * M},
         {0, 0, 0},
         false,
         &identity,
         false,
         {}},
        {"stopping short of it",
         {0, M / 2, -8 * M},
         {0, M / 2, -4 * M},
         {0, 0, 0},
         false,
         &identity,
         false,
         {}},
        {"beside a long box",
         {3 * M, M / 2, -8 * M},
         {3 * M, M / 2, 8 * M},
         {0, 0, 0},
         true,
         &identity,
         false,
         {}},
        {"beside it once the box is turned across",
         {3 * M, M / 2, -8 * M},
         {3 * M, M / 2, 8 * M},
         {0, 0, 0},
         true,
         &quarter,
         true,
         {3 * M, M / 2, -M}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sVector at = {};
        // The corners are relative to the origin and are turned by the matrix, while the segment
        // is in world units. The case at x = 10 m therefore hits a box whose own corners lie
        // around zero.
        bool hit = o.CheckBB(c.longBox ? &longLow : &low, c.longBox ? &longHigh : &high, &c.from,
                             &c.to, &c.origin, &at, c.matrix);
        ASSERT_EQ(hit, c.hit);
        if (!hit) continue;
        // Four units are about 4 mm, which leaves room for rounding to whole units.
        EXPECT_NEAR(at.x, c.at.x, 4);
        EXPECT_NEAR(at.y, c.at.y, 4);
        EXPECT_NEAR(at.z, c.at.z, 4);
    }
}

TEST_F(OccupantCollisionTest, DamagePointOnASegment) {
    cOccWriter w;
    w.Type("AIRCRAFT").Whole("HIT POINTS TO FAILURE: ", 10);
    // AFT lies 10 m along z and ENG at the centre, each with a radius of 1 m, so there are 8 m of
    // empty space between them.
    w.DamagePoint({.name = "AFT", .zM = 10, .radiusM = 1, .hitPoints = 5});
    w.DamagePoint({.name = "ENG", .radiusM = 1, .hitPoints = 5});
    cTestOccupant target(&host, MakeType("PLANE", w), 2);
    // A fresh occupant's drawn position is only a marker for not drawn yet. Damage points are
    // placed from that position, so it has to be real before a segment is tested.
    target.mLastSeenPosition = {0, 0, 0};
    target.mLastSeenRotation = {0, 0, 0};
    cTestOccupant shot(&host, Bullet("SHOT"), 1);
    // The shot's radius adds to the point's: at z = 3 m a radius of 2.5 m reaches ENG because 1 +
    // 2.5 is more than 3, while AFT is 7 m off. Along both points the answer goes by name and not
    // by distance, since the segment starting at z = -5 m meets ENG first and still gets AFT.
    const struct {
        const char* why;
        sVector from, to;
        float radius;
        const char* struck;
    } kCases[] = {
        {"across the engine", {-5 * M, 0, 0}, {5 * M, 0, 0}, 0.0f, "ENG"},
        {"across the tail", {-5 * M, 0, 10 * M}, {5 * M, 0, 10 * M}, 0.0f, "AFT"},
        {"between them", {-5 * M, 0, 5 * M}, {5 * M, 0, 5 * M}, 0.0f, nullptr},
        {"between them with a wide shot", {-5 * M, 0, 3 * M}, {5 * M, 0, 3 * M}, 2.5f, "ENG"},
        {"along both: the first by name", {0, 0, -5 * M}, {0, 0, 15 * M}, 0.0f, "AFT"},
        {"a segment that ends before the point", {-9 * M, 0, 0}, {-4 * M, 0, 0}, 0.0f, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cDamagePoint* point = shot.GetDamagePoint(&target, &c.from, &c.to, c.radius);
        if (!c.struck) {
            EXPECT_EQ(point, nullptr);
        } else {
            ASSERT_NE(point, nullptr);
            EXPECT_STREQ(point->mName, c.struck);
        }
    }
    // The same segment struck ENG in the first case, so only the lost hit points can explain the
    // null.
    target.GetDamagePoint("ENG")->mRemainingHitPoints = 0;
    sVector from = {-5 * M, 0, 0}, to = {5 * M, 0, 0};
    EXPECT_EQ(shot.GetDamagePoint(&target, &from, &to, 0.0f), nullptr) << "a destroyed point";
}

// A bullet that passed through an aircraft collides once; the next frame's sweep through the
// same aircraft within a second is the same collision.
TEST_F(OccupantCollisionTest, BulletThroughAnAircraftCollidesOnce) {
    cTestOccupant plane(&host, Plane("PLANE"), 20, 3);
    plane.mLastSeenPosition = {0, 100 * M, 0};
    plane.mStates |= kOccPlayer;
    cTestOccupant bullet(&host, Bullet("SHOT"), 21);
    host.world.onSegment = &plane;
    host.networker.serverTimeMs = 5000;
    // Both ends lie 10 m from the aircraft, outside its 6 m radius, so testing the end position
    // alone would miss it; only the path between them goes through.
    Moved(bullet, {0, 100 * M, -10 * M}, {0, 100 * M, 10 * M});
    ASSERT_TRUE(bullet.CheckCollision(0.0f, true, false, -1000));
    // Both bits of 0x500 must be set; comparing the masked value with the mask rules out a pass on
    // one of them.
    EXPECT_EQ(bullet.GetStates() & 0x500u, 0x500u);
    EXPECT_EQ(bullet.mCollidedID, 20u);
    EXPECT_EQ(bullet.mCollidedUserID, 3u);
    EXPECT_EQ(bullet.mCollisionTime, 5000u);
    // A collision moves the sweep start up to the drawn position, so the same stretch is not swept
    // again. The world was asked about the old start, which the last check confirms.
    EXPECT_EQ(bullet.mPreviousPosition, bullet.mLastSeenPosition);
    EXPECT_EQ(host.world.segments.back().first, (sVector{0, 100 * M, -10 * M}));

    // 500 ms after the first collision the same pair is ignored. At 6000 the full 1000 ms have
    // passed and it counts again, so the limit itself is already outside the quiet time.
    host.networker.serverTimeMs = 5500;
    Moved(bullet, {0, 100 * M, 10 * M}, {0, 100 * M, -10 * M});
    EXPECT_FALSE(bullet.CheckCollision(0.0f, true, false, -1000));
    host.networker.serverTimeMs = 6000;
    EXPECT_TRUE(bullet.CheckCollision(0.0f, true, false, -1000));
}

TEST_F(OccupantCollisionTest, FamilyAndUndamageableOccupantsAreNotHit) {
    cTestOccupant plane(&host, Plane("PLANE"), 20);
    plane.mLastSeenPosition = {0, 100 * M, 0};
    cTestOccupant bullet(&host, Bullet("SHOT"), 21);
    host.world.onSegment = &plane;
    // Parent ids tie occupants together in both directions: first the aircraft names the bullet as
    // its parent, then the bullet names the aircraft. Neither may hit the other.
    plane.mParentID = 21;
    Moved(bullet, {0, 100 * M, -10 * M}, {0, 100 * M, 10 * M});
    EXPECT_FALSE(bullet.CheckCollision(0.0f, false, false, -1000)) << "its own child";
    // An occupant that names itself as parent belongs to nobody, so this undoes the case before.
    plane.mParentID = 20;
    bullet.mParentID = 20;
    EXPECT_FALSE(bullet.CheckCollision(0.0f, false, false, -1000)) << "its own parent";
    // The old parentage has to go before the next check, or that alone would refuse the hit and
    // kOccUndamageable would go untested.
    bullet.mParentID = 21;
    plane.mStates |= kOccUndamageable;
    EXPECT_FALSE(bullet.CheckCollision(0.0f, false, false, -1000));
    // User 5 is not this machine's player, so the collision is left to the machine that owns the
    // shot.
    cTestOccupant foreign(&host, Bullet("OTHER"), 22, 5);
    EXPECT_FALSE(foreign.CheckCollision(0.0f, true, true, -1000)) << "not simulated here";
}

// A tracer that strikes a damage point too hard for it turns upward at a random heading at
// 30 m/s and collides with nothing.
TEST_F(OccupantCollisionTest, TracerRicochetsOffAHardPoint) {
    sOccDamagePoint armour = {.name = "PLATE", .radiusM = 2, .hardness = 0.5, .hitPoints = 50};
    cTestOccupant plane(&host, Plane("PLANE", &armour), 20);
    plane.mLastSeenPosition = {0, 100 * M, 0};
    cTestOccupant tracer(&host, Bullet("TRACER", true), 21);
    host.world.onSegment = &plane;
    // The path crosses the aircraft's centre, where the plate with its 2 m radius sits, so the
    // shot meets the plate and not just the hull.
    Moved(tracer, {-5 * M, 100 * M, 0}, {5 * M, 100 * M, 0});
    sVector forward = {0, 0, 800 * M};
    tracer.SetVelocity(&forward);
    EXPECT_FALSE(tracer.CheckCollision(0.0f, false, false, -1000));
    // 30 m/s is 30 * 1024 = 30720, replacing the 800 m/s set above. mVelocity is in the occupant's
    // own axes, so the speed shows on z whatever heading was drawn at random.
    EXPECT_EQ(tracer.mVelocity.z, 30720);
    EXPECT_FALSE(tracer.GetState(kOccHitOccupant));
}

TEST_F(OccupantCollisionTest, GroundContact) {
    cOccWriter soft;
    soft.Type("GROUND").Whole("HIT POINTS TO FAILURE: ", 10).Type("NOGROUNDHIT");
    cOccupantData* noGroundHit = MakeType("BALLOON", soft);
    cOccupantData* plane = Plane("PLANE");
    host.terrain = [](int32_t, int32_t) { return 1000; };
    // The crash speed passed below is -1000, and a fall of exactly that speed is already a crash.
    // A crash sets 0x480; the hard one adds 0x10000000 and the one on tile kind 2, water, adds
    // 0x20000000. The height of 1000 + 2049 is one unit past the range in which the ground is
    // considered. Contact without a crash calls for a nose-over instead, also for the type that
    // never hits the ground.
    const struct {
        const char* why;
        cOccupantData* type;
        int32_t heightWu;
        int32_t verticalSpeed;
        int32_t tileKind;
        bool collided;
        uint32_t states;
        int noseOvers;
    } kCases[] = {
        {"a hard crash", plane, 1500, -30720, 0, true, 0x10000480u, 0},
        {"a landing slower than the crash speed", plane, 1500, -500, 0, false, 0, 1},
        {"a crash at the crash speed", plane, 1500, -1000, 0, true, 0x480u, 0},
        {"on water", plane, 1500, -2000, 2, true, 0x20000480u, 0},
        {"more than 2048 above the ground", plane, 1000 + 2049, -40000, 0, false, 0, 0},
        {"a type that never hits the ground", noGroundHit, 1500, -40000, 0, false, 0, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        map.tileKind = c.tileKind;
        cTestOccupant o(&host, c.type, 30);
        // Start and end are the same, so no path is involved and the outcome rests on height and
        // falling speed.
        Moved(o, {0, c.heightWu, 0}, {0, c.heightWu, 0});
        // The fall is judged by the world velocity of the previous frame, so setting the current
        // velocity would not do.
        o.mPreviousWorldVelocity = {0, c.verticalSpeed, 0};
        EXPECT_EQ(o.CheckCollision(0.0f, true, false, -1000), c.collided);
        EXPECT_EQ(o.GetStates() & 0x30000480u, c.states);
        EXPECT_EQ(o.noseOvers, c.noseOvers);
        // The ground height is stored in every case, even when the occupant is too high to touch
        // it.
        EXPECT_EQ(o.mGroundHeight, 1000);
    }
}

TEST_F(OccupantCollisionTest, ZonesCountOnlyNearTheEnd) {
    cOccWriter w;
    w.Type("AIRCRAFT").Type("AXIS").Whole("HIT POINTS TO FAILURE: ", 10).Number("RADIUS: ", 3);
    cTestOccupant o(&host, MakeType("PLANE", w), 30);
    // The occupant is 5 m from the zone's centre on the ground plan, inside the 10 m radius, but
    // 500 m above it. Its type is AXIS, which matches the side whose zones are filled in.
    map.info->axisExtractionPositions[0] = {100 * M, 0, 0};
    map.info->axisExtractionRadii[0] = 10.0f;
    map.info->axisExtractionCount = 1;
    Moved(o, {95 * M, 500 * M, 0}, {95 * M, 500 * M, 0});
    map.timeLeftS = 120;
    o.CheckCollision(0.0f, false, true, -1000);
    EXPECT_FALSE(o.GetState(kOccInZone)) << "two minutes left";
    // -1 stands for no limit and must not be taken for a time below the closing stretch.
    map.timeLeftS = -1;
    o.CheckCollision(0.0f, false, true, -1000);
    EXPECT_FALSE(o.GetState(kOccInZone)) << "no time limit";
    map.timeLeftS = 30;
    o.CheckCollision(0.0f, false, true, -1000);
    EXPECT_TRUE(o.GetState(kOccInZone)) << "the height counts only with the zone's flag";
    // With the flag set the height counts as well, so the 500 m put the occupant outside. The
    // check must also clear the state that the call before had set.
    map.info->axisExtractionFlags[0] = 1;
    o.CheckCollision(0.0f, false, true, -1000);
    EXPECT_FALSE(o.GetState(kOccInZone));
}

TEST_F(OccupantCollisionTest, DeckHeight) {
    cOccWriter w;
    // The deck runs from 10 m left to 10 m right and from 50 m ahead to 50 m astern, 16 m up. With
    // the ship at (1000, 1000) its corner is (1010, 1050), which still counts as deck, while 1011
    // and 949 are each 1 m past an edge.
    w.Type("NAVAL").Whole("HIT POINTS TO FAILURE: ", 10).Deck(-10, 0, 50, 10, 0, -50, 16);
    cTestOccupant ship(&host, MakeType("SHIP", w), 40);
    ship.mLastSeenPosition = {1000 * M, 0, 1000 * M};
    const struct {
        const char* why;
        sVector point;
        float metres;
    } kCases[] = {
        {"over the deck", {1000 * M, 30 * M, 1000 * M}, 16.0f},
        {"at its front edge", {1010 * M, 30 * M, 1050 * M}, 16.0f},
        {"beside it", {1011 * M, 30 * M, 1000 * M}, 0.0f},
        {"beyond its stern", {1000 * M, 30 * M, 949 * M}, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(ship.GetHeight(&c.point), c.metres, 0.01);
    }
    host.player = &ship;
    sVector over = {1000 * M, 30 * M, 1000 * M};
    EXPECT_EQ(ship.GetHeight(&over), 0.0f) << "the player's own occupant has no deck to land on";
    // The ship dies at the end of this test, so the host must not keep pointing at it.
    host.player = nullptr;
}
