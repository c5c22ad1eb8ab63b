#pragma once
// The one millisecond clock of the process, in place of clock(), GetTickCount and timeGetTime.
// Monotonic; counts from process start and wraps after 2^32 ms, so compare differences:
// uint32_t(now - then).
#include <cstdint>

uint32_t clock_ms();

// Tests only. A manual clock holds its value until advanced; the real clock resumes at
// clock_use_real. Waits in the kernel layer always use real time.
void clock_set_manual_ms(uint32_t nowMs);
void clock_advance_ms(uint32_t stepMs);  // no effect while the real clock runs
void clock_use_real();
