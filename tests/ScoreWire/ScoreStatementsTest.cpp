/*
 * Checks the SQL text exchanged for a pilot's scores and the tilde-separated answer that comes
 * back. The statement tests compare built text with a column list written by hand, so a change in
 * column order or quoting shows as a text difference. The parsing tests fill a career array with a
 * marker value first, which makes entries the parser left alone visible. The last test feeds a
 * formatted answer back through the parser, tying both ends of the answer format together.
 */
#include "ScoreWire/ScoreStatements.h"

#include <array>
#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace {

// The 51 exchanged columns written out by hand, in the order every statement lists them.
const char kColumns[] =
    "AIRKILLS, SCOREDAIRKILLS, GROUNDKILLS, BUILDINGKILLS, NAVALKILLS, FRIENDLYKILLS, "
    "BULLETSHOTS, BOMBSHOTS, TORPEDOSHOTS, ROCKETSHOTS, BULLETHITS, BOMBHITS, TORPEDOHITS, "
    "ROCKETHITS, OVERALL, FRIENDLYPOINTS, HONORPOINTS, LEADERSHIPPOINTS, MISSIONSCOMPLETED, "
    "MISSIONSREFUSED, DEATHS, CRASHES, BAILOUTS, AVIATORWINGS, BATTLEOFKURSK, BATTLEOFMIDWAY, "
    "BATTLEOFBRITTAIN, FLYINGCROSS, ACE, MARKSMANSHIP, AIRMEDAL, TRAINER, LEADERSHIP, "
    "BETATESTER, MEDALOFHONOR, DEVELOPMENT, RANK, SILVERSTAR, DISTINGUISHED, COMBATREADINESS, "
    "BRONZESTAR, STAT_SLOT1, STAT_SLOT2, STAT_SLOT3, STAT_SLOT4, STAT_SLOT5, STAT_SLOT6, "
    "STAT_SLOT7, STAT_SLOT8, STAT_SLOT9, STAT_SLOT10";

// Gives every entry the same value, so a test can tell an entry that was written from one that was
// left as it was.
std::array<int32_t, kCareerValues> Career(int32_t fill) {
    std::array<int32_t, kCareerValues> career;
    career.fill(fill);
    return career;
}

}  // namespace

TEST(ScoreStatements, SelectIsExact) {
    std::string text;
    ASSERT_TRUE(BuildSelectStatement("Red Baron", &text));
    EXPECT_EQ(text,
              std::string("SELECT ") + kColumns + " FROM PILOTLIST WHERE PILOT = 'Red Baron'");
}

// A column's value is found by its career index, not by its place in the list: BRONZESTAR is the
// 41st column but reads career[47], and the last column reads career[46].
TEST(ScoreStatements, InsertAndUpdateCarryCareerValuesByIndex) {
    auto career = Career(0);
    career[0] = 5;      // AIRKILLS, first
    career[47] = -1;    // BRONZESTAR, 41st
    career[46] = 1234;  // STAT_SLOT10, last
    career[51] = 99;    // never exchanged

    std::string insert;
    ASSERT_TRUE(BuildInsertStatement("Ace", career, &insert));
    std::string values = "5";
    // Here i is the zero-based column position, so 40 is the 41st column and 50 the last.
    for (int i = 1; i < 51; ++i) values += i == 40 ? ", -1" : i == 50 ? ", 1234" : ", 0";
    EXPECT_EQ(insert, std::string("INSERT INTO PILOTLIST (ID, PILOT, PASSWORD, ") + kColumns +
                          ") SELECT SEQ_PILOTLIST.nextval, 'Ace', NULL, " + values + " FROM DUAL");
    // No column name or other value holds "99", so finding it would mean career[51] had reached
    // the statement.
    EXPECT_EQ(insert.find("99"), std::string::npos);

    std::string update;
    ASSERT_TRUE(BuildUpdateStatement("Ace", career, &update));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(update.rfind("UPDATE PILOTLIST SET AIRKILLS = 5, SCOREDAIRKILLS = 0, ", 0), 0u);
    EXPECT_NE(update.find(", BRONZESTAR = -1, STAT_SLOT1 = 0, "), std::string::npos);
    EXPECT_TRUE(update.ends_with(", STAT_SLOT10 = 1234 WHERE PILOT = 'Ace'")) << update;
}

