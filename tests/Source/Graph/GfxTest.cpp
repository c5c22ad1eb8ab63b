// Screen modes, the render-device dispatch and the render state, through the recording device.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Base/block.h"
#include "tests/support/FatalCapture.h"
#include "tests/support/RecordingDevice.h"

namespace {

using Texts = std::vector<std::string>;

// Starts from a zeroed record, so both filters and the device data stay 0 unless a test fills them
// in. The state mask of 0xFFFF lets all sixteen low state bits through, and tests that need a
// forbidden bit clear it here before set-up or later with gfx_set_state_mask.
sDisplay_mode Request(int32_t type, int32_t width = 640, int32_t height = 480) {
    sDisplay_mode mode{};
    mode.type = type;
    mode.width = width;
    mode.height = height;
    mode.bits = 16;
    mode.flags = 0x0E;
    mode.state_mask = 0xFFFF;
    return mode;
}

// gfx_state and the rdev table are globals that outlive a test, so they are reset on both sides of
// each one. Without that, a mode, filter or driver left by one test would decide the next one's
// result.
class GfxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        block_setup();
        gfx_reset_for_tests();
    }
    // The recording device is a local of the test body and is already destroyed when this runs.
    // Some tests have also tidied up themselves or never got a mode, so gfx_tidyup has to bear a
    // second call and a call without a working driver.
    void TearDown() override {
        gfx_tidyup();
        gfx_reset_for_tests();
    }
};

// gfx_set_render_mode returns the mode that was in force before the call. The second request for
// kRender3D therefore answers kRender3D and adds nothing to the two calls recorded for the first.
TEST_F(GfxTest, RenderModeReachesTheDeviceOnlyOnAChange) {
    cRecordingDevice device;
    sDisplay_mode mode = Request(kScreenDirect3D);
    ASSERT_EQ(gfx_setup(&mode), 1);
    EXPECT_EQ(gfx_state.render_mode, kRender2D);
    // Set-up makes device calls of its own. They are dropped here so that the exact lists below
    // hold just what the calls under test cause.
    device.Clear();

    EXPECT_EQ(gfx_set_render_mode(kRender3D), kRender2D);
    EXPECT_EQ(gfx_set_render_mode(kRender3D), kRender3D);
    EXPECT_EQ(device.Texts(), (Texts{"render_value_prim(1,3)", "render_value_prim(1,2)"}));

    device.Clear();
    uint32_t frames = gfx_state.frame_counter;
    // The flip happens between modes: value 3 goes out first, as it does before any change seen
    // here, then the flip, then value 1 for 2D. A caller that was drawing in 3D has to ask for
    // kRender3D again after each flip.
    gfx_flip();
    EXPECT_EQ(device.Texts(),
              (Texts{"render_value_prim(1,3)", "flip_prim()", "render_value_prim(1,1)"}));
    EXPECT_EQ(gfx_state.frame_counter, frames + 1);
    EXPECT_EQ(gfx_state.render_mode, kRender2D);
}

