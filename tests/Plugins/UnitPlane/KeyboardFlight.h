#pragma once
// The player's P-51 on the table flight model with the keys alone, through our input device as
// the front end reads it, on flat ground at a runway's tile: a frame at a time, or keys held for
// a while with the aircraft's numbers printed as it goes.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "Include/Units.h"
#include "Platform/OutsidePlugins/InputDevice/InputDevice.h"
#include "Platform/VirtualKeys.h"
#include "tests/Plugins/UnitPlane/MemoryTableFactory.h"

inline constexpr float kMphPerKnot = 1.1507794f;

inline float Deg(float rad) {
    return SignedAngle(rad) * float(kDegreesPerRadian);
}
// How far heading `to` lies from `from`, both in degrees: -180 to 180.
inline float DegreesOff(float to, float from) {
    return Deg((to - from) / float(kDegreesPerRadian));
}

class KeyboardFlight : public AircraftTest {
  protected:
    void SetUp() override {
        host.mLoader.mPlugins = {&table};
        host.terrain = [](int32_t, int32_t) { return 0; };
        map.tileKind = 3;
        record.flightModelType = "P51";
        record.flightModelDir = "P51";
        host.frameS = step;
        host.instancePlaying = false;
        planeFrontEnd.device = &device;
        aircraft = MakeAircraft({startAwayWu, startAltitudeWu, startAwayWu});
    }
    void TearDown() override {
        if (aircraft) aircraft->SetFlightModel(nullptr);
    }
    void Frame() {
        float* pointers[kInputChannelCount];
        for (int k = 0; k < kInputChannelCount; ++k) pointers[k] = &planeFrontEnd.inputs[k];
        device.Poll();
        device.ReadChannels(pointers);
        clock_advance_ms(uint32_t(step * 1000.0f + 0.5f));
        aircraft->Update();
        t += step;
    }
    const sFlightState& S() { return *aircraft->mState; }
    void Print(const char* what) {
        const sFlightState& s = S();
        std::printf(
            "%-10s t=%6.2f kt=%5.1f alt=%7.1f vs=%6.1f pitch=%6.1f roll=%6.1f hdg=%6.1f "
            "rpm=%4.0f q=%6.1f p=%6.1f r=%6.1f g=%5.2f a=%5.1f b=%5.1f el=%4d ai=%4d ru=%4d "
            "wh=%d%d%d\n",
            what, t, s.tasKnots, s.position[2], s.verticalSpeedFps, Deg(s.pitchRad), Deg(s.rollRad),
            Deg(s.headingRad), s.engineRpm[0], s.pitchRate * float(kDegreesPerRadian),
            s.rollRate * float(kDegreesPerRadian), s.yawRate * float(kDegreesPerRadian),
            s.loadNormal, s.alpha * float(kDegreesPerRadian), s.beta * float(kDegreesPerRadian),
            aircraft->mControls->elevator, aircraft->mControls->aileron,
            aircraft->mControls->rudder, s.wheelContact[0], s.wheelContact[1], s.wheelContact[2]);
    }
    void Hold(std::set<int32_t> keys, float seconds, const char* what, float every = 0.5f) {
        host.keysDown = keys;
        const int frames = std::max(1, int(seconds / step + 0.5f));
        const int stride = std::max(1, int(every / step + 0.5f));
        for (int i = 0; i < frames; ++i) {
            Frame();
            if ((i + 1) % stride == 0) Print(what);
        }
        host.keysDown.clear();
    }

    cMemoryTableFactory table{&host};
    cInputDevice device{&host};
    tAircraft aircraft;
    float t = 0.0f;
    float step = 0.02f;  // the frame, seconds
    int32_t startAltitudeWu = 0;
    int32_t startAwayWu = 2048;  // world x and z
};

// Far from x = 0, which the aircraft takes for a model that lost it (a swerve of a few metres
// on the ground would cross it); with its speed in mph and its heading in degrees.
class KeyboardFlightAway : public KeyboardFlight {
  protected:
    void SetUp() override {
        startAwayWu = 2048000;
        KeyboardFlight::SetUp();
    }
    float Mph() { return S().tasKnots * kMphPerKnot; }
    float Heading() { return Deg(S().headingRad); }
    // What the view shows: the horizon's tilt (positive: the left wing down), the nose above it.
    float Bank() { return Deg(S().rollRad); }
    float Nose() { return Deg(S().pitchRad); }
    bool Touching() { return S().wheelContact[0] || S().wheelContact[1] || S().wheelContact[2]; }
    // The game's time passing, the keys held as they stand.
    void Pass(float seconds) {
        for (int i = 0; i < int(seconds / step + 0.5f); ++i) Frame();
    }
    // A key pressed and let go: the game hands the press to the aircraft, and the input device
    // sees it down for a frame.
    void Press(int32_t key) {
        aircraft->HandleKey(key);
        host.keysDown = {key};
        Frame();
        host.keysDown.clear();
        Frame();
    }
    void Notch(int pad, int times) {
        for (int i = 0; i < times; ++i) {
            host.keysDown = {VK_CONTROL};
            aircraft->HandleKey(VK_NUMPAD0 + pad);
            host.keysDown.clear();
        }
    }
};
