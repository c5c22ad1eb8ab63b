/*
 * Value arithmetic on double vectors of two to four components and on square matrices of the same
 * sizes. Matrix products, sums, scalings and transposes are written once as templates over the
 * size N; the exported overloads only pick the matrix type and its N, which must match or the
 * loops would run past m. Vector operations are spelled out by component. No state is kept and no
 * argument is changed, so calls may come in any order.
 */
#include "Plugins/UnitAI/AIVectors.h"

#include <algorithm>
#include <cmath>

namespace {

// One body per matrix size; the exported functions name the sizes.
template <class tMatrix, int N>
tMatrix MatrixProduct(const tMatrix& a, const tMatrix& b) {
    // Starts at zero because the loop accumulates with +=. Being separate from a and b, it also
    // lets both operands be the same matrix.
    tMatrix out{};
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            for (int k = 0; k < N; ++k) out.m[i][j] += a.m[i][k] * b.m[k][j];
    return out;
}

// op receives a's element first, then b's, which is what makes Subtract give a - b.
template <class tMatrix, int N, class tOp>
tMatrix MatrixEach(const tMatrix& a, const tMatrix& b, tOp op) {
    tMatrix out{};
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) out.m[i][j] = op(a.m[i][j], b.m[i][j]);
    return out;
}

template <class tMatrix, int N>
tMatrix MatrixScale(const tMatrix& a, double s) {
    tMatrix out{};
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) out.m[i][j] = a.m[i][j] * s;
    return out;
}

// Divides each element instead of scaling by 1/s: the quotient is rounded once, and a tiny s
// cannot overflow a reciprocal.
template <class tMatrix, int N>
tMatrix MatrixDivide(const tMatrix& a, double s) {
    tMatrix out{};
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) out.m[i][j] = a.m[i][j] / s;
    return out;
}

template <class tMatrix, int N>
tMatrix MatrixTranspose(const tMatrix& a) {
    // A fresh matrix is needed: written in place, m[0][1] would be overwritten before m[1][0]
    // could read it.
    tMatrix out{};
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) out.m[i][j] = a.m[j][i];
    return out;
}

double Plus(double a, double b) {
    return a + b;
}
double Minus(double a, double b) {
    return a - b;
}

}  // namespace

// A NaN value passes through, since both comparisons with it are false and std::min and std::max
// then return their first argument.
double Clamp(double value, double low, double high) {
    return std::max(std::min(value, high), low);
}

// The limit is meant to be zero or more: with -2 the bounds cross, and Clamp returns 2 for every
// number.
double ClampSymmetric(double value, double limit) {
    return Clamp(value, -limit, limit);
}

sDVector2 Add(sDVector2 a, sDVector2 b) {
    return {a.x + b.x, a.y + b.y};
}
sDVector2 Subtract(sDVector2 a, sDVector2 b) {
    return {a.x - b.x, a.y - b.y};
}
double Dot(sDVector2 a, sDVector2 b) {
    return a.x * b.x + a.y * b.y;
}
// Signed, so order matters: (1, 0) with (0, 1) gives 1, swapped gives -1, and parallel vectors
// give 0.
double Cross(sDVector2 a, sDVector2 b) {
    return a.x * b.y - a.y * b.x;
}
sDVector2 Scale(sDVector2 a, double s) {
    return {a.x * s, a.y * s};
}
sDVector2 Divide(sDVector2 a, double s) {
    return {a.x / s, a.y / s};
}
// The squares overflow to infinity for components beyond about 1e154, although the length itself
// would still fit.
double Length(sDVector2 a) {
    return std::sqrt(Dot(a, a));
}

