// The frame timer's steps and the frame functions' rules, on a clock the test moves.
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Source/Base/stop.h"
#include "Source/Core/timer.h"

namespace {

class FrameTimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock_set_manual_ms(500000);
        timer_setup();
        frame_functions_reset_for_tests();
    }
    void TearDown() override {
        frame_functions_reset_for_tests();
        clock_use_real();
    }
    // One frame after `ms` on the clock; returns the hundredths it added.
    uint32_t Frame(uint32_t ms) {
        clock_advance_ms(ms);
        uint32_t before = timer_engine_time();
        timer_update();
        return timer_engine_time() - before;
    }
};

TEST_F(FrameTimerTest, StepsAreClampedAndTheirRemainderCarried) {
    struct sCase {
        const char* why;
        uint32_t ms;
        uint32_t step_ms;
        uint32_t added;
    } frames[] = {
        {"the first frame counts 10 ms", 0, 10, 1},
        {"a 15 ms frame adds one hundredth and keeps 5 ms", 15, 15, 1},
        {"the next 15 ms frame uses the kept 5 ms", 15, 15, 2},
        {"a one-minute pause counts as one second", 60000, 1000, 100},
        {"two frames in the same millisecond still step 10 ms", 0, 10, 1},
        {"a 999 ms frame", 999, 999, 99},
        {"and the 9 ms it left over", 11, 11, 2},
    };
    EXPECT_EQ(timer_engine_time(), 1u);
    for (const sCase& f : frames) {
        SCOPED_TRACE(f.why);
        EXPECT_EQ(Frame(f.ms), f.added);
        EXPECT_EQ(timer_step_ms(), f.step_ms);
        EXPECT_EQ(timer_state()->frames_per_second, 1000 / f.step_ms);
    }
    EXPECT_EQ(timer_frame_count(), 7u);
}

TEST_F(FrameTimerTest, EngineTimeFollowsTheClockAtSixtyFramesASecond) {
    Frame(0);
    uint32_t start = timer_engine_time();
    for (int i = 0; i < 60; ++i) Frame(i % 3 == 2 ? 16 : 17);  // 1000 ms in 60 frames
    EXPECT_EQ(timer_engine_time() - start, 100u);
}

TEST_F(FrameTimerTest, StepAcrossTheClockWrapIsItsRealLength) {
    clock_set_manual_ms(0xFFFFFFF0u);
    Frame(0);
    EXPECT_EQ(Frame(0x30), 4u);  // 48 ms across the wrap
    EXPECT_EQ(timer_step_ms(), 48u);
}

TEST_F(FrameTimerTest, SuspensionIsNotAStep) {
    Frame(0);
    timer_suspend(1);
    timer_suspend(1);            // nested: a menu opened while inactive
    EXPECT_EQ(Frame(5000), 0u);  // nothing counts while suspended
    timer_suspend(0);
    EXPECT_EQ(Frame(5000), 0u);  // still one level down
    timer_suspend(0);
    EXPECT_EQ(Frame(20), 2u);  // ten seconds away, then a normal 20 ms frame
    EXPECT_EQ(timer_step_ms(), 20u);
    timer_suspend(0);  // resuming more often than suspended changes nothing
    EXPECT_EQ(timer_state()->suspend_count, 0);
}

std::vector<std::pair<int, uint32_t>> calls;
void record(void* user, uint32_t elapsed) {
    calls.push_back({*static_cast<int*>(user), elapsed});
}

TEST_F(FrameTimerTest, FrameFunctionsRunWhenDueByTheirOwnClock) {
    calls.clear();
    ASSERT_EQ(frame_functions_setup(), 1);
    int every_five_hundredths = 1, third_frame_once = 2;
    Frame(0);  // engine time 2, frame 1
    ASSERT_NE(frame_function_add(record, &every_five_hundredths, 5, 0), nullptr);
    ASSERT_NE(frame_function_add(record, &third_frame_once, 3, FRAME_FN_FRAMES | FRAME_FN_ONE_SHOT),
              nullptr);
    for (int i = 0; i < 12; ++i) {
        Frame(10);  // one hundredth and one frame each
        frame_functions_update();
    }
    // The one-shot at frame 4 (3 hundredths after it was added), the time entry at engine
    // time 7 and 12 (5 hundredths since its last call each).
    std::vector<std::pair<int, uint32_t>> expected = {{2, 3}, {1, 5}, {1, 5}};
    EXPECT_EQ(calls, expected);
}

TEST_F(FrameTimerTest, OneShotIsGoneAfterItsCall) {
    calls.clear();
    frame_functions_setup();
    int id = 3;
    Frame(0);
    frame_function_add(record, &id, 1, FRAME_FN_FRAMES | FRAME_FN_ONE_SHOT);
    for (int i = 0; i < 5; ++i) {
        Frame(10);
        frame_functions_update();
    }
    EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
