// SimHost's life on a desktop as a player meets it: a box that waits while a quit request
// comes, the display going away under it, no display at all, odd options and a run tree it
// cannot write. Each run is the real program on the stand-in run tree, on a virtual X display
// of the test's own where it needs one; what counts is what the player sees: the exit status,
// the processes left, the standard error and the log's lines. An end that came by the
// program's own last resort after a quit request says so on the standard error, so the waits
// for an end stay well clear of that deadline and the line tells the two apart.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"
#include "Platform/Window.h"
#include "tests/integration/ProcessList.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/SpoiledRunTree.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kWaitMs = 60000;  // only a run that hangs waits it out
constexpr const char* kLog = "SimHostException.log";
constexpr const char* kLastResort = "did not end in order";

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// An X server of the test's own that the test never connects to, so that killing it harms
// only the program under test.
class cOwnDisplay {
  public:
    ~cOwnDisplay() { Kill(); }
    bool Start(int32_t width, int32_t height, const fs::path& folder, std::string* error) {
        const fs::path numberFile = folder / "display.number";
        std::error_code ignored;
        fs::remove(numberFile, ignored);
        const std::string command = "exec Xvfb -displayfd 3 -screen 0 " + std::to_string(width) +
                                    "x" + std::to_string(height) +
                                    "x24 -nolisten tcp -noreset 3>'" + numberFile.string() + "'";
        mPid = kernel_process_start({"/bin/sh", "-c", command}, SimHostStartOptions(), error);
        if (mPid <= 0) return false;
        Within(30000, [&] {
            std::ifstream in(numberFile);
            std::string number;
            if (std::getline(in, number) && !number.empty() && in.good()) mName = ":" + number;
            return !mName.empty();
        });
        if (mName.empty() && error) *error = "Xvfb gave no display number in time";
        return !mName.empty();
    }
    const std::string& Name() const { return mName; }
    // As a crash of the server or the end of the session would.
    void Kill() {
        if (mPid <= 0) return;
        int code = 0;
        kill(mPid, SIGKILL);
        kernel_process_wait(mPid, 10000, &code);
        mPid = -1;
    }

  private:
    int mPid = -1;
    std::string mName;
};

class DesktopLifeTest : public TempDirTest {
  protected:
    // The probe for the program's window needs no window system of its own.
    void SetUp() override {
        win_setup(WIN_BACKEND_OFFSCREEN);
        CopyStandInTree(STANDIN_TREE_Full, Tree());
        setenv("XDG_RUNTIME_DIR", Tree().c_str(), 1);
    }
    void TearDown() override { win_tidyup(); }

    fs::path Tree() const { return mTemp.Path(); }
    std::string Errors() const { return ReadAll(Tree() / kSimHostStderrFile); }
    std::string Log() const { return ReadAll(Tree() / kLog); }
    void Forget() const {
        std::error_code ignored;
        fs::remove(Tree() / kSimHostStderrFile, ignored);
    }

    // Up with its window and drawing frames: the window's single-instance answer and the
    // front end's first frame are the signs.
    bool Runs(cSimHostRun& run) {
        return Within(kWaitMs,
                      [&] {
                          if (run.Wait(0)) return true;
                          if (!win_activate_instance("Vantorel")) return false;
                          for (const std::string& line : ReadLines(Tree() / kStandInLogFile))
                              if (line == "FrontEnd first frame") return true;
                          return false;
                      }) &&
               !run.Wait(0);
    }
    bool Says(cSimHostRun& run, const std::string& text) {
        return Within(kWaitMs,
                      [&] { return Errors().find(text) != std::string::npos || run.Wait(0); }) &&
               Errors().find(text) != std::string::npos;
    }
    // A quit request ends it in order.
    void Quit(cSimHostRun& run) {
        ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
        ASSERT_TRUE(run.Wait(kWaitMs)) << "it hung";
        EXPECT_EQ(run.ExitCode(), 0);
        EXPECT_EQ(Errors().find(kLastResort), std::string::npos) << Errors();
    }
};

