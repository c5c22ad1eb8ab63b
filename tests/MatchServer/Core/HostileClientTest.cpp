// What a hostile client tries, through the server's own parse and dispatch: ids from other
// players' blocks or id 0, removals of ids the server does not know, objects given to nobody,
// readiness said over and over, more blocks and objects than any game needs, a second player of
// a name in the game, answers to pings never read, names that forge log lines, and collisions
// and points that are not the sender's to report.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Platform/Clock.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "tests/MatchServer/Core/FakeServer.h"

namespace {

class HostileClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock_set_manual_ms(1000);
        for (uint32_t id : {2u, 3u, 4u}) server.JoinActive(id);  // 2 is the host
        for (uint32_t id : {2u, 3u, 4u}) blocks[id] = server.IdBlock(id);
        server.ClearSent();
    }
    void TearDown() override { clock_use_real(); }

    // The removals the others heard of, as id ranges.
    std::vector<std::pair<uint32_t, uint32_t>> RemovalsTo(uint32_t id) {
        std::vector<std::pair<uint32_t, uint32_t>> told;
        for (const auto& s : server.SentTo(id)) {
            sMsgObjectRemove remove;
            if (s.Type() == kObjectRemove && ParseNetMessage(s.bytes, &remove))
                told.push_back({remove.firstId, remove.lastId});
        }
        return told;
    }
    size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    cFakeServer server;
    std::map<uint32_t, uint32_t> blocks;
};

TEST_F(HostileClientTest, IdsComeOnlyFromTheSendersBlocksOrWhatWasHandedToIt) {
    EXPECT_FALSE(server.Create(3, blocks[4]));  // the block just given to 4
    EXPECT_FALSE(server.Create(3, 0));
    EXPECT_FALSE(server.Create(3, blocks[4] + kNetIdBlockSize));  // nobody's yet
    EXPECT_EQ(server.ObjectCount(), 0u);
    EXPECT_TRUE(server.Sent().empty());
    EXPECT_TRUE(server.Create(4, blocks[4]));
    EXPECT_TRUE(server.Create(3, blocks[3] + kNetIdBlockSize - 1));
    // The ids below the first block are the host's: a map's fixed ids.
    EXPECT_FALSE(server.Create(3, 5));
    EXPECT_TRUE(server.Create(2, 5));

    // An object handed over may be made again by its new owner, and by nobody else.
    const uint32_t handedId = blocks[2] + 7;
    ASSERT_TRUE(server.Create(2, handedId));
    uint8_t ids[4];
    sByteWriter(ids, 4).U32(handedId);
    sMsgTransferOwnership transfer;
    transfer.fromPlayer = 2;
    transfer.toPlayer = 3;
    transfer.transfer = sU32List{ids, 1};
    ASSERT_TRUE(server.Send(2, transfer));
    ASSERT_TRUE(server.Send(3, sMsgObjectRemove{handedId, handedId}));
    EXPECT_FALSE(server.Create(4, handedId));
    EXPECT_TRUE(server.Create(3, handedId));
    EXPECT_EQ(server.OwnerOf(handedId), 3u);
}

TEST_F(HostileClientTest, RemovalsRelayOnlyTheIdsTheServerRemoved) {
    const uint32_t a = blocks[3];
    for (uint32_t id : {a, a + 1, a + 5}) ASSERT_TRUE(server.Create(3, id));
    ASSERT_TRUE(server.Create(4, blocks[4]));
    server.ClearSent();

    server.Send(3, sMsgObjectRemove{1, 10000});  // nothing the server knows
    server.Send(3, sMsgObjectRemove{a + 9, a + 9});
    server.Send(3, sMsgObjectRemove{blocks[4], blocks[4]});  // another's
    EXPECT_TRUE(server.Sent().empty());

    // A range over everything: the runs of what went, never the rest of the range.
    server.Send(3, sMsgObjectRemove{1, 0xFFFFFFF0});
    using tRuns = std::vector<std::pair<uint32_t, uint32_t>>;
    for (uint32_t other : {2u, 4u})
        EXPECT_EQ(RemovalsTo(other), (tRuns{{a, a + 1}, {a + 5, a + 5}})) << other;
    EXPECT_EQ(server.OwnerOf(blocks[4]), 4u);

    // A removal of exactly what is there goes on as the client sent it.
    ASSERT_TRUE(server.Create(3, a + 20));
    server.ClearSent();
    const std::vector<uint8_t> exact = BuildNetMessage(sMsgObjectRemove{a + 20, a + 20});
    server.Receive(3, exact);
    ASSERT_EQ(server.SentTo(2).size(), 1u);
    EXPECT_EQ(server.SentTo(2)[0].bytes, exact);
}