sDVector3 Add(sDVector3 a, sDVector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
sDVector3 Subtract(sDVector3 a, sDVector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
sDVector3 MultiplyComponents(sDVector3 a, sDVector3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
double Dot(sDVector3 a, sDVector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
sDVector3 Cross(sDVector3 a, sDVector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
sDVector3 Scale(sDVector3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
// A zero vector divided by its own zero length gives NaN in every component, so check the length
// before normalising.
sDVector3 Divide(sDVector3 a, double s) {
    return {a.x / s, a.y / s, a.z / s};
}
double Length(sDVector3 a) {
    return std::sqrt(Dot(a, a));
}

sDVector4 Add(sDVector4 a, sDVector4 b) {
    return {a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z};
}
sDVector4 Subtract(sDVector4 a, sDVector4 b) {
    return {a.w - b.w, a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(sDVector4 a, sDVector4 b) {
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}
sDVector4 Copy(sDVector4 a) {
    return a;
}
sDVector4 Scale(sDVector4 a, double s) {
    return {a.w * s, a.x * s, a.y * s, a.z * s};
}
sDVector4 Divide(sDVector4 a, double s) {
    return {a.w / s, a.x / s, a.y / s, a.z / s};
}
double Length(sDVector4 a) {
    return std::sqrt(Dot(a, a));
}

// Applied to a vector, the product acts as b first and then a.
sDMatrix2 Multiply(const sDMatrix2& a, const sDMatrix2& b) {
    return MatrixProduct<sDMatrix2, 2>(a, b);
}
sDVector2 Multiply(const sDMatrix2& a, sDVector2 v) {
    return {a.m[0][0] * v.x + a.m[0][1] * v.y, a.m[1][0] * v.x + a.m[1][1] * v.y};
}
sDMatrix2 Scale(const sDMatrix2& a, double s) {
    return MatrixScale<sDMatrix2, 2>(a, s);
}
sDMatrix2 Divide(const sDMatrix2& a, double s) {
    return MatrixDivide<sDMatrix2, 2>(a, s);
}
sDMatrix2 Transpose(const sDMatrix2& a) {
    return MatrixTranspose<sDMatrix2, 2>(a);
}
sDMatrix2 Copy(const sDMatrix2& a) {
    return a;
}
sDMatrix2 Add(const sDMatrix2& a, const sDMatrix2& b) {
    return MatrixEach<sDMatrix2, 2>(a, b, Plus);
}
sDMatrix2 Subtract(const sDMatrix2& a, const sDMatrix2& b) {
    return MatrixEach<sDMatrix2, 2>(a, b, Minus);
}

sDMatrix3 Multiply(const sDMatrix3& a, const sDMatrix3& b) {
    return MatrixProduct<sDMatrix3, 3>(a, b);
}
sDVector3 Multiply(const sDMatrix3& a, sDVector3 v) {
    return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
            a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
            a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}
// Walks the columns of a, giving Multiply(Transpose(a), v) without building the transpose. For a
// rotation matrix the transpose is the inverse, so this undoes Multiply with the same matrix.
sDVector3 TransposeMultiply(const sDMatrix3& a, sDVector3 v) {
    return {a.m[0][0] * v.x + a.m[1][0] * v.y + a.m[2][0] * v.z,
            a.m[0][1] * v.x + a.m[1][1] * v.y + a.m[2][1] * v.z,
            a.m[0][2] * v.x + a.m[1][2] * v.y + a.m[2][2] * v.z};
}
sDMatrix3 Scale(const sDMatrix3& a, double s) {
    return MatrixScale<sDMatrix3, 3>(a, s);
}
sDMatrix3 Divide(const sDMatrix3& a, double s) {
    return MatrixDivide<sDMatrix3, 3>(a, s);
}
sDMatrix3 Transpose(const sDMatrix3& a) {
    return MatrixTranspose<sDMatrix3, 3>(a);
}
sDMatrix3 Copy(const sDMatrix3& a) {
    return a;
}
sDMatrix3 Add(const sDMatrix3& a, const sDMatrix3& b) {
    return MatrixEach<sDMatrix3, 3>(a, b, Plus);
}
sDMatrix3 Subtract(const sDMatrix3& a, const sDMatrix3& b) {
    return MatrixEach<sDMatrix3, 3>(a, b, Minus);
}

sDMatrix4 Multiply(const sDMatrix4& a, const sDMatrix4& b) {
    return MatrixProduct<sDMatrix4, 4>(a, b);
}
// Row and column 0 belong to w, so the array must list w first, and the result is read back in the
// same order.
sDVector4 Multiply(const sDMatrix4& a, sDVector4 v) {
    const double in[4] = {v.w, v.x, v.y, v.z};
    double out[4] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i] += a.m[i][j] * in[j];
    return {out[0], out[1], out[2], out[3]};
}
sDMatrix4 Scale(const sDMatrix4& a, double s) {
    return MatrixScale<sDMatrix4, 4>(a, s);
}
sDMatrix4 Divide(const sDMatrix4& a, double s) {
    return MatrixDivide<sDMatrix4, 4>(a, s);
}
sDMatrix4 Transpose(const sDMatrix4& a) {
    return MatrixTranspose<sDMatrix4, 4>(a);
}
sDMatrix4 Copy(const sDMatrix4& a) {
    return a;
}
sDMatrix4 Add(const sDMatrix4& a, const sDMatrix4& b) {
    return MatrixEach<sDMatrix4, 4>(a, b, Plus);
}
sDMatrix4 Subtract(const sDMatrix4& a, const sDMatrix4& b) {
    return MatrixEach<sDMatrix4, 4>(a, b, Minus);
}
