/*
 * Checks what an occupant tells the network and what received messages do to it. The tests set the
 * networker's clock by hand, call the notify methods directly and read back the records, removals,
 * collision reports and raw messages that the fake host collects. An occupant is announced once,
 * then sends changed fields at its interval, and falls silent after its removal. A projectile
 * reports its type's number instead of its own ID, so the type keeps pending strikes from which
 * the struck occupant's hit recovers the right projectile. User 1 is this machine, user 2 another
 * one.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/sNetObjectHeader.h"
#include "tests/Plugins/UnitCore/OccupantHost.h"

namespace {

class OccupantNetworkTest : public OccupantTest {
  protected:
    // The interval is in seconds while the networker's clock runs in milliseconds, so the default
    // of 1.0 holds updates back for 1000 ms. The 50 hit points are the starting value the damage
    // checks compare against.
    cOccupantData* Plane(double intervalS = 1.0) {
        cOccWriter w;
        w.Text("NAME: ", "NET PLANE").Type("AIRCRAFT");
        w.Whole("HIT POINTS TO FAILURE: ", 50).Number("NETWORK UPDATE INTERVAL: ", intervalS);
        return MakeType("NETPLANE", w);
    }
    // Builds a raw message: a head of six 32-bit words (24 bytes), then the text and its
    // terminator. The announced length is a separate argument so that a test can make it disagree
    // with the bytes really there; an honest value counts the terminator, as 8 does for "RED ONE".
    // The fourth word names the receiver and stays zero, which means the receiving machine's
    // player.
    std::vector<uint8_t> Message(uint32_t sub, uint32_t sender, const std::string& text,
                                 uint32_t announced) {
        std::vector<uint8_t> m(24 + text.size() + 1, 0);
        uint32_t head[6] = {5, sub, 0, 0, sender, announced};
        std::memcpy(m.data(), head, 24);
        std::memcpy(m.data() + 24, text.data(), text.size());
        return m;
    }
};

}  // namespace

TEST_F(OccupantNetworkTest, CreationUpdatesAndRemovalReachTheNetworker) {
    cTestOccupant o(&host, Plane(), 77, 1);
    o.mPosition = {1000, 2000, 3000};
    o.mVelocity = {10, 0, 0};
    o.mRadius = 2.5f;
    host.networker.serverTimeMs = 10000;
    auto& sent = host.networker.records;

    o.NotifyNetworkOfUpdate();  // not yet announced: announces instead
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 'C');
    EXPECT_EQ(sent[0].header.netId, 77u);
    EXPECT_EQ(sent[0].header.position.y, 2000);
    // The radius travels as a whole number in 1/1024 steps: 2.5 * 1024 = 2560.
    EXPECT_EQ(sent[0].header.radius, 2560);
    EXPECT_STREQ(sent[0].header.typeName, "NETPLANE");
    o.NotifyNetworkOfCreation();
    EXPECT_EQ(sent.size(), 1u) << "announced once";

    // Whether a record leaves, and which fields it carries, as the clock moves on.
    const struct {
        // The rows build on each other and can't be reordered: the 50 added at 11200 is held back
        // by the interval and leaves only with the record at 12300. That makes 13400 the first due
        // time without movement, so the record there carries a zero velocity. The step at 15600
        // brings the real velocity back, and 46000 lies 30.4 s after that record, which is long
        // enough to force a full one.
        const char* why;
        int32_t at;
        std::function<void()> change;
        bool sends;
        uint32_t flags;
    } kSteps[] = {
        {"first update carries everything that changed", 11000, [] {}, true,
         kNetFlagPosition | kNetFlagVelocity | kNetFlagAngularVelocity | kNetFlagStates},
        {"200 ms later nothing", 11200, [&] { o.mPosition.x += 50; }, false, 0},
        {"past the interval the moved position, standing velocity unchanged", 12300, [] {}, true,
         kNetFlagPosition},
        {"standing still: velocity zero once", 13400, [] {}, true,
         kNetFlagVelocity | kNetFlagAngularVelocity},
        {"then nothing", 14500, [] {}, false, 0},
        {"a sideways step that keeps the sum of the components", 15600,
         [&] {
             // The sum of the coordinates stays equal (+100 - 100 = 0), so a change test that
             // looked at the sum alone would miss this move.
             o.mPosition.x += 100;
             o.mPosition.z -= 100;
         },
         true, kNetFlagPosition | kNetFlagVelocity | kNetFlagAngularVelocity},
        {"after 30 s every field again", 46000, [] {}, true,
         kNetFlagPosition | kNetFlagVelocity | kNetFlagAngularVelocity | kNetFlagStates},
    };
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.why);
        s.change();
        host.networker.serverTimeMs = s.at;
        // The count is taken before the call, so a row expecting silence fails if even one record
        // slips out.
        size_t before = sent.size();
        o.NotifyNetworkOfUpdate();
        ASSERT_EQ(sent.size(), before + (s.sends ? 1 : 0));
        if (s.sends) {
            EXPECT_EQ(sent.back().kind, 'U');
            // The rotation flag is masked out because the table makes no statement about it; the
            // other flags must match exactly.
            EXPECT_EQ(sent.back().header.flags & ~kNetFlagRotation, s.flags);
        }
    }
    // Sending zero velocity for a standing occupant touches the record alone. If it also cleared
    // the member, the row at 15600 would have had no velocity to bring back.
    EXPECT_EQ(o.mVelocity.x, 10) << "the occupant's own velocity is kept";

    o.NotifyNetworkOfRemove();
    o.NotifyNetworkOfRemove();
    EXPECT_EQ(host.networker.removes, std::vector<uint32_t>{77});
    size_t before = sent.size();
    // Far beyond both the interval and the 30 s refresh, so the silence that follows can come only
    // from the removal.
    host.networker.serverTimeMs = 90000;
    o.NotifyNetworkOfUpdate();
    EXPECT_EQ(sent.size(), before) << "nothing after the removal";
}

// The type asks for 0.1 s, but a record leaves only once 250 ms have passed. With a clock moving
// in steps of 100 ms, that means every third step: after 1000, the tries at 1100 and 1200 are too
// early and 1300 is sent.
TEST_F(OccupantNetworkTest, ShortIntervalsStillWaitAQuarterSecond) {
    cTestOccupant o(&host, Plane(0.1), 5, 1);
    o.NotifyNetworkOfCreation();
    int sends = 0;
    for (int32_t t = 1000; t <= 2000; t += 100) {
        host.networker.serverTimeMs = t;
        // Moving before each try means there is something to send every time, so only the waiting
        // time can hold a record back.
        o.mPosition.x += 100;
        size_t before = host.networker.records.size();
        o.NotifyNetworkOfUpdate();
        sends += int(host.networker.records.size() - before);
    }
    EXPECT_EQ(sends, 4);  // 1000, 1300, 1600, 1900
}

TEST_F(OccupantNetworkTest, RemoteChildAndSilentOccupants) {
    cOccupantData* type = Plane();
    cTestOccupant remote(&host, type, 8, 2);  // owned by another machine
    remote.Update();
    remote.NotifyNetworkOfUpdate();
    remote.NotifyNetworkOfRemove();
    EXPECT_TRUE(host.networker.records.empty());
    EXPECT_TRUE(host.networker.removes.empty());

    cTestOccupant child(&host, type, 9, 1);
    child.NotifyNetworkOfCreation();
    child.mStates |= kOccChild;
    child.mPosition = {5000, 5000, 5000};
    child.mVelocity = {100, 100, 100};
    child.mPosOffset = {1, 2, 3};
    host.networker.serverTimeMs = 5000;
    child.NotifyNetworkOfUpdate();
    // One record is the child's creation and the other its update; the remote occupant added none.
    ASSERT_EQ(host.networker.records.size(), 2u);
    const sNetObjectHeader& h = host.networker.records.back().header;
    EXPECT_EQ(h.position.z, 3) << "the offset from the parent, not the world position";
    // The child has a velocity of 100 on each axis, yet the field is left out: its record
    // describes the place on the parent.
    EXPECT_FALSE(h.flags & kNetFlagVelocity);

    cTestOccupant quiet(&host, type, 10, 1);
    quiet.mNetSilent = true;
    quiet.mPosition = {1, 1, 1};
    quiet.NotifyNetworkOfCreation();
    host.networker.serverTimeMs = 9000;
    quiet.NotifyNetworkOfUpdate();
    // A silent occupant still keeps its books as if it had sent: the time becomes 9000 and the
    // position sum 1 + 1 + 1 = 3. Only the records and the removal are withheld.
    EXPECT_EQ(quiet.mLastUpdateSent, 9000u);
    EXPECT_EQ(quiet.mSentPositionSum, 3);
    quiet.NotifyNetworkOfRemove();
    EXPECT_EQ(host.networker.records.size(), 2u);
    EXPECT_TRUE(host.networker.removes.empty());
}

TEST_F(OccupantNetworkTest, CollisionsReportTheOtherAndTheDamagePoint) {
    cOccupantData* type = Plane();
    cTestOccupant a(&host, type, 20, 1);
    cTestOccupant b(&host, type, 21, 2);
    host.world.occupants = {{20, &a}, {21, &b}};
    host.player = &a;
    a.mStates |= kOccHitOccupant;
    a.mCollidedID = 21;
    a.mCollisionTime = 777;
    a.NotifyNetworkOfCollision();
    ASSERT_EQ(host.networker.collisions.size(), 1u);
    const auto& c = host.networker.collisions[0];
    EXPECT_EQ(c.id1, 20u);
    EXPECT_EQ(c.owner1, 1u) << "the local player's own occupant";
    EXPECT_EQ(c.id2, 21u);
    EXPECT_EQ(c.owner2, 0u);
    // Four zero characters, not an empty string: the code keeps its fixed length even when there
    // is nothing to name.
    EXPECT_EQ(c.code, std::string(4, '\0'));

    b.mParentID = 20;  // a family never reports itself
    a.NotifyNetworkOfCollision();
    EXPECT_EQ(host.networker.collisions.size(), 1u);
}

TEST_F(OccupantNetworkTest, ProjectileCollisionCarriesTheSequenceNumber) {
    cOccWriter w;
    w.Text("NAME: ", "SHELL").Type("PROJECTILE").Whole("SEQUENCE NUMBER: ", 12);
    cOccupantData* shell = MakeProjectile("SHELL", w);
    cOccupantData* other = Plane();
    cTestOccupant s(&host, shell, 30, 1);
    cTestOccupant t(&host, other, 31, 2);
    host.world.occupants = {{31, &t}};
    s.mStates |= kOccHitOccupant;
    s.mCollidedID = 31;
    s.NotifyNetworkOfCollision();
    ASSERT_EQ(host.networker.collisions.size(), 1u);
    // The struck side gets the type's number here, not the net ID 30. The check after it makes
    // sure the two differ, since equal numbers would prove nothing. The pending entry, looked up
    // by the struck ID 31, then leads back to projectile 30.
    EXPECT_EQ(host.networker.collisions[0].id1, uint32_t(shell->mSequenceNumber));
    EXPECT_NE(shell->mSequenceNumber, 30);
    EXPECT_EQ(shell->TakePendingCollision(31), 30u);
}

TEST_F(OccupantNetworkTest, SoundCuesAndCallsignsTravelAndHostileMessagesAreRefused) {
    sOccSound crash;
    crash.key = "CRASH";
    crash.waveFile = "CRASH.WAV";
    cOccWriter w;
    w.Text("NAME: ", "NET PLANE").Type("AIRCRAFT").Sound(crash);
    cOccupantData* type = MakeType("NETPLANE", w);
    cTestOccupant me(&host, type, 40, 1);
    cTestOccupant sender(&host, type, 41, 2);
    cTestOccupant mine(&host, type, 42, 1);
    host.world.occupants = {{41, &sender}, {42, &mine}};
    host.player = &me;  // messages without a target go to the receiver's player

    me.SendSound("IMCRASHING");
    ASSERT_EQ(host.networker.raw.size(), 1u);
    const auto& sent = host.networker.raw[0];
    // 24 bytes of head, then the ten letters of the cue and its terminator, which is also the
    // length announced in the last head word.
    ASSERT_EQ(sent.size(), 24u + 11u);
    uint32_t head[6];
    std::memcpy(head, sent.data(), 24);
    EXPECT_EQ(head[1], 90210u);
    EXPECT_EQ(head[4], 40u);
    EXPECT_EQ(head[5], 11u);
    me.SetCallsign(std::string(150, 'Z').c_str());
    // A callsign is cut to 63 characters, and the message carries those plus the terminator, 64
    // bytes, instead of the 150 given.
    EXPECT_EQ(std::strlen(me.GetCallsign()), 63u);
    EXPECT_EQ(host.networker.raw.back().size(), 24u + 64u);

    auto take = [&](const std::vector<uint8_t>& m) {
        // The true size goes in beside the message, so the receiver can compare it with the length
        // the head announces.
        me.HandleNetData(m.data(), uint32_t(m.size()));
    };
    take(Message(90211, 41, "RED ONE", 8));
    EXPECT_STREQ(sender.GetCallsign(), "RED ONE");
    // A cue plays the sender's sound of that name where the receiving player is.
    take(Message(90210, 41, "CRASH", 6));
    ASSERT_EQ(host.plays.size(), 1u);
    take(Message(90210, 41, "NOSUCH", 7));
    me.mPlayNetSounds = false;
    take(Message(90210, 41, "CRASH", 6));
    EXPECT_EQ(host.plays.size(), 1u) << "unknown cues and a receiver that plays none";
    me.mPlayNetSounds = true;
    // Each row must leave both callsigns as they were. The texts say "BLUE", so an accepted
    // message would show up either in place of "RED ONE" on the sender or, for the row that names
    // 42, on our own occupant.
    const struct {
        const char* why;
        std::vector<uint8_t> message;
    } kHostile[] = {
        {"length beyond the message", Message(90211, 41, "BLUE", 4000)},
        {"length zero", Message(90211, 41, "BLUE", 0)},
        {"unknown sender", Message(90211, 99, "BLUE", 5)},
        {"sender claims one of ours", Message(90211, 42, "BLUE", 5)},
        {"cut head", std::vector<uint8_t>(10, 0)},
        {"meant for another occupant",
         [&] {
             auto m = Message(90211, 41, "BLUE", 5);
             // Byte 12 starts the fourth head word, the receiver. With 77 there the message is not
             // for occupant 40, though its sender, text and length are all in order.
             m[12] = 77;
             return m;
         }()},
    };
    for (const auto& h : kHostile) {
        SCOPED_TRACE(h.why);
        take(h.message);
        EXPECT_STREQ(sender.GetCallsign(), "RED ONE");
        EXPECT_STREQ(mine.GetCallsign(), "");
    }
}

// Two projectiles of one type strike in the same frame: each struck occupant's hit finds its own
// projectile, whatever order the hits come in.
TEST_F(OccupantNetworkTest, ProjectilesOfOneTypeStrikingTogetherStayApart) {
    cOccWriter w;
    w.Text("NAME: ", "SHELL").Type("PROJECTILE").Whole("SEQUENCE NUMBER: ", 4);
    w.Whole("DAMAGE: ", 5).Number("PENETRATION: ", 10000);
    cOccupantData* shell = MakeProjectile("SHELL", w);
    cOccupantData* plane = Plane();
    cTestOccupant s1(&host, shell, 30, 1), s2(&host, shell, 32, 1);
    cTestOccupant t1(&host, plane, 31, 1), t2(&host, plane, 33, 1);
    host.world.occupants = {{30, &s1}, {31, &t1}, {32, &s2}, {33, &t2}};
    // Each projectile is paired with its own target: 30 strikes 31 and 32 strikes 33. Both entries
    // are then pending on the one shared type.
    for (auto [s, target] : {std::pair{&s1, 31u}, std::pair{&s2, 33u}}) {
        s->mStates |= kOccHitOccupant;
        s->mCollidedID = target;
        s->NotifyNetworkOfCollision();
    }
    ASSERT_EQ(host.networker.collisions.size(), 2u);
    EXPECT_EQ(host.networker.collisions[1].id1, 2004u) << "both carry the type's number";
    t2.SetFactory(nullptr);  // builds the index of projectile numbers
    // The hits as the collision records bring them back, later one first.
    t2.Hit(nullptr, shell->mSequenceNumber, 0, nullptr, 0);
    // Taking an entry removes it, and 0 means that none is left. The hit on 33 has used up its own
    // entry and must not have touched the one for 31.
    EXPECT_EQ(shell->TakePendingCollision(33), 0u) << "taken by its hit";
    EXPECT_EQ(shell->TakePendingCollision(31), 30u) << "still waiting for its own";
    EXPECT_LT(t2.mHitPoints, 50);
    EXPECT_EQ(t1.mHitPoints, 50);
    // Reports whose hits land elsewhere never pile up without end.
    for (uint32_t i = 0; i < 1000; ++i) shell->AddPendingCollision(i + 100, 5000 + i);
    EXPECT_EQ(shell->TakePendingCollision(5000), 0u) << "the oldest gave way";
    // The last pass, i = 999, stored projectile 999 + 100 = 1099 for struck ID 5999, so the newest
    // entry survives while old ones are dropped.
    EXPECT_EQ(shell->TakePendingCollision(5999), 1099u);
}
