// The token syntax, font descriptions and character maps, glyph widths, the font list, and a
// corpus of damaged font files.
#include <algorithm>
#include <functional>

#include "Platform/Paths.h"
#include "Plugins/PaneKit/Font.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/TokenFile.h"
#include "tests/Plugins/PaneKit/FontFixture.h"
#include "tests/Plugins/PaneKit/PaneFixture.h"

namespace {

using tTokens = std::vector<std::string>;

// Each case runs the raw bytes through JoinTokenLines, which applies the line limit, and then
// through SplitTokens, which handles blanks and quotes.
TEST(TokenFileTest, LinesAndTokens) {
    const struct {
        const char* why;
        std::string bytes;
        // The longest line accepted, counted without its line break. With 79, a line of 79
        // characters is kept, while one of 80 ends the reading, so the "b" after it is lost as
        // well.
        size_t limit;
        tTokens tokens;
    } kCases[] = {
        {"pairs over lines", "IdFont: 3\nCharDX: 8\n", 511, {"IdFont:", "3", "CharDX:", "8"}},
        {"last line without a break", "a b\nc", 511, {"a", "b", "c"}},
        {"quoted blank is one token",
         "SourceFilename: \"My Font.tga\"",
         511,
         {"SourceFilename:", "My Font.tga"}},
        {"empty quotes give nothing", "a \"\" b", 511, {"a", "b"}},
        {"quote joins in a word", "ab\"c d\"e", 511, {"abc de"}},
        {"tabs, returns and controls split",
         "a\tb\r\nc\x01"
         "d",
         511,
         {"a", "b", "c", "d"}},
        {"glued key stays one token", "IdFont:3 CharDX: 8", 511, {"IdFont:3", "CharDX:", "8"}},
        {"over-long line ends the reading", "a\n" + std::string(80, 'x') + "\nb", 79, {"a"}},
        {"a line at the limit is kept",
         "a\n" + std::string(79, 'x'),
         79,
         {"a", std::string(79, 'x')}},
        {"high bytes split",
         "a\xE9"
         "b",
         511,
         {"a", "b"}},
        {"empty file", "", 511, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SplitTokens(JoinTokenLines(c.bytes, c.limit)), c.tokens);
    }
    // Leading digits count and the rest is ignored; text without a leading number gives 0, and a
    // value too large for 32 bits stops at INT32_MAX instead of wrapping.
    EXPECT_EQ(TokenNumber("12ab"), 12);
    EXPECT_EQ(TokenNumber("-7"), -7);
    EXPECT_EQ(TokenNumber("x1"), 0);
    EXPECT_EQ(TokenNumber("99999999999"), INT32_MAX);
}

class TokenFileReadTest : public PaneTest {};

// Each line is two bytes, so 2048 lines make 4096 bytes and 2049 make 4098. A byte lost or
// repeated where one read ends and the next begins would change the token count.
TEST_F(TokenFileReadTest, AFileIsReadToItsEndAndOnePastTheLimitIsRefused) {
    // One-character lines: the tokens count the bytes read.
    const struct {
        const char* why;
        size_t lines;
        size_t tokens;
    } kCases[] = {
        {"a small file", 5, 5},
        {"a file that fills whole read pieces", 2048, 2048},
        {"one line past them", 2049, 2049},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        std::string text;
        for (size_t i = 0; i < c.lines; ++i) text += "x\n";
        mTemp.Write("t.fdl", text);
        tTokens tokens;
        ASSERT_TRUE(ReadPluginTokenFile("t.fdl", kFontListLineLimit, &tokens));
        EXPECT_EQ(tokens.size(), c.tokens);
    }
    // A missing file is reported by the result alone, and the caller may pass no token list.
    EXPECT_FALSE(ReadPluginTokenFile("missing.fdl", kFontListLineLimit, nullptr));
    // A file past the limit is no font file: refused unread, with the reason.
    std::string text;
    // This makes 1,200,000 bytes of very short lines, so the line limit cannot be what refuses the
    // file.
    for (size_t i = 0; i < 600000; ++i) text += "x\n";
    mTemp.Write("t.fdl", text);
    tTokens tokens;
    std::string why;
    EXPECT_FALSE(ReadPluginTokenFile("t.fdl", kFontListLineLimit, &tokens, &why));
    EXPECT_TRUE(tokens.empty());
    EXPECT_NE(why.find("far more than such a file can hold"), std::string::npos) << why;
}

class FontTest : public PaneTest {
  protected:
    // Writes the fixture's files before loading them. The check is an EXPECT because the fatal
    // ASSERT macros cannot be used in a function that returns a value.
    cFont* LoadAbc(cFont* font) {
        WriteTestFont(mTemp, mHost, TestFont("abc", 0, kAbcGlyphs), kAbcGlyphs);
        EXPECT_TRUE(font->Load("abc.fds"));
        return font;
    }
};

TEST_F(FontTest, LoadsTheDescriptionMapAndMeasuredWidths) {
    cFont font;
    LoadAbc(&font);
    EXPECT_TRUE(font.mLoaded);
    EXPECT_EQ(font.IdFont, 0);
    EXPECT_EQ(font.SourceFilename, "abc.tga");
    EXPECT_EQ(font.CharCountX, 4);
    EXPECT_EQ(font.CharH, 8);
    const struct {
        int32_t code, width;
    } kWidths[] = {{'A', 5}, {'B', 7}, {'C', 3}, {'W', 8}, {'I', 1}, {32, 3}, {'Z', 0}};
    for (const auto& c : kWidths) {
        // Starting at -1 shows that a width was really written, also for 'Z', which has no glyph
        // and must give 0.
        int32_t width = -1;
        font.GetCharWidth(c.code, &width);
        EXPECT_EQ(width, c.width) << char(c.code);
    }
    // Six glyphs in four columns need (6 + 3) / 4 = 2 rows, so eight cells are measured although
    // two hold no glyph.
    ASSERT_EQ(font.mGlyphWidths.size(), 8u);  // two rows of four cells
    EXPECT_EQ(font.mGlyphWidths[0], 1);       // the space's empty cell
    EXPECT_EQ(font.mGlyphWidths[7], 1);       // unused cells are empty too
    // Adding the two counters checks both at once: measuring the sheet must raise neither.
    EXPECT_EQ(mHost.outsideAccesses + mHost.unlockedAccesses, 0);
}

// Traced through the map below: 65 takes cell 0, 66 cell 1, the 0 is skipped and 67 takes cell 2.
// The "x" reads as 0 and is skipped too. The second 65 does not replace the first, so 'A' stays at
// cell 0.
TEST_F(FontTest, MapCodesTakeCellsInOrderSkippingZeros) {
    const std::vector<sTestGlyph> glyphs = {{'A', 1}, {'B', 2}, {'C', 3}, {'A', 4}};
    WriteTestFont(mTemp, mHost, TestFont("map", 1, glyphs), glyphs);
    mTemp.Write("map.map", "65 66 0 67\nx 65");  // 0 and a non-number take no cell
    cFont font;
    ASSERT_TRUE(font.Load("map.fds"));
    const struct {
        int32_t code;
        bool found;
        int32_t cell;
    } kCases[] = {{'A', true, 0}, {'B', true, 1}, {'C', true, 2}, {'D', false, 0}};
    for (const auto& c : kCases) {
        bool found = false;
        // The -1 must be overwritten even when nothing is found: 'D' gives false and cell 0.
        int32_t cell = -1;
        font.FindGlyph(c.code, &found, &cell);
        EXPECT_EQ(found, c.found) << char(c.code);
        EXPECT_EQ(cell, c.cell) << char(c.code);
    }
}

TEST_F(FontTest, SpaceWidthWinsOverTheSpaceCell) {
    // The blank's cell has 6 columns of ink while the description says a space is 3 wide, so the
    // two sources can be told apart.
    const std::vector<sTestGlyph> glyphs = {{32, 6}, {'A', 2}};
    WriteTestFont(mTemp, mHost, TestFont("sp", 2, glyphs), glyphs);
    cFont font;
    ASSERT_TRUE(font.Load("sp.fds"));
    int32_t width = 0;
    font.GetCharWidth(32, &width);
    EXPECT_EQ(width, 3);
}

// Each row changes one thing in a font that loads, so a refusal points at that change. The sheet
// has 4 x 2 cells, hence eight codes fit and nine do not. A missing map refuses the font, but a
// missing image does not.
TEST_F(FontTest, DamagedFontsAreRefusedAndCleared) {
    const std::string good = PaneFontDescriptionText(TestFont("abc", 0, kAbcGlyphs));
    // Replaces the text from the key up to its line break and leaves the other lines alone. The
    // key must occur in the good description, since replace throws when the position lies outside
    // the string.
    auto replace = [&](const std::string& key, const std::string& value) {
        std::string text = good;
        const size_t at = text.find(key);
        const size_t end = text.find('\n', at);
        return text.replace(at, end - at, key + " " + value);
    };
    const struct {
        const char* why;
        std::string description;
        // Empty means the fixture's own map is used.
        std::string map;
        bool loads;
    } kCases[] = {
        {"the fixture itself", good, "", true},
        {"no IdFont", replace("IdFont:", "-1"), "", false},
        {"empty source", replace("SourceFilename:", "\"\""), "", false},
        {"CharDX 0", replace("CharDX:", "0"), "", false},
        {"CharDY 0", replace("CharDY:", "0"), "", false},
        {"CharH 0", replace("CharH:", "0"), "", false},
        {"no cells across", replace("CharCountX:", "0"), "", false},
        {"negative rows", replace("CharCountY:", "-2"), "", false},
        {"image too wide", replace("CharCountX:", "100000"), "", false},
        {"more codes than cells", good, "65 66 67 68 69 70 71 72 73", false},
        {"exactly as many codes as cells", good, "65 66 67 68 69 70 71 72", true},
        {"glued key shifts every pair", "IdFont:0 " + good.substr(good.find('\n') + 1), "", false},
        {"map outside the folder", replace("MapFilename:", "../abc.map"), "", false},
        {"absolute map", replace("MapFilename:", "/etc/passwd"), "", false},
        {"missing map", replace("MapFilename:", "none.map"), "", false},
        {"missing image still loads", replace("SourceFilename:", "none.tga"), "", true},
        {"empty description", "", "", false},
        {"binary junk", std::string("\0\xff\x01IdFont:\"", 10), "", false},
    };
    // Registers the image once for the whole table; the loop below rewrites just the description
    // and the map.
    WriteTestFont(mTemp, mHost, TestFont("abc", 0, kAbcGlyphs), kAbcGlyphs);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        mTemp.Write("case.fds", c.description);
        if (!c.map.empty()) {
            mTemp.Write("abc.map", c.map);
        } else {
            // The map is restored on each pass, or the codes of an earlier row would carry over
            // into the next one.
            mTemp.Write("abc.map", PaneCharMapText(TestFont("abc", 0, kAbcGlyphs).codes));
        }
        // A new font for each row, so nothing is left from the row before and its image is
        // released at the end of the pass.
        cFont font;
        EXPECT_EQ(font.Load("case.fds"), c.loads);
        EXPECT_EQ(font.mLoaded, c.loads);
        // A refused load must leave no half-read font behind: the id returns to -1 and both tables
        // are empty, even when the fault is found after some values were read.
        if (!c.loads) {
            EXPECT_EQ(font.IdFont, -1);
            EXPECT_TRUE(font.mCharMap.empty());
            EXPECT_TRUE(font.mGlyphWidths.empty());
        }
    }
    cFont missing;
    EXPECT_FALSE(missing.Load("nothing.fds"));
    EXPECT_EQ(mHost.outsideAccesses + mHost.unlockedAccesses, 0);
    EXPECT_EQ(mHost.OpenFolders(), 0);  // every image that loaded has gone with its font
}

