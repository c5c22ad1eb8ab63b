/*
 * Paints a dusk picture in layers on a float canvas and turns it into 8-bit pixels once, at the
 * end. The order of the layers matters: the sky overwrites every pixel, the sun's glow adds to sky
 * and stars, the hills cover what lies behind them, and the text goes on last. The stars come from
 * a fixed seed and the hills from constant waves, so nothing varies between calls except through
 * the fonts.
 */
#include "Tools/DataKit/SplashImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "Tools/DataKit/FontRaster.h"

namespace {

// Channels use the 0 to 255 scale but may pass 255 while light is added; cCanvas::Rgb clamps them.
struct sRgbF {
    float r, g, b;
};

sRgbF Mix(sRgbF a, sRgbF b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

class cCanvas {
  public:
    cCanvas() : mPixels(size_t(kSplashWidth) * kSplashHeight) {}
    // Rows are stored one after another from the top. There is no bounds check here or in Add, so
    // callers must stay inside the picture; Blend does its own clipping.
    sRgbF& At(int x, int y) { return mPixels[size_t(y) * kSplashWidth + x]; }
    void Blend(int x, int y, sRgbF colour, float amount) {
        if (x < 0 || y < 0 || x >= kSplashWidth || y >= kSplashHeight || amount <= 0) return;
        sRgbF& p = At(x, y);
        p = Mix(p, colour, std::min(amount, 1.0f));
    }
    void Add(int x, int y, sRgbF light) {
        sRgbF& p = At(x, y);
        p = {p.r + light.r, p.g + light.g, p.b + light.b};
    }
    std::vector<uint8_t> Rgb() const {
        std::vector<uint8_t> out;
        out.reserve(mPixels.size() * 3);
        for (const sRgbF& p : mPixels) {
            // Clamping comes before the half is added, so 255 becomes 255.5 and is cut to 255
            // without overflowing the byte.
            for (float v : {p.r, p.g, p.b})
                out.push_back(uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f));
        }
        return out;
    }

  private:
    std::vector<sRgbF> mPixels;
};

constexpr int kHorizonY = 318;

// Sky colours from the top of the picture down to the horizon.
constexpr struct {
    // Fraction of the way down to the horizon. The stops must rise strictly, as SkyAt divides by
    // the gap between neighbours, and must end at 1 to cover the whole range.
    float at;
    sRgbF colour;
} kSkyStops[] = {
    {0.00f, {12, 16, 46}},   {0.40f, {48, 36, 92}},   {0.68f, {128, 66, 112}},
    {0.88f, {214, 112, 96}}, {1.00f, {252, 176, 98}},
};

sRgbF SkyAt(int y) {
    // Row 159 gives 0.5, which lies about 36% of the way from the 0.40 stop to the 0.68 stop. Rows
    // below the horizon are held at 1 and take the last colour.
    const float t = std::clamp(float(y) / kHorizonY, 0.0f, 1.0f);
    for (size_t i = 1; i < std::size(kSkyStops); ++i) {
        if (t <= kSkyStops[i].at) {
            const float span = kSkyStops[i].at - kSkyStops[i - 1].at;
            return Mix(kSkyStops[i - 1].colour, kSkyStops[i].colour,
                       (t - kSkyStops[i - 1].at) / span);
        }
    }
    return kSkyStops[std::size(kSkyStops) - 1].colour;
}

void DrawSky(cCanvas* canvas) {
    for (int y = 0; y < kSplashHeight; ++y) {
        const sRgbF c = SkyAt(y);
        for (int x = 0; x < kSplashWidth; ++x) canvas->At(x, y) = c;
    }
}

// A sun low over the hills, with a warm glow that spreads over the lower sky.
void DrawSun(cCanvas* canvas) {
    constexpr float kCx = 448, kCy = kHorizonY - 22, kRadius = 30;
    const sRgbF disc{255, 232, 178};
    for (int y = 0; y < kSplashHeight; ++y) {
        for (int x = 0; x < kSplashWidth; ++x) {
            const float d = std::hypot(float(x) - kCx, float(y) - kCy);
            // Full strength of 70 up to the disc's edge, then about 26 at 90 pixels beyond it.
            const float glow = 70.0f * std::exp(-std::max(0.0f, d - kRadius) / 90.0f);
            canvas->Add(x, y, {glow, glow * 0.55f, glow * 0.25f});
            // Drawn after the glow so the disc keeps one even colour. Coverage is full up to 29.5
            // pixels from the centre, half at 30 and none from 30.5.
            canvas->Blend(x, y, disc, kRadius + 0.5f - d);  // one pixel of soft edge
        }
    }
}

// Stars from a fixed seed, fading towards the glow of the horizon.
void DrawStars(cCanvas* canvas) {
    uint32_t seed = 0x5EED1234u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < 140; ++i) {
        // Each star takes three numbers in a fixed order: column, row, brightness. One more or one
        // fewer draw would move all the stars after it.
        const int x = int(next() % kSplashWidth);
        const int y = int(next() % (kHorizonY * 2 / 3));
        const float fade = 1.0f - float(y) / (kHorizonY * 2 / 3);
        const float brightness = (0.35f + float(next() % 100) / 154.0f) * fade;
        canvas->Blend(x, y, {236, 232, 255}, brightness);
    }
}

