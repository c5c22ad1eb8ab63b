// 2D drawing into the render target and fills and blits between surfaces under the Direct3D
// driver, on 8-bit (palette index) and 16-bit targets, by DirectDraw and in software; every
// result is read back as raw pixels through locks.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/pixfmt.h"
#include "Source/Graph/rdev.h"
#include "tests/Source/Graph/Drivers/DriverFixture.h"

namespace {

// One parameter set of the Dx2d suite. The name also becomes the last part of the test's name
// through the generator at the end of the suite, so it must be unique and made of letters and
// digits.
struct sDepth {
    const char* name;
    int32_t bits;
    bool blits;  // whether DirectDraw offers fills, blits and stretches
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// sDepth. Without it a failing parameter would be printed as raw bytes, pointer included.
void PrintTo(const sDepth& depth, std::ostream* out) {
    *out << depth.name;
}

// The palettised machine's ramp device for 8 bits, the default machine's hardware device for 16.
class Dx2dBase : public SurfaceDriverFixture {
  protected:
    // Returns what the driver's setup returns, which the tests expect to be 1, or 0 when the
    // machine refuses the profile. The palettised profile gets the ramp mode flag and the other
    // one the hardware flag, on top of the flags passed in.
    static int32_t Start(int32_t bits, bool blits, eD3d_profile which, uint32_t flags = 0) {
        sD3d_profile profile = d3d_make_profile(which);
        if (!blits) {
            // The capabilities are cleared for the hardware and for the emulation alike. If one of
            // the two still offered blits, a run meant for software could go through DirectDraw,
            // and the Blt counts in the tests would not hold.
            for (DDCAPS* c : {&profile.drivers[0].caps, &profile.drivers[0].emulationCaps}) {
                constexpr uint32_t kBlits = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH |
                                            DDCAPS_COLORKEY | DDCAPS_CANBLTSYSMEM;
                // Only the blit bits of dwCaps go; its other capabilities stay. The colour key,
                // effects and video/system memory fields below describe blits in detail and are
                // zeroed whole.
                c->dwCaps &= ~kBlits;
                c->dwCKeyCaps = c->dwFXCaps = 0;
                c->dwSVBCaps = c->dwVSBCaps = c->dwSSBCaps = 0;
                c->dwSVBCKeyCaps = c->dwVSBCKeyCaps = c->dwSSBCKeyCaps = 0;
                c->dwSVBFXCaps = c->dwVSBFXCaps = c->dwSSBFXCaps = 0;
            }
        }
        // The altered profile has to be in place before StartMode, which enumerates the drivers
        // and then sets one up.
        if (!d3d_set_profile(profile)) return 0;
        return StartMode(640, 480, bits,
                         flags | (which == D3D_PROFILE_PALETTISED ? kDxModeRamp : kDxModeHardware));
    }

