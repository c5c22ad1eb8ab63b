#pragma once
// Helpers of the fixed-point code: products are formed in 64 bits and narrowed with the
// wrap-around of 32-bit arithmetic.
#include <cstdint>

inline int32_t fx_narrow(int64_t v) {
    return static_cast<int32_t>(v);
}
// Arithmetic shift right by 12: rounds toward minus infinity.
inline int32_t fx_shift(int64_t v) {
    return static_cast<int32_t>(v >> 12);
}
// Division by 4096 truncated toward zero.
inline int32_t fx_round_shift(int64_t v) {
    return static_cast<int32_t>(v >= 0 ? v >> 12 : -((-v) >> 12));
}
