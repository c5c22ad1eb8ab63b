#pragma once
// Terrain: the tile grid, the block files ("T%s%s.FTD/.FTC/.FTS"), the 2 x 2 block window around
// the viewer and the height queries on it.
//
// Positions are world units (1/1024 m); stored heights are metres. Every query that takes a world
// position answers its no-data value outside the window, so any caller may pass any position.
#include <cstddef>
#include <cstdint>

#include "Include/Geometry.h"

struct sFolder;
struct sShape_def;
struct sView_element;

inline constexpr int kTerrainBlockTiles = 128;              // tiles along a block's side
inline constexpr int kTerrainWindowSamples = 256;           // samples along the window's side
inline constexpr int32_t kTerrainNoHeight = INT32_MIN;      // height query outside the window
inline constexpr int32_t kTerrainDefaultTileSize = 102400;  // 100 m before any header
inline constexpr int32_t kTerrainNoWindow = -128128;        // window origin after a reset
inline constexpr int32_t kTerrainNoBlock = -1000;           // current block after a reset
inline constexpr int32_t kTerrainHighAltitude = 512000;     // 500 m above the ground
inline constexpr int kTerrainLevels = 4;

// One tile that carries a ground shape.
struct rep_tile {
    sShape_def* shape;       // loaded on first placement; null until then
    sView_element* element;  // placed ground-shape element; null when none is placed
    uint16_t flags;          // bits 0-9 shape number, 0x400 overlay, 0x1000 keeps the terrain
                             // cell, 0x2000 nothing placed, bits 14-15 rotation
    int16_t height;          // metres, added to the sort radius of the shape's elements
};

inline constexpr uint16_t kRepTileKeepsCell = 0x1000;

struct sTerrain_block {
    int16_t* heights;  // width x height, row = z offset
    rep_tile** tiles;  // width x height; null = plain tile
    uint16_t* ids;     // (width/4) x (height/4) ground-texture id words
    int width, height;
};

// ---- Blocks and files ------------------------------------------------------------------------

void terrain_setup();   // once per map, after the folders are set; a repeat tidies up first
void terrain_tidyup();  // frees what the map placed; the block records stay for the next map
sFolder* terrain_set_dir(sFolder* folder);          // previous folder
sFolder* terrain_set_shape_dir(sFolder* folder);    // previous folder
sFolder* terrain_set_texture_dir(sFolder* folder);  // previous folder
sFolder* terrain_texture_dir();
sFolder* terrain_shape_dir();
int32_t terrain_tile_size();   // T, world units
bool terrain_enable(bool on);  // previous value

// Formats "0%02d" / "_%02d" codes of bx and bz into the pattern ("T%s%s.FTD"). `size` >= 16.
void terrain_block_name(char* buffer, size_t size, const char* pattern, int32_t bx, int32_t bz);

void terrain_update_window();  // brings the window to the viewer position last given
void terrain_set_viewer(int32_t x, int32_t z);
void terrain_load_block(int32_t bx, int32_t bz, int qx, int qz);

// The tile of a world coordinate: truncated toward zero, minus one when negative.
int64_t terrain_tile_of(int64_t c);
bool terrain_in_window(int32_t x, int32_t z);           // world position; columns and rows 0..254
uint16_t terrain_id_at(int64_t tx, int64_t tz);         // 1 outside the window
int16_t terrain_height_sample(int64_t tx, int64_t tz);  // 0 outside the window
bool terrain_tile_has_shape(int64_t tx, int64_t tz);
rep_tile* terrain_tile_record(int64_t tx, int64_t tz);  // null outside or for a plain tile

// ---- Heights and level of detail -------------------------------------------------------------

// The sample at the tile's low corner x 1024; the tile index is truncated toward zero.
int32_t terrain_cell_height(int32_t x, int32_t z);
int32_t terrain_height_at(int32_t x, int32_t z, bool use_shapes, sVector* normal_out, int level);
int32_t terrain_height_finest(int32_t x, int32_t z, bool use_shapes, sVector* normal_out);
int32_t terrain_height(int32_t x, int32_t z);
bool terrain_normal_at(int32_t x, int32_t z, sVector* normal_out);  // false outside
int32_t terrain_height_with_shapes(int32_t x, int32_t z, sVector* normal_out);
int32_t terrain_ground_id(int32_t x, int32_t z);  // -1 outside the window
bool terrain_set_detail(int32_t r0, int32_t r1, int32_t r2, int32_t r3, bool rebuild_now);
int32_t terrain_ring(int level);
int terrain_update(const sVector* viewer);  // 1 when a new mesh went to the view in this call

// ---- Inspection for tests and tools ----------------------------------------------------------

struct sTerrain_window_info {
    int64_t origin_x, origin_z;  // tile of sample (0, 0)
    int64_t block_x, block_z;    // current block
    uint32_t blocks_read;        // block loads since set-up
};
sTerrain_window_info terrain_window_info();