// Each quote inside a name is doubled and the whole is put in quotes, so O'Hara becomes 'O''Hara'.
// Empty names, names over 31 characters and names with a control character or 0x7F are refused. An
// accepted literal holds at least its two quotes, so an empty literal can stand for refusal.
TEST(ScoreStatements, NamesAreQuotedOrRefused) {
    const struct {
        std::string name;
        std::string literal;  // empty: refused
    } kCases[] = {
        {"O'Hara", "'O''Hara'"},
        {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
        {"a';DROP TABLE PILOTLIST;--", "'a'';DROP TABLE PILOTLIST;--'"},
        {"''", "''''''"},
        {"J\xE4ger", "'J\xE4ger'"},  // 8-bit names stay as they are
        {std::string(31, 'n'), "'" + std::string(31, 'n') + "'"},
        {"", ""},
        {std::string("nul\0name", 8), ""},
        {"line\nbreak", ""},
        {"tab\there", ""},
        {"del\x7F", ""},
        {std::string(32, 'n'), ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string select;
        bool ok = BuildSelectStatement(c.name, &select);
        ASSERT_EQ(ok, !c.literal.empty());
        EXPECT_EQ(IsStorablePilotName(c.name), ok);
        if (!ok) {
            // A refused name must leave no partial statement behind.
            EXPECT_TRUE(select.empty());
            continue;
        }
        EXPECT_TRUE(select.ends_with("WHERE PILOT = " + c.literal)) << select;
    }
}

// Uses the worst case for both parts that vary in length: the 51 values alone take 51 * 11 = 561
// characters. The strict comparison keeps at least one character of the buffer spare.
TEST(ScoreStatements, LongestStatementsFitTheBuffer) {
    // 31 quotes double to 62 characters; the widest value has 11.
    std::string name(31, '\'');
    auto career = Career(INT32_MIN);
    std::string text;
    ASSERT_TRUE(BuildInsertStatement(name, career, &text));
    EXPECT_LT(text.size(), kStatementBufferChars);
    ASSERT_TRUE(BuildUpdateStatement(name, career, &text));
    EXPECT_LT(text.size(), kStatementBufferChars);
}

// The match is on the first six letters in either case; what follows them does not matter, but a
// shorter name or one with the word further in does not match.
TEST(ScoreStatements, NonScoringPilots) {
    const struct {
        const char* name;
        bool nonScoring;
    } kCases[] = {{"dogtag", true},   {"DOGTAG1", true}, {"DogTag Smith", true},
                  {"xdogtag", false}, {"dogta", false},  {"dog tag", false},
                  {"", false},        {"Baron", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsNonScoringPilot(c.name), c.nonScoring);
    }
}

// An empty field between tildes stores 0, while an empty one just before the row end or the end of
// the text stores nothing. In the 31-character case the field is cut to thirty zeros and a 1,
// giving 1, yet the next field is still found at its tilde and gives 4.
TEST(ScoreStatements, AnswerParsing) {
    // Career index of the first columns: AIRKILLS 0, SCOREDAIRKILLS 1, GROUNDKILLS 2,
    // BUILDINGKILLS 3.
    const struct {
        const char* why;
        std::string answer;
        std::array<int32_t, 4> expect;  // indexes 0-3; the rest stays 77 unless noted
    } kCases[] = {
        {"empty field gives 0", "~5~~7", {5, 0, 7, 77}},
        {"no leading tilde", "5~6", {5, 6, 77, 77}},
        {"row end after three",
         "1~2~3\x7F"
         "4~5",
         {1, 2, 3, 77}},
        {"empty field before row end stops",
         "1~\x7F"
         "4",
         {1, 77, 77, 77}},
        {"zero inside ends the text", std::string("1~2\0~3", 6), {1, 2, 77, 77}},
        {"no digits reads 0", "~abc~-12x~ +8", {0, -12, 8, 77}},
        {"too large held to the range",
         "~99999999999~-99999999999",
         {INT32_MAX, INT32_MIN, 77, 77}},
        {"only the first 31 characters count", "~" + std::string(30, '0') + "12~4", {1, 4, 77, 77}},
        {"nothing", "", {77, 77, 77, 77}},
        {"a lone tilde", "~", {77, 77, 77, 77}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        auto career = Career(77);
        ParseScoresAnswer(c.answer.data(), c.answer.size(), career);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(career[size_t(i)], c.expect[size_t(i)]) << i;
        // Fields that the answer does not carry must keep their earlier value instead of being
        // cleared.
        for (int i = 4; i < kCareerValues; ++i) EXPECT_EQ(career[size_t(i)], 77) << i;
    }
}

TEST(ScoreStatements, AnswerParsingStopsAtTheGivenLength) {
    // No terminator inside the length: the reader must stop at the length, not at the zero.
    const char bytes[] = {'~', '4', '~', '9', '9', '~', '8'};
    auto career = Career(77);
    // The four bytes are "~4~9", so the second field reads 9 and not 99, and the 8 is never
    // reached.
    ParseScoresAnswer(bytes, 4, career);
    EXPECT_EQ(career[0], 4);
    EXPECT_EQ(career[1], 9);
    EXPECT_EQ(career[2], 77);
    ParseScoresAnswer(nullptr, 10, career);  // no answer leaves everything
    EXPECT_EQ(career[0], 4);
}

TEST(ScoreStatements, ListenerAnswerRoundTrip) {
    std::array<int32_t, kCareerValues> career;
    // Every entry gets a different value, so two swapped columns could not pass.
    for (int i = 0; i < kCareerValues; ++i) career[size_t(i)] = i * 1000 - 7;
    std::string answer = FormatScoresAnswer(career);
    EXPECT_EQ(answer.rfind("~-7~993~", 0), 0u);
    EXPECT_EQ(answer.back(), '\x7F');
    auto read = Career(0);
    // The extra one takes in the string's terminating zero.
    ParseScoresAnswer(answer.c_str(), answer.size() + 1, read);
    for (int i = 0; i < 51; ++i) EXPECT_EQ(read[size_t(i)], career[size_t(i)]) << i;
    // These entries were not zero in the source (career[51] is 50993), so zeros here show that
    // they were not sent.
    for (int i = 51; i < kCareerValues; ++i) EXPECT_EQ(read[size_t(i)], 0) << i;
}
