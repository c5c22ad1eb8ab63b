// Engine start-up, frames, quitting and the fatal paths, run offscreen inside the test.
#include <string>
#include <vector>

#include "Source/Graph/rdev.h"
#include "tests/Source/Core/EngineFixture.h"
#include "tests/support/FatalCapture.h"

namespace {

// The order in which the engine calls back is the result under test, so the hooks only append
// their names here. They are plain functions without a user pointer, hence file-level state, which
// SetUp clears before each test.
std::vector<std::string> calls;
int frames = 0;
int quit_after = 0;   // the frame hook asks for quit at this frame (0: never)
int close_after = 0;  // the frame hook presses the close box at this frame (0: never)

int after_setup() {
    calls.push_back("after setup");
    return 1;
}
void before_graphics(sDisplay_mode*) {
    calls.push_back("before graphics");
}
int after_graphics() {
    calls.push_back("after graphics");
    return 1;
}
void exit_hook() {
    calls.push_back("exit");
}
void before_exit() {
    calls.push_back("before exit");
}
void idle() {}
void frame() {
    // Counted before the comparisons, so the first frame is 1 and a setting of 0 can never match.
    ++frames;
    if (frames == quit_after) engine_request_quit();
    if (frames == close_after) win_inject_close(window_handle());
}

class EngineTest : public EngineFixture {
  protected:
    void SetUp() override {
        // The base comes first: it saves app_hooks before the lines below change them, and its
        // TearDown puts that copy back.
        EngineFixture::SetUp();
        calls.clear();
        frames = quit_after = close_after = 0;
        app_hooks.after_setup_hook = after_setup;
        app_hooks.before_graphics_hook = before_graphics;
        app_hooks.after_graphics_hook = after_graphics;
        app_hooks.exit_hook = exit_hook;
        app_hooks.before_exit_hook = before_exit;
        app_hooks.idle_hook = idle;
        app_hooks.frame_hook = frame;
    }
};

TEST_F(EngineTest, RunsFramesUntilTheCloseBoxAndShutsDownInOrder) {
    // The close box is pressed from inside frame 5. That frame still finishes, and the loop takes
    // the message before a sixth can start, so the count stays at 5.
    close_after = 5;
    engine_init(SW_SHOWNORMAL);
    EXPECT_TRUE(engine_is_running());
    EXPECT_TRUE(win_is_window(window_handle()));
    EXPECT_EQ(gfx_state.ready, 1);
    engine_main_loop();
    // Called here and not left to TearDown, because the last two hooks have to be in the list
    // before it is compared.
    engine_exit();

    EXPECT_EQ(frames, 5);  // the close box ends the loop at the next pump
    EXPECT_EQ(engine_exit_code(), 0);
    EXPECT_EQ(win_find_window("EngineTestWindow"), nullptr);
    EXPECT_EQ(gfx_state.ready, 0);
    std::vector<std::string> expected = {"after setup", "before graphics", "after graphics", "exit",
                                         "before exit"};
    EXPECT_EQ(calls, expected);
}

TEST_F(EngineTest, QuitFlagEndsTheLoopAtTheNextFrameBoundary) {
    quit_after = 3;
    engine_init(SW_SHOWNORMAL);
    engine_main_loop();
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(engine_quit_requested());
}

TEST_F(EngineTest, SuspendedDisplayRunsNoFramesAndTheAbsenceIsNoStep) {
    // The manual clock is in place before the engine starts, so that engine time runs only on the
    // steps made here.
    clock_set_manual_ms(100000);
    engine_init(SW_SHOWNORMAL);
    sWin_window* window = window_handle();
    ASSERT_EQ(engine_frame(), 1);
    clock_advance_ms(20);
    ASSERT_EQ(engine_frame(), 1);
    EXPECT_EQ(frames, 2);

    win_inject_activate(window, false);
    win_post_message(nullptr, WM_NULL, 0, 0);  // a suspended frame waits for a message
    engine_frame();                            // takes the deactivation
    EXPECT_TRUE(window_state()->inactive);
    uint32_t time_before = timer_engine_time();
    clock_advance_ms(10000);  // ten seconds elsewhere
    win_post_message(nullptr, WM_NULL, 0, 0);
    EXPECT_EQ(engine_frame(), 1);  // waits for a message, runs nothing
    EXPECT_EQ(frames, 2);

    win_inject_activate(window, true);
    engine_frame();  // takes the activation
    clock_advance_ms(20);
    engine_frame();
    EXPECT_FALSE(window_state()->inactive);
    // At least 3, not exactly: the test leaves open whether the call that takes the activation
    // also runs a frame.
    EXPECT_GE(frames, 3);
    EXPECT_LT(timer_engine_time() - time_before, 10u);  // not 100 hundredths or more
    // The last step is just the 20 ms since the previous call; none of the ten seconds has leaked
    // into it.
    EXPECT_EQ(timer_state()->step_ms, 20u);
}

// Each case lets start-up get one stage further before it fails. A class name registered
// beforehand makes the engine's own registration fail; the last case takes no name, so both
// windows are out of the way and the graphics start is what stops it.
TEST_F(EngineTest, FatalPathsShowTheirTextThroughStop) {
    const std::string graphics_text =
        "Unable to initialise graphics system,\nplease check system configuration and ensure\n"
        "that the latest version of Direct X and drivers\nhave been installed.\n";
    struct sCase {
        const char* why;
        const char* class_taken;  // registered beforehand, so that creation fails
        int no_startup_bitmap;
        int32_t screen_type;
        std::string message;
    } cases[] = {
        {"start-up bitmap window", "Ruza Flash Bitmap", 0, kScreenDirect3D,
         "Unable to create flash bitmap window"},
        {"main window", "EngineTestWindow", 1, kScreenDirect3D,
         "Unable to initialise main game window"},
        {"a screen type that cannot be set up", nullptr, 1, kScreenSoftware, graphics_text},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.why);
        // The case before left start-up half done. The reset precedes the two settings below so
        // that they apply to a fresh engine.
        engine_reset_for_tests();
        app_hooks.no_startup_bitmap = c.no_startup_bitmap;
        engine_requested_mode()->type = c.screen_type;
        // A lambda without captures converts to the plain function pointer that the class
        // structure holds.
        auto proc = [](sWin_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
            return win_def_window_proc(w, m, wp, lp);
        };
        sWin_class taken = {c.class_taken, proc, 0, 0, 0, nullptr, 0, nullptr};
        if (c.class_taken) {
            ASSERT_TRUE(win_register_class(&taken));
        }

        cFatalCapture capture;
        std::optional<std::string> message = StopMessageOf([] { engine_init(SW_SHOWNORMAL); });
        // If engine_init returned without stopping, there would be no message to match, and the
        // comparison would fail.
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(capture.BoxCaption(), "Fatal Error");
        EXPECT_FALSE(engine_is_running());

        // The name must be free again before the next round: the second case takes the main
        // window's class, which the third needs to reach the graphics start.
        if (c.class_taken) win_unregister_class(c.class_taken);
        engine_exit();
    }
    EXPECT_EQ(StopMessageOf([] { stop(nullptr); }), "No Message");
}

