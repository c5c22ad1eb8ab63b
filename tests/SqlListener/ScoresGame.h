/*
 * Starts the listener and a match server in a temporary directory and lets a test watch both from
 * outside. Enter brings a client into the game, while the counting helpers read the listener's
 * database file and the server's log text. Both programs work at their own pace, so a test polls
 * such a count through Eventually instead of checking it once. StartBoth has to succeed before
 * Enter is used, because it fills in the port, instance and password that Enter joins with.
 */
#pragma once
// MatchServer and SqlListener programs together, with game clients joining and leaving on
// loopback: the listener's rows and the server's log.
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "Plugins/Network/NetCommon/GuidText.h"
#include "Platform/DirectPlay.h"
#include "tests/MatchServer/ServerRun.h"
#include "tests/MatchServer/SessionClient.h"
#include "tests/support/TempDir.h"

inline constexpr uint32_t kWaitMs = 10000;

// Rows of the pilot in the listener's file, and its AIRKILLS when it has one.
inline int Rows(const std::filesystem::path& file, const std::string& pilot) {
    sqlite3* db = nullptr;
    // Stays -1 when the file cannot be opened or the query fails, so a caller waiting for a count
    // does not mistake that for zero rows.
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
    // SQLite wants the handle closed even after a failed open.
    sqlite3_close(db);
    return n;
}

// Rows of the listener's file in all.
inline int AllRows(const std::filesystem::path& file) {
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

inline bool Eventually(const std::function<bool()>& done, uint32_t ms = kWaitMs) {
    uint32_t start = kernel_tick_count();
    while (!done()) {
        // Unsigned subtraction keeps the elapsed time right when the tick counter wraps.
        if (kernel_tick_count() - start > ms) return false;
        kernel_sleep_ms(20);
    }
    return true;
}

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character on, so overlapping matches count: "aa" is found twice in
    // "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class ScoresEndToEnd : public TempDirTest {
  protected:
    // The listener, and MatchServer reaching it where its configuration file says.
    void StartBoth() {
        // The listener starts first because its port goes into the server's configuration file.
        ASSERT_TRUE(mListener.Start({"--data", (mTemp.Path() / "db").string()}));
        mFile = mTemp.Path() / "db" / "pilots.sqlite";
        mTemp.Write("server.cfg",
                    "# where the careers are kept\nSCORE HOST: 127.0.0.1\nscore port: " +
                        std::to_string(mListener.Port()) + "\n");
        mServer = std::make_unique<cServerRun>(
            MATCH_SERVER, mTemp.Path(),
            std::vector<std::string>{"-nokill", "-port", "0", "-config", "server.cfg"});
        std::string instanceText;
        ASSERT_TRUE(mServer->Address(&instanceText, &mPassword, kWaitMs)) << mServer->Stderr();
        ASSERT_FALSE(mServer->WaitForLine("106", kWaitMs).empty()) << mServer->Stderr();
        mPort = mServer->ListeningPort();
        ASSERT_NE(mPort, 0) << mServer->Stderr();
        auto instance = GuidFromHex32(instanceText);
        ASSERT_TRUE(instance);
        mInstance = *instance;
    }
    bool Enter(cSessionClient& client, const std::string& name) {
        // Each step needs the one before it, and the first failure skips the rest.
        return client.Join(mPort, mInstance, mPassword) == kDpOk &&
               client.CreatePlayer(name) != 0 && client.WaitForGameId() != 0;
    }

    cListenerProcess mListener;
    std::filesystem::path mFile;
    uint16_t mPort = 0;
    GUID mInstance{};
    std::string mPassword;
    // Declared after mListener and so destroyed before it: the server goes while its listener
    // still exists.
    std::unique_ptr<cServerRun> mServer;
};
