#pragma once
// A calm player flying a circuit with the keys alone, reading only what the flight screen
// shows: the status bar's speed, altitude and heading, and the horizon in the open cockpit
// view. Each look gives the keys to tap and the keys to press once; the caller reads the screen
// and works the keys, through the real window or through the input device of a test aircraft.
//
// The circuit: the engine by its key, full throttle, a take-off run held straight with the
// rudder keys, a climb straight out on the runway's heading, a turn to the right onto the
// reciprocal, a downwind leg as long as the way back needs, a second turn onto the runway's
// heading, and an approach with the gear and flaps down to a touchdown on the field and a
// roll-out on the brakes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Include/Units.h"

// What the player reads off the screen in one look.
struct sPilotLook {
    double s = 0.0;  // seconds since the throttle was opened
    int32_t mph = -1, feet = -1, heading = -1;
    bool horizon = false;  // the nose's place against the horizon is known
    bool edge = false;     // the horizon's line itself is in sight
    double bankDeg = 0.0;  // positive: the left wing down
    double noseDeg = 0.0;  // positive: the horizon below the sight, the nose up
    // Where a runway seen ahead puts the aircraft: metres right of its line; NaN when none is.
    double runwayAsideM = std::numeric_limits<double>::quiet_NaN();
    bool Read() const { return mph >= 0 && feet >= 0 && heading >= 0; }
};

// A key held for a while (the keys by their X names: "Left", "Down", "comma", ...).
struct sPilotTap {
    const char* key = nullptr;
    double seconds = 0.0;
};

// What the hands do after one look: keys pressed once, in order, then keys held together,
// each for its own time.
struct sPilotHands {
    std::vector<const char*> presses;
    std::vector<sPilotTap> taps;
};

class cCircuitPilot {
  public:
    // Standard gravity in metres a second squared: the pilot's own reckoning.
    static constexpr double kGravityMs2 = 9.81;
    enum ePhase { kRun, kRotate, kClimb, kTurnOut, kDownwind, kTurnIn, kFinal, kRollOut, kDone };

    // The field's height and the runway's heading, read on the runway before the start.
    cCircuitPilot(int32_t fieldFeet, int32_t runwayHeading)
        : mField(fieldFeet), mRunway(runwayHeading), mDownwind((runwayHeading + 180) % 360) {}

    sPilotHands Look(const sPilotLook& look);

    ePhase Phase() const { return mPhase; }
    const char* PhaseName() const { return PhaseName(mPhase); }
    static const char* PhaseName(ePhase phase) {
        static const char* const kNames[] = {"run",      "rotate",   "climb",
                                             "turn out", "downwind", "turn in",
                                             "final",    "roll out", "done"};
        return kNames[phase];
    }
    bool TurnedOut() const { return mTurnedOut; }
    bool TurnedIn() const { return mTurnedIn; }
    bool Touched() const { return mTouched; }
    int32_t Highest() const { return mHighest; }  // feet above the field
    // The lowest from reaching the circuit's height to the approach, feet above the field (the
    // circuit's own height when never reached).
    int32_t LowestInCircuit() const { return mLowestInCircuit; }
    // How far along the runway's line from the start, metres: now, and where the wheels met it.
    double AlongM() const { return mAlongM; }
    double AsideM() const { return mAsideM; }
    double TouchdownM() const { return mTouchdownM; }
    const std::string& Log() const { return mLog; }
    // A short name for the moment a picture is worth keeping ("02-lift-off"), once each.
    const char* Moment() const { return mMoment; }

  private:
    struct sSeen {
        double s;
        int32_t feet, heading;
    };
    static int32_t OffFrom(int32_t heading, int32_t from) {
        int32_t off = heading - from;
        if (off > 180) off -= 360;
        if (off < -180) off += 360;
        return off;  // positive: the nose right of `from`
    }
    // Wings level on a heading: a shallow bank towards it.
    static double BankFor(int32_t heading, int32_t wanted) {
        return std::clamp(0.8 * OffFrom(heading, wanted), -20.0, 20.0);
    }
    void Enter(ePhase next, double now, const char* moment = nullptr) {
        mPhase = next;
        mPhaseFrom = now;
        mMoment = moment;
    }
    // The slope of the least-squares line through the readings of the last `span` seconds, a
    // second, from `least` readings on (0 with fewer).
    template <class tReading, class tValue>
    static double Slope(const std::vector<tReading>& readings, double span, int32_t least,
                        tValue value);
    // The climb in feet a second over the last two seconds of looks: the altimeter counts whole
    // metres, so a shorter span reads its steps rather than the climb.
    double Climb() const;
    // The turn in degrees a second over the last half second.
    double Turn() const;

