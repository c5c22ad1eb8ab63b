// Whole worlds drawn beside strangers, on the server's own clock: a player's world drawn again
// (at a game's end, at a rejoin) beside strangers who join under new names at the pace players
// are made, each from a network of its own and each drawing the world once.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "Platform/Clock.h"
#include "tests/MatchServer/Core/FakeServer.h"

namespace {

constexpr uint32_t kTickMs = 10;
constexpr uint32_t kHost = 2;
constexpr uint32_t kHonest = 3;
constexpr uint32_t kFirstStranger = 100;
// One stranger a second, as the session layer makes players; each stays this long.
constexpr uint32_t kStrangerEveryMs = 1000;
constexpr uint32_t kStrangerStaysMs = 10000;

struct sStrangersCase {
    const char* what;
    bool ownNetworks;  // each stranger from a /24 of its own, or all from one
};

class WorldDrawsTest : public ::testing::TestWithParam<sStrangersCase> {
  protected:
    void SetUp() override { clock_set_manual_ms(mNowMs); }
    void TearDown() override { clock_use_real(); }

    // The host's world: objects of 60 KB of custom data each.
    void MakeWorld(uint32_t objects) {
        server.JoinActive(kHost);
        const uint32_t first = server.IdBlock(kHost);
        for (uint32_t i = 0; i < objects; ++i) ASSERT_TRUE(server.Create(kHost, first + i, 60000));
        server.ClearSent();
    }
    // Time goes on by one tick: a stranger comes when its second is due, the strangers whose
    // time is up leave, and the dumps go on as the transport drives them.
    void Tick(bool strangers) {
        clock_set_manual_ms(mNowMs += kTickMs);
        if (strangers && mNowMs - mLastStrangerMs >= kStrangerEveryMs) {
            mLastStrangerMs = mNowMs;
            const uint32_t id = mNextStranger++;
            const uint32_t n = id - kFirstStranger;
            server.SetAddress(
                id, "127." + std::to_string(30 + n / 256) + "." + std::to_string(n % 256) + ".1");
            server.Unrecorded(id);
            server.Join(id);
            server.Send(id, sMsgReqGo{});
            server.Send(id, sMsgPlayerReadyObjects{0xFF});
            mStrangers.push_back({id, mNowMs});
        }
        while (!mStrangers.empty() && mNowMs - mStrangers.front().second >= kStrangerStaysMs) {
            server.Leave(mStrangers.front().first);
            mStrangers.pop_front();
        }
        server.ContinueDumps(server.mBuffer);
    }
    // Ticks until the honest player's world has come whole (its kLastObjectSent), at most
    // limitMs; how long that took, or limitMs.
    uint32_t DrawWorld(bool strangers, uint32_t limitMs) {
        server.ClearSent();
        server.Send(kHonest, sMsgPlayerReadyObjects{0xFF});
        for (uint32_t took = 0; took < limitMs; took += kTickMs) {
            const std::vector<uint8_t> types = server.TypesTo(kHonest);
            if (std::count(types.begin(), types.end(), kLastObjectSent)) return took;
            server.ClearSent();
            Tick(strangers);
        }
        return limitMs;
    }

    uint32_t mNowMs = 1000;
    uint32_t mLastStrangerMs = 0;
    uint32_t mNextStranger = kFirstStranger;
    std::deque<std::pair<uint32_t, uint32_t>> mStrangers;  // id, when it came
    cFakeServer server;
};

TEST_P(WorldDrawsTest, AWorldDrawnAgainTakesTurnsWithStrangersFirstWorlds) {
    // Unmended a 3.3 MB world drawn again took 0.1 s alone and was not whole after 120 s beside
    // the strangers: while any first world was short of the allowance all players share, every
    // repeated draw waited, and new names kept one short. From networks of their own the
    // strangers' first worlds went outside that allowance and spent it for good; from one, one
    // at a time went outside it.
    MakeWorld(55);
    server.SetAddress(kHonest, "127.0.0.5");
    server.JoinActive(kHonest);
    ASSERT_LT(DrawWorld(false, 60000), 60000u) << "its first world";
    server.Send(kHonest, sMsgPlayerReadyObjects{0});
    const uint32_t aloneMs = DrawWorld(false, 60000);
    ASSERT_LT(aloneMs, 1000u);
    server.Send(kHonest, sMsgPlayerReadyObjects{0});

    // The strangers until all they draw has spent the shared allowance for long, the world
    // drawn again, and the strangers for a while longer.
    const size_t sentBefore = server.SentBytes();
    const uint32_t strangersFrom = mNowMs;
    auto strangersFor = [&](uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += kTickMs) {
            Tick(true);
            server.ClearSent();
        }
    };
    strangersFor(90000);
    const uint32_t besideMs = DrawWorld(true, 120000);
    std::printf("world drawn again: %u ms alone, %u ms beside the strangers\n", aloneMs, besideMs);
    EXPECT_LE(besideMs, aloneMs + 5000);
    strangersFor(240000 - (mNowMs - strangersFrom));

    // New names do not lift what all players draw together: its rate and its burst, the
    // burst again past which no world goes outside it, and the worlds under way then.
    const size_t drawn = server.SentBytes() - sentBefore;
    const uint64_t elapsedMs = mNowMs - strangersFrom;
    const sByteRate& shared = server.OutputLimits().allPlayersDump;
    const size_t world = 55 * 60200;
    const size_t bound = 2 * size_t(shared.burstBytes) + shared.bytesPerSecond * elapsedMs / 1000 +
                         (kStrangerStaysMs / kStrangerEveryMs + 1) * world;
    EXPECT_LE(drawn, bound) << "in " << elapsedMs << " ms";
    ASSERT_GT((mNextStranger - kFirstStranger) * world, bound) << "the strangers asked for more";
}

INSTANTIATE_TEST_SUITE_P(Strangers, WorldDrawsTest,
                         ::testing::Values(sStrangersCase{"FromNetworksOfTheirOwn", true},
                                           sStrangersCase{"FromOneNetwork", false}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
