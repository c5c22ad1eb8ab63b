// A keys-only flight in the real program: SimHost in the run tree on a virtual X display, the
// Allied free flight on "FF01" in the P-51 reached through the menus, then flown as a new
// player flies it with the keyboard alone, reading only what the screen shows: the status
// bar's speed, altitude and heading, and the horizon in the open first-person view. The engine
// by its key, full throttle, a take-off run held straight with the rudder keys, a lift-off, and
// a climbing turn of more than 90 degrees to more than 1,000 ft above the field, still flying.
// (The landing is flown by the headless keyboard flight test over flat ground: the hills
// around FF01 stand higher than a blind descent away from the field can safely meet.)
//
// Disabled until its player is steady: in one run of four it took off, climbed through a turn
// of 90 degrees to 1,175 ft above the field and flew on; in the others the horizon read off
// the picture (sky blue, ground green or brown, clouds and the grey runway neither) jumped by
// several degrees from one look to the next, the taps chased it, and the aircraft over-rotated
// after the lift-off or drifted into the hills that rise above 700 ft south-east and above
// 1,100 ft north-east of the field. Run it with --gtest_also_run_disabled_tests.
//
// Beside it, the same road to a restart in the air, a crash and the flight after it, which
// reads only the status bar and compares whole pictures.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/GameWindow.h"
#include "tests/integration/Solo/StatusBar.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tClock = cGameWindow::tClock;
using sRegion = sScreenRegion;

const fs::path kGame = VANTOREL_GAME_DIR;
const fs::path kImages = kGame / "Plugins" / "FrontEnd";
constexpr uint32_t kLoadMs = 90000;
constexpr uint32_t kFlightStartMs = 90000;
constexpr double kMatch = cGameWindow::kMatch;

double Seconds(tClock::time_point since) {
    return std::chrono::duration<double>(tClock::now() - since).count() / double(kRunSlowdown);
}

class SoloFlightTest : public TempDirTest {
  protected:
    fs::path ShotFolder() const { return KeptShotsFolder(mTemp.Path()); }
    void Keep(const std::string& name, bool again = true) { mW.Keep(ShotFolder(), name, again); }

    int32_t ReadNumber(sBarNumber number) { return ReadBarNumber(mW, mRollers, number); }

    // What the player reads off the screen in one look.
    struct sLook {
        int32_t mph = -1, feet = -1, heading = -1;
        bool horizon = false;
        bool edge = false;     // the horizon's line itself is in sight
        double bankDeg = 0.0;  // positive: the left wing down
        double noseDeg = 0.0;  // positive: the horizon below the sight, the nose up
        bool Read() const { return mph >= 0 && feet >= 0 && heading >= 0; }
    };
    // The ground is green or brown; the sky is blue and its clouds white.
    static bool Ground(const uint8_t* p) { return p[1] > p[2] + 8 || p[0] > p[2] + 8; }
    sLook LookOnce() {
        mW.Look();
        sLook look{ReadNumber(kSpeedMph), ReadNumber(kAltitudeFt), ReadNumber(kHeading)};
        const sShotImage picture = mW.DesktopPicture();
        // The ground's upper edge in columns left and right of the sight.
        std::vector<std::pair<double, double>> edge;
        int32_t allSky = 0, allGround = 0;
        for (int32_t x = 40; x <= 600; x += 40) {
            if (x > 240 && x < 400) continue;
            int32_t y = 30;
            while (y < 470 && !Ground(picture.At(x, y))) ++y;
            if (y == 30)
                ++allGround;
            else if (y == 470)
                ++allSky;
            else
                edge.push_back({double(x), double(y)});
        }
        if (edge.size() >= 4) {
            // The median of the slopes between pairs of columns: a dark patch or a light
            // runway in one column does not tip the line.
            std::vector<double> slopes, levels;
            for (size_t i = 0; i < edge.size(); ++i)
                for (size_t j = i + 1; j < edge.size(); ++j)
                    slopes.push_back((edge[j].second - edge[i].second) /
                                     (edge[j].first - edge[i].first));
            std::nth_element(slopes.begin(), slopes.begin() + slopes.size() / 2, slopes.end());
            const double slope = slopes[slopes.size() / 2];
            for (auto [x, y] : edge) levels.push_back(y + slope * (320.0 - x));
            std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
            const double atCentre = levels[levels.size() / 2];
            look.horizon = look.edge = true;
            look.bankDeg = std::atan(slope) * 57.29578;
            look.noseDeg = (atCentre - 240.0) * kDegPerPixel;
        } else if (allSky > allGround) {
            look.horizon = true;  // only sky: the nose well up, the bank unknown
            look.bankDeg = mLastBankDeg;
            look.noseDeg = 30.0;
        } else if (allGround > 0) {
            look.horizon = true;
            look.bankDeg = mLastBankDeg;
            look.noseDeg = -30.0;
        }
        if (edge.size() >= 4) mLastBankDeg = look.bankDeg;
        return look;
    }

