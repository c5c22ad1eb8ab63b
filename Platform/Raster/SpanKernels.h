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
#if RASTER_LANES == 8 && !defined(__AVX2__)
#error "eight lanes need 256-bit vectors: wider than the registers, every value goes through memory"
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
#elif defined(__SSE2__)
[[gnu::always_inline]] inline bool any(vi m) {
    return _mm_movemask_ps(__m128(m)) != 0;
}
[[gnu::always_inline]] inline bool all(vi m) {
    return _mm_movemask_ps(__m128(m)) == 0xF;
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
#if RASTER_LANES == 4 && defined(__SSE2__)
    // Held to 0..255 by the two saturating packs, and widened back: fewer steps than the
    // compare-and-select a minimum and maximum of 32-bit lanes take here.
    const __m128i i = __m128i(to_int(f)), zero = _mm_setzero_si128();
    const __m128i w = _mm_packs_epi32(i, i);
    return vi(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_packus_epi16(w, w), zero), zero));
#else
    return vmin(isplat(255), vmax(isplat(0), to_int(f)));
#endif
}

// a > b ? a : b and a < b ? a : b, NaN in a giving b, in one instruction where there is one.
[[gnu::always_inline]] inline vf fmax_of(vf a, vf b) {
#if RASTER_LANES == 16
    return vf(_mm512_mask_max_ps(__m512(a), 0xFFFF, __m512(a), __m512(b)));
#elif defined(__AVX2__)
    return vf(_mm256_max_ps(__m256(a), __m256(b)));
#elif defined(__SSE2__)
    return vf(_mm_max_ps(__m128(a), __m128(b)));
#else
    return a > b ? a : b;
#endif
}
[[gnu::always_inline]] inline vf fmin_of(vf a, vf b) {
#if RASTER_LANES == 16
    return vf(_mm512_mask_min_ps(__m512(a), 0xFFFF, __m512(a), __m512(b)));
#elif defined(__AVX2__)
    return vf(_mm256_min_ps(__m256(a), __m256(b)));
#elif defined(__SSE2__)
    return vf(_mm_min_ps(__m128(a), __m128(b)));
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

#if defined(__SSE2__)
// op on each 128-bit block of x and y in turn: for instructions the build has only at that width.
template <class V, class Op>
[[gnu::always_inline]] inline V per_sse2_block(V x, V y, Op op) {
    __m128i a[sizeof x / 16], b[sizeof y / 16];
    std::memcpy(a, &x, sizeof x);
    std::memcpy(b, &y, sizeof y);
    for (size_t k = 0; k < sizeof x / 16; ++k) a[k] = op(a[k], b[k]);
    std::memcpy(&x, a, sizeof x);
    return x;
}
#endif

// The upper 16 bits of each 16-bit product, in one instruction where there is one.
[[gnu::always_inline]] inline vu16 mul_high(vu16 a, vu16 b) {
#if RASTER_LANES == 16
    return vu16(_mm512_mulhi_epu16(__m512i(a), __m512i(b)));
#elif defined(__AVX2__)
    return vu16(_mm256_mulhi_epu16(__m256i(a), __m256i(b)));
#elif defined(__SSE2__)
    return per_sse2_block(a, b, [](__m128i x, __m128i y) { return _mm_mulhi_epu16(x, y); });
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
// The two 16-bit halves of every lane, each times its half of w (signed), summed into the whole
// lane: one multiply-add where there is one.
[[gnu::always_inline]] inline vi madd_halves(vi x, vi w) {
#if RASTER_LANES == 16
    return vi(_mm512_madd_epi16(__m512i(x), __m512i(w)));
#elif defined(__AVX2__)
    return vi(_mm256_madd_epi16(__m256i(x), __m256i(w)));
#elif defined(__SSE2__)
    return per_sse2_block(x, w, [](__m128i a, __m128i b) { return _mm_madd_epi16(a, b); });
#else
    typedef int16_t vs16 __attribute__((vector_size(4 * kLanes)));
    const vs16 p = vs16(x), q = vs16(w);
    vi out;
    for (int n = 0; n < kLanes; ++n)
        out[n] = int32_t(p[2 * n]) * q[2 * n] + int32_t(p[2 * n + 1]) * q[2 * n + 1];
    return out;
#endif
}

// Two 565 colours in the two 16-bit halves of a lane (a texel and the pixel under it, or two
// texels): each channel of both widened to 0..255 in the halves of a vector of its own, as
// pair_rb and pair_g widen.
struct sOver {
    vu16 r, g, b;
};
[[gnu::always_inline]] inline sOver over_of(vi texelAndPixel) {
    const vu16 both = vu16(texelAndPixel);
    return {mul_high(both & halves(0xF800), halves(264)),
            mul_high(both & halves(0x07E0), halves(8320)), mul_high(both << 11, halves(264))};
}
// (c x (256 - f) + fog x f) >> 8 in every half, worked as (c x 256 + (fog - c) x f) >> 8: the
// sum is never above 255 x 256, so 16-bit halves that wrap on the way still end right.
[[gnu::always_inline]] inline vu16 over_fog(vu16 c, vu16 fog, vu16 f) {
    return ((c << 8) + (fog - c) * f) >> 8;
}
// (c x w + 128) x 257 >> 16 in every half, as mul255 rounds.
[[gnu::always_inline]] inline vu16 over_mul255(vu16 c, vu16 w) {
    return mul_high(c * w + 128, halves(257));
}
// The low halves, or with `both` the sums of the two halves (no more than 255), packed to 565.
[[gnu::always_inline]] inline vi over_pack(const sOver& c, bool both) {
    const vi ones = both ? isplat(0x00010001) : isplat(1);
    return (madd_halves(vi(c.r), ones * 256) & 0xF800) | (madd_halves(vi(c.g), ones * 8) & 0x07E0) |
           (madd_halves(vi(c.b), ones) >> 3);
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

#if RASTER_LANES == 4 && defined(__SSE2__)
// pack565(clamp255(r), clamp255(g), clamp255(b)): the three channels held to 0..255 by the
// same saturating packs at once, and put together in 16-bit lanes.
[[gnu::always_inline]] inline vi pack565_held(vf r, vf g, vf b) {
    const __m128i zero = _mm_setzero_si128(), b32 = __m128i(to_int(b));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(__m128i(to_int(r)), __m128i(to_int(g))),
                                           _mm_packs_epi32(b32, b32));
    const __m128i rg = _mm_unpacklo_epi8(bytes, zero);  // red, then green, in 16 bits
    const __m128i red = _mm_and_si128(_mm_slli_epi16(rg, 8), _mm_set1_epi16(short(0xF800)));
    const __m128i green =
        _mm_srli_si128(_mm_and_si128(_mm_slli_epi16(rg, 3), _mm_set1_epi16(0x07E0)), 8);
    const __m128i blue = _mm_srli_epi16(_mm_unpackhi_epi8(bytes, zero), 3);
    return vi(_mm_unpacklo_epi16(_mm_or_si128(_mm_or_si128(red, green), blue), zero));
}
#endif

// A group's 16-bit pixels in and out of 32-bit lanes.
typedef uint16_t vh __attribute__((vector_size(2 * kLanes)));
[[gnu::always_inline]] inline vi load16(const uint8_t* p) {
#if RASTER_LANES == 16
    return vi(_mm512_maskz_cvtepu16_epi32(0xFFFF,
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
#elif defined(__AVX2__)
    return vi(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
#elif defined(__SSE2__)
    return vi(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                 _mm_setzero_si128()));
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
#elif defined(__SSE2__)
    // Sign-extended first, so that the signed pack keeps every 16-bit value as it is.
    const __m128i x = _mm_srai_epi32(_mm_slli_epi32(__m128i(v), 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(x, x));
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

// A triangle's state as its rows see it: what the pattern fixes folded to constants, the rest
// read from the state once. Kept small, so that the compiler holds each field on its own and
// folds the constants into the stages below.
struct sMode {
    uint8_t depthFn;  // kOff, or the compare (RASTER_ALWAYS when depth is only written)
    uint8_t format;   // kOff, or the texel format
    uint8_t colourOp, alphaOp, fog;
    uint8_t blendMode;  // kOff, or source factor x 16 + destination factor
    bool depthWrite, gouraud, textured, keyed, specular, colourWrite, perspective;
    bool paired;       // a 565 texel in place of the colour, fogged and/or alpha blended
    bool alphaVaries;  // else alpha is the same at every pixel
    bool wrapped;      // power-of-two wrapping both ways: no hold to the texture's edges
    bool filtered;     // bilinear
    bool shortRows;    // texel rows and the pitch both below 2^15
};

template <int P>
[[gnu::always_inline]] inline sMode mode_of(const sContext& c, const sRows& rr) {
    constexpr sSpanPattern p = kSpanPatterns[P];
    const sRaster_state& st = *c.state;
    sMode m;
    m.depthFn = p.depth != kAny ? p.depth
                                : (c.depthTest ? uint8_t(c.compare)
                                               : (c.depthWrite ? uint8_t(RASTER_ALWAYS) : kOff));
    m.depthWrite = p.depthWrite != kAny ? p.depthWrite != 0 : c.depthWrite;
    m.gouraud = p.gouraud != kAny ? p.gouraud != 0 : st.gouraud;
    m.format = p.texture != kAny ? p.texture : (c.texels ? uint8_t(c.texFormat) : kOff);
    m.textured = m.format != kOff;
    m.keyed = p.keyed != kAny ? p.keyed != 0 : c.keyed;
    m.colourOp = p.colourOp != kAny ? p.colourOp : uint8_t(st.colourOp);
    m.alphaOp = p.alphaOp != kAny ? p.alphaOp : uint8_t(st.alphaOp);
    m.fog = p.fog != kAny ? p.fog : uint8_t(st.fog);
    m.blendMode =
        p.blend != kAny ? p.blend : (st.blend ? uint8_t(st.srcFactor * 16 + st.dstFactor) : kOff);
    m.specular = p.specular != kAny ? p.specular != 0 : c.specular;
    m.filtered = p.filtered != kAny ? p.filtered != 0 : c.bilinear;
    m.colourWrite = st.colourWrite;
    m.perspective = c.perspective;
    m.paired =
        !m.filtered && m.format == RASTER_TEXEL_565 && m.colourOp == RASTER_COLOUR_TEXTURE &&
        m.alphaOp == RASTER_ALPHA_VERTEX && !m.specular &&
        (m.blendMode == kOff || m.blendMode == RASTER_SRC_ALPHA * 16 + RASTER_INV_SRC_ALPHA) &&
        (m.fog != RASTER_FOG_NONE || m.blendMode != kOff);
    m.alphaVaries = m.gouraud && (rr.ddx.a != 0.0f || rr.ddy.a != 0.0f);
    m.wrapped = c.wrapMaskU >= 0 && c.wrapMaskV >= 0;
    m.shortRows = c.texPitch >= 0 && c.texPitch < 32768 && c.texHeight <= 32768;
    return m;
}

// The values every group of a triangle uses, in vectors.
struct sSetup {
    const uint8_t* texels;
    const uint32_t* palette;
    vi texPitch, maskU, maskV, lastU, lastV, key, lastGather;
    vf texW, texH;
    vi flatR, flatG, flatB, flatA, flatSR, flatSG, flatSB;
    vi fogR, fogG, fogB;
    vf fogScale, fogOffset;
    vi fixedA, fixedAlphas;  // alpha alike at every pixel; with 255 - alpha in the high halves
    sLine d;                 // from one pixel to the next
    // The attribute planes, in locals so that no store to the target makes them load again.
    sAttrs a0, ddx, ddy;
    double planeX, planeY;
};

[[gnu::always_inline]] inline void setup(const sMode& m, const sContext& c, const sRows& rr,
                                         sSetup* out) {
    sSetup& k = *out;
    k.texels = c.texels;
    k.palette = c.palette;
    k.texPitch = isplat(c.texPitch);
    k.maskU = isplat(c.wrapMaskU);
    k.maskV = isplat(c.wrapMaskV);
    k.lastU = isplat(c.texWidth - 1);
    k.lastV = isplat(c.texHeight - 1);
    k.key = isplat(int32_t(c.key));
    // A gather reads four bytes for a two-byte texel: not at the texture's very end.
    k.lastGather = isplat((c.texHeight - 1) * c.texPitch + 2 * c.texWidth - 4);
    k.texW = fsplat(float(c.texWidth));
    k.texH = fsplat(float(c.texHeight));
    k.flatR = isplat(c.flatR);
    k.flatG = isplat(c.flatG);
    k.flatB = isplat(c.flatB);
    k.flatA = isplat(c.flatA);
    k.flatSR = isplat(c.flatSR);
    k.flatSG = isplat(c.flatSG);
    k.flatSB = isplat(c.flatSB);
    k.fogR = isplat(c.fogR);
    k.fogG = isplat(c.fogG);
    k.fogB = isplat(c.fogB);
    k.fogScale = fsplat(c.fogScale);
    k.fogOffset = fsplat(c.fogOffset);
    // Alpha alike at every vertex is alike at every pixel (start + 0 x offset): worked out once.
    k.fixedA = m.gouraud ? clamp255(fsplat(rr.a0.a)) : k.flatA;
    k.fixedAlphas = k.fixedA | (255 - k.fixedA) << 16;
    k.d = splat(rr.ddx);
    k.a0 = rr.a0;
    k.ddx = rr.ddx;
    k.ddy = rr.ddy;
    k.planeX = rr.x0;
    k.planeY = rr.y0;
}

// A row's first pixel, worked out as the generic spans' caller does, for the attributes in use
// only; every field set, those not in use to zero, so the record needs no clearing first.
[[gnu::always_inline]] inline sLine row_start(const sMode& m, const sSetup& k, int32_t left,
                                              int32_t row) {
    const float cx = float(double(left) + 0.5 - k.planeX);
    const float cy = float(double(row) + 0.5 - k.planeY);
    const sAttrs &a0 = k.a0, &ddx = k.ddx, &ddy = k.ddy;
    auto first = [&](float a, float dx, float dy) __attribute__((always_inline)) {
        return fsplat((a + dx * cx) + dy * cy);
    };
    const vf none = {};
    const bool specular = m.gouraud && m.specular;
    sLine s;
    s.z = m.depthFn != kOff || m.fog == RASTER_FOG_DEPTH ? first(a0.z, ddx.z, ddy.z) : none;
    s.q = m.textured ? first(a0.q, ddx.q, ddy.q) : none;
    s.s = m.textured ? first(a0.s, ddx.s, ddy.s) : none;
    s.t = m.textured ? first(a0.t, ddx.t, ddy.t) : none;
    s.r = m.gouraud ? first(a0.r, ddx.r, ddy.r) : none;
    s.g = m.gouraud ? first(a0.g, ddx.g, ddy.g) : none;
    s.b = m.gouraud ? first(a0.b, ddx.b, ddy.b) : none;
    s.a = m.alphaVaries ? first(a0.a, ddx.a, ddy.a) : none;
    s.sr = specular ? first(a0.sr, ddx.sr, ddy.sr) : none;
    s.sg = specular ? first(a0.sg, ddx.sg, ddy.sg) : none;
    s.sb = specular ? first(a0.sb, ddx.sb, ddy.sb) : none;
    s.fog = m.fog == RASTER_FOG_VERTEX ? first(a0.fog, ddx.fog, ddy.fog) : none;
    return s;
}

// Lanes where `low` is set from a, the others from b.
[[gnu::always_inline]] inline sLine choose_lanes(vi low, const sLine& a, const sLine& b) {
    return {low ? a.z : b.z,   low ? a.q : b.q,   low ? a.s : b.s,   low ? a.t : b.t,
            low ? a.r : b.r,   low ? a.g : b.g,   low ? a.b : b.b,   low ? a.a : b.a,
            low ? a.sr : b.sr, low ? a.sg : b.sg, low ? a.sb : b.sb, low ? a.fog : b.fog};
}

// Where a group's pixels are: its depths and pixels at colour and depth, or in two halves with
// the upper one at colourHi and depthHi.
struct sPlace {
    uint8_t* colour;
    uint8_t* depth;
    uint8_t* colourHi;
    uint8_t* depthHi;
};

// The depth test: false when no lane is left. `stored` gets the depths that were there.
[[gnu::always_inline]] inline bool depth_test(const sMode& m, const sPlace& at, vf z, vi* live,
                                              vf* stored) {
    if (m.depthFn == kOff) return true;
    *stored = load_depth(at.depth, at.depthHi);
    if (m.depthFn == RASTER_ALWAYS) return true;
    *live &= compare(m.depthFn, z, *stored);
    return any(*live);
}

// The vertex colour of the group's pixels.
[[gnu::always_inline]] inline sRgba vertex_colour(const sMode& m, const sSetup& k, const sLine& s0,
                                                  vf at) {
    if (!m.gouraud) return {k.flatR, k.flatG, k.flatB, k.flatA};
    return {clamp255(s0.r + k.d.r * at), clamp255(s0.g + k.d.g * at), clamp255(s0.b + k.d.b * at),
            m.alphaVaries ? clamp255(s0.a + k.d.a * at) : k.fixedA};
}

// The texture coordinates of the group's pixels, divided through when perspective-correct.
[[gnu::always_inline]] inline void texture_position(const sMode& m, const sSetup& k,
                                                    const sLine& s0, vf at, vf* u, vf* v) {
    *u = s0.s + k.d.s * at;
    *v = s0.t + k.d.t * at;
    if (m.perspective) {
        const vf w = fsplat(1.0f) / (s0.q + k.d.q * at);
        *u *= w;
        *v *= w;
    }
}

// Where texel row tv starts.
[[gnu::always_inline]] inline vi texel_row_at(const sMode& m, const sSetup& k, vi tv) {
#if RASTER_LANES == 4 && defined(__SSE2__)
    // No 32-bit multiply here: one 16-bit multiply-add does when both fit in 15 bits (the
    // upper halves are 0).
    if (m.shortRows) return vi(_mm_madd_epi16(__m128i(tv), __m128i(k.texPitch)));
#else
    (void)m;
#endif
    return tv * k.texPitch;
}

// The raw texels at texel column tu and row tv, read for the live lanes at least.
[[gnu::always_inline]] inline vi fetch(const sMode& m, const sSetup& k, vi tu, vi tv,
                                       [[maybe_unused]] vi live) {
    vi raw = {};
    if (m.format == RASTER_TEXEL_INDEXED8) {
        const vi off = texel_row_at(m, k, tv) + tu;
        for (int n = 0; n < kLanes; ++n) raw[n] = k.texels[off[n]];
        return raw;
    }
    const vi off = texel_row_at(m, k, tv) + (tu << 1);
#if RASTER_LANES == 16
    if (!any(off > k.lastGather)) {
        // Only the live lanes are read: a short row reads no more than it draws.
        const __mmask16 read = _mm512_test_epi32_mask(__m512i(live), __m512i(live));
        const __m512i words =
            _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), read, __m512i(off), k.texels, 1);
        return vi(words) & 0xFFFF;
    }
#elif defined(__AVX2__)
    if (!any(off > k.lastGather)) {
        const __m256i words =
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(k.texels), __m256i(off), 1);
        return vi(words) & 0xFFFF;
    }
#elif defined(__SSE2__)
    // Each texel goes straight into its lane: four narrow stores read back as one vector
    // would wait for the stores to land.
    int32_t at[kLanes];
    std::memcpy(at, &off, sizeof at);
    __m128i words = _mm_setzero_si128();
    auto texel = [&](int n) __attribute__((always_inline)) {
        uint16_t t;
        std::memcpy(&t, k.texels + at[n], 2);
        return int(t);
    };
    words = _mm_insert_epi16(words, texel(0), 0);
    words = _mm_insert_epi16(words, texel(1), 2);
    words = _mm_insert_epi16(words, texel(2), 4);
    words = _mm_insert_epi16(words, texel(3), 6);
    return vi(words);
#endif
    for (int n = 0; n < kLanes; ++n) {
        uint16_t t;
        std::memcpy(&t, k.texels + off[n], 2);
        raw[n] = t;
    }
    return raw;
}

// Texel columns and rows inside the texture: wrapped sizes are powers of two (the mask),
// clamped ones any size.
[[gnu::always_inline]] inline vi column(const sMode& m, const sSetup& k, vi i) {
    return m.wrapped ? i & k.maskU : vmin(vmax(i & k.maskU, isplat(0)), k.lastU);
}
[[gnu::always_inline]] inline vi row(const sMode& m, const sSetup& k, vi j) {
    return m.wrapped ? j & k.maskV : vmin(vmax(j & k.maskV, isplat(0)), k.lastV);
}

// The point-sampled texels at u, v.
[[gnu::always_inline]] inline vi point_sample(const sMode& m, const sSetup& k, vf u, vf v,
                                              vi live) {
    return fetch(m, k, column(m, k, floor_held(u * k.texW)), row(m, k, floor_held(v * k.texH)),
                 live);
}

// Texels as channel pairs: red and blue in the two halves of a lane, alpha and green in another.
struct sPairs {
    vi rb, ag;
};
[[gnu::always_inline]] inline sPairs pairs_of(const sMode& m, const sSetup& k, vi raw) {
    if (m.format == RASTER_TEXEL_565) return {pair_rb(raw), pair_g(raw) | isplat(255 << 16)};
    const sRgba t = decode(m.format, raw, k.palette);
    return {t.r << 16 | t.b, t.a << 16 | t.g};
}
// a towards b by w / 256 in every half, as the generic span's blend of two texels: no sum passes
// 255 x 256, so each half stays in its sixteen bits.
[[gnu::always_inline]] inline vi pair_lerp(vi a, vi b, vi w) {
    const vi w2 = w | w << 16, keep2 = isplat(256 << 16 | 256) - w2;
    return vi((vu16(a) * vu16(keep2) + vu16(b) * vu16(w2)) >> 8);
}
[[gnu::always_inline]] inline sPairs pairs_lerp(const sPairs& a, const sPairs& b, vi w) {
    return {pair_lerp(a.rb, b.rb, w), pair_lerp(a.ag, b.ag, w)};
}
// The weight of the farther texel in 256ths, from a coordinate and its floor.
[[gnu::always_inline]] inline vi weight(vf f, vi i) {
    return vmin(vmax(to_int((f - __builtin_convertvector(i, vf)) * 256.0f), isplat(0)),
                isplat(256));
}

// The bilinear colour at u, v: the four texels around it weighed as the generic span weighs
// them. Keyed, the nearest texel decides whether the pixel is drawn at all, and stands in for
// any keyed one of the four so that the key colour never bleeds in. false: no lane is left.
[[gnu::always_inline]] inline bool filtered_sample(const sMode& m, const sSetup& k, vf u, vf v,
                                                   vi* live, sRgba* out) {
    vf fu = u * k.texW, fv = v * k.texH;
    sPairs nearest = {};
    if (m.keyed) {
        const vi raw = fetch(m, k, column(m, k, floor_held(fu)), row(m, k, floor_held(fv)), *live);
        *live &= raw != k.key;
        if (!any(*live)) return false;
        nearest = pairs_of(m, k, raw);
    }
    fu -= 0.5f;
    fv -= 0.5f;
    const vi iu = floor_held(fu), iv = floor_held(fv);
    const vi wu = weight(fu, iu), wv = weight(fv, iv);
    const vi u0 = column(m, k, iu), u1 = column(m, k, iu + 1);
    const vi v0 = row(m, k, iv), v1 = row(m, k, iv + 1);
    auto texel = [&](vi tu, vi tv) __attribute__((always_inline)) {
        const vi raw = fetch(m, k, tu, tv, *live);
        sPairs p = pairs_of(m, k, raw);
        if (m.keyed) {
            const vi keyed = raw == k.key;
            p.rb = keyed ? nearest.rb : p.rb;
            p.ag = keyed ? nearest.ag : p.ag;
        }
        return p;
    };
    const sPairs top = pairs_lerp(texel(u0, v0), texel(u1, v0), wu);
    const sPairs bottom = pairs_lerp(texel(u0, v1), texel(u1, v1), wu);
    const sPairs c = pairs_lerp(top, bottom, wv);
    *out = {c.rb >> 16, c.ag & 0xFFFF, c.rb & 0xFFFF, c.ag >> 16};
    return true;
}

// The fog amount of the group's pixels in 256ths.
[[gnu::always_inline]] inline vi fog_amount(const sMode& m, const sSetup& k, const sLine& s0, vf at,
                                            vf z) {
    vf amount = m.fog == RASTER_FOG_DEPTH ? z * k.fogScale + k.fogOffset : s0.fog + k.d.fog * at;
    amount = fmin_of(fmax_of(amount, fsplat(0.0f)), fsplat(1.0f));
    return to_int(amount * 256.0f);
}

// A 565 texel in place of the colour, fogged and/or blended by source alpha: the pixels to
// write. The texel and the pixel under it share each lane, so every 16-bit multiply works
// both, and fog leaves the pixel's half as it is (f = 0 there).
[[gnu::always_inline]] inline vi paired_texel(const sMode& m, const sSetup& k, const sPlace& at,
                                              const sLine& s0, vf offset, vf z, vi raw, vi alpha) {
    const bool blended = m.blendMode != kOff;
    sOver c = over_of(blended ? raw | load_pixels(at.colour, at.colourHi) << 16 : raw);
    if (m.fog != RASTER_FOG_NONE) {
        const vu16 f = vu16(fog_amount(m, k, s0, offset, z));
        c = {over_fog(c.r, vu16(k.fogR), f), over_fog(c.g, vu16(k.fogG), f),
             over_fog(c.b, vu16(k.fogB), f)};
    }
    if (blended) {
        // Source x alpha + destination x (255 - alpha): never above 255 for any three channels
        // (tried all of them), so the hold to 255 of other blends is not needed.
        const vu16 w = m.alphaVaries ? vu16(alpha | (255 - alpha) << 16) : vu16(k.fixedAlphas);
        c = {over_mul255(c.r, w), over_mul255(c.g, w), over_mul255(c.b, w)};
    }
    return over_pack(c, blended);
}

// The texture combined with the vertex colour.
[[gnu::always_inline]] inline sRgba combine(const sMode& m, const sRgba& t, const sRgba& v) {
    sRgba out = v;
    switch (m.colourOp) {
        case RASTER_COLOUR_VERTEX:
            break;
        case RASTER_COLOUR_TEXTURE:
            out.r = t.r, out.g = t.g, out.b = t.b;
            break;
        case RASTER_COLOUR_MODULATE:
            out.r = mul255(t.r, v.r), out.g = mul255(t.g, v.g), out.b = mul255(t.b, v.b);
            break;
        case RASTER_COLOUR_DECAL_ALPHA:
            out.r = mul255(t.r, t.a) + mul255(v.r, 255 - t.a);
            out.g = mul255(t.g, t.a) + mul255(v.g, 255 - t.a);
            out.b = mul255(t.b, t.a) + mul255(v.b, 255 - t.a);
            break;
        case RASTER_COLOUR_ADD:
            out.r = vmin(isplat(255), t.r + v.r);
            out.g = vmin(isplat(255), t.g + v.g);
            out.b = vmin(isplat(255), t.b + v.b);
            break;
    }
    switch (m.alphaOp) {
        case RASTER_ALPHA_VERTEX:
            break;
        case RASTER_ALPHA_TEXTURE:
            out.a = t.a;
            break;
        case RASTER_ALPHA_MODULATE:
            out.a = mul255(t.a, v.a);
            break;
    }
    return out;
}

// Specular, fog and blend on a colour, packed to the pixels to write.
[[gnu::always_inline]] inline vi finish_colour(const sMode& m, const sSetup& k, const sPlace& at,
                                               const sLine& s0, vf offset, vf z, sRgba c) {
    if (m.specular) {
        const sRgba s = m.gouraud ? sRgba{clamp255(s0.sr + k.d.sr * offset),
                                          clamp255(s0.sg + k.d.sg * offset),
                                          clamp255(s0.sb + k.d.sb * offset),
                                          {}}
                                  : sRgba{k.flatSR, k.flatSG, k.flatSB, {}};
        c.r = vmin(isplat(255), c.r + s.r);
        c.g = vmin(isplat(255), c.g + s.g);
        c.b = vmin(isplat(255), c.b + s.b);
    }
    if (m.fog != RASTER_FOG_NONE) {
        const vi f = fog_amount(m, k, s0, offset, z);
        const vi keep = 256 - f;
        c.r = (mul_small(c.r, keep) + mul_small(k.fogR, f)) >> 8;
        c.g = (mul_small(c.g, keep) + mul_small(k.fogG, f)) >> 8;
        c.b = (mul_small(c.b, keep) + mul_small(k.fogB, f)) >> 8;
    }
    if (m.blendMode != kOff) {
        const vi dst = load_pixels(at.colour, at.colourHi);
        vi dr = (dst >> 11) & 31, dg = (dst >> 5) & 63, db = dst & 31;
        dr = dr << 3 | dr >> 2;
        dg = dg << 2 | dg >> 4;
        db = db << 3 | db >> 2;
        const int src = m.blendMode >> 4, dstF = m.blendMode & 15;
        c.r = blend(src, dstF, c.r, c.a, dr);
        c.g = blend(src, dstF, c.g, c.a, dg);
        c.b = blend(src, dstF, c.b, c.a, db);
    }
    return pack565(c.r, c.g, c.b);
}

// The pixels and depths of the live lanes written, the others as they were.
[[gnu::always_inline]] inline void write_group(const sMode& m, const sPlace& at, vi live, vi out,
                                               vf z, vf stored) {
    if (m.colourWrite) {
        if (!all(live)) out = live ? out : load_pixels(at.colour, at.colourHi);
        store_pixels(at.colour, at.colourHi, out);
    }
    if (m.depthWrite) store_depth(at.depth, at.depthHi, live ? z : stored);
}

// A group of pixels `offset` pixels from its row's first (whose attributes are s0), those in
// `live` drawn, the rest written back as they were.
[[gnu::always_inline]] inline void group(const sMode& m, const sSetup& k, const sLine& s0,
                                         vf offset, vi live, const sPlace& at) {
    const vf z = s0.z + k.d.z * offset;
    vf stored = {};
    if (!depth_test(m, at, z, &live, &stored)) return;
    const sRgba vertex = vertex_colour(m, k, s0, offset);
    if (!m.textured) {
#if RASTER_LANES == 4 && defined(__SSE2__)
        if (m.gouraud && !m.specular && m.fog == RASTER_FOG_NONE && m.blendMode == kOff) {
            const vf r = s0.r + k.d.r * offset, g = s0.g + k.d.g * offset,
                     b = s0.b + k.d.b * offset;
            write_group(m, at, live, pack565_held(r, g, b), z, stored);
            return;
        }
#endif
        write_group(m, at, live, finish_colour(m, k, at, s0, offset, z, vertex), z, stored);
        return;
    }
    vf u, v;
    texture_position(m, k, s0, offset, &u, &v);
    if (m.filtered) {
        sRgba t;
        if (!filtered_sample(m, k, u, v, &live, &t)) return;
        write_group(m, at, live, finish_colour(m, k, at, s0, offset, z, combine(m, t, vertex)), z,
                    stored);
        return;
    }
    const vi raw = point_sample(m, k, u, v, live);
    if (m.keyed) {
        live &= raw != k.key;
        if (!any(live)) return;
    }
    vi out;
    if (m.paired) {
        out = paired_texel(m, k, at, s0, offset, z, raw, vertex.a);
    } else if (m.format == RASTER_TEXEL_565 && m.colourOp == RASTER_COLOUR_TEXTURE && !m.specular &&
               m.fog == RASTER_FOG_NONE && m.blendMode == kOff) {
        out = raw;  // widening and packing again gives the texel back
    } else {
        out = finish_colour(m, k, at, s0, offset, z,
                            combine(m, decode(m.format, raw, k.palette), vertex));
    }
    write_group(m, at, live, out, z, stored);
}

#if RASTER_LANES == 4 && defined(__SSE2__)
// Two whole groups side by side, eight pixels from `at`, for a texel in place of the colour
// under fog and/or alpha blending (not keyed). Four pixels fill only half of a register's
// 16-bit lanes in the colour stages; eight fill them all, so every multiply there works twice
// the pixels. Each pixel is worked out as paired_texel works it out.
[[gnu::always_inline]] inline void paired_groups(const sMode& m, const sSetup& k, const sLine& s0,
                                                 vf offset, const sPlace& at) {
    const vf offset1 = offset + 4.0f;
    const sPlace at1{at.colour + 8, at.depth ? at.depth + 16 : nullptr, nullptr, nullptr};
    const vf z0 = s0.z + k.d.z * offset, z1 = s0.z + k.d.z * offset1;
    vi live0 = isplat(-1), live1 = isplat(-1);
    vf stored0 = {}, stored1 = {};
    const bool any0 = depth_test(m, at, z0, &live0, &stored0);
    const bool any1 = depth_test(m, at1, z1, &live1, &stored1);
    if (!any0 || !any1) {  // one half hidden or both: what is left goes alone
        if (any0) group(m, k, s0, offset, isplat(-1), at);
        if (any1) group(m, k, s0, offset1, isplat(-1), at1);
        return;
    }

    // The eight texels straight into the eight lanes.
    vf u0, v0, u1, v1;
    texture_position(m, k, s0, offset, &u0, &v0);
    texture_position(m, k, s0, offset1, &u1, &v1);
    const vi off0 = texel_row_at(m, k, row(m, k, floor_held(v0 * k.texH))) +
                    (column(m, k, floor_held(u0 * k.texW)) << 1);
    const vi off1 = texel_row_at(m, k, row(m, k, floor_held(v1 * k.texH))) +
                    (column(m, k, floor_held(u1 * k.texW)) << 1);
    uint32_t place[8];  // never negative: zero-extended as addresses
    std::memcpy(place, &off0, 16);
    std::memcpy(place + 4, &off1, 16);
    auto texel = [&](int n) __attribute__((always_inline)) {
        uint16_t t;
        std::memcpy(&t, k.texels + place[n], 2);
        return int(t);
    };
    __m128i texels = _mm_cvtsi32_si128(texel(0));
    texels = _mm_insert_epi16(texels, texel(1), 1);
    texels = _mm_insert_epi16(texels, texel(2), 2);
    texels = _mm_insert_epi16(texels, texel(3), 3);
    texels = _mm_insert_epi16(texels, texel(4), 4);
    texels = _mm_insert_epi16(texels, texel(5), 5);
    texels = _mm_insert_epi16(texels, texel(6), 6);
    texels = _mm_insert_epi16(texels, texel(7), 7);

    sOver c = over_of(vi(texels));  // eight texels, one in each 16-bit half
    if (m.fog != RASTER_FOG_NONE) {
        const vu16 f = vu16(_mm_packs_epi32(__m128i(fog_amount(m, k, s0, offset, z0)),
                                            __m128i(fog_amount(m, k, s0, offset1, z1))));
        auto both = [](vi lowHalves) __attribute__((always_inline)) {
            return vu16(lowHalves | lowHalves << 16);
        };
        c = {over_fog(c.r, both(k.fogR), f), over_fog(c.g, both(k.fogG), f),
             over_fog(c.b, both(k.fogB), f)};
    }
    const vu16 live = vu16(_mm_packs_epi32(__m128i(live0), __m128i(live1)));
    const vu16 under = m.blendMode != kOff || !(all(live0) && all(live1))
                           ? vu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at.colour)))
                           : vu16{};
    if (m.blendMode != kOff) {
        const vu16 a = m.alphaVaries
                           ? vu16(_mm_packs_epi32(__m128i(vertex_colour(m, k, s0, offset).a),
                                                  __m128i(vertex_colour(m, k, s0, offset1).a)))
                           : vu16(k.fixedA | k.fixedA << 16);
        const vu16 inverse = 255 - a;
        const sOver d = over_of(vi(under));
        c = {over_mul255(c.r, a) + over_mul255(d.r, inverse),
             over_mul255(c.g, a) + over_mul255(d.g, inverse),
             over_mul255(c.b, a) + over_mul255(d.b, inverse)};
    }
    vu16 out = ((c.r << 8) & 0xF800) | ((c.g << 3) & 0x07E0) | (c.b >> 3);
    if (m.colourWrite) {
        out = (out & live) | (under & ~live);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at.colour), __m128i(out));
    }
    if (m.depthWrite) {
        store_depth(at.depth, nullptr, live0 ? z0 : stored0);
        store_depth(at1.depth, nullptr, live1 ? z1 : stored1);
    }
}
#endif

