#pragma once
// The three buffers a flight-model instance owns and lends to its aircraft. The instance frees
// only what it allocated: pointers a caller hands back are cleared, never freed, so a stale or
// foreign pointer cannot free memory the model does not own.
#include <new>

#include "Include/sFlightRecords.h"

class cFlightModelBuffers {
  public:
    cFlightModelBuffers() = default;
    cFlightModelBuffers(const cFlightModelBuffers&) = delete;
    cFlightModelBuffers& operator=(const cFlightModelBuffers&) = delete;
    ~cFlightModelBuffers() { Release(); }

    // Fresh zeroed buffers; earlier ones are freed first. False when memory runs out (then
    // none are held).
    bool Allocate() {
        Release();
        mControls = new (std::nothrow) sFlightControls{};
        mState = new (std::nothrow) sFlightState{};
        mAirframe = new (std::nothrow) sAirframeData{};
        if (mControls && mState && mAirframe) return true;
        Release();
        return false;
    }
    void Release() {
        delete mControls;
        delete mState;
        delete mAirframe;
        mControls = nullptr;
        mState = nullptr;
        mAirframe = nullptr;
    }
    // Copies the held pointers out; null out-pointers are skipped.
    void HandOut(sFlightControls** controls, sFlightState** state, sAirframeData** airframe) const {
        if (controls) *controls = mControls;
        if (state) *state = mState;
        if (airframe) *airframe = mAirframe;
    }
    // Frees the held buffers and clears the caller's pointers.
    void FreeFor(sFlightControls** controls, sFlightState** state, sAirframeData** airframe) {
        Release();
        HandOut(controls, state, airframe);
    }
    // True when the records a caller passes are the ones this instance lent.
    bool Owns(const sFlightControls* controls, const sFlightState* state,
              const sAirframeData* airframe) const {
        return mControls && controls == mControls && state == mState && airframe == mAirframe;
    }

    sFlightControls* Controls() const { return mControls; }
    sFlightState* State() const { return mState; }
    sAirframeData* Airframe() const { return mAirframe; }

  private:
    sFlightControls* mControls = nullptr;
    sFlightState* mState = nullptr;
    sAirframeData* mAirframe = nullptr;
};
