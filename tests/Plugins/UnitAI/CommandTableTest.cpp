/*
 * Checks the compiled-in command table against a hand-typed reference, then the lookups and the
 * reckoning of block lengths. For each row a script line is built from the reference fields, sent
 * through the mission parser with Collect as its callback, and the resulting block is read back at
 * the listed offsets. The two tables are compared index by index, so their rows must stay in the
 * same order.
 */
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/UnitAI/CommandTable.h"
#include "Plugins/UnitAI/MissionFile.h"
#include "tests/Plugins/UnitAI/CommandBlocks.h"

namespace {

// The table as the command reference lists it: name, code, block length and each field as
// letter + byte offset. Typed independently of the compiled-in formats.
const struct {
    // The fields are packed without padding: d takes 8 bytes, l 4 and b 1, while an s takes 256
    // here. For boatLAUNCH_AC the text at 20 thus pushes the next field to 276, and the last one
    // at 284 ends the block at 292.
    const char* name;
    // Codes are unique only within a family: 0 is a command for aircraft, tanks, boats and guns
    // alike. The rows are not sorted by code.
    int32_t code;
    int32_t block;
    const char* fields;
} kReference[kAICommandRows] = {
    {"acGO_TO_WAYPOINT", 0, 44, "d0 d8 d16 d24 d32 l40"},
    {"acTAKEOFF", 1, 8, "d0"},
    {"acLAND", 2, 40, "d0 d8 d16 d24 d32"},
    {"acLEVEL_BOMB", 3, 32, "l0 d4 d12 l20 l24 l28"},
    {"acDIVE_BOMB", 4, 16, "l0 l4 l8 l12"},
    {"acSTRAFE", 5, 8, "l0 l4"},
    {"acTORPEDO", 6, 16, "l0 l4 l8 l12"},
    {"acFORMATE", 7, 32, "l0 l4 d8 d16 d24"},
    {"acAVOID_GROUND", 8, 24, "d0 d8 d16"},
    {"acAVOID_OBJECT", 9, 0, ""},
    {"acDISENGAGE", 10, 4, "l0"},
    {"acDEFEND", 11, 32, "l0 l4 d8 d16 d24"},
    {"acDOGFIGHT", 12, 4, "l0"},
    {"acINTERCEPT", 13, 4, "l0"},
    {"acSEARCH_AND_DESTROY_AIR", 14, 0, ""},
    {"acSEARCH_AND_DESTROY_GROUND", 15, 0, ""},
    {"tankDRIVE_TO_WAYPOINT", 0, 36, "d0 d8 d16 d24 l32"},
    {"tankATTACK_TARGET", 1, 4, "l0"},
    {"tankSEARCH_AND_DESTROY", 2, 32, "d0 d8 d16 d24"},
    {"tankEVASIVE_MANUEVERS", 3, 9, "b0 d1"},
    {"tankHOLD_POSITION", 4, 44, "d0 d8 d16 l24 d28 d36"},
    {"tankFOLLOW_OBJECT", 5, 4, "l0"},
    {"tankFORMATE_ON_OBJECT", 6, 28, "l0 d4 d12 d20"},
    {"boatSTEER_TO_WAYPOINT", 0, 36, "d0 d8 d16 d24 l32"},
    {"boatEVASIVE_MANUEVERS", 1, 9, "b0 d1"},
    {"boatATTACK_LAND_TARGET", 2, 4, "l0"},
    {"boatATTACK_WATER_TARGET", 3, 4, "l0"},
    {"boatINTERCEPT", 4, 4, "l0"},
    {"boatFOLLOW_BOAT", 5, 4, "l0"},
    {"boatFORMATE_ON_BOAT", 6, 28, "l0 d4 d12 d20"},
    {"gunSEARCH", 0, 0, ""},
    {"gunSEARCH_AND_DESTROY", 1, 0, ""},
    {"gunSEARCH_AND_DESTROY_WITH_FILTER", 2, 52, "l0 d4 d12 d20 d28 d36 d44"},
    {"gunENGAGE_OBJECT", 3, 60, "l0 d4 d12 d20 d28 d36 d44 d52"},
    {"gunDISENGAGE", 4, 0, ""},
    {"acROCKET", 16, 16, "l0 l4 l8 l12"},
    {"acLEVEL_FLIGHT", 18, 36, "d0 d8 d16 d24 l32"},
    {"acPATROL", 17, 52, "d0 d8 d16 d24 d32 l40 d44"},
    {"acKAMIKAZE", 19, 4, "l0"},
    {"acDO_NOTHING", 20, 16, "d0 d8"},
    {"aiPLAY_SOUND", -3, 256, "s0"},
    {"acSEEK_DESTROY", 21, 64, "d0 d8 l16 d20 d28 d36 d44 l52 d56"},
    {"boatSEEK_DESTROY", 7, 56, "d0 l8 d12 d20 d28 d36 l44 d48"},
    {"tankSEEK_DESTROY", 7, 56, "d0 l8 d12 d20 d28 d36 l44 d48"},
    {"boatHOLD_POSITION", 8, 44, "d0 d8 d16 l24 d28 d36"},
    {"boatLAUNCH_AC", 9, 292, "d0 l8 d12 s20 d276 d284"},
    {"boatRECOVER_AC", 10, 16, "d0 l8 l12"},
    {"tankFOLLOW_AS_TRAIN", 8, 12, "l0 d4"},
    {"acTURN", 22, 28, "d0 d8 d16 l24"},
    {"aiLOAD_MISSION_FILE", -4, 256, "s0"},
    {"aiWAIT", -5, 16, "d0 d8"},
    {"acLAND_CARRIER", 23, 12, "l0 d4"},
};

// Reads by copying, since packed fields need not be aligned. A field that runs past the block's
// end reads as zero, which no numeric field of the built lines holds, so a short block fails the
// comparison instead of being read beyond its end.
template <class T>
T At(const std::vector<uint8_t>& block, size_t offset) {
    T value{};
    if (offset + sizeof value <= block.size())
        std::memcpy(&value, block.data() + offset, sizeof value);
    return value;
}

}  // namespace

