// The mixer's WAV reader. Traps when an accepted sound breaks what the mixer relies on: one or
// two channels, at least one frame, and exactly frames x channels samples.
#include <cstddef>
#include <cstdint>

#include "Platform/Audio/AudioState.h"
#include "Platform/Audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sWave_data wave;
    if (wave_parse(data, size, &wave) != QMIX_OK) return 0;
    if (wave.channels != 1 && wave.channels != 2) __builtin_trap();
    if (wave.frames == 0 || wave.rate == 0) __builtin_trap();
    if (wave.samples.size() != size_t(wave.frames) * wave.channels) __builtin_trap();
    return 0;
}
