// The row routines of the patterns in SpanPatterns.h, eight or sixteen pixels at a time in
// vector registers.
// Included once per instruction set, each time inside a namespace of its own (RASTER_KERNELS),
// so that no function compiled for wide instructions can stand in for a portable one at link
// time. For that reason nothing here calls an inline function or template from elsewhere.
//
// Every value is worked out exactly as the generic span works it out (start + step x offset in
// float, the same rounding and clamping), so the two draw the same pixels.
#include <cstring>
#include <utility>
#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Raster/Pipeline.h"
#include "Platform/Raster/SpanPatterns.h"

#ifndef RASTER_KERNELS
#error "RASTER_KERNELS names the namespace of this instruction set's spans"
#endif
// Pixels per group: sixteen only where 512-bit vectors are there to hold them.
#ifndef RASTER_LANES
#define RASTER_LANES 8
#endif
#if RASTER_LANES == 16 && !defined(__AVX512F__)
#error "sixteen lanes need 512-bit vectors"
#endif

namespace raster_detail {
namespace RASTER_KERNELS {

namespace {

constexpr int kLanes = RASTER_LANES;
typedef float vf __attribute__((vector_size(4 * kLanes)));
typedef int32_t vi __attribute__((vector_size(4 * kLanes)));

[[gnu::always_inline]] inline vf fsplat(float f) {
    vf v;
    for (int k = 0; k < kLanes; ++k) v[k] = f;
    return v;
}
[[gnu::always_inline]] inline vi isplat(int32_t i) {
    vi v;
    for (int k = 0; k < kLanes; ++k) v[k] = i;
    return v;
}
// 0, 1, 2, ... across the lanes.
[[gnu::always_inline]] inline vi lanes_counted() {
    vi v;
    for (int k = 0; k < kLanes; ++k) v[k] = k;
    return v;
}
[[gnu::always_inline]] inline vi vmin(vi a, vi b) {
    return a < b ? a : b;
}
[[gnu::always_inline]] inline vi vmax(vi a, vi b) {
    return a > b ? a : b;
}
[[gnu::always_inline]] inline vi to_int(vf f) {
    return __builtin_convertvector(f, vi);
}
#if RASTER_LANES == 16
[[gnu::always_inline]] inline bool any(vi m) {
    return _mm512_test_epi32_mask(__m512i(m), __m512i(m)) != 0;
}
[[gnu::always_inline]] inline bool all(vi m) {
    return _mm512_test_epi32_mask(__m512i(m), __m512i(m)) == 0xFFFF;
}
#elif defined(__AVX2__)
[[gnu::always_inline]] inline bool any(vi m) {
    return !_mm256_testz_si256(__m256i(m), __m256i(m));
}
[[gnu::always_inline]] inline bool all(vi m) {
    return _mm256_testc_si256(__m256i(m), _mm256_set1_epi32(-1));
}
#else
[[gnu::always_inline]] inline bool any(vi m) {
    uint64_t w[kLanes / 2];
    std::memcpy(w, &m, sizeof m);
    uint64_t x = 0;
    for (uint64_t v : w) x |= v;
    return x != 0;
}
[[gnu::always_inline]] inline bool all(vi m) {
    uint64_t w[kLanes / 2];
    std::memcpy(w, &m, sizeof m);
    uint64_t x = ~uint64_t(0);
    for (uint64_t v : w) x &= v;
    return x == ~uint64_t(0);
}
#endif

[[gnu::always_inline]] inline vi clamp255(vf f) {
    return vmin(isplat(255), vmax(isplat(0), to_int(f)));
}

// a > b ? a : b and a < b ? a : b, NaN in a giving b, in one instruction where there is one.
[[gnu::always_inline]] inline vf fmax_of(vf a, vf b) {
#if RASTER_LANES == 16
    return vf(_mm512_mask_max_ps(__m512(a), 0xFFFF, __m512(a), __m512(b)));
#elif defined(__AVX2__)
    return vf(_mm256_max_ps(__m256(a), __m256(b)));
#else
    return a > b ? a : b;
#endif
}
[[gnu::always_inline]] inline vf fmin_of(vf a, vf b) {
#if RASTER_LANES == 16
    return vf(_mm512_mask_min_ps(__m512(a), 0xFFFF, __m512(a), __m512(b)));
#elif defined(__AVX2__)
    return vf(_mm256_min_ps(__m256(a), __m256(b)));
#else
    return a < b ? a : b;
#endif
}

// floor, with NaN and far values held to +-2^24 first.
[[gnu::always_inline]] inline vi floor_held(vf f) {
    const vf lo = fsplat(-16777216.0f), hi = fsplat(16777216.0f);
    f = fmin_of(fmax_of(f, lo), hi);
#if RASTER_LANES == 16
    return to_int(
        vf(_mm512_mask_roundscale_ps(__m512(f), 0xFFFF, __m512(f), _MM_FROUND_TO_NEG_INF)));
#elif defined(__AVX2__)
    return to_int(vf(_mm256_floor_ps(__m256(f))));
#else
    vi i = to_int(f);
    return i + (f < __builtin_convertvector(i, vf));  // a true compare is -1
#endif
}

// a x b for channels (0..255, one of them up to 256): the products fit 16 bits, so one 16-bit
// multiply per lane does; the upper halves, 0 x 0, stay 0.
typedef uint16_t vu16 __attribute__((vector_size(4 * kLanes)));
[[gnu::always_inline]] inline vi mul_small(vi a, vi b) {
    return vi(vu16(a) * vu16(b));
}

// The upper 16 bits of each 16-bit product, in one instruction where there is one.
[[gnu::always_inline]] inline vu16 mul_high(vu16 a, vu16 b) {
#if RASTER_LANES == 16
    return vu16(_mm512_mulhi_epu16(__m512i(a), __m512i(b)));
#elif defined(__AVX2__)
    return vu16(_mm256_mulhi_epu16(__m256i(a), __m256i(b)));
#elif defined(__SSE2__)
    __m128i x[sizeof a / 16], y[sizeof b / 16];
    std::memcpy(x, &a, sizeof a);
    std::memcpy(y, &b, sizeof b);
    for (size_t k = 0; k < sizeof a / 16; ++k) x[k] = _mm_mulhi_epu16(x[k], y[k]);
    std::memcpy(&a, x, sizeof a);
    return a;
#else
    typedef uint32_t vu32 __attribute__((vector_size(8 * kLanes)));
    const vu32 wide = __builtin_convertvector(a, vu32) * __builtin_convertvector(b, vu32);
    return __builtin_convertvector(wide >> 16, vu16);
#endif
}
// Both 16-bit halves of every lane set to h.
[[gnu::always_inline]] inline vu16 halves(uint16_t h) {
    return vu16(isplat(int32_t(uint32_t(h) * 0x10001u)));
}

// (x + 128) x 257 >> 16 with x = a x b, as the generic span rounds: x + 128 stays under 2^16,
// so the multiply by 257 is one high-half multiply.
[[gnu::always_inline]] inline vi mul255(vi a, vi b) {
    return vi(mul_high(vu16(mul_small(a, b) + 128), halves(257)));
}

// Red and blue side by side in the two halves of a 32-bit lane (green alone in another): one
// 16-bit multiply then works two channels. Every sum below stays under 2^16, so no half spills
// into the other and each channel comes out as the one-per-lane sums give it.
// A 5-bit channel c at the top of a half widens to c << 3 | c >> 2 = c x 33 >> 2 as its high
// half-product with 264, and a 6-bit one c << 5 to c x 65 >> 4 as that with 8320.
[[gnu::always_inline]] inline vi pair_rb(vi pixel565) {
    // Blue moved to the top of the low half, red kept at the top of the high half; whatever
    // is above the pixel's 16 bits falls out.
    const vi both = (pixel565 << 16) | (pixel565 & 0xFFFF);
    const vu16 top = (vu16(both) * vu16(isplat(0x00010800))) & halves(0xF800);
    return vi(mul_high(top, halves(264)));
}
[[gnu::always_inline]] inline vi pair_g(vi pixel565) {
    return vi(mul_high(vu16(pixel565 & 0x07E0), halves(8320)));
}
[[gnu::always_inline]] inline vi pair_mul255(vi a, vi b) {
    return vi(mul_high(vu16(a) * vu16(b) + 128, halves(257)));
}
// (x x keep + fog x f) >> 8, keep + f = 256, so no more than 255 x 256.
[[gnu::always_inline]] inline vi pair_fog(vi x, vi keep, vi fogColour, vi f) {
    return vi((vu16(x) * vu16(keep) + vu16(fogColour) * vu16(f)) >> 8);
}
// Source x alpha + destination x (255 - alpha): never above 255 for any three channels (tried
// all of them), so the hold to 255 of other blends is not needed.
[[gnu::always_inline]] inline vi pair_blend(vi s, vi d, vi a, vi inverse) {
    return vi(vu16(pair_mul255(s, a)) + vu16(pair_mul255(d, inverse)));
}
// Red and blue cut to five bits in their halves, then put in place by one multiply-add (blue
// x 1 + red x 2048) where there is one.
[[gnu::always_inline]] inline vi pair_pack(vi rb, vi g) {
    const vi rb5 = (rb >> 3) & 0x001F001F, g6 = (g << 3) & 0x07E0;
#if RASTER_LANES == 16
    return vi(_mm512_madd_epi16(__m512i(rb5), __m512i(isplat(0x08000001)))) | g6;
#elif defined(__AVX2__)
    return vi(_mm256_madd_epi16(__m256i(rb5), __m256i(isplat(0x08000001)))) | g6;
#elif defined(__SSE2__)
    __m128i x[sizeof rb5 / 16];
    std::memcpy(x, &rb5, sizeof rb5);
    for (__m128i& h : x) h = _mm_madd_epi16(h, _mm_set1_epi32(0x08000001));
    vi out;
    std::memcpy(&out, x, sizeof out);
    return out | g6;
#else
    return (rb5 & 31) | (rb5 >> 5 & 0xF800) | g6;
#endif
}

[[gnu::always_inline]] inline vi compare(int fn, vf z, vf stored) {
    switch (fn) {
        case RASTER_NEVER:
            return isplat(0);
        case RASTER_LESS:
            return z < stored;
        case RASTER_EQUAL:
            return z == stored;
        case RASTER_LESS_EQUAL:
            return z <= stored;
        case RASTER_GREATER:
            return z > stored;
        case RASTER_NOT_EQUAL:
            return z != stored;
        case RASTER_GREATER_EQUAL:
            return z >= stored;
    }
    return isplat(-1);
}

[[gnu::always_inline]] inline vi factor(int f, vi s, vi sa, vi d) {
    switch (f) {
        case RASTER_ZERO:
            return isplat(0);
        case RASTER_ONE:
            return isplat(255);
        case RASTER_SRC_COLOUR:
            return s;
        case RASTER_INV_SRC_COLOUR:
            return 255 - s;
        case RASTER_SRC_ALPHA:
            return sa;
        case RASTER_INV_SRC_ALPHA:
            return 255 - sa;
        case RASTER_DST_COLOUR:
            return d;
        case RASTER_INV_DST_COLOUR:
            return 255 - d;
    }
    return isplat(0);
}

[[gnu::always_inline]] inline vi blend(int src, int dst, vi s, vi sa, vi d) {
    return vmin(isplat(255), mul255(s, factor(src, s, sa, d)) + mul255(d, factor(dst, s, sa, d)));
}

struct sRgba {
    vi r, g, b, a;
};

// Raw texels as channels, widened by bit copying as the generic decode does.
[[gnu::always_inline]] inline sRgba decode(int format, vi raw, const uint32_t* palette) {
    sRgba t;
    switch (format) {
        case RASTER_TEXEL_565: {
            vi r = (raw >> 11) & 31, g = (raw >> 5) & 63, b = raw & 31;
            t.r = r << 3 | r >> 2;
            t.g = g << 2 | g >> 4;
            t.b = b << 3 | b >> 2;
            t.a = isplat(255);
            return t;
        }
        case RASTER_TEXEL_555:
        case RASTER_TEXEL_1555: {
            vi r = (raw >> 10) & 31, g = (raw >> 5) & 31, b = raw & 31;
            t.r = r << 3 | r >> 2;
            t.g = g << 3 | g >> 2;
            t.b = b << 3 | b >> 2;
            t.a = format == RASTER_TEXEL_555 ? isplat(255) : ((raw & 0x8000) != 0) & 255;
            return t;
        }
        case RASTER_TEXEL_4444:
            t.a = ((raw >> 12) & 15) * 0x11;
            t.r = ((raw >> 8) & 15) * 0x11;
            t.g = ((raw >> 4) & 15) * 0x11;
            t.b = (raw & 15) * 0x11;
            return t;
        default: {
            vi argb = {};
            for (int k = 0; k < kLanes; ++k) {
                uint32_t i = uint32_t(raw[k]) & 0xFF;
                argb[k] = int32_t(palette ? palette[i] : 0xFF000000u | i * 0x010101u);
            }
            t.a = (argb >> 24) & 0xFF;
            t.r = (argb >> 16) & 0xFF;
            t.g = (argb >> 8) & 0xFF;
            t.b = argb & 0xFF;
            return t;
        }
    }
}

[[gnu::always_inline]] inline vi pack565(vi r, vi g, vi b) {
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}

// A group's 16-bit pixels in and out of 32-bit lanes.
typedef uint16_t vh __attribute__((vector_size(2 * kLanes)));
[[gnu::always_inline]] inline vi load16(const uint8_t* p) {
#if RASTER_LANES == 16
    return vi(_mm512_maskz_cvtepu16_epi32(0xFFFF,
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
#elif defined(__AVX2__)
    return vi(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
#else
    vh h;
    std::memcpy(&h, p, sizeof h);
    return __builtin_convertvector(h, vi);
#endif
}
// v holds 16-bit values only.
[[gnu::always_inline]] inline void store16(uint8_t* p, vi v) {
#if RASTER_LANES == 16
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                        _mm512_maskz_cvtepi32_epi16(0xFFFF, __m512i(v)));
#elif defined(__AVX2__)
    const __m256i packed = _mm256_packus_epi32(__m256i(v), __m256i(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)));
#else
    vh h = __builtin_convertvector(v, vh);
    std::memcpy(p, &h, sizeof h);
#endif
}

// Two short rows share a group, half each: a group's depths and pixels in two halves.
typedef float vfh __attribute__((vector_size(2 * kLanes)));
typedef uint16_t vhh __attribute__((vector_size(kLanes)));
template <class tHalf, int... I>
[[gnu::always_inline]] inline auto join(tHalf lo, tHalf hi, std::integer_sequence<int, I...>) {
    return __builtin_shufflevector(lo, hi, I...);
}
template <int From, class tWhole, int... I>
[[gnu::always_inline]] inline auto part(tWhole v, std::integer_sequence<int, I...>) {
    return __builtin_shufflevector(v, v, (From + I)...);
}
constexpr auto kAllLanes = std::make_integer_sequence<int, kLanes>{};
constexpr auto kHalfLanes = std::make_integer_sequence<int, kLanes / 2>{};

// Depths and pixels of a group at p, or of its halves at p and hi.
[[gnu::always_inline]] inline vf load_depth(const uint8_t* p, const uint8_t* hi) {
    vf v;
    if (!hi) {
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    vfh a, b;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, hi, sizeof b);
    return join(a, b, kAllLanes);
}
[[gnu::always_inline]] inline void store_depth(uint8_t* p, uint8_t* hi, vf v) {
    if (!hi) {
        std::memcpy(p, &v, sizeof v);
        return;
    }
    const vfh a = part<0>(v, kHalfLanes), b = part<kLanes / 2>(v, kHalfLanes);
    std::memcpy(p, &a, sizeof a);
    std::memcpy(hi, &b, sizeof b);
}
[[gnu::always_inline]] inline vi load_pixels(const uint8_t* p, const uint8_t* hi) {
    if (!hi) return load16(p);
    vhh a, b;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, hi, sizeof b);
    const vh h = join(a, b, kAllLanes);
    return __builtin_convertvector(h, vi);
}
[[gnu::always_inline]] inline void store_pixels(uint8_t* p, uint8_t* hi, vi v) {
    if (!hi) {
        store16(p, v);
        return;
    }
    const vh h = __builtin_convertvector(v, vh);
    const vhh a = part<0>(h, kHalfLanes), b = part<kLanes / 2>(h, kHalfLanes);
    std::memcpy(p, &a, sizeof a);
    std::memcpy(hi, &b, sizeof b);
}

// The attributes of a row as vectors: start and step, in locals so that no store to the
// target can make the compiler load them again.
struct sLine {
    vf z, q, s, t, r, g, b, a, sr, sg, sb, fog;
};
[[gnu::always_inline]] inline sLine splat(const sAttrs& x) {
    return {fsplat(x.z), fsplat(x.q), fsplat(x.s),  fsplat(x.t),  fsplat(x.r),  fsplat(x.g),
            fsplat(x.b), fsplat(x.a), fsplat(x.sr), fsplat(x.sg), fsplat(x.sb), fsplat(x.fog)};
}

// The rows of a triangle, each in groups of kLanes pixels.
template <int P>
void rows(const sContext& c, const sRows& rr) {
    constexpr sSpanPattern p = kSpanPatterns[P];
    const sRaster_state& st = *c.state;

    // What the pattern leaves open, from the state; what it fixes, folded away.
    const int depthFn =
        p.depth != kAny
            ? p.depth
            : (c.depthTest ? int(c.compare) : (c.depthWrite ? int(RASTER_ALWAYS) : int(kOff)));
    const bool depthWrite = p.depthWrite != kAny ? p.depthWrite != 0 : c.depthWrite;
    const bool gouraud = p.gouraud != kAny ? p.gouraud != 0 : st.gouraud;
    const int format = p.texture != kAny ? p.texture : (c.texels ? int(c.texFormat) : kOff);
    const bool textured = format != kOff;
    const bool keyed = p.keyed != kAny ? p.keyed != 0 : c.keyed;
    const int colourOp = p.colourOp != kAny ? p.colourOp : int(st.colourOp);
    const int alphaOp = p.alphaOp != kAny ? p.alphaOp : int(st.alphaOp);
    const int fog = p.fog != kAny ? p.fog : int(st.fog);
    const int blendMode =
        p.blend != kAny ? p.blend : (st.blend ? st.srcFactor * 16 + st.dstFactor : kOff);
    const bool specular = p.specular != kAny ? p.specular != 0 : c.specular;
    const bool colourWrite = st.colourWrite;
    const bool perspective = c.perspective;
    // A 565 texel in place of the colour, fogged and/or blended by source alpha: worked in
    // channel pairs.
    const bool paired =
        format == RASTER_TEXEL_565 && colourOp == RASTER_COLOUR_TEXTURE &&
        alphaOp == RASTER_ALPHA_VERTEX && !specular &&
        (blendMode == kOff || blendMode == RASTER_SRC_ALPHA * 16 + RASTER_INV_SRC_ALPHA) &&
        (fog != RASTER_FOG_NONE || blendMode != kOff);
    if (!colourWrite && !depthWrite) return;

    uint8_t* const colour = c.colour;
    uint8_t* const depth = c.depth;
    const intptr_t pitch = c.pitch, depthPitch = c.depthPitch;
    const int32_t firstRow = rr.firstRow, count = rr.count;

    // One colour for the whole triangle: a fill.
    const bool uniform =
        !gouraud && !textured && depthFn == kOff && fog == RASTER_FOG_NONE && blendMode == kOff;
    if (uniform) {
        if (!colourWrite) return;
        int32_t r = c.flatR, g = c.flatG, b = c.flatB;
        if (specular) {
            r = r + c.flatSR > 255 ? 255 : r + c.flatSR;
            g = g + c.flatSG > 255 ? 255 : g + c.flatSG;
            b = b + c.flatSB > 255 ? 255 : b + c.flatSB;
        }
        const uint16_t pixel = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        uint16_t run[kLanes];
        for (int k = 0; k < kLanes; ++k) run[k] = pixel;
        for (int32_t i = 0; i < count; ++i) {
            uint8_t* const colourRow = colour + intptr_t(firstRow + i) * pitch;
            const int32_t x1 = rr.right[i];
            int32_t x = rr.left[i];
            for (; x + kLanes <= x1; x += kLanes)
                std::memcpy(colourRow + 2 * intptr_t(x), run, sizeof run);
            for (; x < x1; ++x) std::memcpy(colourRow + 2 * intptr_t(x), &pixel, 2);
        }
        return;
    }

    const uint8_t* const texels = c.texels;
    const uint32_t* const palette = c.palette;
    const vi texPitch = isplat(c.texPitch);
    const vi maskU = isplat(c.wrapMaskU), maskV = isplat(c.wrapMaskV);
    const vi lastU = isplat(c.texWidth - 1), lastV = isplat(c.texHeight - 1);
    const vf texW = fsplat(float(c.texWidth)), texH = fsplat(float(c.texHeight));
    const vi key = isplat(int32_t(c.key));
    const vi flatR = isplat(c.flatR), flatG = isplat(c.flatG), flatB = isplat(c.flatB),
             flatA = isplat(c.flatA);
    const vi flatSR = isplat(c.flatSR), flatSG = isplat(c.flatSG), flatSB = isplat(c.flatSB);
    const vi fogR = isplat(c.fogR), fogG = isplat(c.fogG), fogB = isplat(c.fogB);
    const vf fogScale = fsplat(c.fogScale), fogOffset = fsplat(c.fogOffset);
    const vi fogRB = isplat(c.fogR << 16 | c.fogB);
#if defined(__AVX2__)
    // A gather reads four bytes for a two-byte texel: not at the texture's very end.
    const vi lastGather = isplat((c.texHeight - 1) * c.texPitch + 2 * c.texWidth - 4);
#endif
    const sAttrs a0 = rr.a0, ddx = rr.ddx, ddy = rr.ddy;
    const double planeX = rr.x0, planeY = rr.y0;
    const sLine d = splat(ddx);
    // Alpha alike at every vertex is alike at every pixel (start + 0 x offset): worked out once.
    const bool alphaVaries = gouraud && (ddx.a != 0.0f || ddy.a != 0.0f);
    const vi fixedA = gouraud ? clamp255(fsplat(a0.a)) : flatA;
    const vi fixedA2 = fixedA | fixedA << 16, fixedInverse2 = isplat(0x00FF00FF) - fixedA2;
    // Power-of-two wrapping in both directions needs no hold to the texture's edges.
    const bool wrapped = c.wrapMaskU >= 0 && c.wrapMaskV >= 0;
    const vi laneI = lanes_counted();
    const vf lane = __builtin_convertvector(laneI, vf);
    const bool widen = c.clipX1 - c.clipX0 >= kLanes;
    const bool pairedRows = c.clipX1 - c.clipX0 >= kLanes / 2;
    const int32_t clipX0 = c.clipX0;

    for (int32_t i = 0; i < count; ++i) {
        const int32_t x0 = rr.left[i], x1 = rr.right[i];
        if (x0 >= x1) continue;
        const int32_t y = firstRow + i;
        uint8_t* const colourRow = colour + intptr_t(y) * pitch;
        uint8_t* const depthRow = depthFn != kOff ? depth + intptr_t(y) * depthPitch : nullptr;
        // A row's first pixel, worked out as the generic spans' caller does, for the attributes
        // in use only.
        auto row_start = [&](int32_t left, int32_t row) __attribute__((always_inline)) {
            const float cx = float(double(left) + 0.5 - planeX);
            const float cy = float(double(row) + 0.5 - planeY);
            auto first = [&](float a, float dx, float dy) __attribute__((always_inline)) {
                return fsplat((a + dx * cx) + dy * cy);
            };
            // Every field set, those not in use to zero: no clearing of the whole record first.
            const vf none = {};
            sLine s;
            s.z = depthFn != kOff || fog == RASTER_FOG_DEPTH ? first(a0.z, ddx.z, ddy.z) : none;
            s.q = textured ? first(a0.q, ddx.q, ddy.q) : none;
            s.s = textured ? first(a0.s, ddx.s, ddy.s) : none;
            s.t = textured ? first(a0.t, ddx.t, ddy.t) : none;
            s.r = gouraud ? first(a0.r, ddx.r, ddy.r) : none;
            s.g = gouraud ? first(a0.g, ddx.g, ddy.g) : none;
            s.b = gouraud ? first(a0.b, ddx.b, ddy.b) : none;
            s.a = gouraud && alphaVaries ? first(a0.a, ddx.a, ddy.a) : none;
            s.sr = gouraud && specular ? first(a0.sr, ddx.sr, ddy.sr) : none;
            s.sg = gouraud && specular ? first(a0.sg, ddx.sg, ddy.sg) : none;
            s.sb = gouraud && specular ? first(a0.sb, ddx.sb, ddy.sb) : none;
            s.fog = fog == RASTER_FOG_VERTEX ? first(a0.fog, ddx.fog, ddy.fog) : none;
            return s;
        };
        sLine s0 = row_start(x0, y);

        // A group of pixels `at` pixels from the row's first, those in `live` drawn, the rest
        // written back as they were.
        // With colourHi set, the upper half of the group is at colourHi and depthHi.
        auto group = [&](vf at, vi live, uint8_t * colourAt, uint8_t * depthAt,
                         uint8_t* colourHi = nullptr, uint8_t* depthHi = nullptr)
            __attribute__((always_inline)) {
            const vf z = s0.z + d.z * at;
            vf stored = {};
            if (depthFn != kOff) {
                stored = load_depth(depthAt, depthHi);
                if (depthFn != RASTER_ALWAYS) {
                    live &= compare(depthFn, z, stored);
                    if (!any(live)) return;
                }
            }
            vi vr, vg, vb, va;
            if (gouraud) {
                vr = clamp255(s0.r + d.r * at);
                vg = clamp255(s0.g + d.g * at);
                vb = clamp255(s0.b + d.b * at);
                va = alphaVaries ? clamp255(s0.a + d.a * at) : fixedA;
            } else {
                vr = flatR, vg = flatG, vb = flatB, va = flatA;
            }
            vi r = vr, g = vg, b = vb, a = va;
            bool copied = false;
            vi raw = {};
            if (textured) {
                vf u = s0.s + d.s * at;
                vf v = s0.t + d.t * at;
                if (perspective) {
                    vf w = fsplat(1.0f) / (s0.q + d.q * at);
                    u *= w;
                    v *= w;
                }
                // Wrapped sizes are powers of two (the mask), clamped ones any size.
                vi tu = floor_held(u * texW) & maskU, tv = floor_held(v * texH) & maskV;
                if (!wrapped) {
                    tu = vmin(vmax(tu, isplat(0)), lastU);
                    tv = vmin(vmax(tv, isplat(0)), lastV);
                }
                if (format == RASTER_TEXEL_INDEXED8) {
                    const vi off = tv * texPitch + tu;
                    for (int k = 0; k < kLanes; ++k) raw[k] = texels[off[k]];
                } else {
                    const vi off = tv * texPitch + (tu << 1);
#if RASTER_LANES == 16
                    if (!any(off > lastGather)) {
                        // Only the live lanes are read: a short row reads no more than it draws.
                        const __mmask16 read = _mm512_test_epi32_mask(__m512i(live), __m512i(live));
                        __m512i words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), read,
                                                                    __m512i(off), texels, 1);
                        raw = vi(words) & 0xFFFF;
                    } else
#elif defined(__AVX2__)
                    if (!any(off > lastGather)) {
                        __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels),
                                                               __m256i(off), 1);
                        raw = vi(words) & 0xFFFF;
                    } else
#endif
                    {
                        for (int k = 0; k < kLanes; ++k) {
                            uint16_t t;
                            std::memcpy(&t, texels + off[k], 2);
                            raw[k] = t;
                        }
                    }
                }
                if (keyed) {
                    live &= raw != key;
                    if (!any(live)) return;
                }
                if (paired) {
                    vi rb = pair_rb(raw), gg = pair_g(raw);
                    if (fog != RASTER_FOG_NONE) {
                        vf amount = fog == RASTER_FOG_DEPTH ? z * fogScale + fogOffset
                                                            : s0.fog + d.fog * at;
                        amount = fmin_of(fmax_of(amount, fsplat(0.0f)), fsplat(1.0f));
                        const vi f = to_int(amount * 256.0f);
                        const vi f2 = f | f << 16, keep2 = isplat(256 << 16 | 256) - f2;
                        rb = pair_fog(rb, keep2, fogRB, f2);
                        gg = pair_fog(gg, keep2, fogG, f2);
                    }
                    if (blendMode != kOff) {
                        const vi dst = load_pixels(colourAt, colourHi);
                        const vi a2 = alphaVaries ? va | va << 16 : fixedA2;
                        const vi inverse2 = alphaVaries ? isplat(0x00FF00FF) - a2 : fixedInverse2;
                        rb = pair_blend(rb, pair_rb(dst), a2, inverse2);
                        gg = pair_blend(gg, pair_g(dst), a2, inverse2);
                    }
                    raw = pair_pack(rb, gg);
                    copied = true;
                } else if (format == RASTER_TEXEL_565 && colourOp == RASTER_COLOUR_TEXTURE &&
                           !specular && fog == RASTER_FOG_NONE && blendMode == kOff) {
                    // Widening and packing again gives the texel back.
                    copied = true;
                } else {
                    sRgba t = decode(format, raw, palette);
                    switch (colourOp) {
                        case RASTER_COLOUR_VERTEX:
                            break;
                        case RASTER_COLOUR_TEXTURE:
                            r = t.r, g = t.g, b = t.b;
                            break;
                        case RASTER_COLOUR_MODULATE:
                            r = mul255(t.r, vr), g = mul255(t.g, vg), b = mul255(t.b, vb);
                            break;
                        case RASTER_COLOUR_DECAL_ALPHA:
                            r = mul255(t.r, t.a) + mul255(vr, 255 - t.a);
                            g = mul255(t.g, t.a) + mul255(vg, 255 - t.a);
                            b = mul255(t.b, t.a) + mul255(vb, 255 - t.a);
                            break;
                        case RASTER_COLOUR_ADD:
                            r = vmin(isplat(255), t.r + vr);
                            g = vmin(isplat(255), t.g + vg);
                            b = vmin(isplat(255), t.b + vb);
                            break;
                    }
                    switch (alphaOp) {
                        case RASTER_ALPHA_VERTEX:
                            break;
                        case RASTER_ALPHA_TEXTURE:
                            a = t.a;
                            break;
                        case RASTER_ALPHA_MODULATE:
                            a = mul255(t.a, va);
                            break;
                    }
                }
            }
            vi out;
            if (copied) {
                out = raw;
            } else {
                if (specular) {
                    if (gouraud) {
                        r = vmin(isplat(255), r + clamp255(s0.sr + d.sr * at));
                        g = vmin(isplat(255), g + clamp255(s0.sg + d.sg * at));
                        b = vmin(isplat(255), b + clamp255(s0.sb + d.sb * at));
                    } else {
                        r = vmin(isplat(255), r + flatSR);
                        g = vmin(isplat(255), g + flatSG);
                        b = vmin(isplat(255), b + flatSB);
                    }
                }
                if (fog != RASTER_FOG_NONE) {
                    vf amount =
                        fog == RASTER_FOG_DEPTH ? z * fogScale + fogOffset : s0.fog + d.fog * at;
                    amount = fsplat(0.0f) < amount ? amount : fsplat(0.0f);
                    amount = amount < fsplat(1.0f) ? amount : fsplat(1.0f);
                    vi f = to_int(amount * 256.0f);
                    const vi keep = 256 - f;
                    r = (mul_small(r, keep) + mul_small(fogR, f)) >> 8;
                    g = (mul_small(g, keep) + mul_small(fogG, f)) >> 8;
                    b = (mul_small(b, keep) + mul_small(fogB, f)) >> 8;
                }
                if (blendMode != kOff) {
                    vi dst = load_pixels(colourAt, colourHi);
                    vi dr = (dst >> 11) & 31, dg = (dst >> 5) & 63, db = dst & 31;
                    dr = dr << 3 | dr >> 2;
                    dg = dg << 2 | dg >> 4;
                    db = db << 3 | db >> 2;
                    const int src = blendMode >> 4, dstF = blendMode & 15;
                    r = blend(src, dstF, r, a, dr);
                    g = blend(src, dstF, g, a, dg);
                    b = blend(src, dstF, b, a, db);
                }
                out = pack565(r, g, b);
            }
            if (colourWrite) {
                if (!all(live)) out = live ? out : load_pixels(colourAt, colourHi);
                store_pixels(colourAt, colourHi, out);
            }
            if (depthWrite) store_depth(depthAt, depthHi, live ? z : stored);
        };

