// Targets, the default state and clears.
#include <cstring>

#include "Platform/Raster/Pipeline.h"

namespace {

// Elements x0..x1 of a row set to a value, 32 bytes at a time.
template <class T>
void fill(uint8_t* row, int32_t x0, int32_t x1, T value) {
    // A run holds sixteen 16-bit pixels or eight floats. For pixels with x0 = 3 and x1 = 40, two
    // runs cover 3 to 34 and the single-element loop finishes 35 to 39. x1 is exclusive, so an
    // empty or reversed range writes nothing.
    constexpr int32_t kRun = 32 / sizeof(T);
    T run[kRun];
    for (T& v : run) v = value;
    uint8_t* at = row + intptr_t(x0) * intptr_t(sizeof(T));
    int32_t x = x0;
    for (; x + kRun <= x1; x += kRun, at += sizeof run) std::memcpy(at, run, sizeof run);
    for (; x < x1; ++x, at += sizeof(T)) std::memcpy(at, &value, sizeof(T));
}

}  // namespace

// The target borrows the caller's pixels. The value initialisation leaves the depth fields zero,
// so raster_clear_depth returns at once until the caller sets both the depth pointer and its
// pitch.
sRaster_target raster_target(uint16_t* colour, int32_t width, int32_t height, int32_t pitchBytes) {
    sRaster_target t{};
    t.colour = colour;
    t.width = width;
    t.height = height;
    t.pitchBytes = pitchBytes;
    t.clip = {0, 0, width, height};
    return t;
}

sRaster_state raster_default_state() {
    sRaster_state s{};
    s.depthTest = false;
    s.depthCompare = RASTER_LESS_EQUAL;
    s.depthWrite = false;
    s.gouraud = true;
    s.texture = nullptr;
    s.magFilter = RASTER_FILTER_POINT;
    s.minFilter = RASTER_FILTER_POINT;
    s.addressU = RASTER_ADDRESS_WRAP;
    s.addressV = RASTER_ADDRESS_WRAP;
    s.perspective = true;
    s.colourKey = false;
    s.colourOp = RASTER_COLOUR_MODULATE;
    s.alphaOp = RASTER_ALPHA_VERTEX;
    s.specular = false;
    s.fog = RASTER_FOG_NONE;
    s.fogColour = 0;
    s.fogStart = 0.0f;
    s.fogEnd = 1.0f;
    s.blend = false;
    s.srcFactor = RASTER_ONE;
    s.dstFactor = RASTER_ZERO;
    s.colourWrite = true;
    s.fill = RASTER_FILL_SOLID;
    return s;
}

void raster_clear_colour(const sRaster_target* t, uint16_t pixel) {
    // The pitch counts bytes and a pixel takes two, so a row shorter than the width, or a negative
    // pitch, draws nothing. A longer pitch is accepted, and fill leaves the padding untouched.
    if (!t || !t->colour || t->pitchBytes < 2 * t->width) return;
    sRaster_rect r = raster_detail::clip_of(t);
    uint8_t* base = reinterpret_cast<uint8_t*>(t->colour);
    for (int32_t y = r.y0; y < r.y1; ++y) {
        fill(base + intptr_t(y) * t->pitchBytes, r.x0, r.x1, pixel);
    }
}

void raster_clear_depth(const sRaster_target* t, float z) {
    // Depth has its own pitch, with four bytes to each float.
    if (!t || !t->depth || t->depthPitchBytes < 4 * t->width) return;
    sRaster_rect r = raster_detail::clip_of(t);
    uint8_t* base = reinterpret_cast<uint8_t*>(t->depth);
    for (int32_t y = r.y0; y < r.y1; ++y) {
        fill(base + intptr_t(y) * t->depthPitchBytes, r.x0, r.x1, z);
    }
}
