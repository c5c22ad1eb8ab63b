/*
 * Runs the listener service on a thread of the test process, over a SQLite file or a throwaway
 * PostgreSQL server, and checks how careers are stored and which answers come back. One shared
 * round trip saves and loads through the client over loopback, then calls the service's Answer
 * directly for the exact reply texts, so both databases are held to the same results. Afterwards
 * the tests open the database without the service to look at the table, and start a second service
 * on what the first one left.
 */
#include "SqlListener/ListenerService.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "MatchServer/Scores/ScoreExchange.h"
#include "ScoreWire/ScoreStatements.h"
#include "MatchServer/Scores/SqlListenerClient.h"
#include "ScoreWire/SqlWire.h"
#include "tests/support/TempDir.h"

namespace {

using tCareer = std::array<int32_t, kCareerValues>;

// Statements and answers carry their terminating zero byte as part of their length, so it has to
// be in the string's size for the comparisons to match.
std::string Z(std::string_view text) {
    return std::string(text) + '\0';
}

// The service on loopback in this process, with a client pointed at it.
class cServedDatabase {
  public:
    // The order matters: the database is opened while this constructor still owns it, then moved
    // into the service, and the port can be asked for only after Start has bound one in place of
    // 0. A failed open is recorded in mOpened, because ASSERT cannot be used in a constructor; the
    // round trip checks it first.
    explicit cServedDatabase(std::unique_ptr<cScoreDatabase> database) {
        std::string error;
        mOpened = database->Open(&error);
        EXPECT_TRUE(mOpened) << error;
        sListenerOptions options;
        options.port = 0;
        options.requestTimeoutMs = 1000;
        mService = std::make_unique<cSqlListenerService>(std::move(database), options);
        EXPECT_TRUE(mService->Start(&error)) << error;
        // The thread keeps using this object's mService and mStop, so the object must stay where
        // it is until the thread is joined.
        mThread = std::thread([this] { mService->Run(mStop); });
        mClient = new cSqlListenerClient;
        mClient->SetPort(mService->Port());
    }
    ~cServedDatabase() {
        // The flag has to be set before the join, which waits for Run to return. The service is
        // destroyed after that, with the other members.
        mStop = true;
        mThread.join();
        mClient->Release();
    }
    cSqlListenerService& Service() { return *mService; }
    cSqlListenerClient* Client() { return mClient; }
    bool Opened() const { return mOpened; }