    // What one look has read, for the flying that follows it.
    struct sReading {
        const sPilotLook& look;
        double now;
        double gap;  // seconds since the last look
        double climbFps, turnDps;
        int32_t height;  // feet above the field
    };
    // What the player wants of the aircraft: a bank, a place of the nose against the horizon
    // (from the climb the altimeter shows), and on the runway a heading held with the rudder.
    struct sAim {
        double bank = 0.0, nose = 0.0;
        bool stick = true, steer = false;
    };
    // Where the aircraft is along and beside the runway's line, and the altimeter's and the
    // compass's recent readings.
    void Reckon(const sPilotLook& look);
    void ReadHorizon(const sPilotLook& look, double gap);
    void Note(const sReading& r);
    sAim Aim(const sReading& r, sPilotHands& hands);
    sAim AimRun(const sReading& r, sPilotHands& hands);
    sAim AimRotate(const sReading& r, sPilotHands& hands);
    sAim AimClimb(const sReading& r);
    sAim AimTurnOut(const sReading& r, sPilotHands& hands);
    sAim AimDownwind(const sReading& r);
    sAim AimTurnIn(const sReading& r, sPilotHands& hands);
    sAim AimFinal(const sReading& r, sPilotHands& hands);
    sAim AimRollOut(const sReading& r);
    double NoseFor(const sReading& r, double climbWanted, double below, double above);
    // The climb that brings the aircraft to `feet`, feet a second.
    static double HoldHeight(const sReading& r, int32_t feet) {
        return std::clamp((feet - r.look.feet) * 0.2, -15.0, 15.0);
    }
    // The nose for the climb out at about its best climbing speed.
    static double ClimbNose(int32_t mph) {
        return std::clamp(8.0 + 0.3 * (mph - kClimbMph), 3.0, 14.0);
    }
    // The circuit's bank into a turn onto `wanted`, and wings level as the heading comes round.
    static double TurnBank(int32_t heading, int32_t wanted) {
        return std::abs(OffFrom(heading, wanted)) > kRollOutOfTurnDeg ? -kCircuitBankDeg
                                                                      : BankFor(heading, wanted);
    }
    // How far the approach from this height runs along the ground, and the way the turn onto it
    // carries the aircraft back towards the field.
    static double ApproachM(int32_t height) {
        return (std::max(height, 0) / kApproachFps + 10.0) * kApproachMph * kMpsPerStatuteMph +
               800.0;
    }
    void Stick(const sReading& r, const sAim& aim, sPilotHands& hands);
    void Trim(const sReading& r, double& work, double error, int32_t& notches, int32_t most,
              double& nextS, const char* more, const char* less, sPilotHands& hands);
    void Rudder(const sReading& r, sPilotHands& hands);
    void Brakes(const sPilotLook& look, sPilotHands& hands) const;

