// The effects' tint and sprites through the Direct3D driver into its render target: exact
// pixels of the tint levels over a known picture, sprites held by the depth of the scene,
// translucent sprites laid far to near whatever order they came in, and sprites cut at the
// viewport's edges.
#include <array>
#include <cmath>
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
        ASSERT_EQ(StartMode(640, 480, 16, kDxModeHardware | kModeDepthWanted | kModeDepth16), 1);
        // A mode with a depth buffer, which the view's elements and the sprites test against.
        gfx_set_state_mask(gfx_state.allowed_mask | kStateDepthTest);
        ASSERT_NE(gfx_state.effective_mask & kStateDepthTest, 0u);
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
    // The same over a scene of one opaque wall filling the screen's columns x0..x1, depthM
    // metres ahead, drawn with the depth test as the view draws its elements.
    static void DrawOverWall(uint32_t argb, int32_t x0, int32_t x1, int32_t depthM,
                             uint32_t wallArgb) {
        const sColour clear = ColourFromArgb(argb);
        rdev.clear_prim(kClearColour | kClearDepth, &clear);
        gfx_set_render_mode(kRender3D);
        {
            const cElementClipScope atShift(4);
            rdev.use_texture_prim(nullptr, 0);
            gfx_apply_depth_flags(kStateDepthTest);
            const int32_t z = (depthM * 1024) >> 4;
            const sColour wall = ColourFromArgb(wallArgb);
            sProjected_vertex v[4] = {};
            const int32_t corners[4][2] = {
                {x0 * 4, 0}, {(x1 + 1) * 4, 0}, {(x1 + 1) * 4, 480 * 4}, {x0 * 4, 480 * 4}};
            for (int i = 0; i < 4; ++i) {
                v[i].x = corners[i][0];
                v[i].y = corners[i][1];
                v[i].z = z;
                v[i].colour = wall;
                v[i].specular = sColour{255, 255, 255, 255};
                v[i].flags = 0x18;
            }
            rdev.poly3d_prim(4, v);
        }
        effect_draw_queued();
        gfx_set_render_mode(kRender2D);
    }
    // A sprite whose centre lands on screen pixel (x, y), depthM metres ahead, radiusM wide.
    static sEffectSprite SpriteAt(int32_t x, int32_t y, int32_t depthM, double radiusM,
                                  uint32_t argb, uint8_t shape = kSpriteSquare) {
        // The focal length is zoom 2 x 1024.8 quarter pixels: 512.4 pixels.
        const double f = 2.0 * 1024.8 / 4.0;
        const double z = depthM * 1024.0;
        // World y is up, screen y down.
        return {{int32_t(std::lround((x - 320) * z / f)), int32_t(std::lround((240 - y) * z / f)),
                 int32_t(z)},
                int32_t(radiusM * 1024),
                ColourFromArgb(argb),
                shape};
    }
    // The 8-bit red, green and blue of a 565 pixel.
    static std::array<int, 3> Rgb(uint16_t pixel) {
        return {(pixel >> 11) * 255 / 31, ((pixel >> 5) & 63) * 255 / 63, (pixel & 31) * 255 / 31};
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

// The scene's depth holds a sprite back where the scene is nearer, and only there.
TEST_F(EffectDraw, SpritesAreHiddenByNearerSceneAndDrawnOverFartherScene) {
    const sEffectSprite green = SpriteAt(320, 240, 100, 20.0, 0xFF00FF00u);
    const struct {
        int32_t wallDepthM;
        uint16_t leftOfCentre;  // the wall covers x 0..319
    } kCases[] = {{50, 0xF800}, {200, 0x07E0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.wallDepthM);
        effect_queue_sprites(&green, 1);
        DrawOverWall(0xFF000000u, 0, 319, c.wallDepthM, 0xFFFF0000u);
        EXPECT_EQ(Pixel(310, 240), c.leftOfCentre);
        EXPECT_EQ(Pixel(330, 240), 0x07E0);  // no wall there: the sprite
        EXPECT_EQ(Pixel(10, 240), 0xF800);   // the wall beyond the sprite's reach
    }
}

// Two translucent sprites over one another blend far to near, in whichever order they were
// queued: the nearer one's colour lies over the farther one's.
TEST_F(EffectDraw, TranslucentSpritesBlendFarToNear) {
    const sEffectSprite nearRed = SpriteAt(320, 240, 50, 4.0, 0x80FF0000u, kSpriteRound);
    const sEffectSprite farBlue = SpriteAt(320, 240, 100, 20.0, 0x800000FFu, kSpriteRound);
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near queued first" : "far queued first");
        effect_queue_sprites(nearFirst ? &nearRed : &farBlue, 1);
        effect_queue_sprites(nearFirst ? &farBlue : &nearRed, 1);
        DrawOver(0xFF000000u);
        // Blue half over black, then red half over that: red about 128, blue about 64.
        const std::array<int, 3> rgb = Rgb(Pixel(320, 240));
        EXPECT_NEAR(rgb[0], 128, 12);
        EXPECT_EQ(rgb[1], 0);
        EXPECT_NEAR(rgb[2], 64, 12);
        // Beyond the near sprite only the far one: blue about 128.
        const std::array<int, 3> far = Rgb(Pixel(320 + 80, 240));
        EXPECT_EQ(far[0], 0);
        EXPECT_NEAR(far[2], 128, 12);
    }
}

