#pragma once
// The README's first flight in numbers (see "A first flight"), for the flights that follow its
// words: at unit level, and through the real window.

namespace nFirstFlight {

inline constexpr int kPitchTrimNotches = 8;  // Ctrl+keypad 2: nose up
inline constexpr int kYawTrimNotches = 3;    // Ctrl+keypad 1: nose right
inline constexpr int kRollTrimNotches = 3;   // Ctrl+keypad 6: right wing down
inline constexpr int kRotateMph = 110;
inline constexpr int kClimbFromFt = 50;                         // above the runway's figure
inline constexpr int kClimbSlowMph = 150, kClimbFastMph = 175;  // Up below, Down above
inline constexpr int kGearUpFt = 300, kTurnBackFt = 500;        // above the runway's figure
inline constexpr int kBankLeastDeg = 20, kBankMostDeg = 40;
inline constexpr int kRollOutDeg = 20;      // this far short of the heading wanted: level the wings
inline constexpr double kLookS = 0.5;       // a person looks and taps twice a second
inline constexpr double kDownwindS = 10.0;  // from the end of the turn back to the slowing down
inline constexpr int kDownwindTrimOut = 4, kDownwindRollTrimOut = 1;
inline constexpr double kNoseLowDeg = -2.0, kNoseHighDeg = 3.0;  // the nose near the horizon
inline constexpr int kFlapNotches = 5, kFlapMph = 170, kApproachTrimNotches = 6;
inline constexpr int kGlideSlowMph = 105, kGlideFastMph = 115;
inline constexpr int kFlapPowerRollTrim = 2;  // and the yaw trim back in, with power and full flap
inline constexpr int kBaseBankLeastDeg = 10, kBaseBankMostDeg = 15;
inline constexpr int kBaseRollOutDeg = 20;     // the turn onto the line ends this far past 090
inline constexpr double kLandingTapS = 0.25;   // the shortest tap from the turn onto the line on
inline constexpr int kLinedUpOffDeg = 5;       // lined up: the near end's bearing this close to 090
inline constexpr int kLinedUpHeadingDeg = 10;  // and the heading this close
inline constexpr int kInterceptDeg = 30;       // at most this far off the runway's heading
inline constexpr int kFlareFt = 30, kBrakeMph = 80;

}  // namespace nFirstFlight
