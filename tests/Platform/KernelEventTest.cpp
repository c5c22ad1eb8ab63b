/*
 * Checks kernel events alone, in lists passed to kernel_wait_any, and across threads. A wait of 0
 * ms serves as a probe, but on an auto-reset event a probe that succeeds also takes the signal, so
 * the order of the checks matters. The threaded tests sleep briefly to let the waiters block, then
 * set the event and count who was released.
 */
#include "Platform/Kernel.h"

#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

namespace {

// The cast drops part milliseconds, so a wait that ended at 49.9 ms would read 49 and fail a check
// for 50.
uint32_t ElapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - since)
                                     .count());
}

TEST(KernelEvent, AutoResetIsTakenByOneWaitManualStaysSet) {
    cKernelEvent autoEvent(false), manualEvent(true);
    EXPECT_FALSE(autoEvent.Wait(0));
    EXPECT_FALSE(manualEvent.Wait(0));

    autoEvent.Set();
    manualEvent.Set();
    EXPECT_TRUE(autoEvent.Wait(0));
    EXPECT_FALSE(autoEvent.Wait(0)) << "an auto-reset event fires once per Set";
    EXPECT_TRUE(manualEvent.Wait(0));
    EXPECT_TRUE(manualEvent.Wait(0)) << "testing a manual-reset event does not clear it";

    manualEvent.Reset();
    EXPECT_FALSE(manualEvent.Wait(0));

    // The second argument starts the event set, which is worth one Set: the first wait takes it
    // and the next finds nothing.
    cKernelEvent initiallySet(false, true);
    EXPECT_TRUE(initiallySet.Wait(0));
    EXPECT_FALSE(initiallySet.Wait(0));
}

TEST(KernelEvent, WaitAnyReturnsTheIndexThatFiredAndTakesOnlyThatOne) {
    cKernelEvent a(false), b(false), c(false);
    b.Set();
    EXPECT_EQ(kernel_wait_any({&a, &b, &c}, 0), 1);

    a.Set();
    c.Set();
    EXPECT_EQ(kernel_wait_any({&a, &b, &c}, 0), 0) << "the lowest index wins";
    EXPECT_EQ(kernel_wait_any({&a, &b, &c}, 0), 2) << "the other set event was left set";
    EXPECT_EQ(kernel_wait_any({&a, &b, &c}, 0), kKernelWaitTimeout);

    cKernelEvent manual(true);
    manual.Set();
    // A null entry keeps its place in the list, so the manual event answers as index 1.
    EXPECT_EQ(kernel_wait_any({nullptr, &manual}, 0), 1) << "null entries never fire";
}

TEST(KernelEvent, WaitAnyWakesWhenAnotherThreadSets) {
    cKernelEvent quit(true), work(false);
    // Indexes start at 0, so -2 can only mean that the wait has not returned.
    std::atomic<int> fired{-2};
    cKernelThread waiter;
    ASSERT_TRUE(waiter.Start("waiter", [&] {
        fired = kernel_wait_any({&quit, &work}, kKernelInfinite);
    }));
    // Long enough for the waiter to block in most runs; if it starts late, the event stays set and
    // it still gets index 1.
    kernel_sleep_ms(20);
    EXPECT_EQ(fired.load(), -2) << "nothing set yet";
    work.Set();
    ASSERT_TRUE(waiter.WaitMs(5000));
    EXPECT_EQ(fired.load(), 1);
    EXPECT_FALSE(work.Wait(0)) << "the waiter took the auto-reset event";
}

TEST(KernelEvent, TimeOutReturnsNoSoonerThanAsked) {
    cKernelEvent a(false), b(true);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kernel_wait_any({&a, &b}, 50), kKernelWaitTimeout);
    EXPECT_GE(ElapsedMs(start), 50u);

    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(a.Wait(30));
    EXPECT_GE(ElapsedMs(start), 30u);

    EXPECT_EQ(kernel_wait_any({}, kKernelInfinite), kKernelWaitTimeout)
        << "a wait on nothing would never end";
}

TEST(KernelEvent, OneSetOfAnAutoResetEventReleasesExactlyOneOfTwoWaiters) {
    cKernelEvent event(false);
    std::atomic<int> released{0};
    auto body = [&] {
        if (event.Wait(kKernelInfinite)) ++released;
    };
    cKernelThread first, second;
    ASSERT_TRUE(first.Start("first", body));
    ASSERT_TRUE(second.Start("second", body));
    kernel_sleep_ms(20);
    event.Set();
    // Whichever waiter took it has ended; the other must still be waiting.
    for (int i = 0; i < 5000 && released.load() == 0; ++i) kernel_sleep_ms(1);
    // Gives a second waiter, wrongly released, time to show itself, and the first time to finish
    // its thread.
    kernel_sleep_ms(50);
    EXPECT_EQ(released.load(), 1);
    // True only when exactly one of the two is still running.
    EXPECT_TRUE(first.IsRunning() != second.IsRunning());
    // The other waiter has no time limit, so without this second Set its Join would never return.
    event.Set();
    first.Join();
    second.Join();
    EXPECT_EQ(released.load(), 2);
}

TEST(KernelEvent, ManualResetSetReleasesEveryWaiter) {
    cKernelEvent event(true);
    std::atomic<int> released{0};
    cKernelThread threads[3];
    for (auto& t : threads) {
        ASSERT_TRUE(t.Start("waiter", [&] {
            if (event.Wait(kKernelInfinite)) ++released;
        }));
    }
    kernel_sleep_ms(20);
    event.Set();
    // Nothing resets the event, so a thread that reaches its wait after the Set passes too.
    for (auto& t : threads) t.Join();
    EXPECT_EQ(released.load(), 3);
}

}  // namespace
