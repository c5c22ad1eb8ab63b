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
#include "Plugins/Network/NetCommon/RelayRefusal.h"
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
    // The ids of the objects dumped to the player, in the order sent; ended tells whether
    // kLastObjectSent came after the last of them.
    std::vector<uint32_t> DumpedTo(uint32_t id, bool* ended = nullptr) {
        std::vector<uint32_t> ids;
        if (ended) *ended = false;
        for (auto s : server.SentTo(id)) {
            if (s.Type() == kLastObjectSent && ended) *ended = true;
            if (s.Type() != kMultiMessage) continue;
            if (ended) *ended = false;
            cMultiMessageReader reader(std::span<uint8_t>(s.bytes.data(), s.bytes.size()));
            std::span<uint8_t> fragment;
            while (reader.Next(&fragment)) {
                sMsgObjectCreate create;
                if (ParseNetMessage(std::span<const uint8_t>(fragment), &create))
                    ids.push_back(create.header.netId);
            }
        }
        return ids;
    }
    // A player in the game and active that has not asked for objects yet.
    void JoinWithoutObjects(uint32_t id) {
        server.Join(id);
        server.Send(id, sMsgReqGo{});
    }
    // A kObjectUpdate of the object's position and, when given, custom data of that size.
    static std::vector<uint8_t> Update(uint32_t netId, float x, size_t customBytes = 0) {
        cNetObject object;
        object.SetPosition(x, 0, 0);
        std::vector<uint8_t> custom(customBytes, 0x48);
        uint32_t mask = kNetFlagPosition;
        if (customBytes) {
            object.SetCustomData(uint32_t(custom.size()), custom.data());
            mask |= kNetFlagCustomData;
        }
        std::vector<uint8_t> bytes(customBytes + 256);
        sByteWriter w(bytes.data(), bytes.size());
        BuildObjectUpdate(w, kClientStamp, 0, netId, object, mask);
        bytes.resize(w.Size());
        return bytes;
    }
    // Bytes of the messages sent to the player, of one kind or of all.
    size_t BytesTo(uint32_t id, uint8_t type = 0) {
        size_t bytes = 0;
        for (const auto& sent : server.SentTo(id))
            if (type == 0 || sent.Type() == type) bytes += sent.bytes.size();
        return bytes;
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

    // An object handed over is held and removed by its new owner, but its id stays its
    // maker's: nobody else makes an object under it while the maker plays, or the maker's
    // own creation with it would be refused.
    auto handThenRemove = [&](uint32_t from, uint32_t to, uint32_t netId) {
        uint8_t ids[4];
        sByteWriter(ids, 4).U32(netId);
        sMsgTransferOwnership transfer;
        transfer.fromPlayer = from;
        transfer.toPlayer = to;
        transfer.transfer = sU32List{ids, 1};
        return server.Create(from, netId) && server.Send(from, transfer) &&
               server.OwnerOf(netId) == to && server.Send(to, sMsgObjectRemove{netId, netId});
    };
    const uint32_t handedId = blocks[2] + 7;
    ASSERT_TRUE(handThenRemove(2, 3, handedId));
    EXPECT_FALSE(server.Create(4, handedId));
    EXPECT_FALSE(server.Create(3, handedId));
    EXPECT_TRUE(server.Create(2, handedId));
    EXPECT_EQ(server.OwnerOf(handedId), 2u);
    // Once the maker has left, its ids are nobody's: the holder may make its object again.
    const uint32_t leftId = blocks[4] + 9;
    ASSERT_TRUE(handThenRemove(4, 3, leftId));
    EXPECT_FALSE(server.Create(3, leftId));
    server.Leave(4);
    EXPECT_TRUE(server.Create(3, leftId));
    EXPECT_EQ(server.OwnerOf(leftId), 3u);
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

TEST_F(HostileClientTest, ReadinessSaidOverAndOverSendsTheWorldOnce) {
    constexpr uint32_t kObjects = 2000;
    for (uint32_t i = 0; i < kObjects; ++i) ASSERT_TRUE(server.Create(2, blocks[2] + i, 100));
    JoinWithoutObjects(5);
    server.ClearSent();
    // One bundle that says "ready" and "not ready" by turns, as often as it holds.
    std::vector<uint8_t> bundle(kClientBundleBytes);
    cMultiMessageWriter writer(bundle.data(), bundle.size());
    for (bool ready = true; writer.Add(sMsgPlayerReadyObjects{uint8_t(ready ? 0xFF : 0)});)
        ready = !ready;
    bundle.resize(writer.Size());
    ASSERT_GT(writer.Count(), 400u);
    server.Receive(5, bundle);
    server.Send(5, sMsgPlayerReadyObjects{0xFF});
    while (server.ContinueDumps(server.mBuffer)) {
    }
    bool ended = false;
    const std::vector<uint32_t> ids = DumpedTo(5, &ended);
    ASSERT_EQ(ids.size(), kObjects) << "each object once";
    for (uint32_t i = 0; i < kObjects; ++i) ASSERT_EQ(ids[i], blocks[2] + i);
    EXPECT_TRUE(ended);
    size_t bytes = 0;
    for (const auto& sent : server.SentTo(5)) bytes += sent.bytes.size();
    EXPECT_LT(bytes, size_t(kObjects) * 300 + 12 * writer.Count()) << "one world and the ends";

    // A game later the client may have thrown its world away: it is sent it again.
    server.Send(5, sMsgPlayerReadyObjects{0});
    clock_set_manual_ms(1000 + kDumpAgainAfterMs);
    server.ClearSent();
    server.Send(5, sMsgPlayerReadyObjects{0xFF});
    while (server.ContinueDumps(server.mBuffer)) {
    }
    EXPECT_EQ(DumpedTo(5, &ended).size(), kObjects);
    EXPECT_TRUE(ended);
}

TEST_F(HostileClientTest, AClientThatThrewItsWorldAwayIsSentAllOfItAgain) {
    // A client says "not ready" at a game's end and throws its world away; whatever it was
    // sent before, paused half-way or not, and however soon it is ready again, it is sent
    // every object, with the owners they have now.
    constexpr uint32_t kSmall = 30;
    for (uint32_t i = 0; i < kSmall; ++i) ASSERT_TRUE(server.Create(2, blocks[2] + i, 100));
    JoinWithoutObjects(5);
    server.Send(5, sMsgPlayerReadyObjects{0xFF});
    bool ended = false;
    ASSERT_EQ(DumpedTo(5, &ended).size(), kSmall);
    ASSERT_TRUE(ended);
    server.Send(5, sMsgPlayerReadyObjects{0});
    uint8_t ids[4];
    sByteWriter(ids, 4).U32(blocks[2]);
    sMsgTransferOwnership transfer;
    transfer.fromPlayer = 2;
    transfer.toPlayer = 3;
    transfer.transfer = sU32List{ids, 1};
    ASSERT_TRUE(server.Send(2, transfer));
    server.ClearSent();
    server.Send(5, sMsgPlayerReadyObjects{0xFF});
    EXPECT_EQ(DumpedTo(5, &ended).size(), kSmall);
    EXPECT_TRUE(ended);
    uint32_t ownerSeen = 0;
    for (auto s : server.SentTo(5)) {
        if (s.Type() != kMultiMessage) continue;
        cMultiMessageReader reader(std::span<uint8_t>(s.bytes.data(), s.bytes.size()));
        std::span<uint8_t> fragment;
        sMsgObjectCreate create;
        while (reader.Next(&fragment))
            if (ParseNetMessage(std::span<const uint8_t>(fragment), &create) &&
                create.header.netId == blocks[2])
                ownerSeen = create.header.ownerId;
    }
    EXPECT_EQ(ownerSeen, 3u) << "the transfer made while it was not ready";

    // A large world paused half-way by "not ready" starts again from its first object.
    constexpr uint32_t kLarge = 120;
    for (uint32_t i = kSmall; i < kLarge; ++i)
        ASSERT_TRUE(server.Create(2, blocks[2] + i, kMaxCustomDataBytes / 2));
    server.Send(5, sMsgPlayerReadyObjects{0});
    server.SlowReader(5);
    server.ClearSent();
    server.Send(5, sMsgPlayerReadyObjects{0xFF});
    const std::vector<uint32_t> before = DumpedTo(5, &ended);
    ASSERT_FALSE(before.empty());
    ASSERT_LT(before.size(), kLarge / 2);
    server.Send(5, sMsgPlayerReadyObjects{0});
    server.ClearSent();
    server.Send(5, sMsgPlayerReadyObjects{0xFF});
    std::vector<uint32_t> after;
    ended = false;
    for (int round = 0; round < 1000 && !ended; ++round) {
        server.CatchUp(5);
        server.ContinueDumps(server.mBuffer);
        after = DumpedTo(5, &ended);
    }
    ASSERT_TRUE(ended);
    ASSERT_EQ(after.size(), kLarge) << "every object, the ones sent before the pause too";
    for (uint32_t i = 0; i < kLarge; ++i) EXPECT_EQ(after[i], blocks[2] + i);
}

TEST_F(HostileClientTest, ALargeWorldGoesOutAsTheNewcomerReads) {
    // More than one player may be made to wait for, by far.
    constexpr uint32_t kObjects = 120;
    for (uint32_t i = 0; i < kObjects; ++i) {
        const uint32_t owner = i % 2 ? 3 : 2;
        ASSERT_TRUE(server.Create(owner, blocks[owner] + i, kMaxCustomDataBytes / 2));
    }
    JoinWithoutObjects(5);
    server.SlowReader(5);
    server.ClearSent();
    server.Send(5, sMsgPlayerReadyObjects{0xFF});
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(server.ContinueDumps(server.mBuffer));
    const std::vector<uint32_t> first = DumpedTo(5);
    ASSERT_FALSE(first.empty());
    ASSERT_LT(first.size(), kObjects / 2);
    // Until it reads, nothing more goes to it.
    const size_t sent = server.SentTo(5).size();
    EXPECT_TRUE(server.ContinueDumps(server.mBuffer));
    EXPECT_EQ(server.SentTo(5).size(), sent);
    EXPECT_LE(server.MostUnread(5), kDumpWindowBytes + kDumpStepBytes);

    // Meanwhile the world goes on: what the newcomer has is kept up to date, what it has not
    // yet been sent comes with the dump as it is then.
    const uint32_t sentOne = first.front();
    const uint32_t laterOne = blocks[3] + kObjects - 1;
    auto move = [&](uint32_t owner, uint32_t netId) {
        cNetObject object;
        object.SetPosition(7, 7, 7);
        uint8_t bytes[256];
        sByteWriter w(bytes, sizeof bytes);
        BuildObjectUpdate(w, kClientStamp, 0, netId, object, kNetFlagPosition);
        return server.Receive(owner, std::vector<uint8_t>(bytes, bytes + w.Size()));
    };
    server.ClearSent();
    ASSERT_TRUE(move(3, laterOne));
    ASSERT_TRUE(server.Create(3, blocks[3] + kNetIdBlockSize - 1));
    EXPECT_TRUE(server.SentTo(5).empty());
    ASSERT_TRUE(move(server.OwnerOf(sentOne), sentOne));
    EXPECT_EQ(server.TypesTo(5), std::vector<uint8_t>{kObjectUpdate});

    std::vector<uint32_t> all = first;
    bool ended = false;
    for (int round = 0; round < 1000 && !ended; ++round) {
        server.ClearSent();
        server.CatchUp(5);
        server.ContinueDumps(server.mBuffer);
        const std::vector<uint32_t> more = DumpedTo(5, &ended);
        all.insert(all.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(ended);
    EXPECT_FALSE(server.ContinueDumps(server.mBuffer));
    EXPECT_LE(server.MostUnread(5), kDumpWindowBytes + kDumpStepBytes);
    std::vector<uint32_t> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each once";
    EXPECT_EQ(all.size(), kObjects + 1);
    EXPECT_EQ(all.back(), blocks[3] + kNetIdBlockSize - 1);
}

TEST_F(HostileClientTest, RawDataIsBoundedInSizeAndRate) {
    auto relayedTo = [&](uint32_t id) {
        size_t bytes = 0;
        for (const auto& sent : server.SentTo(id))
            if (sent.Type() == kRawData) bytes += sent.bytes.size();
        return bytes;
    };
    std::vector<uint8_t> data(kMaxRawDataBytes + 1, 0x41);
    sMsgRawData raw;
    raw.data = data;
    EXPECT_FALSE(server.Send(3, raw)) << "larger than any message of the game";
    EXPECT_TRUE(server.Sent().empty());
    raw.data = std::span<const uint8_t>(data.data(), kMaxRawDataBytes);
    EXPECT_TRUE(server.Send(3, raw));

    // Chat and game data at a busy game's pace all go through.
    server.ClearSent();
    uint32_t now = 1000;
    raw.data = std::span<const uint8_t>(data.data(), 200);
    for (int i = 0; i < 1000; ++i) {
        clock_set_manual_ms(now += 10);
        EXPECT_TRUE(server.Send(3, raw));
        EXPECT_TRUE(server.Send(2, raw));
    }
    EXPECT_EQ(relayedTo(4), 2000 * NetMessageSize(raw));

    // A flood of 6 MB a second for 10 s: each receiver gets the burst and the rate, no more.
    server.ClearSent();
    raw.data = std::span<const uint8_t>(data.data(), 60000);
    uint32_t refused = 0;
    for (int i = 0; i < 1000; ++i) {
        clock_set_manual_ms(now += 10);
        refused += !server.Send(3, raw);
    }
    EXPECT_GT(refused, 800u);
    for (uint32_t id : {2u, 4u})
        EXPECT_LE(relayedTo(id), kRawDataBurstBytes + 10 * kRawDataBytesPerSecond) << id;
    EXPECT_EQ(Count(server.Err(), "faster than"), 1u);
    // The others' data still goes through.
    server.ClearSent();
    raw.data = std::span<const uint8_t>(data.data(), 200);
    EXPECT_TRUE(server.Send(4, raw));
    EXPECT_EQ(relayedTo(2), NetMessageSize(raw));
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

TEST_F(HostileClientTest, HandingObjectsAwayMakesNoRoomAndNeverFillsTheReceiver) {
    const uint32_t full =
        uint32_t(kMaxObjectBytesPerPlayer / (kNetObjectHeaderBytes + kMaxCustomDataBytes));
    auto makeAll = [&](uint32_t player, uint32_t first) {
        uint32_t made = 0;
        while (made <= full && server.Create(player, first + made, kMaxCustomDataBytes)) ++made;
        return made;
    };
    auto handAll = [&](uint32_t from, uint32_t to) {
        sMsgTransferOwnership transfer;
        transfer.fromPlayer = from;
        transfer.toPlayer = to;
        return server.Send(from, transfer);
    };
    // 3 fills its room and hands it all to 4: given away, the objects still take the room of
    // the player that made them, so 3 cannot make them again.
    ASSERT_EQ(makeAll(3, blocks[3]), full);
    EXPECT_TRUE(handAll(3, 4));
    EXPECT_EQ(server.OwnerOf(blocks[3] + full - 1), 4u);
    EXPECT_EQ(makeAll(3, blocks[3] + full), 0u);
    // What 4 was handed leaves its own room alone: its aircraft is still made.
    EXPECT_TRUE(server.Create(4, blocks[4], 200));

    // 4 holds all it may: what the host hands it now is refused, and logged once. (What all
    // players may pass on together has come back meanwhile.)
    clock_set_manual_ms(1000 + 30000);
    ASSERT_EQ(makeAll(2, blocks[2]), full);
    server.ClearSent();
    EXPECT_FALSE(handAll(2, 4));
    EXPECT_FALSE(handAll(2, 4));
    EXPECT_EQ(server.OwnerOf(blocks[2]), 2u);
    EXPECT_TRUE(server.Sent().empty()) << "nobody is told of a transfer that did not happen";
    EXPECT_EQ(Count(server.Err(), "handed by 00000002 refused"), 1u);

    // Once 4 removes one object it was handed, it may hold one more: the others are told of
    // exactly that one.
    ASSERT_TRUE(server.Send(4, sMsgObjectRemove{blocks[3], blocks[3]}));
    server.ClearSent();
    EXPECT_FALSE(handAll(2, 4));
    EXPECT_EQ(server.OwnerOf(blocks[2]), 4u);
    EXPECT_EQ(server.OwnerOf(blocks[2] + 1), 2u);
    const auto told = server.SentTo(3);
    ASSERT_EQ(told.size(), 1u);
    sMsgTransferOwnership relayed;
    ASSERT_TRUE(ParseNetMessage(told[0].bytes, &relayed));
    ASSERT_EQ(relayed.transfer.count, 1u);
    EXPECT_EQ(relayed.transfer[0], blocks[2]);
    // And 3, whose object went, has room for one again.
    EXPECT_EQ(makeAll(3, blocks[3] + full), 1u);
}

TEST_F(HostileClientTest, HandedObjectsGrownByTheirHolderCountAgainstWhatItHolds) {
    // Two makers each hand bare objects to 4 and leave; 4 grows every one to the most custom
    // data an object carries. What it holds stops at its cap, not at the makers' rooms.
    server.JoinActive(5);
    blocks[5] = server.IdBlock(5);
    constexpr uint32_t kEach = 100;
    std::vector<uint32_t> handed;
    for (uint32_t maker : {3u, 5u}) {
        for (uint32_t i = 0; i < kEach; ++i) {
            ASSERT_TRUE(server.Create(maker, blocks[maker] + i));
            handed.push_back(blocks[maker] + i);
        }
        sMsgTransferOwnership transfer;
        transfer.fromPlayer = maker;
        transfer.toPlayer = 4;
        ASSERT_TRUE(server.Send(maker, transfer));
        server.Leave(maker);
    }
    ASSERT_EQ(server.OwnerOf(handed.back()), 4u);
    std::vector<uint8_t> custom(kMaxCustomDataBytes, 0x33);
    std::vector<uint8_t> bytes(kMaxCustomDataBytes + 1024);
    size_t grown = 0;
    for (uint32_t netId : handed) {
        cNetObject object;
        ASSERT_TRUE(object.SetCustomData(uint32_t(custom.size()), custom.data()));
        sByteWriter w(bytes.data(), bytes.size());
        ASSERT_TRUE(BuildObjectUpdate(w, kClientStamp, 0, netId, object, kNetFlagCustomData));
        if (server.Receive(4, std::vector<uint8_t>(bytes.begin(), bytes.begin() + w.Size())))
            ++grown;
    }
    EXPECT_GT(grown, 0u);
    EXPECT_LE(grown * kMaxCustomDataBytes, kMaxObjectBytesPerPlayer);
    EXPECT_EQ(Count(server.Err(), "00000004 holds its most objects"), 1u) << "logged once";
    // What it was handed leaves the room for its own aircraft alone.
    EXPECT_TRUE(server.Create(4, blocks[4], 200));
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

TEST_F(HostileClientTest, EveryRelayedKindCountsInTheSendersBudget) {
    sOutputLimits limits;
    limits.relay = {1000, 20000};
    server.SetOutputLimits(limits);
    ASSERT_TRUE(server.Create(3, blocks[3]));
    ASSERT_TRUE(server.Create(3, blocks[3] + 1));
    ASSERT_TRUE(server.Create(2, blocks[2]));
    sMsgObjectStackXFer stack;
    stack.netId = blocks[3];
    ASSERT_TRUE(server.Send(3, stack));
    // 3 spends the rest of its credit on updates.
    while (server.Receive(3, Update(blocks[3], 1))) {
    }
    server.ClearSent();

    // Its last update was refused (an update is replaced by the owner's next one), and 3 was
    // told. Over it, every kind it would have the server pass on or keep waits its turn, whole
    // and in order: an update too, behind what it sent before.
    std::vector<uint8_t> chat(40, 0x41);
    sMsgObjectCollision shot;
    shot.netId1 = blocks[3];
    shot.netId2 = blocks[2];
    sMsgObjectStackPush push;
    push.netId = blocks[3];
    push.data = chat;
    const struct {
        const char* why;
        std::vector<uint8_t> bytes;
    } kCases[] = {
        {"create", BuildNetMessage(ObjectCreateFrom(0,
                                                    [&] {
                                                        cNetObject o;
                                                        o.Header().netId = blocks[3] + 2;
                                                        return o;
                                                    }()))},
        {"update", Update(blocks[3], 2)},
        {"remove", BuildNetMessage(sMsgObjectRemove{blocks[3] + 1, blocks[3] + 1})},
        {"collision", BuildNetMessage(shot)},
        {"stack change", BuildNetMessage(push)},
        {"chat", BuildNetMessage(sMsgRawData{0, 0, chat})},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(server.Receive(3, c.bytes));
    }
    EXPECT_TRUE(server.Sent().empty());
    EXPECT_EQ(server.OwnerOf(blocks[3] + 2), 0u) << "not made yet";
    EXPECT_EQ(server.OwnerOf(blocks[3] + 1), 3u) << "not removed yet";
    EXPECT_EQ(server.StackOf(blocks[3]).second, 0u) << "not pushed yet";
    EXPECT_EQ(Count(server.Err(), "passes on more than"), 1u);
    const std::vector<std::string> told = server.ToldTo(3);
    ASSERT_EQ(told.size(), 1u);
    uint32_t count = 0, netId = 0;
    uint8_t type = 0;
    ASSERT_TRUE(ParseRelayRefusal(told[0], &count, &type, &netId)) << told[0];
    EXPECT_EQ(type, kObjectUpdate);
    EXPECT_EQ(netId, blocks[3]);

    // Its own requests still go through, and so does what the others send.
    EXPECT_NE(server.IdBlock(3), 0u);
    server.ClearSent();
    EXPECT_TRUE(server.Receive(2, Update(blocks[2], 1)));
    EXPECT_EQ(server.TypesTo(3), std::vector<uint8_t>{kObjectUpdate});
    // The credit comes back with time: what waited goes first, in the order it came.
    server.ClearSent();
    clock_set_manual_ms(1000 + 2000);
    EXPECT_TRUE(server.Receive(3, Update(blocks[3], 3)));
    EXPECT_EQ(server.OwnerOf(blocks[3] + 2), 3u) << "made";
    EXPECT_EQ(server.OwnerOf(blocks[3] + 1), 0u) << "removed";
    EXPECT_EQ(server.StackOf(blocks[3]).second, uint32_t(chat.size())) << "pushed";
    EXPECT_EQ(server.TypesTo(2), (std::vector<uint8_t>{kObjectCreate, kObjectUpdate, kObjectRemove,
                                                       kObjectCollision, kRawData, kObjectUpdate}));
}

TEST_F(HostileClientTest, UpdateFireHosesTogetherReachNoReaderFasterThanTheSharedBudget) {
    ASSERT_TRUE(server.Create(2, blocks[2]));
    ASSERT_TRUE(server.Create(3, blocks[3], kMaxCustomDataBytes));
    ASSERT_TRUE(server.Create(4, blocks[4], kMaxCustomDataBytes));
    server.JoinActive(5);
    server.ClearSent();
    // 3 and 4 each send 64 KiB updates at about 10 MB a second for 10 s, each alone within
    // reach of its own budget; the host moves its aircraft 20 times a second meanwhile.
    const std::vector<uint8_t> hoses[] = {Update(blocks[3], 1, kMaxCustomDataBytes),
                                          Update(blocks[4], 1, kMaxCustomDataBytes)};
    uint32_t now = 1000, refused = 0, honest = 0;
    for (int tick = 0; tick < 1500; ++tick) {
        clock_set_manual_ms(now += 7);
        refused += !server.Receive(3, hoses[0]);
        refused += !server.Receive(4, hoses[1]);
        if (tick % 7 == 0) honest += server.Receive(2, Update(blocks[2], float(tick)));
    }
    EXPECT_GT(refused, 2000u);
    EXPECT_EQ(honest, 215u) << "the host is never slowed";
    // What the reader got from both together: the shared budget, not twice a sender's.
    const sByteRate all = kAllPlayersRelayRate;
    EXPECT_LE(BytesTo(5), all.burstBytes + size_t(all.bytesPerSecond) * 11);
    EXPECT_GE(BytesTo(5), size_t(all.bytesPerSecond) * 9);
    // Each hose had a share of it.
    size_t fromHose[2] = {};
    for (const auto& sent : server.SentTo(5)) {
        sMsgObjectUpdate update;
        if (sent.bytes.size() > kMaxCustomDataBytes && ParseNetMessage(sent.bytes, &update))
            ++fromHose[update.netId == blocks[3] ? 0 : 1];
    }
    EXPECT_GT(fromHose[0], 0u);
    EXPECT_GT(fromHose[1], 0u);
    size_t fromHost = 0;
    for (const auto& sent : server.SentTo(5))
        fromHost += sent.bytes.size() < 1000 && sent.Type() == kObjectUpdate;
    EXPECT_EQ(fromHost, honest);
    EXPECT_EQ(Count(server.Err(), "all players together pass on more than"), 2u) << server.Err();
}

TEST_F(HostileClientTest, WorldsDrawnOverAndOverGoOutAtTheDumpRate) {
    // About 3 MB of world.
    constexpr uint32_t kObjects = 100;
    for (uint32_t i = 0; i < kObjects; ++i)
        ASSERT_TRUE(server.Create(2, blocks[2] + i, kMaxCustomDataBytes / 2));
    ASSERT_TRUE(server.Create(3, blocks[3]));
    sOutputLimits limits;
    limits.dump = {1u << 20, 8u << 20};
    server.SetOutputLimits(limits);
    server.ClearSent();
    // 3 says "not ready", moves its aircraft and says "ready", over and over for 20 s: each
    // time it missed a change, so it is owed the world anew.
    uint32_t now = 1000;
    for (int loop = 0; loop < 2000; ++loop) {
        server.Send(3, sMsgPlayerReadyObjects{0});
        server.Receive(3, Update(blocks[3], float(loop)));
        server.Send(3, sMsgPlayerReadyObjects{0xFF});
        clock_set_manual_ms(now += 10);
        server.ContinueDumps(server.mBuffer);
    }
    // What was saved up, then the rate: far below a world a loop.
    const size_t dumped = BytesTo(3, kMultiMessage);
    EXPECT_LE(dumped,
              limits.dump.burstBytes + size_t(limits.dump.bytesPerSecond) * 20 + kDumpStepBytes);
    EXPECT_GT(dumped, size_t(kObjects) * kMaxCustomDataBytes / 2) << "its world, at least once";

    // The others' play is not held up meanwhile, and a newcomer still gets its world whole.
    JoinWithoutObjects(5);
    server.ClearSent();
    server.Send(5, sMsgPlayerReadyObjects{0xFF});
    for (int round = 0; round < 100 && server.ContinueDumps(server.mBuffer); ++round) {
    }
    bool ended = false;
    EXPECT_EQ(DumpedTo(5, &ended).size(), kObjects + 1);
    EXPECT_TRUE(ended);
}

}  // namespace
