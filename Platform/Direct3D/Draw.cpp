// DrawPrimitive: the device's render states become a rasterizer state, transformed and lit
// vertices become rasterizer vertices, a chunk at a time on the stack.
#include <cmath>
#include <cstring>

#include "Platform/Direct3D/Internal.h"

namespace d3d_detail {

namespace {

// Turns one DrawPrimitive call into rasterizer calls. DrawPrimitive first rejects calls the device
// cannot serve, then passes the words in the states array through the small mapping functions to
// fill one sRaster_state for the whole call. Vertices then go through convert into a small stack
// array, and from there to the point, line, triangle or fan routine. States are read afresh on
// each call and nothing is cached, so a changed render state takes effect at the next draw.
float bits_float(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// The cast works only while eRaster_compare numbers its functions exactly as the D3DCMP_ constants
// do. A value outside that range, such as a state left at 0, becomes less-or-equal.
eRaster_compare compare_of(uint32_t func) {
    return (func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS) ? eRaster_compare(func)
                                                           : RASTER_LESS_EQUAL;
}

eRaster_filter filter_of(uint32_t filter) {
    // Within one level: only the linear kinds filter; there are no mip levels to blend.
    switch (filter) {
        case D3DFILTER_LINEAR:
        case D3DFILTER_MIPLINEAR:
        case D3DFILTER_LINEARMIPLINEAR:
            return RASTER_FILTER_BILINEAR;
    }
    // D3DFILTER_LINEARMIPNEAREST lands here in spite of its name: its linear part blends between
    // levels, while within a level it takes the nearest texel.
    return RASTER_FILTER_POINT;
}

// The source flag says which side of the blend is being asked for. It matters only for the two
// BOTH modes, which set both sides from one value, and for the fallback.
eRaster_factor factor_of(uint32_t blend, bool source) {
    switch (blend) {
        case D3DBLEND_ZERO:
            return RASTER_ZERO;
        case D3DBLEND_ONE:
            return RASTER_ONE;
        case D3DBLEND_SRCCOLOR:
            return RASTER_SRC_COLOUR;
        case D3DBLEND_INVSRCCOLOR:
            return RASTER_INV_SRC_COLOUR;
        case D3DBLEND_SRCALPHA:
            return RASTER_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return RASTER_INV_SRC_ALPHA;
        // The target has no alpha of its own: it reads as 1.
        case D3DBLEND_DESTALPHA:
            return RASTER_ONE;
        case D3DBLEND_INVDESTALPHA:
            return RASTER_ZERO;
        case D3DBLEND_DESTCOLOR:
            return RASTER_DST_COLOUR;
        case D3DBLEND_INVDESTCOLOR:
            return RASTER_INV_DST_COLOUR;
        case D3DBLEND_SRCALPHASAT:
            return RASTER_ZERO;  // min(source alpha, 1 - 1)
        case D3DBLEND_BOTHSRCALPHA:
            return source ? RASTER_SRC_ALPHA : RASTER_INV_SRC_ALPHA;
        case D3DBLEND_BOTHINVSRCALPHA:
            return source ? RASTER_INV_SRC_ALPHA : RASTER_SRC_ALPHA;
    }
    // An unknown value gives one for the source and zero for the destination, so the pixel is
    // simply overwritten.
    return source ? RASTER_ONE : RASTER_ZERO;
}

eRaster_address address_of(uint32_t mode) {
    switch (mode) {
        case D3DTADDRESS_MIRROR:
            return RASTER_ADDRESS_MIRROR;
        case D3DTADDRESS_CLAMP:
        case D3DTADDRESS_BORDER:
            // The rasterizer state gets no border colour here, so border addressing repeats the
            // edge texels as clamp does.
            return RASTER_ADDRESS_CLAMP;
    }
    return RASTER_ADDRESS_WRAP;
}

// The texture-blend modes as the combine of the rasterizer.
void combine_of(uint32_t blend, bool textureAlpha, sRaster_state* s) {
    switch (blend) {
        case D3DTBLEND_DECAL:
        case D3DTBLEND_DECALMASK:
        case D3DTBLEND_COPY:
            s->colourOp = RASTER_COLOUR_TEXTURE;
            s->alphaOp = RASTER_ALPHA_TEXTURE;
            return;
        case D3DTBLEND_DECALALPHA:
            s->colourOp = RASTER_COLOUR_DECAL_ALPHA;
            s->alphaOp = RASTER_ALPHA_VERTEX;
            return;
        case D3DTBLEND_MODULATEALPHA:
            s->colourOp = RASTER_COLOUR_MODULATE;
            s->alphaOp = RASTER_ALPHA_MODULATE;
            return;
        case D3DTBLEND_ADD:
            s->colourOp = RASTER_COLOUR_ADD;
            s->alphaOp = RASTER_ALPHA_VERTEX;
            return;
        default:
            // Modulate: the texture's alpha when it has one, else the vertex's.
            s->colourOp = RASTER_COLOUR_MODULATE;
            // With D3DTBLEND_MODULATE, a texture without alpha lets the vertex alpha control the
            // transparency, while one with alpha replaces the vertex alpha altogether. Only
            // MODULATEALPHA multiplies the two.
            s->alphaOp = textureAlpha ? RASTER_ALPHA_TEXTURE : RASTER_ALPHA_VERTEX;
            return;
    }
}

sRaster_vertex convert(const D3DTLVERTEX& v) {
    sRaster_vertex r;
    r.x = v.sx;
    r.y = v.sy;
    // Depth is kept inside 0..1 (and NaN made 0) so the depth buffer holds only usable values.
    r.z = v.sz > 0.0f ? (v.sz < 1.0f ? v.sz : 1.0f) : 0.0f;
    r.rhw = v.rhw;
    r.u = v.tu;
    r.v = v.tv;
    r.colour = v.color;
    r.specular = v.specular;
    // The top byte of specular says how much of the pixel's own colour survives fog, and r.fog is
    // its complement: 255 gives 0 (no fog), 0 gives 1 (full fog), and 51 gives 0.8.
    r.fog = 1.0f - float(v.specular >> 24) / 255.0f;
    return r;
}

// Must be at least 3: a triangle needs three slots, and the fan loop advances by kChunk - 2, which
// at 2 would never move on.
constexpr uint32_t kChunk = 64;

}  // namespace

HRESULT cDevice::DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType,
                               const void* vertices, uint32_t count, uint32_t) {
    D3D_ENTER("IDirect3DDevice2::DrawPrimitive");
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    if (!inScene) return D3DERR_SCENE_NOT_IN_SCENE;
    if (vertexType != D3DVT_TLVERTEX) return D3DERR_INVALIDVERTEXTYPE;
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDPRIMITIVETYPE;
    // A null pointer is accepted with a count of zero. Every loop below then ends before it reads
    // a vertex.
    if ((!vertices && count > 0) || count > D3DMAXNUMVERTICES) return DDERR_INVALIDPARAMS;
    if (target->lost) return DDERR_SURFACELOST;
    if (!target->locks.empty()) return DDERR_SURFACEBUSY;

    sRaster_target rt;
    // This comes after the error checks, so a lost or locked target is still reported even where
    // nothing would be drawn.
    if (!RasterTarget(&rt)) return D3D_OK;  // an 8-bit target: nothing is drawn

    sRaster_state s = raster_default_state();
    sRaster_texture texture;
    uint32_t handle = states[D3DRENDERSTATE_TEXTUREHANDLE];
    // Handles start at 1, so handle 3 is entry 2 and 0 means no texture. A released handle finds
    // null and draws untextured instead of failing.
    cSurface* texSurface = (handle != 0 && handle <= shared->textureHandles.size())
                               ? shared->textureHandles[handle - 1]
                               : nullptr;
    if (texSurface && texSurface->AsTexture(&texture)) {
        // Points at the local descriptor, which must stay in scope until the last raster call
        // below.
        s.texture = &texture;
        s.magFilter = filter_of(states[D3DRENDERSTATE_TEXTUREMAG]);
        s.minFilter = filter_of(states[D3DRENDERSTATE_TEXTUREMIN]);
        s.addressU = s.addressV = address_of(states[D3DRENDERSTATE_TEXTUREADDRESS]);
        s.perspective = states[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
        s.colourKey = states[D3DRENDERSTATE_COLORKEYENABLE] != 0;
        combine_of(states[D3DRENDERSTATE_TEXTUREMAPBLEND],
                   texSurface->HasAlpha() || texture.format == RASTER_TEXEL_INDEXED8, &s);
    } else {
        s.colourOp = RASTER_COLOUR_VERTEX;
        s.alphaOp = RASTER_ALPHA_VERTEX;
    }
    bool depth = states[D3DRENDERSTATE_ZENABLE] != 0;
    s.depthTest = depth;
    s.depthCompare = compare_of(states[D3DRENDERSTATE_ZFUNC]);
    // Depth writes need the depth test enabled too; ZWRITEENABLE alone has no effect.
    s.depthWrite = depth && states[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    s.gouraud = states[D3DRENDERSTATE_SHADEMODE] != D3DSHADE_FLAT;
    s.specular = states[D3DRENDERSTATE_SPECULARENABLE] != 0;
    s.blend = states[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    s.srcFactor = factor_of(states[D3DRENDERSTATE_SRCBLEND], true);
    s.dstFactor = factor_of(states[D3DRENDERSTATE_DESTBLEND], false);
    // A BOTH mode in SRCBLEND overrides DESTBLEND. With BOTHSRCALPHA and a DESTBLEND of ONE, the
    // destination factor becomes inverse source alpha, not one.
    if (states[D3DRENDERSTATE_SRCBLEND] == D3DBLEND_BOTHSRCALPHA ||
        states[D3DRENDERSTATE_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA)
        s.dstFactor = factor_of(states[D3DRENDERSTATE_SRCBLEND], false);
    if (states[D3DRENDERSTATE_FOGENABLE] != 0) {
        uint32_t mode = states[D3DRENDERSTATE_FOGTABLEMODE];
        // Without a fog table the per-vertex fog from convert is used. A table mode other than
        // linear leaves s.fog as raster_default_state set it.
        if (mode == D3DFOG_NONE) {
            s.fog = RASTER_FOG_VERTEX;
        } else if (mode == D3DFOG_LINEAR) {
            s.fog = RASTER_FOG_DEPTH;
            // The states are 32-bit words, so a float is stored as its bit pattern: 0x3F800000
            // reads back as 1.0, where a plain conversion would give 1065353216.
            s.fogStart = bits_float(states[D3DRENDERSTATE_FOGTABLESTART]);
            s.fogEnd = bits_float(states[D3DRENDERSTATE_FOGTABLEEND]);
        }
        s.fogColour = states[D3DRENDERSTATE_FOGCOLOR] & 0xFFFFFF;
    }
    switch (states[D3DRENDERSTATE_FILLMODE]) {
        case D3DFILL_POINT:
            s.fill = RASTER_FILL_POINT;
            break;
        case D3DFILL_WIREFRAME:
            s.fill = RASTER_FILL_WIRE;
            break;
        default:
            s.fill = RASTER_FILL_SOLID;
            break;
    }

    const D3DTLVERTEX* in = static_cast<const D3DTLVERTEX*>(vertices);
    sRaster_vertex chunk[kChunk];
    switch (type) {
        case D3DPT_POINTLIST:
            for (uint32_t i = 0; i < count; ++i) {
                chunk[0] = convert(in[i]);
                raster_point(&rt, &s, &chunk[0]);
            }
            break;
        case D3DPT_LINELIST:
        case D3DPT_LINESTRIP: {
            uint32_t step = type == D3DPT_LINELIST ? 2 : 1;
            for (uint32_t i = 0; i + 1 < count; i += step) {
                chunk[0] = convert(in[i]);
                chunk[1] = convert(in[i + 1]);
                raster_line(&rt, &s, &chunk[0], &chunk[1]);
            }
            break;
        }
        case D3DPT_TRIANGLELIST:
        case D3DPT_TRIANGLESTRIP: {
            uint32_t step = type == D3DPT_TRIANGLELIST ? 3 : 1;
            // Seven vertices make two triangles as a list, with one left over, and five as a
            // strip.
            for (uint32_t i = 0; i + 2 < count; i += step) {
                for (uint32_t k = 0; k < 3; ++k) chunk[k] = convert(in[i + k]);
                raster_triangle(&rt, &s, &chunk[0], &chunk[1], &chunk[2]);
            }
            break;
        }
        case D3DPT_TRIANGLEFAN: {
            // Must come before in[0] is read, since vertices may be null when count is zero.
            if (count < 3) break;
            // The centre vertex leads every chunk; consecutive chunks share their edge vertex.
            chunk[0] = convert(in[0]);
            // With 100 vertices, the first pass takes rim vertices 1 to 63 and the second 63 to
            // 99. Vertex 63 is in both, so the triangle between 63 and 64 is not lost. The loop
            // needs two rim vertices left, so 64 vertices finish in one pass.
            for (uint32_t first = 1; first + 1 < count; first += kChunk - 2) {
                uint32_t n = std::min<uint32_t>(kChunk - 1, count - first);
                for (uint32_t k = 0; k < n; ++k) chunk[1 + k] = convert(in[first + k]);
                raster_fan(&rt, &s, chunk, int32_t(n + 1));
            }
            break;
        }
    }
    return D3D_OK;
}

}  // namespace d3d_detail
