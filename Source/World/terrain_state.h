#pragma once
// The terrain module's private state, shared by its source files.
#include <cstdint>

#include "Source/World/terrain.h"

struct sTerrain_state {
    bool is_setup = false;
    bool enabled = true;
    sTerrain_block staging{};  // one block as read from its files
    sTerrain_block window{};   // the 2 x 2 blocks around the viewer
    int64_t origin_x = kTerrainNoWindow, origin_z = kTerrainNoWindow;  // tile of sample (0, 0)
    int64_t block_x = kTerrainNoBlock, block_z = kTerrainNoBlock;
    int32_t tile_size = kTerrainDefaultTileSize;
    int64_t block_size = int64_t(kTerrainDefaultTileSize) << 7;
    int32_t shape_sort_base = 100 * 1536;
    uint16_t largest_ground_id = 0x1FF;  // the ground texture set narrows it when loaded
    sFolder* terrain_dir = nullptr;
    sFolder* shape_dir = nullptr;
    sFolder* texture_dir = nullptr;
    int32_t viewer_x = 0, viewer_z = 0;
    uint32_t blocks_read = 0;
    // Called before a shape record is freed, so a placed ground shape can let go of it first.
    void (*release_tile_hook)(rep_tile* tile) = nullptr;

    // Level of detail.
    int32_t rings[kTerrainLevels] = {12, 12, 24, 12};
    int64_t cell_x[kTerrainLevels] = {}, cell_z[kTerrainLevels] = {};  // viewer cells, tiles
    int32_t viewer_y = 0;
    int32_t previous_altitude = 0;
    uint32_t flags = 0;
    bool request_rebuild = false, request_rebuild_all = false, request_swap = false;
};

extern sTerrain_state terrain;

// The stored sample at window tile (tx, tz), clamped into the sample array.
int32_t terrain_sample_clamped(int64_t tx, int64_t tz);
bool terrain_sample_index(int64_t tx, int64_t tz, size_t* out);
bool terrain_read_heights(const char* name, sTerrain_block* block);
bool terrain_read_ids(const char* name, sTerrain_block* block);
bool terrain_read_shapes(const char* name, sTerrain_block* block);
void terrain_set_tile_size(int32_t gap);
void terrain_mesh_setup();
void terrain_mesh_tidyup();
void terrain_mesh_remove();  // the mesh and the placed ground shapes leave the view
