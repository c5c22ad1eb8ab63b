// Objects and their owners, id blocks, AI stack copies, ownership transfer and the host role.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "Platform/Clock.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "tests/MatchServer/Core/FakeServer.h"

namespace {

class ObjectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock_set_manual_ms(5000);
        server.JoinActive(2);  // the host
        server.JoinActive(3);
        server.JoinActive(4);
        // Each its own block: 2 has 10001-20000, 3 has 20001-30000, 4 has 30001-40000.
        for (uint32_t id : {2u, 3u, 4u}) server.IdBlock(id);
        server.ClearSent();
    }
    void TearDown() override { clock_use_real(); }

    static sMsgObjectCreate CreateOf(uint32_t netId, uint32_t claimedOwner = 0) {
        sMsgObjectCreate create;
        create.header.netId = netId;
        create.header.ownerId = claimedOwner;
        create.header.factoryFirst.Data1 = 0x1234;
        return create;
    }
    static std::vector<uint8_t> UpdateOf(uint32_t netId, int32_t x) {
        cNetObject object;
        object.SetPosition(x, 0, 0);
        std::vector<uint8_t> bytes(256);
        sByteWriter w(bytes.data(), bytes.size());
        EXPECT_TRUE(BuildObjectUpdate(w, kClientStamp, 0, netId, object, kNetFlagsAll));
        bytes.resize(w.Size());
        return bytes;
    }
    cFakeServer server;
};

TEST_F(ObjectsTest, ConsecutiveIdBlocksNeverOverlap) {
    server.Send(3, sMsgReqNetIDBlock{});
    server.Send(4, sMsgReqNetIDBlock{});
    sMsgNetIDBlock a, b;
    ASSERT_TRUE(ParseNetMessage(server.SentTo(3).at(0).bytes, &a));
    ASSERT_TRUE(ParseNetMessage(server.SentTo(4).at(0).bytes, &b));
    EXPECT_EQ(a.firstId, 40001u);
    EXPECT_EQ(a.lastId, 50000u);
    EXPECT_EQ(b.firstId, 50001u);
    EXPECT_EQ(b.lastId, 60000u);
}

TEST_F(ObjectsTest, IdBlocksEndBeforeTheSpecialIds) {
    // Many players, each up to its own cap, take every block there is.
    uint32_t lastGiven = 0;
    bool exhausted = false;
    for (uint32_t player = 10; !exhausted && player < 200; ++player) {
        server.Join(player);
        for (uint32_t i = 0; i <= kMaxIdBlocksPerPlayer; ++i) {
            server.ClearSent();
            if (!server.Send(player, sMsgReqNetIDBlock{})) {
                exhausted = i < kMaxIdBlocksPerPlayer;
                break;
            }
            sMsgNetIDBlock block;
            ASSERT_TRUE(ParseNetMessage(server.SentTo(player).at(0).bytes, &block));
            ASSERT_GT(block.firstId, lastGiven);
            lastGiven = block.lastId;
        }
        server.Leave(player);
    }
    EXPECT_TRUE(exhausted);
    EXPECT_LT(lastGiven, kSpecialNetId);
    EXPECT_GT(lastGiven, kSpecialNetId - kNetIdBlockSize);
}

TEST_F(ObjectsTest, CreateStoresTheSenderAsOwnerAndRelaysThatOwner) {
    ASSERT_TRUE(server.Send(3, CreateOf(20001, /*claimedOwner=*/2)));
    EXPECT_EQ(server.OwnerOf(20001), 3u);
    EXPECT_TRUE(server.SentTo(3).empty());
    ASSERT_EQ(server.SentTo(2).size(), 1u);
    const sSentMessage relayed = server.SentTo(2)[0];
    EXPECT_TRUE(relayed.FromServer());
    sMsgObjectCreate seen;
    ASSERT_TRUE(ParseNetMessage(relayed.bytes, &seen));
    EXPECT_EQ(seen.header.ownerId, 3u);
}

TEST_F(ObjectsTest, DuplicateCreateIsRefusedAndNotRelayed) {
    server.Send(3, CreateOf(20001));
    server.ClearSent();
    EXPECT_FALSE(server.Send(4, CreateOf(20001)));
    EXPECT_EQ(server.OwnerOf(20001), 3u);
    EXPECT_TRUE(server.Sent().empty());
}

