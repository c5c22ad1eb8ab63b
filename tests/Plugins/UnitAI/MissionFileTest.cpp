/*
 * Checks how mission script text turns into command codes with packed argument blocks. Text or a
 * file goes to the parser together with a command table, and the Collect callback appends each
 * command to a vector that is compared with expected blocks built by hand. Most of the rules sit
 * in one table of cases covering line ends, blanks, comments, number formats and over-long lines.
 * The remaining tests use a custom table and real files on disk, where an unreadable path must
 * give no commands.
 */
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/UnitAI/MissionFile.h"
#include "tests/Plugins/UnitAI/CommandBlocks.h"
#include "tests/support/TempDir.h"

namespace {

// The length is passed along with the pointer, so a NUL inside the text reaches the parser and
// doesn't cut the input short.
std::vector<sParsed> Parse(const std::string& text) {
    std::vector<sParsed> got;
    ParseMissionText(text.data(), text.size(), Collect, &got, kAICommandTable, kAICommandRows);
    return got;
}

std::vector<sParsed> ParseFile(const std::string& path) {
    std::vector<sParsed> got;
    ParseMissionFile(path.c_str(), Collect, &got, kAICommandTable, kAICommandRows);
    return got;
}

// A block laid out field by field, for expectations.
class cBlock {
  public:
    // Appends the value's raw bytes with no padding, so the argument's C++ type sets the field
    // width: Put(2000.0) adds 8 bytes and Put(int32_t(1)) adds 4. An integer literal without its
    // cast could lay out the wrong block.
    template <class T>
    cBlock& Put(T value) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        mBytes.insert(mBytes.end(), bytes, bytes + sizeof value);
        return *this;
    }
    // The field is filled with zeros and at most bytes - 1 characters are copied, so a terminator
    // is left at the end. The field size must be at least 1.
    cBlock& Text(const std::string& text, size_t bytes) {
        std::vector<uint8_t> field(bytes, 0);
        std::memcpy(field.data(), text.data(), std::min(text.size(), bytes - 1));
        mBytes.insert(mBytes.end(), field.begin(), field.end());
        return *this;
    }
    sParsed As(int32_t code) const { return {code, mBytes}; }

  private:
    std::vector<uint8_t> mBytes;
};

// Two doubles, 16 bytes. The default start of 0 matches what the parser stores for a missing
// second argument.
sParsed Wait(double seconds, double start = 0) {
    return cBlock().Put(seconds).Put(start).As(kAICodeWait);
}

sParsed Sound(const std::string& name) {
    return cBlock().Text(name, 256).As(kAICodePlaySound);
}

// A command without arguments is expected to have an empty block, not a block of zeros.
sParsed SearchAir() {
    return {14, {}};
}

// Pads with blanks so a text ends at an exact column. The text must not be longer than length,
// because the unsigned subtraction would wrap to a huge count.
std::string Padded(const std::string& text, size_t length) {
    return text + std::string(length - text.size(), ' ');
}

}  // namespace

