// An aircraft placed in the air: engine running at climbing power, gear up, and the trims it
// flies on hands-off with. They are found on a second model of the type, started at the
// same place and flown hands-off for a few seconds at a time: the aircraft's own model is left
// as the placement made it.
#include <cmath>
#include <cstring>
#include <vector>

#include "Include/cIFlightModel.h"
#include "Plugins/UnitPlane/AircraftOccupant.h"
#include "Include/Units.h"

namespace {

constexpr float kTrialStepS = 0.02f;
constexpr float kTrialS = 15.0f;
constexpr int kTrimRounds = 3;
constexpr int kSecantSteps = 3;
constexpr int32_t kTrimLimit = 100;
constexpr float kRadToDeg = 57.29578f;

float SignedDeg(float rad) {
    float deg = std::fmod(rad * kRadToDeg, 360.0f);
    if (deg > 180.0f) deg -= 360.0f;
    if (deg < -180.0f) deg += 360.0f;
    return deg;
}

int32_t Clamp(float value, int32_t lowest, int32_t highest) {
    const float whole = std::round(value);
    return int32_t(whole < float(lowest) ? lowest : whole > float(highest) ? highest : whole);
}

// One model's three buffers as they stood after its start, to start every trial from.
struct sTrialModel {
    cIFlightModel* model = nullptr;
    sFlightControls* controls = nullptr;
    sFlightState* state = nullptr;
    sAirframeData* airframe = nullptr;
    std::vector<unsigned char> startControls, startState, startAirframe;

    void Keep() {
        auto copy = [](std::vector<unsigned char>* to, const void* from, size_t bytes) {
            to->assign(static_cast<const unsigned char*>(from),
                       static_cast<const unsigned char*>(from) + bytes);
        };
        copy(&startControls, controls, sizeof *controls);
        copy(&startState, state, sizeof *state);
        copy(&startAirframe, airframe, sizeof *airframe);
    }
    // Hands-off from the start with these trims: how far it rolled and how much height (ft)
    // and speed (knots) it gained by the end.
    struct sEnd {
        float rollDeg, climbFt, gainKnots;
    };
    sEnd Fly(int32_t elevatorTrim, int32_t aileronTrim) {
        std::memcpy(controls, startControls.data(), sizeof *controls);
        std::memcpy(state, startState.data(), sizeof *state);
        std::memcpy(airframe, startAirframe.data(), sizeof *airframe);
        controls->elevatorTrim = elevatorTrim;
        controls->aileronTrim = aileronTrim;
        const float startFt = state->position[2], startKnots = state->tasKnots;
        const int steps = int(kTrialS / kTrialStepS);
        for (int i = 0; i < steps; ++i) model->Step(kTrialStepS, controls, state, airframe);
        return {SignedDeg(state->rollRad), state->position[2] - startFt,
                state->tasKnots - startKnots};
    }
};

// The setting within its bounds that brings a measure to 0, by secant steps from two guesses.
template <typename tMeasure>
int32_t SolveTrim(int32_t first, int32_t second, int32_t lowest, int32_t highest,
                  tMeasure measure) {
    float a = float(Clamp(float(first), lowest, highest));
    float b = float(Clamp(float(second), lowest, highest));
    if (b == a) b = float(Clamp(float(first) - float(second - first), lowest, highest));
    float fa = measure(int32_t(a)), fb = measure(int32_t(b));
    for (int i = 0; i < kSecantSteps && std::fabs(fb - fa) > 1e-4f; ++i) {
        const float next = float(Clamp(b - fb * (b - a) / (fb - fa), lowest, highest));
        if (next == b) break;
        a = b;
        fa = fb;
        b = next;
        fb = measure(int32_t(b));
    }
    return int32_t(std::fabs(fb) <= std::fabs(fa) ? b : a);
}

}  // namespace

void cAircraftOccupant::TrimForAirStart() {
    // The vector model flies straight without trims: nothing to find.
    if (!mFlightModel || mFlightModel->IsType("VECTOR")) return;
    sTrialModel trial;
    trial.model = FindFlightModel(mType->flightModelType.c_str());
    if (!trial.model) return;
    // A factory that hands out one shared model has no second one to try things on.
    if (trial.model == mFlightModel) {
        trial.model->Release();
        return;
    }
    trial.model->Init(float(mPosition.z * kFeetPerWu), float(-mPosition.x * kFeetPerWu),
                      float(mPosition.y * kFeetPerWu), float(-mRotation.heading * kRadPerRu),
                      &trial.controls, &trial.state, &trial.airframe, 1);
    if (trial.controls && trial.state && trial.airframe) {
        *trial.controls = *mControls;
        std::memcpy(trial.state->wind, mState->wind, sizeof trial.state->wind);
        trial.Keep();
        int32_t elevator = 0, aileron = 0;
        for (int round = 0; round < kTrimRounds; ++round) {
            aileron = SolveTrim(aileron, aileron + 20, -kTrimLimit, kTrimLimit,
                                [&](int32_t trim) { return trial.Fly(elevator, trim).rollDeg; });
            elevator = SolveTrim(elevator, elevator - 20, -kTrimLimit, kTrimLimit,
                                 [&](int32_t trim) { return trial.Fly(trim, aileron).climbFt; });
        }
        mControls->elevatorTrim = elevator;
        mControls->aileronTrim = aileron;
    }
    if (trial.controls || trial.state || trial.airframe)
        trial.model->Free(&trial.controls, &trial.state, &trial.airframe);
    trial.model->Release();
}
