#pragma once
// Pictures painted on our shapes: a small canvas of red, green and blue with the figures the
// skins are made of (splinter camouflage, discs, stars, crosses, bands, panel lines), and its
// ".SUR" texture with smaller copies for the distance.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sSkinRgb {
    uint8_t r = 0, g = 0, b = 0;
};

class cSkinCanvas {
  public:
    cSkinCanvas(int32_t width, int32_t height, sSkinRgb fill);
    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    sSkinRgb At(int32_t x, int32_t y) const;
    void Put(int32_t x, int32_t y, sSkinRgb c);
    // Every pixel of the rectangle (inclusive) whose centre `inside` takes, in the caller's own
    // coordinates: pixel (x, y) of the rectangle stands for a = a0 + (x + 0.5) / w (a1 - a0)
    // and likewise b; `paint` gives its colour (or false to leave it).
    void Paint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double a0, double a1, double b0,
               double b1, const std::function<bool(double a, double b, sSkinRgb* c)>& paint);
    // The texture file: 32-bit pixels and three smaller levels.
    std::string SurBytes(const std::string& name) const;

  private:
    int32_t mWidth, mHeight;
    std::vector<sSkinRgb> mPixels;
};

// Splinter camouflage: the plane is cut into angular patches around seeded points, each in
// one of the colours. `size` is a patch's width in the caller's units.
sSkinRgb SkinSplinter(double a, double b, double size, uint32_t seed,
                      const std::vector<sSkinRgb>& colours);
// Soft blotches of the second colour over the first (a mottle), `size` across.
sSkinRgb SkinMottle(double a, double b, double size, uint32_t seed, sSkinRgb base, sSkinRgb blot,
                    double share);
// A colour a little lighter or darker (factor 1 keeps it).
sSkinRgb SkinShade(sSkinRgb c, double factor);

// Markings, tested at a point (a, b) relative to their centre, `r` their half size; each
// answers whether it covers the point and with what colour.
bool SkinRoundelStar(double a, double b, double r, sSkinRgb* c);  // blue disc, white star, bars
bool SkinCross(double a, double b, double r, sSkinRgb* c);        // black cross edged in white
bool SkinRoundel(double a, double b, double r, sSkinRgb* c);      // rings of blue, white, red
