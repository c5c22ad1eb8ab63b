// The default palette, copy-on-write surface palettes, the colour file and nearest colours.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/surface.h"
#include "Source/Base/block.h"
#include "Source/FileIO/fileio.h"
#include "tests/support/FatalCapture.h"
#include "tests/support/RecordingDevice.h"
#include "tests/support/TempDir.h"

namespace {

using Texts = std::vector<std::string>;

// Despite the name, the pointer is written as a signed decimal number, since the expected call
// texts must match the recorded ones character by character.
std::string Hex(const void* p) {
    return std::to_string(int64_t(reinterpret_cast<intptr_t>(p)));
}

class PaletteTest : public TempDirTest {
  protected:
    // The palette is set up after the graphics state has been reset, and the recording device goes
    // in last, so the default palette exists before any recorded call.
    void SetUp() override {
        block_setup();
        gfx_reset_for_tests();
        pal_setup();
        mDevice.Install();
    }
    // Surfaces go first because an unchanged surface palette still points at the default palette's
    // entries, which pal_tidyup must not take away under it. The second pal_setup leaves a default
    // palette in place for whatever runs next.
    void TearDown() override {
        for (sSurface* s : mSurfaces) surf_free(s);
        pal_tidyup();
        pal_setup();
        gfx_reset_for_tests();
    }

    // The fixture keeps each surface in mSurfaces and frees it in TearDown, so a test must not
    // free one itself.
    sSurface* Surface(uint16_t flags = 0) {
        sSurface* s = surf_create(flags, 8, 8, 0, 0, 256, nullptr, nullptr);
        EXPECT_NE(s, nullptr);
        mSurfaces.push_back(s);
        return s;
    }

    cRecordingDevice mDevice;
    std::vector<sSurface*> mSurfaces;
};

TEST_F(PaletteTest, DefaultPaletteHoldsAGreyRampAndAColourCube) {
    const sColour* e = pal_default()->entries;
    // Colours are given as blue, green, red, alpha. The ramp fills 10 to 29 in 20 steps of 255 /
    // 19, so entry 11 is 13. The cube follows from 30 at 30 + 36 x red + 6 x green + blue, with
    // steps of 51: 35 is full blue, 36 the first green step, 210 = 30 + 5 x 36 full red and 245
    // white. Entries outside 10 to 245 stay zero.
    const struct {
        int index;
        sColour colour;
    } kEntries[] = {
        {10, {0, 0, 0, 255}},    {11, {13, 13, 13, 255}},     {29, {255, 255, 255, 255}},
        {30, {0, 0, 0, 255}},    {35, {255, 0, 0, 255}},      {36, {0, 51, 0, 255}},
        {210, {0, 0, 255, 255}}, {245, {255, 255, 255, 255}}, {0, {0, 0, 0, 0}},
        {9, {0, 0, 0, 0}},       {246, {0, 0, 0, 0}},         {255, {0, 0, 0, 0}},
    };
    for (const auto& c : kEntries) {
        EXPECT_EQ(ColourToArgb(e[c.index]), ColourToArgb(c.colour)) << c.index;
    }
    EXPECT_EQ(pal_default()->count, 256);
    EXPECT_EQ(pal_default()->owner, nullptr);
}

TEST_F(PaletteTest, AtMost236ColoursFitBetweenTheSystemColours) {
    sColour entries[256] = {};
    sPalette palette{256, entries, nullptr, nullptr, nullptr};
    // 6 x 6 x 6 + 20 = 236 just fits in entries 10 to 245. One more grey makes 237, and a 7 x 6 x
    // 6 cube is 252 even without greys.
    EXPECT_EQ(StopMessageOf([&] { pal_build_cube(&palette, 6, 6, 6, 20); }), std::nullopt);
    EXPECT_EQ(ColourToArgb(entries[245]), 0xFFFFFFFFu);
    EXPECT_EQ(StopMessageOf([&] { pal_build_cube(&palette, 6, 6, 6, 21); }),
              "Palette intialised with too many colours");
    EXPECT_EQ(StopMessageOf([&] { pal_build_cube(&palette, 7, 6, 6, 0); }),
              "Palette intialised with too many colours");
    // A single grey step is black rather than a division by zero.
    EXPECT_EQ(StopMessageOf([&] { pal_build_cube(&palette, 2, 2, 2, 1); }), std::nullopt);
    EXPECT_EQ(ColourToArgb(entries[10]), 0xFF000000u);
}

TEST_F(PaletteTest, SurfacePalettesCopyOnTheirFirstChange) {
    sSurface* plain = Surface();
    sSurface* texture = Surface(kSurfTexture);
    sPalette* palette = plain->palette;
    // A new surface has a palette record of its own, but its entries pointer is the default
    // palette's until the first change.
    EXPECT_EQ(palette->entries, pal_default()->entries);
    EXPECT_EQ(palette->owner, plain);
    // Drops the calls recorded while the surfaces were created, so the exact comparison below sees
    // just those of pal_set_entries.
    mDevice.Clear();

    const sColour red{0, 0, 255, 255};
    pal_set_entries(plain, 40, 1, &red);
    EXPECT_NE(palette->entries, pal_default()->entries);
    EXPECT_EQ(ColourToArgb(palette->entries[40]), 0xFFFF0000u);
    EXPECT_NE(ColourToArgb(pal_default()->entries[40]), 0xFFFF0000u);
    // The private copy starts as a full copy of the shared entries, so the neighbours of a changed
    // entry keep their colours.
    EXPECT_EQ(ColourToArgb(palette->entries[41]), ColourToArgb(pal_default()->entries[41]));
    EXPECT_EQ(mDevice.Texts(), (Texts{"palette_changed_prim(" + Hex(palette) + ",40,1)"}));

    // A texture's change also reaches its texture storage.
    mDevice.Clear();
    pal_set_entries(texture, 0, 2, pal_default()->entries + 30);
    EXPECT_EQ(mDevice.Texts(), (Texts{"palette_changed_prim(" + Hex(texture->palette) + ",0,2)",
                                      "surface_palette_prim(" + Hex(texture) + ",0,2)"}));
}

TEST_F(PaletteTest, EntriesOutsideThePaletteAreFatal) {
    sSurface* s = Surface();
    std::vector<sColour> colours(300, sColour{1, 2, 3, 4});
    // A range needs 0 <= first < 256, count >= 0 and first + count <= 256. So 250 + 6 passes and
    // 250 + 7 fails, while first = 256 is refused even with nothing to set.
    const struct {
        int32_t first, count;
        bool fatal;
    } kCases[] = {{250, 6, false}, {250, 7, true}, {256, 0, true},
                  {0, 256, false}, {-1, 2, true},  {5, -1, true}};
    for (const auto& c : kCases) {
        auto message = StopMessageOf([&] { pal_set_entries(s, c.first, c.count, colours.data()); });
        EXPECT_EQ(message.has_value(), c.fatal) << c.first << "," << c.count;
        if (c.fatal) {
            EXPECT_EQ(*message, "Attempt to set out of range palette entries");
        }
    }
}

class ColourFileTest : public PaletteTest {
  protected:
    // The base fixture runs first, and TearDown undoes the steps in reverse order. The folder
    // stands for the temporary directory, so files written through mTemp can be loaded by name.
    void SetUp() override {
        PaletteTest::SetUp();
        fileio_setup();
        mFolder = fileio_define_dir(mTemp.Path().string().c_str(), nullptr);
        ASSERT_NE(mFolder, nullptr);
    }
    void TearDown() override {
        fileio_tidyup();
        PaletteTest::TearDown();
    }
    sColour Entry(int i) const { return pal_default()->entries[i]; }

