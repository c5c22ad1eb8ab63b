// Ray tests against view elements. The products and sums are those of 32-bit integers: they
// are formed in 64 bits and cut back to 32 (a wrap, as the hardware gives) only where a value
// can pass the range, so results for in-range inputs are plain integer arithmetic.
#include "Source/World/collision.h"

#include "Source/Base/engine_list.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/view.h"

namespace {

using plane_fn = int32_t (*)(const sVector*, const sVector*, const sVector*, sVector*, int32_t*);

// Settings that the ray entry points write before calling collide_element, and that the element
// tests read. They stay as set after the call, so a direct call to collide_element runs with the
// plane test and mode of the last ray, or with front faces and nearest hit if there was none.
struct sCollide_state {
    plane_fn plane;
    bool first_hit;
};

sCollide_state collide{collide_plane_front, false};

// Keeps the low 32 bits by way of unsigned types, so 0x80000000 comes out as INT32_MIN.
int32_t wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

int32_t dot32(const sVector* a, const sVector* b) {
    return wrap32(int64_t(a->x) * b->x + int64_t(a->y) * b->y + int64_t(a->z) * b->z);
}

sVector sub32(const sVector& a, const sVector& b) {
    return {wrap32(int64_t(a.x) - b.x), wrap32(int64_t(a.y) - b.y), wrap32(int64_t(a.z) - b.z)};
}

sVector add32(const sVector& a, const sVector& b) {
    return {wrap32(int64_t(a.x) + b.x), wrap32(int64_t(a.y) + b.y), wrap32(int64_t(a.z) + b.z)};
}

// The shift of a negative value rounds down, not toward zero: -5 >> 1 is -3.
sVector shr(const sVector& a, int32_t s) {
    return {a.x >> s, a.y >> s, a.z >> s};
}

// Multiplies rather than shifts, so negative components are well defined; with s at most 31 the
// 64-bit product cannot overflow.
sVector shl(const sVector& a, int32_t s) {
    return {wrap32(int64_t(a.x) * (int64_t(1) << s)), wrap32(int64_t(a.y) * (int64_t(1) << s)),
            wrap32(int64_t(a.z) * (int64_t(1) << s))};
}

// Shifts outside 0..31 would be undefined; element shifts are small, hostile ones are clamped.
int32_t clamp_shift(int32_t s) {
    return s < 0 ? 0 : (s > 31 ? 31 : s);
}

// Solves for the distance t along d at which the ray meets the plane through the origin of p.
// Normal and direction are in 4096ths, and out is the meeting point in 4096ths. With n =
// (0,0,4096), d = (0,0,-4096), p = (0,0,100): f = 409600 + 1024, e = -4096, t = 100, out.z = 0.
// The caller must rule out e == 0.
int32_t plane_common(const sVector* n, const sVector* p, const sVector* d, sVector* out,
                     int32_t* side, int32_t e, int32_t sign) {
    // The bias of a quarter unit moves f away from zero before the truncating division, so 3072 /
    // 4096 gives 1 rather than 0. An f of exactly 0 stays 0, and callers take the resulting t of 0
    // as a miss.
    int64_t f = dot32(n, p);
    if (f > 0)
        f += 1024;
    else if (f < 0)
        f -= 1024;
    int32_t f32 = wrap32(f);
    // INT32_MIN / -1 is the one quotient that does not fit; it wraps like the hardware's.
    int32_t t = wrap32(-(int64_t(f32) / e));
    *out = {wrap32(int64_t(p->x) * 4096 + int64_t(t) * d->x),
            wrap32(int64_t(p->y) * 4096 + int64_t(t) * d->y),
            wrap32(int64_t(p->z) * 4096 + int64_t(t) * d->z)};
    *side = sign;
    return t;
}

void plane_miss(const sVector* p, sVector* out, int32_t* side) {
    *out = shl(*p, 12);
    *side = 0;
}

// Takes a vector into the shape's own frame, and rotate_back undoes it; a null matrix means the
// element is not rotated.
void rotate(const sVector& v, sVector* out, const sMatrix* m) {
    if (m)
        matrix_mul_vector(&v, out, m);
    else
        *out = v;
}

void rotate_back(const sVector& v, sVector* out, const sMatrix* m) {
    if (m)
        matrix_tmul_vector(&v, out, m);
    else
        *out = v;
}

// Drops the axis where the normal is largest and checks that q lies on the same side of each edge
// in the other two. Only the first four points are used, and they must form a convex outline. For
// normal (0,0,4096) and edge (0,0) to (10,0), q = (5,5) gives 50 and passes, while q = (5,-1)
// gives -10 and fails.
bool inside(const sGPolygon* polygon, const sVector* q, int32_t coarse) {
    int32_t count = polygon->count < 4 ? polygon->count : 4;
    if (count <= 0) return true;
    const sVector& n = polygon->normal;
    int32_t ax = n.x < 0 ? -n.x : n.x, ay = n.y < 0 ? -n.y : n.y, az = n.z < 0 ? -n.z : n.z;
    int axis;  // 0 x, 1 y, 2 z
    if (ax > ay)
        axis = az > ax ? 2 : 0;
    else
        axis = az > ay ? 2 : 1;
    int32_t dominant = axis == 0 ? n.x : (axis == 1 ? n.y : n.z);
    for (int32_t j = 0; j < count; ++j) {
        if (!polygon->points[j] || !polygon->points[(j + 1) % count]) return false;
        const sVector& a = polygon->points[j]->local;
        const sVector& b = polygon->points[(j + 1) % count]->local;
        // A coarse shift of 4 keeps large polygons within 32 bits: 60000 * 60000 would wrap, 3750
        // * 3750 does not.
        sVector e = shr(sub32(b, a), coarse);
        sVector w = shr(sub32(*q, a), coarse);
        int64_t v;
        if (axis == 0)
            v = int64_t(e.y) * w.z - int64_t(e.z) * w.y;
        else if (axis == 1)
            v = int64_t(e.z) * w.x - int64_t(e.x) * w.z;
        else
            v = int64_t(e.x) * w.y - int64_t(e.y) * w.x;
        int32_t c = wrap32(v);
        // A product of zero passes, so points exactly on an edge count as inside.
        if ((c < 0 && dominant > 0) || (c > 0 && dominant <= 0)) return false;
    }
    return true;
}

}  // namespace

