#pragma once
// One flight-model instance. It allocates and owns three buffers (controls the aircraft
// writes, state the model writes, airframe description) and hands them to the aircraft, which
// passes them back on every call and never frees them. Model axes: x north (world z), y minus
// world x, z up; feet, seconds, radians.
#include <cstdint>

#include "Include/cIPlugin.h"
#include "Include/sFlightRecords.h"

class cIFlightModel : public cIPlugin {
  public:
    // Allocates the three buffers (freeing any from an earlier Init), loads and places the
    // aircraft. False when the model cannot fly: its buffers may still be handed out, zeroed,
    // and Step then holds the aircraft where it is. The last argument is not read.
    virtual bool Init(float xFt, float yFt, float zFt, float headingRad, sFlightControls** controls,
                      sFlightState** state, sAirframeData** airframe, int32_t flag) = 0;
    // The table model answers 1 when its smoothed sub-step exceeds 0.1 s; nothing relies on it.
    virtual int32_t Step(float frameS, sFlightControls* controls, sFlightState* state,
                         sAirframeData* airframe) = 0;
    // Both free the buffers and clear the caller's pointers; Free first runs the release mode
    // and answers 0.
    virtual int32_t Free(sFlightControls** controls, sFlightState** state,
                         sAirframeData** airframe) = 0;
    virtual void FreeBuffers(sFlightControls** controls, sFlightState** state,
                             sAirframeData** airframe) = 0;
    virtual bool IsType(const char* typeName) = 0;
    virtual void GetBuffers(sFlightControls** controls, sFlightState** state,
                            sAirframeData** airframe) = 0;
};