    // Bytes per pixel. Whatever is not 8 bits counts as 2 bytes, so the helpers built on this suit
    // 8-bit and 16-bit surfaces only.
    static int32_t Bytes(const sSurface* s) {
        return (s->format_code & kPixfmtBitsMask) == 8 ? 1 : 2;
    }
    // The raw pixels of a region of level 0 (all of it by default), row by row; the 2D lock is
    // given back first.
    static std::vector<uint32_t> Pixels(sSurface* s, int32_t x0 = 0, int32_t y0 = 0,
                                        int32_t width = 0, int32_t height = 0) {
        dx2d_release_lock();
        // A zero size stands for the full size of the surface, not for what is left of it after x0
        // and y0, so a caller that gives an offset must give the size too.
        if (!width) width = s->width;
        if (!height) height = s->height;
        std::vector<uint32_t> out;
        sLock_record lock{};
        lock.flags = kLockRead | kLockWholeLevel;
        EXPECT_EQ(rdev.lock_prim(s, &lock), 1);
        // The check above does not stop the function, so a failed lock ends here with an empty
        // result. The caller's comparison then fails instead of reading through a null pointer.
        if (!lock.data) return out;
        for (int32_t y = y0; y < y0 + height; ++y)
            for (int32_t x = x0; x < x0 + width; ++x) {
                // The pitch is in bytes and may be larger than the width times the pixel size: 13
                // pixels at 8 bits take 16 bytes.
                const uint8_t* p = lock.data + y * lock.pitch + x * Bytes(s);
                uint16_t v = p[0];
                // The two bytes are copied rather than read through a uint16_t pointer, which
                // keeps clear of alignment and aliasing rules.
                if (Bytes(s) == 2) std::memcpy(&v, p, 2);
                out.push_back(v);
            }
        rdev.unlock_prim(&lock);
        return out;
    }
    // Raw pixels of level 0 from a function of the position.
    static void Paint(sSurface* s, const std::function<uint32_t(int32_t, int32_t)>& pixel) {
        // The lock of the 2D routines is given back first, as in Pixels, so that the lock taken
        // here is the one in force while the pixels are written.
        dx2d_release_lock();
        sLock_record lock{};
        lock.flags = kLockWrite | kLockWholeLevel;
        // A failed assertion returns from Paint alone; the calling test runs on with the surface
        // unpainted and is still reported as failed.
        ASSERT_EQ(rdev.lock_prim(s, &lock), 1);
        for (int32_t y = 0; y < s->height; ++y)
            for (int32_t x = 0; x < s->width; ++x) {
                const uint16_t v = uint16_t(pixel(x, y));
                uint8_t* p = lock.data + y * lock.pitch + x * Bytes(s);
                if (Bytes(s) == 2)
                    std::memcpy(p, &v, 2);
                else
                    *p = uint8_t(v);
            }
        rdev.unlock_prim(&lock);
    }
    // Goes through the surface's own conversion, so an expected value suffers the same loss of
    // colour precision as the format itself.
    static uint32_t PixelOf(const sSurface* s, const sColour& c) {
        return s->colour_to_pixel(s, &c);
    }
    // A running total, so tests take it before and after a call and compare the difference.
    static uint32_t BltCalls() { return d3d_call_count("IDirectDrawSurface::Blt"); }
};

// Runs each of its tests at both depths, with and without DirectDraw blits. SetUp starts the mode
// and picks the two raw pixel values, paper and ink, in which the expected pictures are written.
class Dx2d : public Dx2dBase, public testing::WithParamInterface<sDepth> {
  protected:
    void SetUp() override {
        Dx2dBase::SetUp();
        const sDepth& d = GetParam();
        ASSERT_EQ(
            Start(d.bits, d.blits, d.bits == 8 ? D3D_PROFILE_PALETTISED : D3D_PROFILE_HARDWARE), 1);
        // Confirms that the mode really has the depth asked for; the paper value and the size of
        // the pixels compared later depend on it.
        ASSERT_EQ(dxdisp.screen.format_code & kPixfmtBitsMask, uint32_t(d.bits));
        // Paper and ink differ in both bytes of a 16-bit pixel, so a pixel written with the
        // wrong size shows.
        mPaper = d.bits == 8 ? 0x5A : 0x5A5A;
        // The ink can be converted only now, since the conversion belongs to the screen surface
        // that the mode has just set up.
        mInk = PixelOf(Screen(), kInkColour);
        // The palette or the 16-bit format decides what the ink becomes, so the properties the
        // pictures rely on are checked here instead of assumed.
        ASSERT_NE(mInk, mPaper);
        ASSERT_NE(mInk & 0xFF, 0u);
        if (d.bits == 16) {
            ASSERT_NE(mInk >> 8, 0u);
        }
    }
    static sSurface* Screen() { return &dxdisp.screen; }
    // An off-screen 2D surface of the mode's depth, filled with paper.
    sSurface* Surface(int32_t width, int32_t height, uint16_t flags = 0) {
        // Creation is checked without stopping, because a function that returns a value cannot use
        // a fatal assertion. The null pointer goes back to the test, which asserts on it.
        sSurface* s = surf_create(flags, width, height, 0, 0, 256, nullptr, nullptr);
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        EXPECT_EQ(s->format_code & kPixfmtBitsMask, uint32_t(GetParam().bits));
        Paint(s, [&](int32_t, int32_t) { return mPaper; });
        return s;
    }
    // '#' ink, '.' paper, any other letter the raw pixel given for it.
    std::vector<uint32_t> Picture(const std::vector<std::string>& rows,
                                  const std::function<uint32_t(char)>& other = nullptr) const {
        // The rows are joined top to bottom and left to right, the order Pixels uses, so the two
        // vectors compare directly. Without a function for other letters, a character besides '#'
        // and '.' calls an empty std::function, which throws.
        std::vector<uint32_t> out;
        for (const std::string& row : rows)
            for (char c : row) out.push_back(c == '#' ? mInk : c == '.' ? mPaper : other(c));
        return out;
    }

    // Never 0 (the key); at 16 bits neither byte is 0, so a pixel copied by halves shows.
    uint32_t Pattern(int32_t x, int32_t y) const {
        // The low byte runs from 1 to 250. Position (4, 4) gives 1 + 68 = 69, or 0x8045 at 16
        // bits. On a 16-pixel-wide surface the values start again at (10, 15), which equals (0,
        // 0).
        const uint32_t n = uint32_t(1 + (x + 16 * y) % 250);
        return GetParam().bits == 16 ? n | 0x8000u : n;
    }

