// The SqlListener program as an operator runs it, driven through MatchServer's client library.
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "MatchServer/Scores/ScoreExchange.h"
#include "ScoreWire/ScoreStatements.h"
#include "MatchServer/Scores/SqlListenerClient.h"
#include "ScoreWire/SqlWire.h"
#include "Platform/Tcp.h"
#include "tests/support/TempDir.h"

namespace {

using tCareer = std::array<int32_t, kCareerValues>;

// The answer to one statement sent whole through the client; empty when none came.
std::string Ask(cSqlListenerClient* client, const std::string& statement) {
    int32_t length = 0;
    char* reply =
        client->SendRequest("LSlaveSQL", statement.c_str(), int32_t(statement.size() + 1), &length);
    std::string answer = reply ? std::string(reply, size_t(length)) : std::string();
    client->FreeReply(reply);
    return answer;
}

cSqlListenerClient* ClientFor(uint16_t port, int replyMs = 5000) {
    auto* client = new cSqlListenerClient;
    client->SetPort(port);
    client->SetTimeouts(2000, replyMs);
    return client;
}

// Sends raw bytes on a connection of its own and returns what came back before it closed.
std::vector<uint8_t> Raw(uint16_t port, const std::vector<uint8_t>& bytes, int readMs = 3000) {
    cTcpStream s;
    if (!s.Connect("127.0.0.1", port, 2000)) return {};
    s.SendAll(bytes.data(), bytes.size(), 2000);
    s.ShutdownSend();
    std::vector<uint8_t> got;
    uint8_t b;
    while (s.ReadExact(&b, 1, readMs)) got.push_back(b);
    return got;
}

}  // namespace

class ListenerProgram : public TempDirTest {};

TEST_F(ListenerProgram, StartsOnLoopbackAndStopsCleanly) {
    // A hang-up (its terminal closed) stops it in order as a terminate or interrupt request does.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        cListenerProcess listener;
        ASSERT_TRUE(listener.Start({"--data", (mTemp.Path() / "db").string()}));
        EXPECT_TRUE(std::filesystem::exists(mTemp.Path() / "db" / "pilots.sqlite"));
        // Reachable on loopback; its address is 127.0.0.1 unless told otherwise.
        cSqlListenerClient* client = ClientFor(listener.Port());
        EXPECT_EQ(Ask(client, "SELECT RANK FROM PILOTLIST WHERE PILOT = 'a'"), "");
        client->Release();
        EXPECT_EQ(listener.Stop(signal_number), 0);
    }
}

TEST_F(ListenerProgram, OperatorMistakesEndWithDistinctCodes) {
    std::string file = mTemp.Write("file", "x").string();
    const struct {
        const char* why;
        std::vector<std::string> args;
        int code;
    } kCases[] = {
        {"unknown option", {SQL_LISTENER_PROGRAM, "--what", "x"}, 1},
        {"option without value", {SQL_LISTENER_PROGRAM, "--port"}, 1},
        {"port out of range", {SQL_LISTENER_PROGRAM, "--port", "70000"}, 1},
        {"data folder is a file", {SQL_LISTENER_PROGRAM, "--data", file}, 2},
        {"no database server",
         {SQL_LISTENER_PROGRAM, "--postgres", "host=/nonexistent port=1 connect_timeout=2"},
         2},
        {"bad bind address",
         {SQL_LISTENER_PROGRAM, "--data", mTemp.Path().string(), "--bind", "nowhere", "--port",
          "0"},
         3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        pid_t pid = StartChild(c.args, false, nullptr);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitChild(pid, 20000), c.code);
    }
}

