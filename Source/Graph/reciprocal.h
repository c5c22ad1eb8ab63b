#pragma once
// The engine's reciprocal table: entry k is 65536 / (k + 1) rounded to the nearest integer, so
// an edge's slope is a product instead of a division. The 2D polygon fill and the shadow fill
// share it.
#include <array>
#include <cstdint>

inline constexpr int32_t kReciprocalEntries = 768;

inline constexpr std::array<int32_t, kReciprocalEntries> kReciprocalTable = [] {
    std::array<int32_t, kReciprocalEntries> table{};
    for (int32_t k = 0; k < kReciprocalEntries; ++k)
        table[size_t(k)] = (65536 + (k + 1) / 2) / (k + 1);
    return table;
}();

// Any k of 0 or more: edges taller than the table are worked out rather than read past it.
inline int32_t gfx_reciprocal(int32_t k) {
    if (k < 0) k = 0;
    if (k < kReciprocalEntries) return kReciprocalTable[size_t(k)];
    return int32_t((65536 + (int64_t(k) + 1) / 2) / (int64_t(k) + 1));
}
