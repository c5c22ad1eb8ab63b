#pragma once
// The angles the aircraft pilot flies by (private to the library), in radians.
#include "Plugins/UnitAI/ControllerKit.h"

inline constexpr double kDeg2 = AIDegrees(2);
inline constexpr double kDeg5 = AIDegrees(5);
inline constexpr double kDeg6 = AIDegrees(6);
inline constexpr double kDeg10 = AIDegrees(10);
inline constexpr double kDeg15 = AIDegrees(15);
inline constexpr double kDeg20 = AIDegrees(20);
inline constexpr double kDeg30 = AIDegrees(30);
inline constexpr double kDeg45 = AIDegrees(45);
// Written to these digits, one step of the last digit above 55 times the degree factor.
inline constexpr double kDeg55 = 0.9599310887222223;
inline constexpr double kDeg60 = AIDegrees(60);
inline constexpr double kDeg70 = AIDegrees(70);
inline constexpr double kDeg75 = AIDegrees(75);
inline constexpr double kDeg90 = kAIHalfPi;

// The idle circle and the altitude holds' pitch limit.
inline constexpr double kIdleBank = kDeg30;
inline constexpr double kAltitudePitchLimit = kDeg20;
