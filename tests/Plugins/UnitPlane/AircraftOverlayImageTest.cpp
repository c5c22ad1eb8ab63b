// The cockpit overlay drawn by the host's own 2D operations on a memory screen (640 x 480,
// 16 bits) matches the golden image within a small tolerance: the status bar with its images
// and counters, the target marker and its arrow, the trim display, warnings and count-downs in
// the run tree's "8pt" font. Set VANTOREL_UPDATE_GOLDEN=1 to write the golden image instead.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "Platform/Paths.h"
#include "SimHost/SimHost.h"
#include "Source/Base/block.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/font.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/surface.h"
#include "Include/sView_point.h"
#include "Tools/DataKit/CockpitImages.h"
#include "tests/Plugins/UnitPlane/UnitPlaneFakes.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/PcxShot.h"

namespace {

constexpr int kLevels = 8;           // a pixel is off when a channel differs by more
constexpr double kOffShare = 0.002;  // of the pixels that may be off

// The aircraft's services from the test's fakes, its drawing from the real host.
class cDrawingHost : public cPlaneHost {
  public:
    SimHost* real = nullptr;
    int32_t GetScreenWidth() override { return real->GetScreenWidth(); }
    int32_t GetScreenHeight() override { return real->GetScreenHeight(); }
    void SelectFont(const char* name) override { real->SelectFont(name); }
    void DrawText(const char* t, int32_t x, int32_t y, sColour c) override {
        real->DrawText(t, x, y, c);
    }
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour c) override {
        real->DrawLine(x0, y0, x1, y1, c);
    }
    void DrawHLine(int32_t x0, int32_t x1, int32_t y, sColour c) override {
        real->DrawHLine(x0, x1, y, c);
    }
    void DrawVLine(int32_t y0, int32_t y1, int32_t x, sColour c) override {
        real->DrawVLine(y0, y1, x, c);
    }
    void DrawCircle(int32_t x, int32_t y, int32_t r, sColour c) override {
        real->DrawCircle(x, y, r, c);
    }
    void DrawPoint(int32_t x, int32_t y, sColour c) override { real->DrawPoint(x, y, c); }
    void DrawRotatedLine(sColour c, int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, float angle) override {
        real->DrawRotatedLine(c, x, y, x0, y0, x1, y1, angle);
    }
    sSurface* GetScreenSurface() override { return real->GetScreenSurface(); }
    void BlitSurface(sSurface* s, sSurface* t, int32_t x, int32_t y, int32_t mode) override {
        real->BlitSurface(s, t, x, y, mode);
    }
    void BlitRect(sSurface* s, int32_t x, int32_t y, int32_t w, int32_t h, sSurface* t, int32_t tx,
                  int32_t ty, int32_t flags) override {
        real->BlitRect(s, x, y, w, h, t, tx, ty, flags);
    }
    sFolder* GetCurrentPath(int32_t ignored) override { return real->GetCurrentPath(ignored); }
    // The plug-in's folder has no name in a test: it is the test's folder.
    sFolder* OpenFolder(const char* name, sFolder* base, int32_t value) override {
        if (name && !name[0]) return pluginFolder;
        return real->OpenFolder(name, base, value);
    }
    void CloseFolder(sFolder* folder) override {
        if (folder != pluginFolder) real->CloseFolder(folder);
    }
    sFolder* pluginFolder = nullptr;
    sSurface* LoadSurface(uint32_t flags, int32_t w, int32_t h, int32_t mips, int32_t mipDistance,
                          int32_t paletteSize, sFolder* folder, const char* name, int32_t x,
                          int32_t y) override {
        return real->LoadSurface(flags, w, h, mips, mipDistance, paletteSize, folder, name, x, y);
    }
    void FreeSurface(sSurface* s) override { real->FreeSurface(s); }
    // Every occupant projects to the same point on the screen.
    void ProjectDirection(sView_point* point) override {
        point->screen_x = 4 * projectedX;
        point->screen_y = 4 * projectedY;
        point->clip_flags = 0;
    }
    int32_t projectedX = 400, projectedY = 150;
};

class AircraftOverlayImageTest : public AircraftTest {
  protected:
    void SetUp() override {
        paths_set_root(mTemp.Path());
        block_setup();
        fileio_setup();
        gfx_reset_for_tests();
        pal_setup();
        surf_setup();
        sDisplay_mode mode{kScreenDirect3D, 640, 480, 16, 0x0E, 0xFFFF, 0, 0, {}};
        ASSERT_EQ(gfx_setup(&mode), 1);
        mReal = std::make_unique<SimHost>(mTemp.Path());
        drawing.real = mReal.get();
        drawing.map = &map;
        drawing.frontEnd = &planeFrontEnd;
        drawing.effects = &effects;
        drawing.timeHundredths = 1000;
        // The overlay's images made by the data kit, the font from the run tree.
        ASSERT_TRUE(SaveCockpitImages(mTemp.Path().string()));
        std::filesystem::copy_file(std::filesystem::path(VANTOREL_FONT_DIR) / "8pt.ufn",
                                   mTemp.Path() / "8pt.ufn");
        sFolder* fonts = fileio_define_dir(mTemp.Path().string().c_str(), nullptr);
        ASSERT_NE(fonts, nullptr);
        drawing.pluginFolder = fonts;
        mReal->SetupFonts(fonts);
        ASSERT_NE(mReal->LoadFont(fonts, "8pt"), nullptr);
    }
    void TearDown() override {
        mReal.reset();
        surf_free_all();
        pal_tidyup();
        font_tidyup();
        gfx_tidyup();
        gfx_reset_for_tests();
        fileio_tidyup();
        paths_set_root({});
    }

