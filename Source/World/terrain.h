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
struct sGPolygon;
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
inline constexpr uint16_t kTerrainIdMask = 0x1FF;  // the ground texture id's bits of an id word

// One tile that carries a ground shape.
struct rep_tile {
    sShape_def* shape;       // loaded on first placement; null until then
    sView_element* element;  // placed ground-shape element; null when none is placed
    uint16_t flags;          // bits 0-9 shape number, 0x400 overlay, 0x1000 keeps the terrain
                             // cell, 0x2000 nothing placed, bits 14-15 rotation
    int16_t height;          // metres, added to the sort radius of the shape's elements
};

inline constexpr uint16_t kRepTileOverlay = 0x400;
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

// ---- The level-of-detail mesh and its hooks --------------------------------------------------

inline constexpr int kTerrainTemplates = 56;

// Three corner codes of a terrain triangle and the texture corner (u, v) of each, 0..255 across
// the cell: code 0 (0, 255) corner (x, z), 1 (0, 0) (x, z + s), 2 (255, 0) (x + s, z + s),
// 3 (255, 255) (x + s, z), 4 (0, 127) middle of edge x, 5 (127, 0) middle of edge z + s,
// 6 (255, 127) middle of edge x + s, 7 (127, 255) middle of edge z.
struct sTerrain_template {
    uint8_t code[3];
    uint8_t u[3];
    uint8_t v[3];
};

// Sets the texture, colour and texture coordinates of one terrain triangle of a cell of `level`
// whose first tile is (tile_x, tile_z); (du, dv) are the cell's texture offsets, `id` its id word.
using terrain_texture_fn = void (*)(sGPolygon* polygon, const sTerrain_template* corners, int level,
                                    int32_t tile_x, int32_t tile_z, int32_t du, int32_t dv,
                                    uint16_t id);
// The ground-texture module installs the routine of its ground mode; null brings back the
// untextured one. Returns the previous routine.
terrain_texture_fn terrain_set_texture_callback(terrain_texture_fn routine);
// The routine used until ground textures are loaded: a plain ground colour, no texture.
void terrain_untextured_triangle(sGPolygon* polygon, const sTerrain_template* corners, int level,
                                 int32_t tile_x, int32_t tile_z, int32_t du, int32_t dv,
                                 uint16_t id);
inline constexpr uint32_t kTerrainUntexturedColour = 0xFF5C7A40;  // 0xAARRGGBB

// A rectangle of tiles.
struct sTerrain_rect {
    int64_t x, z, w, h;
};
// The ground-shape module places and removes its shapes for the finest rectangle of every new
// mesh (with the level change flags of that mesh) and refreshes their level of detail each frame.
struct sTerrain_ground_shape_hooks {
    void (*place)(const sTerrain_rect* finest, uint32_t flags);
    void (*refresh)();
    void (*remove_all)();  // the terrain is switched off or tidied up
};
void terrain_set_ground_shape_hooks(const sTerrain_ground_shape_hooks* hooks);  // null: none

// Runs first in every update: the ground textures rebuild what a lost surface asked for.
using terrain_update_hook_fn = void (*)(const sVector* viewer);
terrain_update_hook_fn terrain_set_update_hook(terrain_update_hook_fn hook);  // previous

// The ground mode in use (0..4); modes 2 and 3 show a new mesh two frames after it is built.
void terrain_set_ground_mode(int mode);
// Overlay ground shapes (rivers, coasts) are placed only in ground mode 2.
bool terrain_overlays_placed();
// Requests from the ground textures: rebuild level 0 at the next update; swap the next mesh at
// once; forget the viewer cells so the next update rebuilds every level and swaps at once.
void terrain_request_rebuild();
void terrain_request_swap();
void terrain_forget_viewer_cells();
// The vertex tables: V x V per level, V the smallest power of two not below the largest ring
// size + 3. Made at the first update when nobody made them before.
void terrain_alloc_vertex_table();
void terrain_free_vertex_table();
const sTerrain_template* terrain_templates();  // kTerrainTemplates, built at set-up
// The largest ground id the loaded ground texture set gives (0x1FF without one).
void terrain_set_largest_ground_id(uint16_t id);
// Added to the sort distance of every ground shape on a tile.
int32_t terrain_shape_sort_base();
void terrain_set_shape_sort_base(int32_t base);
// Called before a shape record is freed, so a placed ground shape can let go of it first.
void terrain_set_release_tile_hook(void (*hook)(rep_tile* tile));
// The viewer's tile cell at the finest level and the altitude, as of the last update.
void terrain_viewer_cell(int64_t* x, int64_t* z);
int32_t terrain_previous_altitude();
const sTerrain_block& terrain_window();  // the 2 x 2 blocks around the viewer

// ---- Inspection for tests and tools ----------------------------------------------------------

struct sTerrain_window_info {
    int64_t origin_x, origin_z;  // tile of sample (0, 0)
    int64_t block_x, block_z;    // current block
    uint32_t blocks_read;        // block loads since set-up
};
sTerrain_window_info terrain_window_info();

struct sTerrain_mesh_info {
    sView_element* element;  // the mesh in the view, or null
    sVector origin;          // of the patch, world units
    int32_t shift;           // patch shift P
    int32_t radius;          // patch extent E
    int finest, coarsest;    // levels of the last build
    sTerrain_rect finest_rect;
    uint32_t builds;      // meshes built since set-up
    int32_t vertex_side;  // V
};
sTerrain_mesh_info terrain_mesh_info();
// Test seam: the preset ring sizes 12, 12, 24, 12, which the detail check itself refuses.
void terrain_reset_detail_for_tests();