int failed_attempts = 0;
// Changes the requested mode in place and returns 1 to ask for another try. Without such a hook
// the same software type ends in the fatal graphics text, as the test above shows.
int switch_to_default(sDisplay_mode* mode) {
    ++failed_attempts;
    mode->type = kScreenDirect3D;
    return 1;
}

TEST_F(EngineTest, GraphicsFailedHookGetsAnotherAttempt) {
    failed_attempts = 0;
    app_hooks.graphics_failed_hook = switch_to_default;
    engine_requested_mode()->type = kScreenSoftware;
    engine_init(SW_SHOWNORMAL);
    // One failure with the software type, then success with the replaced one. A higher count would
    // mean that the changed mode was not used for the second attempt.
    EXPECT_EQ(failed_attempts, 1);
    EXPECT_EQ(gfx_state.type, kScreenDirect3D);
    EXPECT_TRUE(engine_is_running());
}

TEST_F(EngineTest, StopAfterGraphicsStartTakesTheWindowAndDisplayDown) {
    engine_init(SW_SHOWNORMAL);
    ASSERT_TRUE(engine_graphics_on());
    // stop itself has to take down the window and the display; engine_exit is not called before
    // the checks below.
    EXPECT_EQ(StopMessageOf([] { stop("%s", "late failure"); }), "late failure");
    EXPECT_FALSE(engine_is_running());
    EXPECT_FALSE(engine_graphics_on());
    EXPECT_EQ(gfx_state.ready, 0);
    EXPECT_EQ(win_find_window("EngineTestWindow"), nullptr);
}

