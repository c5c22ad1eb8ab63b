/*
 * Paints simple shapes and text into a three-byte-per-pixel image for generated pictures. The
 * drawing calls end in Put, which clips to the picture and blends, so shapes may hang over the
 * edges. ClearAll switches the canvas to a second mode in which mCover records how opaque each
 * pixel is; call it before drawing, as it wipes the picture.
 */
#include "Tools/DataKit/FrontEndCanvas.h"

#include <algorithm>
#include <cmath>

#include "Tools/DataKit/FontRaster.h"
#include "Tools/DataKit/FrontEndImages.h"

namespace {

// Blends from a to b for t from 0 to 1; the 0.5 rounds to the nearest, so 0 and 255 at t 0.5 give
// 128.
uint8_t Mix(uint8_t a, uint8_t b, float t) {
    return uint8_t(float(a) + (float(b) - float(a)) * t + 0.5f);
}

}  // namespace

cCanvas::cCanvas(int32_t w, int32_t h, const std::string& fontFolder) : mFonts(fontFolder) {
    mImage.width = w;
    mImage.height = h;
    mImage.planes = 3;
    mImage.pixels.assign(size_t(w) * size_t(h) * 3, 0);
}

void cCanvas::ClearAll() {
    std::fill(mImage.pixels.begin(), mImage.pixels.end(), uint8_t(0));
    // Filling mCover is what turns on cover tracking; Put tests whether it is empty.
    mCover.assign(size_t(mImage.width) * size_t(mImage.height), 0);
}

void cCanvas::Put(int32_t x, int32_t y, sRgb c, float a) {
    if (x < 0 || y < 0 || x >= mImage.width || y >= mImage.height) return;
    const size_t at = size_t(y) * size_t(mImage.width) + size_t(x);
    uint8_t* p = &mImage.pixels[at * 3];
    // Over a clear pixel the colour is the paint's own; the cover carries how much of it shows.
    const float over = mCover.empty() || mCover[at] ? a : 1.0f;
    p[0] = Mix(p[0], c.r, over);
    p[1] = Mix(p[1], c.g, over);
    p[2] = Mix(p[2], c.b, over);
    // Cover builds up towards 255: paint at half strength on a clear pixel gives 128, and a second
    // coat 192.
    if (!mCover.empty()) mCover[at] = Mix(mCover[at], 255, a);
}

void cCanvas::Fill(sBox b, sRgb c) {
    for (int32_t y = b.y; y < b.y + b.h; ++y)
        for (int32_t x = b.x; x < b.x + b.w; ++x) Put(x, y, c);
}

void cCanvas::Gradient(sRgb top, sRgb bottom) {
    for (int32_t y = 0; y < mImage.height; ++y) {
        // A picture one row high would divide by zero here, so it takes the top colour.
        const float t = mImage.height > 1 ? float(y) / float(mImage.height - 1) : 0.0f;
        const sRgb c = {Mix(top.r, bottom.r, t), Mix(top.g, bottom.g, t), Mix(top.b, bottom.b, t)};
        Fill({0, y, mImage.width, 1}, c);
    }
}

void cCanvas::Panel(sBox b, bool raised) {
    const sPcxImage panel = FramedPanel(b.w, b.h, raised);
    for (int32_t y = 0; y < b.h; ++y) {
        for (int32_t x = 0; x < b.w; ++x) {
            const uint8_t* p = &panel.pixels[(size_t(y) * size_t(b.w) + size_t(x)) * 3];
            Put(b.x + x, b.y + y, {p[0], p[1], p[2]});
        }
    }
}

void cCanvas::Face(sBox b, sRgb face, bool raised, int32_t edge) {
    // Works in eighths with a limit of 255: a channel of 100 gives 148 for light and 50 for shade,
    // and 230 gives 255.
    auto scale = [](sRgb c, int32_t num, int32_t add) {
        auto one = [&](uint8_t v) { return uint8_t(std::min(255, int32_t(v) * num / 8 + add)); };
        return sRgb{one(c.r), one(c.g), one(c.b)};
    };
    const sRgb light = scale(face, 8, 48), shade = scale(face, 4, 0);
    const sRgb top = raised ? light : shade, bottom = raised ? shade : light;
    // Keeps opposite edges from overlapping in a small box.
    edge = std::min({edge, b.w / 2, b.h / 2});
    Fill(b, face);
    Fill({b.x, b.y, b.w, edge}, top);
    Fill({b.x, b.y, edge, b.h}, top);
    // Painted after the top and left edges, so the corners they share take the bottom colour.
    Fill({b.x, b.y + b.h - edge, b.w, edge}, bottom);
    Fill({b.x + b.w - edge, b.y, edge, b.h}, bottom);
}

// The rim lies two pixels outside the box, so leave room for it; the second fill restores the
// whole box to the inside colour.
void cCanvas::Well(sBox b, sRgb inside) {
    Face({b.x - 2, b.y - 2, b.w + 4, b.h + 4}, inside, false);
    Fill(b, inside);
}

void cCanvas::Disc(float cx, float cy, float radius, sRgb c) {
    for (int32_t y = int32_t(cy - radius - 1); y <= int32_t(cy + radius + 1); ++y) {
        for (int32_t x = int32_t(cx - radius - 1); x <= int32_t(cx + radius + 1); ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            // Softens the rim over one pixel: with radius 4, a pixel centre 3.5 away is fully
            // painted, 4 away half, and 4.5 away not at all.
            const float cover = radius + 0.5f - d;
            if (cover > 0) Put(x, y, c, std::min(cover, 1.0f));
        }
    }
}

void cCanvas::Frame(sBox b, sRgb c) {
    Fill({b.x, b.y, b.w, 1}, c);
    Fill({b.x, b.y + b.h - 1, b.w, 1}, c);
    Fill({b.x, b.y, 1, b.h}, c);
    Fill({b.x + b.w - 1, b.y, 1, b.h}, c);
}

// False means the font could not be rasterised or the text gave nothing to draw, with the reason
// left in mError and nothing painted.
bool cCanvas::Text(const std::string& text, sBox b, int size, sRgb c, bool bold, bool centred) {
    sTextCoverage cover;
    const std::string font = mFonts + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    if (!RasteriseTextCoverage(font, size, text, &cover, &mError)) return false;
    // Text 40 wide in a box 100 wide starts 30 in. Text wider than the box starts left of it and
    // loses both ends to the test below; rows are not cut to the box.
    const int32_t left = centred ? b.x + (b.w - cover.width) / 2 : b.x;
    const int32_t top = b.y + (b.h - cover.height) / 2;
    for (int32_t y = 0; y < cover.height; ++y) {
        for (int32_t x = 0; x < cover.width; ++x) {
            const uint8_t a = cover.alpha[size_t(y) * size_t(cover.width) + size_t(x)];
            if (a && left + x < b.x + b.w && left + x >= b.x)
                Put(left + x, top + y, c, float(a) / 255.0f);
        }
    }
    return true;
}

bool cCanvas::Button(sBox b, const std::string& caption) {
    Panel(b, true);
    // The size shrinks with low boxes: one 16 high gets at most 12.
    return Text(caption, b, std::min(kFeButtonSize, b.h - 4), kFeWhite);
}
