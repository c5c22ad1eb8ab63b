// The frame timer: one clock read per frame (two when the frame came too soon).
#include "Platform/Clock.h"
#include "Platform/Kernel.h"
#include "Source/Core/timer.h"

namespace {

constexpr uint32_t kMinStepMs = 10;
constexpr uint32_t kMaxStepMs = 1000;
constexpr uint32_t kMsPerHundredth = 10;

sFrame_timer timer = {0, false, 0, 0, kMinStepMs, 0, 100, 1, 1, 0};

}  // namespace

void timer_setup() {
    timer = sFrame_timer{};
    timer.step_ms = kMinStepMs;
    timer.frames_per_second = 1000 / kMinStepMs;
    timer.engine_time = 1;
    timer.last_step = 1;
}

void timer_update() {
    if (timer.suspend_count > 0) return;

    uint32_t now = clock_ms();
    uint32_t step = kMinStepMs;
    if (timer.ticked) {
        step = now - timer.last_tick;
        // A frame that comes too soon waits for the rest of the 10 ms: the step is then what
        // really passed, and engine time does not run ahead of the clock.
        if (step < kMinStepMs) {
            kernel_sleep_ms(kMinStepMs - step);
            now = clock_ms();
            step = now - timer.last_tick;
        }
        if (step < kMinStepMs) step = kMinStepMs;  // a clock that did not move (tests)
        if (step > kMaxStepMs) step = kMaxStepMs;  // a long pause counts as one second
    }
    timer.ticked = true;
    timer.last_tick = now;
    timer.frame_count++;
    timer.step_ms = step;

    uint32_t counted = step + timer.remainder_ms;
    timer.last_step = counted / kMsPerHundredth;
    timer.remainder_ms = counted % kMsPerHundredth;
    timer.engine_time += timer.last_step;
    timer.frames_per_second = 1000 / step;
}

void timer_suspend(int flag) {
    if (flag) {
        if (timer.suspend_count++ == 0) timer.suspend_tick = clock_ms();
        return;
    }
    if (timer.suspend_count == 0) return;
    if (--timer.suspend_count == 0 && timer.ticked) {
        // The time spent suspended is not a step.
        timer.last_tick += clock_ms() - timer.suspend_tick;
    }
}

const sFrame_timer* timer_state() {
    return &timer;
}
uint32_t timer_engine_time() {
    return timer.engine_time;
}
uint32_t timer_step_ms() {
    return timer.step_ms;
}
uint32_t timer_frame_count() {
    return timer.frame_count;
}
