// Matrices: the pool, rotations, products, re-orthonormalisation and angles.
#include <cstring>

#include "Source/Graph/fixmath.h"
#include "Source/Graph/fixmath_ops.h"
#include "Source/Base/block.h"
#include "Source/Base/stop.h"

namespace {

// Supplies 3 x 3 fixed-point matrices, in which 4096 stands for 1.0 and 0x10000 for a full turn.
// Matrices come from a free list that grows in blocks, and the operations work on caller-owned
// matrices, mostly leaving the offset t alone. Rotations act on rows, so each one multiplies from
// the left; rounding errors that build up over many turns can be reduced with matrix_normalise or
// matrix_orthonormalise. Most operations quietly do nothing when given a null pointer.
constexpr int kPoolGrowth = 64;
// 3072 / 64 is 48 bytes a matrix: nine rotation elements and three offsets of four bytes each.
static_assert(kPoolGrowth * sizeof(sMatrix) == 3072);

// A free matrix keeps the next free one in its first bytes; the pool never gives blocks back.
sMatrix* pool_head = nullptr;
int32_t pool_free = 0;

sMatrix* next_free(sMatrix* m) {
    sMatrix* next;
    std::memcpy(&next, m, sizeof next);
    return next;
}

// The link overwrites the first elements of the matrix, so the contents of a freed matrix are
// lost.
void set_next_free(sMatrix* m, sMatrix* next) {
    std::memcpy(m, &next, sizeof next);
}

// Rotations turn by a with c = cos a and the sine taken as -sin(-a), as the tables have always
// been read for rotations.
int32_t rotation_sin(int32_t angle) {
    return -trig_sin(-angle);
}

}  // namespace

// Does nothing while a free matrix is left.
void matrix_pool_grow() {
    if (pool_head) return;
    auto* block = static_cast<sMatrix*>(block_alloc(kPoolGrowth * sizeof(sMatrix)));
    if (!block) stop("No memory for new matrices");
    // Linking from the last to the first makes the pool hand out the block in ascending order,
    // starting with block[0].
    for (int i = kPoolGrowth - 1; i >= 0; --i) {
        set_next_free(&block[i], pool_head);
        pool_head = &block[i];
    }
    pool_free += kPoolGrowth;
}

// The matrix still holds old bytes or a link; matrix_new is the variant that sets it to identity.
sMatrix* matrix_alloc() {
    if (!pool_head) matrix_pool_grow();
    sMatrix* m = pool_head;
    pool_head = next_free(m);
    --pool_free;
    return m;
}

// The last matrix freed is the next one handed out. Freeing one twice in a row would link it to
// itself, so each must be returned once.
void matrix_free(sMatrix* m) {
    if (!m) return;
    set_next_free(m, pool_head);
    pool_head = m;
    ++pool_free;
}

int32_t matrix_pool_free_count() {
    return pool_free;
}

void matrix_identity(sMatrix* m) {
    if (!m) return;
    *m = sMatrix{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};
}

sMatrix* matrix_new() {
    sMatrix* m = matrix_alloc();
    matrix_identity(m);
    return m;
}

// Writes out in closed form the product that matrix_from_angles_yxz builds by successive turns, so
// the two agree apart from rounding. Only the nine rotation elements are set; t keeps its old
// value, while the yxz variant clears it.
sMatrix* matrix_from_angles(sMatrix* m, const sAspect* angles) {
    if (!m || !angles) return m;
    int64_t sp = trig_sin(angles->pitch), cp = trig_cos(angles->pitch);
    int64_t sh = trig_sin(angles->heading), ch = trig_cos(angles->heading);
    int64_t sr = trig_sin(angles->roll), cr = trig_cos(angles->roll);
    int64_t g = fx_shift(sp * sh);
    int64_t h = fx_shift(sp * ch);
    int64_t l = fx_shift(-(cp * sh));
    int32_t* r = m->r;
    // The mask makes a roll of any whole number of turns count as none. With sin 0 and cos 1 the
    // formulas reduce to the other branch, which saves products and their rounding.
    if ((angles->roll & 0xFFFF) != 0) {
        r[0] = fx_shift(ch * cr - g * sr);
        r[1] = fx_shift(-(cp * sr));
        r[2] = fx_shift(h * sr + sh * cr);
        r[3] = fx_shift(g * cr + ch * sr);
        r[4] = fx_shift(cp * cr);
        r[5] = fx_shift(sh * sr - h * cr);
    } else {
        r[0] = int32_t(ch);
        r[1] = 0;
        r[2] = int32_t(sh);
        r[3] = int32_t(g);
        r[4] = int32_t(cp);
        r[5] = int32_t(-h);
    }
    // Roll mixes only rows 0 and 1, so row 2 is the same in both cases.
    r[6] = int32_t(l);
    r[7] = int32_t(sp);
    r[8] = fx_shift(cp * ch);
    return m;
}

