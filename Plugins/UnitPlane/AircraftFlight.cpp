// The player's flight: stick, throttle and brakes into the model, one model step, the model's
// pose back into the occupant, fuel tanks, ground contact, g-load blackout and the slowing of a
// dead aircraft.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Include/cIFlightModel.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIInputDevice.h"
#include "Include/cIMap.h"
#include "Include/cISimHost.h"
#include "Platform/Clock.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitPlane/AircraftOccupant.h"
#include "Plugins/UnitPlane/AircraftTables.h"
#include "Include/Units.h"
#include "Platform/VirtualKeys.h"

namespace {

constexpr int32_t kKeyLeftBrake = VK_OEM_4;   // '['
constexpr int32_t kKeyRightBrake = VK_OEM_6;  // ']'
constexpr float kFullBrake = 100.0f;
constexpr float kBrakeSlack = 0.001f;
constexpr int32_t kBrakeReleaseSpeed = 10240;
constexpr int32_t kNormalOne = 4096;
constexpr int32_t kNearGroundWu = 6144;
constexpr uint32_t kTankEveryMs = 1200000;
constexpr float kTankLow = 1.0f;
constexpr float kTankUsable = 0.1f;
constexpr int32_t kFailedX = 0;
constexpr sVector kRecoveryPosition = {20480000, 2560000, 20480000};
constexpr uint32_t kRoughContactMs = 10000;
constexpr int32_t kRunwayTile = 3;
constexpr int32_t kWaterTile = 2;
constexpr float kRunwayDamping = 0.8f;
constexpr float kRoughDrag = 0.2f;
constexpr float kTouchdownRise = 70.0f;
constexpr int32_t kBlackout = 16000;
constexpr int32_t kRecovery = 14000;
// A dead aircraft keeps 0.99 of its speed each frame of 20 a second. Taken per second of game
// time, a wreck falls at the same rate whatever the frame rate: taken per frame, a fast machine
// held it near g x frame time / 0.01 (10 m/s at 100 frames a second), floating for minutes. At
// 20 it falls at up to about 50 m/s, down from 7,500 ft within a minute and a half however the
// blow left it.
constexpr double kDeadDecay = 0.99;
constexpr double kDeadDecayFramesPerS = 20.0;
constexpr int kInputRoll = 0, kInputPitch = 1, kInputThrottle = 2, kInputRudder = 5;
constexpr int kInputsRead = 8;
constexpr float kLeverMoved = 0.01f;

float Input(const float* values, int32_t count, int index) {
    return values && index < count ? values[index] : 0.0f;
}

}  // namespace

