// Edge clippers of the polygon pipeline and the line clipper, with the scratch points they make.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Source/Graph/fixmath.h"
#include "Source/Graph/fixmath_ops.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/poly.h"
#include "Source/Graph/project.h"

namespace {

// A polygon of four points clipped by five planes makes at most a few dozen points.
constexpr int32_t kScratchPoints = 64;
sView_point scratch[kScratchPoints];
int32_t scratch_used = 0;

enum eAxis { kAxisX, kAxisY };

// -1 before the low edge of the viewport, 1 past the high edge, 0 within.
int32_t side_of(const sView_point* p, eAxis axis) {
    const sProj_state& s = proj_state;
    int32_t c = axis == kAxisX ? p->screen_x : p->screen_y;
    int32_t low = axis == kAxisX ? s.x0 : s.y0;
    int32_t high = axis == kAxisX ? s.x1 : s.y1;
    return c < low ? -1 : c > high ? 1 : 0;
}

int32_t edge_of(int32_t side, eAxis axis) {
    const sProj_state& s = proj_state;
    if (axis == kAxisX) return side < 0 ? s.x0 : s.x1;
    return side < 0 ? s.y0 : s.y1;
}

const sVector& plane_of(int32_t side, eAxis axis) {
    const sProj_state& s = proj_state;
    if (axis == kAxisX) return side < 0 ? s.left_plane : s.right_plane;
    return side < 0 ? s.top_plane : s.bottom_plane;
}

int32_t lerp12(int64_t a, int64_t b, int64_t t) {
    return int32_t((((b - a) * t) >> 12) + a);
}

// Bytes 0..2 interpolated by t (4096ths); byte 3 from `keep`.
uint32_t lerp_colour(uint32_t a, uint32_t b, int64_t t, uint32_t keep) {
    uint32_t out = keep & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        int64_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= (uint32_t(lerp12(ca, cb, t)) & 0xFFu) << shift;
    }
    return out;
}

bool lost_by_reduction(const sVector& v) {
    auto lost = [](int64_t c) { return c != 0 && (c >> 12) == 0; };
    return lost(v.x) || lost(v.y) || lost(v.z);
}

// A crossing point lies on an edge of `axis`, so only the other axis can still flag it.
void flag_other_axis(sView_point* p, eAxis axis) {
    uint8_t flags = proj_side_flags(p->screen_x, p->screen_y);
    p->clip_flags = axis == kAxisX ? (flags & kClipY) : (flags & kClipX);
}

// Puts a crossing point on `edge` of `axis`: the other coordinate by division, depth not in
// front of the near clip. Its flag waits until the other coordinate is settled.
void place_on_edge(sView_point* p, eAxis axis, int32_t edge) {
    int64_t vz = p->view.z;
    if (axis == kAxisX) {
        p->screen_x = edge;
        p->screen_y = proj_screen_y(p->view.y, vz);
    } else {
        p->screen_y = edge;
        p->screen_x = proj_screen_x(p->view.x, vz);
    }
    int64_t z = vz < proj_state.near_clip_z ? proj_state.near_clip_z : vz;
    p->depth = int32_t(z >> 12);
    p->stamp = gfx_state.frame_counter;
}

// Orders the two ends of an edge by their view position alone.
bool view_before(const sView_point* p, const sView_point* q) {
    if (p->view.x != q->view.x) return p->view.x < q->view.x;
    if (p->view.y != q->view.y) return p->view.y < q->view.y;
    return p->view.z < q->view.z;
}

