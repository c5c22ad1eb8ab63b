// The run tree's modules as a packager and a careless copy leave them, SimHost started on a copy
// of the tree: the sums file's own spoiling named as its own, a module with a new run path
// loaded and named as changed, a quit while a module hangs on trial, and a plug-in the map needs
// that is gone.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"
#include "tests/integration/GameWindow.h"
#include "tests/integration/ProcessList.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/Solo/SpoiledRun.h"
#include "tests/integration/SoloRoad.h"
#include "tests/integration/SpoiledRunTree.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tClock = std::chrono::steady_clock;

class ModulesRunTest : public cSpoiledRunTest {
  protected:
    void Start() {
        StartCommand("cd '" + Tree().string() + "' && SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR='" +
                     mTemp.Path().string() + "' SDL_AUDIODRIVER=dummy " + mLogs.Assignments() +
                     "exec '" + SIMHOST_PATH + "' 2>'" + Stderr().string() + "'");
    }
    void FreshTree() {
        fs::remove_all(Tree());
        fs::remove(Stderr());
        CopyRunTree(kGame, Tree());
    }
    // Loading runs its course: the program is still there a while after it began, having
    // refused nothing.
    void ExpectEveryModuleLoaded() {
        std::this_thread::sleep_for(std::chrono::milliseconds(4000));
        int code = 0;
        ASSERT_FALSE(kernel_process_wait(mPid, 0, &code)) << "it ended\n" << ReadAll(Stderr());
        EXPECT_TRUE(LinesSaying(Stderr(), "could not be loaded").empty()) << ReadAll(Stderr());
    }
};

// One digit of a line changed (a module's, a library's), the file emptied, filled with noise or
// deleted: the sums file is named, every module is then tried and loads, and the game starts.
TEST_F(ModulesRunTest, TheSumsFilesOwnSpoilingIsNamedAndTheModulesStillLoad) {
    auto changeDigitOf = [](const char* module) {
        return [module](const fs::path& t) {
            std::string sums = ReadAll(t / "MODULES.SUM");
            const size_t at = sums.find(std::string(" ") + module + "\n");
            ASSERT_NE(at, std::string::npos) << module;
            const size_t line = sums.rfind('\n', at) + 1;
            sums[line + 3] = sums[line + 3] == '7' ? '8' : '7';
            Replace(t / "MODULES.SUM", sums);
        };
    };
    const struct {
        const char* name;
        std::function<void(const fs::path& tree)> spoil;
        const char* saying;
    } kCases[] = {
        {"a digit of AeroTable.DLL's line", changeDigitOf("Plugins/AeroTable/AeroTable.DLL"),
         "MODULES.SUM: spoiled (its own check does not match what it holds)"},
        {"a digit of libUnitCore.so's line", changeDigitOf("lib/libUnitCore.so"),
         "MODULES.SUM: spoiled (its own check does not match what it holds)"},
        {"emptied", [](const fs::path& t) { Replace(t / "MODULES.SUM", ""); },
         "MODULES.SUM: empty"},
        {"noise",
         [](const fs::path& t) {
             std::mt19937 random(5);
             std::string noise(size_t(fs::file_size(t / "MODULES.SUM")), '\0');
             for (char& c : noise) c = char(random());
             Replace(t / "MODULES.SUM", noise);
         },
         "MODULES.SUM: spoiled ("},
        {"deleted", [](const fs::path& t) { fs::remove(t / "MODULES.SUM"); },
         "MODULES.SUM: missing"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FreshTree();
        ASSERT_NO_FATAL_FAILURE(c.spoil(Tree()));
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(WaitForLine("MODULES.SUM")) << ReadAll(Stderr());
        const std::vector<std::string> lines = LinesSaying(Stderr(), "MODULES.SUM");
        ASSERT_EQ(lines.size(), 1u) << ReadAll(Stderr());
        EXPECT_NE(lines[0].find(c.saying), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("every module is tried in a trial run"), std::string::npos)
            << lines[0];
        ASSERT_NO_FATAL_FAILURE(ExpectEveryModuleLoaded());
        ASSERT_NO_FATAL_FAILURE(Quit());
    }
}

// A packager's new run path: the module the build made loads (the aircraft are offered) and is
// named as changed since the build.
TEST_F(ModulesRunTest, AModuleWithANewRunPathLoadsAndIsNamedAsChanged) {
    FreshTree();
    const fs::path module = Tree() / "Plugins" / "AeroTable" / "AeroTable.DLL";
    const std::string command =
        "patchelf --set-rpath '$ORIGIN:$ORIGIN/../../lib:/usr/lib/vantorel/a/longer/path' '" +
        module.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForLine("AeroTable.DLL")) << ReadAll(Stderr());
    const std::vector<std::string> lines = LinesSaying(Stderr(), "AeroTable.DLL");
    ASSERT_EQ(lines.size(), 1u) << ReadAll(Stderr());
    EXPECT_NE(lines[0].find("Plugins/AeroTable/AeroTable.DLL: changed since the build, or "
                            "spoiled ("),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("it loaded on trial and is used"), std::string::npos) << lines[0];
    ASSERT_NO_FATAL_FAILURE(ExpectEveryModuleLoaded());
    ASSERT_NO_FATAL_FAILURE(Quit());
}

