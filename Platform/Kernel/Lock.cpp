/*
 * Timed locking in two forms: one passes the wait to its mutex, the other guards an owner and a
 * count with a briefly held mutex, so the owner can enter again.
 */
#include "Platform/Kernel.h"

#include <chrono>

bool cKernelMutex::TryLockMs(uint32_t timeoutMs) {
    if (timeoutMs == kKernelInfinite) {
        mMutex.lock();
        return true;
    }
    return mMutex.try_lock_for(std::chrono::milliseconds(timeoutMs));
}

bool cKernelRecursiveLock::TryLockMs(uint32_t timeoutMs) {
    const auto self = std::this_thread::get_id();
    std::unique_lock hold(mMutex);
    // Checked before the wait, which ends only at count 0: the owner would otherwise wait for
    // itself.
    if (mCount > 0 && mOwner == self) {
        ++mCount;
        return true;
    }
    auto free = [&] { return mCount == 0; };
    if (timeoutMs == kKernelInfinite) {
        mFreed.wait(hold, free);
    } else if (!mFreed.wait_for(hold, std::chrono::milliseconds(timeoutMs), free)) {
        return false;
    }
    mOwner = self;
    mCount = 1;
    return true;
}

void cKernelRecursiveLock::unlock() {
    std::lock_guard hold(mMutex);
    if (mCount == 0 || mOwner != std::this_thread::get_id()) return;
    // After two acquisitions the count goes 2, 1, 0, and only the second unlock wakes a waiter.
    if (--mCount == 0) {
        mOwner = std::thread::id();
        mFreed.notify_one();
    }
}

bool cKernelRecursiveLock::IsHeldByCurrentThread() const {
    std::lock_guard hold(mMutex);
    return mCount > 0 && mOwner == std::this_thread::get_id();
}
