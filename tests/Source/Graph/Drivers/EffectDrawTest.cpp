// The effects' tint and sprites through the Direct3D driver into its render target: exact
// pixels of the tint levels over a known picture, and sprites held by the depth of the scene.
#include <cstring>
#include <vector>

#include "Include/sView_point.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/view.h"
#include "Source/World/effect_draw.h"
#include "tests/Source/Graph/Drivers/DriverFixture.h"

namespace {

class EffectDraw : public DisplayDriverFixture {
  protected:
    void SetUp() override {
        DisplayDriverFixture::SetUp();
        effect_reset_for_tests();
        gfx_state.blend_override = -1;
        ASSERT_EQ(StartMode(640, 480, 16, kDxModeHardware), 1);
        gfx_set_clip(0, 639, 0, 479);
        view_set_centre(320, 240);
        view_set_zoom(2.0f);
        view_set_viewport(0, 639, 0, 479);
        *view_viewer() = {0, 0, 0};
        *view_viewer_matrix() = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};
    }
    void TearDown() override {
        effect_reset_for_tests();
        DisplayDriverFixture::TearDown();
    }
    static uint16_t Pixel(int32_t x, int32_t y) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(dxdisp.target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        uint16_t pixel = 0;
        std::memcpy(&pixel, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 2, 2);
        dxdisp.target->Unlock(desc.lpSurface);
        return pixel;
    }
    // The view's end step, on a picture cleared to the colour.
    static void DrawOver(uint32_t argb) {
        const sColour clear = ColourFromArgb(argb);
        rdev.clear_prim(kClearColour | kClearDepth, &clear);
        gfx_set_render_mode(kRender3D);
        effect_draw_queued();
        gfx_set_render_mode(kRender2D);
    }
};

}  // namespace

// Black at full strength, part of the way at lower ones, the red of the dark level; every
// pixel of the viewport alike, and only for the frame it was set for.
TEST_F(EffectDraw, TheTintCoversThePictureForOneFrame) {
    const struct {
        uint32_t picture, tint;
        uint16_t pixel;
    } kCases[] = {
        {0xFFFFFFFFu, 0xFF000000u, 0x0000},  // full fade: black
        {0xFFFFFFFFu, 0x00000000u, 0xFFFF},  // none
        {0xFFFFFFFFu, 0x55000000u, 0xAD55},  // a third of the way to black
        {0xFF000000u, 0xFFA00000u, 0xA000},  // full dark level: its red
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tint);
        effect_set_tint(ColourFromArgb(c.tint));
        DrawOver(c.picture);
        EXPECT_EQ(Pixel(0, 0), c.pixel);
        EXPECT_EQ(Pixel(639, 479), c.pixel);
        EXPECT_EQ(Pixel(320, 200), c.pixel);
    }
    effect_set_tint(ColourFromArgb(0xFF000000u));
    DrawOver(0xFFFFFFFFu);
    DrawOver(0xFFFFFFFFu);  // nothing set for this frame
    EXPECT_EQ(Pixel(320, 240), 0xFFFF);
}

// A sprite ahead of the viewer lands at the screen's centre; one behind the viewer, or past
// the queue's bound, is not drawn.
TEST_F(EffectDraw, SpritesLandWhereTheViewPutsThem) {
    const sEffectSprite ahead{
        {0, 0, 100 * 1024}, 2 * 1024, ColourFromArgb(0xFFFF0000u), kSpriteSquare};
    const sEffectSprite behind{
        {0, 0, -100 * 1024}, 50 * 1024, ColourFromArgb(0xFF00FF00u), kSpriteRound};
    effect_queue_sprites(&ahead, 1);
    effect_queue_sprites(&behind, 1);
    DrawOver(0xFF000000u);
    EXPECT_EQ(Pixel(320, 240), 0xF800);
    EXPECT_EQ(Pixel(20, 20), 0x0000);
    EXPECT_EQ(effect_queued_count(), 0);

    std::vector<sEffectSprite> many(size_t(kCanvasMaxSprites) + 10, ahead);
    effect_queue_sprites(many.data(), int32_t(many.size()));
    EXPECT_EQ(effect_queued_count(), kCanvasMaxSprites);
}

namespace {

// An 8-bit mode on the ramp device, its render target on the default palette.
class EffectDrawPalettised : public SurfaceDriverFixture {
  protected:
    void SetUp() override {
        SurfaceDriverFixture::SetUp();
        effect_reset_for_tests();
        ASSERT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_PALETTISED)));
        ASSERT_EQ(StartMode(640, 480, 8, kDxModeRamp), 1);
        ASSERT_NE(surf_render_target(), nullptr);
        gfx_set_clip(0, 639, 0, 479);
    }
    void TearDown() override {
        effect_reset_for_tests();
        SurfaceDriverFixture::TearDown();
    }
    // The picture, one palette index everywhere.
    static void Paint(uint8_t index) {
        sLock_record lock{};
        lock.flags = kLockWrite | kLockWholeLevel;
        ASSERT_EQ(rdev.lock_prim(surf_render_target(), &lock), 1);
        std::vector<uint8_t> row(size_t(lock.width), index);
        for (int32_t y = 0; y < lock.height; ++y)
            lock.write_indices(&lock, 0, y, lock.width, row.data());
        rdev.unlock_prim(&lock);
    }
    static sColour PixelColour(int32_t x, int32_t y) {
        sLock_record lock{};
        lock.flags = kLockRead | kLockWholeLevel;
        EXPECT_EQ(rdev.lock_prim(surf_render_target(), &lock), 1);
        uint8_t index = 0;
        lock.read_indices(&lock, x, y, 1, &index);
        rdev.unlock_prim(&lock);
        sColour c = pal_default()->entries[index];
        c.alpha = 255;  // the entry's flag byte
        return c;
    }
};

}  // namespace

// The same levels on a palettised picture: each pixel takes the palette's colour nearest the
// tinted one (the default palette: greys 0, 13, 26 .. 255; a cube of 0, 51 .. 255).
TEST_F(EffectDrawPalettised, TheTintLaysTheNearestPaletteColours) {
    constexpr uint8_t kWhite = 29, kBlack = 10;  // the ends of the grey ramp
    const struct {
        uint8_t picture;
        uint32_t tint;
        uint32_t colour;  // 0xRRGGBB of the pixel's palette entry
    } kCases[] = {
        {kWhite, 0xFF000000u, 0x000000},  // full fade: black
        {kWhite, 0x00000000u, 0xFFFFFF},  // none
        {kWhite, 0x55000000u, 0xAEAEAE},  // a third of the way: 170 grey, nearest 174
        {kBlack, 0xFFA00000u, 0x990000},  // the dark level's red 160, nearest 153
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tint);
        Paint(c.picture);
        effect_set_tint(ColourFromArgb(c.tint));
        gfx_set_render_mode(kRender3D);
        effect_draw_queued();
        gfx_set_render_mode(kRender2D);
        for (const auto& [x, y] : {std::pair{0, 0}, {639, 479}, {320, 200}})
            EXPECT_EQ(PixelColour(x, y), ColourFromArgb(0xFF000000u | c.colour)) << x << "," << y;
    }
}