// The "too small" box waits for its OK, shown from a forked copy of the program. However the
// program ends meanwhile, the copy ends with it, and the next start is not refused by it.
TEST_F(DesktopLifeTest, AQuitWhileABoxWaitsLeavesNothingBehind) {
    cOwnDisplay x;
    std::string error;
    ASSERT_TRUE(x.Start(1024, 768, Tree(), &error)) << error;
    for (const int signal_number : {SIGTERM, SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        Forget();
        cSimHostRun run(Tree(), "SDL_VIDEODRIVER=x11 DISPLAY=" + x.Name(), "-R3");
        ASSERT_TRUE(Says(run, "is too small")) << Errors();
        EXPECT_EQ(Errors().find("another copy"), std::string::npos) << Errors();
        // The box's copy of the program, up and waiting (the X core fonts it draws with come
        // with the packages the build installs).
        const bool boxUp = Within(10000, [&] {
            if (ProcessesOf(run.Pid(), false).empty()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return !ProcessesOf(run.Pid(), false).empty();
        });
        ASSERT_TRUE(boxUp) << "no box came up: " << Errors();
        ASSERT_FALSE(run.Wait(0)) << "it did not wait for the box: " << Errors();
        ASSERT_EQ(kill(run.Pid(), signal_number), 0);
        // The box waits for ever: a quit request that waited for it would end only by the
        // program's last resort, which says so.
        ASSERT_TRUE(run.Wait(kWaitMs)) << "the quit request waited for the box";
        EXPECT_EQ(Errors().find(kLastResort), std::string::npos) << Errors();
        if (signal_number == SIGTERM) {
            EXPECT_EQ(run.ExitCode(), 1);
        }
        EXPECT_TRUE(Within(kWaitMs, [&] { return ProcessesOf(run.Pid(), true).empty(); }))
            << "a process of the program outlived it";
        EXPECT_NE(Log().find("is too small: the menus need 640 x 480"), std::string::npos) << Log();
    }
}

// Xlib's own answer to a lost display would never let the program end; it ends at once with
// status 1 and one line that says why, on the standard error and in the log.
TEST_F(DesktopLifeTest, TheDisplayGoingAwayEndsTheProgramWithOneLine) {
    cOwnDisplay x;
    std::string error;
    ASSERT_TRUE(x.Start(800, 600, Tree(), &error)) << error;
    cSimHostRun run(Tree(), "SDL_VIDEODRIVER=x11 DISPLAY=" + x.Name(), "-W");
    ASSERT_TRUE(Runs(run)) << "ended with " << run.ExitCode() << ": " << Errors();
    x.Kill();
    ASSERT_TRUE(run.Wait(kWaitMs)) << "still running without its display";
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_EQ(Errors().find(kLastResort), std::string::npos) << Errors();
    const std::string line = "The display " + x.Name() + " was lost";
    EXPECT_EQ(Count(Errors(), "was lost"), 1u) << Errors();
    EXPECT_NE(Errors().find(line), std::string::npos) << Errors();
    EXPECT_EQ(Errors().find("X connection"), std::string::npos) << Errors();
    EXPECT_NE(Log().find(line), std::string::npos) << Log();
}

// Starts that end at once with status 1 and a line that says why, on the standard error and
// in the log; also where no box can be shown.
TEST_F(DesktopLifeTest, StartsThatCannotGoOnSayWhyAndEnd) {
    const struct {
        const char* why;
        std::string environment, arguments, saying;
    } kCases[] = {
        {"no display named", "SDL_VIDEODRIVER= DISPLAY= WAYLAND_DISPLAY=", "",
         "DISPLAY is not set"},
        {"a display that cannot be opened", "SDL_VIDEODRIVER= DISPLAY=:4999 WAYLAND_DISPLAY=", "",
         "Unable to open the display :4999"},
        {"a ground mode the terrain has not", "SDL_VIDEODRIVER=offscreen", "-GM9",
         "Ground mode option not understood: -GM9"},
        {"too small, with no box to show", "SDL_VIDEODRIVER=offscreen", "-R3",
         "is too small: the menus need 640 x 480"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        Forget();
        cSimHostRun run(Tree(), c.environment, c.arguments);
        ASSERT_TRUE(run.Wait(kWaitMs)) << "still running: " << Errors();
        EXPECT_EQ(run.ExitCode(), 1);
        EXPECT_EQ(Count(Errors(), c.saying), 1u) << Errors();
        EXPECT_NE(Log().find(c.saying), std::string::npos) << Log();
    }
}

// Options the program does not know are named once each, a long one cut short, and the run
// goes on; a size larger than the desktop is said once, with the size the game runs at.
TEST_F(DesktopLifeTest, OddOptionsAreNamedOnceAndTheRunGoesOn) {
    const std::string longWord = "-Y" + std::string(10000, 'y');
    {
        cSimHostRun run(Tree(), "SDL_VIDEODRIVER=offscreen", "-Zzz -W " + longWord + " -Zzz");
        ASSERT_TRUE(Runs(run)) << "ended with " << run.ExitCode() << ": " << Errors();
        ASSERT_NO_FATAL_FAILURE(Quit(run));
        const std::string said = Errors();
        EXPECT_EQ(Count(said, "Unknown option -Zzz: ignored"), 1u) << said;
        EXPECT_EQ(Count(said, "Unknown option -Yyyy"), 1u);
        EXPECT_LT(said.size(), 400u) << "the long word was not cut";
    }
    cOwnDisplay x;
    std::string error;
    ASSERT_TRUE(x.Start(1024, 768, Tree(), &error)) << error;
    Forget();
    cSimHostRun run(Tree(), "SDL_VIDEODRIVER=x11 DISPLAY=" + x.Name(), "-RX1280x960");
    ASSERT_TRUE(Runs(run)) << "ended with " << run.ExitCode() << ": " << Errors();
    ASSERT_NO_FATAL_FAILURE(Quit(run));
    EXPECT_EQ(Count(Errors(),
                    "The screen size 1280 x 960 is not available here: the game runs "
                    "at 1024 x 768."),
              1u)
        << Errors();
}

// A run tree whose files cannot be written (here folders stand in their place, which stops
// even the superuser): the player is told once which, and the run goes on.
TEST_F(DesktopLifeTest, FilesThatCannotBeWrittenAreNamedOnce) {
    fs::create_directory(Tree() / kLog);
    fs::create_directory(Tree() / "PROFILE.TXT.BAK");  // the report is written there first
    cSimHostRun run(Tree(), "SDL_VIDEODRIVER=offscreen", "");
    ASSERT_TRUE(Runs(run)) << "ended with " << run.ExitCode() << ": " << Errors();
    ASSERT_NO_FATAL_FAILURE(Quit(run));
    // Named by their place in the run tree.
    for (const char* file : {kLog, "PROFILE.TXT"}) {
        EXPECT_EQ(Count(Errors(), std::string(file) + " cannot be written"), 1u) << Errors();
    }
}

// Two starts back to back with one runtime folder: the second finds the first while that one is
// still loading, says which, and ends; the first goes on to its menu. Either may be the one
// that started first by the time the program runs.
TEST_F(DesktopLifeTest, TheSecondOfTwoStartsBackToBackFindsTheFirst) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Forget();
        std::error_code ignored;
        fs::remove(Tree() / kStandInLogFile, ignored);
        cSimHostRun a(Tree(), "SDL_VIDEODRIVER=offscreen", "-W");
        cSimHostRun b(Tree(), "SDL_VIDEODRIVER=offscreen", "-W");
        ASSERT_TRUE(Within(kWaitMs, [&] { return a.Wait(0) || b.Wait(0); }))
            << "neither found the other: " << Errors();
        cSimHostRun& second = a.Wait(0) ? a : b;
        cSimHostRun& first = &second == &a ? b : a;
        EXPECT_EQ(second.ExitCode(), 0);
        EXPECT_EQ(Count(Errors(), "another copy is already running"), 1u) << Errors();
        EXPECT_NE(Errors().find("(process " + std::to_string(first.Pid())), std::string::npos)
            << Errors();
        ASSERT_TRUE(Runs(first)) << "ended with " << first.ExitCode() << ": " << Errors();
        ASSERT_NO_FATAL_FAILURE(Quit(first));
    }
}

}  // namespace