    // The hands: how far ahead the rate of the bank and the nose is read, how long a tap is
    // (at its least, and more for each degree of error, up to its most), the pause after it,
    // and how much of the taps' work over time the trim takes over in one notch. The keys are
    // read once a frame, so the shortest tap spans a slow machine's frame or more (at 20 frames
    // a second a shorter one is seen for a whole frame or not at all, and the nose swings). The
    // pause after a pitch tap outlasts what a slow machine's picture lags behind the aircraft:
    // tapped again before the last tap shows, the nose swings up and down on the runway and in
    // the turns.
    static constexpr double kRollLead = 0.3, kRollTap0 = 0.06, kRollTapPerDeg = 0.01,
                            kRollTapMax = 0.2, kRollRest = 0.1;
    static constexpr double kPitchLead = 0.3, kPitchTap0 = 0.08, kPitchTapPerDeg = 0.015,
                            kPitchTapMax = 0.2, kPitchRest = 0.45, kTrimDegS = 8.0;
    // A pitch tap after others the same way on a large error, each this much longer than the
    // last, up to the longest: the stick held back longer while the nose does not come, as the
    // pull a steep turn needs.
    static constexpr double kPitchRunErrorDeg = 5.0, kPitchRunGrowth = 0.3, kPitchRunTapMax = 0.5;
    // The nose's trim takes the errors smaller than this, and the larger ones up to the second
    // figure while the nose stands still (degrees a second below the third): the pull a turn
    // needs, which taps at the pace above cannot hold.
    static constexpr double kTrimNoseDeg = 5.0, kTrimSteadyNoseDeg = 10.0, kSteadyNoseDegS = 3.0;
    // The rudder on the runway: how far ahead the turn is read, and the pause after a tap.
    static constexpr double kRudderLead = 1.0, kRudderRest = 0.1;
    static constexpr int32_t kTrimNotches = 10, kPitchTrimNotches = 6, kRotateTrimNotches = 5,
                             kTakeOffTrimNotches = 2;
    // How fast the nose of level flight is learnt, degrees for each foot a second of climb
    // missed, each second.
    static constexpr double kClimbLearn = 0.05;
    // How much higher the nose stands in a bank, degrees for each g the bank adds.
    static constexpr double kTurnNoseDeg = 20.0;
    static constexpr double kTrimPauseS = 1.0;
    // How long the altimeter's and compass's readings are kept, and how long a leap of the
    // horizon is doubted, seconds.
    static constexpr double kSeenS = 2.5, kDoubtS = 0.5;
    // How long the horizon's readings are kept for the rate of the bank and the nose, seconds.
    static constexpr double kHorizonRateS = 0.6;
    // The take-off: the speed to lift the nose at, the nose then, and the height to raise the
    // gear at.
    static constexpr int32_t kRotateMph = 110, kGearUpFeet = 60;
    static constexpr double kRotateNoseDeg = 9.0;
    // The climb out: its speed, and where the turn out begins (feet above the field, or metres
    // along the runway's line).
    static constexpr int32_t kClimbMph = 160, kTurnOutFeet = 250;
    static constexpr double kTurnOutAlongM = 2000.0;
    // The circuit: its height and bank, how near its height the power comes back, and when a
    // turn is rolled out of and ended, degrees off the heading wanted.
    static constexpr int32_t kCircuit = 600;  // feet above the field
    static constexpr int32_t kNearCircuitFeet = 50;
    static constexpr double kLevelOffLeadS = 4.0;
    static constexpr double kCircuitBankDeg = 30.0;
    static constexpr int32_t kRollOutOfTurnDeg = 25, kOnHeadingDeg = 8;
    // The approach: the gear and the flaps by the speed, the flaps a notch at a time.
    static constexpr int32_t kGearDownMph = 180, kFlapMph = 165, kFlapNotches = 5;
    static constexpr double kFlapPauseS = 2.5;
    // The landing: the flare's and the hold-off's heights, and the wheels on the ground when
    // this low with the altimeter still for a while.
    static constexpr int32_t kFlareFeet = 40, kHoldOffFeet = 15, kOnWheelsFeet = 10;
    static constexpr double kOnWheelsS = 1.0;
    static constexpr int32_t kBrakeMph = 95;
    static constexpr double kBrakeTapS = 0.3, kRollOutMostS = 60.0;
    static constexpr double kTouchdownM = 50.0;
    static constexpr double kApproachFps = 10.0, kApproachMph = 120.0;

    const int32_t mField, mRunway, mDownwind;
    ePhase mPhase = kRun;
    double mPhaseFrom = 0.0;
    const char* mMoment = nullptr;
    const char* mPower = nullptr;  // the throttle key last pressed on the approach
    bool mTakeOffTrim = false, mPowerBack = false, mGearDown = false;
    int32_t mFlapNotches = 0;
    double mNextFlapS = 0.0;
    bool mTurnedOut = false, mTurnedIn = false, mTouched = false, mCruise = false;
    int32_t mHighest = 0, mLowestInCircuit = kCircuit;
    std::vector<sSeen> mSeen;
    double mOnWheelsS = -1.0, mTouchdownM = 0.0;
    double mAsideM = 0.0;  // how far right of the runway's line, metres
    double mAlongM = 0.0;  // how far along the runway's line from the start, metres
    // The horizon as last read, and how fast it moved.
    struct sHorizon {
        double s, bank, nose;
    };
    std::vector<sHorizon> mHorizons;
    bool mHorizonRead = false, mHorizonFresh = false;
    double mDoubtS = -1.0;  // since when the horizon's readings have been doubted
    double mNextRudderS = 0.0;
    int32_t mPitchRun = 0;  // taps the same way on a large error: nose up, or down if negative
    double mNextRollS = 0.0, mNextPitchS = 0.0, mNextRollTrimS = 0.0, mNextPitchTrimS = 0.0;
    double mRollI = 0.0, mPitchI = 0.0;           // the taps' work over time, degree-seconds
    int32_t mRollNotches = 0, mPitchNotches = 0;  // right wing down, nose up
    double mNoseBase = 3.0;  // the nose of level flight, as the pilot has found it
    double mLastLookS = 0.0, mBank = 0.0, mNose = 0.0, mBankRate = 0.0, mNoseRate = 0.0;
    std::string mLog;
};

