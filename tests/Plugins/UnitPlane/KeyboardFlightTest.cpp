// The player's P-51 on the table flight model flown with the keys alone, through our input
// device as the front end reads it: the arrows' sense, and a calm player's take-off, climb,
// turn and landing, with the true attitude and again by the status bar's numbers and the horizon
// as the whole-program circuit reads them. Also each table aircraft placed in the air and left to
// fly itself, and a slow crash into the ground that still ends in the player's next aircraft.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Platform/VirtualKeys.h"
#include "tests/Plugins/UnitPlane/KeyboardFlight.h"
#include "tests/support/CircuitPilot.h"

namespace {

class KeyboardFlightAloft : public KeyboardFlight {
  protected:
    void SetUp() override {
        startAltitudeWu = 3000 * 312;
        KeyboardFlight::SetUp();
    }
};

// The arrows move the nose the way the README's key table says: Down raises it, Up lowers it.
TEST_F(KeyboardFlightAloft, DownRaisesTheNoseAndUpLowersIt) {
    Frame();
    for (const auto& [key, sign] : {std::pair{VK_DOWN, 1.0f}, std::pair{VK_UP, -1.0f}}) {
        SCOPED_TRACE(key == VK_DOWN ? "Down" : "Up");
        const float before = Deg(S().pitchRad);
        float fastest = 0.0f;
        host.keysDown = {key};
        for (int i = 0; i < 15; ++i) {  // a tap of 0.3 s
            Frame();
            fastest = std::max(fastest, sign * S().pitchRate * float(kDegreesPerRadian));
        }
        host.keysDown.clear();
        for (int i = 0; i < 10; ++i) Frame();
        EXPECT_GT(fastest, 5.0f) << "degrees a second";
        EXPECT_GT(sign * (Deg(S().pitchRad) - before), 2.0f);
        for (int i = 0; i < 100; ++i) Frame();  // settle before the other key
    }
}

// Right banks the aircraft to the right (its right wing down, a positive roll of the occupant)
// and ',' yaws the nose left (a growing heading of the occupant), as the vector model does.
TEST_F(KeyboardFlightAloft, RightBanksRightAndCommaYawsLeft) {
    Frame();
    const struct {
        const char* key;
        int32_t code;
        int32_t sAspect::*angle;
    } kCases[] = {{"Right", VK_RIGHT, &sAspect::roll}, {",", VK_OEM_COMMA, &sAspect::heading}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        const int32_t before = aircraft->mRotation.*c.angle;
        Hold({c.code}, 0.5f, c.key);
        const int32_t turned = int16_t(aircraft->mRotation.*c.angle - before);
        EXPECT_GT(turned, 182) << "angle units";
        for (int i = 0; i < 150; ++i) Frame();  // settle before the other key
    }
}

// A calm player on the keys: looks at the horizon every tenth of a second and taps an arrow
// key for as long as the error asks, never holding one for more than a fraction of a second.
struct sKeyPilot {
    float bankDeg = 0.0f, pitchDeg = 0.0f;
    float rollHoldS = 0.0f, pitchHoldS = 0.0f, rudderHoldS = 0.0f;
    int32_t rollKey = 0, pitchKey = 0, rudderKey = 0;
    float nextLookS = 0.0f;
    bool steer = false;  // on the runway: the rudder keys hold the heading
    float headingDeg = 0.0f;