TEST_F(GfxTest, EnteringTheSceneBringsTheDriverUpToDate) {
    cRecordingDevice device;
    sDisplay_mode mode = Request(kScreenDirect3D);
    ASSERT_EQ(gfx_setup(&mode), 1);
    // Written straight into the state after set-up, so the test does not depend on the recorder's
    // profile. Bit 0x2 must be there, or the linear request would be turned into nearest and
    // filter_prim(2,2) would not appear.
    gfx_state.filter_caps = 0x3;
    device.Clear();

    // Outside the scene a new mask and filters wait for render mode 2.
    gfx_set_state_mask(0xFFFF & ~kStateGouraud);
    gfx_set_filter(kFilterLinear, kFilterLinear);
    EXPECT_EQ(device.Calls().size(), 0u);

    gfx_set_render_mode(kRender3D);
    // The mask cuts the default request down, and it is this cut word that goes to the driver and
    // into applied_bits. The single-bit call beside it switches off 0x4000, which is 16384.
    const uint32_t wanted = kStateDefaultRequest & ~kStateGouraud;
    EXPECT_EQ(device.TextsOf("state_bits_prim"),
              (Texts{"state_bits_prim(" + std::to_string(wanted) + ")"}));
    EXPECT_EQ(device.TextsOf("state_bit_prim"), (Texts{"state_bit_prim(16384,0)"}));
    EXPECT_EQ(device.TextsOf("filter_prim"), (Texts{"filter_prim(2,2)"}));
    EXPECT_EQ(gfx_state.applied_bits, wanted);

    // The same requests again change nothing on the device.
    device.Clear();
    // Leaving and re-entering still sends render_value_prim calls, so the test counts the two
    // state calls by name instead of expecting an empty record.
    gfx_set_render_mode(kRender2D);
    gfx_set_render_mode(kRender3D);
    gfx_set_filter(kFilterLinear, kFilterLinear);
    EXPECT_EQ(device.Count("state_bits_prim") + device.Count("filter_prim"), 0);
}

// Three sets of bits are involved: requested, allowed by the mask, and applied. A bit reaches the
// driver when requested and allowed together differ from applied, so a refused request is
// remembered and takes effect once the mask permits it.
TEST_F(GfxTest, StateBitsReachTheDeviceOnlyWhenTheAppliedBitsDiffer) {
    cRecordingDevice device;
    sDisplay_mode mode = Request(kScreenDirect3D);
    mode.state_mask = 0xFFFF & ~kStateDepthTest;
    ASSERT_EQ(gfx_setup(&mode), 1);
    gfx_set_render_mode(kRender3D);
    device.Clear();

    // Requested, but not allowed: nothing to apply.
    EXPECT_EQ(gfx_set_state_bits(kStateDepthTest, 1), 0);
    EXPECT_TRUE(gfx_state.requested_bits & kStateDepthTest);
    EXPECT_EQ(device.Calls().size(), 0u);

    // Allowing it in the scene applies what was requested.
    gfx_set_state_mask(0xFFFF);
    // No new request was made: widening the mask alone sends the depth test bit, 0x100 or 256,
    // because the scene is active and the earlier request is still recorded.
    EXPECT_EQ(device.TextsOf("state_bit_prim"), (Texts{"state_bit_prim(256,1)"}));
    device.Clear();
    // The result is the bit as it was applied before the call. It is 1 here because the mask
    // change switched it on, and 1 again below although that call switches it off.
    EXPECT_EQ(gfx_set_state_bits(kStateDepthTest, 1), 1);
    EXPECT_EQ(device.Calls().size(), 0u);
    EXPECT_EQ(gfx_set_state_bits(kStateDepthTest, 0), 1);
    EXPECT_EQ(device.Texts(), (Texts{"state_bit_prim(256,0)"}));
}

TEST_F(GfxTest, ElementDepthFlagsSwitchOnlyOnAChange) {
    cRecordingDevice device;
    sDisplay_mode mode = Request(kScreenDirect3D);
    ASSERT_EQ(gfx_setup(&mode), 1);
    device.Clear();

    // Just the depth bits 0x100 and 0x200 are taken from an element's flags, each sent by its own
    // call. The 0x1 is ignored, which is why the following 0x300 counts as no change. This works
    // in 2D mode too, without waiting for the scene.
    gfx_apply_depth_flags(0x300 | 0x1);
    EXPECT_EQ(device.Texts(), (Texts{"state_bit_prim(256,1)", "state_bit_prim(512,1)"}));
    device.Clear();
    gfx_apply_depth_flags(0x300);
    EXPECT_EQ(device.Calls().size(), 0u);

    // Depth testing not allowed: the element can only have "always passes".
    gfx_set_state_mask(0xFFFF & ~kStateDepthTest);
    gfx_apply_depth_flags(0x300);
    // The forbidden 0x100 is dropped from the 0x300 asked for, leaving 0x200. Both bits are sent,
    // even though 0x200 was already on.
    EXPECT_EQ(device.Texts(), (Texts{"state_bit_prim(256,0)", "state_bit_prim(512,1)"}));
    EXPECT_EQ(gfx_state.requested_bits & kStateDepthBits, kStateDepthAlways);

    // The stored modes keep just the 0x300 part of what is passed: 0xFFFF becomes 0x300 and 0x201
    // becomes 0x200. The state mask does not cut them, since it still forbids depth testing here
    // and 0x100 survives.
    EXPECT_EQ(gfx_set_depth_modes(0, 0xFFFF, 0x100, 0x201), 1);
    EXPECT_EQ(gfx_state.shape_depth_mode, 0x300u);
    EXPECT_EQ(gfx_state.polygon_depth_mode, 0x100u);
    EXPECT_EQ(gfx_state.flagged_depth_mode, 0x200u);
}