template <class tReading, class tValue>
double cCircuitPilot::Slope(const std::vector<tReading>& readings, double span, int32_t least,
                            tValue value) {
    double n = 0, st = 0, sv = 0, stt = 0, stv = 0;
    const double now = readings.back().s;
    for (const tReading& reading : readings) {
        if (now - reading.s > span) continue;
        const double t = reading.s - now, v = value(reading);
        n += 1, st += t, sv += v, stt += t * t, stv += t * v;
    }
    const double spread = n * stt - st * st;
    return n >= least && spread > 1e-6 ? (n * stv - st * sv) / spread : 0.0;
}

inline double cCircuitPilot::Climb() const {
    return Slope(mSeen, 2.0, 3, [](const sSeen& seen) { return double(seen.feet); });
}

inline double cCircuitPilot::Turn() const {
    const sSeen& last = mSeen.back();
    for (auto it = mSeen.rbegin(); it != mSeen.rend(); ++it)
        if (last.s - it->s >= 0.5) return OffFrom(last.heading, it->heading) / (last.s - it->s);
    return 0.0;
}

inline sPilotHands cCircuitPilot::Look(const sPilotLook& look) {
    sPilotHands hands;
    mMoment = nullptr;
    Reckon(look);
    // Never less than a few hundredths: two looks in one frame would make every rate leap.
    const double gap = std::max(look.s - mLastLookS, 0.03);
    ReadHorizon(look, gap);
    mLastLookS = look.s;
    const sReading reading{look, look.s, gap, Climb(), Turn(), look.feet - mField};
    mHighest = std::max(mHighest, reading.height);
    if (mCruise && mPhase < kFinal) mLowestInCircuit = std::min(mLowestInCircuit, reading.height);
    Note(reading);
    const sAim aim = Aim(reading, hands);
    if (aim.stick && mHorizonRead && mHorizonFresh) Stick(reading, aim, hands);
    if (aim.steer) Rudder(reading, hands);
    Brakes(look, hands);
    return hands;
}

inline void cCircuitPilot::Reckon(const sPilotLook& look) {
    const double now = look.s;
    if (!mSeen.empty()) {
        // Between two looks the aircraft flew the mean of their headings.
        const sSeen& last = mSeen.back();
        const double metres = (now - last.s) * look.mph * kMpsPerStatuteMph;
        const double off =
            (OffFrom(look.heading, mRunway) + 0.5 * OffFrom(last.heading, look.heading)) /
            kDegreesPerRadian;
        mAlongM += metres * std::cos(off);
        mAsideM += metres * std::sin(off);
    }
    mSeen.push_back({now, look.feet, look.heading});
    while (now - mSeen.front().s > kSeenS) mSeen.erase(mSeen.begin());
}

inline void cCircuitPilot::ReadHorizon(const sPilotLook& look, double gap) {
    // A reading that leaps far from the last one (a hill's edge taken for the horizon, a cloud)
    // is not believed at once. How fast it moves is read as the line through the readings of the
    // last part of a second: from one look to the next the picture's steps, and the skyline's
    // hills sliding past in a turn, would pass for motion.
    const double now = look.s;
    mHorizonFresh = false;
    if (!look.horizon) return;
    // A look with no edge in it (all sky, all ground) only says where the nose is when the nose
    // was already on its way there.
    const bool leap =
        mHorizonRead && (std::fabs(look.noseDeg - mNose) > 12.0 + 40.0 * gap ||
                         (look.edge && std::fabs(look.bankDeg - mBank) > 25.0 + 60.0 * gap));
    // Doubted for half a second, the picture is right after all: the aircraft did move that far.
    if (leap && mDoubtS < 0.0) mDoubtS = now;
    mHorizonFresh = !leap || now - mDoubtS > kDoubtS;
    if (!mHorizonFresh) return;
    mDoubtS = -1.0;
    mBank = look.bankDeg, mNose = look.noseDeg, mHorizonRead = true;
    mHorizons.push_back({now, mBank, mNose});
    while (mHorizons.size() > 2 && now - mHorizons[1].s >= kHorizonRateS)
        mHorizons.erase(mHorizons.begin());
    if (now - mHorizons.front().s < 0.2) return;
    // Through every reading kept, the one just before the span among them.
    constexpr double kAll = std::numeric_limits<double>::max();
    mBankRate = Slope(mHorizons, kAll, 2, [](const sHorizon& h) { return h.bank; });
    mNoseRate = Slope(mHorizons, kAll, 2, [](const sHorizon& h) { return h.nose; });
}

