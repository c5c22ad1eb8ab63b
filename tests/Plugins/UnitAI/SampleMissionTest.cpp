/*
 * Checks that the mission scripts written by the data tools are understood by the mission reader.
 * A writer produces text, Parse feeds that text to the reader, and the tests compare the codes and
 * selected argument bytes that come back. One test round-trips awkward values, and the other goes
 * through the default missions line by line.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/UnitAI/MissionFile.h"
#include "Tools/DataKit/MapWriter.h"
#include "Tools/DataKit/MisWriter.h"
#include "tests/Plugins/UnitAI/CommandBlocks.h"

namespace {

std::vector<sParsed> Parse(const cMissionWriter& script) {
    std::vector<sParsed> got;
    const std::string& text = script.Contents();
    ParseMissionText(text.data(), text.size(), Collect, &got, kAICommandTable, kAICommandRows);
    return got;
}

// Copies the bytes out because packed fields may be misaligned for a double, as at offset 44. The
// block must hold at least offset + 8 bytes.
double DoubleAt(const sParsed& p, size_t offset) {
    double v;
    std::memcpy(&v, p.block.data() + offset, 8);
    return v;
}

}  // namespace

TEST(SampleMissions, WriterRoundTripsThroughTheReader) {
    cMissionWriter script;
    script.Comment("a comment is not a command")
        .Command("acPATROL", {1.0 / 3.0, -2.5e-7, 40000.0, 250.0, 30.0, 3, 12000.0})
        .Command("aiPLAY_SOUND", {"HORN.WAV"})
        .Command("acSEARCH_AND_DESTROY_AIR");
    const std::vector<sParsed> got = Parse(script);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].code, 17);
    // Exact equality is intended: 1/3 has no finite decimal form, so a writer that rounded to a
    // fixed number of digits would fail here.
    EXPECT_EQ(DoubleAt(got[0], 0), 1.0 / 3.0);  // the shortest form reads back exactly
    EXPECT_EQ(DoubleAt(got[0], 8), -2.5e-7);
    int32_t flags;
    // The five doubles before it fill bytes 0 to 39. The 4-byte integer then puts the last double
    // at 44.
    std::memcpy(&flags, got[0].block.data() + 40, 4);
    EXPECT_EQ(flags, 3);
    EXPECT_EQ(DoubleAt(got[0], 44), 12000.0);
    EXPECT_STREQ(reinterpret_cast<const char*>(got[1].block.data()), "HORN.WAV");
    EXPECT_EQ(got[2].code, 14);
}

TEST(SampleMissions, EverySampleLineIsACommand) {
    const struct {
        const char* file;
        std::vector<int32_t> codes;
    } kWant[] = {{"PATROL1.MIS", {0, 17}},
                 {"INTERCEPT1.MIS", {0, 14, 17}},
                 {"RAID1.MIS", {0, 0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 17}},
                 {"STRIKE1.MIS", {0, 5, 5, 5, 5, 5, 5, 5, 5, 17}},
                 {"STATION1.MIS", {17}},
                 {"STATION2.MIS", {17}},
                 {"SHIPROUTE1.MIS", {0, 0, 0, 0, kAICodeWait, kAICodeLoadMissionFile}}};
    const std::vector<sSampleMission> missions = DefaultMissions();
    // Must stop the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(missions.size(), std::size(kWant));
    for (size_t i = 0; i < missions.size(); ++i) {
        SCOPED_TRACE(missions[i].fileName);
        EXPECT_EQ(missions[i].fileName, kWant[i].file);
        std::vector<int32_t> codes;
        size_t lines = 0;
        // Adds 1 for each line break, since the comparison yields a bool.
        for (char c : missions[i].script.Contents()) lines += c == '\n';
        for (const sParsed& p : Parse(missions[i].script)) codes.push_back(p.code);
        EXPECT_EQ(codes, kWant[i].codes);
        // A misspelt keyword would be skipped silently by the reader. The line count would then
        // exceed the command count by more than one.
        EXPECT_EQ(lines, codes.size() + 1);  // one comment line, every other line read
    }
    // The strikes go for the engagement map's objectives by their ids, the raiders' after the
    // long way round.
    int32_t target = 0;
    // Index 4 is the first command with code 5, after the four waypoints. In the next mission
    // there is one waypoint, so the index is 1.
    std::memcpy(&target, Parse(missions[2].script)[4].block.data(), 4);
    EXPECT_EQ(target, kMapHangarId);
    std::memcpy(&target, Parse(missions[3].script)[1].block.data(), 4);
    EXPECT_EQ(target, kMapBunkerId);
    // The route starts itself over by the path the maps give it.
    const std::vector<sParsed> route = Parse(missions.back().script);
    // The last command names the file it stands in, with the backslashes the reader accepts.
    EXPECT_STREQ(reinterpret_cast<const char*>(route.back().block.data()),
                 "Plugins\\TheatreStock\\Missions\\SHIPROUTE1.MIS");
}
