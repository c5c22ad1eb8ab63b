// The README's first flight, steps 1 to 14 as the README words them, followed with the keys:
// every key press is one the steps name, every tap as long as a person's (one fixed length for
// the whole flight: a quick tap, a middling one, a long one; from the turn onto the runway's line
// on, at least a quarter of a second, as step 11 says), and every reading one the status bar or
// the view gives (speed, the bar's height and heading; the horizon's tilt and the nose against
// it; the runway's near end and far end against the horizon and the sight). Nothing else feeds
// back: no rates, no leads, no reckoning. The take-off, the climb, the turn back, the way back
// along the runway for 15 seconds, the slowing down to a glide with the gear and full flap, power
// with full flap, and the landing: onto the runway's line, the final glide, the touchdown and the
// braking.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "Include/Units.h"
#include "Platform/VirtualKeys.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/Plugins/UnitPlane/KeyboardFlight.h"
#include "tests/support/FirstFlightWords.h"

namespace {

using namespace nFirstFlight;

// The throttle's keys: back along the runway, and with full flap.
constexpr int kDownwindPower = '4', kFlapPower = '3';
// The landing's, in the unit flight's angles where the window's flight reads pixels: the near end
// "less than a quarter of the way from the gunsight down to the picture's foot" (60 pixels),
// power; "more than a third of the way" (80 pixels), the throttle closed.
constexpr float kLowBelowDeg = 9.0f;
constexpr float kGlideBelowDeg = 12.0f;
constexpr float kPictureHalfDeg = 40.0f;  // the open cockpit view's, either side of the nose
constexpr float kPictureDownDeg = 32.0f;  // and below the sight
constexpr float kDegPerPixel = 0.15f;     // of its 640 x 480 pixels

class FirstFlight : public KeyboardFlightAway, public ::testing::WithParamInterface<float> {
  protected:
    // Further from x = 0 and z = 0 than the flight goes: the way back along the runway passes
    // 4 km beyond the start, where the nearer start would put it across the origin.
    void SetUp() override {
        startAwayWu = 16 * 1024 * 1024;
        KeyboardFlight::SetUp();
    }
    // What the status bar shows.
    int32_t BarFeet() { return int32_t(double(aircraft->mPosition.y >> 10) * 3.2808399); }
    int32_t BarMph() {
        const sVector& v = aircraft->mVelocity;
        return int32_t(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z) /
                       1024.0 * 2.2369363);
    }
    int32_t BarHeading() {
        const int32_t h = int32_t(0.5 + double(S().headingRad) * kDegreesPerRadian) % 360;
        return h < 0 ? h + 360 : h;
    }
    static int32_t Off(int32_t heading, int32_t from) {
        int32_t off = (heading - from) % 360;
        if (off > 180) off -= 360;
        if (off < -180) off += 360;
        return off;
    }
    void Look(const char* what) {
        if (std::getenv("FF_LOG"))
            std::printf(
                "%-9s t=%6.1f %3d mph %5d ft hdg %03d bank %5.1f nose %5.1f x %6.0f z %6.0f\n",
                what, t, BarMph(), BarFeet(), BarHeading(), Bank(), Nose(),
                double(aircraft->mPosition.x - startAwayWu) / 1024.0,
                double(aircraft->mPosition.z - startAwayWu) / 1024.0);
    }
    // A tap of the flight's length, then the rest of the look.
    void Tap(int32_t key) {
        host.keysDown = {key};
        const int frames = std::max(1, int(tap / step + 0.5f));
        for (int i = 0; i < frames; ++i) Frame();
        host.keysDown.clear();
        const int rest = std::max(1, int((kLookS - tap) / step + 0.5f));
        for (int i = 0; i < rest; ++i) Frame();
    }
    bool Down() { return aircraft->GetState(kOccHitGround | kOccDead | kOccHardCrash); }
    // One look: the wings kept within their band first, then the heading, then the nose;
    // one tap at most.
    void Keep(float bankFrom, float bankTo, int32_t heading, int32_t nose) {
        const float bank = Bank();
        // Flying to land: when four taps of the high wing's arrow in a row have not lessened the
        // bank, a notch of roll trim towards the high wing.
        const int32_t side = bank > bankTo ? 1 : bank < bankFrom ? -1 : 0;
        if (!side || side != tapSide) tapSide = side, tapRun = 0, tapFrom = bank;
        if (side && trimWings && ++tapRun > 4) {
            if (std::fabs(bank) >= std::fabs(tapFrom)) Notch(side > 0 ? 6 : 4, 1), rollTrim += side;
            tapRun = 0, tapFrom = bank;
        }
        if (bank > bankTo) return Tap(VK_RIGHT);
        if (bank < bankFrom) return Tap(VK_LEFT);
        if (heading) return Tap(heading);
        if (nose) return Tap(nose);
        Pass(kLookS);
    }

