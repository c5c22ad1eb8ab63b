// The SDL backend on a real display: the environment's, or a virtual one of the test's own;
// skipped only when the machine has neither.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Window/WindowState.h"
#include "WindowFixture.h"
#include "tests/support/VirtualDisplay.h"

// After the test framework: the X headers define short macro names.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// The window's size as the X server has it (SDL's own figure follows its requests, granted or
// not); SDL's where the window is not an X window.
void RealSize(SDL_Window* window, int* width, int* height) {
    SDL_GetWindowSize(window, width, height);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a)) return;
    *width = a.width;
    *height = a.height;
}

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

// The SDL window of the given title, or null.
SDL_Window* SdlWindowTitled(const char* title) {
    for (uint32_t id = 1; id < 256; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && std::strcmp(SDL_GetWindowTitle(w), title) == 0) return w;
    }
    return nullptr;
}

// A pixel of the window's own image as 0xRRGGBB.
uint32_t ShownRgb(SDL_Window* w, int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (!s || x >= s->w || y >= s->h) return 0xDEAD;
    const uint8_t* at =
        static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    uint32_t pixel = 0;
    std::memcpy(&pixel, at, s->format->BytesPerPixel);
    uint8_t r, g, b;
    SDL_GetRGB(pixel, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// A 565 pixel as SDL converts it for showing, 0xRRGGBB.
uint32_t AsShown(uint16_t pixel) {
    uint32_t out = 0;
    SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB565, &pixel, 2, SDL_PIXELFORMAT_RGB888, &out, 4);
    return out & 0xFFFFFF;
}

// Frames go to the window's own image, with no renderer set up behind it: a frame shows whole
// at first, then its changed rows alone, and a resized window is filled by the frame at once.
TEST_F(WindowSdl, FramesGoToTheWindowsImageChangedRowsAlone) {
    sWin_window* w = win_create_window(0, kClass, "Frames to the window image",
                                       WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 64, 48, nullptr);
    ASSERT_TRUE(w);
    Settle(100);
    SDL_Window* native = SdlWindowTitled("Frames to the window image");
    ASSERT_TRUE(native);
    std::vector<uint16_t> pixels(64 * 48, 0x07E0);
    sWin_image image{pixels.data(), 64, 48, 128, WIN_PIXELS_565};
    ASSERT_TRUE(win_present(w, &image));
    EXPECT_EQ(SDL_GetRenderer(native), nullptr);
    const uint32_t green = AsShown(0x07E0), red = AsShown(0xF800);
    EXPECT_EQ(ShownRgb(native, 0, 0), green);
    EXPECT_EQ(ShownRgb(native, 63, 47), green);

    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < 64; ++x) pixels[size_t(y * 64 + x)] = 0xF800;
    ASSERT_TRUE(win_present(w, &image));
    ASSERT_TRUE(win_present(w, &image));  // the same again: nothing to show anew
    EXPECT_EQ(ShownRgb(native, 5, 9), green);
    EXPECT_EQ(ShownRgb(native, 5, 10), red);
    EXPECT_EQ(ShownRgb(native, 63, 19), red);
    EXPECT_EQ(ShownRgb(native, 5, 20), green);

    ASSERT_TRUE(win_set_window_pos(w, WIN_Z_TOP, 40, 40, 128, 96, SWP_NOZORDER));
    Settle(200);
    EXPECT_EQ(ShownRgb(native, 127, 95), green);  // stretched to the new size
    EXPECT_EQ(ShownRgb(native, 100, 30), red);
}

// Full screen: the window covers the real display with the frame scaled to it, its shape kept
// (a 2:1 frame on any usual display leaves black bars above and below); the pointer arrives in
// the frame's pixels; windowed again, the window is back at its rectangle.
TEST_F(WindowSdl, FullScreenScalesTheFrameAndMapsThePointer) {
    sWin_window* w = win_create_window(0, kClass, "Full screen check", WS_POPUP | WS_VISIBLE, 40,
                                       40, 64, 32, nullptr);
    ASSERT_TRUE(w);
    Settle(100);
    SDL_Window* native = SdlWindowTitled("Full screen check");
    ASSERT_TRUE(native);
    std::vector<uint16_t> pixels(64 * 32, 0x07E0);
    sWin_image image{pixels.data(), 64, 32, 128, WIN_PIXELS_565};
    ASSERT_TRUE(win_present(w, &image));

    ASSERT_TRUE(win_set_fullscreen(w));
    Settle(300);
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    int rw = 0, rh = 0;
    SDL_GetWindowSize(native, &rw, &rh);
    if (rw != desktop.w || rh != desktop.h) GTEST_SKIP() << "the window system keeps its size";
    // Also where no window manager grants the full-screen state (a bare X server).
    int xw = 0, xh = 0;
    RealSize(native, &xw, &xh);
    EXPECT_EQ(xw, desktop.w);
    EXPECT_EQ(xh, desktop.h);
    ASSERT_TRUE(win_present(w, &image));
    const sWin_rect box = win_letterbox(64, 32, rw, rh);
    ASSERT_GT(box.top, 0) << "the display is not wider than 2:1";
    const uint32_t green = AsShown(0x07E0);
    EXPECT_EQ(ShownRgb(native, rw / 2, rh / 2), green);
    EXPECT_EQ(ShownRgb(native, rw / 2, box.top - 1), 0u);  // the bar above
    EXPECT_EQ(ShownRgb(native, rw / 2, box.bottom), 0u);   // and below
    EXPECT_EQ(ShownRgb(native, box.left, box.top), green);
    EXPECT_EQ(ShownRgb(native, box.right - 1, box.bottom - 1), green);
    sWin_rect client{};
    ASSERT_TRUE(win_get_client_rect(w, &client));
    EXPECT_EQ(client.right, 64);  // the program's view is unchanged
    sWin_image kept{};
    ASSERT_TRUE(win_presented_image(w, &kept));
    EXPECT_EQ(kept.width, 64);

    // The middle of the display is the middle of the frame; a bar holds at the frame's edge.
    win_set_foreground(w);
    win_inject_activate(w, true);
    Pump();
    const struct {
        int x, y;
        int32_t wantX, wantY;
    } kMoves[] = {{rw / 2, rh / 2, 32, 16}, {rw / 2, 0, 32, 0}, {rw - 1, rh - 1, 63, 31}};
    for (const auto& m : kMoves) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(native);
        e.motion.x = m.x;
        e.motion.y = m.y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        Log().clear();
        Settle(20);
        const sLogged* move = Last(WM_MOUSEMOVE);
        ASSERT_TRUE(move) << m.x << "," << m.y;
        EXPECT_EQ(win_lparam_x(move->lParam), m.wantX) << m.x << "," << m.y;
        EXPECT_EQ(win_lparam_y(move->lParam), m.wantY) << m.x << "," << m.y;
    }

    ASSERT_TRUE(win_set_fullscreen(nullptr));
    Settle(300);
    RealSize(native, &rw, &rh);
    EXPECT_EQ(rw, 64);
    EXPECT_EQ(rh, 32);
    ASSERT_TRUE(win_get_client_rect(w, &client));
    EXPECT_EQ(client.right, 64);
    EXPECT_EQ(client.bottom, 32);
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
