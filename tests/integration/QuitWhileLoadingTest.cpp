// Quit may come at any moment of the start: a quit signal sent while the plug-ins load, at
// many points of the load and while a plug-in's GetPlugin is slow and drawing through the
// host, ends loading promptly and the program cleanly, with exit code 0.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/integration/ProcessList.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/TempDir.h"

namespace {

// Generous: only a run that hangs waits it out, well past the program's own last resort after a
// quit request; sanitizer builds are slow.
constexpr uint32_t kEndMs = 60000;

// True once the process has its own handler for the signal: from then on the signal is the
// program's to act on, not the shell's that started it or the default action's.
bool WaitUntilCaught(int pid, int signalNumber) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::strtoull(line.c_str() + 7, nullptr, 16);
            if (caught & (1ull << (signalNumber - 1))) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool LogHas(const std::filesystem::path& folder, const std::string& wanted) {
    for (const std::string& line : ReadLines(folder / kStandInLogFile))
        if (line.rfind(wanted, 0) == 0) return true;
    return false;
}

TEST(QuitWhileLoadingTest, ATermAtAnyPointOfTheStartEndsTheProgramCleanly) {
    for (int delayMs : {0, 5, 10, 20, 30, 45, 60, 100, 200}) {
        SCOPED_TRACE("TERM " + std::to_string(delayMs) + " ms after the handlers are set");
        cTempDir folder;
        CopyStandInTree(STANDIN_TREE_Full, folder.Path());
        cSimHostRun run(folder.Path(), "SDL_VIDEODRIVER=offscreen", "");
        ASSERT_GT(run.Pid(), 0);
        ASSERT_TRUE(WaitUntilCaught(run.Pid(), SIGTERM));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
        ASSERT_TRUE(run.Wait(kEndMs)) << "still running after the signal";
        EXPECT_EQ(run.ExitCode(), 0);
    }
}

TEST(QuitWhileLoadingTest, AQuitWhileAPluginIsSlowToStartLoadsNothingAfterIt) {
    for (int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        cTempDir folder;
        CopyStandInTree(STANDIN_TREE_SlowLoad, folder.Path());
        folder.Write(kStandInConfigFile, std::string(kStandInGetPluginDelayMs) + "=1500\n");
        cSimHostRun run(folder.Path(), "SDL_VIDEODRIVER=offscreen", "");
        ASSERT_GT(run.Pid(), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndMs);
        while (!LogHas(folder.Path(), "Delay GetPlugin begins") &&
               std::chrono::steady_clock::now() < deadline && !run.Wait(0)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(LogHas(folder.Path(), "Delay GetPlugin begins"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(kill(run.Pid(), signalNumber), 0);
        ASSERT_TRUE(run.Wait(kEndMs)) << "still running after the signal";
        EXPECT_EQ(run.ExitCode(), 0);
        // The slow plug-in ran to its end; the modules after it were never loaded.
        EXPECT_TRUE(LogHas(folder.Path(), "Delay GetPlugin ends"));
        EXPECT_FALSE(LogHas(folder.Path(), "FrontEndFactory GetPlugin"));
    }
}

// A plug-in that never comes back from its start holds the way out, which waits for loading to
// end: the quit request is still answered, by the program's last resort, which says why it did
// not end in order, ends it with status 1 and leaves nothing of it running. The orderly way out
// is tried first: a moment after the request, far short of the last resort, it still runs.
TEST(QuitWhileLoadingTest, AQuitThatCannotEndInOrderEndsTheProgramAfterAFewSeconds) {
    cTempDir folder;
    CopyStandInTree(STANDIN_TREE_SlowLoad, folder.Path());
    folder.Write(kStandInConfigFile, std::string(kStandInGetPluginDelayMs) + "=600000\n");
    cSimHostRun run(folder.Path(), "SDL_VIDEODRIVER=offscreen", "");
    ASSERT_GT(run.Pid(), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndMs);
    while (!LogHas(folder.Path(), "Delay GetPlugin begins") &&
           std::chrono::steady_clock::now() < deadline && !run.Wait(0)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(LogHas(folder.Path(), "Delay GetPlugin begins"));
    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    EXPECT_FALSE(run.Wait(1000)) << "it gave the orderly way out no time";
    ASSERT_TRUE(run.Wait(kEndMs)) << "still running after the signal";
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_TRUE(Within(kEndMs, [&] { return ProcessesOf(run.Pid(), true).empty(); }))
        << "a process of the program outlived it";
    const std::string line = "SimHost did not end in order within ";
    bool said = false, logged = false;
    for (const std::string& l : ReadLines(folder.Path() / kSimHostStderrFile))
        said = said || l.find(line) != std::string::npos;
    for (const std::string& l : ReadLines(folder.Path() / "SimHostException.log"))
        logged = logged || l.find(line) != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_TRUE(logged);
    EXPECT_FALSE(LogHas(folder.Path(), "Delay GetPlugin ends"));
}

}  // namespace
