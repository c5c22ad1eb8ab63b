#pragma once
// The unit systems that meet in this program, and the one place that converts between them.
//   Wu: world units, 1/1024 m.           Au: angle units, 182 a degree, 65520 a turn.
//   Ru: 65536-a-turn angles of the AI and flight models (10430.374 a radian).
//   Ft: feet, 312.1152 world units each.  Fx: 4.12 fixed point, 4096 = 1.0.
//   Ms: milliseconds.  Mps: metres a second; the data files' miles an hour are 0.447 Mps each.
// The flight models work in feet and radians (x = world z, y = minus world x, z = up); their
// output may be huge or not a number, so every conversion into whole units saturates and turns
// NaN into 0.
#include <cmath>
#include <cstdint>

inline constexpr int32_t kWuPerMetre = 1024;
inline constexpr int32_t kAuPerDegree = 182;
inline constexpr int32_t kAuPerTurn = 65520;  // 360 x 182: just under the 16-bit full turn
inline constexpr int32_t kRuPerTurn = 65536;
inline constexpr double kRuPerRadian = 10430.374;
inline constexpr double kDegreesPerRadian = 57.29578;
inline constexpr double kWuPerFoot = 312.1152;
inline constexpr int32_t kFxOne = 4096;
inline constexpr int32_t kMsPerSecond = 1000;
// A ground height the host answers outside these is no height: the terrain is not loaded there.
inline constexpr int32_t kLowestGroundWu = -1000 * kWuPerMetre;
inline constexpr int32_t kHighestGroundWu = 5000 * kWuPerMetre;
inline constexpr float kMpsPerMph = 0.447f;
// The statute mile an hour, exact: for reckoning from what the overlay shows, never the data's.
inline constexpr double kMpsPerStatuteMph = 0.44704;
// The host's own rounded forms of 1/182 and 65520 / 2 pi: results depend on these digits.
inline constexpr double kDegreesPerAu = 0.0054945;
inline constexpr double kAuPerRadian = 10427.832;
// Flight-model factors. kFeetPerWu and kRadPerRu are the exact inverses of kWuPerFoot and of
// 65536 / 2 pi; the others are the aircraft data's own digits.
inline constexpr double kFeetPerWu = 0.0032039451703762965;
inline constexpr double kRadPerRu = 0.00009587379924285257;
inline constexpr double kFeetPerMetre = 3.2808398544653277;
inline constexpr double kFpsPerKnot = 1.688;
inline constexpr double kKnotsPerFps = 0.5925;

// Whole units from a computed value: truncated toward zero, held to the int32_t range, NaN as 0,
// so values from outside (plug-ins, files) never reach an undefined conversion.
constexpr int32_t ToWholeUnits(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

constexpr int32_t MetresToWu(double metres) {
    return ToWholeUnits(metres * kWuPerMetre);
}
constexpr double WuToMetres(int32_t wu) {
    return double(wu) / kWuPerMetre;
}
constexpr int32_t DegreesToAu(double degrees) {
    return ToWholeUnits(degrees * kAuPerDegree);
}
constexpr double AuToDegrees(int32_t au) {
    return double(au) / kAuPerDegree;
}

constexpr double WuToFeet(double wu) {
    return wu / kWuPerFoot;
}
constexpr double FeetToWu(double feet) {
    return feet * kWuPerFoot;
}
constexpr int32_t RadiansToRu(double radians) {
    return ToWholeUnits(radians * kRuPerRadian);
}
constexpr double RuToRadians(int32_t ru) {
    return double(ru) / kRuPerRadian;
}

constexpr int32_t FloatToFx(double value) {
    return ToWholeUnits(value * kFxOne);
}
constexpr double FxToFloat(int32_t fx) {
    return double(fx) / kFxOne;
}

constexpr float PercentToFraction(float percent) {
    return percent * 0.01f;
}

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
