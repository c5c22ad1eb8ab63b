// A training left alone, in the whole program on the run tree's plug-ins and data: the player
// sits on the engagement map's airfield with the engine off, and the game ends by itself.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/integration/FreeFlight/FlightRun.h"

namespace {

constexpr uint32_t kEndMs = 540000;  // only a run that hangs waits it out

class TrainingRunTest : public FlightRunTest {};

// A training left alone on the engagement map ends by itself within a few minutes: the sides'
// aircraft destroy the other side's objective (the Axis bunker costs the Allies their points,
// the Allied hangar the Axis theirs), and after the end bulletin the game's state is the result
// of a lost objective (2 Allied victory, 5 Axis victory).
TEST_F(TrainingRunTest, ATrainingLeftAloneReachesItsResult) {
    std::string text;
    const std::vector<std::string> log = Run(TRAINING_FRONTEND, "TrainingFrontEnd", &text, kEndMs);
    std::map<int, float> goneS;  // the result each lost objective gives, and when
    int result = 0;
    float resultS = 0;
    for (const std::string& line : log) {
        char name[16] = {};
        float s = 0;
        int r = 0;
        if (std::sscanf(line.c_str(), "FrontEnd objective %15s gone after %f s", name, &s) == 2)
            goneS[std::string(name) == "HANGAR" ? 5 : 2] = s;
        if (std::sscanf(line.c_str(), "FrontEnd result %d after %f s", &r, &s) == 2) {
            result = r;
            resultS = s;
        }
    }
    ASSERT_FALSE(goneS.empty()) << "no objective was destroyed\n" << text;
    ASSERT_EQ(goneS.count(result), 1u) << "result " << result << "\n" << text;
    EXPECT_LT(goneS[result], 300.0f) << text;
    // The bulletin runs its 90 seconds, then the state is the result.
    EXPECT_LT(resultS, goneS[result] + 100.0f) << text;
}

}  // namespace
