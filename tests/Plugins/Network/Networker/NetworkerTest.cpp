// The networker base: its requests against a capturing transport, and every message type
// dispatched into a recording sink.
#include <functional>

#include <gtest/gtest.h>

#include "Include/sPilotRecord.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "Plugins/Network/NetCommon/Networker.h"
#include "tests/Plugins/Network/Networker/RecordingSink.h"
#include "tests/support/TempDir.h"

namespace {

// The clock in milliseconds that the tests move by hand. It is global because the networker takes
// plain function pointers, which cannot carry a fixture with them.
uint32_t gNow = 0;
uint32_t FakeNow() {
    return gNow;
}
// Sleeping moves the clock on, so a wait with a time limit runs out at once instead of taking real
// time. Without this a waiting loop would never see its limit pass.
void FakeSleep(uint32_t ms) {
    gNow += ms;
}

// A networker whose transport keeps what it is given.
class cCapturingNetworker : public cNetworker {
  public:
    struct sSent {
        uint32_t to;
        std::vector<uint8_t> bytes;
    };
    std::vector<sSent> sent;
    // What Send answers. A test sets an error here to see what the networker does when the
    // transport fails; the message is recorded all the same.
    int32_t sendResult = 0;

    int32_t Send(uint32_t to, uint32_t length, const uint8_t* message, bool) override {
        // The bytes are copied so that a test can look at them after the sender's buffer is gone.
        sent.push_back({to, std::vector<uint8_t>(message, message + length)});
        return sendResult;
    }
    int32_t AddPlayer(const sPilotRecord*, uint32_t*) override { return 0; }
    int32_t ChangePlayer(uint32_t, const sPilotRecord*) override { return 0; }
    int32_t SetPlayersObject(uint32_t, uint32_t) override { return 0; }
    int32_t Sync() override { return 0; }
    int32_t Create(uint32_t, cNetObject*) override { return 0; }
    int32_t Update(uint32_t, cNetObject*, bool) override { return 0; }
    int32_t Collide(int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*,
                    int32_t) override {
        return 0;
    }
    int32_t Remove(uint32_t, uint32_t) override { return 0; }
    using cNetworker::Remove;
    int32_t TallyPlayerScore(uint32_t, uint32_t, const sScoreDelta*) override { return 0; }
    using cNetworker::TallyPlayerScore;
    bool IsSendQueueClear() override { return true; }
    int32_t GetUpdateCount() override { return 0; }
    void SetUpdateCount(int32_t) override {}
    int32_t GetCollisionCount() override { return 0; }
    void SetCollisionCount(int32_t) override {}

    template <class M>
    void Deliver(const M& m, sNetStamp stamp = kClientStamp) {
        // Goes through the real wire bytes, so a test that delivers a struct covers both the
        // building and the parsing of its message.
        std::vector<uint8_t> bytes = BuildNetMessage(m, stamp);
        DispatchMessage(bytes.data(), uint32_t(bytes.size()));
    }
    // Taken by value, so dispatching works on its own copy and the caller's bytes stay as they
    // were.
    void Deliver(std::vector<uint8_t> bytes) {
        DispatchMessage(bytes.data(), uint32_t(bytes.size()));
    }
};

class NetworkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock outlives a single test, so it is set back here. Tests that compute server
        // times rely on this start of 1000.
        gNow = 1000;
        net.SetTiming({&FakeNow, &FakeSleep});
        net.SetGameOptionsPath((temp.Path() / "gameopts.net").string());
        ASSERT_EQ(net.Init(&sink, 0, nullptr), 0);
    }
    // Byte 0 is the version and byte 1 the type; the mask drops the type byte's top bit. With
    // nothing sent the answer is 0.
    uint8_t LastType() const { return net.sent.empty() ? 0 : net.sent.back().bytes[1] & 0x7F; }
    size_t LastSize() const { return net.sent.empty() ? 0 : net.sent.back().bytes.size(); }

    cTempDir temp;
    // The sink and the folder come before the networker, so they are still there while it is
    // destroyed.
    cRecordingSink sink;
    cCapturingNetworker net;
};

