#pragma once
// What a player reads off the flight screen through the real window: the status bar's numbers.
#include <cstdint>

#include "tests/integration/GameWindow.h"

// The status bar's numbers (units digit's x, digit count), drawn from the digit strip of
// "rollers.pcx" at (8 d, 8), 8 x 10 pixels, at y = 4.
struct sBarNumber {
    int32_t unitsX, count;
};
inline constexpr sBarNumber kSpeedMph = {53, 3}, kAltitudeFt = {129, 5}, kHeading = {193, 3},
                            kDamagePercent = {468, 3}, kRounds = {545, 4};

// A number of the status bar in the window's last look, digit by digit against the strip; -1
// when a digit is not the strip's (the bar is hidden, or covered).
inline int32_t ReadBarNumber(cGameWindow& w, const sShotImage& rollers, sBarNumber number) {
    int32_t value = 0;
    for (int32_t i = 0, scale = 1; i < number.count; ++i, scale *= 10) {
        int32_t best = -1;
        double closest = cGameWindow::kMatch;
        for (int32_t d = 0; d < 10; ++d) {
            const double apart = w.Difference(rollers, {number.unitsX - 8 * i, 4, 8, 10}, 8 * d, 8);
            if (apart < closest) {
                closest = apart;
                best = d;
            }
        }
        if (best < 0) return -1;
        value += best * scale;
    }
    return value;
}