TEST_F(FontTest, AFontWithoutItsImageMeasuresFullCellsAndDrawsNothing) {
    const std::vector<sTestGlyph> glyphs = {{'A', 2}};
    sPaneFont description = TestFont("noimg", 3, glyphs);
    mTemp.Write("noimg.fds", PaneFontDescriptionText(description));
    mTemp.Write("noimg.map", "65");
    cFont font;
    ASSERT_TRUE(font.Load("noimg.fds"));
    int32_t width = 0;
    font.GetCharWidth('A', &width);
    // With no picture to measure, the glyph gets the full cell width of 8 instead of its 2 columns
    // of ink.
    EXPECT_EQ(width, 8);
    cSurface target;
    mHost.AddImage("black.pcx", SolidImage(64, 64, 0xFF000000));
    ASSERT_TRUE(target.Load(64, 64, "black.pcx"));
    // The box is 64 x 20 and a line is 8 high, so the text would fit; that no glyph is drawn comes
    // from the missing picture.
    font.DrawLine(0, 0, "AAA", &target, sTextBox{0, 0, 64, 20}, sTextBox{}, kOpaqueWhite);
    EXPECT_TRUE(mHost.blitRects.empty());
}

class FontManagerTest : public PaneTest {
  protected:
    // The manager is a single shared instance that would survive into the next test, also when an
    // ASSERT ends one early. Tests that have already destroyed it get here too, so destroying
    // twice must be harmless.
    void TearDown() override { cFontManager::DestroyInstance(); }
};

