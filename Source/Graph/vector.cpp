// Vector helpers: fast lengths, normalisation, normals and plane crossings.
#include <cmath>

#include "Source/Graph/fixmath.h"
#include "Source/Graph/fixmath_ops.h"
#include "Source/Graph/view_length.h"

namespace {

// Negated in unsigned arithmetic: only the angle's low 16 bits count, and INT_MIN is allowed.
int32_t rotation_sin(int32_t angle) {
    return -trig_sin(int32_t(0u - uint32_t(angle)));
}

int64_t dot(const sVector* a, const sVector* b) {
    return int64_t(a->x) * b->x + int64_t(a->y) * b->y + int64_t(a->z) * b->z;
}

// n . p moved 1024 away from zero.
int64_t plane_distance(const sVector* n, const sVector* p) {
    int64_t f = dot(n, p);
    // With n of length 4096 the 1024 is a quarter of a unit, so an unclamped crossing worked out
    // from it lies slightly past the plane as seen from p. A product of 0 counts as positive.
    return f >= 0 ? f + 1024 : f - 1024;
}

// The result is scaled by 4096, and t = 4096 stands for the whole of d. With p.x = 10, d.x = 8 and
// t = 2048, out->x is 40960 + 16384 = 57344, or 14 * 4096.
void point_along(const sVector* p, const sVector* d, int64_t t, sVector* out) {
    *out = sVector{fx_narrow(int64_t(p->x) * 4096 + t * d->x),
                   fx_narrow(int64_t(p->y) * 4096 + t * d->y),
                   fx_narrow(int64_t(p->z) * 4096 + t * d->z)};
}

}  // namespace

int32_t vector_rotate_2d(const int32_t* in, int32_t* out, int32_t angle) {
    int64_t c = trig_cos(angle), s = rotation_sin(angle);
    int64_t x = in[0], y = in[1];
    int32_t rx = fx_round_shift(x * c - y * s);
    int32_t ry = fx_round_shift(x * s + y * c);
    out[0] = rx;
    out[1] = ry;
    return ry;
}

int32_t vector_to_angles(const sVector* v, sAspect* out) {
    int32_t heading = trig_atan2(fx_narrow(-int64_t(v->x)), v->z);
    int32_t pitch = trig_atan2(v->y, v->z);
    // Pitch beyond a quarter turn is folded back, so it stays within -0x4000..0x4000. For y = 1, z
    // = -1 trig_atan2 gives 0x6000, and 0x8000 - 0x6000 leaves 0x2000.
    if (pitch > 0x4000)
        pitch = 0x8000 - pitch;
    else if (pitch < -0x4000)
        pitch = -pitch - 0x8000;
    *out = sAspect{pitch, heading, 0};
    return pitch;
}

// Saturates: a length past INT32_MAX would wrap negative and pass every "closer than" test.
int32_t vector_length_fast(const sVector* v) {
    int64_t length = view_fast_length(v->x, v->y, v->z);
    return length > INT32_MAX ? INT32_MAX : int32_t(length);
}

int32_t vector_diff_length(const sVector* a, const sVector* b, sVector* out) {
    *out = sVector{fx_narrow(int64_t(b->x) - a->x), fx_narrow(int64_t(b->y) - a->y),
                   fx_narrow(int64_t(b->z) - a->z)};
    return vector_length_fast(out);
}

void vector_normalise_fast(sVector* v) {
    int64_t d = view_fast_length(v->x, v->y, v->z);
    if (d <= 0) return;
    // Long vectors are divided by d / 4096. For short ones that divisor would be too coarse, and 0
    // below 4096, so they multiply first; at the border of 0x40000 it is 64.
    if (d > 0x40000) {
        int64_t divisor = d >> 12;
        *v = sVector{fx_narrow(v->x / divisor), fx_narrow(v->y / divisor),
                     fx_narrow(v->z / divisor)};
    } else {
        *v = sVector{fx_narrow(int64_t(v->x) * 4096 / d), fx_narrow(int64_t(v->y) * 4096 / d),
                     fx_narrow(int64_t(v->z) * 4096 / d)};
    }
}

void vector_normalise(sVector* v) {
    double x = v->x, y = v->y, z = v->z;
    double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0)) return;
    *v =
        sVector{int32_t(x * 4096 / length), int32_t(y * 4096 / length), int32_t(z * 4096 / length)};
}