// Clip limits are inclusive, so the largest values are width - 1 and height - 1. In the last case
// 640 and -1 are clamped to 639 and 0, then swapped; 480 and 479 both end as 479, which leaves a
// clip rectangle one row high.
TEST_F(GfxTest, ClipAndViewportAreClampedToTheScreen) {
    cRecordingDevice device;
    device.Install();
    const struct {
        int32_t width, height, x0, x1, y0, y1;
        sClip_rect expected;
    } kCases[] = {
        {640, 480, -5, 10000, -1, 10000, {0, 639, 0, 479}},
        {640, 480, 10, 20, 30, 40, {10, 20, 30, 40}},
        {800, 600, 700, 900, -3, 599, {700, 799, 0, 599}},
        {640, 480, 640, -1, 480, 479, {0, 639, 479, 479}},  // put in order
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.x1));
        // The screen size is set directly in the state, so each case gets its own limits without a
        // mode change and the extra device calls that come with it.
        gfx_state.width = c.width;
        gfx_state.height = c.height;
        device.Clear();
        gfx_set_viewport(c.x0, c.x1, c.y0, c.y1);
        const sClip_rect& e = c.expected;
        EXPECT_EQ(gfx_state.clip.x0, e.x0);
        EXPECT_EQ(gfx_state.clip.x1, e.x1);
        EXPECT_EQ(gfx_state.clip.y0, e.y0);
        EXPECT_EQ(gfx_state.clip.y1, e.y1);
        // The viewport is also held in quarter pixels. The far edge adds 3 to take in the whole
        // last pixel: 639 gives 639 * 4 + 3 = 2559, where 639 * 4 alone would lose three quarters
        // of it.
        EXPECT_EQ(gfx_state.viewport_qp.x0, e.x0 * 4);
        EXPECT_EQ(gfx_state.viewport_qp.x1, e.x1 * 4 + 3);
        EXPECT_EQ(device.TextsOf("clip_prim"),
                  (Texts{"clip_prim(" + std::to_string(e.x0) + "," + std::to_string(e.x1) + "," +
                         std::to_string(e.y0) + "," + std::to_string(e.y1) + ")"}));
    }
}

// The caps use the filters' own values as bits: 0xB is 1 + 2 + 8, so filter 8 is available, while
// 0x3 lacks it. In the first case magnification 8 is reduced to linear, 2, and as caps 0x1 lack
// that too, it ends as nearest, 1.
TEST_F(GfxTest, FiltersAreMappedToWhatTheDeviceHas) {
    const struct {
        uint32_t caps;
        int32_t driver_min, mag, min, expected_mag, expected_min;
    } kCases[] = {
        {0x1, 1, 8, 1, 1, 1},  // mip-mapped magnification becomes linear, which is missing
        {0x3, 1, 32, 1, 2, 1}, {0x3, 1, 16, 2, 1, 2},
        {0x3, 1, 4, 1, 1, 1},  {0x2, 2, 1, 2, 2, 2},  // no nearest: the other one
        {0xB, 1, 1, 8, 1, 8},                         // the device has mip linear: kept
        {0x3, 2, 1, 8, 1, 2},  // it has not: the driver's current filter stays
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.caps) + ": " + std::to_string(c.mag) + "," +
                     std::to_string(c.min));
        gfx_state.filter_caps = c.caps;
        // Needed by the last case, where the missing minification filter 8 gives way to the
        // driver's current one, 2. The state carries over from case to case, so both inputs are
        // set each time.
        gfx_state.driver_min_filter = c.driver_min;
        EXPECT_EQ(gfx_set_filter(c.mag, c.min), 1);
        EXPECT_EQ(gfx_state.mag_filter, c.expected_mag);
        EXPECT_EQ(gfx_state.min_filter, c.expected_min);
    }
}