// A triangle drawn in one colour without depth, fog or blend: a fill.
[[gnu::always_inline]] inline void fill_rows(const sContext& c, const sRows& rr) {
    int32_t r = c.flatR, g = c.flatG, b = c.flatB;
    if (c.specular) {
        r = r + c.flatSR > 255 ? 255 : r + c.flatSR;
        g = g + c.flatSG > 255 ? 255 : g + c.flatSG;
        b = b + c.flatSB > 255 ? 255 : b + c.flatSB;
    }
    const uint16_t pixel = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    uint16_t run[kLanes];
    for (int n = 0; n < kLanes; ++n) run[n] = pixel;
    for (int32_t i = 0; i < rr.count; ++i) {
        uint8_t* const colourRow = c.colour + intptr_t(rr.firstRow + i) * c.pitch;
        const int32_t x1 = rr.right[i];
        int32_t x = rr.left[i];
        for (; x + kLanes <= x1; x += kLanes)
            std::memcpy(colourRow + 2 * intptr_t(x), run, sizeof run);
        for (; x < x1; ++x) std::memcpy(colourRow + 2 * intptr_t(x), &pixel, 2);
    }
}

// The short last group of a row, x to x1 (fewer than kLanes pixels). Widened to a whole group
// inside the clip rectangle, the lanes it takes in masked off (written back as they were); only
// a clip narrower than a group needs copies. run(at, colour, depth, live): the group's first
// pixel, where its pixels and depths are, and the lanes it draws.
template <class tRun>
[[gnu::always_inline]] inline void last_group(int32_t x, int32_t x1, int32_t clipX0, bool widen,
                                              uint8_t* colourRow, uint8_t* depthRow, tRun&& run) {
    const vi laneI = lanes_counted();
    if (widen) {
        const int32_t from = x1 - kLanes >= clipX0 ? x1 - kLanes : clipX0;
        const vi pixel = laneI + isplat(from);
        run(from, colourRow + 2 * intptr_t(from),
            depthRow ? depthRow + 4 * intptr_t(from) : nullptr,
            (pixel >= isplat(x)) & (pixel < isplat(x1)));
        return;
    }
    uint8_t colourCopy[2 * kLanes] = {};
    uint8_t depthCopy[4 * kLanes] = {};
    const size_t n = size_t(x1 - x);
    std::memcpy(colourCopy, colourRow + 2 * intptr_t(x), 2 * n);
    if (depthRow) std::memcpy(depthCopy, depthRow + 4 * intptr_t(x), 4 * n);
    run(x, colourCopy, depthRow ? depthCopy : nullptr, laneI < isplat(x1 - x));
    std::memcpy(colourRow + 2 * intptr_t(x), colourCopy, 2 * n);
    if (depthRow) std::memcpy(depthRow + 4 * intptr_t(x), depthCopy, 4 * n);
}