    float tap = GetParam();
    bool trimWings = false;
    int32_t tapSide = 0, tapRun = 0, rollTrim = 0;
    float tapFrom = 0.0f;

    // The runway as the eye sees it from the cockpit, worked out from where the aircraft is
    // against the runway's two ends: the start lies 250 m from its near end, 1,900 m from the far.
    struct sView {
        float nearBearing;  // degrees right of the nose
        float farBearing;   // the far end's, degrees right of the nose
        float nearBelow;    // degrees below the horizon
        float lean;         // degrees from upright; positive: the aircraft is left of the line
        float along, across, height;  // metres: from the start, right of the line, above it
    };
    sView View() {
        const double x = double(aircraft->mPosition.x) / 1024.0 - startX;
        const double z = double(aircraft->mPosition.z) / 1024.0 - startZ;
        const double along = x * ux + z * uz, across = x * uz - z * ux;
        const double height = double(aircraft->mPosition.y) / 1024.0 - startY;
        const double nx = -kNearEndM * ux - x, nz = -kNearEndM * uz - z;
        const double toNear = std::atan2(nx, nz) * kDegreesPerRadian;
        sView v;
        v.nearBearing = DegreesOff(float(toNear), Deg(S().headingRad));
        const double fx = kFarEndM * ux - x, fz = kFarEndM * uz - z;
        v.farBearing =
            DegreesOff(float(std::atan2(fx, fz) * kDegreesPerRadian), Deg(S().headingRad));
        v.nearBelow = float(std::atan2(height, std::hypot(nx, nz)) * kDegreesPerRadian);
        v.lean = float(std::atan2(-across, height + kEyeM) * kDegreesPerRadian);
        v.along = float(along), v.across = float(across), v.height = float(height);
        return v;
    }
    static constexpr double kNearEndM = 250.0, kFarEndM = 1900.0, kHalfWidthM = kRunwayHalfWidthM;
    // The eye above the runway at rest, and how far off the runway is drawn ahead of it.
    static constexpr double kEyeM = 2.5, kDrawnM = 1700.0;
    // The runways show within about this far of their near ends.
    static constexpr double kShownM = 2000.0;
    // A lean from upright as a slant: across per down.
    static double Slant(float leanDeg) {
        return std::tan(std::clamp(double(leanDeg), -80.0, 80.0) / kDegreesPerRadian);
    }
    double startX = 0, startY = 0, startZ = 0, ux = 0, uz = 1;

