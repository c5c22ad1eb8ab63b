// The aircraft's life in a solo flight, in the whole program on the run tree's plug-ins and
// data with a scripted front end: a player who crashes is handed an aircraft again, which flies,
// every time, and each crash is announced once. The screens from the cockpit at the start and
// after each crash are kept with VANTOREL_KEEP_SHOTS for looking at.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/FreeFlight/CrashApi.h"
#include "tests/integration/FreeFlight/FlightRun.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEndMs = 240000;  // only a run that hangs waits it out

class CrashRunTest : public FlightRunTest {};

// Two hard crashes in a row: after each the player gets a new aircraft of the type, in play,
// at the side's start, which starts its engine and rolls; the crash is sent to everybody once.
TEST_F(CrashRunTest, EveryCrashGivesThePlayerAnAircraftThatFlies) {
    std::string text;
    const std::vector<std::string> log = Run(CRASH_FRONTEND, "CrashFrontEnd", &text, kEndMs);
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

// The VB7 flies on its own flight data: at full throttle both engines run and it goes at a
// light twin's speed, full stick rolls it, and on idle it slows.
TEST_F(CrashRunTest, TheBomberAnswersTheStickAndTheThrottle) {
    std::string text;
    const std::vector<std::string> log = Run(BOMBER_FRONTEND, "BomberFrontEnd", &text, kEndMs);
    float full = 0, rpm0 = 0, rpm1 = 0, bank = 0, rolled = 0, idle = 0;
    for (const std::string& line : log) {
        std::sscanf(line.c_str(), "FrontEnd bomber full throttle %f kt rpm %f %f bank %f", &full,
                    &rpm0, &rpm1, &bank);
        std::sscanf(line.c_str(), "FrontEnd bomber rolled to %f degrees", &rolled);
        std::sscanf(line.c_str(), "FrontEnd bomber idle %f kt", &idle);
    }
    EXPECT_GT(full, 150.0f) << text;
    EXPECT_LT(full, 260.0f) << text;
    EXPECT_GT(rpm0, 1000.0f) << text;
    EXPECT_GT(rpm1, 1000.0f) << text;
    EXPECT_GT(rolled, bank + 45.0f) << text;
    EXPECT_GT(idle, 0.0f) << text;
    EXPECT_LT(idle, full - 20.0f) << text;
}

}  // namespace
