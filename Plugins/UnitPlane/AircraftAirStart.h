#pragma once
// The search for the trims an aircraft placed in the air flies on hands-off with, on a second
// model of its type, a few model steps at a time. It belongs to the aircraft whose model it
// trims and runs on that aircraft's thread (the main thread).
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/sFlightRecords.h"

class cIFlightModel;

// Model steps of the search flown in one frame: a few milliseconds on a slow machine; the
// whole search takes about ninety frames.
inline constexpr int32_t kAirStartTrimStepsPerFrame = 250;

class cAirStartTrim {
  public:
    cAirStartTrim() = default;
    cAirStartTrim(const cAirStartTrim&) = delete;
    cAirStartTrim& operator=(const cAirStartTrim&) = delete;
    ~cAirStartTrim();  // frees and releases the model

    // Takes the model's reference and starts it where the aircraft starts, with its controls
    // and wind. False when the model gave no buffers (nothing to search on).
    bool Start(cIFlightModel* model, const sVector& position, int32_t headingRu,
               const sFlightControls& controls, const float* wind);
    // Flies at most `steps` model steps of the search; true once the trims are found.
    bool Advance(int32_t steps);
    int32_t Elevator() const { return mElevator; }
    int32_t Aileron() const { return mAileron; }

  private:
    enum eStage { kFirst, kSecond, kSecant };
    void Fly(float trim);
    void Measured();
    void BeginSolve();
    void Next();

    cIFlightModel* mModel = nullptr;
    sFlightControls* mControls = nullptr;
    sFlightState* mState = nullptr;
    sAirframeData* mAirframe = nullptr;
    // The buffers as they stood after the start: every trial starts from them.
    sFlightControls mStartControls{};
    sFlightState mStartState{};
    sAirframeData mStartAirframe{};
    int32_t mElevator = 0, mAileron = 0;
    int mRound = 0;
    bool mSolvingAileron = true;  // each round solves the aileron trim, then the elevator's
    eStage mStage = kFirst;
    int mSecantStep = 0;
    float mA = 0.0f, mB = 0.0f, mFa = 0.0f, mFb = 0.0f;  // the two last guesses and measures
    int32_t mStepsLeft = 0;                              // of the trial in flight
    bool mDone = false;
};
