/*
 * Checks the text form of a pilot record in both directions: by exact strings, by a round trip and
 * by a table of damaged inputs. Records start zeroed, get a few fields set and pass through
 * WriteScoreString or ReadScoreString. Reading fills a record the caller owns, so the table
 * presets two fields to tell a value that was read from one left alone.
 */
#include "MatchServer/Scores/ScoreString.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {
sPilotRecord Blank() {
    sPilotRecord record;
    std::memset(&record, 0, sizeof record);
    return record;
}
}  // namespace

TEST(ScoreString, WrittenForms) {
    sPilotRecord record = Blank();
    record.byteC = 0xAB;
    record.valueD = 1;
    record.valueE = 0xDEADBEEF;
    record.valueF = 0x10;
    record.stats[0][3] = 9;  // other tables are not carried
    record.stats[2][3] = 9;
    EXPECT_EQ(WriteScoreString(record), "Vv00GgAB00000001DEADBEEF00000010--");

    // A pair is a two-digit index and an eight-digit value in hex: index 5 with -1 gives
    // 05FFFFFFFF, index 63 with 0x1234 gives 3F00001234. Zero entries are left out, and with none
    // to write the whole Ss piece is missing, as above.
    record.stats[1][5] = -1;
    record.stats[1][63] = 0x1234;
    EXPECT_EQ(WriteScoreString(record),
              "Vv00GgAB00000001DEADBEEF00000010Ss05FFFFFFFF3F00001234##--");
}

TEST(ScoreString, RoundTrip) {
    sPilotRecord record = Blank();
    record.byteC = 7;
    record.valueD = 0x80000000u;
    record.valueE = 42;
    record.valueF = 0xFFFFFFFFu;
    // Every third entry is zero and so absent from the text; it matches afterwards only because
    // read starts zeroed.
    for (int i = 0; i < kPilotStatEntries; ++i) record.stats[1][i] = i % 3 ? i * -1000 : 0;
    sPilotRecord read = Blank();
    sScoreStringRead result = ReadScoreString(WriteScoreString(record), &read);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(std::memcmp(&read, &record, sizeof record), 0);
}

TEST(ScoreString, ReadingStopsAtWhatItCannotRead) {
    const struct {
        const char* why;
        std::string text;
        bool complete;
        // Offset of the tag whose piece failed, not of the bad character: Xx comes after 14 good
        // characters, while the bad ZZ reports its Gg at 4.
        size_t badTagAt;
        int32_t career5;  // the value at index 5 afterwards (starts as 77)
        // The general piece is taken whole or not at all: GgAB0000 leaves the 1 although AB was
        // readable. Pairs are stored one by one, so those before a cut stay.
        uint8_t byteC;    // starts as 1
    } kCases[] = {
        {"lower-case digits", "Vv00Ggab000000000000000000000000Ss05ffffffff##--", true, 0, -1,
         0xAB},
        {"no end mark", "Vv00Ss0500000002##", true, 0, 2, 1},
        {"unknown tag keeps what came before", "Ss0500000003##Xx--", false, 14, 3, 1},
        {"index 64 and more skipped", "Ss4000000009FF00000009##--", true, 0, 77, 1},
        {"value cut short", "Ss0500000004060000", false, 0, 4, 1},
        {"general piece cut short", "GgAB0000", false, 0, 77, 1},
        {"non-hex digit", "Vv00GgZZ000000000000000000000000--", false, 4, 77, 1},
        {"odd tail", "Vv00-", true, 0, 77, 1},
        {"pairs never closed", "Ss05000000050600000006", false, 0, 5, 1},
        {"empty", "", true, 0, 77, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sPilotRecord record = Blank();
        record.stats[1][5] = 77;
        record.byteC = 1;
        sScoreStringRead result = ReadScoreString(c.text, &record);
        EXPECT_EQ(result.complete, c.complete);
        if (!c.complete) {
            EXPECT_EQ(result.badTagAt, c.badTagAt);
        }
        EXPECT_EQ(int32_t(record.stats[1][5]), c.career5);  // a copy: the record is packed
        EXPECT_EQ(record.byteC, c.byteC);
    }
}
