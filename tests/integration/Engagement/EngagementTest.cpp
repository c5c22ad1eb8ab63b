// The whole program on the engagement map: SimHost on the run tree's real plug-ins and data,
// with a front end that sends a raider over the airfield, bails the player out and pulls the
// ripcord. The airfield's flak fires, the destroyer steams away, the parachute opens,
// and the program ends cleanly; the pictures of the run (the effects among them: a ship's
// wake, smoke from a hit aircraft, its explosion) are kept under VANTOREL_KEEP_SHOTS.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/Engagement/EngagementApi.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/PcxShot.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEndMs = 300000;  // only a run that hangs waits it out

// The run tree without its front end, and the engagement's front end in its place.
void LayOutRunTree(const fs::path& folder) {
    LayOutGameWithFrontEnd(VANTOREL_GAME_DIR, folder, ENGAGEMENT_FRONTEND, "EngagementFrontEnd");
}

bool Logged(const std::vector<std::string>& log, const std::string& prefix, std::string* rest) {
    for (const std::string& line : log) {
        if (line.rfind(prefix, 0) != 0) continue;
        if (rest) *rest = line.substr(prefix.size());
        return true;
    }
    return false;
}

// Run at the machine's own pace, and with each frame slowed to a third of a second, as on a
// slow or loaded machine: what happens follows the game's clock, not the frame rate.
class EngagementTest : public TempDirTest, public testing::WithParamInterface<int32_t> {};

// The pixels of a region (x0, y0, x1, y1 inclusive) whose colour the test accepts.
template <class tColour>
int CountPixels(const sShotImage& image, int x0, int y0, int x1, int y1, tColour accept) {
    int count = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, image.height - 1); ++y) {
        for (int x = std::max(x0, 0); x <= std::min(x1, image.width - 1); ++x) {
            const uint8_t* p = image.At(x, y);
            if (accept(int(p[0]), int(p[1]), int(p[2]))) ++count;
        }
    }
    return count;
}

// The effects' own colours (the data kit's tables): near-white foam, dark neutral smoke, and
// the fireball's bright yellow to orange, and the deeper orange it cools to (seen at a slow pace,
// whose first picture of it comes later in its life). Water, sky, grass, forest, sand and the
// aircraft's markings match none of them.
bool Foam(int r, int g, int b) {
    return std::min({r, g, b}) >= 200 && b >= r;
}
bool Smoke(int r, int g, int b) {
    return std::min({r, g, b}) >= 35 && std::max({r, g, b}) <= 120 &&
           std::max({r, g, b}) - std::min({r, g, b}) <= 20;
}
bool Fireball(int r, int g, int b) {
    const bool bright = r >= 200 && g >= 150 && r - b >= 40;
    const bool cooled = r >= 160 && g * 5 >= r * 2 && r - g >= 40 && r - b >= 110;
    return bright || cooled;
}

// One run of the whole program in a fresh folder: its front end's log and SimHost's errors.
struct sEngagementRun {
    bool ended = false;
    int exitCode = -1;
    std::vector<std::string> log;
    std::string logText, errors;
};

sEngagementRun RunEngagement(const fs::path& folder, int32_t drawDelayMs) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    LayOutRunTree(folder);
    if (drawDelayMs > 0) {
        std::ofstream(folder / kStandInConfigFile)
            << kStandInDrawDelayMs << "=" << drawDelayMs << "\n";
    }
    sEngagementRun out;
    {
        cSimHostRun run(folder, "SDL_VIDEODRIVER=offscreen", "");
        out.ended = run.Wait(kEndMs);
        out.exitCode = run.ExitCode();
    }
    for (const std::string& line : ReadLines(folder / kSimHostStderrFile))
        out.errors += line + "\n";
    out.log = ReadLines(folder / kStandInLogFile);
    for (const std::string& line : out.log) out.logText += line + "\n";
    return out;
}

