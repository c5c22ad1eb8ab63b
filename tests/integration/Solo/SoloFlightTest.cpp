// A keys-only flight in the real program: SimHost in the run tree on a virtual X display, the
// Allied free flight on "FF01" in the P-51 reached through the menus, then flown round a circuit
// and landed as a new player flies it with the keyboard alone, reading only what the screen
// shows: the status bar's numbers and the horizon in the open cockpit view (the pilot itself is
// shared with the table model's own keyboard tests).
//
// Beside it, the same road to a restart in the air, a crash and the flight after it, which
// reads only the status bar and compares whole pictures.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/integration/GameWindow.h"
#include "tests/integration/Solo/FlightScreen.h"
#include "tests/integration/Solo/GameCpu.h"
#include "tests/integration/Solo/StatusBar.h"
#include "tests/integration/SoloRoad.h"
#include "tests/support/CircuitPilot.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tClock = cGameWindow::tClock;
using sRegion = sScreenRegion;

class SoloFlightTest : public TempDirTest {
  protected:
    fs::path ShotFolder() const { return KeptShotsFolder(mTemp.Path()); }
    void Keep(const std::string& name, bool again = true) { mW.Keep(ShotFolder(), name, again); }

    int32_t ReadNumber(sBarNumber number) { return mScreen.Number(number); }

    // What the player reads off the screen in one look (its time is the caller's).
    using sLook = sPilotLook;
    sLook LookOnce() { return mScreen.Look(); }

    // From the start of the program to its main menu, and on into the flight.
    bool RoadToTheFlight() { return ReachMainMenu(mW, kLoadMs) && FlightFromTheMenu(); }
    // The main menu's Allied free flight on FF01 in the P-51, through its briefing into the
    // world.
    bool FlightFromTheMenu() { return FlyAlliedFreeFlight(mW, kFlightStartMs); }
    // Escape, the question, and yes: back to the main menu.
    bool LeaveFlight() { return ::LeaveFlight(mW, kLoadMs); }

    cGameWindow mW{kImages, "flight-"};
    cFlightScreen mScreen{mW, ReadShotPcx(kGame / "Plugins" / "UnitPlane" / "rollers.pcx")};
};

// A key of the pilot's through the real window: a trim notch ("Control_L+KP_2") and the other
// one-shot keys, quickly so that the pilot is not blind for long. A trim notch acts on the key's
// message, which the window keeps for the next frame, so a press shorter than a frame counts.
// A key without a modifier is held across the longest frame of a slow build: the throttle's
// digits among them are read as the key's state once a frame, and a press that comes and goes
// between two frames is never seen (the engine stays at full power). `pass`
// lets the game's time go by, and lets go meanwhile of the held keys whose time is up: a tap
// must not run on while a notch is pressed.
void PressQuickly(cGameWindow& w, const char* key, const std::function<void(uint32_t)>& pass) {
    constexpr uint32_t kMessageKeyMs = 60, kStateKeyMs = 200;
    const char* plus = std::strchr(key, '+');
    const std::string modifier = plus ? std::string(key, plus) : std::string();
    const char* name = plus ? plus + 1 : key;
    if (plus) w.Hold(modifier.c_str(), true);
    pass(30);
    w.Hold(name, true);
    pass(plus ? kMessageKeyMs : kStateKeyMs);
    w.Hold(name, false);
    pass(30);
    if (plus) w.Hold(modifier.c_str(), false);
}

TEST_F(SoloFlightTest, FliesACircuitFromTheRunwayAndLandsWithTheKeys) {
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
    // The keypad's digits are the trim keys with Num Lock on.
    mW.Press("Num_Lock");
    const int32_t field = look.feet;
    mScreen.SetField(look.feet, look.heading);
    cCircuitPilot pilot(field, look.heading);
    cPilotKeys keys([&](const char* key, bool down) { mW.Hold(key, down); });
    mW.Press("e");
    cGameWindow::PassGameTime(2500);
    mW.Press("0");

    size_t logged = 0;
    double shotS = 0.0;
    // The pilot keeps the game's time: its keys are held for what the game flies meanwhile.
    const auto start = tClock::now();
    const auto flown = [start] { return cGameWindow::WallSeconds(start); };
    // Whether the game's clock kept to that, and whether the game had the machine's time: on a
    // machine too busy for it the flight is not the pilot's nor the aircraft's to answer for.
    cGameClock clock;
    const cGameCpu cpu(mW.Pid());
    const auto passing = [&](uint32_t ms) {
        cGameWindow::PassGameTime(ms);
        keys.Expire(flown());
    };
    while (pilot.Phase() != cCircuitPilot::kDone && flown() < 480.0 && !mW.Ended()) {
        keys.Expire(flown());
        // The look is timed when its picture is taken: reading it takes a while, longer in
        // slow builds, and the rates the pilot reckons must not carry that in.
        const double now = flown();
        look = LookOnce();
        clock.See(mW.Last());
        if (!look.Read() || !look.horizon) {
            cGameWindow::PassGameTime(50);
            continue;
        }
        // Stopped short of the roll-out: on a hill, or a wreck. Nothing more to fly.
        if (pilot.Phase() != cCircuitPilot::kRun && pilot.Phase() != cCircuitPilot::kRollOut &&
            look.mph < 20)
            break;
        look.s = now;
        const sPilotHands hands = pilot.Look(look);
        std::fputs(pilot.Log().c_str() + logged, stdout);
        logged = pilot.Log().size();
        if (pilot.Moment()) Keep(pilot.Moment());
        if (std::getenv("VANTOREL_KEEP_SHOTS") && now > shotS) {
            shotS = now + 4.0;
            Keep("t" + std::to_string(int(now)), false);
        }
        for (const char* key : hands.presses) {
            std::printf("%8.1f s pressed %s\n", flown(), key);
            PressQuickly(mW, key, passing);
        }
        keys.Take(hands.taps, flown());
        // The next look a tenth of a second on, or when a key comes up.
        const double wake = keys.NextRelease(flown() + 0.1);
        while (flown() < wake) cGameWindow::PassGameTime(10);
    }
    keys.ReleaseAll();
    Keep("06-end");
    std::printf("the game's clock went about %.1f s in %.1f s, %.1f new pictures a second\n",
                clock.GameSeconds(), clock.WallSeconds(), clock.PicturesPerSecond());
    std::printf("%s\n", cpu.Said().c_str());
    // A picture that stopped or crawled while the game had the CPU is the game's fault: a hang
    // mid-circuit, or frames too slow to fly by.
    if (pilot.Phase() != cCircuitPilot::kDone && clock.Starved()) {
        if (cpu.Starved()) GTEST_SKIP() << clock.Said() << "; " << cpu.Said();
        FAIL() << "the picture did not keep moving though the game had the CPU: " << clock.Said()
               << "; " << cpu.Said() << "\n"
               << mW.Errors();
    }
    // The pilot's log went to the output look by look.
    EXPECT_EQ(pilot.Phase(), cCircuitPilot::kDone);
    EXPECT_TRUE(pilot.TurnedOut() && pilot.TurnedIn());
    EXPECT_GT(pilot.Highest(), 400);
    std::printf("lowest in the circuit %d ft above the field\n", pilot.LowestInCircuit());
    EXPECT_TRUE(pilot.Touched());
    // Standing on the field, the aircraft whole: the status bar still there near the field's
    // height, its damage short of a wreck.
    look = LookOnce();
    EXPECT_TRUE(look.Read());
    EXPECT_LT(look.mph, 5);
    EXPECT_LT(std::abs(look.feet - field), 60);
    EXPECT_LT(ReadNumber(kDamagePercent), 100);
    EXPECT_FALSE(mW.Ended()) << mW.Errors();
}

