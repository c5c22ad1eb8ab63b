// The start-up and the desktop on a screen larger than the pages: SimHost started in the run
// tree with "-R1" (1024 x 768) on a virtual X display. The splash, its progress meter and the
// pages stand in the middle of the screen; nothing of the meter is left outside them once the
// desktop shows, and the desktop's frames do not change while nothing happens. Sizes smaller
// than the pages end at once with a plain reason and status 1.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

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
constexpr int32_t kScreenW = 1024, kScreenH = 768;
constexpr int32_t kPageW = 640, kPageH = 480;
constexpr int32_t kLeft = (kScreenW - kPageW) / 2, kTop = (kScreenH - kPageH) / 2;
constexpr uint32_t kLoadMs = 90000;  // only a run that hangs waits it out
constexpr double kMatch = 14.0;      // as the solo road test compares pages

bool Inside(int32_t x, int32_t y) {
    return x >= kLeft && x < kLeft + kPageW && y >= kTop && y < kTop + kPageH;
}

// Pixels outside the pages' place that are not black.
int32_t LitOutside(const sShotImage& shot) {
    int32_t lit = 0;
    for (int32_t y = 0; y < shot.height; ++y) {
        for (int32_t x = 0; x < shot.width; ++x) {
            const uint8_t* c = shot.At(x, y);
            if (!Inside(x, y) && c[0] + c[1] + c[2] > 24) ++lit;
        }
    }
    return lit;
}

// Mean difference per channel between the pages' place on the screen and the image.
double Difference(const sShotImage& shot, const sShotImage& page, int32_t rows) {
    if (shot.width < kScreenW || shot.height < kScreenH || page.width < kPageW) return 1e9;
    double sum = 0;
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < kPageW; ++x) {
            const uint8_t* s = shot.At(kLeft + x, kTop + y);
            const uint8_t* r = page.At(x, y);
            for (int c = 0; c < 3; ++c) sum += std::abs(int(s[c]) - int(r[c]));
        }
    }
    return sum / (double(kPageW) * rows * 3);
}

class ScreenSizeTest : public TempDirTest {
  protected:
    ~ScreenSizeTest() override {
        if (mPid > 0) {
            int code = 0;
            kill(mPid, SIGTERM);
            if (!kernel_process_wait(mPid, 10000 * kRunSlowdown, &code)) {
                kill(mPid, SIGKILL);
                kernel_process_wait(mPid, 10000, &code);
            }
        }
        const std::string reports = mLogs.ReportsOnce();
        if (!reports.empty()) ADD_FAILURE() << "SimHost's sanitizer reported:\n" << reports;
    }
    // SimHost in the run tree with the arguments; its standard error goes to our folder.
    void Start(const std::string& environment, const std::string& arguments) {
        const std::string command = "cd '" + kGame.string() + "' && unset SDL_VIDEODRIVER && " +
                                    environment + " XDG_RUNTIME_DIR='" + mTemp.Path().string() +
                                    "' SDL_AUDIODRIVER=dummy " + mLogs.Assignments() +
                                    "exec ./SimHost " + arguments + " 2>'" +
                                    (mTemp.Path() / kSimHostStderrFile).string() + "'";
        std::string error;
        mPid = kernel_process_start({"/bin/sh", "-c", command}, SimHostStartOptions(), &error);
        ASSERT_GT(mPid, 0) << error;
    }
    std::string Errors() const {
        std::string text;
        for (const std::string& line : ReadLines(mTemp.Path() / kSimHostStderrFile))
            text += line + "\n";
        return text;
    }
    void Keep(const sShotImage& shot, const char* name) {
        const char* keep = std::getenv("VANTOREL_KEEP_SHOTS");
        if (keep && keep[0]) WriteShotPcx(shot, (fs::path(keep) / name).string());
    }

    cXDisplay mX;
    int mPid = -1;
    cSanitizerLogs mLogs{mTemp.Path(), kSimHostSanitizerLog};
};