int registrations = 0;
int register_ok() {
    ++registrations;
    return 1;
}
int register_refused() {
    ++registrations;
    return 0;
}
int refuse_word(const char*) {
    return 0;
}

TEST_F(EngineTest, ProgramRunEndsEarlyWithoutStartingTheEngine) {
    auto proc = [](sWin_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
        return win_def_window_proc(w, m, wp, lp);
    };
    sWin_class cls = {"EngineTestWindow", proc, 0, 0, 0, nullptr, 0, nullptr};
    ASSERT_TRUE(win_register_class(&cls));
    // The window's text differs from the engine's title on purpose: the running copy is recognised
    // by its class name.
    sWin_window* first =
        win_create_window(0, "EngineTestWindow", "first copy", WS_POPUP, 0, 0, 100, 100, nullptr);
    ASSERT_NE(first, nullptr);
    // Minimised first, so that being brought back is a visible change.
    win_show_window(first, SW_MINIMIZE);

    registrations = 0;
    EXPECT_EQ(engine_run_program(register_ok, "", SW_SHOWNORMAL), 0);
    // The registration callback runs once even though another copy is found and the run ends
    // there.
    EXPECT_EQ(registrations, 1);
    EXPECT_TRUE(calls.empty());  // the engine never started
    // The running copy's window comes back and to the front (at its next pump).
    flush_messages();
    EXPECT_FALSE(win_is_minimised(first));
    EXPECT_EQ(win_get_active_window(), first);
    // Window and class must both go, or the runs below would end because of the running copy and
    // not because of the refusals they test.
    win_destroy_window(first);
    win_unregister_class("EngineTestWindow");

    registrations = 0;
    EXPECT_EQ(engine_run_program(register_refused, "", SW_SHOWNORMAL), 0);
    EXPECT_EQ(registrations, 1);
    // Registration succeeds this time, so the refused command-line word is what ends the run.
    app_hooks.word_hook = refuse_word;
    EXPECT_EQ(engine_run_program(register_ok, "NOTAWORD", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(calls.empty());
}

// The order of the cases matters, since module state carries over from one to the next: each
// module is misused before its set-up, then set up twice.
TEST_F(EngineTest, MisusedModulesWarnAndCarryOn) {
    struct sCase {
        const char* why;
        void (*call)();
        const char* warning;
    } cases[] = {
        {"device set-up before init", [] { devio_setup(); },
         "Device I/O module setup called illegally"},
        {"device init twice",
         [] {
             devio_init(0);
             devio_init(0);
         },
         "Device I/O module initialised for a second time"},
        {"frame functions before set-up", [] { frame_functions_update(); },
         "Update frame functions called when module not setup"},
        {"frame functions set up twice",
         [] {
             frame_functions_setup();
             frame_functions_setup();
         },
         "Setup frame functions called when already setup"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Emptied for each case, so a warning left by the one before cannot satisfy the check.
        debug_log_clear();
        c.call();
        std::vector<sDebug_log_line> lines = debug_log_recent();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().text, c.warning);
    }
    // The double initialisation above leaves the device module initialised.
    devio_tidyup();
}

}  // namespace
