/*
 * Checks the millisecond clock in its two modes: the real one, which follows passing time, and the
 * manual one, which moves only when a test sets or advances it. The chosen mode outlives a test,
 * so the fixture goes back to the real clock after each one. Times are compared by 32-bit unsigned
 * subtraction, which stays right across a wrap.
 */
#include "Platform/Clock.h"
#include "Platform/Kernel.h"

#include <gtest/gtest.h>

namespace {

class ClockTest : public ::testing::Test {
  protected:
    void TearDown() override { clock_use_real(); }
};

TEST_F(ClockTest, RealClockIsMonotonicAndCountsMilliseconds) {
    uint32_t first = clock_ms();
    uint32_t previous = first;
    for (int i = 0; i < 1000; ++i) {
        uint32_t now = clock_ms();
        // Both sides count from first, so a wrap during the loop would not fail the check.
        ASSERT_GE(uint32_t(now - first), uint32_t(previous - first)) << "never goes back";
        previous = now;
    }
    uint32_t before = clock_ms();
    kernel_sleep_ms(30);
    // A whole-millisecond clock may lose up to one millisecond at each end of the sleep.
    EXPECT_GE(uint32_t(clock_ms() - before), 29u);
}

TEST_F(ClockTest, ManualClockHoldsAdvancesAndWraps) {
    clock_set_manual_ms(1000);
    kernel_sleep_ms(20);
    EXPECT_EQ(clock_ms(), 1000u) << "held while real time passes";
    clock_advance_ms(16);
    EXPECT_EQ(clock_ms(), 1016u);

    clock_set_manual_ms(0xFFFFFFFFu);
    uint32_t then = clock_ms();
    clock_advance_ms(2);
    EXPECT_EQ(clock_ms(), 1u);
    EXPECT_EQ(uint32_t(clock_ms() - then), 2u);
    // The difference 0xFFFFFFFF - 1 is 0xFFFFFFFE, which is -2 when read as signed.
    EXPECT_LT(int32_t(then - clock_ms()), 0) << "then is earlier, even across the wrap";
}

TEST_F(ClockTest, RealClockResumesAndIgnoresAdvance) {
    clock_set_manual_ms(0x80000000u);
    clock_use_real();
    uint32_t real = clock_ms();
    EXPECT_LT(real, 0x80000000u) << "counts from process start, far below the manual value";
    clock_advance_ms(100000);
    EXPECT_LT(uint32_t(clock_ms() - real), 100000u) << "advancing is for the manual clock only";
}

}  // namespace
