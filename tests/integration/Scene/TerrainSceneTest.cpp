// SimHost shows the ground: a front end flying over the generated terrain (untextured) saves
// its screen, and the lower part of the picture is ground, not the sky it cleared the screen
// to, while the top still shows sky beyond the terrain's reach. The heights the host gives the
// front end are the generator's own numbers, and a default shape loads from the folder
// "SHAPES" and is placed in the view.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/ShapeWriter.h"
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

// The height the generator's samples give at a point, by the tile's two triangles, in world
// units; the point given in tenths of a 100 m tile from the airfield's centre.
int64_t GeneratedHeight(const sTerrainKitWorld& world, int32_t x10, int32_t z10) {
    const int64_t t = 102400;
    const int64_t field = int64_t(kTerrainKitFieldM) * 1024;
    const int64_t x = field + x10 * t / 10, z = field + z10 * t / 10;
    const int64_t gx = x / t - (x < 0 ? 1 : 0), gz = z / t - (z < 0 ? 1 : 0);
    const int64_t a = x - gx * t, b = z - gz * t, d = t >> 10;
    const int64_t h00 = TerrainKitHeight(world, gx, gz), h10 = TerrainKitHeight(world, gx + 1, gz);
    const int64_t h01 = TerrainKitHeight(world, gx, gz + 1);
    const int64_t h11 = TerrainKitHeight(world, gx + 1, gz + 1);
    if (a < b) return h00 * 1024 + (h11 - h01) * a / d + (h01 - h00) * b / d;
    return h00 * 1024 + (h10 - h00) * a / d + (h11 - h10) * b / d;
}

class TerrainSceneTest : public TempDirTest {};

TEST_F(TerrainSceneTest, TheGroundShowsBelowTheSky) {
    CopyStandInTree(STANDIN_TREE_TerrainScene, mTemp.Path());
    mTemp.Write(std::string(kSceneTerrainFolder) + "/.keep", "");
    ASSERT_TRUE(
        WriteTerrainWorld(sTerrainKitWorld{}, (mTemp.Path() / kSceneTerrainFolder).string(), 1));
    for (const auto& [name, shape] : DefaultShapes())
        mTemp.Write("SHAPES/" + name, ShapeFsdBytes(shape));
    mTemp.Write(kStandInConfigFile, std::string(kSceneShotFrame) + "=4\n");
    {
        cSimHostRun run(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", "");
        ASSERT_TRUE(run.Wait(kEndMs)) << "SimHost did not end";
        EXPECT_EQ(run.ExitCode(), 0);
    }
    std::string log;
    for (const std::string& line : ReadLines(mTemp.Path() / kStandInLogFile)) log += line + "\n";
    ASSERT_NE(log.find("FrontEnd terrain saved after 4 frames"), std::string::npos) << log;
    EXPECT_NE(log.find("FrontEnd shape loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("FrontEnd shape element placed"), std::string::npos) << log;
    for (const sSceneProbe& p : kSceneProbes) {
        const std::string line = "FrontEnd height " + std::to_string(p.x10) + " " +
                                 std::to_string(p.z10) + " " +
                                 std::to_string(GeneratedHeight(sTerrainKitWorld{}, p.x10, p.z10));
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }

    const sShotImage image = ReadShotPcx(mTemp.Path() / kSceneShotFile);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_LT(SkyShare(image, 320, 470), 0.02) << "no ground in the lower third";
    EXPECT_GT(SkyShare(image, 8, 16), 0.9) << "no sky above the ground";
}

}  // namespace