  private:
    bool mOpened = false;
    std::unique_ptr<cSqlListenerService> mService;
    std::atomic<bool> mStop{false};
    std::thread mThread;
    cSqlListenerClient* mClient;
};

// Takes either statement builder, insert or update, as both have this signature.
std::string Statement(bool (*build)(std::string_view, tConstCareerTable, std::string*),
                      std::string_view name, const tCareer& career) {
    std::string text;
    build(name, career, &text);
    return Z(text);
}

// Join, leave, join again and leave again, through the client library and the listener, as the
// server does it; then the listener's refusals. The same for each database.
void JoinLeaveRoundTrip(cServedDatabase& served) {
    ASSERT_TRUE(served.Opened());
    cSqlListenerClient* client = served.Client();
    // The names cover a plain one, a quote that needs escaping, an injection attempt, and a byte
    // (0xE4) that is not valid UTF-8 here.
    for (const char* name : {"Baron", "O'Hara", "x' OR '1'='1", "J\xE4ger"}) {
        SCOPED_TRACE(name);
        tCareer career;
        // A marker value: finding -5 afterwards shows that a load without a row leaves the
        // caller's career alone.
        career.fill(-5);
        eCareerRow row = eCareerRow::kUnknown;
        ASSERT_TRUE(LoadPilotScores(client, name, career, &row, nullptr));
        EXPECT_EQ(row, eCareerRow::kNone);  // no row yet: nothing back
        EXPECT_EQ(career[0], -5);

        // Each slot gets a different value, so exchanged columns would show. Slot 36 becomes 37,
        // which the RANK query at the end expects.
        for (int i = 0; i < kCareerValues; ++i) career[size_t(i)] = i + 1;
        career[47] = INT32_MIN;
        SavePilotScores(client, name, eCareerRow::kNone, career, nullptr);  // INSERT

        tCareer loaded{};
        ASSERT_TRUE(LoadPilotScores(client, name, loaded, &row, nullptr));
        EXPECT_EQ(row, eCareerRow::kFound);
        for (int i = 0; i <= 50; ++i) EXPECT_EQ(loaded[size_t(i)], career[size_t(i)]) << i;
        // Slot 51 held 52 when it was saved; the 0 is what `loaded` was initialised with.
        EXPECT_EQ(loaded[51], 0);  // never exchanged

        // Changes two slots and sends back the rest as loaded, so the INT32_MIN in slot 47 has to
        // survive a second save too.
        loaded[0] = 1000;
        loaded[46] = INT32_MAX;
        SavePilotScores(client, name, eCareerRow::kFound, loaded, nullptr);  // UPDATE
        tCareer again{};
        ASSERT_TRUE(LoadPilotScores(client, name, again, &row, nullptr));
        EXPECT_EQ(again[0], 1000);
        EXPECT_EQ(again[46], INT32_MAX);
        EXPECT_EQ(again[47], INT32_MIN);
    }

    // The injection name found only its own row: "Baron" kept its values.
    tCareer baron{};
    eCareerRow row = eCareerRow::kUnknown;
    ASSERT_TRUE(LoadPilotScores(client, "Baron", baron, &row, nullptr));
    EXPECT_EQ(baron[0], 1000);

    cSqlListenerService& service = served.Service();
    tCareer zeros{};
    // A second insert keeps the row as it was.
    EXPECT_EQ(service.Answer(kSqlServiceName, Statement(BuildInsertStatement, "Baron", zeros)),
              Z(kAnswerPilotExists));
    // Had the refused insert overwritten the row, this would read 0 instead of 1000.
    ASSERT_TRUE(LoadPilotScores(client, "Baron", baron, &row, nullptr));
    EXPECT_EQ(baron[0], 1000);
    EXPECT_EQ(service.Answer(kSqlServiceName, Statement(BuildUpdateStatement, "Nobody", zeros)),
              Z(kAnswerNoSuchPilot));
    EXPECT_EQ(service.Answer(kSqlServiceName, Z("DROP TABLE PILOTLIST")), Z(kAnswerUnsupported));
    // The same statement succeeds below under the right service name, so the name alone causes
    // this refusal.
    EXPECT_EQ(service.Answer("Other", Z("SELECT RANK FROM PILOTLIST WHERE PILOT = 'Baron'")),
              Z(kAnswerUnknownService));
    // A field comes back as "~" and its value, and 0x7F closes the row.
    EXPECT_EQ(
        service.Answer(kSqlServiceName, Z("SELECT RANK FROM PILOTLIST WHERE PILOT = 'Baron'")),
        Z("~37\x7F"));
}

}  // namespace

class ListenerServiceSqlite : public TempDirTest {};

