// Whole-program runs of SimHost: it starts, runs frames, refuses a second copy (which says
// which copy runs) and quits cleanly when asked by a signal; a bad command line ends it with a
// failure code. The runs
// use the stand-in run tree, whose front end never asks to quit: loading succeeds and the
// program keeps running frames until it is told to end.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"
#include "Platform/Window.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"

namespace {

constexpr uint32_t kWaitMs = 10000;

// Signs of the main loop at work: each frame waits out the rest of its 10 ms (a voluntary
// context switch) or, when frames take longer than that (sanitizer builds), spends processor
// time. A loop blocked waiting for a message shows neither.
struct sLoopSigns {
    long waits = -1;
    long cpuTicks = -1;
};

sLoopSigns MainThreadSigns(int pid) {
    std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    sLoopSigns signs;
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            signs.waits = std::stol(line.substr(24));
    }
    // Fields 14 and 15 of stat, counted after the parenthesised name.
    std::ifstream stat(task + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t after = text.rfind(')');
    if (after != std::string::npos) {
        std::istringstream fields(text.substr(after + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stol(field);
            if (i == 15) stime = std::stol(field);
        }
        signs.cpuTicks = utime + stime;
    }
    return signs;
}

// True once the program's window is up (its single-instance answer is the sign), its main
// loop has shown work since then and loading has ended with the front end drawing. A slow
// machine only takes longer to get there; a loop that blocks never does.
bool FrontEndDrew(const std::filesystem::path& folder) {
    for (const std::string& line : ReadLines(folder / kStandInLogFile)) {
        if (line == "FrontEnd first frame") return true;
    }
    return false;
}

bool RunsFrames(cSimHostRun& run, const std::filesystem::path& folder) {
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * kWaitMs);
    bool window = false;
    sLoopSigns start;
    while (std::chrono::steady_clock::now() < deadline) {
        if (run.Wait(0)) return false;
        if (!window && win_activate_instance("Vantorel")) {
            window = true;
            start = MainThreadSigns(run.Pid());
        } else if (window) {
            sLoopSigns now = MainThreadSigns(run.Pid());
            if ((now.waits - start.waits >= 10 || now.cpuTicks - start.cpuTicks >= 10) &&
                FrontEndDrew(folder)) {
                return std::filesystem::exists(folder / "SimHostException.log");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The second copy tells its user, on its standard error, which copy runs and where it shows.
void ExpectSecondCopySaysWhich(const std::filesystem::path& folder, int firstPid,
                               const std::string& firstDisplay) {
    std::string said;
    for (const std::string& line : ReadLines(folder / kSimHostStderrFile)) {
        if (line.find("another copy is already running") != std::string::npos) said = line;
    }
    ASSERT_FALSE(said.empty()) << "the second copy ended without a word";
    EXPECT_NE(said.find("process " + std::to_string(firstPid)), std::string::npos) << said;
    if (!firstDisplay.empty()) {
        EXPECT_NE(said.find("display " + firstDisplay), std::string::npos) << said;
    }
}

void StartRefuseSecondAndQuitOnSignal(const std::filesystem::path& folder,
                                      const std::string& environment, int signal_number,
                                      const std::string& secondEnvironment = {},
                                      const std::string& firstDisplay = {}) {
    CopyStandInTree(STANDIN_TREE_Full, folder);
    cSimHostRun first(folder, environment, "-W");
    ASSERT_GT(first.Pid(), 0);
    ASSERT_TRUE(RunsFrames(first, folder)) << "ended with " << first.ExitCode();

    cSimHostRun second(folder, secondEnvironment.empty() ? environment : secondEnvironment, "-W");
    ASSERT_TRUE(second.Wait(kWaitMs));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_FALSE(first.Wait(0));
    ExpectSecondCopySaysWhich(folder, first.Pid(), firstDisplay);

    ASSERT_EQ(kill(first.Pid(), signal_number), 0);
    ASSERT_TRUE(first.Wait(kWaitMs));
    EXPECT_EQ(first.ExitCode(), 0);
}

class SimHostRunTest : public TempDirTest {
  protected:
    // The probe for the program's window needs no window system of its own.
    void SetUp() override { win_setup(WIN_BACKEND_OFFSCREEN); }
};

TEST_F(SimHostRunTest, OffscreenRunQuitsCleanlyOnTerm) {
    StartRefuseSecondAndQuitOnSignal(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", SIGTERM);
}

TEST_F(SimHostRunTest, OffscreenRunQuitsCleanlyOnInterrupt) {
    StartRefuseSecondAndQuitOnSignal(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", SIGINT);
}

// The terminal or the session closed: the same orderly end.
TEST_F(SimHostRunTest, OffscreenRunQuitsCleanlyOnHangUp) {
    StartRefuseSecondAndQuitOnSignal(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", SIGHUP);
}

TEST_F(SimHostRunTest, BadCommandLineEndsWithAFailureCode) {
    CopyStandInTree(STANDIN_TREE_Full, mTemp.Path());
    cSimHostRun run(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", "-Rq");
    ASSERT_TRUE(run.Wait(kWaitMs));
    EXPECT_EQ(run.ExitCode(), 1);
}

TEST_F(SimHostRunTest, RealWindowUnderAVirtualDisplay) {
    cVirtualDisplay display;
    if (!cVirtualDisplay::Available()) GTEST_SKIP() << "no Xvfb on this machine";
    ASSERT_TRUE(display.Start()) << "Xvfb did not start";
    // The second copy starts without a display: it still learns where the first one shows.
    StartRefuseSecondAndQuitOnSignal(mTemp.Path(), "SDL_VIDEODRIVER=x11 DISPLAY=" + display.Name(),
                                     SIGTERM, "SDL_VIDEODRIVER=offscreen DISPLAY=", display.Name());
}

}  // namespace
