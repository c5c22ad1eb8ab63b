#include "Platform/Random.h"

#include <atomic>

namespace {

std::atomic<uint32_t> gNext{1};

uint32_t Step(uint32_t next) {
    return next * 1103515245u + 12345u;
}

}  // namespace

int random_rand() {
    // A compare-exchange loop so two threads never draw from the same state.
    uint32_t now = gNext.load(std::memory_order_relaxed);
    uint32_t next = Step(now);
    while (!gNext.compare_exchange_weak(now, next, std::memory_order_relaxed)) next = Step(now);
    return static_cast<int>((next / 65536u) % 32768u);
}

void random_srand(uint32_t seed) {
    gNext.store(seed, std::memory_order_relaxed);
}
