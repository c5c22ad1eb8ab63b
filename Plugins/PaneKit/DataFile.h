#pragma once
// A file a module loads by name: the folder it is opened from ("" for the module's own), and the
// size an image is read at (0 x 0 for files that are not images, or images that serve at any
// size). Modules keep theirs in tables, so that the data set can be checked against them.
#include <cstdint>

struct sDataFile {
    const char* folder;
    const char* name;
    int32_t width;
    int32_t height;
};

// The images an empty name reads: plain surfaces and colour-keyed ones (sprites too). Each
// module's folder holds both; any size serves, since what a file does not cover is cleared.
inline constexpr sDataFile kPlainDefaultImage = {"", "black.pcx", 0, 0};
inline constexpr sDataFile kKeyedDefaultImage = {"", "transparent.tga", 0, 0};