        // This row and the next, both no longer than half a group: one group takes both, each
        // half widened inside the clip rectangle as a short last group is.
        if (pairedRows && x1 - x0 <= kLanes / 2 && i + 1 < count) {
            const int32_t nx0 = rr.left[i + 1], nx1 = rr.right[i + 1];
            if (nx0 < nx1 && nx1 - nx0 <= kLanes / 2) {
                constexpr int32_t kHalf = kLanes / 2;
                const sLine s1 = row_start(nx0, y + 1);
                const vi low = laneI < kHalf;
                s0.z = low ? s0.z : s1.z;
                s0.q = low ? s0.q : s1.q;
                s0.s = low ? s0.s : s1.s;
                s0.t = low ? s0.t : s1.t;
                s0.r = low ? s0.r : s1.r;
                s0.g = low ? s0.g : s1.g;
                s0.b = low ? s0.b : s1.b;
                s0.a = low ? s0.a : s1.a;
                s0.sr = low ? s0.sr : s1.sr;
                s0.sg = low ? s0.sg : s1.sg;
                s0.sb = low ? s0.sb : s1.sb;
                s0.fog = low ? s0.fog : s1.fog;
                const int32_t from = x1 - kHalf >= clipX0 ? x1 - kHalf : clipX0;
                const int32_t nextFrom = nx1 - kHalf >= clipX0 ? nx1 - kHalf : clipX0;
                // Lane k of the upper half is pixel k - kHalf of its row's window.
                const vi pixel = laneI + (low ? isplat(from) : isplat(nextFrom - kHalf));
                const vi live = (pixel >= (low ? isplat(x0) : isplat(nx0))) &
                                (pixel < (low ? isplat(x1) : isplat(nx1)));
                const vf at =
                    lane + (low ? fsplat(float(from - x0)) : fsplat(float(nextFrom - nx0 - kHalf)));
                uint8_t* const nextColour = colourRow + pitch;
                uint8_t* const nextDepth = depthRow ? depthRow + depthPitch : nullptr;
                group(at, live, colourRow + 2 * intptr_t(from),
                      depthRow ? depthRow + 4 * intptr_t(from) : nullptr,
                      nextColour + 2 * intptr_t(nextFrom),
                      nextDepth ? nextDepth + 4 * intptr_t(nextFrom) : nullptr);
                ++i;
                continue;
            }
        }