    void Look(const sFlightState& s, float now) {
        if (now < nextLookS) return;
        nextLookS = now + 0.1f;
        // Roll: positive is the left wing down.
        const float roll = Deg(s.rollRad) - bankDeg + 0.3f * s.rollRate * float(kDegreesPerRadian);
        if (std::fabs(roll) > 2.0f) {
            rollKey = roll > 0.0f ? VK_RIGHT : VK_LEFT;
            rollHoldS = std::min(0.03f + 0.01f * std::fabs(roll), 0.2f);
        }
        const float pitch =
            Deg(s.pitchRad) - pitchDeg + 0.3f * s.pitchRate * float(kDegreesPerRadian);
        if (std::fabs(pitch) > 1.0f) {
            pitchKey = pitch > 0.0f ? VK_UP : VK_DOWN;
            pitchHoldS = std::min(0.04f + 0.012f * std::fabs(pitch), 0.2f);
        }
        if (steer) {
            const float off = DegreesOff(Deg(s.headingRad), headingDeg) +
                              1.0f * s.yawRate * float(kDegreesPerRadian);
            if (std::fabs(off) > 1.0f) {
                // Heading grows clockwise: a positive error is the nose right of the runway.
                rudderKey = off > 0.0f ? VK_OEM_COMMA : VK_OEM_PERIOD;
                rudderHoldS = std::min(0.03f + 0.02f * std::fabs(off), 0.25f);
            }
        }
    }
    std::set<int32_t> Keys(float frameS) {
        std::set<int32_t> keys;
        auto take = [&](float& hold, int32_t key) {
            if (hold > 0.0f) {
                keys.insert(key);
                hold -= frameS;
            }
        };
        take(rollHoldS, rollKey);
        take(pitchHoldS, pitchKey);
        take(rudderHoldS, rudderKey);
        return keys;
    }
};

// A zoom climb at full power: the nose held high and the wings level until the speed is gone.
// The aircraft stalls near its stalling speed and drops its nose; it never hangs in the air at a
// walking pace.
TEST_F(KeyboardFlightAloft, AZoomClimbEndsInAStall) {
    Frame();
    Hold({'0'}, 0.1f, "full");
    const sFlightState& s = S();
    sKeyPilot pilot;
    float hungS = 0.0f;
    bool stalled = false;
    const float start = t;
    for (int i = 0; i < int(40.0f / step); ++i) {
        pilot.pitchDeg = std::min(5.0f + 5.0f * (t - start), 50.0f);  // up by degrees
        pilot.Look(s, t);
        host.keysDown = pilot.Keys(step);
        Frame();
        stalled = stalled || s.stallState >= 3;
        // Slower than 45 knots (52 mph) and sinking less than 10 ft/s, well above the ground.
        if (s.tasKnots < 45.0f && s.verticalSpeedFps > -10.0f && s.position[2] > 500.0f)
            hungS += step;
        if (i % int(0.5f / step) == 0) Print("zoom");
    }
    host.keysDown.clear();
    EXPECT_TRUE(stalled);
    EXPECT_LT(hungS, 3.0f) << "seconds hanging below 45 knots";
}

// E alone starts the engine at idle: the aircraft stays on the runway. A throttle key pressed
// before the start is where the engine runs once it has started.
TEST_F(KeyboardFlight, TheEngineStartsAtTheThrottleThePlayerSet) {
    Frame();
    aircraft->HandleKey('E');
    float fastest = 0.0f;
    for (int i = 0; i < 20 * 50; ++i) {
        Frame();
        fastest = std::max(fastest, S().tasKnots);
        ASSERT_TRUE(S().wheelContact[1] || S().wheelContact[2]) << "left the ground at " << t;
    }
    Print("idle");
    EXPECT_GT(S().engineRpm[0], 0.0f) << "the engine runs";
    EXPECT_EQ(aircraft->mControls->throttle[0], 0.0f);
    EXPECT_LT(fastest, 15.0f) << "knots, with nothing but E pressed";

    Hold({'3'}, 0.1f, "thirty");
    EXPECT_NEAR(aircraft->mControls->throttle[0], 30.0f, 0.01f);
}

// The input device outlives a flight; the next flight does not take over its keyboard lever or
// stick. Left at full power, the stick over and the left brake held, the next aircraft on the
// runway has its engine started at idle and stands still and straight.
TEST_F(KeyboardFlight, TheNextFlightStartsWithTheLeverClosedAndTheStickCentred) {
    Frame();
    aircraft->HandleKey('E');
    Hold({}, 3.0f, "engine", 1.0f);
    Hold({'0'}, 0.1f, "full");
    Hold({VK_OEM_4, VK_LEFT, VK_OEM_COMMA}, 7.0f, "left brake", 1.0f);
    // Keys still held as the flight ends: they stay down into the next.
    host.keysDown = {VK_LEFT, VK_OEM_COMMA};
    Frame();
    aircraft->SetFlightModel(nullptr);
    aircraft.reset();
    aircraft = MakeAircraft({2048, 0, 2048});
    Frame();
    host.keysDown.clear();
    const float heading = Deg(S().headingRad);
    aircraft->HandleKey('E');
    float fastest = 0.0f;
    for (int i = 0; i < 12 * 50; ++i) {
        Frame();
        fastest = std::max(fastest, S().tasKnots);
    }
    Print("next");
    EXPECT_EQ(device.GetKeyThrottle(), 0);
    EXPECT_EQ(aircraft->mControls->throttle[0], 0.0f);
    EXPECT_GT(S().engineRpm[0], 0.0f) << "the engine runs";
    EXPECT_LT(fastest, 15.0f) << "knots at idle";
    EXPECT_LT(std::fabs(DegreesOff(Deg(S().headingRad), heading)), 2.0f) << "degrees";
    EXPECT_EQ(aircraft->mControls->aileron, 0);
    EXPECT_EQ(aircraft->mControls->rudder, 0);
    EXPECT_EQ(aircraft->mControls->leftBrake, 0.0f);
    EXPECT_EQ(aircraft->mControls->aileronTrim, 0);
    EXPECT_EQ(aircraft->mControls->elevatorTrim, 0);
}

// Placed in the air the aircraft holds its climbing power; the throttle keys step from there,
// not from the keyboard lever of before. An aircraft replacing one in the air holds the power
// that one handed over instead.
TEST_F(KeyboardFlightAloft, TheThrottleKeysStepFromThePowerHeldInTheAir) {
    Frame();
    EXPECT_EQ(aircraft->mControls->throttle[0], 80.0f);
    Hold({}, 1.0f, "held");
    EXPECT_EQ(aircraft->mControls->throttle[0], 80.0f);
    Hold({VK_OEM_PLUS}, 0.1f, "ten more");
    Hold({}, 0.1f, "let go");
    EXPECT_EQ(aircraft->mControls->throttle[0], 90.0f);
    Hold({VK_OEM_MINUS}, 0.1f, "ten less");
    Hold({}, 0.1f, "let go");
    Hold({VK_OEM_MINUS}, 0.1f, "ten less");
    Hold({}, 0.1f, "let go");
    EXPECT_EQ(aircraft->mControls->throttle[0], 70.0f);

    Hold({'4'}, 0.1f, "forty");
    tAircraft next = MakeAircraft(aircraft->mPosition);
    next->mRotation = aircraft->mRotation;
    aircraft->Replace(next.get());
    aircraft->SetFlightModel(nullptr);
    aircraft = std::move(next);
    Hold({}, 1.0f, "replaced");
    EXPECT_EQ(aircraft->mControls->throttle[0], 40.0f);
    EXPECT_EQ(device.GetKeyThrottle(), 40);
    Hold({VK_OEM_PLUS}, 0.1f, "ten more");
    EXPECT_EQ(aircraft->mControls->throttle[0], 50.0f);
}

// The trims of an air start are searched a few model steps a frame, not in one long frame; they
// are in place within a couple of seconds.
TEST_F(KeyboardFlightAloft, TheAirStartTrimsArriveOverTheFirstFrames) {
    Frame();
    ASSERT_TRUE(aircraft->mTrimSearch);
    int frames = 1;
    while (aircraft->mTrimSearch && frames < 500) {
        Frame();
        ++frames;
    }
    EXPECT_FALSE(aircraft->mTrimSearch);
    EXPECT_GT(frames, 10) << "frames the search was spread over";
    EXPECT_LT(frames * step, 3.0f) << "seconds until the trims are in";
    EXPECT_NE(aircraft->mControls->elevatorTrim, 0) << "a trim was found";
}

// A pirouette on the spot: some power, the left brake and left rudder held a few seconds, then
// power off. On both brakes the aircraft does not go on turning: it stops and stays still, the
// wheels on the ground holding it.
TEST_F(KeyboardFlight, BothBrakesStopAPirouette) {
    Frame();
    Hold({'3'}, 0.1f, "thirty");
    aircraft->HandleKey('E');
    Hold({}, 3.0f, "engine", 1.0f);
    Hold({VK_OEM_4, VK_OEM_COMMA}, 4.0f, "pirouette", 1.0f);
    Hold({'1'}, 0.1f, "idle");
    Hold({VK_OEM_MINUS}, 0.1f, "closed");
    Hold({VK_OEM_4, VK_OEM_6}, 6.0f, "brakes", 1.0f);
    EXPECT_LT(std::fabs(S().yawRate) * float(kDegreesPerRadian), 2.0f)
        << "degrees a second after 6 s of brakes";
    EXPECT_LT(S().tasKnots, 3.0f);
    // Let go, it stays still.
    const float stopped = Deg(S().headingRad);
    Hold({}, 5.0f, "still", 1.0f);
    EXPECT_LT(std::fabs(S().yawRate) * float(kDegreesPerRadian), 2.0f);
    EXPECT_LT(std::fabs(DegreesOff(Deg(S().headingRad), stopped)), 2.0f) << "degrees";
    EXPECT_GT(aircraft->mHitPoints, 0);
}

// The same take-off run at 100, 20, 10 and 5 frames a second: full throttle from a standstill, the
// rudder keys holding the runway's heading as a player would, until flying speed. A slow
// machine's player meets the same aircraft: the swing is caught as well and flying speed comes
// as soon.
class KeyboardFlightFrames : public KeyboardFlightAway,
                             public ::testing::WithParamInterface<float> {
  protected:
    void SetUp() override {
        step = GetParam();
        KeyboardFlightAway::SetUp();
    }
};

TEST_P(KeyboardFlightFrames, TheTakeOffRunIsTheSameAtAnyFrameRate) {
    Frame();
    aircraft->HandleKey('E');
    Hold({}, 2.0f, "engine", 2.0f);
    Hold({'0'}, 0.1f, "full");
    const sFlightState& s = S();
    sKeyPilot pilot;
    pilot.steer = true;
    pilot.pitchDeg = 3.0f;
    pilot.headingDeg = Deg(s.headingRad);
    const float start = t;
    float worstOff = 0.0f;
    while (t - start < 60.0f && s.tasKnots < 95.0f) {
        pilot.Look(s, t);
        host.keysDown = pilot.Keys(step);
        Frame();
        worstOff = std::max(worstOff, std::fabs(DegreesOff(Deg(s.headingRad), pilot.headingDeg)));
    }
    Print("flying speed");
    EXPECT_GE(s.tasKnots, 95.0f) << "in 60 s";
    EXPECT_LT(worstOff, 10.0f) << "degrees off the runway's heading";
    EXPECT_NEAR(t - start, 14.5f, 3.0f) << "seconds to flying speed";
    EXPECT_FALSE(aircraft->GetState(kOccDead | kOccHardCrash | kOccHitGround));
}

INSTANTIATE_TEST_SUITE_P(Frames, KeyboardFlightFrames, ::testing::Values(0.01f, 0.05f, 0.1f, 0.2f));

TEST_F(KeyboardFlight, TakesOffClimbsTurnsAndLandsOnTheKeys) {
    Frame();
    aircraft->HandleKey('E');
    Hold({}, 2.0f, "engine", 2.0f);
    Hold({'0'}, 0.1f, "full");
    const sFlightState& s = S();
    sKeyPilot pilot;
    pilot.steer = true;
    pilot.headingDeg = Deg(s.headingRad);
    auto fly = [&](float seconds, const std::function<bool()>& done, const char* what) {
        for (int i = 0; i < int(seconds / 0.02f); ++i) {
            pilot.Look(s, t);
            host.keysDown = pilot.Keys(0.02f);
            Frame();
            if (i % 250 == 0) Print(what);
            if (done()) return true;
        }
        return false;
    };
    // The run: tail up, then rotate at 100 knots.
    pilot.pitchDeg = 3.0f;
    ASSERT_TRUE(fly(
        60.0f, [&] { return s.tasKnots > 95.0f; }, "run"));
    pilot.pitchDeg = 9.0f;
    ASSERT_TRUE(fly(
        20.0f, [&] { return s.position[2] > 60.0f; }, "rotate"));
    pilot.steer = false;
    aircraft->HandleKey('G');
    ASSERT_TRUE(fly(
        120.0f, [&] { return s.position[2] > 1200.0f; }, "climb"));

    // A turn to the left at 30 degrees of bank, holding the height with the nose.
    Hold({'7'}, 0.1f, "power");
    const float heading = s.headingRad;
    pilot.bankDeg = 30.0f;
    auto holdHeight = [&](float feet) {
        pilot.pitchDeg =
            std::clamp(3.0f + 0.3f * (std::clamp((feet - s.position[2]) * 0.2f, -15.0f, 15.0f) -
                                      s.verticalSpeedFps),
                       -5.0f, 10.0f);
    };
    ASSERT_TRUE(fly(
        90.0f,
        [&] {
            holdHeight(1200.0f);
            return std::fabs(Deg(s.headingRad - heading)) > 100.0f;
        },
        "turn"));
    pilot.bankDeg = 0.0f;
    const float turned = std::fabs(Deg(s.headingRad - heading));
    EXPECT_GT(turned, 90.0f);

    // Down again: power back, gear and flaps down, a steady descent near 110 knots, a flare.
    Hold({'1'}, 0.1f, "idle");
    aircraft->HandleKey('G');
    for (int i = 0; i < 3; ++i) aircraft->HandleKey('F');
    ASSERT_TRUE(fly(
        240.0f,
        [&] {
            const float height = s.position[2];
            const float wantedVs =
                height > 50.0f   ? std::clamp(-18.0f + 0.5f * (s.tasKnots - 100.0f), -25.0f, -8.0f)
                : height > 15.0f ? -5.0f
                                 : -2.0f;
            pilot.pitchDeg = std::clamp(2.0f + 0.4f * (wantedVs - s.verticalSpeedFps), -6.0f,
                                        height > 50.0f ? 8.0f : 12.0f);
            return s.wheelContact[0] || s.wheelContact[1] || s.wheelContact[2];
        },
        "approach"));
    Hold({VK_OEM_MINUS}, 0.1f, "idle");
    pilot.steer = true;
    pilot.headingDeg = Deg(s.headingRad);
    for (int i = 0; i < 150 * 50 && s.tasKnots > 3.0f; ++i) {
        pilot.pitchDeg = s.tasKnots > 80.0f ? 4.0f : 11.0f;  // held on, then the tail down
        pilot.Look(s, t);
        host.keysDown = pilot.Keys(0.02f);
        if (s.tasKnots < 70.0f) host.keysDown.insert({219, 221});
        Frame();
        if (i % 250 == 0) Print("rollout");
    }
    host.keysDown.clear();
    Print("stopped");
    EXPECT_LT(s.tasKnots, 5.0f);
    EXPECT_GT(aircraft->mHitPoints, 0);
    EXPECT_FALSE(aircraft->GetState(kOccDead | kOccHardCrash | kOccHitGround));
    EXPECT_TRUE(aircraft->GetState(kOccGearDown));
}

// The circuit pilot of the whole-program flight, reading what the status bar and the horizon
// show, on the keys at the pace of looks through a window: take-off, circuit and landing. At 25
// frames a second with the picture up to date, and on a slow machine (or a sanitizer build) at
// 10 frames a second with a picture 0.15 s behind the aircraft, where a pilot that taps again
// before it sees its last tap swings the nose up and down.
struct sCircuitPace {
    const char* name;
    float frameS;
    double pictureLagS;
};
void PrintTo(const sCircuitPace& pace, std::ostream* out) {
    *out << pace.name;
}

class KeyboardFlightPace : public KeyboardFlight,
                           public ::testing::WithParamInterface<sCircuitPace> {
  protected:
    void SetUp() override {
        step = GetParam().frameS;
        KeyboardFlight::SetUp();
    }
};

TEST_P(KeyboardFlightPace, TheCircuitPilotFliesACircuitByTheStatusBar) {
    host.frameS = step;
    // Away from x = 0, which the aircraft takes for a model that lost it.
    aircraft->SetFlightModel(nullptr);
    aircraft = MakeAircraft({2048000, 0, 2048000});
    Frame();
    const sFlightState& s = S();
    uint32_t noise = 1;
    auto see = [&](double now) {
        sPilotLook look;
        look.s = now;
        look.feet = int32_t(double(aircraft->mPosition.y >> 10) * 3.2808399);
        const sVector& v = aircraft->mVelocity;
        look.mph = int32_t(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z) /
                           1024.0 * 2.2369363);
        int32_t heading = int32_t(0.5 + double(s.headingRad) * kDegreesPerRadian) % 360;
        look.heading = heading < 0 ? heading + 360 : heading;
        // The picture's horizon: the hills beyond the field lift its edge a little, and one column
        // or another misreads it.
        noise = noise * 1103515245u + 12345u;
        const double jitter = double((noise >> 16) % 1000) / 1000.0 - 0.5;
        look.horizon = look.edge = true;
        look.bankDeg = Deg(s.rollRad) + 3.0 * jitter;
        look.noseDeg = Deg(s.pitchRad) - 2.0 + 1.0 * jitter;
        return look;
    };
    auto vk = [](const char* key) -> int32_t {
        const std::string k = key;
        if (k == "Left") return VK_LEFT;
        if (k == "Right") return VK_RIGHT;
        if (k == "Up") return VK_UP;
        if (k == "Down") return VK_DOWN;
        if (k == "comma") return VK_OEM_COMMA;
        if (k == "period") return VK_OEM_PERIOD;
        if (k == "bracketleft") return VK_OEM_4;
        if (k == "bracketright") return VK_OEM_6;
        if (k == "minus") return VK_OEM_MINUS;
        return k.size() == 1 ? std::toupper(k[0]) : 0;
    };
    const sPilotLook first = see(0.0);
    cCircuitPilot pilot(first.feet, first.heading);
    aircraft->HandleKey('E');
    Hold({}, 2.5f, "engine", 2.5f);
    Hold({'0'}, 0.1f, "full");
    const float start = t;
    const float startNorthFt = s.position[0], startEastFt = s.position[1];
    std::set<int32_t> held;
    cPilotKeys keys([&](const char* key, bool down) {
        if (down)
            held.insert(vk(key));
        else
            held.erase(vk(key));
    });
    // What the screen showed a while ago, timed as the pilot sees it.
    std::deque<sPilotLook> shown;
    while (pilot.Phase() != cCircuitPilot::kDone && t - start < 420.0f) {
        shown.push_back(see(t - start));
        while (shown.size() > 1 && shown[1].s <= t - start - GetParam().pictureLagS)
            shown.pop_front();
        sPilotLook look = shown.front();
        look.s = t - start;
        if (pilot.Phase() != cCircuitPilot::kRun && pilot.Phase() != cCircuitPilot::kRollOut &&
            look.mph < 20)
            break;
        const sPilotHands hands = pilot.Look(look);
        for (const char* key : hands.presses) {
            if (std::strchr(key, '+')) {
                // Ctrl and a keypad digit ("Control_L+KP_2"): a trim notch.
                host.keysDown = {VK_CONTROL};
                aircraft->HandleKey(VK_NUMPAD0 + (key[std::strlen(key) - 1] - '0'));
                host.keysDown.clear();
                continue;
            }
            const int32_t code = vk(key);
            if (code == 'G' || code == 'F' || code == 'E')
                aircraft->HandleKey(code);
            else
                Hold({code}, 0.1f, key, 1.0f);
        }
        // The keys held while the pilot watches; the next look a tenth of a second on.
        keys.Take(hands.taps, t - start);
        const double nextLook = t - start + 0.1;
        while (t - start < nextLook) {
            keys.Expire(t - start);
            host.keysDown = held;
            Frame();
        }
        keys.Expire(t - start);
    }
    keys.ReleaseAll();
    const std::string& log = pilot.Log();
    EXPECT_EQ(pilot.Phase(), cCircuitPilot::kDone);
    EXPECT_TRUE(pilot.TurnedOut() && pilot.TurnedIn());
    EXPECT_GT(pilot.Highest(), 500);
    // Round the circuit near its height: a pilot that cannot hold the nose up in the turns sinks
    // hundreds of feet in them, and on the real program's hills stalls or flies into the ground.
    std::printf("lowest in the circuit %d ft above the field\n", pilot.LowestInCircuit());
    EXPECT_GT(pilot.LowestInCircuit(), 400);
    EXPECT_TRUE(pilot.Touched());
    EXPECT_LT(s.tasKnots, 5.0f);
    // Standing on the runway: on its line, past its start and short of its far end, 1,900 m on.
    const double aheadM = (s.position[0] - startNorthFt) * 0.3048;
    const double asideM = (s.position[1] - startEastFt) * 0.3048;
    std::printf(
        "touched down %.0f m along, stopped %.0f m along the runway, %.0f m aside "
        "(reckoned %.0f, %.0f)\n",
        pilot.TouchdownM(), aheadM, asideM, pilot.AlongM(), pilot.AsideM());
    EXPECT_GT(aheadM, 0.0);
    EXPECT_LT(aheadM, 1900.0);
    EXPECT_LT(std::fabs(asideM), 40.0);
    EXPECT_GT(aircraft->mHitPoints, 0);
    EXPECT_FALSE(aircraft->GetState(kOccDead | kOccHardCrash | kOccHitGround));
    if (HasFailure()) std::printf("%s", log.c_str());
}

