// The aircraft's life in a solo flight, in the whole program on the run tree's plug-ins and
// data with a scripted front end: a player who crashes is handed an aircraft again, which flies,
// every time, and each crash is announced once; the ground round it looks as it did before the
// first crash. The screens from the cockpit at the start, at the start after each crash and
// after each roll are kept with VANTOREL_KEEP_SHOTS for looking at.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/FreeFlight/CrashApi.h"
#include "tests/integration/FreeFlight/FlightRun.h"
#include "tests/support/PcxShot.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEndMs = 240000;  // only a run that hangs waits it out
// Paged ground textures: texture memory holds the near ground's textures through the crash.
constexpr const char* kPagedGround = "-GM0";

class CrashRunTest : public FlightRunTest {};

// What the cockpit shows of the ground beside it, low in the two corners of the screen.
struct sGroundSeen {
    double grey = 0, green = 0, water = 0, pale = 0;  // shares of the pixels
};

sGroundSeen GroundBesideTheCockpit(const sShotImage& image) {
    sGroundSeen seen;
    if (image.width != 640 || image.height != 480) return seen;
    double all = 0;
    for (const int32_t x0 : {8, 580})
        for (int32_t y = 420; y <= 470; ++y)
            for (int32_t x = x0; x <= x0 + 51; ++x, ++all) {
                const uint8_t* p = image.At(x, y);
                const int r = p[0], g = p[1], b = p[2];
                if (std::min({r, g, b}) > 170)
                    seen.pale += 1;  // the sky through a hole in the ground
                else if (b > r + 40 && b >= g)
                    seen.water += 1;
                else if (g > r + 16 && g > b + 16)
                    seen.green += 1;
                else if (std::abs(r - g) < 16 && std::abs(g - b) < 16)
                    seen.grey += 1;
            }
    for (double* share : {&seen.grey, &seen.green, &seen.water, &seen.pale}) *share /= all;
    return seen;
}

// Two hard crashes in a row: after each the player gets a new aircraft of the type, in play,
// at the side's start, which starts its engine and rolls; the crash is sent to everybody once.
TEST_F(CrashRunTest, EveryCrashGivesThePlayerAnAircraftThatFlies) {
    std::string text;
    const std::vector<std::string> log =
        Run(CRASH_FRONTEND, "CrashFrontEnd", &text, kEndMs, kPagedGround);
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

    // At the start the runway lies on both sides, after each crash as before the first. The
    // roll swings the aircraft onto the river's tiles, whose water is drawn only with textures of
    // their own: here the ground under it, not the sky through a hole.
    const sGroundSeen start = GroundBesideTheCockpit(ReadShotPcx(mTemp.Path() / kStartShot));
    EXPECT_GT(start.grey, 0.9) << "no runway beside the first aircraft";
    for (const char* name : {kReplacedShot, kReplacedAgainShot}) {
        const sGroundSeen seen = GroundBesideTheCockpit(ReadShotPcx(mTemp.Path() / name));
        EXPECT_NEAR(seen.grey, start.grey, 0.05) << name;
        EXPECT_NEAR(seen.green, start.green, 0.05) << name;
        EXPECT_EQ(seen.water + seen.pale, 0.0) << name;
    }
    for (const char* name : {kRolledShot, kRolledAgainShot}) {
        const sGroundSeen seen = GroundBesideTheCockpit(ReadShotPcx(mTemp.Path() / name));
        EXPECT_GT(seen.grey + seen.green, 0.9) << name;
        EXPECT_EQ(seen.pale, 0.0) << name;
    }
}

// The VB7 flies on its own flight data: at full throttle both engines run and it goes at a
// light twin's speed, full stick rolls it, and on idle it slows.
TEST_F(CrashRunTest, TheBomberAnswersTheStickAndTheThrottle) {
    std::string text;
    const std::vector<std::string> log = Run(BOMBER_FRONTEND, "BomberFrontEnd", &text, kEndMs);
    float full = 0, rpm0 = 0, rpm1 = 0, bank = 0, rolled = 0, idle = 0;
    float idleThrottle[2] = {-1, -1};
    for (const std::string& line : log) {
        std::sscanf(line.c_str(), "FrontEnd bomber full throttle %f kt rpm %f %f bank %f", &full,
                    &rpm0, &rpm1, &bank);
        std::sscanf(line.c_str(), "FrontEnd bomber rolled to %f degrees", &rolled);
        std::sscanf(line.c_str(), "FrontEnd bomber idle %f kt throttle %f %f", &idle,
                    &idleThrottle[0], &idleThrottle[1]);
    }
    EXPECT_GT(full, 150.0f) << text;
    EXPECT_LT(full, 260.0f) << text;
    EXPECT_GT(rpm0, 1000.0f) << text;
    EXPECT_GT(rpm1, 1000.0f) << text;
    EXPECT_GT(rolled, bank + 45.0f) << text;
    EXPECT_GT(idle, 0.0f) << text;
    for (float throttle : idleThrottle) {
        EXPECT_GE(throttle, 0.0f) << text;
        EXPECT_LT(throttle, 1.0f) << "the engines were not at idle\n" << text;
    }
    EXPECT_LT(idle, full - 20.0f) << text;
}

}  // namespace
