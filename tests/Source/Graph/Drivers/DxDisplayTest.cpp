// The driver's life on the platform layer: set-up and tidy-up, the buffer arrangements, frame
// presentation, mode changes and the rebuild after failures.
#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/rdev.h"
#include "tests/Source/Graph/Drivers/DriverFixture.h"

namespace {

// Most tests bring the driver up through Setup, act through the rdev entries, then read dxdisp,
// dxvid and the platform layer's call counts by name. Set-up makes calls of the same names, so a
// count is usually taken just before the step and compared afterwards. Failures are planted by
// call name with d3d_fail before the step that should meet them. Setup has to come before the rdev
// calls, because tidy-up puts the null driver's entries back.
class DxDisplay : public DisplayDriverFixture {
  protected:
    // The default machine has a hardware device only, which must be asked for.
    static int32_t Setup(int32_t width, int32_t height, uint32_t flags,
                         uint32_t device = kDxModeHardware) {
        // Device flags are joined to the mode flags, so passing 0 as the device leaves the
        // hardware request out, as the software profile needs.
        return StartMode(width, height, 16, flags | device);
    }
};

// Three rounds on one window show that a tidy-up leaves nothing that hinders the next set-up. The
// window rectangle is read once, before the first round, so a small drift in each round would add
// up and show.
TEST_F(DxDisplay, WindowedSetUpAndTidyUpRepeat) {
    sWin_rect before{};
    ASSERT_TRUE(win_get_window_rect(window_handle(), &before));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Setup(640, 480, 0), 1);
        EXPECT_EQ(dxdisp.arrangement, kDxWindowCopy);
        // Mode matching asks a hardware device for a video-memory target.
        EXPECT_EQ(dxdisp.screen_record.video_memory, 1);
        // The engine's screen record must lead to the surface the device renders to, or 2D and 3D
        // drawing would land in different buffers.
        EXPECT_EQ(*dxdisp.screen_record.level0, dxdisp.target);
        EXPECT_EQ(surf_render_target(), &dxdisp.screen);
        EXPECT_EQ(dxdisp.background, 0xFF000000u);
        ASSERT_NE(dxdisp.device, nullptr);

        // The client area must be 640 by 480; the outer rectangle may be larger by the window's
        // frame.
        sWin_rect client{};
        ASSERT_TRUE(win_get_client_rect(window_handle(), &client));
        EXPECT_EQ(client.right - client.left, 640);
        EXPECT_EQ(client.bottom - client.top, 480);

        // In a window a frame is shown by exactly one blit. Taking the count first keeps any blits
        // of the set-up out of the sum.
        const uint32_t blits = d3d_call_count("Blt");
        EXPECT_EQ(rdev.flip_prim(), 1);
        EXPECT_EQ(d3d_call_count("Blt"), blits + 1);

        dxvid_tidyup();
        EXPECT_EQ(dxdisp.set_up, 0);
        EXPECT_EQ(dxvid.ddraw, nullptr);
        EXPECT_EQ(dxdisp.device, nullptr);
        EXPECT_EQ(dxdisp.primary, nullptr);
        EXPECT_EQ(dxdisp.cooperative_level, 0u);
        // The entry must be the null driver's again, or a later flip would run on surfaces that
        // are gone.
        EXPECT_EQ(rdev.flip_prim, kNullDriver.flip_prim);
        sWin_rect after{};
        ASSERT_TRUE(win_get_window_rect(window_handle(), &after));
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    }
}

TEST_F(DxDisplay, AMovedWindowIsDrawnWhereItIsNow) {
    ASSERT_EQ(Setup(640, 480, 0), 1);
    ASSERT_EQ(dxdisp.arrangement, kDxWindowCopy);
    sWin_rect outer{};
    ASSERT_TRUE(win_get_window_rect(window_handle(), &outer));
    const sWin_rect before = dxdisp_client_rect();
    // SWP_NOSIZE makes the two zeros ignored as a size, and SWP_NOZORDER does the same for
    // WIN_Z_TOP, so this is a pure move by 100 and 60.
    win_set_window_pos(window_handle(), WIN_Z_TOP, outer.left + 100, outer.top + 60, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The second rectangle must follow the move with no new set-up in between: a position kept
    // from set-up would put the frame at the old place.
    const sWin_rect now = dxdisp_client_rect();
    EXPECT_EQ(now.left, before.left + 100);
    EXPECT_EQ(now.top, before.top + 60);
    EXPECT_EQ(now.right - now.left, 640);
    EXPECT_EQ(now.bottom - now.top, 480);
    EXPECT_EQ(rdev.flip_prim(), 1);
    dxvid_tidyup();
}

TEST_F(DxDisplay, SystemMemoryTargetIsCopiedThenFlipped) {
    ASSERT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_SOFTWARE)));
    ASSERT_EQ(Setup(640, 480, kModeFullScreen | kDxModeSystemTarget, 0), 1);
    ASSERT_EQ(dxdisp.arrangement, kDxSystemFlip);
    ASSERT_NE(dxdisp.third, nullptr);
    // One frame here costs one blit, out of the system-memory target, and one flip to show the
    // result. The single flip leaves parity at 1.
    const uint32_t blits = d3d_call_count("Blt");
    const uint32_t flips = d3d_call_count("Flip");
    rdev.flip_prim();
    EXPECT_EQ(d3d_call_count("Blt"), blits + 1);
    EXPECT_EQ(d3d_call_count("Flip"), flips + 1);
    EXPECT_EQ(dxdisp.parity, 1);

    // After an odd number of flips the GDI surface is brought forward, GDI flag or not.
    rdev.activate_prim(1);
    EXPECT_EQ(d3d_call_count("FlipToGDISurface"), 1u);
    EXPECT_EQ(dxdisp.parity, 0);
    // Parity is 0 by now, so activating again has nothing to bring forward and the total stays at
    // 1.
    rdev.activate_prim(1);
    EXPECT_EQ(d3d_call_count("FlipToGDISurface"), 1u);
}

