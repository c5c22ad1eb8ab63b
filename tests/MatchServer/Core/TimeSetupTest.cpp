// Pings, the heartbeat, alarms and player states; map, game options, groups and pass-through.
#include <gtest/gtest.h>

#include <set>

#include "Platform/Clock.h"
#include "tests/MatchServer/Core/FakeServer.h"
#include "tests/support/TempDir.h"

namespace {

// Drives an in-process server one message at a time on a clock that moves only when a test moves
// it, then checks what was sent and what state was kept. Both fixtures set the clock to 1000 ms,
// join players 2 and 3 and clear the record of sent messages, so a test sees only the traffic it
// causes. Tests pass in a message under a player's id, read the record by recipient, and clear it
// between steps. The clock is shared by the process, so each TearDown must give the real one back.
class TimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock_set_manual_ms(1000);
        server.JoinActive(2);
        server.JoinActive(3);
        server.ClearSent();
    }
    void TearDown() override { clock_use_real(); }
    cFakeServer server;
};

TEST_F(TimeTest, LatencyIsHalfTheRoundTrip) {
    // Halving rounds down: a round trip of 41 ms gives 20, the same as 40.
    const struct {
        uint32_t roundTripMs;
        uint32_t latencyMs;
    } kCases[] = {{40, 20}, {41, 20}, {0, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.roundTripMs);
        server.ClearSent();
        server.Beat();
        // The clock has not moved since the beat, so this is the moment the ping went out.
        const uint32_t sentAt = server.ServerTime();
        const uint32_t pingId = server.Player(3)->lastPingId;
        clock_advance_ms(c.roundTripMs);
        server.Send(3, sMsgPingResponse{pingId});
        sMsgSetTime time;
        ASSERT_EQ(server.TypesTo(3).back(), kSetTime);
        ASSERT_TRUE(ParseNetMessage(server.SentTo(3).back().bytes, &time));
        // The message names the ping it answers because the client adds latencyMs to that id. The
        // id is not a time, so latencyMs holds sentAt plus the latency minus the id, and the sum
        // below is taken modulo 2^32.
        EXPECT_EQ(time.pingId, pingId);
        EXPECT_EQ(server.Player(3)->latencyMs, int32_t(c.latencyMs));
        // The client's clock: the ping id plus the value, plus its time since the ping came.
        EXPECT_EQ(uint32_t(time.pingId + time.latencyMs), sentAt + c.latencyMs);
    }
}

// Ping ids are not the clock: a client that stopped reading cannot answer the pings it never
// saw by counting, and stays silent for the heartbeat, which ends it.
TEST_F(TimeTest, PingIdsCannotBeGuessedFromTheClock) {
    std::set<uint32_t> ids;
    // The 40 is only a stop. Three beats ping the player, the fourth marks it and the fifth
    // removes it.
    for (int beat = 0; beat < 40 && server.HasPlayer(3); ++beat) {
        clock_advance_ms(7);
        server.Beat();
        // The beat may just have removed the player, and the lines below use its record.
        if (!server.HasPlayer(3)) break;
        // The fourth beat marks without pinging, so it leaves lastPingId as it was and the set
        // takes in no new id. That is why the size ends at 3 and not 4.
        ids.insert(server.Player(3)->lastPingId);
        // Every id the clock could have given since the last beat, and more.
        const uint32_t now = server.ServerTime();
        // Compared with != because the range may wrap: were now 7, now - 50 would be close to
        // 2^32, and a < test would end the loop before its first guess.
        for (uint32_t t = now - 50; t != now + 50; ++t) server.Send(3, sMsgPingResponse{t});
        // Player 2 gives the true id on the same beats, so its staying shows that the wrong ids,
        // not the timing, cost player 3 its place.
        server.Send(2, sMsgPingResponse{server.Player(2)->lastPingId});
    }
    EXPECT_FALSE(server.HasPlayer(3));
    EXPECT_TRUE(server.HasPlayer(2));
    EXPECT_EQ(ids.size(), 3u) << "three beats ping it before it counts as silent";
}