TEST_P(EngagementTest, FlakFiresTheShipSailsAndTheBailedOutPilotsChuteOpens) {
    // One chute in ten fails by design (the person draws its fate when the chute is due), so a
    // run whose pulled chute stayed shut is flown again, up to three runs in all; a chute that
    // never opens still fails.
    const fs::path folder = mTemp.Path() / "run";
    sEngagementRun run;
    for (int attempt = 0; attempt < 3; ++attempt) {
        run = RunEngagement(folder, GetParam());
        if (!run.ended || Logged(run.log, "FrontEnd chute open at frame ", nullptr) ||
            !Logged(run.log, "FrontEnd ripcord pulled", nullptr))
            break;
    }
    const std::vector<std::string>& log = run.log;
    const std::string& logText = run.logText;
    const std::string& errors = run.errors;
    ASSERT_TRUE(run.ended) << "SimHost did not end\n" << logText << errors;
    EXPECT_EQ(run.exitCode, 0) << errors;
    // The effects come from the run tree's effects file: without it (or with it refused) the
    // service says so, and there would be no fire or smoke to see.
    EXPECT_EQ(errors.find("EffectsService: "), std::string::npos) << errors;
    ASSERT_TRUE(Logged(log, "FrontEnd game started", nullptr)) << logText << errors;
    EXPECT_TRUE(Logged(log, "FrontEnd game ended", nullptr)) << logText;

    EXPECT_TRUE(Logged(log, "FrontEnd flak burst at frame ", nullptr)) << logText << errors;
    EXPECT_TRUE(Logged(log, "FrontEnd bailed out: yes", nullptr)) << logText;
    EXPECT_TRUE(Logged(log, "FrontEnd chute open at frame ", nullptr)) << logText;

    std::string start, end;
    ASSERT_TRUE(Logged(log, "FrontEnd ship start ", &start)) << logText;
    ASSERT_TRUE(Logged(log, "FrontEnd ship end ", &end)) << logText;
    long long x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    ASSERT_EQ(std::sscanf(start.c_str(), "%lld %lld %lld", &x0, &y0, &z0), 3);
    ASSERT_EQ(std::sscanf(end.c_str(), "%lld %lld %lld", &x1, &y1, &z1), 3);
    EXPECT_GT((x1 - x0) * (x1 - x0) + (z1 - z0) * (z1 - z0), 1024LL * 1024) << "not under way";

    for (const char* shot : {kFlakShotFile, kChuteShotFile, kEndShotFile, kWakeShotFile,
                             kSmokeShotFile, kExplosionShotFile}) {
        if (!fs::exists(folder / shot)) continue;
        const sShotImage image = ReadShotPcx(folder / shot);
        EXPECT_EQ(image.width, 640) << shot;
    }
    // Each effect where the camera looks at it: the followed occupant lies near the middle of
    // the picture, its smoke trails off to the left of it (the camera looks from its side).
    const sShotImage wake = ReadShotPcx(folder / kWakeShotFile);
    const sShotImage smoke = ReadShotPcx(folder / kSmokeShotFile);
    const sShotImage explosion = ReadShotPcx(folder / kExplosionShotFile);
    ASSERT_EQ(wake.width, 640) << "no picture of the wake\n" << logText;
    ASSERT_EQ(smoke.width, 640) << "no picture of the smoke\n" << logText;
    ASSERT_EQ(explosion.width, 640) << "no picture of the explosion\n" << logText;
    EXPECT_GE(CountPixels(wake, 160, 120, 479, 359, Foam), 100) << "no foam by the ship";
    EXPECT_GE(CountPixels(smoke, 0, 160, 319, 359, Smoke), 500) << "no smoke behind the aircraft";
    // The fireball stays where the target blew up while the camera follows the target on: at a
    // slow pace it may lie off the middle by the time the picture is taken, so the whole
    // picture below the status bar counts.
    EXPECT_GE(CountPixels(explosion, 0, 40, 639, 479, Fireball), 1500) << "no fireball";
    // Nothing of the fireball's colour before it (below the status bar, whose gauges are yellow).
    EXPECT_EQ(CountPixels(smoke, 0, 40, 639, 479, Fireball), 0)
        << "fireball colours before the blast";
    // Kept for looking at: the screens of the run.
    if (const char* keep = std::getenv("VANTOREL_KEEP_SHOTS")) {
        for (const char* shot : {kFlakShotFile, kChuteShotFile, kEndShotFile, kWakeShotFile,
                                 kSmokeShotFile, kExplosionShotFile}) {
            if (fs::exists(folder / shot))
                fs::copy_file(folder / shot, fs::path(keep) / shot,
                              fs::copy_options::overwrite_existing);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, EngagementTest, testing::Values(0, 300),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return info.param == 0 ? std::string("AtTheMachinesPace")
                                                    : "At" + std::to_string(info.param) + "Ms";
                         });

}  // namespace
