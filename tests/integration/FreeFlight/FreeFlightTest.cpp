// The whole program flies: SimHost on the run tree's real plug-ins and data, with a front end
// that chooses the default map, starts a solo free-flight game with the player in an aircraft
// of the data kit and flies it from the airfield over the generated landscape under a scripted
// stick, saving the screen on the way and at the end, and ends the game. The aircraft leaves
// the ground, climbs and turns, the pictures show the ground below the sky and the view from
// the cockpit pitching with the aircraft, and the program ends cleanly.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/FreeFlight/FreeFlightApi.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/PcxShot.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEndMs = 180000;        // only a run that hangs waits it out
constexpr int32_t kFlownWu = 1000 * 1024;  // metres are 1024 world units
constexpr int32_t kTopBarRows = 24;        // the cockpit overlay's bar

// The run tree without its front end, and the flying front end in its place.
void LayOutRunTree(const fs::path& folder, const fs::path& frontEnd = FLIGHT_FRONTEND) {
    LayOutGameWithFrontEnd(VANTOREL_GAME_DIR, folder, frontEnd, "FreeFlightFrontEnd");
}

struct sPosition {
    bool found = false;
    int64_t x = 0, y = 0, z = 0;
};

sPosition PositionLogged(const std::vector<std::string>& log, const std::string& when) {
    sPosition at;
    const std::string prefix = "FrontEnd " + when + " ";
    for (const std::string& line : log) {
        if (line.rfind(prefix, 0) != 0) continue;
        long long x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str() + prefix.size(), "%lld %lld %lld", &x, &y, &z) == 3)
            at = {true, x, y, z};
    }
    return at;
}

// The mean colour of a band of rows, leaving out a margin at the sides.
struct sMean {
    double c[3] = {0, 0, 0};
};
sMean MeanColour(const sShotImage& image, int32_t y0, int32_t y1) {
    sMean mean;
    size_t count = 0;
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = 8; x < image.width - 8; ++x, ++count) {
            for (int c = 0; c < 3; ++c) mean.c[c] += image.At(x, y)[c];
        }
    }
    for (double& c : mean.c) c = count ? c / double(count) : 0.0;
    return mean;
}

class FreeFlightTest : public TempDirTest {};

// The line of the log that begins with the prefix, empty when there is none.
std::string LineStarting(const std::vector<std::string>& log, const std::string& prefix) {
    for (const std::string& line : log) {
        if (line.rfind(prefix, 0) == 0) return line;
    }
    return "";
}

// The pitch (radians) the front end logged with a shot.
double ShotPitch(const std::vector<std::string>& log, const char* shot) {
    const std::string line = LineStarting(log, std::string("FrontEnd shot ") + shot + " ");
    const size_t at = line.find(" pitch ");
    return at == std::string::npos ? std::nan("") : std::atof(line.c_str() + at + 7);
}

// The first row, from below the overlay's top bar, whose middle is no longer sky: where the
// horizon crosses the middle of the picture.
int32_t HorizonRow(const sShotImage& image) {
    for (int32_t y = kTopBarRows; y < image.height; ++y) {
        double c[3] = {0, 0, 0};
        const int32_t x0 = image.width / 2 - 40, x1 = image.width / 2 + 40;
        for (int32_t x = x0; x < x1; ++x) {
            for (int k = 0; k < 3; ++k) c[k] += image.At(x, y)[k] / double(x1 - x0);
        }
        if (c[2] < c[0] + 20.0) return y;
    }
    return image.height;
}