// The heartbeat may remove a player between the dispatch's check of the sender and the
// create's handling. The handler's log line marks that moment; the removal is run there.
cFakeServer* gRemoveAtCreate = nullptr;
uint32_t gRemovedAtCreate = 0;
void RemoveAtCreate(const char* text) {
    if (gRemoveAtCreate && std::strstr(text, "HandleObjectCreateMessage"))
        std::exchange(gRemoveAtCreate, nullptr)->Leave(gRemovedAtCreate);
}

TEST_F(ObjectsTest, CreateOfAPlayerRemovedMeanwhileLeavesNoObject) {
    ASSERT_TRUE(server.Send(3, CreateOf(20001)));
    server.ClearSent();
    gRemoveAtCreate = &server;
    gRemovedAtCreate = 3;
    server_set_debug_sink(RemoveAtCreate);
    EXPECT_FALSE(server.Send(3, CreateOf(20002)));
    server_set_debug_sink(nullptr);
    ASSERT_EQ(gRemoveAtCreate, nullptr) << "the removal ran";
    EXPECT_FALSE(server.HasPlayer(3));
    EXPECT_EQ(server.ObjectCount(), 0u) << "no object outlives its owner";
    for (uint32_t other : {2u, 4u}) {
        const std::vector<uint8_t> types = server.TypesTo(other);
        EXPECT_EQ(std::count(types.begin(), types.end(), kObjectCreate), 0) << other;
        EXPECT_EQ(std::count(types.begin(), types.end(), kPlayerLeft), 1) << other;
    }
}

TEST_F(ObjectsTest, OnlyTheOwnerUpdates) {
    server.Send(3, CreateOf(20001));
    server.ClearSent();
    EXPECT_FALSE(server.Receive(4, UpdateOf(20001, 55)));
    EXPECT_TRUE(server.Sent().empty());
    EXPECT_FALSE(server.Receive(3, UpdateOf(777, 55)));  // unknown object
    EXPECT_TRUE(server.Receive(3, UpdateOf(20001, 55)));
    EXPECT_EQ(server.TypesTo(2), std::vector<uint8_t>{kObjectUpdate});
    EXPECT_FALSE(server.SentTo(2)[0].FromServer());  // relayed as the owner sent it
}

TEST_F(ObjectsTest, RemoveOfAMixedRangeRemovesOnlyTheSendersObjects) {
    for (uint32_t id : {20001u, 20002u, 20003u}) server.Send(3, CreateOf(id));
    const uint8_t handed[] = {0x22, 0x4E, 0, 0};  // 20002 goes to 4
    sMsgTransferOwnership transfer;
    transfer.fromPlayer = 3;
    transfer.toPlayer = 4;
    transfer.transfer = sU32List{handed, 1};
    server.Send(3, transfer);
    server.ClearSent();
    server.Send(3, sMsgObjectRemove{20001, 20003});
    EXPECT_EQ(server.OwnerOf(20001), 0u);
    EXPECT_EQ(server.OwnerOf(20002), 4u);
    EXPECT_EQ(server.OwnerOf(20003), 0u);
    // The others hear of the two removed objects only, never of 20002.
    std::vector<uint32_t> told;
    for (const auto& s : server.SentTo(2)) {
        sMsgObjectRemove remove;
        ASSERT_TRUE(ParseNetMessage(s.bytes, &remove));
        for (uint32_t id = remove.firstId; id <= remove.lastId; ++id) told.push_back(id);
    }
    EXPECT_EQ(told, (std::vector<uint32_t>{20001, 20003}));
}

TEST_F(ObjectsTest, RemoveOfTheWholeIdRangeIsQuick) {
    server.Send(3, CreateOf(20001));
    server.Send(3, sMsgObjectRemove{0, 0xFFFFFFFF});
    EXPECT_EQ(server.ObjectCount(), 0u);
}

TEST_F(ObjectsTest, CollisionGoesToTheOtherOwners) {
    server.Send(3, CreateOf(20001));
    server.Send(4, CreateOf(30001));
    server.ClearSent();
    sMsgObjectCollision collision;
    collision.netId1 = 20001;
    collision.netId2 = 30001;
    server.Send(3, collision);
    EXPECT_TRUE(server.SentTo(3).empty());
    EXPECT_EQ(server.TypesTo(4), std::vector<uint8_t>{kObjectCollision});
    EXPECT_TRUE(server.SentTo(2).empty());
}

