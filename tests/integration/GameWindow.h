#pragma once
// One SimHost program driven through its window on a virtual X display of its own, as a player
// drives it: the program started in a run tree, its window found, what it shows compared with
// the pages' images, and clicks and keys sent through XTEST. Every wait is bounded; pictures
// can be kept under a name. The program still running at the end is killed.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"
#include "tests/integration/SimHostRun.h"
#include "tests/support/PcxShot.h"
#include "tests/support/XDisplay.h"

struct sScreenRegion {
    int32_t x, y, w, h;
};

class cGameWindow {
  public:
    using tClock = std::chrono::steady_clock;
    static constexpr int32_t kDesktopW = 640, kDesktopH = 480;
    // Long enough for the program's frame to see a press before its release, also when loaded.
    static constexpr uint32_t kHoldMs = 300;
    static constexpr uint32_t kSettleMs = 400;
    // A screen matches a page image when the mean difference per colour channel stays below
    // this (the screen's 16-bit colours, the cursor and the page's labels account for the rest).
    static constexpr double kMatch = 14.0;

    // `images`: the folder of the pages' images; `shotPrefix` heads the names of kept pictures.
    cGameWindow(std::filesystem::path images, std::string shotPrefix)
        : mImages(std::move(images)), mPrefix(std::move(shotPrefix)) {}
    ~cGameWindow() { Kill(); }
    cGameWindow(const cGameWindow&) = delete;
    cGameWindow& operator=(const cGameWindow&) = delete;

