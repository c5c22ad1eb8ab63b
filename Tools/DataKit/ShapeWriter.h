#pragma once
// Writes shape files: the text form ".FSD", its binary form ".FSB" and the texture list ".FTI"
// (version 4: each entry names a ".SUR" texture and its coordinate pairs); and builds the
// default shapes of the run tree.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Polygon kinds, as the shape reader knows them.
inline constexpr int32_t kShapeKitFlowing = -3;  // water whose texture flows
inline constexpr int32_t kShapeKitOverlay = -4;  // texture laid from the screen position

struct sShapeKitPolygon {
    uint32_t code = 0;  // low 8 bits the palette colour; 256 and above: texture id code >> 8
    std::vector<int32_t> indices;  // 1..4 points of the level
    int32_t kind = 0;              // 0 plain, -3 flowing water, -4 overlay: written in front
};

// Points are in file units: half world units, so 2048 a metre.
struct sShapeKitLevel {
    int32_t range = 0;  // units of 1024 world units
    std::vector<std::array<int32_t, 3>> points;
    std::vector<sShapeKitPolygon> polygons;
};

struct sShapeKit {
    int32_t version = 2;
    std::vector<sShapeKitLevel> levels;  // coarsest first
};

std::string ShapeFsdBytes(const sShapeKit& shape);
std::string ShapeFsbBytes(const sShapeKit& shape);

struct sShapeKitTexture {
    int32_t id = 1;
    std::string surface;                             // the ".SUR" file's name without its extension
    std::vector<std::pair<int32_t, int32_t>> pairs;  // 16-bit (u, v) corners
};
std::string ShapeFtiBytes(const std::vector<sShapeKitTexture>& textures);

// Adds a solid from two faces of four corners each (metres; `back` and `front` in the same
// turning order): the two end faces and the four sides, each turned to face outward, in one
// palette colour.
void ShapeKitAddBlock(sShapeKitLevel* level, const std::array<std::array<double, 3>, 4>& back,
                      const std::array<std::array<double, 3>, 4>& front, uint32_t code);
// A face's normal as the shape reader makes it from three corners, (c2 - c1) x (c0 - c1); it
// points out of the solid for the faces these writers make.
std::array<double, 3> ShapeKitFaceNormal(const std::array<double, 3>& c0,
                                         const std::array<double, 3>& c1,
                                         const std::array<double, 3>& c2);
// An axis-aligned box from its low and high corner (metres).
void ShapeKitAddBox(sShapeKitLevel* level, std::array<double, 3> low, std::array<double, 3> high,
                    uint32_t code);

// The default shapes, by file name: "FIGHTER.FSD", "BOMBER.FSD", "TREE.FSD", and last the
// textured "BOX.FSD" (whose list "BOX.FTI" names "BOXTEX"). The craft's own shapes are built
// from their descriptions (CraftShapes.h).
std::vector<std::pair<std::string, sShapeKit>> DefaultShapes();
std::vector<sShapeKitTexture> DefaultBoxTextures();
// The texture of the box: a 32 x 32 checker of two browns, as a ".SUR" file.
std::string DefaultBoxTextureSur();
