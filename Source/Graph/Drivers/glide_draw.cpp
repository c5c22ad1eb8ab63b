// The board driver's texture selection and 3D drawing: projected vertices become the board's
// vertices (pixels, one-over-depth, texture coordinates over one-over-w) with the combine, blend
// and fog state each primitive needs, sent only when it changes.
#include <algorithm>

#include "Platform/Glide.h"
#include "Source/Base/stop.h"
#include "Source/Graph/Drivers/glide.h"
#include "Source/Graph/Drivers/glide_math.h"
#include "Source/Graph/Drivers/glide_state.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"

void glide_2d_entries();

namespace {

constexpr float kNearestOoz = 65535.0f;

void untextured() {
    glide_state.colour_index = 0;
    glide_state.transparency = 0;
    glide.texture = nullptr;
    glide.texture_record = nullptr;
    glide.texture_level = 0;
    glide_colour_set(0);
    gfx_note_texture(nullptr, 0);
}

// Vertex depths are in the drawn element's units: its shift makes them world units.
float ooz_of(int32_t z) {
    const int32_t shift = std::clamp(proj_state.element_shift, 0, 31);
    return glide_ooz(glide_state.depth, int32_t(uint32_t(z) << shift));
}

GrVertex board_vertex(const sProjected_vertex& v) {
    GrVertex g{};
    g.x = float(v.x) / 4.0f;
    g.y = float(v.y) / 4.0f;
    g.r = v.colour.red;
    g.g = v.colour.green;
    g.b = v.colour.blue;
    g.a = v.colour.alpha;
    g.oow = 1.0f;
    // Points and lines carry their own depth; one at or behind the eye counts as nearest.
    g.ooz = v.z > 0 ? ooz_of(v.z) : kNearestOoz;
    return g;
}

void poly3d(int32_t count, sProjected_vertex* vertices) {
    if (count > kMaxPolyVertices) stop("Polygon with more than %d points", int(kMaxPolyVertices));
    if (count < 3 || !vertices) return;
    const sProjected_vertex& first = vertices[0];
    glide_alpha_set((first.flags & kVertexAltBlend) | glide_state.transparency);
    // 2D drawing selects the vertex-colour set without forgetting the texture, so the set of
    // the current texture is brought back here.
    glide_colour_set(glide_state.colour_index);

    const sSurface* texture = glide.texture;
    int32_t width = 0, height = 0;
    if (texture) {
        width = std::max(texture->width >> glide.texture_level, 1);
        height = std::max(texture->height >> glide.texture_level, 1);
    }
    int32_t maxz = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (vertices[i].z <= 0) return;
        maxz = std::max(maxz, vertices[i].z);
    }
    const bool fog = !(first.flags & kVertexAltBlend) && (gfx_state.applied_bits & kStateFog);
    glide_fog_mode(fog ? GR_FOG_WITH_ITERATED_ALPHA : GR_FOG_DISABLE);

    GrVertex out[kMaxPolyVertices];
    const int32_t longer = std::max(width, height);
    for (int32_t i = 0; i < count; ++i) {
        const sProjected_vertex& v = vertices[i];
        GrVertex& g = out[i];
        g = GrVertex{};
        g.x = float(v.x) / 4.0f;
        g.y = float(v.y) / 4.0f;
        g.r = v.colour.red;
        g.g = v.colour.green;
        g.b = v.colour.blue;
        g.a = fog ? float(255 - v.specular.alpha) : float(v.colour.alpha);
        g.ooz = ooz_of(v.z);
        g.oow = 1.0f;
        if (texture) {
            float oow = float(maxz) / float(v.z);
            if (oow == 0.0f) oow = 65535.0f;
            g.oow = oow;
            g.tmuvtx[0].oow = oow;
            g.tmuvtx[0].sow = glide_texture_coord(v.u, width, longer) * oow;
            g.tmuvtx[0].tow = glide_texture_coord(v.v, height, longer) * oow;
            g.tmuvtx[1] = g.tmuvtx[0];
        }
    }
    grDrawPolygonVertexList(count, out);
}