// Each row parsed from a script line whose words differ per field: every field must land at
// its listed offset, so a slip in a compiled-in format shows as the row that moved.
TEST(CommandTable, EveryRowMatchesTheReference) {
    for (int row = 0; row < kAICommandRows; ++row) {
        const auto& want = kReference[row];
        const sAICommandDef& have = kAICommandTable[row];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(have.name, want.name);
        EXPECT_EQ(have.code, want.code);
        EXPECT_EQ(AIBlockLength(have.format), want.block);
        EXPECT_LE(want.block, kAIMaxBlockBytes);
        EXPECT_EQ(FindAICommand(want.name), &have);  // no earlier row shadows it
        // The search by code must come back to this very row, so two rows of one family with the
        // same code would fail here.
        EXPECT_EQ(FindAICommandByCode(AICommandFamily(have), have.code), &have);

        std::istringstream fields(want.fields);
        std::vector<std::string> items;
        for (std::string item; fields >> item;) items.push_back(item);
        // The value tells the field's place: boatLAUNCH_AC becomes "boatLAUNCH_AC 1.5 2 3.5 T3 5.5
        // 6.5". The halves also show up a double that was parsed as a whole number.
        std::string line = want.name;
        for (size_t k = 0; k < items.size(); ++k) {
            const char letter = items[k][0];
            line += ' ';
            line += letter == 'd'   ? std::to_string(k + 1) + ".5"
                    : letter == 's' ? "T" + std::to_string(k)
                                    : std::to_string(k + 1);
        }
        std::vector<sParsed> got;
        ParseMissionText(line.data(), line.size(), Collect, &got, kAICommandTable, kAICommandRows);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].code, want.code);
        // Has to stop the test on a mismatch, because the text case below reads straight from the
        // block with no bounds check of its own.
        ASSERT_EQ(int32_t(got[0].block.size()), want.block);
        for (size_t k = 0; k < items.size(); ++k) {
            const char letter = items[k][0];
            // What follows the letter is the offset: "d276" gives 276.
            const size_t offset = std::stoul(items[k].substr(1));
            SCOPED_TRACE(items[k]);
            const std::string text = "T" + std::to_string(k);
            switch (letter) {
                case 'd':
                    EXPECT_EQ(At<double>(got[0].block, offset), double(k + 1) + 0.5);
                    break;
                case 'l':
                    EXPECT_EQ(At<int32_t>(got[0].block, offset), int32_t(k + 1));
                    break;
                case 'b':
                    EXPECT_EQ(At<uint8_t>(got[0].block, offset), uint8_t(k + 1));
                    break;
                case 's':
                    EXPECT_STREQ(reinterpret_cast<const char*>(got[0].block.data() + offset),
                                 text.c_str());
                    break;
            }
        }
    }
}

TEST(CommandTable, LookupsByNameAndFamily) {
    EXPECT_EQ(FindAICommand("acwait"), nullptr);
    EXPECT_EQ(FindAICommand("aiwait"), nullptr);  // case counts
    EXPECT_EQ(FindAICommand(""), nullptr);
    EXPECT_EQ(FindAICommand(nullptr), nullptr);
    // Code 1 is asked for in two families and must give two different commands.
    EXPECT_STREQ(FindAICommandByCode(eAIFamily::kBoat, 1)->name, "boatEVASIVE_MANUEVERS");
    EXPECT_STREQ(FindAICommandByCode(eAIFamily::kTank, 1)->name, "tankATTACK_TARGET");
    // The ai commands have negative codes and are found through any unit's family, here the
    // boat's.
    EXPECT_STREQ(FindAICommandByCode(eAIFamily::kBoat, kAICodeWait)->name, "aiWAIT");
    // One above the highest boat code, 10.
    EXPECT_EQ(FindAICommandByCode(eAIFamily::kBoat, 11), nullptr);
    // -1 is what a controller reports with no command, so it must not name a row.
    EXPECT_EQ(FindAICommandByCode(eAIFamily::kGun, -1), nullptr);
}

// Lengths add up letter by letter: "bwild" is 1 for b, 4 for l and 8 for d, with w and i making up
// the other 6. An unknown letter adds nothing, and neither does a text whose size is missing,
// unclosed, not a number or too large; 1024 is still accepted. Reading goes on after a bad size,
// so "ds(x)d" counts both doubles and gives 16.
TEST(CommandTable, FormatLengths) {
    const struct {
        const char* format;
        int32_t length;
    } kCases[] = {{"", 0},         {"bwild", 19},     {"s(12)", 12}, {"xd", 8},
                  {"s(", 0},       {"s()", 0},        {"s(4", 0},    {"s(4)s(4)", 8},
                  {"s(99999)", 0}, {"s(1024)", 1024}, {"ds(x)d", 16}};
    for (const auto& c : kCases) EXPECT_EQ(AIBlockLength(c.format), c.length) << c.format;
    EXPECT_EQ(AIBlockLength(nullptr), 0);
}
