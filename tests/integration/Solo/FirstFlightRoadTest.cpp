// The README's first flight, followed word for word through the real window from the runway
// back to a stop on it (its steps 1 to 14): SimHost in the run tree on a virtual X display, the
// Allied free flight on "FF01" in the P-51 reached through the menus, and then only the keys the
// steps name, each tap as long as a person's (one length for the whole flight: a quick tap, a
// middling one, a long one; from the turn onto the line on at least a quarter of a second, as
// step 11 says), a look twice a second, and only what the screen shows read: the status bar's
// speed, height and heading, and in the open cockpit view the horizon's tilt, the nose against
// it, the runway under the sight and, on the approach, the runway's near end and the top of its
// strip and its slant. The way back along the runway is timed from the end of the turn back, as
// a person counts the seconds. The wheels touch down on the runway lined up with it, and it rolls
// to a stop on its tarmac.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/integration/GameWindow.h"
#include "tests/integration/Solo/FlightScreen.h"
#include "tests/integration/Solo/StatusBar.h"
#include "tests/integration/SoloRoad.h"
#include "tests/support/FirstFlightWords.h"
#include "tests/support/TempDir.h"

namespace {

using namespace nFirstFlight;

namespace fs = std::filesystem;
using tClock = cGameWindow::tClock;

// The final approach's height by the runway's near end below the gunsight, pixels: "less than a
// quarter of the way from the gunsight down to the picture's foot" (60), power; "more than a
// third of the way" (80), the throttle closed.
constexpr double kSightToFootPx = 480.0 - cFlightScreen::kSightY;
constexpr double kLowBelowPx = kSightToFootPx / 4, kGlideBelowPx = kSightToFootPx / 3;
constexpr int kStillMph = 1;  // the bar's reading at rest
// From the end of the gliding turn, at most this long on 110 before a runway shows.
constexpr double kSightedS = 20.0;
// At the touchdown and the stop, the most degrees off the runway's heading: lined up with it.
constexpr int32_t kTouchdownSwingDeg = 10;

int32_t Off(int32_t heading, int32_t from) {
    int32_t off = (heading - from) % 360;
    if (off > 180) off -= 360;
    if (off < -180) off += 360;
    return off;  // positive: right of `from`
}

class FirstFlightRoad : public TempDirTest, public ::testing::WithParamInterface<double> {
  protected:
    fs::path ShotFolder() const { return KeptShotsFolder(mTemp.Path()); }
    void Shot(const std::string& name) { mW.Keep(ShotFolder(), mName + name, false); }

