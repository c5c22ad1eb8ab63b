/*
 * A reentrant lock made of an atomic owner id, a count and a condition variable. The mutex is held
 * only while ownership changes hands, so an owner's nested Lock and Unlock touch the atomics
 * alone.
 */
#include "MatchServer/Core/Guard.h"

#include <chrono>

#include "Platform/Kernel.h"

namespace {
// The calling thread's id, asked of the system once per thread: every message handled takes
// and gives back several guards.
uint32_t Me() {
    thread_local const uint32_t me = kernel_thread_id();
    return me;
}
}  // namespace

bool cGuard::Init(const char* name) {
    mOwner.store(0);
    mCount.store(0);
    mName = name ? name : "";
    return true;
}

uint32_t cGuard::Lock(uint32_t timeoutMs) {
    const uint32_t me = Me();
    if (mOwner.load(std::memory_order_acquire) == me) {
        mCount.fetch_add(1);
        return 0;
    }
    std::unique_lock<std::mutex> hold(mMutex);
    auto isFree = [this] { return mOwner.load(std::memory_order_relaxed) == 0; };
    if (timeoutMs == kGuardNoLimit)
        mFreed.wait(hold, isFree);
    else if (!mFreed.wait_for(hold, std::chrono::milliseconds(timeoutMs), isFree))
        return kGuardWaitTimeout;
    mOwner.store(me, std::memory_order_release);
    mCount.fetch_add(1);
    return 0;
}

void cGuard::Unlock() {
    if (mOwner.load(std::memory_order_acquire) != Me()) return;
    // fetch_sub gives the count before it: after two Locks the first Unlock sees 2 and returns,
    // the second sees 1 and frees.
    if (mCount.fetch_sub(1) != 1) return;
    {
        // Cleared under the mutex: otherwise a waiter could find the owner set, miss the notify
        // and then sleep on.
        std::lock_guard<std::mutex> hold(mMutex);
        mOwner.store(0, std::memory_order_release);
    }
    mFreed.notify_one();
}

bool cGuard::IsHeldByCurrentThread() const {
    return mOwner.load(std::memory_order_acquire) == Me();
}
