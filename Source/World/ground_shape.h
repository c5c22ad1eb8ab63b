#pragma once
// Ground shapes: the "gs_NNN.fsd" shapes that stand on terrain tiles (runways, towns, coasts).
// Each placed copy is rotated to its tile and bent to the tile's four corner heights; bent copies
// are shared between tiles through a cache keyed by the tile's flags word and corner offsets.
// Shapes are placed only for the tiles of the finest terrain rectangle while the viewer is below
// 500 m above the ground. Main thread only.
#include <cstdint>

struct sShape_def;
struct sView_element;
struct sVector;
struct sTerrain_rect;

inline constexpr int kGroundShapeCacheSlots = 250;

// Connects the module to the terrain's mesh swaps and frame refresh (terrain set-up does this).
void ground_shape_install();

// Tile (a, b - 1): the second argument is one above the tile's row.
void ground_shape_place(int64_t a, int64_t b);
void ground_shape_remove(int64_t a, int64_t b);
// After a mesh swap: places and removes shapes for the new finest rectangle; `flags` holds the
// level change nibbles of that mesh (level 0 in the lowest four bits).
void ground_shape_update_rows(const sTerrain_rect* finest, uint32_t flags);
void ground_shape_refresh();  // every frame: re-picks each placed shape's level of detail
void ground_shape_remove_all(bool free_bases);
void ground_shape_cache_clear();  // frees every cached copy
// Removes every placed shape, frees the cached copies, then the base shapes they were made from.
void ground_shape_tidyup();

// Overlay tiles (flags bit 0x400), on a depth-sorted element whose owner is the level it shows:
// its overlay polygons take their texture from the screen position, repeat it where the driver
// wraps texture coordinates and sort 1.5 tiles further; each refresh the flowing polygons'
// texture moves along u by 2 per millisecond of the frame's step (drivers that wrap only).
void ground_shape_mark_overlays(sView_element* element);
void ground_shape_scroll(sView_element* element);

// ---- Pieces, for tests -----------------------------------------------------------------------

// The cached copy for (flags, corner offsets in metres above the lowest corner), made on a miss.
sShape_def* ground_shape_instance_copy(sShape_def* shape, int32_t o0, int32_t o1, int32_t o2,
                                       int32_t o3, uint16_t flags);
void ground_shape_rotate(sShape_def* copy, int quarter_turns);
void ground_shape_deform(sShape_def* copy, int32_t o0, int32_t o1, int32_t o2, int32_t o3,
                         int32_t tile_metres);
void ground_shape_normals(sShape_def* copy);
// Corner offsets packed one byte each, clamped to 0..255 (the bend itself uses true values).
uint32_t ground_shape_pack_offsets(int32_t o0, int32_t o1, int32_t o2, int32_t o3);

int ground_shape_cache_size();    // slots, 250 unless every slot was in use at once
int ground_shape_cache_used();    // slots holding a copy
int ground_shape_placed_count();  // placed elements
sView_element* ground_shape_element_of(int64_t tile_x, int64_t tile_z);  // null: none placed
