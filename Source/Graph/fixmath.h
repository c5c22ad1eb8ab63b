#pragma once
// Fixed-point geometry: rotations and unit vectors in 4.12 (4096 = 1.0), angles as 16-bit
// turns (65536 = 360 degrees; the tables resolve 4 units), positions in world units.
//
// Two roundings meet here and both are deliberate: "shifted" means an arithmetic shift right
// by 12 (toward minus infinity); "rounded shift" means division by 4096 truncated toward zero.
// Products are formed in 64 bits and narrowed to 32 with wrap-around, as 32-bit hardware
// arithmetic would give.
#include <cstdint>

#include "Include/Geometry.h"

// ---- Trigonometry --------------------------------------------------------------------------

inline constexpr int kTrigSinEntries = 20480;  // a turn plus a quarter: cosine = index + 4096
inline constexpr int kTrigTanEntries = 4096;
inline constexpr int kTrigAcosEntries = 4097;
inline constexpr int kTrigAtanEntries = 256;

extern int32_t trig_sin_table[kTrigSinEntries];
extern int32_t trig_tan_table[kTrigTanEntries];
extern int32_t trig_acos_table[kTrigAcosEntries];
extern int32_t trig_atan_table[kTrigAtanEntries];

void trig_setup();  // fills the tables; graphics start, before any look-up
inline int32_t trig_sin(int32_t angle) {
    return trig_sin_table[(angle & 0xFFFF) >> 2];
}
inline int32_t trig_cos(int32_t angle) {
    return trig_sin_table[((angle & 0xFFFF) >> 2) + 4096];
}
int32_t trig_atan2(int32_t a, int32_t b);       // angle of (b, a): -0x8000 .. 0x8000
int32_t trig_atan_ratio(int32_t a, int32_t b);  // a, b >= 0: 0 .. 0x4000
int32_t trig_tan(int32_t angle);                // 4.12

// ---- Matrices ------------------------------------------------------------------------------
// A point p becomes (r0 x + r3 y + r6 z + t0, ...); see sMatrix. Null matrices make an
// operation do nothing.

sMatrix* matrix_alloc();  // from the pool; fatal "No memory for new matrices"
void matrix_free(sMatrix* m);
sMatrix* matrix_new();             // a pooled identity matrix
void matrix_pool_grow();           // 64 more, only when the pool is empty
void matrix_identity(sMatrix* m);  // rotation and translation

// Rz(roll) x Rx(pitch) x Ry(heading) in closed form; the translation is left as it was.
sMatrix* matrix_from_angles(sMatrix* m, const sAspect* angles);
// The identity rotated by heading, pitch, then roll; the translation cleared.
sMatrix* matrix_from_angles_yxz(sMatrix* m, const sAspect* angles);
sMatrix* matrix_rotate_x(sMatrix* m, int32_t angle);  // m = Rx(angle) x m
sMatrix* matrix_rotate_y(sMatrix* m, int32_t angle);
sMatrix* matrix_rotate_z(sMatrix* m, int32_t angle);
sMatrix* matrix_rotate_angles(sMatrix* m, const sAspect* angles);

// out = a x b (rotations only; out's translation is kept). Nothing when out is a or b.
void matrix_multiply(const sMatrix* a, const sMatrix* b, sMatrix* out);
sMatrix* matrix_transpose(const sMatrix* src, sMatrix* dst);  // nothing when the same
void matrix_normalise(sMatrix* m);                            // rows, then columns, to length 4096
void matrix_orthonormalise(sMatrix* m);  // m x (mT m)^(-1/2) by a five-term series
void matrix_scale(const sMatrix* m, int32_t factor, sMatrix* out);  // 4.12 factor
void matrix_add(const sMatrix* a, const sMatrix* b, sMatrix* out);
void matrix_sub(const sMatrix* a, const sMatrix* b, sMatrix* out);

void matrix_mul_vector(const sVector* v, sVector* out, const sMatrix* m);   // rows, shifted
void matrix_tmul_vector(const sVector* v, sVector* out, const sMatrix* m);  // columns, shifted
int32_t matrix_to_angles(const sMatrix* m, sAspect* out);  // 1; 0 for null or straight up/down

// ---- Matrix stack: ten entries, the top is the current view transform ----------------------

inline constexpr int kMatrixStackEntries = 10;

sMatrix* matrix_top();
void matrix_stack_reset();              // top = entry 0 = identity; the depth is kept
int32_t matrix_push(const sMatrix* m);  // copy of m, or of the top for null; new depth
int32_t matrix_pop();                   // new depth
int32_t matrix_stack_depth();
void matrix_set_offset(int32_t x, int32_t y, int32_t z);  // top's translation, turned, not shifted
void matrix_top_rotate_x(int32_t angle);
void matrix_top_rotate_y(int32_t angle);
void matrix_top_rotate_z(int32_t angle);
void matrix_concat(const sMatrix* m);  // top = m x top
void matrix_top_mul_vector(const sVector* v, sVector* out);
void matrix_top_tmul_vector(const sVector* v, sVector* out);
int32_t matrix_top_transform_point(const sVector* p, sVector* out);  // not shifted; out z

// ---- Vectors -------------------------------------------------------------------------------

int32_t vector_rotate_2d(const int32_t* in, int32_t* out, int32_t angle);  // (x, y); out y
int32_t vector_to_angles(const sVector* v, sAspect* out);  // roll 0; returns the pitch
// The largest component plus a quarter of each of the other two.
int32_t vector_length_fast(const sVector* v);
int32_t vector_diff_length(const sVector* a, const sVector* b, sVector* out);  // out = b - a
void vector_normalise_fast(sVector* v);                                        // to length 4096
void vector_normalise(sVector* v);                                             // in floating point
void vector_normal_of_points(const sVector* p0, const sVector* p1, const sVector* p2, sVector* out);
// The same from the view positions of three view points.
void vector_normal_of_view_points(const sVector* q0, const sVector* q1, const sVector* q2,
                                  sVector* out);
// n a 4.12 plane normal through the origin, p a point, d a direction; out is 4096 x the point
// where p + t d meets the plane; returns t in 4096ths (clamped 0..4096 for the segment).
int32_t vector_clip_segment_plane(const sVector* n, const sVector* p, const sVector* d,
                                  sVector* out);
int32_t vector_intersect_plane(const sVector* n, const sVector* p, const sVector* d, sVector* out);
int32_t pow2_at_least(int32_t a, int32_t limit);  // 1 doubled while <= limit and < a
int32_t log2_floor(int32_t a);                    // 0 for a < 2

// ---- Test seams ----------------------------------------------------------------------------

int32_t matrix_pool_free_count();
