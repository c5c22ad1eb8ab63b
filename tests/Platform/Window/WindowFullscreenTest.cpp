// Full screen through the offscreen backend: which window holds it, how it ends, and that the
// program's view of the window (rectangle, messages, kept frame) stays in virtual pixels.
#include "Platform/Window/WindowState.h"
#include "WindowFixture.h"

namespace {

using WindowFullscreen = WindowTest;

TEST_F(WindowFullscreen, OneWindowAtATimeEndingWithItsWindow) {
    sWin_window* a = Make();
    sWin_window* b = Make();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(win_get_fullscreen(), nullptr);
    ASSERT_TRUE(win_set_fullscreen(a));
    EXPECT_EQ(win_get_fullscreen(), a);
    ASSERT_TRUE(win_set_fullscreen(b));  // takes the place
    EXPECT_EQ(win_get_fullscreen(), b);
    ASSERT_TRUE(win_set_fullscreen(nullptr));  // windowed again
    EXPECT_EQ(win_get_fullscreen(), nullptr);

    ASSERT_TRUE(win_set_fullscreen(a));
    ASSERT_TRUE(win_destroy_window(a));
    EXPECT_EQ(win_get_fullscreen(), nullptr);
    EXPECT_FALSE(win_set_fullscreen(a));  // a stale handle changes nothing
    EXPECT_EQ(win_get_fullscreen(), nullptr);

    ASSERT_TRUE(win_set_fullscreen(b));
    win_tidyup();
    ASSERT_TRUE(win_setup(WIN_BACKEND_OFFSCREEN));
    EXPECT_EQ(win_get_fullscreen(), nullptr);
}

// The display layer's mode: a 640 x 480 screen, the window placed over it. The program sees
// its own pixels throughout, and its frames are kept at their own size.
TEST_F(WindowFullscreen, PlacementMessagesAndFramesStayVirtual) {
    ASSERT_TRUE(win_set_screen_size(640, 480));
    sWin_window* w = Make();
    ASSERT_TRUE(w && win_set_fullscreen(w));
    Log().clear();
    ASSERT_TRUE(win_set_window_pos(w, WIN_Z_TOPMOST, 0, 0, 640, 480, SWP_NOACTIVATE));
    ASSERT_TRUE(Last(WM_SIZE));
    EXPECT_EQ(win_lparam_x(Last(WM_SIZE)->lParam), 640);
    EXPECT_EQ(win_lparam_y(Last(WM_SIZE)->lParam), 480);
    sWin_rect client{};
    ASSERT_TRUE(win_get_client_rect(w, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);

    std::vector<uint16_t> pixels(640 * 480, 0xF800);
    sWin_image image{pixels.data(), 640, 480, 1280, WIN_PIXELS_565};
    ASSERT_TRUE(win_present(w, &image));
    sWin_image shown{};
    ASSERT_TRUE(win_presented_image(w, &shown));
    EXPECT_EQ(shown.width, 640);
    EXPECT_EQ(shown.height, 480);
    EXPECT_EQ(win_image_pixel_rgb(&shown, 639, 479), 0xFF0000u);

    Log().clear();
    ASSERT_TRUE(win_inject_mouse_move(320, 240));
    Pump();
    ASSERT_TRUE(Last(WM_MOUSEMOVE));
    EXPECT_EQ(win_lparam_x(Last(WM_MOUSEMOVE)->lParam), 320);
}

TEST(WindowLetterbox, ScalesToFitKeepingTheShapeCentred) {
    struct sCase {
        int32_t w, h, outW, outH;
        sWin_rect want;
    };
    const sCase kCases[] = {
        {640, 480, 1920, 1080, {320, 60, 1600, 1020}},  // twice, black all round
        {320, 200, 1280, 1024, {0, 112, 1280, 912}},    // four times: bars above and below
        {640, 480, 800, 600, {80, 60, 720, 540}},       // pixel for pixel, centred
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {800, 600, 400, 300, {0, 0, 400, 300}},      // larger: shrunk to fit
        {800, 600, 1024, 500, {179, 0, 845, 500}},   // shrunk, the shape kept
        {1, 8192, 1920, 1080, {959, 0, 960, 1080}},  // thinner than a pixel rounds down
        {0, 480, 1920, 1080, {0, 0, 1920, 1080}},    // no picture: the whole output
        {640, 480, 0, 1080, {0, 0, 0, 1080}},
    };
    for (const sCase& c : kCases) {
        const sWin_rect r = win_letterbox(c.w, c.h, c.outW, c.outH);
        EXPECT_EQ(r.left, c.want.left) << c.w << "x" << c.h << " in " << c.outW << "x" << c.outH;
        EXPECT_EQ(r.top, c.want.top) << c.w << "x" << c.h << " in " << c.outW << "x" << c.outH;
        EXPECT_EQ(r.right, c.want.right) << c.w << "x" << c.h << " in " << c.outW << "x" << c.outH;
        EXPECT_EQ(r.bottom, c.want.bottom)
            << c.w << "x" << c.h << " in " << c.outW << "x" << c.outH;
    }
}

}  // namespace
