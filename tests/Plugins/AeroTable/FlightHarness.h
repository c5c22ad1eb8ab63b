#pragma once
// Test harness for the table model: the authored aircraft's files in memory, a host with flat
// ground, and a simple autopilot that holds wings level and an altitude or a climb speed the
// way a test pilot would, so the model's own performance can be read off.
#include <cmath>
#include <memory>

#include "Plugins/AeroTable/DescriptionSource.h"
#include "Plugins/AeroTable/TableModel.h"
#include "Plugins/AeroTable/TableFlightModel.h"
#include "Tools/DataKit/AeroTableWriter.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempDir.h"

// Every float field of the state (the whole-number fields may hold any value).
inline bool AllFinite(const sFlightState& s) {
    return WholeStateFinite(s);
}

inline cMemorySource AircraftFiles(const sAircraftFigures& craft) {
    cMemorySource files;
    for (const auto& [name, text] : AeroTableFiles(craft)) files.Put(name, text);
    return files;
}

class cFlatGroundHost : public cFakeHost {
  public:
    int32_t GetTerrainHeight(int32_t, int32_t, uint32_t) override { return mGroundWu; }
    int32_t GetTerrainInfo(int32_t, int32_t, int32_t, sVector* normal) override {
        if (normal) *normal = sVector{0, 4096, 0};
        return 1;
    }
    int32_t mGroundWu = 0;
};

// One aircraft of the table model flying on a flat-ground host.
class cTestFlight {
  public:
    explicit cTestFlight(const sAircraftFigures& craft) : mFiles(AircraftFiles(craft)) {
        cTableFlightModelFactory factory(&mHost);
        cIFlightModel* model = nullptr;
        factory.Create(&model, craft.name.c_str());
        mModel.reset(static_cast<cTableFlightModel*>(model));
        mModel->UseFiles(&mFiles);
    }
    ~cTestFlight() {
        if (mModel) mModel->Free(&c, &s, &a);
        mModel.release()->Release();
    }
    bool Start(float altitudeFt, float headingRad = 0.0f) {
        const bool ok = mModel->Init(0.0f, 0.0f, altitudeFt, headingRad, &c, &s, &a, 1);
        if (ok) {
            c->engineSwitch[0] = 4;
            c->fuelTank[0] = 0;
        }
        return ok;
    }
    void Step(float frameS) { mModel->Step(frameS, c, s, a); }

    static float Signed(float angle) { return angle > 3.14159265f ? angle - 6.2831853f : angle; }
    // Control power grows with dynamic pressure: gains are scaled back to a reference of
    // 300 lb/ft².
    float Scale() const {
        return std::clamp(300.0f / std::max(s->dynamicPressure, 20.0f), 0.5f, 8.0f);
    }
    // Wings level and the ball centred; aileron and rudder through their fine trims.
    void Level(float frameS) {
        const float roll = Signed(s->rollRad);
        mAileronI = std::clamp(mAileronI + Scale() * 20.0f * roll * frameS, -60.0f, 60.0f);
        const float aileron = std::clamp(
            mAileronI + Scale() * (100.0f * roll + 30.0f * s->rollRate), -100.0f, 100.0f);
        c->aileron = 0;
        c->aileronTrim = int32_t(aileron * 10.0f);
        c->rudderTrim =
            int32_t(std::clamp(s->beta * kDegPerRad * 20.0f * Scale(), -400.0f, 400.0f));
    }
    // Pitch attitude toward a vertical speed (ft/s); elevator through its 1/8-percent trim.
    void HoldVerticalSpeed(float targetFps, float frameS) {
        const float error = targetFps - s->verticalSpeedFps;
        mPitchBias = std::clamp(mPitchBias + 0.002f * error * frameS, -0.3f, 0.5f);
        const float pitchCommand = std::clamp(mPitchBias + 0.006f * error, -0.4f, 0.6f);
        const float pitchError = Signed(s->pitchRad) - pitchCommand;
        mElevatorI =
            std::clamp(mElevatorI + Scale() * 20.0f * pitchError * frameS, -100.0f, 100.0f);
        const float elevator = std::clamp(
            mElevatorI + Scale() * (60.0f * pitchError + 40.0f * s->pitchRate), -100.0f, 100.0f);
        c->elevator = 0;
        c->elevatorTrim = int32_t(elevator * 8.0f);
    }
    void HoldAltitude(float altitudeFt, float frameS) {
        HoldVerticalSpeed(std::clamp((altitudeFt - s->position[2]) * 0.2f, -25.0f, 25.0f), frameS);
    }
    // Vertical speed traded for airspeed (knots): climb harder when too fast.
    void HoldSpeed(float knots, float frameS) {
        HoldVerticalSpeed(std::clamp((s->tasKnots - knots) * 3.0f + mClimbBias, -80.0f, 150.0f),
                          frameS);
        mClimbBias = std::clamp(mClimbBias + (s->tasKnots - knots) * 0.5f * frameS, -80.0f, 150.0f);
    }

    cFlatGroundHost mHost;
    cMemorySource mFiles;
    std::unique_ptr<cTableFlightModel> mModel;
    sFlightControls* c = nullptr;
    sFlightState* s = nullptr;
    sAirframeData* a = nullptr;
    float mElevatorI = 0.0f, mAileronI = 0.0f, mPitchBias = 0.0f, mClimbBias = 0.0f;
};
