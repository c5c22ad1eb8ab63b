#pragma once
// The engine's fast length (the largest component plus a quarter of each of the other two)
// on 64-bit differences, so distances across the whole world cannot wrap.
#include <cstdint>
#include <cstdlib>

inline int64_t view_fast_length(int64_t x, int64_t y, int64_t z) {
    x = std::llabs(x);
    y = std::llabs(y);
    z = std::llabs(z);
    if (x >= y && x >= z) return x + (y >> 2) + (z >> 2);
    if (y >= z) return y + (x >> 2) + (z >> 2);
    return z + (x >> 2) + (y >> 2);
}
