#pragma once
// The tile types of "TILETYPE.DAT": what kind of ground each of the first 32 ground textures
// shows, some as a grid of sub-cells, and the ground kind at a point.
#include <cstdint>
#include <vector>

inline constexpr int kTileTypeCount = 32;
inline constexpr int kTileMaxCells = 16;
inline constexpr int kTileLineChars = 2000;  // line buffer, terminator included

// Ground kinds GetTileKind answers.
inline constexpr int32_t kTileNoGround = -1;
inline constexpr int32_t kTileKind2Ground = 0;
inline constexpr int32_t kTileSolid = 1;
inline constexpr int32_t kTileFree = 2;  // water, or a free sub-cell
inline constexpr int32_t kTileSpecial = 3;

struct sTileType {
    int32_t kind = 0;              // 0 not described; 1 to 4 as the file says
    int32_t cells = 0;             // sub-cells per side of a kind-3 tile
    std::vector<uint8_t> solid;    // one bit a sub-cell, row by row, high bit first
    std::vector<uint8_t> special;  // same layout
};

// What one line of the file was.
enum class eTileLine {
    kOther,      // no "TILE:" line: nothing changed
    kDescribed,  // a tile type described (or undescribed by a bad sub-cell count)
    kPartial,    // a "TILE:" line short of its words, or of its sub-cells: a cut line's shape
};

// Applies one line of the file to the table (lines that describe nothing change nothing).
eTileLine TileTypeApplyLine(sTileType (&types)[kTileTypeCount], const char* line);

// The tile type a ground texture id names (low byte the texture number + 1), or null when the
// id names none or the type is not described.
const sTileType* TileTypeOf(const sTileType (&types)[kTileTypeCount], int32_t textureId);

// The kind a described tile type gives at world point (x, z); spanWu is the span of one ground
// texture (4 terrain tiles), asked for only by sub-cell tiles. The id's bit 9 mirrors the tile
// and bits 14-15 turn it. Sub-cells are found with a non-negative remainder and held inside
// the grid, so negative coordinates and a point on a tile's edge stay on the tile.
int32_t TileKindOf(const sTileType& type, int32_t textureId, int32_t x, int32_t z, int32_t spanWu);

// Where no tile type decides: the sea at height 0 or below, else solid ground.
inline int32_t TileKindFromHeight(int32_t heightWu) {
    return heightWu <= 0 ? kTileFree : kTileSolid;
}