void cAircraftOccupant::FlightModelStep() {
    const float frameS = mFrameSeconds;
    // 1. Wheel brakes: pushed to 100 the brake stays set until pressed again or the aircraft moves.
    if (mFlightModel && mControls && mHitPoints > 0) {
        const int32_t keys[2] = {kKeyRightBrake, kKeyLeftBrake};
        float* brakes[2] = {&mControls->rightBrake, &mControls->leftBrake};
        for (int b = 0; b < 2; ++b) {
            float& brake = *brakes[b];
            if (mHost->IsKeyDown(keys[b])) {
                if (brake >= kFullBrake && mBrakeReleased[b]) {
                    brake = 0.0f;
                } else {
                    brake += std::max(frameS * 100.0f, 1.0f);
                }
                mBrakeReleased[b] = false;
            } else {
                int64_t sum = int64_t(mVelocity.x) + mVelocity.y + mVelocity.z;
                if (brake < kFullBrake || std::llabs(sum) > kBrakeReleaseSpeed) brake = 0.0f;
                mBrakeReleased[b] = true;
            }
            // A second's worth of float steps lands a hair short of full: that still latches.
            if (brake > kFullBrake - kBrakeSlack) brake = kFullBrake;
        }
    }
    // 2. A missing model is made again every frame.
    if (!mFlightModel) ChangeFlightModel(mType->flightModelType.c_str());
    // 3.
    const int32_t maxHit = MaxHitPoints();
    float damage = maxHit > 0 ? 1.0f - float(mHitPoints) / float(maxHit) : 0.0f;
    if (damage < 0.0f) damage = 0.0f;
    // 4.
    int32_t inputCount = 0;
    float* inputs = nullptr;
    if (cIFrontEnd* frontEnd = mHost->GetFrontEnd()) frontEnd->GetInputValues(&inputCount, &inputs);
    mInputValues[0] = inputs;
    if (inputCount < kInputsRead) inputs = nullptr;  // a short table reads as centred
    if (!Ready()) return;
    // 5.
    if (damage > 0.9f) {
        for (int h : {kHealthAilerons, kHealthElevator, kHealthRudder})
            mHealth[h] = std::min(mHealth[h], 1.0f - damage);
        if (GroundHeightUnder(mLastSeenPosition) > float(mLastSeenPosition.y)) {
            mHitPoints = 0;
            mStates |= kOccHitGround;
        }
    }
    // 6. Stick.
    auto surface = [&](int health, int input, float stuck) {
        if (mHealth[health] <= 0.0f) return int32_t(stuck);
        return ToWholeUnits(mVision * Input(inputs, inputCount, input) * mHealth[health] * 100.0);
    };
    mControls->aileron = surface(kHealthAilerons, kInputRoll, mStuck[0]);
    mControls->elevator = surface(kHealthElevator, kInputPitch, mStuck[1]);
    mControls->rudder = surface(kHealthRudder, kInputRudder, mStuck[2]);
    if (mRoughContact) mControls->elevator -= 30;
    // 7. Throttle axis: +1 is closed, -1 open. A model that has just started sets the levers;
    // this frame's axis still reads the lever of before, so a held power takes its reading from
    // the next.
    const bool placing = mPlaceLever;
    if (placing) PlaceLever();
    if (mThrottleFromAxis) {
        const float axis = Input(inputs, inputCount, kInputThrottle);
        if (mHeldThrottle >= 0.0f && !mHeldLeverRead) {
            if (!placing) {
                mHeldLever = axis;
                mHeldLeverRead = true;
            }
        } else if (mHeldThrottle >= 0.0f && std::fabs(axis - mHeldLever) > kLeverMoved) {
            mHeldThrottle = -1.0f;  // the player has the lever again
        }
        for (int e = 0; e < EngineCount(); ++e)
            mControls->throttle[e] =
                (mHeldThrottle >= 0.0f ? mHeldThrottle : (1.0f - axis) * kThrottlePercentPerUnit) *
                mHealth[kHealthEngine1 + e];
    }
    // 8. Ground under the wheels.
    const int32_t ground = mHost->GetTerrainHeight(mPosition.x, mPosition.z, mNetID);
    sVector normal = {0, kNormalOne, 0};
    if (int64_t(ground) - mLastSeenPosition.y < kNearGroundWu)
        mHost->GetTerrainInfo(mLastSeenPosition.x, mLastSeenPosition.z, 0, &normal);
    for (sGroundRecord& record : mControls->ground) {
        record.elevationFt = float(ground * kFeetPerWu);
        record.normal[0] = float(normal.z) / kNormalOne;
        record.normal[1] = float(-normal.x) / kNormalOne;
        record.normal[2] = float(normal.y) / kNormalOne;
    }
    // 9.
    if (mEngineStarting && mThrottleFromAxis) {
        for (float& throttle : mControls->throttle) throttle = 0.0f;
    }
    StepTrimSearch();
    // 10-11.
    mFlightModel->Step(frameS, mControls, mState, mAirframe);
    ReadBack();
    // 12.
    SwitchTanks();
    // 13. A model that lost the aircraft (x exactly 0) is replaced at a safe height.
    if (mPosition.x == kFailedX) {
        SetFlightModel(nullptr);
        ChangeFlightModel(mType->flightModelType.c_str());
        mPosition = kRecoveryPosition;
        mLastSeenPosition = kRecoveryPosition;
        ChangeFlightModel(mType->flightModelType.c_str());
    }
    // 14.
    mLastSeenPosition = mPosition;
    mLastSeenRotation = mRotation;
}

// A flight starts with the controls where the start puts them, not where the last flight left
// them: on the ground the lever closed, in the air the power the aircraft holds. That is the
// air start's, or the one an aircraft it replaces handed over with its controls. The input
// device's own lever and stick are set there too, so the next throttle key steps from it.
void cAircraftOccupant::PlaceLever() {
    mPlaceLever = false;
    if (mHeldThrottle >= 0.0f) {
        const float health = mHealth[kHealthEngine1];
        if (health > 0.0f)
            mHeldThrottle = std::clamp(mControls->throttle[0] / health, 0.0f, 100.0f);
        mHeldLeverRead = false;
    }
    const float percent = mHeldThrottle >= 0.0f ? mHeldThrottle : 0.0f;
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    if (cIInputDevice* device = frontEnd ? frontEnd->GetInputDevice() : nullptr)
        device->StartFlight(percent);
}

void cAircraftOccupant::ReadBack() {
    const sFlightState& s = *mState;
    mPosition.z = FeetToWuRounded(s.position[0]);
    mPosition.x = FeetToWuRounded(-double(s.position[1]));
    mPosition.y = FeetToWuRounded(s.position[2]);
    mRotation.roll = RadiansToRuRounded(-double(s.rollRad));
    mRotation.pitch = RadiansToRuRounded(s.pitchRad);
    mRotation.heading = RadiansToRuRounded(-double(s.headingRad));
    // The model keeps its body velocity in one of two triples (ground- or air-relative); a
    // model that fills only the air-relative one still moves its aircraft.
    const float* body = s.bodyVelocity;
    if (body[0] == 0.0f && body[1] == 0.0f && body[2] == 0.0f) body = s.bodyAirVelocity;
    mVelocity.z = FeetToWuRounded(body[0]);
    mVelocity.x = FeetToWuRounded(-double(body[1]));
    mVelocity.y = FeetToWuRounded(body[2]);
}