TEST_F(GfxTest, AFailedChangeToAnotherScreenTypeFallsBack) {
    cRecordingDevice glide(kScreenGlide);
    cRecordingDevice direct(kScreenDirect3D);
    glide.setupResult = 0;
    sDisplay_mode mode = Request(kScreenDirect3D);
    ASSERT_EQ(gfx_setup(&mode), 1);
    gfx_set_viewport(10, 100, 20, 200);
    glide.Clear();
    direct.Clear();

    sDisplay_mode other = Request(kScreenGlide, 800, 600);
    // The result is 1 although the requested screen was not obtained: it says that some mode
    // works. A caller has to read gfx_state to learn which one, here the old 640 by 480 on type 5.
    EXPECT_EQ(gfx_set_mode(&other), 1);
    // A driver whose set-up failed gets no driver_tidyup. The old driver was taken down for the
    // attempt, so it goes through a full set-up again with the old size.
    EXPECT_EQ(glide.Texts(), (Texts{"driver_setup(4,800,600,16)"}));
    EXPECT_EQ(direct.TextsOf("driver_tidyup"), (Texts{"driver_tidyup()"}));
    EXPECT_EQ(direct.TextsOf("driver_setup"), (Texts{"driver_setup(5,640,480,16)"}));
    EXPECT_EQ(gfx_state.type, kScreenDirect3D);
    EXPECT_EQ(gfx_state.width, 640);
    EXPECT_EQ(gfx_state.ready, 1);
    EXPECT_EQ(gfx_state.mode_change_level, 0);
    // No viewport reset after a fallback.
    EXPECT_EQ(gfx_state.clip.x0, 10);
    EXPECT_EQ(gfx_state.clip.y1, 200);

    // When the old mode fails too, the null driver stays and the core is not ready.
    direct.setupResult = 0;
    EXPECT_EQ(gfx_set_mode(&other), 0);
    EXPECT_EQ(gfx_state.ready, 0);
    EXPECT_EQ(rdev.restore_prim(), 1);
}

// A change within one screen type goes through the driver's config call instead of tidy-up and
// set-up. When that fails there is no return to the previous mode: the result is 0 and the core is
// left not ready.
TEST_F(GfxTest, ModeChangesOfTheSameType) {
    cRecordingDevice device;
    sDisplay_mode mode = Request(kScreenDirect3D);
    ASSERT_EQ(gfx_setup(&mode), 1);

    device.profile.modeChangeLevel = 2;
    sDisplay_mode bigger = Request(kScreenDirect3D, 800, 600);
    EXPECT_EQ(gfx_set_mode(&bigger), 1);
    EXPECT_EQ(gfx_state.ready, 1);
    EXPECT_EQ(gfx_state.clip.x1, 799);  // a new size resets the viewport
    EXPECT_EQ(gfx_state.clip.y1, 599);

    device.configResult = 0;
    EXPECT_EQ(gfx_set_mode(&mode), 0);
    EXPECT_EQ(gfx_state.ready, 0);
}

