// Dispatch, relays, joining and leaving, against a server whose transport records its sends.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Clock.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "tests/MatchServer/Core/FakeServer.h"

namespace {

// Feeds messages to a server and checks what it sends, to whom and in which order, and what it
// then holds of its players. Join alone leaves a player inactive until its sMsgReqGo, while
// JoinActive also makes it ready for players and objects. Tests set up players that way, clear the
// recorded sends and look at what the next message caused. Send takes a typed message, Receive raw
// bytes, which may be malformed. The fixture stops the clock at 100000 ms, so times compare
// exactly.
class PlayersTest : public ::testing::Test {
  protected:
    void SetUp() override { clock_set_manual_ms(100000); }
    // The clock setting outlives the fixture, so without this the tests that follow in the same
    // process would run on stopped time.
    void TearDown() override { clock_use_real(); }
    cFakeServer server;
};

// The second join must send nothing to player 2: its one message is the ping from its own join.
// The size check also guards the index below.
TEST_F(PlayersTest, FirstJoinerIsHostAndIsPingedAtOnce) {
    EXPECT_TRUE(server.Join(2, "first"));
    EXPECT_TRUE(server.Join(3, "second"));
    EXPECT_EQ(server.HostPlayerId(), 2u);
    ASSERT_EQ(server.SentTo(2).size(), 1u);
    sMsgPing ping;
    ASSERT_TRUE(ParseNetMessage(server.SentTo(2)[0].bytes, &ping));
    EXPECT_EQ(ping.pingId, server.Player(2)->lastPingId);
    EXPECT_EQ(server.Player(2)->lastPingTime, server.ServerTime());
    EXPECT_TRUE(server.SentTo(2)[0].FromServer());
    EXPECT_EQ(server.Player(2)->UnansweredPings(), 1);
    EXPECT_STREQ(server.Player(3)->Record().name, "second");
}

TEST_F(PlayersTest, SecondJoinWithTheSameIdFailsAndKeepsTheFirst) {
    server.Join(2, "first");
    EXPECT_FALSE(server.Join(2, "impostor"));
    EXPECT_STREQ(server.Player(2)->Name(), "first");
}

// The name has 36 characters, 26 letters and 10 digits; keeping 31 leaves the letters and the
// digits 0 to 4.
TEST_F(PlayersTest, NamesAreCutTo31Characters) {
    server.Join(2, "abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_EQ(std::string(server.Player(2)->Name()), "abcdefghijklmnopqrstuvwxyz01234");
}

TEST_F(PlayersTest, MessagesOfUnknownSendersAreDropped) {
    EXPECT_FALSE(server.Send(9, sMsgReqNetIDBlock{}));
    EXPECT_TRUE(server.Sent().empty());
}

// Player 3 is not active until its go request. Then player 2 hears of it through exactly one
// kPlayerJoined, and the first message to player 3 is a sMsgGo naming the host, which is 2 as the
// first joiner.
TEST_F(PlayersTest, GoMakesActiveAndTellsTheReadyOthers) {
    server.JoinActive(2);
    server.Join(3);
    server.ClearSent();
    ASSERT_TRUE(server.Send(3, sMsgReqGo{}));
    EXPECT_TRUE(server.Player(3)->Has(kPlayerFlagActive));
    EXPECT_EQ(server.TypesTo(2), std::vector<uint8_t>{kPlayerJoined});
    sMsgGo go;
    ASSERT_FALSE(server.SentTo(3).empty());
    ASSERT_TRUE(ParseNetMessage(server.SentTo(3)[0].bytes, &go));
    EXPECT_EQ(go.hostPlayerId, 2u);
}

// Player 3 reports both kinds of readiness without having asked to go. Being active is a condition
// of its own, which readiness neither implies nor replaces.
TEST_F(PlayersTest, NoRelayBeforeGoEvenWhenReady) {
    server.JoinActive(2);
    server.Join(3);
    server.Send(3, sMsgPlayerReadyPlayers{0xFF});
    server.Send(3, sMsgPlayerReadyObjects{0xFF});
    server.ClearSent();
    server.Send(2, sMsgSetAlarm{1, 0, 500});
    server.Send(2, sMsgRawData{0, 7, {}});
    EXPECT_TRUE(server.SentTo(3).empty());
}

// Player 2 is active and ready for players and objects, 4 is active and ready for objects, 3 is
// active only, so the three named modes give three different lists. The unknown mode 77 reaches
// the same players as kRelayActive.
TEST_F(PlayersTest, RelayModesPickTheirReceivers) {
    server.JoinActive(2);
    server.Join(3);
    server.Send(3, sMsgReqGo{});  // active only
    server.Join(4);
    server.Send(4, sMsgReqGo{});
    server.Send(4, sMsgPlayerReadyObjects{0xFF});  // active, objects
    server.ClearSent();
    const std::vector<uint8_t> bytes = BuildNetMessage(sMsgPing{1});
    const struct {
        int32_t mode;
        std::vector<uint32_t> receivers;
    } kCases[] = {{kRelayActive, {2, 3, 4}},
                  {kRelayReadyObjects, {2, 4}},
                  {kRelayReadyPlayers, {2}},
                  {77, {2, 3, 4}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        server.ClearSent();
        EXPECT_TRUE(server.SendToAll(0, bytes.data(), uint32_t(bytes.size()), c.mode));
        // Compared as a list, so the order of sending, by rising player id, and a repeated send
        // count too.
        std::vector<uint32_t> got;
        for (const auto& s : server.Sent()) got.push_back(s.to);
        EXPECT_EQ(got, c.receivers);
    }
}

// Player 3 gets a kPlayerJoined for player 2 and one for itself, then the group, then the end
// marker. The sends are cleared after the go request, so its answer isn't taken for part of the
// dump.
TEST_F(PlayersTest, PlayerDumpIncludesTheRequesterGroupsAndEndMarker) {
    server.JoinActive(2);
    server.Send(2, sMsgGroupCreate{5, 0xFFFFFFFF});
    server.Join(3);
    server.Send(3, sMsgReqGo{});
    server.ClearSent();
    server.Send(3, sMsgPlayerReadyPlayers{0xFF});
    EXPECT_EQ(server.TypesTo(3),
              (std::vector<uint8_t>{kPlayerJoined, kPlayerJoined, kGroupCreate, kLastPlayerSent}));
}

TEST_F(PlayersTest, EmptyObjectDumpIsTheEndMarkerAlone) {
    server.Join(2);
    server.Send(2, sMsgReqGo{});
    server.ClearSent();
    server.Send(2, sMsgPlayerReadyObjects{0xFF});
    EXPECT_EQ(server.TypesTo(2), std::vector<uint8_t>{kLastObjectSent});
}

// customData only views the caller's bytes, so the vector behind it has to live until the message
// has been sent.
sMsgObjectCreate CreateOf(uint32_t netId, std::span<const uint8_t> custom = {}) {
    sMsgObjectCreate create;
    create.header.netId = netId;
    create.header.factoryFirst.Data1 = 0x1234;
    create.customData = custom;
    return create;
}

// Player 2 creates 60 objects with 300 bytes of custom data, ids 10001 to 10060, and one with
// 20000 bytes. The test counts the fragments player 3 gets, 60 + 1 = 61, and leaves open where the
// bundles are split.
TEST_F(PlayersTest, ObjectDumpBatchesStayWithinTheirSizeAndLargeObjectsGoAlone) {
    server.JoinActive(2);
    ASSERT_EQ(server.IdBlock(2), 10001u);
    std::vector<uint8_t> custom(300, 7), large(20000, 9);
    for (uint32_t id = 10001; id < 10061; ++id) server.Send(2, CreateOf(id, custom));
    server.Send(2, CreateOf(20000, large));
    server.Join(3);
    server.Send(3, sMsgReqGo{});
    server.ClearSent();
    server.Send(3, sMsgPlayerReadyObjects{0xFF});
    const auto sent = server.SentTo(3);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.back().Type(), kLastObjectSent);
    uint32_t objects = 0;
    for (size_t i = 0; i + 1 < sent.size(); ++i) {
        ASSERT_EQ(sent[i].Type(), kMultiMessage);
        // The reader hands out writable fragments and the recorded sends are const, so it works on
        // a copy.
        std::vector<uint8_t> bundle = sent[i].bytes;
        cMultiMessageReader reader(bundle);
        std::span<uint8_t> fragment;
        uint32_t inThis = 0;
        while (reader.Next(&fragment)) ++inThis;
        EXPECT_FALSE(reader.Malformed());
        // The limit binds only bundles of two or more fragments. A larger object is still sent,
        // alone in a bundle that may exceed it.
        if (inThis > 1) {
            EXPECT_LE(bundle.size(), kMaxMultiMessageBytes);
        }
        objects += inThis;
    }
    EXPECT_EQ(objects, 61u);
}

// Every type no client may send removes its sender; the accepted no-op types change nothing.
TEST_F(PlayersTest, DispatchOfTypesWithoutHandlers) {
    const uint8_t kIllicit[] = {0,  1,  6,  11, 13, 15, 17, 18, 19, 26,
                                31, 37, 38, 39, 42, 47, 58, 63, 70, 127};
    for (uint8_t type : kIllicit) {
        SCOPED_TRACE(int(type));
        // A new server for each type, since the sender is gone afterwards. Player 3 sends, not the
        // host, so its removal doesn't end the game as well.
        cFakeServer s;
        s.JoinActive(2);
        s.JoinActive(3);
        s.ClearSent();
        // Only the version and type bytes are set. The version is right, so the reason in the
        // sMsgDie comes from the type.
        std::vector<uint8_t> bytes(24, 0);
        bytes[0] = kMessageVersion;
        bytes[1] = type;
        s.Receive(3, bytes);
        sMsgDie die;
        ASSERT_FALSE(s.SentTo(3).empty());
        ASSERT_TRUE(ParseNetMessage(s.SentTo(3)[0].bytes, &die));
        EXPECT_EQ(die.reason, kDieIllicit);
        EXPECT_FALSE(s.HasPlayer(3));
    }
    const uint8_t kAccepted[] = {kReqWorldDump, kReqTime,   kTerrainCollision,
                                 kReqPlayers,   kGameStart, kPlayerReady};
    for (uint8_t type : kAccepted) {
        SCOPED_TRACE(int(type));
        cFakeServer s;
        s.JoinActive(2);
        s.ClearSent();
        std::vector<uint8_t> bytes(24, 0);
        bytes[0] = kMessageVersion;
        bytes[1] = type;
        EXPECT_TRUE(s.Receive(2, bytes));
        EXPECT_TRUE(s.Sent().empty());
        EXPECT_TRUE(s.HasPlayer(2));
    }
}

TEST_F(PlayersTest, WrongVersionRemovesTheSenderAndIsCounted) {
    server.JoinActive(2);
    server.JoinActive(3);
    // Taken after the joins, so the difference below is the one bad message, which is counted
    // although it is refused.
    const uint64_t before = server.Statistics()->Messages();
    std::vector<uint8_t> bytes = BuildNetMessage(sMsgReqNetIDBlock{});
    bytes[0] = 16;
    server.ClearSent();
    server.Receive(3, bytes);
    sMsgDie die;
    ASSERT_TRUE(ParseNetMessage(server.SentTo(3).at(0).bytes, &die));
    EXPECT_EQ(die.reason, kDieWrongVersion);
    EXPECT_FALSE(server.HasPlayer(3));
    EXPECT_EQ(server.Statistics()->Messages() - before, 1u);
}

// A change names a player twice, in the message and in the packed record, and both must be the
// sender. The steps send a wrong outer id, then two matching ids, then a wrong id inside. A
// refused change is neither stored nor relayed.
TEST_F(PlayersTest, PlayerChangeAppliesOnlyToTheSendersOwnRecord) {
    server.JoinActive(2);
    server.JoinActive(3);
    sPilotRecordBuffer record{};
    record.record.playerId = 3;
    record.record.pilotState = 4;
    std::vector<uint8_t> bytes(4096);
    sByteWriter w(bytes.data(), bytes.size());
    ASSERT_TRUE(BuildPlayerChanged(w, kClientStamp, 0, 3, record.record, kPilotChangeMain));
    bytes.resize(w.Size());

    server.ClearSent();
    EXPECT_FALSE(server.Receive(2, bytes));  // names player 3
    EXPECT_EQ(server.Player(3)->Record().pilotState, 0u);
    EXPECT_TRUE(server.Sent().empty());

    EXPECT_TRUE(server.Receive(3, bytes));
    EXPECT_EQ(server.Player(3)->Record().pilotState, 4u);
    EXPECT_EQ(server.TypesTo(2), std::vector<uint8_t>{kPlayerChanged});

    // The message names the sender, the packed record someone else.
    record.record.playerId = 2;
    // Shrinking kept the vector's capacity, so growing it back to 4096 on the next line doesn't
    // move the bytes and the pointer taken here stays valid.
    sByteWriter w2(bytes.data(), 4096);
    bytes.resize(4096);
    ASSERT_TRUE(BuildPlayerChanged(w2, kClientStamp, 0, 3, record.record, kPilotChangeMain));
    bytes.resize(w2.Size());
    server.ClearSent();
    EXPECT_FALSE(server.Receive(3, bytes));
    EXPECT_TRUE(server.Sent().empty());
}

// The message names player 2 but comes from 3. Unlike a player change it isn't refused: the id in
// it is ignored and the object goes to the sender, both in the player and in its record.
TEST_F(PlayersTest, SetPlayersObjectAlwaysChangesTheSender) {
    server.JoinActive(2);
    server.JoinActive(3);
    server.Send(3, sMsgSetPlayersObject{2, 10005});
    EXPECT_EQ(server.Player(3)->objectNetId, 10005u);
    EXPECT_EQ(server.Player(3)->Record().occupantNetId, 10005u);
    EXPECT_EQ(server.Player(2)->objectNetId, 0u);
}

// Player 3 owns one object when it leaves. Player 2 must hear of the object's removal before the
// player's, and as 3 isn't the host the game goes on.
TEST_F(PlayersTest, LeavingTellsTheOthersAndRemovesTheObjects) {
    server.JoinActive(2);
    server.JoinActive(3);
    server.Send(3, CreateOf(server.IdBlock(3)));
    server.ClearSent();
    EXPECT_FALSE(server.Send(3, sMsgPlayerLeft{2, 0}));  // not its own id
    EXPECT_TRUE(server.HasPlayer(2));
    EXPECT_TRUE(server.Send(3, sMsgPlayerLeft{3, 0}));
    EXPECT_FALSE(server.HasPlayer(3));
    EXPECT_EQ(server.ObjectCount(), 0u);
    EXPECT_EQ(server.TypesTo(2), (std::vector<uint8_t>{kObjectRemove, kPlayerLeft}));
    EXPECT_FALSE(server.IsQuitting());
}

// Player 3 is still there, yet the server reports that all players left and quits: losing the host
// is enough.
TEST_F(PlayersTest, HostLeavingEndsTheGame) {
    server.JoinActive(2);
    server.JoinActive(3);
    server.Leave(2);
    EXPECT_EQ(server.Out(), "all players left\n");
    EXPECT_TRUE(server.IsQuitting());
}

TEST_F(PlayersTest, LeaveOfAnUnknownPlayerChangesNothing) {
    server.JoinActive(2);
    server.Leave(7);
    EXPECT_TRUE(server.HasPlayer(2));
    EXPECT_NE(server.Err().find("Couldn't find Player 7!"), std::string::npos);
}

TEST_F(PlayersTest, PlayerIdsAreNeverReused) {
    const uint32_t a = server.NextPlayerId();
    const uint32_t b = server.NextPlayerId();
    server.ReleasePlayerId(a);
    EXPECT_EQ(server.NextPlayerId(), b + 1);
}

// A leave that arrives while the join waits on the score database is applied when the join
// completes: no ghost player, no host nobody can reach.
class cSlowScoreServer : public cFakeServer {
  public:
    // Runs on the joining thread and holds it in the middle of the join. asking tells the test
    // that this point is reached, release lets the join go on.
    bool GetScores(cServerPlayer&) override {
        asking = true;
        while (!release) std::this_thread::yield();
        return true;
    }
    std::atomic<bool> asking{false}, release{false};
};

TEST(PlayersRaceTest, LeaveDuringTheScoreLookupLeavesNoGhost) {
    cSlowScoreServer server;
    std::atomic<bool> joined{true};
    std::thread join([&] { joined = server.Join(2, "slow"); });
    while (!server.asking) std::this_thread::yield();
    cMessageBuffer buffer(64);
    server.DestroyPlayer(buffer, 2);
    // Set only after the leave. Any earlier, the join could complete first and this would be an
    // ordinary departure.
    server.release = true;
    join.join();
    EXPECT_FALSE(joined);
    EXPECT_FALSE(server.HasPlayer(2));
    EXPECT_EQ(server.HostPlayerId(), 0u);
    EXPECT_FALSE(server.IsQuitting());
}

// At the end of a game a client batches a stack push for an occupant it has just removed
// with its "not ready": the refused push must not take the readiness with it, or the next
// game's "ready" changes nothing and its objects never come.
TEST_F(PlayersTest, ARefusedFragmentLeavesTheRestOfItsBundle) {
    // Player 2 is ready for objects before the bundle comes. Its push must fail and its "not
    // ready" must still apply, so Receive returns false and yet the readiness is cleared. Setting
    // it again then counts as a change and brings the dump, here just its end marker.
    server.Join(2);
    server.Send(2, sMsgReqGo{});
    server.Send(2, sMsgPlayerReadyObjects{0xFF});
    std::vector<uint8_t> bundle(256);
    cMultiMessageWriter writer(bundle.data(), bundle.size());
    sMsgObjectStackPush push;
    push.netId = 12345;  // no such object
    ASSERT_TRUE(writer.Add(push));
    ASSERT_TRUE(writer.Add(sMsgPlayerReadyObjects{0}));
    bundle.resize(writer.Size());
    EXPECT_FALSE(server.Receive(2, bundle));

    server.ClearSent();
    server.Send(2, sMsgPlayerReadyObjects{0xFF});
    EXPECT_EQ(server.TypesTo(2), std::vector<uint8_t>{kLastObjectSent});
}

TEST_F(PlayersTest, BundleFragmentsAreDispatchedAndNestedBundlesRefused) {
    server.JoinActive(2);
    server.JoinActive(3);
    std::vector<uint8_t> inner(64), outer(256);
    cMultiMessageWriter innerWriter(inner.data(), inner.size());
    // Alarm 9 is the nested one and alarm 1 the plain one, so the id tells which was relayed.
    ASSERT_TRUE(innerWriter.Add(sMsgSetAlarm{9, 0, 100}));
    inner.resize(innerWriter.Size());

    // Writers refuse to nest, so the nested bundle is laid out by hand.
    const std::vector<uint8_t> alarm = BuildNetMessage(sMsgSetAlarm{1, 0, 100});
    sByteWriter w(outer.data(), outer.size());
    WriteNetHeader(w, kMultiMessage, kClientStamp);
    w.U32(2);
    // The total covers each fragment with its 4-byte length, hence the two added fours. The
    // header, the fragment count and this word itself are not in it.
    w.U32(uint32_t(alarm.size() + 4 + inner.size() + 4));
    w.U32(uint32_t(alarm.size()));
    w.Bytes(alarm.data(), alarm.size());
    w.U32(uint32_t(inner.size()));
    w.Bytes(inner.data(), inner.size());
    outer.resize(w.Size());

    server.ClearSent();
    EXPECT_FALSE(server.Receive(2, outer));
    // The first fragment went through; the nested one never did.
    ASSERT_EQ(server.TypesTo(3), std::vector<uint8_t>{kSetAlarm});
    sMsgSetAlarm relayed;
    ASSERT_TRUE(ParseNetMessage(server.SentTo(3)[0].bytes, &relayed));
    EXPECT_EQ(relayed.alarmId, 1u);
}

}  // namespace
