/*
 * Checks that the statement parser reads back what the server's own builders write and refuses
 * anything outside three fixed shapes of SELECT, INSERT and UPDATE. Statements go in as bytes that
 * include a closing zero, and come out as a kind, a pilot name, a list of columns and, for the two
 * writing kinds, one value for each column. The Parse helper adds the closing zero for most cases,
 * while the terminator test also calls ParseStatement directly to control where the zeros stand.
 */
#include "SqlListener/StatementParser.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "ScoreWire/ScoreStatements.h"

namespace {
std::optional<sParsedStatement> Parse(const std::string& text) {
    // The view takes in the zero that c_str() guarantees after the text, so a text of 44
    // characters is passed as 45 bytes. An empty text still arrives as one byte, the terminator
    // alone.
    return ParseStatement(std::string_view(text.c_str(), text.size() + 1));
}
}  // namespace

TEST(StatementParser, ReadsWhatMatchServerSends) {
    std::array<int32_t, kCareerValues> career{};
    // Each entry gets a number of its own, from -20 upward, so a value that lands in the wrong
    // column shows up, and negative numbers are covered as well.
    for (int i = 0; i < kCareerValues; ++i) career[size_t(i)] = i - 20;
    std::string select, insert, update;
    ASSERT_TRUE(BuildSelectStatement("O'Hara", &select));
    ASSERT_TRUE(BuildInsertStatement("O'Hara", career, &insert));
    ASSERT_TRUE(BuildUpdateStatement("O'Hara", career, &update));
    const struct {
        const std::string* text;
        eStatementKind kind;
    } kCases[] = {{&select, eStatementKind::kSelect},
                  {&insert, eStatementKind::kInsert},
                  {&update, eStatementKind::kUpdate}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(*c.text);
        auto parsed = Parse(*c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->kind, c.kind);
        // The name holds a quote, so it has to survive being quoted by the builder and unquoted by
        // the parser.
        EXPECT_EQ(parsed->pilot, "O'Hara");
        ASSERT_EQ(parsed->columns.size(), size_t(kExchangedStatColumns));
        EXPECT_STREQ(parsed->columns[40]->name, "BRONZESTAR");
        // A SELECT names columns without giving them values, so the comparison below applies to
        // the other two kinds.
        if (c.kind == eStatementKind::kSelect) {
            EXPECT_TRUE(parsed->values.empty());
            continue;
        }
        ASSERT_EQ(parsed->values.size(), parsed->columns.size());
        // The statement's column order need not be the career's order, so the column's own index
        // finds the expected number: a column with index 3 must carry 3 - 20 = -17.
        for (size_t i = 0; i < parsed->columns.size(); ++i)
            EXPECT_EQ(parsed->values[i], career[size_t(parsed->columns[i]->index)]);
    }
}