INSTANTIATE_TEST_SUITE_P(Paces, KeyboardFlightPace,
                         ::testing::Values(sCircuitPace{"FullPace", 0.04f, 0.0},
                                           sCircuitPace{"SlowMachine", 0.1f, 0.15}),
                         [](const auto& info) { return std::string(info.param.name); });

// Placed in the air, as a free-for-all round, a replacement or the restart key places it: the
// engine running at cruise power, the gear up and the aircraft trimmed, so that it flies on
// hands-off for more than a minute, whatever the lever stood at, until the player moves it.
TEST_F(KeyboardFlight, EveryTableAircraftPlacedInTheAirFliesOnHandsOffForAMinute) {
    aircraft->SetFlightModel(nullptr);
    for (const sAircraftFigures* craft : TableAircraft()) {
        for (const float startFt : {630.0f, 1000.0f}) {
            SCOPED_TRACE(craft->name + " placed at " + std::to_string(int(startFt)) + " ft");
            cMemoryTableFactory model(&host, *craft);
            host.mLoader.mPlugins = {&model};
            // Away from x = 0, which the aircraft takes for a model that lost it.
            aircraft = MakeAircraft({2048000, int32_t(startFt * 312.1152f), 2048000});
            Frame();
            ASSERT_TRUE(aircraft->mState);
            const sFlightState& s = S();
            EXPECT_EQ(s.gearExtension[0], 0.0f);
            float lowest = s.position[2], widestBank = 0.0f, slowest = 999.0f, fastest = 0.0f;
            for (int i = 0; i < 65 * 50; ++i) {
                Frame();
                lowest = std::min(lowest, s.position[2]);
                widestBank = std::max(widestBank, std::fabs(Deg(s.rollRad)));
                slowest = std::min(slowest, s.tasKnots);
                fastest = std::max(fastest, s.tasKnots);
                if (i % 500 == 0) Print("hands-off");
            }
            EXPECT_GT(lowest, 0.5f * startFt);
            EXPECT_LT(widestBank, 30.0f);
            EXPECT_GT(slowest, 150.0f);
            EXPECT_LT(fastest, 280.0f);
            EXPECT_GT(s.engineRpm[0], 1000.0f);
            EXPECT_FALSE(aircraft->GetState(kOccHitGround | kOccDead | kOccHardCrash));
            // The lever moved: the power is the player's again.
            Hold({device.GetKeyThrottle() == 30 ? '4' : '3'}, 0.1f, "lever");
            EXPECT_FLOAT_EQ(aircraft->mControls->throttle[0], float(device.GetKeyThrottle()));
            aircraft->SetFlightModel(nullptr);
            aircraft.reset();
        }
    }
}

