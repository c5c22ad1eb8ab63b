// SimHost draws the ground up to the camera and the airfield from its approach. A front end
// places the camera over the generated landscape: 75 m over a hillside looking along it, up it
// and down it; 1.5 m over the slope as a wreck's view with the cockpit's near depth; on the
// approach to the runways. Low over the ground the lower half of the picture is ground, never
// the sky the screen was cleared to; from the approach the runway shows ahead.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/GroundTextureWriter.h"
#include "Tools/DataKit/MapWriter.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/Landscape/LandscapeApi.h"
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

// The share of a box's pixels that pass the test.
double Share(const sShotImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
             bool (*test)(const uint8_t*)) {
    size_t yes = 0, all = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x, ++all) yes += test(image.At(x, y));
    return all ? double(yes) / double(all) : 0.0;
}

struct sCamera {
    const char* name;
    int32_t x, z;      // metres from the airfield's centre
    int32_t heightCm;  // over the ground under the camera
    int32_t heading, pitch;
    int32_t nearWu;
};

class GroundViewTest : public TempDirTest {
  protected:
    sShotImage Draw(const sCamera& c, const std::string& extra = "",
                    const std::string& arguments = "-GM2") {
        CopyStandInTree(STANDIN_TREE_GroundView, mTemp.Path());
        const std::string folder = (mTemp.Path() / kLandscapeFolder).string();
        std::filesystem::create_directories(folder);
        const sTerrainKitWorld world;
        EXPECT_TRUE(WriteTerrainWorld(world, folder, 1));
        EXPECT_TRUE(WriteGroundShapes(world, folder, 1));
        EXPECT_TRUE(WriteGroundTextures(folder));
        std::string settings;
        auto set = [&](const char* key, int32_t value) {
            settings += std::string(key) + "=" + std::to_string(value) + "\n";
        };
        set(kGroundViewX, c.x);
        set(kGroundViewZ, c.z);
        set(kGroundViewHeight, c.heightCm);
        set(kGroundViewHeading, c.heading);
        set(kGroundViewPitch, c.pitch);
        set(kGroundViewNear, c.nearWu);
        mTemp.Write(kStandInConfigFile, settings + extra);
        std::filesystem::remove(mTemp.Path() / kGroundViewShotFile);
        {
            cSimHostRun run(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", arguments);
            EXPECT_TRUE(run.Wait(kEndMs)) << "SimHost did not end";
            EXPECT_EQ(run.ExitCode(), 0);
        }
        std::string log;
        for (const std::string& line : ReadLines(mTemp.Path() / kStandInLogFile))
            log += line + "\n";
        EXPECT_NE(log.find("FrontEnd ground view saved"), std::string::npos) << log;
        const std::filesystem::path shot = mTemp.Path() / kGroundViewShotFile;
        if (const char* keep = std::getenv("VANTOREL_KEEP_SHOTS"))
            std::filesystem::copy_file(
                shot, std::filesystem::path(keep) / ("groundview-" + std::string(c.name) + ".pcx"),
                std::filesystem::copy_options::overwrite_existing);
        return ReadShotPcx(shot);
    }
};

TEST_F(GroundViewTest, TheGroundReachesTheCameraLowOverAHillside) {
    const sCamera cameras[] = {
        {"hill-along", 4000, 0, 7500, 0, -5, 200},  {"hill-up", 4000, 0, 7500, 90, -5, 200},
        {"hill-down", 4000, 0, 7500, 270, -5, 200}, {"hill-level", 4000, 600, 7500, 45, 0, 200},
        {"wreck", 4200, 300, 150, 120, -10, 33},    {"wreck-down", 4200, 300, 150, 300, -20, 33},
    };
    // Flying on at 22 m/s (49 mph) for two seconds, the ground is rebuilt round the camera.
    const std::string flying =
        std::string(kGroundViewStep) + "=74\n" + kGroundViewShotFrame + "=60\n";
    for (const sCamera& c : cameras) {
        SCOPED_TRACE(c.name);
        const sShotImage image = Draw(c, c.heightCm > 1000 ? flying : "");
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 480);
        EXPECT_LT(Share(image, 8, 260, 631, 471, IsSky), 0.01) << "sky in the lower half";
    }
}

std::string Rings(const int32_t (&rings)[4]) {
    std::string settings;
    for (int i = 0; i < 4; ++i)
        settings += std::string(kGroundViewRings[i]) + "=" + std::to_string(rings[i]) + "\n";
    return settings;
}

bool IsTarmac(const uint8_t* rgb) {
    return std::abs(int(rgb[0]) - int(rgb[1])) < 12 && std::abs(int(rgb[1]) - int(rgb[2])) < 12;
}

// On a straight-in approach from the west to the southern runway, heading east a little nose
// down, the runway shows ahead from 1.9 km at 600 ft and from 1.5 km at 534 ft with the rings
// the maps set, with the ground up to the camera; the short rings of 12 tiles show nothing of
// it there.
TEST_F(GroundViewTest, TheRunwayShowsFromTheApproach) {
    struct sCase {
        sCamera camera;
        size_t tarmac;  // pixels at least, about the screen's centre
    };
    const sCase cases[] = {
        {{"approach-1900m", -3000, -150, 18300, 90, -5, 200}, 15},
        {{"approach-1500m", -2600, -150, 16300, 90, -5, 200}, 100},
        {{"approach-1500m-cockpit", -2600, -150, 16300, 90, -5, 33}, 100},
    };
    constexpr int32_t kShortRings[4] = {12, 12, 24, 12};
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.camera.name);
        const sShotImage image = Draw(c.camera, Rings(kMapTerrainRings));
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 480);
        const double box = 61.0 * 71.0;
        EXPECT_GE(Share(image, 290, 230, 350, 300, IsTarmac) * box, double(c.tarmac))
            << "no runway ahead";
        EXPECT_LT(Share(image, 8, 260, 631, 471, IsSky), 0.01) << "sky in the lower half";

        sCamera shortCamera = c.camera;
        const std::string name = std::string(c.camera.name) + "-short";
        shortCamera.name = name.c_str();
        const sShotImage shortImage = Draw(shortCamera, Rings(kShortRings));
        ASSERT_EQ(shortImage.width, 640);
        EXPECT_EQ(Share(shortImage, 290, 230, 350, 300, IsTarmac), 0.0);
    }
}

}  // namespace
