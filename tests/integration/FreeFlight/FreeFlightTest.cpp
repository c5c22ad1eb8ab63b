// The whole program flies: SimHost on the run tree's real plug-ins and data, with a front end
// that chooses the default map, starts a solo free-flight game with the player in an aircraft
// of the data kit and flies it from the airfield over the generated landscape under a scripted
// stick, saving the screen on the way and at the end, and ends the game. The aircraft leaves
// the ground, climbs and turns, the pictures show the ground below the sky and the view from
// the cockpit pitching with the aircraft, and the program ends cleanly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/FreeFlight/FreeFlightApi.h"
#include "tests/integration/FreeFlight/SoundApi.h"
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

// Of the bottom middle of the picture, the share of dark pixels: an instrument panel.
double PanelShare(const sShotImage& image) {
    size_t dark = 0, all = 0;
    for (int32_t y = image.height - 50; y < image.height - 5; ++y) {
        for (int32_t x = image.width / 2 - 120; x < image.width / 2 + 120; ++x, ++all) {
            const uint8_t* c = image.At(x, y);
            if (c[0] + c[1] + c[2] < 150) ++dark;
        }
    }
    return all ? double(dark) / double(all) : 0.0;
}

// Orange pixels within 40 pixels of the middle: the reflector sight's reticle.
int ReticlePixels(const sShotImage& image) {
    int count = 0;
    for (int32_t y = image.height / 2 - 40; y < image.height / 2 + 40; ++y) {
        for (int32_t x = image.width / 2 - 40; x < image.width / 2 + 40; ++x) {
            const uint8_t* c = image.At(x, y);
            if (c[0] > 150 && c[0] > c[1] + 40 && c[1] > c[2] + 40) ++count;
        }
    }
    return count;
}

// Of the lower part of the picture, the share of grey pixels: the runway the aircraft stands
// on, seen from behind it.
double RunwayShare(const sShotImage& image) {
    size_t grey = 0, all = 0;
    for (int32_t y = image.height - 180; y < image.height - 10; ++y) {
        for (int32_t x = 40; x < image.width - 40; ++x, ++all) {
            const uint8_t* c = image.At(x, y);
            if (std::abs(c[0] - c[1]) < 12 && std::abs(c[1] - c[2]) < 12 && c[0] > 30) ++grey;
        }
    }
    return all ? double(grey) / double(all) : 0.0;
}

bool IsBlack(const uint8_t* c) {
    return c[0] < 30 && c[1] < 30 && c[2] < 30;
}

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

// The first row, from below the overlay's top bar, where the land begins in a band left of
// the middle: where the horizon crosses the picture. The band lies between the windscreen's
// left post and the sight's reticle; the sky and the sea are bluer than the land, the grey
// frames less green.
int32_t HorizonRow(const sShotImage& image) {
    for (int32_t y = kTopBarRows; y < image.height; ++y) {
        double c[3] = {0, 0, 0};
        const int32_t x0 = image.width / 2 - 100, x1 = image.width / 2 - 40;
        for (int32_t x = x0; x < x1; ++x) {
            for (int k = 0; k < 3; ++k) c[k] += image.At(x, y)[k] / double(x1 - x0);
        }
        if (c[2] < c[0] + 20.0 && c[1] > c[0] + 5.0) return y;
    }
    return image.height;
}

