#pragma once
// An allowance of turns for all addresses together: `burst` at once, then one each `everyMs`,
// on the session's wrapping millisecond clock.
#include <algorithm>
#include <cstdint>

class cDpTurns {
  public:
    constexpr cDpTurns(uint32_t burst, uint32_t everyMs)
        : mBurst(burst), mEveryMs(everyMs), mLeft(burst) {}

    void Reset(uint32_t nowMs) {
        mLeft = mBurst;
        mAtMs = nowMs;
    }
    // Adds the turns earned up to now (never past the burst); whether one is left to take.
    bool Refill(uint32_t nowMs) {
        const uint32_t earned = uint32_t(nowMs - mAtMs) / mEveryMs;
        mLeft = uint32_t(std::min<uint64_t>(uint64_t(mLeft) + earned, mBurst));
        mAtMs += earned * mEveryMs;
        if (mLeft >= mBurst) mAtMs = nowMs;
        return mLeft != 0;
    }
    // Takes a turn that Refill found.
    void Take() { --mLeft; }

  private:
    uint32_t mBurst, mEveryMs;
    uint32_t mLeft;
    uint32_t mAtMs = 0;
};
