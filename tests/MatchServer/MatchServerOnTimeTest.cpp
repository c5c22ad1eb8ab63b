// The MatchServer program over real loopback sockets with its limits as shipped: an honest host's
// world and moves reach a reader on time beside 28 strangers who keep their queues full of 64 KiB
// creations. Times are bounded generously (the machine is shared); every wait is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "MatchServer/Core/NetServer.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "tests/MatchServer/RawPlayer.h"
#include "tests/MatchServer/StrangersFixture.h"

namespace {

constexpr int kStrangers = 28;
// A stranger sends its next creation while less than this waits at its own end: the rest waits
// at the server, whose queue for it is thus always full.
constexpr uint32_t kStrangerOwnQueueBytes = 1u << 20;
// The host's moves: 10 objects, 20 times a second.
constexpr uint32_t kMovedObjects = 10;
constexpr uint32_t kMoveEveryMs = 50;
constexpr uint32_t kMovingMs = 4000;

class MatchServerOnTime : public cStrangersFixture {
  protected:
    ~MatchServerOnTime() override { StopStrangers(); }

    // Strangers, each making 64 KiB objects from its own block from the moment it is in for as
    // long as it runs, as fast as the server takes them. False when one could not enter.
    bool StartStrangers() {
        mStrangers.reserve(kStrangers);
        for (int i = 0; i < kStrangers; ++i) {
            mStrangers.push_back(std::make_unique<cSessionClient>());
            cSessionClient& client = *mStrangers.back();
            uint32_t first = 0;
            if (Enter(client, "dogtag stranger " + std::to_string(i), &first) == 0) return false;
            mSending.emplace_back([this, &client, first] {
                for (uint32_t id = first; !mStop.load();) {
                    uint32_t waiting = 0;
                    if (client.Session().GetMessageQueue(nullptr, &waiting) != kDpOk) return;
                    if (waiting >= kStrangerOwnQueueBytes) {
                        kernel_sleep_ms(5);
                        continue;
                    }
                    Create(client, id++, kMaxCustomDataBytes);
                }
            });
        }
        return true;
    }
    void StopStrangers() {
        mStop.store(true);
        for (std::thread& t : mSending) t.join();
        mSending.clear();
    }

