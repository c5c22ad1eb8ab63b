// The spans of the patterns in SpanPatterns.h, eight pixels at a time in vector registers.
// Included once per instruction set, each time inside a namespace of its own (RASTER_KERNELS),
// so that no function compiled for wide instructions can stand in for a portable one at link
// time. For that reason nothing here calls an inline function or template from elsewhere.
//
// Every value is worked out exactly as the generic span works it out (start + step x offset in
// float, the same rounding and clamping), so the two draw the same pixels.
#include <cstring>
#include <utility>

#include "Platform/Raster/Pipeline.h"
#include "Platform/Raster/SpanPatterns.h"

#ifndef RASTER_KERNELS
#error "RASTER_KERNELS names the namespace of this instruction set's spans"
#endif

namespace raster_detail {
namespace RASTER_KERNELS {

namespace {

constexpr int kLanes = 8;
typedef float vf __attribute__((vector_size(32)));
typedef int32_t vi __attribute__((vector_size(32)));

[[gnu::always_inline]] inline vf fsplat(float f) {
    return vf{f, f, f, f, f, f, f, f};
}
[[gnu::always_inline]] inline vi isplat(int32_t i) {
    return vi{i, i, i, i, i, i, i, i};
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
[[gnu::always_inline]] inline bool any(vi m) {
    uint64_t w[4];
    std::memcpy(w, &m, sizeof m);
    return (w[0] | w[1] | w[2] | w[3]) != 0;
}
[[gnu::always_inline]] inline bool all(vi m) {
    uint64_t w[4];
    std::memcpy(w, &m, sizeof m);
    return (w[0] & w[1] & w[2] & w[3]) == ~uint64_t(0);
}

[[gnu::always_inline]] inline vi clamp255(vf f) {
    return vmin(isplat(255), vmax(isplat(0), to_int(f)));
}

// floor, with NaN and far values held to +-2^24 first.
[[gnu::always_inline]] inline vi floor_held(vf f) {
    const vf lo = fsplat(-16777216.0f), hi = fsplat(16777216.0f);
    f = f > lo ? f : lo;
    f = f > hi ? hi : f;
    vi i = to_int(f);
    return i + (f < __builtin_convertvector(i, vf));  // a true compare is -1
}

[[gnu::always_inline]] inline vi mul255(vi a, vi b) {
    return ((a * b + 128) * 257) >> 16;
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

// Eight 16-bit pixels in and out of 32-bit lanes.
[[gnu::always_inline]] inline vi load16(const uint8_t* p) {
    uint16_t h[kLanes];
    std::memcpy(h, p, sizeof h);
    vi out = {};
    for (int k = 0; k < kLanes; ++k) out[k] = h[k];
    return out;
}
[[gnu::always_inline]] inline void store16(uint8_t* p, vi v) {
    uint16_t h[kLanes];
    for (int k = 0; k < kLanes; ++k) h[k] = uint16_t(v[k]);
    std::memcpy(p, h, sizeof h);
}

// One row of pixels in groups of eight. The last, short group goes through a local copy so
// that nothing past the span is read or written.
template <int P>
void span(const sContext& c, int32_t y, int32_t x0, int32_t x1, const sAttrs& s0, const sAttrs& d) {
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
    if (!colourWrite && !depthWrite) return;

    uint8_t* const colourRow = c.colour + intptr_t(y) * c.pitch;
    uint8_t* const depthRow = depthFn != kOff ? c.depth + intptr_t(y) * c.depthPitch : nullptr;
    const uint8_t* const texels = c.texels;
    const intptr_t texPitch = c.texPitch;
    const vi maskU = isplat(c.wrapMaskU), maskV = isplat(c.wrapMaskV);
    const vi lastU = isplat(c.texWidth - 1), lastV = isplat(c.texHeight - 1);
    const vf texW = fsplat(float(c.texWidth)), texH = fsplat(float(c.texHeight));
    const vi key = isplat(int32_t(c.key));
    const vi flatR = isplat(c.flatR), flatG = isplat(c.flatG), flatB = isplat(c.flatB),
             flatA = isplat(c.flatA);
    const vi flatSR = isplat(c.flatSR), flatSG = isplat(c.flatSG), flatSB = isplat(c.flatSB);
    const vi fogR = isplat(c.fogR), fogG = isplat(c.fogG), fogB = isplat(c.fogB);
    const vf fogScale = fsplat(c.fogScale), fogOffset = fsplat(c.fogOffset);

    // One colour for the whole span: a fill.
    const bool uniform =
        !gouraud && !textured && depthFn == kOff && fog == RASTER_FOG_NONE && blendMode == kOff;
    if (uniform) {
        int32_t r = c.flatR, g = c.flatG, b = c.flatB;
        if (specular) {
            r = r + c.flatSR > 255 ? 255 : r + c.flatSR;
            g = g + c.flatSG > 255 ? 255 : g + c.flatSG;
            b = b + c.flatSB > 255 ? 255 : b + c.flatSB;
        }
        const uint16_t pixel = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        uint16_t run[kLanes];
        for (int k = 0; k < kLanes; ++k) run[k] = pixel;
        int32_t x = x0;
        for (; x + kLanes <= x1; x += kLanes)
            std::memcpy(colourRow + 2 * intptr_t(x), run, sizeof run);
        for (; x < x1; ++x) std::memcpy(colourRow + 2 * intptr_t(x), &pixel, 2);
        return;
    }

    const vf lane = vf{0, 1, 2, 3, 4, 5, 6, 7};
    for (int32_t x = x0; x < x1; x += kLanes) {
        const int32_t n = x1 - x < kLanes ? x1 - x : kLanes;
        uint8_t* colourAt = colourRow + 2 * intptr_t(x);
        uint8_t* depthAt = depthRow ? depthRow + 4 * intptr_t(x) : nullptr;
        uint8_t colourTail[2 * kLanes];
        uint8_t depthTail[4 * kLanes];
        if (n < kLanes) {
            std::memcpy(colourTail, colourAt, 2 * size_t(n));
            std::memset(colourTail + 2 * n, 0, 2 * size_t(kLanes - n));
            colourAt = colourTail;
            if (depthAt) {
                std::memcpy(depthTail, depthAt, 4 * size_t(n));
                std::memset(depthTail + 4 * n, 0, 4 * size_t(kLanes - n));
                depthAt = depthTail;
            }
        }
        const vf at = lane + fsplat(float(x - x0));
        vi live = __builtin_convertvector(lane, vi) < isplat(n);

        vf z = fsplat(s0.z) + fsplat(d.z) * at;
        vf stored = {};
        if (depthFn != kOff) {
            std::memcpy(&stored, depthAt, sizeof stored);
            if (depthFn != RASTER_ALWAYS) live &= compare(depthFn, z, stored);
        }

        vi r, g, b, a;
        vi vr, vg, vb, va;
        if (any(live)) {
            if (gouraud) {
                vr = clamp255(fsplat(s0.r) + fsplat(d.r) * at);
                vg = clamp255(fsplat(s0.g) + fsplat(d.g) * at);
                vb = clamp255(fsplat(s0.b) + fsplat(d.b) * at);
                va = clamp255(fsplat(s0.a) + fsplat(d.a) * at);
            } else {
                vr = flatR, vg = flatG, vb = flatB, va = flatA;
            }
            r = vr, g = vg, b = vb, a = va;
            bool copied = false;
            vi raw = {};
            if (textured) {
                vf u = fsplat(s0.s) + fsplat(d.s) * at;
                vf v = fsplat(s0.t) + fsplat(d.t) * at;
                if (perspective) {
                    vf w = fsplat(1.0f) / (fsplat(s0.q) + fsplat(d.q) * at);
                    u *= w;
                    v *= w;
                }
                // Wrapped sizes are powers of two (the mask), clamped ones any size.
                vi tu = vmin(vmax(floor_held(u * texW) & maskU, isplat(0)), lastU);
                vi tv = vmin(vmax(floor_held(v * texH) & maskV, isplat(0)), lastV);
                if (format == RASTER_TEXEL_INDEXED8) {
                    for (int k = 0; k < kLanes; ++k) raw[k] = texels[tv[k] * texPitch + tu[k]];
                } else {
                    for (int k = 0; k < kLanes; ++k) {
                        uint16_t t;
                        std::memcpy(&t, texels + tv[k] * texPitch + 2 * intptr_t(tu[k]), 2);
                        raw[k] = t;
                    }
                }
                if (keyed) live &= raw != key;
                if (format == RASTER_TEXEL_565 && colourOp == RASTER_COLOUR_TEXTURE && !specular &&
                    fog == RASTER_FOG_NONE && blendMode == kOff) {
                    // Widening and packing again gives the texel back.
                    copied = true;
                } else {
                    sRgba t = decode(format, raw, c.palette);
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
                        r = vmin(isplat(255), r + clamp255(fsplat(s0.sr) + fsplat(d.sr) * at));
                        g = vmin(isplat(255), g + clamp255(fsplat(s0.sg) + fsplat(d.sg) * at));
                        b = vmin(isplat(255), b + clamp255(fsplat(s0.sb) + fsplat(d.sb) * at));
                    } else {
                        r = vmin(isplat(255), r + flatSR);
                        g = vmin(isplat(255), g + flatSG);
                        b = vmin(isplat(255), b + flatSB);
                    }
                }
                if (fog != RASTER_FOG_NONE) {
                    vf amount = fog == RASTER_FOG_DEPTH ? z * fogScale + fogOffset
                                                        : fsplat(s0.fog) + fsplat(d.fog) * at;
                    amount = fsplat(0.0f) < amount ? amount : fsplat(0.0f);
                    amount = amount < fsplat(1.0f) ? amount : fsplat(1.0f);
                    vi f = to_int(amount * 256.0f);
                    r = (r * (256 - f) + fogR * f) >> 8;
                    g = (g * (256 - f) + fogG * f) >> 8;
                    b = (b * (256 - f) + fogB * f) >> 8;
                }
                if (blendMode != kOff) {
                    vi dst = load16(colourAt);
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
                if (!all(live)) out = live ? out : load16(colourAt);
                store16(colourAt, out);
            }
            if (depthWrite) {
                vf zs = live ? z : stored;
                std::memcpy(depthAt, &zs, sizeof zs);
            }
        }
        if (n < kLanes) {
            std::memcpy(colourRow + 2 * intptr_t(x), colourTail, 2 * size_t(n));
            if (depthRow) std::memcpy(depthRow + 4 * intptr_t(x), depthTail, 4 * size_t(n));
        }
    }
}

template <int... I>
constexpr sSpanTable make_table(std::integer_sequence<int, I...>) {
    return sSpanTable{{&span<I>...}};
}

}  // namespace

const sSpanTable kSpans = make_table(std::make_integer_sequence<int, kSpanPatternCount>{});

}  // namespace RASTER_KERNELS
}  // namespace raster_detail
