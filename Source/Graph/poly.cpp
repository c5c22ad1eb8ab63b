// Polygon routines: back faces, texture and level, vertices, the blend override and the handing
// of polygons and lines to the display driver.
#include "Source/Graph/poly.h"

#include <cstring>
#include <utility>

#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_render.h"
#include "Source/World/light.h"
#include "Source/Base/stop.h"

namespace {

// Turns polygons and lines into projected vertices and hands them to the display driver. A polygon
// is projected, tested for facing and, on the clipped path, cut by one pass per plane; emit then
// selects the texture, fills this shared array, sets the blend override and calls the driver.
// Since emit overwrites the array for each polygon, its contents matter just until that driver
// call returns. The drawing settings come from view_draw, and gfx_state remembers the texture and
// override last set, so that unchanged ones are not sent again.
sProjected_vertex vertices[kMaxPolyVertices];

// Adds v unless the polygon is full; a clipped convex polygon never gets that far.
void push(sClip_vertex* out, int32_t* n, const sClip_vertex& v) {
    if (*n < kMaxPolyVertices) out[(*n)++] = v;
}

// One clipping pass: edges with `flag` at either end go through the clipper, the start point of
// every other edge is kept.
int32_t clip_pass(const sClip_vertex* in, int32_t n, sClip_vertex* out, uint8_t flag,
                  edge_clipper_fn clipper) {
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Copies, because the clipper may replace s: the neighbouring edge must still see the
        // original corner.
        sClip_vertex s = in[i];
        // The modulo closes the polygon by joining the last corner to the first. With n = 0 the
        // loop does not run, so there is no division by zero.
        sClip_vertex e = in[(i + 1) % n];
        if (((s.point->clip_flags | e.point->clip_flags) & flag) == 0) {
            push(out, &m, s);
            continue;
        }
        sClip_vertex end;
        // A triangle A, B, C with only B outside becomes four corners: A-B keeps A and a new end,
        // B-C keeps its replaced start, and C-A is not flagged and keeps C.
        int32_t r = clipper(&s, &e, &end);
        if (r >= 1) push(out, &m, s);
        if (r == 2) push(out, &m, end);
    }
    return m;
}

void project_points(sGPolygon* gp) {
    // Has to run before clip flags, view positions or screen positions of the points are read.
    for (int32_t i = 0; i < gp->count && i < 4; ++i) view_project_if_stale(gp->points[i]);
}

uint8_t clip_flags_of(const sGPolygon* gp) {
    // A union of the corners' flags: a set bit says that at least one corner is outside, not that
    // all are.
    uint8_t flags = 0;
    for (int32_t i = 0; i < gp->count && i < 4; ++i) flags |= gp->points[i]->clip_flags;
    return flags;
}

// The normal in view space; the polygon faces the eye when the first point's view position
// (reduced to element units) against it is negative.
bool faces_viewer(const sGPolygon* gp, sVector* view_normal) {
    matrix_top_tmul_vector(&gp->normal, view_normal);
    const sVector& p = gp->points[0]->view;
    // The products are summed in 64 bits to avoid overflow. One point is enough, as every point of
    // a plane gives the same sign. A polygon seen exactly edge-on gives 0 and counts as facing
    // away.
    int64_t dot = int64_t(p.x >> 12) * view_normal->x + int64_t(p.y >> 12) * view_normal->y +
                  int64_t(p.z >> 12) * view_normal->z;
    return dot < 0;
}

void select_texture(const sGPolygon* gp) {
    if (gp->texture) {
        int32_t level = poly_texture_level(gp);
        // The level is compared as well as the surface, because the same texture at another
        // distance may need a different mip level.
        if (gfx_state.driver_texture != gp->texture || gfx_state.driver_texture_level != level) {
            rdev.use_texture_prim(gp->texture, level);
        }
    } else if (gfx_state.driver_texture) {
        rdev.use_texture_prim(nullptr, 0);
    }
}

int32_t clamp16(int64_t v) {
    return v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : int32_t(v);
}

// Texture coordinates from the normal (environment mapping) or from the screen position.
int32_t computed_coordinate(int32_t screen, int32_t centre, int32_t normal, bool env_map,
                            bool repeating) {
    // A normal component of 0 gives the middle, 0x8000; -4096 gives 0, and 4096 gives 0x10000,
    // which is clamped to 0xFFFF.
    if (env_map) return clamp16(8 * int64_t(normal) + 0x8000);
    if (centre == 0) centre = 1;
    // Left unclamped so that a repeating texture can run on past its edge: with a zero normal, a
    // screen position equal to the centre already gives 0x10000.
    if (repeating) return int32_t(int64_t(screen) * 0x8000 / centre + 4 * int64_t(normal) + 0x8000);
    // With a zero normal the screen from 0 to twice the centre maps to 0x4000 up to 0xC000, which
    // leaves room for the normal to shift the coordinate before the clamp acts.
    return clamp16(int64_t(screen) * 0x4000 / centre + 4 * int64_t(normal) + 0x4000);
}

