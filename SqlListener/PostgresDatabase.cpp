/*
 * Keeps the pilots' rows in a PostgreSQL table through libpq. Open connects and creates the
 * schema, and has to succeed before any statement is run. Select, Insert and Update get their SQL
 * from the shared builders and pass it to Run, which binds the parameters and reconnects when the
 * link is lost; the two writing calls go through Change, which judges the affected row count. One
 * connection and one error text serve all calls without a lock here, so callers must take turns.
 */
#include <libpq-fe.h>

#include <cstdlib>

#include "SqlListener/ScoreDatabase.h"

namespace {

// Names are 8-bit and need not be valid in the server's text encoding, so PILOT is a byte
// string, sent and compared as raw bytes.
class cPostgresDatabase : public cScoreDatabase {
  public:
    explicit cPostgresDatabase(std::string connection) : mConnection(std::move(connection)) {}
    ~cPostgresDatabase() override {
        // A failed connection attempt also leaves an object that has to be finished; the pointer
        // is null if Open never ran.
        if (mPg) PQfinish(mPg);
    }

    bool Open(std::string* error) override {
        mPg = PQconnectdb(mConnection.c_str());
        // libpq returns null only when it cannot allocate the object; other failures come back as
        // an object carrying the message.
        if (!mPg || PQstatus(mPg) != CONNECTION_OK) {
            *error = mPg ? PQerrorMessage(mPg) : "out of memory";
            return false;
        }
        // IF NOT EXISTS raises a notice for whatever is already there, and libpq prints notices to
        // stderr by default; the empty processor drops them.
        PQsetNoticeProcessor(
            mPg, [](void*, const char*) {}, nullptr);
        // The sequence comes first because the table's default for ID refers to it.
        const std::string schema[] = {
            "CREATE SEQUENCE IF NOT EXISTS SEQ_PILOTLIST",
            "CREATE TABLE IF NOT EXISTS PILOTLIST (ID INTEGER PRIMARY KEY DEFAULT "
            "nextval('SEQ_PILOTLIST'), PILOT BYTEA NOT NULL UNIQUE, PASSWORD TEXT, " +
                StatColumnDefinitions() + ")"};
        for (const std::string& sql : schema) {
            PGresult* r = PQexec(mPg, sql.c_str());
            bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            // The message belongs to the result, so it is copied before PQclear.
            if (!ok) *error = PQresultErrorMessage(r);
            PQclear(r);
            if (!ok) return false;
        }
        return true;
    }

    eDbResult Select(const std::string& pilot, const std::vector<const sStatColumn*>& columns,
                     std::vector<std::optional<int64_t>>* row) override {
        const std::string sql = SelectPilotSql(columns, '$');
        PGresult* r = Run(sql, pilot, {});
        if (!r) return eDbResult::kFailed;
        eDbResult result = eDbResult::kFailed;
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            mError = PQresultErrorMessage(r);
        } else if (PQntuples(r) == 0) {
            result = eDbResult::kNoRow;
        } else {
            // Cleared only once a row is found; on kNoRow or kFailed the caller's vector stays as
            // it was.
            row->clear();
            for (int i = 0; i < int(columns.size()); ++i) {
                // PQgetvalue gives an empty string for NULL, which strtoll would turn into 0, so
                // the null test keeps the two apart.
                if (PQgetisnull(r, 0, i))
                    row->push_back(std::nullopt);
                else
                    row->push_back(std::strtoll(PQgetvalue(r, 0, i), nullptr, 10));
            }
            result = eDbResult::kDone;
        }
        PQclear(r);
        return result;
    }

    eDbResult Insert(const std::string& pilot, const std::vector<const sStatColumn*>& columns,
                     const std::vector<int32_t>& values) override {
        // The last argument is what Change reports when the statement succeeds but touches no row.
        return Change(InsertPilotSql(columns, '$'), pilot, values, eDbResult::kRowExists);
    }

    eDbResult Update(const std::string& pilot, const std::vector<const sStatColumn*>& columns,
                     const std::vector<int32_t>& values) override {
        return Change(UpdatePilotSql(columns, '$'), pilot, values, eDbResult::kNoRow);
    }

    std::string LastError() const override { return mError; }

  private:
    // The statement with the name as raw bytes and the values as integer texts; null when the
    // connection is gone and cannot be made again.
    PGresult* Run(const std::string& sql, const std::string& pilot,
                  const std::vector<int32_t>& values) {
        // The status is what libpq last noticed, so a link that died while idle can still pass
        // here; the check after the statement catches that.
        if (PQstatus(mPg) != CONNECTION_OK) {
            PQreset(mPg);
            if (PQstatus(mPg) != CONNECTION_OK) {
                mError = PQerrorMessage(mPg);
                return nullptr;
            }
        }
        // All texts are built before their pointers are taken, and must outlive both executions
        // below.
        std::vector<std::string> texts;
        texts.reserve(values.size());
        for (int32_t v : values) texts.push_back(std::to_string(v));
        std::vector<const char*> params{pilot.data()};
        std::vector<int> lengths{int(pilot.size())};
        // Format 1 is binary, 0 is text; libpq ignores the length of text parameters. Values 7 and
        // -2 give the parameters name, "7", "-2" with formats 1, 0, 0.
        std::vector<int> formats{1};
        for (const std::string& t : texts) {
            params.push_back(t.c_str());
            lengths.push_back(0);
            formats.push_back(0);
        }
        // The null type list lets the server infer the types, and the final 0 asks for results as
        // text, which Select parses.
        PGresult* r = PQexecParams(mPg, sql.c_str(), int(params.size()), nullptr, params.data(),
                                   lengths.data(), formats.data(), 0);
        // A server restarted since the last request: connect again and try once more. Each
        // statement changes at most the pilot's own row to given values, so a second run is
        // harmless.
        if (PQstatus(mPg) != CONNECTION_OK) {
            PQclear(r);
            PQreset(mPg);
            r = PQexecParams(mPg, sql.c_str(), int(params.size()), nullptr, params.data(),
                             lengths.data(), formats.data(), 0);
        }
        // Only a missing result is recorded here; a result holding an error goes back to the
        // caller, who reads its message and clears it.
        if (!r) mError = PQerrorMessage(mPg);
        return r;
    }

    eDbResult Change(const std::string& sql, const std::string& pilot,
                     const std::vector<int32_t>& values, eDbResult unchanged) {
        PGresult* r = Run(sql, pilot, values);
        if (!r) return eDbResult::kFailed;
        eDbResult result = eDbResult::kFailed;
        // PQcmdTuples returns the affected row count as text: "1" becomes kDone, "0" becomes
        // `unchanged`, so kRowExists for an insert and kNoRow for an update.
        if (PQresultStatus(r) == PGRES_COMMAND_OK)
            result = std::atoi(PQcmdTuples(r)) > 0 ? eDbResult::kDone : unchanged;
        else
            mError = PQresultErrorMessage(r);
        PQclear(r);
        return result;
    }

    std::string mConnection;
    PGconn* mPg = nullptr;
    // Never cleared on success, so it is meaningful only right after kFailed.
    std::string mError;
};

}  // namespace

std::unique_ptr<cScoreDatabase> MakePostgresDatabase(const std::string& connection) {
    return std::make_unique<cPostgresDatabase>(connection);
}
