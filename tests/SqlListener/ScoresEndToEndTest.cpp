// Careers across games: the MatchServer program keeps a pilot's career through the SqlListener
// program, with real game clients joining and leaving on loopback.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ScoreWire/SqlWire.h"
#include "Plugins/Network/NetCommon/GuidText.h"
#include "MatchServer/Scores/ScoreExchange.h"
#include "Platform/DirectPlay.h"
#include "tests/MatchServer/RawPlayer.h"
#include "tests/MatchServer/ServerRun.h"
#include "tests/MatchServer/SessionClient.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kWaitMs = 10000;

// Rows of the pilot in the listener's file, and its AIRKILLS when it has one.
int Rows(const std::filesystem::path& file, const std::string& pilot) {
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM PILOTLIST WHERE PILOT = ?1", -1, &st,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, pilot.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// Rows of the listener's file in all.
int AllRows(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM PILOTLIST", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

bool Eventually(const std::function<bool()>& done, uint32_t ms = kWaitMs) {
    uint32_t start = kernel_tick_count();
    while (!done()) {
        if (kernel_tick_count() - start > ms) return false;
        kernel_sleep_ms(20);
    }
    return true;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

class ScoresEndToEnd : public TempDirTest {
  protected:
    // The listener, and MatchServer reaching it where its configuration file says.
    void StartBoth() {
        ASSERT_TRUE(mListener.Start({"--data", (mTemp.Path() / "db").string()}));
        mFile = mTemp.Path() / "db" / "pilots.sqlite";
        mTemp.Write("server.cfg",
                    "# where the careers are kept\nSCORE HOST: 127.0.0.1\nscore port: " +
                        std::to_string(mListener.Port()) + "\n");
        mPort = FreeLoopbackPort();
        mServer = std::make_unique<cServerRun>(
            MATCH_SERVER, mTemp.Path(),
            std::vector<std::string>{"-nokill", "-port", std::to_string(mPort), "-config",
                                     "server.cfg"});
        std::string instanceText;
        ASSERT_TRUE(mServer->Address(&instanceText, &mPassword, kWaitMs)) << mServer->Stderr();
        ASSERT_FALSE(mServer->WaitForLine("106", kWaitMs).empty()) << mServer->Stderr();
        auto instance = GuidFromHex32(instanceText);
        ASSERT_TRUE(instance);
        mInstance = *instance;
    }
    bool Enter(cSessionClient& client, const std::string& name) {
        return client.Join(mPort, mInstance, mPassword) == kDpOk &&
               client.CreatePlayer(name) != 0 && client.WaitForGameId() != 0;
    }

    cListenerProcess mListener;
    std::filesystem::path mFile;
    uint16_t mPort = 0;
    GUID mInstance{};
    std::string mPassword;
    std::unique_ptr<cServerRun> mServer;
};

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