// The point where the edge a - b crosses the side plane of `outside`'s side, found in view
// space. Neighbouring polygons walk a shared edge in opposite directions; the reduced
// arithmetic is done from the same end for both, so they meet at one crossing and no row of
// background shows between them.
bool tex_crossing(const sClip_vertex& first, const sClip_vertex& second,
                  const sClip_vertex& outside, eAxis axis, sClip_vertex* result) {
    const bool reversed = view_before(second.point, first.point);
    const sClip_vertex& a = reversed ? second : first;
    const sClip_vertex& b = reversed ? first : second;
    sView_point* np = poly_scratch_point();
    if (!np) return false;
    int32_t side = side_of(outside.point, axis);
    const sVector& av = a.point->view;
    const sVector& bv = b.point->view;
    sVector edge_vector{fx_narrow(int64_t(bv.x) - av.x), fx_narrow(int64_t(bv.y) - av.y),
                        fx_narrow(int64_t(bv.z) - av.z)};
    sVector p{av.x >> 12, av.y >> 12, av.z >> 12};
    sVector d{edge_vector.x >> 12, edge_vector.y >> 12, edge_vector.z >> 12};
    sVector crossing;
    int32_t t = vector_clip_segment_plane(&plane_of(side, axis), &p, &d, &crossing);
    *np = *outside.point;
    sClip_vertex out{np, 0, 0};
    if (t == 0) {
        const sClip_vertex& from = lost_by_reduction(av) || lost_by_reduction(edge_vector) ? b : a;
        np->view = from.point->view;
        np->colour = from.point->colour;
        out.u = from.u;
        out.v = from.v;
    } else {
        np->view = crossing;
        np->colour = lerp_colour(a.point->colour, b.point->colour, t, outside.point->colour);
        out.u = lerp12(a.u, b.u, t);
        out.v = lerp12(a.v, b.v, t);
    }
    place_on_edge(np, axis, edge_of(side, axis));
    // Projected again by division, the crossing can land a little past the ends of its edge
    // on the other axis; it belongs between them.
    int32_t& other = axis == kAxisX ? np->screen_y : np->screen_x;
    int32_t oa = axis == kAxisX ? a.point->screen_y : a.point->screen_x;
    int32_t ob = axis == kAxisX ? b.point->screen_y : b.point->screen_x;
    if (other < std::min(oa, ob)) other = std::min(oa, ob);
    if (other > std::max(oa, ob)) other = std::max(oa, ob);
    flag_other_axis(np, axis);
    *result = out;
    return true;
}

// The point where a -> b meets the viewport edge of `outside`'s side, interpolated on screen.
bool screen_crossing(const sClip_vertex& a, const sClip_vertex& b, const sClip_vertex& outside,
                     eAxis axis, sClip_vertex* result) {
    sView_point* np = poly_scratch_point();
    if (!np) return false;
    const sView_point* pa = a.point;
    const sView_point* pb = b.point;
    int32_t edge = edge_of(side_of(outside.point, axis), axis);
    double ca = axis == kAxisX ? pa->screen_x : pa->screen_y;
    double cb = axis == kAxisX ? pb->screen_x : pb->screen_y;
    double f = cb != ca ? (edge - ca) / (cb - ca) : 0.0;
    auto mix = [f](double x, double y) { return int32_t(std::lround(x + (y - x) * f)); };
    *np = *outside.point;
    if (axis == kAxisX) {
        np->screen_x = edge;
        np->screen_y = mix(pa->screen_y, pb->screen_y);
    } else {
        np->screen_y = edge;
        np->screen_x = mix(pa->screen_x, pb->screen_x);
    }
    np->depth = mix(pa->depth, pb->depth);
    // The view position follows, so point lights still find the vertex.
    np->view = {mix(pa->view.x, pb->view.x), mix(pa->view.y, pb->view.y),
                mix(pa->view.z, pb->view.z)};
    flag_other_axis(np, axis);
    np->stamp = gfx_state.frame_counter;
    *result = sClip_vertex{np, outside.u, outside.v};
    return true;
}

// The same with integer arithmetic and the colour word's three colour bytes interpolated.
bool gouraud_crossing(const sClip_vertex& a, const sClip_vertex& b, const sClip_vertex& outside,
                      eAxis axis, sClip_vertex* result) {
    sView_point* np = poly_scratch_point();
    if (!np) return false;
    const sView_point* pa = a.point;
    const sView_point* pb = b.point;
    int32_t edge = edge_of(side_of(outside.point, axis), axis);
    int64_t ca = axis == kAxisX ? pa->screen_x : pa->screen_y;
    int64_t cb = axis == kAxisX ? pb->screen_x : pb->screen_y;
    int64_t num = edge - ca, den = cb - ca;
    auto mix = [&](int64_t x, int64_t y) {
        return den ? int32_t(x + (y - x) * num / den) : int32_t(x);
    };
    *np = *outside.point;
    if (axis == kAxisX) {
        np->screen_x = edge;
        np->screen_y = mix(pa->screen_y, pb->screen_y);
    } else {
        np->screen_y = edge;
        np->screen_x = mix(pa->screen_x, pb->screen_x);
    }
    np->depth = mix(pa->depth, pb->depth);
    uint32_t colour = outside.point->colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        colour |=
            (uint32_t(mix((pa->colour >> shift) & 0xFF, (pb->colour >> shift) & 0xFF)) & 0xFFu)
            << shift;
    }
    np->colour = colour;
    flag_other_axis(np, axis);
    np->stamp = gfx_state.frame_counter;
    *result = sClip_vertex{np, outside.u, outside.v};
    return true;
}

using crossing_fn = bool (*)(const sClip_vertex& a, const sClip_vertex& b,
                             const sClip_vertex& outside, eAxis axis, sClip_vertex* result);