void build_vertex(sProjected_vertex* out, const sClip_vertex& cv, const sGPolygon* gp,
                  const sVector& view_normal) {
    const sView_point* p = cv.point;
    uint32_t flags = view_draw.element_flags;
    out->x = p->screen_x;
    out->y = p->screen_y;
    out->z = p->depth;
    out->u = gp->texture ? cv.u : 0;
    out->v = gp->texture ? cv.v : 0;
    out->colour = gp->colour;
    out->specular = sColour{0, 0, 0, 0};
    out->flags = view_draw.blend_bit;
    sVector n = view_normal;
    bool env_map = (flags & kElemEnvMap) != 0;
    // Environment mapping uses the point's own normal, so the coordinates vary across the polygon;
    // otherwise all corners share the polygon's normal.
    if (env_map) matrix_top_tmul_vector(&p->normal, &n);
    bool repeating = gp->texture && (gp->texture->flags & kSurfRepeat);
    if (flags & kElemComputeU) {
        out->u = computed_coordinate(out->x, proj_state.cx, n.x, env_map, repeating);
    }
    if (flags & kElemComputeV) {
        out->v = computed_coordinate(out->y, proj_state.cy, n.y, env_map, repeating);
    }
    if (view_draw.vertex_light) {
        // Called last, when position, coordinates and colour are already in the vertex for the
        // routine to read or change.
        view_draw.vertex_light(const_cast<sView_point*>(p), &n, out);
    } else {
        out->specular = sColour{0, 0, 0, 255};
    }
}

// Texture, vertices, blend override, then the primitive.
void emit(const sGPolygon* gp, const sClip_vertex* corners, int32_t n, const sVector& view_normal) {
    // Clipping can leave fewer than three corners, which enclose no area.
    if (n < 3) return;
    select_texture(gp);
    // Set just while the vertices are built, which is when the lighting routine runs.
    view_draw.texture = gp->texture;
    for (int32_t i = 0; i < n; ++i) build_vertex(&vertices[i], corners[i], gp, view_normal);
    view_draw.texture = nullptr;
    poly_set_blend_override(gp->colour);
    rdev.poly3d_prim(n, vertices);
}

int32_t corners_of(sGPolygon* gp, sClip_vertex* corners) {
    int32_t n = gp->count < 4 ? gp->count : 4;
    for (int32_t i = 0; i < n; ++i) corners[i] = {gp->points[i], gp->pairs[i][0], gp->pairs[i][1]};
    return n;
}

// Clips by the passes for the given first-pass flag (0: screen edges only) and draws.
int32_t draw_clipped(sGPolygon* gp, uint8_t first_flag) {
    if (gp->count == 2) {
        return poly_draw_line(gp->points[0], gp->points[1], &gp->normal, gp->colour);
    }
    if (gp->count < 3) return 1;
    project_points(gp);
    sVector view_normal;
    if (!faces_viewer(gp, &view_normal)) return 0;
    // The clippers take new points from the scratch list, so it is reset before the first pass and
    // must not be reset again until emit has read the corners.
    poly_scratch_reset();
    bool textured = gp->texture != nullptr;
    // The passes read one array and write the other, swapping roles in between, as a pass can
    // produce more corners than it reads.
    sClip_vertex a[kMaxPolyVertices], b[kMaxPolyVertices];
    int32_t n = corners_of(gp, a);
    sClip_vertex* in = a;
    sClip_vertex* out = b;
    if (first_flag == kClipNear) {
        // The depth pass comes first so that the x and y passes also handle the points it creates.
        n = clip_pass(in, n, out, kClipNear, textured ? clip_tex_edge_near : clip_edge_near);
        std::swap(in, out);
    } else if (first_flag == kClipFar) {
        n = clip_pass(in, n, out, kClipFar, textured ? clip_tex_edge_far : clip_edge_far);
        std::swap(in, out);
    }
    n = clip_pass(in, n, out, kClipX, textured ? clip_tex_edge_x : clip_edge_x);
    std::swap(in, out);
    n = clip_pass(in, n, out, kClipY, textured ? clip_tex_edge_y : clip_edge_y);
    // There is no swap after the last pass, so the result is in out. A pass added after it would
    // need one.
    emit(gp, out, n, view_normal);
    return 1;
}