namespace {

// Rows i and j become (c ri - s rj, s ri + c rj), each a rounded shift.
void rotate_rows(sMatrix* m, int row_i, int row_j, int64_t c, int64_t s) {
    for (int col = 0; col < 3; ++col) {
        // Both old values are needed for both results, so they are read before either is written.
        int64_t a = m->r[row_i * 3 + col];
        int64_t b = m->r[row_j * 3 + col];
        m->r[row_i * 3 + col] = fx_round_shift(c * a - s * b);
        m->r[row_j * 3 + col] = fx_round_shift(s * a + c * b);
    }
}

}  // namespace

sMatrix* matrix_rotate_x(sMatrix* m, int32_t angle) {
    if (!m || angle == 0) return m;
    rotate_rows(m, 1, 2, trig_cos(angle), rotation_sin(angle));
    return m;
}

sMatrix* matrix_rotate_y(sMatrix* m, int32_t angle) {
    if (!m || angle == 0) return m;
    // Row 0 = c r0 + s r2, row 2 = -s r0 + c r2: the same turn with rows taken as (2, 0).
    rotate_rows(m, 2, 0, trig_cos(angle), rotation_sin(angle));
    return m;
}

sMatrix* matrix_rotate_z(sMatrix* m, int32_t angle) {
    if (!m || angle == 0) return m;
    rotate_rows(m, 0, 1, trig_cos(angle), rotation_sin(angle));
    return m;
}

// Each turn multiplies from the left, so the result is Z(roll) X(pitch) Y(heading) m. The order
// matters, since turns about different axes do not commute.
sMatrix* matrix_rotate_angles(sMatrix* m, const sAspect* angles) {
    if (!m || !angles) return m;
    matrix_rotate_y(m, angles->heading);
    matrix_rotate_x(m, angles->pitch);
    matrix_rotate_z(m, angles->roll);
    return m;
}

sMatrix* matrix_from_angles_yxz(sMatrix* m, const sAspect* angles) {
    if (!m) return m;
    matrix_identity(m);
    return matrix_rotate_angles(m, angles);
}

// Computes a times b, rounding once per element after the full 64-bit sum. The output must be a
// separate matrix, because its elements are written while a and b are still being read; otherwise
// the call returns with nothing changed. The offset of out is not touched.
void matrix_multiply(const sMatrix* a, const sMatrix* b, sMatrix* out) {
    if (!a || !b || !out || out == a || out == b) return;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int64_t sum = int64_t(a->r[i * 3]) * b->r[j] + int64_t(a->r[i * 3 + 1]) * b->r[3 + j] +
                          int64_t(a->r[i * 3 + 2]) * b->r[6 + j];
            out->r[i * 3 + j] = fx_round_shift(sum);
        }
    }
}

// For a pure rotation the transpose is also the inverse. In-place use is refused, as the copy
// would overwrite elements it still has to read.
sMatrix* matrix_transpose(const sMatrix* src, sMatrix* dst) {
    if (!src || !dst || src == dst) return dst;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) dst->r[i * 3 + j] = src->r[j * 3 + i];
    }
    return dst;
}

namespace {

// Divides the three elements at `index` by an approximation of their length that is exact at
// length 4096.
void normalise_triple(int32_t* r, const int index[3]) {
    int64_t a = r[index[0]], b = r[index[1]], c = r[index[2]];
    // One step of a square-root approximation around 4096. A triple (4100, 0, 0) gives 2052 + 2048
    // = 4100 and becomes 4096. The added 2048 also keeps the divisor above zero for an all-zero
    // triple. Far from 4096 the result is poor: a length of 8192 comes out as 3276.
    int64_t f = ((a * a + b * b + c * c) >> 13) + 2048;
    for (int k = 0; k < 3; ++k) r[index[k]] = int32_t(int64_t(r[index[k]]) * 4096 / f);
}

}  // namespace

// Corrects lengths only; it does not make the rows perpendicular. The column pass works on the
// output of the row pass and may disturb the row lengths slightly.
void matrix_normalise(sMatrix* m) {
    if (!m) return;
    for (int row = 0; row < 3; ++row) {
        const int index[3] = {row * 3, row * 3 + 1, row * 3 + 2};
        normalise_triple(m->r, index);
    }
    for (int col = 0; col < 3; ++col) {
        const int index[3] = {col, col + 3, col + 6};
        normalise_triple(m->r, index);
    }
}

// Each element depends only on its own counterpart, so out may be m itself; the same holds for
// matrix_add and matrix_sub.
void matrix_scale(const sMatrix* m, int32_t factor, sMatrix* out) {
    if (!m || !out) return;
    for (int i = 0; i < 9; ++i) out->r[i] = fx_round_shift(int64_t(m->r[i]) * factor);
}

void matrix_add(const sMatrix* a, const sMatrix* b, sMatrix* out) {
    if (!a || !b || !out) return;
    for (int i = 0; i < 9; ++i) out->r[i] = fx_narrow(int64_t(a->r[i]) + b->r[i]);
}

