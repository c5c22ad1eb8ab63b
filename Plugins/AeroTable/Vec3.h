#pragma once
// Three-float vectors of the table model.
#include <cmath>

inline void Cross(const float* a, const float* b, float* out) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
inline float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline float Length(const float* a) {
    return std::sqrt(Dot(a, a));
}
// Unit length, or the zero vector when too short to have a direction.
inline void Normalise(float* a, float shortest = 1e-6f) {
    const float length = Length(a);
    if (!(length >= shortest)) {
        a[0] = a[1] = a[2] = 0.0f;
        return;
    }
    for (int i = 0; i < 3; ++i) a[i] /= length;
}
inline float Sign(float x) {
    return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f;
}
// The velocity of a point of the airframe: v + (minus the body rates) x point.
inline void PointVelocity(const float* v, const float* rates, const float* point, float* out) {
    const float negative[3] = {-rates[0], -rates[1], -rates[2]};
    float turn[3];
    Cross(negative, point, turn);
    for (int i = 0; i < 3; ++i) out[i] = v[i] + turn[i];
}
