// Our skins' figures, in our own numbers.
#include "Tools/DataKit/CraftSkins.h"

#include <algorithm>
#include <cmath>

#include "Tools/DataKit/SurWriter.h"

namespace {

// Paints small colour pictures and packs them as ".SUR" texture bytes. A canvas starts in one
// colour, and Paint runs a caller's function over a rectangle, so later calls lie over earlier
// ones. The camouflage and marking functions keep no state and answer for a single point, which
// lets them be combined inside such a function: camouflage gives a colour for each point, a
// marking writes one only where it covers. All randomness comes from Hash, so equal seeds give
// equal pictures.
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kSmallerLevels = 3;
constexpr uint16_t kMipDistanceM = 40;
constexpr uint32_t kTextureFlag = 0x4;

constexpr sSkinRgb kWhite{235, 235, 230};
constexpr sSkinRgb kBlack{20, 20, 22};
constexpr sSkinRgb kInsigniaBlue{30, 50, 120};
constexpr sSkinRgb kRoundelRed{170, 30, 30};

// A number from 0 to 1 for a whole-number point and a seed, the same every time.
double Hash(int64_t i, int64_t j, uint32_t seed) {
    // Unsigned arithmetic wraps, so negative cell numbers are fine here. Only the low 24 bits are
    // kept at the end, which keeps the result below 1.
    uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(j) * 0xC2B2AE3D27D4EB4Full ^
                 uint64_t(seed) * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return double(h & 0xFFFFFF) / double(0x1000000);
}

// Is (a, b) inside the five-pointed star of outer radius r, a point upward?
bool InStar(double a, double b, double r) {
    const double angle = std::atan2(a, b);  // from up, clockwise
    const double d = std::hypot(a, b);
    if (d > r) return false;
    // The edge from a point (at 0) to the next notch (at 36 degrees), within a tenth of a turn.
    const double sector = 2.0 * kPi / 5.0;
    // The star is symmetric, so each direction folds onto one half point: t is the angle to the
    // nearest tip, 0 to 36 degrees. For example 100 degrees leaves 28, and 60 turns into 12.
    double t = std::fmod(std::fabs(angle), sector);
    if (t > sector / 2) t = sector - t;
    const double inner = r * 0.382;
    // The point along the edge from (r at 0) to (inner at 36 degrees) at angle t.
    const double x0 = 0, y0 = r;
    const double x1 = inner * std::sin(sector / 2), y1 = inner * std::cos(sector / 2);
    // Intersect the ray at angle t with the edge.
    const double dx = std::sin(t), dy = std::cos(t);
    const double ex = x1 - x0, ey = y1 - y0;
    const double denominator = dx * ey - dy * ex;
    if (std::fabs(denominator) < 1e-12) return d <= r;
    // Distance from the centre to the edge along the ray: r at t = 0, falling to inner at 36
    // degrees.
    const double s = (x0 * ey - y0 * ex) / denominator;
    return d <= s;
}

}  // namespace

cSkinCanvas::cSkinCanvas(int32_t width, int32_t height, sSkinRgb fill)
    : mWidth(width), mHeight(height), mPixels(size_t(width) * height, fill) {}

sSkinRgb cSkinCanvas::At(int32_t x, int32_t y) const {
    // Reads outside the canvas give the nearest border pixel, while Put drops writes there. The
    // canvas must have at least one pixel.
    x = std::clamp(x, 0, mWidth - 1);
    y = std::clamp(y, 0, mHeight - 1);
    return mPixels[size_t(y) * mWidth + x];
}

void cSkinCanvas::Put(int32_t x, int32_t y, sSkinRgb c) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    mPixels[size_t(y) * mWidth + x] = c;
}