void cAircraftOccupant::SwitchTanks() {
    const uint32_t now = clock_ms();
    const bool low = mFlightModel && mState && mState->tankFuel[mFuelTank] < kTankLow;
    if (now - mTankClock > kTankEveryMs || low) {
        mTankClock = now;
        const int32_t start = mFuelTank;
        do {
            mFuelTank = (mFuelTank + 1) % kFuelTanks;
        } while (mFuelTank != start && !(mState->tankFuel[mFuelTank] > kTankUsable));
    }
    for (int e = 0; e < kMaxEngines; ++e) mControls->fuelTank[e] = mFuelTank;
    if (mState->totalFuel <= 0.0f) {
        for (int32_t& ignition : mControls->engineSwitch) ignition = 0;
    }
}

float cAircraftOccupant::GroundHeightUnder(const sVector& at) {
    return float(mHost->GetTerrainHeight(at.x, at.z, mNetID));
}

void cAircraftOccupant::GroundContact() {
    if (!mFlightModel || !mState || !mControls) return;
    sFlightState& s = *mState;
    const uint32_t now = clock_ms();
    const bool touching = s.wheelContact[0] || s.wheelContact[1] || s.wheelContact[2];
    const float before = mTouchdownSpeed;
    if (!touching) {
        mHitPointsBeforeWater = 0;
        mTouchdownSpeed *= 0.5f;
        if (now - mGroundContactClock > kRoughContactMs) mRoughContact = false;
        return;
    }
    mTouchdownSpeed += (s.tasKnots - mTouchdownSpeed) * 0.5f;
    cIMap* map = mHost->GetMap();
    const int32_t tile =
        map ? map->GetTileKind(mLastSeenPosition.x, mLastSeenPosition.z) : kWaterTile;
    if (tile == kRunwayTile) {
        s.bodyVelocity[2] *= kRunwayDamping;
        s.bodyAirVelocity[2] *= kRunwayDamping;
        s.velocity[2] *= kRunwayDamping;
        if (now - mGroundContactClock > kRoughContactMs) mRoughContact = false;
    } else {
        if (tile == kWaterTile) {
            for (int leg = 0; leg < kGearLegs; ++leg) {
                s.gearExtension[leg] = 0.0f;
                mControls->gearLever[leg] = 0;
            }
            mLastGearPosition = 0.0f;
            if (mHitPoints > 1) mHitPointsBeforeWater = mHitPoints;
            mHitPoints = 1;
        }
        mGroundContactClock = now;
        const float drag = mFrameSeconds * kRoughDrag;
        for (int i = 0; i < 3; ++i) {
            s.bodyVelocity[i] -= s.bodyVelocity[i] * drag;
            s.bodyAirVelocity[i] -= s.bodyAirVelocity[i] * drag;
            s.velocity[i] -= s.velocity[i] * drag;
        }
        if (!mRoughContact) {
            mRoughContact = true;
            if (mHitPoints > 0) mHitPoints = std::max(mHitPoints - MaxHitPoints() / 4, 1);
        }
    }
    if (mControls->gearLever[0] && mTouchdownSpeed - before > kTouchdownRise) {
        if (mAircraftSounds[kSoundBrakes])
            mAircraftSounds[kSoundBrakes]->Play(&mLastSeenPosition, 0);
        for (int w = 0; w < kGearLegs; ++w) {
            cOccEffectData* effect = mAircraftEffects[kEffectWheel1Touch + w];
            if (s.wheelContact[w] && effect) effect->StartEffect();
        }
    }
}

void cAircraftOccupant::Vision() {
    if (mArcade || mRelaxed) {
        mVision = 1.0f;
        return;
    }
    if (!mFlightModel || !mState) return;
    const float frameS = mFrameSeconds;
    const int32_t decay = ToWholeUnits(frameS * 3000.0);
    if (mGLoadAccumulator > 0) {
        mGLoadAccumulator = std::max(mGLoadAccumulator - decay, 0);
    } else if (mGLoadAccumulator < 0) {
        mGLoadAccumulator = std::min(mGLoadAccumulator + decay, 0);
    }
    const float g = mState->loadNormal;
    if (g >= -30.0f && g <= 30.0f) mGLoadAccumulator += ToWholeUnits((g - 1.0) * frameS * 900.0);
    if (mGLoadAccumulator > kBlackout) {
        mVision = 0.0f;
    } else if (mGLoadAccumulator < kRecovery && mVision < 1.0f) {
        mVision = std::min(mVision + frameS, 1.0f);
    }
    if (mVision < 0.5f) {
        cSound* gs = FindIn<cSound>(mSounds, "GS");
        if (gs && !gs->IsPlaying()) gs->Play(&mLastSeenPosition, 0);
    }
}

void cAircraftOccupant::DeadDecay() {
    if (mHitPoints > 0 || !mFlightModel || !mState) return;
    const float kept =
        float(std::pow(kDeadDecay, std::max(double(mFrameSeconds), 0.0) * kDeadDecayFramesPerS));
    for (int i = 0; i < 3; ++i) {
        mState->bodyAirVelocity[i] *= kept;
        mState->velocity[i] *= kept;
    }
}