// Sprites reaching past the viewport's edges, across a corner, or wider than the whole
// viewport are cut at its edges: every pixel inside is drawn, none outside.
TEST_F(EffectDraw, SpritesAreCutAtTheViewportsEdges) {
    gfx_set_clip(100, 539, 100, 379);
    const struct {
        const char* name;
        sEffectSprite sprite;
        std::vector<std::pair<int32_t, int32_t>> inside, outside;
    } kCases[] = {
        {"left edge",
         SpriteAt(100, 240, 100, 10.0, 0xFF00FF00u),
         {{100, 240}, {140, 240}, {100, 200}},
         {{99, 240}, {60, 240}}},
        {"right edge",
         SpriteAt(539, 240, 100, 10.0, 0xFF00FF00u, kSpriteRound),
         {{539, 240}, {500, 240}},
         {{540, 240}, {580, 240}}},
        {"top left corner",
         SpriteAt(100, 100, 100, 10.0, 0xFF00FF00u),
         {{100, 100}, {130, 130}},
         {{99, 100}, {100, 99}, {99, 99}, {130, 70}, {70, 130}}},
        {"bottom right corner",
         SpriteAt(539, 379, 100, 10.0, 0xFF00FF00u, kSpriteRound),
         {{539, 379}, {520, 370}},
         {{540, 379}, {539, 380}, {560, 400}}},
        {"wider than the viewport",
         SpriteAt(320, 240, 10, 200.0, 0xFF00FF00u),
         {{100, 100}, {539, 100}, {100, 379}, {539, 379}, {320, 240}},
         {{99, 240}, {540, 240}, {320, 99}, {320, 380}, {0, 0}, {639, 479}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        effect_queue_sprites(&c.sprite, 1);
        gfx_set_clip(0, 639, 0, 479);
        const sColour clear = ColourFromArgb(0xFF000000u);
        rdev.clear_prim(kClearColour | kClearDepth, &clear);
        gfx_set_clip(100, 539, 100, 379);
        gfx_set_render_mode(kRender3D);
        effect_draw_queued();
        gfx_set_render_mode(kRender2D);
        for (const auto& [x, y] : c.inside) EXPECT_EQ(Pixel(x, y), 0x07E0) << x << "," << y;
        for (const auto& [x, y] : c.outside) EXPECT_EQ(Pixel(x, y), 0x0000) << x << "," << y;
    }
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
