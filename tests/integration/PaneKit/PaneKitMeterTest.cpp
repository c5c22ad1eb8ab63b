// SimHost loads its plug-ins with the real window manager and its generated data: the progress
// meter fills while the files load. Probe plug-ins photograph the screen early and late in the
// load order; the late photograph's meter matches the golden image. Set
// VANTOREL_UPDATE_GOLDEN=1 to write the golden image from this run instead.
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/PcxShot.h"
#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kEndMs = 60000;  // only a run that hangs waits it out
// The meter window on the 640 x 480 screen, and a row of its bar.
constexpr int32_t kMeterLeft = 20, kMeterTop = 420, kMeterRight = 620, kMeterBottom = 460;
constexpr int32_t kBarRow = 431;  // above the label, which is drawn over the bar
constexpr int kLevels = 8;        // a channel may differ this much (16-bit screen rounding)

// Red columns of the bar's middle row: the bar's length.
int32_t BarColumns(const sShotImage& shot) {
    int32_t red = 0;
    for (int32_t x = kMeterLeft; x < kMeterRight; ++x) {
        const uint8_t* p = shot.At(x, kBarRow);
        red += p[0] > 200 && p[1] < 40 && p[2] < 40;
    }
    return red;
}

class PaneKitMeterTest : public TempDirTest {};

TEST_F(PaneKitMeterTest, TheMeterFillsWhileThePluginsLoad) {
    CopyStandInTree(STANDIN_TREE_PaneKitMeter, mTemp.Path());
    // The window manager reads its fonts and images from its own folder.
    std::filesystem::copy(
        PANEKIT_DATA, mTemp.Path() / "System" / "PaneKit",
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    mTemp.Write(kStandInConfigFile, std::string(kStandInQuitAfterFrames) + "=2\n");
    {
        cSimHostRun run(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", "");
        ASSERT_TRUE(run.Wait(kEndMs)) << "SimHost did not end";
        std::string errors;
        if (run.ExitCode() != 0)
            for (const std::string& line : ReadLines(mTemp.Path() / kSimHostStderrFile))
                errors += line + "\n";
        EXPECT_EQ(run.ExitCode(), 0) << errors;
    }
    std::string log;
    for (const std::string& line : ReadLines(mTemp.Path() / kStandInLogFile)) log += line + "\n";
    EXPECT_NE(log.find("MeterProbe saved MeterEarly.pcx"), std::string::npos) << log;
    EXPECT_NE(log.find("MeterProbe saved MeterLate.pcx"), std::string::npos) << log;

    const sShotImage early = ReadShotPcx(mTemp.Path() / "MeterEarly.pcx");
    const sShotImage late = ReadShotPcx(mTemp.Path() / "MeterLate.pcx");
    ASSERT_EQ(early.width, 640);
    ASSERT_EQ(late.width, 640);
    EXPECT_NE(log.find("MeterProbe set the meter to 0"), std::string::npos) << log;
    // Load order (names without regard to case): AMeterProbe (sets 0), LocalUser, MMeterProbe
    // (value 8), the six stand-ins, ZMeterProbe (value 36); 4 a file. The bar is 567 wide:
    // 567 * 8 / 100 -> 45 columns, 567 * 36 / 100 -> 204.
    EXPECT_EQ(BarColumns(early), 45);
    EXPECT_EQ(BarColumns(late), 204);

    if (const char* update = std::getenv("VANTOREL_UPDATE_GOLDEN"); update && *update == '1') {
        std::filesystem::create_directories(std::filesystem::path(METER_GOLDEN).parent_path());
        std::filesystem::copy_file(mTemp.Path() / "MeterLate.pcx", METER_GOLDEN,
                                   std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "golden image written to " << METER_GOLDEN;
    }
    const sShotImage golden = ReadShotPcx(METER_GOLDEN);
    ASSERT_EQ(golden.width, late.width);
    ASSERT_EQ(golden.height, late.height);
    int32_t off = 0;
    for (int32_t y = kMeterTop; y < kMeterBottom; ++y) {
        for (int32_t x = kMeterLeft; x < kMeterRight; ++x) {
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(late.At(x, y)[c]) - int(golden.At(x, y)[c])) > kLevels) {
                    ++off;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(off, 0) << "pixels of the meter differ from " << METER_GOLDEN;
}

}  // namespace