// Of the listed files, first.fds takes id 7, broken.fds does not exist, and second.fds repeats id
// 7 and is dropped. The unknown "Other:" pair is passed over, and third.fds still loads as id 9
// from a last line without a break.
TEST_F(FontManagerTest, LoadsTheListedFontsAndKeepsTheFirstOfAnId) {
    const std::vector<sTestGlyph> one = {{'A', 2}}, two = {{'A', 4}};
    WriteTestFont(mTemp, mHost, TestFont("first", 7, one), one);
    WriteTestFont(mTemp, mHost, TestFont("second", 7, two), two);
    WriteTestFont(mTemp, mHost, TestFont("third", 9, two), two);
    mTemp.Write(kFontListFile, PaneFontListText({"first.fds", "broken.fds", "second.fds"}) +
                                   "Other: x\nFDSFilename: third.fds");
    ASSERT_TRUE(cFontManager::CreateInstance());
    // A second creation is refused while an instance exists, and the first one stays in place.
    EXPECT_FALSE(cFontManager::CreateInstance());
    cFontManager* manager = cFontManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->mLoaded);
    std::vector<cFont*> fonts;
    manager->GetFonts(&fonts);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0]->IdFont, 7);
    EXPECT_EQ(fonts[1]->IdFont, 9);
    EXPECT_EQ(fonts[0]->SourceFilename, "first.tga");
    EXPECT_EQ(manager->GetFont(8), nullptr);
    int32_t width = 0;
    EXPECT_TRUE(manager->MeasureLine(7, 0, "AA", &width));
    // 2 + 1 + 2, from the first font's 'A' with one pixel of spacing. The dropped font would give
    // 4 + 1 + 4 = 9.
    EXPECT_EQ(width, 5);
    EXPECT_FALSE(manager->MeasureLine(8, 0, "AA", &width));
    cFontManager::DestroyInstance();
    EXPECT_EQ(cFontManager::Instance(), nullptr);
    // Destroying the manager must also release the surfaces of its fonts.
    EXPECT_EQ(mHost.LiveSurfaces(), 0);
}