TEST_F(ListenerProgram, HostileConnectionsGetNothingAndStallNobody) {
    cListenerProcess listener;
    ASSERT_TRUE(listener.Start({"--data", mTemp.Path().string()}));
    uint16_t port = listener.Port();

    // A client that connects and says nothing holds only its own connection.
    cTcpStream stalled;
    ASSERT_TRUE(stalled.Connect("127.0.0.1", port, 2000));

    const struct {
        const char* why;
        std::vector<uint8_t> bytes;
        bool answered;
    } kCases[] = {
        {"another kind", {2, 3, 0, 1, 2, 3}, false},
        {"body shorter than its length", {1, 0x40, 0, 9, 0, 'L'}, false},
        {"nothing", {}, false},
        {"counts that do not fill the body", {1, 4, 0, 9, 0, 'L', 'S'}, true},
        {"wrong service", *EncodeSqlRequest("Other", reinterpret_cast<const uint8_t*>("x"), 2),
         true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> got = Raw(port, c.bytes);
        EXPECT_EQ(!got.empty(), c.answered);
        if (!got.empty()) {
            ASSERT_GE(got.size(), 5u);
            EXPECT_EQ(got[0], 1);
            std::string answer(got.begin() + 5, got.end());
            EXPECT_EQ(answer.rfind("ERROR", 0), 0u) << answer;
        }
    }
    // A client that drops the connection before the answer: the listener carries on.
    cSqlListenerClient* impatient = ClientFor(port, 1);
    std::string insert;
    tCareer career{};
    career[0] = 7;
    BuildInsertStatement("Quick", career, &insert);
    Ask(impatient, insert);
    impatient->Release();

    cSqlListenerClient* client = ClientFor(port);
    EXPECT_EQ(Ask(client, "DELETE FROM PILOTLIST"),
              std::string("ERROR unsupported statement") + '\0');
    // The insert was whole when its client left: it is done, though maybe after this load.
    tCareer loaded{};
    eCareerRow row = eCareerRow::kUnknown;
    for (int tries = 0; row != eCareerRow::kFound && tries < 100; ++tries) {
        ASSERT_TRUE(LoadPilotScores(client, "Quick", loaded, &row, nullptr));
        if (row != eCareerRow::kFound) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(row, eCareerRow::kFound);
    EXPECT_EQ(loaded[0], 7);
    client->Release();
    stalled.Close();
    EXPECT_EQ(listener.Stop(), 0);
}

TEST(ListenerProgramPostgres, RunsOnAPostgresServer) {
    cThrowawayPostgres server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    cListenerProcess listener;
    ASSERT_TRUE(listener.Start({"--postgres", server.Connection()}));
    cSqlListenerClient* client = ClientFor(listener.Port());
    tCareer career{};
    career[36] = 4;  // RANK
    SavePilotScores(client, "Major", eCareerRow::kNone, career, nullptr);
    tCareer loaded{};
    eCareerRow row = eCareerRow::kUnknown;
    ASSERT_TRUE(LoadPilotScores(client, "Major", loaded, &row, nullptr));
    EXPECT_EQ(row, eCareerRow::kFound);
    EXPECT_EQ(loaded[36], 4);
    client->Release();
    EXPECT_EQ(listener.Stop(), 0);
}

// 32 pilots join and leave 20 times each, some connections cut short, the listener restarted in
// the middle: afterwards no pilot has two rows, none lost its row, and each row holds the values
// of the pilot's last confirmed save, or of a save whose answer was cut off.
TEST_F(ListenerProgram, SoakWithDisconnectsAndARestart) {
    constexpr int kPilots = 32;
    constexpr int kGames = 20;
    std::string data = (mTemp.Path() / "db").string();
    cListenerProcess listener;
    ASSERT_TRUE(listener.Start({"--data", data}));
    const uint16_t port = listener.Port();

    // What each pilot's row may hold. A save whose answer never came may have been done or not,
    // and may even be done later than a following load, so its value stays possible.
    constexpr int64_t kNoRow = INT64_MIN;
    struct sPilot {
        std::set<int64_t> now{kNoRow};  // what the row holds, as far as the answers tell
        std::set<int64_t> unanswered;   // values of saves whose answers never came
        int32_t own = 0;                // the value the pilot's own record carries
        int mismatches = 0;
    };
    std::vector<sPilot> pilots(kPilots);
    std::atomic<int> gamesPlayed{0};
    std::atomic<bool> restarted{false};
    std::atomic<int> scoredAfterRestart{0};

    auto play = [&](int index) {
        std::mt19937 random(uint32_t(index) * 7919u + 1u);
        sPilot& pilot = pilots[size_t(index)];
        std::string name = "Pilot'" + std::to_string(index);
        pilot.own = index * 1000;  // values no other pilot has
        for (int game = 0; game < kGames; ++game) {
            // The last games wait for the restart, however slow it is: some play against the
            // listener that came back.
            if (game == kGames * 3 / 4)
                for (int waited = 0; !restarted && waited < 60000; waited += 5)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // A game lasts far longer than a restart of the listener.
            std::this_thread::sleep_for(std::chrono::milliseconds(30 + random() % 60));
            cSqlListenerClient* client = ClientFor(port);
            tCareer career{};
            career[0] = pilot.own;
            eCareerRow row = eCareerRow::kUnknown;
            LoadPilotScores(client, name, career, &row, nullptr);
            if (row == eCareerRow::kFound) {
                if (!pilot.now.count(career[0]) && !pilot.unanswered.count(career[0]))
                    ++pilot.mismatches;
                pilot.now = {career[0]};
                if (restarted) ++scoredAfterRestart;
            }
            career[0] += 1;
            career[36] = career[0] % 7;
            pilot.own = career[0];

            // Some connections are cut short: half a request, or the answer not waited for.
            int cut = int(random() % 6);
            if (cut == 0) {
                std::string partial;
                BuildUpdateStatement(name, career, &partial);
                auto bytes = *EncodeSqlRequest("LSlaveSQL",
                                               reinterpret_cast<const uint8_t*>(partial.c_str()),
                                               partial.size() + 1);
                bytes.resize(bytes.size() / 2);
                Raw(port, bytes, 50);
            }
            if (cut == 1) client->SetTimeouts(2000, 1);

            std::string statement;
            if (row == eCareerRow::kFound)
                BuildUpdateStatement(name, career, &statement);
            else
                BuildInsertStatement(name, career, &statement);
            std::string answer = Ask(client, statement);
            if (answer == std::string("OK") + '\0') {
                pilot.now = {career[0]};
            } else if (answer.empty() && (row == eCareerRow::kFound || pilot.now.count(kNoRow))) {
                pilot.now.insert(career[0]);
                pilot.unanswered.insert(career[0]);
            }
            client->Release();
            ++gamesPlayed;
        }
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < kPilots; ++i) threads.emplace_back(play, i);
    while (gamesPlayed < kPilots * kGames / 4)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(listener.Stop(), 0);
    ASSERT_TRUE(listener.Start({"--data", data}, port));
    restarted = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(listener.Stop(), 0);
    EXPECT_GT(scoredAfterRestart, 0);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((std::filesystem::path(data) / "pilots.sqlite").c_str(), &db),
              SQLITE_OK);
    std::map<std::string, std::vector<int32_t>> rows;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT PILOT, AIRKILLS FROM PILOTLIST", -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))].push_back(
            sqlite3_column_int(st, 1));
    sqlite3_finalize(st);
    sqlite3_close(db);

    for (int i = 0; i < kPilots; ++i) {
        std::string name = "Pilot'" + std::to_string(i);
        SCOPED_TRACE(name);
        const sPilot& pilot = pilots[size_t(i)];
        EXPECT_EQ(pilot.mismatches, 0);
        auto row = rows.find(name);
        if (row == rows.end()) {
            EXPECT_TRUE(pilot.now.count(kNoRow)) << "row lost";
            continue;
        }
        ASSERT_EQ(row->second.size(), 1u);
        EXPECT_TRUE(pilot.now.count(row->second[0]) || pilot.unanswered.count(row->second[0]))
            << row->second[0];
    }
    EXPECT_LE(rows.size(), size_t(kPilots));
}
