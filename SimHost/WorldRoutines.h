#pragma once
// The engine routines that the host's world operations reach: terrain heights, the sun, shape
// and animation files and the folders shape names carry. The host fills the record with the
// engine's own; tests put recorders in their place.
#include <cstdint>
#include <functional>

struct sAnim_node;
struct sFolder;
struct sShape_def;

struct sWorldRoutines {
    std::function<int32_t(int32_t x, int32_t z)> terrainHeightAt;
    std::function<void(int32_t size, int32_t distance, const char* name)> createSun;
    std::function<void(bool unlit)> setSunUnlit;  // the flag of the sun element that exists
    // Null when the file is not in the folder.
    std::function<sShape_def*(sFolder* folder, const char* name, int32_t flags)> loadShapeFile;
    std::function<sAnim_node*(sFolder* folder, const char* name, sShape_def* shape)>
        loadAnimationFile;
    // A folder below the working folder; null when it cannot be opened.
    std::function<sFolder*(const char* name)> openWorkingSubfolder;
    // Shapes, and the textures they name, are read from this folder from now on.
    std::function<void(sFolder* folder)> useShapeFolder;
    // A shape asked for that no folder holds: named once, by its path in the run tree.
    std::function<void(sFolder* folder, const char* name)> reportMissingShape;
};