TEST_F(HostileClientTest, ObjectsGoOnlyToAPlayerInTheGame) {
    ASSERT_TRUE(server.Create(3, blocks[3]));
    server.ClearSent();
    for (uint32_t to : {99u, 0u}) {
        sMsgTransferOwnership transfer;
        transfer.fromPlayer = 3;
        transfer.toPlayer = to;
        EXPECT_FALSE(server.Send(3, transfer));
    }
    EXPECT_EQ(server.OwnerOf(blocks[3]), 3u);
    EXPECT_TRUE(server.Sent().empty());
    server.Leave(3);  // and its object does not outlive it
    EXPECT_EQ(server.ObjectCount(), 0u);
}

TEST_F(HostileClientTest, OneDumpPerReadinessChange) {
    for (uint32_t i = 0; i < 20; ++i) ASSERT_TRUE(server.Create(2, blocks[2] + i));
    // A bundle full of "ready for objects": the player was ready already, and stays so.
    std::vector<uint8_t> bundle(kClientBundleBytes);
    cMultiMessageWriter writer(bundle.data(), bundle.size());
    while (writer.Add(sMsgPlayerReadyObjects{0xFF})) {
    }
    bundle.resize(writer.Size());
    server.ClearSent();
    server.Receive(3, bundle);
    auto lastObjects = [&] {
        auto types = server.TypesTo(3);
        return std::count(types.begin(), types.end(), kLastObjectSent);
    };
    EXPECT_EQ(lastObjects(), 0);
    server.Send(3, sMsgPlayerReadyObjects{0});
    server.Send(3, sMsgPlayerReadyObjects{0xFF});
    server.Send(3, sMsgPlayerReadyObjects{0xFF});
    EXPECT_EQ(lastObjects(), 1);
    server.Send(3, sMsgPlayerReadyPlayers{0xFF});
    auto types = server.TypesTo(3);
    EXPECT_EQ(std::count(types.begin(), types.end(), kLastPlayerSent), 0);
}

TEST_F(HostileClientTest, IdBlocksAreCappedAndTheRefusalLoggedOnce) {
    uint32_t given = 1;  // the one of SetUp
    for (uint32_t i = 0; i < kMaxIdBlocksPerPlayer + 20; ++i)
        if (server.IdBlock(3) != 0) ++given;
    EXPECT_EQ(given, kMaxIdBlocksPerPlayer);
    EXPECT_EQ(Count(server.Err(), "id blocks: no more"), 1u);
    EXPECT_NE(server.IdBlock(4), 0u) << "the others still get theirs";
}

TEST_F(HostileClientTest, ObjectsAreCappedByCountAndBytes) {
    // Large objects meet the byte cap first.
    uint32_t made = 0;
    while (made < 1000 && server.Create(4, blocks[4] + made, kMaxCustomDataBytes)) ++made;
    EXPECT_EQ(made, kMaxObjectBytesPerPlayer / (kNetObjectHeaderBytes + kMaxCustomDataBytes));
    EXPECT_FALSE(server.Create(4, blocks[4] + made + 1, kMaxCustomDataBytes));
    ASSERT_TRUE(server.Send(4, sMsgObjectRemove{blocks[4], blocks[4]}));
    EXPECT_TRUE(server.Create(4, blocks[4] + made + 1, kMaxCustomDataBytes))
        << "room again after a removal";

    // Small ones meet the count: the host's whole theatre fits below it.
    const uint32_t second = server.IdBlock(2);
    ASSERT_EQ(second, blocks[4] + kNetIdBlockSize);
    server.ClearSent();
    uint32_t count = 0;
    for (uint32_t i = 0; i < kNetIdBlockSize; ++i) count += server.Create(2, blocks[2] + i);
    for (uint32_t i = 0; i < kNetIdBlockSize && count < kMaxObjectsPerPlayer; ++i)
        count += server.Create(2, second + i);
    EXPECT_EQ(count, kMaxObjectsPerPlayer);
    EXPECT_FALSE(server.Create(2, second + kNetIdBlockSize - 1));
    EXPECT_EQ(Count(server.Err(), "holds its most objects"), 2u) << "once for each player";
}

