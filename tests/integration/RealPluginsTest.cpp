// Whole-program run of SimHost with the real world registry, free-flight mode and outside
// plug-ins in place of stand-ins: every module loads into the host (its symbols resolve against
// the program), is found, runs frames and shuts down cleanly.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kEndMs = 60000;  // only a run that hangs waits it out

class RealPluginsTest : public TempDirTest {};

TEST_F(RealPluginsTest, RegistryModeAndOutsidePlugInsLoadRunAndShutDown) {
    CopyStandInTree(STANDIN_TREE_RealPlugins, mTemp.Path());
    mTemp.Write(kStandInConfigFile, std::string(kStandInQuitAfterFrames) + "=5\n");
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
    ASSERT_TRUE(ended) << "SimHost did not end";
    EXPECT_EQ(exitCode, 0) << errors;
    const std::vector<std::string> log = ReadLines(mTemp.Path() / kStandInLogFile);
    auto has = [&log](const std::string& line) {
        for (const std::string& entry : log) {
            if (entry == line) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("FrontEnd quit asked after 5 frames")) << errors;
    EXPECT_FALSE(has("WorldRegistry created"));  // the real one took the stand-in's place
}

}  // namespace