        int32_t x = x0;
        // Whole numbers below 2^24: adding up the offsets is exact.
        vf at = lane;
        for (; x + kLanes <= x1; x += kLanes, at += float(kLanes)) {
            group(at, isplat(-1), colourRow + 2 * intptr_t(x),
                  depthRow ? depthRow + 4 * intptr_t(x) : nullptr);
        }
        if (x == x1) continue;
        // The short last group is widened to a whole group inside the clip rectangle, those it
        // takes in written back as they were; only a clip narrower than a group needs copies.
        if (widen) {
            const int32_t from = x1 - kLanes >= clipX0 ? x1 - kLanes : clipX0;
            const vi pixel = laneI + isplat(from);
            group(lane + fsplat(float(from - x0)), (pixel >= isplat(x)) & (pixel < isplat(x1)),
                  colourRow + 2 * intptr_t(from),
                  depthRow ? depthRow + 4 * intptr_t(from) : nullptr);
            continue;
        }
        uint8_t colourCopy[2 * kLanes] = {};
        uint8_t depthCopy[4 * kLanes] = {};
        const size_t n = size_t(x1 - x);
        std::memcpy(colourCopy, colourRow + 2 * intptr_t(x), 2 * n);
        if (depthRow) std::memcpy(depthCopy, depthRow + 4 * intptr_t(x), 4 * n);
        group(lane + fsplat(float(x - x0)), laneI < isplat(x1 - x), colourCopy,
              depthRow ? depthCopy : nullptr);
        std::memcpy(colourRow + 2 * intptr_t(x), colourCopy, 2 * n);
        if (depthRow) std::memcpy(depthRow + 4 * intptr_t(x), depthCopy, 4 * n);
    }
}

template <int... I>
constexpr sSpanTable make_table(std::integer_sequence<int, I...>) {
    return sSpanTable{{&rows<I>...}};
}

}  // namespace

const sSpanTable kSpans = make_table(std::make_integer_sequence<int, kSpanPatternCount>{});

}  // namespace RASTER_KERNELS
}  // namespace raster_detail