TEST(MissionFile, LinesBecomeCommands) {
    // With the 13 characters of the keyword and its blank this makes a 213-character line, which
    // stays below the 255 at which lines are cut.
    const std::string longName(200, 'N');
    const struct {
        const char* why;
        // A std::string and not a char pointer, because one case holds a NUL and is built with its
        // explicit length of 20.
        std::string text;
        std::vector<sParsed> want;
    } kCases[] = {
        {"the waypoint example",
         "boatSTEER_TO_WAYPOINT 2000 0 8000 15 1\n",
         {cBlock().Put(2000.0).Put(0.0).Put(8000.0).Put(15.0).Put(int32_t(1)).As(0)}},
        {"the wait example", "aiWAIT 30", {Wait(30)}},
        {"CR LF line ends", "acSEARCH_AND_DESTROY_AIR\r\naiWAIT 30\r\n", {SearchAir(), Wait(30)}},
        {"lower case is not a keyword", "aiwait 5\nAIWAIT 5\n", {}},
        {"a tab joins words", "aiWAIT\t30\n", {}},
        {"a tab inside an argument word", "aiWAIT 7\t8\n", {Wait(7)}},
        {"comment", "//aiWAIT 30\n// aiWAIT 30\n", {}},
        {"a blank before // is no comment, and // is no keyword", " // aiWAIT 30\n", {}},
        {"a trailing // is a surplus word", "aiWAIT 3 // three", {Wait(3)}},
        {"missing arguments are zero", "aiWAIT\n", {Wait(0)}},
        {"surplus arguments are ignored", "aiWAIT 1 2 3 4\n", {Wait(1, 2)}},
        {"malformed numbers are zero", "aiWAIT abc 2x\n", {Wait(0, 2)}},
        {"exponent and sign", "aiWAIT 1.5e1 -2.5E-1\n", {Wait(15, -0.25)}},
        {"infinities and NaN are malformed", "aiWAIT inf nan\n", {Wait(0)}},
        {"runs of blanks", "   aiWAIT    4     5   \n\n\n", {Wait(4, 5)}},
        {"byte fields keep the low byte",
         "boatEVASIVE_MANUEVERS 300 1.25\n",
         {cBlock().Put(uint8_t(44)).Put(1.25).As(1)}},
        {"32-bit fields saturate",
         "acSTRAFE 99999999999 -99999999999\n",
         {cBlock().Put(int32_t(INT_MAX)).Put(int32_t(INT_MIN)).As(5)}},
        {"integers stop at the first non-digit",
         "acSTRAFE 12.9 +7\n",
         {cBlock().Put(int32_t(12)).Put(int32_t(7)).As(5)}},
        {"sound with a name", "aiPLAY_SOUND BOOM.WAV\n", {Sound("BOOM.WAV")}},
        {"sound without a name", "aiPLAY_SOUND\n", {Sound("")}},
        {"a text field takes one word",
         "aiLOAD_MISSION_FILE A B\n",
         {cBlock().Text("A", 256).As(kAICodeLoadMissionFile)}},
        {"text in the middle of a block",
         "boatLAUNCH_AC 20 3 9 P51D 4 5\n",
         {cBlock().Put(20.0).Put(int32_t(3)).Put(9.0).Text("P51D", 256).Put(4.0).Put(5.0).As(9)}},
        {"a NUL ends the line", std::string("aiWAIT 5\0 6\naiWAIT 7", 20), {Wait(5), Wait(7)}},
        {"an empty block keeps no bytes", "acAVOID_OBJECT 1 2\n", {{9, {}}}},
        {"a last line without a line break", "aiWAIT 1\naiWAIT 2", {Wait(1), Wait(2)}},
        {"300 characters are read as 255 and 45",
         Padded("aiWAIT 1", 255) + Padded("aiWAIT 2", 45) + "\n",
         {Wait(1), Wait(2)}},
        {"CR LF after 254 characters ends one line",
         Padded("aiWAIT 1", 254) + "\r\naiWAIT 2",
         {Wait(1), Wait(2)}},
        {"a long word is cut at the line",
         "aiPLAY_SOUND " + std::string(300, 'x'),
         {Sound(std::string(242, 'x'))}},
        {"a lone CR stays in its word", "aiWAIT 5\r6\n", {Wait(5)}},
        {"empty", "", {}},
        {"only comments and blank lines", "// one\n\n// two\r\n", {}},
        {"long text within a line", "aiPLAY_SOUND " + longName, {Sound(longName)}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Parse(c.text), c.want);
    }
}

TEST(MissionFile, ATableOfOtherRowsIsHonoured) {
    // The reader takes the table it is given: a format longer than the block stops at its end.
    sAICommandDef rows[2] = {{"X", 7, "s(1000)ddddd"}, {"Y", 8, "s(3)"}};
    std::vector<sParsed> got;
    // The first row asks for 1000 bytes of text and five doubles, 1040 bytes in all. The block
    // ends at 1024, after 1000 + 3 * 8.
    const std::string text = "X a 1 2 3 4 5\nY abcdef\n";
    ParseMissionText(text.data(), text.size(), Collect, &got, rows, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].code, 7);
    EXPECT_EQ(got[0].block.size(), 1024u);  // three of the five doubles fit
    // A 3-byte text field holds two characters and its terminator, so the rest of the word is
    // dropped.
    EXPECT_EQ(got[1].block, (std::vector<uint8_t>{'a', 'b', 0}));
}

class MissionFileOnDisk : public TempDirTest {};

TEST_F(MissionFileOnDisk, FoundWithoutRegardToCase) {
    // The stored name mixes upper and lower case, and the lookups below use another case and then
    // backslashes. Both must find this file on a case-sensitive file system too.
    mTemp.Write("Missions/PATROL.MIS", "aiWAIT 1\r\n//x\r\nacSEARCH_AND_DESTROY_AIR\r\n");
    const std::string folder = mTemp.Path().string();
    EXPECT_EQ(ParseFile(folder + "/missions/patrol.mis"),
              (std::vector<sParsed>{Wait(1), SearchAir()}));
    EXPECT_EQ(ParseFile(folder + "\\Missions\\PATROL.MIS"),
              (std::vector<sParsed>{Wait(1), SearchAir()}));
    // A missing file, a folder, an empty path and a null path each give no commands and no
    // failure.
    EXPECT_TRUE(ParseFile(folder + "/Missions/NONE.MIS").empty());
    EXPECT_TRUE(ParseFile(folder + "/Missions").empty());
    EXPECT_TRUE(ParseFile("").empty());
    std::vector<sParsed> got;
    ParseMissionFile(nullptr, Collect, &got, kAICommandTable, kAICommandRows);
    EXPECT_TRUE(got.empty());

    // One byte above the limit, with a valid command at the start. An empty result therefore shows
    // that the whole file is refused, not read up to the limit. The replacement is 8 characters
    // for 8, so the size stays the same.
    std::string big(kAIMaxMissionFileBytes + 1, '\n');
    big.replace(0, 8, "aiWAIT 1");
    mTemp.Write("BIG.MIS", big);
    EXPECT_TRUE(ParseFile(folder + "/BIG.MIS").empty());
}
