// The aircraft pilot's fighting: finding enemy aircraft and ground targets, the searches that
// turn a find into commands, the intercept, the dogfight and the aim point others shoot at.
#include <cmath>

#include "Include/OccupantStates.h"
#include "Include/cIAircraftOccupant.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Plugins/UnitAI/AircraftAngles.h"
#include "Plugins/UnitAI/AircraftController.h"
#include "Plugins/UnitAI/CommandRows.h"
#include "Plugins/UnitAI/ControllerKit.h"
#include "Plugins/UnitAI/NearestOccupant.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

constexpr double kAirSearchRangeFt = 25000.0;
constexpr double kGroundSearchRangeFt = 15000.0;
constexpr double kSearchEveryS = 4.0;
constexpr double kMetresPerFoot = 0.3048;
constexpr double kMuzzleSpeedFps = 2854.0;
constexpr double kMphPerFps = 0.6818181818181818;
// The pull-out margin of a dive: 1000 feet at a vertical dive.
constexpr double kDiveMarginFtPerRad = 636.6197722844561;
// A fighter breaks off when the other aircraft would pass closer than this within the time:
// head-on at two fighters' speeds that is about 1800 feet, inside the guns' range, and enough
// for the turn to open the gap to more than the distance.
constexpr double kBreakOffTimeS = 2.0;
constexpr double kBreakOffMissFt = 200.0;
// Closer to the nose than this, the other gives no side to turn away from: break right.
constexpr double kBreakOffOnTheNoseFt = 1.0;
// Roll rate per radian of bank still to go: the full rate until near the wanted bank.
constexpr double kBreakOffRollGain = 4.0;

struct sDogfightSearch {
    uint32_t target;
    bool found;
};

}  // namespace

void acAIRCRAFT::FlagAddOns(int32_t flags) {
    if (flags & 2) SearchAndDestroyGround();
    if (flags & 1) SearchAndDestroyAir();
    if (flags & 4) AvoidObject();
}

acAIRCRAFT* acAIRCRAFT::GetAircraftController(uint32_t netId) const {
    cIOccupant* occupant = mWorld ? mWorld->FindOccupant(netId) : nullptr;
    auto* aircraft = AnswerOf<cIAircraftOccupant>(occupant, IID_AircraftOccupant);
    if (!aircraft) return nullptr;
    cAIController* controller = aircraft->GetAIController();
    return dynamic_cast<acAIRCRAFT*>(controller);
}

acAIRCRAFT* acAIRCRAFT::FindNearestEnemyAircraft(double rangeFt) const {
    // A neutral aircraft fights nobody.
    if (!mWorld || !mOccupant || IsOfType("NEUTRAL")) return nullptr;
    const auto enemy = [this](cIOccupant* other) {
        if (other == mOccupant || other->GetState(kOccOutOfPlay) ||
            other->GetNetID() == mExcludedTarget)
            return false;
        cOccupantData* data = other->GetOccupantData();
        if (!data || !data->IsType("AIRCRAFT") || data->IsType("NEUTRAL")) return false;
        return !data->IsType(mSide) || (mFreeForAll && other->GetState(kOccPlayer));
    };
    uint32_t id = 0;
    if (!NearestOccupant(mWorld, mOccupant, float(rangeFt * kMetresPerFoot), mPosition, rangeFt,
                         enemy, &id))
        return nullptr;
    return GetAircraftController(id);
}

bool acAIRCRAFT::StackHasDogfightOn(uint32_t netId) {
    sDogfightSearch search{netId, false};
    mCommands.Walk(
        [](sAICommand* entry, void* context) -> int32_t {
            auto* wanted = static_cast<sDogfightSearch*>(context);
            if (entry->code != kAcDogfight || entry->length < 4) return 0;
            if (uint32_t(ReadField(entry->args, sAcDogfightRow::kTarget)) != wanted->target)
                return 0;
            wanted->found = true;
            return -1;
        },
        &search);
    return search.found;
}

