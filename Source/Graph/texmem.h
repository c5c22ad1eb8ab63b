#pragma once
// Texture memory for the ground tiles: each registered square surface is a region, divided on
// demand into a quad tree of leaves. A tile gets a leaf of exactly its size; when no space is
// left, a leaf whose tile was not drawn in this frame or the one before changes hands. Frames
// are the graphics core's presented-frame counter.
#include <cstdint>

struct sSurface;

// Flag word bit of a request: it holds a leaf.
inline constexpr uint32_t kTexHoldsLeaf = 0x400;
inline constexpr int32_t kTexRegionStep = 32;  // the region table grows by this many
inline constexpr int32_t kTexLeafBatch = 64;   // leaves made at a time

// What the ground code asks with (the first fields of its texture record).
struct sTex_request {
    int32_t size;         // side in texels
    uint32_t flags;       // kTexHoldsLeaf while it has a place
    uint32_t last_drawn;  // frame in which the tile was last drawn
    int32_t x;            // the place: position in the region's surface
    int32_t y;
    sSurface* surface;
};

inline constexpr uint32_t kLeafInUse = 0x1;
inline constexpr uint32_t kLeafSplit = 0x2;

struct sTex_leaf {
    int32_t size;
    int32_t x;
    int32_t y;
    uint32_t flags;
    uint32_t stamp;  // frame when made or given out
    sSurface* surface;
    sTex_request* owner;
    sTex_leaf* sub[4];  // top left, top right, bottom left, bottom right
};

struct sTex_region {
    int32_t size;
    int32_t x;  // origin, 0
    int32_t y;
    sSurface* surface;
    sTex_leaf* root;  // null until first needed
};

// Adds the surface as a region. Fatal for a surface that is not square.
void register_ground_tex_surface(sSurface* surface);
// 1 when the request got a place (x, y, surface filled, kTexHoldsLeaf set), else 0 with the
// place and flag word cleared. Fatal for a size above the largest region.
int32_t texmem_alloc(sTex_request* request);
int32_t texmem_release_all();  // every leaf back; returns the region count
// The region table and every leaf; requests keep their flag words (release them first).
void texmem_free_regions();

// ---- Inspection ----------------------------------------------------------------------------
int32_t texmem_region_count();
const sTex_region* texmem_region(int32_t index);
int64_t texmem_bytes_in_use();  // 2 bytes a texel of every leaf given out
