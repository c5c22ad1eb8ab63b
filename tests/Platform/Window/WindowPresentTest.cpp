// Presenting finished frames: the window keeps a copy whose pixels tests read back.
#include <cstring>

#include "WindowFixture.h"

namespace {

using WindowPresent = WindowTest;

// The padding value 0xAAAA matches no expected pixel. If rows were stepped by their width (6
// bytes) and not by the pitch (8), the first pixel of the second row would read as padding and
// fail.
TEST_F(WindowPresent, KeepsACopyOfEachFormat) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    // Two rows of three pixels with two bytes of padding per row (pitch 8).
    const uint16_t k565[] = {0xF800, 0x07E0, 0x001F, 0xAAAA, 0x8410, 0xFFFF, 0x0000, 0xAAAA};
    const uint16_t k555[] = {0x7C00, 0x03E0, 0x001F, 0xAAAA, 0x4210, 0x7FFF, 0x0000, 0xAAAA};
    const uint32_t k8888[] = {0xFF123456, 0x00ABCDEF, 0x00000000,
                              0x00FFFFFF, 0x00800000, 0x00008000};
    const struct {
        const char* why;
        const void* pixels;
        // Bytes from the start of one row to the next: 3 x 2 + 2 = 8 for the 16-bit formats, 3 x 4
        // = 12 with no padding for 8888.
        int32_t pitch;
        eWin_pixels format;
        // For 565, 0x8410 splits into red 10000, green 100000 and blue 10000. Red and blue widen
        // to 10000100 (0x84), the six green bits to 10000010 (0x82), giving 0x848284. In 555 green
        // has five bits too, so 0x4210 gives an even 0x848484.
        uint32_t rgb[6];  // widened by bit copying: 5 bits abcde -> abcdeabc
    } kCases[] = {
        {"565",
         k565,
         8,
         WIN_PIXELS_565,
         {0xFF0000, 0x00FF00, 0x0000FF, 0x848284, 0xFFFFFF, 0x000000}},
        {"555",
         k555,
         8,
         WIN_PIXELS_555,
         {0xFF0000, 0x00FF00, 0x0000FF, 0x848484, 0xFFFFFF, 0x000000}},
        {"8888 ignores the top byte",
         k8888,
         12,
         WIN_PIXELS_8888,
         {0x123456, 0xABCDEF, 0x000000, 0xFFFFFF, 0x800000, 0x008000}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sWin_image image{c.pixels, 3, 2, c.pitch, c.format};
        ASSERT_TRUE(win_present(w, &image));
        sWin_image shown{};
        ASSERT_TRUE(win_presented_image(w, &shown));
        EXPECT_EQ(shown.width, 3);
        EXPECT_EQ(shown.height, 2);
        // The copy keeps the caller's format; colours are widened only when a pixel is read.
        EXPECT_EQ(shown.format, c.format);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(win_image_pixel_rgb(&shown, i % 3, i / 3), c.rgb[i]) << "pixel " << i;
        // Column 3 is the first one past a width of 3. Outside positions read as 0, the same as a
        // black pixel, so the result alone does not tell them apart.
        EXPECT_EQ(win_image_pixel_rgb(&shown, 3, 0), 0u);  // outside
        EXPECT_EQ(win_image_pixel_rgb(&shown, 0, -1), 0u);
    }
}

// Clearing the buffer after win_present must not change the frame, so a caller may reuse or free
// its pixels as soon as the call returns.
TEST_F(WindowPresent, TheCopyDoesNotFollowTheCallersBuffer) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    uint32_t pixels[4] = {0x111111, 0x222222, 0x333333, 0x444444};
    sWin_image image{pixels, 2, 2, 8, WIN_PIXELS_8888};
    ASSERT_TRUE(win_present(w, &image));
    std::memset(pixels, 0, sizeof pixels);
    sWin_image shown{};
    ASSERT_TRUE(win_presented_image(w, &shown));
    EXPECT_EQ(win_image_pixel_rgb(&shown, 1, 1), 0x444444u);
}

TEST_F(WindowPresent, BadImagesAreRefusedAndTheLastFrameStays) {
    sWin_window* w = Make();
    ASSERT_TRUE(w);
    sWin_image none{};
    EXPECT_FALSE(win_presented_image(w, &none));  // nothing presented yet
    uint16_t pixels[16] = {0xF800};
    sWin_image good{pixels, 2, 2, 4, WIN_PIXELS_565};
    ASSERT_TRUE(win_present(w, &good));
    const struct {
        const char* why;
        // Rows spoil the good image in one respect each: a pitch of 3, say, is one byte short of
        // two 2-byte pixels. The too-wide row has a matching pitch but only 16 pixels behind it,
        // so it must be refused before any pixel is read.
        sWin_image image;
    } kBad[] = {
        {"no pixels", {nullptr, 2, 2, 4, WIN_PIXELS_565}},
        {"zero width", {pixels, 0, 2, 4, WIN_PIXELS_565}},
        {"negative height", {pixels, 2, -1, 4, WIN_PIXELS_565}},
        {"pitch shorter than a row", {pixels, 2, 2, 3, WIN_PIXELS_565}},
        {"negative pitch", {pixels, 2, 2, -4, WIN_PIXELS_565}},
        {"unknown format", {pixels, 2, 2, 4, eWin_pixels(0)}},
        {"too wide", {pixels, 9000, 1, 18000, WIN_PIXELS_565}},
    };
    for (const auto& c : kBad) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(win_present(w, &c.image));
    }
    EXPECT_FALSE(win_present(w, nullptr));
    EXPECT_FALSE(win_present(nullptr, &good));
    sWin_image shown{};
    // The frame from before the refusals must still be there, so checking has to be finished
    // before the kept copy is touched.
    ASSERT_TRUE(win_presented_image(w, &shown));
    EXPECT_EQ(shown.width, 2);
    EXPECT_EQ(win_image_pixel_rgb(&shown, 0, 0), 0xFF0000u);
}

}  // namespace
