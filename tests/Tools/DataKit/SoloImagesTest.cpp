// The solo pages' generated images: each at the size its page loads it, the painted captions
// where the pages place their buttons, and nothing written over the places the pages draw in.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/SoloImages.h"

namespace {

// Draws the solo pages' images once into a static map by file name, which the tests then read. One
// test holds the set against a full table of names and sizes; the other looks for light pixels
// inside the rectangles where buttons go, and for their absence in the boxes that must stay dark.
// Both rest on the drawing step having succeeded.
const std::string kFontDir = VANTOREL_FONT_DIR;

class SoloImagesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::vector<sSoloImage> images;
        std::string error;
        ASSERT_TRUE(DrawSoloImages(kFontDir, &images, &error)) << error;
        // Only the picture is moved out; the name beside it stays valid as the key.
        for (sSoloImage& image : images) sImages[image.name] = std::move(image.image);
    }
    // Pixels clearly lighter than the panels (caption ink) inside the rectangle.
    static int32_t Pale(const sPcxImage& image, int32_t x0, int32_t y0, int32_t w, int32_t h) {
        // Rows run from the top with three bytes a pixel, so in a 640-wide image the pixel at (39,
        // 11) starts at byte (11 * 640 + 39) * 3 = 21237. The rectangle must lie inside the image,
        // as nothing here clips it.
        int32_t n = 0;
        for (int32_t y = y0; y < y0 + h; ++y) {
            for (int32_t x = x0; x < x0 + w; ++x) {
                const uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
                n += p[0] > 180 && p[1] > 180 && p[2] > 180;
            }
        }
        return n;
    }
    static inline std::map<std::string, sPcxImage> sImages;
};

TEST_F(SoloImagesTest, EveryImageHasTheSizeItsPageLoadsItAt) {
    const std::map<std::string, std::pair<int32_t, int32_t>> kSizes = {
        {"mainmenu.pcx", {640, 480}},
        {"SoloMainMenu.pcx", {217, 104}},
        {"SoloSetupMenu.pcx", {138, 49}},
        {"ff_alied.pcx", {640, 480}},
        {"tr_alied.pcx", {640, 480}},
        {"ff_axis.pcx", {640, 480}},
        {"tr_axis.pcx", {640, 480}},
        {"SoloBriefPanel.pcx", {640, 480}},
        {"debrief.pcx", {640, 480}},
        {"exitdesk.pcx", {640, 480}},
        {"al_trainwin.pcx", {640, 480}},
        {"al_trainlose.pcx", {640, 480}},
        {"ax_trainwin.pcx", {640, 480}},
        {"ax_trainlose.pcx", {640, 480}},
        {"FlySplashAllied.pcx", {640, 480}},
        {"FlySplashAxis.pcx", {640, 480}},
        {"FlySplashNA.pcx", {640, 480}},
        {"SoloMapMinusButtonOn.pcx", {32, 19}},
        {"SoloMapPlusButtonOn.pcx", {32, 19}},
        {"SoloMapLeftButtonOn.pcx", {32, 19}},
        {"SoloMapRightButtonOn.pcx", {32, 19}},
        {"SoloMapUpButtonOn.pcx", {32, 19}},
        {"SoloMapDownButtonOn.pcx", {32, 19}},
    };
    // With each listed name looked up below, equal counts also rule out a drawn image that the
    // table does not know.
    EXPECT_EQ(sImages.size(), kSizes.size());
    for (const auto& [name, size] : kSizes) {
        SCOPED_TRACE(name);
        // The check has to come before the [] below, which would insert an empty image for a
        // missing name and so hide the absence.
        ASSERT_EQ(sImages.count(name), 1u);
        const sPcxImage& image = sImages[name];
        EXPECT_EQ(image.width, size.first);
        EXPECT_EQ(image.height, size.second);
        EXPECT_FALSE(PcxBytes(image).empty());
    }
}

TEST_F(SoloImagesTest, TheButtonsCaptionsArePaintedWhereThePagesPlaceTheButtons) {
    // Rectangles in pixels of the named image, measured from its top-left corner. A new button
    // place needs a row here to be checked.
    const struct {
        const char* image;
        int32_t x, y, w, h;
    } kButtons[] = {
        {"mainmenu.pcx", 39, 11, 192, 31},         {"mainmenu.pcx", 268, 11, 192, 31},
        {"mainmenu.pcx", 497, 11, 103, 31},        {"ff_axis.pcx", 38, 11, 114, 31},
        {"ff_axis.pcx", 188, 11, 114, 31},         {"ff_axis.pcx", 338, 11, 114, 31},
        {"tr_alied.pcx", 488, 11, 114, 31},        {"SoloBriefPanel.pcx", 36, 428, 153, 31},
        {"SoloBriefPanel.pcx", 451, 428, 153, 31}, {"SoloBriefPanel.pcx", 348, 359, 32, 19},
        {"debrief.pcx", 489, 401, 113, 20},        {"debrief.pcx", 545, 442, 37, 35},
        {"exitdesk.pcx", 36, 428, 153, 31},        {"exitdesk.pcx", 451, 428, 153, 31},
    };
    for (const auto& b : kButtons) {
        SCOPED_TRACE(std::string(b.image) + " at " + std::to_string(b.x) + "," +
                     std::to_string(b.y));
        // The rectangle is drawn in by two pixels on each side so that a light border cannot pass
        // for a caption: 192 by 31 at (39, 11) is searched as 188 by 27 at (41, 13). The bar of
        // more than 4 pixels is low because the smallest buttons carry little ink.
        EXPECT_GT(Pale(sImages[b.image], b.x + 2, b.y + 2, b.w - 4, b.h - 4), 4);
    }
    // The setup pages' name boxes stay dark: the pages draw the names in them.
    EXPECT_EQ(Pale(sImages["tr_axis.pcx"], 38, 327, 107, 15), 0);
    // Even one light pixel fails here, since it would show behind the name.
    EXPECT_EQ(Pale(sImages["tr_axis.pcx"], 494, 327, 107, 15), 0);
}

}  // namespace
