// The sky's procedural textures.
#include "Tools/DataKit/SkyTextureWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "Tools/DataKit/SurWriter.h"

namespace {

constexpr uint16_t kAlphaKind = 2;  // surface flag: several alpha bits

// Unsigned arithmetic wraps by definition, so the same cell and seed give the same value on each
// run and the textures come out identical.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Keeps 0, 0.5 and 1 in place but is flat at both ends, so the noise shows no creases along the
// lattice lines. For example 0.25 becomes 0.15625.
double Smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

// Value noise on a lattice of `cells` per side that wraps, so the texture tiles.
double Noise(double u, double v, int cells, uint32_t seed) {
    const double x = u * cells, y = v * cells;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = Smooth(x - x0), fy = Smooth(y - y0);
    // The second % brings negative indices into range too: with 4 cells, -1 becomes 3 and 4
    // becomes 0. The last cell thus blends towards the first column, which makes the edges meet.
    auto at = [&](int i, int j) {
        const uint32_t wi = uint32_t(((i % cells) + cells) % cells);
        const uint32_t wj = uint32_t(((j % cells) + cells) % cells);
        return (Hash(wi, wj, seed) & 0xFFFF) / 65535.0;
    };
    // Blends along u on the two lattice rows, then between the rows along v.
    const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return a + (b - a) * fy;
}

uint8_t Byte(double v) {
    // The limits are long because std::clamp needs one type and lround returns long. Clamping
    // before the cast keeps 260 from wrapping to 4.
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// Takes red first but stores blue first, the byte order of the pixel rows.
void Put(uint8_t* p, double r, double g, double b, double a) {
    p[0] = Byte(b);
    p[1] = Byte(g);
    p[2] = Byte(r);
    p[3] = Byte(a);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    // Refused before the file is opened, so an existing file of that name is not emptied.
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Per flare sprite: tint (red, green, blue) and the radius of its ring, 0 for a filled disc.
struct sFlareLook {
    double r, g, b, ring;
};
constexpr sFlareLook kFlares[kSkyKitFlares] = {
    {255, 240, 200, 0.0}, {160, 200, 255, 0.7}, {255, 190, 120, 0.0},
    {180, 255, 180, 0.5}, {200, 170, 255, 0.8}, {255, 255, 220, 0.0},
};

}  // namespace

std::vector<uint8_t> SkyKitCloudPixels(int side, uint32_t seed) {
    std::vector<uint8_t> pixels(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Sampling at pixel centres keeps the spacing even across the seam between two tiles.
            const double u = (x + 0.5) / side, v = (y + 0.5) / side;
            double n = 0.0, weight = 0.5;
            // Four layers of 4, 8, 16 and 32 cells, each with half the weight of the one before.
            // Adding the cell count to the seed gives each layer its own pattern. Another layer
            // would change the sum used below.
            for (int cells = 4; cells <= 32; cells *= 2, weight *= 0.5)
                n += weight * Noise(u, v, cells, seed + uint32_t(cells));
            n /= 0.9375;  // the weights' sum
            // Gaps of clear sky between the clouds; the densest parts are nearly solid.
            const double cover = std::clamp((n - 0.38) / 0.4, 0.0, 1.0);
            // Shade runs from 205 to 250, so the blue value, 5 higher, just reaches 255.
            const double shade = 205.0 + 45.0 * cover;
            Put(&pixels[(size_t(y) * side + x) * 4], shade, shade, shade + 5.0, 255.0 * cover);
        }
    }
    return pixels;
}

std::vector<uint8_t> SkyKitSunPixels(int side) {
    std::vector<uint8_t> pixels(size_t(side) * side * 4);
    const double c = side / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c) / c;  // 1 at the edge
            const double core = d < 0.45 ? 1.0 : 0.0;
            // Falls from 1 at the core's rim to 0 at the edge and is squared for a softer fade: at
            // 0.725 it is 0.5, giving alpha 64. In the corners the distance exceeds 1, and the
            // clamp keeps them transparent.
            const double glow = std::clamp(1.0 - (d - 0.45) / 0.55, 0.0, 1.0);
            const double a = core ? 255.0 : 255.0 * glow * glow;
            Put(&pixels[(size_t(y) * side + x) * 4], 255.0, 250.0 - 20.0 * (1.0 - core),
                225.0 - 60.0 * (1.0 - core), a);
        }
    }
    return pixels;
}

std::vector<uint8_t> SkyKitFlarePixels(int side, int number) {
    std::vector<uint8_t> pixels(size_t(side) * side * 4);
    // Numbers start at 1; anything outside 1..6 takes the nearest sprite instead of reading past
    // the table.
    const sFlareLook& look = kFlares[std::clamp(number, 1, kSkyKitFlares) - 1];
    const double c = side / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c) / c;
            double a;
            if (look.ring > 0.0)
                a = std::clamp(1.0 - std::fabs(d - look.ring) / 0.15, 0.0, 1.0) * 140.0;
            else
                a = std::clamp(1.0 - d, 0.0, 1.0) * 120.0;
            Put(&pixels[(size_t(y) * side + x) * 4], look.r, look.g, look.b, a);
        }
    }
    return pixels;
}

// The pixels are moved into a single level, and must hold side x side x 4 bytes.
std::string SkyKitSurBytes(const char* name, int side, std::vector<uint8_t> pixels) {
    sSurFile file;
    file.name = name;
    file.width = uint16_t(side);
    file.height = uint16_t(side);
    file.flags = kAlphaKind;
    sSurEncoding encoding;
    encoding.levels.push_back(std::move(pixels));
    file.encodings.push_back(std::move(encoding));
    return SurBytes(file);
}

// Both folders must exist, since opening a file does not create them. Files written before a
// failure stay on disk.
bool WriteSkyTextures(const std::string& skyFolder, const std::string& flareFolder) {
    if (!WriteFile(
            skyFolder + "/" + kSkyKitCloudFile,
            SkyKitSurBytes("CLOUDS", kSkyKitCloudSide, SkyKitCloudPixels(kSkyKitCloudSide, 1997))))
        return false;
    if (!WriteFile(skyFolder + "/" + kSkyKitSunFile,
                   SkyKitSurBytes("SUN", kSkyKitSunSide, SkyKitSunPixels(kSkyKitSunSide))))
        return false;
    for (int i = 1; i <= kSkyKitFlares; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "lf%d.sur", i);
        char title[16];
        std::snprintf(title, sizeof title, "LF%d", i);
        // The same i names the file and selects the look, so "lf2.sur" is the blue ring of radius
        // 0.7.
        if (!WriteFile(
                flareFolder + "/" + name,
                SkyKitSurBytes(title, kSkyKitFlareSide, SkyKitFlarePixels(kSkyKitFlareSide, i))))
            return false;
    }
    return true;
}
