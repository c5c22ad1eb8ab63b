// The main window: the kept frame across suspensions, painting without a driver, full-screen
// placement, the start-up bitmap window and the mouse.
#include <string>
#include <vector>

#include "Source/Graph/surface.h"
#include "Source/MainWindow/mouse.h"
#include "tests/Source/Core/EngineFixture.h"
#include "tests/support/InputRecord.h"
#include "tests/support/MemoryDevice.h"

namespace {

// Runs the main window on an offscreen window layer and an in-memory device, and checks pixels,
// paint hooks, placement and mouse events. Activation and menu messages change the state in
// window_state(), and the next engine_frame acts on it by keeping or restoring the picture or by
// running the frame hook. Tests therefore inject a message, pump a frame and then look. Hooks
// report through counters and lists at file level, which are reset before use.
int frames = 0;
void frame() {
    ++frames;
}
void idle() {}

class MainWindowTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        frames = 0;
        app_hooks.frame_hook = frame;
        app_hooks.idle_hook = idle;
    }
    // Runs one frame, with a message waiting so that a suspended frame does not block.
    void Pump() {
        win_post_message(nullptr, WM_NULL, 0, 0);
        engine_frame();
    }
};

// Full red is the top five bits and full blue the low five; shown as 24-bit colour the red becomes
// 0xFF0000.
constexpr uint32_t kRed565 = 0xF800, kBlue565 = 0x001F;

// Losing the focus and opening a menu each add one level of suspension. The picture is kept at the
// first level and goes back only when the count returns to 0.
TEST_F(MainWindowTest, FrameKeptOnceAcrossNestedSuspensionsAndPutBackAfterTheLast) {
    cMemoryDevice device;
    engine_init(SW_SHOWNORMAL);
    sWin_window* window = window_handle();
    sSurface* screen = device.Screen();
    ASSERT_NE(screen, nullptr);
    device.SetPixel(screen, 3, 4, kRed565);
    Pump();
    EXPECT_EQ(frames, 1);

    win_inject_activate(window, false);  // another program takes the focus
    // The injected deactivation takes effect when this frame handles its messages, so the state is
    // checked afterwards.
    Pump();
    ASSERT_TRUE(window_state()->inactive);
    win_send_message(window, WM_ENTERMENULOOP, 0, 0);  // and a menu opens as well
    EXPECT_EQ(window_state()->inactive_count, 2);

    // Painting while away shows the kept frame.
    win_invalidate(window, false);
    win_update_window(window);
    sWin_image shown{};
    ASSERT_TRUE(win_presented_image(window, &shown));
    EXPECT_EQ(win_image_pixel_rgb(&shown, 3, 4), 0xFF0000u);

    // Blue makes the outcome visible: a picture kept again at the second level, or put back too
    // early, would fail one of the pixel checks below.
    device.SetPixel(screen, 3, 4, kBlue565);  // the target loses its content meanwhile
    win_inject_activate(window, true);
    Pump();
    EXPECT_TRUE(window_state()->inactive);  // the menu still holds one level
    EXPECT_EQ(device.Pixel(screen, 3, 4), kBlue565);
    EXPECT_EQ(frames, 1);

    // The sent message is handled at once, so the window is active before a frame has run. The
    // picture waits under the reactivated flag for the next Pump, which restores it and then runs
    // the second frame.
    win_send_message(window, WM_EXITMENULOOP, 0, 0);
    EXPECT_FALSE(window_state()->inactive);
    EXPECT_TRUE(window_state()->reactivated);
    Pump();
    EXPECT_EQ(device.Pixel(screen, 3, 4), kRed565);  // the frame from before is back
    EXPECT_FALSE(window_state()->reactivated);
    EXPECT_EQ(frames, 2);
}

// The kept picture has the size of the old mode, so it must not be copied to the new 800 by 600
// target; the pixel there reads 0 instead of red.
TEST_F(MainWindowTest, ModeChangeWhileAwayDropsTheKeptFrame) {
    cMemoryDevice device;
    engine_init(SW_SHOWNORMAL);
    sWin_window* window = window_handle();
    device.SetPixel(device.Screen(), 3, 4, kRed565);
    win_inject_activate(window, false);
    Pump();
    ASSERT_TRUE(window_state()->inactive);

    sDisplay_mode mode{};
    // Reading the current mode first keeps its other settings, so only the size changes.
    gfx_get_mode(&mode);
    mode.width = 800;
    mode.height = 600;
    ASSERT_EQ(gfx_set_mode(&mode), 1);
    win_inject_activate(window, true);
    Pump();
    Pump();
    EXPECT_FALSE(window_state()->reactivated);  // dropped, not waiting
    EXPECT_EQ(surf_render_target()->width, 800);
    EXPECT_EQ(device.Pixel(device.Screen(), 3, 4), 0u);
}

