// Bad files named once, one way: whoever reports a file, in whatever form its path was built,
// the player reads one line with the spelling on disk, and at most one notice.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Source/FileIO/FileioFixture.h"

namespace {

std::vector<std::string> gShown;
void Shown(const std::string& line) {
    gShown.push_back(line);
}

class FileioReportTest : public FileioTest {
  protected:
    void SetUp() override {
        FileioTest::SetUp();
        fileio_forget_reports_for_tests();
        gShown.clear();
        fileio_set_report_listener(Shown);
    }
    void TearDown() override {
        fileio_set_report_listener(nullptr);
        fileio_forget_reports_for_tests();
        FileioTest::TearDown();
    }
};

TEST_F(FileioReportTest, AFileIsNamedOnceWhateverFormItsPathTakes) {
    mTemp.Write("Terrain/GndTexA.sur", "x");
    sFolder* terrain = Folder("Terrain");
    const std::string whole = mTemp.Path().generic_string() + "/Terrain/GndTexA.sur";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(fileio_report_bad_file(terrain, "GNDTEXA.SUR", "cut short at byte 1"));
    // The same file through a plug-in's Windows-style path, and in another case.
    EXPECT_FALSE(fileio_report_bad_path(mTemp.Path().string() + "\\TERRAIN\\.\\gndtexa.SUR",
                                        "the file is empty", true));
    EXPECT_FALSE(fileio_report_bad_file(terrain, "GndTexA.sur", "again"));
    // A missing file keeps its own name in its folder's spelling.
    EXPECT_TRUE(fileio_report_bad_file(terrain, "GONE.SUR", "the file is missing"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "SimHost: " + whole + ": cut short at byte 1\nSimHost: " +
                        mTemp.Path().generic_string() + "/Terrain/GONE.SUR: the file is missing\n");
    // Each named file among the notices once, with the first words said.
    EXPECT_EQ(gShown, (std::vector<std::string>{whole + ": cut short at byte 1",
                                                mTemp.Path().generic_string() +
                                                    "/Terrain/GONE.SUR: the file is missing"}));
    fileio_free_dir(terrain);
}

// A file named off the screen (a picture the page could do without) is shown, with its first
// line, when a reader later needs the player to see it; never twice.
TEST_F(FileioReportTest, AFileNamedOffTheScreenIsShownOnceWhenAReaderNeedsIt) {
    const std::string file = (mTemp.Path() / "System" / "PaneSans.tga").string();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(fileio_report_bad_path(file, "the file is missing", false));
    EXPECT_TRUE(gShown.empty());
    EXPECT_FALSE(fileio_report_bad_path(file, "the font's picture is missing", true));
    EXPECT_FALSE(fileio_report_bad_path(file, "the font's picture is missing", true));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("SimHost: "), said.rfind("SimHost: ")) << said;
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_NE(gShown[0].find("PaneSans.tga: the file is missing"), std::string::npos) << gShown[0];
}

}  // namespace
