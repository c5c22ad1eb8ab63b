// The board driver's entry, mode matching, set-up and tidy-up, mode changes, activation and
// frame presentation, on the board layer.
#include <algorithm>
#include <cstring>

#include "Platform/Raster.h"
#include "tests/Source/Graph/Drivers/GlideFixture.h"

namespace {

// Start is left to each test, since some need to look at the board before set-up or choose a
// profile for it first.
class GlideSetup : public GlideFixture {};

TEST_F(GlideSetup, ProbeEntersTheBoardWithItsTwelveModesOnlyWhenThereIsOne) {
    sGlide_profile none;
    none.boards = 0;
    glide_set_profile(none);
    glide_probe();
    EXPECT_EQ(glide_device(), nullptr);
    // Start probes by itself when there is no device, so this also shows that a second probe finds
    // none.
    EXPECT_EQ(Start(), 0);

    glide_set_profile({});
    // Changing the profile does not create a device; the board is looked for when the probe runs.
    glide_probe();
    sScreen_device* board = glide_device();
    ASSERT_NE(board, nullptr);
    EXPECT_STREQ(board->name, "3Dfx Native Driver.");
    EXPECT_EQ(board->caps, 0x78AD626u);
    EXPECT_EQ(board->state_mask, 0xCEFFDu);
    // These are the bytes ModeMatching puts in a mode's device data to ask for this board.
    for (uint8_t byte : board->identity) EXPECT_EQ(byte, 0xFF);
    int modes = 0;
    // The mode list is circular and its head holds no mode, so the walk ends on coming back to the
    // head.
    for (sList_node* n = board->modes->next; n != board->modes; n = n->next) ++modes;
    EXPECT_EQ(modes, 12);
    glide_free_devices();
    EXPECT_EQ(glide_device(), nullptr);
    glide_free_devices();  // nothing left to free
}

TEST_F(GlideSetup, ModeMatching) {
    glide_probe();
    struct {
        const char* why;
        int32_t width, height, desktopBits;
        uint32_t flags;
        int32_t wantWidth, wantHeight;
        uint32_t wantFlags;
        // The expected mask is the host's ANDed with the board's 0xCEFFD. That leaves 0x6CF1 as it
        // is, and 0x36CF1 also comes out as 0x6CF1, because the board's mask has neither bit of
        // 0x30000.
        int32_t wantStateMask, wantLevel;
    } cases[] = {
        {"no size: 640 x 480", 0, 0, 16, 0, 640, 480, 0x88, 0x6CF1, 2},
        {"a 32-bit desktop forces full screen", 640, 480, 32, 0, 640, 480, 0x8A, 0x6CF1 & 0xCEFFD,
         2},
        {"a depth buffer widens the state mask", 800, 600, 16, 0x30000, 800, 600, 0x30088,
         0x36CF1 & 0xCEFFD, 2},
        {"the board's own flags change nothing the caller sees", 1024, 768, 16, 0x88, 1024, 768,
         0x88, 0x6CF1 & 0xCEFFD, 1},
        {"the board's identity matches; the device-data flag then goes", 856, 480, 16, 0x89, 856,
         480, 0x88, 0x6CF1 & 0xCEFFD, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The desktop's depth is set for each row, so the 32 bits of the second do not carry over
        // into the later ones.
        screen_desktop()->bits = c.desktopBits;
        sDisplay_mode m{};
        m.type = kScreenGlide;
        m.width = c.width;
        m.height = c.height;
        m.flags = c.flags;
        // With the device-data flag set, the match goes by these bytes, so they must equal the
        // board's identity.
        if (c.flags & kModeDeviceData) std::memset(m.device_data, 0xFF, sizeof m.device_data);
        ASSERT_EQ(glide_match_mode(&m), 1);
        EXPECT_EQ(m.width, c.wantWidth);
        EXPECT_EQ(m.height, c.wantHeight);
        EXPECT_EQ(m.bits, 16);
        EXPECT_EQ(m.flags, c.wantFlags);
        EXPECT_EQ(m.state_mask, c.wantStateMask);
        EXPECT_EQ(m.mag_filter, kFilterLinear);
        EXPECT_EQ(m.min_filter, kFilterLinear);
        EXPECT_EQ(gfx_state.mode_change_level, c.wantLevel);
        EXPECT_EQ(screen_current(), glide_device());
    }
}

TEST_F(GlideSetup, SetUpOpensTheWindowForTheModeAndSendsTheWholeState) {
    const struct {
        int32_t width, height;
        uint32_t flags;
        // The first number is the board's resolution code, the last the count of auxiliary
        // buffers. A depth buffer is opened for 0x30000; 0x10000 alone opens none, and the depth
        // bits then drop out of the capability mask.
        std::string open;
        uint32_t depthBits;
    } cases[] = {
        {640, 480, 0x30000, "grSstWinOpen(7, 0, 0, 0, 2, 1)", kStateDepthBits},
        {856, 480, 0x30000, "grSstWinOpen(10, 0, 0, 0, 2, 1)", kStateDepthBits},
        {1024, 768, 0x10000, "grSstWinOpen(12, 0, 0, 0, 2, 0)", 0},
        {320, 200, 0, "grSstWinOpen(0, 0, 0, 0, 2, 0)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        glide_clear_calls();
        ASSERT_EQ(Start(c.width, c.height, c.flags), 1);
        const std::vector<std::string> calls = Calls();
        EXPECT_TRUE(Called(calls, c.open));
        EXPECT_EQ(gfx_state.capability_mask & kStateDepthBits, c.depthBits);
        EXPECT_EQ(gfx_state.width, c.width);
        EXPECT_EQ(glide_buffer_width(), c.width);
        EXPECT_EQ(surf_render_target(), &glide.screen);
        EXPECT_EQ(glide.screen.width, c.width);
        // The buffer a flip reports depends on how many came before, so the test asks just that
        // two in a row differ.
        const int32_t parity = rdev.flip_prim();
        EXPECT_EQ(rdev.flip_prim(), 1 - parity);
        // Closing the window here makes the next row open a new one from nothing.
        glide_tidyup();
        EXPECT_EQ(glide_buffer_width(), 0) << "window closed";
    }
    // The state after the window: depth, colour mask, combine sets, fog and filters, in order.
    glide_clear_calls();
    ASSERT_EQ(Start(640, 480, 0x30000), 1);
    std::vector<std::string> calls = Calls();
    auto open = std::find(calls.begin(), calls.end(), "grSstWinOpen(7, 0, 0, 0, 2, 1)");
    ASSERT_NE(open, calls.end());
    // What comes before the window opens is left out of the comparison. The texture memory reset
    // is taken out too, so the test does not depend on where it falls.
    std::vector<std::string> after(open + 1, calls.end());
    after.erase(std::remove(after.begin(), after.end(), "guTexMemReset()"), after.end());
    const std::vector<std::string> expected = {
        "grDepthBufferMode(1)",
        "grDepthMask(1)",
        "grDepthBufferFunction(6)",
        "grColorMask(1, 0)",
        "grTexCombine(0, 1, 0, 1, 0, 0, 0)",
        "grColorCombine(1, 8, 0, 2, 0)",
        "grAlphaCombine(0, 0, 1, 2, 0)",
        "grAlphaBlendFunction(4, 0, 4, 0)",
        "grFogMode(0)",
        "grFogColorValue(0xFFFFFFFF)",
        "grTexFilterMode(0, 1, 1)",
    };
    EXPECT_EQ(after, expected);
    // The earlier set-ups in this test already initialised the library, and tidying up does not
    // undo that.
    EXPECT_EQ(CountOf(calls, "grGlideInit"), 0) << "once a run only";
}

TEST_F(GlideSetup, AFailedModeChangeComesBackToThePreviousMode) {
    ASSERT_EQ(Start(800, 600, 0), 1);
    sGlide_profile refusing;
    refusing.refuseResolution = 12;  // 1024 x 768
    glide_set_profile(refusing);
    sDisplay_mode big{};
    big.type = kScreenGlide;
    big.width = 1024;
    big.height = 768;
    // The call returns 1 although the wanted mode was refused, because a window did open again. A
    // caller has to read the size or mode_change_level to learn which mode it got: 0 here, 2 after
    // the change that succeeds below.
    EXPECT_EQ(glide_config(&big), 1);
    EXPECT_EQ(gfx_state.width, 800);
    EXPECT_EQ(glide_buffer_width(), 800);
    EXPECT_EQ(gfx_state.mode_change_level, 0);
    EXPECT_EQ(glide.up, 1);

    glide_set_profile({});
    big = sDisplay_mode{};  // the failed change rewrote the record it was given
    big.type = kScreenGlide;
    big.width = 1024;
    big.height = 768;
    EXPECT_EQ(glide_config(&big), 1);
    EXPECT_EQ(gfx_state.width, 1024);
    EXPECT_EQ(gfx_state.mode_change_level, 2);

    sGlide_profile failing;
    failing.failWinOpen = true;
    glide_set_profile(failing);
    // With every window refused, the way back to the previous mode fails as well, and that is when
    // the result is 0.
    EXPECT_EQ(glide_config(&big), 0) << "no window at all";
    EXPECT_EQ(glide.up, 0);
    // The slots must point at the null driver again, so that an engine that goes on calling them
    // does not reach a driver that is down.
    EXPECT_EQ(rdev.flip_prim, kNullDriver.flip_prim) << "nothing of the driver left";
}

TEST_F(GlideSetup, ClearsAndFlips) {
    ASSERT_EQ(Start(), 1);
    // The colour's fields run blue, green, red, alpha, so the third value makes this red.
    const sColour red{0, 0, 255, 255};
    glide_clear_calls();
    // The board's clear call covers colour and depth together. To clear depth alone, the driver
    // turns colour writes off around it and on again after; the red it passes is then not written,
    // as the pixel below shows.
    rdev.clear_prim(kClearDepth, &red);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"grColorMask(0, 0)", "grBufferClear(0xFFFF0000, 0, 0)",
                                        "grColorMask(1, 0)"}))
        << "depth only: the colour is masked and comes back";
    EXPECT_NE(Drawn(3, 3), raster_pack_565(0xFF0000));
    rdev.clear_prim(kClearColour | kClearDepth, &red);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grBufferClear(0xFFFF0000, 0, 0)"}));
    EXPECT_EQ(Drawn(3, 3), raster_pack_565(0xFF0000));

