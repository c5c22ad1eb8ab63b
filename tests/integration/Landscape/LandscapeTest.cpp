// SimHost draws the generated landscape: a front end sets the world up through the host
// interface with its ground textures and ground shapes and saves one fixed view over the
// airfield along its runways. In ground mode 2 (every texture its own surface) and in mode 0
// (paged textures) the picture matches its golden image within a small tolerance, and shows
// what a player expects there: a runway running away, hangars beyond it, textured ground
// beside it and sky above the hills. Set VANTOREL_UPDATE_GOLDEN=1 to write the golden images
// from these runs instead.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/GroundTextureWriter.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/Landscape/LandscapeApi.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/PcxShot.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kEndMs = 60000;  // only a run that hangs waits it out
constexpr const char* kOffscreen = "SDL_VIDEODRIVER=offscreen";
constexpr int kLevels = 8;           // a pixel is off when a channel differs by more
constexpr double kOffShare = 0.005;  // of the pixels that may be off

bool IsGrey(const uint8_t* rgb) {
    return std::abs(int(rgb[0]) - int(rgb[1])) < 12 && std::abs(int(rgb[1]) - int(rgb[2])) < 12;
}
bool IsGreen(const uint8_t* rgb) {
    return rgb[1] > rgb[0] + 16 && rgb[1] > rgb[2] + 16;
}

// The share of a box's pixels that pass the test.
double Share(const sShotImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
             bool (*test)(const uint8_t*)) {
    size_t yes = 0, all = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x, ++all) yes += test(image.At(x, y));
    return all ? double(yes) / double(all) : 0.0;
}

bool IsSky(const uint8_t* rgb) {
    return rgb[2] > rgb[0] + 60;
}

// What the view shows whatever the mode: the southern runway running away on the right, two
// hangars beyond it, green ground on the left and the sky above the hills.
void ExpectTheAirfield(const sShotImage& image) {
    for (int32_t y = 290; y <= 350; y += 10)
        EXPECT_GT(Share(image, 400, y, 639, y, IsGrey), 0.15) << "no runway in row " << y;
    EXPECT_GT(Share(image, 540, 216, 570, 226, IsGrey), 0.9) << "no near hangar";
    EXPECT_GT(Share(image, 425, 205, 448, 210, IsGrey), 0.9) << "no far hangar";
    EXPECT_GT(Share(image, 8, 300, 300, 470, IsGreen), 0.95) << "no ground beside the runway";
    EXPECT_GT(Share(image, 8, 8, 631, 100, IsSky), 0.95) << "no sky";
}

class LandscapeTest : public TempDirTest {
  protected:
    // Runs the landscape with SimHost's arguments; the path of its screen shot.
    std::filesystem::path Draw(const std::string& arguments,
                               const std::string& environment = kOffscreen) {
        CopyStandInTree(STANDIN_TREE_Landscape, mTemp.Path());
        const std::string folder = (mTemp.Path() / kLandscapeFolder).string();
        std::filesystem::create_directories(folder);
        const sTerrainKitWorld world;
        EXPECT_TRUE(WriteTerrainWorld(world, folder, 1));
        EXPECT_TRUE(WriteGroundShapes(world, folder, 1));
        EXPECT_TRUE(WriteGroundTextures(folder));
        {
            cSimHostRun run(mTemp.Path(), environment, arguments);
            EXPECT_TRUE(run.Wait(kEndMs)) << "SimHost did not end";
            EXPECT_EQ(run.ExitCode(), 0);
        }
        std::string log;
        for (const std::string& line : ReadLines(mTemp.Path() / kStandInLogFile))
            log += line + "\n";
        EXPECT_NE(log.find("FrontEnd landscape saved after 6 frames"), std::string::npos) << log;
        return mTemp.Path() / kLandscapeShotFile;
    }
    // With VANTOREL_UPDATE_GOLDEN=1 the shot becomes the golden image: true when it did.
    static bool UpdateGolden(const std::filesystem::path& shot, const char* golden) {
        const char* update = std::getenv("VANTOREL_UPDATE_GOLDEN");
        if (!update || *update != '1') return false;
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
        return true;
    }
    static void Compare(const sShotImage& image, const char* goldenPath) {
        const sShotImage golden = ReadShotPcx(goldenPath);
        ASSERT_EQ(golden.width, image.width);
        ASSERT_EQ(golden.height, image.height);
        size_t off = 0;
        for (size_t at = 0; at < image.rgb.size(); at += 3) {
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(image.rgb[at + c]) - int(golden.rgb[at + c])) > kLevels) {
                    ++off;
                    break;
                }
            }
        }
        const size_t pixels = image.rgb.size() / 3;
        EXPECT_LE(double(off), kOffShare * double(pixels))
            << off << " of " << pixels << " pixels differ from " << goldenPath;
    }
    void DrawAndCompare(const std::string& arguments, const char* goldenPath) {
        const std::filesystem::path shot = Draw(arguments);
        // Kept for looking at.
        if (const char* keep = std::getenv("VANTOREL_KEEP_SHOTS")) {
            std::filesystem::copy_file(
                shot,
                std::filesystem::path(keep) /
                    ("landscape-" + std::filesystem::path(goldenPath).stem().string() + ".pcx"),
                std::filesystem::copy_options::overwrite_existing);
        }
        const sShotImage image = ReadShotPcx(shot);
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 480);
        ExpectTheAirfield(image);
        if (UpdateGolden(shot, goldenPath))
            GTEST_SKIP() << "golden image written to " << goldenPath;
        Compare(image, goldenPath);
    }
};

TEST_F(LandscapeTest, OwnSurfaceModeMatchesTheGoldenImage) {
    DrawAndCompare("-GM2", LANDSCAPE_GM2_GOLDEN);
}

TEST_F(LandscapeTest, PagedModeMatchesTheGoldenImage) {
    DrawAndCompare("-GM0", LANDSCAPE_GM0_GOLDEN);
}

// A processor without the wider vector instructions draws with the portable spans: the very
// same picture, so the golden image holds for it too.
TEST_F(LandscapeTest, PortableSpansDrawTheSamePicture) {
    const sShotImage wide = ReadShotPcx(Draw("-GM2"));
    const sShotImage portable =
        ReadShotPcx(Draw("-GM2", std::string(kOffscreen) + " VANTOREL_RASTER_SPANS=portable"));
    ASSERT_EQ(portable.width, 640);
    ASSERT_EQ(portable.height, 480);
    EXPECT_TRUE(portable.rgb == wide.rgb) << "the portable spans drew another picture";
    Compare(portable, LANDSCAPE_GM2_GOLDEN);
}

}  // namespace
