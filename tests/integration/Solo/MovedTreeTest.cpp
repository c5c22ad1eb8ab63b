// The run tree stands on its own: a copy of it elsewhere loads its plug-ins from its own lib/
// and flies; without its lib/ it loads nothing from the build folder, and each plug-in that
// cannot load is named with the library it lacks. Each run is the copy's own program on a
// virtual X display of its own.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/integration/GameWindow.h"
#include "tests/integration/ProcessList.h"
#include "tests/integration/SoloRoad.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MovedTreeTest : public TempDirTest {
  protected:
    MovedTreeTest() {
        fs::copy(kGame, mTree, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    bool Start(std::string* error) {
        mW = std::make_unique<cGameWindow>(mTree / "Plugins" / "FrontEnd", "moved-");
        return mW->StartDisplay(error) && mW->Start(mTree, "", mTemp.Path(), Stderr(), error);
    }
    fs::path Stderr() const { return mTemp.Path() / kSimHostStderrFile; }
    void End(int status) {
        cGameWindow& w = *mW;
        ASSERT_FALSE(w.Ended()) << w.Errors();
        ASSERT_EQ(kill(w.Pid(), SIGTERM), 0);
        ASSERT_TRUE(w.WaitEnd(20000)) << "it hung: " << w.Errors();
        EXPECT_EQ(w.ExitCode(), status) << w.Errors();
    }

    const fs::path mTree = mTemp.Path() / "moved";
    std::unique_ptr<cGameWindow> mW;
};

TEST_F(MovedTreeTest, ACopyOfTheTreeNamesNothingOfTheBuildFolderAndFlies) {
    // No module or program of the tree finds its libraries through the build folder's path.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(mTree)) {
        const std::string name = entry.path().filename().string();
        const bool code = name.ends_with(".DLL") || name.find(".so") != std::string::npos ||
                          entry.path().parent_path() == mTree;
        if (!entry.is_regular_file() || !code) continue;
        EXPECT_EQ(Contents(entry.path()).find(kGame.string()), std::string::npos)
            << fs::relative(entry.path(), mTree) << " names " << kGame;
    }
    std::string error;
    ASSERT_TRUE(Start(&error)) << error;
    ASSERT_TRUE(ReachMainMenu(*mW, kLoadMs)) << mW->Errors();
    ASSERT_TRUE(FlyAlliedFreeFlight(*mW, kFlightStartMs)) << "no flight\n" << mW->Errors();
    cGameWindow::Pause(2000);  // flying, not just arrived
    EXPECT_EQ(mW->Errors().find("could not be loaded"), std::string::npos) << mW->Errors();
    End(0);
}

TEST_F(MovedTreeTest, WithoutItsLibrariesEachPlugInThatNeedsThemIsNamedWithTheOneItLacks) {
    fs::remove_all(mTree / "lib");
    std::string error;
    ASSERT_TRUE(Start(&error)) << error;
    // The line gives the module's path in the tree and the loader's reason, which names the
    // library; the crash log keeps it too.
    const std::string kLine =
        "SimHost: Plugins/UnitPlane/UnitPlane.DLL: the plug-in could not be "
        "loaded: libUnit";
    const bool named = Within(
        kLoadMs, [&] { return mW->Ended() || mW->Errors().find(kLine) != std::string::npos; });
    ASSERT_TRUE(named) << mW->Errors();
    EXPECT_NE(mW->Errors().find(kLine), std::string::npos) << mW->Errors();
    EXPECT_NE(Contents(mTree / "SimHostException.log").find(kLine.substr(9)), std::string::npos)
        << Contents(mTree / "SimHostException.log");
    kill(mW->Pid(), SIGTERM);
    EXPECT_TRUE(mW->WaitEnd(20000)) << "it hung: " << mW->Errors();
}

}  // namespace
