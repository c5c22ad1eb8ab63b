#pragma once
// The per-pixel pipeline shared by triangles, lines and points. Triangles go to a row routine
// built for their state's pattern (SpanPatterns.h), a group of pixels at a time; what no pattern
// takes, and every line and point, goes to the generic span, one instance per combination of
// the costly features. Either is chosen once per call, so the pixel loop carries no calls and
// no tests for features that are off.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Platform/Raster.h"

namespace raster_detail {

// Interpolated values; s and t are u and v (times rhw when perspective is on). Sixteen floats,
// so that sums and products take a few vector instructions.
struct sAttrs {
    float z, q, s, t;
    float r, g, b, a;
    float sr, sg, sb;
    float fog;
    float unused[4];
};
constexpr int kAttrCount = 12;  // the fields before `unused`

typedef float tAttrVector __attribute__((vector_size(sizeof(sAttrs))));
static_assert(sizeof(sAttrs) == 16 * sizeof(float));

// Vectors stay inside these two: passed between functions they would change the ABI.
inline sAttrs operator+(const sAttrs& x, const sAttrs& y) {
    tAttrVector a, b;
    std::memcpy(&a, &x, sizeof a);
    std::memcpy(&b, &y, sizeof b);
    a += b;
    sAttrs out;
    std::memcpy(&out, &a, sizeof out);
    return out;
}
inline sAttrs operator*(const sAttrs& x, float k) {
    tAttrVector a;
    std::memcpy(&a, &x, sizeof a);
    a *= k;
    sAttrs out;
    std::memcpy(&out, &a, sizeof out);
    return out;
}

// A vertex's attributes as spans interpolate them: texture coordinates and q divided through
// by w when the primitive is perspective-correct.
inline sAttrs attrs_of(const sRaster_vertex* v, bool perspective) {
    float q = perspective ? v->rhw : 1.0f;
    return {v->z,
            q,
            v->u * q,
            v->v * q,
            float((v->colour >> 16) & 0xFF),
            float((v->colour >> 8) & 0xFF),
            float(v->colour & 0xFF),
            float(v->colour >> 24),
            float((v->specular >> 16) & 0xFF),
            float((v->specular >> 8) & 0xFF),
            float(v->specular & 0xFF),
            v->fog,
            {}};
}

// Garbage rhw falls back to affine interpolation rather than dividing by it.
inline bool rhw_usable(const sRaster_vertex* v) {
    return v->rhw > 0.0f && v->rhw < 1e30f;
}

// Everything a span needs, worked out once per primitive.
struct sContext {
    uint8_t* colour;
    int32_t pitch;
    int32_t clipX0, clipY0, clipX1, clipY1;  // the clip rectangle, clamped to the target
    uint8_t* depth;                          // null: no depth buffer
    int32_t depthPitch;
    const sRaster_state* state;
    bool depthTest;
    bool depthWrite;
    eRaster_compare compare;

    // Texture.
    const uint8_t* texels;
    int32_t texWidth, texHeight, texPitch;
    eRaster_texel texFormat;
    const uint32_t* palette;
    bool keyed;  // colour keying on and the texture has a key
    uint32_t key;
    bool bilinear;                 // this primitive's filter
    bool perspective;              // this primitive interpolates perspective-correctly
    bool perspectiveWanted;        // the state's wish, before the vertices' rhw are checked
    int32_t wrapMaskU, wrapMaskV;  // size - 1 for a power-of-two size under wrapping, else -1

    // Flat colours (flat shading).
    int32_t flatR, flatG, flatB, flatA;
    int32_t flatSR, flatSG, flatSB;
    bool specular;

    // Fog.
    int32_t fogR, fogG, fogB;
    bool depthFog;
    float fogScale, fogOffset;  // depth fog amount = z * scale + offset

