// The profiler: sections timed on the process clock, and the report file that keeps the
// earlier reports below the newest one.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "SimHost/Profiler.h"
#include "tests/support/TempDir.h"

namespace {

// Splits on line feeds, and a closing line feed adds no empty entry of its own: "a\n" gives one
// line and "a\n\n" gives two, "a" and "". An empty last entry therefore stands for a blank line
// that is really in the file.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ProfilerTest : public TempDirTest {
  protected:
    // With the clock set by hand, a section's time is exactly what the test advances, whatever the
    // machine's speed. The setting lies outside the fixture, so TearDown has to give the real
    // clock back to the tests that follow.
    void SetUp() override { clock_set_manual_ms(5000); }
    void TearDown() override { clock_use_real(); }
    std::string File() { return (mTemp.Path() / "PROFILE.TXT").string(); }

    cProfiler mProfiler;
};

TEST_F(ProfilerTest, ReportsTotalsInSecondsAndCallsInNameOrder) {
    // Time adds up over the pairs of Begin and End: 400 + 500 + 600 = 1500 ms in 3 calls, which
    // the report prints as 1.500 and 3.
    for (uint32_t stepMs : {400u, 500u, 600u}) {
        mProfiler.Begin("SimHost::AppFrame()");
        clock_advance_ms(stepMs);
        mProfiler.End("SimHost::AppFrame()");
    }
    EXPECT_EQ(mProfiler.Time("SimHost::AppFrame()"), 1500);
    // Asking for the time of an unknown name gives 0 and also adds the section, so this look-up is
    // what puts "never begun" in the report below.
    EXPECT_EQ(mProfiler.Time("never begun"), 0);
    mProfiler.End("ended only");  // added, not timed
    // These two are begun and never ended. They show that a call is counted at Begin, since they
    // report 1 call, while "ended only" reports 0.
    mProfiler.Begin("Zulu");
    mProfiler.Begin("alpha");

    mProfiler.Report(File().c_str());
    const std::vector<std::string> lines = Lines(mTemp.Read("PROFILE.TXT"));
    // Four heading lines, two for the column titles, five sections, then a blank line, the closing
    // rule and another blank line make 14.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], std::string(70, '='));
    // The date and time differ from run to run, so only the fixed start and the total length of
    // this line are compared.
    EXPECT_EQ(lines[1].rfind("RESULTS ( ", 0), 0u);
    EXPECT_EQ(lines[1].size(), std::string("RESULTS ( MM/DD @ HH:MM )").size());
    EXPECT_EQ(lines[2], std::string(70, '='));
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "PROFILE                                    Time (s)      Calls");
    // The time column starts after 30 + 11 = 41 characters and the calls after one more space, so
    // a full line is 62 wide with both numbers set to the right.
    EXPECT_EQ(lines[5], std::string(30, '=') + std::string(11, ' ') + std::string(10, '=') + " " +
                            std::string(10, '='));
    // Byte order: upper-case letters before lower-case ones.
    EXPECT_EQ(lines[6], "SimHost::AppFrame()                           1.500          3");
    EXPECT_EQ(lines[7], "Zulu                                          0.000          1");
    EXPECT_EQ(lines[8], "alpha                                         0.000          1");
    EXPECT_EQ(lines[9], "ended only                                    0.000          0");
    EXPECT_EQ(lines[10], "never begun                                   0.000          0");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[12], std::string(70, '/'));
    EXPECT_EQ(lines[13], "");
}

