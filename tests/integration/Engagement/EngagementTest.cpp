// The whole program on the engagement map: SimHost on the run tree's real plug-ins and data,
// with a front end that sends a raider over the airfield, bails the player out and pulls the
// ripcord. The airfield's flak fires, the destroyer steams away, the parachute opens,
// and the program ends cleanly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    const fs::path game = VANTOREL_GAME_DIR;
    for (const fs::directory_entry& entry : fs::directory_iterator(game)) {
        const fs::path name = entry.path().filename();
        if (!entry.is_directory()) continue;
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
    fs::create_directories(folder / "Plugins" / "EngagementFrontEnd");
    fs::copy_file(ENGAGEMENT_FRONTEND, folder / "Plugins" / "EngagementFrontEnd" /
                                           fs::path(ENGAGEMENT_FRONTEND).filename());
}

bool Logged(const std::vector<std::string>& log, const std::string& prefix, std::string* rest) {
    for (const std::string& line : log) {
        if (line.rfind(prefix, 0) != 0) continue;
        if (rest) *rest = line.substr(prefix.size());
        return true;
    }
    return false;
}

class EngagementTest : public TempDirTest {};

TEST_F(EngagementTest, FlakFiresTheShipSailsAndTheBailedOutPilotsChuteOpens) {
    LayOutRunTree(mTemp.Path());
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

    for (const char* shot : {kFlakShotFile, kChuteShotFile, kEndShotFile}) {
        if (!fs::exists(mTemp.Path() / shot)) continue;
        const sShotImage image = ReadShotPcx(mTemp.Path() / shot);
        EXPECT_EQ(image.width, 640) << shot;
    }
    // Kept for looking at: the screens of the run.
    if (const char* keep = std::getenv("VANTOREL_KEEP_SHOTS")) {
        for (const char* shot : {kFlakShotFile, kChuteShotFile, kEndShotFile}) {
            if (fs::exists(mTemp.Path() / shot))
                fs::copy_file(mTemp.Path() / shot, fs::path(keep) / shot,
                              fs::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