    bool RoadToTheFlight();
    bool FlightFromTheMenu();
    // Escape, the question, and yes: back to the main menu.
    bool LeaveFlight() {
        const sShotImage panel = mW.Reference("QueryDialogPanel.pcx");
        auto question = [&] { return mW.Difference(panel, {135, 116, 28, 246}, 2, 2) < kMatch; };
        bool asked = false;
        for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
            mW.Press("Escape");
            asked = mW.WaitUntil(question, 8000);
        }
        if (!asked) return false;
        mW.Press("Return");
        return mW.WaitFor("mainmenu.pcx", {{0, 0, 640, 380}}, kLoadMs);
    }

    static constexpr double kDegPerPixel = 0.15;
    double mLastBankDeg = 0.0;
    cGameWindow mW{kImages, "flight-"};
    sShotImage mRollers = ReadShotPcx(kGame / "Plugins" / "UnitPlane" / "rollers.pcx");
    sShotImage mTopBar = ReadShotPcx(kGame / "Plugins" / "UnitPlane" / "topbar.pcx");
};

// From the start of the program to its main menu, and on into the flight.
bool SoloFlightTest::RoadToTheFlight() {
    if (!mW.FindWindow(kLoadMs)) return false;
    mW.Park();
    if (!mW.WaitFor("mainmenu.pcx", {{0, 0, 640, 380}}, kLoadMs)) return false;
    return FlightFromTheMenu();
}

// The main menu's Allied free flight on FF01 in the P-51, through its briefing into the world.
bool SoloFlightTest::FlightFromTheMenu() {
    auto menuShown = [&](const char* strip, int32_t x, int32_t y, int32_t w) {
        return DropMenuShown(mW, strip, x, y, w);
    };
    auto firstInSetupMenu = [&](int32_t barX, int32_t menuX) {
        if (!mW.ClickUntil(barX, 26,
                           [&] { return menuShown("SoloSetupMenu.pcx", menuX, 47, 138); }))
            return false;
        return mW.ClickUntil(menuX + 8 + 60, 47 + 6 + 10,
                             [&] { return !menuShown("SoloSetupMenu.pcx", menuX, 47, 138); });
    };
    if (!mW.ClickUntil(135, 26, [&] { return menuShown("SoloMainMenu.pcx", 27, 47, 217); }))
        return false;
    if (!mW.ClickUntil(135, 47 + 6 + 20 * 2 + 10, [&] {
            return mW.Shows("ff_alied.pcx", {{0, 0, 640, 300}});
        }))
        return false;
    if (!firstInSetupMenu(95, 26) || !firstInSetupMenu(245, 176)) return false;
    if (!mW.ClickUntil(
            395, 26,
            [&] {
                return mW.Shows("SoloBriefPanel.pcx", {{0, 0, 640, 60}, {0, 420, 640, 60}});
            },
            kFlightStartMs))
        return false;
    const sShotImage brief = mW.Reference("SoloBriefPanel.pcx");
    return mW.ClickUntil(112, 443, [&] {
        return mW.Difference(brief, {0, 0, 640, 60}) > 2 * kMatch &&
               mW.Difference(brief, {0, 420, 640, 60}) > 2 * kMatch;
    });
}

