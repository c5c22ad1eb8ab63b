// The Direct3D driver's render states and 3D drawing: render modes, state bits, filters, blending
// and the engine's projected polygons, points and lines as pre-transformed vertices.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Include/sProjected_vertex.h"
#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/World/light.h"
#include "Source/Base/stop.h"

// Turns engine render settings and projected polygons, points and lines into Direct3D render
// states and DrawPrimitive calls. The routines share dx3d, whose cache mirrors the device's render
// states so that dx3d_set_state can skip repeats, and whose blend_state picks a row of a 16-entry
// blend table before a draw. dx3d_entries_setup fills that table and the drawing entries of rdev,
// while dx3d_render_state_setup sends a full set of states and installs the state entries. Drawing
// belongs between a switch to kRender3D, which begins the scene, and the switch away from it,
// which ends it.
sDx_3d dx3d;

namespace {

// These four bits together form the index into dx3d.table, so their values must stay within 0 to
// 15. Vertex flags are masked against them directly in blend_for and must use the same values.
constexpr uint32_t kBlendTranslucent = 0x1;
constexpr uint32_t kBlendModulate = 0x2;
constexpr uint32_t kBlendKeyed = 0x4;
constexpr uint32_t kBlendAlpha = 0x8;
// With clipping off, the device takes the vertices as they are, so they must already lie inside
// the viewport.
constexpr uint32_t kDrawFlags = D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS;
constexpr int32_t kBufferVertices = 32;

// Shared scratch space for polygons, points and lines. poly3d checks its count against
// kMaxPolyVertices alone, so that limit must not exceed kBufferVertices.
D3DTLVERTEX buffer[kBufferVertices];

uint32_t bit(uint32_t bits, uint32_t mask) {
    return (bits & mask) ? 1 : 0;
}

uint32_t float_bits(float value) {
    uint32_t out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

float bits_float(uint32_t value) {
    float out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

// The depth buffer value of a depth in world units.
float z_of(double depth) {
    // The near plane maps to 0 and the far plane to 1, not linearly. With near 100 and far 1000,
    // far_factor is 1000/900, or about 1.111, and a depth of 200 gives 1.111 * (1 - 0.5), about
    // 0.556.
    return float(dx3d.far_factor * (1.0 - dx3d.near_z / depth));
}

void set_volume(uint32_t near_z, int32_t far_z) {
    dx3d.near_z = double(near_z);
    const double range = double(far_z) - double(near_z);
    // A volume without depth would divide by zero; keep the depth scale at one.
    dx3d.far_factor = range > 0.0 ? double(far_z) / range : 1.0;
}

bool no_mipmaps() {
    return dxvid.no_mipmaps != 0;
}

// When mipmaps are off, the two plain mip codes fall back to their single-level filters. An
// unknown code gives nearest.
uint32_t d3d_filter(int32_t code) {
    switch (code) {
        case kFilterNearest:
            return D3DFILTER_NEAREST;
        case kFilterLinear:
            return D3DFILTER_LINEAR;
        case kFilterMipNearest:
            return no_mipmaps() ? D3DFILTER_NEAREST : D3DFILTER_MIPNEAREST;
        case kFilterMipLinear:
            return no_mipmaps() ? D3DFILTER_LINEAR : D3DFILTER_MIPLINEAR;
        case kFilterLinearMipNearest:
            return D3DFILTER_LINEARMIPNEAREST;
        case kFilterLinearMipLinear:
            return D3DFILTER_LINEARMIPLINEAR;
        default:
            return D3DFILTER_NEAREST;
    }
}

// The flag is set for the same two codes whose mip part d3d_filter drops, so the two must change
// together. It reads driver_min_filter and has to run again after that changes.
void work_out_level_choice() {
    const int32_t min = gfx_state.driver_min_filter;
    dx3d.engine_level_choice =
        (no_mipmaps() && (min == kFilterMipNearest || min == kFilterMipLinear)) ? 1 : 0;
}

bool stippled_alpha() {
    return (dxvid.features & kDxFeatureStippledAlpha) != 0;
}

// Translucency asked for with transparency, and drawable: stippled, or blended by alpha.
bool translucent(uint32_t applied) {
    return (applied & kStateTranslucency) && (applied & kStateTransparency) &&
           (stippled_alpha() || (applied & kStateAlphaTextures));
}

// Works from the applied bits, so a changed bit must be noted in gfx_state before this is called.
// Stippling is switched on only if the device draws translucency that way; otherwise the blend
// table does the work.
void work_out_translucency() {
    const bool on = translucent(gfx_state.applied_bits);
    dx3d.blend_state =
        on ? (dx3d.blend_state | kBlendTranslucent) : (dx3d.blend_state & ~kBlendTranslucent);
    dx3d_set_state(D3DRENDERSTATE_STIPPLEDALPHA, (on && stippled_alpha()) ? 1 : 0);
}

void end_scene() {
    // The 2D lock has to go before the scene ends, since Direct3D cannot render to a surface that
    // is still locked.
    dx2d_release_lock();
    if (!dxvid_ok(dxdisp.device->EndScene()))
        dxvid_error(1, "End scene failed attempting to render execute buffer");
}

// A scene is open while render_mode is kRender3D, and the transitions here keep the two in step.
// The previous mode is returned so that a caller can put it back.
int32_t set_render_mode(int32_t mode) {
    const int32_t previous = dx3d.render_mode;
    switch (mode) {
        case kRender2D:
            if (previous == kRender3D) end_scene();
            break;
        case kRender3D:
            // Scenes do not nest, so asking for 3D again leaves the open scene as it is.
            if (previous != kRender3D) {
                dx2d_release_lock();
                if (!dxvid_ok(dxdisp.device->BeginScene()))
                    dxvid_error(1, "Begin scene failed attempting to render execute buffer");
            }
            break;
        case kRenderIdle:
            // Leaving 3D for 2D has already ended the scene, so going idle from 2D has nothing to
            // close. Idle from idle merely logs a warning.
            if (previous == kRender3D)
                end_scene();
            else if (previous != kRender2D)
                debug_log("WARNING", "End of scene when already at end of scene");
            break;
        default:
            dxvid_error(0, "Illegal scene type requested");
    }
    dx3d.render_mode = mode;
    return previous;
}

// The depth a cached fog z stands for.
int32_t depth_of(uint32_t cached) {
    // Inverts z_of: z = f * (1 - n / d) gives d = n / (1 - z / f). With near 100 and factor 1.111,
    // a cached 0.556 gives 100 / 0.5, or 200. The result is truncated, so rounding can bring a
    // depth back one lower than it was set.
    const double z = double(bits_float(cached));
    const double span = dx3d.far_factor > 0.0 ? 1.0 / dx3d.far_factor : 1.0;
    return int32_t(dx3d.near_z / (1.0 - z * span));
}

// Sets one value and returns the one before it, or -1 for an unknown kind. Earlier values come
// from the cache rather than the device, so they are right only while state changes go through
// dx3d_set_state.
int32_t render_value(int32_t kind, int32_t value) {
    switch (kind) {
        case kRenderValueMode:
            return set_render_mode(value);
        case kRenderValueFogColour: {
            const uint32_t previous = dx3d.cache[D3DRENDERSTATE_FOGCOLOR];
            dx3d_set_state(D3DRENDERSTATE_FOGCOLOR, uint32_t(value));
            return int32_t(previous);
        }
        case kRenderValueFogStart:
        case kRenderValueFogEnd: {
            const uint32_t state = kind == kRenderValueFogStart ? D3DRENDERSTATE_FOGTABLESTART
                                                                : D3DRENDERSTATE_FOGTABLEEND;
            const int32_t previous = depth_of(dx3d.cache[state]);
            // The fog distance arrives in world units but is stored as a depth buffer value, which
            // is why the previous one has to go back through depth_of.
            dx3d_set_state(state, float_bits(z_of(double(uint32_t(value)))));
            return previous;
        }
        case kRenderValueFogDensity: {
            // Density runs from 0 to 255 for the engine and 0 to 1 for the device: 51 is stored as
            // 0.2 and read back as 51.
            const int32_t previous =
                int32_t(bits_float(dx3d.cache[D3DRENDERSTATE_FOGTABLEDENSITY]) * 255.0f);
            dx3d_set_state(D3DRENDERSTATE_FOGTABLEDENSITY, float_bits(float(value) / 255.0f));
            return previous;
        }
        case kRenderValueFogTable:
            return value;
        case kRenderValueFillMode: {
            const uint32_t previous = dx3d.cache[D3DRENDERSTATE_FILLMODE];
            dx3d_set_state(D3DRENDERSTATE_FILLMODE, uint32_t(value));
            return int32_t(previous);
        }
        default:
            return -1;
    }
}

// Expects a single bit in which, because the switch compares the whole word; a combination would
// be noted but reach no device state. An unchanged bit returns early without touching the device.
int32_t state_bit(uint32_t which, int32_t on) {
    const uint32_t applied = gfx_state.applied_bits;
    const int32_t previous = (applied & which) ? 1 : 0;
    on = on ? 1 : 0;
    if (previous == on) return previous;
    // The bit is noted before the switch because the blend and translucency helpers below read
    // gfx_state.applied_bits, not the arguments.
    gfx_note_state_bit(which, on);
    const uint32_t value = uint32_t(on);
    switch (which) {
        case kStateSubPixel:
            dx3d_set_state(D3DRENDERSTATE_SUBPIXEL, value);
            break;
        case kStateSubPixelX:
            dx3d_set_state(D3DRENDERSTATE_SUBPIXELX, value);
            break;
        case kStateDither:
            dx3d_set_state(D3DRENDERSTATE_DITHERENABLE, value);
            break;
        case kStatePerspective:
            dx3d_set_state(D3DRENDERSTATE_TEXTUREPERSPECTIVE, value);
            break;
        case kStateTransparency:
        case kStateAlphaTextures:
            // Transparency and alpha textures each affect both results: whether the texture's
            // keyed and alpha bits count, and whether translucency can be drawn. So both are
            // worked out again for either change.
            dx3d_blend_bits_from_texture();
            work_out_translucency();
            break;
        case kStateDepthTest:
            dx3d_set_state(D3DRENDERSTATE_ZENABLE, value);
            break;
        case kStateDepthAlways:
            // Turning the bit off brings back the device's own comparison from
            // dxvid.depth_compare.
            dx3d_set_state(D3DRENDERSTATE_ZFUNC, on ? D3DCMP_ALWAYS : dxvid.depth_compare);
            break;
        case kStateModulate:
            // No state is sent here; blend_for picks the matching texture blend at the next
            // textured draw.
            dx3d.blend_state =
                on ? (dx3d.blend_state | kBlendModulate) : (dx3d.blend_state & ~kBlendModulate);
            break;
        case kStateTranslucency:
            work_out_translucency();
            break;
        case kStateSpecular:
            dx3d_set_state(D3DRENDERSTATE_SPECULARENABLE, value);
            break;
        case kStateFog:
            // Table fog follows the fog bit: its mode is cleared when fog goes off, and set when
            // fog goes on if the device has a table mode.
            dx3d_set_state(D3DRENDERSTATE_FOGENABLE, value);
            if (!on)
                dx3d_set_state(D3DRENDERSTATE_FOGTABLEMODE, 0);
            else if (dxvid.fog_table_mode)
                dx3d_set_state(D3DRENDERSTATE_FOGTABLEMODE, dxvid.fog_table_mode);
            break;
        case kStateGouraud:
            dx3d_set_state(D3DRENDERSTATE_SHADEMODE, on ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
            break;
        default:
            break;
    }
    return previous;
}

// Makes the applied bits equal to mask by switching just those that differ. With 0110 applied and
// a mask of 0011, the difference is 0101: bit 0 is turned on and bit 2 off. The word from before
// the change is returned.
uint32_t state_bits(uint32_t mask) {
    const uint32_t previous = gfx_state.applied_bits;
    for (int i = 0; i < 32; ++i) {
        const uint32_t b = 1u << i;
        if ((gfx_state.applied_bits ^ mask) & b) state_bit(b, (mask & b) ? 1 : 0);
    }
    return previous;
}

void filter(int32_t mag, int32_t min) {
    dx3d_set_state(D3DRENDERSTATE_TEXTUREMAG, d3d_filter(mag));
    dx3d_set_state(D3DRENDERSTATE_TEXTUREMIN, d3d_filter(min));
    // The filters are noted before the level choice is worked out, since that reads the driver's
    // minifying filter from gfx_state.
    gfx_note_filters(mag, min);
    work_out_level_choice();
}

// A level from 0 to 3 forces that one factor pair on opaque and translucent drawing alike. Other
// values restore the normal choice, pair 0 for opaque and pair 1 for translucent.
void blend_override() {
    const int32_t level = gfx_state.blend_override;
    if (level >= 0 && level <= 3) {
        dx3d.active_pair[0] = dx3d.active_pair[1] = level;
    } else {
        dx3d.active_pair[0] = 0;
        dx3d.active_pair[1] = 1;
    }
}

// Translucency and modulation need both the driver's state and the vertex flags, while keyed and
// alpha come from the texture alone. For example, blend_state 0xB with vertex flags 0x1 gives 0xB
// & 0xD, which is 0x9: translucent with alpha, not modulated.
void blend_for(int32_t vertex_flags, bool texture_blend) {
    const uint32_t i = dx3d.blend_state & (uint32_t(vertex_flags) | kBlendKeyed | kBlendAlpha);
    const auto& entry = dx3d.table[i & 0xF];
    // Two lookups: the table row says opaque or translucent, active_pair turns that into a pair
    // number, and base_pairs holds the factors. This is how blend_override takes effect without
    // rebuilding the table.
    const uint32_t* pair = dx3d.base_pairs[dx3d.active_pair[entry.translucent ? 1 : 0]];
    dx3d_set_state(D3DRENDERSTATE_ALPHABLENDENABLE, entry.alpha_enable);
    dx3d_set_state(D3DRENDERSTATE_SRCBLEND, pair[0]);
    dx3d_set_state(D3DRENDERSTATE_DESTBLEND, pair[1]);
    if (texture_blend) dx3d_set_state(D3DRENDERSTATE_TEXTUREMAPBLEND, entry.texture_blend);
}

// Packs the colour as Direct3D expects, alpha in the top byte: alpha 255, red 16, green 32, blue
// 48 gives 0xFF102030.
uint32_t colour_word(const sColour& c) {
    return (uint32_t(c.alpha) << 24) | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) |
           uint32_t(c.blue);
}

// rhw and sz of a vertex; false when the depth lies behind the eye or on it.
bool depth_of_vertex(const sProjected_vertex& v, D3DTLVERTEX* out) {
    // Vertex depths are in the drawn element's units: its shift makes them world units.
    const int32_t shift = std::clamp(proj_state.element_shift, 0, 31);
    // Shifting as unsigned avoids signed overflow. A z of 100 with a shift of 3 becomes 800; a
    // result with the top bit set turns negative and is refused below.
    const int32_t d = int32_t(uint32_t(v.z) << shift);
    if (d < 1) return false;
    // The reciprocal is scaled so that it is 1 on the near plane. It is not clamped like sz,
    // because the device uses it for perspective-correct texturing.
    const double rhw = dx3d.near_z / double(d);
    double sz = dx3d.far_factor * (1.0 - rhw);
    // The depth buffer holds 0..1: nearer than the near plane, or past the far one, is clamped.
    if (!(sz > 0.0)) sz = 0.0;
    // Written with the negated test above it, the clamp also turns a NaN into 0, since a NaN fails
    // the comparison with zero.
    if (sz > 1.0) sz = 1.0;
    out->rhw = float(rhw);
    out->sz = float(sz);
    return true;
}

void position_and_colour(const sProjected_vertex& v, D3DTLVERTEX* out) {
    // Screen positions come in quarter pixels, so 642 becomes 160.5. They are read as unsigned: a
    // negative coordinate would become a huge one, so it must be clipped away beforehand.
    out->sx = float(uint32_t(v.x)) / 4.0f;
    out->sy = float(uint32_t(v.y)) / 4.0f;
    out->color = colour_word(v.colour);
    out->specular = colour_word(v.specular);
}

// Draws one polygon as a triangle fan around its first vertex, so the vertices must go round a
// convex outline in order. The first vertex's flags choose the blending for the whole polygon.
void poly3d(int32_t count, sProjected_vertex* vertices) {
    if (count <= 0 || !vertices) return;
    // The polygon is refused whole, because the loop below writes one buffer entry per vertex
    // without further checks.
    if (count > kMaxPolyVertices) {
        debug_log("WARNING", "Polygon of %d vertices refused", int(count));
        return;
    }
    const bool textured = gfx_state.driver_texture != nullptr;
    blend_for(vertices[0].flags, textured);
    for (int32_t i = 0; i < count; ++i) {
        const sProjected_vertex& v = vertices[i];
        D3DTLVERTEX& out = buffer[i];
        // One vertex at or behind the eye drops the entire polygon. The raw z is tested as well
        // because the shift can push out the sign bit: 0x80000001 shifted by one would pass as 2.
        if (v.z < 1 || !depth_of_vertex(v, &out)) return;
        position_and_colour(v, &out);
        if (textured) {
            // Texture coordinates are 16.16 fixed point, with 65536 spanning the texture once:
            // 32768 becomes 0.5.
            out.tu = float(uint32_t(v.u)) / 65536.0f;
            out.tv = float(uint32_t(v.v)) / 65536.0f;
        }
    }
    dxvid_ok(dxdisp.device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DVT_TLVERTEX, buffer,
                                          uint32_t(count), kDrawFlags));
}

// Points and lines carry their own depth, so a previous polygon's depth never shows through.
void point_vertex(const sProjected_vertex& v, D3DTLVERTEX* out) {
    position_and_colour(v, out);
    if (!depth_of_vertex(v, out)) {
        // Unlike a polygon, a point or line end without a usable depth is kept, and placed at the
        // very front of the depth range.
        out->rhw = 1.0f;
        out->sz = 0.0f;
    }
    // The buffer still holds the last polygon's texture coordinates, so they are cleared here.
    out->tu = out->tv = 0.0f;
}

void points3d(int32_t count, sProjected_vertex* vertices) {
    if (count <= 0 || !vertices) return;
    // The first point's flags set the blending for all batches. The texture blend state is left
    // alone, as points are not textured.
    blend_for(vertices[0].flags, false);
    for (int32_t first = 0; first < count; first += kBufferVertices) {
        // The points go out in buffer-sized batches: 70 points are drawn as 32, 32 and 6.
        const int32_t batch = count - first < kBufferVertices ? count - first : kBufferVertices;
        for (int32_t i = 0; i < batch; ++i) point_vertex(vertices[first + i], &buffer[i]);
        dxvid_ok(dxdisp.device->DrawPrimitive(D3DPT_POINTLIST, D3DVT_TLVERTEX, buffer,
                                              uint32_t(batch), kDrawFlags));
    }
}

void line3d(sProjected_vertex* a, sProjected_vertex* b) {
    if (!a || !b) return;
    // Both ends are drawn with the blending that the flags of a choose; those of b are not looked
    // at.
    blend_for(a->flags, false);
    point_vertex(*a, &buffer[0]);
    point_vertex(*b, &buffer[1]);
    dxvid_ok(dxdisp.device->DrawPrimitive(D3DPT_LINELIST, D3DVT_TLVERTEX, buffer, 2, kDrawFlags));
}

// The rectangle is ignored because vertices arrive already projected to the screen; the depth
// range alone matters here.
void view_volume(int32_t, int32_t, int32_t, int32_t, int32_t near_z, int32_t far_z) {
    set_volume(uint32_t(near_z), far_z);
}

// Without a colour, the screen is cleared to the current background. A new colour has to be put
// into the material first, as the viewport clear takes no colour of its own.
void clear(int32_t flags, const sColour* colour) {
    const uint32_t word = colour ? colour_word(*colour) : dxdisp.background;
    // The words can differ only if a colour was passed, so colour is not null inside this block.
    if (word != dxdisp.background) {
        D3DMATERIAL material;
        std::memset(&material, 0, sizeof material);
        material.dwSize = sizeof material;
        material.diffuse = {float(colour->red) / 255.0f, float(colour->green) / 255.0f,
                            float(colour->blue) / 255.0f, 1.0f};
        material.dwRampSize = 1;
        // The background is recorded only on success, so a failed change is tried again at the
        // next clear with that colour.
        if (dxvid_ok(dxdisp.material->SetMaterial(&material))) dxdisp.background = word;
    }
    D3DRECT rect{0, 0, gfx_state.width, gfx_state.height};
    dxvid_ok(dxdisp.viewport->Clear(1, &rect, uint32_t(flags)));
}

// Installed when the device lacks lines and points, so that callers can use the rdev entries
// without testing for null.
void lines_and_points_off(int32_t, sProjected_vertex*) {}
void line_off(sProjected_vertex*, sProjected_vertex*) {}

// A filter the device lacks, replaced as the device allows.
int32_t usable_mag(int32_t mag, uint32_t caps) {
    // Magnification has no smaller levels to choose from, so the mip codes are reduced to their
    // plain filters first. If the device lacks the result, the other plain filter is taken.
    if (mag == kFilterMipLinear || mag == kFilterLinearMipLinear) mag = kFilterLinear;
    if (mag == kFilterMipNearest || mag == kFilterLinearMipNearest) mag = kFilterNearest;
    if (!(caps & uint32_t(mag))) mag = mag == kFilterLinear ? kFilterNearest : kFilterLinear;
    return mag;
}

// Filter codes double as capability bits, so a supported request passes straight through.
// Otherwise hardware prefers linear filtering within a mip level, then nearest mip, then plain
// linear, while a software device settles on nearest mip.
int32_t usable_min(int32_t min, uint32_t caps) {
    if (caps & uint32_t(min)) return min;
    if ((gfx_state.device_caps & kDevCapHardware) && (caps & kFilterMipLinear))
        return kFilterMipLinear;
    if (caps & kFilterMipNearest) return kFilterMipNearest;
    if (!(gfx_state.device_caps & kDevCapHardware)) return kFilterMipNearest;
    if (caps & kFilterLinear) return kFilterLinear;
    return kFilterMipNearest;
}

}  // namespace

// The state number is checked first because it indexes the cache. A value already cached is not
// sent, and a new one is cached only on success, so a failed change can be retried. Setting states
// on the device directly would leave the cache stale and make later changes disappear.
HRESULT dx3d_set_state(uint32_t state, uint32_t value) {
    if (state < 1 || state >= uint32_t(kDxStateCount)) return DDERR_INVALIDPARAMS;
    if (dx3d.cache[state] == value) return D3D_OK;
    const HRESULT result = dxdisp.device->SetRenderState(D3DRENDERSTATETYPE(state), value);
    if (dxvid_ok(result)) dx3d.cache[state] = value;
    return result;
}

HRESULT dx3d_set_material_state(uint32_t handle) {
    // Handle 0 stands for no material, which is also what the setup records for a new device.
    if (dx3d.material_state == handle) return D3D_OK;
    const HRESULT result = dxdisp.device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle);
    if (dxvid_ok(result)) dx3d.material_state = handle;
    return result;
}

