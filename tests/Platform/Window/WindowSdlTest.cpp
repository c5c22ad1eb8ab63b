// The SDL backend on a real display: the environment's, or a virtual one of the test's own;
// skipped only when the machine has neither.
#include <chrono>
#include <cstdlib>

#include "WindowFixture.h"
#include "tests/support/VirtualDisplay.h"

namespace {

class WindowSdl : public WindowTest {
  protected:
    void SetUp() override {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (test_display().empty() && !(wayland && *wayland)) GTEST_SKIP() << "no display";
        win_tidyup();
        if (!win_setup(WIN_BACKEND_SDL)) GTEST_SKIP() << "SDL video does not start here";
        Log().clear();
        sWin_class cls{kClass, &Record, 0, 101, 103, nullptr, 0x000000, ""};
        ASSERT_TRUE(win_register_class(&cls));
    }

    // Lets the window system's events arrive for a while.
    static void Settle(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            win_wait_message(10);
            Pump();
        }
    }
};

TEST_F(WindowSdl, WindowShowsFramesAndTakesInput) {
    EXPECT_EQ(win_backend(), WIN_BACKEND_SDL);
    sWin_window* w = win_create_window(0, kClass, "Window layer check",
                                       WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 64, 48, nullptr);
    ASSERT_TRUE(w);
    Settle(100);
    uint16_t pixels[64 * 48];
    for (uint16_t& p : pixels) p = 0x07E0;
    sWin_image image{pixels, 64, 48, 128, WIN_PIXELS_565};
    ASSERT_TRUE(win_present(w, &image));
    sWin_image shown{};
    ASSERT_TRUE(win_presented_image(w, &shown));
    EXPECT_EQ(win_image_pixel_rgb(&shown, 63, 47), 0x00FF00u);

    ASSERT_TRUE(win_set_window_pos(w, WIN_Z_TOP, 10, 10, 200, 100, SWP_NOZORDER));
    Settle(200);
    sWin_rect client{};
    ASSERT_TRUE(win_get_client_rect(w, &client));
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);

    win_set_foreground(w);
    win_inject_activate(w, true);
    Settle(50);
    win_inject_activate(w, true);
    Pump();
    Log().clear();
    ASSERT_TRUE(win_inject_key(VK_RETURN, 0x1C | WIN_SCAN_EXTENDED, true));
    Pump();
    const sLogged* key = Last(WM_KEYDOWN);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->window, w);
    EXPECT_EQ(uint32_t(key->lParam), 0x011C0001u);
}

TEST_F(WindowSdl, PostFromAnotherThreadWakesTheWait) {
    ASSERT_TRUE(win_create_window(0, kClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 16, 16, nullptr));
    Settle(50);
    sWin_msg msg{};
    int32_t result = GetPostFromAnotherThread(WM_USER + 7, 0, true, &msg);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(msg.message, WM_USER + 7);
}

}  // namespace
