/*
 * Answers with the milliseconds elapsed since gStart, or with a stored manual value while gManual
 * is set, a choice made afresh at each read.
 */
#include "Platform/Clock.h"

#include <atomic>
#include <chrono>

namespace {

using tSteady = std::chrono::steady_clock;

// Taken at static initialisation, so the real clock starts near 0 like the C runtime's clock().
const tSteady::time_point gStart = tSteady::now();

std::atomic<bool> gManual{false};
std::atomic<uint32_t> gManualMs{0};

}  // namespace

uint32_t clock_ms() {
    if (gManual.load(std::memory_order_acquire)) return gManualMs.load(std::memory_order_relaxed);
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(tSteady::now() - gStart);
    return static_cast<uint32_t>(static_cast<uint64_t>(elapsed.count()));
}

void clock_set_manual_ms(uint32_t nowMs) {
    gManualMs.store(nowMs, std::memory_order_relaxed);
    // Raised after the value is stored; release here pairs with acquire in clock_ms, so a reader
    // that sees the flag also sees the value.
    gManual.store(true, std::memory_order_release);
}

void clock_advance_ms(uint32_t stepMs) {
    if (gManual.load(std::memory_order_acquire))
        gManualMs.fetch_add(stepMs, std::memory_order_relaxed);
}

void clock_use_real() {
    gManual.store(false, std::memory_order_release);
}