TEST_F(DxDisplay, FrontBufferDrawingWaitsInsteadOfFlipping) {
    ASSERT_EQ(Setup(640, 480, kModeFullScreen), 1);
    ASSERT_EQ(dxdisp.arrangement, kDxPageFlip);
    IDirectDrawSurface* back = dxdisp.target;
    IDirectDrawSurface* front = dxdisp.primary;
    EXPECT_EQ(rdev.draw_buffer_prim(1), 1);
    EXPECT_EQ(*dxdisp.screen_record.level0, front);
    // With the front buffer as the target there is nothing to exchange, so the frame call keeps
    // its pace by waiting for one vertical blank.
    const uint32_t flips = d3d_call_count("Flip");
    const uint32_t waits = d3d_call_count("WaitForVerticalBlank");
    rdev.flip_prim();
    EXPECT_EQ(d3d_call_count("Flip"), flips);
    EXPECT_EQ(d3d_call_count("WaitForVerticalBlank"), waits + 1);
    // Going back to buffer 0 must give the same back surface as before, not a new one.
    EXPECT_EQ(rdev.draw_buffer_prim(0), 1);
    EXPECT_EQ(dxdisp.target, back);
    EXPECT_EQ(dxdisp.screen_record.video_memory, 1);  // a flip chain lies in video memory
}

TEST_F(DxDisplay, ModeChangesTakeDownOnlyWhatChanged) {
    ASSERT_EQ(Setup(640, 480, 0), 1);
    sDisplay_mode same{};
    gfx_get_mode(&same);
    const uint32_t surfaces = d3d_call_count("CreateSurface");
    const uint32_t drivers = d3d_call_count("DirectDrawCreate");
    // Asking for the mode already in force must succeed without making a single surface.
    EXPECT_EQ(dxvid_config(&same), 1);
    EXPECT_EQ(d3d_call_count("CreateSurface"), surfaces);

    sDisplay_mode larger = same;
    larger.width = 800;
    larger.height = 600;
    EXPECT_EQ(dxvid_config(&larger), 1);
    // The mask must hold exactly these two bits. The size change makes new surfaces, yet the
    // DirectDraw object stays, as the unchanged DirectDrawCreate count shows.
    EXPECT_EQ(dxdisp.restart_mask, kDxRestartPalettes | kDxRestartVideoTextures);
    EXPECT_EQ(gfx_state.width, 800);
    EXPECT_EQ(dxdisp.screen.width, 800);
    EXPECT_GT(d3d_call_count("CreateSurface"), surfaces);
    EXPECT_EQ(d3d_call_count("DirectDrawCreate"), drivers);
}

TEST_F(DxDisplay, FailedModeChangeSetsTheOldModeUpAgain) {
    ASSERT_EQ(Setup(640, 480, 0), 1);
    sDisplay_mode larger{};
    gfx_get_mode(&larger);
    larger.width = 800;
    larger.height = 600;
    d3d_fail("CreateDevice", E_FAIL);
    // The result is 1 although 800 by 600 could not be made, because the old mode came up again. A
    // caller learns which mode it got from gfx_state, not from the result.
    EXPECT_EQ(dxvid_config(&larger), 1);
    EXPECT_EQ(dxdisp.set_up, 1);
    EXPECT_EQ(gfx_state.width, 640);
    EXPECT_EQ(dxdisp.screen.width, 640);
}

