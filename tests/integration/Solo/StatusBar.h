#pragma once
// What a player reads off the flight screen through the real window: the status bar's numbers
// and the front end's drop menus; and the road to a flight through them.
#include <cstdint>
#include <utility>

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

// Whether a drop-down menu shows at (x, y): its strip's top and left edges are there.
inline bool DropMenuShown(cGameWindow& w, const char* strip, int32_t x, int32_t y, int32_t width) {
    const sShotImage image = w.Reference(strip);
    return w.Difference(image, {x, y, width, 2}, 0, 0) < cGameWindow::kMatch &&
           w.Difference(image, {x, y, 2, 30}, 0, 0) < cGameWindow::kMatch;
}

// From the main menu to the Allied free flight in the P-51, the way the player goes: the game
// list, the setup page's two drop menus, FLY to the briefing, and FLY again. False where the
// road stopped.
inline bool FlyAlliedFreeFlight(cGameWindow& w, uint32_t flightStartMs) {
    auto menuShown = [&w](const char* strip, int32_t x, int32_t y, int32_t width) {
        return DropMenuShown(w, strip, x, y, width);
    };
    if (!w.ClickUntil(135, 26, [&] { return menuShown("SoloMainMenu.pcx", 27, 47, 217); }) ||
        !w.ClickUntil(135, 47 + 6 + 20 * 2 + 10, [&] {
            return w.Shows("ff_alied.pcx", {{0, 0, 640, 300}});
        }))
        return false;
    for (auto [barX, menuX] : {std::pair{95, 26}, {245, 176}}) {
        if (!w.ClickUntil(barX, 26,
                          [&] { return menuShown("SoloSetupMenu.pcx", menuX, 47, 138); }) ||
            !w.ClickUntil(menuX + 8 + 60, 47 + 6 + 10,
                          [&] { return !menuShown("SoloSetupMenu.pcx", menuX, 47, 138); }))
            return false;
    }
    const bool briefing = w.ClickUntil(
        395, 26,
        [&] {
            return w.Shows("SoloBriefPanel.pcx", {{0, 0, 640, 60}, {0, 420, 640, 60}});
        },
        flightStartMs);
    if (!briefing) return false;
    const sShotImage brief = w.Reference("SoloBriefPanel.pcx");
    return w.ClickUntil(112, 443, [&] {
        return w.Difference(brief, {0, 0, 640, 60}) > 2 * cGameWindow::kMatch &&
               w.Difference(brief, {0, 420, 640, 60}) > 2 * cGameWindow::kMatch;
    });
}
