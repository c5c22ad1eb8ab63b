// The matrix stack: ten entries whose top is the current view transform.
#include "Source/Graph/fixmath.h"
#include "Source/Graph/fixmath_ops.h"

namespace {

// Keeps a fixed stack of matrices and applies rotations, offsets and vector products to the one
// that top points at. A push copies a matrix into the next entry, so changes to it disappear with
// the matching pop. The offset t holds coordinates times 4096, unlike the plain integers passed
// in.
struct sMatrix_stack {
    sMatrix entries[kMatrixStackEntries];
    int32_t depth;
    sMatrix* top;
};

sMatrix_stack stack = {{{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}}}, 0, &stack.entries[0]};

}  // namespace

sMatrix* matrix_top() {
    return stack.top;
}

int32_t matrix_stack_depth() {
    return stack.depth;
}

void matrix_stack_reset() {
    stack.top = &stack.entries[0];
    matrix_identity(stack.top);
}

// Pushes past the tenth level are only counted; their pops restore nothing until the depth is
// back below ten.
int32_t matrix_push(const sMatrix* m) {
    ++stack.depth;
    if (stack.depth >= kMatrixStackEntries) return stack.depth;
    // The old top is kept because a null m means copying it into the new entry.
    sMatrix* previous = stack.top;
    stack.top = &stack.entries[stack.depth];
    *stack.top = m ? *m : *previous;
    return stack.depth;
}

// An extra pop at depth 0 leaves the bottom entry on top.
int32_t matrix_pop() {
    if (stack.depth > 0) --stack.depth;
    if (stack.depth < kMatrixStackEntries) stack.top = &stack.entries[stack.depth];
    return stack.depth;
}

// The offset is turned by the rotation in force now, so the rotation must be set first; later
// turns do not move t. No shift is made: under identity, (1, 2, 3) is stored as (4096, 8192,
// 12288).
void matrix_set_offset(int32_t x, int32_t y, int32_t z) {
    const int32_t* r = stack.top->r;
    int64_t x64 = x, y64 = y, z64 = z;
    stack.top->t[0] = fx_narrow(r[0] * x64 + r[3] * y64 + r[6] * z64);
    stack.top->t[1] = fx_narrow(r[1] * x64 + r[4] * y64 + r[7] * z64);
    stack.top->t[2] = fx_narrow(r[2] * x64 + r[5] * y64 + r[8] * z64);
}

void matrix_top_rotate_x(int32_t angle) {
    matrix_rotate_x(stack.top, angle);
}
void matrix_top_rotate_y(int32_t angle) {
    matrix_rotate_y(stack.top, angle);
}
void matrix_top_rotate_z(int32_t angle) {
    matrix_rotate_z(stack.top, angle);
}

void matrix_concat(const sMatrix* m) {
    if (!m) return;
    // The copy is needed because matrix_multiply refuses an output that is also an input.
    sMatrix copy = *stack.top;
    matrix_multiply(m, &copy, stack.top);
}

void matrix_top_mul_vector(const sVector* v, sVector* out) {
    matrix_mul_vector(v, out, stack.top);
}

void matrix_top_tmul_vector(const sVector* v, sVector* out) {
    matrix_tmul_vector(v, out, stack.top);
}

// Uses the same unshifted scale as t, so the result is 4096 times the coordinates. Both pointers
// must be valid, and out may be p.
int32_t matrix_top_transform_point(const sVector* p, sVector* out) {
    const int32_t* r = stack.top->r;
    const int32_t* t = stack.top->t;
    int64_t x = p->x, y = p->y, z = p->z;
    sVector result{fx_narrow(r[0] * x + r[3] * y + r[6] * z + t[0]),
                   fx_narrow(r[1] * x + r[4] * y + r[7] * z + t[1]),
                   fx_narrow(r[2] * x + r[5] * y + r[8] * z + t[2])};
    *out = result;
    return result.z;
}
