// The solo road: SimHost started in the run tree as ./run starts it, on a virtual X display,
// driven only through its window by synthesised X input, as a player drives it. From the
// desktop through the main menu and the setup page to an Allied free flight on "FF01" in the
// P-51, a few seconds of flight, the flight map opened and closed with M, Escape and its
// question (a yes ends the game and returns to the main menu), an Axis training flight left the
// same way, and out through the menu's exit and its confirmation; the program ends with
// status 0.
//
// Each screen is recognised by comparing what the window shows with the page's image from the
// run tree. Pictures of the screens go to VANTOREL_KEEP_SHOTS when it is set; on a failure the
// last frame is kept (there, or beside the test) and its path printed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/GameWindow.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tClock = cGameWindow::tClock;
using sRegion = sScreenRegion;

const fs::path kGame = VANTOREL_GAME_DIR;
const fs::path kImages = kGame / "Plugins" / "FrontEnd";
// Loading the plug-ins and the first map take the longest; only a run that hangs waits these out.
constexpr uint32_t kLoadMs = 90000;
constexpr uint32_t kScreenMs = 30000;
constexpr uint32_t kFlightStartMs = 90000;
constexpr uint32_t kEndMs = 30000;
constexpr double kMatch = cGameWindow::kMatch;

void Pause(uint32_t ms) {
    cGameWindow::Pause(ms);
}

class SoloRoadTest : public TempDirTest {
  protected:
    fs::path ShotFolder() const { return KeptShotsFolder(mTemp.Path()); }

    // SimHost as ./run starts it: in the run tree, with no arguments, on our display.
    bool StartGame(std::string* error) {
        return mW.Start(kGame, "", mTemp.Path(), mTemp.Path() / kSimHostStderrFile, error);
    }

    bool FindWindow() { return mW.FindWindow(kLoadMs); }
    const sShotImage& Look() { return mW.Look(); }
    double Difference(const sShotImage& ref, sRegion at, int32_t refX = -1, int32_t refY = -1) {
        return mW.Difference(ref, at, refX, refY);
    }
    bool Shows(const char* image, std::vector<sRegion> regions) { return mW.Shows(image, regions); }
    bool WaitUntil(const std::function<bool()>& shown, uint32_t timeoutMs) {
        return mW.WaitUntil(shown, timeoutMs);
    }
    bool WaitFor(const char* image, std::vector<sRegion> regions, uint32_t timeoutMs = kScreenMs) {
        return mW.WaitFor(image, regions, timeoutMs);
    }
    bool Ended() { return mW.Ended(); }
    void Park() { mW.Park(); }
    void Click(int32_t x, int32_t y) { mW.Click(x, y); }
    void Press(const char* key) { mW.Press(key); }
    bool ClickUntil(int32_t x, int32_t y, const std::function<bool()>& shown,
                    uint32_t timeoutMs = 8000) {
        return mW.ClickUntil(x, y, shown, timeoutMs);
    }
    sShotImage Reference(const char* name) { return mW.Reference(name); }

    // Keeps the screen's picture under the name; `again` false keeps the frame just looked at.
    void Keep(const std::string& name, bool again = true) { mW.Keep(ShotFolder(), name, again); }
    void KeepLastFrame() {
        const fs::path folder =
            std::getenv("VANTOREL_KEEP_SHOTS") ? ShotFolder() : fs::current_path();
        const fs::path file = mW.Keep(folder, "last-frame", false);
        if (!file.empty()) std::printf("last frame kept: %s\n", file.c_str());
    }
    std::string Errors() const { return mW.Errors(); }