// Flown into the ground at far less than a hard crash's speed: the wreck burns out as a hard
// crash does and the player is handed the next aircraft, with no key pressed.
TEST_F(KeyboardFlight, ASlowCrashEndsInTheNextAircraft) {
    class cUser : public cFakeLocalUser {
      public:
        explicit cUser(cPlaneHost& host) : mHost(host) {}
        cIOccupant* GetPlayerOccupant() override { return mHost.player; }
        void SetPlayerOccupant(cIOccupant* occupant) override { mHost.player = occupant; }
        cPlaneHost& mHost;
    } user(host);
    host.localUser = &user;
    cFakeOccupantFactory factory;
    map.factories["AIRCRAFT"] = &factory;
    cOccWriter lines = TypeLines();
    lines.Spawn({.name = "REPLACEMENT", .factory = "AIRCRAFT", .type = "P51D", .onGround = true});
    tAircraft next = MakeAircraft({0, 0, 0}, false);
    next->mNetID = 20000;
    host.world.toCreate = next.get();
    host.world.occupants[next->mNetID] = next.get();
    aircraft->SetFlightModel(nullptr);
    aircraft = MakeAircraft({2048, 300 * 312, 2048}, true, &lines);
    Frame();
    const sFlightState& s = S();
    // The nose pushed down a little and held there: a shallow dive into the flat ground.
    float sinkFps = 0.0f;
    for (int i = 0; i < 60 * 50 && !aircraft->GetState(kOccHitGround); ++i) {
        host.keysDown = Deg(s.pitchRad) > -8.0f ? std::set<int32_t>{VK_UP} : std::set<int32_t>{};
        sinkFps = s.verticalSpeedFps;
        Frame();
    }
    host.keysDown.clear();
    Print("crashed");
    ASSERT_TRUE(aircraft->GetState(kOccHitGround));
    EXPECT_GT(sinkFps, -98.0f) << "slower than a hard crash (30 m/s down)";
    for (int i = 0; i < 20 * 50 && host.player == aircraft.get(); ++i) Frame();
    ASSERT_EQ(host.world.created.size(), 1u);
    EXPECT_EQ(host.player, next.get());
    EXPECT_FALSE(next->GetStates() & kOccOutOfPlay);
    host.player = nullptr;
    aircraft->SetFlightModel(nullptr);
}

}  // namespace
