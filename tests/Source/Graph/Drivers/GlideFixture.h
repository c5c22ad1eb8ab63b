#pragma once
// The board driver on the board layer: an offscreen main window, the surface and palette
// modules, and the driver, the layer and the screen-device list back to the start. A surface
// found overrun at freeing fails the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Direct3D.h"
#include "Platform/Glide.h"
#include "Platform/Window.h"
#include "Source/Base/stop.h"
#include "Source/Core/engine.h"
#include "Source/Graph/Drivers/glide.h"
#include "Source/Graph/Drivers/glide_state.h"
#include "Source/Graph/Drivers/screen.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/MainWindow/mainwin.h"
#include "tests/support/TempDir.h"

// The colour the drawing tests draw with.
inline constexpr sColour kRed{0, 0, 255, 255};

class GlideFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Our windows must not answer another test process's search for a running copy.
        setenv("XDG_RUNTIME_DIR", mTemp.Path().c_str(), 1);
        win_tidyup();
        ASSERT_TRUE(win_setup(WIN_BACKEND_OFFSCREEN));
        mSavedHooks = app_hooks;
        app_hooks.title = "GlideDriverTestWindow";
        window_reset_for_tests();
        gfx_reset_for_tests();
        screen_reset_for_tests();
        d3d_reset();
        glide_layer_reset({});
        glide_reset_for_tests();
        debug_log_clear();
        null_driver_reset();
        pal_setup();
        surf_setup();
        ASSERT_EQ(window_create(SW_SHOWNORMAL), 1);
    }
    void TearDown() override {
        EXPECT_EQ(glide.guard_failures, 0) << "a surface's pixel memory was overrun";
        surf_free_all();
        glide_reset_for_tests();
        pal_tidyup();
        null_driver_reset();
        screen_reset_for_tests();
        glide_layer_reset({});
        d3d_reset();
        window_reset_for_tests();
        app_hooks = mSavedHooks;
        win_tidyup();
    }

    // The board entered and the driver set up in a mode, with the depth range and the state
    // request the engine starts with.
    // The state mask allows the depth test as the host allows it after start-up.
    static int32_t Start(int32_t width = 640, int32_t height = 480,
                         uint32_t flags = kModeDepthWanted | kModeDepth16,
                         int32_t state_mask = 0x6CF1 | kStateDepthBits) {
        gfx_state.near_z = 256;  // a vertex z of 1 at depth shift 8 lies on it
        gfx_state.far_z = 1 << 20;
        gfx_state.requested_bits = kStateDefaultRequest | kStateDepthTest;
        if (!glide_device()) glide_probe();
        sDisplay_mode m{};
        m.type = kScreenGlide;
        m.width = width;
        m.height = height;
        m.flags = flags;
        m.state_mask = state_mask;
        return glide_setup(&m);
    }

    // The calls the board received since the last look.
    static std::vector<std::string> Calls() {
        std::vector<std::string> calls = glide_calls();
        glide_clear_calls();
        return calls;
    }
    static bool Called(const std::vector<std::string>& calls, const std::string& call) {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }
    static int CountOf(const std::vector<std::string>& calls, const std::string& prefix) {
        int n = 0;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    // A pixel of the buffer drawn into.
    static uint16_t Drawn(int32_t x, int32_t y) {
        const uint16_t* buffer =
            glide_buffer(glide.draw_front ? GR_BUFFER_FRONTBUFFER : GR_BUFFER_BACKBUFFER);
        return buffer[size_t(y) * (kGlide_stride_bytes / 2) + size_t(x)];
    }

    cTempDir mTemp;
    sAppHooks mSavedHooks{};
};