    // The fields of sAttrs the state uses (bit k: the k-th float); the others need no
    // gradients.
    uint32_t attrsUsed;
    // The row routine for point sampling [0] and for filtering [1], for narrow triangles [.][0]
    // and the others [.][1], chosen on first use.
    void (*rows[2][2])(const sContext&, const struct sRows&);
};

enum : unsigned {
    kTex = 1,
    kDepth = 2,
    kGouraud = 4,
    kFog = 8,
    kBlend = 16,
    kFeatureCombinations = 32,
};

// Pixel x of the run takes the attributes start + step x (x - x0), worked out afresh for each
// pixel so that every span routine sees the very same values.
using tSpan = void (*)(const sContext& ctx, int32_t y, int32_t x0, int32_t x1, const sAttrs& start,
                       const sAttrs& step);
// The generic span for the features of a context; lines and points take it.
tSpan span_for(const sContext& ctx);

// Up to kRowChunk rows of one triangle: row firstRow + i runs from left[i] to right[i] (empty
// when left[i] >= right[i]). Its first pixel takes the attributes
// (a0 + ddx x cx) + ddy x cy with cx = float(left + 0.5 - x0), cy = float(row + 0.5 - y0),
// and each pixel after it ddx more, as start + ddx x offset.
constexpr int32_t kRowChunk = 64;
struct sRows {
    int32_t firstRow, count;
    int32_t left[kRowChunk], right[kRowChunk];
    sAttrs a0, ddx, ddy;
    double x0, y0;
};
using tRows = void (*)(const sContext& ctx, const sRows& rows);

// The row routine for the whole state of a context: one built for the state's pattern where
// there is one, in the widest instruction set the processor has, else the generic spans.
// Narrow triangles (less than kNarrowWidth pixels across) take eight-pixel groups rather than
// sixteen: for rows that short a wide group costs more than a narrow one. From that width on,
// one wide group takes a row that two narrow ones would.
constexpr int32_t kNarrowWidth = 8;
tRows rows_for(const sContext& ctx, bool narrow);
// The same, remembered in the context for the rest of the primitives of one call.
inline tRows rows_cached(sContext* ctx, bool narrow) {
    tRows& slot = ctx->rows[ctx->bilinear ? 1 : 0][narrow ? 0 : 1];
    if (!slot) slot = rows_for(*ctx, narrow);
    return slot;
}

// Which row routines rows_for may choose from; tests compare them on the same primitives.
enum eSpan_choice {
    SPAN_CHOICE_BEST,      // the default: the widest the processor has
    SPAN_CHOICE_PORTABLE,  // pattern spans without the wide instructions
    SPAN_CHOICE_GENERIC,   // the generic span only
    SPAN_CHOICE_AVX2,      // 256-bit pattern spans, eight pixels a group
    SPAN_CHOICE_AVX512,    // 512-bit pattern spans, sixteen pixels a group
};
// The choice starts as named by the environment variable "VANTOREL_RASTER_SPANS" (one of the
// names below), so that a whole program can be run on the spans of a processor it is not on;
// unset or unknown, the best.
void span_choice_set(eSpan_choice choice);
eSpan_choice span_choice();
// "best", "portable", "generic", "avx2" or "avx512"; false for any other name.
bool span_choice_named(const char* name, eSpan_choice* choice);
const char* span_choice_name(eSpan_choice choice);
// Whether this build and processor have the spans of a choice (a missing one falls back to
// the next narrower).
bool span_choice_available(eSpan_choice choice);
// The index of the pattern rows_for takes for a context, or -1 for the generic spans.
int span_pattern_of(const sContext& ctx);
// Fills the context from a target and state. false: nothing can be drawn (no colour buffer).
bool context_setup(sContext* ctx, const sRaster_target* target, const sRaster_state* state);
// The clip rectangle clamped to the target.
sRaster_rect clip_of(const sRaster_target* target);

inline int32_t floor_clamped(float f) {
    // Clamped first: converting an out-of-range float (or NaN) to int is undefined.
    if (!(f > -16777216.0f)) f = -16777216.0f;
    if (f > 16777216.0f) f = 16777216.0f;
    int32_t i = int32_t(f);
    return (f < float(i)) ? i - 1 : i;
}

inline int32_t mul255(int32_t a, int32_t b) {
    // a x b / 255 rounded, exact for 0..255.
    return ((a * b + 128) * 257) >> 16;
}

inline int32_t clamp255(float f) {
    int32_t i = int32_t(f);
    return std::min(255, std::max(0, i));
}

inline bool finite_in_range(const sRaster_vertex* v) {
    constexpr float kLimit = 1048576.0f;  // 2^20 pixels
    // Written so that NaN fails every comparison.
    return v->x > -kLimit && v->x < kLimit && v->y > -kLimit && v->y < kLimit;
}

// A raw texel as 0xAARRGGBB, channels widened by bit copying.
[[gnu::always_inline]] inline uint32_t texel_decode(eRaster_texel format, uint32_t raw,
                                                    const uint32_t* palette) {
    switch (format) {
        case RASTER_TEXEL_565: {
            uint32_t r = (raw >> 11) & 31, g = (raw >> 5) & 63, b = raw & 31;
            return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) |
                   (b << 3 | b >> 2);
        }
        case RASTER_TEXEL_555:
        case RASTER_TEXEL_1555: {
            uint32_t r = (raw >> 10) & 31, g = (raw >> 5) & 31, b = raw & 31;
            uint32_t a = (format == RASTER_TEXEL_555 || (raw & 0x8000)) ? 255 : 0;
            return a << 24 | ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) |
                   (b << 3 | b >> 2);
        }
        case RASTER_TEXEL_4444:
            return ((raw >> 12) & 15) * 0x11000000u | ((raw >> 8) & 15) * 0x110000u |
                   ((raw >> 4) & 15) * 0x1100u | (raw & 15) * 0x11u;
        case RASTER_TEXEL_INDEXED8:
            return palette ? palette[raw & 0xFF] : 0xFF000000u | (raw & 0xFF) * 0x010101u;
    }
    return 0;
}

}  // namespace raster_detail
