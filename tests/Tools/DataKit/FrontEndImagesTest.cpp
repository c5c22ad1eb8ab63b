// The front end's generated images and texture fonts: the sizes its screens load them at, a
// readable caption, and glyph sheets a tint can colour.
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/FontRaster.h"
#include "Tools/DataKit/FrontEndImages.h"

namespace {

const std::string kFontDir = VANTOREL_FONT_DIR;

// Width and height from a PCX file's header (window corners, inclusive).
void PcxSize(const std::string& bytes, int32_t* w, int32_t* h) {
    ASSERT_GE(bytes.size(), 128u);
    auto word = [&](size_t at) {
        return int32_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    };
    *w = word(8) - word(4) + 1;
    *h = word(10) - word(6) + 1;
}

TEST(FrontEndImagesTest, EveryPanelHasTheSizeItsScreenLoadsItAt) {
    for (const sFrontEndImage& image : {kQueryDialogPanel, kQueryDialogTitle, kQueryDialogButton,
                                        kStartupMessagePanel, kVersionBox}) {
        SCOPED_TRACE(image.name);
        int32_t w = 0, h = 0;
        PcxSize(PcxBytes(FramedPanel(image.width, image.height, false)), &w, &h);
        EXPECT_EQ(w, image.width);
        EXPECT_EQ(h, image.height);
    }
    EXPECT_EQ(kQueryDialogPanel.width, 374);
    EXPECT_EQ(kQueryDialogPanel.height, 251);
    EXPECT_EQ(kQueryDialogButton.width, 102);
    EXPECT_EQ(kQueryDialogButton.height, 45);
}

TEST(FrontEndImagesTest, TheVersionBoxCarriesAPaleCaptionNearItsTop) {
    sPcxImage image;
    std::string error;
    ASSERT_TRUE(
        CaptionedPanel(256, 128, kFontDir + "/DejaVuSans-Bold.ttf", 18, "Version", &image, &error))
        << error;
    auto pale = [&](int32_t y0, int32_t y1) {
        int n = 0;
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = 0; x < 256; ++x) {
                const uint8_t* p = &image.pixels[(size_t(y) * 256 + size_t(x)) * 3];
                n += p[0] > 180 && p[1] > 180 && p[2] > 180;
            }
        }
        return n;
    };
    EXPECT_GT(pale(4, 40), 50);
    EXPECT_EQ(pale(60, 120), 0);  // the label's place stays plain
}

// The version is written in black at (88, 76, 80, 20): it needs a light field there.
TEST(FrontEndImagesTest, TheVersionIsWrittenOnALightField) {
    sPcxImage image;
    std::string error;
    ASSERT_TRUE(VersionBoxPanel(kFontDir + "/DejaVuSans-Bold.ttf", &image, &error)) << error;
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.height, 128);
    auto light = [&](int32_t x, int32_t y) {
        const uint8_t* p = &image.pixels[(size_t(y) * 256 + size_t(x)) * 3];
        return p[0] + p[1] + p[2] > 3 * 180;
    };
    for (int32_t y = 76; y < 96; ++y) {
        for (int32_t x = 88; x < 168; ++x) ASSERT_TRUE(light(x, y)) << x << "," << y;
    }
    EXPECT_FALSE(light(60, 86));  // the panel's face beside it stays dark
}

TEST(FrontEndImagesTest, TextureFontCellsAreSquareWithTransparentKeyAndWhiteInk) {
    sFontRasterRequest request;
    request.fontFile = kFontDir + "/DejaVuSans.ttf";
    request.pixelSize = 11;
    request.codes = {32, 'A', 'g', 0xE9};
    sUfnFont ufn;
    std::string error;
    ASSERT_TRUE(RasteriseUfn(request, &ufn, &error)) << error;
    sPaneFont font;
    ASSERT_TRUE(TextureFontFromUfn(ufn, 16, &font));
    EXPECT_TRUE(font.texture);
    EXPECT_EQ(font.cellW, font.cellH);
    EXPECT_EQ(font.sheetWidth, 16 * font.cellW);
    ASSERT_EQ(font.bgra.size(), size_t(font.sheetWidth) * size_t(font.sheetHeight) * 4);
    int ink = 0;
    for (size_t p = 0; p < font.bgra.size(); p += 4) {
        const bool transparent = font.bgra[p + 3] == 0;
        if (transparent) {
            EXPECT_EQ(font.bgra[p], 0);
        } else {
            ++ink;
            EXPECT_EQ(font.bgra[p], 255);
        }
    }
    EXPECT_GT(ink, 20);
    // The key colour the font reader takes: the bottom-right pixel of the first cell.
    const size_t key =
        (size_t(font.cellH - 1) * size_t(font.sheetWidth) + size_t(font.cellW - 1)) * 4;
    EXPECT_EQ(font.bgra[key + 3], 0);
}

}  // namespace