TEST_F(NetworkerTest, RequestsBuildTheirMessage) {
    const uint8_t data[3] = {1, 2, 3};
    const uint32_t ids[2] = {7, 8};
    // The sizes follow from a 12-byte header, which is all that a message without fields has. The
    // ownership transfer with two ids is 12 + 4 + 4, a count of 4, 2 * 4 for the ids and another
    // count of 4, together 36; without ids it is 28. Texts travel with their closing zero, so the
    // pool request for A and BC is 12 + 4 + 2 + 3 = 21.
    struct sCase {
        const char* what;
        std::function<void()> call;
        uint8_t type;
        size_t size;
    } cases[] = {
        {"resign", [&] { net.ResignAsHost(); }, kResignAsHost, 12},
        {"nominate", [&] { net.NominateNewHost(4); }, kNominateHost, 16},
        {"transfer", [&] { net.TransferOwnershipTo(3, 2, ids, 0, nullptr); }, kTransferOwnership,
         36},
        {"transfer all", [&] { net.TransferOwnershipTo(3); }, kTransferOwnership, 28},
        {"stack xfer", [&] { net.ObjectStackXFer(9, 3, data); }, kObjectStackXFer, 23},
        {"stack push", [&] { net.ObjectStackPush(9, 3, data); }, kObjectStackPush, 23},
        {"stack pop", [&] { net.ObjectStackPop(9, 4); }, kObjectStackPop, 20},
        {"status", [&] { net.SetGameStatus(1); }, kSetGameStatus, 16},
        {"ready players", [&] { net.SendReadyForPlayerData(true); }, kPlayerReadyPlayers, 13},
        {"ready objects", [&] { net.SendReadyForOccupantData(true); }, kPlayerReadyObjects, 13},
        {"map request", [&] { net.SendRequestMapData(); }, kRequestMapData, 13},
        {"state", [&] { net.SendPlayerRequestState(3); }, kRequestPlayerState, 16},
        {"alarm", [&] { net.SetAlarm(1, 50); }, kSetAlarm, 24},
        {"raw", [&] { net.SendRawData(2, 3, data, 5, false); }, kRawData, 27},
        {"raw reply", [&] { net.SendRawData(2, 3, data, 5, true); }, kRawDataReply, 27},
        {"points", [&] { net.SendAssignPoints(2, 0, 1, 5); }, kAssignPoints, 24},
        {"group", [&] { net.GroupCreate(5); }, kGroupCreate, 20},
        {"group gone", [&] { net.GroupDestroy(5); }, kGroupDestroy, 16},
        {"join", [&] { net.GroupJoin(5); }, kGroupAssociate, 21},
        {"pool", [&] { net.RequestNewOccupantFromPool("A", "BC"); }, kWantNewOccupant, 21},
        {"pool ack", [&] { net.SendOccFromPoolAck(2, 1); }, kNewOccupantAck, 20},
        {"pool out", [&] { net.RemoveOccupantFromPool("A", ""); }, kRemoveOccFromPool, 15},
        {"id block", [&] { net.GetObjectIDRange(); }, kReqNetIDBlock, 12},
        {"go", [&] { net.AskForServerGo(); }, kReqGo, 12},
        {"players", [&] { net.RequestPlayers(); }, kReqPlayers, 12},
        {"world", [&] { net.GetWorldState(); }, kReqWorldDump, 12},
        {"remove", [&] { net.SendObjectRemove(5, 7); }, kObjectRemove, 20},
        {"config", [&] { net.SendRawConfigData(data, 3); }, kRawConfigData, 19},
    };
    for (const sCase& c : cases) {
        // Emptying the list first lets the size check prove that one call sends exactly one
        // message.
        net.sent.clear();
        c.call();
        ASSERT_EQ(net.sent.size(), 1u) << c.what;
        EXPECT_EQ(net.sent[0].bytes[0], kMessageVersion) << c.what;
        EXPECT_EQ(LastType(), c.type) << c.what;
        EXPECT_EQ(LastSize(), c.size) << c.what;
    }
}

TEST_F(NetworkerTest, GroupWithoutNetIdRefusesRawData) {
    const uint8_t data[1] = {1};
    // Group 5 has no net id yet, so the data has no address. The call must report an error and
    // send nothing.
    EXPECT_EQ(net.SendRawDataToGroup(5, 1, data), kNetErrSend);
    EXPECT_TRUE(net.sent.empty());
    // The message ties group 5 to net id 77. From then on data for the group is addressed to 77,
    // as the parsed player field shows, and destroying the group drops the tie again.
    net.Deliver(sMsgGroupCreate{5, 77});
    EXPECT_EQ(net.GetGroupID(5), 77);
    EXPECT_EQ(net.SendRawDataToGroup(5, 1, data), 0);
    sMsgRawData raw;
    ASSERT_TRUE(ParseNetMessage(net.sent.back().bytes, &raw));
    EXPECT_EQ(raw.player, 77u);
    net.Deliver(sMsgGroupDestroy{5});
    EXPECT_EQ(net.GetGroupID(5), 0);
}

