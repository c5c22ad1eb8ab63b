/*
 * Holds the one table that ties database column names to places in the career table, and offers
 * two views of it. ExchangedStatColumns() gives the rows that have an index, gathered once and
 * then shared by all callers; FindStatColumn() searches all the named rows.
 */
#include "ScoreWire/StatColumns.h"

#include <array>

// Row order is what statements and answers follow, and it differs from index order: SILVERSTAR
// (48) comes straight after RANK (36), and BRONZESTAR (47) after COMBATREADINESS (50). Moving a
// row therefore changes which answer field fills which value.
const sStatColumn kStatColumns[kStatColumnRows + 1] = {
    {"AIRKILLS", "%d", 0},
    {"SCOREDAIRKILLS", "%d", 1},
    {"GROUNDKILLS", "%d", 2},
    {"BUILDINGKILLS", "%d", 3},
    {"NAVALKILLS", "%d", 4},
    {"FRIENDLYKILLS", "%d", 5},
    {"BULLETSHOTS", "%d", 6},
    {"BOMBSHOTS", "%d", 7},
    {"TORPEDOSHOTS", "%d", 8},
    {"ROCKETSHOTS", "%d", 9},
    {"BULLETHITS", "%d", 10},
    {"BOMBHITS", "%d", 11},
    {"TORPEDOHITS", "%d", 12},
    {"ROCKETHITS", "%d", 13},
    {"OVERALL", "%d", 14},
    {"FRIENDLYPOINTS", "%d", 15},
    {"HONORPOINTS", "%d", 16},
    {"LEADERSHIPPOINTS", "%d", 17},
    {"MISSIONSCOMPLETED", "%d", 18},
    {"MISSIONSREFUSED", "%d", 19},
    {"DEATHS", "%d", 20},
    {"CRASHES", "%d", 21},
    {"BAILOUTS", "%d", 22},
    {"AVIATORWINGS", "%d", 23},
    {"BATTLEOFKURSK", "%d", 24},
    {"BATTLEOFMIDWAY", "%d", 25},
    {"BATTLEOFBRITTAIN", "%d", 26},
    {"FLYINGCROSS", "%d", 27},
    {"ACE", "%d", 28},
    {"MARKSMANSHIP", "%d", 29},
    {"AIRMEDAL", "%d", 30},
    {"TRAINER", "%d", 31},
    {"LEADERSHIP", "%d", 32},
    {"BETATESTER", "%d", 33},
    {"MEDALOFHONOR", "%d", 34},
    {"DEVELOPMENT", "%d", 35},
    {"RANK", "%d", 36},
    {"SILVERSTAR", "%d", 48},
    {"DISTINGUISHED", "%d", 49},
    {"COMBATREADINESS", "%d", 50},
    {"BRONZESTAR", "%d", 47},
    {"MEDAL1", "%d", -1},
    {"MEDAL2", "%d", -1},
    {"MEDAL3", "%d", -1},
    {"MEDAL4", "%d", -1},
    {"MEDAL5", "%d", -1},
    {"MEDAL6", "%d", -1},
    {"MEDAL7", "%d", -1},
    {"MEDAL8", "%d", -1},
    {"MEDAL9", "%d", -1},
    {"MEDAL10", "%d", -1},
    {"STAT_SLOT1", "%d", 37},
    {"STAT_SLOT2", "%d", 38},
    {"STAT_SLOT3", "%d", 39},
    {"STAT_SLOT4", "%d", 40},
    {"STAT_SLOT5", "%d", 41},
    {"STAT_SLOT6", "%d", 42},
    {"STAT_SLOT7", "%d", 43},
    {"STAT_SLOT8", "%d", 44},
    {"STAT_SLOT9", "%d", 45},
    {"STAT_SLOT10", "%d", 46},
    {"STAT_SLOT11", "%d", -1},
    {"STAT_SLOT12", "%d", -1},
    {"STAT_SLOT13", "%d", -1},
    {"STAT_SLOT14", "%d", -1},
    {"STAT_SLOT15", "%d", -1},
    {"STAT_SLOT16", "%d", -1},
    {"STAT_SLOT17", "%d", -1},
    {"STAT_SLOT18", "%d", -1},
    {"STAT_SLOT19", "%d", -1},
    {"STAT_SLOT20", "%d", -1},
    {nullptr, nullptr, -1},
};

namespace {
// Gathers pointers to the exchanged rows: 41 before the MEDAL rows and 10 among the STAT_SLOT rows
// make the 51 of kExchangedStatColumns. The two must change together: the bound drops rows beyond
// the count, and a missing row would leave a null pointer that callers dereference.
struct sExchanged {
    std::array<const sStatColumn*, kExchangedStatColumns> rows{};
    sExchanged() {
        size_t n = 0;
        for (int i = 0; i < kStatColumnRows; ++i)
            if (kStatColumns[i].index >= 0 && n < rows.size()) rows[n++] = &kStatColumns[i];
    }
};
}  // namespace

std::span<const sStatColumn* const, kExchangedStatColumns> ExchangedStatColumns() {
    // Built at the first call and kept for the program's life, so the returned span stays valid.
    static const sExchanged exchanged;
    return exchanged.rows;
}

// Stops before the closing row, whose null name cannot be compared. A row that is not exchanged is
// found too: "MEDAL1" gives one with index -1, so test the index before using it.
const sStatColumn* FindStatColumn(std::string_view name) {
    for (int i = 0; i < kStatColumnRows; ++i)
        if (name == kStatColumns[i].name) return &kStatColumns[i];
    return nullptr;
}