void vector_normal_of_points(const sVector* p0, const sVector* p1, const sVector* p2,
                             sVector* out) {
    sVector a{fx_narrow(int64_t(p2->x) - p0->x), fx_narrow(int64_t(p2->y) - p0->y),
              fx_narrow(int64_t(p2->z) - p0->z)};
    sVector b{fx_narrow(int64_t(p1->x) - p0->x), fx_narrow(int64_t(p1->y) - p0->y),
              fx_narrow(int64_t(p1->z) - p0->z)};
    vector_normalise_fast(&a);
    vector_normalise_fast(&b);
    // Cross product of p2 - p0 and p1 - p0, so swapping p1 and p2 flips the normal: p0 at the
    // origin, p1 on +x and p2 on +y give one along -z.
    sVector n{fx_shift(int64_t(a.y) * b.z - int64_t(a.z) * b.y),
              fx_shift(int64_t(a.z) * b.x - int64_t(a.x) * b.z),
              fx_shift(int64_t(a.x) * b.y - int64_t(a.y) * b.x)};
    vector_normalise_fast(&n);
    *out = n;
}

void vector_normal_of_view_points(const sVector* q0, const sVector* q1, const sVector* q2,
                                  sVector* out) {
    // Differences are reduced first so that view coordinates (4096 x element units) stay small.
    sVector a{fx_narrow((int64_t(q2->x) - q0->x) >> 4), fx_narrow((int64_t(q2->y) - q0->y) >> 4),
              fx_narrow((int64_t(q2->z) - q0->z) >> 4)};
    sVector b{fx_narrow((int64_t(q1->x) - q0->x) >> 4), fx_narrow((int64_t(q1->y) - q0->y) >> 4),
              fx_narrow((int64_t(q1->z) - q0->z) >> 4)};
    vector_normalise_fast(&a);
    vector_normalise_fast(&b);
    // Not shifted back as in vector_normal_of_points: with operands of about 4096 the products fit
    // 32 bits, and the last normalisation sets the length.
    sVector n{fx_narrow(int64_t(a.y) * b.z - int64_t(a.z) * b.y),
              fx_narrow(int64_t(a.z) * b.x - int64_t(a.x) * b.z),
              fx_narrow(int64_t(a.x) * b.y - int64_t(a.y) * b.x)};
    vector_normalise_fast(&n);
    *out = n;
}

int32_t vector_clip_segment_plane(const sVector* n, const sVector* p, const sVector* d,
                                  sVector* out) {
    int32_t e = fx_narrow(dot(n, d));
    // Compared unsigned: only 0..4095 counts as parallel; negative values go on.
    if (uint32_t(e) < 4096u) {
        point_along(p, d, 0, out);
        return 0;
    }
    // Here e is negative or at least 4096, so e >> 12 is not 0. For n = (0, 0, 4096), p.z = -10
    // and d.z = 20 the distance is -41984, the divisor 20 and t 2099, just over half of d.
    int64_t t = -(plane_distance(n, p) / (e >> 12));
    if (t < 0) t = 0;
    if (t > 4096) t = 4096;
    point_along(p, d, t, out);
    return int32_t(t);
}

int32_t vector_intersect_plane(const sVector* n, const sVector* p, const sVector* d, sVector* out) {
    int32_t e = fx_narrow(dot(n, d));
    // Only a d running against n is followed to the plane. Unlike in the segment version t is not
    // clamped, so it can be negative or above 4096.
    if (e >= 0) {
        point_along(p, d, 0, out);
        return 0;
    }
    int64_t t = -(plane_distance(n, p) / (e >> 12));
    point_along(p, d, t, out);
    return fx_narrow(t);
}

int32_t pow2_at_least(int32_t a, int32_t limit) {
    // The limit is tested before each doubling, so the result can be the first power above it: a =
    // 300 with limit 128 gives 256. An a of 1 or less gives 1.
    int64_t r = 1;
    while (r <= limit && r < a && r < (int64_t(1) << 30)) r *= 2;
    return int32_t(r);
}

int32_t log2_floor(int32_t a) {
    int32_t n = 0;
    // v is 64-bit so that doubling it past a large a cannot overflow. Values below 2, negative
    // ones included, give 0; 1000 gives 9.
    for (int64_t v = 2; v <= a; v *= 2) ++n;
    return n;
}