TEST_F(DxDisplay, DepthBufferIsAttachedToTheTarget) {
    ASSERT_EQ(Setup(640, 480, kModeDepthWanted | kModeDepth16), 1);
    ASSERT_NE(dxdisp.depth, nullptr);
    DDSCAPS caps{DDSCAPS_ZBUFFER};
    IDirectDrawSurface* attached = nullptr;
    ASSERT_EQ(dxdisp.target->GetAttachedSurface(&caps, &attached), DD_OK);
    EXPECT_EQ(attached, dxdisp.depth);
    // GetAttachedSurface adds a reference to the surface it returns, so it is given back here.
    attached->Release();
    dxvid_tidyup();
    // The only width the driver offers cannot be made: the set-up fails whole.
    d3d_fail("CreateSurface", DDERR_OUTOFVIDEOMEMORY, 2, -1);
    EXPECT_EQ(Setup(640, 480, kModeDepthWanted | kModeDepth16), 0);
    EXPECT_EQ(dxdisp.target, nullptr);
}

TEST_F(DxDisplay, FailuresReleaseEverything) {
    // Each name stops the set-up at a different point, so a different part is already built and
    // has to be released.
    for (const char* call : {"CreateDevice", "CreateViewport", "SetCooperativeLevel",
                             "IDirectDraw2::CreateSurface", "DirectDrawCreate"}) {
        SCOPED_TRACE(call);
        d3d_fail(call, E_FAIL, 0, -1);
        EXPECT_EQ(Setup(640, 480, 0), 0);
        EXPECT_EQ(dxdisp.set_up, 0);
        EXPECT_EQ(dxvid.ddraw, nullptr);
        EXPECT_EQ(dxvid.d3d, nullptr);
        EXPECT_EQ(dxdisp.clipper, nullptr);
        EXPECT_EQ(dxdisp.primary, nullptr);
        EXPECT_EQ(dxdisp.target, nullptr);
        EXPECT_EQ(dxdisp.device, nullptr);
        EXPECT_EQ(dxdisp.viewport, nullptr);
        EXPECT_EQ(dxdisp.material, nullptr);
        // The planted failure must go before the next line, which shows that the same set-up works
        // after a failed one.
        d3d_fail_clear();
        ASSERT_EQ(Setup(640, 480, 0), 1);
        dxvid_tidyup();
    }
}

TEST_F(DxDisplay, LostSurfacesAreRestored) {
    ASSERT_EQ(Setup(640, 480, kModeFullScreen), 1);
    d3d_lose_surfaces();
    EXPECT_EQ(rdev.restore_prim(), 1);
    EXPECT_GE(d3d_call_count("Restore"), 1u);
    EXPECT_EQ(dxdisp.primary->IsLost(), DD_OK);
    d3d_lose_surfaces();
    // When a surface cannot be restored the entry must answer 0, so the caller knows that the
    // surfaces are still unusable.
    d3d_fail("Restore", DDERR_SURFACELOST);
    EXPECT_EQ(rdev.restore_prim(), 0);
}

TEST_F(DxDisplay, RegisteredAsScreenTypeFive) {
    const sScreen_driver* previous = dxvid_register();
    // Registering returns the entry it replaces. Putting the previous driver back therefore hands
    // over this driver's entry for checking and leaves the table as it was.
    const sScreen_driver* mine = gfx_register_screen_driver(kScreenDirect3D, previous);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->setup, dxvid_setup);
    EXPECT_EQ(mine->probe, screen_enumerate);
    EXPECT_EQ(mine->free_devices, screen_free_d3d_devices);
    // Without the flag the device keeps textures where it likes: no memory to report.
    EXPECT_EQ(rdev.texture_memory_prim(), 0);
}

TEST_F(DxDisplay, PaletteRebuildMakesNewBuffersAndDevice) {
    ASSERT_EQ(Setup(640, 480, 0), 1);
    const uint32_t devices = d3d_call_count("CreateDevice");
    dxvid_palette_rebuild();
    EXPECT_EQ(d3d_call_count("CreateDevice"), devices + 1);
    EXPECT_EQ(dxdisp.arrangement, kDxWindowCopy);
    // The record must follow to the newly made target; a pointer kept from before the rebuild
    // would name a released surface.
    EXPECT_EQ(*dxdisp.screen_record.level0, dxdisp.target);
    EXPECT_EQ(rdev.flip_prim(), 1);
}

TEST_F(DxDisplay, RampSizeKeepsItsBounds) {
    const struct {
        int32_t asked;
        int32_t kept;
    } kCases[] = {{1, 8}, {2, 2}, {32, 32}, {33, 32}, {-5, 32}};
    // The cases share one ramp_size and run in order: 33 and -5 are asked while it is 32, and it
    // must still be 32 afterwards.
    for (const auto& c : kCases) {
        dxvid_set_ramp_size(c.asked);
        EXPECT_EQ(dxdisp.ramp_size, c.kept) << c.asked;
    }
}

}  // namespace
