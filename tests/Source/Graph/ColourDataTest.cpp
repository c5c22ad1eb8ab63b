// The colour file and inverse table the data build writes, read by the engine's palette code.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/PaletteWriter.h"
#include "tests/Source/Graph/ImageFixture.h"

namespace {

class ColourDataTest : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        Install();
        std::vector<sFcdEntry> entries = CubePaletteEntries();
        std::array<sRgb, 256> palette{};
        std::array<bool, 256> candidates{};
        for (const sFcdEntry& e : entries) {
            palette[size_t(e.index)] = e.colour;
            candidates[size_t(e.index)] = true;
        }
        Write("COLS.FCD", FcdText(entries, {{12, 1}}));
        Write("COLS.FPI", FpiBytes(palette, candidates));
    }
};

TEST_F(ColourDataTest, TheGeneratedColoursMatchTheBuiltInCube) {
    std::array<sColour, 256> built_in;
    for (int i = 0; i < 256; ++i) built_in[size_t(i)] = pal_default()->entries[i];
    ASSERT_EQ(pal_load(mFolder, "COLS.FCD", 0, 250), 1);
    const sColour* e = pal_default()->entries;
    for (int i = 10; i <= 245; ++i) {
        sColour expected = built_in[size_t(i)];
        expected.alpha = i == 12 ? 1 : 3;  // the flag section reached entry 12
        EXPECT_EQ(Argb(e[i]), Argb(expected)) << i;
    }
    EXPECT_EQ(Argb(e[5]), 0u);
    ASSERT_NE(pal_default()->inverse, nullptr);

    // The table answers what a search of the palette finds, the lowest index among equals.
    const struct {
        sColour colour;
        int index;
    } kCases[] = {
        {{5, 5, 250, 255}, 210},                              // red
        {{255, 255, 255, 255}, 29},                           // white: the grey ramp's comes first
        {{0, 0, 0, 255}, 10},        {{255, 0, 0, 255}, 35},  // blue
        {{100, 100, 100, 255}, 116},  // the cube's 102 is nearer than the ramp's 93
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(palette_nearest(pal_default(), &c.colour), c.index) << c.index;
    }
}

}  // namespace
