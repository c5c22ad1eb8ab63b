// A keys-only flight in the real program: SimHost in the run tree on a virtual X display, the
// Allied free flight on "FF01" in the P-51 reached through the menus, then flown as a new
// player flies it with the keyboard alone, reading only what the screen shows. The pilot flies
// by the status bar: its speed, altitude and heading give the climb, the turn and how far the
// aircraft has come along the runway's line; the horizon read off the open cockpit view (the
// median of the last few looks) only holds the wings. The engine by its key, full throttle, a
// take-off run held straight with the rudder keys, a climb straight out on the runway's heading,
// a turn to the right onto the reciprocal, a downwind leg as long as the way back needs, a second
// turn onto the runway's heading, and an approach with the gear and flaps down to a touchdown on
// the field and a roll-out on the brakes.
//
// Disabled until its player is steady: the stick centres as soon as its key is let go, and the
// pilot's taps, one per look through the real window on a loaded machine, have not yet held a
// steady rotation: the aircraft runs along the field well past its flying speed, then pitches
// up, loses its speed and meets the rising ground east of the field. Run it with
// --gtest_also_run_disabled_tests.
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

TEST_F(SoloFlightTest, DISABLED_FliesACircuitFromTheRunwayAndLandsWithTheKeys) {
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
    const int32_t downwind = (runway + 180) % 360;
    mW.Press("e");
    cGameWindow::Pause(2500);
    mW.Press("0");

    std::string log;
    enum ePhase { kRun, kRotate, kClimb, kTurnOut, kDownwind, kTurnIn, kFinal, kRollOut, kDone };
    ePhase phase = kRun;
    const char* const kPhaseNames[] = {"run",     "rotate", "climb",    "turn out", "downwind",
                                       "turn in", "final",  "roll out", "done"};
    double bankWanted = 0.0, climbWanted = 0.0, phaseFrom = 0.0;
    bool pitchFree = true;  // on the runway the stick is left alone
    int32_t lastOff = 0, highest = 0;
    bool turnedOut = false, turnedIn = false, touched = false, idle = false, cruise = false;
    // The last looks: the status bar's numbers over the last seconds give the climb and the turn,
    // the horizon's last few readings give the bank and the nose by their median, so that one
    // look that misreads the picture does not move the hands.
    struct sSeen {
        double s;
        int32_t feet, heading;
    };
    std::vector<sSeen> seen;
    std::vector<double> banks, noses;
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    auto offFrom = [](int32_t heading, int32_t from) {
        int32_t off = heading - from;
        if (off > 180) off -= 360;
        if (off < -180) off += 360;
        return off;  // positive: the nose right of `from`
    };
    // Wings level on a heading: a shallow bank towards it.
    auto bankFor = [&](int32_t heading, int32_t wanted) {
        return std::clamp(0.8 * offFrom(heading, wanted), -20.0, 20.0);
    };
    auto enter = [&](ePhase next, double now) {
        phase = next;
        phaseFrom = now;
    };
    // How far the aircraft has come along the runway's line from its start, in metres, from the
    // speed and the heading on the status bar.
    double alongM = 0.0;
    constexpr double kTouchdownM = 500.0;
    constexpr double kApproachFps = 18.0, kApproachMph = 115.0;
    auto approachM = [&](int32_t height) {
        return (std::max(height, 0) / kApproachFps + 6.0) * kApproachMph * 0.44704;
    };
    double shotS = 0.0, lastLookS = 0.0, lastBank = 0.0, lastPitchS = 0.0;
    std::vector<std::pair<double, double>> climbs;  // the climb over the last looks
    const auto start = tClock::now();
    while (phase != kDone && Seconds(start) < 420.0 && !mW.Ended()) {
        look = LookOnce();
        const double now = Seconds(start);
        if (!look.Read() || !look.horizon) {
            cGameWindow::Pause(100);
            continue;
        }
        if (!seen.empty())
            alongM += (now - seen.back().s) * look.mph * 0.44704 *
                      std::cos(offFrom(look.heading, runway) / 57.29578);
        seen.push_back({now, look.feet, look.heading});
        while (seen.size() > 2 && now - seen.front().s > 1.2) seen.erase(seen.begin());
        const double span = now - seen.front().s;
        const double climbFps = span > 0.5 ? (look.feet - seen.front().feet) / span : 0.0;
        const double turnDps =
            span > 0.5 ? offFrom(look.heading, seen.front().heading) / span : 0.0;
        if (look.edge) {
            banks.push_back(look.bankDeg);
            noses.push_back(look.noseDeg);
            if (banks.size() > 3) banks.erase(banks.begin()), noses.erase(noses.begin());
        }
        const double bank = banks.empty() ? look.bankDeg : median(banks);
        const double nose = noses.empty() ? look.noseDeg : median(noses);
        const int32_t height = look.feet - field;
        highest = std::max(highest, height);
        // Stopped short of the roll-out: on a hill, or a wreck. Nothing more to fly.
        if (phase != kRun && phase != kRollOut && look.mph < 20) break;
        char line[200];
        std::snprintf(line, sizeof line,
                      "%6.1f s %-8s %3d mph %5d ft %6.1f ft/s heading %03d %5.1f deg/s bank %5.1f "
                      "nose %5.1f %6.0f m\n",
                      now, kPhaseNames[phase], look.mph, look.feet, climbFps, look.heading, turnDps,
                      bank, nose, alongM);
        log += line;
        std::fputs(line, stdout);
        if (std::getenv("VANTOREL_KEEP_SHOTS") && now > shotS) {
            shotS = now + 4.0;
            Keep("t" + std::to_string(int(now)), false);
        }

        // What the player wants now: a climb or descent in feet a second, from the speed in
        // the climb, from the height in level flight and on the approach. The status bar's
        // numbers do not jump as the picture's horizon does (the hills beyond the field raise
        // its edge), so the horizon only steadies the hands.
        const double climbForSpeed =
            look.mph < 125 ? -5.0 : std::clamp(8.0 + 0.5 * (look.mph - 150), 0.0, 20.0);
        auto holdHeight = [&](int32_t feet) {
            return std::clamp((feet - look.feet) * 0.1, -10.0, 10.0);
        };
        constexpr int32_t kCircuit = 700;  // feet above the field
        switch (phase) {
            case kRun:
                if (look.mph >= 115) {
                    pitchFree = false;
                    enter(kRotate, now);
                }
                break;
            case kRotate:
                climbWanted = look.mph < 125 ? 5.0 : 15.0;
                bankWanted = 0.0;
                if (height > 60) {
                    mW.Press("g");  // the gear up
                    enter(kClimb, now);
                    Keep("02-lift-off");
                }
                break;
            case kClimb:
                // Straight out on the runway's heading to a safe height.
                bankWanted = bankFor(look.heading, runway);
                climbWanted = climbForSpeed;
                if (height > 400) enter(kTurnOut, now);
                break;
            case kTurnOut:
                // A rate-one-and-a-half turn to the right, on round to the downwind heading.
                bankWanted = std::abs(offFrom(look.heading, downwind)) > 25
                                 ? -30.0
                                 : bankFor(look.heading, downwind);
                climbWanted = height < kCircuit - 50 ? climbForSpeed : holdHeight(field + kCircuit);
                if (height > kCircuit - 50 && !cruise) {
                    mW.Press("6");
                    cruise = true;
                }
                if (std::abs(offFrom(look.heading, downwind)) < 8) {
                    turnedOut = true;
                    enter(kDownwind, now);
                    Keep("03-downwind");
                }
                break;
            case kDownwind:
                bankWanted = bankFor(look.heading, downwind);
                climbWanted = holdHeight(field + kCircuit);
                // The turn back brings the aircraft round to where it started it along the
                // runway's line: it is started when the approach from there would end on the
                // field, a little past the start.
                if (alongM + approachM(height) < kTouchdownM) enter(kTurnIn, now);
                break;
            case kTurnIn:
                bankWanted = std::abs(offFrom(look.heading, runway)) > 25
                                 ? -30.0
                                 : bankFor(look.heading, runway);
                climbWanted = holdHeight(field + kCircuit);
                if (std::abs(offFrom(look.heading, runway)) < 8) {
                    turnedIn = true;
                    // Power back, the gear and the flaps down for the approach.
                    mW.Press("2");
                    mW.Press("g");
                    for (int i = 0; i < 3; ++i) mW.Press("f");
                    enter(kFinal, now);
                    Keep("04-final");
                }
                break;
            case kFinal: {
                bankWanted = bankFor(look.heading, runway);
                climbWanted =
                    height > 80
                        ? std::clamp(-kApproachFps + 0.5 * (look.mph - kApproachMph), -25.0, -8.0)
                    : height > 25 ? -6.0
                                  : -3.0;
                if (height < 80 && !idle) {
                    mW.Press("1");
                    idle = true;
                }
                // On the wheels: the altimeter still and the speed falling off.
                if (height < 40 && std::fabs(climbFps) < 1.5 && look.mph < 110 &&
                    now - phaseFrom > 10.0) {
                    touched = true;
                    mW.Press("minus");
                    enter(kRollOut, now);
                    Keep("05-touchdown");
                }
                break;
            }
            case kRollOut:
                bankWanted = 0.0;
                pitchFree = true;
                if (look.mph < 3 || now - phaseFrom > 60.0) enter(kDone, now);
                break;
            case kDone:
                break;
        }

        // The hands: roll and pitch from the horizon's median, the rudder on the runway.
        const double gap = std::max(now - lastLookS, 0.05);
        const double bankRate = (bank - lastBank) / gap;
        // How fast the climb itself changes, feet a second each second: it leads the climb.
        climbs.push_back({now, climbFps});
        while (climbs.size() > 2 && now - climbs.front().first > 0.8) climbs.erase(climbs.begin());
        const double climbSpan = now - climbs.front().first;
        const double climbRate =
            climbSpan > 0.3
                ? std::clamp((climbFps - climbs.front().second) / climbSpan, -20.0, 20.0)
                : 0.0;
        lastBank = bank, lastLookS = now;
        std::vector<sTap> taps;
        if (phase != kRun) {
            const double roll = bank - bankWanted + 0.2 * bankRate;
            if (std::fabs(roll) > 3.0)
                taps.push_back(
                    {roll > 0.0 ? "Right" : "Left", std::min(0.05 + 0.02 * std::fabs(roll), 0.3)});
            // Positive: the nose wants to come up. The stick centres as soon as its key is let
            // go, so a correction is one firm tap, then a pause to see what it did.
            const double pitch = climbWanted - climbFps - 0.8 * climbRate;
            if (!pitchFree && std::fabs(pitch) > 3.0 && now - lastPitchS > 0.5) {
                lastPitchS = now;
                taps.push_back(
                    {pitch > 0.0 ? "Down" : "Up", std::min(0.15 + 0.02 * std::fabs(pitch), 0.5)});
            }
        }
        if (phase == kRun || phase == kRotate || phase == kRollOut) {
            const int32_t off = offFrom(look.heading, runway);
            const int32_t lead = off + 2 * (off - lastOff);
            lastOff = off;
            if (std::abs(lead) >= 2)
                taps.push_back(
                    {lead > 0 ? "comma" : "period", std::min(std::abs(lead) * 0.03, 0.25)});
        }
        if (phase == kRollOut && look.mph < 70) {
            taps.push_back({"bracketleft", 0.3});
            taps.push_back({"bracketright", 0.3});
        }
        TapAll(mW, taps);
    }
    Keep("06-end");
    EXPECT_EQ(phase, kDone) << log;
    EXPECT_TRUE(turnedOut && turnedIn) << log;
    EXPECT_GT(highest, 500) << log;
    EXPECT_TRUE(touched) << log;
    // Standing on the field, the aircraft whole: the status bar still there near the field's
    // height, its damage short of a wreck.
    look = LookOnce();
    EXPECT_TRUE(look.Read()) << log;
    EXPECT_LT(look.mph, 5) << log;
    EXPECT_LT(std::abs(look.feet - field), 60) << log;
    EXPECT_LT(ReadNumber(kDamagePercent), 100) << log;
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
