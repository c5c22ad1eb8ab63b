// Where SimHost runs: its working folder when that holds the game's folders, otherwise its own
// folder; with neither, a message that names what is missing and both places looked in.
#include <filesystem>

#include <gtest/gtest.h>

#include "SimHost/RunTree.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class RunTreeTest : public TempDirTest {
  protected:
    fs::path Folder(const char* name, bool system, bool plugins) {
        const fs::path folder = mTemp.Path() / name;
        fs::create_directories(folder);
        if (system) fs::create_directories(folder / "System");
        if (plugins) fs::create_directories(folder / "Plugins");
        return folder;
    }
};

TEST_F(RunTreeTest, TheWorkingFolderWinsThenTheProgramsFolder) {
    const fs::path game = Folder("game", true, true);
    const fs::path other = Folder("other", true, true);
    const fs::path half = Folder("half", true, false);
    const fs::path empty = Folder("empty", false, false);
    struct sCase {
        fs::path working, program;
        std::optional<fs::path> found;
    } cases[] = {
        {other, game, other},        {empty, game, game},
        {half, game, game},  // both folders are needed
        {empty, half, std::nullopt}, {empty, fs::path(), std::nullopt},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.working.string() + " / " + c.program.string());
        EXPECT_EQ(run_tree_find(c.working, c.program), c.found);
    }
    // A file of that name is no folder.
    const fs::path files = Folder("files", true, false);
    mTemp.Write("files/Plugins", "not a folder");
    EXPECT_FALSE(run_tree_in(files));
}

TEST_F(RunTreeTest, TheMessageNamesWhatIsMissingAndWhereItLooked) {
    const std::string text = run_tree_missing_text("/home/a/src", "/home/a/src/build/game");
    for (const char* part : {"\"System\"", "\"Plugins\"", "/home/a/src (the working folder)",
                             "/home/a/src/build/game (the program's folder)"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    }
    EXPECT_EQ(text.back(), '\n');
    // One place looked in is named once.
    const std::string same = run_tree_missing_text("/opt/game", "/opt/game");
    EXPECT_EQ(same.find("program's folder"), std::string::npos) << same;
}

}  // namespace