// Each hook adds its own name, so a wrong hook, a missing one and a double paint all show in the
// comparison.
std::vector<std::string> painted;
void suspended_paint(sWin_window*) {
    painted.push_back("suspended");
}
void no_driver_paint(sWin_window*) {
    painted.push_back("no driver");
}
void quitting_paint(sWin_window*) {
    painted.push_back("quitting");
}

TEST_F(MainWindowTest, PaintsWhatTheDriverCannot) {
    app_hooks.suspended_paint_hook = suspended_paint;
    app_hooks.no_driver_paint_hook = no_driver_paint;
    app_hooks.quitting_paint_hook = quitting_paint;
    // One paint, asked for now: which hook painted it.
    auto paint = [] {
        painted.clear();
        // Invalidating marks the window for painting and the update delivers the paint at once,
        // without waiting for the message loop.
        win_invalidate(window_handle(), false);
        win_update_window(window_handle());
        return painted;
    };
    using tPainted = std::vector<std::string>;

    // A window created without the engine has no driver behind it. It is destroyed again before
    // engine_init brings up its own.
    ASSERT_EQ(window_create(SW_SHOWNORMAL), 1);
    EXPECT_EQ(paint(), (tPainted{"no driver"}));
    window_destroy();

    engine_init(SW_SHOWNORMAL);
    EXPECT_EQ(paint(), tPainted{});  // the driver presents its own frames
    win_inject_activate(window_handle(), false);
    flush_messages();
    EXPECT_EQ(paint(), (tPainted{"suspended"}));
    // The window must be active again before quitting is asked for, so that the last paint is not
    // simply the suspended one.
    win_inject_activate(window_handle(), true);
    flush_messages();
    engine_request_quit();
    EXPECT_EQ(paint(), (tPainted{"quitting"}));
}

TEST_F(MainWindowTest, BuiltInPictureWhenNoHookPaints) {
    app_hooks.no_default_paint = 0;
    ASSERT_EQ(window_create(SW_SHOWNORMAL), 1);
    win_invalidate(window_handle(), false);
    win_update_window(window_handle());
    sWin_image shown{};
    ASSERT_TRUE(win_presented_image(window_handle(), &shown));
    EXPECT_EQ(shown.width, 320);
    EXPECT_EQ(shown.height, 240);
}

// The two flag values differ only in bit 1, which selects full screen. The window is then asked to
// move to 10, 20 with size 300 by 200: the windowed one obeys and ends at 310, 220, the
// full-screen one stays at 0, 0 to 1024, 768.
TEST_F(MainWindowTest, FullScreenWindowKeepsCoveringTheScreen) {
    struct sCase {
        const char* why;
        uint32_t flags;
        sWin_rect expected;
    } cases[] = {
        {"full screen", 0xE, {0, 0, 1024, 768}},
        {"windowed", 0xC, {10, 20, 310, 220}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.why);
        win_set_screen_size(1024, 768);
        engine_reset_for_tests();
        window_reset_for_tests();
        // The flags are set after the resets and before engine_init, which brings the window up by
        // them.
        engine_requested_mode()->flags = c.flags;
        engine_init(SW_SHOWNORMAL);
        sWin_window* window = window_handle();
        win_set_window_pos(window, WIN_Z_TOP, 10, 20, 300, 200, 0);
        sWin_rect rect{};
        win_get_window_rect(window, &rect);
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
        engine_exit();
    }
}

int fullscreen_keys = 0;
void fullscreen_key() {
    ++fullscreen_keys;
}

// The same key release is sent twice, first to a window without the engine, where the hook stays
// silent, and then with the engine running, where it is called once.
TEST_F(MainWindowTest, AltEnterReachesTheApplicationOnlyWhileTheEngineRuns) {
    fullscreen_keys = 0;
    app_hooks.fullscreen_key_hook = fullscreen_key;
    ASSERT_EQ(window_create(SW_SHOWNORMAL), 1);
    win_send_message(window_handle(), WM_SYSKEYUP, VK_RETURN,
                     win_key_lparam(0x1C, true, true, true));
    EXPECT_EQ(fullscreen_keys, 0);
    window_destroy();
    engine_init(SW_SHOWNORMAL);
    win_send_message(window_handle(), WM_SYSKEYUP, VK_RETURN,
                     win_key_lparam(0x1C, true, true, true));
    EXPECT_EQ(fullscreen_keys, 1);
}