TEST_F(ProfilerTest, ANewReportGoesAboveTheEarlierOnes) {
    mProfiler.Begin("first");
    mProfiler.Report(File().c_str());
    const std::string firstReport = mTemp.Read("PROFILE.TXT");

    mProfiler.Begin("second");
    mProfiler.Report(File().c_str());
    const std::string both = mTemp.Read("PROFILE.TXT");

    ASSERT_GT(both.size(), firstReport.size());
    // The old report must be the tail of the new file byte for byte, so nothing in it is written
    // anew or trimmed.
    EXPECT_EQ(both.substr(both.size() - firstReport.size()), firstReport);
    EXPECT_NE(both.find("second"), std::string::npos);
    EXPECT_LT(both.find("second"), both.size() - firstReport.size());
    // The file written beside the report is gone once the report has been replaced.
    EXPECT_FALSE(std::filesystem::exists(mTemp.Path() / "PROFILE.TXT.BAK"));
}

TEST_F(ProfilerTest, AnEarlierLastLineWithoutALineFeedIsNotCopied) {
    // The line of 1500 characters must come through in one piece; only the part after the last
    // line feed is dropped.
    mTemp.Write("PROFILE.TXT", "kept line\n" + std::string(1500, 'x') + "\ntorn tail");
    mProfiler.Begin("new");
    mProfiler.Report(File().c_str());
    const std::string report = mTemp.Read("PROFILE.TXT");
    const std::string kept = "kept line\n" + std::string(1500, 'x') + "\n";
    ASSERT_GE(report.size(), kept.size());
    EXPECT_EQ(report.substr(report.size() - kept.size()), kept);
    EXPECT_EQ(report.find("torn tail"), std::string::npos);
}

TEST_F(ProfilerTest, AReportThatCannotBeWrittenLeavesTheEarlierOnes) {
    mTemp.Write("PROFILE.TXT", "earlier reports\n");
    // The report is written next to the file first; a folder in that place makes it fail.
    std::filesystem::create_directories(mTemp.Path() / "PROFILE.TXT.BAK");
    mProfiler.Begin("lost");
    mProfiler.Report(File().c_str());
    EXPECT_EQ(mTemp.Read("PROFILE.TXT"), "earlier reports\n");
}

// A report file too large to carry below the new report is not replaced: it is kept aside
// whole, under a name a later report does not take, and the answer says where.
TEST_F(ProfilerTest, AnEarlierFileThatCannotBeReadWholeIsKeptAsideAndSaid) {
    namespace fs = std::filesystem;
    const std::string head = "a long run's reports\n";
    // 17 * 1048576 = 17825792 bytes. The resize fills the file up behind the head with zero bytes,
    // so no text of that length has to be made.
    const uintmax_t size = uintmax_t(17) << 20;
    // The second round finds PROFILE.TXT.1.BAK taken and must choose PROFILE.TXT.2.BAK instead of
    // writing over it.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        mTemp.Write("PROFILE.TXT", head);
        fs::resize_file(mTemp.Path() / "PROFILE.TXT", size);
        mProfiler.Begin("newest");
        std::string said;
        ASSERT_TRUE(mProfiler.Report(File().c_str(), &said));

        const fs::path kept = mTemp.Path() / ("PROFILE.TXT." + std::to_string(round) + ".BAK");
        ASSERT_TRUE(fs::exists(kept)) << said;
        EXPECT_EQ(fs::file_size(kept), size);
        EXPECT_EQ(mTemp.Read(kept.filename().string()).substr(0, head.size()), head);
        EXPECT_NE(said.find("PROFILE.TXT"), std::string::npos) << said;
        EXPECT_NE(said.find(kept.filename().string()), std::string::npos) << said;
        // The new file holds the newest report alone.
        const std::string report = mTemp.Read("PROFILE.TXT");
        EXPECT_NE(report.find("newest"), std::string::npos);
        EXPECT_EQ(report.find(head), std::string::npos);
    }
    // A file it could read says nothing.
    std::string said = "stale";
    // The string starts as "stale" to show that Report empties it, not merely that it leaves it
    // alone.
    ASSERT_TRUE(mProfiler.Report(File().c_str(), &said));
    EXPECT_EQ(said, "");
    EXPECT_TRUE(fs::exists(mTemp.Path() / "PROFILE.TXT.1.BAK")) << "the first kept file stays";
}

}  // namespace