    // After a swap the driver selects the render buffer again, and the result alternates between 1
    // and 0.
    EXPECT_EQ(rdev.flip_prim(), 1);
    EXPECT_EQ(rdev.flip_prim(), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grBufferSwap(1)", "grRenderBuffer(1)",
                                                 "grBufferSwap(1)", "grRenderBuffer(1)"}));
    EXPECT_EQ(rdev.draw_buffer_prim(1), 1);
    const sColour green{0, 255, 0, 255};
    rdev.rect_prim(0, 0, 9, 9, &green);
    // The 0 is the value of the last flip, unchanged, since no swap took place.
    EXPECT_EQ(rdev.flip_prim(), 0) << "drawing to the front buffer swaps nothing";
    EXPECT_EQ(CountOf(Calls(), "grBufferSwap"), 0);
    // What is drawn straight into the front buffer is shown all the same.
    sWin_image shown{};
    ASSERT_TRUE(win_presented_image(window_handle(), &shown));
    // The mask drops the low four bits of each channel, which 565 storage does not keep exactly; a
    // green of 252 or 255 gives 0xF0 either way.
    EXPECT_EQ(win_image_pixel_rgb(&shown, 5, 5) & 0x00F0F0F0, 0x0000F000u);
}

TEST_F(GlideSetup, TidyUpTwiceAndSetUpAgainRebuildSurfaces) {
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(win_get_fullscreen(), window_handle()) << "the board's picture fills the display";
    sSurface* surface = surf_create(0, 16, 8, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(surface, nullptr);
    EXPECT_NE(surface->driver_data, nullptr);
    glide_tidyup();
    EXPECT_EQ(win_get_fullscreen(), nullptr);
    // Tidying up takes the pixel storage away but leaves the surface itself valid, so the next
    // set-up can give it new storage.
    EXPECT_EQ(surface->driver_data, nullptr);
    EXPECT_EQ(surf_render_target(), nullptr);
    // The second call finds nothing set up and must leave it so.
    glide_tidyup();
    EXPECT_EQ(glide.up, 0);
    ASSERT_EQ(Start(), 1);
    EXPECT_NE(surface->driver_data, nullptr) << "rebuilt by set-up";
    surf_free(surface);
}

TEST_F(GlideSetup, DeactivationClosesTheWindowAndActivationSendsTheStateAgain) {
    ASSERT_EQ(Start(), 1);
    sSurface* texture = surf_create(kSurfTexture, 8, 8, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(texture, nullptr);
    gfx_note_state_bits(gfx_state.applied_bits | kStateTexture);
    ASSERT_EQ(rdev.use_texture_prim(texture, 0), 1);
    ASSERT_TRUE(texture->flags & kSurfResident);
    const sColour white{255, 255, 255, 255};
    rdev.point_prim(1, 1, &white);  // holds the 2D lock on the screen
    // The argument is reversed from what the slot's name suggests: 1 switches the board away and 0
    // brings it back.
    rdev.activate_prim(1);
    EXPECT_EQ(win_get_fullscreen(), nullptr) << "the desktop shows while switched away";
    EXPECT_FALSE(texture->flags & kSurfResident);
    EXPECT_EQ(glide_buffer_width(), 0);
    EXPECT_EQ(glide.lock2d_held, 0) << "no lock into a closed frame buffer";
    glide_clear_calls();
    rdev.activate_prim(0);
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(glide_buffer_width(), 640);
    EXPECT_EQ(win_get_fullscreen(), window_handle());
    // No texture was selected between the two calls, so this load comes from the activation
    // itself.
    EXPECT_TRUE(texture->flags & kSurfResident) << "the current texture is loaded again";
    EXPECT_EQ(CountOf(calls, "guTexSource"), 1);
    // The reopened board has lost its settings, so calls that would normally be skipped as
    // unchanged must be sent.
    EXPECT_TRUE(Called(calls, "grDepthBufferFunction(6)"));
    EXPECT_TRUE(Called(calls, "grTexFilterMode(0, 1, 1)"));
    surf_free(texture);

    // A window that cannot open ends the activation; the next one tries again.
    rdev.activate_prim(1);
    sGlide_profile failing;
    failing.failWinOpen = true;
    glide_set_profile(failing);
    glide_clear_calls();
    rdev.activate_prim(0);
    // The colour mask is part of the state sent once the window is open, so its absence shows that
    // the activation stopped before that.
    EXPECT_EQ(CountOf(Calls(), "grColorMask"), 0);
    glide_set_profile({});
    rdev.activate_prim(0);
    EXPECT_EQ(glide_buffer_width(), 640);
}

}  // namespace

namespace {

TEST_F(GlideSetup, FiltersFollowTheEngineAcrossSetUps) {
    ASSERT_EQ(Start(), 1);
    glide_clear_calls();
    rdev.filter_prim(kFilterLinear, kFilterNearest);
    // The board call takes the minification filter before the magnification filter, the reverse of
    // the slot's order; linear and nearest therefore arrive as 0, 1.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grTexFilterMode(0, 0, 1)"}))
        << "bilinear magnification, point minification";
    // The board has no filter for 3, so this request sends nothing and the one call expected below
    // belongs to the next line.
    rdev.filter_prim(3, 3);
    rdev.filter_prim(kFilterNearest, kFilterNearest);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grTexFilterMode(0, 0, 0)"}));
    // A new set-up makes the board bilinear again: the same request must reach it.
    glide_tidyup();
    // If the driver kept its copy of the filters from before the tidy-up, the request below would
    // look unchanged and be dropped, leaving the board bilinear.
    ASSERT_EQ(Start(), 1);
    glide_clear_calls();
    rdev.filter_prim(kFilterNearest, kFilterNearest);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"grTexFilterMode(0, 0, 0)"}));
    EXPECT_EQ(gfx_state.driver_mag_filter, kFilterNearest);
}

}  // namespace