    double Now() const { return cGameWindow::WallSeconds(mStart); }
    // One look: the picture read, and its moment noted.
    const sPilotLook& See() {
        mLookFrom = Now();
        mLook = mScreen.Look();
        if (std::getenv("VANTOREL_KEEP_SHOTS") && mLookFrom > mNextShotS) {
            mNextShotS = mLookFrom + 2.0;
            Shot("t" + std::to_string(int(mLookFrom)));
        }
        return mLook;
    }
    void Log(const char* what) {
        std::printf("%-8s %6.1f s %3d mph %5d ft hdg %03d bank %5.1f nose %5.1f\n", what, Now(),
                    mLook.mph, mLook.feet, mLook.heading, mLook.bankDeg, mLook.noseDeg);
    }
    // The rest of the look's half second.
    void Rest() {
        while (Now() < mLookFrom + kLookS) cGameWindow::PassGameTime(10);
    }
    // A tap of the flight's length, of one key or two together, then the rest of the look.
    void Tap(const char* key, const char* with = nullptr) {
        mW.Hold(key, true);
        if (with) mW.Hold(with, true);
        cGameWindow::PassGameTime(uint32_t(mTap * 1000.0));
        mW.Hold(key, false);
        if (with) mW.Hold(with, false);
        Rest();
    }
    // A key pressed once: held long enough for a slow frame to see it (the throttle's digits
    // are read as the key's state once a frame).
    void Press(const char* key) {
        mW.Hold(key, true);
        cGameWindow::PassGameTime(200);
        mW.Hold(key, false);
        cGameWindow::PassGameTime(100);
    }
    // A trim notch, Ctrl with a keypad key ("KP_2"), `times` times.
    void Notch(const char* pad, int times) {
        for (int i = 0; i < times; ++i) {
            mW.Hold("Control_L", true);
            cGameWindow::PassGameTime(30);
            mW.Hold(pad, true);
            cGameWindow::PassGameTime(60);
            mW.Hold(pad, false);
            cGameWindow::PassGameTime(30);
            mW.Hold("Control_L", false);
            cGameWindow::PassGameTime(60);
        }
    }
    // One look's hands: the wings kept within their band first, then the key asked for (the
    // rudder or the stick), one tap at most; `together`, the key in the arrow's tap. Flying to
    // land, when four taps of the high wing's arrow in a row have not lessened the tilt, a notch of
    // roll trim towards the high wing.
    void Keep(double bankFrom, double bankTo, const char* key, bool together = false) {
        const double bank = mLook.bankDeg;
        const int32_t side = bank > bankTo ? 1 : bank < bankFrom ? -1 : 0;
        if (!side || side != mTapSide) mTapSide = side, mTapRun = 0, mTapFrom = bank;
        if (side && mTrimWings && ++mTapRun > 4) {
            if (std::fabs(bank) >= std::fabs(mTapFrom)) Notch(side > 0 ? "KP_6" : "KP_4", 1);
            mTapRun = 0, mTapFrom = bank;
        }
        const char* arrow = bank > bankTo ? "Right" : bank < bankFrom ? "Left" : nullptr;
        if (arrow) return Tap(arrow, together ? key : nullptr);
        if (key) return Tap(key);
        Rest();
    }
    // Step 7's wings: a heading held with a few degrees of bank towards it.
    void OnHeading(int32_t heading, const char* key) {
        const int32_t off = Off(mLook.heading, heading);
        if (off < -3) return Keep(-10, -3, key);
        if (off > 3) return Keep(3, 10, key);
        Keep(-5, 5, key);
    }
    // Step 12's heading by a runway's near end, its bearing read off the picture.
    int32_t ByNearEnd(const cFlightScreen::sRunwaySight& rw) const {
        return nFirstFlight::ByNearEnd(
            mRunway, Off(mLook.heading, mRunway) + cFlightScreen::DegreesRight(rw.nearAcross));
    }
    // Step 14's brakes, each key sent only when it changes.
    void Brake(sBrakes brakes) {
        if (brakes.left != mBrakes.left) mW.Hold("bracketleft", brakes.left);
        if (brakes.right != mBrakes.right) mW.Hold("bracketright", brakes.right);
        mBrakes = brakes;
    }
    // A lean from upright as a slant: pixels across per pixel down.
    static double Slant(double leanDeg) {
        return std::tan(std::clamp(leanDeg, -80.0, 80.0) / kDegreesPerRadian);
    }
    // The final approach's wings: banked towards the heading wanted by as many degrees as the
    // heading is off it, at most kFinalBankDeg (kLowBankDeg low down), within 2 degrees of that.
    void Steer(int32_t heading, const char* key) {
        const int32_t most = mLook.feet < mField + kLowFt ? kLowBankDeg : kFinalBankDeg;
        const double want = std::clamp(Off(mLook.heading, heading), -most, most);
        Keep(want - 2.0, want + 2.0, key);
    }
    // A tap of the stick at most every two seconds: Up (the nose down) when `up` holds, Down
    // when `down` does.
    const char* Stick(bool up, bool down) {
        if (Now() - mLastStickS < 2.0 || (!up && !down)) return nullptr;
        mLastStickS = Now();
        return up ? "Up" : "Down";
    }
    // Step 2's rudder: the heading on the runway's.
    const char* Rudder() const {
        const int32_t off = Off(mLook.heading, mRunway);
        return off < 0 ? "period" : off > 0 ? "comma" : nullptr;
    }
    // Step 4's stick: the speed in its band, a tap at most every two seconds.
    const char* ClimbStick() {
        if (Now() - mLastStickS < 2.0) return nullptr;
        const char* key = mLook.mph < kClimbSlowMph   ? "Up"
                          : mLook.mph > kClimbFastMph ? "Down"
                                                      : nullptr;
        if (key) mLastStickS = Now();
        return key;
    }
    // Whether the picture shows the aircraft on the runway: the ground just ahead of the nose,
    // at the foot of the picture under the sight, is the runway's tarmac or its markings.
    bool OnTheRunway() const {
        const sShotImage& picture = mScreen.Picture();
        if (picture.height < 480) return false;
        int32_t onIt = 0;
        for (int32_t y = 440; y < 480; y += 10) {
            const uint8_t* p = picture.At(cFlightScreen::kSightX, y);
            if (std::abs(p[0] - p[1]) < 14 && std::abs(p[1] - p[2]) < 14 && p[0] > 35) ++onIt;
        }
        return onIt == 4;
    }