TEST_F(TimeTest, AnAnswerCountsOnceForAPingSentAndNotYetAnswered) {
    clock_advance_ms(10);
    server.Beat();
    const uint32_t older = server.Player(3)->lastPingId;
    clock_advance_ms(10);
    server.Beat();
    const uint32_t last = server.Player(3)->lastPingId;
    // The join ping and two beats are open, so this is 3; the two good answers below take it to 2
    // and then to 1.
    const int16_t before = server.Player(3)->UnansweredPings();
    server.ClearSent();
    // An answer to a ping the client never read changes nothing.
    server.Send(3, sMsgPingResponse{12345});
    EXPECT_TRUE(server.SentTo(3).empty());
    EXPECT_EQ(server.Player(3)->UnansweredPings(), before);
    // An older ping's answer counts, but only the last one's sets the time.
    server.Send(3, sMsgPingResponse{older});
    EXPECT_TRUE(server.SentTo(3).empty());
    EXPECT_EQ(server.Player(3)->UnansweredPings(), before - 1);
    server.Send(3, sMsgPingResponse{last});
    EXPECT_EQ(server.TypesTo(3), std::vector<uint8_t>{kSetTime});
    EXPECT_EQ(server.Player(3)->UnansweredPings(), before - 2);
    // A ping answered again buys no credit.
    for (int i = 0; i < 10; ++i) {
        server.Send(3, sMsgPingResponse{last});
        server.Send(3, sMsgPingResponse{older});
    }
    // Had the twenty repeats counted, 1 would have become -19, and the player could then have
    // stayed silent for many beats before being marked.
    EXPECT_EQ(server.Player(3)->UnansweredPings(), before - 2);
}

// A player whose every answer comes back after the next beat has gone out (a round trip longer
// than the beat) answers all the same and stays.
TEST_F(TimeTest, AnswersOneBeatLateKeepAPlayerInTheGame) {
    // Starts with the join ping, so the first answer is already one beat late.
    uint32_t pending = server.Player(3)->lastPingId;
    for (int beat = 0; beat < 20; ++beat) {
        clock_advance_ms(50);
        server.Beat();
        if (!server.HasPlayer(3)) break;
        const uint32_t sent = server.Player(3)->lastPingId;
        // Answers the ping of the beat before, after the new one has gone out. The count goes from
        // 1 to 2 at each beat and back to 1 here, never near the 4 at which a beat marks a player.
        server.Send(3, sMsgPingResponse{pending});
        pending = sent;
        server.Send(2, sMsgPingResponse{server.Player(2)->lastPingId});
    }
    ASSERT_TRUE(server.HasPlayer(3));
    EXPECT_FALSE(server.Player(3)->Has(kPlayerFlagUnresponsive));
    EXPECT_LE(server.Player(3)->UnansweredPings(), 2);
}

TEST_F(TimeTest, HeartbeatMarksTheSilentAndRemovesThemIfStillSilent) {
    // Join ping plus three beats: four unanswered.
    for (int i = 0; i < 3; ++i) server.Beat();
    EXPECT_EQ(server.Player(3)->UnansweredPings(), 4);
    // Cleared so that the empty record below speaks for the marking beat alone.
    server.ClearSent();
    server.Beat();  // marked, not pinged
    EXPECT_TRUE(server.Player(3)->Has(kPlayerFlagUnresponsive));
    EXPECT_TRUE(server.SentTo(3).empty());

    // Player 2 answers one ping before the next beat and stays; player 3 does not.
    server.Send(2, sMsgPingResponse{server.Player(2)->lastPingId});
    // Player 3 is marked and still has 4 unanswered, so it goes. Player 2's one answer brought it
    // down to 3, which is enough to lose the mark and be pinged again.
    server.Beat();
    EXPECT_FALSE(server.HasPlayer(3));
    ASSERT_TRUE(server.HasPlayer(2));
    EXPECT_FALSE(server.Player(2)->Has(kPlayerFlagUnresponsive));
    // The ping is looked for anywhere in the list, since the beat that removes player 3 may send
    // player 2 other messages too.
    const auto types = server.TypesTo(2);
    EXPECT_NE(std::find(types.begin(), types.end(), kPing), types.end());
}