// The player takes off from the default airfield under a scripted stick and throttle, climbs
// and turns, looks from the cockpit level, nose up and nose down, flies on over the landscape,
// and the game ends.
TEST_F(FreeFlightTest, PlayerTakesOffClimbsAndTurnsOverTheLandscape) {
    LayOutRunTree(mTemp.Path());
    // Only a flight that goes wrong flies this long.
    mTemp.Write(kStandInConfigFile, std::string(kFlightFrames) + "=20000\n");
    bool ended = false;
    int exitCode = -1;
    {
        cSimHostRun run(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", "");
        ended = run.Wait(kEndMs);
        exitCode = run.ExitCode();
    }
    std::string errors;
    for (const std::string& line : ReadLines(mTemp.Path() / kSimHostStderrFile))
        errors += line + "\n";
    const std::vector<std::string> log = ReadLines(mTemp.Path() / kStandInLogFile);
    std::string logText;
    for (const std::string& line : log) logText += line + "\n";
    // Kept for looking at: the screens of the flight.
    if (const char* keep = std::getenv("VANTOREL_KEEP_SHOTS")) {
        for (const char* shot : {kFlightGroundShot, kFlightClimbShot, kFlightLevelShot,
                                 kFlightNoseUpShot, kFlightNoseDownShot, kFlightShotFile}) {
            if (fs::exists(mTemp.Path() / shot))
                fs::copy_file(mTemp.Path() / shot, fs::path(keep) / shot,
                              fs::copy_options::overwrite_existing);
        }
    }
    ASSERT_TRUE(ended) << "SimHost did not end\n" << logText << errors;
    EXPECT_EQ(exitCode, 0) << errors;
    auto has = [&log](const std::string& wanted) {
        for (const std::string& line : log) {
            if (line == wanted) return true;
        }
        return false;
    };
    EXPECT_TRUE(has(std::string("FrontEnd map ") + kFlightMap)) << logText;
    ASSERT_TRUE(has("FrontEnd game started")) << logText << errors;
    EXPECT_TRUE(has("FrontEnd player occupant removed")) << logText;
    EXPECT_TRUE(has("FrontEnd game ended")) << logText;

    // Off the ground, up and round, each in its turn.
    EXPECT_NE(LineStarting(log, "FrontEnd left the ground"), "") << logText;
    EXPECT_NE(LineStarting(log, "FrontEnd climbed"), "") << logText;
    EXPECT_NE(LineStarting(log, "FrontEnd turned"), "") << logText;
    const sPosition start = PositionLogged(log, "start");
    const sPosition end = PositionLogged(log, "end");
    ASSERT_TRUE(start.found && end.found) << logText;
    EXPECT_GT(end.y - start.y, int64_t(100) * 1024) << "the aircraft did not climb\n" << logText;
    const int64_t dx = end.x - start.x, dz = end.z - start.z;
    EXPECT_GT(dx * dx + dz * dz, int64_t(kFlownWu) * kFlownWu) << logText;

    // From the cockpit the view turns with the aircraft: with the nose down the horizon lies
    // higher in the picture than with the nose level, with the nose up lower, and above it
    // there is only sky.
    const double level = ShotPitch(log, kFlightLevelShot);
    const double noseUp = ShotPitch(log, kFlightNoseUpShot);
    const double noseDown = ShotPitch(log, kFlightNoseDownShot);
    ASSERT_FALSE(std::isnan(level) || std::isnan(noseUp) || std::isnan(noseDown)) << logText;
    EXPECT_GT(noseUp, level + 0.15) << logText;
    EXPECT_LT(noseDown, level - 0.15) << logText;
    int32_t horizon[3] = {};
    const char* shots[3] = {kFlightLevelShot, kFlightNoseUpShot, kFlightNoseDownShot};
    for (int i = 0; i < 3; ++i) {
        const sShotImage shot = ReadShotPcx(mTemp.Path() / shots[i]);
        ASSERT_EQ(shot.height, 480) << shots[i];
        horizon[i] = HorizonRow(shot);
    }
    const std::string rows = "horizon rows: level " + std::to_string(horizon[0]) + ", nose up " +
                             std::to_string(horizon[1]) + ", nose down " +
                             std::to_string(horizon[2]);
    EXPECT_GT(horizon[0], 120) << rows;
    EXPECT_LT(horizon[0], 400) << rows;
    EXPECT_GT(horizon[1], horizon[0] + 40) << rows;
    EXPECT_LT(horizon[2], horizon[0] - 40) << rows;

    const sShotImage image = ReadShotPcx(mTemp.Path() / kFlightShotFile);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    // The lower part is lit ground; the top is sky: the horizon bands and the cloud layer,
    // blue above all.
    const sMean top = MeanColour(image, 4, 40);
    const sMean ground = MeanColour(image, 400, 470);
    EXPECT_GT(ground.c[0] + ground.c[1] + ground.c[2], 30.0) << "no ground";
    EXPECT_GT(ground.c[1], ground.c[2]) << "the ground is not land-coloured";
    double apart = 0.0;
    for (int c = 0; c < 3; ++c) apart += std::abs(top.c[c] - ground.c[c]);
    EXPECT_GT(apart, 40.0) << "ground up to the top of the screen";
    EXPECT_GT(top.c[2], top.c[0] + 40.0) << "no sky at the top";
    EXPECT_GT(top.c[2], 120.0) << "no sky at the top";
}

// With the host's sound started as the real front end starts it, the player's engine is
// started on the ground: its sound files load and its sound plays when the flight ends. No
// sound device is used: the mixer runs on SDL's dummy output or its own silent one.
TEST_F(FreeFlightTest, TheEngineIsHeardInAFreeFlight) {
    LayOutRunTree(mTemp.Path(), SOUND_FRONTEND);
    mTemp.Write(kStandInConfigFile, std::string(kFlightFrames) + "=200\n");
    bool ended = false;
    {
        cSimHostRun run(mTemp.Path(), "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy", "");
        ended = run.Wait(kEndMs);
    }
    std::string logText;
    for (const std::string& line : ReadLines(mTemp.Path() / kStandInLogFile))
        logText += line + "\n";
    ASSERT_TRUE(ended) << "SimHost did not end\n" << logText;
    int playing = -1;
    const size_t at = logText.find("FrontEnd sounds playing ");
    ASSERT_NE(at, std::string::npos) << logText;
    std::sscanf(logText.c_str() + at, "FrontEnd sounds playing %d", &playing);
    EXPECT_GE(playing, 1) << logText;
}

}  // namespace
