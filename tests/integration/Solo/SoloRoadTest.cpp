// The solo road: SimHost started in the run tree as ./run starts it, on a virtual X display,
// driven only through its window by synthesised X input, as a player drives it. From the
// desktop through the main menu and the setup page to an Allied free flight on "FF01" in the
// P-51, a few seconds of flight, Escape and its question (a yes ends the game and returns to the
// main menu), an Axis training flight left the same way, and out through the menu's exit and its
// confirmation; the program ends with status 0.
//
// Each screen is recognised by comparing what the window shows with the page's image from the
// run tree. Pictures of the screens go to VANTOREL_KEEP_SHOTS when it is set; on a failure the
// last frame is kept (there, or beside the test) and its path printed.
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"
#include "tests/integration/SimHostRun.h"
#include "tests/support/PcxShot.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"

namespace {

namespace fs = std::filesystem;
using tClock = std::chrono::steady_clock;

const fs::path kGame = VANTOREL_GAME_DIR;
const fs::path kImages = kGame / "Plugins" / "FrontEnd";
constexpr int32_t kDesktopW = 640, kDesktopH = 480;
// Loading the plug-ins and the first map take the longest; only a run that hangs waits these out.
constexpr uint32_t kLoadMs = 90000;
constexpr uint32_t kScreenMs = 30000;
constexpr uint32_t kFlightStartMs = 90000;
constexpr uint32_t kEndMs = 30000;
// Long enough for the program's frame to see a press before its release, also when loaded.
constexpr uint32_t kHoldMs = 300;
constexpr uint32_t kSettleMs = 400;
// A screen matches a page image when the mean difference per colour channel stays below this
// (the screen's 16-bit colours, the cursor and the page's labels account for the rest).
constexpr double kMatch = 14.0;

struct sRegion {
    int32_t x, y, w, h;
};

void Pause(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms * kRunSlowdown));
}

sShotImage Reference(const char* name) {
    return ReadShotPcx(kImages / name);
}

class SoloRoadTest : public TempDirTest {
  protected:
    ~SoloRoadTest() override {
        if (mPid > 0) {
            int code = 0;
            if (!kernel_process_wait(mPid, 0, &code)) {
                kill(mPid, SIGKILL);
                kernel_process_wait(mPid, 10000, &code);
            }
        }
    }

    fs::path ShotFolder() const {
        const char* keep = std::getenv("VANTOREL_KEEP_SHOTS");
        return keep && keep[0] ? fs::path(keep) : mTemp.Path();
    }

    // SimHost as ./run starts it: in the run tree, with no arguments, on our display.
    bool StartGame(std::string* error) {
        const std::string command = "cd '" + kGame.string() +
                                    "' && unset SDL_VIDEODRIVER && DISPLAY='" + mX.Name() +
                                    "' XDG_RUNTIME_DIR='" + mTemp.Path().string() +
                                    "' SDL_AUDIODRIVER=dummy exec ./SimHost 2>>'" +
                                    (mTemp.Path() / kSimHostStderrFile).string() + "'";
        sKernelStartOptions options;
        options.newProcessGroup = true;
        mPid = kernel_process_start({"/bin/sh", "-c", command}, options, error);
        return mPid > 0;
    }

    bool FindWindow() {
        const auto until =
            tClock::now() + std::chrono::milliseconds(uint64_t(kLoadMs) * kRunSlowdown);
        while (tClock::now() < until && !Ended()) {
            if (mX.FindWindow(kDesktopW, kDesktopH, 500)) return true;
        }
        return false;
    }

    // The window's picture, with the desktop's place in it.
    const sShotImage& Look() {
        sShotImage shot = mX.Grab();
        if (shot.width >= kDesktopW && shot.height >= kDesktopH) {
            mLast = std::move(shot);
            mOriginX = (mLast.width - kDesktopW) / 2;
            mOriginY = (mLast.height - kDesktopH) / 2;
        }
        return mLast;
    }