TEST_F(NetworkerTest, DispatchReachesTheSink) {
    std::vector<uint8_t> rawBytes = {0xAA, 0xBB};
    // With a kind of 1 this reaches the sink as a collision; the copy below, with kind 0 and no
    // extra bytes, arrives as a collision notice.
    sMsgObjectCollision hit;
    hit.impact = 3;
    hit.netId1 = 10;
    hit.ownerId1 = 1;
    hit.netId2 = 20;
    hit.ownerId2 = 2;
    hit.value = 9;
    hit.kind = 1;
    hit.extraCount = 2;
    hit.extra[0] = 0x12;
    hit.extra[1] = 0x34;
    sMsgObjectCollision notice = hit;
    notice.kind = 0;
    notice.extraCount = 0;
    const uint32_t ids[] = {4, 5, 6};
    // The lists are given as byte pointers, but their counts are in ids: 2 covers ids 4 and 5, and
    // 1 covers id 6. The ids array has to live until the message is built.
    sMsgTransferOwnership transfer{1,
                                   2,
                                   {reinterpret_cast<const uint8_t*>(ids), 2},
                                   {reinterpret_cast<const uint8_t*>(ids + 2), 1}};
    const sScoreDelta deltas[] = {{0, 3, 5}, {1, 4, -2}};
    auto joined = std::make_unique<sMsgPlayerJoined>();
    joined->record.playerId = 6;
    std::strcpy(joined->record.name, "ACE");

    // Some cases show a conversion on the way. A leave flag of 2 arrives as 1, an empty text
    // arrives as null, and a raw data reply that no request is waiting for is handed on like
    // ordinary raw data.
    struct sCase {
        std::vector<uint8_t> bytes;
        const char* expected;
    } cases[] = {
        {BuildNetMessage(sMsgRawData{3, 99, rawBytes}), "RawData 3 aabb"},
        {BuildNetMessage(sMsgRawDataReply{{3, 99, rawBytes}}), "RawData 3 aabb"},
        {BuildNetMessage(hit), "Collision 3 10 1 20 2 2 9 1234"},
        {BuildNetMessage(notice), "CollisionNotice 3 10 1 20 2 0 9 -"},
        {BuildNetMessage(*joined), "PlayerJoined 6 ACE"},
        {BuildNetMessage(sMsgPlayerLeft{6, 2}), "PlayerLeft 6 1"},
        {BuildNetMessage(sMsgPlayerChanged{0, 6, rawBytes}), "PlayerChanged 6 aabb"},
        {BuildNetMessage(sMsgDie{2}), "Die 4 2"},
        {BuildNetMessage(AssignPointsFrom(6, deltas)), "AssignScore 0 6 2 0/3/5 1/4/-2"},
        {BuildNetMessage(sMsgNominateHost{7}), "NominateHost 2 7"},
        {BuildNetMessage(transfer), "TransferOwnership 1 2 4 5 | 6"},
        {BuildNetMessage(sMsgObjectStackXFer{8, rawBytes}), "ObjectStack 8 aabb"},
        {BuildNetMessage(sMsgWantNewOccupant{6, "SPIT", "B"}), "WantNewOccupant 6 SPIT B"},
        {BuildNetMessage(sMsgWantNewOccupant{6, "", ""}), "WantNewOccupant 6 (null) (null)"},
        {BuildNetMessage(sMsgRemoveOccFromPool{"X", ""}), "RemoveOccupantFromPool X (null)"},
        {BuildNetMessage(sMsgNewOccupantAck{6, -1}), "NewOccupantAck 6 -1"},
        {BuildNetMessage(sMsgObjectRemove{7, 7}), "ObjectRemoved 7"},
    };
    for (sCase& c : cases) {
        sink.calls.clear();
        net.Deliver(c.bytes);
        // Exactly one call is required, so a message that reached the sink twice would fail too.
        ASSERT_EQ(sink.calls.size(), 1u) << c.expected;
        EXPECT_EQ(sink.calls[0], c.expected);
    }
}

