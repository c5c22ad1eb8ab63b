#pragma once
// The C runtime's rand/srand as the game's formulas assume them: one generator per process,
// values 0..32767, seed 1 until random_srand is called. Safe to call from any thread.
#include <cstdint>

constexpr int kRandomMax = 32767;

int random_rand();
void random_srand(uint32_t seed);