    // Whether a drop-down menu shows at (x, y): its strip's top and left edges are there.
    bool MenuShown(const char* strip, int32_t x, int32_t y, int32_t w) {
        const sShotImage image = Reference(strip);
        return Difference(image, {x, y, w, 2}, 0, 0) < kMatch &&
               Difference(image, {x, y, 2, 30}, 0, 0) < kMatch;
    }
    // The main menu's game list entry, after opening the list (entries 20 pixels apart).
    bool ChooseGame(int32_t entry, const char* setupImage) {
        if (!ClickUntil(135, 26, [&] { return MenuShown("SoloMainMenu.pcx", 27, 47, 217); }))
            return false;
        return ClickUntil(135, 47 + 6 + 20 * entry + 10, [&] {
            return Shows(setupImage, {{0, 0, 640, 300}});
        });
    }
    // A setup menu's first entry, chosen through its bar button.
    bool ChooseFirstInSetupMenu(int32_t barX, int32_t menuX) {
        if (!ClickUntil(barX, 26, [&] { return MenuShown("SoloSetupMenu.pcx", menuX, 47, 138); }))
            return false;
        return ClickUntil(menuX + 8 + 60, 47 + 6 + 10,
                          [&] { return !MenuShown("SoloSetupMenu.pcx", menuX, 47, 138); });
    }
    // FLY on the setup page, through the start splash to the briefing.
    bool FlyToBriefing() {
        bool splash = false;
        const bool briefing = ClickUntil(
            395, 26,
            [&] {
                if (!splash && Shows("FlySplashNA.pcx", {{0, 0, 640, 300}})) {
                    splash = true;
                    Keep("03-start-splash", false);
                }
                return Shows("SoloBriefPanel.pcx", {{0, 0, 640, 60}, {0, 420, 640, 60}});
            },
            kFlightStartMs);
        return briefing;
    }
    // FLY on the briefing: the page goes and the world shows through.
    bool FlyFromBriefing() {
        const sShotImage brief = Reference("SoloBriefPanel.pcx");
        return ClickUntil(112, 443, [&] {
            return Difference(brief, {0, 0, 640, 60}) > 2 * kMatch &&
                   Difference(brief, {0, 420, 640, 60}) > 2 * kMatch;
        });
    }
    // M in flight: the flight map covers the world, and goes again at the next M. Its panel's
    // margins left and right of the map are what no roster, switch or map covers.
    bool ToggleFlightMap(bool open) {
        auto shown = [&] {
            return Shows("FlyMapPanel.pcx", {{0, 40, 60, 380}, {604, 40, 36, 380}});
        };
        for (int attempt = 0; attempt < 3; ++attempt) {
            Press("m");
            if (WaitUntil([&] { return shown() == open; }, 8000)) return true;
        }
        return false;
    }
    // Escape, the question, and yes: back to the main menu after the game has ended.
    bool LeaveFlight(const std::string& picture) {
        const sShotImage panel = Reference("QueryDialogPanel.pcx");
        // The panel's left margin, which neither its title, its text nor its buttons cover.
        auto question = [&] { return Difference(panel, {135, 116, 28, 246}, 2, 2) < kMatch; };
        bool asked = false;
        for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
            Press("Escape");
            asked = WaitUntil(question, 8000);
        }
        if (!asked) return false;
        Keep(picture);
        Press("Return");
        return WaitFor("mainmenu.pcx", {{0, 0, 640, 380}});
    }

    cGameWindow mW{kImages, "solo-"};
};

TEST_F(SoloRoadTest, FromTheDesktopThroughAFreeFlightAndATrainingFlightAndOut) {
    std::string error;
    ASSERT_TRUE(mW.StartDisplay(&error)) << error;
    ASSERT_TRUE(StartGame(&error)) << error;
    bool passed = false;
    auto step = [&](bool ok, const char* what) {
        if (!ok) ADD_FAILURE() << "the road stopped at: " << what << "\n" << Errors();
        return ok;
    };
    [&] {
        if (!step(FindWindow(), "the program's window")) return;
        Look();
        Park();
        if (!step(WaitFor("mainmenu.pcx", {{0, 0, 640, 380}}, kLoadMs), "the main menu")) return;
        Keep("01-main-menu");

        // An Allied free flight on FF01 (the only Allied free flight) in the P-51.
        if (!step(ChooseGame(2, "ff_alied.pcx"), "the Allied free-flight setup page")) return;
        if (!step(ChooseFirstInSetupMenu(95, 26), "the scenario menu")) return;
        if (!step(ChooseFirstInSetupMenu(245, 176), "the aircraft menu")) return;
        Keep("02-setup-allied-free-flight");
        if (!step(FlyToBriefing(), "the briefing")) return;
        Keep("04-briefing");
        if (!step(FlyFromBriefing(), "the flight")) return;
        Pause(3000);
        Keep("05-flight");
        if (!step(ToggleFlightMap(true), "the flight map")) return;
        Pause(2500);  // the map places its units on its two-second tick
        Keep("05a-flight-map");
        if (!step(ToggleFlightMap(false), "the flight after the map")) return;
        if (!step(LeaveFlight("06-quit-question"), "the main menu after the flight")) return;
        Keep("07-main-menu-again");

        // An Axis training flight.
        if (!step(ChooseGame(1, "tr_axis.pcx"), "the Axis training setup page")) return;
        Keep("08-setup-axis-training");
        if (!step(FlyToBriefing(), "the training briefing")) return;
        if (!step(FlyFromBriefing(), "the training flight")) return;
        Pause(2000);
        Keep("09-training-flight");
        if (!step(LeaveFlight("10-quit-question"), "the main menu after training")) return;

        // Out through the menu's exit and its confirmation.
        if (!step(ClickUntil(548, 26,
                             [&] {
                                 return Shows("exitdesk.pcx", {{0, 0, 640, 400}});
                             }),
                  "the exit confirmation"))
            return;
        Keep("11-exit-confirmation");
        Click(527, 443);
        const auto until =
            tClock::now() + std::chrono::milliseconds(uint64_t(kEndMs) * kRunSlowdown);
        while (!Ended() && tClock::now() < until) Pause(100);
        if (!step(Ended(), "the program's end")) return;
        passed = true;
    }();
    if (!passed) KeepLastFrame();
    ASSERT_TRUE(passed);
    EXPECT_EQ(mW.ExitCode(), 0) << Errors();
}

}  // namespace