void acAIRCRAFT::SearchAndDestroyAir() {
    if (IsOfType("BOMBER")) return;
    if (mAirSearchTime + kSearchEveryS > mClock) return;
    mAirSearchTime = mClock;
    acAIRCRAFT* target = FindNearestEnemyAircraft(kAirSearchRangeFt);
    if (!target) return;
    const uint32_t id = target->GetNetID();
    // Two enemies in range would otherwise stack a fresh dogfight against one of them every
    // search, without end.
    if (StackHasDogfightOn(id)) return;
    tAIBlock<sAcDogfightRow> dogfight;
    dogfight.Set(sAcDogfightRow::kTarget, int32_t(id));
    PushCommand(kAcDogfight, dogfight.bytes, sizeof dogfight.bytes);
    if (!mEngaged) {
        tAIBlock<sAcInterceptRow> intercept;
        intercept.Set(sAcInterceptRow::kTarget, int32_t(id));
        PushCommand(kAcIntercept, intercept.bytes, sizeof intercept.bytes);
    }
}

void acAIRCRAFT::Intercept(uint8_t* args, bool popAllowed) {
    mNewCommand = 0;
    acAIRCRAFT* target = GetAircraftController(uint32_t(ReadField(args, sAcInterceptRow::kTarget)));
    if (!target) {
        Pop(popAllowed);
        return;
    }
    const double h = target->mHeading;
    const sDVector3 behind{-500 * std::cos(h), -500 * std::sin(h), 0};
    sDVector3 q = Add(target->mPosition, behind);
    q.z = target->mPosition.z + GroundHeight(mPosition);
    const double dist = Length(Subtract(mPosition, target->mPosition));
    if (dist < 1500 && popAllowed) {
        PopCommand();
        return;
    }
    FlyTo(q, (ClampSymmetric(dist / 30, 100) + target->mAirspeed) * kMphPerFps, 80, 0);
}

void acAIRCRAFT::Dogfight(uint8_t* args, bool popAllowed) {
    static constexpr const char* kLabel = "acAIRCRAFT::Dogfight()";
    mNewCommand = 0;
    if (mHost) mHost->ProfileBegin(kLabel);
    const uint32_t id = uint32_t(ReadField(args, sAcDogfightRow::kTarget));
    acAIRCRAFT* target = IsOfType("BOMBER") ? nullptr : GetAircraftController(id);
    if (!target) {
        Pop(popAllowed);
        if (mHost) mHost->ProfileEnd(kLabel);
        return;
    }
    const sDVector3 aim = target->ComputeAimPoint(mPosition, mAirspeed + kMuzzleSpeedFps);
    mAimPoint = aim;
    const sDVector3 relative = GetRelativeAttitude(Subtract(aim, mPosition));
    const double e = relative.x, z = relative.z;
    double b = relative.y;
    // Just below the nose and ahead: roll the short way round, not over the top.
    if (e > -kDeg10 && e < 0 && std::fabs(z) < kDeg30) {
        if (b < -kDeg90)
            b += kAIPi;
        else if (b > kDeg90)
            b -= kAIPi;
    }
    RollRateCommand(b);
    PitchRateCommand(e);
    const double dist = Length(Subtract(mPosition, target->mPosition));
    if (std::fabs(e) < kDeg10 && dist < 3000 && std::fabs(z) < kDeg20 && mOccupant)
        mOccupant->FireWeapon(0, -1);
    SpeedHold(target->mAirspeed + 100 * ClampSymmetric((dist - 1000) * 0.002, 1));
    BreakOff(*target);
    if (mPitch < 0) {
        const double margin = mPitch * -kDiveMarginFtPerRad;
        if (GroundHeight(mPosition) - margin < mPosition.z) {
            PushPullOut(500);
            if (mHost) mHost->ProfileEnd(kLabel);
            return;
        }
    }
    mExcludedTarget = id;
    mEngaged = 1;
    SearchAndDestroyAir();
    if (mHost) mHost->ProfileEnd(kLabel);
}

