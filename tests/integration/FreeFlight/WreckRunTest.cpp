// A player shot down high up, in the whole program on the run tree's plug-ins and data with a
// scripted front end: the wreck falls from 7,500 ft to the ground within a minute and a half of
// game time, as fast at the full frame rate as at a loaded machine's, and the new aircraft the
// flight screen promises meanwhile comes once the wreck has burnt out.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/TempDir.h"
#include "tests/integration/FreeFlight/WreckApi.h"

namespace {

constexpr uint32_t kEndMs = 400000;  // only a run that hangs waits it out
constexpr float kDownWithinS = 90.0f;
constexpr float kNextFromS = 5.0f, kNextWithinS = 12.0f;

class WreckRunTest : public TempDirTest {
  protected:
    // One flight in a run tree of its own (the folder's name under the test's): the game seconds
    // from the blow until the wreck was down and the frame rate of the fall, and from then until
    // the player had a new aircraft; 0 for what never came.
    void Fall(const char* name, const std::string& settings, float* downS, float* perS,
              float* nextS, std::string* text) {
        namespace fs = std::filesystem;
        const fs::path folder = mTemp.Path() / name;
        fs::create_directories(folder);
        LayOutGameWithFrontEnd(VANTOREL_GAME_DIR, folder, WRECK_FRONTEND, "WreckFrontEnd");
        mTemp.Write(std::string(name) + "/" + kStandInConfigFile, settings);
        bool ended = false;
        {
            cSimHostRun run(folder, "SDL_VIDEODRIVER=offscreen", "");
            ended = run.Wait(kEndMs);
        }
        *downS = *perS = *nextS = 0.0f;
        for (const std::string& line : ReadLines(folder / kStandInLogFile)) {
            *text += line + "\n";
            std::sscanf(line.c_str(), "FrontEnd wreck down after %f s at %f frames a second", downS,
                        perS);
            std::sscanf(line.c_str(), "FrontEnd new aircraft %f s after", nextS);
        }
        for (const std::string& line : ReadLines(folder / kSimHostStderrFile)) *text += line + "\n";
        EXPECT_TRUE(ended) << "SimHost did not end\n" << *text;
    }
};

// At the game's own 100 frames a second and at about 28 (each frame slowed by 25 ms): the wreck
// is down in under 90 s both times, neither fall twice as long as the other (how the blow leaves
// the aircraft spreads the fall from about 45 to 80 s at either rate; a wreck held by the frame
// rate floats for minutes); and the new aircraft that the words over the fall promise comes.
TEST_F(WreckRunTest, AWreckFallsAlikeAtAnyFrameRateAndThePlayerIsToldWhatFollows) {
    float fastDown = 0, fastRate = 0, fastNext = 0, slowDown = 0, slowRate = 0, slowNext = 0;
    std::string fastText, slowText;
    Fall("fast", "", &fastDown, &fastRate, &fastNext, &fastText);
    Fall("slow", std::string(kStandInDrawDelayMs) + "=25\n", &slowDown, &slowRate, &slowNext,
         &slowText);
    std::printf(
        "down after %.1f s at %.0f frames a second, %.1f s at %.0f; a new aircraft %.1f "
        "and %.1f s later\n",
        fastDown, fastRate, slowDown, slowRate, fastNext, slowNext);
    ASSERT_GT(fastDown, 0.0f) << "the wreck floats\n" << fastText;
    ASSERT_GT(slowDown, 0.0f) << "the wreck floats\n" << slowText;
    EXPECT_LT(fastDown, kDownWithinS) << fastText;
    EXPECT_LT(slowDown, kDownWithinS) << slowText;
    EXPECT_GT(fastRate, 1.5f * slowRate) << "the two falls ran at one frame rate";
    EXPECT_LT(fastDown, 2.0f * slowDown);
    EXPECT_LT(slowDown, 2.0f * fastDown);
    // What the words promise: a new aircraft once the wreck has burnt out.
    for (float next : {fastNext, slowNext}) {
        EXPECT_GT(next, kNextFromS) << fastText << slowText;
        EXPECT_LT(next, kNextWithinS);
    }
}

}  // namespace
