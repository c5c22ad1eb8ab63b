#pragma once
// How many times slower a sanitizer build runs the program than a plain build: the bounds on a
// whole run or an orderly end, which only a run that hangs waits out, stretch with it.
#include <cstdint>

#if defined(VANTOREL_TSAN)
inline constexpr uint32_t kSanitizerSlowdown = 8;
#elif defined(VANTOREL_ASAN)
inline constexpr uint32_t kSanitizerSlowdown = 3;
#else
inline constexpr uint32_t kSanitizerSlowdown = 1;
#endif
