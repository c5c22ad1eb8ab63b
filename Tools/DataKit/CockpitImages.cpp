/*
 * Draws the overlay's three pictures pixel by pixel and writes them out. The two PCX images start
 * from a flat fill and are built up with boxes and single points, later drawing covering earlier,
 * while the target goes straight into a byte vector with alpha. Saving draws, encodes and writes
 * them one after another, and no state is kept between calls.
 */
#include "Tools/DataKit/CockpitImages.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

constexpr int32_t kBarW = 640, kBarH = 21;
constexpr int32_t kRollW = 132, kRollH = 96;
constexpr int32_t kDigitW = 8, kDigitH = 10, kDigitRow = 8;
constexpr int32_t kStripW = 32, kStripRow = 20, kStripH = 10;

// Digits of 5 x 7 pixels, ours.
constexpr const char* kDigits[10][7] = {
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}};

struct sRgb {
    uint8_t r, g, b;
};

// Pixels are red, green, blue bytes in rows from y = 0 without padding; Put indexes by this
// layout.
sPcxImage Blank(int32_t w, int32_t h, sRgb fill) {
    sPcxImage image;
    image.width = w;
    image.height = h;
    image.planes = 3;
    image.pixels.resize(size_t(w) * h * 3);
    for (size_t i = 0; i < image.pixels.size(); i += 3) {
        image.pixels[i] = fill.r;
        image.pixels[i + 1] = fill.g;
        image.pixels[i + 2] = fill.b;
    }
    return image;
}

// Points outside the image are dropped, so callers may overhang an edge. In the 640-wide bar, (2,
// 1) starts at byte (640 + 2) * 3 = 1926.
void Put(sPcxImage* image, int32_t x, int32_t y, sRgb c) {
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) return;
    uint8_t* p = &image->pixels[(size_t(y) * image->width + x) * 3];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
}

// Both corners are included, so a single row has y0 == y1.
void Box(sPcxImage* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, sRgb c) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) Put(image, x, y, c);
}

// Empty bytes count as a failure and leave the file untouched. The folder must already exist,
// since opening a stream does not create it.
bool Save(const std::filesystem::path& file, const std::string& bytes) {
    if (bytes.empty()) return false;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

sPcxImage CockpitTopBar() {
    sPcxImage bar = Blank(kBarW, kBarH, {70, 74, 66});
    Box(&bar, 0, 0, kBarW - 1, 0, {120, 124, 112});               // lit top edge
    Box(&bar, 0, kBarH - 1, kBarW - 1, kBarH - 1, {30, 32, 28});  // shaded bottom edge
    // Dark windows behind the counters (units digit x, digits) and the indicators.
    const struct {
        int32_t unitsX, digits;
    } kCounters[] = {{129, 5}, {53, 3}, {468, 3}, {193, 3}, {545, 4}, {263, 4}};
    // The window grows leftwards from the units digit: {129, 5} runs from 129 - 32 - 1 = 96 to
    // 137, one pixel beyond the five cells (97 to 136) on either side.
    for (const auto& c : kCounters)
        Box(&bar, c.unitsX - kDigitW * (c.digits - 1) - 1, 3, c.unitsX + kDigitW, 14, {16, 16, 16});
    for (int32_t x : {302, 365, 596}) Box(&bar, x - 1, 3, x + kStripW, 14, {16, 16, 16});
    return bar;
}

sPcxImage CockpitRollers() {
    sPcxImage rollers = Blank(kRollW, kRollH, {0, 0, 0});
    for (int d = 0; d < 10; ++d) {
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x)
                if (kDigits[d][y][x] == '#')
                    Put(&rollers, kDigitW * d + 1 + x, kDigitRow + 1 + y, {255, 255, 255});
    }
    // The flap scale: a tick every 5 rows, a long one every 10, under a fixed centre line.
    for (int32_t y = kStripRow; y < kRollH; ++y) {
        // Row 20 gives 0 and a long tick over columns 13 to 31; row 25 gives 5 and a short one
        // ending at column 21.
        const int32_t along = y - kStripRow;
        if (along % 5 == 0)
            Box(&rollers, 11 + 2, y, 11 + (along % 10 == 0 ? 20 : 10), y, {0, 220, 0});
    }
    // Gear: up (state 0) red, down (state 1) green.
    Box(&rollers, 51 + 1, kStripRow + 1, 51 + kStripW - 2, kStripRow + kStripH - 2, {200, 0, 0});
    // Each state's cell lies 10 rows below the one before, so this fills rows 31 to 38 of the cell
    // 30 to 39.
    Box(&rollers, 51 + 1, kStripRow + kStripH + 1, 51 + kStripW - 2, kStripRow + 2 * kStripH - 2,
        {0, 200, 0});
    // The plain lamp, state 0.
    Box(&rollers, 94 + 1, kStripRow + 1, 94 + kStripW - 2, kStripRow + kStripH - 2, {200, 200, 0});
    return rollers;
}

std::string CockpitTargetTga() {
    std::vector<uint8_t> bgra;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The middle of 32 pixels falls between 15 and 16, hence 15.5. The ring comes out
            // opaque yellow, the rest fully transparent.
            const double r = std::hypot(x - 15.5, y - 15.5);
            const bool ring = r > 11.0 && r < 14.0;
            bgra.insert(bgra.end(), {0, uint8_t(ring ? 255 : 0), uint8_t(ring ? 255 : 0),
                                     uint8_t(ring ? 255 : 0)});
        }
    }
    return TgaBytes(32, 32, bgra);
}

bool SaveCockpitImages(const std::string& folder) {
    const std::filesystem::path dir(folder);
    // Stops at the first failure: the later images are not written, the earlier ones stay.
    return Save(dir / "topbar.pcx", PcxBytes(CockpitTopBar())) &&
           Save(dir / "rollers.pcx", PcxBytes(CockpitRollers())) &&
           Save(dir / "Target2.TGA", CockpitTargetTga());
}