    sFolder* mFolder = nullptr;
};

TEST_F(ColourFileTest, EntriesAndFlagsAreRead) {
    // The first number is the count of colour lines; each line holds a decimal index and
    // hexadecimal red, green and blue, parted by commas or spaces. The skipped 9 and the refused 3
    // still use up the count of 4.
    mTemp.Write("COLS.FCD",
                "# colours\n4\n2,FF,80,00\n0 10 20 30\n9,01,02,03\n3,1FF,00,00\n"
                "5,0A,0B,0C\n"  // past the count: not read
                "");
    const sColour before9 = Entry(9);
    mDevice.Clear();
    EXPECT_EQ(pal_load(mFolder, "COLS.FCD", 0, 5), 1);
    EXPECT_EQ(ColourToArgb(Entry(2)), 0x03FF8000u);            // flag byte 3
    EXPECT_EQ(ColourToArgb(Entry(0)), 0x00102030u);            // entry 0 keeps flag byte 0
    EXPECT_EQ(ColourToArgb(Entry(9)), ColourToArgb(before9));  // outside 0..5: skipped
    EXPECT_EQ(ColourToArgb(Entry(3)), 0u);                     // a value beyond FF is refused
    EXPECT_EQ(ColourToArgb(Entry(4)), 0u);                     // cleared, never defined
    EXPECT_EQ(ColourToArgb(Entry(5)), 0u);
    // The device hears of the whole requested range once, as first and count: 0 to 5 inclusive is
    // 6 entries, including those the file left undefined.
    EXPECT_EQ(mDevice.TextsOf("palette_changed_prim"),
              (Texts{"palette_changed_prim(" + Hex(pal_default()) + ",0,6)"}));

    // After the colours comes a second count with index and flag pairs. The pair 2,1 replaces the
    // usual flag byte 3 of entry 2, and 7 lies outside the range and is skipped.
    mTemp.Write("FLAGS.FCD", "1\n2,40,40,40\n2\n2,1\n7,2\n");
    EXPECT_EQ(pal_load(mFolder, "FLAGS.FCD", 0, 5), 1);
    EXPECT_EQ(ColourToArgb(Entry(2)), 0x01404040u);
}

TEST_F(ColourFileTest, MissingFilesAndBadRangesChangeNothing) {
    const sColour before = Entry(20);
    EXPECT_EQ(pal_load(mFolder, "NONE.FCD", 0, 250), 0);
    mTemp.Write("COLS.FCD", "1\n20,11,22,33\n");
    // The last index is inclusive and must be below 256, and the range may not run backwards. Both
    // are refused before entry 20 is cleared or read.
    EXPECT_EQ(pal_load(mFolder, "COLS.FCD", 0, 256), 0);
    EXPECT_EQ(pal_load(mFolder, "COLS.FCD", 30, 20), 0);
    EXPECT_EQ(ColourToArgb(Entry(20)), ColourToArgb(before));
    // A file that ends early keeps what it gave.
    mTemp.Write("SHORT.FCD", "5\n20,11,22,33\n21,44");
    EXPECT_EQ(pal_load(mFolder, "SHORT.FCD", 0, 250), 1);
    EXPECT_EQ(ColourToArgb(Entry(20)), 0x03112233u);
}

TEST_F(ColourFileTest, TheInverseTableIsWholeOrNone) {
    mTemp.Write("COLS.FCD", "0\n");
    // The inverse table comes from the file of the same base name. With every byte 77, the answer
    // does not depend on which byte a colour selects, and the colour file defines nothing a search
    // could find instead.
    mTemp.Write("COLS.FPI", std::string(32768, char(77)));
    ASSERT_EQ(pal_load(mFolder, "COLS.FCD", 0, 250), 1);
    ASSERT_NE(pal_default()->inverse, nullptr);
    const sColour any{10, 200, 30, 255};
    EXPECT_EQ(palette_nearest(pal_default(), &any), 77);

    // A short table is not used in part, and the one from the earlier load is dropped too, since
    // it would no longer belong to the reloaded colours.
    mTemp.Write("COLS.FPI", std::string(100, char(77)));
    pal_load(mFolder, "COLS.FCD", 0, 250);
    EXPECT_EQ(pal_default()->inverse, nullptr);
}

TEST_F(PaletteTest, NearestColourSearch) {
    sColour* e = pal_default()->entries;
    // Exact colours of the default palette, full screen and windowed.
    sColour blue = e[35];
    EXPECT_EQ(palette_nearest(pal_default(), &blue), 35);
    const sColour black{0, 0, 0, 255};
    EXPECT_EQ(palette_nearest(pal_default(), &black), 10);  // the first of the two blacks

    // Entry 5 is the display's own outside the full-screen range 1..254.
    e[5] = sColour{1, 2, 200, 255};
    // One red step away from entry 5, so entry 5 wins whenever it may take part, and a different
    // answer shows that it was left out.
    const sColour near5{1, 2, 199, 255};
    gfx_state.flags = kModeFullScreen;
    EXPECT_EQ(palette_nearest(pal_default(), &near5), 5);
    gfx_state.flags = 0;
    EXPECT_NE(palette_nearest(pal_default(), &near5), 5);
    // Entries without the matching flag take no part.
    gfx_state.flags = kModeFullScreen;
    // The alpha byte of a palette entry serves as flags here: 255 took part in the full-screen
    // search, while 1 lacks the bit that search asks for.
    e[5].alpha = 1;
    EXPECT_NE(palette_nearest(pal_default(), &near5), 5);

    // A surface palette: ties keep the first entry; the key colour is never chosen.
    sSurface* s = Surface();
    std::vector<sColour> own(256, sColour{128, 128, 128, 255});
    // Entries 40 and 41 are blue 0 and 2, so a query of blue 1 is equally far from both and the
    // lower index wins.
    own[40] = sColour{0, 0, 0, 255};
    own[41] = sColour{2, 0, 0, 255};
    // Entry 7 is exactly the key colour and entry 8 differs from it in red alone. Asking for the
    // key must pass over the perfect match and settle for 8.
    own[7] = sColour{kKeyBlue, kKeyGreen, kKeyRed, 255};
    own[8] = sColour{kKeyBlue, kKeyGreen, 250, 255};
    pal_set_entries(s, 0, 256, own.data());
    const sColour between{1, 0, 0, 255};
    EXPECT_EQ(palette_nearest(s->palette, &between), 40);
    const sColour key{kKeyBlue, kKeyGreen, kKeyRed, 0};
    EXPECT_EQ(palette_nearest(s->palette, &key), 8);
    EXPECT_EQ(palette_nearest(s->palette, &own[41]), 41);

    // On a palettised display every palette is matched against the display's one.
    gfx_state.device_caps = 0x80;
    // The surface's own entry 35 is plain grey, so 35 can only come from the display's palette,
    // where it is full blue. With 0x200 set as well, that palette no longer decides.
    EXPECT_EQ(palette_nearest(s->palette, &blue), 35);
    gfx_state.device_caps = 0x80 | 0x200;
    EXPECT_NE(palette_nearest(s->palette, &blue), 35);
}

}  // namespace
