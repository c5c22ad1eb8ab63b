#pragma once
// The vector flight model: no data files, the stick turns the attitude directly and the
// throttle sets a speed along the nose.
#include "Include/FlightModelBuffers.h"
#include "Include/cIFlightModel.h"
#include "Include/cIFlightModelFactory.h"

inline constexpr GUID CLSID_VectorFlightModelFactory = {
    0xE6AA41C9, 0xD861, 0x11D1, {0xA7, 0x7A, 0x00, 0xA0, 0xC9, 0x73, 0xF4, 0x3A}};

// The type name is compared exactly: "VECTOR" only.
bool VectorIsType(const char* typeName);

// One frame of the model on the three records. The host answers the keyboard (Shift halves the
// stick, Control doubles the throttle) and the terrain floor; null skips both.
void VectorStep(float frameS, const sFlightControls& controls, sFlightState* state,
                sAirframeData* airframe, cISimHost* host);

class cVectorFlightModelFactory : public cIFlightModelFactory {
  public:
    explicit cVectorFlightModelFactory(cISimHost* host);
    ~cVectorFlightModelFactory() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool IsType(const char* typeName) override;
    bool Create(cIFlightModel** out, const char* dataPath) override;
};

class cVectorFlightModel : public cIFlightModel {
  public:
    cVectorFlightModel(cISimHost* host, float version);
    ~cVectorFlightModel() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Init(float xFt, float yFt, float zFt, float headingRad, sFlightControls** controls,
              sFlightState** state, sAirframeData** airframe, int32_t flag) override;
    // Records other than the ones this instance lent are not stepped.
    int32_t Step(float frameS, sFlightControls* controls, sFlightState* state,
                 sAirframeData* airframe) override;
    int32_t Free(sFlightControls** controls, sFlightState** state,
                 sAirframeData** airframe) override;
    void FreeBuffers(sFlightControls** controls, sFlightState** state,
                     sAirframeData** airframe) override;
    bool IsType(const char* typeName) override;
    void GetBuffers(sFlightControls** controls, sFlightState** state,
                    sAirframeData** airframe) override;

  private:
    cFlightModelBuffers mBuffers;
};