inline void cCircuitPilot::Note(const sReading& r) {
    char line[220];
    std::snprintf(line, sizeof line,
                  "%6.1f s %-8s %3d mph %5d ft %6.1f ft/s heading %03d %5.1f deg/s bank %5.1f "
                  "nose %5.1f %6.0f m %5.0f m\n",
                  r.now, PhaseName(), r.look.mph, r.look.feet, r.climbFps, r.look.heading,
                  r.turnDps, mBank, mNose, mAlongM, mAsideM);
    mLog += line;
}

// The nose for a climb or descent, feet a second: a degree for each three feet a second more or
// less than the climb shown, around the nose that has been giving the climb asked for (learnt
// slowly, so that the gear, the flaps and the power find their own). The picture's horizon is
// the skyline, which the hills lift by a degree or more, so the nose's limits stand around that
// nose too.
inline double cCircuitPilot::NoseFor(const sReading& r, double climbWanted, double below,
                                     double above) {
    const double error = std::clamp(climbWanted - r.climbFps, -20.0, 20.0);
    mNoseBase = std::clamp(mNoseBase + kClimbLearn * error * r.gap, -15.0, 15.0);
    // In a bank the wing must lift more than the weight, and the nose stands higher for it.
    const double load = 1.0 / std::cos(std::min(std::fabs(mBank), 60.0) / kDegreesPerRadian);
    return std::clamp(mNoseBase + 0.3 * error, mNoseBase - below, mNoseBase + above) +
           kTurnNoseDeg * (load - 1.0);
}

inline cCircuitPilot::sAim cCircuitPilot::Aim(const sReading& r, sPilotHands& hands) {
    switch (mPhase) {
        case kRun:
            return AimRun(r, hands);
        case kRotate:
            return AimRotate(r, hands);
        case kClimb:
            return AimClimb(r);
        case kTurnOut:
            return AimTurnOut(r, hands);
        case kDownwind:
            return AimDownwind(r);
        case kTurnIn:
            return AimTurnIn(r, hands);
        case kFinal:
            return AimFinal(r, hands);
        case kRollOut:
            return AimRollOut(r);
        case kDone:
            break;
    }
    sAim aim;
    aim.stick = false;
    return aim;
}

inline cCircuitPilot::sAim cCircuitPilot::AimRun(const sReading& r, sPilotHands& hands) {
    // The stick left alone: the tail comes up by itself. The trim set for the take-off first: a
    // little nose up, a little right wing down against the engine's torque.
    sAim aim;
    aim.stick = false;
    aim.steer = true;
    if (!mTakeOffTrim) {
        mTakeOffTrim = true;
        for (int32_t i = 0; i < kTakeOffTrimNotches; ++i) {
            hands.presses.push_back("Control_L+KP_2");
            hands.presses.push_back("Control_L+KP_6");
        }
        mPitchNotches = mRollNotches = kTakeOffTrimNotches;
    }
    if (r.look.mph >= kRotateMph) Enter(kRotate, r.now);
    return aim;
}

inline cCircuitPilot::sAim cCircuitPilot::AimRotate(const sReading& r, sPilotHands& hands) {
    sAim aim;
    aim.nose = kRotateNoseDeg;
    if (r.height > kGearUpFeet) {
        hands.presses.push_back("g");  // the gear up
        Enter(kClimb, r.now, "02-lift-off");
    }
    return aim;
}

inline cCircuitPilot::sAim cCircuitPilot::AimClimb(const sReading& r) {
    // Straight out on the runway's heading to a safe height.
    sAim aim;
    aim.bank = BankFor(r.look.heading, mRunway);
    aim.nose = ClimbNose(r.look.mph);
    // The turn out at a safe height, and before the hills beyond the field's end.
    if (r.height > kTurnOutFeet || mAlongM > kTurnOutAlongM) Enter(kTurnOut, r.now);
    return aim;
}

