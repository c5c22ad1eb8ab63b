/*
 * Draws a map picture by sampling the generated terrain at each pixel's centre, choosing a colour
 * from the ground kind or the height, and shading land by its slope. Colours stay in floating
 * point until the last step, where they are rounded into bytes for the PCX image. The icon strips
 * are made separately: a turned shape is first tested into a one-cell mask, and the mask is then
 * painted with its outline into one shared BGRA sheet.
 */
#include "Tools/DataKit/MapImages.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Tools/DataKit/GroundTextureWriter.h"

namespace {

struct sRgb {
    double r, g, b;
};

sRgb Mix(const sRgb& a, const sRgb& b, double t) {
    // The clamp lets LandColour pass heights outside its bands: below 0 m the colour stays at the
    // low green, above 1500 m at the pale top.
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Land by height: low green, brown hills, pale tops.
sRgb LandColour(double heightM) {
    constexpr sRgb kLow = {78, 138, 62}, kMid = {122, 150, 74}, kHill = {146, 118, 78},
                   kTop = {226, 224, 218};
    if (heightM < 200) return Mix(kLow, kMid, heightM / 200);
    // At 550 m the share is (550 - 200) / 700 = 0.5, halfway between the two colours: 134, 134,
    // 76.
    if (heightM < 900) return Mix(kMid, kHill, (heightM - 200) / 700);
    return Mix(kHill, kTop, (heightM - 900) / 600);
}

uint8_t Byte(double value) {
    // Shading can push a channel past a byte: 226 x 1.4 is about 316, which is held at 255 instead
    // of wrapping.
    return uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

// The icon shapes, nose up (toward negative y), in a cell of side 1 centred on 0.
bool InShape(eMapIconShape shape, double x, double y) {
    const double ax = std::fabs(x);
    switch (shape) {
        case eMapIconShape::kAircraft:
            return (ax <= 0.07 && y >= -0.44 && y <= 0.40) ||
                   (y >= -0.12 && y <= 0.03 && ax <= 0.44 - 0.3 * (y + 0.12)) ||
                   (ax <= 0.17 && y >= 0.30 && y <= 0.38);
        case eMapIconShape::kShip:
            // The second part is the bow, narrowing from a half-width of 0.11 at y = -0.2 to a
            // point at y = -0.45.
            return (ax <= 0.11 && y >= -0.2 && y <= 0.42) ||
                   (y >= -0.45 && y < -0.2 && ax <= 0.11 * (y + 0.45) / 0.25);
        case eMapIconShape::kTank:
            return (ax <= 0.22 && y >= -0.28 && y <= 0.30) || (ax <= 0.035 && y >= -0.48 && y <= 0);
    }
    return false;
}

}  // namespace

sPcxImage TerrainMapImage(const sTerrainKitWorld& world, double widthKm, int32_t side) {
    sPcxImage image;
    image.width = image.height = side;
    image.planes = 3;
    image.withPalette = false;
    const double widthM = widthKm * 1000;
    // A spacing of 0 would divide by zero below, so it counts as 1 m.
    const double gap = std::max(world.gapM, 1);
    auto height = [&](int64_t tx, int64_t tz) { return double(TerrainKitHeight(world, tx, tz)); };
    for (int32_t py = 0; py < side; ++py) {
        for (int32_t px = 0; px < side; ++px) {
            // The map view's square: x to the right, z growing upwards.
            const double x = (px + 0.5) / side * widthM;
            // Row 0 is the top of the picture and so the largest z: with 96 pixels over 50 km its
            // centre lies at 95.5 / 96 x 50000, about 49740 m.
            const double z = (side - py - 0.5) / side * widthM;
            const int64_t tx = int64_t(std::floor(x / gap)), tz = int64_t(std::floor(z / gap));
            const uint16_t kind = TerrainKitId(world, tx, tz);
            const double h = height(tx, tz);
            sRgb colour;
            if (kind == 1) {
                // Sea, darker away from the shore.
                const double shore = std::min({height(tx + 3, tz), height(tx - 3, tz),
                                               height(tx, tz + 3), height(tx, tz - 3)});
                colour = shore > 0 ? sRgb{70, 120, 180} : sRgb{44, 82, 150};
            } else if (kind == kGroundKitAirfield) {
                colour = {152, 150, 140};
            } else {
                colour = LandColour(h);
            }
            // Light from the north-west: slopes facing it brighter.
            const double slope = (height(tx + 1, tz) - height(tx - 1, tz)) -
                                 (height(tx, tz + 1) - height(tx, tz - 1));
            // A slope value of 100 gives 1.25; beyond 160 either way the limits hold, so cliffs
            // keep some colour. Sea is left unshaded.
            const double shade = kind == 1 ? 1.0 : std::clamp(1.0 + slope / 400.0, 0.6, 1.4);
            image.pixels.push_back(Byte(colour.r * shade));
            image.pixels.push_back(Byte(colour.g * shade));
            image.pixels.push_back(Byte(colour.b * shade));
        }
    }
    return image;
}

std::string MapIconStripTga(eMapIconShape shape, int32_t cell) {
    constexpr int32_t kColumns = 5, kRows = 4;
    constexpr double kPi = 3.14159265358979323846;
    const int32_t width = cell * kColumns, height = cell * kRows;
    std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4, 0);
    std::vector<uint8_t> inside(size_t(cell) * size_t(cell));
    for (int32_t frame = 0; frame < kColumns * kRows; ++frame) {
        // Frame 5 is 90 degrees: the pixel at u = 0.4, v = 0 is looked up at (0, -0.4), the nose,
        // which therefore points right.
        const double a = frame * 18.0 * kPi / 180.0;
        const double c = std::cos(a), s = std::sin(a);
        for (int32_t y = 0; y < cell; ++y) {
            for (int32_t x = 0; x < cell; ++x) {
                const double u = (x + 0.5) / cell - 0.5, v = (y + 0.5) / cell - 0.5;
                // Turned back by the frame's angle (clockwise on the screen, y down).
                inside[size_t(y) * size_t(cell) + size_t(x)] =
                    InShape(shape, u * c + v * s, -u * s + v * c) ? 1 : 0;
            }
        }
        // Outside the cell counts as empty, so the edge test can look past the border without
        // reading a neighbouring row.
        auto in = [&](int32_t x, int32_t y) {
            return x >= 0 && y >= 0 && x < cell && y < cell &&
                   inside[size_t(y) * size_t(cell) + size_t(x)] != 0;
        };
        const int32_t ox = (frame % kColumns) * cell, oy = (frame / kColumns) * cell;
        for (int32_t y = 0; y < cell; ++y) {
            for (int32_t x = 0; x < cell; ++x) {
                uint8_t* p = &bgra[(size_t(oy + y) * size_t(width) + size_t(ox + x)) * 4];
                if (in(x, y)) {
                    p[1] = 255;  // pure green body
                    p[3] = 255;
                } else if (in(x - 1, y) || in(x + 1, y) || in(x, y - 1) || in(x, y + 1)) {
                    p[3] = 255;  // black edge
                }
            }
        }
    }
    return TgaBytes(width, height, bgra);
}