TEST_F(TimeTest, AllPlayersInOneStateIsAnnounced) {
    server.Send(2, sMsgRequestPlayerState{3});
    // Player 3 has not asked for state 3 yet, so one player in it is not enough.
    EXPECT_TRUE(server.Sent().empty());
    server.Send(3, sMsgRequestPlayerState{3});
    sMsgAllPlayersInState all;
    ASSERT_EQ(server.TypesTo(2), std::vector<uint8_t>{kAllPlayersInState});
    ASSERT_TRUE(ParseNetMessage(server.SentTo(2)[0].bytes, &all));
    EXPECT_EQ(all.state, 3);

    server.JoinActive(4);
    server.ClearSent();
    // The newcomer was not in state 3, so its request completes the set anew and the announcement
    // goes out a second time, to it as well.
    server.Send(4, sMsgRequestPlayerState{3});
    EXPECT_EQ(server.TypesTo(4), std::vector<uint8_t>{kAllPlayersInState});

    // A player changing its mind leaves the old state's count.
    server.ClearSent();
    server.Send(4, sMsgRequestPlayerState{2});
    EXPECT_TRUE(server.Sent().empty());
    server.Leave(4);  // leaves without announcing, though 2 and 3 now share state 3
    // The record was empty just before the leave, so everything in it comes from the leave. Other
    // types are allowed.
    for (const auto& s : server.Sent()) EXPECT_NE(s.Type(), kAllPlayersInState);
}

TEST_F(TimeTest, AlarmsAreKeptForLateJoiners) {
    server.Send(2, sMsgSetAlarm{1, 500, 300000});
    EXPECT_EQ(server.TypesTo(3), std::vector<uint8_t>{kSetAlarm});
    // Player 2 set the alarm, but the relayed copy is marked as the server's.
    EXPECT_TRUE(server.SentTo(3)[0].FromServer());
    server.Send(2, sMsgSetAlarm{7, 0, 0});  // cancels nothing, still relayed
    EXPECT_EQ(server.TypesTo(3).size(), 2u);

    server.Join(4);
    server.ClearSent();
    server.Send(4, sMsgReqGo{});
    sMsgSetAlarm late;
    // One alarm only: number 7, with its delay of 0, was relayed but not kept.
    ASSERT_EQ(server.TypesTo(4), (std::vector<uint8_t>{kGo, kSetAlarm}));
    ASSERT_TRUE(ParseNetMessage(server.SentTo(4)[1].bytes, &late));
    EXPECT_EQ(late.alarmId, 1u);
    // Only the sum is checked, as it is the moment the alarm is due: 500 + 300000. How it is split
    // between the two fields is left open.
    EXPECT_EQ(late.timeSet + late.delayMs, 300500u);
}

TEST_F(TimeTest, AlarmTableIsCapped) {
    // Ids 0 to kMaxAlarms - 1 fill the table. The delay must not be 0, or the alarm would take no
    // place.
    for (uint32_t id = 0; id < kMaxAlarms; ++id)
        ASSERT_TRUE(server.Send(2, sMsgSetAlarm{id, 0, 1}));
    // The first id past the full table is refused, while id 0 below has its place already and may
    // be set again.
    EXPECT_FALSE(server.Send(2, sMsgSetAlarm{uint32_t(kMaxAlarms), 0, 1}));
    EXPECT_TRUE(server.Send(2, sMsgSetAlarm{0, 0, 5}));  // an existing alarm may change
}

class SetupTest : public TempDirTest {
  protected:
    void SetUp() override {
        clock_set_manual_ms(1000);
        server.SetGameOptionsFolder(mTemp.Path().string());
        server.JoinActive(2);  // the host
        server.JoinActive(3);
        server.ClearSent();
    }
    void TearDown() override { clock_use_real(); }
    static sMsgSendMapData MapOf(std::string_view name) {
        sMsgSendMapData map;
        map.flag = 1;
        map.name = name;
        return map;
    }
    // Destroyed before the base class's temporary folder, so the folder outlives the server that
    // writes into it.
    cFakeServer server;
};

