#pragma once
// The default data set's sounds, every one synthesised from our own numbers, and where each
// goes in the run tree: the folder its loader opens and the name it asks for.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Tools/DataKit/SoundSynth.h"

// The shared sound folder below the run tree: type files' sounds and the engine's defaults.
inline constexpr const char* kSoundFolder = "WAVS";

// Engine loops play at the rate the aircraft's engine sound takes as its base frequency (the
// running loop is sped up from there with the RPM), so one second of file is one second heard
// at idle.
inline constexpr uint32_t kEngineSoundRateHz = 11025;
inline constexpr uint32_t kEffectSoundRateHz = 22050;

// The engines of our aircraft: each has a starting sound, a running loop recorded at idle and
// a stopping sound.
struct sEngineSoundFiles {
    const char* start;
    const char* run;
    const char* stop;
};
inline constexpr sEngineSoundFiles kInlineEngineSounds = {"INLSTART.WAV", "INLRUN.WAV",
                                                          "INLSTOP.WAV"};
inline constexpr sEngineSoundFiles kRadialEngineSounds = {"RADSTART.WAV", "RADRUN.WAV",
                                                          "RADSTOP.WAV"};
// The bomber's two engines differ a little, so they beat against each other as real ones do.
inline constexpr sEngineSoundFiles kTwinEngineSounds = {"TWNSTART.WAV", "TWNRUN.WAV",
                                                        "TWNSTOP.WAV"};
inline constexpr sEngineSoundFiles kTwinEngine2Sounds = {"TWNSTRT2.WAV", "TWNRUN2.WAV",
                                                         "TWNSTOP2.WAV"};

// One sound file of the run tree.
struct sGameSound {
    std::string folder;  // below the run tree, '/' between folders
    std::string file;
    bool loop = false;  // played as a loop: it must wrap without a click
    std::function<sSynthTrack()> make;
};

std::vector<sGameSound> DefaultGameSounds();
// Writes every sound below the run tree; false when one could not be written.
bool SaveGameSounds(const std::filesystem::path& runTree);