TEST_F(HostileClientTest, ASecondPlayerOfANameInTheGameIsRefused) {
    EXPECT_TRUE(server.Join(5, "Baron"));
    EXPECT_FALSE(server.Join(6, "Baron"));
    EXPECT_FALSE(server.HasPlayer(6));
    EXPECT_TRUE(server.Join(7, "baron")) << "names are as the database keys them";
    server.Leave(5);
    EXPECT_TRUE(server.Join(8, "Baron"));
}

TEST_F(HostileClientTest, AnswersToPingsNeverReadDoNotKeepAPlayer) {
    // 3 answers every ping with an id it made up; the others answer what they were sent.
    for (int beat = 0; beat < 6; ++beat) {
        clock_set_manual_ms(1000 + 30000 * uint32_t(beat + 1));
        server.Beat();
        if (server.HasPlayer(3)) server.Send(3, sMsgPingResponse{12345});
        for (uint32_t id : {2u, 4u})
            if (cServerPlayer* player = server.Player(id))
                server.Send(id, sMsgPingResponse{player->lastPingId});
    }
    EXPECT_FALSE(server.HasPlayer(3));
    EXPECT_TRUE(server.HasPlayer(4));
}

TEST_F(HostileClientTest, NamesAreLoggedWithTheirControlCharactersEscaped) {
    ASSERT_TRUE(server.Join(5, "Ev\\il\n105 (Server Running)\x1b[2J"));
    sMsgSendMapData map;
    map.name = "FF01\r\nall players left";
    server.Send(2, map);
    const std::string err = server.Err();
    EXPECT_EQ(err.find("\n105 (Server Running)"), std::string::npos);
    EXPECT_EQ(err.find("\nall players left"), std::string::npos);
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
    EXPECT_NE(err.find("name=Ev\\\\il\\x0a105 (Server Running)\\x1b[2J\t(Player Joined)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("FF01\\x0d\\x0aall players left"), std::string::npos);
}

TEST_F(HostileClientTest, CollisionsAndPointsAreOnlyTheSendersToReport) {
    ASSERT_TRUE(server.Create(2, blocks[2]));
    ASSERT_TRUE(server.Create(4, blocks[4]));
    server.ClearSent();
    sMsgObjectCollision others;
    others.netId1 = blocks[2];
    others.netId2 = blocks[4];
    EXPECT_FALSE(server.Send(3, others));
    EXPECT_TRUE(server.Sent().empty());

    // A projectile of 3's own travels as its type's sequence number.
    sMsgObjectCollision shot;
    shot.netId1 = 5;
    shot.ownerId1 = 3;
    shot.netId2 = blocks[4];
    EXPECT_TRUE(server.Send(3, shot));
    EXPECT_EQ(server.TypesTo(4), std::vector<uint8_t>{kObjectCollision});

    const sScoreDelta kill[] = {{1, 0, 1}};
    server.ClearSent();
    EXPECT_FALSE(server.Send(3, AssignPointsFrom(4, kill))) << "4 never struck 3's objects";
    EXPECT_TRUE(server.Send(4, AssignPointsFrom(3, kill))) << "3 struck 4's: 4 gives it points";
    EXPECT_TRUE(server.Send(2, AssignPointsFrom(4, kill))) << "the host's occupants give points";
    EXPECT_EQ(server.TypesTo(3), std::vector<uint8_t>{kAssignPoints});
    EXPECT_EQ(server.TypesTo(4), std::vector<uint8_t>{kAssignPoints});
}

}  // namespace