TEST_F(ObjectsTest, StackCopies) {
    server.Send(3, CreateOf(20001));
    std::vector<uint8_t> bytes(200, 1);
    sMsgObjectStackPush push;
    push.netId = 20001;
    push.data = bytes;
    EXPECT_FALSE(server.Send(3, push));  // no copy yet

    sMsgObjectStackXFer empty;
    empty.netId = 20001;
    ASSERT_TRUE(server.Send(3, empty));
    EXPECT_EQ(server.StackOf(20001), (std::pair<size_t, uint32_t>{128, 0}));
    ASSERT_TRUE(server.Send(3, push));
    EXPECT_EQ(server.StackOf(20001), (std::pair<size_t, uint32_t>{200, 200}));
    EXPECT_FALSE(server.Send(3, sMsgObjectStackPop{20001, 201}));
    EXPECT_EQ(server.StackOf(20001).second, 200u);
    EXPECT_TRUE(server.Send(3, sMsgObjectStackPop{20001, 50}));
    EXPECT_EQ(server.StackOf(20001).second, 150u);
    EXPECT_FALSE(server.Send(4, sMsgObjectStackPop{20001, 1}));  // not the owner

    // A client that pushes without end is refused at the cap.
    std::vector<uint8_t> big(kMaxObjectStackBytes, 2);
    push.data = big;
    EXPECT_FALSE(server.Send(3, push));
    EXPECT_EQ(server.StackOf(20001).second, 150u);
}

// At a game's end a client removes its occupants and then changes their AI stacks (or the
// stack of the one the next game makes with the same id); its AI also changes the lists of
// occupants not yet (or never) announced, and pushes and pops without a transfer first: all
// refused, but no error in the log. A change under another player's id still is one.
TEST_F(ObjectsTest, LateStackChangesOfRemovedObjectsAreNoErrors) {
    std::vector<uint8_t> bytes(20, 1);
    sMsgObjectStackPush push;
    push.data = bytes;
    server.Send(3, CreateOf(20001));
    server.Send(3, CreateOf(20002));
    server.Send(3, sMsgObjectRemove{20001, 20002});
    server.Send(3, CreateOf(20002));  // the next game's occupant, with no stack yet
    const std::string before = server.Err();
    push.netId = 20001;
    EXPECT_FALSE(server.Send(3, push));
    EXPECT_FALSE(server.Send(3, sMsgObjectStackPop{20001, 20}));
    push.netId = 20002;
    EXPECT_FALSE(server.Send(3, push));
    EXPECT_FALSE(server.Send(3, sMsgObjectStackPop{20002, 20}));
    EXPECT_EQ(server.Err().find("Error", before.size()), std::string::npos) << server.Err();

    push.netId = 29999;  // 3's own, not announced (yet)
    EXPECT_FALSE(server.Send(3, push));
    EXPECT_FALSE(server.Send(3, sMsgObjectStackPop{29999, 20}));
    server.Send(4, CreateOf(30001));
    push.netId = 30001;  // 4's own, its list begun without a transfer
    EXPECT_FALSE(server.Send(4, push));
    EXPECT_FALSE(server.Send(4, sMsgObjectStackPop{30001, 20}));
    EXPECT_EQ(server.Err().find("Error", before.size()), std::string::npos) << server.Err();

    push.netId = 20001;  // 3's, not 4's
    EXPECT_FALSE(server.Send(4, push));
    EXPECT_NE(server.Err().find("Stack push for unknown object (20001)"), std::string::npos);
    EXPECT_FALSE(server.Send(4, sMsgObjectStackPop{20002, 20}));  // 3's, there
    EXPECT_NE(server.Err().find("Unowned object"), std::string::npos);
}

// A creation with more custom data than any object carries is refused with one line, as the
// other caps are.
TEST_F(ObjectsTest, TooMuchCustomDataIsRefusedAndLoggedOnce) {
    std::vector<uint8_t> bytes = BuildNetMessage(CreateOf(20001), kClientStamp);
    // The header's custom length past the cap, its data there in full.
    const size_t lengthAt =
        NetFieldOffset(&sMsgObjectCreate::header) + offsetof(sNetObjectHeader, customLength);
    const uint32_t tooLong = kMaxCustomDataBytes + 1;
    std::memcpy(bytes.data() + lengthAt, &tooLong, 4);
    bytes.resize(bytes.size() + tooLong, 0);
    EXPECT_FALSE(server.Receive(3, bytes));
    EXPECT_FALSE(server.Receive(3, bytes));
    const std::string log = server.Err();
    const std::string line = "with 65537 bytes of custom data refused";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once";
    EXPECT_TRUE(server.SentTo(2).empty());
}