TEST_F(SetupTest, MapFromTheHostReplacesTheWorld) {
    // Player 3 is not the host, so its map is ignored and the name stays empty.
    server.Send(3, MapOf("Other"));
    EXPECT_EQ(server.MapName(), "");
    sMsgObjectCreate create;
    create.header.netId = server.IdBlock(2);
    server.Send(2, create);
    create.header.netId = server.IdBlock(3);
    server.Send(3, create);
    server.ClearSent();
    server.Send(2, MapOf("FF02"));
    EXPECT_EQ(server.MapName(), "FF02");
    EXPECT_EQ(server.ObjectCount(), 0u);
    // The map comes first, then one removal for each of the two objects, player 3's own included.
    EXPECT_EQ(server.TypesTo(3),
              (std::vector<uint8_t>{kSendMapData, kObjectRemove, kObjectRemove}));

    server.ClearSent();
    server.Send(3, sMsgRequestMapData{});
    const std::vector<uint8_t> bytes = server.SentTo(3).at(0).bytes;  // the answer views it
    sMsgSendMapData answer;
    ASSERT_TRUE(ParseNetMessage(bytes, &answer));
    EXPECT_EQ(answer.name, "FF02");
    // The host sent flag 1; an answer to a request carries 0xFF instead.
    EXPECT_EQ(answer.flag, 0xFF);
}

TEST_F(SetupTest, NoMapNoAnswerAndOverlongNamesRefused) {
    server.Send(3, sMsgRequestMapData{});
    EXPECT_TRUE(server.Sent().empty());
    std::string longName(300, 'M');
    // A refused name leaves the map unset, not cut short.
    EXPECT_FALSE(server.Send(2, MapOf(longName)));
    EXPECT_EQ(server.MapName(), "");
}

