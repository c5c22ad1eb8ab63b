// A building whose shape is cut short or missing, as the engagement map's flight meets it: the
// whole program on a copy of the run tree with its front end replaced by the engagement's
// (the solo menus reach only the free-flight map, which has no buildings). The flight goes on
// to its end without the hangar drawn, and the file is named once on the standard error, by its
// path in the run tree and what is wrong with it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/SimHostRun.h"
#include "tests/integration/SpoiledRunTree.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEndMs = 300000;  // only a run that hangs waits it out

class BadBuildingRunTest : public TempDirTest {};

TEST_F(BadBuildingRunTest, TheFlightGoesOnWithoutTheHangarAndNamesItsFileOnce) {
    const struct {
        const char* name;
        bool cut;  // to half its length; otherwise deleted
        std::vector<const char*> saying;
    } kCases[] = {
        {"cut short", true, {"SimHost: SHAPES/HANGAR.FSD: cut short at byte ", "not drawn"}},
        {"missing", false, {"SimHost: SHAPES/HANGAR.FSD: ", "missing", "not drawn"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = mTemp.Path() / "run";
        fs::remove_all(folder);
        fs::create_directories(folder);
        LayOutGameWithFrontEnd(VANTOREL_GAME_DIR, folder, ENGAGEMENT_FRONTEND,
                               "EngagementFrontEnd");
        const fs::path hangar = folder / "SHAPES" / "HANGAR.FSD";
        const std::string whole = ReadAll(hangar);
        ASSERT_FALSE(whole.empty());
        fs::remove(hangar);
        if (c.cut) std::ofstream(hangar, std::ios::binary) << whole.substr(0, whole.size() / 2);
        bool ended = false;
        int exitCode = -1;
        {
            cSimHostRun run(folder, "SDL_VIDEODRIVER=offscreen", "");
            ended = run.Wait(kEndMs);
            exitCode = run.ExitCode();
        }
        std::string errors, log;
        std::vector<std::string> naming;
        for (const std::string& line : ReadLines(folder / kSimHostStderrFile)) {
            errors += line + "\n";
            if (line.find("HANGAR.FSD") != std::string::npos) naming.push_back(line);
        }
        for (const std::string& line : ReadLines(folder / kStandInLogFile)) log += line + "\n";
        ASSERT_TRUE(ended) << "SimHost did not end\n" << errors;
        EXPECT_EQ(exitCode, 0) << errors;
        EXPECT_NE(log.find("FrontEnd game started"), std::string::npos) << log << errors;
        EXPECT_NE(log.find("FrontEnd game ended"), std::string::npos) << log << errors;
        ASSERT_EQ(naming.size(), 1u) << errors;
        for (const char* words : c.saying)
            EXPECT_NE(naming[0].find(words), std::string::npos) << naming[0];
    }
}

}  // namespace
