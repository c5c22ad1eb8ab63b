// A player's relayed messages that wait for their turn, on the server's own clock: what may take
// a place in the queue, how a newer update of an object takes the place of the one that waits,
// and the bounds that hold for every message let in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Platform/Clock.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "tests/MatchServer/Core/FakeServer.h"

namespace {

constexpr uint32_t kMaker = 2;
constexpr uint32_t kSender = 3;
constexpr uint32_t kReader = 4;

// A kObjectUpdate of the object: its position's x, and custom data of that size when the flags
// carry it.
std::vector<uint8_t> UpdateOf(uint32_t netId, float x, uint32_t flags, size_t customBytes = 0) {
    cNetObject object;
    object.SetPosition(x, 0, 0);
    std::vector<uint8_t> custom(customBytes, 0x48);
    if (customBytes) object.SetCustomData(uint32_t(custom.size()), custom.data());
    std::vector<uint8_t> bytes(customBytes + 256);
    sByteWriter w(bytes.data(), bytes.size());
    BuildObjectUpdate(w, kClientStamp, 0, netId, object, flags);
    bytes.resize(w.Size());
    return bytes;
}

class WaitingRelaysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock_set_manual_ms(mNowMs);
        for (uint32_t id : {kMaker, kSender, kReader}) server.JoinActive(id);
        makerFirst = server.IdBlock(kMaker);
        first = server.IdBlock(kSender);
        ASSERT_TRUE(server.Create(kMaker, makerFirst));
        ASSERT_TRUE(server.Create(kSender, first));
    }
    void TearDown() override { clock_use_real(); }

    // The sender's own allowance spent on updates of its first object, and a creation of a
    // large object that waits its turn: what it sends now waits behind it.
    void MakeTheSenderWait() {
        const std::vector<uint8_t> spend = UpdateOf(first, 1, kNetFlagCustomData, 60000);
        for (int n = 0; n < 1000 && server.Receive(kSender, spend); ++n) {
        }
        ASSERT_TRUE(server.Create(kSender, first + 1000 + mWaiting++, 60000));
        ASSERT_EQ(server.Player(kSender)->held.Count(), 1u);
        server.ClearSent();
    }
    // Time enough for all that waits to go, and its turn served.
    void ServeAll() {
        clock_set_manual_ms(mNowMs += 60000);
        server.ServeHeldRelays();
    }
    // The positions' x of the updates of the object the reader was sent, in order.
    std::vector<float> MovesSeen(uint32_t netId) {
        std::vector<float> xs;
        for (const auto& s : server.SentTo(kReader)) {
            sMsgObjectUpdate update;
            cNetObject object;
            sVector at{};
            if (s.Type() == kObjectUpdate && ParseNetMessage(s.bytes, &update) &&
                update.netId == netId &&
                UnpackObject(update.packed.data(), update.packed.size(), &object, nullptr) &&
                object.GetPosition(&at))
                xs.push_back(at.x);
        }
        return xs;
    }

    uint32_t mNowMs = 1000;
    uint32_t mWaiting = 0;
    uint32_t makerFirst = 0;
    uint32_t first = 0;
    cFakeServer server;
};