void cSkinCanvas::Paint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double a0, double a1,
                        double b0, double b1,
                        const std::function<bool(double, double, sSkinRgb*)>& paint) {
    const int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            // Half a pixel is added to sample centres: four pixels over 0 to 1 give 0.125, 0.375,
            // 0.625 and 0.875. Passing a0 greater than a1 mirrors the picture.
            const double a = a0 + (double(x - x0) + 0.5) / w * (a1 - a0);
            const double b = b0 + (double(y - y0) + 0.5) / h * (b1 - b0);
            // The function receives the colour already there, so it can shade it instead of
            // replacing it.
            sSkinRgb c = At(x, y);
            if (paint(a, b, &c)) Put(x, y, c);
        }
    }
}

std::string cSkinCanvas::SurBytes(const std::string& name) const {
    sSurFile file;
    file.name = name;
    file.width = uint16_t(mWidth);
    file.height = uint16_t(mHeight);
    file.flags = kTextureFlag;
    sSurEncoding encoding;
    std::vector<sSkinRgb> level = mPixels;
    int32_t w = mWidth, h = mHeight;
    int32_t levels = 0;
    for (int32_t k = 0; k <= kSmallerLevels; ++k) {
        std::vector<uint8_t> bytes;
        bytes.reserve(level.size() * 4);
        // Bytes go out as blue, green, red, then a full alpha.
        for (const sSkinRgb& c : level) bytes.insert(bytes.end(), {c.b, c.g, c.r, 255});
        encoding.levels.push_back(bytes);
        // Counts the smaller copies only, not the full picture: an 8 x 8 canvas stores sides 8, 4
        // and 2, and ends with 2.
        levels = k;
        if (k == kSmallerLevels || w < 4 || h < 4) break;
        // Each smaller level is the mean of four pixels of the one before.
        std::vector<sSkinRgb> half(size_t(w / 2) * (h / 2));
        // An odd last row or column is left out. The index into level still uses the old w, so w
        // and h may be halved only after this loop.
        for (int32_t y = 0; y < h / 2; ++y) {
            for (int32_t x = 0; x < w / 2; ++x) {
                int sum[3] = {0, 0, 0};
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        const sSkinRgb& c = level[size_t(2 * y + dy) * w + 2 * x + dx];
                        sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
                    }
                }
                half[size_t(y) * (w / 2) + x] = {uint8_t(sum[0] / 4), uint8_t(sum[1] / 4),
                                                 uint8_t(sum[2] / 4)};
            }
        }
        level = std::move(half);
        w /= 2;
        h /= 2;
    }
    file.mipLevels = uint16_t(levels);
    file.mipDistance = kMipDistanceM;
    file.encodings = {encoding};
    // The leading :: picks the free function; without it the name would find this method.
    return ::SurBytes(file);
}

sSkinRgb SkinSplinter(double a, double b, double size, uint32_t seed,
                      const std::vector<sSkinRgb>& colours) {
    // The nearest of the seeded points of the neighbouring cells, by a slanted square measure
    // that gives straight, angular edges.
    const double ca = a / size, cb = b / size;
    const int64_t ia = int64_t(std::floor(ca)), ib = int64_t(std::floor(cb));
    double best = 1e9;
    size_t colour = 0;
    for (int64_t j = ib - 1; j <= ib + 1; ++j) {
        for (int64_t i = ia - 1; i <= ia + 1; ++i) {
            // Swapped cell numbers and another seed keep the two offsets from being equal. Each
            // point stays in its own cell.
            const double pa = double(i) + Hash(i, j, seed), pb = double(j) + Hash(j, i, seed + 7);
            const double da = ca - pa, db = cb - pb;
            // A rotation, as 0.8 and 0.6 are the cosine and sine of one angle. The 1.3 below makes
            // patches narrower along v.
            const double u = da * 0.8 + db * 0.6, v = -da * 0.6 + db * 0.8;
            const double d = std::max(std::fabs(u), std::fabs(v) * 1.3);
            if (d < best) {
                best = d;
                // Taken from the point's cell, not the pixel's, so a whole patch gets one colour.
                // With three colours, 0.7 gives index 2.
                colour = size_t(Hash(i * 31 + 5, j * 17 + 3, seed + 13) * double(colours.size()));
            }
        }
    }
    // The list must hold at least one colour.
    return colours[std::min(colour, colours.size() - 1)];
}