inline cCircuitPilot::sAim cCircuitPilot::AimTurnOut(const sReading& r, sPilotHands& hands) {
    // A turn to the right at the circuit's bank, on round to the downwind heading.
    sAim aim;
    aim.bank = TurnBank(r.look.heading, mDownwind);
    // Levelled off the time of a few seconds' climb early: the climb carries the aircraft on,
    // and far above the circuit's height it dives back through it in the turn.
    const double levelFrom =
        kCircuit - kNearCircuitFeet - kLevelOffLeadS * std::max(r.climbFps, 0.0);
    aim.nose = r.height < levelFrom ? ClimbNose(r.look.mph)
                                    : NoseFor(r, HoldHeight(r, mField + kCircuit), 8.0, 7.0);
    if (r.height > kCircuit - kNearCircuitFeet && !mCruise) {
        hands.presses.push_back("3");
        mCruise = true;
    }
    if (std::abs(OffFrom(r.look.heading, mDownwind)) < kOnHeadingDeg) {
        mTurnedOut = true;
        Enter(kDownwind, r.now, "03-downwind");
    }
    return aim;
}

inline cCircuitPilot::sAim cCircuitPilot::AimDownwind(const sReading& r) {
    // Abeam the runway by as much as the turn back at this speed and the circuit's bank carries
    // the aircraft across: the turn then ends on the runway's line.
    sAim aim;
    const double speedMs = r.look.mph * kMpsPerStatuteMph;
    const double besideM =
        2.0 * speedMs * speedMs / (kGravityMs2 * std::tan(kCircuitBankDeg / kDegreesPerRadian));
    const int32_t correction =
        int32_t(std::lround(std::clamp(0.02 * (mAsideM - besideM), -20.0, 20.0)));
    aim.bank = BankFor(r.look.heading, (mDownwind + correction + 360) % 360);
    aim.nose = NoseFor(r, HoldHeight(r, mField + kCircuit), 8.0, 7.0);
    // The turn back brings the aircraft round to where it started it along the runway's line:
    // it is started when the approach from there would end on the field, a little past the
    // start.
    if (mAlongM + ApproachM(r.height) < kTouchdownM) Enter(kTurnIn, r.now);
    return aim;
}

inline cCircuitPilot::sAim cCircuitPilot::AimTurnIn(const sReading& r, sPilotHands& hands) {
    sAim aim;
    aim.bank = TurnBank(r.look.heading, mRunway);
    aim.nose = NoseFor(r, HoldHeight(r, mField + kCircuit), 8.0, 7.0);
    if (!mPowerBack) {
        hands.presses.push_back("2");
        mPowerBack = true;
    }
    if (std::abs(OffFrom(r.look.heading, mRunway)) < kOnHeadingDeg) {
        mTurnedIn = true;
        Enter(kFinal, r.now, "04-final");
    }
    return aim;
}

inline cCircuitPilot::sAim cCircuitPilot::AimFinal(const sReading& r, sPilotHands& hands) {
    const sPilotLook& look = r.look;
    const int32_t height = r.height;
    sAim aim;
    // A runway in sight tells better than the reckoning where its line is.
    if (std::isfinite(look.runwayAsideM) && height > kFlareFeet)
        mAsideM += 0.3 * (look.runwayAsideM - mAsideM);
    // Onto the runway's line: a heading that closes on it, more steeply the further off.
    aim.bank = BankFor(
        look.heading,
        (mRunway - int32_t(std::lround(std::clamp(0.05 * mAsideM, -25.0, 25.0))) + 360) % 360);
    // The gear and then the flaps down once slow enough for them.
    if (!mGearDown && look.mph < kGearDownMph) {
        hands.presses.push_back("g");
        mGearDown = true;
    }
    // A notch at a time, a few seconds apart: all at once they lift the aircraft far above its
    // line.
    if (mGearDown && mFlapNotches < kFlapNotches && look.mph < kFlapMph && r.now >= mNextFlapS) {
        hands.presses.push_back("f");
        ++mFlapNotches;
        mNextFlapS = r.now + kFlapPauseS;
    }
    // Down the line to the touchdown point: the sink that reaches the ground there at the speed
    // shown, then a flare over the runway.
    const double toGoM = std::max(kTouchdownM - mAlongM, 200.0);
    const double glide = -height / (toGoM / std::max(look.mph * kMpsPerStatuteMph, 30.0));
    const double sink = height > kFlareFeet     ? std::clamp(glide, -25.0, -3.0)
                        : height > kHoldOffFeet ? -5.0
                                                : -2.0;
    aim.nose = NoseFor(r, sink, 10.0, height > kFlareFeet ? 5.0 : 9.0);
    // Never slow enough to stall: the nose down and some power before that.
    if (height > kFlareFeet && look.mph < kApproachMph - 10)
        aim.nose = std::min(aim.nose, mNoseBase - 0.5 * (kApproachMph - 10 - look.mph));
    // The power for the approach's speed: idle when fast, some when slow.
    const char* power = look.mph > kApproachMph + 15 || height < kFlareFeet ? "1"
                        : look.mph < kApproachMph - 10                      ? "4"
                                                                            : nullptr;
    if (power && power != mPower) {
        hands.presses.push_back(power);
        mPower = power;
    }
    // On the wheels: low and the altimeter still for a second.
    if (height < kOnWheelsFeet && std::fabs(r.climbFps) < 2.0) {
        if (mOnWheelsS < 0.0) mOnWheelsS = r.now;
    } else {
        mOnWheelsS = -1.0;
    }
    if (mOnWheelsS >= 0.0 && r.now - mOnWheelsS > kOnWheelsS) {
        mTouched = true;
        mTouchdownM = mAlongM;
        hands.presses.push_back("minus");
        Enter(kRollOut, r.now, "05-touchdown");
    }
    return aim;
}