// A primitive whose every attribute is the same at every pixel, untextured and blended by its
// alpha (source alpha, inverse source alpha) over the picture: the effects' sprites and tint.
// Its colour after fog is one colour, worked out once as the groups work it out; each pixel is
// then the picture's colour scaled and that colour's share added, in channel pairs. false: the
// primitive is not such a one (its attributes vary), and the groups draw it.
template <int P>
[[gnu::always_inline]] inline bool alike_blend_rows(const sMode& m, const sContext& c,
                                                    const sRows& rr) {
    const sAttrs &dx = rr.ddx, &dy = rr.ddy;
    if (!m.colourWrite || dx.z != 0.0f || dy.z != 0.0f || dx.r != 0.0f || dy.r != 0.0f ||
        dx.g != 0.0f || dy.g != 0.0f || dx.b != 0.0f || dy.b != 0.0f || dx.a != 0.0f ||
        dy.a != 0.0f || dx.fog != 0.0f || dy.fog != 0.0f)
        return false;
    int32_t first = 0;
    while (first < rr.count && rr.left[first] >= rr.right[first]) ++first;
    if (first == rr.count) return true;
    sSetup k;
    setup(m, c, rr, &k);
    const sLine s0 = row_start(m, k, rr.left[first], rr.firstRow + first);
    const vf none = {};
    const vf z = s0.z + k.d.z * none;
    sRgba colour = vertex_colour(m, k, s0, none);
    if (m.fog != RASTER_FOG_NONE) {
        const vi f = fog_amount(m, k, s0, none, z);
        const vi keep = 256 - f;
        colour.r = (mul_small(colour.r, keep) + mul_small(k.fogR, f)) >> 8;
        colour.g = (mul_small(colour.g, keep) + mul_small(k.fogG, f)) >> 8;
        colour.b = (mul_small(colour.b, keep) + mul_small(k.fogB, f)) >> 8;
    }
    // One channel in the low half of every lane, as over_of widens the picture's pixels.
    const vu16 a = vu16(k.fixedA), inverse = vu16(isplat(255) - k.fixedA);
    const sOver source = {over_mul255(vu16(colour.r), a), over_mul255(vu16(colour.g), a),
                          over_mul255(vu16(colour.b), a)};
    const bool depth = m.depthFn != kOff;
    auto blend_group = [&](uint8_t * pixels, uint8_t * depths, vi live)
        __attribute__((always_inline)) {
        vf stored = {};
        if (depth) {
            stored = load_depth(depths, nullptr);
            live &= compare(m.depthFn, z, stored);
            if (!any(live)) return;
        }
        const vi dst = load16(pixels);
        const sOver under = over_of(dst);
        vi out = over_pack(
            {source.r + over_mul255(under.r, inverse), source.g + over_mul255(under.g, inverse),
             source.b + over_mul255(under.b, inverse)},
            false);
        if (!all(live)) out = live ? out : dst;
        store16(pixels, out);
        if (depth && m.depthWrite) store_depth(depths, nullptr, live ? z : stored);
    };

    const bool widen = c.clipX1 - c.clipX0 >= kLanes;
    for (int32_t i = first; i < rr.count; ++i) {
        const int32_t x0 = rr.left[i], x1 = rr.right[i];
        if (x0 >= x1) continue;
        const int32_t y = rr.firstRow + i;
        uint8_t* const colourRow = c.colour + intptr_t(y) * c.pitch;
        uint8_t* const depthRow = depth ? c.depth + intptr_t(y) * c.depthPitch : nullptr;
        auto depths_at = [&](int32_t x) __attribute__((always_inline)) {
            return depthRow ? depthRow + 4 * intptr_t(x) : nullptr;
        };
        int32_t x = x0;
        for (; x + kLanes <= x1; x += kLanes)
            blend_group(colourRow + 2 * intptr_t(x), depths_at(x), isplat(-1));
        if (x == x1) continue;
        last_group(
            x, x1, c.clipX0, widen, colourRow, depthRow,
            [&](int32_t, uint8_t * colour, uint8_t * depths, vi live)
                __attribute__((always_inline)) { blend_group(colour, depths, live); });
    }
    return true;
}

