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
#include "Platform/Window.h"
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

// Mean difference per channel between the part of the shot in box and the page scaled into it,
// over the page's first rows; large when the shot is smaller than the box.
double ScaledDifference(const sShotImage& shot, const sShotImage& page, const sWin_rect& box,
                        int32_t rows) {
    const int32_t w = box.right - box.left, h = box.bottom - box.top;
    if (w < 1 || h < 1 || shot.width < box.right || shot.height < box.bottom) return 1e9;
    double sum = 0;
    int64_t count = 0;
    for (int32_t y = 0; y < h; ++y) {
        const int32_t py = int32_t(int64_t(y) * kPageH / h);
        if (py >= rows) break;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t px = int32_t(int64_t(x) * kPageW / w);
            const uint8_t* s = shot.At(box.left + x, box.top + y);
            const uint8_t* r = page.At(px, py);
            for (int c = 0; c < 3; ++c) sum += std::abs(int(s[c]) - int(r[c]));
            ++count;
        }
    }
    return count ? sum / (double(count) * 3) : 1e9;
}

// Pixels of the shot outside box that are not black.
int32_t LitOutsideBox(const sShotImage& shot, const sWin_rect& box) {
    int32_t lit = 0;
    for (int32_t y = 0; y < shot.height; ++y) {
        for (int32_t x = 0; x < shot.width; ++x) {
            const uint8_t* c = shot.At(x, y);
            const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            if (!inside && c[0] + c[1] + c[2] > 24) ++lit;
        }
    }
    return lit;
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

    // SimHost with the arguments on a virtual display of this size.
    void StartOnDisplay(int32_t width, int32_t height, const std::string& arguments) {
        std::string error;
        ASSERT_TRUE(mX.Start(width, height, &error)) << error;
        ASSERT_NO_FATAL_FAILURE(Start("DISPLAY='" + mX.Name() + "'", arguments));
    }
    // Its window, at least this large, came in time.
    bool WindowCame(int32_t minW, int32_t minH) {
        const auto until =
            tClock::now() + std::chrono::milliseconds(uint64_t(kLoadMs) * kRunSlowdown);
        while (tClock::now() < until)
            if (mX.FindWindow(minW, minH, 500)) return true;
        return false;
    }

    cXDisplay mX;
    int mPid = -1;
    cSanitizerLogs mLogs{mTemp.Path(), kSimHostSanitizerLog};
};

TEST_F(ScreenSizeTest, TheStartUpAndTheDesktopStandInTheMiddleOfA1024By768Screen) {
    ASSERT_NO_FATAL_FAILURE(StartOnDisplay(kScreenW, kScreenH, "-R1"));
    const auto until = tClock::now() + std::chrono::milliseconds(uint64_t(kLoadMs) * kRunSlowdown);
    ASSERT_TRUE(WindowCame(kScreenW, kScreenH)) << "no 1024 x 768 window";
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

// A window the user makes smaller or larger shows the whole picture, its shape kept: shrunk to
// fit, or at the largest whole multiple that fits, black around it; never a corner of it.
TEST_F(ScreenSizeTest, AResizedWindowShowsTheWholePictureItsShapeKept) {
    ASSERT_NO_FATAL_FAILURE(StartOnDisplay(kScreenW, kScreenH, "-W"));
    const auto until = tClock::now() + std::chrono::milliseconds(uint64_t(kLoadMs) * kRunSlowdown);
    ASSERT_TRUE(WindowCame(kPageW, kPageH)) << "no window";
    mX.MoveTo(kPageW - 4, kPageH - 4);
    const sShotImage menu = ReadShotPcx(kGame / "Plugins" / "FrontEnd" / "mainmenu.pcx");
    const sWin_rect whole{0, 0, kPageW, kPageH};
    bool menuSeen = false;
    while (!menuSeen && tClock::now() < until) {
        menuSeen = ScaledDifference(mX.Grab(), menu, whole, 380) < kMatch;
        if (!menuSeen) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(menuSeen) << "the main menu never showed";

    const struct {
        int32_t width, height;
        sWin_rect box;  // where the picture must show in the window
    } kSizes[] = {
        {320, 240, {0, 0, 320, 240}},    // half: shrunk, nothing cut
        {400, 240, {40, 0, 360, 240}},   // wider than its shape: bars left and right
        {700, 520, {30, 20, 670, 500}},  // a little larger: its own size, centred
        {kPageW, kPageH, whole},         // back to its own size
    };
    for (const auto& c : kSizes) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        mX.Resize(c.width, c.height);
        sShotImage shot;
        double difference = 1e9;
        const auto shown = tClock::now() + std::chrono::milliseconds(10000 * kRunSlowdown);
        while (tClock::now() < shown) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            shot = mX.Grab();
            if (shot.width != c.width || shot.height != c.height) continue;
            difference = ScaledDifference(shot, menu, c.box, 380);
            if (difference < kMatch && LitOutsideBox(shot, c.box) == 0) break;
        }
        Keep(shot, ("window-" + std::to_string(c.width) + ".pcx").c_str());
        EXPECT_LT(difference, kMatch) << "the picture is not all there";
        EXPECT_EQ(LitOutsideBox(shot, c.box), 0) << "something outside the picture's place";
    }
    EXPECT_EQ(Errors().find("larger than the desktop"), std::string::npos) << Errors();
}

// A size larger than the desktop is shown shrunk; the player is told so, once.
TEST_F(ScreenSizeTest, ASizeLargerThanTheDesktopIsSaidOnce) {
    ASSERT_NO_FATAL_FAILURE(StartOnDisplay(800, 600, "-R1"));
    const std::string line =
        "The screen size 1024 x 768 is larger than the desktop (800 x 600): the picture is "
        "shrunk to fit.";
    ASSERT_TRUE(WindowCame(800, 600)) << "no window: " << Errors();
    const auto until = tClock::now() + std::chrono::milliseconds(uint64_t(kLoadMs) * kRunSlowdown);
    while (Errors().find(line) == std::string::npos && tClock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string errors = Errors();
    size_t count = 0;
    for (size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << errors;
    EXPECT_EQ(errors.find("is not available here"), std::string::npos) << errors;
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