TEST_F(GfxTest, ScreenTypesWithoutADriver) {
    for (int32_t type : {kScreenSoftware, kScreenRealRes, kScreenAlt, kScreenNone}) {
        SCOPED_TRACE(type);
        sDisplay_mode mode = Request(type);
        EXPECT_EQ(gfx_setup(&mode), 0);
        EXPECT_EQ(gfx_state.ready, 0);
        // These types are known but have no driver, so taking them down simply returns, whereas a
        // number outside the known types stops the program.
        gfx_screen_tidyup(type);  // nothing to take down
    }
    // Types 4 and 5 without a registered driver fail their set-up and their changes alike,
    // so the start-up's graphics-failed path runs rather than a blank display.
    for (int32_t type : {kScreenGlide, kScreenDirect3D}) {
        SCOPED_TRACE(type);
        gfx_reset_for_tests();
        sDisplay_mode mode = Request(type, 320, 200);
        EXPECT_EQ(gfx_setup(&mode), 0);
        EXPECT_EQ(gfx_state.ready, 0);
        EXPECT_EQ(gfx_screen_config(&mode), 0);
    }
    // Created after the loop on purpose: a Direct3D recorder registered earlier would let type 5
    // succeed above. From here on type 5 has a driver and type 4 still has none, so the change
    // below fails and falls back.
    cRecordingDevice direct3d;
    sDisplay_mode mode = Request(kScreenDirect3D, 320, 200);
    ASSERT_EQ(gfx_setup(&mode), 1);
    sDisplay_mode glide = Request(kScreenGlide, 320, 200);
    EXPECT_EQ(gfx_set_mode(&glide), 1) << "falls back to the mode that worked";
    EXPECT_EQ(gfx_state.type, kScreenDirect3D);
}

// Zero in a request means "not specified": size becomes 640 by 480, depth 16 bits and both filters
// nearest. The viewport then follows the granted size, so the clip ends at 639, not at a limit
// derived from the requested 0.
TEST_F(GfxTest, AGrantedModeTakesDefaultsForWhatTheRequestLeavesOpen) {
    cRecordingDevice board(kScreenGlide);
    sDisplay_mode mode = Request(kScreenGlide, 0, 0);
    mode.bits = 0;
    mode.flags |= kModeDeviceData;
    mode.mag_filter = 0;
    mode.min_filter = 0;
    mode.device_data[0] = 7;
    ASSERT_EQ(gfx_setup(&mode), 1);
    EXPECT_EQ(gfx_state.type, kScreenGlide);
    EXPECT_EQ(gfx_state.width, 640);
    EXPECT_EQ(gfx_state.height, 480);
    EXPECT_EQ(gfx_state.bits, 16);
    EXPECT_EQ(gfx_state.mag_filter, kFilterNearest);
    EXPECT_EQ(gfx_state.min_filter, kFilterNearest);
    EXPECT_EQ(gfx_state.flags & kModeDeviceData, 0u);  // no device stands behind it
    EXPECT_EQ(gfx_state.clip.x1, 639);

    // A minification filter of its own is kept.
    sDisplay_mode next = Request(kScreenGlide, 320, 200);
    next.mag_filter = kFilterLinear;
    next.min_filter = kFilterMipNearest;
    ASSERT_EQ(gfx_set_mode(&next), 1);
    EXPECT_EQ(gfx_state.mag_filter, kFilterLinear);
    EXPECT_EQ(gfx_state.min_filter, kFilterMipNearest);
}

TEST_F(GfxTest, UnknownScreenTypesAreFatal) {
    sDisplay_mode mode = Request(7);
    // StopMessageOf gives back the fatal message if the call stops. A call that merely returned
    // would have no message and fail the comparison.
    EXPECT_EQ(StopMessageOf([&] { gfx_screen_setup(&mode); }),
              "Unknown graphics screen type for setup");
    EXPECT_EQ(StopMessageOf([&] { gfx_screen_config(&mode); }),
              "Unknown graphics screen type for config");
    EXPECT_EQ(StopMessageOf([&] { gfx_screen_tidyup(7); }),
              "Unknown graphics screen type for tidyup");
}

