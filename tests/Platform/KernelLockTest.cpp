/*
 * Checks who may take and release the kernel locks, how timed takes fail, and how the tick count
 * and sleeps behave. A recursive lock lets its holder in again, so whether it is free can only be
 * asked from another thread, which is what OnOtherThread is for. Real waits are held only to a
 * lower bound, as a busy machine may stretch them; the tick count test sets the clock by hand.
 */
#include "Platform/Clock.h"
#include "Platform/Kernel.h"

#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

namespace {

// Runs body on another thread and returns its result.
bool OnOtherThread(const std::function<bool()>& body) {
    bool result = false;
    cKernelThread thread;
    EXPECT_TRUE(thread.Start("other", [&] { result = body(); }));
    // The join must come before the read: it ends the other thread's write to result, which
    // therefore needs no atomic.
    thread.Join();
    return result;
}

TEST(KernelLock, RecursiveLockIsFreeOnlyWhenEveryTakeIsUndone) {
    cKernelRecursiveLock lock;
    lock.lock();
    ASSERT_TRUE(lock.TryLockMs(0)) << "the holder takes it again";
    EXPECT_TRUE(lock.IsHeldByCurrentThread());
    EXPECT_FALSE(OnOtherThread([&] { return lock.TryLockMs(0); }));

    lock.unlock();
    EXPECT_FALSE(OnOtherThread([&] { return lock.TryLockMs(10); }))
        << "taken twice, released once: still held";
    EXPECT_FALSE(OnOtherThread([&] {
        lock.unlock();  // not the holder: changes nothing
        return false;
    }));
    EXPECT_TRUE(lock.IsHeldByCurrentThread());

    lock.unlock();
    EXPECT_FALSE(lock.IsHeldByCurrentThread());
    EXPECT_TRUE(OnOtherThread([&] {
        bool got = lock.TryLockMs(0);
        // The thread that took the lock must give it back, as an unlock from any other changes
        // nothing.
        if (got) lock.unlock();
        return got;
    }));
}

TEST(KernelLock, RecursiveLockWaiterGetsItWhenReleased) {
    cKernelRecursiveLock lock;
    std::atomic<bool> got{false};
    lock.lock();
    cKernelThread waiter;
    ASSERT_TRUE(waiter.Start("waiter", [&] {
        std::lock_guard hold(lock);
        got = true;
    }));
    kernel_sleep_ms(20);
    // The waiter is blocked in its lock_guard, or has not reached it; either way it cannot have
    // set got.
    EXPECT_FALSE(got.load());
    lock.unlock();
    waiter.Join();
    EXPECT_TRUE(got.load());
}

TEST(KernelLock, MutexTimedTakeFailsWhileHeld) {
    cKernelMutex mutex;
    {
        std::lock_guard hold(mutex);
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(OnOtherThread([&] { return mutex.TryLockMs(30); }));
        // The time includes starting and joining the thread, so only the lower bound says
        // anything.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    }
    EXPECT_TRUE(OnOtherThread([&] {
        // The guard above has gone out of scope, so even a take without a limit returns.
        bool got = mutex.TryLockMs(kKernelInfinite);
        if (got) mutex.unlock();
        return got;
    }));
}

TEST(KernelTime, TickCountIsTheClockAndWrapsCleanly) {
    clock_set_manual_ms(0xFFFFFFF0u);
    uint32_t before = kernel_tick_count();
    EXPECT_EQ(before, 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 passes 32 bits and leaves 0x10; the unsigned 0x10 - 0xFFFFFFF0 then gives
    // 0x20 again.
    clock_advance_ms(0x20);
    uint32_t after = kernel_tick_count();
    EXPECT_EQ(after, 0x10u);
    EXPECT_EQ(uint32_t(after - before), 0x20u) << "differences stay right across the wrap";
    // The manual clock is shared by the process and would otherwise stay in force for later tests.
    clock_use_real();
}

TEST(KernelTime, SleepLastsAtLeastAsLongAsAsked) {
    auto start = std::chrono::steady_clock::now();
    kernel_sleep_ms(25);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    kernel_sleep_ms(0);  // a yield: returns at once
    kernel_yield();
}

}  // namespace