TEST_F(ScreenSizeTest, TheStartUpAndTheDesktopStandInTheMiddleOfA1024By768Screen) {
    std::string error;
    ASSERT_TRUE(mX.Start(kScreenW, kScreenH, &error)) << error;
    ASSERT_NO_FATAL_FAILURE(Start("DISPLAY='" + mX.Name() + "'", "-R1"));
    const auto until = tClock::now() + std::chrono::milliseconds(uint64_t(kLoadMs) * kRunSlowdown);
    bool window = false;
    while (!window && tClock::now() < until) window = mX.FindWindow(kScreenW, kScreenH, 500);
    ASSERT_TRUE(window) << "no 1024 x 768 window";
    // The pointer on the pages, where the cursor may be drawn.
    mX.MoveTo(kLeft + kPageW - 40, kTop + kPageH - 40);

    const sShotImage menu = ReadShotPcx(kGame / "Plugins" / "FrontEnd" / "mainmenu.pcx");
    const sShotImage splash = ReadShotPcx(kGame / "Plugins" / "FrontEnd" / "AppStartSplash.pcx");
    bool splashSeen = false, menuSeen = false;
    int32_t litWhileLoading = 0;
    sShotImage shot;
    while (!menuSeen && tClock::now() < until) {
        shot = mX.Grab();
        if (shot.width != kScreenW || shot.height != kScreenH) continue;
        if (!splashSeen && Difference(shot, splash, 400) < kMatch) {
            splashSeen = true;
            Keep(shot, "screen-1024-splash.pcx");
        }
        litWhileLoading = std::max(litWhileLoading, LitOutside(shot));
        menuSeen = Difference(shot, menu, 380) < kMatch;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(menuSeen) << "the main menu never showed in the middle of the screen";
    Keep(shot, "screen-1024-desktop.pcx");
    EXPECT_EQ(litWhileLoading, 0) << "the splash or its meter reached outside the middle";
    // A few frames later: still nothing outside, and the same picture in the middle.
    for (int look = 0; look < 6; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        const sShotImage again = mX.Grab();
        ASSERT_EQ(again.width, kScreenW);
        EXPECT_EQ(LitOutside(again), 0) << "look " << look;
        EXPECT_LT(Difference(again, menu, 380), kMatch) << "look " << look;
    }
}

// The pages cannot be shown on these: no plug-in is loaded, and the player is told why and what
// to give instead, not that a connection failed.
TEST_F(ScreenSizeTest, SizesSmallerThanThePagesEndWithAPlainReason) {
    for (const char* option : {"-R3", "-R4", "-R5", "-RN"}) {
        SCOPED_TRACE(option);
        ASSERT_NO_FATAL_FAILURE(Start("SDL_VIDEODRIVER=offscreen", option));
        int code = -1;
        const bool ended = kernel_process_wait(mPid, 30000 * kRunSlowdown, &code);
        ASSERT_TRUE(ended) << "still running";
        mPid = -1;
        EXPECT_EQ(code, 1);
        const std::string errors = Errors();
        EXPECT_NE(errors.find("is too small: the menus need 640 x 480 or more"), std::string::npos)
            << errors;
        EXPECT_EQ(errors.find("Network Error"), std::string::npos) << errors;
    }
}

// On a real display the reason waits in a box for its OK; a quit request from outside ends the
// program at once all the same, with the same status.
TEST_F(ScreenSizeTest, AQuitRequestEndsTheProgramWhileTheTooSmallBoxWaits) {
    std::string error;
    ASSERT_TRUE(mX.Start(kScreenW, kScreenH, &error)) << error;
    ASSERT_NO_FATAL_FAILURE(Start("DISPLAY='" + mX.Name() + "'", "-R3"));
    const auto until = tClock::now() + std::chrono::milliseconds(uint64_t(kLoadMs) * kRunSlowdown);
    bool said = false;
    while (!said && tClock::now() < until) {
        said = Errors().find("is too small") != std::string::npos;
        if (!said) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(said) << "the reason never came: " << Errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the box is up
    ASSERT_EQ(kill(mPid, SIGTERM), 0);
    int code = -1;
    const bool ended = kernel_process_wait(mPid, 5000 * kRunSlowdown, &code);
    ASSERT_TRUE(ended) << "the quit request waited for the box";
    mPid = -1;
    EXPECT_EQ(code, 1);
}

}  // namespace
