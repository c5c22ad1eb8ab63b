// What the aircraft shows and sounds like: its animated parts, propellers, the gear state and
// gear sound, the engine-sound state machine and the player's environment sounds.
#include <algorithm>
#include <cmath>

#include "Include/cIFrontEnd.h"
#include "Include/cIInputDevice.h"
#include "Include/cISimHost.h"
#include "Platform/Clock.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitPlane/AircraftOccupant.h"
#include "Plugins/UnitPlane/AircraftShared.h"
#include "Plugins/UnitPlane/AircraftTables.h"
#include "Include/Units.h"

namespace {

constexpr float kLastFraction = 0.99f;
constexpr float kPropSwitch = 0.2f;
constexpr int32_t kGearNearGroundWu = 6144;
constexpr uint32_t kElementHideBits = 0x100 | 0x200;
constexpr double kTwoPi = 6.283185307179586;

// NaN fails v == v and gives 0, as does a negative value, so the result lies between 0 and top.
float Clamp01(double v, float top = kLastFraction) {
    if (!(v == v) || v < 0.0) return 0.0f;
    return v > top ? top : float(v);
}

}  // namespace

float cAircraftOccupant::PartPosition(int part) const {
    return part >= 0 && part < kAircraftParts ? mPartPositions[part] : 0.0f;
}

// Adds a step and folds a non-negative result into the range from 0 up to 1, rounded to
// thousandths: 0.95 + 0.21 gives 1160, then 160, then 0.16. A positive step below 0.0005 is lost
// in the rounding. Only the first slot holding the part moves.
void cAircraftOccupant::AdvancePart(cAnimShape* part, float step) {
    for (int i = 0; i < kAircraftParts; ++i) {
        if (mParts[i] != part) continue;
        const double moved = std::trunc((double(mPartPositions[i]) + step) * 1000.0 + 0.5);
        mPartPositions[i] = float(std::fmod(moved, 1000.0) / 1000.0);
        return;
    }
}

// Travel takes two seconds from the given clock. With direction -1 the two subtractions cancel and
// the position rises from 0 to 0.99; any other direction makes it fall. After half a second that
// is 0.25 or 0.75.
float cAircraftOccupant::DoorPosition(int part, uint32_t clock, int32_t direction) {
    double f = (clock_ms() - clock) / 1000.0 * 0.5;
    if (direction == -1) f = 1.0 - f;
    (void)part;
    return Clamp01(1.0 - f);
}