// A calm player's hands: each look may tap the roll, pitch and rudder keys, each for as long as
// its error asks and never for more than about a third of a second.
struct sTap {
    const char* key = nullptr;
    double seconds = 0.0;
};
void TapAll(cGameWindow& w, std::vector<sTap> taps) {
    taps.erase(std::remove_if(taps.begin(), taps.end(),
                              [](const sTap& t) { return !t.key || t.seconds <= 0.0; }),
               taps.end());
    std::sort(taps.begin(), taps.end(),
              [](const sTap& a, const sTap& b) { return a.seconds < b.seconds; });
    for (const sTap& t : taps) w.Hold(t.key, true);
    double held = 0.0;
    for (const sTap& t : taps) {
        cGameWindow::Pause(uint32_t((t.seconds - held) * 1000.0));
        held = t.seconds;
        w.Hold(t.key, false);
    }
}

TEST_F(SoloFlightTest, DISABLED_TakesOffAndClimbsThroughATurnWithTheKeys) {
    std::string error;
    ASSERT_TRUE(mW.StartDisplay(&error)) << error;
    ASSERT_TRUE(mW.Start(kGame, "", mTemp.Path(), mTemp.Path() / kSimHostStderrFile, &error))
        << error;
    ASSERT_TRUE(RoadToTheFlight()) << "no flight:\n" << mW.Errors();
    cGameWindow::Pause(3000);
    // The cockpit, then its open view with the gunsight and the status bar.
    mW.Press("F1");
    cGameWindow::Pause(1500);
    mW.Press("BackSpace");
    sLook look;
    ASSERT_TRUE(mW.WaitUntil([&] { return (look = LookOnce()).Read() && look.horizon; }, 8000))
        << "no status bar and horizon in the open cockpit view";
    Keep("01-on-the-runway", false);
    const int32_t field = look.feet, runway = look.heading;
    mW.Press("e");
    cGameWindow::Pause(2500);
    mW.Press("0");

    std::string log;
    enum ePhase { kRun, kRotate, kClimb, kLevel, kDone } phase = kRun;
    const char* const kPhaseNames[] = {"run", "rotate", "climb", "level", "done"};
    double bankWanted = 0.0, noseWanted = 0.0;
    double lastBank = 0.0, lastNose = 0.0, lastLookS = 0.0;
    int32_t lastOff = 0, turnFrom = -1, turned = 0, highest = 0;
    double levelFrom = 0.0;
    std::vector<std::pair<double, int32_t>> heights;  // the altimeter over the last seconds
    auto offFrom = [](int32_t heading, int32_t from) {
        int32_t off = heading - from;
        if (off > 180) off -= 360;
        if (off < -180) off += 360;
        return off;  // positive: the nose right of `from`
    };
    double shotS = 0.0;
    const auto start = tClock::now();
    while (phase != kDone && Seconds(start) < 150.0 && !mW.Ended()) {
        look = LookOnce();
        const double now = Seconds(start);
        if (!look.Read() || !look.horizon) {
            cGameWindow::Pause(100);
            continue;
        }
        heights.push_back({now, look.feet});
        while (heights.size() > 2 && now - heights.front().first > 1.5)
            heights.erase(heights.begin());
        const double climbFps =
            heights.size() > 1 && now - heights.front().first > 0.5
                ? (heights.back().second - heights.front().second) / (now - heights.front().first)
                : 0.0;
        const int32_t height = look.feet - field;
        highest = std::max(highest, height);
        char line[160];
        std::snprintf(line, sizeof line,
                      "%6.1f s %-8s %3d mph %5d ft %5.1f ft/s heading %03d bank %5.1f nose %5.1f\n",
                      now, kPhaseNames[phase], look.mph, look.feet, climbFps, look.heading,
                      look.bankDeg, look.noseDeg);
        log += line;
        std::fputs(line, stdout);
        if (std::getenv("VANTOREL_KEEP_SHOTS") && now > shotS) {
            shotS = now + 4.0;
            Keep("t" + std::to_string(int(now)), false);
        }

        // What the player wants now.
        switch (phase) {
            case kRun:
                noseWanted = look.noseDeg;  // the stick left alone
                if (look.mph >= 115) phase = kRotate;
                break;
            case kRotate:
                noseWanted = 6.0;
                if (height > 40) {
                    mW.Press("g");  // the gear up
                    phase = kClimb;
                    Keep("02-lift-off");
                }
                break;
            case kClimb:
                // Hills rise north-east of the field: a climbing turn to the right, away from
                // them, then on up wings level.
                if (turnFrom < 0 && height > 300) turnFrom = look.heading;
                if (turnFrom >= 0)
                    turned = std::max(turned, std::abs(offFrom(look.heading, turnFrom)));
                bankWanted = turnFrom >= 0 && turned < 100 ? -25.0 : 0.0;
                noseWanted = look.mph < 150 ? 2.0 : 7.0;
                if (height > 1050 && turned >= 100) {
                    mW.Press("7");
                    phase = kLevel;
                    levelFrom = now;
                    Keep("03-top-of-the-climb-after-the-turn");
                }
                break;
            case kLevel:
                bankWanted = 0.0;
                noseWanted = std::clamp(1.0 - 0.3 * climbFps, -6.0, 6.0);
                if (now - levelFrom > 8.0) {
                    phase = kDone;
                    Keep("04-level");
                }
                break;
            case kDone:
                break;
        }

        // The hands: roll and pitch from the horizon, the rudder on the runway.
        const double gap = std::max(now - lastLookS, 0.05);
        const double bankRate = look.edge ? (look.bankDeg - lastBank) / gap : 0.0;
        const double noseRate = look.edge ? (look.noseDeg - lastNose) / gap : 0.0;
        lastBank = look.bankDeg, lastNose = look.noseDeg, lastLookS = now;
        std::vector<sTap> taps;
        if (phase != kRun) {
            const double roll = look.bankDeg - bankWanted + 0.3 * bankRate;
            // With only sky or only ground in sight the bank cannot be read: the wings are left.
            if (look.edge && std::fabs(roll) > 2.0)
                taps.push_back(
                    {roll > 0.0 ? "Right" : "Left", std::min(0.06 + 0.03 * std::fabs(roll), 0.4)});
            const double pitch = look.noseDeg - noseWanted + 0.3 * noseRate;
            if (std::fabs(pitch) > 1.0)
                taps.push_back(
                    {pitch > 0.0 ? "Up" : "Down", std::min(0.04 + 0.015 * std::fabs(pitch), 0.25)});
        }
        if (phase == kRun || phase == kRotate) {
            const int32_t off = offFrom(look.heading, runway);
            const int32_t lead = off + 2 * (off - lastOff);
            lastOff = off;
            if (std::abs(lead) >= 2)
                taps.push_back(
                    {lead > 0 ? "comma" : "period", std::min(std::abs(lead) * 0.03, 0.25)});
        }
        TapAll(mW, taps);
    }
    EXPECT_EQ(phase, kDone) << log;
    EXPECT_GT(turned, 90) << log;
    EXPECT_GT(highest, 1000) << log;
    // Still flying: fast, high above the field, the status bar and the world on the screen.
    look = LookOnce();
    EXPECT_TRUE(look.Read() && look.horizon) << log;
    EXPECT_GT(look.mph, 120) << log;
    EXPECT_GT(look.feet - field, 800) << log;
    EXPECT_FALSE(mW.Ended()) << mW.Errors();
}

