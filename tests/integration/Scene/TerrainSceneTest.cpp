// SimHost shows the ground: a front end flying over the generated terrain (untextured) saves
// its screen, and the lower part of the picture is ground, not the sky it cleared the screen
// to, while the top still shows sky beyond the terrain's reach.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/Scene/SceneApi.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/PcxShot.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kEndMs = 60000;  // only a run that hangs waits it out
constexpr uint8_t kSkyRgb[3] = {120, 170, 230};

bool IsSky(const uint8_t* rgb) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(rgb[c]) - int(kSkyRgb[c])) > 8) return false;
    return true;
}

// The share of the rows' pixels that are sky, leaving out a margin at the sides.
double SkyShare(const sShotImage& image, int32_t y0, int32_t y1) {
    size_t sky = 0, all = 0;
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = 8; x < image.width - 8; ++x, ++all) sky += IsSky(image.At(x, y));
    }
    return all ? double(sky) / double(all) : 0.0;
}

class TerrainSceneTest : public TempDirTest {};

TEST_F(TerrainSceneTest, TheGroundShowsBelowTheSky) {
    CopyStandInTree(STANDIN_TREE_TerrainScene, mTemp.Path());
    mTemp.Write(std::string(kSceneTerrainFolder) + "/.keep", "");
    ASSERT_TRUE(
        WriteTerrainWorld(sTerrainKitWorld{}, (mTemp.Path() / kSceneTerrainFolder).string(), 1));
    mTemp.Write(kStandInConfigFile, std::string(kSceneShotFrame) + "=4\n");
    {
        cSimHostRun run(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", "");
        ASSERT_TRUE(run.Wait(kEndMs)) << "SimHost did not end";
        EXPECT_EQ(run.ExitCode(), 0);
    }
    std::string log;
    for (const std::string& line : ReadLines(mTemp.Path() / kStandInLogFile)) log += line + "\n";
    ASSERT_NE(log.find("FrontEnd terrain saved after 4 frames"), std::string::npos) << log;

    const sShotImage image = ReadShotPcx(mTemp.Path() / kSceneShotFile);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_LT(SkyShare(image, 320, 470), 0.02) << "no ground in the lower third";
    EXPECT_GT(SkyShare(image, 8, 16), 0.9) << "no sky above the ground";
}

}  // namespace
