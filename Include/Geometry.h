#pragma once
// Positions, orientations and transforms exchanged between the host and the plug-ins.
#include <cstddef>
#include <cstdint>

// World units (1/1024 m); y is up.
struct sVector {
    int32_t x;
    int32_t y;
    int32_t z;
};
static_assert(sizeof(sVector) == 12);

// Angle units (182 a degree). The engine reads the low 16 bits of each as an angle.
struct sAspect {
    int32_t pitch;    // about x
    int32_t heading;  // about y
    int32_t roll;     // about z
};
static_assert(sizeof(sAspect) == 12);

// r0..r8: the rotation in row order, 4096 = 1.0; then the translation, kept 4096 times the
// coordinate unit. A point p becomes (r0 x + r3 y + r6 z + t0, r1 x + r4 y + r7 z + t1,
// r2 x + r5 y + r8 z + t2).
struct sMatrix {
    int32_t r[9];
    int32_t t[3];
};
static_assert(sizeof(sMatrix) == 48);
static_assert(offsetof(sMatrix, t) == 36);

inline bool operator==(const sVector& a, const sVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator==(const sAspect& a, const sAspect& b) {
    return a.pitch == b.pitch && a.heading == b.heading && a.roll == b.roll;
}
