// The aircraft's life in a solo flight, in the whole program on the run tree's plug-ins and
// data with a scripted front end: a player who crashes is handed an aircraft again, which flies,
// every time, and each crash is announced once. The screens from the cockpit at the start and
// after each crash are kept with VANTOREL_KEEP_SHOTS for looking at.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/FreeFlight/CrashApi.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEndMs = 240000;  // only a run that hangs waits it out

class CrashRunTest : public TempDirTest {
  protected:
    // Runs SimHost with the front end; its log, with SimHost's errors after it.
    std::vector<std::string> Run(const fs::path& frontEnd, const char* name, std::string* text) {
        LayOutGameWithFrontEnd(VANTOREL_GAME_DIR, mTemp.Path(), frontEnd, name);
        bool ended = false;
        int exitCode = -1;
        {
            cSimHostRun run(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", "");
            ended = run.Wait(kEndMs);
            exitCode = run.ExitCode();
        }
        const std::vector<std::string> log = ReadLines(mTemp.Path() / kStandInLogFile);
        for (const std::string& line : log) *text += line + "\n";
        for (const std::string& line : ReadLines(mTemp.Path() / kSimHostStderrFile))
            *text += line + "\n";
        EXPECT_TRUE(ended) << "SimHost did not end\n" << *text;
        EXPECT_EQ(exitCode, 0) << *text;
        if (const char* keep = std::getenv("VANTOREL_KEEP_SHOTS")) {
            for (const auto& entry : fs::directory_iterator(mTemp.Path())) {
                if (entry.path().extension() == ".PCX")
                    fs::copy_file(entry.path(), fs::path(keep) / entry.path().filename(),
                                  fs::copy_options::overwrite_existing);
            }
        }
        return log;
    }
    static int Count(const std::vector<std::string>& log, const std::string& prefix) {
        int n = 0;
        for (const std::string& line : log) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

// Two hard crashes in a row: after each the player gets a new aircraft of the type, in play,
// at the side's start, which starts its engine and rolls; the crash is sent to everybody once.
TEST_F(CrashRunTest, EveryCrashGivesThePlayerAnAircraftThatFlies) {
    std::string text;
    const std::vector<std::string> log = Run(CRASH_FRONTEND, "CrashFrontEnd", &text);
    EXPECT_EQ(Count(log, "FrontEnd crash flight failed"), 0) << text;
    for (int crash = 1; crash <= 2; ++crash) {
        const std::string n = std::to_string(crash);
        EXPECT_EQ(Count(log, "FrontEnd hard crash " + n + " "), 1) << text;
        EXPECT_EQ(Count(log, "FrontEnd replacement " + n + " after"), 1) << text;
        EXPECT_EQ(Count(log, "FrontEnd replacement " + n + " rolled"), 1) << text;
    }
    for (const std::string& line : log) {
        if (line.rfind("FrontEnd replacement", 0) != 0 || line.find(" after ") == std::string::npos)
            continue;
        EXPECT_NE(line.find(std::string(": ") + kCrashType + " at"), std::string::npos) << line;
        EXPECT_EQ(line.find("out of play"), std::string::npos) << line;
        EXPECT_EQ(line.find(" dead"), std::string::npos) << line;
        EXPECT_NE(line.find("in the cockpit"), std::string::npos) << line;
    }
    EXPECT_EQ(Count(log, "FrontEnd sent to all: "), 2) << text;
    EXPECT_EQ(Count(log, std::string("FrontEnd sent to all: ") + kCrashPilot +
                             " has just crashed their aircraft!"),
              2)
        << text;
}

}  // namespace