inline cCircuitPilot::sAim cCircuitPilot::AimRollOut(const sReading& r) {
    // Held on the main wheels while fast, then the tail down and the stick held back as the
    // brakes go on.
    sAim aim;
    aim.steer = true;
    aim.nose = r.look.mph > kBrakeMph ? 4.0 : 11.0;
    if (r.look.mph < 3 || r.now - mPhaseFrom > kRollOutMostS) Enter(kDone, r.now);
    return aim;
}

// The hands, as on a steady stick: each look taps the keys the errors ask for, for as long as
// their size asks and no more than a fifth of a second (the nose's longer while it does not
// come), then looks again.
inline void cCircuitPilot::Stick(const sReading& r, const sAim& aim, sPilotHands& hands) {
    const double now = r.now;
    // A tap, then a pause to see what it did: a key held on makes the stick run on to its stop,
    // and the nose with it.
    const double roll = mBank - aim.bank + kRollLead * mBankRate;
    if (std::fabs(roll) > 2.0 && now >= mNextRollS) {
        const double hold = std::min(kRollTap0 + kRollTapPerDeg * std::fabs(roll), kRollTapMax);
        hands.taps.push_back({roll > 0.0 ? "Right" : "Left", hold});
        mNextRollS = now + hold + kRollRest;
    }
    if (mPhase >= kRotate) {
        Trim(r, mRollI, mBank - aim.bank, mRollNotches, kTrimNotches, mNextRollTrimS,
             "Control_L+KP_6", "Control_L+KP_4", hands);
        // The nose's trim takes only the steady errors: a large one that moves is a manoeuvre
        // under way, and one past the steady limit a picture misread; trimmed away, either
        // leaves the aircraft diving.
        const double noseError = aim.nose - mNose;
        if (std::fabs(noseError) < kTrimNoseDeg ||
            (std::fabs(noseError) < kTrimSteadyNoseDeg && std::fabs(mNoseRate) < kSteadyNoseDegS))
            Trim(r, mPitchI, noseError, mPitchNotches,
                 mPhase == kRotate ? kRotateTrimNotches : kPitchTrimNotches, mNextPitchTrimS,
                 "Control_L+KP_2", "Control_L+KP_8", hands);
    }
    const double pitch = aim.nose - mNose - kPitchLead * mNoseRate;  // positive: nose up
    if (now < mNextPitchS) return;
    const bool large = std::fabs(pitch) > kPitchRunErrorDeg;
    if (!large || (pitch > 0.0) != (mPitchRun > 0)) mPitchRun = 0;
    if (std::fabs(pitch) <= 1.0) return;
    const double tap = std::min(kPitchTap0 + kPitchTapPerDeg * std::fabs(pitch), kPitchTapMax);
    const double hold =
        std::min(tap * (1.0 + kPitchRunGrowth * std::abs(mPitchRun)), kPitchRunTapMax);
    hands.taps.push_back({pitch > 0.0 ? "Down" : "Up", hold});
    mNextPitchS = now + hold + kPitchRest;
    if (large) mPitchRun += pitch > 0.0 ? 1 : -1;
}