TEST_F(ObjectsTest, TransferOfAnotherPlayersObjectsRemovesTheSender) {
    server.Send(3, CreateOf(20001));
    sMsgTransferOwnership transfer;
    transfer.fromPlayer = 3;
    transfer.toPlayer = 4;
    server.Send(4, transfer);
    EXPECT_FALSE(server.HasPlayer(4));
    EXPECT_EQ(server.OwnerOf(20001), 3u);
}

TEST_F(ObjectsTest, TransferMovesTheListedOrAllButTheKept) {
    for (uint32_t id : {20001u, 20002u, 20003u}) server.Send(3, CreateOf(id));
    server.Send(4, CreateOf(30001));
    const uint8_t listed[] = {0x21, 0x4E, 0, 0, 0x31, 0x75, 0, 0};  // 20001 and 30001
    sMsgTransferOwnership transfer;
    transfer.fromPlayer = 3;
    transfer.toPlayer = 2;
    transfer.transfer = sU32List{listed, 2};
    server.ClearSent();
    server.Send(3, transfer);
    EXPECT_EQ(server.OwnerOf(20001), 2u);
    EXPECT_EQ(server.OwnerOf(30001), 4u);  // not the sender's
    EXPECT_EQ(server.OwnerOf(20002), 3u);
    EXPECT_EQ(server.TypesTo(4), std::vector<uint8_t>{kTransferOwnership});

    const uint8_t kept[] = {0x23, 0x4E, 0, 0};  // 20003
    sMsgTransferOwnership all;
    all.fromPlayer = 3;
    all.toPlayer = 4;
    all.keep = sU32List{kept, 1};
    server.Send(3, all);
    EXPECT_EQ(server.OwnerOf(20002), 4u);
    EXPECT_EQ(server.OwnerOf(20003), 3u);
}

TEST_F(ObjectsTest, OnlyTheHostNominates) {
    server.Send(3, sMsgNominateHost{3});
    EXPECT_FALSE(server.HasPlayer(3));
    EXPECT_EQ(server.HostPlayerId(), 2u);
    server.ClearSent();
    server.Send(2, sMsgNominateHost{4});
    EXPECT_EQ(server.HostPlayerId(), 4u);
    EXPECT_EQ(server.TypesTo(2), std::vector<uint8_t>{kNominateHost});
}

TEST_F(ObjectsTest, NominatingNobodyLeavesNoHost) {
    server.Send(2, sMsgNominateHost{99});
    EXPECT_EQ(server.HostPlayerId(), 99u);
    server.Leave(2);
    EXPECT_FALSE(server.IsQuitting());
    server.Leave(3);
    server.Leave(4);
    EXPECT_TRUE(server.IsQuitting());
}

TEST_F(ObjectsTest, HostWithTheLowestIdStaysHostWhenItResigns) {
    server.Send(2, CreateOf(10001));
    server.Send(2, CreateOf(10002));
    server.Send(2, sMsgSetPlayersObject{2, 10001});
    server.Send(2, sMsgResignAsHost{});
    EXPECT_EQ(server.HostPlayerId(), 2u);
    EXPECT_EQ(server.OwnerOf(10002), 2u);
}

TEST_F(ObjectsTest, ResignHandsObjectsAndStacksToTheNewHost) {
    server.Send(2, sMsgNominateHost{4});  // 4 is host; 2 is now the lowest id
    server.Send(4, CreateOf(30001));
    server.Send(4, CreateOf(30002));
    server.Send(4, sMsgSetPlayersObject{4, 30001});
    sMsgObjectStackXFer xfer;
    xfer.netId = 30002;
    const uint8_t stack[] = {1, 2, 3};
    xfer.data = stack;
    server.Send(4, xfer);
    server.ClearSent();
    server.Send(3, sMsgResignAsHost{});  // not the host: nothing
    EXPECT_TRUE(server.Sent().empty());
    server.Send(4, sMsgResignAsHost{});
    EXPECT_EQ(server.HostPlayerId(), 2u);
    EXPECT_EQ(server.OwnerOf(30001), 4u);  // its own aircraft stays
    EXPECT_EQ(server.OwnerOf(30002), 2u);
    const auto types = server.TypesTo(2);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), kObjectStackXFer);
    const std::vector<uint8_t> bytes = server.SentTo(2).back().bytes;  // the message views it
    sMsgObjectStackXFer sent;
    ASSERT_TRUE(ParseNetMessage(bytes, &sent));
    EXPECT_EQ(sent.data.size(), 3u);
}

}  // namespace
