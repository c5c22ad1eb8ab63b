// The MatchServer program's relay allowance shared by all players, over real loopback sockets
// with its limits as shipped: an honest host makes its world beside strangers sending at their
// own most, and a newcomer joins a world larger than what all players may have passed on at
// once. Every object made reaches the readers, whoever else sends; what is refused is told to
// its sender. Every wait is bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "Plugins/Network/NetCommon/RelayRefusal.h"
#include "tests/MatchServer/RawPlayer.h"
#include "tests/MatchServer/StrangersFixture.h"

namespace {

// What one player may have the server pass on: 1 MiB a second, 16 MiB at once.
constexpr size_t kSenderBytesPerSecond = size_t(1) << 20;
constexpr size_t kSenderBurstBytes = size_t(16) << 20;
// A reader that takes whatever it is sent.
constexpr size_t kFastReader = size_t(1) << 30;

// The objects a reader was told of, from the ids given: their creations, relayed or in a dump,
// and the updates of them that came before their creation.
class cWorldSeen {
  public:
    void Expect(uint32_t first, uint32_t count) {
        for (uint32_t id = first; id < first + count; ++id) mExpected.insert(id);
    }
    void See(std::span<const uint8_t> message) {
        const uint8_t type = NetMessageType(message);
        if (type == kMultiMessage) {
            std::vector<uint8_t> bundle(message.begin(), message.end());
            cMultiMessageReader reader(bundle);
            std::span<uint8_t> fragment;
            while (reader.Next(&fragment)) See(fragment);
            return;
        }
        sMsgObjectCreate create;
        sMsgObjectUpdate update;
        if (type == kObjectCreate && ParseNetMessage(message, &create) &&
            mExpected.count(create.header.netId))
            mMade.insert(create.header.netId);
        else if (type == kObjectUpdate && ParseNetMessage(message, &update) &&
                 mExpected.count(update.netId) && !mMade.count(update.netId))
            ++mUpdatesBeforeMade;
    }
    bool All() const { return mMade.size() == mExpected.size(); }
    size_t Made() const { return mMade.size(); }
    size_t Expected() const { return mExpected.size(); }
    size_t UpdatesBeforeMade() const { return mUpdatesBeforeMade; }

  private:
    std::set<uint32_t> mExpected;
    std::set<uint32_t> mMade;
    size_t mUpdatesBeforeMade = 0;
};

class MatchServerRelayShare : public cStrangersFixture {
  protected:
    ~MatchServerRelayShare() override { StopStrangers(); }

    // Strangers, each with an object of its own, send 64 KiB updates of it: their whole burst at
    // once, then at their own 1 MiB a second until stopped. False when one could not enter.
    bool StartStrangers(int count) {
        for (int i = 0; i < count; ++i) {
            mStrangers.push_back(std::make_unique<cSessionClient>());
            uint32_t first = 0;
            if (Enter(*mStrangers.back(), "dogtag stranger " + std::to_string(i), &first) == 0 ||
                !Create(*mStrangers.back(), first))
                return false;
            mStrangerObjects.push_back(first);
        }
        for (int i = 0; i < count; ++i)
            mSending.emplace_back([this, i] {
                cSessionClient& client = *mStrangers[size_t(i)];
                const std::vector<uint8_t> update =
                    LargeUpdate(mStrangerObjects[size_t(i)], 1, kMaxCustomDataBytes);
                const size_t burst = kSenderBurstBytes / update.size();
                const uint32_t everyMs = uint32_t(update.size() * 1000 / kSenderBytesPerSecond);
                for (size_t n = 0; n < burst && !mStop.load(); ++n) client.Send(update);
                while (!mStop.load()) {
                    client.Send(update);
                    kernel_sleep_ms(everyMs);
                }
            });
        return true;
    }
    void StopStrangers() {
        mStop.store(true);
        for (std::thread& t : mSending) t.join();
        mSending.clear();
    }
    // Whether the server told the stranger that it refused some of its messages.
    bool StrangerWasTold(size_t i) {
        std::vector<uint8_t> bytes;
        uint32_t from = 0;
        const uint32_t start = kernel_tick_count();
        while (kernel_tick_count() - start < kStrangersWaitMs) {
            if (!mStrangers[i]->Next(&from, &bytes, 100)) continue;
            sDpSystemMessage m;
            uint32_t count = 0, netId = 0;
            uint8_t type = 0;
            if (from == kDpIdSystem && DpParseSystemMessage(bytes, &m) && m.type == kDpSysChat &&
                ParseRelayRefusal(m.text, &count, &type, &netId))
                return count > 0 && type == kObjectUpdate && netId == mStrangerObjects[i];
        }
        return false;
    }