// Accepts only rays running against the normal. A parallel ray gives e == 0 and is turned away
// here, before plane_common divides by it.
int32_t collide_plane_front(const sVector* n, const sVector* p, const sVector* d, sVector* out,
                            int32_t* side) {
    int32_t e = dot32(n, d) >> 12;
    if (e >= 0) {
        plane_miss(p, out, side);
        return 0;
    }
    return plane_common(n, p, d, out, side, e, 1);
}

// The mirror case: only rays running along the normal count, and side is -1, which makes the
// distance from collide_element negative.
int32_t collide_plane_back(const sVector* n, const sVector* p, const sVector* d, sVector* out,
                           int32_t* side) {
    int32_t e = dot32(n, d) >> 12;
    if (e <= 0) {
        plane_miss(p, out, side);
        return 0;
    }
    return plane_common(n, p, d, out, side, e, -1);
}

bool collide_point_in_polygon(const sGPolygon* polygon, const sVector* point) {
    return inside(polygon, point, 0);
}

bool collide_point_in_polygon_coarse(const sGPolygon* polygon, const sVector* point) {
    return inside(polygon, point, 4);
}

// Returns 1 for a hit, not a distance; the caller measures that from hit. The hit and normal are
// written only on success, but side may be set on a miss too.
int32_t collide_polygon_element(sView_element* element, const sVector* start,
                                const sVector* direction, sVector* hit, sVector* normal,
                                int32_t* side) {
    const sGPolygon* polygon = view_polygon_of(element);
    if (!polygon) return 0;
    int32_t s = clamp_shift(element->shift);
    int32_t radius = element->radius >> s;
    // The position is in world units, while centre and polygon points are in units shifted down by
    // s, so the shift comes between the two subtractions.
    sVector p = sub32(shr(sub32(*start, element->position), s), element->centre);
    sVector out;
    int32_t t = collide.plane(&polygon->normal, &p, direction, &out, side);
    if (t <= 0) return 0;
    if (int64_t(vector_length_fast(&out)) >= int64_t(radius) * 4096) return 0;
    sVector h = add32(element->centre, shr(out, 12));
    bool in = radius <= 30000 ? collide_point_in_polygon(polygon, &h)
                              : collide_point_in_polygon_coarse(polygon, &h);
    if (!in) return 0;
    *hit = add32(element->position, shl(h, s));
    if (normal) *normal = polygon->normal;
    return 1;
}