TEST_F(WaitingRelaysTest, ANewerUpdateTakesTheWaitingOnesPlaceWhenItCarriesAllItDid) {
    // Unmended each update waited behind the last, and the readers were sent every one of them,
    // late, after the owner's later moves had long made them stale.
    const struct {
        const char* why;
        std::vector<std::vector<uint8_t>> updates;  // of the sender's first object, in order
        std::vector<float> seen;
    } kCases[] = {
        {"the same fields: the newest only",
         {UpdateOf(first, 1, kNetFlagPosition), UpdateOf(first, 2, kNetFlagPosition),
          UpdateOf(first, 3, kNetFlagPosition)},
         {3}},
        {"more fields: the newest only",
         {UpdateOf(first, 1, kNetFlagPosition),
          UpdateOf(first, 2, kNetFlagPosition | kNetFlagCustomData, 16)},
         {2}},
        {"fewer fields: both, in order",
         {UpdateOf(first, 1, kNetFlagPosition | kNetFlagCustomData, 16),
          UpdateOf(first, 2, kNetFlagPosition)},
         {1, 2}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        MakeTheSenderWait();
        for (const auto& update : c.updates) ASSERT_TRUE(server.Receive(kSender, update));
        ASSERT_EQ(server.Player(kSender)->held.Count(), 1 + c.seen.size());
        ServeAll();
        EXPECT_EQ(MovesSeen(first), c.seen);
    }
}

TEST_F(WaitingRelaysTest, WhatIsNotTheSendersToMakeOrChangeTakesNoPlaceAndNoAllowance) {
    // A creation of an object not its own to make and an update of an object not its own are
    // refused when they come. Unmended, while its messages waited they took places in its queue
    // (and were refused only in their turn), and while none waited they spent its allowance and
    // all players' before they were refused.
    const struct {
        const char* why;
        std::function<std::vector<uint8_t>()> message;
    } kCases[] = {
        {"an update of another's object",
         [&] { return UpdateOf(makerFirst, 9, kNetFlagPosition); }},
        {"an update of an object nobody made",
         [&] { return UpdateOf(first + 500, 9, kNetFlagPosition); }},
        {"a creation with another's id",
         [&] {
             sMsgObjectCreate create;
             create.header.netId = makerFirst + 1;
             create.header.ownerId = kSender;
             return BuildNetMessage(create);
         }},
        {"a creation of an object that exists",
         [&] {
             sMsgObjectCreate create;
             create.header.netId = makerFirst;
             create.header.ownerId = kSender;
             return BuildNetMessage(create);
         }},
    };
    const sByteRate rate = server.OutputLimits().relay;
    for (bool waiting : {false, true}) {
        if (waiting) MakeTheSenderWait();
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.why) + (waiting ? ", behind messages that wait" : ""));
            cServerPlayer& sender = *server.Player(kSender);
            const size_t queued = sender.held.Count();
            const int64_t left = sender.relayCredit.Left(mNowMs, rate);
            server.ClearSent();
            EXPECT_FALSE(server.Receive(kSender, c.message()));
            EXPECT_EQ(sender.held.Count(), queued);
            EXPECT_EQ(sender.relayCredit.Left(mNowMs, rate), left);
            EXPECT_TRUE(server.SentTo(kReader).empty());
            EXPECT_EQ(server.OwnerOf(makerFirst), kMaker);
        }
    }
}

TEST_F(WaitingRelaysTest, AReplacingUpdateIsHeldToTheBoundsOfWhatWaits) {
    // The sender owns 300 objects and, behind a message that waits, queues a 16-byte update of
    // each and then a 64 KiB update of each, every one taking the place of the one before.
    // Unmended its queue grew to 19.7 MB against the 8 MiB bound, and it stayed in.
    constexpr uint32_t kObjects = 300;
    for (uint32_t i = 1; i <= kObjects; ++i) ASSERT_TRUE(server.Create(kSender, first + i));
    MakeTheSenderWait();
    for (uint32_t i = 1; i <= kObjects; ++i)
        ASSERT_TRUE(server.Receive(kSender, UpdateOf(first + i, 1, kNetFlagPosition)));
    const size_t large = cHeldRelays::Cost(UpdateOf(first, 1, kNetFlagCustomData, 65536).size());
    size_t most = 0;
    for (uint32_t i = 1; i <= kObjects && server.HasPlayer(kSender); ++i) {
        server.Receive(kSender,
                       UpdateOf(first + i, 2, kNetFlagPosition | kNetFlagCustomData, 65536));
        if (!server.HasPlayer(kSender)) break;
        most = std::max(most, server.Player(kSender)->held.CostBytes());
    }
    EXPECT_LE(most, kHeldDropBytes + large);
    EXPECT_FALSE(server.HasPlayer(kSender));
    EXPECT_TRUE(server.HasPlayer(kReader));
}

}  // namespace