    // Mean difference per channel between the screen's region (desktop coordinates) and the
    // image's pixels at (refX, refY) onwards; large when either cannot be read.
    double Difference(const sShotImage& ref, sRegion at, int32_t refX = -1, int32_t refY = -1) {
        if (refX < 0) refX = at.x;
        if (refY < 0) refY = at.y;
        if (mLast.rgb.empty() || ref.width < refX + at.w || ref.height < refY + at.h) return 1e9;
        double sum = 0;
        for (int32_t y = 0; y < at.h; ++y) {
            for (int32_t x = 0; x < at.w; ++x) {
                const uint8_t* s = mLast.At(mOriginX + at.x + x, mOriginY + at.y + y);
                const uint8_t* r = ref.At(refX + x, refY + y);
                for (int c = 0; c < 3; ++c) sum += std::abs(int(s[c]) - int(r[c]));
            }
        }
        return sum / (double(at.w) * at.h * 3);
    }
    bool Shows(const char* image, std::vector<sRegion> regions) {
        const sShotImage ref = Reference(image);
        for (const sRegion& region : regions) {
            if (Difference(ref, region) >= kMatch) return false;
        }
        return true;
    }

    // Polls the window until the condition holds; false when it never did in time.
    bool WaitUntil(const std::function<bool()>& shown, uint32_t timeoutMs) {
        const auto until =
            tClock::now() + std::chrono::milliseconds(uint64_t(timeoutMs) * kRunSlowdown);
        while (tClock::now() < until) {
            Look();
            if (shown()) return true;
            if (Ended()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        return false;
    }
    bool WaitFor(const char* image, std::vector<sRegion> regions, uint32_t timeoutMs = kScreenMs) {
        return WaitUntil([&] { return Shows(image, regions); }, timeoutMs);
    }
    bool Ended() {
        if (mEnded) return true;
        mEnded = kernel_process_wait(mPid, 0, &mExitCode);
        return mEnded;
    }

    // The pointer out of the way of the pages' buttons and pictures.
    void Park() { mX.MoveTo(mOriginX + kDesktopW - 8, mOriginY + kDesktopH - 8); }
    void Click(int32_t x, int32_t y) {
        mX.MoveTo(mOriginX + x, mOriginY + y);
        Pause(kSettleMs);
        mX.Button(1, true);
        Pause(kHoldMs);
        mX.Button(1, false);
        Pause(kSettleMs);
    }
    void Press(const char* key) {
        mX.Key(key, true);
        Pause(kHoldMs);
        mX.Key(key, false);
        Pause(kSettleMs);
    }
    // Clicks until the expected screen shows, a few times at most (a loaded machine may miss a
    // click while it draws a frame); false when it never showed.
    bool ClickUntil(int32_t x, int32_t y, const std::function<bool()>& shown,
                    uint32_t timeoutMs = 8000) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Click(x, y);
            Park();
            if (WaitUntil(shown, timeoutMs)) return true;
        }
        return false;
    }

    // Keeps the screen's picture under the name and reports where it went; `again` false keeps
    // the frame just looked at.
    void Keep(const std::string& name, bool again = true) {
        if (again) Look();
        const fs::path file = ShotFolder() / ("solo-" + name + ".pcx");
        if (WriteShotPcx(mLast, file.string())) {
            std::printf("picture: %s\n", file.c_str());
            mShots.push_back(file);
        }
    }
    void KeepLastFrame() {
        const fs::path folder =
            std::getenv("VANTOREL_KEEP_SHOTS") ? ShotFolder() : fs::current_path();
        const fs::path file = folder / "solo-last-frame.pcx";
        if (WriteShotPcx(mLast, file.string())) std::printf("last frame kept: %s\n", file.c_str());
    }
    std::string Errors() const {
        std::string text;
        for (const std::string& line : ReadLines(mTemp.Path() / kSimHostStderrFile))
            text += line + "\n";
        return text;
    }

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

    cXDisplay mX;
    int mPid = -1;
    bool mEnded = false;
    int mExitCode = -1;
    sShotImage mLast;
    int32_t mOriginX = 0, mOriginY = 0;
    std::vector<fs::path> mShots;
};

TEST_F(SoloRoadTest, FromTheDesktopThroughAFreeFlightAndATrainingFlightAndOut) {
    std::string error;
    ASSERT_TRUE(mX.Start(800, 600, &error)) << error;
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
    EXPECT_EQ(mExitCode, 0) << Errors();
}

}  // namespace
