/*
 * Checks the helpers that turn a line of a data file into upper-case text, bounded words, numbers
 * and world units. Tables of input and expected output pin the edges: control and high bytes,
 * words that are too long or too many, values out of range, and NaN. The tests share no state and
 * can run in any order.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Include/DataFileLines.h"

TEST(DataFileLines, NormalisingEndsAtTheFirstSignedByteBelowTwenty) {
    const struct {
        // A literal is split after a hex escape where a hex digit follows, since "\x13B" would
        // otherwise be read as one longer escape.
        std::string in, out;
    } kCases[] = {
        {"name: x\r\n", "NAME: X"},
        {"A\x13"
         "B",
         "A"},  // 19 ends the line
        {"A\x14"
         "b",
         "A\x14"
         "B"},  // 20 does not
        {"ab\x80"
         "cd",
         "AB"},
        {"ok\xFF", "OK"},
        {"", ""},
    };
    // Bytes compare as signed, so 0x80 (-128) and 0xFF (-1) are below 20 and end the line as CR
    // does.
    for (const auto& c : kCases) {
        std::string line = c.in;
        // The line is changed in place, so a writable copy is passed and compared up to its new
        // terminator.
        DataLineNormalise(line.data());
        EXPECT_STREQ(line.c_str(), c.out.c_str());
    }
}

// Words are cut, never overrun, and a cut word does not spill into the next one.
TEST(DataFileLines, WordsAreBounded) {
    // The words are A, the L's, B, then W0 at index 3, so W20 sits at index 23, the last of the 24
    // kept.
    std::string text = "A " + std::string(100, 'L') + "\tB";
    for (int i = 0; i < 40; ++i) text += " W" + std::to_string(i);
    cDataWords words(text.c_str());
    EXPECT_EQ(words.Count(), kDataMaxWords);
    EXPECT_STREQ(words[0], "A");
    EXPECT_EQ(std::string(words[1]), std::string(kDataWordChars, 'L'));
    EXPECT_STREQ(words[2], "B");
    EXPECT_STREQ(words[kDataMaxWords - 1], "W20");
    EXPECT_STREQ(words[kDataMaxWords], "");
    EXPECT_STREQ(words[-1], "");
    EXPECT_EQ(cDataWords("   ").Count(), 0);
    EXPECT_EQ(cDataWords(nullptr).Count(), 0);
}

TEST(DataFileLines, NumbersAsTheCLibraryReadsThem) {
    // The whole reading stops at the first character that cannot belong to an integer, so 2.5e2
    // gives 2 and 1e-400 gives 1, while the other reading takes the exponent.
    const struct {
        const char* text;
        int32_t whole;
        double number;
    } kCases[] = {
        {"  42xyz", 42, 42.0},
        {"-7.9", -7, -7.9},
        {"+3", 3, 3.0},
        {"2.5e2", 2, 250.0},
        {".5", 0, 0.5},
        {"x1", 0, 0.0},
        {"+-1", 0, 0.0},
        {"", 0, 0.0},
        {"99999999999", INT32_MAX, 99999999999.0},
        {"-99999999999", INT32_MIN, -99999999999.0},
        {"1e-400", 1, 0.0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DataWhole(c.text), c.whole);
        EXPECT_DOUBLE_EQ(DataNumber(c.text), c.number);
    }
    EXPECT_EQ(DataNumber("1e999"), std::numeric_limits<double>::infinity());
}

TEST(DataFileLines, UnitsRoundHalfUpThenCutAndHoldTheRange) {
    // -1.5 m is -1536 units; adding 0.5 gives -1535.5, and cutting toward zero leaves -1535.
    EXPECT_EQ(DataMetresToWu(-1.5), -1535);
    EXPECT_EQ(DataMetresToWu(-1.0), -1023);
    EXPECT_EQ(DataMetresToWu(1.9), 1946);
    // 90 degrees at 182 units each make 16380, not 16384.
    EXPECT_EQ(DataDegreesToAu(90), 16380);
    EXPECT_EQ(DataMetresToWu(1e12), INT32_MAX);
    EXPECT_EQ(DataMetresToWu(-1e12), INT32_MIN);
    EXPECT_EQ(DataMetresToWu(std::nan("")), 0);
}