    std::vector<std::unique_ptr<cSessionClient>> mStrangers;
    std::vector<uint32_t> mStrangerObjects;
    std::vector<std::thread> mSending;
    std::atomic<bool> mStop{false};
};

struct sHonestHostCase {
    int strangers;
    uint32_t objects;
    size_t customBytes;
};

class MatchServerHonestHost : public MatchServerRelayShare,
                              public ::testing::WithParamInterface<sHonestHostCase> {};

TEST_P(MatchServerHonestHost, EveryObjectItMakesReachesTheReaderBesideStrangersAtTheirMost) {
    // The host makes 100 objects a second, each followed by an update of it, while strangers
    // send 64 KiB updates at their own most. Unmended the strangers had used up what all players
    // may pass on, and the host's creations past it were dropped: the reader was told of 236 of
    // 300 objects beside one stranger, of 21 of 500 beside three.
    const sHonestHostCase c = GetParam();
    cRawPlayer reader;
    ASSERT_TRUE(reader.Enter(mPort, mInstance, kStrangersPassword, "dogtag reader"));
    ASSERT_TRUE(reader.Send(BuildNetMessage(sMsgPlayerReadyObjects{0xFF})));
    cSessionClient host;
    uint32_t first = 0;
    ASSERT_NE(Enter(host, "dogtag host", &first), 0u);
    cWorldSeen seen;
    seen.Expect(first, c.objects);
    std::atomic<bool> readerKept{true};
    const uint32_t makingMs = c.objects * 10;
    std::thread reading([&] {
        readerKept = reader.Read(
            makingMs + 4000 + 20000, kFastReader,
            [&](std::span<const uint8_t> message) { seen.See(message); },
            [&] { return seen.All(); });
    });
    ASSERT_TRUE(StartStrangers(c.strangers));
    kernel_sleep_ms(200);  // the strangers are under way

    // As a game makes them: a frame's worth at a time, four frames a second.
    for (uint32_t i = 0; i < c.objects; ++i) {
        ASSERT_TRUE(Create(host, first + i, c.customBytes));
        ASSERT_EQ(host.Send(LargeUpdate(first + i, float(i), 16)), kDpPending);
        if (i % 25 == 24) kernel_sleep_ms(250);
    }
    reading.join();
    StopStrangers();
    EXPECT_TRUE(readerKept.load()) << "the reader was dropped";
    EXPECT_EQ(seen.Made(), seen.Expected()) << mServer->Stderr();
    EXPECT_EQ(seen.UpdatesBeforeMade(), 0u) << "an update overtook its object's creation";
    // Beyond their parts the strangers' updates were refused, and they were told.
    EXPECT_TRUE(StrangerWasTold(0));
    EXPECT_EQ(mServer->Stderr().find("does not read"), std::string::npos) << mServer->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Strangers, MatchServerHonestHost,
                         ::testing::Values(sHonestHostCase{1, 300, 8 * 1024},
                                           sHonestHostCase{3, 500, 4 * 1024}),
                         [](const auto& info) {
                             return std::to_string(info.param.strangers) + "Strangers";
                         });

TEST_F(MatchServerRelayShare, ANewcomerGetsEveryObjectOfAWorldLargerThanAllMayPassOnAtOnce) {
    // Five makers make their objects at once, about 20 MiB together (more than the 16 MiB that
    // all players may have passed on at once), with nobody else sending. Unmended the creations
    // past that were dropped: each existed for its maker only, and a newcomer was sent the rest
    // (294 of 635 objects in a world of 40 MB).
    constexpr int kMakers = 5;
    constexpr uint32_t kObjects = 70;
    constexpr size_t kCustomBytes = 60 * 1024;
    cWorldSeen seen;
    std::vector<std::unique_ptr<cSessionClient>> makers;
    for (int m = 0; m < kMakers; ++m) {
        makers.push_back(std::make_unique<cSessionClient>());
        uint32_t first = 0;
        ASSERT_NE(Enter(*makers.back(), "dogtag maker " + std::to_string(m), &first), 0u);
        seen.Expect(first, kObjects);
        for (uint32_t i = 0; i < kObjects; ++i)
            ASSERT_TRUE(Create(*makers.back(), first + i, kCustomBytes));
    }
    cRawPlayer newcomer;
    ASSERT_TRUE(newcomer.Enter(mPort, mInstance, kStrangersPassword, "dogtag newcomer"));
    ASSERT_TRUE(newcomer.Send(BuildNetMessage(sMsgPlayerReadyObjects{0xFF})));
    const bool kept = newcomer.Read(
        30000, kFastReader, [&](std::span<const uint8_t> message) { seen.See(message); },
        [&] { return seen.All(); });
    EXPECT_TRUE(kept) << "the newcomer was dropped";
    EXPECT_EQ(seen.Made(), seen.Expected()) << mServer->Stderr();
}

TEST_F(MatchServerRelayShare, APlayerWithMuchWaitingIsReadAgainOnlyOnceHalfOfItWent) {
    // A sender spends its own allowance and all players' on updates, then makes an object, which
    // waits its turn, and behind it sends 6 MiB of updates of as many objects, which wait too. Past
    // 2 MiB waiting its connection is not read until half of that went: a request it sends now is
    // answered only once most of what waited went out. Without that hold the request was read
    // and answered at once, and all it sent waited in the server's memory.
    constexpr uint32_t kObjects = 96;
    cRawPlayer reader;
    ASSERT_TRUE(reader.Enter(mPort, mInstance, kStrangersPassword, "dogtag reader"));
    ASSERT_TRUE(reader.Send(BuildNetMessage(sMsgPlayerReadyObjects{0xFF})));
    std::atomic<bool> done{false};
    std::atomic<bool> readerKept{true};
    std::thread reading([&] {
        readerKept = reader.Read(
            60000, kFastReader, [](std::span<const uint8_t>) {}, [&] { return done.load(); });
    });
    cSessionClient sender;
    uint32_t first = 0;
    ASSERT_NE(Enter(sender, "dogtag sender", &first), 0u);
    for (uint32_t i = 0; i < kObjects; ++i) ASSERT_TRUE(Create(sender, first + i, 1024));
    const std::vector<uint8_t> spend = LargeUpdate(first, 1, kMaxCustomDataBytes);
    for (size_t sent = 0; sent < kSenderBurstBytes + (1u << 20); sent += spend.size())
        ASSERT_EQ(sender.Send(spend), kDpPending);
    ASSERT_TRUE(Create(sender, first + kObjects, kMaxCustomDataBytes));
    for (uint32_t i = 0; i < kObjects; ++i)
        ASSERT_EQ(sender.Send(LargeUpdate(first + i, 2, kMaxCustomDataBytes)), kDpPending);
    kernel_sleep_ms(500);

    const uint32_t asked = kernel_tick_count();
    std::vector<uint8_t> reply;
    ASSERT_EQ(sender.Send(sMsgReqNetIDBlock{}), kDpPending);
    ASSERT_TRUE(sender.WaitFor(kNetIDBlock, &reply, 30000));
    EXPECT_GE(kernel_tick_count() - asked, 2000u) << "read while more than 2 MiB of it waited";
    done.store(true);
    reading.join();
    EXPECT_TRUE(readerKept.load()) << "the reader was dropped";
}

}  // namespace
