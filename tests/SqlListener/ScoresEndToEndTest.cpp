// Careers across games: the MatchServer program keeps a pilot's career through the SqlListener
// program, with real game clients joining and leaving on loopback.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "MatchServer/Scores/ScoreExchange.h"
#include "tests/MatchServer/RawPlayer.h"
#include "tests/SqlListener/ScoresGame.h"

TEST_F(ScoresEndToEnd, ACareerOutlivesTheGame) {
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    cServerRun& server = *mServer;
    const std::filesystem::path& file = mFile;
    // One pilot stays all along, so the game does not end when the other leaves.
    cSessionClient anchor;
    ASSERT_TRUE(Enter(anchor, "Anchor"));

    const std::string pilot = "Ver'a";
    {
        cSessionClient first;
        ASSERT_TRUE(Enter(first, pilot));
    }
    ASSERT_TRUE(Eventually([&] { return Rows(file, pilot) == 1; })) << server.Stderr();
    {
        cSessionClient again;
        ASSERT_TRUE(Enter(again, pilot));
        ASSERT_TRUE(Eventually([&] { return Count(server.Stderr(), "Got scores back") == 1; }))
            << server.Stderr();
    }
    // The second leave updates the row it loaded from.
    ASSERT_TRUE(Eventually([&] { return Count(server.Stderr(), "Saving scores") >= 2; }))
        << server.Stderr();
    kernel_sleep_ms(200);
    EXPECT_EQ(Rows(file, pilot), 1);

    server.Write("quit\n");
    ASSERT_TRUE(server.Wait(kWaitMs));
    EXPECT_EQ(Rows(file, "Anchor"), 1) << "saved at the end of the game";
    EXPECT_EQ(mListener.Stop(), 0);
}

TEST_F(ScoresEndToEnd, JoiningUnderNewNamesOverAndOverWritesFewRows) {
    // Strangers join from address after address under new names and leave at once: every
    // leave wrote the new pilot's row, 142 a second. Players are made at a pace for all
    // addresses together, and new pilots' rows at a bounded rate; the saves past it wait their
    // turn.
    constexpr uint32_t kChurnMs = 10000;
    constexpr int kStrangers = 4;
    const sNewRowRate rows;
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    cServerRun& server = *mServer;
    const std::filesystem::path& file = mFile;
    // The game goes on while the strangers come and go; its pilot is not saved meanwhile.
    cSessionClient anchor;
    ASSERT_TRUE(Enter(anchor, "dogtag anchor"));

    // A player whose connection broke gets back in.
    {
        cSessionClient dropped;
        ASSERT_TRUE(Enter(dropped, "Returning"));
    }
    ASSERT_TRUE(Eventually([&] { return AllRows(file) == 1; })) << server.Stderr();
    {
        cSessionClient back;
        ASSERT_TRUE(Enter(back, "Returning"));
    }

    // For a while, or until the strangers got in twice as often as rows may be made at once.
    std::atomic<int> joins{0};
    const uint32_t start = kernel_tick_count();
    std::vector<std::thread> strangers;
    for (int t = 0; t < kStrangers; ++t)
        strangers.emplace_back([&, t] {
            for (int n = 0;
                 kernel_tick_count() - start < kChurnMs && joins.load() < 2 * int(rows.burst) + 40;
                 ++n) {
                // 127.(30 + t).y.z: an address no player came from before.
                const std::string from = "127." + std::to_string(30 + t) + "." +
                                         std::to_string(n / 250) + "." +
                                         std::to_string(n % 250 + 1);
                cRawPlayer churn;
                if (churn.Enter(mPort, mInstance, mPassword,
                                "Churn " + std::to_string(t) + " " + std::to_string(n), from))
                    ++joins;
            }
        });
    for (std::thread& t : strangers) t.join();
    // The saves the rows' allowance lets through are made at once.
    kernel_sleep_ms(2000);
    const uint32_t elapsedMs = kernel_tick_count() - start;
    const int made = AllRows(file);
    // "Returning", then a game's worth of players at once and one each pacing interval, and no
    // more rows than the rows' own allowance lets through.
    const int madePlayers = int(kDpJoinBurst) + int(elapsedMs / kDpJoinEveryMs) + 1;
    const int rowsLetThrough = int(rows.burst) + int(elapsedMs / rows.everyMs) + 1;
    const int most = 1 + std::min(madePlayers, rowsLetThrough);
    EXPECT_LE(joins.load(), madePlayers) << "in " << elapsedMs << " ms";
    EXPECT_LE(made, most) << joins.load() << " joins in " << elapsedMs << " ms\n"
                          << server.Stderr();

    server.Write("quit\n");
    ASSERT_TRUE(server.Wait(kWaitMs));
    // What still waited at the end is given up (logged with its values), not written.
    EXPECT_LE(AllRows(file), most + 2);
    EXPECT_EQ(mListener.Stop(), 0);
}