TEST_F(GfxTest, AfterTidyUpEverySlotIsHarmless) {
    cRecordingDevice device;
    sDisplay_mode mode = Request(kScreenDirect3D);
    ASSERT_EQ(gfx_setup(&mode), 1);
    gfx_tidyup();
    EXPECT_EQ(gfx_state.ready, 0);
    EXPECT_EQ(device.TextsOf("driver_tidyup"), (Texts{"driver_tidyup()"}));
    // The driver's own tidy-up call is checked before this and then dropped. Whatever is recorded
    // afterwards could only come from a slot still pointing at the old driver, and the final count
    // of 0 rules that out.
    device.Clear();

    sColour c{1, 2, 3, 4};
    const sColour* colours[1] = {&c};
    sSurf_rect r{0, 0, 1, 1};
    sScreen_point p{0, 0};
    sProjected_vertex v[2] = {};
    sLock_record lock{};
    // The idle slots accept null surfaces and return fixed answers. Creating, locking and flipping
    // report 0, while restoring, loading and using a texture report 1, so callers that test those
    // results carry on without a driver.
    EXPECT_EQ(rdev.render_value_prim(1, 2), 0);
    rdev.wait_vblank_prim();
    EXPECT_EQ(rdev.flip_prim(), 0);
    rdev.clip_prim(0, 1, 0, 1);
    EXPECT_EQ(rdev.restore_prim(), 1);
    rdev.activate_prim(1);
    EXPECT_EQ(rdev.draw_buffer_prim(1), 0);
    EXPECT_EQ(rdev.create_surface_prim(nullptr), 0);
    rdev.free_surface_prim(nullptr);
    rdev.fill_rows_prim(nullptr, 0, 0, 1, &c);
    rdev.fill_prim(nullptr, 0, &r, &c);
    rdev.blit_prim(nullptr, 0, &r, nullptr, 0, 0, 0, 1);
    rdev.blit_alpha_prim(nullptr, 0, &r, nullptr, 0, 0, 0, 128);
    rdev.blit_stretch_prim(nullptr, 0, &r, nullptr, 0, &r);
    rdev.blit_fx_prim();
    EXPECT_EQ(rdev.lock_prim(nullptr, &lock), 0);
    rdev.unlock_prim(&lock);
    EXPECT_EQ(rdev.new_palette_prim(nullptr), 0);
    rdev.free_palette_prim(nullptr);
    rdev.palette_changed_prim(nullptr, 0, 1);
    EXPECT_EQ(rdev.load_texture_prim(nullptr), 1);
    rdev.release_texture_prim(nullptr);
    EXPECT_EQ(rdev.use_texture_prim(nullptr, 0), 1);
    rdev.surface_palette_prim(nullptr, 0, 1);
    EXPECT_EQ(rdev.texture_memory_prim(), 0);
    EXPECT_EQ(rdev.set_target_prim(nullptr), nullptr);
    rdev.clear_rows_prim(0, 1, &c);
    rdev.point_prim(0, 0, &c);
    rdev.points_prim(1, &p, colours);
    rdev.span_prim(0, 1, 0, &c);
    rdev.pixel_row_prim(0, 0, 16, 0xFFFF, &c);
    rdev.line_prim(0, 0, 1, 1, &c);
    rdev.rect_prim(0, 0, 1, 1, &c);
    rdev.poly2d_prim(1, &p, &c);
    EXPECT_EQ(rdev.state_bit_prim(0x100, 1), 0);
    EXPECT_EQ(rdev.state_bits_prim(0xFFFF), 0u);
    rdev.filter_prim(2, 2);
    rdev.view_volume_prim(0, 0, 1, 1, 500, 1000);
    rdev.clear_prim(3, &c);
    rdev.points3d_prim(1, v);
    rdev.lines3d_prim(1, v);  // reaches line3d_prim, which was the driver's before
    rdev.poly3d_prim(2, v);
    rdev.line3d_prim(&v[0], &v[1]);
    rdev.blend_override_prim();
    EXPECT_EQ(device.Calls().size(), 0u);
}

