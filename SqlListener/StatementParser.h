#pragma once
// The only statements the listener runs: the load, the insert and the update MatchServer sends,
// read with a strict grammar. Nothing of the received text reaches the database as SQL: the
// column names come from the statistic column table and the name and the values are bound as
// parameters.
//
//   SELECT col {, col} FROM PILOTLIST WHERE PILOT = 'name'
//   INSERT INTO PILOTLIST (ID, PILOT, PASSWORD {, col}) SELECT SEQ_PILOTLIST.nextval, 'name',
//       NULL-or-'text' {, integer} FROM DUAL
//   UPDATE PILOTLIST SET col = integer {, col = integer} WHERE PILOT = 'name'
//
// Keywords and column names in any case; a column at most once; integers are 32-bit decimal
// with an optional minus; the name is one quoted literal (a quote inside doubled) of 1 to 31
// bytes without control bytes; the password given to the insert is never kept.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ScoreWire/StatColumns.h"

enum class eStatementKind { kSelect, kInsert, kUpdate };

struct sParsedStatement {
    eStatementKind kind = eStatementKind::kSelect;
    std::string pilot;                        // the name with its quotes undone
    std::vector<const sStatColumn*> columns;  // rows of kStatColumns, in the statement's order
    std::vector<int32_t> values;              // insert and update: one per column
};

// The statement, or nothing when the text is not exactly one of the three shapes. `text` is the
// request's data: the statement and its terminating zero (one zero, at the end).
std::optional<sParsedStatement> ParseStatement(std::string_view text);
