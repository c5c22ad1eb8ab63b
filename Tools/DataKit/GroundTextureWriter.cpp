// The default ground texture set, drawn procedurally.
#include "Tools/DataKit/GroundTextureWriter.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "Tools/DataKit/SurWriter.h"

namespace {

// Indexed by id - 1, so the order must follow the ids that GroundKitTexel switches on; the names
// go into the list text as they stand here.
const char* const kNames[kGroundKitTextures] = {"water", "grass", "forest", "sand",
                                                "field", "town",  "runway", "airfield"};

// A repeatable value in 0..1 for a lattice point.
double Hash(int64_t x, int64_t y, int salt) {
    // Unsigned products: they wrap by definition, so the sets stay the same for every salt.
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(salt) * 83492791u;
    // The shifts and the multiplication spread the high bits down into the low 16, the only ones
    // the result keeps. Both 0 and 1 can come out exactly.
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return double(h & 0xFFFF) / 65535.0;
}

// Smooth noise over a lattice of `cells` across the region; it wraps, so tiles meet seamlessly.
double Noise(double u, double v, int cells, int salt) {
    const double x = u * cells, y = v * cells;
    const int64_t x0 = int64_t(std::floor(x)), y0 = int64_t(std::floor(y));
    const double fx = x - double(x0), fy = y - double(y0);
    // The left operand of % can be negative and its result keeps that sign, hence the added
    // `cells` and the second %. With 8 cells, column 8 reads column 0 and column -1 reads column
    // 7, which makes opposite edges equal.
    auto at = [&](int64_t i, int64_t j) {
        return Hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, salt);
    };
    // Smoothstep weights: their slope is zero at both ends of a cell, so no crease shows along the
    // lattice lines.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Takes red, green, blue but stores blue first. The pattern formulas may overshoot, so each value
// is held to 0..255 before the cast, which drops the fraction; alpha is always opaque.
void Put(uint8_t bgra[4], double r, double g, double b) {
    auto clamp = [](double c) { return uint8_t(c < 0 ? 0 : c > 255 ? 255 : c); };
    bgra[0] = clamp(b);
    bgra[1] = clamp(g);
    bgra[2] = clamp(r);
    bgra[3] = 255;
}

// Draws one whole level, regions of `side` texels laid out in a grid.
std::vector<uint8_t> Atlas(int side, int columns, int rows) {
    const int width = side * columns, height = side * rows;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Ids count from 1 along each row, then down. With side 32 and 4 columns, pixel (40,
            // 35) gives 1 + 1 * 4 + 1 = 6, the town. WriteGroundTextures places its regions by the
            // same rule, and the two must stay in step.
            const int id = 1 + (y / side) * columns + x / side;
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            // Cells past the last texture, in a grid that is not full, stay black.
            if (id > kGroundKitTextures) {
                Put(p, 0, 0, 0);
                continue;
            }
            // Samples at texel centres, so u and v stay strictly inside 0..1 and each level reads
            // the same pattern, only more or less finely.
            GroundKitTexel(id, (x % side + 0.5) / side, (y % side + 0.5) / side, p);
        }
    return pixels;
}

// Wraps the pixels as a single encoding with a single level. Sizes must fit 16 bits.
bool WriteSur(const std::string& path, const char* name, int width, int height,
              std::vector<uint8_t> pixels) {
    sSurFile file;
    file.name = name;
    file.width = uint16_t(width);
    file.height = uint16_t(height);
    sSurEncoding encoding;
    encoding.levels.push_back(std::move(pixels));
    file.encodings.push_back(std::move(encoding));
    const std::string bytes = SurBytes(file);
    // No bytes counts as failure, and returning here leaves any existing file untouched.
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

// After the heading, each entry gives one line with its id and name, then four lines with its
// points in the order the entry holds them.
std::string GroundFtiBytes(const std::vector<sGroundKitEntry>& entries) {
    std::string out = "GNDTEX 4\n";
    char line[160];
    for (const sGroundKitEntry& e : entries) {
        std::snprintf(line, sizeof line, "%d %s 4\n", int(e.id), e.name.c_str());
        out += line;
        for (int i = 0; i < 4; ++i) {
            std::snprintf(line, sizeof line, "%d %d\n", int(e.x[i]), int(e.y[i]));
            out += line;
        }
    }
    return out;
}

void GroundKitTexel(int id, double u, double v, uint8_t bgra[4]) {
    // The airfield is grass to the eye: only its tile type sets it apart.
    if (id == kGroundKitAirfield) id = 2;
    // The id serves as salt, so each texture gets its own noise; the offset of 50 keeps the fine
    // layer from repeating the coarse one. The airfield was turned into 2 before this, so it
    // matches the grass texel for texel.
    const double n = Noise(u, v, 8, id);
    const double fine = Noise(u, v, 32, id + 50);
    switch (id) {
        case 1: {  // water: deep blue with soft ripples
            // Six whole waves fit the height and the noise wraps, so the ripples join at the
            // region's edges. The noise shifts the phase by up to one full wave, which bends them.
            const double ripple = 0.5 + 0.5 * std::sin((v * 6 + n) * 2 * M_PI);
            Put(bgra, 20 + 15 * ripple, 60 + 25 * ripple, 120 + 40 * ripple + 20 * fine);
            break;
        }
        case 2:  // grass
            Put(bgra, 70 + 40 * n, 120 + 50 * n + 20 * fine, 40 + 20 * fine);
            break;
        case 3: {  // forest: dark crowns in clumps
            const double crown = fine > 0.55 ? 1.0 : 0.6;
            Put(bgra, 25 * crown + 20 * n, (70 + 40 * n) * crown, 20 * crown);
            break;
        }
        case 4:  // sand and bare tops
            Put(bgra, 190 + 40 * n, 170 + 30 * n, 120 + 30 * fine);
            break;
        case 5: {  // fields: strips of crops in alternating colours
            // Four strips across: u = 0.3 gives int(1.2) & 1 = 1, the yellow crop, and u = 0.6
            // gives 0, the green one.
            const int strip = int(u * 4) & 1;
            // Sixteen full waves down the region, scaling the brightness between 0.7 and 1.0.
            const double row = 0.85 + 0.15 * std::sin(v * 32 * M_PI);
            if (strip)
                Put(bgra, (180 + 30 * n) * row, (160 + 20 * n) * row, 60 * row);
            else
                Put(bgra, (90 + 30 * n) * row, (140 + 30 * n) * row, 50 * row);
            break;
        }
        case 6: {  // town: grey streets between red roofs and yards
            // Position inside one of 4 by 4 blocks; the first 15 percent on either axis is street.
            // The hash below takes the block's number, so a whole block is either roof or yard.
            const double bu = u * 4 - std::floor(u * 4), bv = v * 4 - std::floor(v * 4);
            const bool street = bu < 0.15 || bv < 0.15;
            if (street)
                Put(bgra, 120 + 20 * fine, 120 + 20 * fine, 115 + 20 * fine);
            else if (Hash(int64_t(u * 4), int64_t(v * 4), 7) > 0.35)
                Put(bgra, 160 + 40 * n, 60 + 20 * n, 50 + 10 * fine);
            else
                Put(bgra, 80 + 30 * n, 120 + 30 * n, 50);
            break;
        }
        default: {  // runway: dark tarmac with a white centre line
            // Dashes: v is cut into eighths and only the even ones are painted, so v = 0.1 is
            // white and v = 0.2 is tarmac.
            const bool line = std::fabs(u - 0.5) < 0.03 && int(v * 8) % 2 == 0;
            const double g = line ? 230 : 60 + 20 * fine;
            Put(bgra, g, g, g + (line ? 0 : 5));
            break;
        }
    }
}

bool WriteGroundTextures(const std::string& folder) {
    const int columns = kGroundKitColumns;
    // Rounds up, so a partly filled last row still gets its space: (8 + 3) / 4 = 2.
    const int rows = (kGroundKitTextures + columns - 1) / columns;
    const int side = kGroundKitSide;
    std::vector<sGroundKitEntry> entries;
    for (int id = 1; id <= kGroundKitTextures; ++id) {
        const int x0 = ((id - 1) % columns) * side, y0 = ((id - 1) / columns) * side;
        const int w = columns * side, h = rows * side;
        // Fractions of the atlas do not depend on the level's size, so one list serves all four
        // atlases. Town, id 6, starts at x0 = 32 of 128: 32 * 65536 / 128 = 16384.
        auto fx = [&](int x) { return int32_t(int64_t(x) * 65536 / w); };
        auto fy = [&](int y) { return int32_t(int64_t(y) * 65536 / h); };
        sGroundKitEntry e{id, kNames[id - 1], {}, {}};
        const int px[4] = {x0, x0, x0 + side, x0 + side};
        // Rows count downwards, so the bottom points take the larger y.
        const int py[4] = {y0 + side, y0, y0, y0 + side};
        for (int i = 0; i < 4; ++i) {
            e.x[i] = fx(px[i]);
            e.y[i] = fy(py[i]);
        }
        entries.push_back(e);
    }
    {
        std::ofstream out(folder + "/GNDTEX.FTI", std::ios::binary);
        const std::string text = GroundFtiBytes(entries);
        out.write(text.data(), std::streamsize(text.size()));
        if (!out) return false;
    }
    const struct {
        const char* name;
        int scale2;  // twice the scale against the C level
    } files[] = {{"GNDTEXA.SUR", 8}, {"GNDTEXB.SUR", 4}, {"GNDTEXC.SUR", 2}, {"GNDTEXD.SUR", 1}};
    for (const auto& f : files) {
        // The factor is doubled so that the half-size level stays a whole number: sides of 128,
        // 64, 32 and 16 texels from A to D.
        const int s = side * f.scale2 / 2;
        if (!WriteSur(folder + "/" + f.name, f.name, s * columns, s * rows,
                      Atlas(s, columns, rows)))
            return false;
    }
    // One distant texture: grass and fields seen from far away.
    std::vector<uint8_t> distant(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &distant[(size_t(y) * 64 + x) * 4];
            // Coarse noise of 4 cells with a salt that no region uses.
            const double n = Noise((x + 0.5) / 64, (y + 0.5) / 64, 4, 99);
            Put(p, 80 + 50 * n, 120 + 30 * n, 50 + 10 * n);
        }
    return WriteSur(folder + "/GNDDIST.SUR", "GNDDIST.SUR", 64, 64, std::move(distant));
}