    void Fly(bool land) {
        Frame();
        // Read on the runway before the start, as the README says.
        const int32_t field = BarFeet(), runway = BarHeading();
        startX = double(aircraft->mPosition.x) / 1024.0;
        startY = double(aircraft->mPosition.y) / 1024.0;
        startZ = double(aircraft->mPosition.z) / 1024.0;
        ux = std::sin(double(S().headingRad)), uz = std::cos(double(S().headingRad));
        // 1. The engine, and the trims for full power.
        aircraft->HandleKey('E');
        Pass(3.0f);
        Notch(2, kPitchTrimNotches);
        Notch(1, kYawTrimNotches);
        Notch(6, kRollTrimNotches);
        // 2. Full throttle; the runway's heading kept with the rudder keys, a tap whenever the bar
        // is off it.
        Press('0');
        const float standingNose = Nose();  // the nose against the horizon on the tail wheel
        auto rudder = [&]() -> int32_t {
            const int32_t off = Off(BarHeading(), runway);
            return off < 0 ? VK_OEM_PERIOD : off > 0 ? VK_OEM_COMMA : 0;
        };
        int32_t widestSwing = 0;
        while (BarMph() < kRotateMph && t < 60.0f) {
            Look("run");
            widestSwing = std::max(widestSwing, std::abs(Off(BarHeading(), runway)));
            Keep(-90, 90, rudder(), 0);
        }
        ASSERT_GE(BarMph(), kRotateMph) << "in a minute";
        // 3. From 110 mph to lift-off: the wings within 5 degrees, the nose no lower than it stood
        // on the tail wheel (Down), otherwise the heading as on the run.
        while (Touching() && t < 90.0f) {
            Look("rotate");
            Keep(-5, 5, Nose() < standingNose ? VK_DOWN : rudder(), 0);
        }
        // 4. The climb: wings level, the speed in its band with a tap of Up or Down at most every
        // two seconds.
        float lastNose = -99.0f;
        auto climbNose = [&]() -> int32_t {
            if (t - lastNose < 2.0f) return 0;
            const int32_t mph = BarMph();
            if (mph >= kClimbSlowMph && mph <= kClimbFastMph) return 0;
            lastNose = t;
            return mph < kClimbSlowMph ? VK_UP : VK_DOWN;
        };
        bool gear = false;
        int32_t liftOffMph = 0;
        float widestBank = 0.0f, liftOff = 0.0f;
        while (BarFeet() < field + kTurnBackFt && t < 150.0f && !Down()) {
            Look("climb");
            // 5. The gear.
            if (!gear && BarFeet() > field + kGearUpFt) Press('G'), gear = true;
            if (!liftOffMph && !Touching()) liftOffMph = BarMph(), liftOff = t;
            if (liftOffMph) widestBank = std::max(widestBank, std::fabs(Bank()));
            Keep(-5, 5, 0, BarFeet() >= field + kClimbFromFt ? climbNose() : 0);
        }
        std::printf(
            "tap %.2f s: swing %d degrees, lift-off at %d mph, %d ft %.0f s later at %d mph, "
            "widest bank %.0f\n",
            tap, widestSwing, liftOffMph, BarFeet() - field, t - liftOff, BarMph(), widestBank);
        ASSERT_FALSE(Down());
        ASSERT_GE(BarFeet(), field + kTurnBackFt) << "in 150 s";
        EXPECT_LE(widestSwing, 5) << "degrees off the runway's heading on the run";
        EXPECT_GE(liftOffMph, 110);
        EXPECT_LE(liftOffMph, 145);
        EXPECT_LT(widestBank, 12.0f) << "degrees: the wings kept level by taps";
        EXPECT_FALSE(aircraft->mControls->gearLever[0]) << "the gear up";
        // 6. The turn back: Left, the bank held in its band, the climb on, until the heading is the
        // runway's reversed.
        const int32_t back = (runway + 180) % 360;
        const float turnStart = t;
        int32_t lowest = BarFeet();
        while (std::abs(Off(BarHeading(), back)) > kRollOutDeg && t - turnStart < 120.0f &&
               !Down()) {
            Look("turn");
            Keep(kBankLeastDeg, kBankMostDeg, 0, climbNose());
            lowest = std::min(lowest, BarFeet());
            widestBank = std::max(widestBank, std::fabs(Bank()));
        }
        std::printf("tap %.2f s: turned back in %.0f s, %d ft, lowest %d ft, widest bank %.0f\n",
                    tap, t - turnStart, BarFeet() - field, lowest - field, widestBank);
        EXPECT_FALSE(Down());
        EXPECT_LE(std::abs(Off(BarHeading(), back)), kRollOutDeg) << "in two minutes";
        EXPECT_GT(lowest, field + kGearUpFt);
        EXPECT_LT(widestBank, float(kBankMostDeg + 10));
        // 7. Back along the runway: less power, some of the nose-up trim and a notch of the roll
        // trim out, the nose kept near the horizon with a tap at most every two seconds, the
        // heading held with a few degrees of bank.
        Press(kDownwindPower);
        Notch(8, kDownwindTrimOut);
        Notch(4, kDownwindRollTrimOut);
        auto levelNose = [&]() -> int32_t {
            if (t - lastNose < 2.0f) return 0;
            const int32_t key = Nose() < kNoseLowDeg ? VK_DOWN : Nose() > kNoseHighDeg ? VK_UP : 0;
            if (key) lastNose = t;
            return key;
        };
        auto onHeading = [&](int32_t heading, int32_t nose) {
            const int32_t off = Off(BarHeading(), heading);
            Keep(off < -3  ? -10.0f
                 : off > 3 ? 3.0f
                           : -5.0f,
                 off < -3  ? -3.0f
                 : off > 3 ? 10.0f
                           : 5.0f,
                 0, nose);
        };
        // The final approach's wings: banked towards the heading wanted by as many degrees as
        // the heading is off it, at most kFinalBankDeg (kLowBankDeg low down), within 2 degrees
        // of that.
        auto steer = [&](int32_t heading, int32_t nose) {
            const int32_t most = BarFeet() < field + kLowFt ? kLowBankDeg : kFinalBankDeg;
            const float want = float(std::clamp(Off(BarHeading(), heading), -most, most));
            Keep(want - 2.0f, want + 2.0f, 0, nose);
        };
        const float downwind = t;
        int32_t slowest = 999, fastest = 0, low = 99999, high = 0;
        // Flying to land, the downwind ends kDownwindS after the turn back; measuring the level
        // run, it goes on for two minutes.
        while (t - downwind < (land ? kDownwindS : 130.0f) && !Down()) {
            Look("downwind");
            // Settled after the first swing of the nose that the trim's change sets off.
            if (t - downwind > 40.0f) {
                slowest = std::min(slowest, BarMph()), fastest = std::max(fastest, BarMph());
                low = std::min(low, BarFeet()), high = std::max(high, BarFeet());
            }
            onHeading(back, levelNose());
        }
        std::printf("tap %.2f s: back along the runway at %d to %d mph, %d to %d ft, %.0f s\n", tap,
                    slowest, fastest, low - field, high - field, t - downwind);
        ASSERT_FALSE(Down());
        if (!land) {
            EXPECT_GE(slowest, 180);
            EXPECT_LE(fastest, 240);
            EXPECT_GT(low, field + 1000);
            EXPECT_LT(high, field + 2200) << "level, not climbing away";
            EXPECT_LE(std::abs(Off(BarHeading(), back)), 10);
        }
        // 8. Slowing down for a landing, straight on: the throttle closed, the gear down, the
        // nose-up trim a notch every three seconds until it goes no further, a notch of flap every
        // five seconds below 170 mph, the height held with a tap at most every two seconds.
        Press('1');
        Press(VK_OEM_MINUS);
        Notch(3, kYawTrimNotches);
        Press('G');
        const float slowStart = t;
        const int32_t hold = BarFeet();
        float lastNotch = t, lastFlap = t;
        int flaps = 0, trims = 0;
        auto heightNose = [&]() -> int32_t {
            if (t - lastNose < 2.0f) return 0;
            const int32_t key = BarFeet() < hold - 50 ? VK_DOWN : BarFeet() > hold + 50 ? VK_UP : 0;
            if (key) lastNose = t;
            return key;
        };
        int32_t slowHigh = 0;
        while (flaps < kFlapNotches && t - slowStart < 120.0f && !Down()) {
            Look("slow");
            if (trims < kApproachTrimNotches && t - lastNotch >= 3.0f)
                Notch(2, 1), ++trims, lastNotch = t;
            if (BarMph() < kFlapMph && t - lastFlap >= 5.0f) Press('F'), ++flaps, lastFlap = t;
            slowHigh = std::max(slowHigh, BarFeet());
            onHeading(back, heightNose());
        }
        std::printf(
            "tap %.2f s: slowed to %d mph with full flap in %.0f s, %d ft at most above the "
            "start\n",
            tap, BarMph(), t - slowStart, slowHigh - hold);
        ASSERT_FALSE(Down());
        EXPECT_EQ(flaps, kFlapNotches) << "in two minutes";
        // 9. The glide: the throttle closed, the speed kept between 105 and 115 mph with a tap at
        // most every two seconds, the wings near level.
        auto glideNose = [&]() -> int32_t {
            if (t - lastNose < 2.0f) return 0;
            const int32_t mph = BarMph();
            const int32_t key = mph < kGlideSlowMph ? VK_UP : mph > kGlideFastMph ? VK_DOWN : 0;
            if (key) lastNose = t;
            return key;
        };
        if (land) {
            auto LookAt = [&](const char* what) {
                const sView v = View();
                if (std::getenv("FF_LOG"))
                    std::printf(
                        "%-9s t=%6.1f %3d mph %4d ft hdg %03d bank %5.1f nose %5.1f near "
                        "%6.1f right %5.1f below lean %5.1f along %6.0f across %5.0f thr %3.0f rpm "
                        "%4.0f trim %d far %.1f\n",
                        what, t, BarMph(), BarFeet() - field, BarHeading(), Bank(), Nose(),
                        v.nearBearing, v.nearBelow, v.lean, v.along, v.across,
                        double(aircraft->mControls->throttle[0]), double(S().engineRpm[0]),
                        rollTrim, v.farBearing);
            };
            trimWings = true;
            // From the turn onto the line, taps of at least a quarter of a second: the wings
            // follow shorter ones too slowly to line up.
            tap = std::max(tap, float(kLandingTapS));
            bool power = false;
            // The throttle and the yaw trim of the take-off; the roll trim is left to the
            // wings' keeper.
            auto throttle = [&](bool on) {
                if (on == power) return;
                if (on) {
                    Press(kFlapPower);
                    Notch(1, kYawTrimNotches);
                } else {
                    Press('1');
                    Press(VK_OEM_MINUS);
                    Notch(3, kYawTrimNotches);
                }
                power = on;
            };
            auto final = [&]() {
                // The near end against the gunsight, which stands where the nose points.
                const float below = View().nearBelow + Nose();
                if (std::fabs(View().nearBearing) > 90.0f || below > kPictureDownDeg)
                    return throttle(false);
                if (below < kLowBelowDeg) throttle(true);
                if (below >= kGlideBelowDeg) throttle(false);
            };
            auto byNearEnd = [&](const sView& v) {
                return ByNearEnd(runway,
                                 DegreesOff(float(BarHeading()) + v.nearBearing, float(runway)));
            };
            // The turn goes on round past 120 while a runway shows (its near end in the picture,
            // within about 2 km) that asks for a heading more than kRollOutDeg further.
            auto onRound = [&](const sView& v) {
                const bool shows =
                    std::fabs(v.nearBearing) <= kPictureHalfDeg &&
                    std::hypot(double(v.along) + kNearEndM, double(v.across)) < kShownM;
                return shows && Off(BarHeading(), byNearEnd(v)) > kRollOutDeg;
            };
            const float turn = t;
            while ((Off(BarHeading(), (runway + kBaseRollOutDeg) % 360) > 0 || onRound(View())) &&
                   t - turn < 120.0f && !Down()) {
                LookAt("base");
                Keep(kBaseBankLeastDeg, kBaseBankMostDeg, 0, glideNose());
            }
            // The picture shows 40 degrees either side of the nose: the words are flown by
            // the runway's ends in it, so the near end stays in it until it passes under the nose
            // (within 200 m of it).
            int32_t unseen = 0;
            while (BarFeet() > field + kFlareFt && !Down() && t - turn < 400.0f) {
                LookAt("final");
                if (View().along < -kNearEndM - 200.0f &&
                    std::fabs(View().nearBearing) > kPictureHalfDeg)
                    ++unseen;
                final();
                // Headed off the runway's heading towards its line: by the slant of its middle
                // line once the strip stands tall enough in the picture to show one (it is drawn
                // up to 1.7 km away), before that by twice the near end's bearing off the runway's
                // heading (positive while the aircraft is left of the line).
                const sView v = View();
                const bool passed =
                    std::fabs(v.nearBearing) > 90.0f || v.nearBelow + Nose() > kPictureDownDeg;
                const double drawnM =
                    std::min(std::hypot(kFarEndM - double(v.along), double(v.across)), kDrawnM);
                const float tallDeg =
                    v.nearBelow - float(std::atan2(v.height, drawnM) * kDegreesPerRadian);
                const bool tall = passed || tallDeg >= float(kSlantTallPx) * kDegPerPixel;
                steer(tall ? TowardsLine(runway,
                                         int32_t(std::lround(kDegreesPerSlant * Slant(v.lean))))
                           : byNearEnd(v),
                      glideNose());
            }
            throttle(false);
            EXPECT_EQ(unseen, 0) << "looks with the runway's near end out of the picture";
            bool touched = false;
            int32_t lastHeading = BarHeading();
            while (!Down() && t - turn < 500.0f && (BarMph() > 2 || !Touching())) {
                if (!touched && Touching()) {
                    const sView v = View();
                    touched = true;
                    std::printf(
                        "tap %.2f s: touched down at %d mph %.0f m along, %.0f m across, "
                        "heading %d off the runway's\n",
                        tap, BarMph(), v.along, v.across, Off(BarHeading(), runway));
                }
                LookAt("flare");
                if (!Touching()) {
                    Keep(-kFlareBankDeg, kFlareBankDeg, 0, VK_UP);
                    continue;
                }
                // On the ground: the wings near level with the arrows and, in the same tap, the
                // heading with the rudder keys: the runway's, or a little off it towards the line
                // while the runway leans; both brakes held below 80 mph, one while the heading is
                // off.
                const bool brakes = BarMph() < kBrakeMph;
                const float lean = View().lean;
                const int32_t aside = std::fabs(lean) > float(kRollLeanDeg)
                                          ? (lean > 0 ? kRollAsideDeg : -kRollAsideDeg)
                                          : 0;
                const int32_t off = Off(BarHeading(), (runway + aside + 360) % 360);
                const int32_t arrow = Bank() > float(kRollWingsDeg)    ? VK_RIGHT
                                      : Bank() < -float(kRollWingsDeg) ? VK_LEFT
                                                                       : 0;
                // None while the heading already swings back towards the one wanted.
                const bool swingingBack =
                    SwingingBack(off, Off(lastHeading, (runway + aside + 360) % 360));
                lastHeading = BarHeading();
                const int32_t rudder = swingingBack ? 0
                                       : off < 0    ? VK_OEM_PERIOD
                                       : off > 0    ? VK_OEM_COMMA
                                                    : 0;
                host.keysDown.clear();
                // Both brakes, or while the heading is off only the one on the side to turn to.
                std::set<int32_t> brakeKeys;
                if (Brakes(off).left) brakeKeys.insert(VK_OEM_4);
                if (Brakes(off).right) brakeKeys.insert(VK_OEM_6);
                if (brakes) host.keysDown = brakeKeys;
                const bool tapped = arrow || rudder;
                if (tapped) {
                    if (arrow) host.keysDown.insert(arrow);
                    if (rudder) host.keysDown.insert(rudder);
                    for (int i = 0; i < std::max(1, int(tap / step + 0.5f)); ++i) Frame();
                    if (brakes)
                        host.keysDown = brakeKeys;
                    else
                        host.keysDown.clear();
                }
                Pass(kLookS - (tapped ? tap : 0.0f));
            }
            host.keysDown.clear();
            const sView v = View();
            std::printf("tap %.2f s: stopped %.0f m along, %.0f m across at %d mph\n", tap, v.along,
                        v.across, BarMph());
            ASSERT_FALSE(Down());
            EXPECT_LE(BarMph(), 2);
            EXPECT_GE(v.along, -kNearEndM) << "m: stopped past the runway's near end";
            EXPECT_LE(v.along, kFarEndM) << "m: stopped short of its far end";
            EXPECT_LE(std::fabs(v.across), kHalfWidthM) << "m beside the runway's line";
            return;
        }
        const float glide = t;
        float glideFrom = 0.0f;
        int32_t glideSlow = 999, glideFast = 0, glideTop = 0;
        float glideBank = 0.0f;
        while (t - glide < 60.0f && !Down()) {
            Look("glide");
            if (t - glide > 15.0f) {
                if (!glideTop) glideTop = BarFeet(), glideFrom = t;
                glideSlow = std::min(glideSlow, BarMph()),
                glideFast = std::max(glideFast, BarMph());
                glideBank = std::max(glideBank, std::fabs(Bank()));
            }
            onHeading(back, glideNose());
        }
        const float sink = float(glideTop - BarFeet()) / (t - glideFrom) * 60.0f;
        std::printf(
            "tap %.2f s: glides at %d to %d mph, sinking %.0f ft a minute, widest bank %.0f\n", tap,
            glideSlow, glideFast, sink, glideBank);
        ASSERT_FALSE(Down());
        // The flaps' and the gear's drag: without enough of it the trim holds 115 to 120 mph and
        // it sinks under 850 ft a minute, too fast and too flat for the runway.
        EXPECT_GE(glideSlow, 95);
        EXPECT_LE(glideFast, 112);
        EXPECT_GT(sink, 850.0f);
        EXPECT_LT(sink, 1150.0f);
        EXPECT_LT(glideBank, 15.0f);
        // 10. Power with full flap, to stretch the glide: 3, the yaw trim of the take-off back in
        // and two notches of roll trim, the speed and the wings kept as in the glide. Without those
        // trims the torque rolls it left faster than quick taps of Right bring it back.
        Press(kFlapPower);
        Notch(1, kYawTrimNotches);
        Notch(6, kFlapPowerRollTrim);
        const float power = t;
        float powerFrom = 0.0f;
        int32_t powerSlow = 999, powerFast = 0, powerLow = 99999, powerTop = 0;
        float powerBank = 0.0f;
        while (t - power < 60.0f && !Down()) {
            Look("power");
            if (t - power > 15.0f) {
                if (!powerTop) powerTop = BarFeet(), powerFrom = t;
                powerSlow = std::min(powerSlow, BarMph()),
                powerFast = std::max(powerFast, BarMph());
                powerLow = std::min(powerLow, BarFeet());
            }
            powerBank = std::max(powerBank, std::fabs(Bank()));
            onHeading(back, glideNose());
        }
        const float climb = float(BarFeet() - powerTop) / (t - powerFrom) * 60.0f;
        std::printf(
            "tap %.2f s: with power and full flap at %d to %d mph, %+.0f ft a minute, lowest %d "
            "ft, "
            "widest bank %.0f\n",
            tap, powerSlow, powerFast, climb, powerLow - field, powerBank);
        ASSERT_FALSE(Down());
        EXPECT_LT(powerBank, 10.0f) << "degrees: the wings held by taps";
        EXPECT_LE(std::abs(Off(BarHeading(), back)), 10);
    }
};

TEST_P(FirstFlight, TakesOffClimbsTurnsBackFliesBackLevelAndSlowsToAGlideByTheReadmesWords) {
    Fly(false);
}

// The landing of steps 11 to 14, flown by the runway as the picture shows it: its near end's
// bearing while the strip is short, then the slant of its middle line, and the near end within
// the picture's width until it passes under the nose. It touches down within a few metres of the
// line and stops on the runway.
TEST_P(FirstFlight, FliesTheApproachTouchesDownAndStopsOnTheRunwayByTheReadmesWords) {
    Fly(true);
}

INSTANTIATE_TEST_SUITE_P(Taps, FirstFlight, ::testing::Values(0.15f, 0.25f, 0.35f));

}  // namespace
