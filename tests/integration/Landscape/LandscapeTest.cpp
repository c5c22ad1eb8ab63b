// SimHost draws the generated landscape: a front end sets the world up through the host
// interface with its ground textures and ground shapes and saves one fixed view over the
// airfield toward the coast. In ground mode 2 (every texture its own surface) and in mode 0
// (paged textures) the picture matches its golden image within a small tolerance, and shows
// what a player expects there: the grey runway across the middle of the picture, a hangar
// in front of it, textured ground below the horizon and sky above it. Set
// VANTOREL_UPDATE_GOLDEN=1 to write the golden images from these runs instead.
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
bool IsRed(const uint8_t* rgb) {
    return rgb[0] > rgb[1] + 24 && rgb[0] > rgb[2] + 24;
}

// The share of a box's pixels that pass the test.
double Share(const sShotImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
             bool (*test)(const uint8_t*)) {
    size_t yes = 0, all = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x, ++all) yes += test(image.At(x, y));
    return all ? double(yes) / double(all) : 0.0;
}

// What the view shows whatever the mode: the runway as a grey band across the picture at its
// middle, a hangar (red roof over grey walls) in front of it, and green ground around them.
void ExpectTheAirfield(const sShotImage& image) {
    double runway = 0.0;
    for (int32_t y = 240; y <= 262; ++y)
        runway = std::max(runway, Share(image, 8, y, 631, y, IsGrey));
    EXPECT_GT(runway, 0.9) << "no runway across the picture";
    EXPECT_GT(Share(image, 300, 356, 340, 368, IsRed), 0.9) << "no hangar roof";
    EXPECT_GT(Share(image, 300, 376, 340, 388, IsGrey), 0.9) << "no hangar walls";
    EXPECT_GT(Share(image, 8, 270, 631, 340, IsGreen), 0.95) << "no ground before the runway";
    EXPECT_GT(Share(image, 8, 150, 631, 240, IsGreen), 0.95) << "no ground beyond the runway";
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
