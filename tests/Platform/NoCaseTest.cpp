/*
 * Checks comparison, equality, prefixes and sorting that ignore the case of ASCII letters, with
 * exact comparison results of -1, 0 and 1.
 */
#include "Platform/NoCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(NoCaseTest, OnlyAsciiLettersFoldAndLengthsCount) {
    struct sCase {
        const char* a;
        const char* b;
        int order;
    };
    const sCase cases[] = {
        {"Zelt.OCC", "zELT.occ", 0},
        {"", "", 0},
        {"ab", "abc", -1},     // a proper prefix sorts first
        {"[", "a", -1},        // '[' lies between 'Z' and 'a': letters fold before comparing
        {"\xC4", "\xE4", -1},  // bytes past ASCII match only themselves, unsigned order
        {"GUN1", "gun2", -1},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(nocase_compare(c.a, c.b), c.order);
        // Swapping the arguments must flip the sign, or a sort built on the comparison would have
        // no consistent order.
        EXPECT_EQ(nocase_compare(c.b, c.a), -c.order);
        EXPECT_EQ(nocase_equal(c.a, c.b), c.order == 0);
    }
}

TEST(NoCaseTest, PrefixesNeedTheWholePrefix) {
    EXPECT_TRUE(nocase_starts("network:DIRECT", "NETWORK"));
    EXPECT_TRUE(nocase_starts("anything", ""));
    EXPECT_FALSE(nocase_starts("NET", "NETWORK"));
    EXPECT_FALSE(nocase_starts("", "N"));
}

TEST(NoCaseTest, OrderIsTotalWhenNamesDifferOnlyInCase) {
    std::vector<std::string> names = {"b.dll", "A.dll", "a.dll", "B.DLL", "c"};
    std::sort(names.begin(), names.end(), nocase_less);
    // Names equal but for case are ordered by their bytes, 'A' (65) before 'a' (97). Left as ties,
    // std::sort could put them in either order.
    EXPECT_EQ(names, (std::vector<std::string>{"A.dll", "a.dll", "B.DLL", "b.dll", "c"}));
}