TEST_F(SetupTest, GameOptionsFromTheHostAreStoredWrittenAndHandedOn) {
    const uint8_t options[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(server.Send(3, sMsgRawConfigData{options}));
    ASSERT_TRUE(server.Send(2, sMsgRawConfigData{options}));
    // The file holds the option bytes exactly, with no header or line end added.
    EXPECT_EQ(mTemp.Read("gameopts."), std::string("\1\2\3\4\5"));
    EXPECT_EQ(server.TypesTo(3), std::vector<uint8_t>{kRawConfigData});

    server.Join(4);
    server.ClearSent();
    server.Send(4, sMsgReqGo{});
    // The stored options follow the go, so a late joiner has them without the host sending again.
    EXPECT_EQ(server.TypesTo(4), (std::vector<uint8_t>{kGo, kRawConfigData}));

    // Emptied: no file written, and later joiners get none.
    std::filesystem::remove(mTemp.Path() / "gameopts.");
    server.Send(2, sMsgRawConfigData{});
    // The earlier file was deleted first, so one found here could only come from the empty
    // options.
    EXPECT_FALSE(std::filesystem::exists(mTemp.Path() / "gameopts."));
    server.Join(5);
    server.ClearSent();
    server.Send(5, sMsgReqGo{});
    EXPECT_EQ(server.TypesTo(5), std::vector<uint8_t>{kGo});

    std::vector<uint8_t> huge(kMaxGameOptionsBytes + 1);
    EXPECT_FALSE(server.Send(2, sMsgRawConfigData{huge}));
}

TEST_F(SetupTest, OnlyTheHostOpensAndClosesTheGame) {
    server.Send(3, sMsgSetGameStatus{1});
    EXPECT_TRUE(server.IsAcceptingPlayers());
    server.Send(2, sMsgSetGameStatus{1});
    EXPECT_FALSE(server.IsAcceptingPlayers());
    server.Send(2, sMsgSetGameStatus{0});
    EXPECT_TRUE(server.IsAcceptingPlayers());
}

TEST_F(SetupTest, GroupsAndRawDataToThem) {
    server.JoinActive(4);
    server.ClearSent();
    server.Send(3, sMsgGroupCreate{8, 0xFFFFFFFF});
    sMsgGroupCreate created;
    ASSERT_TRUE(ParseNetMessage(server.SentTo(3).at(0).bytes, &created));
    const uint32_t netId = created.netId;
    // The reply carries the id the server gave the group in place of the 0xFFFFFFFF sent.
    EXPECT_NE(netId, 0xFFFFFFFFu);
    server.ClearSent();
    server.Send(4, sMsgGroupCreate{8, 0xFFFFFFFF});
    ASSERT_TRUE(ParseNetMessage(server.SentTo(4).at(0).bytes, &created));
    // Group numbers are common to all players: creating 8 again from another player yields the
    // same net id, not a second group.
    EXPECT_EQ(created.netId, netId);

    EXPECT_FALSE(server.Send(3, sMsgGroupAssociate{4, 8, 1}));  // another player's membership
    EXPECT_TRUE(server.Send(3, sMsgGroupAssociate{3, 8, 1}));
    EXPECT_TRUE(server.Send(3, sMsgGroupAssociate{3, 8, 1}));
    EXPECT_TRUE(server.Send(4, sMsgGroupAssociate{4, 8, 1}));
    server.ClearSent();

    const uint8_t data[] = {9, 9};
    EXPECT_TRUE(server.Send(2, sMsgRawData{netId, 1, data}));
    EXPECT_EQ(server.TypesTo(3), std::vector<uint8_t>{kRawData});  // once, though joined twice
    EXPECT_EQ(server.TypesTo(4), std::vector<uint8_t>{kRawData});
    // The group's id is only an address: the server sends to each member and nothing to the id
    // itself.
    EXPECT_TRUE(server.SentTo(netId).empty());
    sMsgRawData seen;
    ASSERT_TRUE(ParseNetMessage(server.SentTo(3)[0].bytes, &seen));
    // The first field names the addressee on the way in and the sender on the way out, so the
    // group's id has become 2.
    EXPECT_EQ(seen.player, 2u);
    // A member's data to its group comes back to it too.
    server.ClearSent();
    EXPECT_TRUE(server.Send(3, sMsgRawData{netId, 1, data}));
    EXPECT_EQ(server.TypesTo(3), std::vector<uint8_t>{kRawData});
    EXPECT_EQ(server.TypesTo(4), std::vector<uint8_t>{kRawData});

    server.Send(4, sMsgGroupAssociate{4, 8, 0});
    server.ClearSent();
    server.Send(2, sMsgRawData{netId, 1, data});
    EXPECT_TRUE(server.SentTo(4).empty());

    server.Send(3, sMsgGroupDestroy{8});
    server.ClearSent();
    EXPECT_FALSE(server.Send(2, sMsgRawData{netId, 1, data}));  // nobody by that id now
}

TEST_F(SetupTest, RawDataGoesToItsAddresseeOrEveryActivePlayer) {
    server.Join(4);  // not active
    server.ClearSent();
    const uint8_t data[] = {1};
    // Addressee 0 means every active player. Player 4 may send without being active, but gets
    // nothing itself.
    EXPECT_TRUE(server.Send(4, sMsgRawData{0, 5, data}));
    EXPECT_EQ(server.TypesTo(2), std::vector<uint8_t>{kRawData});
    EXPECT_EQ(server.TypesTo(3), std::vector<uint8_t>{kRawData});
    EXPECT_TRUE(server.SentTo(4).empty());

    server.ClearSent();
    EXPECT_TRUE(server.Send(3, sMsgRawData{2, 5, data}));
    ASSERT_EQ(server.Sent().size(), 1u);
    EXPECT_EQ(server.Sent()[0].to, 2u);
    // No player or group has the id 99, so the message is refused.
    EXPECT_FALSE(server.Send(3, sMsgRawData{99, 5, data}));
}

TEST_F(SetupTest, ScoresAndThePoolGoWhereTheyBelong) {
    sMsgAssignPoints points;
    points.targetPlayer = 3;
    server.Send(2, points);
    EXPECT_EQ(server.TypesTo(3), std::vector<uint8_t>{kAssignPoints});

    server.ClearSent();
    sMsgWantNewOccupant want;
    want.playerId = 3;
    server.Send(3, want);
    // A player's request goes to the host, and below only the host's acknowledgement goes back to
    // the player it names.
    EXPECT_EQ(server.TypesTo(2), std::vector<uint8_t>{kWantNewOccupant});
    want.playerId = 2;  // on another's behalf
    EXPECT_FALSE(server.Send(3, want));

    server.ClearSent();
    server.Send(3, sMsgNewOccupantAck{3, 1});  // not the host
    EXPECT_TRUE(server.Sent().empty());
    server.Send(2, sMsgNewOccupantAck{3, 1});
    EXPECT_EQ(server.TypesTo(3), std::vector<uint8_t>{kNewOccupantAck});
}

}  // namespace
