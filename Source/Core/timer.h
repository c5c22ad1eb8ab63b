#pragma once
// The frame timer and the frame functions. Main thread only.
//
// Engine time counts hundredths of a second from 1. Each frame's step is the time since the
// last frame, clamped to 10..1000 ms; frames are paced at least 10 ms apart, and the part of a
// step below a hundredth is carried into the next frame, so engine time follows the clock
// (a pause longer than a second counts as one second). Time comes from the Clock layer.
#include <cstdint>

struct sFrame_timer {
    int32_t suspend_count;
    bool ticked;            // false until the first frame; last_tick is meaningless before
    uint32_t last_tick;     // clock_ms() of the last frame
    uint32_t suspend_tick;  // clock_ms() when the suspension began
    uint32_t step_ms;       // 10..1000
    uint32_t remainder_ms;  // part of the steps not yet counted in engine time (0..9)
    uint32_t frames_per_second;
    uint32_t engine_time;  // hundredths of a second
    uint32_t last_step;    // hundredths added by the last frame
    uint32_t frame_count;
};

void timer_setup();
void timer_update();           // the first step of every frame
void timer_suspend(int flag);  // 1 suspend, 0 resume; suspensions nest
const sFrame_timer* timer_state();

uint32_t timer_engine_time();  // hundredths of a second
uint32_t timer_step_ms();      // the last frame's clamped step
uint32_t timer_frame_count();

// ---- Frame functions -----------------------------------------------------------------------
// A callback that runs when its clock reaches the due value: the clock is the frame counter
// (FRAME_FN_FRAMES) or engine time. It gets its user value and the engine time since its
// last call.
using frame_fn = void (*)(void* user_value, uint32_t elapsed_hundredths);

enum : uint32_t {
    FRAME_FN_FRAMES = 1,    // period and due value count frames
    FRAME_FN_ONE_SHOT = 2,  // removed after its first call
};

struct sFrame_function {
    frame_fn callback;
    void* user_value;
    uint32_t last_call;  // engine time
    uint32_t due;
    uint32_t period;
    uint32_t flags;
};

int frame_functions_setup();    // 1; a second call only warns
void frame_functions_update();  // runs the due entries in list order
// Appends an entry first due one period from now. Null before set-up or when memory runs out.
sFrame_function* frame_function_add(frame_fn callback, void* user_value, uint32_t period,
                                    uint32_t flags);

// Tests only: frees every entry and the list, so set-up can run again.
void frame_functions_reset_for_tests();
