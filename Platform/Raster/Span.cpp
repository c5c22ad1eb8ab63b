// The generic pixel loop: depth test, texture, combine, specular, fog, blend and write for one
// run of pixels on one row, in one instance per feature combination; and the choice between it
// and the spans built for single patterns.
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Platform/Raster/Pipeline.h"
#include "Platform/Raster/SpanPatterns.h"

namespace raster_detail {

namespace {

// Turns a target and a drawing state into a checked sContext, then picks the routine that draws
// rows from it. context_setup must succeed first, since span_pattern_of, generic_span and rows_for
// read only what it stored: a null depth or texels pointer there means the feature is off.
// rows_for returns a vector routine when the state matches a pattern and generic_rows otherwise;
// generic_rows works out each row's first pixel and hands the row to one instance of span. The one
// piece of shared mutable state is gChoice, an atomic set from the environment at start-up and
// changed by span_choice_set.
inline bool depth_passes(eRaster_compare compare, float z, float stored) {
    switch (compare) {
        case RASTER_NEVER:
            return false;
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
        case RASTER_ALWAYS:
            return true;
    }
    // A compare value outside the enum lets the pixel through, as the vector spans' compare does.
    return true;
}

// Brings a texel index into 0..size - 1. A mask of 0 or more means power-of-two wrapping, where
// the AND also handles negatives: -1 & 63 is 63. A mask of -1 sends the index on to the mode.
inline int32_t address(int32_t i, int32_t size, int32_t wrapMask, eRaster_address mode) {
    if (wrapMask >= 0) return i & wrapMask;
    switch (mode) {
        case RASTER_ADDRESS_CLAMP:
            return i < 0 ? 0 : (i >= size ? size - 1 : i);
        case RASTER_ADDRESS_MIRROR: {
            // Mirroring repeats every two sizes, the second half running backwards. With size 4
            // the period is 8: index 5 gives 8 - 1 - 5 = 2, and -1 becomes 7, which gives 0.
            int32_t period = 2 * size;
            int32_t m = i % period;
            if (m < 0) m += period;
            return m < size ? m : period - 1 - m;
        }
        case RASTER_ADDRESS_WRAP:
            break;
    }
    // The remainder of a negative index is negative or zero in C++, so a size is added back: with
    // size 5, -1 gives 4.
    int32_t m = i % size;
    return m < 0 ? m + size : m;
}

// Returns the raw stored value, a palette index or a 16-bit texel, because the colour key is
// compared before decoding. x and y must already have been through address; nothing is checked
// here.
inline uint32_t fetch(const sContext& c, int32_t x, int32_t y) {
    const uint8_t* row = c.texels + intptr_t(y) * c.texPitch;
    if (c.texFormat == RASTER_TEXEL_INDEXED8) return row[x];
    uint16_t texel;
    std::memcpy(&texel, row + 2 * intptr_t(x), 2);
    return texel;
}

// a towards b by w / 256, two channels at a time; exact enough that w = 0 and 256 give a and b.
inline uint32_t lerp_colour(uint32_t a, uint32_t b, uint32_t w) {
    // Each product has a spare byte above its channel, and the two weights add up to 256, so a sum
    // is at most 255 x 256 and never carries into its neighbour. Blue 0 towards 255 with w = 128
    // gives 32640 >> 8 = 127.
    uint32_t rb = ((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8;
    // Alpha and green are shifted down before the multiply, which leaves their results already in
    // place in the upper bytes; hence no shift back, only the mask.
    uint32_t ag = ((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w;
    return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// Four texels at once: one choice of format for the four.
inline void decode_four(eRaster_texel format, const uint32_t raw[4], const uint32_t* palette,
                        uint32_t out[4]) {
    // Each case passes its format as a constant, so the compiler can settle texel_decode's own
    // choice of format once instead of four times.
    switch (format) {
        case RASTER_TEXEL_565:
            for (int k = 0; k < 4; ++k) out[k] = texel_decode(RASTER_TEXEL_565, raw[k], palette);
            return;
        case RASTER_TEXEL_555:
            for (int k = 0; k < 4; ++k) out[k] = texel_decode(RASTER_TEXEL_555, raw[k], palette);
            return;
        case RASTER_TEXEL_1555:
            for (int k = 0; k < 4; ++k) out[k] = texel_decode(RASTER_TEXEL_1555, raw[k], palette);
            return;
        case RASTER_TEXEL_4444:
            for (int k = 0; k < 4; ++k) out[k] = texel_decode(RASTER_TEXEL_4444, raw[k], palette);
            return;
        case RASTER_TEXEL_INDEXED8:
            for (int k = 0; k < 4; ++k)
                out[k] = texel_decode(RASTER_TEXEL_INDEXED8, raw[k], palette);
            return;
    }
}

// The weight of the farther texel in 256ths, from a coordinate's distance past its floor. A
// coordinate that is not a number or lies past int's range gives 0, as the vector spans'
// conversion gives them (converting such a float to int here would be undefined).
[[gnu::always_inline]] inline int32_t weight256(float fraction) {
    const float w = fraction * 256.0f;
    if (!(w > -2147483648.0f && w < 2147483648.0f)) return 0;
    // The conversion drops the fraction, so 0.75 gives 192. The hold to 0..256 matters when the
    // coordinate's floor was itself clamped and the distance is no longer between 0 and 1;
    // lerp_colour needs 256 - w not to go below zero.
    return std::min(256, std::max(0, int32_t(w)));
}

// One texture sample as 0xAARRGGBB; false when the texel is keyed out.
[[gnu::always_inline]] inline bool sample(const sContext& c, float u, float v, uint32_t* out) {
    const sRaster_state& st = *c.state;
    float fu = u * float(c.texWidth), fv = v * float(c.texHeight);
    // Keyed bilinear sampling comes through here too: the nearest texel decides whether the pixel
    // is drawn, and its colour stays in *out for the neighbours' substitution below.
    if (!c.bilinear || c.keyed) {
        int32_t nu = address(floor_clamped(fu), c.texWidth, c.wrapMaskU, st.addressU);
        int32_t nv = address(floor_clamped(fv), c.texHeight, c.wrapMaskV, st.addressV);
        uint32_t raw = fetch(c, nu, nv);
        if (c.keyed && raw == c.key) return false;
        *out = texel_decode(c.texFormat, raw, c.palette);
        if (!c.bilinear) return true;
    }
    // Texel centres lie half a texel in, so the shift makes the floor name the left or upper of
    // the two nearest centres. With width 64, u = 0.5 gives 32 - 0.5 = 31.5: texels 31 and 32,
    // each at weight 128.
    fu -= 0.5f;
    fv -= 0.5f;
    int32_t iu = floor_clamped(fu), iv = floor_clamped(fv);
    int32_t wu = weight256(fu - float(iu)), wv = weight256(fv - float(iv));
    int32_t u0 = address(iu, c.texWidth, c.wrapMaskU, st.addressU);
    // The neighbour is addressed on its own, not as u0 + 1, because it may cross the edge: in a
    // texture 64 wide, column 64 becomes 0 when wrapping and 63 when clamping.
    int32_t u1 = address(iu + 1, c.texWidth, c.wrapMaskU, st.addressU);
    int32_t v0 = address(iv, c.texHeight, c.wrapMaskV, st.addressV);
    int32_t v1 = address(iv + 1, c.texHeight, c.wrapMaskV, st.addressV);
    // The order is upper left, upper right, lower left, lower right; the blend below pairs 0 with
    // 1 and 2 with 3 across, then the two results down.
    uint32_t raw[4] = {fetch(c, u0, v0), fetch(c, u1, v0), fetch(c, u0, v1), fetch(c, u1, v1)};
    uint32_t col[4];
    decode_four(c.texFormat, raw, c.palette, col);
    if (c.keyed) {
        // A keyed neighbour takes the kept texel's colour, so the key colour never bleeds in.
        for (int k = 0; k < 4; ++k) {
            if (raw[k] == c.key) col[k] = *out;
        }
    }
    *out = lerp_colour(lerp_colour(col[0], col[1], uint32_t(wu)),
                       lerp_colour(col[2], col[3], uint32_t(wu)), uint32_t(wv));
    return true;
}

// Gives a blend factor in 0..255, where 255 stands for one. The colour factors use the channel
// being blended, so blend_channel has to ask once per channel.
inline int32_t factor(eRaster_factor f, int32_t srcChannel, int32_t srcAlpha, int32_t dstChannel) {
    switch (f) {
        case RASTER_ZERO:
            return 0;
        case RASTER_ONE:
            return 255;
        case RASTER_SRC_COLOUR:
            return srcChannel;
        case RASTER_INV_SRC_COLOUR:
            return 255 - srcChannel;
        case RASTER_SRC_ALPHA:
            return srcAlpha;
        case RASTER_INV_SRC_ALPHA:
            return 255 - srcAlpha;
        case RASTER_DST_COLOUR:
            return dstChannel;
        case RASTER_INV_DST_COLOUR:
            return 255 - dstChannel;
    }
    return 0;
}

// Source and destination are each scaled by their factor and added. With source alpha and its
// inverse, s = 200, sa = 128, d = 100 gives 100 + 50 = 150; with both factors one the sum is 300
// and is held to 255.
inline int32_t blend_channel(const sRaster_state& st, int32_t s, int32_t sa, int32_t d) {
    int32_t out =
        mul255(s, factor(st.srcFactor, s, sa, d)) + mul255(d, factor(st.dstFactor, s, sa, d));
    return out > 255 ? 255 : out;
}

// F is a mask of the feature bits, and the stages it leaves out are not compiled in. The caller
// must pass x0 to x1 inside the target, x1 exclusive, with start holding the attributes at x0's
// centre; with kDepth set, c.depth must not be null.
template <unsigned F>
void span(const sContext& c, int32_t y, int32_t x0, int32_t x1, const sAttrs& start,
          const sAttrs& step) {
    const sRaster_state& st = *c.state;
    uint8_t* colourRow = c.colour + intptr_t(y) * c.pitch;
    uint8_t* depthRow = (F & kDepth) ? c.depth + intptr_t(y) * c.depthPitch : nullptr;
    for (int32_t x = x0; x < x1; ++x) {
        // Worked out from the row's start each time rather than by adding step again and again, so
        // rounding does not build up and the vector spans can reach the same values in groups.
        const sAttrs at = start + step * float(x - x0);
        float stored = 0.0f;
        if constexpr ((F & kDepth) != 0) {
            std::memcpy(&stored, depthRow + 4 * intptr_t(x), 4);
            // kDepth is also set when depth is only written, so the test needs its own flag. A
            // failed pixel leaves both colour and depth as they were.
            if (c.depthTest && !depth_passes(c.compare, at.z, stored)) continue;
        }
        int32_t vr, vg, vb, va;
        if constexpr ((F & kGouraud) != 0) {
            vr = clamp255(at.r);
            vg = clamp255(at.g);
            vb = clamp255(at.b);
            va = clamp255(at.a);
        } else {
            vr = c.flatR;
            vg = c.flatG;
            vb = c.flatB;
            va = c.flatA;
        }
        int32_t r = vr, g = vg, b = vb, a = va;
        if constexpr ((F & kTex) != 0) {
            float u = at.s, v = at.t;
            if (c.perspective) {
                // s, t and q are each linear across the screen; dividing by q at every pixel gives
                // the perspective-correct coordinates.
                float w = 1.0f / at.q;
                u *= w;
                v *= w;
            }
            uint32_t texel = 0;
            // A keyed-out texel skips the depth write as well, so whatever is drawn later can
            // still show through the hole.
            if (!sample(c, u, v, &texel)) continue;
            int32_t ta = int32_t(texel >> 24), tr = int32_t((texel >> 16) & 0xFF),
                    tg = int32_t((texel >> 8) & 0xFF), tb = int32_t(texel & 0xFF);
            switch (st.colourOp) {
                case RASTER_COLOUR_VERTEX:
                    break;
                case RASTER_COLOUR_TEXTURE:
                    r = tr, g = tg, b = tb;
                    break;
                case RASTER_COLOUR_MODULATE:
                    r = mul255(tr, vr), g = mul255(tg, vg), b = mul255(tb, vb);
                    break;
                case RASTER_COLOUR_DECAL_ALPHA:
                    // Texture over vertex colour by the texel's own alpha: ta = 0 keeps the vertex
                    // colour and ta = 255 gives the texel.
                    r = mul255(tr, ta) + mul255(vr, 255 - ta);
                    g = mul255(tg, ta) + mul255(vg, 255 - ta);
                    b = mul255(tb, ta) + mul255(vb, 255 - ta);
                    break;
                case RASTER_COLOUR_ADD:
                    r = std::min(255, tr + vr), g = std::min(255, tg + vg),
                    b = std::min(255, tb + vb);
                    break;
            }
            switch (st.alphaOp) {
                case RASTER_ALPHA_VERTEX:
                    break;
                case RASTER_ALPHA_TEXTURE:
                    a = ta;
                    break;
                case RASTER_ALPHA_MODULATE:
                    a = mul255(ta, va);
                    break;
            }
        }
        // Added after the texture, so that modulation does not darken the highlight, and before
        // the fog, so that fog covers it.
        if (c.specular) {
            if constexpr ((F & kGouraud) != 0) {
                r = std::min(255, r + clamp255(at.sr));
                g = std::min(255, g + clamp255(at.sg));
                b = std::min(255, b + clamp255(at.sb));
            } else {
                r = std::min(255, r + c.flatSR);
                g = std::min(255, g + c.flatSG);
                b = std::min(255, b + c.flatSB);
            }
        }
        if constexpr ((F & kFog) != 0) {
            float amount = c.depthFog ? at.z * c.fogScale + c.fogOffset : at.fog;
            // Held to 0..1 before the conversion, with NaN becoming 0 through the order of max's
            // arguments. f runs from 0 to 256, so full fog gives exactly the fog colour: r = 200,
            // fogR = 100, f = 128 gives 38400 >> 8 = 150.
            int32_t f = int32_t(std::min(1.0f, std::max(0.0f, amount)) * 256.0f);
            r = (r * (256 - f) + c.fogR * f) >> 8;
            g = (g * (256 - f) + c.fogG * f) >> 8;
            b = (b * (256 - f) + c.fogB * f) >> 8;
        }
        uint8_t* pixel = colourRow + 2 * intptr_t(x);
        if constexpr ((F & kBlend) != 0) {
            uint16_t dst;
            std::memcpy(&dst, pixel, 2);
            int32_t dr = (dst >> 11) & 31, dg = (dst >> 5) & 63, db = dst & 31;
            // The top bits are copied into the empty low ones so that full range maps to full
            // range: 31 becomes 248 | 7 = 255, where a plain shift would stop at 248.
            dr = dr << 3 | dr >> 2;
            dg = dg << 2 | dg >> 4;
            db = db << 3 | db >> 2;
            r = blend_channel(st, r, a, dr);
            g = blend_channel(st, g, a, dg);
            b = blend_channel(st, b, a, db);
        }
        if (st.colourWrite) {
            uint16_t out = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
            std::memcpy(pixel, &out, 2);
        }
        if constexpr ((F & kDepth) != 0) {
            // Depth goes last, reached only by pixels that passed both the depth test and the
            // colour key, and it is written even when colour writing is off.
            if (c.depthWrite) std::memcpy(depthRow + 4 * intptr_t(x), &at.z, 4);
        }
    }
}

template <unsigned... I>
constexpr auto make_table(std::integer_sequence<unsigned, I...>) {
    return std::array<tSpan, sizeof...(I)>{&span<I>...};
}

constexpr auto kGenericSpans =
    make_table(std::make_integer_sequence<unsigned, kFeatureCombinations>{});

bool is_pow2(int32_t n) {
    // 64 & 63 is 0 but 48 & 47 is 32. Zero would pass the bit test too, hence the n > 0.
    return n > 0 && (n & (n - 1)) == 0;
}

}  // namespace

// Cuts the clip rectangle to the target: x from -5 to 700 on a width of 640 becomes 0 to 640. A
// clip wholly outside comes back empty or inverted, not as an error.
sRaster_rect clip_of(const sRaster_target* t) {
    sRaster_rect r = t->clip;
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, t->width);
    r.y1 = std::min(r.y1, t->height);
    return r;
}

bool context_setup(sContext* c, const sRaster_target* t, const sRaster_state* st) {
    // Refused before *c is touched, so on false the caller's context holds nothing new. The target
    // has 2 bytes per pixel, and a negative pitch fails here as well.
    if (!t->colour || t->width < 1 || t->height < 1 || t->pitchBytes < 2 * t->width) return false;
    *c = sContext{};
    c->colour = reinterpret_cast<uint8_t*>(t->colour);
    c->pitch = t->pitchBytes;
    const sRaster_rect clip = clip_of(t);
    c->clipX0 = clip.x0;
    c->clipY0 = clip.y0;
    c->clipX1 = clip.x1;
    c->clipY1 = clip.y1;
    c->state = st;
    // A missing or too narrow depth buffer does not fail the setup; it just turns depth testing
    // and writing off.
    bool depthUsable = t->depth && t->depthPitchBytes >= 4 * t->width;
    c->depthTest = depthUsable && st->depthTest;
    c->depthWrite = depthUsable && st->depthWrite;
    // The pointer is stored only when depth is used, because generic_span and the attribute mask
    // take a non-null c->depth as the sign that it is.
    if (c->depthTest || c->depthWrite) {
        c->depth = reinterpret_cast<uint8_t*>(t->depth);
        c->depthPitch = t->depthPitchBytes;
    }
    c->compare = st->depthCompare;

    const sRaster_texture* tex = st->texture;
    int32_t minPitch = tex ? (tex->format == RASTER_TEXEL_INDEXED8 ? 1 : 2) * tex->width : 0;
    // A texture that fails any of these checks leaves texels null, and the primitive is drawn
    // untextured.
    if (tex && tex->texels && tex->width > 0 && tex->height > 0 && tex->pitchBytes >= minPitch) {
        c->texels = static_cast<const uint8_t*>(tex->texels);
        c->texWidth = tex->width;
        c->texHeight = tex->height;
        c->texPitch = tex->pitchBytes;
        c->texFormat = tex->format;
        c->palette = tex->palette;
        c->keyed = st->colourKey && tex->keyed;
        c->key = tex->key;
        c->bilinear = st->magFilter == RASTER_FILTER_BILINEAR;
        c->perspective = c->perspectiveWanted = st->perspective;
        // A width of 64 gives the mask 63. -1 means that address must go by the mode, and its bits
        // are all ones, so the vector spans can AND with it without changing the index.
        c->wrapMaskU =
            (st->addressU == RASTER_ADDRESS_WRAP && is_pow2(tex->width)) ? tex->width - 1 : -1;
        c->wrapMaskV =
            (st->addressV == RASTER_ADDRESS_WRAP && is_pow2(tex->height)) ? tex->height - 1 : -1;
    }
    c->specular = st->specular;
    // z, q s t, r g b a, sr sg sb, fog.
    c->attrsUsed = 0;
    // Depth fog needs z even where no depth buffer is in use.
    if (c->depth || st->fog == RASTER_FOG_DEPTH) c->attrsUsed |= 0x001;
    if (c->texels) c->attrsUsed |= 0x00E;
    if (st->gouraud) {
        // A copied texture hides the vertex colour, and alpha only ever feeds the blend.
        if (!c->texels || st->colourOp != RASTER_COLOUR_TEXTURE) c->attrsUsed |= 0x070;
        if (st->blend && (!c->texels || st->alphaOp != RASTER_ALPHA_TEXTURE)) c->attrsUsed |= 0x080;
    }
    if (st->gouraud && st->specular) c->attrsUsed |= 0x700;
    if (st->fog == RASTER_FOG_VERTEX) c->attrsUsed |= 0x800;
    c->fogR = int32_t((st->fogColour >> 16) & 0xFF);
    c->fogG = int32_t((st->fogColour >> 8) & 0xFF);
    c->fogB = int32_t(st->fogColour & 0xFF);
    c->depthFog = st->fog == RASTER_FOG_DEPTH;
    if (c->depthFog) {
        float range = st->fogEnd - st->fogStart;
        if (range > 0.0f) {
            // Written so that z x scale + offset equals (z - start) / range: with start 0.5 and
            // end 1.0 the scale is 2 and the offset -1, so z = 0.75 gives half fog.
            c->fogScale = 1.0f / range;
            c->fogOffset = -st->fogStart / range;
        } else {
            // An empty range has no inside: everything is fogged.
            c->fogScale = 0.0f;
            c->fogOffset = 1.0f;
        }
    }
    return true;
}

namespace {

struct sChoiceName {
    eSpan_choice choice;
    const char* name;
};
constexpr sChoiceName kChoiceNames[] = {{SPAN_CHOICE_BEST, "best"},
                                        {SPAN_CHOICE_PORTABLE, "portable"},
                                        {SPAN_CHOICE_GENERIC, "generic"},
                                        {SPAN_CHOICE_AVX2, "avx2"},
                                        {SPAN_CHOICE_AVX512, "avx512"}};

int choice_at_start() {
    eSpan_choice choice = SPAN_CHOICE_BEST;
    const char* name = std::getenv("VANTOREL_RASTER_SPANS");
    // An unset or unknown name means the best choice, never an error.
    if (name && !span_choice_named(name, &choice)) choice = SPAN_CHOICE_BEST;
    return choice;
}

// The environment is read once, during static initialisation. Relaxed access is enough, since no
// other data is published through this value.
std::atomic<int> gChoice{choice_at_start()};

bool avx2_available() {
#if defined(RASTER_HAVE_AVX2)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

bool avx512_available() {
#if defined(RASTER_HAVE_AVX512)
    // All four extensions must be present: 512-bit vectors alone do not bring the 16-bit
    // multiplies the kernels use, which belong to the BW set. The answer is worked out on the
    // first call and kept.
    static const bool has =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    return has;
#else
    return false;
#endif
}

// Compares the two structs byte by byte from depth on, with kAny in the pattern matching anything.
// Both must therefore hold the same one-byte fields in the same order, with depth first; a field
// added to one has to be added to the other at the same place.
bool matches(const sSpanPattern& p, const sSpanKey& k) {
    const uint8_t* pf = &p.depth;
    const uint8_t* kf = &k.depth;
    for (size_t i = 0; i < sizeof(sSpanKey); ++i) {
        if (pf[i] != kAny && pf[i] != kf[i]) return false;
    }
    return true;
}

// Builds the feature mask from the pointers context_setup left set and from the state, so a
// rejected texture or depth buffer selects an instance without that stage.
tSpan generic_span(const sContext& c) {
    const sRaster_state& st = *c.state;
    unsigned f = 0;
    if (c.texels) f |= kTex;
    if (c.depth) f |= kDepth;
    if (st.gouraud) f |= kGouraud;
    if (st.fog != RASTER_FOG_NONE) f |= kFog;
    if (st.blend) f |= kBlend;
    return kGenericSpans[f];
}

}  // namespace

// Reduces the context to a key and returns the index of the first pattern that matches it, or -1
// when the generic span must draw. Where patterns overlap, their order in the table decides.
int span_pattern_of(const sContext& c) {
    const sRaster_state& st = *c.state;
    sSpanKey k;
    // Depth written without a test is keyed as a test that always passes; the kernels' mode_of
    // derives it the same way, and the two must agree.
    k.depth = c.depthTest ? uint8_t(c.compare) : (c.depthWrite ? uint8_t(RASTER_ALWAYS) : kOff);
    k.depthWrite = c.depthWrite;
    k.gouraud = st.gouraud;
    // Without a texture these fields keep fixed values, so texture settings left over in the state
    // cannot spoil a match.
    k.texture = kOff;
    k.keyed = 0;
    k.colourOp = k.alphaOp = kOff;
    k.filtered = 0;
    if (c.texels) {
        // Wrapping at a power of two and clamping are all the pattern spans do.
        bool addressU = c.wrapMaskU >= 0 || st.addressU == RASTER_ADDRESS_CLAMP;
        bool addressV = c.wrapMaskV >= 0 || st.addressV == RASTER_ADDRESS_CLAMP;
        if (!addressU || !addressV) return -1;
        // Texel offsets are worked out in 32 bits.
        if (int64_t(c.texPitch) * c.texHeight > INT32_MAX) return -1;
        k.texture = uint8_t(c.texFormat);
        k.keyed = c.keyed;
        k.colourOp = uint8_t(st.colourOp);
        k.alphaOp = uint8_t(st.alphaOp);
        k.filtered = c.bilinear;
    }
    k.fog = uint8_t(st.fog);
    k.blend = st.blend ? blend_of(st.srcFactor, st.dstFactor) : kOff;
    k.specular = c.specular;
    for (int i = 0; i < kSpanPatternCount; ++i) {
        if (matches(kSpanPatterns[i], k)) return i;
    }
    return -1;
}

// Gives the generic span whatever gChoice says; the choice is heeded in rows_for.
tSpan span_for(const sContext& c) {
    return generic_span(c);
}

namespace {

void generic_rows(const sContext& c, const sRows& rows) {
    const tSpan span = generic_span(c);
    for (int32_t i = 0; i < rows.count; ++i) {
        // left is inclusive and right exclusive, so equal ends mean an empty row.
        if (rows.left[i] >= rows.right[i]) continue;
        const int32_t row = rows.firstRow + i;
        // Attributes are taken at the pixel's centre, measured from the planes' origin: left = 10
        // with x0 = 4.25 gives 6.25. The subtraction is done in double and rounded once; the
        // kernels' row_start repeats these steps in this order, and changing one alone would make
        // their pixels differ.
        float cx = float(double(rows.left[i]) + 0.5 - rows.x0);
        float cy = float(double(row) + 0.5 - rows.y0);
        sAttrs at = rows.a0 + rows.ddx * cx + rows.ddy * cy;
        span(c, row, rows.left[i], rows.right[i], at, rows.ddx);
    }
}

}  // namespace

// Picks the row routine, falling from the widest instruction set to the portable one. The pattern
// index means the same in every table, since entry P is always the rows routine compiled for
// pattern P.
tRows rows_for(const sContext& c, [[maybe_unused]] bool narrow) {
    const int choice = gChoice.load(std::memory_order_relaxed);
    if (choice == SPAN_CHOICE_GENERIC) return &generic_rows;
    const int pattern = span_pattern_of(c);
    if (pattern < 0) return &generic_rows;
#if defined(RASTER_HAVE_AVX512)
    // By default narrow work passes over the sixteen-pixel groups; asking for AVX-512 by name
    // overrides that. If the processor lacks it, the choice drops through to the tests below.
    if (((choice == SPAN_CHOICE_BEST && !narrow) || choice == SPAN_CHOICE_AVX512) &&
        avx512_available())
        return kernels_avx512::kSpans.fn[pattern];
#endif
#if defined(RASTER_HAVE_AVX2)
    if (choice != SPAN_CHOICE_PORTABLE && avx2_available()) return kernels_avx2::kSpans.fn[pattern];
#endif
    return kernels_portable::kSpans.fn[pattern];
}

// Takes effect from the next rows_for call; a routine already handed out stays as it is.
// Availability is not checked, because rows_for falls back by itself.
void span_choice_set(eSpan_choice choice) {
    gChoice.store(choice, std::memory_order_relaxed);
}

eSpan_choice span_choice() {
    return eSpan_choice(gChoice.load(std::memory_order_relaxed));
}

// The match is exact, including case. On false, *choice is left as it was.
bool span_choice_named(const char* name, eSpan_choice* choice) {
    for (const sChoiceName& c : kChoiceNames) {
        if (std::strcmp(c.name, name) == 0) {
            *choice = c.choice;
            return true;
        }
    }
    return false;
}

const char* span_choice_name(eSpan_choice choice) {
    for (const sChoiceName& c : kChoiceNames) {
        if (c.choice == choice) return c.name;
    }
    // A value not in the table is reported under the default's name, so the result is never null.
    return "best";
}

bool span_choice_available(eSpan_choice choice) {
    switch (choice) {
        case SPAN_CHOICE_AVX2:
            return avx2_available();
        case SPAN_CHOICE_AVX512:
            return avx512_available();
        // The remaining choices depend on no processor feature tested here.
        default:
            return true;
    }
}

}  // namespace raster_detail
