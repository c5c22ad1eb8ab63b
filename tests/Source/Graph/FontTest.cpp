// Fonts: ".ufn" files made by the data kit, measuring, line breaks, drawing in each glyph kind,
// the glyph cache with its eviction rule, the bitmap font, refused files, and the fonts the
// data build rasterises.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/draw2d.h"
#include "Source/Graph/font.h"
#include "Source/Graph/rdev.h"
#include "Tools/DataKit/FontRaster.h"
#include "Tools/DataKit/UfnWriter.h"
#include "tests/Source/Graph/ImageFixture.h"
#include "tests/Source/Graph/SurfaceStart.h"
#include "tests/support/FatalCapture.h"
#include "tests/support/RecordingDevice.h"

namespace {

const sColour kRed{0, 0, 255, 255};
const sColour kBlue{255, 0, 0, 255};

// A 1-bit font: 'A' 3 wide, 'B' 4 wide, 'C' and 'D' 2 wide, a space 3 wide; spacing 1,
// line gap 2, line height 6 ('B' sits one row down).
sUfnFont TestFont() {
    sUfnFont f;
    f.kind = kFont1Bit;
    f.spacing = 1;
    f.lineGap = 2;
    f.glyphs.push_back(UfnGlyphFromRows('A', 0, {".#.", "#.#", "###", "#.#", "#.#"}));
    f.glyphs.push_back(UfnGlyphFromRows('B', 1, {"###.", "#..#", "###.", "#..#", "###."}));
    f.glyphs.push_back(UfnGlyphFromRows('C', 0, {"##", "#.", "##"}));
    f.glyphs.push_back(UfnGlyphFromRows('D', 0, {"#.", "##", "#."}));
    sUfnGlyph space = UfnGlyphFromRows(' ', 0, {});
    space.width = 3;
    f.glyphs.push_back(space);
    return f;
}

// The same 'A' in another kind: pixels of `value` bytes each (or bits for 1-bit).
sUfnFont KindFont(uint16_t kind, const std::vector<uint8_t>& value) {
    sUfnFont f = TestFont();
    f.kind = kind;
    f.glyphs.resize(1);
    sUfnGlyph& g = f.glyphs[0];
    const char* rows[] = {".#.", "#.#", "###", "#.#", "#.#"};
    g.data.clear();
    g.rowSize = uint8_t(kind == kFont8Bit ? 3 : 0);
    for (const char* row : rows) {
        for (int x = 0; x < 3; ++x) {
            for (uint8_t b : value) g.data.push_back(row[x] == '#' ? b : 0);
        }
    }
    return f;
}

class FontTest : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        Install();
        gfx_set_clip(0, 639, 0, 479);
    }
    void TearDown() override {
        font_tidyup();
        ImageFixture::TearDown();
    }

    void WriteFont(const std::string& name, const sUfnFont& font) {
        Write(name + ".ufn", UfnBytes(font));
    }

    // The lit pixels of the screen's box (x, y, w, h), as rows of '#' and '.'.
    std::vector<std::string> Box(int x, int y, int w, int h, sColour colour) {
        std::vector<std::string> rows;
        sSurface* screen = mDevice.Screen();
        sColour want = Through(screen, colour);
        for (int r = 0; r < h; ++r) {
            std::string row;
            for (int c = 0; c < w; ++c) {
                row += Argb(mDevice.Colour(screen, x + c, y + r)) == Argb(want) ? '#' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }

    void ClearScreen() {
        const sColour black{0, 0, 0, 255};
        rdev.clear_rows_prim(0, 479, &black);
    }
};

using Rows = std::vector<std::string>;

TEST_F(FontTest, SetUpLoadsSan8AndTextMeasuresByLineSteps) {
    WriteFont("san8", TestFont());
    ASSERT_EQ(font_setup(mFolder), 1);
    ASSERT_NE(font_current(), nullptr);
    EXPECT_STREQ(font_current()->name, "san8");
    const struct {
        const char* text;
        int width, height;
    } kCases[] = {
        {"AB", 1 + 3 + 1 + 4, 8},
        {"", 0, 8},
        {"A\rBB", 10, 16},     // a carriage return starts a new line
        {"A\nB", 9, 8},        // a line feed does nothing
        {"A\x0C", 4 + 16, 8},  // code 12: four spaces of 3 + 1
        {"AZ", 4, 8},          // no glyph: nothing
    };
    for (const auto& c : kCases) {
        int32_t w = -1, h = -1;
        font_text_size(c.text, &w, &h);
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
    }
    EXPECT_EQ(font_char_width('B'), 5);
    EXPECT_EQ(font_char_width('Z'), 0);
    int32_t mw, mh;
    font_max_glyph(font_current()->font, &mw, &mh);
    EXPECT_EQ(mw, 4);
    EXPECT_EQ(mh, 5);
}

TEST_F(FontTest, WithoutSan8ThereIsNoCurrentFontAndTextDoesNothing) {
    ASSERT_EQ(font_setup(mFolder), 1);
    EXPECT_EQ(font_current(), nullptr);
    int32_t w = -1, h = -1;
    font_text_size("AB", &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    font_draw_text("AB", 0, 0, &kRed);  // nothing to draw with
    EXPECT_EQ(font_load(nullptr, "none"), nullptr);
}

TEST_F(FontTest, TheFontListFindsSelectsAndFrees) {
    ASSERT_EQ(font_setup(mFolder), 1);
    WriteFont("one", TestFont());
    WriteFont("two", TestFont());
    sFont_entry* one = font_load(nullptr, "one");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(font_current(), one);  // the first font becomes current
    mTemp.Write("one.ufn", "");      // loading the name again does not read the file
    EXPECT_EQ(font_load(mFolder, "one"), one);
    sFont_entry* two = font_load(mFolder, "two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(font_find("One"), nullptr);  // names are exact
    EXPECT_EQ(font_select("two"), 1);
    EXPECT_EQ(font_current(), two);
    EXPECT_EQ(font_select("three"), 0);
    EXPECT_EQ(font_free("two"), 1);
    EXPECT_EQ(font_current(), one);  // the list's first font takes over
    EXPECT_EQ(font_free("two"), 0);
    EXPECT_EQ(font_free("one"), 1);
    EXPECT_EQ(font_current(), nullptr);
}

TEST_F(FontTest, TextIsDrawnPixelByPixelFromTheLineTop) {
    WriteFont("san8", TestFont());
    ASSERT_EQ(font_setup(mFolder), 1);
    ClearScreen();
    font_draw_text("AB\rC", 10, 20, &kRed);
    EXPECT_EQ(Box(10, 20, 10, 6, kRed), (Rows{".#........", "#.#.###...", "###.#..#..",
                                              "#.#.###...", "#.#.#..#..", "....###..."}));
    EXPECT_EQ(Box(10, 28, 3, 3, kRed), (Rows{"##.", "#..", "##."}));  // one line step down
    // Clipped points are dropped one by one.
    ClearScreen();
    gfx_set_clip(11, 639, 0, 479);
    font_draw_text("A", 10, 20, &kRed);
    EXPECT_EQ(Box(10, 20, 3, 2, kRed), (Rows{".#.", "..#"}));
    // Pens at the ends of the 32-bit range advance without wrapping onto the screen.
    ClearScreen();
    gfx_set_clip(0, 639, 0, 479);
    font_draw_text("ABABAB\rAB", INT32_MAX - 8, 20, &kRed);
    font_draw_text("ABAB\rAB", 10, INT32_MAX - 2, &kRed);
    font_draw_text("ABAB", INT32_MIN, INT32_MIN, &kRed);
    EXPECT_EQ(Box(0, 0, 640, 480, kRed), std::vector<std::string>(480, std::string(640, '.')));
}

// Font set-up makes the bitmap font from "san8": bitmap text looks like the same text drawn
// glyph by glyph, and tidy-up takes the selection back.
TEST_F(FontTest, SetUpSelectsABitmapFontMadeFromSan8) {
    WriteFont("san8", TestFont());
    ASSERT_EQ(font_setup(mFolder), 1);
    ClearScreen();
    EXPECT_EQ(font_draw_bitmap_text(10, 20, "AB", &kRed), 10 + 4 + 5);
    EXPECT_EQ(Box(10, 20, 10, 6, kRed), (Rows{".#........", "#.#.###...", "###.#..#..",
                                              "#.#.###...", "#.#.#..#..", "....###..."}));
    EXPECT_EQ(font_draw_bitmap_char(0, 0, ' ', &kRed), 3);
    font_tidyup();
    EXPECT_EQ(font_draw_bitmap_text(10, 20, "AB", &kRed), 10);
}

TEST_F(FontTest, EveryGlyphKindDrawsItsOwnColours) {
    ASSERT_EQ(font_setup(mFolder), 1);
    const sColour ink{10, 20, 30, 200};
    const struct {
        const char* name;
        uint16_t kind;
        std::vector<uint8_t> value;
        sColour drawn;
    } kCases[] = {
        {"bits", kFont1Bit, {}, ink},
        {"palette", kFont8Bit, {35}, sColour{255, 0, 0, 200}},            // entry 35: blue
        {"rgb555", kFont16Bit, {0x1F, 0x7C}, sColour{248, 0, 248, 200}},  // 0x7C1F
        {"rgb24", kFont24Bit, {0x40, 0x80, 0xC0}, sColour{0xC0, 0x80, 0x40, 200}},
    };
    for (const auto& c : kCases) {
        sUfnFont f = c.kind == kFont1Bit ? TestFont() : KindFont(c.kind, c.value);
        WriteFont(c.name, f);
        ASSERT_NE(font_load(nullptr, c.name), nullptr) << c.name;
        ASSERT_EQ(font_select(c.name), 1);
        ClearScreen();
        font_draw_text("A", 100, 100, &ink);
        EXPECT_EQ(Box(100, 100, 3, 5, c.drawn), (Rows{".#.", "#.#", "###", "#.#", "#.#"}))
            << c.name;
    }
}

TEST_F(FontTest, MalformedFontsAreRefused) {
    ASSERT_EQ(font_setup(mFolder), 1);
    std::string good = UfnBytes(TestFont());
    sUfnFont short_rows = TestFont();
    short_rows.glyphs[0].data.pop_back();  // 4 rows' bytes for 5 rows
    sUfnFont narrow_rows = TestFont();
    narrow_rows.glyphs[0].width = 9;  // wider than its 1-byte rows
    sUfnFont wide = KindFont(kFont24Bit, {1, 2, 3});
    wide.glyphs[0].width = 4;  // 24-bit rows need width x 3 bytes
    sUfnFont empty = TestFont();
    empty.glyphs.clear();
    const struct {
        const char* what;
        std::string bytes;
        const char* warning;
    } kCases[] = {
        {"magic", "2NFU" + good.substr(4), "not a font file"},
        {"unknown kind", good.substr(0, 4) + std::string("\x06\x00", 2) + good.substr(6),
         "unknown glyph kind 6"},
        {"short rows", UfnBytes(short_rows), "glyph 65 has 4 bytes for its rows"},
        {"row size below the width", UfnBytes(narrow_rows), "glyph 65 has 5 bytes"},
        {"24-bit rows", UfnBytes(wide), "glyph 65 has 45 bytes"},
        {"no glyphs", UfnBytes(empty), "no glyphs"},
        {"cut in a record", good.substr(0, 15), "cut short"},
        {"cut in the data", good.substr(0, 22), "cut short"},
        {"header cut", good.substr(0, 7), "header cut short"},
    };
    for (const auto& c : kCases) {
        Write("bad.ufn", c.bytes);
        debug_log_clear();
        EXPECT_EQ(font_load(mFolder, "bad"), nullptr) << c.what;
        EXPECT_TRUE(Logged(c.warning)) << c.what;
    }
}

TEST_F(FontTest, AFontOfBlankGlyphsOnlyLoadsAndAdvancesWithoutData) {
    sUfnFont blank;
    blank.kind = kFont1Bit;
    blank.spacing = 1;
    for (uint16_t code : {uint16_t(' '), uint16_t('A')}) {
        sUfnGlyph g = UfnGlyphFromRows(code, 0, {});
        g.width = 3;
        blank.glyphs.push_back(g);
    }
    WriteFont("blank", blank);
    ASSERT_EQ(font_setup(mFolder), 1);
    sFont_entry* entry = font_load(mFolder, "blank");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(font_select("blank"), 1);
    int32_t width = 0, height = 0;
    font_text_size("AA", &width, &height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 0);  // no glyph has a row
    ClearScreen();
    font_draw_text("AA", 10, 10, &kRed);
    EXPECT_EQ(Box(10, 10, 8, 2, kRed), (Rows{"........", "........"}));
    // Through a glyph cache of cells with no rows the text still draws nothing.
    glyph_cache_create(entry->font, kSurfKeyed, 2, 1);
    font_draw_text("AA", 10, 10, &kRed);
    EXPECT_EQ(Box(10, 10, 8, 2, kRed), (Rows{"........", "........"}));
}

class GlyphCacheTest : public FontTest {
  protected:
    sFont* Font(uint16_t kind = kFont1Bit, std::vector<uint8_t> value = {}) {
        WriteFont("san8", kind == kFont1Bit ? TestFont() : KindFont(kind, value));
        EXPECT_EQ(font_setup(mFolder), 1);
        EXPECT_NE(font_current(), nullptr);
        return font_current() ? font_current()->font : nullptr;
    }
};

TEST_F(GlyphCacheTest, ALeastUsedCellGoesOnlyToACharacterUsedMore) {
    sFont* font = Font();
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(glyph_cache_create(font, kSurfKeyed, 2, 1), 0);
    EXPECT_EQ(glyph_cache_create(font, kSurfKeyed, 2, 1), kGlyphCacheExists);
    sGlyph_cache* cache = font->cache;
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->surface->width, 8);  // two cells of the widest glyph
    EXPECT_EQ(cache->surface->height, 5);

    font_draw_text("ABC", 10, 10, &kRed);
    EXPECT_EQ(cache->fallbacks, 1);  // no cell for the third character
    for (int i = 0; i < 5; ++i) font_draw_text("A", 10, 10, &kRed);
    font_draw_text("D", 10, 10, &kRed);  // used once: takes no cell from B either
    EXPECT_EQ(cache->fallbacks, 2);
    EXPECT_EQ(cache->evictions, 0);
    font_draw_text("C", 10, 10, &kRed);  // twice now: more than B's one use
    EXPECT_EQ(cache->evictions, 1);
    EXPECT_EQ(cache->cell_of['B' - font->first], nullptr);
    EXPECT_NE(cache->cell_of['A' - font->first], nullptr);
    EXPECT_EQ(cache->blits, 1 + 1 + 5 + 1);
    // A space is never drawn; it advances all the same.
    int32_t before = cache->blits;
    EXPECT_EQ(font->draw(font, 0, 0, ' ', &kRed), 4);
    EXPECT_EQ(cache->blits, before);
}

TEST_F(GlyphCacheTest, CachedGlyphsLookLikeDrawnOnesInEveryKind) {
    const struct {
        const char* name;
        uint16_t kind;
        std::vector<uint8_t> value;
    } kCases[] = {
        {"bits", kFont1Bit, {}},
        {"palette", kFont8Bit, {35}},
        {"rgb555", kFont16Bit, {0x1F, 0x7C}},
        {"rgb24", kFont24Bit, {0x40, 0x80, 0xC0}},
    };
    for (const auto& c : kCases) {
        font_tidyup();
        sFont* font = Font(c.kind, c.value);
        ASSERT_NE(font, nullptr);
        ClearScreen();
        font_draw_text("A", 50, 50, &kRed);
        std::vector<uint32_t> drawn;
        for (int y = 50; y < 55; ++y) {
            for (int x = 50; x < 53; ++x) drawn.push_back(mDevice.Pixel(mDevice.Screen(), x, y));
        }
        ASSERT_EQ(glyph_cache_create(font, kSurfKeyed, 4, 4), 0) << c.name;
        ClearScreen();
        font_draw_text("A", 50, 50, &kRed);
        EXPECT_EQ(font->cache->blits, 1) << c.name;
        std::vector<uint32_t> cached;
        for (int y = 50; y < 55; ++y) {
            for (int x = 50; x < 53; ++x) cached.push_back(mDevice.Pixel(mDevice.Screen(), x, y));
        }
        EXPECT_EQ(cached, drawn) << c.name;
        glyph_cache_free(font);
        EXPECT_EQ(font->cache, nullptr);
    }
}

TEST_F(GlyphCacheTest, CellsAreRecolouredAndRedrawnAfterARebuild) {
    sFont* font = Font();
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(glyph_cache_create(font, kSurfKeyed, 4, 1), 0);
    ClearScreen();
    font_draw_text("A", 10, 10, &kRed);
    font_draw_text("A", 20, 10, &kBlue);
    EXPECT_EQ(font->cache->recolourings, 1);
    EXPECT_EQ(Box(20, 10, 3, 2, kBlue), (Rows{".#.", "#.#"}));

    sDisplay_mode mode;
    gfx_get_mode(&mode);
    ASSERT_EQ(gfx_set_mode(&mode), 1);  // the device's storage goes and comes back
    ClearScreen();
    font_draw_text("A", 30, 10, &kBlue);
    EXPECT_EQ(font->cache->recolourings, 1);  // the cell was redrawn in blue by the reload
    EXPECT_EQ(Box(30, 10, 3, 5, kBlue), (Rows{".#.", "#.#", "###", "#.#", "#.#"}));
}

// The bitmap font: rows through pixel_row_prim, cut to the clip rectangle.
TEST(BitmapFontTest, RowsAreCutToTheClipRectangleAndTextAdvances) {
    StartSurfaces();
    cRecordingDevice device;
    device.Install();
    gfx_set_clip(0, 639, 0, 479);
    const sColour ink{0, 0, 0, 0};

    // Without a bitmap font, text draws nothing and the program goes on.
    debug_log_clear();
    std::optional<std::string> stopped;
    int32_t x = -1;
    stopped = StopMessageOf([&] { x = font_draw_bitmap_text(7, 8, "AB", &ink); });
    EXPECT_FALSE(stopped.has_value());
    EXPECT_EQ(x, 7);
    EXPECT_EQ(font_draw_bitmap_char(7, 8, 'A', &ink), 0);

    std::vector<uint16_t> rows(size_t(kBitmapCodes) * 2, 0);
    rows[size_t('A' - 32) * 2] = 0xF00F;
    rows[size_t('A' - 32) * 2 + 1] = 0x8001;
    sBitmap_font font{2, {}, rows.data()};
    for (uint8_t& w : font.widths) w = 16;
    font.widths['i' - 32] = 3;
    font_select_bitmap(&font);

    device.Clear();
    EXPECT_EQ(font_draw_bitmap_char(-3, 0, 'A', &ink), 16);
    EXPECT_EQ(device.Texts(), (std::vector<std::string>{"pixel_row_prim(0,0,13,32888,0)",
                                                        "pixel_row_prim(0,1,13,8,0)"}));
    gfx_set_clip(0, 9, 1, 479);
    device.Clear();
    font_draw_bitmap_char(0, 0, 'A', &ink);  // row 0 is above the clip rectangle
    EXPECT_EQ(device.Texts(), (std::vector<std::string>{"pixel_row_prim(0,1,10,32769,0)"}));
    EXPECT_EQ(font_draw_bitmap_char(0, 0, 200, &ink), 0);
    EXPECT_EQ(font_draw_bitmap_text(5, 5, "iA i", &ink), 5 + 4 + 17 + 17 + 4);
    std::string many(150, 'i');
    EXPECT_EQ(font_draw_bitmap_text(0, 5, many.c_str(), &ink), kBitmapTextMax * 4);
    // The pen stops at the 32-bit edge instead of wrapping back onto the screen.
    device.Clear();
    EXPECT_EQ(font_draw_bitmap_text(INT32_MAX - 20, 5, "AAAA", &ink), INT32_MAX);
    EXPECT_TRUE(device.Calls().empty());
    font_select_bitmap(nullptr);
    surf_free_all();
    gfx_reset_for_tests();
}

// The fonts the data build makes: rasterised from DejaVu Sans and read by the engine.
TEST_F(FontTest, RasterisedFontsLoadAndDraw) {
    sFontRasterRequest request;
    request.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    request.pixelSize = 9;
    request.codes = PrintableLatin1Codes();
    sUfnFont font;
    std::string error;
    ASSERT_TRUE(RasteriseUfn(request, &font, &error)) << error;
    EXPECT_EQ(font.glyphs.size(), 95u + 96u);
    WriteFont("san8", font);
    ASSERT_EQ(font_setup(mFolder), 1);
    ASSERT_NE(font_current(), nullptr);
    int32_t w, h;
    font_text_size("Hello", &w, &h);
    EXPECT_GT(w, 20);
    EXPECT_LT(w, 40);
    EXPECT_GE(h, 9);
    EXPECT_LT(font_char_width('i'), font_char_width('W'));
    ClearScreen();
    font_draw_text("Hello", 10, 10, &kRed);
    int lit = 0;
    for (const std::string& row : Box(10, 10, w, h, kRed)) {
        for (char c : row) lit += c == '#';
    }
    EXPECT_GT(lit, 20);
}

}  // namespace
