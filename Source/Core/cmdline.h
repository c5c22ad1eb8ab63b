#pragma once
// The command line: split at white space; words beginning with '-' or '/' are engine options,
// every other word goes to the application's word hook. Runs once, on the main thread, before
// the engine starts. A bad option ends the program through `stop`.
#include <cstdint>

constexpr int32_t kGroundModeAutomatic = 255;
constexpr int32_t kGroundModeHighest = 4;     // the ground modes are 0 to 4
constexpr int32_t kMaxTextureReduction = 16;  // more halvings than any texture has sides
constexpr int kCardWorkaroundChars = 32;

// Option values for modules that start later (shapes and surfaces, ground textures, the
// Direct3D driver).
struct sEngine_options {
    int32_t texture_reduction;   // -T: 0..kMaxTextureReduction
    int32_t ground_mode;         // -GM: the digit's value, or kGroundModeAutomatic
    int32_t ground_texture;      // -GT: 1 takes every ground texture level one file lower
    int32_t material_ramp_size;  // -FT: 2..32, default 8
    char card_workaround[kCardWorkaroundChars];  // -FD: the name as typed; empty: none
};
extern sEngine_options engine_options;

// 1, or 0 when a word's handler returned 0 (the rest is not read).
int parse_command_line(const char* text);
// One word: an engine option, or the word hook's result.
int parse_option(const char* word);

// Tests only: the option values back to their defaults (the requested display mode goes back
// with engine_reset_for_tests).
void cmdline_reset_for_tests();
