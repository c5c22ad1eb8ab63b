#pragma once
// The statistic columns of the PILOTLIST table and where each one lives in a pilot's career
// table (the second statistics table of the pilot record). Statements, answers and the
// listener's whitelist of column names all come from this one table.
#include <cstdint>
#include <span>
#include <string_view>

#include "Include/sPilotRecord.h"

struct sStatColumn {
    const char* name;    // null in the closing row
    const char* format;  // "%d" in every row
    int32_t index;       // into the career table; -1: the column is not exchanged
};

inline constexpr int kStatColumnRows = 71;        // without the closing row
inline constexpr int kExchangedStatColumns = 51;  // rows with an index
inline constexpr int kCareerValues = kPilotStatEntries;

using tCareerTable = std::span<int32_t, kCareerValues>;
using tConstCareerTable = std::span<const int32_t, kCareerValues>;

// kStatColumnRows rows in their fixed order, then the closing row whose name is null.
extern const sStatColumn kStatColumns[kStatColumnRows + 1];

// The exchanged rows in row order: every statement and every answer lists them so.
std::span<const sStatColumn* const, kExchangedStatColumns> ExchangedStatColumns();

// The row named `name` (exact, upper-case), or null: the whitelist of column names.
const sStatColumn* FindStatColumn(std::string_view name);
