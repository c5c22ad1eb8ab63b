// The maps' pictures and the map view's icon strips: drawn from the terrain over the square the
// map view shows, and unit bodies the keyed tint recolours, turned frame by frame.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/MapImages.h"

namespace {

struct sPixel {
    uint8_t b, g, r, a;
};

// A pixel of a strip file: 18-byte header, rows from the bottom, 4 bytes a pixel.
sPixel StripPixel(const std::string& tga, int32_t width, int32_t height, int32_t x, int32_t y) {
    const size_t at = 18 + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
    return {uint8_t(tga[at]), uint8_t(tga[at + 1]), uint8_t(tga[at + 2]), uint8_t(tga[at + 3])};
}

bool Body(const sPixel& p) {
    return p.a != 0 && p.r < 32 && p.g > 224 && p.b < 32;
}

TEST(MapImagesTest, StripsHoldTwentyTurnedFramesOfATintableBody) {
    for (const sMapIconStrip& strip : kMapIconStrips) {
        SCOPED_TRACE(strip.fileName);
        const int32_t c = strip.cell, w = 5 * c, h = 4 * c;
        const std::string tga = MapIconStripTga(strip.shape, c);
        ASSERT_EQ(tga.size(), 18u + size_t(w) * size_t(h) * 4);
        int32_t body = 0;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const sPixel p = StripPixel(tga, w, h, x, y);
                body += Body(p);
                // Everything drawn is the body or its black edge.
                if (p.a != 0 && !Body(p)) {
                    EXPECT_EQ(p.r + p.g + p.b, 0);
                }
            }
        }
        EXPECT_GT(body, 20 * c);
        // The nose: up in frame 0, right in frame 5 (90 degrees), left in frame 15.
        const int32_t far = c / 2 - c * 3 / 8;  // 3/8 of the cell from the centre
        EXPECT_TRUE(Body(StripPixel(tga, w, h, c / 2, far)));
        EXPECT_FALSE(Body(StripPixel(tga, w, h, 1, c / 2)));
        EXPECT_TRUE(Body(StripPixel(tga, w, h, c - 1 - far, c + c / 2)));
        EXPECT_FALSE(Body(StripPixel(tga, w, h, c / 2, c + 1)));
        EXPECT_TRUE(Body(StripPixel(tga, w, h, far, 3 * c + c / 2)));
    }
}

TEST(MapImagesTest, KneeMapsShowTheTerrainOfTheMapViewsSquare) {
    sTerrainKitWorld world;
    const sPcxImage knee = TerrainMapImage(world, 50, kKneeMapSidePx);
    ASSERT_EQ(knee.width, 384);
    ASSERT_EQ(knee.pixels.size(), size_t(384) * 384 * 3);
    std::set<uint32_t> colours;
    for (size_t i = 0; i < knee.pixels.size(); i += 3)
        colours.insert(uint32_t(knee.pixels[i]) << 16 | uint32_t(knee.pixels[i + 1]) << 8 |
                       knee.pixels[i + 2]);
    EXPECT_GT(colours.size(), 100u);
    // The square runs from the world's origin, far out at sea in the bottom-left corner (z grows
    // upwards), to 50 km; the airfield lies inside it.
    auto at = [&](double xM, double zM) {
        const auto px = size_t(xM / 50000 * 384), py = size_t(384 - zM / 50000 * 384);
        return &knee.pixels[(py * 384 + px) * 3];
    };
    const uint8_t* corner = at(100, 100);
    EXPECT_EQ(corner[0], 44);
    EXPECT_EQ(corner[2], 150);
    const uint8_t* field = at(kTerrainKitFieldM, kTerrainKitFieldM);
    EXPECT_EQ(field[0], 152);
    EXPECT_EQ(field[1], 150);
    const sPcxImage picture = TerrainMapImage(world, 50, kMapPictureSidePx);
    EXPECT_EQ(picture.width, 96);
    EXPECT_FALSE(PcxBytes(picture).empty());
}

}  // namespace
