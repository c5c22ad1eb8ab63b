#pragma once
// Writes ".FKF" shape animations, and builds the default animated shape: a radar mast whose
// dish turns once about the mast in 40 frames, with its single-level ".FSD".
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Tools/DataKit/ShapeWriter.h"

// Values as the file holds them: positions in half world units, scales in 65536ths, rotations
// in whole degrees (each rotation key turns on from the one before it).
struct sAnimKitKey {
    int32_t frame = 0;
    int32_t kind = 0;  // 0 position, 1 scale, 2 rotation
    int32_t x = 0, y = 0, z = 0;
};

struct sAnimKitNode {
    std::string path;  // its dots give the depth: "a" a root, ".b" its child, "..c" a grandchild
    std::string name;
    int32_t points = 0;  // of the shape's first level, following the node before
    int32_t polygons = 0;
    std::vector<sAnimKitKey> keys;
};

struct sAnimKit {
    int32_t length = 0;               // frames
    std::vector<sAnimKitNode> nodes;  // depth first, each after its parent
};

std::string AnimFkfBytes(const sAnimKit& animation);

inline constexpr const char* kAnimKitShapeFile = "RADAR.FSD";
inline constexpr const char* kAnimKitFile = "RADAR.FKF";
inline constexpr int32_t kAnimKitLength = 40;

// The radar's shape and animation.
std::pair<sShapeKit, sAnimKit> DefaultAnimatedShape();