// An edge against both sides of one axis: s beyond an edge is replaced by the crossing; e beyond
// an edge makes a new end point.
int32_t clip_side_edge(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end, eAxis axis,
                       crossing_fn crossing) {
    int32_t side_s = side_of(s->point, axis);
    int32_t side_e = side_of(e->point, axis);
    if (side_s != 0 && side_s == side_e) return 0;
    const sClip_vertex start = *s;
    if (side_s != 0 && !crossing(start, *e, start, axis, s)) return 0;
    if (side_e != 0) return crossing(start, *e, *e, axis, end) ? 2 : 1;
    return 1;
}

// ---- Near and far planes, by bisection -----------------------------------------------------

struct sBisect {
    int64_t x, y, z, u, v;
};

// Moves the outside end onto z == limit; `inside_above` says which side of the limit is in.
sBisect bisect(sBisect out, sBisect in, int64_t limit, bool inside_above) {
    // The midpoints are halved toward zero; the bound keeps a stuck pair from looping.
    for (int step = 0; step < 64 && out.z != limit; ++step) {
        if (in.z == limit) {
            out = in;
            break;
        }
        sBisect m{(out.x + in.x) / 2, (out.y + in.y) / 2, (out.z + in.z) / 2, (out.u + in.u) / 2,
                  (out.v + in.v) / 2};
        bool in_side = inside_above ? m.z > limit : m.z < limit;
        if (in_side)
            in = m;
        else
            out = m;
    }
    return out;
}

void project_crossing(sView_point* p) {
    p->screen_x = proj_screen_x(p->view.x, p->view.z);
    p->screen_y = proj_screen_y(p->view.y, p->view.z);
    p->depth = p->view.z >> 12;
    p->clip_flags = proj_side_flags(p->screen_x, p->screen_y);
    p->stamp = gfx_state.frame_counter;
}

// The crossing of outside -> inside with the near plane, written into `np`, which holds a copy
// of the outside point (colour word, normal and shift stay its own).
void near_crossing(sView_point* np, const sClip_vertex& outside, const sClip_vertex& inside,
                   int32_t* u, int32_t* v) {
    const sVector& o = outside.point->view;
    const sVector& i = inside.point->view;
    int64_t limit = proj_state.near_clip_z;
    sBisect r = bisect({o.x, o.y, o.z, outside.u, outside.v}, {i.x, i.y, i.z, inside.u, inside.v},
                       limit, true);
    np->view = {int32_t(r.x), int32_t(r.y), int32_t(limit)};
    project_crossing(np);
    *u = int32_t(r.u);
    *v = int32_t(r.v);
}

// The same against the far clip value, on coordinates reduced by 8 bits.
void far_crossing(sView_point* np, const sClip_vertex& outside, const sClip_vertex& inside,
                  int32_t* u, int32_t* v) {
    const sVector& o = outside.point->view;
    const sVector& i = inside.point->view;
    int64_t limit = proj_state.far_clip;
    sBisect r = bisect({o.x >> 8, o.y >> 8, o.z >> 8, outside.u, outside.v},
                       {i.x >> 8, i.y >> 8, i.z >> 8, inside.u, inside.v}, limit, false);
    np->view = {fx_narrow(r.x * 256), fx_narrow(r.y * 256), fx_narrow(limit * 256)};
    project_crossing(np);
    *u = int32_t(r.u);
    *v = int32_t(r.v);
}

using plane_crossing_fn = void (*)(sView_point* np, const sClip_vertex& outside,
                                   const sClip_vertex& inside, int32_t* u, int32_t* v);

bool plane_point(const sClip_vertex& outside, const sClip_vertex& inside, bool textured,
                 plane_crossing_fn crossing, sClip_vertex* result) {
    sView_point* np = poly_scratch_point();
    if (!np) return false;
    *np = *outside.point;
    int32_t u, v;
    crossing(np, outside, inside, &u, &v);
    *result = textured ? sClip_vertex{np, u, v} : sClip_vertex{np, outside.u, outside.v};
    return true;
}

int32_t clip_plane_edge(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end, uint8_t flag,
                        bool textured, plane_crossing_fn crossing) {
    bool s_out = (s->point->clip_flags & flag) != 0;
    bool e_out = (e->point->clip_flags & flag) != 0;
    if (s_out && e_out) return 0;
    const sClip_vertex start = *s;
    if (s_out && !plane_point(start, *e, textured, crossing, s)) return 0;
    if (e_out) return plane_point(*e, start, textured, crossing, end) ? 2 : 1;
    return 1;
}

// ---- Lines ---------------------------------------------------------------------------------