TEST_F(NetworkerTest, DispatchChangesState) {
    // The go message names host 5 and sets the server time to 70000 at clock 1000. 250 ms later
    // the server time is therefore 70250.
    net.Deliver(sMsgGo{5, 70000});
    EXPECT_EQ(net.GetHostPlayerID(), 5u);
    EXPECT_TRUE(net.WaitForServerGo(0));
    gNow += 250;
    EXPECT_EQ(net.GetServerTime(), 70250);

    // The networker answers a ping with the same id and remembers it, since the time message that
    // follows must match it.
    net.Deliver(sMsgPing{1000});
    sMsgPingResponse pong;
    ASSERT_TRUE(ParseNetMessage(net.sent.back().bytes, &pong));
    EXPECT_EQ(pong.pingId, 1000u);
    gNow += 40;
    net.Deliver(sMsgSetTime{999, 20});  // another ping's answer: ignored
    EXPECT_EQ(net.GetServerTime(), 70290);
    net.Deliver(sMsgSetTime{1000, 20});
    // The ping id serves as a time: 1000, plus the 20 from the message, plus the 40 ms that passed
    // since the ping arrived. The earlier server time of 70290 is replaced, not adjusted.
    EXPECT_EQ(net.GetServerTime(), 1000 + 20 + 40);

    net.Deliver(sMsgAllPlayersInState{4});
    EXPECT_FALSE(net.AreAllPlayersInState(3));
    // All players are in state 4, not 3, so the wait runs to its limit of 300 ms on the fake clock
    // and fails. Asking for the wrong state does not use up the signal, which the next call still
    // finds.
    EXPECT_FALSE(net.WaitForAllPlayersInState(300, 3));
    EXPECT_TRUE(net.ConsumeAllPlayersInState(4));
    EXPECT_FALSE(net.AreAllPlayersInState(4));

    net.Deliver(sMsgLastPlayerSent{});
    net.Deliver(sMsgLastObjectSent{});
    // Consuming clears the mark for the player list but leaves the one for the object list alone.
    EXPECT_TRUE(net.ConsumePlayerListComplete());
    EXPECT_FALSE(net.IsPlayerListComplete());
    EXPECT_TRUE(net.IsObjectListComplete());

    std::string longName(300, 'M');
    sMsgSendMapData map;
    map.flag = 1;
    map.name = longName;
    map.nameLength = uint32_t(longName.size());
    net.Deliver(map);
    char name[256];
    // A name of 300 characters is cut to 255, which leaves the last of the 256 bytes for the
    // closing zero.
    EXPECT_EQ(net.GetMapName(name), 255);
    EXPECT_TRUE(net.GetMapFlag());
    EXPECT_TRUE(net.IsMapDataReceived());
}

TEST_F(NetworkerTest, ObjectRemoveRangeAndWrap) {
    // Both ends of the range belong to it, so 5 to 7 removes three objects.
    net.Deliver(sMsgObjectRemove{5, 7});
    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"ObjectRemoved 5", "ObjectRemoved 6", "ObjectRemoved 7"}));
    sink.calls.clear();
    // A range whose first id is above its last removes nothing. The two calls counted below come
    // from the next message, where adding 1 to 0xFFFFFFFF wraps to 0 and a plain loop up to the
    // last id would never end.
    net.Deliver(sMsgObjectRemove{7, 5});
    net.Deliver(sMsgObjectRemove{0xFFFFFFFE, 0xFFFFFFFF});
    EXPECT_EQ(sink.calls.size(), 2u);  // the top of the range ends the walk

    // A hostile range of every id removes a bounded number, not four billion.
    sink.calls.clear();
    net.Deliver(sMsgObjectRemove{1, 0xFFFFFFFF});
    ASSERT_EQ(sink.calls.size(), 65536u);
    EXPECT_EQ(sink.calls.back(), "ObjectRemoved 65536");
}

