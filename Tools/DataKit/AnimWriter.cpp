// The ".FKF" writer and the default animated shape.
#include "Tools/DataKit/AnimWriter.h"

namespace {

constexpr int32_t kFileUnitsPerMetre = 2048;  // half world units
constexpr int32_t kScaleOne = 65536;
constexpr uint32_t kMastColour = 10 + 9;                   // grey ramp
constexpr uint32_t kDishColour = 30 + 4 * 36 + 4 * 6 + 3;  // a light tint of our colour cube

}  // namespace

std::string AnimFkfBytes(const sAnimKit& a) {
    std::string out = "FSTAnimation\n1\n" + std::to_string(a.nodes.size()) + " 0 " +
                      std::to_string(a.length) + "\n";
    for (const sAnimKitNode& node : a.nodes) {
        out += node.path + " \"" + node.name + "\" " + std::to_string(node.points) + " " +
               std::to_string(node.polygons) + " 0 0 0\n";
        for (const sAnimKitKey& k : node.keys) {
            out += std::to_string(k.frame) + " " + std::to_string(k.kind) + " " +
                   std::to_string(k.x) + " " + std::to_string(k.y) + " " + std::to_string(k.z) +
                   "\n";
        }
        out += "-2 End\n";
    }
    return out;
}

std::pair<sShapeKit, sAnimKit> DefaultAnimatedShape() {
    sShapeKit shape;
    sShapeKitLevel level;
    level.range = 4000;
    // The mast first, then the dish on top of it: each node's run follows the one before.
    ShapeKitAddBox(&level, {-0.4, 0.0, -0.4}, {0.4, 6.0, 0.4}, kMastColour);
    const int32_t mastPoints = int32_t(level.points.size());
    const int32_t mastPolygons = int32_t(level.polygons.size());
    ShapeKitAddBox(&level, {-3.0, 6.0, -0.3}, {3.0, 8.0, 0.3}, kDishColour);
    shape.levels = {level};

    sAnimKit anim;
    anim.length = kAnimKitLength;
    sAnimKitNode mast{"mast", "mast", mastPoints, mastPolygons, {}};
    mast.keys = {{0, 0, 0, 0, 0}, {0, 1, kScaleOne, kScaleOne, kScaleOne}, {0, 2, 0, 0, 0}};
    sAnimKitNode dish{".dish",
                      "dish",
                      int32_t(level.points.size()) - mastPoints,
                      int32_t(level.polygons.size()) - mastPolygons,
                      {}};
    // The dish turns about the top of the mast, a quarter turn every ten frames.
    dish.keys = {{0, 0, 0, 6 * kFileUnitsPerMetre, 0}, {0, 1, kScaleOne, kScaleOne, kScaleOne}};
    for (int32_t frame = 0; frame <= kAnimKitLength; frame += 10)
        dish.keys.push_back({frame, 2, 0, frame ? 90 : 0, 0});
    anim.nodes = {mast, dish};
    return {shape, anim};
}
