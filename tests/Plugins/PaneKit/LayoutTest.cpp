// Text layout: measured widths and block heights, alignments, wrapping at spaces, at the last
// fitting character and at line feeds, and where glyphs land on a target.
#include "Plugins/PaneKit/Font.h"
#include "tests/Plugins/PaneKit/FontFixture.h"
#include "tests/Plugins/PaneKit/PaneFixture.h"

namespace {

// Widths (FontFixture): A 5, B 7, C 3, W 8, I 1, blank 3; spacing 1; lines 8 high, 2 apart.
class LayoutTest : public PaneTest {
  protected:
    LayoutTest() {
        WriteTestFont(mTemp, mHost, TestFont("abc", 0, kAbcGlyphs), kAbcGlyphs);
        EXPECT_TRUE(mFont.Load("abc.fds"));
        mHost.AddImage("black.pcx", SolidImage(200, 100, 0xFF000000));
        EXPECT_TRUE(mTarget.Load(200, 100, "black.pcx"));
    }

    // The x of every glyph drawn, in order (the y of the first in *y).
    std::vector<int32_t> DrawnX(int32_t* y = nullptr) {
        std::vector<int32_t> xs;
        for (const sBlitCall& blit : mHost.blitRects) xs.push_back(blit.tx);
        if (y && !mHost.blitRects.empty()) *y = mHost.blitRects[0].ty;
        mHost.blitRects.clear();
        return xs;
    }

