#pragma once
// Conversions between the flight model (feet, radians; x = world z, y = minus world x, z = up)
// and the occupant (world units, 65536 angle units a turn). Model output may be huge or not a
// number, so every conversion into whole units saturates and turns NaN into 0.
#include <cmath>
#include <cstdint>

#include "Include/Units.h"

inline constexpr double kFtPerWu = 0.0032039452;
inline constexpr double kRadPerRu = 0.0000958738;

// Rounded half away from zero, the sign kept, held to the int range.
inline int32_t RoundHalfAway(double value) {
    if (!(value == value)) return 0;
    return ToWholeUnits(value >= 0.0 ? std::trunc(value + 0.5) : -std::trunc(0.5 - value));
}

inline int32_t FeetToWuRounded(double feet) {
    return RoundHalfAway(feet * kWuPerFoot);
}
inline int32_t RadiansToRuRounded(double radians) {
    return RoundHalfAway(radians * kRuPerRadian);
}