// A restart, a crash and the flight after it, as the player met them: the restart key on the
// runway puts the aircraft in the air, where it flies on hands-off for a minute; pushed into the
// ground, it is followed by its replacement on the runway, left at full power with a brake held;
// Escape and yes, and a new flight from the menu, which has its aircraft on the runway, the
// ground under it and the status bar, as the first had, whose engine starts at idle and whose
// keys work. In the air '=' adds power to what the aircraft holds.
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
    while (cGameWindow::WallSeconds(handsOff) < 65.0 && !mW.Ended()) {
        cGameWindow::PassGameTime(1000);
        if (!(look = LookOnce()).Read()) continue;
        lowest = std::min(lowest, look.feet);
        slowest = std::min(slowest, look.mph);
        fastest = std::max(fastest, look.mph);
    }
    Keep("crash-02a-after-a-minute", false);
    EXPECT_GT(lowest - field, 300) << "feet above the field at the lowest";
    EXPECT_GT(slowest, 150) << "mph";
    EXPECT_LT(fastest, 350) << "mph";
    // Ten more power from the power it holds, not ten percent of it: the aircraft keeps its
    // energy (height, and speed as the height it would climb to) instead of losing hundreds of
    // feet of it in seconds.
    auto energyFt = [](const sLook& l) {
        const double fps = l.mph * 1.4667;
        return l.feet + fps * fps / 64.4;
    };
    sLook before;
    for (int i = 0; i < 10 && !before.Read(); ++i) before = LookOnce();
    mW.Press("equal");
    const auto more = tClock::now();
    sLook after = before;
    while (cGameWindow::WallSeconds(more) < 10.0 && !mW.Ended()) {
        cGameWindow::PassGameTime(1000);
        if ((look = LookOnce()).Read()) after = look;
    }
    std::printf("'=' after the restart: %d ft %d mph, 10 s later %d ft %d mph\n", before.feet,
                before.mph, after.feet, after.mph);
    EXPECT_GT(energyFt(after), energyFt(before) - 100.0) << "the throttle fell with '='";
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
    // On it the engine at full power and the left brake held for seconds, a pirouette.
    mW.Press("e");
    cGameWindow::PassGameTime(2500);
    mW.Press("0");
    mW.Hold("bracketleft", true);
    cGameWindow::PassGameTime(7000);
    mW.Hold("bracketleft", false);
    Keep("crash-04a-pirouette");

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
    // The keys fly it: the engine by its key starts at idle, whatever the last aircraft's
    // lever and brakes were, and the aircraft stands straight; then full throttle moves it down
    // the runway, and the bar's speed follows; F1 is the cockpit, whose instruments cover the
    // bar.
    mW.Press("e");
    int32_t idleFastest = 0, widest = 0;
    const auto idle = tClock::now();
    while (cGameWindow::WallSeconds(idle) < 12.0 && !mW.Ended()) {
        cGameWindow::PassGameTime(500);
        if (!(look = LookOnce()).Read()) continue;
        const int32_t turned = std::abs(look.heading - startHeading);
        idleFastest = std::max(idleFastest, look.mph);
        widest = std::max(widest, std::min(turned, 360 - turned));
    }
    Keep("crash-05a-idle", false);
    std::printf("idle on the next flight: at most %d mph, turned %d degrees\n", idleFastest,
                widest);
    // Creeping at most: the last aircraft's full power ran it to 60 mph and more in this time.
    EXPECT_LT(idleFastest, 20) << "mph with the engine at idle";
    EXPECT_LE(widest, 3) << "degrees turned standing at idle";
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