    cFont mFont;
    cSurface mTarget;
};

TEST_F(LayoutTest, MeasuredWidthsCountEveryCharacter) {
    const struct {
        std::string text;
        int32_t width;
    } kCases[] = {{"", -1},   {"A", 5},        {"AB", 13},  {"A B", 17},
                  {"A\n", 6}, {"\x01\x02", 1}, {"\xE9", 0}, {"WW", 17}};
    for (const auto& c : kCases) {
        int32_t width = 99;
        EXPECT_TRUE(mFont.MeasureLine(0, c.text, &width));
        EXPECT_EQ(width, c.width) << c.text;
    }
}

TEST_F(LayoutTest, LinesAlignAndSkipGlyphsThatDoNotFit) {
    const struct {
        const char* why;
        std::string text;
        int32_t hAlign, vAlign;
        sTextBox box;
        std::vector<int32_t> xs;
        int32_t y;
    } kCases[] = {
        {"left", "AB", 0, 0, {10, 20, 50, 10}, {10, 16}, 20},
        {"centre", "AB", 1, 0, {10, 20, 23, 10}, {14, 20}, 20},
        {"right", "AB", 2, 0, {10, 20, 20, 10}, {16, 22}, 20},
        {"centre too wide starts at the left", "AB", 1, 0, {10, 20, 10, 10}, {10}, 20},
        {"right too wide skips the left glyph", "AB", 2, 0, {10, 20, 10, 10}, {12}, 20},
        {"middle", "A", 0, 1, {0, 0, 50, 20}, {0}, 6},  // 12 * 45 / 100 + 8 / 8
        {"bottom", "A", 0, 2, {0, 0, 50, 20}, {0}, 12},
        {"box lower than a line, top", "A", 0, 0, {0, 0, 50, 7}, {}, 0},
        {"box lower than a line, middle", "A", 0, 1, {0, 0, 50, 7}, {}, 0},
        {"negative x draws nothing", "A", 0, 0, {-1, 0, 50, 10}, {}, 0},
        {"line feed advances but draws nothing", "A\nB", 0, 0, {0, 0, 50, 10}, {0, 7}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        mFont.DrawLine(c.hAlign, c.vAlign, c.text, &mTarget, c.box, sTextBox{}, kOpaqueWhite);
        int32_t y = -1;
        EXPECT_EQ(DrawnX(&y), c.xs);
        if (!c.xs.empty()) {
            EXPECT_EQ(y, c.y);
        }
    }
}

TEST_F(LayoutTest, BlocksWrapAtSpacesCharactersAndLineFeeds) {
    // Heights: n lines give n * 10 - 2.
    const struct {
        const char* why;
        std::string text;
        int32_t width;
        int32_t height;
    } kCases[] = {
        {"one line", "AB", 100, 8},
        {"empty text", "", 100, -2},
        {"line feed", "A\nB", 100, 18},
        {"breaks after the space that fits", "A BA", 10, 28},
        {"word wider than the block is cut", "ABC", 10, 28},
        {"first character wider than the block keeps the rest", "BA", 5, 8},
        {"trailing control character gets its own line", "AB\x01", 100, 18},
        {"zero width", "AB", 0, 8},
        {"negative width measures nothing", "AB", -1, -2},
    };
    for (const auto& c : kCases) {
        int32_t height = 99;
        EXPECT_TRUE(mFont.MeasureBox(0, c.text, c.width, &height));
        EXPECT_EQ(height, c.height) << c.why;
    }
}

TEST_F(LayoutTest, BlockLinesCentreWithTheirSpaceAndStopAtTheBoxBottom) {
    // "A B" in 12 pixels: "A " (10 wide, the space counted) centred at 1, the space's cell
    // drawn after A, then "B" at 2 on the next line.
    mFont.DrawBox(1, 0, "A B", &mTarget, sTextBox{0, 0, 12, 50}, sTextBox{}, kOpaqueWhite);
    ASSERT_EQ(mHost.blitRects.size(), 3u);
    EXPECT_EQ(mHost.blitRects[0].tx, 1);
    EXPECT_EQ(mHost.blitRects[0].ty, 0);
    EXPECT_EQ(mHost.blitRects[1].tx, 7);
    EXPECT_EQ(mHost.blitRects[2].tx, 2);
    EXPECT_EQ(mHost.blitRects[2].ty, 10);
    mHost.blitRects.clear();
    // Only the first line fits in 15 pixels; middle alignment of the 18-high block gives 0.
    mFont.DrawBox(0, 1, "A\nB", &mTarget, sTextBox{0, 0, 50, 15}, sTextBox{}, kOpaqueWhite);
    EXPECT_EQ(DrawnX(), std::vector<int32_t>{0});
}

TEST_F(LayoutTest, GlyphsCopyTheirCellAndTheClearBoxTakesTheKeyColour) {
    mTarget.FillRectByPixels(0, 0, 200, 100, sColor{255, 0, 255, 0});
    mFont.DrawLine(0, 0, "BI", &mTarget, sTextBox{4, 2, 50, 8}, sTextBox{0, 0, 20, 12},
                   kOpaqueWhite);
    const sMemImage& image = mHost.Mem(mTarget.Handle());
    // B is 7 wide at x 4..10, I 1 wide at x 12; the clear box around them is the key colour.
    const struct {
        int32_t x, y;
        uint32_t argb;
    } kPixels[] = {{4, 2, kInkArgb},  {10, 9, kInkArgb},  {11, 2, kKeyArgb},   {12, 5, kInkArgb},
                   {13, 5, kKeyArgb}, {19, 11, kKeyArgb}, {20, 0, 0xFF00FF00}, {4, 10, kKeyArgb}};
    for (const auto& p : kPixels) EXPECT_EQ(image.At(p.x, p.y), p.argb) << p.x << "," << p.y;
}

}  // namespace

// The front end's shown text is 16-bit: the same layout, each character taken by its value, so
// Latin-1 letters are glyphs of their own and not negative bytes.
class WideLayoutTest : public PaneTest {
  protected:
    WideLayoutTest() {
        const std::vector<sTestGlyph> glyphs = {{32, 0}, {'A', 5}, {'B', 7}, {0xE9, 4}};
        WriteTestFont(mTemp, mHost, TestFont("wide", 0, glyphs), glyphs);
        EXPECT_TRUE(mFont.Load("wide.fds"));
    }
    cFont mFont;
};

TEST_F(WideLayoutTest, SixteenBitTextMeasuresAndWrapsLikeEightBitText) {
    const struct {
        std::string narrow;
        std::u16string wide;
    } kSame[] = {{"", u""}, {"A", u"A"}, {"A B", u"A B"}, {"AB\nA", u"AB\nA"}};
    for (const auto& c : kSame) {
        SCOPED_TRACE(c.narrow);
        int32_t narrow = 0, wide = 0;
        mFont.MeasureLine(0, c.narrow, &narrow);
        mFont.MeasureLine(0, c.wide, &wide);
        EXPECT_EQ(wide, narrow);
        mFont.MeasureBox(0, c.narrow, 12, &narrow);
        mFont.MeasureBox(0, c.wide, 12, &wide);
        EXPECT_EQ(wide, narrow);
    }
    int32_t width = 0;
    mFont.MeasureLine(0, u"A\u00e9", &width);
    EXPECT_EQ(width, 10);  // 5 + 1 + 4
    mFont.MeasureLine(0, "A\xE9", &width);
    EXPECT_EQ(width, 6);  // the byte, a negative code, has no glyph: only its spacing
}
