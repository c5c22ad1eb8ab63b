#pragma once
// A button that acts while it is held, stepped by the clock rather than by frames, so that it
// acts the same at any frame rate: one step at the press, then, once it has been held a moment,
// a step every repeat period. A press and release within one frame (a click the process pass
// never sees held) makes its one step as well.
#include <cstdint>

#include "Plugins/FrontEnd/Kit/PushButton.h"

class cHoldRepeat {
  public:
    static constexpr uint32_t kDelayMs = 400;  // held this long before it repeats
    static constexpr uint32_t kRepeatMs = 100;
    // A long frame owes no more than this; the rest is dropped, not carried.
    static constexpr int32_t kMaxStepsAPass = 10;

    // The steps due in this pass for the button (its click count is taken).
    int32_t Steps(cPushButton* button, uint32_t nowMs);
    bool IsHeld() const { return mHeld; }
    void Reset() { mHeld = false; }

  private:
    bool mHeld = false;
    uint32_t mNextMs = 0;
};
