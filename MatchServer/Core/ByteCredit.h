#pragma once
// Bytes a player may still have the server send on its account: earned back at a rate up to a
// cap, and full at the first look. What was sent past it is owed and paid back first, so the
// long-run rate holds however the sends fall. Server time in milliseconds: it wraps, so only
// differences are used.
#include <algorithm>
#include <cstdint>

struct sByteRate {
    uint32_t bytesPerSecond;
    uint32_t burstBytes;  // the most that can be saved up, and what a new player starts with
};

class cByteCredit {
  public:
    // The bytes there are now (below 0 while a debt is paid back).
    int64_t Left(uint32_t nowMs, const sByteRate& rate) {
        if (!mStarted) {
            mStarted = true;
            mBytes = rate.burstBytes;
            mAtMs = nowMs;
            return mBytes;
        }
        // In thousandths of a byte, so the part of a byte earned counts at the next look.
        const uint64_t milli = uint64_t(uint32_t(nowMs - mAtMs)) * rate.bytesPerSecond + mMilli;
        mAtMs = nowMs;
        mBytes += int64_t(milli / 1000);
        mMilli = uint32_t(milli % 1000);
        if (mBytes >= int64_t(rate.burstBytes)) {
            mBytes = rate.burstBytes;
            mMilli = 0;
        }
        return mBytes;
    }
    // Takes bytes when there are that many: false, nothing taken, otherwise.
    bool Take(uint32_t nowMs, uint32_t bytes, const sByteRate& rate) {
        if (int64_t(bytes) > Left(nowMs, rate)) return false;
        mBytes -= bytes;
        return true;
    }
    // Takes what was sent already, into a debt when there was not that much.
    void Spend(uint32_t nowMs, uint64_t bytes, const sByteRate& rate) {
        Left(nowMs, rate);
        mBytes -= int64_t(std::min<uint64_t>(bytes, INT32_MAX));
    }

    // The time until now earns nothing: while it stands still, the credit keeps what it has.
    void Stand(uint32_t nowMs) {
        if (!mStarted) return;
        mAtMs = nowMs;
        mMilli = 0;
    }
    // Empty from now on, earning back from nothing.
    void Drain(uint32_t nowMs, const sByteRate& rate) {
        Left(nowMs, rate);
        mBytes = 0;
        mMilli = 0;
    }
    // Milliseconds until it is full again (0: it is, or was never looked at).
    uint32_t RefillMs(uint32_t nowMs, const sByteRate& rate) {
        if (!mStarted) return 0;
        const int64_t missing = int64_t(rate.burstBytes) - Left(nowMs, rate);
        if (missing <= 0) return 0;
        if (rate.bytesPerSecond == 0) return INT32_MAX;
        return uint32_t(std::min<int64_t>(
            (missing * 1000 + rate.bytesPerSecond - 1) / rate.bytesPerSecond, INT32_MAX));
    }

  private:
    bool mStarted = false;
    int64_t mBytes = 0;
    uint32_t mMilli = 0;  // thousandths of a byte earned beyond mBytes
    uint32_t mAtMs = 0;
};