// A ridge line made of a few sine waves; rows below it are hill, the edge row partly covered.
void DrawHills(cCanvas* canvas, float baseY, const float (*waves)[3], size_t waveCount,
               sRgbF colour) {
    for (int x = 0; x < kSplashWidth; ++x) {
        float ridge = baseY;
        for (size_t w = 0; w < waveCount; ++w) {
            ridge += waves[w][0] * std::sin(float(x) * waves[w][1] + waves[w][2]);
        }
        // Rows count downwards, so a larger ridge value is a lower hill. With the ridge at 290.3,
        // row 290 is covered by 0.7 and row 291 gets 1.7, which Blend limits to 1.
        for (int y = std::max(0, int(ridge)); y < kSplashHeight; ++y) {
            canvas->Blend(x, y, colour, float(y) + 1.0f - ridge);
        }
    }
}

// Amplitude in pixels, angular step per column, phase.
constexpr float kFarWaves[][3] = {{16, 0.011f, 0.7f}, {9, 0.029f, 2.1f}, {4, 0.071f, 0.3f}};
// The first wave takes about 967 columns to repeat, wider than the picture, so it gives one broad
// slope; the last repeats about every 119.
constexpr float kNearWaves[][3] = {{20, 0.0065f, 1.9f}, {11, 0.017f, 0.4f}, {3, 0.053f, 1.2f}};

// A line of text centred across the picture with its top at `topY`, over a soft shadow.
bool DrawCentredText(cCanvas* canvas, const std::string& fontFile, int pixelSize,
                     const std::string& text, int topY, sRgbF colour, std::string* error) {
    sTextCoverage coverage;
    if (!RasteriseTextCoverage(fontFile, pixelSize, text, &coverage, error)) return false;
    const int left = (kSplashWidth - coverage.width) / 2;
    // A size of 84 gives an offset of 3 pixels; 18 would give 0, so it is raised to 1.
    const int shadow = std::max(1, pixelSize / 24);
    const sRgbF dark{8, 6, 20};
    // The whole shadow is laid down before any letter, so no letter's shadow darkens its
    // neighbour.
    for (int pass = 0; pass < 2; ++pass) {
        const int offset = pass == 0 ? shadow : 0;
        for (int y = 0; y < coverage.height; ++y) {
            for (int x = 0; x < coverage.width; ++x) {
                const float a = coverage.alpha[size_t(y) * coverage.width + x] / 255.0f;
                if (pass == 0) {
                    canvas->Blend(left + x + offset, topY + y + offset, dark, a * 0.6f);
                } else {
                    canvas->Blend(left + x, topY + y, colour, a);
                }
            }
        }
    }
    return true;
}

}  // namespace

// Writes `image` only after both lines of text are drawn, so a font failure leaves the caller's
// image as it was.
bool DrawSplashImage(const std::string& fontFolder, sPcxImage* image, std::string* error) {
    cCanvas canvas;
    DrawSky(&canvas);
    DrawStars(&canvas);
    DrawSun(&canvas);
    DrawHills(&canvas, kHorizonY - 30, kFarWaves, std::size(kFarWaves), {92, 54, 96});
    DrawHills(&canvas, kHorizonY + 14, kNearWaves, std::size(kNearWaves), {26, 16, 34});
    // An empty folder stays empty, so the font names are then relative to the current directory
    // and not to the root.
    const std::string folder =
        fontFolder.empty() || fontFolder.back() == '/' ? fontFolder : fontFolder + "/";
    if (!DrawCentredText(&canvas, folder + "DejaVuSans-Bold.ttf", 84, "Vantorel", 92,
                         {255, 242, 218}, error) ||
        !DrawCentredText(&canvas, folder + "DejaVuSans.ttf", 18, "Loading...", 428, {206, 196, 218},
                         error)) {
        return false;
    }
    *image = sPcxImage{};
    image->width = kSplashWidth;
    image->height = kSplashHeight;
    image->planes = 3;
    image->pixels = canvas.Rgb();
    return true;
}