// The player takes off from the default airfield under a scripted stick and throttle, climbs
// and turns, looks from the cockpit level and nose down and over the overlay level and nose up,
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
        for (const char* shot :
             {kFlightGroundShot, kFlightClimbShot, kFlightLevelShot, kFlightNoseUpShot,
              kFlightNoseDownShot, kFlightSightShot, kFlightShotFile}) {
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
    // higher in the picture than with the nose level, with the nose up lower (seen over the
    // overlay, the cockpit would hide it), and above it there is only sky.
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

    // The player starts on the airfield's runway.
    EXPECT_GT(RunwayShare(ReadShotPcx(mTemp.Path() / kFlightGroundShot)), 0.7)
        << "no runway under the aircraft at the start";
    // The cockpit: its instrument panel across the bottom, the sight's reticle in the middle;
    // Backspace gives the overlay's bar along the top and its black gunsight instead.
    const sShotImage cockpit = ReadShotPcx(mTemp.Path() / kFlightLevelShot);
    const sShotImage sight = ReadShotPcx(mTemp.Path() / kFlightSightShot);
    ASSERT_EQ(sight.height, 480);
    EXPECT_GT(PanelShare(cockpit), 0.5) << "no instrument panel in the cockpit";
    EXPECT_GT(ReticlePixels(cockpit), 20) << "no reticle in the cockpit";
    EXPECT_LT(PanelShare(sight), 0.2) << "the panel stays with the overlay";
    EXPECT_EQ(ReticlePixels(sight), 0);
    EXPECT_TRUE(IsBlack(sight.At(320, 240)) && IsBlack(sight.At(320, 249)) &&
                IsBlack(sight.At(311, 240)))
        << "no gunsight";
    // The bar is dark grey; above the cockpit there is sky.
    EXPECT_LT(MeanColour(sight, 2, 18).c[2] + 40.0, MeanColour(sight, 40, 60).c[2]) << "no bar";
    EXPECT_GT(MeanColour(cockpit, 2, 18).c[2], MeanColour(cockpit, 2, 18).c[0] + 40.0);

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

// The flight's sounds as they reach the audio device: SimHost on SDL's disk audio driver, whose
// file holds every sample the device played. The front end makes the sounds one after another
// on the ground (Sound*.h): in each phase's window the samples are loud where a sound plays and
// near silent before the first.
TEST_F(FreeFlightTest, EngineGunsHitsAndExplosionsReachTheAudioDevice) {
    LayOutRunTree(mTemp.Path(), SOUND_FRONTEND);
    mTemp.Write(kStandInConfigFile, std::string(kFlightFrames) + "=100000\n");
    bool ended = false;
    {
        cSimHostRun run(mTemp.Path(),
                        std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk "
                                    "SDL_DISKAUDIOFILE=") +
                            kSoundDiskFile,
                        "");
        ended = run.Wait(kEndMs);
    }
    const std::vector<std::string> log = ReadLines(mTemp.Path() / kStandInLogFile);
    std::string logText;
    for (const std::string& line : log) logText += line + "\n";
    ASSERT_TRUE(ended) << "SimHost did not end\n" << logText;
    std::map<std::string, int32_t> began;
    for (const std::string& line : log) {
        char name[32] = {};
        int ms = 0;
        if (std::sscanf(line.c_str(), "FrontEnd sound %31s %d", name, &ms) == 2) began[name] = ms;
    }
    ASSERT_EQ(began.size(), size_t(kSoundPhaseCount)) << logText;

    std::ifstream in(mTemp.Path() / kSoundDiskFile, std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    // 22050 frames a second, 2 channels of 16 bits.
    constexpr double kValuesPerMs = 22050.0 * 2 / 1000.0;
    const size_t values = raw.size() / 2;
    ASSERT_GT(double(values), kValuesPerMs * began[kSoundEnd] * 0.8) << "the device fell behind";
    auto sample = [&raw](size_t i) {
        return double(int16_t(uint8_t(raw[2 * i]) | uint8_t(raw[2 * i + 1]) << 8));
    };
    // The loudest tenth of a second within the window of the phase (ms after its start).
    auto loudest = [&](const char* phase, int32_t fromMs, int32_t toMs) {
        double best = 0;
        for (int32_t at = began[phase] + fromMs; at + 100 <= began[phase] + toMs; at += 50) {
            const size_t first = size_t(at * kValuesPerMs),
                         last = size_t((at + 100) * kValuesPerMs);
            double sum = 0;
            for (size_t i = first; i < last && i < values; ++i) sum += sample(i) * sample(i);
            best = std::max(best, std::sqrt(sum / double(last - first)));
        }
        return best;
    };
    const double quiet = loudest(kSoundQuiet, 300, 1300);
    EXPECT_LT(quiet, 30.0) << "noise before any sound was made";
    // Each sound is its own: the guns fall silent when the trigger is let go. What the device
    // played drifts from the clock the phases were logged by (on a busy machine the audio thread
    // falls behind, and the hits that follow the gap come out up to several hundred milliseconds
    // early), so the gap is found, not assumed: somewhere between the trigger's release and the
    // first hit there are 300 ms of silence, which guns that went on would fill.
    std::string gap;
    for (int32_t at = -400; at < 1200; at += 100)
        gap += " " + std::to_string(int(loudest(kSoundGap, at, at + 100)));
    bool silent = false;
    for (int32_t at = -400; at + 300 <= 1200 && !silent; at += 50)
        silent = loudest(kSoundGap, at, at + 300) < 30.0;
    EXPECT_TRUE(silent) << "the guns went on:" << gap << "\n" << logText;
    for (const auto& [phase, fromMs, toMs] :
         {std::tuple{kSoundGuns, 200, 1100}, std::tuple{kSoundHits, 200, 1500},
          std::tuple{kSoundExplosion, 600, 2000}, std::tuple{kSoundEngine, 1000, 4500}}) {
        const double level = loudest(phase, fromMs, toMs);
        std::printf("%s: loudest %.0f (quiet %.0f)\n", phase, level, quiet);
        EXPECT_GT(level, 500.0) << phase << " not heard\n" << logText;
    }
}

}  // namespace
