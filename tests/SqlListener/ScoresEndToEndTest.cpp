// Careers across games: the MatchServer program keeps a pilot's career through the SqlListener
// program, with real game clients joining and leaving on loopback.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ScoreWire/SqlWire.h"
#include "Plugins/Network/NetCommon/GuidText.h"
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
    // A stranger joins on a new connection under a new name, leaves at once and does it again:
    // every leave wrote the new pilot's row, sixty-odd a second. Players are made at a pace for
    // all addresses together, so past a game's worth the rows come one a second.
    constexpr uint32_t kChurnMs = 10000;
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    cServerRun& server = *mServer;
    const std::filesystem::path& file = mFile;
    // The game goes on while the stranger comes and goes; its pilot is not saved meanwhile.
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

    int joins = 0;
    const uint32_t start = kernel_tick_count();
    while (kernel_tick_count() - start < kChurnMs) {
        cSessionClient churn;
        if (Enter(churn, "Churn " + std::to_string(joins))) ++joins;
    }
    const uint32_t elapsedMs = kernel_tick_count() - start;
    // Every pilot that got in is saved once it left.
    ASSERT_TRUE(Eventually([&] { return AllRows(file) == joins + 1; }, 30000))
        << joins << " joins, " << AllRows(file) << " rows\n"
        << server.Stderr();
    // A game's worth at once (less the three before), then one each pacing interval.
    const int most = int(kDpJoinBurst) + int(elapsedMs / kDpJoinEveryMs) + 1;
    EXPECT_LE(joins, most) << "in " << elapsedMs << " ms";

    server.Write("quit\n");
    ASSERT_TRUE(server.Wait(kWaitMs));
    EXPECT_EQ(mListener.Stop(), 0);
}
