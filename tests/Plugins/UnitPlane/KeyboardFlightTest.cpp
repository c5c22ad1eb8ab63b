// Probe: the P-51 on the table model flown with the keys through our input device.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include <gtest/gtest.h>

#include "Platform/OutsidePlugins/InputDevice/InputDevice.h"
#include "Platform/VirtualKeys.h"
#include "tests/Plugins/AeroTable/FlightHarness.h"
#include "tests/Plugins/UnitPlane/UnitPlaneFakes.h"

namespace {

class cMemoryTableFactory : public cIFlightModelFactory {
  public:
    explicit cMemoryTableFactory(cISimHost* host)
        : mFiles(AircraftFiles(AircraftP51())), mMaker(host) {}
    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_FlightModelFactory, IID_Plugin});
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override { return mRefCount > 0 ? --mRefCount : 0; }
    bool IsType(const char* name) override { return mMaker.IsType(name); }
    bool Create(cIFlightModel** out, const char* dataPath) override {
        if (!mMaker.Create(out, dataPath)) return false;
        static_cast<cTableFlightModel*>(*out)->UseFiles(&mFiles);
        return true;
    }
    cMemorySource mFiles;
    cTableFlightModelFactory mMaker;
};

float Deg(float rad) {
    rad = std::fmod(rad, 6.2831853f);
    if (rad > 3.14159265f) rad -= 6.2831853f;
    if (rad < -3.14159265f) rad += 6.2831853f;
    return rad * 57.29578f;
}

class KeyboardFlight : public AircraftTest {
  protected:
    void SetUp() override {
        host.mLoader.mPlugins = {&table};
        host.terrain = [](int32_t, int32_t) { return 0; };
        map.tileKind = 3;
        record.flightModelType = "P51";
        record.flightModelDir = "P51";
        host.frameS = 0.02f;
        host.instancePlaying = false;
        aircraft = MakeAircraft({2048, startAltitudeWu, 2048});
    }
    void TearDown() override { aircraft->SetFlightModel(nullptr); }
    void Frame() {
        float* pointers[kInputChannelCount];
        for (int k = 0; k < kInputChannelCount; ++k) pointers[k] = &planeFrontEnd.inputs[k];
        device.Poll();
        device.ReadChannels(pointers);
        clock_advance_ms(20);
        aircraft->Update();
        t += 0.02f;
    }
    const sFlightState& S() { return *aircraft->mState; }
    void Print(const char* what) {
        const sFlightState& s = S();
        std::printf("%-10s t=%6.2f kt=%5.1f alt=%7.1f vs=%6.1f pitch=%6.1f roll=%6.1f hdg=%6.1f "
                    "rpm=%4.0f q=%6.1f p=%6.1f r=%6.1f g=%5.2f a=%5.1f b=%5.1f el=%4d ai=%4d ru=%4d wh=%d%d%d\n",
                    what, t, s.tasKnots, s.position[2], s.verticalSpeedFps, Deg(s.pitchRad),
                    Deg(s.rollRad), Deg(s.headingRad), s.engineRpm[0], s.pitchRate * 57.3f, s.rollRate * 57.3f,
                    s.yawRate * 57.3f, s.loadNormal, s.alpha * 57.3f, s.beta * 57.3f,
                    aircraft->mControls->elevator, aircraft->mControls->aileron,
                    aircraft->mControls->rudder, s.wheelContact[0], s.wheelContact[1],
                    s.wheelContact[2]);
    }
    void Hold(std::set<int32_t> keys, float seconds, const char* what, float every = 0.5f) {
        host.keysDown = keys;
        const int frames = int(seconds / 0.02f + 0.5f);
        const int stride = std::max(1, int(every / 0.02f + 0.5f));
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
    int32_t startAltitudeWu = 0;
};

class KeyboardFlightAloft : public KeyboardFlight {
  protected:
    void SetUp() override {
        startAltitudeWu = 3000 * 312;
        KeyboardFlight::SetUp();
    }
};

TEST_F(KeyboardFlightAloft, HandsOffGlide) {
    Frame();
    Print("start");
    Hold({}, 20.0f, "glide", 1.0f);
}
TEST_F(KeyboardFlightAloft, HandsOffPower) {
    Frame();
    aircraft->HandleKey('E');
    Hold({'0'}, 0.1f, "full");
    Hold({}, 20.0f, "power", 1.0f);
}
TEST_F(KeyboardFlightAloft, DownTap) {
    Frame();
    aircraft->HandleKey('E');
    Hold({}, 3.0f, "settle", 1.0f);
    Hold({VK_DOWN}, 0.3f, "down", 0.1f);
    Hold({}, 6.0f, "after", 0.25f);
}
TEST_F(KeyboardFlightAloft, LeftTap) {
    Frame();
    aircraft->HandleKey('E');
    Hold({}, 3.0f, "settle", 1.0f);
    Hold({VK_LEFT}, 0.3f, "left", 0.1f);
    Hold({}, 6.0f, "after", 0.25f);
}

TEST_F(KeyboardFlight, Probe) {
    Frame();
    aircraft->HandleKey('E');
    Hold({}, 2.0f, "engine", 1.0f);
    Hold({'0'}, 0.1f, "full");
    Hold({}, 40.0f, "roll", 1.0f);
}

}  // namespace