TEST_F(FontManagerTest, WithoutAListTheManagerHasNoFonts) {
    // Creation succeeds without a list; the absence shows in mLoaded, and looking up a font gives
    // null.
    ASSERT_TRUE(cFontManager::CreateInstance());
    EXPECT_FALSE(cFontManager::Instance()->mLoaded);
    EXPECT_EQ(cFontManager::Instance()->GetFont(0), nullptr);
    // The old instance has to go first, because CreateInstance fails while one exists.
    cFontManager::DestroyInstance();
    // A list line over 79 characters ends the list.
    const std::vector<sTestGlyph> one = {{'A', 2}};
    WriteTestFont(mTemp, mHost, TestFont("f", 0, one), one);
    // The line has 13 + 70 + 5 = 88 characters. The list still counts as loaded, as the checks
    // below show, but the font it names is not reached.
    mTemp.Write(kFontListFile, "FDSFilename: " + std::string(70, ' ') + "f.fds\n");
    ASSERT_TRUE(cFontManager::CreateInstance());
    EXPECT_TRUE(cFontManager::Instance()->mLoaded);
    EXPECT_EQ(cFontManager::Instance()->GetFont(0), nullptr);
}

// Text that cannot be drawn must not leave the player guessing: the font list, or a listed font
// that does not load or has no picture, is named once with its path and what is wrong, on the
// standard error and among the host's notices, in the same words.
TEST_F(FontManagerTest, AMissingListOrABrokenFontIsNamedOnce) {
    // The expected folder and the reported path both go through paths_display, so they are
    // compared in the same form.
    const std::string folder = paths_display(mTemp.Path().string());
    const std::vector<sTestGlyph> one = {{'A', 2}};
    const struct {
        const char* why;
        // Prepares the files for one row just before the manager is created. The folder is shared
        // by the rows, so "no list" has to run first: later rows leave a list file behind.
        std::function<void()> spoil;
        std::string file;
        const char* saying;
    } kCases[] = {
        {"no list", [] {}, kFontListFile, "missing"},
        {"a listed description missing",
         [&] { mTemp.Write(kFontListFile, PaneFontListText({"gone.fds"})); }, "gone.fds",
         "missing"},
        {"a description cut short",
         [&] {
             WriteTestFont(mTemp, mHost, TestFont("cut", 0, one), one);
             // Overwrites the complete description with one that stops in the middle of a key; the
             // map and the image stay intact.
             mTemp.Write("cut.fds", "IdFont: 0\nCharDX: 4\nSourceFi");
             mTemp.Write(kFontListFile, PaneFontListText({"cut.fds"}));
         },
         "cut.fds", "cut short"},
        // An interrupted copy: the second half zeros, which would read as a shorter file.
        {"a description half zeros",
         [&] {
             WriteTestFont(mTemp, mHost, TestFont("zero", 0, one), one);
             std::string text = PaneFontDescriptionText(TestFont("zero", 0, one));
             // The length stays the same and only the content of the second half is lost, so the
             // file size alone would not show the damage.
             std::fill(text.begin() + text.size() / 2, text.end(), '\0');
             mTemp.Write("zero.fds", text);
             mTemp.Write(kFontListFile, PaneFontListText({"zero.fds"}));
         },
         "zero.fds", "zeros from line"},
        {"the list half zeros",
         [&] {
             WriteTestFont(mTemp, mHost, TestFont("zl", 0, one), one);
             std::string text = PaneFontListText({"zl.fds", "zl.fds", "zl.fds", "zl.fds"});
             std::fill(text.begin() + text.size() / 2, text.end(), '\0');
             mTemp.Write(kFontListFile, text);
         },
         kFontListFile, "zeros from line"},
        // The font measures but its letters would be blank.
        {"a font's picture missing",
         [&] {
             WriteTestFont(mTemp, mHost, TestFont("bare", 0, one), one);
             // The image is withdrawn after the font was written, so the description and the map
             // are still good.
             mHost.RemoveImage("bare.tga");
             mTemp.Write(kFontListFile, PaneFontListText({"bare.fds"}));
         },
         "bare.tga", "picture is missing"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        c.spoil();
        // Both records are emptied for each row, so the counts below belong to this row alone.
        mHost.mDataNotices.clear();
        mHost.mDataFileReports.clear();
        ASSERT_TRUE(cFontManager::CreateInstance());
        cFontManager::DestroyInstance();
        ASSERT_TRUE(cFontManager::CreateInstance());  // a second reading says nothing new
        cFontManager::DestroyInstance();
        // Named through the host, which says it once the player's way.
        ASSERT_EQ(mHost.mDataFileReports.size(), 1u);
        // Indexing is possible because the ASSERT above has ended the test unless there is exactly
        // one report.
        const std::string& said = mHost.mDataFileReports[0];
        // The path is what stands before the first colon followed by a blank. A drive colon as in
        // "C:/" has no blank after it and so does not cut the path short.
        EXPECT_EQ(paths_display(said.substr(0, said.find(": "))), folder + "/" + c.file) << said;
        EXPECT_NE(said.find(c.saying), std::string::npos) << said;
        // Comparing the whole list checks that there is one notice and that its words match the
        // report.
        EXPECT_EQ(mHost.mDataNotices, std::vector<std::string>{said});
    }
}

}  // namespace