void matrix_sub(const sMatrix* a, const sMatrix* b, sMatrix* out) {
    if (!a || !b || !out) return;
    for (int i = 0; i < 9; ++i) out->r[i] = fx_narrow(int64_t(a->r[i]) - b->r[i]);
}

// Computes m (mT m)^(-1/2), which removes both stretch and skew. The series suits small errors
// only. For a diagonal of 4178, E is 166, the first two terms are -83 and +3, the sum is 4016, and
// 4178 x 4016 / 4096 gives back 4096.
void matrix_orthonormalise(sMatrix* m) {
    if (!m) return;
    // (I + E)^(-1/2) with E = mT m - I, as its series to the fifth power, in 4096ths.
    static constexpr int32_t kSeries[5] = {-2048, 1536, -1280, 1120, -1008};
    sMatrix identity;
    matrix_identity(&identity);
    sMatrix transposed = identity;
    matrix_transpose(m, &transposed);
    sMatrix e = identity;
    matrix_multiply(&transposed, m, &e);
    matrix_sub(&e, &identity, &e);

    sMatrix sum = identity;
    sMatrix power = e;
    for (int k = 0; k < 5; ++k) {
        if (k > 0) {
            // A separate matrix is needed because matrix_multiply refuses to write over its input.
            sMatrix next = identity;
            matrix_multiply(&power, &e, &next);
            power = next;
        }
        sMatrix term = identity;
        matrix_scale(&power, kSeries[k], &term);
        matrix_add(&sum, &term, &sum);
    }
    sMatrix result = *m;
    matrix_multiply(m, &sum, &result);
    // Only the rotation is copied back, so the offset of m survives.
    std::memcpy(m->r, result.r, sizeof m->r);
}

// Applies the rotation to a column vector and ignores t. The result is built apart, so out may be
// v.
void matrix_mul_vector(const sVector* v, sVector* out, const sMatrix* m) {
    if (!m || !v || !out) return;
    const int32_t* r = m->r;
    int64_t x = v->x, y = v->y, z = v->z;
    sVector result{fx_shift(r[0] * x + r[1] * y + r[2] * z),
                   fx_shift(r[3] * x + r[4] * y + r[5] * z),
                   fx_shift(r[6] * x + r[7] * y + r[8] * z)};
    *out = result;
}

// Multiplies by the transpose, which for a pure rotation undoes matrix_mul_vector up to rounding.
void matrix_tmul_vector(const sVector* v, sVector* out, const sMatrix* m) {
    if (!m || !v || !out) return;
    const int32_t* r = m->r;
    int64_t x = v->x, y = v->y, z = v->z;
    sVector result{fx_shift(r[0] * x + r[3] * y + r[6] * z),
                   fx_shift(r[1] * x + r[4] * y + r[7] * z),
                   fx_shift(r[2] * x + r[5] * y + r[8] * z)};
    *out = result;
}

namespace {

int32_t acos_of(int32_t value) {
    if (value > 4096) value = 4096;
    if (value < -4096) value = -4096;
    // The table covers 0 to 4096 only; negative values use acos(-x) = half a turn - acos(x).
    return value >= 0 ? trig_acos_table[value] : 0x8000 - trig_acos_table[-value];
}

}  // namespace

// Reverses matrix_from_angles: r[7] is the sine of the pitch, r[6] and r[8] give the heading, and
// r[1] and r[4] the roll, each pair scaled by the cosine of the pitch.
int32_t matrix_to_angles(const sMatrix* m, sAspect* out) {
    if (!m || !out) return 0;
    const int32_t* r = m->r;
    // Elements beyond 1.0 (an unnormalised matrix) read the table's ends.
    int32_t a = r[7] > 4096 ? 4096 : (r[7] < -4096 ? -4096 : r[7]);
    int32_t pitch = a >= 0 ? 0x4000 - trig_acos_table[a] : trig_acos_table[-a] - 0x4000;
    int64_t d = trig_cos(pitch);
    // Looking straight up or down, heading and roll turn about the same line and cannot be told
    // apart; both are set to 0 and the return value reports it.
    if (d == 0) {
        *out = sAspect{pitch, 0, 0};
        return 0;
    }
    int64_t g = (int64_t(r[6]) << 12) / d;
    int64_t h = (int64_t(r[8]) << 12) / d;
    int32_t heading = acos_of(int32_t(h < -4096 ? -4096 : (h > 4096 ? 4096 : h)));
    // The arc cosine covers only half a turn, and g is minus the sine of the heading, so its sign
    // picks the half. For 0xC000, g is 4096 and h is 0, so 0x10000 - 0x4000 gives 0xC000.
    if (g > 0) heading = 0x10000 - heading;
    int64_t l = (int64_t(r[1]) << 12) / d;
    int64_t n = (int64_t(r[4]) << 12) / d;
    int32_t roll = acos_of(int32_t(n < -4096 ? -4096 : (n > 4096 ? 4096 : n)));
    if (l > 0) roll = 0x10000 - roll;
    *out = sAspect{pitch, heading, roll};
    return 1;
}