    cGameWindow mW{kImages, "first-"};
    cFlightScreen mScreen{mW, ReadShotPcx(kGame / "Plugins" / "UnitPlane" / "rollers.pcx")};
    double mTap = GetParam();
    std::string mName = "tap" + std::to_string(int(GetParam() * 100)) + "-";
    tClock::time_point mStart = tClock::now();
    sPilotLook mLook;
    double mLookFrom = 0.0, mNextShotS = 0.0, mLastStickS = -99.0;
    bool mTrimWings = false;
    int32_t mTapSide = 0, mTapRun = 0;
    double mTapFrom = 0.0;
    int32_t mField = 0, mRunway = 0;
    double mStandingNose = 0.0;  // the nose against the horizon, standing at the start
    int32_t mLastFinalHeading = 0;
    sBrakes mBrakes{false, false};
};

TEST_P(FirstFlightRoad, TakesOffFliesTheCircuitAndLandsAndStopsOnTheRunway) {
    std::string error;
    ASSERT_TRUE(mW.StartDisplay(&error)) << error;
    ASSERT_TRUE(mW.Start(kGame, "", mTemp.Path(), mTemp.Path() / kSimHostStderrFile, &error))
        << error;
    ASSERT_TRUE(ReachMainMenu(mW, kLoadMs) && FlyAlliedFreeFlight(mW, kFlightStartMs))
        << "no flight:\n"
        << mW.Errors();
    cGameWindow::Pause(3000);
    // The open cockpit view: the cockpit, then the view over the nose with the bar.
    mW.Press("F1");
    cGameWindow::Pause(1500);
    mW.Press("BackSpace");
    ASSERT_TRUE(mW.WaitUntil([&] { return See().Read() && mLook.horizon; }, 8000))
        << "no status bar and horizon in the open cockpit view";
    cGameWindow::Pause(1000);
    See();
    Shot("01-on-the-runway");
    mField = mLook.feet;
    mRunway = mLook.heading;
    mStandingNose = mLook.noseDeg;
    mScreen.SetField(mField, mRunway);
    std::printf("on the runway: %d ft, heading %03d, nose %.1f, on the tarmac %d\n", mField,
                mRunway, mStandingNose, OnTheRunway());
    // The keypad's digits are the trim keys with Num Lock on.
    mW.Press("Num_Lock");
    mStart = tClock::now();

    // 1. The engine, and the trims for full power.
    Press("e");
    cGameWindow::PassGameTime(3000);
    Notch("KP_2", kPitchTrimNotches);
    Notch("KP_1", kYawTrimNotches);
    Notch("KP_6", kRollTrimNotches);
    // 2. Full throttle; the runway's heading kept with the rudder keys.
    Press("0");
    int32_t runSwing = 0, widestSwing = 0, offTarmac = 0, looks = 0;
    while (Now() < 90.0 && !mW.Ended()) {
        if (!See().Read()) continue;
        if (mLook.mph >= kRotateMph) break;
        Log("run");
        runSwing = std::max(runSwing, std::abs(Off(mLook.heading, mRunway)));
        ++looks;
        if (!OnTheRunway()) ++offTarmac;
        Keep(-90, 90, Rudder());
    }
    ASSERT_GE(mLook.mph, kRotateMph) << "no take-off speed:\n" << mW.Errors();
    // 3. The wings kept level, the nose raised to where it stood at the start with taps of
    // Down, and otherwise the heading kept, until the wheels leave the runway.
    int32_t liftOffMph = 0;
    while (Now() < 120.0 && !mW.Ended()) {
        if (!See().Read()) continue;
        Log("rotate");
        if (mLook.feet > mField) {
            liftOffMph = mLook.mph;
            break;
        }
        ++looks;
        if (!OnTheRunway()) ++offTarmac;
        widestSwing = std::max(widestSwing, std::abs(Off(mLook.heading, mRunway)));
        Keep(-5, 5, mLook.noseDeg < mStandingNose ? "Down" : Rudder());
    }
    Shot("02-lift-off");
    std::printf(
        "tap %.2f s: swing %d degrees to 110 mph and %d after, %d of %d looks off the tarmac, "
        "lift-off at %d mph\n",
        mTap, runSwing, widestSwing, offTarmac, looks, liftOffMph);
    EXPECT_EQ(offTarmac, 0) << "looks that showed no runway under the sight on the run";
    EXPECT_LE(runSwing, 3) << "degrees off the runway's heading up to 110 mph";
    EXPECT_LE(widestSwing, 15) << "degrees off the runway's heading from 110 mph to lift-off";
    EXPECT_GE(liftOffMph, 115);
    EXPECT_LE(liftOffMph, 140);
    // 4 and 5. The climb: wings level; 50 ft up, the speed in its band; 300 ft up, the gear.
    bool gear = false;
    double widestBank = 0.0;
    while (mLook.feet < mField + kTurnBackFt && Now() < 200.0 && !mW.Ended()) {
        if (!See().Read()) continue;
        Log("climb");
        if (!gear && mLook.feet > mField + kGearUpFt) Press("g"), gear = true;
        widestBank = std::max(widestBank, std::fabs(mLook.bankDeg));
        Keep(-5, 5, mLook.feet >= mField + kClimbFromFt ? ClimbStick() : nullptr);
    }
    Shot("03-climbed");
    ASSERT_GE(mLook.feet, mField + kTurnBackFt) << "no climb";
    EXPECT_TRUE(gear);
    EXPECT_LT(widestBank, 12.0) << "degrees: the wings kept level by taps";
    // 6. The turn back: Left until the bank is 20 degrees, and within 20 to 40, the climb kept,
    // until the heading is 20 short of the runway's reversed.
    const int32_t back = (mRunway + 180) % 360;
    const double turnStart = Now();
    int32_t lowest = mLook.feet;
    while (std::abs(Off(mLook.heading, back)) > kRollOutDeg && Now() - turnStart < 120.0 &&
           !mW.Ended()) {
        if (!See().Read()) continue;
        Log("turn");
        lowest = std::min(lowest, mLook.feet);
        Keep(kBankLeastDeg, kBankMostDeg, ClimbStick());
    }
    Shot("04-turned-back");
    std::printf("tap %.2f s: turned back in %.0f s, %d ft up, lowest %d ft up\n", mTap,
                Now() - turnStart, mLook.feet - mField, lowest - mField);
    EXPECT_LE(std::abs(Off(mLook.heading, back)), kRollOutDeg) << "in two minutes";
    EXPECT_GT(lowest, mField + kGearUpFt);
    EXPECT_GT(mLook.feet - mField, 1400) << "ft up at the end of the turn";
    EXPECT_LT(mLook.feet - mField, 2100) << "ft up at the end of the turn";
    ASSERT_FALSE(mW.Ended()) << mW.Errors();

    // 7. Back along the runway for 30 seconds: less power, some of the nose-up trim and a
    // notch of the roll trim out, the nose near the horizon, the heading held with the bank.
    Press("4");
    Notch("KP_8", kDownwindTrimOut);
    Notch("KP_4", kDownwindRollTrimOut);
    const double downwind = Now();
    while (Now() - downwind < kDownwindS && !mW.Ended()) {
        if (!See().Read()) continue;
        Log("downwind");
        OnHeading(back, Stick(mLook.noseDeg > kNoseHighDeg, mLook.noseDeg < kNoseLowDeg));
    }
    Shot("05-downwind");
    // 8. Slowing down: the throttle closed, the yaw trim out, the gear down, a notch of nose-up
    // trim every three seconds (six), below 170 mph a notch of flap every five, the height held.
    Press("1");
    Press("minus");
    Notch("KP_3", kYawTrimNotches);
    Press("g");
    const double slowStart = Now();
    const int32_t hold = mLook.feet;
    double lastNotch = slowStart, lastFlap = slowStart;
    int flaps = 0, trims = 0;
    while (flaps < kFlapNotches && Now() - slowStart < 120.0 && !mW.Ended()) {
        if (!See().Read()) continue;
        Log("slow");
        if (trims < kApproachTrimNotches && Now() - lastNotch >= 3.0)
            Notch("KP_2", 1), ++trims, lastNotch = Now();
        if (mLook.mph < kFlapMph && Now() - lastFlap >= 5.0) Press("f"), ++flaps, lastFlap = Now();
        OnHeading(back, Stick(mLook.feet > hold + 50, mLook.feet < hold - 50));
    }
    Shot("06-slowed");
    std::printf("tap %.2f s: slowed to %d mph with full flap in %.0f s, %d ft up\n", mTap,
                mLook.mph, Now() - slowStart, mLook.feet - mField);
    ASSERT_EQ(flaps, kFlapNotches) << "in two minutes";
    // 11. The turn onto the line: gliding, 10 to 15 degrees of bank, until the heading is 120,
    // and on round while a runway then shows whose near end asks for a heading more than 20
    // degrees further (the turn has carried the aircraft onto its line or over it); from there
    // the final approach's bank, at most 8 degrees, carries it on round.
    mTap = std::max(mTap, kLandingTapS);
    mTrimWings = true;
    auto glideStick = [&] {
        const bool fast = mLook.mph > kGlideFastMph, slow = mLook.mph < kGlideSlowMph;
        return Stick(slow, fast);
    };
    const double turn = Now();
    while (Now() - turn < 120.0 && !mW.Ended()) {
        if (Off(mLook.heading, (mRunway + kBaseRollOutDeg) % 360) <= 0) {
            cFlightScreen::sRunwaySight rw;
            const double expected = cFlightScreen::PixelsRight(Off(mRunway, mLook.heading));
            if (!mScreen.Runway(&rw, &expected) || Off(mLook.heading, ByNearEnd(rw)) <= kRollOutDeg)
                break;
        }
        if (!See().Read()) continue;
        Log("base");
        Keep(kBaseBankLeastDeg, kBaseBankMostDeg, glideStick());
    }
    Shot("07-onto-the-line");
    std::printf("tap %.2f s: turned onto the line's side in %.0f s, %d ft up, heading %03d\n",
                GetParam(), Now() - turn, mLook.feet - mField, mLook.heading);
    EXPECT_LE(Off(mLook.heading, (mRunway + kBaseRollOutDeg) % 360), 0) << "in two minutes";
    ASSERT_FALSE(mW.Ended()) << mW.Errors();

    // 11 and 12. The final approach by the runway in the picture: power while its near end
    // stands less than a quarter of the way from the gunsight down to the picture's foot, shut
    // from a third of the way and over the near end; the heading, turned to by banking towards it,
    // twice the near end's bearing off the runway's while the strip is short, then by the slant of
    // its middle line.
    bool power = false;
    mLastFinalHeading = (mRunway + kInterceptDeg) % 360;  // until a runway shows
    // The throttle and the yaw trim of the take-off; the roll trim is left to the wings' keeper.
    auto throttle = [&](bool on) {
        if (on == power) return;
        if (on) {
            Press("3");
            Notch("KP_1", kYawTrimNotches);
        } else {
            Press("1");
            Press("minus");
            Notch("KP_3", kYawTrimNotches);
        }
        power = on;
    };
    // From the first look that showed a runway: the looks, and those that showed none.
    double sightedS = -1.0;
    int32_t unseen = 0, sightedLooks = 0;
    bool tracking = false;
    double lastBearing = 0.0;
    const double final = Now();
    while (mLook.feet > mField + kFlareFt && mLook.mph > 40 && Now() - final < 300.0 &&
           !mW.Ended()) {
        if (!See().Read()) continue;
        cFlightScreen::sRunwaySight rw;
        // Of the two runways side by side, the one whose near end bears nearest the runway's
        // heading (the one whose line the aircraft is nearest), and then the same one: its near
        // end looked for where the last look saw it, moved across the picture by the turn since.
        const double expected = cFlightScreen::PixelsRight(
            Off(tracking ? int32_t(std::lround(lastBearing)) : mRunway, mLook.heading));
        const bool seen = mScreen.Runway(&rw, &expected);
        if (seen) {
            tracking = true;
            lastBearing = mLook.heading + cFlightScreen::DegreesRight(rw.nearAcross);
        }
        std::printf("final    %6.1f s %3d mph %5d ft hdg %03d bank %5.1f nose %5.1f ", Now(),
                    mLook.mph, mLook.feet - mField, mLook.heading, mLook.bankDeg, mLook.noseDeg);
        if (seen)
            std::printf(
                "near %5.0f,%4.0f (%4.0f) far %5.0f,%4.0f px %d lean %5.1f over %3.0f%s%s\n",
                rw.nearAcross, rw.nearBelow, rw.nearBelowSight, rw.farAcross, rw.farBelow,
                rw.pixels, rw.leanDeg, rw.tall, rw.cut ? " cut" : "", power ? " power" : "");
        else
            std::printf("no runway%s\n", power ? " power" : "");
        if (seen && sightedS < 0.0) sightedS = Now() - final;
        if (sightedS >= 0.0) ++sightedLooks, unseen += !seen;
        if (!seen) {
            Steer(mLastFinalHeading, glideStick());
            continue;
        }
        // Over the near end (the runway runs out of the picture's foot) the throttle stays shut.
        if (rw.cut || rw.nearBelowSight >= kGlideBelowPx)
            throttle(false);
        else if (rw.nearBelowSight < kLowBelowPx)
            throttle(true);
        // Headed off the runway's heading towards its line: by the slant of its middle line once
        // the strip stands tall enough to show one, before that by twice the near end's bearing
        // off the runway's heading (both positive while the aircraft is left of the line).
        mLastFinalHeading =
            rw.tall >= kSlantTallPx
                ? TowardsLine(mRunway, int32_t(std::lround(kDegreesPerSlant * Slant(rw.leanDeg))))
                : ByNearEnd(rw);
        Steer(mLastFinalHeading, glideStick());
    }
    Shot("08-over-the-near-end");
    std::printf(
        "tap %.2f s: down to %d ft up in %.0f s, a runway first seen after %.0f s, then unseen in "
        "%d of %d looks\n",
        GetParam(), mLook.feet - mField, Now() - final, sightedS, unseen, sightedLooks);
    ASSERT_LE(mLook.feet, mField + kFlareFt) << "in five minutes, flying";
    EXPECT_GE(sightedS, 0.0) << "no runway in the picture on the final approach";
    EXPECT_LE(sightedS, kSightedS) << "s on 110 before a runway showed";
    EXPECT_LE(unseen * 4, sightedLooks) << "looks after the first sighting that showed no runway";
    // 13. The throttle closed, Up (the nose held down) every look, the wings near level, until the
    // wheels touch (the bar reads the runway's height).
    throttle(false);
    const double flare = Now();
    while (mLook.feet > mField && Now() - flare < 60.0 && !mW.Ended()) {
        if (!See().Read()) continue;
        Log("flare");
        if (mLook.feet <= mField) break;
        Keep(-kFlareBankDeg, kFlareBankDeg, "Up");
    }
    const int32_t touchMph = mLook.mph;
    const bool touchedOnRunway = OnTheRunway();
    Shot("09-touch-down");
    std::printf("tap %.2f s: touched down at %d mph, heading %03d, on the tarmac %d\n", GetParam(),
                touchMph, mLook.heading, touchedOnRunway);
    ASSERT_LE(mLook.feet, mField) << "no touchdown in a minute";
    ASSERT_FALSE(mW.Ended()) << mW.Errors();
    EXPECT_TRUE(touchedOnRunway) << "the wheels touched down beside the runway";
    EXPECT_LE(std::abs(Off(mLook.heading, mRunway)), kTouchdownSwingDeg)
        << "degrees off the runway's heading at the touchdown";
    // 14. On the ground: the heading kept with the rudder keys, both brakes held below 80 mph,
    // only one while the heading is off.
    mTrimWings = false;
    bool braking = false;
    int32_t rollOff = 0, rollLooks = 0, still = 0, lastHeading = mLook.heading;
    const double roll = Now();
    while (still < 4 && Now() - roll < 90.0 && !mW.Ended()) {
        if (!See().Read()) continue;
        const bool onIt = OnTheRunway();
        Log(onIt ? "roll" : "roll off");
        ++rollLooks;
        rollOff += !onIt;
        still = mLook.mph <= kStillMph ? still + 1 : 0;
        braking = braking || mLook.mph < kBrakeMph;
        // The heading a little off the runway's towards its line while the runway leans.
        int32_t want = mRunway;
        cFlightScreen::sRunwaySight rw;
        if (mScreen.Runway(&rw) && std::fabs(rw.leanDeg) > kRollLeanDeg)
            want = (mRunway + (rw.leanDeg > 0 ? kRollAsideDeg : -kRollAsideDeg) + 360) % 360;
        const int32_t off = Off(mLook.heading, want);
        if (braking) Brake(Brakes(off));
        // The rudder in the same tap as the arrow: while the taps level a wing the heading would
        // swing on unchecked. None while the heading already swings back.
        const bool swingingBack = SwingingBack(off, Off(lastHeading, want));
        lastHeading = mLook.heading;
        const char* rudder = swingingBack ? nullptr
                             : off < 0    ? "period"
                             : off > 0    ? "comma"
                                          : nullptr;
        if (mLook.mph > kStillMph)
            Keep(-kRollWingsDeg, kRollWingsDeg, rudder, true);
        else
            Rest();
    }
    const bool stoppedOnRunway = OnTheRunway();
    Shot("10-stopped");
    Brake({false, false});
    std::printf(
        "tap %.2f s: stopped in %.0f s, heading %03d, %d of %d looks off the tarmac, "
        "on the tarmac %d\n",
        GetParam(), Now() - roll, mLook.heading, rollOff, rollLooks, stoppedOnRunway);
    EXPECT_FALSE(mW.Ended()) << mW.Errors();
    EXPECT_LE(mLook.mph, kStillMph) << "in a minute and a half";
    EXPECT_EQ(rollOff, 0) << "looks of the roll that showed no runway under the sight";
    EXPECT_TRUE(stoppedOnRunway) << "stopped beside the runway";
    EXPECT_LE(std::abs(Off(mLook.heading, mRunway)), kTouchdownSwingDeg)
        << "degrees off the runway's heading at the stop";
}

INSTANTIATE_TEST_SUITE_P(Taps, FirstFlightRoad, ::testing::Values(0.15, 0.25, 0.35));

}  // namespace
