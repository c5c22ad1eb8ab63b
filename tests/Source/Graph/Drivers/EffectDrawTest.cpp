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