sSkinRgb SkinMottle(double a, double b, double size, uint32_t seed, sSkinRgb base, sSkinRgb blot,
                    double share) {
    // Smoothed value noise over two scales.
    auto noise = [seed](double x, double y, uint32_t s) {
        const int64_t i = int64_t(std::floor(x)), j = int64_t(std::floor(y));
        const double fx = x - double(i), fy = y - double(j);
        // These weights flatten out at the cell borders, so the noise shows no creases there.
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const double n00 = Hash(i, j, seed + s), n10 = Hash(i + 1, j, seed + s);
        const double n01 = Hash(i, j + 1, seed + s), n11 = Hash(i + 1, j + 1, seed + s);
        return (n00 * (1 - sx) + n10 * sx) * (1 - sy) + (n01 * (1 - sx) + n11 * sx) * sy;
    };
    const double n =
        0.65 * noise(a / size, b / size, 1) + 0.35 * noise(a / size * 2.7, b / size * 2.7, 2);
    // The weights above add up to 1, so n stays below 1 and a share of 0 gives only base. A larger
    // share gives more blot, but it is a threshold, not an exact part of the area.
    return n > 1.0 - share ? blot : base;
}

sSkinRgb SkinShade(sSkinRgb c, double factor) {
    auto channel = [factor](uint8_t v) {
        // Clamped before narrowing, so 200 at factor 1.5 becomes 255 instead of wrapping.
        return uint8_t(std::clamp(std::lround(double(v) * factor), 0l, 255l));
    };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

bool SkinRoundelStar(double a, double b, double r, sSkinRgb* c) {
    const double disc = r * 0.55;
    const double d = std::hypot(a, b);
    // White bars to each side, edged in blue.
    const bool inBar = std::fabs(a) <= r && std::fabs(b) <= r * 0.2;
    // The blue edge reaches past r: with r = 10 the bars end at 10 and their edge at 10.6, so the
    // painted rectangle needs that margin.
    const bool inBarEdge = std::fabs(a) <= r * 1.06 && std::fabs(b) <= r * 0.26;
    // The disc is tested first, or the bars would run across the star.
    if (d <= disc) {
        *c = InStar(a, b, disc * 0.95) ? kWhite : kInsigniaBlue;
        return true;
    }
    if (inBar) {
        *c = kWhite;
        return true;
    }
    if (inBarEdge || d <= disc * 1.06) {
        *c = kInsigniaBlue;
        return true;
    }
    return false;
}

bool SkinCross(double a, double b, double r, sSkinRgb* c) {
    const double arm = r * 0.26;
    const double edge = r * 0.1;
    // With r = 10 the black arms are 2.6 to each side and 9 long, the white ones 3.6 and 10,
    // leaving an even border of 1.
    const bool black = (std::fabs(a) <= arm && std::fabs(b) <= r - edge) ||
                       (std::fabs(b) <= arm && std::fabs(a) <= r - edge);
    const bool white = (std::fabs(a) <= arm + edge && std::fabs(b) <= r) ||
                       (std::fabs(b) <= arm + edge && std::fabs(a) <= r);
    // The white shape also covers the black one, so black must be tested first.
    if (black) {
        *c = kBlack;
        return true;
    }
    if (white) {
        *c = kWhite;
        return true;
    }
    return false;
}

bool SkinRoundel(double a, double b, double r, sSkinRgb* c) {
    const double d = std::hypot(a, b);
    // Nothing is painted beyond r. With r = 10, red reaches 3.5, white 6.5 and blue 10.
    if (d > r) return false;
    *c = d <= r * 0.35 ? kRoundelRed : d <= r * 0.65 ? kWhite : kInsigniaBlue;
    return true;
}
