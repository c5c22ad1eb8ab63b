// A training left alone, in the whole program on the run tree's plug-ins and data: the player
// sits on the engagement map's airfield with the engine off, and the raiders end it, late.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/integration/FreeFlight/FlightRun.h"

namespace {

constexpr uint32_t kEndMs = 720000;  // only a run that hangs waits it out

class TrainingRunTest : public FlightRunTest {};

// An Allied training left alone on the engagement map is lost, and not before the pilot had his
// chance: nothing strikes the Axis bunker but the player, and the raiders reach the hangar only
// after their long way round the hills. The hangar costs the Allies the game: the result is an
// Axis victory (5), handed over after the end bulletin.
TEST_F(TrainingRunTest, AnAlliedTrainingLeftAloneIsLostToTheRaidersLate) {
    std::string text;
    const std::vector<std::string> log = Run(TRAINING_FRONTEND, "TrainingFrontEnd", &text, kEndMs);
    std::map<std::string, float> goneS;  // each lost objective, and when
    int result = 0;
    float resultS = 0;
    for (const std::string& line : log) {
        char name[16] = {};
        float s = 0;
        int r = 0;
        if (std::sscanf(line.c_str(), "FrontEnd objective %15s gone after %f s", name, &s) == 2)
            goneS[name] = s;
        if (std::sscanf(line.c_str(), "FrontEnd result %d after %f s", &r, &s) == 2) {
            result = r;
            resultS = s;
        }
    }
    ASSERT_EQ(goneS.count("HANGAR"), 1u) << "the raiders never took the hangar\n" << text;
    EXPECT_EQ(goneS.count("BUNKER"), 0u) << "something but the player struck the bunker\n" << text;
    EXPECT_GT(goneS["HANGAR"], 180.0f) << "the raiders decided the training early\n" << text;
    EXPECT_EQ(result, 5) << text;
    // The bulletin runs its 90 seconds, then the state is the result.
    EXPECT_LT(resultS, goneS["HANGAR"] + 100.0f) << text;
}

}  // namespace