bool acAIRCRAFT::BreakOff(const acAIRCRAFT& other) {
    const sDVector3 apart = Subtract(other.mPosition, mPosition);
    const sDVector3 closing = Subtract(other.mEarthVelocity, mEarthVelocity);
    const double along = Dot(apart, closing), rate = Dot(closing, closing);
    const double toPass = rate > 0 ? -along / rate : -1;
    const bool onCollision =
        toPass > 0 && toPass <= kBreakOffTimeS &&
        (mBreakingOff || Length(Add(apart, Scale(closing, toPass))) < kBreakOffMissFt);
    mBreakingOff = onCollision;
    if (!onCollision) return false;
    // Where the other is around the nose, 0 straight above the canopy, positive to the right.
    const sDVector3 body = Multiply(mMatrix, apart);
    const double bank =
        std::hypot(body.y, body.z) < kBreakOffOnTheNoseFt ? -kDeg90 : std::atan2(body.y, -body.z);
    // The lift away from the other by the shorter roll: pull with it, or push when the other
    // is nearer the canopy than the belly.
    double roll = AIWrapOnce(bank + kAIPi);
    double pitchRate = mPerformance.maxPitchRate;
    if (std::fabs(roll) > kDeg90) {
        roll = bank;
        pitchRate = -pitchRate;
    }
    RollRateCommand(roll * kBreakOffRollGain);
    PitchRateCommand(pitchRate);
    return true;
}

sDVector3 acAIRCRAFT::ComputeAimPoint(sDVector3 shooterFt, double speedFps) {
    const sDVector3 p = mPosition;
    const sDVector3 v = mEarthVelocity;
    const sDVector3 h = Scale(TransposeMultiply(mMatrix, mBodyAcceleration), 0.5);
    const sDVector3 d = Subtract(shooterFt, p);
    if (!(speedFps > 0) || !std::isfinite(speedFps)) {
        mAimPoint = p;
        return p;
    }
    double t = Length(d) / speedFps;
    int iterations = 0;
    for (; iterations < 10; ++iterations) {
        const sDVector3 q = Add(Add(p, Scale(v, t)), Scale(h, t * t));
        const sDVector3 line = Subtract(q, shooterFt);
        const double length = Length(line);
        if (!(length > 1e-9)) break;  // the shooter is at the predicted point already
        const sDVector3 w = Subtract(Scale(line, speedFps / length), v);
        const double dw = Dot(d, w), ww = Dot(w, w), dh = Dot(d, h), wh = Dot(w, h), hh = Dot(h, h);
        const double f = Dot(d, d) + 2 * dw * t + (ww - 2 * dh) * t * t - 2 * wh * t * t * t +
                         hh * t * t * t * t;
        const double g = 2 * dw + 2 * (ww - 2 * dh) * t - 6 * wh * t * t + 4 * hh * t * t * t;
        if (g == 0) break;
        t -= f / g;
        if (std::fabs(f) <= 5) break;
    }
    if (iterations >= 9 || !std::isfinite(t)) {
        if (mHost) {
            mHost->ProfileBegin("ComputeAimPoint MaxIterations");
            mHost->ProfileEnd("ComputeAimPoint MaxIterations");
        }
        mAimPoint = p;
    } else {
        if (mHost) {
            mHost->ProfileBegin("ComputeAimPoint MinIterations");
            mHost->ProfileEnd("ComputeAimPoint MinIterations");
        }
        mAimPoint = Add(Add(p, Scale(v, t)), Scale(h, t * t));
    }
    return mAimPoint;
}

bool acAIRCRAFT::FindNearestEnemyGround(double rangeFt, uint32_t* netId) const {
    const auto enemy = [this](cIOccupant* other) {
        if (Answers(other, IID_AircraftOccupant)) return false;
        cOccupantData* data = other->GetOccupantData();
        return !(data && data->IsType(mSide));
    };
    return NearestOccupant(mWorld, mOccupant, float(rangeFt * kMetresPerFoot), mPosition, rangeFt,
                           enemy, netId);
}

void acAIRCRAFT::SearchAndDestroyGround() {
    if (mGroundSearchTime + kSearchEveryS > mClock) return;
    mGroundSearchTime = mClock;
    uint32_t id = 0;
    if (!FindNearestEnemyGround(kGroundSearchRangeFt, &id) || !mWorld->FindOccupant(id)) return;
    tAIBlock<sAcStrafeRow> strafe;  // flag word 0: no air search while strafing
    strafe.Set(sAcStrafeRow::kTarget, int32_t(id));
    PushCommand(kAcStrafe, strafe.bytes, sizeof strafe.bytes);
}

void acAIRCRAFT::AvoidObject() {
    acAIRCRAFT* near = FindNearestEnemyAircraft(1000);
    if (near && Length(Subtract(near->mPosition, mPosition)) < 50) {
        BankHold(0);
        PitchHold(0);
    }
}
