// The whole program flies: SimHost on the run tree's real plug-ins and data, with a front end
// that chooses the default map, starts a solo free-flight game with the player in an aircraft
// of the data kit, flies frames over the generated landscape behind the game helper's camera,
// saves the screen and ends the game. The picture shows the ground below what lies beyond it,
// the aircraft moved, and the program ends cleanly.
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

constexpr uint32_t kEndMs = 180000;      // only a run that hangs waits it out
constexpr int32_t kRolledWu = 3 * 1024;  // metres are 1024 world units

// The run tree without its front end, and the flying front end in its place.
void LayOutRunTree(const fs::path& folder, const fs::path& frontEnd = FLIGHT_FRONTEND) {
    const fs::path game = VANTOREL_GAME_DIR;
    for (const fs::directory_entry& entry : fs::directory_iterator(game)) {
        const fs::path name = entry.path().filename();
        if (!entry.is_directory()) continue;  // the programs and earlier runs' files stay out
        if (name == "Plugins") {
            fs::create_directories(folder / name);
            for (const fs::directory_entry& plugin : fs::directory_iterator(entry.path())) {
                if (plugin.path().filename() == "FrontEnd") continue;
                fs::copy(plugin.path(), folder / "Plugins" / plugin.path().filename(),
                         fs::copy_options::recursive);
            }
        } else {
            fs::copy(entry.path(), folder / name, fs::copy_options::recursive);
        }
    }
    for (const char* file : {"COLS.FCD", "COLS.FPI"}) {
        if (fs::exists(game / file)) fs::copy_file(game / file, folder / file);
    }
    fs::create_directories(folder / "Plugins" / "FreeFlightFrontEnd");
    fs::copy_file(frontEnd, folder / "Plugins" / "FreeFlightFrontEnd" / frontEnd.filename());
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

TEST_F(FreeFlightTest, PlayerFliesOverTheLandscapeAndTheGameEnds) {
    LayOutRunTree(mTemp.Path());
    mTemp.Write(kStandInConfigFile, std::string(kFlightFrames) + "=300\n");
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
    ASSERT_TRUE(has("FrontEnd shot saved after 300 game frames")) << logText << errors;
    EXPECT_TRUE(has("FrontEnd player occupant removed")) << logText;
    EXPECT_TRUE(has("FrontEnd game ended")) << logText;

    // Engine started, throttle open: the aircraft rolls along the ground from where the game
    // placed it.
    const sPosition start = PositionLogged(log, "start");
    const sPosition end = PositionLogged(log, "end");
    ASSERT_TRUE(start.found && end.found) << logText;
    const int64_t dx = end.x - start.x, dz = end.z - start.z;
    EXPECT_GT(dx * dx + dz * dz, int64_t(kRolledWu) * kRolledWu) << "the aircraft did not move\n"
                                                                 << logText;

    const sShotImage image = ReadShotPcx(mTemp.Path() / kFlightShotFile);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    // The lower part is lit ground; the top, beyond the terrain's reach, is something else.
    const sMean top = MeanColour(image, 4, 40);
    const sMean ground = MeanColour(image, 400, 470);
    EXPECT_GT(ground.c[0] + ground.c[1] + ground.c[2], 30.0) << "no ground";
    EXPECT_GT(ground.c[1], ground.c[2]) << "the ground is not land-coloured";
    double apart = 0.0;
    for (int c = 0; c < 3; ++c) apart += std::abs(top.c[c] - ground.c[c]);
    EXPECT_GT(apart, 40.0) << "ground up to the top of the screen";
    // The top is sky: the horizon bands and the cloud layer, blue above all.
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