// Turns the flight data into part positions. Without a flight model or state the compass, revs and
// fuel dials rest at 0, while height, speed and hit points come from the occupant itself and still
// show.
void cAircraftOccupant::PlayerParts() {
    const bool model = mFlightModel != nullptr;
    const bool state = mState != nullptr;
    auto set = [this](int part, float value) { mPartPositions[part] = value; };
    if (state) {
        set(kPartFlapsInt, mState->flapAngleDeg * 0.02f);
        if (model) set(kPartFlaps, mState->flapAngleDeg * 0.02f);
    }
    set(kPartCompass, model && state ? Clamp01(mState->headingRad / kTwoPi, 1.0f) : 0.0f);
    set(kPartDialRpm, model && state ? mState->engineRpm[0] * 0.0001f : 0.0f);
    // The oil dial shows the remaining hit points: full strength stands at 0.8, half at 0.4, and
    // an aircraft without a maximum stays at 0.8.
    const int32_t maxHit = MaxHitPoints();
    set(kPartDialOil, maxHit > 0 ? 0.8f * float(mHitPoints) / float(maxHit) : 0.8f);
    set(kPartDialGas,
        model && state && mFuelCapacity > 0.0f ? mState->totalFuel / mFuelCapacity : 0.0f);
    // One height feeds three dials, each keeping the remainder below its own range: a = 1234 gives
    // 0.34, 0.234 and 0.1234.
    const double a = mLastSeenPosition.y / 1024.0 * 0.3030303;
    set(kPartDialAlt100, float((a - std::trunc(a / 100.0) * 100.0) * 0.01));
    set(kPartDialAlt1000, float((a - std::trunc(a / 1000.0) * 1000.0) * 0.001));
    set(kPartDialAlt10000, float((a - std::trunc(a / 10000.0) * 10000.0) * 0.0001));
    const double vx = mVelocity.x / 1024.0, vy = mVelocity.y / 1024.0, vz = mVelocity.z / 1024.0;
    // 1024 units make a metre, and 2.2369363 turns metres per second into miles per hour. Position
    // 1 on the dial is 1000 mph, so 300 mph gives 0.3.
    const int32_t mph = ToWholeUnits(std::sqrt(vx * vx + vy * vy + vz * vz) * 2.2369363);
    set(kPartDialMph, mph > 0 ? mph * 0.001f : 0.0f);
    // The gear parts run opposite to the flight state: extension 1 is position 0, extension 0 is
    // 0.99. With a model but no state they keep their last position.
    if (model && state) {
        set(kPartGearLeft, Clamp01(1.0 - mState->gearExtension[2]));
        set(kPartGearRight, Clamp01(1.0 - mState->gearExtension[1]));
        if (mFPP) {
            set(kPartGearLeftInt, mPartPositions[kPartGearLeft]);
            set(kPartGearRightInt, mPartPositions[kPartGearRight]);
        }
    } else if (!model) {
        set(kPartGearLeft, 0.0f);
        set(kPartGearRight, 0.0f);
    }
    // Neutral controls give 0.5, the middle of the animation, and 100 either way reaches an end:
    // elevator 50 gives 0.75, aileron 50 gives 0.25.
    if (model && mControls) {
        set(kPartAileron, Clamp01(0.5 - mControls->aileron * 0.005));
        set(kPartElevator, Clamp01(0.5 + mControls->elevator * 0.005));
        set(kPartRudder, Clamp01(0.5 + mControls->rudder * 0.005));
    }
    set(kPartBody, 0.0f);
    if (cAnimShape* hook = mParts[kPartTailHook]) {
        // The cycle time is a divisor below, so a value near zero becomes 2 s. Raising the hook
        // subtracts from the same 0.99 that caps f, so it cannot go below 0.
        double d = hook->mCycleTime < 0.001f ? 2.0 : hook->mCycleTime;
        float f = Clamp01((clock_ms() - mHookClock) / 1000.0 / d);
        set(kPartTailHook, mHookDown ? f : kLastFraction - f);
    }
    set(kPartBombBayDoors, DoorPosition(kPartBombBayDoors, mBayDoorsClock, mBayDoorsDirection));
    set(kPartDiveBrakes, DoorPosition(kPartDiveBrakes, mDiveBrakesClock, mDiveBrakesDirection));
    // Must follow the dive brakes' new position, which becomes the flap lever's percentage and
    // overwrites the lever on each such pass.
    if (Ready() && mParts[kPartDiveBrakes])
        mControls->flapLever = ToWholeUnits(mPartPositions[kPartDiveBrakes] * 100.0);
}

// Engine e's shapes sit 3 * e slots on from the first engine's. Up to a fifth of the rated revs
// the stopped propeller shows, above that the moving one: of 3000 rated, 300 rpm shows stopped and
// 1500 moving.
void cAircraftOccupant::PropellerParts() {
    const int32_t engines = EngineCount();
    const bool live = mFlightModel && mState;
    for (int e = 0; e < engines; ++e) {
        cAnimShape* spinner = mParts[kPartPropSpinner + 3 * e];
        cAnimShape* stopped = mParts[kPartPropStop + 3 * e];
        cAnimShape* moving = mParts[kPartPropMove + 3 * e];
        if (!spinner && !stopped && !moving) continue;
        float f;
        if (live) {
            float& phase = AircraftShared().propPhase;
            phase += 0.001f;
            if (phase > 1.0f) phase = 0.0f;
            const float maxRpm = mAirframe ? mAirframe->ratedRpm : 0.0f;
            f = maxRpm != 0.0f ? mState->engineRpm[e] / maxRpm
                               : 0.0f;  // a zero maximum reads as stopped
        } else {
            cAnimShape* first = spinner ? spinner : moving ? moving : stopped;
            f = first->mFrameCount > 1 ? 1.0f / float(first->mFrameCount) : 0.0f;
            // Without flight data the share must exceed kPropSwitch, so that the propeller shows
            // as turning: four frames give 0.25, while ten give 0.1, which is raised to 0.21.
            if (f <= kPropSwitch) f = 0.21f;
        }
        const bool crashed = (mStates & kOccHardCrash) != 0;
        if (f > kPropSwitch) {
            if (moving) {
                if (!crashed) moving->SetActive(true);
                AdvancePart(moving, f + AircraftShared().propPhase);
            }
            if (stopped) stopped->SetActive(false);
        } else {
            if (stopped) {
                if (!crashed) stopped->SetActive(true);
                AdvancePart(stopped, live ? 20.0f * f : 0.0f);
            }
            if (moving) moving->SetActive(false);
        }
        if (spinner) AdvancePart(spinner, f);
    }
    (void)kElementHideBits;
}