    std::vector<std::unique_ptr<cSessionClient>> mStrangers;
    std::vector<std::thread> mSending;
    std::atomic<bool> mStop{false};
};

// The most memory the process has held so far, in KiB (0 when unknown).
long PeakKiB(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

TEST_F(MatchServerOnTime, SmallMessagesThatWaitAreCountedByWhatTheyTakeInMemory) {
    // Strangers send bundles of the smallest message there is to pass on, far past what all may
    // pass on, for a few seconds. What waits is counted by what it takes in memory, and what
    // the server holds of them stays within the bounds of what is unread and what waits (with
    // room for the allocator's own). Unmended each 16-byte message was counted as 16 bytes, and
    // the server grew by 240 MB.
    constexpr int kFlooders = 24;
    constexpr uint32_t kFloodMs = 6000;
    std::vector<std::unique_ptr<cSessionClient>> flooders;
    for (int i = 0; i < kFlooders; ++i) {
        flooders.push_back(std::make_unique<cSessionClient>());
        ASSERT_NE(Enter(*flooders.back(), "dogtag flooder " + std::to_string(i)), 0u);
    }
    cSessionClient honest;
    ASSERT_NE(Enter(honest, "dogtag honest"), 0u);
    std::vector<uint8_t> bundle(60 * 1024);
    cMultiMessageWriter writer(bundle.data(), bundle.size());
    for (uint32_t group = 1; writer.Add(sMsgGroupDestroy{group}); ++group) {
    }
    bundle.resize(writer.Size());
    const long before = PeakKiB(mServer->Pid());
    ASSERT_GT(before, 0);

    std::vector<std::thread> sending;
    for (int i = 0; i < kFlooders; ++i)
        sending.emplace_back([&, i] {
            cSessionClient& client = *flooders[size_t(i)];
            for (const uint32_t start = kernel_tick_count();
                 kernel_tick_count() - start < kFloodMs;) {
                uint32_t waiting = 0;
                if (client.Session().GetMessageQueue(nullptr, &waiting) != kDpOk) return;
                if (waiting >= kStrangerOwnQueueBytes)
                    kernel_sleep_ms(5);
                else
                    client.Send(bundle);
            }
        });
    for (std::thread& t : sending) t.join();
    const long peak = PeakKiB(mServer->Pid());
    std::printf("server memory at its most (KiB): %ld before, %ld with the flood\n", before, peak);
    // A sanitizer keeps freed blocks for a while: no figure to check there.
    if (!kSanitizedRun) {
        EXPECT_LE(size_t(peak - before) * 1024,
                  kDpMaxUnreadBytes + kAllHeldDropBytes + (size_t(32) << 20));
    }
    // An honest player is still answered.
    std::vector<uint8_t> reply;
    ASSERT_EQ(honest.Send(sMsgReqNetIDBlock{}), kDpPending);
    EXPECT_TRUE(honest.WaitFor(kNetIDBlock, &reply, kStrangersWaitMs));
}

// What the reader saw of the host's objects: when the last creation of its world came, and how
// late each move came (its sending time travels as its position).
struct sSeen {
    std::mutex lock;
    std::set<uint32_t> made;
    uint32_t wholeAtMs = 0;
    std::vector<uint32_t> moveLatenciesMs;
};

struct sWorldCase {
    uint32_t objects;
    size_t customBytes;
    uint32_t wholeWithinMs;
};

class MatchServerHonestWorld : public MatchServerOnTime,
                               public ::testing::WithParamInterface<sWorldCase> {};

TEST_P(MatchServerHonestWorld, ReachesAReaderWholeAndItsMovesOnTimeBesideStrangersWithFullQueues) {
    // Unmended a world of 654 KB came whole after 14.4 s and the moves 14.3 s late at p99; of
    // one of 2.6 MB, 437 of 1,200 creations came in 18 s, and no move.
    const sWorldCase c = GetParam();
    cRawPlayer reader;
    ASSERT_TRUE(reader.Enter(mPort, mInstance, kStrangersPassword, "dogtag reader"));
    ASSERT_TRUE(reader.Send(BuildNetMessage(sMsgPlayerReadyObjects{0xFF})));
    ASSERT_TRUE(StartStrangers());
    cSessionClient host;
    uint32_t first = 0;
    ASSERT_NE(Enter(host, "dogtag host", &first), 0u);

    const uint32_t start = kernel_tick_count();
    auto since = [start] { return kernel_tick_count() - start; };
    sSeen seen;
    std::atomic<bool> readerDone{false};
    std::atomic<bool> readerKept{true};
    std::function<void(std::span<const uint8_t>)> see = [&](std::span<const uint8_t> message) {
        const uint8_t type = NetMessageType(message);
        if (type == kMultiMessage) {
            std::vector<uint8_t> bundle(message.begin(), message.end());
            cMultiMessageReader bundled(bundle);
            std::span<uint8_t> fragment;
            while (bundled.Next(&fragment)) see(fragment);
            return;
        }
        sMsgObjectCreate create;
        sMsgObjectUpdate update;
        std::lock_guard<std::mutex> hold(seen.lock);
        if (type == kObjectCreate && ParseNetMessage(message, &create) &&
            create.header.netId >= first && create.header.netId < first + c.objects) {
            seen.made.insert(create.header.netId);
            if (seen.made.size() == c.objects) seen.wholeAtMs = since();
        } else if (type == kObjectUpdate && ParseNetMessage(message, &update) &&
                   update.netId >= first && update.netId < first + kMovedObjects) {
            cNetObject object;
            sVector at{};
            if (UnpackObject(update.packed.data(), update.packed.size(), &object, nullptr) &&
                object.GetPosition(&at))
                seen.moveLatenciesMs.push_back(since() - uint32_t(at.x));
        }
    };
    std::thread reading([&] {
        readerKept = reader.Read(
            60000, size_t(1) << 30, [&](std::span<const uint8_t> m) { see(m); },
            [&] { return readerDone.load(); });
    });

    // The strangers' queues fill while the host is in the game without sending, as a player
    // choosing its aircraft.
    kernel_sleep_ms(4000);
    const uint32_t worldAt = since();
    for (uint32_t i = 0; i < c.objects; ++i) ASSERT_TRUE(Create(host, first + i, c.customBytes));
    for (uint32_t at = since(); since() - at < kMovingMs;) {
        for (uint32_t i = 0; i < kMovedObjects; ++i)
            ASSERT_EQ(host.Send(LargeUpdate(first + i, float(since()), 16)), kDpPending);
        kernel_sleep_ms(kMoveEveryMs);
    }
    // The last moves' way to the reader.
    kernel_sleep_ms(1000);
    readerDone.store(true);
    reading.join();
    StopStrangers();

    EXPECT_TRUE(readerKept.load()) << "the reader was dropped";
    std::lock_guard<std::mutex> hold(seen.lock);
    ASSERT_EQ(seen.made.size(), c.objects) << mServer->Stderr();
    EXPECT_LE(seen.wholeAtMs - worldAt, c.wholeWithinMs);
    ASSERT_GT(seen.moveLatenciesMs.size(), size_t(kMovingMs / kMoveEveryMs)) << "moves came";
    std::sort(seen.moveLatenciesMs.begin(), seen.moveLatenciesMs.end());
    const uint32_t p99 = seen.moveLatenciesMs[seen.moveLatenciesMs.size() * 99 / 100];
    std::printf("world whole after %u ms; %zu moves, p99 %u ms\n", seen.wholeAtMs - worldAt,
                seen.moveLatenciesMs.size(), p99);
    EXPECT_LE(p99, 250u) << "the host's moves at p99";
}

INSTANTIATE_TEST_SUITE_P(Strangers, MatchServerHonestWorld,
                         ::testing::Values(sWorldCase{300, 2180 - 144, 2000},
                                           sWorldCase{1200, 2170 - 144, 6000}),
                         [](const auto& info) {
                             return std::to_string(info.param.objects) + "Objects";
                         });

}  // namespace
