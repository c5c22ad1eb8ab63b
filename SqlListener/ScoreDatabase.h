#pragma once
// The database behind the listener: the PILOTLIST table with PILOT a unique key. Every
// operation is one prepared statement whose column names come from the statistic column table
// and whose name and values are bound parameters. A database is used by one thread at a time.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SqlListener/StatementParser.h"

enum class eDbResult {
    kDone,       // a row read, inserted or updated
    kNoRow,      // select or update: the pilot has no row
    kRowExists,  // insert: the pilot has a row already, left as it was
    kFailed,     // the database failed; see the listener's log
};

class cScoreDatabase {
  public:
    virtual ~cScoreDatabase() = default;
    // Creates the table (and what numbers its rows) when it is not there; false on failure,
    // with the reason in *error.
    virtual bool Open(std::string* error) = 0;
    // kDone with one value per column (nothing for a NULL), kNoRow or kFailed.
    virtual eDbResult Select(const std::string& pilot,
                             const std::vector<const sStatColumn*>& columns,
                             std::vector<std::optional<int64_t>>* row) = 0;
    // The password column stays NULL.
    virtual eDbResult Insert(const std::string& pilot,
                             const std::vector<const sStatColumn*>& columns,
                             const std::vector<int32_t>& values) = 0;
    virtual eDbResult Update(const std::string& pilot,
                             const std::vector<const sStatColumn*>& columns,
                             const std::vector<int32_t>& values) = 0;
    // The last failure's text for the listener's log.
    virtual std::string LastError() const = 0;
};

// The file `path`, made with its table when it is not there.
std::unique_ptr<cScoreDatabase> MakeSqliteDatabase(const std::string& path);
// A PostgreSQL server through a libpq connection string.
std::unique_ptr<cScoreDatabase> MakePostgresDatabase(const std::string& connection);

// "CREATE TABLE" column definitions for every statistic column: "NAME INTEGER NOT NULL
// DEFAULT 0, ..." in row order.
std::string StatColumnDefinitions();

// The statements on one pilot's row, the name as parameter 1 and the values from 2 on, each
// parameter written as `mark` and its number ('?' for SQLite, '$' for PostgreSQL).
std::string SelectPilotSql(const std::vector<const sStatColumn*>& columns, char mark);
std::string InsertPilotSql(const std::vector<const sStatColumn*>& columns, char mark);
std::string UpdatePilotSql(const std::vector<const sStatColumn*>& columns, char mark);
