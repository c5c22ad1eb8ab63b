#include "Plugins/FrontEnd/Kit/HoldRepeat.h"

int32_t cHoldRepeat::Steps(cPushButton* button, uint32_t nowMs) {
    const bool clicked = button->ClickCount() != 0;
    button->ResetClickCount();
    if (button->State() != 0) {
        // A press the pass saw held has had its steps; the click at its release adds none.
        const bool click = clicked && !mHeld;
        mHeld = false;
        return click ? 1 : 0;
    }
    if (!mHeld) {
        mHeld = true;
        mNextMs = nowMs + kDelayMs;
        return 1;
    }
    int32_t steps = 0;
    // Differences, so the 32-bit clock may wrap while the button is held.
    while (steps < kMaxStepsAPass && int32_t(nowMs - mNextMs) >= 0) {
        ++steps;
        mNextMs += kRepeatMs;
    }
    if (int32_t(nowMs - mNextMs) >= 0) mNextMs = nowMs + kRepeatMs;
    return steps;
}