TEST_F(MainWindowTest, StartUpBitmapWindowUnlessAskedForNone) {
    struct sCase {
        int no_startup_bitmap;
        bool shown;
    } cases[] = {{1, false}, {0, true}, {0, true}};  // twice: it can open again after closing
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.no_startup_bitmap);
        app_hooks.no_startup_bitmap = c.no_startup_bitmap;
        // Opening reports success even when no window is wanted, and closing below must cope with
        // that case too.
        ASSERT_EQ(flash_bitmap_open(), 1);
        sWin_window* flash = win_find_window("Ruza Flash Bitmap");
        EXPECT_EQ(flash != nullptr, c.shown);
        if (flash) {
            sWin_rect rect{};
            win_get_window_rect(flash, &rect);
            int32_t width = 0, height = 0;
            win_screen_size(&width, &height);
            EXPECT_EQ(rect.left, (width - 320) / 2);
            EXPECT_EQ(rect.right - rect.left, 320);
            EXPECT_EQ(win_get_ex_style(flash) & WS_EX_TOPMOST, WS_EX_TOPMOST);
        }
        flash_bitmap_close();
        EXPECT_EQ(win_find_window("Ruza Flash Bitmap"), nullptr);
    }
}

// The cases run in order because activation carries over. While inactive, button events still go
// out but nothing enters the key-event ring; after activation moves and buttons enter it too.
TEST_F(MainWindowTest, MouseButtonsAndPointer) {
    mouse_init();
    input_record_take(nullptr, 0);
    struct sCase {
        const char* why;
        uint32_t message;
        uintptr_t wParam;
        int32_t x, y;
        int button, down;  // expected virtual-button event, button 0 for none
        bool queued;       // also in the key-event ring
    } cases[] = {
        {"deactivation", WM_ACTIVATEAPP, 0, 0, 0, 0, 0, false},
        {"inactive: the pointer is followed", WM_MOUSEMOVE, 0, 5, 6, 0, 0, false},
        {"inactive button", WM_LBUTTONDOWN, 0, 5, 6, 1, 1, false},
        {"activation", WM_ACTIVATEAPP, 1, 0, 0, 0, 0, false},
        {"move", WM_MOUSEMOVE, 0, -3, 700, 0, 0, true},
        {"left up", WM_LBUTTONUP, 0, 1, 2, 1, 0, true},
        {"right double click", WM_RBUTTONDBLCLK, 0, 1, 2, 2, 1, true},
        {"right up", WM_RBUTTONUP, 0, 1, 2, 2, 0, true},
        {"middle down", WM_MBUTTONDOWN, 0, 1, 2, 4, 1, true},
        {"middle up", WM_MBUTTONUP, 0, 1, 2, 4, 0, true},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.why);
        // The coordinates travel as 16-bit halves of one value and must come back signed, so that
        // -3 does not turn into 65533.
        mouse_message(c.message, c.wParam, win_make_lparam(c.x, c.y));
        sInput_record_event events[4];
        int count = input_record_take(events, 4);
        int expected = (c.button ? 1 : 0) + (c.queued ? 1 : 0);
        ASSERT_EQ(count, expected);
        // A button event is recorded before the ring entry, so it is the first event and the ring
        // entry the last. A double click counts as a press, since Windows sends it in place of the
        // second button-down.
        if (c.button) {
            EXPECT_EQ(events[0].kind, sInput_record_event::BUTTON);
            EXPECT_EQ(events[0].a, c.button);
            EXPECT_EQ(events[0].b, c.down);
        }
        if (c.queued) {
            EXPECT_EQ(events[count - 1].kind, sInput_record_event::KEYBUF);
            EXPECT_EQ(uint32_t(events[count - 1].a), c.message);
        }
    }
    int16_t x = 0, y = 0;
    mouse_position(&x, &y);
    EXPECT_EQ(x, -3);  // buttons do not move the pointer
    EXPECT_EQ(y, 700);
    mouse_deinit();
}

}  // namespace