// Keyed and alpha bits come from the texture's driver record, which knows how its format was
// actually made (a keyed texture may be stored with alpha on a device that cannot key).
void dx3d_blend_bits_from_texture() {
    // Both bits are cleared first, so having no texture, or one without a driver record, leaves
    // plain drawing.
    dx3d.blend_state &= ~(kBlendKeyed | kBlendAlpha);
    if (const sSurface* texture = gfx_state.driver_texture) {
        if (const auto* record = static_cast<const sDx_surface*>(texture->driver_data)) {
            if (record->flags & kDxSurfKeyed) dx3d.blend_state |= kBlendKeyed;
            if (record->flags & kDxSurfAlpha) dx3d.blend_state |= kBlendAlpha;
        }
    }
    // Alpha needs both states on, keying just transparency. With alpha textures off and
    // transparency on, a texture flagged as both still counts as keyed.
    if (!(gfx_state.applied_bits & kStateAlphaTextures)) dx3d.blend_state &= ~kBlendAlpha;
    if (!(gfx_state.applied_bits & kStateTransparency))
        dx3d.blend_state &= ~(kBlendKeyed | kBlendAlpha);
}

void dx3d_render_state_setup() {
    gfx_note_state_bits(gfx_state.requested_bits & gfx_state.effective_mask);
    // With no texture noted, blend_state can start below without keyed or alpha bits.
    gfx_note_texture(nullptr, 0);
    // The volume must be set before the fog values further down, because z_of depends on it.
    set_volume(uint32_t(gfx_state.near_z), gfx_state.far_z);

    const uint32_t caps = gfx_state.filter_caps;
    // The granted filters are what the driver filter fields should hold when the level choice and
    // the texture filter states below read them.
    gfx_grant_filters(usable_mag(gfx_state.mag_filter, caps),
                      usable_min(gfx_state.min_filter, caps));
    work_out_level_choice();

    const uint32_t applied = gfx_state.applied_bits;
    dx3d.blend_state = 0;
    // Worked out by hand rather than through work_out_translucency, which would compare against a
    // cache not yet filled for this device.
    if (translucent(applied)) dx3d.blend_state |= kBlendTranslucent;
    if (applied & kStateModulate) dx3d.blend_state |= kBlendModulate;

    // Starts at zero and is sent in full, so a state not named below goes to the device as 0.
    uint32_t values[kDxStateCount] = {};
    values[D3DRENDERSTATE_TEXTUREADDRESS] = dxvid.clamp_address;
    values[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = bit(applied, kStatePerspective);
    values[D3DRENDERSTATE_ZENABLE] = bit(applied, kStateDepthTest);
    values[D3DRENDERSTATE_FILLMODE] = uint32_t(gfx_state.fill_mode ? gfx_state.fill_mode : 3);
    values[D3DRENDERSTATE_SHADEMODE] = (applied & kStateGouraud) ? D3DSHADE_GOURAUD : D3DSHADE_FLAT;
    values[D3DRENDERSTATE_MONOENABLE] = bit(gfx_state.flags, kDxModeRampModel);
    values[D3DRENDERSTATE_ROP2] = 13;
    values[D3DRENDERSTATE_PLANEMASK] = 0xFFFFFFFFu;
    values[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    values[D3DRENDERSTATE_TEXTUREMAG] = d3d_filter(gfx_state.driver_mag_filter);
    values[D3DRENDERSTATE_TEXTUREMIN] = d3d_filter(gfx_state.driver_min_filter);
    values[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    values[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    values[D3DRENDERSTATE_TEXTUREMAPBLEND] = dxvid.modulate_blend;
    values[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
    values[D3DRENDERSTATE_ZFUNC] =
        (applied & kStateDepthAlways) ? D3DCMP_ALWAYS : dxvid.depth_compare;
    values[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    values[D3DRENDERSTATE_DITHERENABLE] = bit(applied, kStateDither);
    values[D3DRENDERSTATE_FOGENABLE] = bit(applied, kStateFog);
    values[D3DRENDERSTATE_SPECULARENABLE] = bit(applied, kStateSpecular);
    values[D3DRENDERSTATE_SUBPIXEL] = bit(applied, kStateSubPixel);
    values[D3DRENDERSTATE_SUBPIXELX] = bit(applied, kStateSubPixelX);
    values[D3DRENDERSTATE_STIPPLEDALPHA] =
        ((dx3d.blend_state & kBlendTranslucent) && stippled_alpha()) ? 1 : 0;
    values[D3DRENDERSTATE_FOGCOLOR] = colour_word(light_state.fog_colour);
    // A device made again (a mode change) takes the engine's whole fog state: the engine's
    // fog bit is applied already, so nothing would send the table fog later.
    const bool fog_set = light_state.fog_kind != 0;
    values[D3DRENDERSTATE_FOGTABLEMODE] =
        (applied & kStateFog) && dxvid.fog_table_mode ? dxvid.fog_table_mode : 0;
    values[D3DRENDERSTATE_FOGTABLESTART] =
        float_bits(fog_set ? z_of(double(uint32_t(light_state.fog_start))) : 0.0f);
    // Without a fog kind, the table spans the whole depth range from 0 to 1 with no density.
    values[D3DRENDERSTATE_FOGTABLEEND] =
        float_bits(fog_set ? z_of(double(uint32_t(light_state.fog_end))) : 1.0f);
    values[D3DRENDERSTATE_FOGTABLEDENSITY] =
        float_bits(fog_set ? float(light_state.fog_minimum) / 255.0f : 0.0f);

    // Forced to idle so that the next call really begins a scene, whatever mode was left over from
    // an earlier device.
    dx3d.render_mode = kRenderIdle;
    set_render_mode(kRender3D);
    for (uint32_t state = 1; state < uint32_t(kDxStateCount); ++state) {
        // Goes to the device directly: dx3d_set_state would skip values that match a cache left by
        // an earlier device, though this one has not received them.
        dxvid_ok(dxdisp.device->SetRenderState(D3DRENDERSTATETYPE(state), values[state]));
        dx3d.cache[state] = values[state];
    }
    set_render_mode(kRenderIdle);
    dx3d.material_state = 0;  // a new device starts without a material

    rdev.render_value_prim = render_value;
    rdev.state_bit_prim = state_bit;
    rdev.state_bits_prim = state_bits;
    rdev.filter_prim = filter;
}

// Builds the blend pairs and table from the capability mask and device features, then installs the
// drawing entries. It must run before the first draw, since blend_for reads all of these.
void dx3d_entries_setup() {
    const uint32_t mask = gfx_state.capability_mask;
    auto set_pair = [](int i, uint32_t source, uint32_t target) {
        dx3d.base_pairs[i][0] = source;
        dx3d.base_pairs[i][1] = target;
    };
    set_pair(0, D3DBLEND_ONE, D3DBLEND_ZERO);
    // Pair 1 mixes source and target by the source's alpha. Without alpha textures it overwrites
    // like pair 0.
    if (mask & kStateAlphaTextures)
        set_pair(1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    else
        set_pair(1, D3DBLEND_ONE, D3DBLEND_ZERO);
    // Pairs 2 and 3 may copy pair 1, so it has to be filled in before them.
    set_pair(2, dx3d.base_pairs[1][0], dx3d.base_pairs[1][1]);
    // The additive pair adds the source, scaled by its alpha, to what is already drawn.
    if ((mask & kStateAlphaTextures) && (mask & kStateAdditive))
        set_pair(3, D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    else
        set_pair(3, dx3d.base_pairs[1][0], dx3d.base_pairs[1][1]);
    dx3d.active_pair[0] = 0;
    dx3d.active_pair[1] = 1;

    const bool tl_vertex = (dxvid.features & kDxFeatureTlVertex) != 0;
    // Covers the sixteen combinations of the four blend bits, so blend_for needs no further
    // decisions.
    for (uint32_t i = 0; i < 16; ++i) {
        auto& entry = dx3d.table[i];
        const bool translucent = (i & (kBlendTranslucent | kBlendAlpha)) != 0;
        // Without kDxFeatureTlVertex, a keyed entry also turns blending on, yet it is not marked
        // translucent and so uses the opaque pair. Row 4 then has alpha_enable 1 with pair 0 by
        // default.
        entry.alpha_enable = (translucent || (!tl_vertex && (i & kBlendKeyed))) ? 1 : 0;
        entry.translucent = translucent ? 1 : 0;
        // Translucent alpha is tested first and wins over modulation: row 0xB takes alpha_blend,
        // row 0xA the modulating alpha blend, and row 0 the plain decal blend.
        if ((i & kBlendTranslucent) && (i & kBlendAlpha))
            entry.texture_blend = dxvid.alpha_blend;
        else if (i & kBlendModulate)
            entry.texture_blend =
                (i & kBlendAlpha) ? dxvid.texture_alpha_modulate_blend : dxvid.modulate_blend;
        else
            entry.texture_blend =
                (i & kBlendAlpha) ? dxvid.texture_alpha_decal_blend : dxvid.decal_blend;
    }

    rdev.view_volume_prim = view_volume;
    rdev.clear_prim = clear;
    rdev.poly3d_prim = poly3d;
    rdev.blend_override_prim = blend_override;
    const bool lines = (gfx_state.device_caps & kDevCapLinesPoints) != 0;
    rdev.points3d_prim = lines ? points3d : lines_and_points_off;
    rdev.line3d_prim = lines ? line3d : line_off;
    view_volume(gfx_state.viewport_qp.x0, gfx_state.viewport_qp.y0, gfx_state.viewport_qp.x1,
                gfx_state.viewport_qp.y1, gfx_state.near_z, gfx_state.far_z);
}
