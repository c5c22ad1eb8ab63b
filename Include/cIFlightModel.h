#pragma once
// One flight-model instance. It allocates and owns three buffers (controls the aircraft
// writes, state the model writes, airframe description) and hands them to the aircraft, which
// passes them back on every call and never frees them. Model axes: x north (world z), y minus
// world x, z up; feet, seconds, radians.
#include <cstdint>

#include "Include/cIPlugin.h"

struct sAirframeData;
struct sFlightControls;
struct sFlightState;

class cIFlightModel : public cIPlugin {
public:
    virtual void Init(float xFt, float yFt, float zFt, float headingRad,
                      sFlightControls** controls, sFlightState** state, sAirframeData** airframe,
                      int32_t flag) = 0;
    virtual int32_t Step(float frameS, sFlightControls* controls, sFlightState* state,
                         sAirframeData* airframe) = 0;
    // Both free the buffers and clear the caller's pointers; Free first runs the release mode.
    virtual int32_t Free(sFlightControls** controls, sFlightState** state,
                         sAirframeData** airframe) = 0;
    virtual void FreeBuffers(sFlightControls** controls, sFlightState** state,
                             sAirframeData** airframe) = 0;
    virtual bool IsType(const char* typeName) = 0;
    virtual void GetBuffers(sFlightControls** controls, sFlightState** state,
                            sAirframeData** airframe) = 0;
};
