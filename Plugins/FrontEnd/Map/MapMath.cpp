/*
 * Turns zoom, window size and centre into one another's terms and supplies the formulas for
 * headings, shadows, ranges, the radar ring and icon tints. The functions keep no state, so the
 * caller carries the values along: the limited zoom gives the window size, which in turn is needed
 * to correct the centre and to scale lengths. Zero divisors and values too large for an int get
 * fixed fallbacks.
 */
#include "Plugins/FrontEnd/Map/MapMath.h"

#include <algorithm>
#include <cmath>

#include "Include/Units.h"

namespace {

constexpr float kWholeMapShare = 0.0026041667f;  // 1 / 384
constexpr float kScrollShare = 0.1f;
constexpr double kDegreesPerUnit = -360.0 / kRuPerTurn;
constexpr int32_t kFrameDegrees = 18;
constexpr int32_t kRingPeriodThirds = 1000;  // clock / 3, so one ring lasts 3 seconds

// A float that fits an int: anything else (huge, not a number) counts as 0.
int32_t Truncate(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 2.0e9) return 0;
    return int32_t(value);
}

bool Opaque(const sColor& pixel) {
    return pixel.a != 0;
}

// Icon images are colour-keyed on black: a tint that would be stored as black (each channel
// below the 16-bit steps) would vanish with the clear pixels, so it becomes the darkest grey
// that is kept.
sColor OffTheKey(sColor colour) {
    constexpr uint8_t kDarkestKept = 8;
    if (colour.r < kDarkestKept && colour.g < kDarkestKept && colour.b < kDarkestKept)
        colour.r = colour.g = colour.b = kDarkestKept;
    return colour;
}

}  // namespace

int32_t MapViewSize(int32_t pictureW, int32_t pictureH) {
    return std::max(pictureW, pictureH);
}

float LimitMapZoom(float zoom, int32_t pictureW, int32_t pictureH) {
    // A picture of 768 by 512 gives 512 / 384, about 1.33: the zoom at which the whole map just
    // fills the smaller side.
    const float least = float(std::min(pictureW, pictureH)) * kWholeMapShare;
    if (!std::isfinite(zoom)) zoom = least;
    return std::min(std::max(zoom, least), kMapMaxZoom);
}

int32_t MapWindowSize(int32_t viewSize, float zoom) {
    int32_t size = zoom > 0 ? Truncate(double(viewSize) / zoom) : 0;
    // An even size has a whole half on each side of the centre: view 500 at zoom 1.5 gives 333,
    // made 332.
    if (size % 2 != 0) --size;
    return std::max(size, kMapMinWindow);
}

float CorrectMapCentre(float centre, int32_t windowSize) {
    const int32_t half = windowSize / 2;
    const int32_t left = Truncate(double(centre) - half);
    const int32_t right = Truncate(double(centre) + half);
    // left + half is about the centre itself, so only a centre outside 0 to 384 is moved and the
    // window may still reach past the map. Centre 400 with window 100 gives right 450, and 450 -
    // 50 - 384 = 16 brings it back to 384.
    return centre + float(std::max(-(left + half), 0)) -
           float(std::max(right - half - kKneeMapSide, 0));
}

int32_t MapToViewLength(int32_t viewSize, int32_t windowSize, float length) {
    if (windowSize <= 0) return 0;
    return Truncate(double(viewSize) / windowSize * length);
}

int32_t MapScrollStep(float zoom) {
    // Zoom 2 gives 19.2, cut to 19.
    const double step = zoom > 0 ? double(kKneeMapSide) / zoom * kScrollShare : 1.0;
    return std::max(Truncate(step > 1.0 ? step : 1.0), 1);
}

float ScrollMapCentre(float centre, int32_t step, int32_t direction) {
    if (step < 1) step = 1;
    // From 200 with step 38, going right gives 238, 46 past 192; the remainder 8 is taken off and
    // leaves 230 = 192 + 38. Going left gives 162, whose remainder -30 leads to 192.
    const float moved = centre + float(direction < 0 ? -step : step);
    // The remainder takes the dividend's sign, as the C operator gives it.
    return moved - float((Truncate(moved) - int32_t(kKneeMapCentre)) % step);
}

