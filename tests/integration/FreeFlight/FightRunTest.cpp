// The whole program fighting: SimHost on the run tree's real plug-ins and data, with front ends
// that put AI aircraft in the air, flown by their AI pilots from scripts the test writes. On the
// engagement map a fighter scrambles from the runway and meets a raider; on the default map a
// fighter hunts an enemy flying straight ahead of it. Rounds are fired through the weapons and
// projectiles of the run tree, strike, and an aircraft goes down; the program ends cleanly.
// Everything is counted in game frames, so a slow machine takes longer but not fewer frames.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/FreeFlight/FreeFlightApi.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/PcxShot.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEndMs = 300000;  // only a run that hangs waits it out

// The run tree without its front end, and a fighting front end in its place.
void LayOutRunTree(const fs::path& folder, const fs::path& frontEnd) {
    LayOutGameWithFrontEnd(VANTOREL_GAME_DIR, folder, frontEnd, "FightFrontEnd");
}

class FightRunTest : public TempDirTest {
  protected:
    // Runs SimHost to its end; the front end's log lines.
    std::vector<std::string> Run() {
        bool ended = false;
        int exitCode = -1;
        {
            cSimHostRun run(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", "");
            ended = run.Wait(kEndMs);
            exitCode = run.ExitCode();
        }
        for (const std::string& line : ReadLines(mTemp.Path() / kSimHostStderrFile))
            mErrors += line + "\n";
        std::vector<std::string> log = ReadLines(mTemp.Path() / kStandInLogFile);
        for (const std::string& line : log) {
            mLogText += line + "\n";
            // What the fight came to, in the test's output whatever the verdict.
            if (line.rfind("FrontEnd AI ", 0) == 0) std::printf("%s\n", line.c_str());
        }
        EXPECT_TRUE(ended) << "SimHost did not end\n" << mLogText << mErrors;
        EXPECT_EQ(exitCode, 0) << mErrors;
        return log;
    }
    static int Count(const std::vector<std::string>& log, const std::string& prefix,
                     const std::string& part = "") {
        int n = 0;
        for (const std::string& line : log) {
            if (line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos) ++n;
        }
        return n;
    }
    // The ids of the AI aircraft the front end put in the air ("FrontEnd AI <type> id <id> ...").
    static std::vector<std::string> FightersIds(const std::vector<std::string>& log) {
        std::vector<std::string> ids;
        for (const std::string& line : log) {
            if (line.rfind("FrontEnd AI ", 0) != 0) continue;
            const size_t id = line.find(" id ");
            if (id == std::string::npos) continue;
            const size_t from = id + 4;
            ids.push_back(line.substr(from, line.find(' ', from) - from));
        }
        return ids;
    }
    void CheckShots(std::initializer_list<const char*> shots) {
        for (const char* shot : shots) {
            SCOPED_TRACE(shot);
            const sShotImage image = ReadShotPcx(mTemp.Path() / shot);
            EXPECT_EQ(image.width, 640);
            EXPECT_EQ(image.height, 480);
        }
        // Kept for looking at: the screens of the run.
        if (const char* keep = std::getenv("VANTOREL_KEEP_SHOTS")) {
            for (const char* shot : shots) {
                if (fs::exists(mTemp.Path() / shot))
                    fs::copy_file(mTemp.Path() / shot, fs::path(keep) / shot,
                                  fs::copy_options::overwrite_existing);
            }
        }
    }

    std::string mLogText;
    std::string mErrors;
};

// A fighter scrambles from the engagement map's runway and hunts out to sea, where a raider
// circles, hunting too. One leaves the ground and they fight with real rounds (rounds strike the
// first time the two meet, near frame 7000 to 9000; one is usually shot down by the end). They
// meet head-on, firing, and break off before they collide.
TEST_F(FightRunTest, AIAircraftTakeOffOnTheEngagementMapAndFight) {
    LayOutRunTree(mTemp.Path(), ENGAGEMENT_FRONTEND);
    mTemp.Write(kStandInConfigFile, std::string(kFlightFrames) + "=16000\n");
    // 10.5 km west of the field, over the sea.
    const std::string sea =
        std::to_string(kTerrainKitFieldM - 10500) + " 600 " + std::to_string(kTerrainKitFieldM);
    mTemp.Write(kScrambleMission,
                "// Take off along the runway, westwards, and hunt out to sea.\n"
                "acTAKEOFF -90\nacPATROL " +
                    sea + " 300 60 1 2000\n");
    mTemp.Write(kRaidMission,
                "// Circle over the sea and hunt.\nacPATROL " + sea + " 250 30 1 1500\n");
    const std::vector<std::string> log = Run();
    EXPECT_EQ(Count(log, std::string("FrontEnd map ") + kEngagementMap), 1) << mLogText;
    ASSERT_EQ(Count(log, "FrontEnd AI ", " id "), 2) << mLogText << mErrors;
    EXPECT_GE(Count(log, "FrontEnd AI ", " left the ground"), 1) << mLogText;
    EXPECT_GE(Count(log, "FrontEnd AI ", " fired at frame"), 1) << mLogText;
    EXPECT_GE(Count(log, "FrontEnd AI ", " round struck"), 1) << mLogText;
    // Whether the hits bring one down by the last frame depends on the frames' times; the rounds
    // that strike above are the fight.
    // The map's own raiders fly too: the longer the game runs in time (a slow machine's frames
    // are longer), the likelier one hit over the field falls into its wingman. Only the two
    // fighting may not meet.
    for (const std::string& id : FightersIds(log)) {
        EXPECT_EQ(Count(log, "FrontEnd AI " + id + " lost (mid-air collision)"), 0) << mLogText;
    }
    EXPECT_EQ(Count(log, "FrontEnd game ended"), 1) << mLogText;
    if (Count(log, "FrontEnd AI ", " shot down") > 0)
        CheckShots(
            {kEngagementTakeOffShot, kEngagementFightShot, kEngagementDownShot, kFlightShotFile});
    else
        CheckShots({kEngagementTakeOffShot, kEngagementFightShot, kFlightShotFile});
}

// On the default map an AI fighter of the player's side shoots down the enemy flying ahead of
// it with real rounds (near frame 2500).
TEST_F(FightRunTest, AFighterShootsDownItsTargetOverTheDefaultMap) {
    LayOutRunTree(mTemp.Path(), SHOOTDOWN_FRONTEND);
    mTemp.Write(kStandInConfigFile, std::string(kFlightFrames) + "=6000\n");
    mTemp.Write(kHunterMission, "// Fly north and hunt.\nacLEVEL_FLIGHT 0 600 45 300 1\n");
    mTemp.Write(kTargetMission,
                "// Straight and level, never fighting back.\nacLEVEL_FLIGHT 0 600 30 180 0\n");
    const std::vector<std::string> log = Run();
    EXPECT_EQ(Count(log, std::string("FrontEnd map ") + kFlightMap), 1) << mLogText;
    ASSERT_EQ(Count(log, "FrontEnd AI ", " id "), 2) << mLogText << mErrors;
    EXPECT_EQ(Count(log, "FrontEnd AI ", " fired at frame"), 1) << mLogText;
    EXPECT_GE(Count(log, "FrontEnd AI ", " round struck"), 1) << mLogText;
    EXPECT_EQ(Count(log, "FrontEnd AI ", " shot down"), 1) << mLogText;
    EXPECT_EQ(Count(log, "FrontEnd game ended"), 1) << mLogText;
    CheckShots({kShootDownStruckShot, kShootDownShot, kFlightShotFile});
}

}  // namespace
