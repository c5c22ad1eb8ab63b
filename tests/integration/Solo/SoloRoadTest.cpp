// The solo road: SimHost started in the run tree as ./run starts it, on a virtual X display,
// driven only through its window by synthesised X input, as a player drives it. From the
// desktop through the main menu and the setup page to an Allied free flight on "FF01" in the
// P-51, flown with the keyboard alone on the runway (the cockpit with its instruments, the engine
// started and the throttle set with the keys, a take-off run to flying speed held straight with
// the rudder keys in the first-person view with the gunsight, the guns fired with their key
// while no chat line opens, and the engine heard in both ears at the audio device), the flight
// map opened and closed with M, Escape and its
// question (a yes ends the game and returns to the main menu), an Axis training flight left the
// same way, and out through the menu's exit and its confirmation; the program ends with
// status 0.
//
// Each screen is recognised by comparing what the window shows with the page's image from the
// run tree. Pictures of the screens go to VANTOREL_KEEP_SHOTS when it is set; on a failure the
// last frame is kept (there, or beside the test) and its path printed.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/GameWindow.h"
#include "tests/integration/Solo/StatusBar.h"
#include "tests/integration/SoloRoad.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tClock = cGameWindow::tClock;
using sRegion = sScreenRegion;

// Only a run that hangs waits these out.
constexpr uint32_t kScreenMs = 30000;
constexpr uint32_t kEndMs = 30000;
constexpr double kMatch = cGameWindow::kMatch;
// The take-off run takes well under a minute of game time; the heading stays within a few
// degrees of the runway's.
constexpr uint32_t kRunMs = 60000;
constexpr int32_t kFlyingSpeedMph = 110;
constexpr int32_t kHeadingSlack = 20;
// The rudder key that brings the nose back after a swing right, and after a swing left.
const char* const kRudderBack[2] = {"comma", "period"};
constexpr const char* kAudioFile = "AUDIO.RAW";

// Loudness of the left and right channel of 16-bit stereo samples between two byte offsets.
struct sEars {
    double left = 0, right = 0;
};
sEars Loudness(const std::vector<char>& raw, size_t from, size_t to) {
    sEars ears;
    from &= ~size_t(3);
    to = std::min(to, raw.size()) & ~size_t(3);
    size_t frames = 0;
    for (size_t i = from; i + 4 <= to; i += 4, ++frames) {
        const double l = int16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8);
        const double r = int16_t(uint8_t(raw[i + 2]) | uint8_t(raw[i + 3]) << 8);
        ears.left += l * l;
        ears.right += r * r;
    }
    if (frames > 0) {
        ears.left = std::sqrt(ears.left / double(frames));
        ears.right = std::sqrt(ears.right / double(frames));
    }
    return ears;
}

void Pause(uint32_t ms) {
    cGameWindow::Pause(ms);
}

class SoloRoadTest : public TempDirTest {
  protected:
    fs::path ShotFolder() const { return KeptShotsFolder(mTemp.Path()); }

