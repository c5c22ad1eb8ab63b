/*
 * Puts together the text of the pilot statements from a column list. Numbered marks tie each value
 * to its column by position in that list, so the caller has to bind values in the same order as
 * the columns it passed.
 */
#include "SqlListener/ScoreDatabase.h"

// Both databases take the same statements and differ only in how a parameter is written
// ("?2" or "$2"), so the text is built once here.
namespace {
std::string Param(char mark, size_t number) {
    return mark + std::to_string(number);
}
}  // namespace

std::string StatColumnDefinitions() {
    std::string text;
    for (int i = 0; i < kStatColumnRows; ++i)
        text += (i ? ", " : "") + std::string(kStatColumns[i].name) + " INTEGER NOT NULL DEFAULT 0";
    return text;
}

std::string SelectPilotSql(const std::vector<const sStatColumn*>& columns, char mark) {
    std::string sql = "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + std::string(columns[i]->name);
    return sql + " FROM PILOTLIST WHERE PILOT = " + Param(mark, 1);
}

// An existing pilot makes the statement succeed with no row changed, so the caller tells the two
// outcomes apart by the change count.
std::string InsertPilotSql(const std::vector<const sStatColumn*>& columns, char mark) {
    std::string sql = "INSERT INTO PILOTLIST (PILOT, PASSWORD";
    for (const sStatColumn* column : columns) sql += std::string(", ") + column->name;
    sql += ") VALUES (" + Param(mark, 1) + ", NULL";
    for (size_t i = 0; i < columns.size(); ++i) sql += ", " + Param(mark, i + 2);
    return sql + ") ON CONFLICT (PILOT) DO NOTHING";
}

// The marks stand out of numeric order: columns A and B with '$' give "SET A = $2, B = $3 WHERE
// PILOT = $1".
std::string UpdatePilotSql(const std::vector<const sStatColumn*>& columns, char mark) {
    std::string sql = "UPDATE PILOTLIST SET ";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + std::string(columns[i]->name) + " = " + Param(mark, i + 2);
    return sql + " WHERE PILOT = " + Param(mark, 1);
}