void line3d(sProjected_vertex* a, sProjected_vertex* b) {
    if (!a || !b) return;
    glide_colour_set(0);
    glide_alpha_set(a->flags & kVertexAltBlend);
    glide_fog_mode(GR_FOG_DISABLE);
    const GrVertex ga = board_vertex(*a), gb = board_vertex(*b);
    grDrawLine(&ga, &gb);
}

void points3d(int32_t count, sProjected_vertex* vertices) {
    if (count <= 0 || !vertices) return;
    glide_colour_set(0);
    glide_alpha_set(0);
    glide_fog_mode(GR_FOG_DISABLE);
    for (int32_t i = count - 1; i >= 0; --i) {
        const GrVertex g = board_vertex(vertices[i]);
        grDrawPoint(&g);
    }
}

void filter(int32_t mag_filter, int32_t min_filter) {
    glide_filter(mag_filter, min_filter);
    gfx_note_filters(mag_filter, min_filter);
}

void view_volume(int32_t, int32_t, int32_t, int32_t, int32_t near_z, int32_t far_z) {
    glide_view_volume(near_z, far_z);
}

}  // namespace

int32_t glide_use_texture(sSurface* surface, int32_t) {
    if (!surface || !surface->driver_data || !(gfx_state.applied_bits & kStateTexture)) {
        untextured();
        return 1;
    }
    if (!(surface->flags & kSurfResident)) {
        // What cannot be placed in texture memory is drawn without a texture.
        if (!rdev.load_texture_prim(surface)) {
            untextured();
            return 1;
        }
        glide.texture = nullptr;
    }
    surface->last_used = gfx_state.frame_counter;
    if (surface != glide.texture) {
        glide.texture = surface;
        glide.texture_record = static_cast<sGlide_surface*>(surface->driver_data);
        const uint32_t applied = gfx_state.applied_bits;
        glide_state.colour_index = (applied & kStateModulate) ? 2 : 1;
        glide_state.transparency = ((applied & (kStateTransparency | kStateAlphaTextures)) &&
                                    (surface->flags & kSurfKindMask))
                                       ? 2
                                       : 0;
        guTexSource(glide.texture_record->texture_address);
        glide_colour_set(glide_state.colour_index);
    }
    gfx_note_texture(glide.texture, glide.texture_level);
    return 1;
}

void glide_send_setup_state() {
    sGlide_state& s = glide_state;
    s.colour_mask = 1;
    grColorMask(1, 0);
    grTexCombine(0, 1, 0, 1, 0, 0, 0);
    glide_colour_set(0);
    glide_alpha_set(0);
    s.fog_mode = GR_FOG_DISABLE;
    grFogMode(GR_FOG_DISABLE);
    s.fog_colour = 0xFFFFFFFFu;
    grFogColorValue(0xFFFFFFFFu);
    // The engine's values follow what the board now has, so its next filter request is told
    // to the board whatever it asked before.
    s.min_filter = s.mag_filter = GR_TEXTUREFILTER_BILINEAR;
    s.engine_mag_filter = s.engine_min_filter = kFilterLinear;
    gfx_note_filters(kFilterLinear, kFilterLinear);
    grTexFilterMode(0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
}

void glide_draw_entries() {
    rdev.render_value_prim = glide_render_value;
    rdev.state_bit_prim = glide_state_bit;
    rdev.state_bits_prim = glide_state_bits;
    rdev.filter_prim = filter;
    rdev.use_texture_prim = glide_use_texture;
    rdev.view_volume_prim = view_volume;
    rdev.poly3d_prim = poly3d;
    rdev.line3d_prim = line3d;
    rdev.points3d_prim = points3d;
    glide_2d_entries();
}