// For a polygon met on the unclipped path that turns out to need clipping.
int32_t draw_clipped_as_needed(sGPolygon* gp) {
    uint8_t flags = clip_flags_of(gp);
    // Near is tested first, so a polygon with both depth flags takes the near route.
    if (flags & kClipNear) return poly_draw_near_clipped(gp);
    if (flags & kClipFar) return poly_draw_far_clipped(gp);
    return poly_draw_screen_clipped(gp);
}

}  // namespace

int32_t poly_texture_level(const sGPolygon* gp) {
    const sSurface* texture = gp->texture;
    if (!texture || gp->count < 1) return 0;
    // Widened before the shift so that a large depth is not cut off.
    int64_t d = int64_t(gp->points[0]->depth) << gp->points[0]->shift;
    int64_t m = texture->mip_distance;
    int32_t level = 0;
    // With mip_distance 1000 and depth 3000 the limit goes 1000, 2000, 4000 and the level ends at
    // 2. mip_levels is the highest level returned.
    while (d > m && level < texture->mip_levels) {
        m *= 2;
        ++level;
    }
    return level;
}

void poly_set_blend_override(sColour colour) {
    // Red carries the override: 252 to 255 become 0 to 3, and a lower red gives -1.
    int32_t value = colour.red >= 252 ? colour.red - 252 : -1;
    if (value == gfx_state.blend_override) return;
    // Stored before the call, because the driver routine takes no argument.
    gfx_state.blend_override = value;
    rdev.blend_override_prim();
}

int32_t poly_draw_unclipped(sGPolygon* list) {
    for (sGPolygon* gp = list; gp; gp = gp->next) {
        view_draw.new_polygon = 1;
        if (gp->count == 2) {
            poly_draw_line(gp->points[0], gp->points[1], &gp->normal, gp->colour);
            continue;
        }
        if (gp->count < 3) continue;
        project_points(gp);
        if (uint8_t flags = clip_flags_of(gp)) {
            // The element's sphere said no clipping; rounding can still put a point outside.
            // Drawing the rest through the clipped routines keeps the shape whole.
            debug_log(nullptr, "Clipping an unclipped polygon: %x\n", unsigned(flags));
            for (sGPolygon* rest = gp; rest; rest = rest->next) {
                // Set again for each polygon here, since draw_clipped does not set it.
                view_draw.new_polygon = 1;
                draw_clipped_as_needed(rest);
            }
            return 0;
        }
        sVector view_normal;
        if (!faces_viewer(gp, &view_normal)) continue;
        // Four corners are enough because nothing is clipped on this path, so none can be added.
        sClip_vertex corners[4];
        int32_t n = corners_of(gp, corners);
        emit(gp, corners, n, view_normal);
    }
    return 1;
}

int32_t poly_draw_screen_clipped(sGPolygon* polygon) {
    return draw_clipped(polygon, 0);
}

int32_t poly_draw_far_clipped(sGPolygon* polygon) {
    return draw_clipped(polygon, kClipFar);
}

int32_t poly_draw_near_clipped(sGPolygon* polygon) {
    return draw_clipped(polygon, kClipNear);
}

int32_t poly_draw_line(sView_point* p, sView_point* q, const sVector* normal, sColour colour) {
    view_project_if_stale(p);
    view_project_if_stale(q);
    // clip_line works in place, so it gets copies; the originals may belong to other polygons too.
    sView_point a = *p, b = *q;
    int32_t r = clip_line(&a, &b);
    if (r == 0) return 0;
    // Lines are drawn untextured, so a texture left by an earlier polygon is taken out first.
    if (gfx_state.driver_texture) rdev.use_texture_prim(nullptr, 0);
    sProjected_vertex va{a.screen_x, a.screen_y, a.depth,      0,
                         0,          colour,     {0, 0, 0, 0}, view_draw.blend_bit};
    sProjected_vertex vb{b.screen_x, b.screen_y, b.depth,      0,
                         0,          colour,     {0, 0, 0, 0}, view_draw.blend_bit};
    sVector direction;
    matrix_top_tmul_vector(normal, &direction);
    if (view_draw.edge_light) {
        view_draw.edge_light(&a, &b, &direction, &va, &vb);
    } else {
        va.specular = vb.specular = sColour{0, 0, 0, 255};
    }
    if (r == 1)
        rdev.points3d_prim(1, &va);
    else
        rdev.line3d_prim(&va, &vb);
    return 1;
}

void poly_use_default_lighting() {
    // Copies the current routines; a later change in light_state has no effect here until this is
    // called again.
    view_draw.vertex_light = light_state.vertex_routine;
    view_draw.edge_light = light_state.edge_routine;
}