    // The screen as a 24-bit image.
    sShotImage Screen() const {
        sShotImage image;
        image.width = 640;
        image.height = 480;
        for (int32_t y = 0; y < 480; ++y) {
            for (int32_t x = 0; x < 640; ++x) {
                const sColour c = mDevice.Colour(mDevice.Screen(), x, y);
                image.rgb.insert(image.rgb.end(), {c.red, c.green, c.blue});
            }
        }
        return image;
    }

    cMemoryDevice mDevice;
    std::unique_ptr<SimHost> mReal;
    cDrawingHost drawing;
};

TEST_F(AircraftOverlayImageTest, TheOverlayMatchesItsGoldenImage) {
    tAircraft a = MakeAircraft({0, 1024 * 300, 0});
    a->mHost = &drawing;
    drawing.player = a.get();
    a->mHitPoints = 75;
    a->mVelocity = {0, 0, 100 * 1024};  // 100 m/s: 223 mph
    // A target behind and to the right: its marker where the projection puts it, and its arrow.
    tAircraft target = MakeAircraft({100 * 1024, 1024 * 300, -50 * 1024}, false);
    target->mNetID = 99;
    target->mHost = &drawing;
    drawing.planeWorlds.world.occupants[99] = target.get();
    a->mTargetID = 99;
    a->mTrimTime = 950;
    a->mHookDown = true;
    a->mBayDoorsDirection = -1;
    a->mEjectClock = clock_ms();
    a->PostDraw3D();

    const sShotImage image = Screen();
    const char* golden = OVERLAY_GOLDEN;
    if (const char* update = std::getenv("VANTOREL_UPDATE_GOLDEN"); update && *update == '1') {
        sPcxImage out;
        out.width = image.width;
        out.height = image.height;
        out.planes = 3;
        out.pixels = image.rgb;
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        std::ofstream(golden, std::ios::binary) << PcxBytes(out);
        GTEST_SKIP() << "golden image written";
    }
    const sShotImage expected = ReadShotPcx(golden);
    ASSERT_EQ(expected.width, 640);
    ASSERT_EQ(expected.height, 480);
    size_t off = 0;
    for (size_t i = 0; i < image.rgb.size(); i += 3) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int(image.rgb[i + c]) - int(expected.rgb[i + c])) > kLevels) {
                ++off;
                break;
            }
        }
    }
    EXPECT_LE(double(off), kOffShare * 640 * 480) << off << " pixels differ";
    // Something was drawn: the bar's background at its left end.
    EXPECT_NE(image.At(2, 10)[0] + image.At(2, 10)[1] + image.At(2, 10)[2], 0);
}

// A target high on the screen, its marker of every style over the status bar's speed digits:
// the bar reads as it does without a target.
TEST_F(AircraftOverlayImageTest, TheTargetMarkerLeavesTheStatusBarReadable) {
    constexpr int32_t kBarH = 21;
    tAircraft a = MakeAircraft({0, 1024 * 300, 0});
    a->mHost = &drawing;
    drawing.player = a.get();
    a->mVelocity = {0, 0, 100 * 1024};
    tAircraft target = MakeAircraft({0, 1024 * 320, 200 * 1024}, false);
    target->mNetID = 99;
    target->mHost = &drawing;
    drawing.planeWorlds.world.occupants[99] = target.get();
    auto bar = [this] {
        sShotImage image = Screen();
        image.rgb.resize(size_t(640) * kBarH * 3);
        return image.rgb;
    };
    a->PostDraw3D();
    const std::vector<uint8_t> clear = bar();
    drawing.projectedX = 45;  // the speed's digits
    drawing.projectedY = 12;
    for (int32_t style = 0; style <= 6; ++style) {
        SCOPED_TRACE(style);
        a->mOverlayPageLeft = style;
        a->mTargetID = 99;
        a->PostDraw3D();
        EXPECT_TRUE(bar() == clear);
    }
    // The marker itself is drawn, below the bar.
    const sShotImage image = Screen();
    bool marked = false;
    for (int32_t y = kBarH; y < 60 && !marked; ++y) {
        for (int32_t x = 0; x < 100 && !marked; ++x) {
            const uint8_t* p = image.At(x, y);
            marked = p[0] > 200 && p[1] > 200 && p[2] < 60;  // the yellow of the default page
        }
    }
    EXPECT_TRUE(marked);
}

// A wreck falling, shot down high up: its two lines in the run tree's font stand whole on the
// screen, each centred under the other across the middle.
TEST_F(AircraftOverlayImageTest, AFallingWrecksWordsStandWholeAcrossTheMiddle) {
    tAircraft a = MakeAircraft({0, 1024 * 2286, 0});
    a->mHost = &drawing;
    drawing.player = a.get();
    a->mHitPoints = 0;
    a->PostDraw3D();
    const sShotImage image = Screen();
    for (const int32_t top : {240, 255}) {
        SCOPED_TRACE(top);
        int32_t left = 640, right = -1;
        for (int32_t y = top; y < top + 13; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                const uint8_t* p = image.At(x, y);
                if (p[0] > 200 && p[1] < 40 && p[2] < 40) left = std::min(left, x), right = x;
            }
        ASSERT_GE(right, 0) << "no words";
        EXPECT_GT(left, 0);
        EXPECT_LT(right, 639);
        EXPECT_NEAR((left + right) / 2.0, 320.0, 4.0) << left << " to " << right;
    }
}

}  // namespace
