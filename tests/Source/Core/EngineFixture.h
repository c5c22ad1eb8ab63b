#pragma once
// An engine that can start and stop inside a test: offscreen windows, the single-instance
// search kept inside the test's own folder, every engine flag back to the start, and the
// application hooks restored afterwards.
#include <cstdlib>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/Window.h"
#include "Source/Graph/gfx.h"
#include "Source/Core/cmdline.h"
#include "Source/Input/devio.h"
#include "Source/Core/engine.h"
#include "Source/MainWindow/mainwin.h"
#include "Source/Base/stop.h"
#include "Source/Core/timer.h"
#include "tests/support/RecordingDevice.h"
#include "tests/support/TempDir.h"

class EngineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Another test process's windows must not answer our search for a running copy.
        setenv("XDG_RUNTIME_DIR", mTemp.Path().c_str(), 1);
        win_tidyup();
        ASSERT_TRUE(win_setup(WIN_BACKEND_OFFSCREEN));
        mSavedHooks = app_hooks;
        stop_reset_for_tests();
        engine_reset_for_tests();
        window_reset_for_tests();
        devio_reset_for_tests();
        frame_functions_reset_for_tests();
        cmdline_reset_for_tests();
        gfx_reset_for_tests();
        debug_log_clear();
        app_hooks.title = "EngineTestWindow";
        app_hooks.no_startup_bitmap = 1;
    }

    void TearDown() override {
        if (window_handle() || engine_graphics_on()) engine_exit();
        clock_use_real();
        stop_reset_for_tests();
        app_hooks = mSavedHooks;
        win_tidyup();
    }

    cTempDir mTemp;
    sAppHooks mSavedHooks{};
    // A screen type needs its driver to start; a test's own device takes over from this one.
    cRecordingDevice mDisplay;
};
