// SimHost ended from outside, as a player's desktop ends it: a quit request (a session manager
// at logout, Ctrl-C in the terminal, a closed terminal) or the display going away, as it
// starts, at the main menu, in flight and while the box of a failed start waits. Each run is
// the real program in the run tree on a virtual X display of its own, reached through its
// window as a player reaches it. What counts: a bounded end, the status, its line, and nothing
// of the program left in its process group. Beside it, the harness's own promise: a test
// process killed outright takes the program and the display it started with it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/integration/GameWindow.h"
#include "tests/integration/ProcessList.h"
#include "tests/integration/SoloRoad.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tClock = cGameWindow::tClock;

// Only a run that hangs waits this out: well past the program's own last resort after a quit
// request, which ends it with status 1 and its line, so that an orderly end that comes late on
// a loaded machine still counts as one, and the last resort is told apart by what it says.
constexpr uint32_t kEndMs = 60000;

enum class eEnd { kTerminate, kInterrupt, kHangUp, kDisplayLost };

const char* Name(eEnd end) {
    switch (end) {
        case eEnd::kTerminate:
            return "SIGTERM";
        case eEnd::kInterrupt:
            return "SIGINT";
        case eEnd::kHangUp:
            return "SIGHUP";
        case eEnd::kDisplayLost:
            return "the display killed";
    }
    return "?";
}

int SignalOf(eEnd end) {
    return end == eEnd::kInterrupt ? SIGINT : end == eEnd::kHangUp ? SIGHUP : SIGTERM;
}

bool GroupGone(int group) {
    return Within(5000, [&] { return ProcessesOf(group, true).empty(); });
}

// Ended, whoever's child it is now.
bool Gone(int pid) {
    return kernel_process_wait(pid, kEndMs * kRunSlowdown, nullptr);
}

// True once the process has its own handler for the signal.
bool Catches(int pid, int signalNumber) {
    return Within(30000, [&] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            return (caught & (1ull << (signalNumber - 1))) != 0;
        }
        return false;
    });
}

class EndFromOutsideTest : public TempDirTest {
  protected:
    // A new program on a new display, in `tree`.
    bool Start(const fs::path& tree, std::string* error) {
        mW = std::make_unique<cGameWindow>(kImages, "end-");
        std::error_code ignored;
        fs::remove(Stderr(), ignored);
        return mW->StartDisplay(error) && mW->Start(tree, "", mTemp.Path(), Stderr(), error);
    }
    fs::path Stderr() const { return mTemp.Path() / kSimHostStderrFile; }

    bool MainMenu() { return ReachMainMenu(*mW, kLoadMs); }
    bool Flight() { return FlyAlliedFreeFlight(*mW, kFlightStartMs); }

    // Ends the program the given way and checks how it ended.
    void End(eEnd end, int status) {
        SCOPED_TRACE(Name(end));
        cGameWindow& w = *mW;
        const int pid = w.Pid();
        const std::string display = w.DisplayName();
        ASSERT_FALSE(w.Ended()) << "it ended before it was asked: " << w.Errors();
        if (end == eEnd::kDisplayLost)
            w.KillDisplay();
        else
            ASSERT_EQ(kill(pid, SignalOf(end)), 0);
        ASSERT_TRUE(w.WaitEnd(kEndMs)) << "it hung: " << w.Errors();
        EXPECT_EQ(w.ExitCode(), status) << w.Errors();
        if (end == eEnd::kDisplayLost) {
            EXPECT_NE(w.Errors().find("The display " + display + " was lost: SimHost ends."),
                      std::string::npos)
                << w.Errors();
        }
        EXPECT_EQ(w.Errors().find("did not end in order"), std::string::npos) << w.Errors();
        EXPECT_TRUE(GroupGone(pid)) << "a process of the program outlived it";
    }

    std::unique_ptr<cGameWindow> mW;
};

// As soon as its window shows, while the plug-ins load behind the splash.
TEST_F(EndFromOutsideTest, AsItStarts) {
    for (eEnd end : {eEnd::kTerminate, eEnd::kDisplayLost}) {
        SCOPED_TRACE(Name(end));
        std::string error;
        ASSERT_TRUE(Start(kGame, &error)) << error;
        ASSERT_TRUE(mW->FindWindow(kLoadMs)) << mW->Errors();
        End(end, end == eEnd::kDisplayLost ? 1 : 0);
    }
}

