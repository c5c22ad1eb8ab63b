// Careers beside a stranger who has the password and joins and leaves under ever new names: the
// names wait for the new rows' allowance; the pilots who played, and the others' names, do not
// wait behind them.
#include <string>

#include "MatchServer/Scores/ScoreExchange.h"
#include "tests/MatchServer/RawPlayer.h"
#include "tests/SqlListener/ScoresGame.h"

using CareersBesideStrangers = ScoresEndToEnd;

TEST_F(CareersBesideStrangers, PilotsWhoPlayedAndOthersNamesDoNotWaitBehindAStrangersNames) {
    const sNewRowRate rows;
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    cServerRun& server = *mServer;
    // In the game and with its go, as a game client is once its player is made.
    auto Plays = [&](cSessionClient& client, const std::string& name) {
        return Enter(client, name) && client.Send(sMsgReqGo{}) == kDpPending;
    };
    // The host stays all along, so the game goes on while the others come and go.
    cSessionClient anchor;
    ASSERT_TRUE(Plays(anchor, "dogtag anchor"));
    // Two newcomers play from before the stranger comes.
    cSessionClient lark, wren;
    ASSERT_TRUE(Plays(lark, "Lark"));
    ASSERT_TRUE(Plays(wren, "Wren"));
    const uint32_t playing = kernel_tick_count();

    // The stranger, from one address group: new names, each leaving at once, until more of
    // them than new rows may be made at once wait.
    const int wanted = int(rows.burst) + 16;
    int names = 0;
    for (int n = 0; names < wanted && kernel_tick_count() - playing < 120000; ++n) {
        cRawPlayer stray;
        if (stray.Enter(mPort, mInstance, mPassword, "Stray " + std::to_string(n),
                        "127.40.0." + std::to_string(n % 250 + 1)))
            ++names;
        else
            kernel_sleep_ms(20);  // told to wait its turn: its player is made all the same
    }
    ASSERT_EQ(names, wanted) << server.Stderr();
    ASSERT_TRUE(Eventually([&] { return AllRows(mFile) >= int(rows.burst); })) << server.Stderr();
    ASSERT_LT(AllRows(mFile), names) << "the stranger's names wait their turn";

    // A pilot who played leaves: its row is made at once, not after the stranger's names.
    while (kernel_tick_count() - playing < kPlayedMs + 2000) kernel_sleep_ms(100);
    lark.Close();
    uint32_t left = kernel_tick_count();
    EXPECT_TRUE(Eventually([&] { return Rows(mFile, "Lark") == 1; }, 45000)) << server.Stderr();
    EXPECT_LT(kernel_tick_count() - left, 45000u);

    // Somebody from another address drops in and out: its name takes the next turn, before
    // the stranger's.
    {
        cRawPlayer finch;
        ASSERT_TRUE(finch.Enter(mPort, mInstance, mPassword, "Finch", "127.50.0.1"));
    }
    left = kernel_tick_count();
    EXPECT_TRUE(Eventually([&] { return Rows(mFile, "Finch") == 1; }, rows.everyMs + 10000))
        << server.Stderr();

    // The game ends with a pilot who came a moment ago and one who played all along: both
    // were in it to the end, and their rows are made before the server ends.
    cSessionClient robin;
    ASSERT_TRUE(Plays(robin, "Robin"));
    kernel_sleep_ms(500);
    server.Write("quit\n");
    ASSERT_TRUE(server.Wait(30000));
    EXPECT_EQ(Rows(mFile, "Wren"), 1) << server.Stderr();
    EXPECT_EQ(Rows(mFile, "Robin"), 1) << server.Stderr();

    // The stranger's names made no more rows than the allowance lets through.
    const uint32_t elapsedMs = kernel_tick_count() - playing;
    EXPECT_LE(AllRows(mFile), int(rows.burst) + int(elapsedMs / rows.everyMs) + 1 + 4)
        << server.Stderr();
    EXPECT_EQ(mListener.Stop(), 0);
}