// What the taps keep having to correct, the trim takes over: a notch at a time, a second apart at
// least; no more than a few notches on the rotation, where a trim wound right round would fight
// the stick all the way up the climb.
inline void cCircuitPilot::Trim(const sReading& r, double& work, double error, int32_t& notches,
                                int32_t most, double& nextS, const char* more, const char* less,
                                sPilotHands& hands) {
    work = std::clamp(work + error * r.gap, -3.0 * kTrimDegS, 3.0 * kTrimDegS);
    if (std::fabs(work) <= kTrimDegS || r.now < nextS) return;
    const int32_t step = work > 0.0 ? 1 : -1;
    work -= step * kTrimDegS;
    if (std::abs(notches + step) > most) return;
    notches += step;
    hands.presses.push_back(step > 0 ? more : less);
    nextS = r.now + kTrimPauseS;
}

// On the runway the rudder holds the heading; once flying, only a large swing is caught. The
// faster the aircraft rolls, the more the rudder does: shorter taps, or it swings from side to
// side into a ground loop. A pause after each tap, as after the stick's, lets a slow picture show
// what it did.
inline void cCircuitPilot::Rudder(const sReading& r, sPilotHands& hands) {
    const double off = OffFrom(r.look.heading, mRunway) + kRudderLead * r.turnDps;
    const double scale = std::clamp(60.0 / std::max(r.look.mph, 1), 0.3, 1.0);
    if (std::fabs(off) > 1.0 && r.now >= mNextRudderS) {
        const double hold = std::min(0.03 + 0.02 * std::fabs(off), 0.25) * scale;
        hands.taps.push_back({off > 0.0 ? "comma" : "period", hold});
        mNextRudderS = r.now + hold + kRudderRest;
    }
}

// The brakes once the tail is down: sooner would stand the aircraft on its nose.
inline void cCircuitPilot::Brakes(const sPilotLook& look, sPilotHands& hands) const {
    if (mPhase != kRollOut || look.mph >= kBrakeMph) return;
    hands.taps.push_back({"bracketleft", kBrakeTapS});
    hands.taps.push_back({"bracketright", kBrakeTapS});
}

// The pilot's keys on the keyboard: a key asked for again before its time is up stays down, as
// a player holds a key while he watches the nose come round; its opposite comes up at once.
class cPilotKeys {
  public:
    // Presses and lets go of a key by its X name.
    using tKey = std::function<void(const char* key, bool down)>;
    explicit cPilotKeys(tKey key) : mKey(std::move(key)) {}
    ~cPilotKeys() { ReleaseAll(); }

    // The taps of one look, at `now` seconds.
    void Take(const std::vector<sPilotTap>& taps, double now) {
        for (const sPilotTap& tap : taps) {
            if (!tap.key || tap.seconds <= 0.0) continue;
            const std::string key = tap.key;
            if (const char* opposite = Opposite(key)) Release(opposite);
            auto held = mHeld.find(key);
            if (held == mHeld.end()) {
                mKey(tap.key, true);
                mHeld[key] = now + tap.seconds;
            } else {
                held->second = std::max(held->second, now + tap.seconds);
            }
        }
    }
    // Lets go of the keys whose time is up.
    void Expire(double now) {
        for (auto it = mHeld.begin(); it != mHeld.end();) {
            if (it->second <= now) {
                mKey(it->first.c_str(), false);
                it = mHeld.erase(it);
            } else {
                ++it;
            }
        }
    }
    // When the next key comes up (or `latest`, whichever is sooner).
    double NextRelease(double latest) const {
        for (const auto& [key, until] : mHeld) latest = std::min(latest, until);
        return latest;
    }
    void ReleaseAll() {
        for (const auto& [key, until] : mHeld) mKey(key.c_str(), false);
        mHeld.clear();
    }

  private:
    static const char* Opposite(const std::string& key) {
        static const char* const kPairs[][2] = {
            {"Left", "Right"}, {"Up", "Down"}, {"comma", "period"}};
        for (const auto& pair : kPairs) {
            if (key == pair[0]) return pair[1];
            if (key == pair[1]) return pair[0];
        }
        return nullptr;
    }
    void Release(const std::string& key) {
        auto it = mHeld.find(key);
        if (it == mHeld.end()) return;
        mKey(key.c_str(), false);
        mHeld.erase(it);
    }

    tKey mKey;
    std::map<std::string, double> mHeld;
};
