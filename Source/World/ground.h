#pragma once
// Ground textures: the texture set of the terrain ("GNDTEX.FTI" and its atlases), cut or pointed
// into records by level, and the routines that texture every terrain triangle in the ground mode
// in use.
#include <cstdint>

#include "Include/Geometry.h"
#include "Source/Graph/texmem.h"

struct sSurface;
struct sFolder;
struct sTerrain_template;

inline constexpr int kGroundIds = 256;
inline constexpr int kGroundDistant = 4;
inline constexpr uint32_t kGroundColour = 0xFF500000;  // colour word of a textured triangle
inline constexpr uint16_t kGroundMirror = 0x200;       // id word: the texture is mirrored
inline constexpr uint16_t kGroundMirrorV = 0x4000;     // with the mirror: in v rather than u

// One texture at one level. The first fields are what texture memory places: the page fields.
struct sGround_texture {
    sTex_request page;  // size, flags (resident), last used, page x / y, page surface
    int32_t source_x, source_y;
    sSurface* source;
};

// The smallest power of two not below `width`; past 256 the next doubling is taken.
int32_t ground_round_size(int32_t width);
// Mode 2 on a hardware 3-D device (caps 0x4) or screen type 11, else mode 0.
int ground_choose_mode(uint32_t device_caps, int32_t screen_type);

// Reads "GNDTEX.FTI" from the texture folder against an atlas of the given size into the C
// records; returns the largest id. Every fault is fatal.
int ground_read_fti(sFolder* folder, sSurface* atlas);

void ground_setup(const sVector* viewer);
void ground_free();
// Runs a set-up or a page rebuild that a lost surface asked for; the terrain calls it first in
// every update.
void ground_before_update(const sVector* viewer);
int ground_mode();  // the mode in use (-1 before the first set-up)
// The requested mode (0..4, or 255 for automatic) and whether a request sticks.
void ground_request_mode(int mode);
void ground_reset_for_tests();

// Lookups: the record of a level and tile for an id word.
sGround_texture* ground_record_at(int level, int32_t x, int32_t z, uint16_t id);
sGround_texture* get_ground_texture(int level, int32_t x, int32_t z, uint16_t id);
int ground_largest_id();
int ground_distant_count();

// The texture coordinates of one triangle, 16-bit fractions; pure functions of their inputs.
// Paged and atlas form: (U, V) the record's corner, `size` its side, k = 16 - log2 of the page
// (or atlas) side.
void ground_paged_pairs(const sTerrain_template* corners, int32_t u0, int32_t v0, int32_t size,
                        int k, uint16_t id, int32_t pairs[3][2]);
// Own-surface form: k 8 (whole texture) or 7 (a quarter), `full` 65527 or 32763.
void ground_own_pairs(const sTerrain_template* corners, int32_t u0, int32_t v0, int k, int32_t full,
                      uint16_t id, int32_t pairs[3][2]);
// The distance of a cell from the viewer's tile, in tiles.
int64_t ground_distance(int64_t dx, int64_t dz);
