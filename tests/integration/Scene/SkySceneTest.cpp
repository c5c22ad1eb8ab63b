// SimHost draws the sky over the generated landscape: the cloud layer, the horizon bands, the
// sun and its lens flare, seen over the airfield, from inside the cloud zone and into the sun.
// Each view's screen shot matches its golden image within a small tolerance. Set
// VANTOREL_UPDATE_GOLDEN=1 to write the golden images from this run instead.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/AnimWriter.h"
#include "Tools/DataKit/GroundTextureWriter.h"
#include "Tools/DataKit/SkyTextureWriter.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/Scene/SceneApi.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/PcxShot.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kEndMs = 60000;  // only a run that hangs waits it out
constexpr int kLevels = 8;          // a pixel is off when a channel differs by more
constexpr double kOffShare = 0.01;  // of the pixels that may be off

size_t OffPixels(const sShotImage& image, const sShotImage& golden) {
    size_t off = 0;
    for (size_t at = 0; at + 2 < image.rgb.size(); at += 3) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int(image.rgb[at + c]) - int(golden.rgb[at + c])) > kLevels) {
                ++off;
                break;
            }
        }
    }
    return off;
}

// Runs SimHost with the sky front end in the view given and returns its screen shot; empty
// when the run failed (the failure is reported).
sShotImage Shoot(const cTempDir& temp, int32_t view, int32_t animFrame) {
    CopyStandInTree(STANDIN_TREE_SkyScene, temp.Path());
    const std::string terrain = (temp.Path() / kSceneTerrainFolder).string();
    temp.Write(std::string(kSceneTerrainFolder) + "/.keep", "");
    EXPECT_TRUE(WriteTerrainWorld(sTerrainKitWorld{}, terrain, 1));
    EXPECT_TRUE(WriteGroundTextures(terrain));
    const std::filesystem::path flares = temp.Path() / "Plugins" / "SpecialFX";
    std::filesystem::create_directories(flares);
    EXPECT_TRUE(WriteSkyTextures(terrain, flares.string()));
    const auto [radar, animation] = DefaultAnimatedShape();
    temp.Write(std::string("SHAPES/") + kAnimKitShapeFile, ShapeFsdBytes(radar));
    temp.Write(std::string("SHAPES/") + kAnimKitFile, AnimFkfBytes(animation));
    temp.Write(kStandInConfigFile, std::string(kSceneShotFrame) + "=3\n" + kSkySceneView + "=" +
                                       std::to_string(view) + "\n" + kSkySceneAnimFrame + "=" +
                                       std::to_string(animFrame) + "\n");
    {
        cSimHostRun run(temp.Path(), "SDL_VIDEODRIVER=offscreen", "");
        EXPECT_TRUE(run.Wait(kEndMs)) << "SimHost did not end";
        EXPECT_EQ(run.ExitCode(), 0);
    }
    std::string log;
    for (const std::string& line : ReadLines(temp.Path() / kStandInLogFile)) log += line + "\n";
    if (log.find("FrontEnd sky saved after 3 frames") == std::string::npos) {
        ADD_FAILURE() << log;
        return {};
    }
    return ReadShotPcx(temp.Path() / kSceneShotFile);
}

class SkySceneTest : public TempDirTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(SkySceneTest, TheSkyOverTheLandscapeMatchesItsGoldenImage) {
    const int32_t view = GetParam();
    const sShotImage image = Shoot(mTemp, view, 0);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    const std::filesystem::path shot = mTemp.Path() / kSceneShotFile;
    const std::filesystem::path golden_file =
        std::filesystem::path(SKY_GOLDEN_DIR) / ("Sky" + std::to_string(view) + ".pcx");
    if (const char* update = std::getenv("VANTOREL_UPDATE_GOLDEN"); update && *update == '1') {
        std::filesystem::create_directories(golden_file.parent_path());
        std::filesystem::copy_file(shot, golden_file,
                                   std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "golden image written to " << golden_file;
    }
    const sShotImage golden = ReadShotPcx(golden_file);
    ASSERT_EQ(golden.width, image.width);
    ASSERT_EQ(golden.height, image.height);
    const size_t off = OffPixels(image, golden);
    EXPECT_LE(double(off), kOffShare * 640 * 480) << off << " pixels differ from " << golden_file;
}

// The host's animation slots move the radar's dish: a quarter turn changes the picture.
class RadarSceneTest : public TempDirTest {};

TEST_F(RadarSceneTest, TheAnimationFrameChangesThePicture) {
    const sShotImage still = Shoot(mTemp, kSkyViewRadar, 0);
    cTempDir other;
    const sShotImage turned = Shoot(other, kSkyViewRadar, 10);
    ASSERT_EQ(still.width, 640);
    ASSERT_EQ(turned.width, 640);
    EXPECT_GT(OffPixels(still, turned), size_t(200)) << "the dish did not move";
}

INSTANTIATE_TEST_SUITE_P(Views, SkySceneTest,
                         ::testing::Values(kSkyViewLandscape, kSkyViewInCloud, kSkyViewSun));

}  // namespace