TEST_F(EndFromOutsideTest, AtTheMainMenu) {
    for (eEnd end : {eEnd::kTerminate, eEnd::kHangUp, eEnd::kDisplayLost}) {
        SCOPED_TRACE(Name(end));
        std::string error;
        ASSERT_TRUE(Start(kGame, &error)) << error;
        ASSERT_TRUE(MainMenu()) << mW->Errors();
        End(end, end == eEnd::kDisplayLost ? 1 : 0);
    }
}

TEST_F(EndFromOutsideTest, InFlight) {
    for (eEnd end : {eEnd::kTerminate, eEnd::kInterrupt, eEnd::kDisplayLost}) {
        SCOPED_TRACE(Name(end));
        std::string error;
        ASSERT_TRUE(Start(kGame, &error)) << error;
        ASSERT_TRUE(MainMenu()) << mW->Errors();
        ASSERT_TRUE(Flight()) << "the road to the flight stopped\n" << mW->Errors();
        cGameWindow::Pause(2000);  // flying, not just arrived
        End(end, end == eEnd::kDisplayLost ? 1 : 0);
    }
}

// Without a front end the start fails, and its box waits for the player's OK on the main
// thread. A quit request does not wait for it: the program ends at once with the status of the
// failed start, and the box's copy of the program with it.
TEST_F(EndFromOutsideTest, WhileTheBoxOfAFailedStartWaits) {
    const fs::path tree = mTemp.Path() / "tree";
    fs::create_directories(tree / "Plugins");
    for (const fs::directory_entry& entry : fs::directory_iterator(kGame)) {
        const fs::path name = entry.path().filename();
        if (name == "Plugins") {
            for (const fs::directory_entry& plugin : fs::directory_iterator(entry.path()))
                if (plugin.path().filename() != "FrontEnd")
                    fs::copy(plugin.path(), tree / name / plugin.path().filename(),
                             fs::copy_options::recursive);
        } else if (entry.is_directory() || name == "COLS.FCD" || name == "COLS.FPI") {
            fs::copy(entry.path(), tree / name, fs::copy_options::recursive);
        }
    }
    fs::create_symlink(kGame / "SimHost", tree / "SimHost");
    for (eEnd end : {eEnd::kTerminate, eEnd::kDisplayLost}) {
        SCOPED_TRACE(Name(end));
        std::string error;
        ASSERT_TRUE(Start(tree, &error)) << error;
        const bool boxUp = Within(kLoadMs, [&] {
            return mW->Ended() ||
                   (mW->Errors().find("no plug-in provides the front end") != std::string::npos &&
                    !ProcessesOf(mW->Pid(), false).empty());
        });
        ASSERT_TRUE(boxUp && !mW->Ended()) << "no box came up: " << mW->Errors();
        cGameWindow::Pause(500);
        End(end, 1);
    }
}

// The test process killed outright (a time-out, a developer's kill): no destructor of the
// harness runs, and still neither the program nor its display outlives it.
TEST_F(EndFromOutsideTest, ATestProcessKilledTakesItsProgramAndItsDisplayWithIt) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(pipeFds[0]);
        cGameWindow w(kImages, "orphan-");
        std::string error;
        int pids[2] = {-1, -1};
        if (w.StartDisplay(&error) && w.Start(kGame, "", mTemp.Path(), Stderr(), &error)) {
            pids[0] = w.Pid();
            pids[1] = w.DisplayPid();
        }
        (void)!write(pipeFds[1], pids, sizeof pids);
        pause();
        _exit(0);
    }
    close(pipeFds[1]);
    int pids[2] = {-1, -1};
    const bool told = read(pipeFds[0], pids, sizeof pids) == ssize_t(sizeof pids);
    close(pipeFds[0]);
    const bool started = told && pids[0] > 0 && pids[1] > 0;
    // Up far enough to take quit requests itself: a kill at the very start is the shell's.
    const bool running = started && Catches(pids[0], SIGTERM);
    kill(test, SIGKILL);
    int ignored = 0;
    kernel_process_wait(test, 10000, &ignored);
    ASSERT_TRUE(started) << "the test process could not start the program";
    EXPECT_TRUE(running) << "the program did not come up";
    const bool programGone = Gone(pids[0]);
    const bool displayGone = Gone(pids[1]);
    // Nothing of it may be left for the next test, whatever was found.
    if (!programGone) kill(-pids[0], SIGKILL);
    if (!displayGone) kill(-pids[1], SIGKILL);
    EXPECT_TRUE(programGone) << "the program outlived the test process";
    EXPECT_TRUE(displayGone) << "the display outlived the test process";
    EXPECT_TRUE(GroupGone(pids[0])) << "a process of the program outlived it";
}

}  // namespace
