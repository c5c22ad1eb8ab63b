#pragma once
// The Direct3D driver's parts on the default machine: offscreen windows, the engine's main
// window when a test asks for it, and every driver record back to the start.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Direct3D.h"
#include "Platform/Window.h"
#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/Drivers/screen.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Core/engine.h"
#include "Source/MainWindow/mainwin.h"
#include "Source/Base/stop.h"
#include "tests/support/TempDir.h"

class DriverFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Our windows must not answer another test process's search for a running copy.
        setenv("XDG_RUNTIME_DIR", mTemp.Path().c_str(), 1);
        win_tidyup();
        ASSERT_TRUE(win_setup(WIN_BACKEND_OFFSCREEN));
        mSavedHooks = app_hooks;
        app_hooks.title = "DxDriverTestWindow";
        window_reset_for_tests();
        gfx_reset_for_tests();
        gfx_state.minimum_texture_size = 1;
        dxvid_reset_for_tests();
        screen_reset_for_tests();
        d3d_reset();
        debug_log_clear();
    }
    void TearDown() override {
        screen_reset_for_tests();
        dxvid_reset_for_tests();
        d3d_reset();
        window_reset_for_tests();
        app_hooks = mSavedHooks;
        win_tidyup();
    }

    // Sets the driver up in a mode of the machine's profile, with the depth range and the state
    // request every driver test uses.
    static int32_t StartMode(int32_t width, int32_t height, int32_t bits, uint32_t flags) {
        gfx_state.near_z = 256;  // world units: a vertex z of 1 at depth shift 8 lies on it
        gfx_state.far_z = 1 << 20;
        gfx_state.requested_bits = kStateDefaultRequest;
        screen_enumerate();
        sDisplay_mode m{};
        m.type = kScreenDirect3D;
        m.width = width;
        m.height = height;
        m.bits = bits;
        m.flags = flags;
        m.state_mask = int32_t(kStateDefaultRequest);
        return dxvid_setup(&m);
    }

    // The engine's main window, which display modes are listed on.
    void MainWindow() { ASSERT_EQ(window_create(SW_SHOWNORMAL), 1); }

    // The descriptions and DirectDraw caps of a profile's first driver and device, as
    // enumeration would leave them in the driver record.
    static void LoadProfile(eD3d_profile which) {
        sD3d_profile profile = d3d_make_profile(which);
        const sD3d_driver_profile& driver = profile.drivers[0];
        dxvid.has_driver_guid = driver.hasGuid;
        dxvid.driver_guid = driver.guid;
        dxvid.dd_caps = driver.caps;
        dxvid.dd_emulation_caps = driver.emulationCaps;
        dxvid.hw_desc = driver.devices[0].hardware;
        dxvid.emulation_desc = driver.devices[0].emulation;
    }

    // The last line logged on a channel, or "".
    static std::string LastLog(const char* channel) {
        std::string text;
        for (const sDebug_log_line& line : debug_log_recent())
            if (line.channel == channel) text = line.text;
        return text;
    }

    cTempDir mTemp;
    sAppHooks mSavedHooks{};
};

// With the engine's main window and the driver's display record and the null driver back to
// the start, for tests that set the driver up.
class DisplayDriverFixture : public DriverFixture {
  protected:
    void SetUp() override {
        DriverFixture::SetUp();
        dxdisp_reset_for_tests();
        null_driver_reset();
        MainWindow();
    }
    void TearDown() override {
        dxdisp_reset_for_tests();
        null_driver_reset();
        DriverFixture::TearDown();
    }
};

// With the display, surface and palette modules of the engine set up on the main window, for
// tests that make surfaces through the driver.
class SurfaceDriverFixture : public DriverFixture {
  protected:
    void SetUp() override {
        DriverFixture::SetUp();
        dxdisp_reset_for_tests();
        dxsurf_forget_formats();
        null_driver_reset();
        pal_setup();
        surf_setup();
        MainWindow();
    }
    void TearDown() override {
        dxdisp_reset_for_tests();
        surf_free_all();
        pal_tidyup();
        null_driver_reset();
        DriverFixture::TearDown();
    }
};
