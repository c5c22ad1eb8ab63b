// The board driver among the rest of the engine: mode changes and screen-type changes with locks,
// textures and the 2D lock in use, and hostile values through the table's slots.
#include <climits>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/dxvid.h"
#include "tests/Source/Graph/Drivers/GlideFixture.h"

namespace {

// Each lock, target and texture selection a test leaves open is part of what it checks, so the
// order of the steps matters. The calls run through the rdev slots that set-up filled.
class GlideLife : public GlideFixture {};

TEST_F(GlideLife, AModeChangeWithEverythingInUse) {
    ASSERT_EQ(Start(), 1);
    // Texturing has to be among the applied bits first; with it off, selecting a texture leaves
    // gfx_state.driver_texture null and nothing is loaded.
    gfx_note_state_bits(gfx_state.applied_bits | kStateTexture);
    sSurface* texture = surf_create(kSurfTexture, 16, 16, 0, 0, 0, nullptr, nullptr);
    sSurface* plain = surf_create(0, 16, 16, 0, 0, 0, nullptr, nullptr);
    ASSERT_TRUE(texture && plain);
    ASSERT_EQ(rdev.use_texture_prim(texture, 0), 1);
    sLock_record held{};
    held.flags = kLockWrite | kLockWholeLevel;
    // This lock is left open across the mode change. The record lives on the test's stack, and the
    // driver writes to it when it takes the lock back.
    ASSERT_EQ(rdev.lock_prim(plain, &held), 1);
    rdev.set_target_prim(plain);
    // Drawing a point leaves the 2D lock held after the call, here on an offscreen surface, so the
    // mode change has that to unwind as well.
    rdev.point_prim(1, 1, &kRed);
    ASSERT_EQ(glide.lock2d_held, 1);

    sDisplay_mode next{};
    next.type = kScreenGlide;
    next.width = 800;
    next.height = 600;
    // The surfaces' storage is replaced in here, so a pointer into the old pixels must not be used
    // past this call; the test reads driver_data afresh.
    ASSERT_EQ(glide_config(&next), 1);
    EXPECT_TRUE(held.flags & kLockUnlocked) << "the old storage's lock was given back";
    EXPECT_EQ(held.surface, nullptr);
    EXPECT_EQ(glide.lock2d_held, 0);
    EXPECT_NE(plain->driver_data, nullptr) << "storage made again";
    EXPECT_FALSE(texture->flags & kSurfResident);
    EXPECT_EQ(gfx_state.driver_texture, nullptr) << "the engine selects its texture again";
    EXPECT_EQ(surf_render_target(), &glide.screen);
    EXPECT_EQ(glide.screen.width, 800);

    // Selecting the texture again is what loads it into the board's texture memory in the new
    // mode.
    ASSERT_EQ(rdev.use_texture_prim(texture, 0), 1);
    EXPECT_TRUE(texture->flags & kSurfResident);
    rdev.set_target_prim(plain);
    rdev.rect_prim(0, 0, 15, 15, &kRed);
    // The target goes back to the screen before the surfaces are freed, so the driver is not left
    // drawing into a freed one.
    rdev.set_target_prim(&glide.screen);
    surf_free(texture);
    surf_free(plain);
}

// Most of the drawing slots return nothing that is checked here. For them the test passes when no
// call crashes and the guard words behind the surfaces are intact, which the fixture looks at in
// TearDown.
TEST_F(GlideLife, HostileValuesThroughTheSlots) {
    ASSERT_EQ(Start(), 1);
    sSurface* target = surf_create(0, 8, 8, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    // This is 1073741823, so the distance from -kFar to kFar is 2147483646, which still just fits
    // an int32_t. Adding much more to it overflows.
    constexpr int32_t kFar = INT32_MAX / 2;
    const sScreen_point wild[4] = {{-kFar, -kFar}, {kFar, -5}, {kFar, kFar}, {-3, kFar}};
    const sScreen_point few[2] = {{-1, 3}, {20, 3}};
    // Against the 8 x 8 source these start left of it, have a negative width, end at 6 + 4 = 10,
    // are empty, and overflow when x and width are added.
    const sSurf_rect bad_rects[] = {
        {-1, 0, 4, 4}, {0, 0, -4, 4}, {6, 6, 4, 4}, {0, 0, 0, 0}, {INT32_MAX, 0, 2, 2}};
    for (sSurface* on : {target, &glide.screen}) {
        SCOPED_TRACE(on == target ? "offscreen" : "screen");
        rdev.set_target_prim(on);
        rdev.point_prim(-1, 4, &kRed);
        rdev.point_prim(kFar, kFar, &kRed);
        rdev.span_prim(-kFar, kFar, 3, &kRed);
        rdev.span_prim(0, 4, -9, &kRed);
        rdev.pixel_row_prim(-4, 2, 1000, 0xFFFFFFFF, &kRed);
        rdev.line_prim(-kFar, -kFar, kFar, kFar, &kRed);
        rdev.rect_prim(-kFar, -kFar, kFar, kFar, &kRed);
        rdev.rect_prim(kFar, kFar, kFar, kFar, &kRed);
        rdev.poly2d_prim(4, wild, &kRed);
        rdev.poly2d_prim(2, few, &kRed);
        rdev.poly2d_prim(0, wild, &kRed);
        rdev.points_prim(2, few, nullptr);
        rdev.fill_rows_prim(on, 0, -kFar, kFar, &kRed);
        rdev.fill_rows_prim(on, 40, 0, 1, &kRed);
        for (const sSurf_rect& r : bad_rects) {
            // The source rectangle is bad whichever target is used, so all three blits must refuse
            // with 0 on both passes.
            EXPECT_EQ(rdev.blit_prim(target, 0, &r, on, 0, 0, 0, 0), 0);
            EXPECT_EQ(rdev.blit_alpha_prim(target, 0, &r, on, 0, 0, 0, 128), 0);
            EXPECT_EQ(rdev.blit_stretch_prim(target, 0, &r, on, 0, &r), 0);
        }
    }
    rdev.set_target_prim(&glide.screen);
    sLock_record lock{};
    lock.flags = kLockRead;
    lock.level = -1;
    EXPECT_EQ(rdev.lock_prim(target, &lock), 0);
    lock.level = 99;
    // The whole-level flag makes the region irrelevant, so this second refusal can come from the
    // level alone.
    lock.flags |= kLockWholeLevel;
    EXPECT_EQ(rdev.lock_prim(target, &lock), 0);

    // 3D: counts out of range, vertices far off or behind, no vertices at all.
    sProjected_vertex v[3]{};
    v[0] = {-kFar, -kFar, 1000, 0, 0, kRed, {}, 0};
    v[1] = {kFar, 0, INT32_MAX, INT32_MAX, INT32_MIN, kRed, {}, 0};
    v[2] = {0, kFar, 1, -1, -1, kRed, {}, 0};
    rdev.poly3d_prim(3, v);
    rdev.poly3d_prim(0, v);
    rdev.poly3d_prim(-7, v);
    rdev.poly3d_prim(3, nullptr);
    rdev.points3d_prim(-2, v);
    rdev.points3d_prim(3, v);
    rdev.line3d_prim(&v[0], &v[1]);
    rdev.line3d_prim(nullptr, &v[1]);
    rdev.view_volume_prim(0, 0, 0, 0, 0, -5);
    // The polygon is drawn again because the degenerate view volume set just before has its effect
    // on later drawing.
    rdev.poly3d_prim(3, v);
    // The result 1 does not tell the caller that the surface was selected.
    EXPECT_EQ(rdev.use_texture_prim(target, 0), 1) << "a plain surface is refused as a texture";
    surf_free(target);
}

// The graphics core changes the screen type at run time: the other driver goes down, the board
// comes up, and back.
class GlideScreenTypes : public GlideFixture {
  protected:
    // The base set-up has to run first, since it resets the tables the two drivers are then
    // registered in. What the register calls return is kept so that TearDown can put it back.
    void SetUp() override {
        GlideFixture::SetUp();
        surf_free_all();  // gfx_setup makes its own lists
        pal_tidyup();
        dxvid_reset_for_tests();
        dxdisp_reset_for_tests();
        mDx = dxvid_register();
        mGlide = glide_register();
    }
    // The core is shut down while both drivers are still registered, because it calls the active
    // one. The palette and surface modules are then set up again, since the base TearDown frees
    // surfaces and tidies the palette itself.
    void TearDown() override {
        gfx_tidyup();
        gfx_register_screen_driver(kScreenDirect3D, mDx);
        gfx_register_screen_driver(kScreenGlide, mGlide);
        dxdisp_reset_for_tests();
        dxvid_reset_for_tests();
        pal_setup();
        surf_setup();
        GlideFixture::TearDown();
    }
    static sDisplay_mode Mode(int32_t type) {
        sDisplay_mode m{};
        m.type = type;
        m.width = 640;
        m.height = 480;
        m.bits = 16;
        m.flags = type == kScreenDirect3D ? kDxModeHardware : 0;
        return m;
    }
    const sScreen_driver* mDx = nullptr;
    const sScreen_driver* mGlide = nullptr;
};

// The surface is made under the first driver and outlives the change, so the board has to give it
// storage of its own on coming up.
TEST_F(GlideScreenTypes, FromTheOtherDriverToTheBoardAndBack) {
    sDisplay_mode mode = Mode(kScreenDirect3D);
    ASSERT_EQ(gfx_setup(&mode), 1);
    sSurface* kept = surf_create(0, 8, 8, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(kept, nullptr);

    sDisplay_mode board = Mode(kScreenGlide);
    ASSERT_EQ(gfx_set_mode(&board), 1);
    EXPECT_EQ(gfx_state.type, kScreenGlide);
    EXPECT_EQ(glide.up, 1);
    EXPECT_EQ(glide_buffer_width(), 640);
    EXPECT_NE(kept->driver_data, nullptr);
    rdev.clear_prim(kClearColour, &kRed);
    rdev.rect_prim(1, 1, 2, 2, &kRed);
    gfx_flip();

    // The record is filled afresh, because a mode call takes it by pointer and may have rewritten
    // it.
    mode = Mode(kScreenDirect3D);
    ASSERT_EQ(gfx_set_mode(&mode), 1);
    EXPECT_EQ(gfx_state.type, kScreenDirect3D);
    EXPECT_EQ(glide.up, 0);
    EXPECT_EQ(glide_buffer_width(), 0) << "the board's window closed";
    // This flip has to go through the other driver's slot, as the board has no buffers any more.
    gfx_flip();
}

}  // namespace