// The rows of a triangle, each in groups of kLanes pixels.
template <int P>
void rows(const sContext& c, const sRows& rr) {
    sMode m = mode_of<P>(c, rr);  // not const: so the compiler takes it apart
    if (!m.colourWrite && !m.depthWrite) return;
    constexpr sSpanPattern kPattern = kSpanPatterns[P];
    if constexpr (kPattern.texture == kOff && kPattern.specular == 0 &&
                  kPattern.blend == blend_of(RASTER_SRC_ALPHA, RASTER_INV_SRC_ALPHA) &&
                  (kPattern.depth == kOff || kPattern.depth == RASTER_LESS_EQUAL)) {
        if (alike_blend_rows<P>(m, c, rr)) return;
    }
    if (!m.gouraud && !m.textured && m.depthFn == kOff && m.fog == RASTER_FOG_NONE &&
        m.blendMode == kOff) {
        if (m.colourWrite) fill_rows(c, rr);
        return;
    }
    sSetup k;
    setup(m, c, rr, &k);

    uint8_t* const colour = c.colour;
    uint8_t* const depth = m.depthFn != kOff ? c.depth : nullptr;
    const intptr_t pitch = c.pitch, depthPitch = c.depthPitch;
    const vi laneI = lanes_counted();
    const vf lane = __builtin_convertvector(laneI, vf);
    const bool widen = c.clipX1 - c.clipX0 >= kLanes;
    const bool pairedRows = c.clipX1 - c.clipX0 >= kLanes / 2;
    const int32_t clipX0 = c.clipX0;

    for (int32_t i = 0; i < rr.count; ++i) {
        const int32_t x0 = rr.left[i], x1 = rr.right[i];
        if (x0 >= x1) continue;
        const int32_t y = rr.firstRow + i;
        uint8_t* const colourRow = colour + intptr_t(y) * pitch;
        uint8_t* const depthRow = depth ? depth + intptr_t(y) * depthPitch : nullptr;
        auto place = [&](uint8_t * row, uint8_t * depths, int32_t x)
            __attribute__((always_inline)) {
            return sPlace{row + 2 * intptr_t(x), depths ? depths + 4 * intptr_t(x) : nullptr,
                          nullptr, nullptr};
        };
        const sLine s0 = row_start(m, k, x0, y);

        // This row and the next, both no longer than half a group: one group takes both, each
        // half widened inside the clip rectangle as a short last group is.
        if (pairedRows && x1 - x0 <= kLanes / 2 && i + 1 < rr.count) {
            const int32_t nx0 = rr.left[i + 1], nx1 = rr.right[i + 1];
            if (nx0 < nx1 && nx1 - nx0 <= kLanes / 2) {
                constexpr int32_t kHalf = kLanes / 2;
                const vi low = laneI < kHalf;
                const sLine both = choose_lanes(low, s0, row_start(m, k, nx0, y + 1));
                const int32_t from = x1 - kHalf >= clipX0 ? x1 - kHalf : clipX0;
                const int32_t nextFrom = nx1 - kHalf >= clipX0 ? nx1 - kHalf : clipX0;
                // Lane n of the upper half is pixel n - kHalf of its row's window.
                const vi pixel = laneI + (low ? isplat(from) : isplat(nextFrom - kHalf));
                const vi live = (pixel >= (low ? isplat(x0) : isplat(nx0))) &
                                (pixel < (low ? isplat(x1) : isplat(nx1)));
                const vf offset =
                    lane + (low ? fsplat(float(from - x0)) : fsplat(float(nextFrom - nx0 - kHalf)));
                sPlace at = place(colourRow, depthRow, from);
                const sPlace next =
                    place(colourRow + pitch, depthRow ? depthRow + depthPitch : nullptr, nextFrom);
                at.colourHi = next.colour;
                at.depthHi = next.depth;
                group(m, k, both, offset, live, at);
                ++i;
                continue;
            }
        }

        int32_t x = x0;
        // Whole numbers below 2^24: adding up the offsets is exact.
        vf offset = lane;
#if RASTER_LANES == 4 && defined(__SSE2__)
        if (m.paired && !m.keyed)
            for (; x + 2 * kLanes <= x1; x += 2 * kLanes, offset += float(2 * kLanes))
                paired_groups(m, k, s0, offset, place(colourRow, depthRow, x));
#endif
        for (; x + kLanes <= x1; x += kLanes, offset += float(kLanes))
            group(m, k, s0, offset, isplat(-1), place(colourRow, depthRow, x));
        if (x == x1) continue;
        last_group(
            x, x1, clipX0, widen, colourRow, depthRow,
            [&](int32_t at, uint8_t * colour, uint8_t * depths, vi live)
                __attribute__((always_inline)) {
                    group(m, k, s0, lane + fsplat(float(at - x0)), live,
                          sPlace{colour, depths, nullptr, nullptr});
                });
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
