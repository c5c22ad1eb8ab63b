/*
 * Checks what one frame does to an occupant: which movers run, how a dead one takes its leave, how
 * a remote one is drawn between received records, and how its guns take turns. Most of the work
 * goes through Update, whose first call only announces the occupant, so tests of later behaviour
 * call it again. Blending and firing are driven directly, with a host whose clock the test sets
 * and with loadouts built by hand.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/Loadout.h"
#include "tests/Plugins/UnitCore/OccupantHost.h"

namespace {

// Records which movers the frame ran, in order.
class cDispatchOccupant : public cTestOccupant {
  public:
    using cTestOccupant::cTestOccupant;
    // Each mover writes its name instead of doing its work, so a frame that runs two of them reads
    // as "player child " and shows their order too.
    void UpdateAsPlayer() override { calls += "player "; }
    void UpdateAsAI() override { calls += "ai "; }
    void UpdateAsChild() override { calls += "child "; }
    void UpdateAsNetworkPlayer() override { calls += "net "; }
    std::string calls;
};

class cTimedHost : public cOccupantHost {
  public:
    // The time is in hundredths of a second: going from 200 to 250 is half a second.
    int32_t GetTime() override { return timeHundredths; }
    float GetFrameSeconds() override { return frameSeconds; }
    void SetPlayerSoundOff(bool on) override { soundOff.push_back(on); }
    int32_t timeHundredths = 0;
    float frameSeconds = 0.0f;
    std::vector<bool> soundOff;
};

class OccupantUpdateTest : public OccupantTest {
  protected:
    cOccupantData* Plane() {
        cOccWriter w;
        w.Text("NAME: ", "UPD PLANE").Type("AIRCRAFT").Whole("HIT POINTS TO FAILURE: ", 50);
        return MakeType("UPDPLANE", w);
    }
};

}  // namespace

TEST_F(OccupantUpdateTest, DispatchFollowsWhoMovesTheOccupant) {
    cOccupantData* type = Plane();
    const struct {
        const char* why;
        uint32_t user;
        bool player;
        bool child;
        const char* calls;
    } kCases[] = {
        {"the player", 1, true, false, "player "},
        {"the player riding a parent", 1, true, true, "player child "},
        {"another machine's", 2, false, false, "net "},
        {"another machine's child", 2, false, true, "child "},
        {"the computer's", 1, false, false, "ai "},
        {"the computer's child", 1, false, true, "ai child "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cDispatchOccupant o(&host, type, 60, c.user);
        // The local user is 1 in every row, so the row's user number alone decides between this
        // machine and another.
        o.mLocalUserID = 1;
        if (c.child) o.mStates |= kOccChild;
        host.player = c.player ? &o : nullptr;
        o.Update();
        EXPECT_EQ(o.calls, "") << "the first frame only announces";
        o.Update();
        EXPECT_EQ(o.calls, c.calls);
        EXPECT_EQ((o.mStates & kOccPlayer) != 0, c.player);
        // The occupant dies at the end of this pass, so the host must not keep pointing at it.
        host.player = nullptr;
    }
}

TEST_F(OccupantUpdateTest, ADeadOccupantSendsItsLastRecordAtOnceAndLeaves) {
    cTestOccupant o(&host, Plane(), 61, 1);
    host.networker.serverTimeMs = 5000;
    o.Update();  // announced
    o.Update();  // first update
    size_t before = host.networker.records.size();
    // Only 100 ms after the last record, when an ordinary update would still have to wait. The
    // dead state goes out regardless, and the removal follows in the same frame.
    host.networker.serverTimeMs = 5100;
    o.mStates |= kOccDead;
    o.Update();
    ASSERT_EQ(host.networker.records.size(), before + 1);
    EXPECT_TRUE(host.networker.records.back().header.states & kOccDead);
    EXPECT_EQ(host.networker.removes, std::vector<uint32_t>{61});
}

TEST_F(OccupantUpdateTest, RemoteOccupantsBlendTowardsTheReceivedRecord) {
    // Declared before the occupant, which holds a pointer to it, and so destroyed after it. It
    // stands in for the fixture's host and needs the map handed over.
    cTimedHost timed;
    timed.map = &map;
    cTestOccupant o(&timed, Plane(), 62, 2);
    o.mLocalUserID = 1;
    o.mFrameSeconds = 0.001f;
    // First record: drawn on it directly.
    timed.timeHundredths = 100;
    o.mPosition = {10000, 20000, 0};
    o.UpdateAsNetworkPlayer();
    EXPECT_EQ(o.mLastSeenPosition.x, 10000);
    // Second record 4 m further east: a quarter of the way after 0.5 s, all of it after 2 s.
    timed.timeHundredths = 200;
    o.mPosition = {14000, 20000, 0};
    // The blend runs over 200 hundredths from the arrival at 200. At 250 it has covered 50/200 of
    // the 4000 units, giving 10000 + 1000 = 11000; at 400 it is complete, and at 600 it must not
    // have run past the record.
    const struct {
        int32_t at;
        int32_t x;
    } kBlend[] = {{200, 10000}, {250, 11000}, {300, 12000}, {400, 14000}, {600, 14000}};
    for (const auto& b : kBlend) {
        SCOPED_TRACE(b.at);
        timed.timeHundredths = b.at;
        // The received position stays the same through these calls, so a repeated call must carry
        // on the running blend and not start a new one.
        o.UpdateAsNetworkPlayer();
        EXPECT_EQ(o.mLastSeenPosition.x, b.x);
    }
    // Below the terrain the drawn copy stands on it.
    timed.terrain = [](int32_t, int32_t) { return 30000; };
    o.UpdateAsNetworkPlayer();
    EXPECT_EQ(o.mLastSeenPosition.y, 30000);
    // A roll of -1 is kept as 65535.
    o.mRotation = o.mLastSeenRotation;
    // Angles wrap at 65536, so -1 becomes 65536 - 1 = 65535.
    o.mRotation.roll = -1;
    o.UpdateAsNetworkPlayer();
    EXPECT_EQ(o.mRotation.roll, 65535);
}

namespace {

// A group of `points` weapon points with 10 rounds each, given to the occupant as group 0.
cLoadout* GiveGuns(cOccupant& o, cISimHost* host, int points, int32_t rate = 0) {
    // Nothing is freed here: each point is handed to the loadout, and the loadout to the
    // occupant's list.
    auto* loadout = new cLoadout;
    loadout->mHost = host;
    loadout->mFireRate = rate;
    for (int i = 0; i < points; ++i) {
        auto* point = new cWeaponPoint;
        std::snprintf(point->mWeaponType, sizeof point->mWeaponType, "MG");
        point->mRounds = point->mRoundsCopy = 10;
        loadout->AddPoint(point);
    }
    // Comes after the points are added, so that it finds the complete group.
    loadout->Init();
    // The list is made only once; a second call for the same occupant would append its guns as the
    // next group.
    if (!o.mLoadouts) o.mLoadouts = new cList;
    o.mLoadouts->Append(loadout);
    o.mLoadoutCount = o.mLoadouts->GetSize();
    return loadout;
}

}  // namespace

TEST_F(OccupantUpdateTest, WeaponsFireRoundRobinAndSetTheFiringBitForGroupZero) {
    // Declared before the occupant, so the factory outlives the weapons it made for it.
    cFakeWeaponFactory weapons;
    host.mLoader.mPlugins = {&weapons};
    cTestOccupant o(&host, Plane(), 70, 1);
    EXPECT_FALSE(o.FireWeapon(0, -1)) << "no loadouts";
    cLoadout* guns = GiveGuns(o, &host, 4);
    std::vector<int32_t> order;
    // Five shots over four points show the wrap. The turn moves on before the shot, so the first
    // comes from point 1, and the fifth is back there after 3 and 0.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(o.FireWeapon(0, -1));
        order.push_back(guns->mLastPoint);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 0, 1}));
    EXPECT_EQ(weapons.mShots.size(), 5u);
    EXPECT_EQ(weapons.mShots[0].owner, 70u);
    EXPECT_TRUE(o.mStates & kOccFiring);

    o.mStates &= ~kOccFiring;
    EXPECT_TRUE(o.FireWeapon(-1, -1));
    EXPECT_FALSE(o.mStates & kOccFiring) << "group -1 fires group 0 without the firing bit";
    // One group with points 0 to 3 exists, so group 1 and point 4 are just past the end. Group -2
    // and point -3 are below -1, the one negative value with a meaning. A call refused for its
    // numbers must leave the turn where it was.
    const struct { int32_t group, point; } kRefused[] = {{1, -1}, {-2, -1}, {0, 4}, {0, -3}};
    for (const auto& r : kRefused) {
        // Folds both numbers into one label: group 1 with point -1 shows as 9, group 0 with point
        // 4 as 4.
        SCOPED_TRACE(r.group * 10 + r.point);
        int32_t last = guns->mLastPoint;
        EXPECT_FALSE(o.FireWeapon(r.group, r.point));
        EXPECT_EQ(guns->mLastPoint, last);
    }
    // A shot refused by the rate of fire still moves the round on.
    guns->mFireRate = 1;
    o.FireWeapon(0, -1);  // the shot that starts the minute
    int32_t last = guns->mLastPoint;
    EXPECT_FALSE(o.FireWeapon(0, -1));
    // The remainder wraps the expected point from 3 back to 0, wherever the earlier shots left the
    // turn.
    EXPECT_EQ(guns->mLastPoint, (last + 1) % 4);
}
