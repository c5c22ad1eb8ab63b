// The start-up splash the data build writes, read back through the engine's image loader the
// way the host loads it.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/SplashImage.h"
#include "tests/Source/Graph/ImageFixture.h"

namespace {

class SplashImageTest : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        Install();
    }

    // Pixels in the rectangle bright enough to be the pale text over the darker picture.
    int BrightPixels(sSurface* s, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const sColour c = mDevice.Colour(s, x, y);
                n += c.red > 180 && c.green > 170 && c.blue > 170;
            }
        }
        return n;
    }
};

TEST_F(SplashImageTest, TheHostLoadsTheSplashAsAFullPicture) {
    sPcxImage image;
    std::string error;
    ASSERT_TRUE(DrawSplashImage(VANTOREL_FONT_DIR, &image, &error)) << error;
    const std::string bytes = PcxBytes(image);
    ASSERT_FALSE(bytes.empty());
    sPcxImage again;
    ASSERT_TRUE(DrawSplashImage(VANTOREL_FONT_DIR, &again, &error)) << error;
    EXPECT_EQ(PcxBytes(again), bytes) << "the data build must give the same bytes every time";

    Write("AppStartSplash.pcx", bytes);
    sSurface* s = surf_create_from_file(0, 640, 480, 0, 0, 0, mFolder, "AppStartSplash.pcx", 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 640);
    EXPECT_EQ(s->height, 480);

    std::set<uint32_t> colours;
    for (int y = 0; y < 480; y += 4) {
        for (int x = 0; x < 640; x += 4) colours.insert(Argb(mDevice.Colour(s, x, y)));
    }
    EXPECT_GT(colours.size(), 100u);
    // Dark sky at the top, dark ground at the bottom, a lighter glow along the horizon.
    const sColour top = mDevice.Colour(s, 20, 2), bottom = mDevice.Colour(s, 20, 470);
    const sColour horizon = mDevice.Colour(s, 448, 240);
    EXPECT_LT(top.red + top.green + top.blue, 150);
    EXPECT_LT(bottom.red + bottom.green + bottom.blue, 150);
    EXPECT_GT(horizon.red, 200);

    // The title and the loading line are inked where they belong and nowhere else pale.
    EXPECT_GT(BrightPixels(s, 120, 90, 520, 190), 2000);
    EXPECT_GT(BrightPixels(s, 260, 426, 380, 452), 60);
    EXPECT_EQ(BrightPixels(s, 0, 360, 640, 420), 0);
}

TEST_F(SplashImageTest, AMissingFontIsReportedNotDrawnBlank) {
    sPcxImage image;
    std::string error;
    EXPECT_FALSE(DrawSplashImage(mTemp.Path().string(), &image, &error));
    EXPECT_NE(error.find("DejaVuSans-Bold.ttf"), std::string::npos) << error;
    EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
