/*
 * Keeps the pilot table in one SQLite file. Open has to succeed before any statement runs, since
 * the others use the connection it leaves in mDb. Select reads its row directly, while Insert and
 * Update share Change and differ only in their SQL and in what an unchanged table means. Failures
 * after Open leave their text in mError.
 */
#include <sqlite3.h>

#include "SqlListener/ScoreDatabase.h"

namespace {

class cSqliteDatabase : public cScoreDatabase {
  public:
    explicit cSqliteDatabase(std::string path) : mPath(std::move(path)) {}
    // SQLite usually hands out a connection even when opening fails, so the close depends on the
    // pointer and not on Open's result.
    ~cSqliteDatabase() override {
        if (mDb) sqlite3_close(mDb);
    }

    bool Open(std::string* error) override {
        // NOMUTEX leaves out SQLite's own lock on the connection, which is why one thread at a
        // time is a condition of use.
        if (sqlite3_open_v2(mPath.c_str(), &mDb,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            *error = mDb ? sqlite3_errmsg(mDb) : "out of memory";
            return false;
        }
        // When another connection holds the file's lock, a statement retries for up to 5000 ms
        // before it fails as busy.
        sqlite3_busy_timeout(mDb, 5000);
        // A table that is already there is left as it is, so a column added to the statistic table
        // later does not appear in an old file.
        std::string schema =
            "CREATE TABLE IF NOT EXISTS PILOTLIST (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
            "PILOT TEXT NOT NULL UNIQUE, PASSWORD TEXT, " +
            StatColumnDefinitions() + ")";
        char* message = nullptr;
        if (sqlite3_exec(mDb, schema.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            *error = message ? message : "cannot make the table";
            sqlite3_free(message);
            return false;
        }
        return true;
    }

    eDbResult Select(const std::string& pilot, const std::vector<const sStatColumn*>& columns,
                     std::vector<std::optional<int64_t>>* row) override {
        const std::string sql = SelectPilotSql(columns, '?');
        sqlite3_stmt* st = Prepare(sql);
        if (!st) return eDbResult::kFailed;
        // SQLITE_TRANSIENT makes SQLite copy the name. Parameters count from 1, the result columns
        // below from 0.
        sqlite3_bind_text(st, 1, pilot.data(), int(pilot.size()), SQLITE_TRANSIENT);
        int step = sqlite3_step(st);
        eDbResult result = eDbResult::kFailed;
        // One step is enough, because PILOT is unique and a second row cannot exist.
        if (step == SQLITE_ROW) {
            row->clear();
            for (size_t i = 0; i < columns.size(); ++i) {
                if (sqlite3_column_type(st, int(i)) == SQLITE_NULL)
                    row->push_back(std::nullopt);
                else
                    row->push_back(sqlite3_column_int64(st, int(i)));
            }
            result = eDbResult::kDone;
        } else if (step == SQLITE_DONE) {
            result = eDbResult::kNoRow;
        } else {
            mError = sqlite3_errmsg(mDb);
        }
        sqlite3_finalize(st);
        return result;
    }

    eDbResult Insert(const std::string& pilot, const std::vector<const sStatColumn*>& columns,
                     const std::vector<int32_t>& values) override {
        return Change(InsertPilotSql(columns, '?'), pilot, values, eDbResult::kRowExists);
    }

    eDbResult Update(const std::string& pilot, const std::vector<const sStatColumn*>& columns,
                     const std::vector<int32_t>& values) override {
        return Change(UpdatePilotSql(columns, '?'), pilot, values, eDbResult::kNoRow);
    }

    // A success does not clear the text, so it has meaning only right after kFailed.
    std::string LastError() const override { return mError; }

  private:
    sqlite3_stmt* Prepare(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(mDb, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            mError = sqlite3_errmsg(mDb);
            return nullptr;
        }
        return st;
    }

    // Runs an insert or update; `unchanged` when no row changed.
    eDbResult Change(const std::string& sql, const std::string& pilot,
                     const std::vector<int32_t>& values, eDbResult unchanged) {
        sqlite3_stmt* st = Prepare(sql);
        if (!st) return eDbResult::kFailed;
        sqlite3_bind_text(st, 1, pilot.data(), int(pilot.size()), SQLITE_TRANSIENT);
        for (size_t i = 0; i < values.size(); ++i) sqlite3_bind_int(st, int(i + 2), values[i]);
        eDbResult result = eDbResult::kFailed;
        // SQLite counts every row an UPDATE matches, even when the new values equal the old ones.
        // Zero therefore means no such pilot for an update, and a conflict on the name for an
        // insert.
        if (sqlite3_step(st) == SQLITE_DONE)
            result = sqlite3_changes(mDb) > 0 ? eDbResult::kDone : unchanged;
        else
            mError = sqlite3_errmsg(mDb);
        sqlite3_finalize(st);
        return result;
    }

    std::string mPath;
    sqlite3* mDb = nullptr;
    std::string mError;
};

}  // namespace

std::unique_ptr<cScoreDatabase> MakeSqliteDatabase(const std::string& path) {
    return std::make_unique<cSqliteDatabase>(path);
}