// Two near values are kept: the near depth, which the driver receives, and the near clip, which is
// never below it. The far depth must lie beyond the near clip, or the new value is ignored.
TEST_F(GfxTest, NearAndFarDepthsReachTheDriverOnlyWhenTheyChange) {
    cRecordingDevice device;
    device.Install();
    gfx_set_viewport(0, 639, 0, 479);
    device.Clear();

    gfx_set_near_z(1000);
    gfx_set_near_z(1000);
    EXPECT_EQ(gfx_state.near_clip, 1000);  // raised with the near depth
    EXPECT_EQ(device.Texts(), (Texts{"view_volume_prim(0,0,2559,1919,1000,1024000)"}));

    // The call returns the 800 it was given while the clip in force stays at 1000, so the return
    // value does not show what is in effect.
    EXPECT_EQ(gfx_set_near_clip(800), 800);  // below the near depth: kept
    EXPECT_EQ(gfx_state.near_clip, 1000);
    gfx_set_near_clip(3000);
    EXPECT_EQ(gfx_state.near_clip, 3000);

    device.Clear();
    gfx_set_far_z(3000);  // at the near clip: nothing could be drawn
    EXPECT_EQ(gfx_state.far_z, 1024000);
    gfx_set_far_z(50000);
    EXPECT_EQ(gfx_state.far_z, 50000);
    // The driver gets the near depth of 1000, not the near clip of 3000. The refused 3000 left no
    // call behind, so this is the only one.
    EXPECT_EQ(device.Texts(), (Texts{"view_volume_prim(0,0,2559,1919,1000,50000)"}));

    // A near depth beyond the far one leaves the far depth settable again later.
    gfx_set_near_z(60000);
    EXPECT_EQ(gfx_state.near_clip, 60000);
    device.Clear();
    // The new far depth is compared with the near clip, now 60000, and not with the old far depth
    // of 50000. So 200000 is accepted even though near and far were the wrong way round just
    // before.
    gfx_set_far_z(200000);
    EXPECT_EQ(gfx_state.far_z, 200000);
    EXPECT_EQ(device.Texts(), (Texts{"view_volume_prim(0,0,2559,1919,60000,200000)"}));
}

TEST_F(GfxTest, ModeRecordAndDeviceQueries) {
    cRecordingDevice device;
    device.profile.deviceCaps = 0x400;
    sDisplay_mode mode = Request(kScreenDirect3D, 512, 384);
    mode.flags = kModeFullScreen | kModePalettised;
    mode.mag_filter = kFilterLinear;
    ASSERT_EQ(gfx_setup(&mode), 1);

    sDisplay_mode got{};
    gfx_get_mode(&got);
    EXPECT_EQ(got.type, kScreenDirect3D);
    EXPECT_EQ(got.width, 512);
    EXPECT_EQ(got.height, 384);
    // kModeDeviceData was not in the request but is in the record read back, so the two flag words
    // cannot be expected to match.
    EXPECT_EQ(got.flags, kModeDeviceData | kModeFullScreen | kModePalettised);
    EXPECT_EQ(got.state_mask, 0xFFFF);
    EXPECT_EQ(got.mag_filter, kFilterLinear);
    EXPECT_EQ(gfx_is_truecolour(), 0);

    const struct {
        uint32_t caps;
        int32_t layout;
    } kLayouts[] = {{0x80, 0},    {0x80 | 0x10000, 0}, {0x10000, 1},
                    {0x18000, 1}, {0x8000, 3},         {0, 2}};
    // The caps are tested in a fixed order: 0x80 gives layout 0 even with 0x10000 set, 0x10000
    // gives 1 even with 0x8000 set (0x18000 is both), 0x8000 alone gives 3, and none of them gives
    // 2. Reordering the tests would change the combined cases.
    for (const auto& c : kLayouts) {
        gfx_state.device_caps = c.caps;
        EXPECT_EQ(gfx_pixel_layout(), c.layout) << c.caps;
    }
}

}  // namespace