TEST_F(ListenerServiceSqlite, JoinLeaveRoundTrip) {
    std::string file = (mTemp.Path() / "pilots.sqlite").string();
    {
        // The inner scope ends the service and joins its thread before the file is opened
        // directly.
        cServedDatabase served(MakeSqliteDatabase(file));
        JoinLeaveRoundTrip(served);
    }
    // The table as an operator sees it: one row per pilot, no password kept, PILOT unique.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Gives -1 when the query fails, so a broken statement cannot pass for a count of 0.
    auto count = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    // One row for each of the four names; the refused insert and the update of "Nobody" added
    // none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PILOTLIST"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PILOTLIST WHERE PASSWORD IS NOT NULL"), 0);
    // Goes past the service, so it is the table itself that must refuse the duplicate.
    EXPECT_NE(sqlite3_exec(db, "INSERT INTO PILOTLIST (PILOT) VALUES ('Baron')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    // A second start finds the table and the rows.
    cServedDatabase again(MakeSqliteDatabase(file));
    tCareer baron{};
    eCareerRow row = eCareerRow::kUnknown;
    ASSERT_TRUE(LoadPilotScores(again.Client(), "Baron", baron, &row, nullptr));
    EXPECT_EQ(row, eCareerRow::kFound);
    EXPECT_EQ(baron[0], 1000);
}

TEST_F(ListenerServiceSqlite, NullValuesAnswerEmptyFields) {
    std::string file = (mTemp.Path() / "pilots.sqlite").string();
    // Opening the service first creates the table that the direct insert below needs.
    cServedDatabase served(MakeSqliteDatabase(file));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // An operator's own table may hold NULLs where ours never does.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO PILOTLIST (PILOT, RANK) VALUES ('Op', 4)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // RANK was set to 4 and ACE left NULL; the NULL is answered as 0.
    EXPECT_EQ(served.Service().Answer(kSqlServiceName,
                                      Z("SELECT RANK, ACE FROM PILOTLIST WHERE PILOT = 'Op'")),
              Z("~4~0\x7F"));
}

TEST_F(ListenerServiceSqlite, UnopenableDatabaseIsReported) {
    // SQLite creates a missing file but not missing folders, so this path cannot be opened.
    auto db = MakeSqliteDatabase((mTemp.Path() / "no" / "such" / "folder" / "x.sqlite").string());
    std::string error;
    EXPECT_FALSE(db->Open(&error));
    EXPECT_FALSE(error.empty());
}

TEST(ListenerServicePostgres, JoinLeaveRoundTrip) {
    // Declared before the services, so it is destroyed after them and they never outlive their
    // database server.
    cThrowawayPostgres server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    {
        cServedDatabase served(MakePostgresDatabase(server.Connection()));
        JoinLeaveRoundTrip(served);
    }
    // No password kept, and PILOT a unique key.
    PGconn* pg = PQconnectdb(server.Connection().c_str());
    ASSERT_EQ(PQstatus(pg), CONNECTION_OK);
    // COUNT(*) counts rows while COUNT(PASSWORD) skips NULLs, so 4 and 0 mean four pilots without
    // a password.
    PGresult* r = PQexec(pg, "SELECT COUNT(*), COUNT(PASSWORD) FROM PILOTLIST");
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
    EXPECT_STREQ(PQgetvalue(r, 0, 0), "4");
    EXPECT_STREQ(PQgetvalue(r, 0, 1), "0");
    PQclear(r);
    r = PQexec(pg, "INSERT INTO PILOTLIST (PILOT) VALUES ('Baron'::bytea)");
    EXPECT_EQ(PQresultStatus(r), PGRES_FATAL_ERROR);
    PQclear(r);
    PQfinish(pg);

    // A second start on the same database finds its table.
    cServedDatabase again(MakePostgresDatabase(server.Connection()));
    ASSERT_TRUE(again.Opened());
    tCareer baron{};
    eCareerRow row = eCareerRow::kUnknown;
    ASSERT_TRUE(LoadPilotScores(again.Client(), "Baron", baron, &row, nullptr));
    EXPECT_EQ(row, eCareerRow::kFound);
    EXPECT_EQ(baron[0], 1000);
    // The sequence's nextval and DUAL are Oracle's syntax, which PostgreSQL would reject as
    // written, so this answer shows that the service does not pass the text on unchanged.
    EXPECT_EQ(again.Service().Answer(
                  kSqlServiceName,
                  Z("INSERT INTO PILOTLIST (ID, PILOT, PASSWORD) SELECT SEQ_PILOTLIST.nextval, "
                    "'New', 'gannetry' FROM DUAL")),
              Z(kAnswerDone));
}

TEST(ListenerServicePostgres, UnreachableServerIsReported) {
    // The host names a socket folder that does not exist, so connecting fails without any network.
    auto db = MakePostgresDatabase("host=/nonexistent port=1 user=x dbname=x connect_timeout=2");
    std::string error;
    EXPECT_FALSE(db->Open(&error));
    EXPECT_FALSE(error.empty());
}