// A restart, a crash and the flight after it, as the player met them: the restart key on the
// runway puts the aircraft in the air, where it flies on hands-off for a minute; pushed into the
// ground, it is followed by its replacement on the runway; Escape and yes, and a new flight from
// the menu, which has its aircraft on the runway, the ground under it and the status bar, as
// the first had, and whose keys work.
TEST_F(SoloFlightTest, ARestartFliesOnAndTheFlightAfterACrashHasItsAircraft) {
    std::string error;
    ASSERT_TRUE(mW.StartDisplay(&error)) << error;
    ASSERT_TRUE(mW.Start(kGame, "", mTemp.Path(), mTemp.Path() / kSimHostStderrFile, &error))
        << error;
    ASSERT_TRUE(RoadToTheFlight()) << "no flight:\n" << mW.Errors();
    sLook look;
    // The start in the view from behind the aircraft: what the next flight must show again.
    ASSERT_TRUE(mW.WaitUntil([&] { return (look = LookOnce()).Read(); }, 20000))
        << "no status bar at the start";
    cGameWindow::Pause(2000);
    look = LookOnce();
    const int32_t field = look.feet, startHeading = look.heading;
    const sShotImage firstStart = mW.DesktopPicture();
    Keep("crash-01-start", false);
    // Standing at the start, as the first aircraft stood: the wreck lies elsewhere, turned.
    auto atTheStart = [&](const sLook& l) {
        const int32_t turned = std::abs(l.heading - startHeading);
        return l.Read() && std::abs(l.feet - field) < 40 && l.mph < 5 &&
               std::min(turned, 360 - turned) <= 3;
    };

    // The restart key: ten seconds later the aircraft flies high above the field.
    mW.PressWith("Control_L", "r");
    ASSERT_TRUE(mW.WaitUntil(
        [&] { return (look = LookOnce()).Read() && look.feet > field + 500 && look.mph > 100; },
        40000))
        << "no restart in the air:\n"
        << mW.Errors();
    Keep("crash-02-restarted", false);
    // Left alone there, it flies on: no lower than a few hundred feet above the field, neither
    // stalling nor diving, for more than a minute.
    int32_t lowest = look.feet, slowest = look.mph, fastest = look.mph;
    const auto handsOff = tClock::now();
    while (Seconds(handsOff) < 65.0 && !mW.Ended()) {
        cGameWindow::Pause(1000);
        if (!(look = LookOnce()).Read()) continue;
        lowest = std::min(lowest, look.feet);
        slowest = std::min(slowest, look.mph);
        fastest = std::max(fastest, look.mph);
    }
    Keep("crash-02a-after-a-minute", false);
    EXPECT_GT(lowest - field, 300) << "feet above the field at the lowest";
    EXPECT_GT(slowest, 150) << "mph";
    EXPECT_LT(fastest, 350) << "mph";
    // The stick pushed forward and held: into the ground.
    mW.Hold("Up", true);
    // Down on the field's level, or on a hill with the damage at its full hundred.
    const bool down = mW.WaitUntil(
        [&] {
            return (look = LookOnce()).Read() &&
                   (look.feet < field + 60 || ReadNumber(kDamagePercent) >= 100);
        },
        60000);
    mW.Hold("Up", false);
    ASSERT_TRUE(down) << "the dive never reached the ground";
    Keep("crash-03-crashed", false);
    // The next aircraft on the runway, standing; the player may be in its cockpit, so the view
    // from behind it is asked for until the bar shows.
    bool replaced = false;
    for (int i = 0; i < 24 && !replaced && !mW.Ended(); ++i) {
        cGameWindow::Pause(2500);
        mW.Press("F2");
        replaced = mW.WaitUntil([&] { return atTheStart(look = LookOnce()); }, 2000);
    }
    ASSERT_TRUE(replaced) << "no aircraft after the crash:\n" << mW.Errors();
    Keep("crash-04-replacement", false);

    ASSERT_TRUE(LeaveFlight()) << "no main menu after the flight:\n" << mW.Errors();
    ASSERT_TRUE(FlightFromTheMenu()) << "no second flight:\n" << mW.Errors();
    ASSERT_TRUE(mW.WaitUntil([&] { return atTheStart(look = LookOnce()); }, 20000))
        << "the second flight shows no status bar on the field";
    cGameWindow::Pause(2000);
    look = LookOnce();
    Keep("crash-05-next-flight", false);
    EXPECT_TRUE(atTheStart(look));
    // The aircraft on the runway and the ground round it, as at the first start: not the sky
    // over a white lower half.
    EXPECT_LT(mW.Difference(firstStart, {0, 240, 640, 240}), 30.0);
    EXPECT_LT(mW.Difference(firstStart, {200, 150, 240, 200}), 30.0);
    // The keys fly it: the engine by its key and full throttle move it down the runway, and
    // the bar's speed follows; F1 is the cockpit, whose instruments cover the bar.
    mW.Press("e");
    cGameWindow::Pause(2500);
    mW.Press("0");
    EXPECT_TRUE(mW.WaitUntil([&] { return (look = LookOnce()).Read() && look.mph > 20; }, 30000))
        << "the aircraft did not roll, or the bar did not show it";
    Keep("crash-06-rolling", false);
    mW.Press("1");
    mW.Press("F1");
    EXPECT_TRUE(mW.WaitUntil([&] { return !LookOnce().Read(); }, 8000)) << "F1 showed no cockpit";
    EXPECT_FALSE(mW.Ended()) << mW.Errors();
}

}  // namespace