// The player's aircraft computes its part positions; the others only switch between pairs of
// shapes, by velocity and the gear flag. The positions must be current before mStartFraction takes
// them, and the last loop draws with the same values.
void cAircraftOccupant::UpdateGraphics(sVector* position) {
    if (IsLocalPlayer()) {
        if (mShapeDisplay) {
            PlayerParts();
            PropellerParts();
        }
    } else {
        const bool still = int64_t(mVelocity.x) + mVelocity.y + mVelocity.z == 0;
        if (mParts[kPartNetPropStop]) mParts[kPartNetPropStop]->SetActive(still);
        if (mParts[kPartNetPropBlur]) mParts[kPartNetPropBlur]->SetActive(!still);
        const bool gear = (mStates & kOccGearDown) != 0;
        if (mParts[kPartGearPopDown]) mParts[kPartGearPopDown]->SetActive(gear);
        if (mParts[kPartGearPopUp]) mParts[kPartGearPopUp]->SetActive(!gear);
        if (mMarkerElement || mCallsign[0]) MarkerListAppend(this);
    }
    // The shapes are drawn once more before the frame is shown, without a point of their own
    // (SelectLOD): each driven part holds its position as the point it starts from.
    for (int i = 0; i < kAircraftParts; ++i) {
        if (mParts[i]) mParts[i]->mStartFraction = mPartPositions[i];
    }
    cOccupant::UpdateGraphics(position);
    if (!mShapeDisplay || !mAnimShapes) return;
    for (void* v = mAnimShapes->GotoStartT(); !mAnimShapes->AtEndT();
         v = mAnimShapes->GotoNextT()) {
        auto* shape = static_cast<cAnimShape*>(v);
        float fraction = -1.0f;
        for (int i = 0; i < kAircraftParts; ++i) {
            if (mParts[i] == shape) fraction = mPartPositions[i];
        }
        shape->Draw(fraction);
    }
}

// Keeps kOccGearDown and the gear sound in step with the first gear extension. When Ready() is
// false, the height above the ground alone decides the flag.
void cAircraftOccupant::GearState() {
    if (!Ready()) {
        if (int64_t(mLastSeenPosition.y) - mGroundHeight < kGearNearGroundWu) {
            mStates |= kOccGearDown;
        } else {
            mStates &= ~kOccGearDown;
        }
        return;
    }
    const float gear = mState->gearExtension[0];
    // A negative last position means no reading was taken yet. The first one is taken over
    // silently, so an aircraft that starts with its gear down plays no gear sound.
    if (mLastGearPosition < 0.0f) {
        mLastGearPosition = gear;
        if (gear > 0.0f) mStates |= kOccGearDown;
    }
    if (gear == mLastGearPosition) return;
    cSound* sound = mAircraftSounds[kSoundGear];
    // The flag changes as the gear leaves an end, not on arrival: 0 to 0.02 sets it at once, 1 to
    // 0.98 clears it, and 0.4 to 0.5 changes nothing.
    if (mLastGearPosition == 0.0f || mLastGearPosition == 1.0f) {
        if (mLastGearPosition > 0.0f) {
            mStates &= ~kOccGearDown;
        } else {
            mStates |= kOccGearDown;
        }
        if (sound && !sound->IsPlaying()) sound->Play(&mLastSeenPosition, 0);
    }
    mLastGearPosition = gear;
    const float* g = mState->gearExtension;
    const bool settled = (g[0] == 0.0f && g[1] == 0.0f && g[2] == 0.0f) ||
                         (g[0] == 1.0f && g[1] == 1.0f && g[2] == 1.0f);
    if (settled && sound && sound->IsPlaying()) sound->Stop();
}

