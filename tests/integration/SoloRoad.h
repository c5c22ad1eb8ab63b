#pragma once
// The player's road through the solo menus in the real window: the main menu, its game list, a
// setup page's drop menus, FLY to the briefing and FLY again into the flight. Each step clicks
// until its page shows (a loaded machine may miss a click) and says whether it did; a test that
// checks each page of the road asserts step by step, one that only needs the flight takes the
// whole road at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "tests/integration/GameWindow.h"

// The run tree the road tests start SimHost in, and the front end's pictures in it.
inline const std::filesystem::path kGame = VANTOREL_GAME_DIR;
inline const std::filesystem::path kImages = kGame / "Plugins" / "FrontEnd";
// Only a run that hangs waits these out: loading up to the main menu, and the road from the menu
// into a flight.
inline constexpr uint32_t kLoadMs = 90000;
inline constexpr uint32_t kFlightStartMs = 90000;

// Whether a drop-down menu shows at (x, y): its strip's top and left edges are there.
inline bool DropMenuShown(cGameWindow& w, const char* strip, int32_t x, int32_t y, int32_t width) {
    const sShotImage image = w.Reference(strip);
    return w.Difference(image, {x, y, width, 2}, 0, 0) < cGameWindow::kMatch &&
           w.Difference(image, {x, y, 2, 30}, 0, 0) < cGameWindow::kMatch;
}

// The program's window, and its main menu in it with the pointer parked off its buttons.
inline bool ReachMainMenu(cGameWindow& w, uint32_t loadMs) {
    if (!w.FindWindow(loadMs)) return false;
    w.Park();
    return w.WaitFor("mainmenu.pcx", {{0, 0, 640, 380}}, loadMs);
}

// The main menu's game list, opened by its bar button.
inline bool OpenGameList(cGameWindow& w) {
    return w.ClickUntil(135, 26, [&] { return DropMenuShown(w, "SoloMainMenu.pcx", 27, 47, 217); });
}

// The open game list's entry (20 pixels a row), until its setup page's image shows in `page`.
inline constexpr sScreenRegion kSetupPageUpper = {0, 0, 640, 300};
inline bool ChooseListedGame(cGameWindow& w, int32_t entry, const char* setupImage,
                             sScreenRegion page = kSetupPageUpper) {
    return w.ClickUntil(135, 47 + 6 + 20 * entry + 10, [&] { return w.Shows(setupImage, {page}); });
}

// The game list opened and its entry chosen.
inline bool ChooseGame(cGameWindow& w, int32_t entry, const char* setupImage,
                       sScreenRegion page = kSetupPageUpper) {
    return OpenGameList(w) && ChooseListedGame(w, entry, setupImage, page);
}

// A setup menu's first entry, chosen through its bar button.
inline bool ChooseFirstInSetupMenu(cGameWindow& w, int32_t barX, int32_t menuX) {
    auto shown = [&] { return DropMenuShown(w, "SoloSetupMenu.pcx", menuX, 47, 138); };
    return w.ClickUntil(barX, 26, shown) &&
           w.ClickUntil(menuX + 8 + 60, 47 + 6 + 10, [&] { return !shown(); });
}

// The game list's Allied free flight, whose setup page offers FF01 and the P-51 first.
inline constexpr int32_t kAlliedFreeFlightEntry = 2;
inline constexpr const char* kAlliedFreeFlightPage = "ff_alied.pcx";

// The Allied free flight's setup page with its map and its aircraft chosen.
inline bool SetUpAlliedFreeFlight(cGameWindow& w) {
    return ChooseGame(w, kAlliedFreeFlightEntry, kAlliedFreeFlightPage) &&
           ChooseFirstInSetupMenu(w, 95, 26) && ChooseFirstInSetupMenu(w, 245, 176);
}

// The briefing's panel where neither its text nor its pictures cover it: its top and its foot.
inline const std::vector<sScreenRegion> kBriefingBands = {{0, 0, 640, 60}, {0, 420, 640, 60}};

// FLY on the setup page, until the briefing's panel shows in `panel` (the world's set-up before
// it takes the longest); `eachLook` sees every look of the wait.
inline bool FlyToBriefing(cGameWindow& w, uint32_t flightStartMs,
                          const std::vector<sScreenRegion>& panel = kBriefingBands,
                          const std::function<void()>& eachLook = {}) {
    return w.ClickUntil(
        395, 26,
        [&] {
            if (eachLook) eachLook();
            return w.Shows("SoloBriefPanel.pcx", panel);
        },
        flightStartMs);
}

// FLY on the briefing: the page goes and the world shows through.
inline bool FlyFromBriefing(cGameWindow& w) {
    const sShotImage brief = w.Reference("SoloBriefPanel.pcx");
    return w.ClickUntil(112, 443, [&] {
        return w.Difference(brief, {0, 0, 640, 60}) > 2 * cGameWindow::kMatch &&
               w.Difference(brief, {0, 420, 640, 60}) > 2 * cGameWindow::kMatch;
    });
}

// From the main menu to the Allied free flight on FF01 in the P-51, the way the player goes:
// the game list, the setup page's two drop menus, FLY to the briefing, and FLY again. False
// where the road stopped.
inline bool FlyAlliedFreeFlight(cGameWindow& w, uint32_t flightStartMs) {
    return SetUpAlliedFreeFlight(w) && FlyToBriefing(w, flightStartMs) && FlyFromBriefing(w);
}

// Escape in flight, the question, and yes: back to the main menu, within `menuMs`. `asked`
// sees the question before it is answered.
inline bool LeaveFlight(cGameWindow& w, uint32_t menuMs, const std::function<void()>& asked = {}) {
    const sShotImage panel = w.Reference("QueryDialogPanel.pcx");
    // The panel's left margin, which neither its title, its text nor its buttons cover.
    auto question = [&] {
        return w.Difference(panel, {135, 116, 28, 246}, 2, 2) < cGameWindow::kMatch;
    };
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        w.Press("Escape");
        shown = w.WaitUntil(question, 8000);
    }
    if (!shown) return false;
    if (asked) asked();
    w.Press("Return");
    return w.WaitFor("mainmenu.pcx", {{0, 0, 640, 380}}, menuMs);
}
