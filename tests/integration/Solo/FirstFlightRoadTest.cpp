// The README's first flight, followed word for word through the real window from the runway to
// the end of the turn back (its steps 1 to 6): SimHost in the run tree on a virtual X display, the
// Allied free flight on "FF01" in the P-51 reached through the menus, and then only the keys the
// steps name, each tap as long as a person's (one length for the whole flight: a quick tap, a
// middling one, a long one), a look twice a second, and only what the screen shows read: the
// status bar's speed, height and heading, and in the open cockpit view the horizon's tilt, the
// nose against it and the runway under the sight.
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
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tClock = cGameWindow::tClock;

const fs::path kGame = VANTOREL_GAME_DIR;
const fs::path kImages = kGame / "Plugins" / "FrontEnd";
constexpr uint32_t kLoadMs = 90000;
constexpr uint32_t kFlightStartMs = 90000;

// The README's numbers (see "A first flight").
constexpr int kPitchTrimNotches = 8;  // Ctrl+keypad 2: nose up
constexpr int kYawTrimNotches = 3;    // Ctrl+keypad 1: nose right
constexpr int kRollTrimNotches = 3;   // Ctrl+keypad 6: right wing down
constexpr int kRotateMph = 110;
constexpr int kClimbFromFt = 50;                         // above the runway's figure
constexpr int kClimbSlowMph = 150, kClimbFastMph = 175;  // Up below, Down above
constexpr int kGearUpFt = 300, kTurnBackFt = 500;        // above the runway's figure
constexpr int kBankLeastDeg = 20, kBankMostDeg = 40;
constexpr int kRollOutDeg = 20;  // this far short of the heading wanted: level the wings
constexpr double kLookS = 0.5;   // a person looks and taps twice a second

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
    // A tap of the flight's length, then the rest of the look.
    void Tap(const char* key) {
        mW.Hold(key, true);
        cGameWindow::PassGameTime(uint32_t(mTap * 1000.0));
        mW.Hold(key, false);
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
    // rudder or the stick), one tap at most.
    void Keep(double bankFrom, double bankTo, const char* key) {
        if (mLook.bankDeg > bankTo) return Tap("Right");
        if (mLook.bankDeg < bankFrom) return Tap("Left");
        if (key) return Tap(key);
        Rest();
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
    int32_t mField = 0, mRunway = 0;
    double mStandingNose = 0.0;  // the nose against the horizon, standing at the start
};

TEST_P(FirstFlightRoad, TakesOffOnTheRunwayClimbsAndTurnsBack) {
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
    EXPECT_LE(widestSwing, 12) << "degrees off the runway's heading from 110 mph to lift-off";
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
    EXPECT_FALSE(mW.Ended()) << mW.Errors();
}

INSTANTIATE_TEST_SUITE_P(Taps, FirstFlightRoad, ::testing::Values(0.15, 0.25, 0.35));

}  // namespace
