#pragma once
// The README's first flight in numbers (see "A first flight"), for the flights that follow its
// words: at unit level, and through the real window.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>

namespace nFirstFlight {

inline constexpr int kPitchTrimNotches = 8;  // Ctrl+keypad 2: nose up
inline constexpr int kYawTrimNotches = 3;    // Ctrl+keypad 1: nose right
inline constexpr int kRollTrimNotches = 3;   // Ctrl+keypad 6: right wing down
inline constexpr int kRotateMph = 110;
inline constexpr int kClimbFromFt = 50;                         // above the runway's figure
inline constexpr int kClimbSlowMph = 150, kClimbFastMph = 175;  // Up below, Down above
inline constexpr int kGearUpFt = 300, kTurnBackFt = 500;        // above the runway's figure
inline constexpr int kBankLeastDeg = 20, kBankMostDeg = 40;
inline constexpr int kRollOutDeg = 20;  // this far short of the heading wanted: level the wings
inline constexpr double kLookS = 0.5;   // a person looks and taps twice a second
// From the end of the turn back to the slowing down. Longer, the final approach is longer too,
// and a turn onto the line that ends past it has time to come back.
inline constexpr double kDownwindS = 15.0;
inline constexpr int kDownwindTrimOut = 4, kDownwindRollTrimOut = 1;
inline constexpr double kNoseLowDeg = -2.0, kNoseHighDeg = 3.0;  // the nose near the horizon
inline constexpr int kFlapNotches = 5, kFlapMph = 170, kApproachTrimNotches = 6;
inline constexpr int kGlideSlowMph = 105, kGlideFastMph = 115;
// Stretching the glide with power and full flap: these notches of roll trim and the yaw trim
// back in. On the final approach the power changes with the yaw trim alone.
inline constexpr int kFlapPowerRollTrim = 2;
inline constexpr int kBaseBankLeastDeg = 10, kBaseBankMostDeg = 15;
// The gliding turn onto the line ends this far past 090; the bank, at most kFinalBankDeg from
// there, then carries it on towards 110. Ended at 110 instead, the wings still bank 15 degrees and
// taps take them out so slowly that the heading swings on past 090, away from the line.
inline constexpr int kBaseRollOutDeg = 30;
inline constexpr double kLandingTapS = 0.25;  // the shortest tap from the turn onto the line on
inline constexpr int kInterceptDeg = 20;      // at most this far off the runway's heading
// "Less than half as tall as the gunsight's cross" (23 of the picture's 480 pixels): below this
// the strip is steered by its near end, from this by its lean.
inline constexpr int kSlantTallPx = 10;
// "5 degrees when it leans about 25 degrees from upright, 10 when it leans 45, 20 when it leans
// 65 or more": degrees off the runway's heading per pixel its middle line runs across per pixel
// down (the tangent of its lean), then held within kInterceptDeg.
inline constexpr double kDegreesPerSlant = 10.0;
// The most bank towards the heading wanted: "one end of the horizon a fifth of the picture's
// height lower than the other".
inline constexpr int kFinalBankDeg = 8;
// Below this many feet above the runway, at most this much ("a tenth"): wings banked further
// there are still coming level when the wheels touch, and one wheel first throws the other wing
// down.
inline constexpr int kLowFt = 100, kLowBankDeg = 4;
// From 30 ft up, taps of Up (the nose held down) with the wings within 2 degrees of level: "one
// end of the horizon lower than the other by about the height of the gunsight's cross".
inline constexpr int kFlareFt = 30, kFlareBankDeg = 2, kBrakeMph = 80;
// Braking, this many degrees off the heading wanted: only the brake on the side to turn to. With
// both held, the rudder keys hardly turn the aircraft.
inline constexpr int kBrakeTurnDeg = 2;
// On the ground: the wings within this many degrees of level, and the heading this far off the
// runway's towards its line while the runway leans more than kRollLeanDeg.
inline constexpr int kRollWingsDeg = 3, kRollAsideDeg = 2, kRollLeanDeg = 20;

// The heading `off` degrees right of the runway's, at most kInterceptDeg off it.
inline int32_t TowardsLine(int32_t runway, int32_t off) {
    return (runway + std::clamp(off, -kInterceptDeg, kInterceptDeg) + 360) % 360;
}
// Step 12's heading while the runway's strip is short: "head twice as far from 090 as that
// bearing, on its side".
inline int32_t ByNearEnd(int32_t runway, double bearingDeg) {
    return TowardsLine(runway, 2 * int32_t(std::lround(bearingDeg)));
}
// Step 14: the heading, `off` degrees right of the one wanted and `lastOff` at the last look,
// already swings back towards it (a rudder tap would swing it on past).
inline bool SwingingBack(int32_t off, int32_t lastOff) {
    return (off > 0) == (lastOff > 0) && std::abs(off) < std::abs(lastOff);
}
// Step 14's brakes below kBrakeMph, `off` degrees right of the heading wanted: both, or only
// the one on the side to turn to.
struct sBrakes {
    bool left, right;
};
inline sBrakes Brakes(int32_t off) {
    return {off > -kBrakeTurnDeg, off < kBrakeTurnDeg};
}

}  // namespace nFirstFlight