// A modder's module whose start never ends is on trial when the quit request comes: the program
// ends at once and in order (status 0), and the trial process with it.
TEST_F(ModulesRunTest, AQuitWhileAModuleHangsOnTrialEndsTheProgramAtOnce) {
    FreshTree();
    fs::create_directories(Tree() / "Plugins" / "AAHang");
    fs::copy_file(HANG_MODULE, Tree() / "Plugins" / "AAHang" / "AAHang.DLL");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Within(kSayMs, [&] { return !ProcessesOf(mPid, false).empty(); }))
        << "no trial began\n"
        << ReadAll(Stderr());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<int> trial = ProcessesOf(mPid, false);
    ASSERT_EQ(kill(mPid, SIGTERM), 0);
    const auto asked = tClock::now();
    int code = -1;
    ASSERT_TRUE(kernel_process_wait(mPid, 20000 * kRunSlowdown, &code)) << "it hung";
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(tClock::now() - asked).count();
    mPid = -1;
    EXPECT_EQ(code, 0) << tookMs << " ms\n" << ReadAll(Stderr());
    EXPECT_TRUE(LinesSaying(Stderr(), "did not end in order").empty()) << ReadAll(Stderr());
    EXPECT_TRUE(LinesSaying(Stderr(), "AAHang").empty()) << ReadAll(Stderr());
    for (int pid : trial) {
        int ignored = 0;
        EXPECT_FALSE(ProcessFacts(std::to_string(pid), &ignored, &ignored)) << "trial left";
    }
}

// The buildings' plug-in deleted: the training on the map whose hangar and bunker it offers
// names the module that is missing and what needs it.
TEST_F(ModulesRunTest, ADeletedPluginTheMapNeedsIsNamedWithWhatNeedsIt) {
    FreshTree();
    fs::remove(Tree() / "Plugins" / "UnitStructure" / "UnitStructure.DLL");
    fs::create_symlink(SIMHOST_PATH, Tree() / "SimHost");
    cGameWindow w(Tree() / "Plugins" / "FrontEnd", "modules-");
    std::string error;
    ASSERT_TRUE(w.StartDisplay(&error)) << error;
    ASSERT_TRUE(w.Start(Tree(), "", mTemp.Path(), Stderr(), &error)) << error;
    ASSERT_TRUE(w.FindWindow(kLoadMs)) << "no window\n" << w.Errors();
    ASSERT_TRUE(ReachMainMenu(w, kLoadMs)) << w.Errors();
    // The Allied training, whose targets are the hangar and the bunker: FLY sets its world up.
    ASSERT_TRUE(ChooseGame(w, 3, "tr_alied.pcx")) << w.Errors();
    const std::string module = "Plugins/UnitStructure/UnitStructure.DLL";
    EXPECT_TRUE(w.ClickUntil(
        395, 26, [&] { return !LinesSaying(Stderr(), module).empty(); }, kLoadMs))
        << w.Errors();
    const std::vector<std::string> lines = LinesSaying(Stderr(), module);
    ASSERT_EQ(lines.size(), 1u) << w.Errors();
    EXPECT_NE(lines[0].find(module + ": missing: the map EN01.MAP places BUILDING occupants ("),
              std::string::npos)
        << lines[0];
    for (const char* type : {"HANGAR", "BUNKER"})
        EXPECT_NE(lines[0].find(type), std::string::npos) << lines[0];
    ASSERT_EQ(kill(w.Pid(), SIGTERM), 0);
    ASSERT_TRUE(w.WaitEnd(20000)) << "it hung";
    EXPECT_EQ(w.ExitCode(), 0) << w.Errors();
}

}  // namespace
