// SimHost draws a scene on its default screen (Direct3D, 640 x 480, 16 bits) through the host
// interface: the scene front end's screen shot matches the golden image within a small
// tolerance. The board driver (screen type 4) draws the same scene: within the same tolerance of
// its own golden image, and close to the default screen's. Set VANTOREL_UPDATE_GOLDEN=1 to write
// the golden images from these runs instead.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/DataKit/ImageWriters.h"
#include "Tools/DataKit/UfnWriter.h"
#include "tests/integration/Scene/SceneApi.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/PcxShot.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kEndMs = 60000;   // only a run that hangs waits it out
constexpr int kLevels = 8;           // a pixel is off when a channel differs by more
constexpr double kOffShare = 0.005;  // of the pixels that may be off

// Red and white squares of 8 pixels.
std::string CheckerTexture() {
    std::vector<uint8_t> bgra;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool red = ((x / 8) + (y / 8)) % 2 == 0;
            bgra.insert(bgra.end(), {uint8_t(red ? 40 : 250), uint8_t(red ? 40 : 250), 250, 255});
        }
    }
    return TgaBytes(32, 32, bgra);
}

// "O" and "K" in 5 x 7 pixels, doubled to 10 x 14 so the text is plain to see.
std::string TextFont() {
    auto doubled = [](std::vector<std::string> rows) {
        std::vector<std::string> out;
        for (const std::string& row : rows) {
            std::string wide;
            for (char c : row) wide += std::string(2, c);
            out.push_back(wide);
            out.push_back(wide);
        }
        return out;
    };
    sUfnFont font;
    font.kind = 2;  // 1 bit a pixel
    font.spacing = 2;
    font.glyphs.push_back(UfnGlyphFromRows(
        'O', 0, doubled({".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."})));
    font.glyphs.push_back(UfnGlyphFromRows(
        'K', 0, doubled({"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"})));
    return UfnBytes(font);
}

struct sBox {
    int32_t x0, y0, x1, y1;  // inclusive
};

// The pixels of the box where a channel differs from the golden image by more than kLevels.
size_t OffPixels(const sShotImage& image, const sShotImage& golden, const sBox& box) {
    size_t off = 0;
    for (int32_t y = box.y0; y <= box.y1; ++y) {
        for (int32_t x = box.x0; x <= box.x1; ++x) {
            const size_t at = (size_t(y) * image.width + x) * 3;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(image.rgb[at + c]) - int(golden.rgb[at + c])) > kLevels) {
                    ++off;
                    break;
                }
            }
        }
    }
    return off;
}

struct sPart {
    const char* what;
    sBox box;
    double share;  // of the box's pixels that may be off
};
// The whole screen within the tolerance, and the small things on their own, so that a missing
// line or text shows too: the text "OK" and a piece of the line.
constexpr sPart kParts[] = {
    {"screen", {0, 0, 639, 479}, kOffShare},
    {"text", {536, 26, 580, 50}, 0.01},
    {"line", {300, 376, 340, 394}, 0.01},
};
// The board's picture against the other screen type's: its texture coordinates run from the
// first texel's centre to the last one's, half a texel in from each edge, so the checker's
// squares lie a few pixels apart on the large quads; and its lines leave out their first pixel.
constexpr sPart kAcrossScreenTypes[] = {
    {"screen", {0, 0, 639, 479}, 0.10},
    {"text", {536, 26, 580, 50}, 0.01},
    {"line", {300, 376, 340, 394}, 0.02},
};

class SceneTest : public TempDirTest {
  protected:
    // Runs the scene with SimHost's arguments; the path of its screen shot.
    std::filesystem::path Draw(const std::string& arguments,
                               const std::string& environment = "SDL_VIDEODRIVER=offscreen") {
        CopyStandInTree(STANDIN_TREE_Scene, mTemp.Path());
        mTemp.Write(kSceneTexture, CheckerTexture());
        mTemp.Write("san8.ufn", TextFont());
        mTemp.Write(kStandInConfigFile, std::string(kSceneShotFrame) + "=3\n");
        {
            cSimHostRun run(mTemp.Path(), environment, arguments);
            EXPECT_TRUE(run.Wait(kEndMs)) << "SimHost did not end";
            EXPECT_EQ(run.ExitCode(), 0);
        }
        std::string log;
        for (const std::string& line : ReadLines(mTemp.Path() / kStandInLogFile))
            log += line + "\n";
        EXPECT_NE(log.find("FrontEnd scene saved after 3 frames"), std::string::npos) << log;
        return mTemp.Path() / kSceneShotFile;
    }
    // With VANTOREL_UPDATE_GOLDEN=1 the shot becomes the golden image: true when it did.
    static bool UpdateGolden(const std::filesystem::path& shot, const char* golden) {
        const char* update = std::getenv("VANTOREL_UPDATE_GOLDEN");
        if (!update || *update != '1') return false;
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
        return true;
    }
    template <size_t N>
    static void Compare(const sShotImage& image, const char* goldenPath, const sPart (&parts)[N]) {
        const sShotImage golden = ReadShotPcx(goldenPath);
        ASSERT_EQ(golden.width, image.width);
        ASSERT_EQ(golden.height, image.height);
        for (const sPart& part : parts) {
            const sBox& b = part.box;
            const size_t pixels = size_t(b.x1 - b.x0 + 1) * size_t(b.y1 - b.y0 + 1);
            const size_t off = OffPixels(image, golden, b);
            EXPECT_LE(double(off), part.share * double(pixels))
                << part.what << ": " << off << " of " << pixels << " pixels differ from "
                << goldenPath;
        }
    }
};

TEST_F(SceneTest, TheSceneDrawnThroughTheHostMatchesTheGoldenImage) {
    const std::filesystem::path shot = Draw("");
    const sShotImage image = ReadShotPcx(shot);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    if (UpdateGolden(shot, SCENE_GOLDEN))
        GTEST_SKIP() << "golden image written to " << SCENE_GOLDEN;
    Compare(image, SCENE_GOLDEN, kParts);
}

TEST_F(SceneTest, TheBoardDriverDrawsTheSameScene) {
    const std::filesystem::path shot = Draw("-VF");
    const sShotImage image = ReadShotPcx(shot);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    if (UpdateGolden(shot, SCENE_BOARD_GOLDEN))
        GTEST_SKIP() << "golden image written to " << SCENE_BOARD_GOLDEN;
    Compare(image, SCENE_BOARD_GOLDEN, kParts);
    Compare(image, SCENE_GOLDEN, kAcrossScreenTypes);
}

// The portable spans, which a processor without the wider vector instructions draws with, give
// the very same picture.
TEST_F(SceneTest, PortableSpansDrawTheSameScene) {
    const sShotImage wide = ReadShotPcx(Draw(""));
    const sShotImage portable =
        ReadShotPcx(Draw("", "SDL_VIDEODRIVER=offscreen VANTOREL_RASTER_SPANS=portable"));
    ASSERT_EQ(portable.width, 640);
    ASSERT_EQ(portable.height, 480);
    EXPECT_TRUE(portable.rgb == wide.rgb) << "the portable spans drew another picture";
    Compare(portable, SCENE_GOLDEN, kParts);
}

}  // namespace
