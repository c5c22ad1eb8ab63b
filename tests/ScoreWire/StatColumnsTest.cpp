/*
 * Checks the table of score columns, the subset of it that is exchanged, and the lookup by name.
 * The exchanged entries point into the table itself, so their order and career indexes can be
 * checked against its rows.
 */
#include "ScoreWire/StatColumns.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

TEST(StatColumns, TableShapeAndExchangedOrder) {
    EXPECT_EQ(kStatColumns[kStatColumnRows].name, nullptr);
    for (int i = 0; i < kStatColumnRows; ++i) {
        ASSERT_NE(kStatColumns[i].name, nullptr) << i;
        EXPECT_STREQ(kStatColumns[i].format, "%d");
    }
    EXPECT_STREQ(kStatColumns[0].name, "AIRKILLS");
    EXPECT_STREQ(kStatColumns[70].name, "STAT_SLOT20");

    auto exchanged = ExchangedStatColumns();
    // Rows 0-40 and 51-60, in row order; every career index 0-50 exactly once.
    std::set<int> indexes;
    for (int i = 0; i < kExchangedStatColumns; ++i) {
        // Pointer subtraction gives the table row; rows 41-50 are skipped, so entry 41 is row 51.
        int row = int(exchanged[size_t(i)] - kStatColumns);
        EXPECT_EQ(row, i < 41 ? i : i + 10);
        indexes.insert(exchanged[size_t(i)]->index);
    }
    // With 51 entries, 51 distinct values from 0 to 50 leave no gap or repeat.
    EXPECT_EQ(indexes.size(), 51u);
    EXPECT_EQ(*indexes.begin(), 0);
    EXPECT_EQ(*indexes.rbegin(), 50);
    EXPECT_STREQ(exchanged[40]->name, "BRONZESTAR");
    EXPECT_EQ(exchanged[40]->index, 47);
    EXPECT_STREQ(exchanged[39]->name, "COMBATREADINESS");
    EXPECT_EQ(exchanged[39]->index, 50);
    EXPECT_STREQ(exchanged[41]->name, "STAT_SLOT1");
    EXPECT_EQ(exchanged[41]->index, 37);
}

// Lookup covers the whole table, including columns not exchanged such as STAT_SLOT20, but case, a
// trailing space or added text makes it fail.
TEST(StatColumns, WhitelistIsExactNames) {
    const struct {
        const char* name;
        bool found;
    } kCases[] = {{"AIRKILLS", true},  {"MEDAL10", true},     {"STAT_SLOT20", true},
                  {"airkills", false}, {"AIRKILLS ", false},  {"PILOT", false},
                  {"", false},         {"MEDAL1; --", false}, {"ID", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindStatColumn(c.name) != nullptr, c.found);
    }
}