TEST_F(NetworkerTest, ObjectRecordsWithIdZeroReachNobody) {
    // Id 0 names no object: an occupant made from it could never be removed.
    cNetObject object;
    object.SetTypeName("Spitfire");
    net.Deliver(ObjectCreateFrom(0, object));
    object.SetPosition(1, 2, 3);
    std::vector<uint8_t> update(256);
    sByteWriter w(update.data(), update.size());
    ASSERT_TRUE(BuildObjectUpdate(w, kClientStamp, 0, 0, object, 0xFFFFFFFF));
    // The buffer is larger than the message, so it is cut to what the writer used before it is
    // delivered.
    update.resize(w.Size());
    net.Deliver(update);
    EXPECT_TRUE(sink.calls.empty());
    // The id in the object's own header is the one that counts: with 7 there, the record reaches
    // the sink although the message's first argument is still 0.
    object.Header().netId = 7;
    net.Deliver(ObjectCreateFrom(0, object));
    EXPECT_EQ(sink.calls, std::vector<std::string>{"ObjectUpdate 0 7"});
}

TEST_F(NetworkerTest, ObjectIdsFollowTheBlock) {
    // A block of 100 ids. Handing out 179, the 80th, makes the networker ask for the next block
    // while 20 ids remain, so it need not run dry while the answer is on its way.
    net.Deliver(sMsgNetIDBlock{100, 199});
    for (uint32_t expect = 100; expect <= 198; ++expect) {
        net.sent.clear();
        ASSERT_EQ(net.GetNextObjectID(), expect);
        // A message must be sent exactly at 179, and at no other id in the loop, so the request is
        // not repeated while the block is still being used.
        EXPECT_EQ(net.sent.empty(), expect != 179) << expect;
    }
}

TEST_F(NetworkerTest, AlarmsAndTheirConsumption) {
    net.Deliver(sMsgGo{1, 5000});
    // The time is relative to the server clock: 5000 + 500 = 5500. The alarm cannot be consumed
    // before then, and it can be consumed once.
    net.SetAlarm(3, 500);
    EXPECT_EQ(net.GetAlarmTime(3), 5500);
    EXPECT_FALSE(net.ConsumeAlarm(3));
    gNow += 500;
    EXPECT_TRUE(net.ConsumeAlarm(3));
    EXPECT_FALSE(net.ConsumeAlarm(3));

    net.sendResult = kNetErrSend;
    net.SetAlarm(4, 100);
    net.SetAlarm(4, 0);  // removed locally even though the send failed
    EXPECT_EQ(net.GetAlarmTime(4), 0);
    // With the alarm gone there is nothing to wait for, and the wait answers false.
    EXPECT_FALSE(net.WaitForAlarm(300, 4));
}

TEST_F(NetworkerTest, WorkReportsThePendingErrorOnce) {
    net.SetLastErrorCode(kNetErrTimeout);
    // Work hands the stored error to the sink as a log text and an error call, returns it, and
    // clears it, so the second Work returns 0.
    EXPECT_EQ(net.Work(), kNetErrTimeout);
    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"LogText Networker Error: code -4988, text 1021\n",
                                        "NetworkError 1001 1021"}));
    EXPECT_EQ(net.Work(), 0);
    // SetUp has already called Init, so a second call is refused.
    EXPECT_EQ(net.Init(&sink, 0, nullptr), kNetErrReinit);
    // These fit a text id of 1010 plus the distance from -4999: the timeout, -4988, is 11 further
    // and gives 1021. A code outside that range, such as -1, gets 1011.
    EXPECT_EQ(NetworkerErrorTextId(-4999), 1010);
    EXPECT_EQ(NetworkerErrorTextId(-1), 1011);
}

TEST_F(NetworkerTest, RawConfigDataWritesTheOptionsText) {
    // The fields sit at fixed offsets: the name at 8, the fuel flag at 41, the map at 64 and the
    // time in seconds at 108.
    std::vector<uint8_t> record(132, 0);
    std::memcpy(record.data() + 8, "Dogfight\r\nMAP: X", 16);  // a line break cannot add lines
    // Any nonzero byte should be written as 1, so 7 is used to tell a flag from a copied number.
    record[41] = 7;
    // The text holds minutes, so 600 seconds becomes 10.
    int32_t seconds = 600;
    std::memcpy(record.data() + 108, &seconds, 4);
    std::memcpy(record.data() + 64, "FF02", 4);
    net.Deliver(sMsgRawConfigData{record});
    std::string text = temp.Read("gameopts.net");
    EXPECT_NE(text.find("NAME: Dogfight\r\n"), std::string::npos);
    EXPECT_NE(text.find("FUEL CONSUMPTION: 1\r\n"), std::string::npos);
    EXPECT_NE(text.find("TIME: 10\r\n"), std::string::npos);
    EXPECT_NE(text.find("MAP: FF02\r\n"), std::string::npos);
    // The name ends at its line break, so the rest of it appears nowhere in the text.
    EXPECT_EQ(text.find("MAP: X"), std::string::npos);
}

