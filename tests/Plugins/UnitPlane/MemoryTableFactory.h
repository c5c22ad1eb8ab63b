#pragma once
// The player's aircraft on the real table flight model, with the authored P-51 read from memory
// rather than from a run tree: what the whole-aircraft flight tests fly.
#include <cmath>

#include "tests/Plugins/AeroTable/FlightHarness.h"
#include "tests/Plugins/UnitPlane/UnitPlaneFakes.h"

// Makes table models that read the authored aircraft from memory.
class cMemoryTableFactory : public cIFlightModelFactory {
  public:
    explicit cMemoryTableFactory(cISimHost* host, const sAircraftFigures& craft = AircraftP51())
        : mFiles(AircraftFiles(craft)), mMaker(host) {}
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

// An angle in radians brought into -pi..pi.
inline float SignedAngle(float angle) {
    angle = std::fmod(angle, 6.2831853f);
    if (angle > 3.14159265f) angle -= 6.2831853f;
    if (angle < -3.14159265f) angle += 6.2831853f;
    return angle;
}
