#pragma once
// The state combinations that have a span of their own, a group of pixels at a time. A field holds
// the one value its span is built for, or kAny when the span reads it from the state (once per
// group). The first pattern that matches a primitive's state wins, so the narrow ones
// come first; what none matches (mirrored or odd-sized wrapped textures, lines and points) goes
// to the generic span.
#include <cstdint>

#include "Platform/Raster/Pipeline.h"

namespace raster_detail {

constexpr uint8_t kAny = 0xFF;
constexpr uint8_t kOff = 0xFE;

// One primitive's state as the patterns see it.
struct sSpanKey {
    uint8_t depth;       // kOff, or the compare (RASTER_ALWAYS when only written)
    uint8_t depthWrite;  // 0 or 1
    uint8_t gouraud;     // 0 or 1
    uint8_t texture;     // kOff, or the texel format
    uint8_t keyed;       // 0 or 1
    uint8_t colourOp;    // kOff without a texture
    uint8_t alphaOp;     // kOff without a texture
    uint8_t fog;         // eRaster_fog
    uint8_t blend;       // kOff, or source factor x 16 + destination factor
    uint8_t specular;    // 0 or 1
    uint8_t filtered;    // 0 point sampled (or untextured), 1 bilinear
};
using sSpanPattern = sSpanKey;

constexpr uint8_t blend_of(eRaster_factor src, eRaster_factor dst) {
    return uint8_t(src * 16 + dst);
}

inline constexpr sSpanPattern kSpanPatterns[] = {
    // Flat and gouraud fills, the 2-D and untextured work.
    {kOff, 0, 0, kOff, 0, kOff, kOff, RASTER_FOG_NONE, kOff, 0, 0},
    {kOff, 0, 1, kOff, 0, kOff, kOff, RASTER_FOG_NONE, kOff, 0, 0},
    // One colour blended by its alpha, as the effects' sprites and tint are drawn: without depth,
    // or tested and written.
    {kOff, 0, kAny, kOff, 0, kOff, kOff, kAny, blend_of(RASTER_SRC_ALPHA, RASTER_INV_SRC_ALPHA), 0,
     0},
    {RASTER_LESS_EQUAL, 1, kAny, kOff, 0, kOff, kOff, kAny,
     blend_of(RASTER_SRC_ALPHA, RASTER_INV_SRC_ALPHA), 0, 0},
    // Untextured with depth.
    {RASTER_LESS_EQUAL, kAny, kAny, kOff, 0, kOff, kOff, kAny, kAny, kAny, 0},
    // A 565 texture copied, with depth: its texels go to the target as they are.
    {RASTER_LESS, 1, kAny, RASTER_TEXEL_565, 0, RASTER_COLOUR_TEXTURE, kAny, RASTER_FOG_NONE, kOff,
     0, 0},
    {RASTER_LESS_EQUAL, 1, kAny, RASTER_TEXEL_565, 0, RASTER_COLOUR_TEXTURE, kAny, RASTER_FOG_NONE,
     kOff, 0, 0},
    // The same under vertex fog and alpha blending.
    {RASTER_LESS, 1, kAny, RASTER_TEXEL_565, 0, RASTER_COLOUR_TEXTURE, RASTER_ALPHA_VERTEX,
     RASTER_FOG_VERTEX, blend_of(RASTER_SRC_ALPHA, RASTER_INV_SRC_ALPHA), 0, 0},
    // Lit textures: modulated by gouraud colour, any fog, blend or key.
    {RASTER_LESS_EQUAL, kAny, 1, RASTER_TEXEL_565, kAny, RASTER_COLOUR_MODULATE, kAny, kAny, kAny,
     kAny, 0},
    {RASTER_LESS_EQUAL, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 0},
    // Everything else that is point sampled.
    {kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 0},
    // Filtered lit 565 textures, as the ground is drawn: depth written, over it or tested.
    {RASTER_ALWAYS, 1, 1, RASTER_TEXEL_565, 0, RASTER_COLOUR_MODULATE, RASTER_ALPHA_VERTEX, kAny,
     kOff, 0, 1},
    {RASTER_LESS_EQUAL, 1, 1, RASTER_TEXEL_565, 0, RASTER_COLOUR_MODULATE, RASTER_ALPHA_VERTEX,
     kAny, kAny, kAny, 1},
    // Everything else that is filtered.
    {kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 1},
};
constexpr int kSpanPatternCount = int(sizeof(kSpanPatterns) / sizeof(kSpanPatterns[0]));

// One span per pattern, for one instruction set.
struct sSpanTable {
    tRows fn[kSpanPatternCount];
};
namespace kernels_portable {
extern const sSpanTable kSpans;
}
namespace kernels_avx2 {
extern const sSpanTable kSpans;  // only where the build has it (RASTER_HAVE_AVX2)
}
namespace kernels_avx512 {
extern const sSpanTable kSpans;  // only where the build has it (RASTER_HAVE_AVX512)
}

}  // namespace raster_detail