    // A wait for the program to get somewhere: slow builds stretch it.
    static void Pause(uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(uint64_t(ms) * kRunSlowdown));
    }
    // Waits until `done` holds; false when it still does not after `ms` (stretched as Pause).
    static bool Eventually(const std::function<bool()>& done, uint32_t ms) {
        const auto until = tClock::now() + std::chrono::milliseconds(uint64_t(ms) * kRunSlowdown);
        while (!done()) {
            if (tClock::now() > until) return false;
            Pause(100);
        }
        return true;
    }
    // The game's time passing (a key held in flight, an engine starting): its clock keeps to
    // the wall clock in any build, so this is not stretched.
    static void PassGameTime(uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    // Wall seconds since then. The game's clock keeps to these only while its frames take
    // under a second (each frame's step is the time that passed, up to a second): what the
    // game does in a stretch of time is timed unstretched, unlike the bounds on waits, which
    // slow builds stretch.
    static double WallSeconds(tClock::time_point since) {
        return std::chrono::duration<double>(tClock::now() - since).count();
    }

    bool StartDisplay(std::string* error) { return mX.Start(800, 600, error); }
    // The display goes away under the program, as the server's crash or a closed session would.
    void KillDisplay() { mX.Kill(); }
    int DisplayPid() const { return mX.ServerPid(); }
    const std::string& DisplayName() const { return mX.Name(); }

    // SimHost with these arguments in the run tree `folder`, on this window's display, its
    // standard error appended to `stderrFile`; runtime files (and sanitizer reports) go to
    // `runtime`.
    bool Start(const std::filesystem::path& folder, const std::string& arguments,
               const std::filesystem::path& runtime, const std::filesystem::path& stderrFile,
               std::string* error) {
        mStderr = stderrFile;
        mEnded = false;  // a window may start the program again after its end
        mExitCode = -1;
        mX.ForgetWindow();
        mLogs.emplace(runtime, kSimHostSanitizerLog);
        const std::string command =
            "cd '" + folder.string() + "' && unset SDL_VIDEODRIVER && DISPLAY='" + mX.Name() +
            "' XDG_RUNTIME_DIR='" + runtime.string() + "' " + mAudio + " " + mLogs->Assignments() +
            "exec ./SimHost " + arguments + " 2>>'" + stderrFile.string() + "'";
        mPid = kernel_process_start({"/bin/sh", "-c", command}, SimHostStartOptions(), error);
        return mPid > 0;
    }
    int Pid() const { return mPid; }
    // The audio device the next Start gives the program, as environment assignments.
    void SetAudio(std::string assignments) { mAudio = std::move(assignments); }

    // Kills the program at once (as a crash or the task manager would) and reaps it.
    void Kill() {
        if (mPid > 0 && !Ended()) {
            kill(mPid, SIGKILL);
            kernel_process_wait(mPid, 10000, &mExitCode);
            mEnded = true;
            CheckReports();
        }
    }
    bool Ended() {
        if (mEnded) return true;
        if (mPid <= 0) return false;
        mEnded = kernel_process_wait(mPid, 0, &mExitCode);
        if (mEnded) CheckReports();
        return mEnded;
    }
    // Waits for the program's end; false when it still runs after `ms`.
    bool WaitEnd(uint32_t ms) {
        const auto until = tClock::now() + std::chrono::milliseconds(uint64_t(ms) * kRunSlowdown);
        while (!Ended() && tClock::now() < until) Pause(100);
        return Ended();
    }
    int ExitCode() const { return mExitCode; }

    bool FindWindow(uint32_t timeoutMs) {
        const auto until =
            tClock::now() + std::chrono::milliseconds(uint64_t(timeoutMs) * kRunSlowdown);
        while (tClock::now() < until && !Ended()) {
            if (mX.FindWindow(kDesktopW, kDesktopH, 500)) {
                Look();
                Park();
                return true;
            }
        }
        return false;
    }

    sShotImage Reference(const char* name) const { return ReadShotPcx(mImages / name); }
    // The size of the window FindWindow found.
    int32_t WindowW() const { return mX.WindowW(); }
    int32_t WindowH() const { return mX.WindowH(); }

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
    const sShotImage& Last() const { return mLast; }
    // The desktop's part of the last picture (empty before one was taken).
    sShotImage DesktopPicture() const {
        sShotImage desktop;
        if (mLast.width < mOriginX + kDesktopW || mLast.height < mOriginY + kDesktopH)
            return desktop;
        desktop.width = kDesktopW;
        desktop.height = kDesktopH;
        for (int32_t y = 0; y < kDesktopH; ++y) {
            const uint8_t* row = mLast.At(mOriginX, mOriginY + y);
            desktop.rgb.insert(desktop.rgb.end(), row, row + kDesktopW * 3);
        }
        return desktop;
    }

    // Mean difference per channel between the screen's region (desktop coordinates) and the
    // image's pixels at (refX, refY) onwards; large when either cannot be read.
    double Difference(const sShotImage& ref, sScreenRegion at, int32_t refX = -1,
                      int32_t refY = -1) const {
        if (refX < 0) refX = at.x;
        if (refY < 0) refY = at.y;
        if (mLast.rgb.empty() || ref.width < refX + at.w || ref.height < refY + at.h ||
            mLast.width < mOriginX + at.x + at.w || mLast.height < mOriginY + at.y + at.h)
            return 1e9;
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
    bool Shows(const char* image, const std::vector<sScreenRegion>& regions) const {
        const sShotImage ref = Reference(image);
        for (const sScreenRegion& region : regions) {
            if (Difference(ref, region) >= kMatch) return false;
        }
        return true;
    }

    // Polls the window until the condition holds; false when it never did in time or the
    // program ended.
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
    bool WaitFor(const char* image, const std::vector<sScreenRegion>& regions, uint32_t timeoutMs) {
        return WaitUntil([&] { return Shows(image, regions); }, timeoutMs);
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
    // A key held down or let go, for holds of the caller's own length.
    void Hold(const char* key, bool down) { mX.Key(key, down); }
    void Press(const char* key) {
        mX.Key(key, true);
        Pause(kHoldMs);
        mX.Key(key, false);
        Pause(kSettleMs);
    }
    // The key pressed and let go while the modifier ("Control_L") is held down.
    void PressWith(const char* modifier, const char* key) {
        mX.Key(modifier, true);
        Pause(kSettleMs);
        Press(key);
        mX.Key(modifier, false);
        Pause(kSettleMs);
    }
    // The pointer over (x, y) of the desktop, without a click.
    void Hover(int32_t x, int32_t y) {
        mX.MoveTo(mOriginX + x, mOriginY + y);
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

    // Keeps the screen's picture in `folder` under the name and reports where it went; `again`
    // false keeps the frame just looked at. The path, or empty when it could not be written.
    std::filesystem::path Keep(const std::filesystem::path& folder, const std::string& name,
                               bool again = true) {
        if (again) Look();
        const std::filesystem::path file = folder / (mPrefix + name + ".pcx");
        if (!WriteShotPcx(mLast, file.string())) return {};
        std::printf("picture: %s\n", file.c_str());
        return file;
    }

    // What the program wrote on its standard error.
    std::string Errors() const {
        std::string text;
        for (const std::string& line : ReadLines(mStderr)) text += line + "\n";
        return text;
    }

  private:
    // A sanitizer report of the program fails the test, once it has ended.
    void CheckReports() {
        const std::string reports = mLogs ? mLogs->ReportsOnce() : std::string();
        if (!reports.empty()) ADD_FAILURE() << "SimHost's sanitizer reported:\n" << reports;
    }

    std::filesystem::path mImages;
    std::string mPrefix;
    std::filesystem::path mStderr;
    std::string mAudio = "SDL_AUDIODRIVER=dummy";
    std::optional<cSanitizerLogs> mLogs;
    cXDisplay mX;
    int mPid = -1;
    bool mEnded = false;
    int mExitCode = -1;
    sShotImage mLast;
    int32_t mOriginX = 0, mOriginY = 0;
};

// The game's clock as its window shows it, for a test that keeps time by the wall clock: a frame
// steps the game by the time that passed, but by a second at most, so a picture that stays the
// same for longer than a second means a game that flew only a second of it. Fed every look's
// picture; what the game lost is the time beyond a second between two changes. A game whose
// picture never moves (a still screen) reads as one starved.
class cGameClock {
  public:
    using tClock = std::chrono::steady_clock;
    // Fewer new pictures a second than this (slow frames, or the test's own looks too slow to
    // see them) are too few to fly by: the test cannot judge the flight.
    static constexpr double kFewestPicturesPerS = 4.0;

    cGameClock() : mStart(tClock::now()), mChanged(mStart) {}
    void See(const sShotImage& picture) {
        const size_t hash = std::hash<std::string_view>{}(std::string_view(
            reinterpret_cast<const char*>(picture.rgb.data()), picture.rgb.size()));
        if (picture.rgb.empty() || hash == mHash) return;
        const auto now = tClock::now();
        mHash = hash;
        ++mPictures;
        mLostS += std::max(0.0, Seconds(now - mChanged) - 1.0);
        mChanged = now;
    }
    double WallSeconds() const { return Seconds(tClock::now() - mStart); }
    // At most the wall seconds since the start, less what the game lost until now.
    double GameSeconds() const {
        return WallSeconds() - mLostS - std::max(0.0, Seconds(tClock::now() - mChanged) - 1.0);
    }
    double PicturesPerSecond() const { return mPictures / std::max(WallSeconds(), 1e-3); }
    // Whether the game flew less than half the wall time, or was seen too seldom to be flown.
    bool Starved() const {
        return GameSeconds() < 0.5 * WallSeconds() || PicturesPerSecond() < kFewestPicturesPerS;
    }
    std::string Said() const {
        char text[200];
        std::snprintf(text, sizeof text,
                      "the game was starved of time: its clock went about %.1f s in %.1f s of "
                      "wall time, with %.1f new pictures a second",
                      GameSeconds(), WallSeconds(), PicturesPerSecond());
        return text;
    }

  private:
    static double Seconds(tClock::duration d) { return std::chrono::duration<double>(d).count(); }
    tClock::time_point mStart, mChanged;
    size_t mHash = 0;
    int64_t mPictures = 0;
    double mLostS = 0.0;
};

// Where kept pictures go: VANTOREL_KEEP_SHOTS when it is set, else `fallback`.
inline std::filesystem::path KeptShotsFolder(const std::filesystem::path& fallback) {
    const char* keep = std::getenv("VANTOREL_KEEP_SHOTS");
    return keep && keep[0] ? std::filesystem::path(keep) : fallback;
}
