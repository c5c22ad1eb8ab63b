// An aircraft placed in the air: engine running at climbing power, gear up, and the trims it
// flies on hands-off with. They are found on a second model of the type, started at the
// same place and flown hands-off for a few seconds at a time: the aircraft's own model is left
// as the placement made it. The search flies a bounded number of model steps each frame, so an
// air start costs no frame more than a few milliseconds; it ends about a second and a half
// after the start.
#include "Plugins/UnitPlane/AircraftAirStart.h"

#include <cmath>
#include <cstring>

#include "Include/Units.h"
#include "Include/cIFlightModel.h"
#include "Plugins/UnitPlane/AircraftOccupant.h"

namespace {

constexpr float kTrialStepS = 0.02f;
constexpr float kTrialS = 15.0f;
constexpr int32_t kTrialSteps = int32_t(kTrialS / kTrialStepS);
constexpr int kTrimRounds = 3;
constexpr int kSecantSteps = 3;
constexpr int32_t kTrimLimit = 100;
constexpr int32_t kSecondGuess = 20;  // the solver's second guess, this far from the first
constexpr float kFlat = 1e-4f;        // a measure this flat between guesses gives no slope

float SignedDeg(float rad) {
    float deg = std::fmod(rad * float(kDegreesPerRadian), 360.0f);
    if (deg > 180.0f) deg -= 360.0f;
    if (deg < -180.0f) deg += 360.0f;
    return deg;
}

float Clamp(float value) {
    const float whole = std::round(value);
    return whole < float(-kTrimLimit)  ? float(-kTrimLimit)
           : whole > float(kTrimLimit) ? float(kTrimLimit)
                                       : whole;
}

}  // namespace

cAirStartTrim::~cAirStartTrim() {
    if (mControls || mState || mAirframe) mModel->Free(&mControls, &mState, &mAirframe);
    if (mModel) mModel->Release();
}

bool cAirStartTrim::Start(cIFlightModel* model, const sVector& position, int32_t headingRu,
                          const sFlightControls& controls, const float* wind) {
    mModel = model;
    mModel->Init(float(position.z * kFeetPerWu), float(-position.x * kFeetPerWu),
                 float(position.y * kFeetPerWu), float(-headingRu * kRadPerRu), &mControls, &mState,
                 &mAirframe, 1);
    if (!mControls || !mState || !mAirframe) return false;
    *mControls = controls;
    std::memcpy(mState->wind, wind, sizeof mState->wind);
    mStartControls = *mControls;
    mStartState = *mState;
    mStartAirframe = *mAirframe;
    BeginSolve();
    return true;
}

bool cAirStartTrim::Advance(int32_t steps) {
    while (!mDone && steps > 0) {
        if (mStepsLeft > 0) {
            const int32_t now = mStepsLeft < steps ? mStepsLeft : steps;
            for (int32_t i = 0; i < now; ++i)
                mModel->Step(kTrialStepS, mControls, mState, mAirframe);
            mStepsLeft -= now;
            steps -= now;
            if (mStepsLeft == 0) Measured();
        } else {
            Next();
        }
    }
    return mDone;
}

// A trial from the start with these trims, hands-off.
void cAirStartTrim::Fly(float trim) {
    *mControls = mStartControls;
    *mState = mStartState;
    *mAirframe = mStartAirframe;
    mControls->elevatorTrim = mSolvingAileron ? mElevator : int32_t(trim);
    mControls->aileronTrim = mSolvingAileron ? int32_t(trim) : mAileron;
    mStepsLeft = kTrialSteps;
}

// What the trial measured: how far it rolled (aileron), or how much height it gained (elevator).
void cAirStartTrim::Measured() {
    const float value = mSolvingAileron ? SignedDeg(mState->rollRad)
                                        : mState->position[2] - mStartState.position[2];
    if (mStage == kFirst) {
        mFa = value;
        mStage = kSecond;
    } else {
        mFb = value;
        if (mStage == kSecond) {
            mStage = kSecant;
        } else {
            ++mSecantStep;
        }
    }
}

// The setting that brings the measure to 0, by secant steps from two guesses; each guess is
// one trial.
void cAirStartTrim::BeginSolve() {
    const int32_t first = mSolvingAileron ? mAileron : mElevator;
    const int32_t second = mSolvingAileron ? first + kSecondGuess : first - kSecondGuess;
    mA = Clamp(float(first));
    mB = Clamp(float(second));
    if (mB == mA) mB = Clamp(float(first) - float(second - first));
    mStage = kFirst;
    mSecantStep = 0;
}

void cAirStartTrim::Next() {
    if (mStage == kFirst) return Fly(mA);
    if (mStage == kSecond) return Fly(mB);
    if (mSecantStep < kSecantSteps && std::fabs(mFb - mFa) > kFlat) {
        const float next = Clamp(mB - mFb * (mB - mA) / (mFb - mFa));
        if (next != mB) {
            mA = mB;
            mFa = mFb;
            mB = next;
            return Fly(mB);
        }
    }
    const int32_t found = int32_t(std::fabs(mFb) <= std::fabs(mFa) ? mB : mA);
    if (mSolvingAileron) {
        mAileron = found;
    } else {
        mElevator = found;
        if (++mRound == kTrimRounds) {
            mDone = true;
            return;
        }
    }
    mSolvingAileron = !mSolvingAileron;
    BeginSolve();
}

void cAircraftOccupant::TrimForAirStart() {
    DropTrimSearch();
    // The vector model flies straight without trims: nothing to find.
    if (!mFlightModel || mFlightModel->IsType("VECTOR")) return;
    cIFlightModel* model = FindFlightModel(mType->flightModelType.c_str());
    if (!model) return;
    // A factory that hands out one shared model has no second one to try things on.
    if (model == mFlightModel) {
        model->Release();
        return;
    }
    mTrimSearch = new cAirStartTrim();
    if (!mTrimSearch->Start(model, mPosition, mRotation.heading, *mControls, mState->wind))
        DropTrimSearch();
}

// Each trim goes in as soon as a round has found it, so the aircraft flies on the first
// round's trims while the later ones refine them.
void cAircraftOccupant::StepTrimSearch() {
    if (!mTrimSearch || !Ready()) return;
    const int32_t elevator = mTrimSearch->Elevator(), aileron = mTrimSearch->Aileron();
    const bool done = mTrimSearch->Advance(kAirStartTrimStepsPerFrame);
    if (mTrimSearch->Elevator() != elevator) mControls->elevatorTrim = mTrimSearch->Elevator();
    if (mTrimSearch->Aileron() != aileron) mControls->aileronTrim = mTrimSearch->Aileron();
    if (done) DropTrimSearch();
}

void cAircraftOccupant::DropTrimSearch() {
    delete mTrimSearch;
    mTrimSearch = nullptr;
}