// Only the local player's aircraft runs the state machine (off, starting, running, stopping, off),
// once per engine; the earlier branches deal with other aircraft and dead ones. The checks in the
// loop follow one another, so an engine can pass through several states in one call.
void cAircraftOccupant::EngineSounds() {
    cSound** s = mAircraftSounds;
    auto stop = [](cSound* sound) {
        if (sound) sound->Stop();
    };
    auto play = [this](cSound* sound, int32_t hz) {
        if (sound && !sound->IsPlaying()) sound->Play(&mLastSeenPosition, hz);
    };
    if (!IsLocal()) {
        play(s[1], 0);
        stop(s[0]);
        stop(s[2]);
        stop(s[3]);
        return;
    }
    if (mStates & kOccDead) {
        for (int i = 0; i < 4; ++i) stop(s[i]);
        return;
    }
    if (!IsLocalPlayer()) {
        play(s[1], 0);
        return;
    }
    const int32_t engines = EngineCount();
    for (int e = 0; e < engines; ++e) {
        cSound* starting = s[3 * e];
        cSound* running = s[3 * e + 1];
        cSound* stopping = s[3 * e + 2];
        const bool on = mFlightModel && mControls && mControls->engineSwitch[e] != 0;
        int32_t& state = mEngineSoundState[e];
        if (state == kEngineOff && on) {
            stop(starting);
            stop(running);
            stop(stopping);
            if (starting && mFlightModel && mState) {
                starting->Play(&mLastSeenPosition, int32_t(starting->mFrequency));
                state = kEngineStarting;
            } else {
                state = kEngineRunning;
            }
        }
        mEngineStarting = false;
        if (state == kEngineStarting) {
            mEngineStarting = true;
            if (!starting || !starting->IsPlaying()) state = kEngineRunning;
        }
        if (state == kEngineRunning) {
            if (starting && starting->IsPlaying()) {
                state = kEngineStarting;
            } else if (on) {
                if (mFlightModel && mState && mAirframe && running) {
                    const float maxRpm = mAirframe->ratedRpm;
                    const double ratio = maxRpm != 0.0f ? mState->engineRpm[e] / maxRpm : 0.0;
                    const double idle = maxRpm != 0.0f ? mAirframe->idleRpm / maxRpm : 0.0;
                    // At idle the factor is 1 and the loop plays at its base pitch. With a base of
                    // 10000, idle 600 and rated 3000 rpm, full revs give 1 - 0.2 + 1 = 1.8, so
                    // 18000.
                    const int32_t hz =
                        ToWholeUnits(running->mFrequency * (ratio - idle + 1.0) + 0.5);
                    // Told every frame, not only when silent: the playing loop takes the new
                    // pitch. The base stays the type's, so the pitch never builds on itself.
                    running->Play(&mLastSeenPosition, hz);
                    if (e == 0) {
                        cIFrontEnd* frontEnd = mHost->GetFrontEnd();
                        cIInputDevice* device = frontEnd ? frontEnd->GetInputDevice() : nullptr;
                        cIInputEffect* effect = device ? device->GetEffect(7) : nullptr;
                        if (effect) effect->SetMagnitude(float(0.08 - 0.01 * ratio));
                    }
                }
            } else {
                state = kEngineStopping;
                stop(running);
                play(stopping, 0);
            }
        } else if (state == kEngineStarting && !on) {
            state = kEngineStopping;
            stop(starting);
            play(stopping, 0);
        }
        // A missing stop sound ends the state in the same call. Switching on again while the sound
        // still plays waits for its end, because only kEngineOff starts an engine.
        if (state == kEngineStopping && (!stopping || !stopping->IsPlaying())) state = kEngineOff;
    }
}

cSound* cAircraftOccupant::Named(const char* key) {
    return FindIn<cSound>(mSounds, key);
}

void cAircraftOccupant::EnvironmentSounds() {
    if (!IsLocalPlayer() || !mState) return;
    const sFlightState& s = *mState;
    // hold ties a sound to a condition and ends it when that fails; start lets a sound play out
    // and ignores requests while it is heard. Both skip a key that has no sound.
    auto hold = [this](const char* key, bool on) {
        cSound* sound = Named(key);
        if (!sound) return;
        if (on) {
            if (!sound->IsPlaying()) sound->Play(&mLastSeenPosition, 0);
        } else if (sound->IsPlaying()) {
            sound->Stop();
        }
    };
    auto start = [this](const char* key) {
        cSound* sound = Named(key);
        if (sound && !sound->IsPlaying()) sound->Play(&mLastSeenPosition, 0);
    };
    const float gear = s.gearExtension[2];
    hold("GEARBUFFET", gear > 0.0f && s.tasKnots > 150.0f);
    hold("GEARINTERNAL", mFPP && mShapeDisplay && mFlightModel && gear > 0.0f && gear < 1.0f);
    const float flap = s.flapAngleDeg;
    if ((flap == 0.0f || flap == 1.0f) && flap != mLastFlapPosition) start("FLAPKLUNK");
    mLastFlapPosition = flap;
    if ((mStates & kOccHitGround) && mFlightModel && gear < 1.0f) start("SKID");
    const bool touching = s.wheelContact[0] || s.wheelContact[1] || s.wheelContact[2];
    const bool braking =
        mControls && (mControls->leftBrake == 100.0f || mControls->rightBrake == 100.0f);
    hold("BRAKESQUEAL", touching && s.tasKnots > 5.0f && braking);
    // 99328 is 97 * 1024, so the aircraft must be sinking faster than 97 metres per second.
    hold("DIVESCREECH", s.tasKnots > 200.0f && mWorldVelocity.y < -99328);
}