    // Static, so that case lambdas without a capture can use it as well.
    static inline const sColour kInkColour = ColourFromArgb(0xFF20C040u);
    uint32_t mPaper = 0;
    uint32_t mInk = 0;
};

// A 13 x 8 canvas: at 8 bits its rows are padded to 16 bytes, so a write past the right edge
// that is not clipped lands at the start of the next row.
TEST_P(Dx2d, RoutinesWriteTheirPixelsAndClipAtTheEdges) {
    const sColour& ink = kInkColour;
    // The pictures are laid out as they look.
    // clang-format off
    const struct {
        const char* what;
        std::function<void()> draw;
        std::vector<std::string> picture;
    } kCases[] = {
        {"spans of every length and start",
         [&] {
             // A span takes its first and last x, both included, then the row: 0 to 0 is one pixel
             // and 1 to 2 is two.
             rdev.span_prim(0, 0, 0, &ink);
             rdev.span_prim(1, 2, 1, &ink);
             rdev.span_prim(2, 4, 2, &ink);
             rdev.span_prim(3, 7, 3, &ink);
             rdev.span_prim(1, 7, 4, &ink);
             rdev.span_prim(4, 12, 5, &ink);
             // The end lies before the start, so nothing is drawn and row 6 stays paper; the ends
             // are not swapped.
             rdev.span_prim(10, 5, 6, &ink);
         },
         {"#............",
          ".##..........",
          "..###........",
          "...#####.....",
          ".#######.....",
          "....#########",
          ".............",
          "............."}},
        {"spans clipped on every side",
         [&] {
             rdev.span_prim(-5, 40, 1, &ink);
             rdev.span_prim(-3, 2, 3, &ink);
             rdev.span_prim(11, 30, 5, &ink);
             // Rows -1 and 8 lie just above and below the canvas, and the two spans on row 6 lie
             // wholly to its right and left. None of the four may leave a pixel.
             rdev.span_prim(0, 12, -1, &ink);
             rdev.span_prim(0, 12, 8, &ink);
             rdev.span_prim(13, 20, 6, &ink);
             rdev.span_prim(-9, -1, 6, &ink);
         },
         {".............",
          "#############",
          ".............",
          "###..........",
          ".............",
          "...........##",
          ".............",
          "............."}},
        {"pixel rows by mask",
         [&] {
             // The mask is read from its top bit, which belongs to the leftmost pixel: 0xA000 is
             // 1010..., so x = 2 and x = 4 are drawn.
             rdev.pixel_row_prim(2, 0, 3, 0xA000, &ink);
             // The count limits the mask: four bits are set but only three pixels are drawn.
             rdev.pixel_row_prim(0, 1, 3, 0xF000, &ink);
             rdev.pixel_row_prim(5, 2, 16, 0xFFFF, &ink);
             // Clipping on the left must drop mask bits along with their pixels. 0101 from x = -2
             // covers -2 to 1 and sets -1 and 1, so just x = 1 shows.
             rdev.pixel_row_prim(-2, 3, 4, 0x5000, &ink);
             rdev.pixel_row_prim(0, 8, 16, 0xFFFF, &ink);
         },
         {"..#.#........",
          "###..........",
          ".....########",
          ".#...........",
          ".............",
          ".............",
          ".............",
          "............."}},
        {"points",
         [&] {
             rdev.point_prim(0, 0, &ink);
             rdev.point_prim(12, 7, &ink);
             rdev.point_prim(13, 0, &ink);
             rdev.point_prim(-1, 3, &ink);
             // At 8 bits x = 16 is exactly one padded row further on, so without clipping the
             // point (16, 2) would appear at (0, 3). The last point lies on the row below the
             // canvas.
             const sScreen_point list[] = {{3, 2}, {4, 2}, {16, 2}, {6, 8}};
             const sColour* colours[] = {&ink, &ink, &ink, &ink};
             rdev.points_prim(4, list, colours);
         },
         {"#............",
          ".............",
          "...##........",
          ".............",
          ".............",
          ".............",
          ".............",
          "............#"}},
        {"lines",
         [&] {
             // Both ends are drawn, and a position halfway between two pixels stays on the side of
             // the start. Here x = 1 is at y = 0.5 and is drawn on row 0; the rising line below
             // has x = 1 at y = 6.5 and is drawn on row 7.
             rdev.line_prim(0, 0, 4, 2, &ink);
             rdev.line_prim(6, 0, 8, 4, &ink);
             rdev.line_prim(0, 7, 4, 5, &ink);
             // A line whose ends coincide still draws its one pixel.
             rdev.line_prim(10, 3, 10, 3, &ink);
             rdev.line_prim(8, 6, 20, 6, &ink);
         },
         {"##....#......",
          "..##..#......",
          "....#..#.....",
          ".......#..#..",
          "........#....",
          "....#........",
          "..##....#####",
          "##..........."}},
        {"lines clipped",
         [&] {
             rdev.line_prim(-2, -2, 3, 3, &ink);
             // Clipping must not bend the line: along x + y = 18 the canvas holds just (11, 7) and
             // (12, 6).
             rdev.line_prim(9, 9, 14, 4, &ink);
         },
         {"#............",
          ".#...........",
          "..#..........",
          "...#.........",
          ".............",
          ".............",
          "............#",
          "...........#."}},
        {"polygons",
         [&] {
             // The left and right edges are included but the bottom row is not: y from 1 to 4
             // fills rows 1, 2 and 3, while x from 2 to 6 fills five pixels.
             const sScreen_point box[] = {{2, 1}, {6, 1}, {6, 4}, {2, 4}};
             rdev.poly2d_prim(4, box, &ink);
             // A polygon with no height is the exception to the bottom row rule: its single row is
             // drawn from the smallest x to the largest, 0 to 10.
             const sScreen_point flat[] = {{0, 6}, {10, 6}, {3, 6}};
             rdev.poly2d_prim(3, flat, &ink);
         },
         {".............",
          "..#####......",
          "..#####......",
          "..#####......",
          ".............",
          ".............",
          "###########..",
          "............."}},
        {"polygons clipped",
         [&] {
             const sScreen_point left[] = {{-3, -2}, {4, -2}, {4, 3}, {-3, 3}};
             rdev.poly2d_prim(4, left, &ink);
             const sScreen_point right[] = {{10, 5}, {20, 5}, {20, 9}, {10, 9}};
             rdev.poly2d_prim(4, right, &ink);
         },
         {"#####........",
          "#####........",
          "#####........",
          ".............",
          ".............",
          "..........###",
          "..........###",
          "..........###"}},
        {"rectangles and cleared rows",
         [&] {
             // Rectangles are given by two corners, both included, unlike polygons, which leave
             // out their bottom row. Cleared rows include both the first and the last row as well.
             rdev.rect_prim(1, 1, 3, 2, &ink);
             rdev.rect_prim(12, 0, 12, 0, &ink);
             rdev.clear_rows_prim(6, 7, &ink);
         },
         {"............#",
          ".###.........",
          ".###.........",
          ".............",
          ".............",
          ".............",
          "#############",
          "#############"}},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        sSurface* canvas = Surface(13, 8);
        ASSERT_NE(canvas, nullptr);
        // Setting a target returns the one before it. That one is put back before the canvas is
        // read and freed, so the driver is not left drawing into a freed surface.
        sSurface* previous = rdev.set_target_prim(canvas);
        c.draw();
        rdev.set_target_prim(previous);
        EXPECT_EQ(Pixels(canvas), Picture(c.picture));
        EXPECT_EQ(surf_free(canvas), 1);
    }
    EXPECT_EQ(LastLog("DXVID"), "");
}

// The display's own surface, drawn across its bottom right corner (640 x 480) and its top rows.
TEST_P(Dx2d, RoutinesOnTheScreen) {
    const sColour& ink = kInkColour;
    Paint(Screen(), [&](int32_t, int32_t) { return mPaper; });
    rdev.span_prim(630, 700, 479, &ink);
    // 0x9100 sets bits 0, 3 and 7 from the left, which are x = 636, 639 and 643; the last is past
    // the edge and must vanish.
    rdev.pixel_row_prim(636, 476, 8, 0x9100, &ink);
    rdev.point_prim(629, 473, &ink);
    rdev.point_prim(640, 473, &ink);
    // The line steps two pixels per row and leaves the screen on row 475, where x = 639 is drawn
    // and 640 is not. Its last pixel, (641, 476), is outside as well.
    rdev.line_prim(633, 472, 641, 476, &ink);
    const sScreen_point corner[] = {{628, 477}, {650, 477}, {650, 479}, {628, 479}};
    rdev.poly2d_prim(4, corner, &ink);
    rdev.rect_prim(627, 472, 628, 473, &ink);
    // Reads the 13 x 8 corner from (627, 472) to (639, 479), so column 0 of the picture is x = 627
    // and row 0 is y = 472.
    const std::vector<uint32_t> got = Pixels(Screen(), 627, 472, 13, 8);
    // clang-format off
    EXPECT_EQ(got, Picture({"##....##.....",
                            "###.....##...",
                            "..........##.",
                            "............#",
                            ".........#..#",
                            ".############",
                            ".############",
                            "...##########"}));
    // clang-format on
    rdev.clear_rows_prim(1, 2, &ink);
    // Four full rows, so row r begins at index 640 * r. Rows 0 and 3 show that clearing rows 1 and
    // 2 did not spill over.
    const std::vector<uint32_t> top = Pixels(Screen(), 0, 0, 640, 4);
    for (int32_t x : {0, 1, 320, 639}) {
        EXPECT_EQ(top[size_t(x)], mPaper) << x;
        EXPECT_EQ(top[size_t(640 + x)], mInk) << x;
        EXPECT_EQ(top[size_t(1280 + x)], mInk) << x;
        EXPECT_EQ(top[size_t(1920 + x)], mPaper) << x;
    }
    EXPECT_EQ(LastLog("DXVID"), "");
}

TEST_P(Dx2d, PolygonsTallerThanTheUsualScreen) {
    sSurface* tall = Surface(8, 1000);
    ASSERT_NE(tall, nullptr);
    sSurface* previous = rdev.set_target_prim(tall);
    const sScreen_point box[] = {{0, 0}, {5, 0}, {5, 999}, {0, 999}};
    rdev.poly2d_prim(4, box, &kInkColour);
    rdev.set_target_prim(previous);
    const std::vector<uint32_t> pixels = Pixels(tall);
    // Row 998 is the last one filled, as a polygon's bottom row (999) is left out. Both side edges
    // are tested on each row, and x = 6 shows that the fill stops in time.
    for (int32_t y : {0, 500, 767, 900, 998}) {
        EXPECT_EQ(pixels[size_t(y * 8)], mInk) << y;
        EXPECT_EQ(pixels[size_t(y * 8 + 5)], mInk) << y;
        EXPECT_EQ(pixels[size_t(y * 8 + 6)], mPaper) << y;
    }
}

// Fills, blits and stretches between two surfaces, by DirectDraw when it offers them and in
// software otherwise.
TEST_P(Dx2d, FillsBlitsAndStretches) {
    const sColour& ink = kInkColour;
    const uint16_t keyed = kSurfKeyed;
    const struct {
        const char* what;
        std::function<int32_t(sSurface* from, sSurface* to)> run;
        std::vector<std::string> picture;  // a..h: the source pixels (0..7, 0)
    } kCases[] = {
        {"fill",
         [&](sSurface*, sSurface* to) {
             // Surface rectangles are x, y, width and height, not two corners as in rect_prim:
             // this one covers columns 2 to 4 of rows 1 and 2.
             const sSurf_rect r{2, 1, 3, 2};
             return rdev.fill_prim(to, 0, &r, &ink);
         },
         {"........", "..###...", "..###...", "........"}},
        {"blit",
         [&](sSurface* from, sSurface* to) {
             // Without the key flag, pixels of value 0 are copied like others, so 'c' arrives as 0
             // even though the surfaces are keyed.
             const sSurf_rect r{1, 0, 3, 1};
             return rdev.blit_prim(from, 0, &r, to, 0, 4, 2, 0);
         },
         {"........", "........", "....bcd.", "........"}},
        {"colour-keyed blit",
         [&](sSurface* from, sSurface* to) {
             // With the flag the two key pixels are skipped, and the paper of the target shows at
             // 'c' and 'e'.
             const sSurf_rect r{0, 0, 8, 1};
             return rdev.blit_prim(from, 0, &r, to, 0, 0, 3, kBlitUseKey);
         },
         {"........", "........", "........", "ab.d.fgh"}},
        {"stretch to twice the width",
         [&](sSurface* from, sSurface* to) {
             const sSurf_rect r{0, 0, 4, 1}, t{0, 1, 8, 1};
             return rdev.blit_stretch_prim(from, 0, &r, to, 0, &t);
         },
         {"........", "aabbccdd", "........", "........"}},
        {"stretch 3 to 7 and 1 row to 2",
         [&](sSurface* from, sSurface* to) {
             // Each target column takes source column i * 3 / 7, rounded down: i = 0 to 2 give 0,
             // 3 and 4 give 1, 5 and 6 give 2, hence "fffgghh". The single source row is repeated.
             const sSurf_rect r{5, 0, 3, 1}, t{1, 2, 7, 2};
             return rdev.blit_stretch_prim(from, 0, &r, to, 0, &t);
         },
         {"........", "........", ".fffgghh", ".fffgghh"}},
        {"shrink to half",
         [&](sSurface* from, sSurface* to) {
             // Shrinking picks pixels and does not average them: target columns 0 to 3 take source
             // columns 0, 2, 4 and 6. Key pixels are copied here too.
             const sSurf_rect r{0, 0, 8, 1}, t{2, 0, 4, 1};
             return rdev.blit_stretch_prim(from, 0, &r, to, 0, &t);
         },
         {"..aceg..", "........", "........", "........"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The source row holds two key pixels (value 0).
        sSurface* from = Surface(8, 1, keyed);
        sSurface* to = Surface(8, 4, keyed);
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        Paint(from, [&](int32_t x, int32_t y) { return x == 2 || x == 4 ? 0 : Pattern(x, y); });
        // Taken after both surfaces are made and painted, so the difference counts the tested call
        // alone: one Blt through DirectDraw, none in software. This shows which path ran, not just
        // that the pixels are right.
        const uint32_t before = BltCalls();
        EXPECT_EQ(c.run(from, to), 1);
        EXPECT_EQ(BltCalls() - before, GetParam().blits ? 1u : 0u);
        const std::vector<uint32_t> got = Pixels(to);
        // A letter is the x of its source pixel: 'd' is 3, whose pattern is 4 at 8 bits and 0x8004
        // at 16.
        EXPECT_EQ(got, Picture(c.picture, [&](char k) {
                      return k == 'c' || k == 'e' ? 0 : Pattern(k - 'a', 0);
                  }));
        EXPECT_EQ(surf_free(from), 1);
        EXPECT_EQ(surf_free(to), 1);
    }
    EXPECT_EQ(LastLog("DXVID"), "");
}

TEST_P(Dx2d, OverlappingBlitsWithinOneSurface) {
    // The moves go down, up, right, left and diagonally by less than the 8 x 8 block, so source
    // and target overlap each time. A copy in one fixed order would overwrite pixels it has yet to
    // read in some of them.
    const struct { int32_t dx, dy; } kMoves[] = {{0, 3}, {0, -3}, {2, 0}, {-2, 0}, {2, 2}};
    for (const auto& move : kMoves) {
        // The pattern holds no 0, so the keyed copy must give the same picture as the plain one.
        for (int32_t keyed : {0, kBlitUseKey}) {
            SCOPED_TRACE(testing::Message() << move.dx << "," << move.dy << " keyed " << keyed);
            sSurface* s = Surface(16, 16);
            ASSERT_NE(s, nullptr);
            Paint(s, [&](int32_t x, int32_t y) { return Pattern(x, y); });
            const sSurf_rect from{4, 4, 8, 8};
            rdev.blit_prim(s, 0, &from, s, 0, 4 + move.dx, 4 + move.dy, keyed);
            const std::vector<uint32_t> got = Pixels(s);
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x) {
                    const int32_t sx = x - move.dx, sy = y - move.dy;
                    // Whether (x, y) lies in the block's new place. For the move (0, 3) the block
                    // covers rows 7 to 14, and (5, 7) must hold what was at (5, 4), which is 70 in
                    // the low byte.
                    const bool moved = x >= 4 + move.dx && x < 12 + move.dx && y >= 4 + move.dy &&
                                       y < 12 + move.dy;
                    ASSERT_EQ(got[size_t(y * 16 + x)], moved ? Pattern(sx, sy) : Pattern(x, y))
                        << x << "," << y;
                }
            EXPECT_EQ(surf_free(s), 1);
        }
    }
}

// Rectangles are the caller's to clip; one reaching past the bottom edge, where no row padding
// hides a stray write, fails with its message and leaves every pixel as it was.
TEST_P(Dx2d, RectanglesPastTheEdgeFailAndWriteNothing) {
    const struct {
        const char* what;
        std::function<int32_t(sSurface* from, sSurface* to)> run;
        const char* message;
    } kCases[] = {
        {"fill",
         [](sSurface*, sSurface* to) {
             // Rows 6 to 9 of a surface that has 8. The other cases overrun in the same way, the
             // blits with rows 6 to 9 and the stretches with rows 4 to 11.
             const sSurf_rect r{0, 6, 4, 4};
             return rdev.fill_prim(to, 0, &r, &kInkColour);
         },
         "Colour fill failed"},
        {"blit",
         [](sSurface* from, sSurface* to) {
             const sSurf_rect r{0, 0, 4, 4};
             return rdev.blit_prim(from, 0, &r, to, 0, 2, 6, 0);
         },
         "Blit failed"},
        {"stretch",
         [](sSurface* from, sSurface* to) {
             const sSurf_rect r{0, 0, 4, 4}, t{0, 4, 8, 8};
             return rdev.blit_stretch_prim(from, 0, &r, to, 0, &t);
         },
         "Stretch blit failed"},
        {"blit within one surface",
         [](sSurface*, sSurface* to) {
             // Source and target are the same surface here and in the cases below, so the bounds
             // must also hold for copies within one surface; the other surface goes unused.
             const sSurf_rect r{0, 0, 4, 4};
             return rdev.blit_prim(to, 0, &r, to, 0, 2, 6, 0);
         },
         "Blit failed"},
        {"colour-keyed blit within one surface",
         [](sSurface*, sSurface* to) {
             const sSurf_rect r{0, 0, 4, 4};
             return rdev.blit_prim(to, 0, &r, to, 0, 2, 6, kBlitUseKey);
         },
         "Blit failed"},
        {"stretch within one surface",
         [](sSurface*, sSurface* to) {
             const sSurf_rect r{0, 0, 4, 4}, t{0, 4, 8, 8};
             return rdev.blit_stretch_prim(to, 0, &r, to, 0, &t);
         },
         "Stretch blit failed"},
        {"alpha blit within one surface",
         [](sSurface*, sSurface* to) {
             const sSurf_rect r{0, 0, 4, 4};
             return rdev.blit_alpha_prim(to, 0, &r, to, 0, 2, 6, 128);
         },
         "Alpha constant blit failed"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        sSurface* from = Surface(8, 8);
        sSurface* to = Surface(8, 8);
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        Paint(from, [&](int32_t x, int32_t y) { return Pattern(x, y); });
        // Shifted by 8 columns so that the two surfaces differ at the same position and a stray
        // copy from the source shows.
        Paint(to, [&](int32_t x, int32_t y) { return Pattern(x + 8, y); });
        const std::vector<uint32_t> before = Pixels(to);
        // Cleared for each case, so the message found below comes from this call and not from the
        // case before.
        debug_log_clear();
        EXPECT_EQ(c.run(from, to), 0);
        EXPECT_EQ(Pixels(to), before);
        // Finding the message at position 0 means the line starts with it; further text after it
        // is accepted.
        EXPECT_EQ(LastLog("DXVID").rfind(c.message, 0), 0u) << LastLog("DXVID");
        EXPECT_EQ(surf_free(from), 1);
        EXPECT_EQ(surf_free(to), 1);
    }
}

TEST_P(Dx2d, AlphaBlitMixesTheColoursOfBothPixels) {
    sSurface* from = Surface(4, 1);
    sSurface* to = Surface(4, 1);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    const sColour red = ColourFromArgb(0xFFF00000u), blue = ColourFromArgb(0xFF0000F0u);
    Paint(from, [&](int32_t, int32_t) { return PixelOf(from, red); });
    Paint(to, [&](int32_t, int32_t) { return PixelOf(to, blue); });
    // Two pixels go to x = 1 and 2, leaving one untouched target pixel on either side.
    const sSurf_rect r{0, 0, 2, 1};
    rdev.blit_alpha_prim(from, 0, &r, to, 0, 1, 0, 128);
    // The colours are read back from the stored pixels, since the blit sees them only after the
    // surface format has rounded them or the palette has replaced them.
    sColour source{}, target{};
    from->pixel_to_colour(from, PixelOf(from, red), &source);
    to->pixel_to_colour(to, PixelOf(to, blue), &target);
    // The weights add up to 255 and the sum is divided by 256, so the result fits a byte. A
    // channel of 240 against 0 gives 120 from the source and 119 from the target.
    const auto mix = [](uint8_t s, uint8_t t) { return uint8_t((s * 128 + t * 127) >> 8); };
    const sColour mixed{mix(source.blue, target.blue), mix(source.green, target.green),
                        mix(source.red, target.red), 255};
    const uint32_t want = PixelOf(to, mixed);
    // If the mixed colour mapped to the same pixel as plain blue, the comparison below would pass
    // without a blit having taken place.
    EXPECT_NE(want, PixelOf(to, blue));
    EXPECT_EQ(Pixels(to),
              (std::vector<uint32_t>{PixelOf(to, blue), want, want, PixelOf(to, blue)}));
}

INSTANTIATE_TEST_SUITE_P(
    Depths, Dx2d,
    testing::Values(sDepth{"Indexed8ByDirectDraw", 8, true}, sDepth{"Indexed8InSoftware", 8, false},
                    sDepth{"Rgb16ByDirectDraw", 16, true}, sDepth{"Rgb16InSoftware", 16, false}),
    [](const testing::TestParamInfo<sDepth>& info) { return std::string(info.param.name); });

// For tests that need a fixed depth or machine: they take no parameter and call Start themselves,
// once with DirectDraw blits and once without.
class Dx2dFormats : public Dx2dBase {};

// A 16-bit mode on the palettised machine: 2D surfaces are 16-bit, textures 8-bit indexed.
TEST_F(Dx2dFormats, BlitsBetweenDepthsChangeNothing) {
    for (bool blits : {true, false}) {
        SCOPED_TRACE(blits ? "by DirectDraw" : "in software");
        ASSERT_EQ(Start(16, blits, D3D_PROFILE_PALETTISED, kModeFullScreen), 1);
        sSurface* indexed = surf_create(kSurfTexture, 8, 8, 0, 0, 256, nullptr, nullptr);
        sSurface* rgb = surf_create(0, 8, 8, 0, 0, 256, nullptr, nullptr);
        ASSERT_NE(indexed, nullptr);
        ASSERT_NE(rgb, nullptr);
        // The test means nothing unless the two depths really differ, so both formats are checked
        // first.
        ASSERT_EQ(indexed->format_code & (kPixfmtBitsMask | kPixfmtIndexed), 8u | kPixfmtIndexed);
        ASSERT_EQ(rgb->format_code & kPixfmtBitsMask, 16u);
        // Values 1 to 64, without the key value 0, so a keyed blit that wrongly ran would copy
        // pixels and be noticed.
        Paint(indexed, [](int32_t x, int32_t y) { return uint32_t(1 + x + 8 * y); });
        Paint(rgb, [](int32_t, int32_t) { return 0x1234u; });
        const std::vector<uint32_t> indices = Pixels(indexed), colours = Pixels(rgb);
        const uint32_t before = BltCalls();
        const sSurf_rect r{0, 0, 4, 4}, t{0, 0, 8, 8};
        // Both directions are tried with each kind of blit. The return values are not looked at;
        // unchanged pixels, no Blt call and an empty log are the result that counts.
        for (auto [from, to] : {std::pair{indexed, rgb}, std::pair{rgb, indexed}}) {
            rdev.blit_prim(from, 0, &r, to, 0, 2, 2, 0);
            rdev.blit_prim(from, 0, &r, to, 0, 2, 2, kBlitUseKey);
            rdev.blit_stretch_prim(from, 0, &r, to, 0, &t);
            rdev.blit_alpha_prim(from, 0, &r, to, 0, 0, 0, 128);
        }
        EXPECT_EQ(Pixels(indexed), indices);
        EXPECT_EQ(Pixels(rgb), colours);
        EXPECT_EQ(BltCalls(), before);
        EXPECT_EQ(LastLog("DXVID"), "");
        // Shuts the driver down so that the next pass sets it up anew with the other capabilities.
        dxvid_tidyup();
    }
}

// Drawing into the front buffer of a window: the buffer is the whole desktop, so a fill lands at
// the client area, by DirectDraw and through a lock alike.
TEST_F(Dx2dFormats, WindowedFrontBufferIsDrawnAtTheClientArea) {
    for (bool blits : {true, false}) {
        SCOPED_TRACE(blits ? "by DirectDraw" : "in software");
        ASSERT_EQ(Start(16, blits, D3D_PROFILE_HARDWARE), 1);
        ASSERT_EQ(dxdisp.arrangement, kDxWindowCopy);
        const sWin_rect client = dxdisp_client_rect();
        // The client area must be away from the desktop's corner, or drawing at the wrong origin
        // would land in the same place and go unnoticed.
        ASSERT_TRUE(client.left > 0 || client.top > 0);
        ASSERT_EQ(rdev.draw_buffer_prim(1), 1);
        const sColour ink = ColourFromArgb(0xFF20C040u);
        const uint32_t pixel = PixelOf(&dxdisp.screen, ink);
        rdev.rect_prim(0, 0, 1, 1, &ink);
        // The rectangle may have been drawn through the 2D lock, which has to be given back before
        // the test locks the same buffer itself.
        dx2d_release_lock();

        DDSURFACEDESC desc{};
        // DirectDraw requires the size of the structure to be filled in before the call.
        desc.dwSize = sizeof desc;
        // The null rectangle locks the whole buffer, so positions are counted from the desktop's
        // corner and not from the window's. The rdev lock is bypassed on purpose of seeing the
        // buffer itself.
        ASSERT_EQ(dxdisp.target->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr),
                  DD_OK);
        auto at = [&](int32_t x, int32_t y) {
            uint16_t v;
            std::memcpy(&v, static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 2,
                        2);
            return uint32_t(v);
        };
        // The 2 x 2 rectangle is checked at its first and last pixel, then one step beyond on the
        // diagonal.
        EXPECT_EQ(at(client.left, client.top), pixel);
        EXPECT_EQ(at(client.left + 1, client.top + 1), pixel);
        EXPECT_NE(at(client.left + 2, client.top + 2), pixel);
        EXPECT_NE(at(0, 0), pixel);  // outside the client area
        dxdisp.target->Unlock(desc.lpSurface);
        EXPECT_EQ(LastLog("DXVID"), "");
        dxvid_tidyup();
    }
}

}  // namespace