// Returns 1 in first-hit mode, otherwise the distance to the nearest hit, and 0 for none.
int32_t collide_shape_element(sView_element* element, const sVector* start,
                              const sVector* direction, sVector* hit, sVector* normal,
                              int32_t* side) {
    const sView_shape* shape = view_shape_of(element);
    if (!shape) return 0;
    int32_t s = clamp_shift(element->shift);
    sVector q = shr(sub32(*start, element->position), s);
    int32_t radius = element->radius >> s;
    sVector out;
    // A start outside the bounding radius is first tried against the plane through the element's
    // origin that faces the start; crossing it beyond the radius skips the polygon loop.
    if (vector_length_fast(&q) > radius) {
        sVector u = q;
        vector_normalise_fast(&u);
        int32_t t = vector_intersect_plane(&u, &q, direction, &out);
        if (t <= 0) return 0;
        if (int64_t(vector_length_fast(&out)) >= int64_t(radius) * 4096) return 0;
    }
    const sMatrix* m = element->matrix;
    sVector q2, d2;
    // Turning the ray once into the shape's frame saves turning every polygon; only hits and
    // normals are turned back.
    rotate(q, &q2, m);
    rotate(*direction, &d2, m);

    int32_t best = 0x7FFFFFFF;
    bool kept = false;
    sVector kept_normal{}, kept_hit{};
    int32_t kept_side = 0;
    for (const sGPolygon* polygon = shape->polygons; polygon; polygon = polygon->next) {
        sVector c;
        int32_t r = view_polygon_bounds(polygon, &c, nullptr);
        sVector p = sub32(q2, c);
        int32_t poly_side = 0;
        int32_t t = collide.plane(&polygon->normal, &p, &d2, &out, &poly_side);
        if (t <= 0) continue;
        if (int64_t(vector_length_fast(&out)) >= int64_t(r) * 4096) continue;
        sVector h = add32(c, shr(out, 12));
        if (!collide_point_in_polygon(polygon, &h)) continue;
        sVector world;
        rotate_back(h, &world, m);
        sVector at = add32(element->position, shl(world, s));
        // Stops at the first polygon hit in list order, which need not be the nearest.
        if (collide.first_hit) {
            *hit = at;
            *side = poly_side;
            if (normal) rotate_back(polygon->normal, normal, m);
            return 1;
        }
        sVector diff;
        int32_t d = vector_diff_length(start, &at, &diff);
        if (d < best) {
            best = d;
            kept = true;
            kept_normal = polygon->normal;
            kept_hit = at;
            kept_side = poly_side;
        }
    }
    if (!kept) return 0;
    if (normal) rotate_back(kept_normal, normal, m);
    *hit = kept_hit;
    *side = kept_side;
    return best;
}

// Returns the distance times the side, so negative for back faces, and 0 for a miss. The maximum
// itself is out of range. A shape hit beyond it may already have filled hit and normal, so go by
// the return value.
int32_t collide_element(sView_element* element, const sVector* start, const sVector* direction,
                        int32_t maximum, sVector* hit, sVector* normal) {
    if (!element || (element->flags & 0x2)) return 0;
    if (element->kind == E_GROUP) {
        const sView_shape* shape = view_shape_of(element);
        if (!shape) return 0;
        int32_t best = maximum;
        sVector kept_hit{}, kept_normal{};
        int32_t kept_side = 0;
        sList_node* children = shape->children;
        // The list is circular: the walk starts after the header and ends on coming back to it.
        for (sList_node* node = children ? children->next : nullptr; node && node != children;
             node = node->next) {
            auto* child = static_cast<sView_element*>(node->data);
            if (!child || child->kind != E_POLYGON) continue;
            sVector at, n;
            int32_t side = 0;
            if (!collide_polygon_element(child, start, direction, &at, &n, &side)) continue;
            sVector diff;
            int32_t d = vector_diff_length(start, &at, &diff);
            if (d >= best) continue;
            if (collide.first_hit) {
                *hit = at;
                if (normal) *normal = n;
                return side * d;
            }
            best = d;
            kept_hit = at;
            kept_normal = n;
            kept_side = side;
        }
        if (!collide.first_hit && best < maximum) {
            *hit = kept_hit;
            if (normal) *normal = kept_normal;
            return kept_side * best;
        }
        return 0;
    }
    if (element->kind == E_SHAPE) {
        int32_t side = 0;
        int32_t c = collide_shape_element(element, start, direction, hit, normal, &side);
        if (c == 0) return 0;
        // In first-hit mode the 1 is only a flag, so the real distance is measured here before the
        // range check.
        if (collide.first_hit && c == 1) {
            sVector diff;
            c = vector_diff_length(start, hit, &diff);
        }
        if (c < maximum) return side * c;
        return 0;
    }
    return 0;
}

int32_t collide_shape_ray(sView_element* element, const sVector* start, const sVector* direction,
                          int32_t maximum, sVector* hit, sVector* normal, int32_t first_hit) {
    collide.plane = collide_plane_front;
    collide.first_hit = first_hit != 0;
    return collide_element(element, start, direction, maximum, hit, normal);
}

int32_t collide_shape_ray_back(sView_element* element, const sVector* start,
                               const sVector* direction, int32_t maximum, sVector* hit,
                               sVector* normal, int32_t first_hit) {
    collide.plane = collide_plane_back;
    collide.first_hit = first_hit != 0;
    return collide_element(element, start, direction, maximum, hit, normal);
}
