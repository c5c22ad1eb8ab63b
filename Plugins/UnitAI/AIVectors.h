#pragma once
// The vectors and matrices the AI computes with: doubles, passed by value, results returned.
// Matrices are row-major; a matrix times a vector gives out[i] = sum over j of m[i][j] v[j].
// Nothing allocates and nothing fails: a division by zero gives what IEEE arithmetic gives.
#include "Plugins/UnitAI/UnitAIApi.h"

struct sDVector2 {
    double x, y;
};
struct sDVector3 {
    double x, y, z;
};
// w, x, y, z when it holds a quaternion (w the scalar part).
struct sDVector4 {
    double w, x, y, z;
};
struct sDMatrix2 {
    double m[2][2];
};
struct sDMatrix3 {
    double m[3][3];
};
struct sDMatrix4 {
    double m[4][4];
};

// First the smaller of value and high, then the larger of that and low: when the bounds are
// crossed the low one wins.
UNITAI_API double Clamp(double value, double low, double high);
UNITAI_API double ClampSymmetric(double value, double limit);

UNITAI_API sDVector2 Add(sDVector2 a, sDVector2 b);
UNITAI_API sDVector2 Subtract(sDVector2 a, sDVector2 b);
UNITAI_API double Dot(sDVector2 a, sDVector2 b);
UNITAI_API double Cross(sDVector2 a, sDVector2 b);  // a.x b.y - a.y b.x
UNITAI_API sDVector2 Scale(sDVector2 a, double s);
UNITAI_API sDVector2 Divide(sDVector2 a, double s);
UNITAI_API double Length(sDVector2 a);

UNITAI_API sDVector3 Add(sDVector3 a, sDVector3 b);
UNITAI_API sDVector3 Subtract(sDVector3 a, sDVector3 b);
UNITAI_API sDVector3 MultiplyComponents(sDVector3 a, sDVector3 b);
UNITAI_API double Dot(sDVector3 a, sDVector3 b);
UNITAI_API sDVector3 Cross(sDVector3 a, sDVector3 b);
UNITAI_API sDVector3 Scale(sDVector3 a, double s);
UNITAI_API sDVector3 Divide(sDVector3 a, double s);
UNITAI_API double Length(sDVector3 a);

UNITAI_API sDVector4 Add(sDVector4 a, sDVector4 b);
UNITAI_API sDVector4 Subtract(sDVector4 a, sDVector4 b);
UNITAI_API double Dot(sDVector4 a, sDVector4 b);
UNITAI_API sDVector4 Copy(sDVector4 a);
UNITAI_API sDVector4 Scale(sDVector4 a, double s);
UNITAI_API sDVector4 Divide(sDVector4 a, double s);
UNITAI_API double Length(sDVector4 a);

UNITAI_API sDMatrix2 Multiply(const sDMatrix2& a, const sDMatrix2& b);
UNITAI_API sDVector2 Multiply(const sDMatrix2& a, sDVector2 v);
UNITAI_API sDMatrix2 Scale(const sDMatrix2& a, double s);
UNITAI_API sDMatrix2 Divide(const sDMatrix2& a, double s);
UNITAI_API sDMatrix2 Transpose(const sDMatrix2& a);
UNITAI_API sDMatrix2 Copy(const sDMatrix2& a);
UNITAI_API sDMatrix2 Add(const sDMatrix2& a, const sDMatrix2& b);
UNITAI_API sDMatrix2 Subtract(const sDMatrix2& a, const sDMatrix2& b);

UNITAI_API sDMatrix3 Multiply(const sDMatrix3& a, const sDMatrix3& b);
UNITAI_API sDVector3 Multiply(const sDMatrix3& a, sDVector3 v);
UNITAI_API sDVector3 TransposeMultiply(const sDMatrix3& a, sDVector3 v);  // aᵀ v
UNITAI_API sDMatrix3 Scale(const sDMatrix3& a, double s);
UNITAI_API sDMatrix3 Divide(const sDMatrix3& a, double s);
UNITAI_API sDMatrix3 Transpose(const sDMatrix3& a);
UNITAI_API sDMatrix3 Copy(const sDMatrix3& a);
UNITAI_API sDMatrix3 Add(const sDMatrix3& a, const sDMatrix3& b);
UNITAI_API sDMatrix3 Subtract(const sDMatrix3& a, const sDMatrix3& b);

// The vector's components taken as (w, x, y, z) = rows 0..3.
UNITAI_API sDMatrix4 Multiply(const sDMatrix4& a, const sDMatrix4& b);
UNITAI_API sDVector4 Multiply(const sDMatrix4& a, sDVector4 v);
UNITAI_API sDMatrix4 Scale(const sDMatrix4& a, double s);
UNITAI_API sDMatrix4 Divide(const sDMatrix4& a, double s);
UNITAI_API sDMatrix4 Transpose(const sDMatrix4& a);
UNITAI_API sDMatrix4 Copy(const sDMatrix4& a);
UNITAI_API sDMatrix4 Add(const sDMatrix4& a, const sDMatrix4& b);
UNITAI_API sDMatrix4 Subtract(const sDMatrix4& a, const sDMatrix4& b);