// The cases come in near pairs that mark the limits: RANK = 2147483647 is accepted and 2147483648
// refused, as the value must fit a signed 32-bit integer. An INSERT naming RANK needs exactly one
// number after the password, so none and two are both refused.
TEST(StatementParser, AcceptsOnlyTheThreeShapes) {
    const struct {
        const char* text;
        bool ok;
    } kCases[] = {
        // Accepted: other spacing and case, the server's built-in password literal, few columns,
        // limits.
        {"SELECT AIRKILLS FROM PILOTLIST WHERE PILOT = 'a'", true},
        {"select airkills,deaths from pilotlist where pilot='a'", true},
        {"SELECT MEDAL1, STAT_SLOT20 FROM PILOTLIST WHERE PILOT = 'a'", true},
        {"INSERT INTO PILOTLIST (ID, PILOT, PASSWORD, RANK) SELECT SEQ_PILOTLIST.nextval, 'a', "
         "'gannetry', 3 FROM DUAL",
         true},
        {"INSERT INTO PILOTLIST (ID, PILOT, PASSWORD) SELECT SEQ_PILOTLIST.nextval, 'a', NULL "
         "FROM DUAL",
         true},
        {"UPDATE PILOTLIST SET RANK = -2147483648, ACE = 2147483647 WHERE PILOT = 'a'", true},
        {"UPDATE PILOTLIST SET RANK = 1 WHERE PILOT = 'it''s'", true},

        // Injection attempts and other statements.
        {"SELECT AIRKILLS FROM PILOTLIST WHERE PILOT = 'x' OR '1'='1'", false},
        {"SELECT AIRKILLS FROM PILOTLIST WHERE PILOT = 'a';DROP TABLE PILOTLIST;--'", false},
        {"SELECT AIRKILLS FROM PILOTLIST WHERE PILOT = 'a'; DROP TABLE PILOTLIST", false},
        {"SELECT AIRKILLS FROM PILOTLIST WHERE PILOT = 'a' --", false},
        {"SELECT * FROM PILOTLIST WHERE PILOT = 'a'", false},
        {"SELECT PASSWORD FROM PILOTLIST WHERE PILOT = 'a'", false},
        {"SELECT AIRKILLS FROM sqlite_master WHERE PILOT = 'a'", false},
        {"SELECT AIRKILLS FROM PILOTLIST WHERE ID = 1", false},
        {"SELECT AIRKILLS FROM PILOTLIST", false},
        {"UPDATE PILOTLIST SET RANK = 1", false},
        {"UPDATE PILOTLIST SET RANK = 1 WHERE PILOT = 'a' OR 1 = 1", false},
        {"UPDATE PILOTLIST SET RANK = RANK + 1 WHERE PILOT = 'a'", false},
        {"UPDATE PILOTLIST SET PASSWORD = 'x' WHERE PILOT = 'a'", false},
        {"UPDATE PILOTLIST SET PILOT = 'b' WHERE PILOT = 'a'", false},
        {"UPDATE PILOTLIST SET RANK = 1, RANK = 2 WHERE PILOT = 'a'", false},
        {"UPDATE PILOTLIST SET RANK = 2147483648 WHERE PILOT = 'a'", false},
        {"UPDATE PILOTLIST SET RANK = 0x10 WHERE PILOT = 'a'", false},
        {"UPDATE PILOTLIST SET RANK = 1.5 WHERE PILOT = 'a'", false},
        {"UPDATE PILOTLIST SET RANK = '1' WHERE PILOT = 'a'", false},
        {"INSERT INTO PILOTLIST (ID, PILOT, PASSWORD, RANK) SELECT SEQ_PILOTLIST.nextval, 'a', "
         "NULL FROM DUAL",
         false},
        {"INSERT INTO PILOTLIST (ID, PILOT, PASSWORD, RANK) SELECT SEQ_PILOTLIST.nextval, 'a', "
         "NULL, 1, 2 FROM DUAL",
         false},
        {"INSERT INTO PILOTLIST (ID, PILOT, PASSWORD, RANK) SELECT SEQ_PILOTLIST.nextval, 'a', "
         "NULL, (SELECT 1) FROM DUAL",
         false},
        {"INSERT INTO PILOTLIST (ID, PILOT, PASSWORD, RANK) SELECT SEQ_PILOTLIST.nextval, 'a', "
         "NULL, 1 FROM PILOTLIST",
         false},
        {"DELETE FROM PILOTLIST WHERE PILOT = 'a'", false},
        {"DROP TABLE PILOTLIST", false},
        {"PRAGMA writable_schema = 1", false},

        // Malformed names and texts.
        {"SELECT RANK FROM PILOTLIST WHERE PILOT = ''", false},
        {"SELECT RANK FROM PILOTLIST WHERE PILOT = 'a", false},
        {"SELECT RANK FROM PILOTLIST WHERE PILOT = 'a\nb'", false},
        {"SELECT RANK FROM PILOTLIST WHERE PILOT = 'a\x7F'", false},
        {"SELECT RANK FROM PILOTLIST WHERE PILOT = 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'", false},
        {"SELECT RANK FROM PILOTLIST WHERE PILOT = \"a\"", false},
        {"SELECT RANK FROM PILOTLIST WHERE PILOT = 'a' 'b'", false},
        {"", false},
    };
    for (const auto& c : kCases) {
        // Names the failing text in the report, since the loop goes on after a mismatch.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.text).has_value(), c.ok);
    }
}

TEST(StatementParser, TerminatorMustBeTheOnlyZero) {
    std::string text = "SELECT RANK FROM PILOTLIST WHERE PILOT = 'a'";
    EXPECT_FALSE(ParseStatement(text));  // no terminator
    EXPECT_TRUE(ParseStatement(std::string_view(text.c_str(), text.size() + 1)));
    // The zeros are appended as characters because a string literal converted to std::string would
    // stop at the first one. This text does end in a zero, so it is the earlier one that must get
    // it refused.
    std::string twice = text + '\0' + "; DROP TABLE PILOTLIST" + '\0';
    EXPECT_FALSE(ParseStatement(twice));
    // Here the extra zero lies inside the quoted name, where it must not pass as a character of
    // the name.
    std::string inside = "SELECT RANK FROM PILOTLIST WHERE PILOT = 'a" + std::string(1, '\0') + "'";
    inside += '\0';
    EXPECT_FALSE(ParseStatement(inside));
}

TEST(StatementParser, EightBitNamesAndDoubledQuotesComeBackAsBytes) {
    // The byte E4 followed by "g" is not valid UTF-8, so the name has to be handled as plain
    // bytes. Being above 7F it is accepted, unlike the control characters refused above, and the
    // doubled quote comes back as one.
    auto parsed = Parse("SELECT RANK FROM PILOTLIST WHERE PILOT = 'J\xE4ger''s'");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->pilot, "J\xE4ger's");
}
