/*
 * Ticks come straight from clock_ms; a sleep of 0 only yields the processor to other ready
 * threads.
 */
#include "Platform/Clock.h"
#include "Platform/Kernel.h"

#include <chrono>

uint32_t kernel_tick_count() {
    return clock_ms();
}

void kernel_sleep_ms(uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void kernel_yield() {
    std::this_thread::yield();
}