TEST_F(NetworkerTest, RawDataReplyFillsThePendingRequest) {
    // The reply arrives through the transport while the caller waits.
    class cAnswering : public cCapturingNetworker {
      public:
        // The answer is delivered inside Send, before RequestRawData gets control back. The
        // request must therefore be noted as pending before it is sent, or this reply would find
        // nobody waiting.
        int32_t Send(uint32_t to, uint32_t length, const uint8_t* message, bool g) override {
            cCapturingNetworker::Send(to, length, message, g);
            sMsgRawData request;
            if (ParseNetMessage({message, length}, &request)) {
                std::vector<uint8_t> answer(10, 0x5A);
                // The reply repeats the request's value, 42, by which it is matched to the waiting
                // call.
                Deliver(sMsgRawDataReply{{2, request.value, answer}});
            }
            return 0;
        }
    } answering;
    cRecordingSink own;
    ASSERT_EQ(answering.Init(&own, 0, nullptr), 0);
    uint8_t reply[4] = {};
    // Goes in as the room in the caller's buffer and comes back as the bytes stored, here 4 of the
    // 10 that were sent.
    uint32_t length = sizeof reply;
    const uint8_t ask[1] = {1};
    EXPECT_TRUE(answering.RequestRawData(2, ask, 1, 42, reply, &length));
    EXPECT_EQ(length, 4u);  // cut to the caller's buffer
    EXPECT_EQ(reply[3], 0x5A);
    // A reply that fills a waiting request is used up there and does not reach the sink as well.
    EXPECT_TRUE(own.calls.empty());
}

TEST_F(NetworkerTest, BundleDispatchesEachFragment) {
    uint8_t buffer[kClientBundleBytes];
    cMultiMessageWriter bundle(buffer, sizeof buffer);
    ASSERT_TRUE(bundle.Add(sMsgObjectRemove{1, 1}));
    ASSERT_TRUE(bundle.Add(sMsgNewOccupantAck{2, 3}));
    // One delivery carries both messages, and they reach the sink in the order in which they were
    // added.
    net.Deliver(std::vector<uint8_t>(bundle.Bytes().begin(), bundle.Bytes().end()));
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"ObjectRemoved 1", "NewOccupantAck 2 3"}));
}

TEST_F(NetworkerTest, MalformedMessagesAreDropped) {
    auto cut = [](std::vector<uint8_t> b, size_t n) {
        b.resize(n);
        return b;
    };
    std::vector<uint8_t> raw = BuildNetMessage(sMsgRawData{3, 1, std::vector<uint8_t>(8, 1)});
    std::vector<uint8_t> lying = raw;
    // Byte 20 is the lowest byte of the length, behind the 12-byte header, the player and the
    // value. It now claims 255 bytes where 8 follow.
    lying[20] = 0xFF;  // a data length far beyond the message
    std::vector<uint8_t> wrongVersion = BuildNetMessage(sMsgObjectRemove{1, 2});
    wrongVersion[0] = 16;
    const uint32_t ids[] = {4, 5};
    std::vector<uint8_t> transfer = BuildNetMessage(
        sMsgTransferOwnership{1, 2, {reinterpret_cast<const uint8_t*>(ids), 2}, {}});
    // The cuts end inside a field or just before one. Raw data cut to 23 bytes loses the last byte
    // of its length, and the occupant request cut to 20 keeps ABC with its zero but has no second
    // text.
    std::vector<std::vector<uint8_t>> cases = {
        {},
        {17},
        cut(raw, 23),
        lying,
        wrongVersion,
        cut(BuildNetMessage(sMsgObjectRemove{1, 2}), 19),
        cut(transfer, transfer.size() - 1),
        cut(BuildNetMessage(sMsgWantNewOccupant{1, "ABC", "D"}), 20),
        cut(BuildNetMessage(sMsgGo{1, 2}), 23),
        cut(BuildNetMessage(sMsgPlayerChanged{0, 6, raw}), 30),
    };
    for (std::vector<uint8_t>& bytes : cases) net.Deliver(bytes);
    EXPECT_TRUE(sink.calls.empty());
    // The shortened go message must not count as a start, which the sink alone would not show.
    EXPECT_FALSE(net.WaitForServerGo(0));
}

}  // namespace
