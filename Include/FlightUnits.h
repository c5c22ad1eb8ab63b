#pragma once
// Conversions the flight models share. Model positions come from integration and from the
// aircraft, so a value may be huge or not a number; world coordinates saturate rather than
// overflow, and a value that is not a number becomes 0.
#include <cmath>
#include <cstdint>
#include <limits>

inline constexpr double kFeetPerWu = 0.0032039452;  // terrain heights in world units to feet
inline constexpr double kFeetPerMetre = 3.28084;
inline constexpr double kFpsPerKnot = 1.688;
inline constexpr double kKnotsPerFps = 0.5925;

// Truncation toward zero into the int range.
inline int32_t TruncToInt32(double value) {
    if (!(value == value)) return 0;
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}