// b - (b - a) x distance / length, rounded half away from zero.
int32_t line_mix(int64_t b, int64_t a, int64_t distance, int64_t length) {
    if (length == 0) return int32_t(b);
    int64_t q = (b - a) * 2 * distance / length;
    q += q > 0 ? 1 : q < 0 ? -1 : 0;
    return int32_t(b - q / 2);
}

bool in_viewport(const sView_point* p) {
    return proj_side_flags(p->screen_x, p->screen_y) == 0;
}

// 0 gone, 1 a single point left in a, 2 both ends kept.
int32_t line_axis(sView_point* a, sView_point* b, eAxis axis) {
    auto coord = [axis](sView_point* p) -> int32_t& {
        return axis == kAxisX ? p->screen_x : p->screen_y;
    };
    auto other = [axis](sView_point* p) -> int32_t& {
        return axis == kAxisX ? p->screen_y : p->screen_x;
    };
    int32_t side_a = side_of(a, axis), side_b = side_of(b, axis);
    if (side_a != 0 && side_a == side_b) return 0;
    sView_point* ends[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        sView_point* o = ends[i];
        sView_point* in = ends[1 - i];
        int32_t side = side_of(o, axis);
        if (side == 0) continue;
        int32_t limit = edge_of(side, axis);
        if (coord(in) == limit) {
            if (in != a) *a = *in;
            return in_viewport(a) ? 1 : 0;
        }
        int64_t distance = std::llabs(int64_t(coord(in)) - limit);
        int64_t length = std::llabs(int64_t(coord(in)) - coord(o));
        other(o) = line_mix(other(in), other(o), distance, length);
        o->depth = line_mix(in->depth, o->depth, distance, length);
        coord(o) = limit;
    }
    a->clip_flags = proj_side_flags(a->screen_x, a->screen_y);
    b->clip_flags = proj_side_flags(b->screen_x, b->screen_y);
    return 2;
}

// Replaces the end flagged `flag` by the crossing with its plane.
void line_plane(sView_point* a, sView_point* b, uint8_t flag, plane_crossing_fn crossing) {
    sView_point* o = (a->clip_flags & flag) ? a : b;
    sView_point* in = o == a ? b : a;
    sView_point copy = *o;
    int32_t u, v;
    crossing(&copy, sClip_vertex{o, 0, 0}, sClip_vertex{in, 0, 0}, &u, &v);
    *o = copy;
}

}  // namespace

void poly_scratch_reset() {
    scratch_used = 0;
}

sView_point* poly_scratch_point() {
    if (scratch_used >= kScratchPoints) return nullptr;
    return &scratch[scratch_used++];
}

int32_t clip_tex_edge_x(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end) {
    return clip_side_edge(s, e, end, kAxisX, tex_crossing);
}

int32_t clip_tex_edge_y(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end) {
    return clip_side_edge(s, e, end, kAxisY, tex_crossing);
}

int32_t clip_edge_x(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end) {
    return clip_side_edge(s, e, end, kAxisX, screen_crossing);
}

int32_t clip_edge_y(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end) {
    return clip_side_edge(s, e, end, kAxisY, screen_crossing);
}

int32_t clip_gouraud_edge_x(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end) {
    return clip_side_edge(s, e, end, kAxisX, gouraud_crossing);
}

int32_t clip_gouraud_edge_y(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end) {
    return clip_side_edge(s, e, end, kAxisY, gouraud_crossing);
}

int32_t clip_tex_edge_near(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end) {
    return clip_plane_edge(s, e, end, kClipNear, true, near_crossing);
}

int32_t clip_edge_near(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end) {
    return clip_plane_edge(s, e, end, kClipNear, false, near_crossing);
}

int32_t clip_tex_edge_far(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end) {
    return clip_plane_edge(s, e, end, kClipFar, true, far_crossing);
}

int32_t clip_edge_far(sClip_vertex* s, sClip_vertex* e, sClip_vertex* end) {
    return clip_plane_edge(s, e, end, kClipFar, false, far_crossing);
}

int32_t clip_line(sView_point* a, sView_point* b) {
    if ((a->clip_flags | b->clip_flags) & kClipFar) {
        if (a->clip_flags & b->clip_flags & kClipFar) return 0;
        line_plane(a, b, kClipFar, far_crossing);
    }
    if ((a->clip_flags | b->clip_flags) & kClipNear) {
        if (a->clip_flags & b->clip_flags & kClipNear) return 0;
        line_plane(a, b, kClipNear, near_crossing);
    }
    if ((a->clip_flags | b->clip_flags) & kClipX) {
        int32_t r = line_axis(a, b, kAxisX);
        if (r != 2) return r;
    }
    if ((a->clip_flags | b->clip_flags) & kClipY) {
        int32_t r = line_axis(a, b, kAxisY);
        if (r != 2) return r;
    }
    return 2;
}