    // SimHost as ./run starts it: in the run tree, with no arguments, on our display; its sound
    // goes to SDL's disk device, whose file holds every sample the device played.
    bool StartGame(std::string* error) {
        mW.SetAudio("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + AudioPath() + "'");
        return mW.Start(kGame, "", mTemp.Path(), mTemp.Path() / kSimHostStderrFile, error);
    }
    std::string AudioPath() const { return (mTemp.Path() / kAudioFile).string(); }
    size_t AudioBytes() const {
        std::error_code error;
        const auto size = fs::file_size(AudioPath(), error);
        return error ? 0 : size_t(size);
    }

    int32_t ReadNumber(sBarNumber number) { return ReadBarNumber(mW, mRollers, number); }
    struct sInstruments {
        int32_t speedMph = -1, altitudeFt = -1, heading = -1, rounds = -1;
        bool Read() const { return speedMph >= 0 && altitudeFt >= 0 && heading >= 0; }
    };
    sInstruments ReadInstruments() {
        Look();
        return {ReadNumber(kSpeedMph), ReadNumber(kAltitudeFt), ReadNumber(kHeading),
                ReadNumber(kRounds)};
    }
    sInstruments WaitForInstruments() {
        sInstruments now;
        WaitUntil([&] { return (now = ReadInstruments()).Read(); }, 8000);
        return now;
    }
    // A key held for a while, as a player taps or holds it.
    void Tap(const char* key, uint32_t ms) {
        mW.Hold(key, true);
        Pause(ms);
        mW.Hold(key, false);
    }
    // Whether the status bar shows along the top (the cockpit hides it behind its panel).
    bool StatusBarShown() {
        Look();
        return Difference(mTopBar, {300, 0, 40, 3}, 300, 0) < kMatch;
    }

    // Full throttle down the runway: the rudder keys hold the heading against the swing until
    // the aircraft is fast enough to fly. Every reading goes to `log`.
    bool TakeOffRun(std::string* log) {
        const sInstruments start = WaitForInstruments();
        if (!start.Read()) return false;
        const int32_t wanted = start.heading;
        int32_t lastOff = 0;
        const auto until =
            tClock::now() + std::chrono::milliseconds(uint64_t(kRunMs) * kRunSlowdown);
        while (tClock::now() < until && !Ended()) {
            const sInstruments now = ReadInstruments();
            if (!now.Read()) {
                Pause(100);
                continue;
            }
            char line[96];
            std::snprintf(line, sizeof line, "%d mph %d ft heading %03d\n", now.speedMph,
                          now.altitudeFt, now.heading);
            *log += line;
            int32_t off = now.heading - wanted;  // positive: swung right
            if (off > 180) off -= 360;
            if (off < -180) off += 360;
            if (std::abs(off) > kHeadingSlack) return false;  // off the runway
            if (now.speedMph >= kFlyingSpeedMph) return true;
            // The swing's pace counts too, so the nose is caught before it overshoots.
            const int32_t lead = off + 2 * (off - lastOff);
            lastOff = off;
            if (std::abs(lead) >= 2) {
                Tap(lead > 0 ? kRudderBack[0] : kRudderBack[1],
                    uint32_t(std::min(std::abs(lead) * 30, 250)));
            } else {
                Pause(100);
            }
        }
        return false;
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

    // Keeps the screen's picture under the name; `again` false keeps the frame just looked at.
    void Keep(const std::string& name, bool again = true) { mW.Keep(ShotFolder(), name, again); }
    void KeepLastFrame() {
        const fs::path folder =
            std::getenv("VANTOREL_KEEP_SHOTS") ? ShotFolder() : fs::current_path();
        const fs::path file = mW.Keep(folder, "last-frame", false);
        if (!file.empty()) std::printf("last frame kept: %s\n", file.c_str());
    }
    std::string Errors() const { return mW.Errors(); }

    // FLY on the setup page, through the start splash to the briefing.
    bool FlyToBriefing() {
        bool splash = false;
        return ::FlyToBriefing(mW, kFlightStartMs, kBriefingBands, [&] {
            if (!splash && Shows("FlySplashNA.pcx", {{0, 0, 640, 300}})) {
                splash = true;
                Keep("03-start-splash", false);
            }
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
        return ::LeaveFlight(mW, kScreenMs, [&] { Keep(picture); });
    }

    bool KeyboardFlight();

    cGameWindow mW{kImages, "solo-"};
    sShotImage mRollers = ReadShotPcx(kGame / "Plugins" / "UnitPlane" / "rollers.pcx");
    sShotImage mTopBar = ReadShotPcx(kGame / "Plugins" / "UnitPlane" / "topbar.pcx");
};

// The P-51 on the runway, as a player without a joystick meets it.
bool SoloRoadTest::KeyboardFlight() {
    // The outside view first; F1 is the cockpit with its instruments, which cover the bar.
    if (!StatusBarShown()) {
        ADD_FAILURE() << "no status bar in the outside view";
        return false;
    }
    Press("F1");
    if (!WaitUntil([&] { return !StatusBarShown(); }, 8000)) {
        ADD_FAILURE() << "F1 showed no cockpit";
        return false;
    }
    Keep("05b-cockpit");
    // Backspace: the open first-person view, with the gunsight and the status bar.
    Press("BackSpace");
    if (!WaitUntil([&] { return StatusBarShown(); }, 8000)) {
        ADD_FAILURE() << "Backspace showed no gunsight view";
        return false;
    }
    Press("e");  // the engine
    Pause(2500);
    Press("0");  // full throttle, with the keys from the first moment
    Pause(1500);
    const size_t engineFrom = AudioBytes();  // the engine at full power from here
    std::string log;
    const bool run = TakeOffRun(&log);
    const size_t engineTo = AudioBytes();
    Keep("05c-take-off-run");
    if (!run) {
        ADD_FAILURE() << "no take-off run to " << kFlyingSpeedMph << " mph on the runway:\n" << log;
        return false;
    }
    // The guns: their key fires (rounds go) and opens no chat line (the view keys still act).
    const int32_t roundsBefore = WaitForInstruments().rounds;
    Tap("x", 1000);
    const int32_t roundsAfter = WaitForInstruments().rounds;
    Keep("05d-fired");
    EXPECT_GT(roundsBefore, 0);
    EXPECT_LT(roundsAfter, roundsBefore) << "the guns did not fire";
    // F2, the chase view: the gunsight's centre gives way to the aircraft.
    Look();
    const sShotImage sight = mW.DesktopPicture();
    Press("F2");
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Difference(sight, {300, 220, 40, 40}) > kMatch;
        },
        8000))
        << "F2 after firing did not reach the game: a chat line took the keys?";
    Keep("05e-chase");
    Press("1");  // back to a tenth of the power for the rest of the road

    std::ifstream in(AudioPath(), std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    const sEars engine = Loudness(raw, engineFrom, engineTo);
    std::printf("engine: left %.0f right %.0f (bytes %zu..%zu)\n", engine.left, engine.right,
                engineFrom, engineTo);
    EXPECT_GT(engine.left, 300.0) << "the engine is not heard";
    EXPECT_GT(engine.right, 300.0) << "the engine is not heard on the right";
    EXPECT_GT(engine.right, engine.left * 0.5) << "the engine leans to the left";
    EXPECT_GT(engine.left, engine.right * 0.5) << "the engine leans to the right";
    return true;
}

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
        if (!step(ChooseGame(mW, kAlliedFreeFlightEntry, kAlliedFreeFlightPage),
                  "the Allied free-flight setup page"))
            return;
        if (!step(ChooseFirstInSetupMenu(mW, 95, 26), "the scenario menu")) return;
        if (!step(ChooseFirstInSetupMenu(mW, 245, 176), "the aircraft menu")) return;
        Keep("02-setup-allied-free-flight");
        if (!step(FlyToBriefing(), "the briefing")) return;
        Keep("04-briefing");
        if (!step(FlyFromBriefing(mW), "the flight")) return;
        Pause(3000);
        Keep("05-flight");
        if (!step(KeyboardFlight(), "the keyboard flight")) return;
        if (!step(ToggleFlightMap(true), "the flight map")) return;
        Pause(2500);  // the map places its units on its two-second tick
        Keep("05a-flight-map");
        if (!step(ToggleFlightMap(false), "the flight after the map")) return;
        if (!step(LeaveFlight("06-quit-question"), "the main menu after the flight")) return;
        Keep("07-main-menu-again");

        // An Axis training flight.
        if (!step(ChooseGame(mW, 1, "tr_axis.pcx"), "the Axis training setup page")) return;
        Keep("08-setup-axis-training");
        if (!step(FlyToBriefing(), "the training briefing")) return;
        if (!step(FlyFromBriefing(mW), "the training flight")) return;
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