int32_t MapPickDistance(int32_t dx, int32_t dy) {
    const int64_t d = int64_t(dx) * dx + int64_t(dy) * dy;
    return d <= kMapPickRadius2 ? int32_t(d) : -1;
}

int32_t MapHeadingDegrees(int32_t headingUnits) {
    // The sign turns over: a quarter turn of 16384 units gives -90, which MapHeadingFrame wraps to
    // 270.
    return Truncate(headingUnits * kDegreesPerUnit);
}

int32_t MapHeadingFrame(int32_t headingDeg) {
    int32_t a = headingDeg % 360;
    if (a < 0) a += 360;
    // Half a frame is added so that each frame covers 9 degrees to either side: 350 gives 359 / 18
    // = 19, while 351 wraps to frame 0.
    return ((a + kFrameDegrees / 2) % 360) / kFrameDegrees;
}

int32_t MapShadowOffset(float altitudeM) {
    const double a = altitudeM;
    // One pixel per 300 m up to 3000 m, then one per 1000 m: 4500 m gives 10 + 1.5, cut to 11.
    return Truncate(std::min(a, 3000.0) / 300.0 + std::max(a - 3000.0, 0.0) / 1000.0);
}

bool IsInObserverRange(float rangeM, const sVector& observer, const sVector& target) {
    const double dx = (double(observer.x) - target.x) / kWuPerMetre;
    const double dy = (double(observer.y) - target.y) / kWuPerMetre;
    const double dz = (double(observer.z) - target.z) / kWuPerMetre;
    return double(rangeM) * rangeM >= dx * dx + dy * dy + dz * dz;
}

float RadarRingRadius(uint32_t clockMs, float full) {
    return float((clockMs / 3) % kRingPeriodThirds) * 0.001f * full;
}

float RadarRingBrightness(float radius, float full) {
    if (full <= 0) return 1.0f;
    // Full brightness up to half the full radius, then a straight fall to 0.5 at the full radius.
    return std::min(1.0f, 1.5f - radius / full);
}

void TintMapIcon(std::vector<sColor>* pixels, int32_t width, int32_t height, int32_t style,
                 const sColor& tint) {
    const sColor colour = OffTheKey(tint);
    if (!pixels || width < 1 || height < 1 || pixels->size() < size_t(width) * size_t(height))
        return;
    std::vector<sColor>& p = *pixels;
    auto at = [width](int32_t x, int32_t y) { return size_t(y) * size_t(width) + size_t(x); };
    if (style == kTintKeyed) {
        for (int32_t i = 0; i < width * height; ++i) {
            sColor& c = p[size_t(i)];
            if (Opaque(c) && c.r < 32 && c.g > 224 && c.b < 32)
                c = {c.a, colour.r, colour.g, colour.b};
        }
    } else if (style == kTintDithered) {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                sColor& c = p[at(x, y)];
                if (!Opaque(c)) continue;
                c = colour;
                if ((x + y) % 2 == 0) c.a = 0;
            }
        }
    } else if (style == kTintOutline) {
        // Edges are judged on a copy, because the loop clears pixels as it goes and would
        // otherwise take inner pixels beside them for edges.
        const std::vector<sColor> source(p.begin(), p.begin() + std::ptrdiff_t(at(0, height)));
        auto clearAt = [&](int32_t x, int32_t y) {
            // Positions outside the image do not count as clear, so an opaque pixel on the border
            // is no edge for that reason alone.
            return x >= 0 && y >= 0 && x < width && y < height && !Opaque(source[at(x, y)]);
        };
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const bool edge =
                    Opaque(source[at(x, y)]) && (clearAt(x - 1, y) || clearAt(x + 1, y) ||
                                                 clearAt(x, y - 1) || clearAt(x, y + 1));
                p[at(x, y)] = edge ? colour : sColor{0, 0, 0, 0};
            }
        }
    }
}
