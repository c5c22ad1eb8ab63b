#pragma once
// What the sound flight and its test share: the phases of the flight's sounds, each beginning
// this many milliseconds after the host's sound started, and the file SDL's disk audio driver
// writes in the run's working folder.
#include <cstdint>

inline constexpr const char* kSoundQuiet = "quiet";
inline constexpr const char* kSoundGuns = "guns";
inline constexpr const char* kSoundGap = "gap";
inline constexpr const char* kSoundHits = "hits";
inline constexpr const char* kSoundExplosion = "explosion";
inline constexpr const char* kSoundEngine = "engine";
inline constexpr const char* kSoundEnd = "end";

struct sSoundPhase {
    const char* name;
    int32_t startMs;
};
inline constexpr sSoundPhase kSoundPhases[] = {
    {kSoundQuiet, 0},        {kSoundGuns, 1500},   {kSoundGap, 2700}, {kSoundHits, 3900},
    {kSoundExplosion, 5500}, {kSoundEngine, 8900}, {kSoundEnd, 13600}};
inline constexpr int kSoundPhaseCount = int(sizeof kSoundPhases / sizeof kSoundPhases[0]);

inline constexpr const char* kSoundDiskFile = "AUDIO.RAW";
