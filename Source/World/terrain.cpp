// Terrain blocks: the block files, the staging and window records, the window's scrolling and the
// per-tile ground-shape records.
#include "Source/World/terrain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Source/Base/stop.h"
#include "Source/FileIO/fileio.h"
#include "Source/World/ground.h"
#include "Source/World/ground_shape.h"
#include "Source/World/terrain_state.h"

// Keeps the ground around the viewer in a window of two by two blocks, each 128 x 128 tiles.
// terrain_setup takes the tile size from the first block's header and prepares the memory;
// terrain_set_viewer records a position and terrain_update_window then slides the quadrants that
// stay and loads the rest. A block is read into the staging record and copied from there into its
// quadrant, after which the window owns its tile records. The queries at the end turn tile numbers
// into window indices and give defaults outside it. All of this shares the one global `terrain`,
// so setup must come before loading.
sTerrain_state terrain;

namespace {

constexpr int kHeaderBytes = 128;
constexpr int32_t kMaxGap = 16383;  // keeps the block size (GAP << 17) inside 31 bits
constexpr int kMaxShapeWarnings = 8;

int16_t* NewArray16(size_t count) {
    return new (std::nothrow) int16_t[count];
}

// Heights and tile pointers have one entry per sample, ids one per 4 x 4 group: a side of 128
// gives 16384 samples and 1024 ids. A failed allocation stops the program, so the result is true
// whenever the call returns.
bool AllocBlock(sTerrain_block* block, int side) {
    const size_t samples = size_t(side) * size_t(side);
    block->width = side;
    block->height = side;
    block->heights = NewArray16(samples);
    if (!block->heights) stop("No memory for terrain heights");
    block->tiles = new (std::nothrow) rep_tile*[samples];
    if (!block->tiles) stop("No memory for terrain tile flags");
    block->ids = new (std::nothrow) uint16_t[samples / 16];
    if (!block->ids) stop("No memory for terrain ids");
    std::memset(block->heights, 0, samples * sizeof(int16_t));
    // Null marks a tile without a record. FreeQuadrant deletes whatever else it finds, so the
    // pointers must not start out undefined.
    std::memset(block->tiles, 0, samples * sizeof(rep_tile*));
    for (size_t i = 0; i < samples / 16; ++i) block->ids[i] = 1;
    return true;
}

// Finds "key" in the header and reads the decimal number after it.
bool HeaderNumber(const char* header, const char* key, long* out) {
    // Takes the first place where the key occurs. With no digits after it strtol gives 0, a value
    // CheckHeader refuses for both SIZE and GAP.
    const char* at = std::strstr(header, key);
    if (!at) return false;
    *out = std::strtol(at + std::strlen(key), nullptr, 10);
    return true;
}

struct sHeader {
    bool has_size, has_gap;
    long size, gap;
};

// Reads the 128-byte text header. False when the file is shorter than the header.
bool ReadHeader(sFile* file, sHeader* header) {
    // One byte more than is read, so that the text is terminated for strstr.
    char text[kHeaderBytes + 1] = {};
    if (!sfread(file, text, 1, kHeaderBytes)) return false;
    text[kHeaderBytes] = 0;
    header->has_size = HeaderNumber(text, "SIZE=", &header->size);
    header->has_gap = HeaderNumber(text, "GAP=", &header->gap);
    return true;
}

std::string TreePath(const char* name) {
    return fileio_tree_path(terrain.terrain_dir, name);
}

// A header that cannot describe a block of 128 x 128 tiles of a usable size ends the program;
// the message names the file and what its header says.
void CheckHeader(const sHeader& header, const char* name) {
    if (!header.has_size)
        stop("Wrong terrain file size: %s has no SIZE= in its header (blocks are %d tiles)",
             TreePath(name).c_str(), kTerrainBlockTiles);
    if (header.size != kTerrainBlockTiles)
        stop("Wrong terrain file size: %s says SIZE=%ld (blocks are %d tiles)",
             TreePath(name).c_str(), header.size, kTerrainBlockTiles);
    // GAP is optional: a header without it passes and leaves the tile size as it is.
    if (header.has_gap && (header.gap < 1 || header.gap > kMaxGap))
        stop("Bad terrain tile size in %s: GAP=%ld (1 to %d m)", TreePath(name).c_str(), header.gap,
             int(kMaxGap));
}

// A block whose heights or ground texture file is gone while its other files are there lost it:
// blocks beyond the map's data have none of them, and those are flat by design.
bool HasSiblingFile(const char* block_name) {
    // The name must end in a three-letter extension. For T000000.FTD this tries T000000.FTC and
    // T000000.FTS and stops at the first that opens.
    std::string sibling = block_name;
    const std::string own = sibling.substr(sibling.size() - 3);
    for (const char* extension : {"FTD", "FTC", "FTS"}) {
        if (own == extension) continue;
        sibling.replace(sibling.size() - 3, 3, extension);
        if (sFile* file = sfopen(terrain.terrain_dir, sibling.c_str(), "rb")) {
            sfclose(file);
            return true;
        }
    }
    return false;
}

void FreeTile(rep_tile* tile) {
    // The hook runs before the delete, while the record can still be read.
    if (terrain.release_tile_hook) terrain.release_tile_hook(tile);
    delete tile;
}

// Frees the shape records of a window quadrant whose block leaves the window.
void FreeQuadrant(int qx, int qz) {
    sTerrain_block& w = terrain.window;
    for (int j = 0; j < kTerrainBlockTiles; ++j) {
        rep_tile** row = w.tiles + size_t(qz * kTerrainBlockTiles + j) * size_t(w.width) +
                         size_t(qx * kTerrainBlockTiles);
        for (int i = 0; i < kTerrainBlockTiles; ++i) {
            if (row[i]) FreeTile(row[i]);
            // Clearing the pointer lets a quadrant be freed twice: terrain_update_window empties
            // it and terrain_load_block frees it again before copying.
            row[i] = nullptr;
        }
    }
}

// Copies a 128 x 128 area from `from` (at column fx, row fz) into `to` (at tx, tz): heights and
// tile pointers per sample, ids per 4 x 4 group.
void CopyArea(const sTerrain_block& from, int fx, int fz, sTerrain_block* to, int tx, int tz) {
    // The pointers in the target are overwritten without being freed, so callers must first empty
    // a target that owns records.
    for (int j = 0; j < kTerrainBlockTiles; ++j) {
        const size_t f = size_t(fz + j) * size_t(from.width) + size_t(fx);
        const size_t t = size_t(tz + j) * size_t(to->width) + size_t(tx);
        std::memmove(to->heights + t, from.heights + f, kTerrainBlockTiles * sizeof(int16_t));
        std::memmove(to->tiles + t, from.tiles + f, kTerrainBlockTiles * sizeof(rep_tile*));
    }
    const int groups = kTerrainBlockTiles / 4;
    for (int j = 0; j < groups; ++j) {
        // The id grid has a quarter of the samples' width, so tile column 128 is group column 32.
        // The offsets must be multiples of 4, which whole quadrants are.
        const size_t f = size_t(fz / 4 + j) * size_t(from.width / 4) + size_t(fx / 4);
        const size_t t = size_t(tz / 4 + j) * size_t(to->width / 4) + size_t(tx / 4);
        std::memmove(to->ids + t, from.ids + f, size_t(groups) * sizeof(uint16_t));
    }
}

// The shape records move with their quadrant: the quadrant left behind no longer owns them.
void MoveQuadrant(int fromX, int fromZ, int toX, int toZ) {
    CopyArea(terrain.window, fromX * kTerrainBlockTiles, fromZ * kTerrainBlockTiles,
             &terrain.window, toX * kTerrainBlockTiles, toZ * kTerrainBlockTiles);
    sTerrain_block& w = terrain.window;
    for (int j = 0; j < kTerrainBlockTiles; ++j) {
        rep_tile** row = w.tiles + size_t(fromZ * kTerrainBlockTiles + j) * size_t(w.width) +
                         size_t(fromX * kTerrainBlockTiles);
        // Only the pointers are cleared. The old heights and ids stay in the quadrant left behind
        // until a block is loaded over them.
        std::memset(row, 0, kTerrainBlockTiles * sizeof(rep_tile*));
    }
}

// Floor division of a coordinate by a positive size, the tile rule's "truncate, minus one when
// negative" (which differs from a floor on exact negative multiples, as the grid expects).
int64_t TruncMinusOne(int64_t c, int64_t size) {
    // With a size of 1000, 999 gives 0, -1 gives -1 and -1000 gives -2.
    return c / size - (c < 0 ? 1 : 0);
}

// terrain_update_window compares the viewer's block with these values, so they must be reset when
// the window's contents are dropped; otherwise an unmoved viewer would make it return early and
// leave the window empty.
void ResetWindow() {
    terrain.block_x = kTerrainNoBlock;
    terrain.block_z = kTerrainNoBlock;
    terrain.origin_x = kTerrainNoWindow;
    terrain.origin_z = kTerrainNoWindow;
}

}  // namespace

// ---- File readers ----------------------------------------------------------------------------

bool terrain_read_heights(const char* name, sTerrain_block* block) {
    const size_t samples = size_t(block->width) * size_t(block->height);
    // Cleared before the file is opened, so a missing or short file leaves flat ground instead of
    // the heights of the block staged before it.
    std::memset(block->heights, 0, samples * sizeof(int16_t));
    sFile* file = sfopen(terrain.terrain_dir, name, "rb");
    if (!file) {
        if (HasSiblingFile(name))
            fileio_report_bad_file(terrain.terrain_dir, name,
                                   "the terrain heights file is missing; the block is flat");
        return false;
    }
    sHeader header{};
    if (!ReadHeader(file, &header)) {
        sfclose(file);
        fileio_report_bad_file(terrain.terrain_dir, name,
                               "cut short inside its " + std::to_string(kHeaderBytes) +
                                   "-byte header; the block is flat");
        return false;
    }
    CheckHeader(header, name);
    // All blocks share one tile size, in units of 1024 to the metre: GAP=100 must meet a tile_size
    // of 102400. A header without GAP is taken to agree.
    if (header.has_gap && header.gap * 1024 != terrain.tile_size) {
        sfclose(file);
        stop("Cannot change terrain tile size in %s: GAP=%ld, the map's tiles are %d m",
             TreePath(name).c_str(), header.gap, int(terrain.tile_size / 1024));
    }
    // The samples follow the header directly, two bytes each, so a failure at sample 10 is
    // reported as byte 128 + 20 = 148. A file cut short here still counts as read, and the result
    // is true.
    for (size_t i = 0; i < samples; ++i) {
        if (!sfread_short(file, &block->heights[i])) {
            fileio_report_bad_file(terrain.terrain_dir, name,
                                   "cut short at byte " + std::to_string(kHeaderBytes + 2 * i) +
                                       " (" + std::to_string(i) + " of " + std::to_string(samples) +
                                       " heights); the rest of the block is flat");
            break;
        }
    }
    sfclose(file);
    return true;
}

bool terrain_read_ids(const char* name, sTerrain_block* block) {
    const size_t words = size_t(block->width / 4) * size_t(block->height / 4);
    // Texture 1 is the default for a missing file and for the entries a short file does not reach.
    for (size_t i = 0; i < words; ++i) block->ids[i] = 1;
    sFile* file = sfopen(terrain.terrain_dir, name, "rb");
    if (!file) {
        if (HasSiblingFile(name))
            fileio_report_bad_file(terrain.terrain_dir, name,
                                   "the ground texture file is missing; the block uses texture 1");
        return false;
    }
    size_t read = 0;
    // `read` ends as the number of ids that really came from the file, so the check below does not
    // count the filled-in ones.
    for (; read < words; ++read) {
        if (!sfread_short(file, &block->ids[read])) {
            fileio_report_bad_file(terrain.terrain_dir, name,
                                   "cut short at byte " + std::to_string(2 * read) + " (" +
                                       std::to_string(read) + " of " + std::to_string(words) +
                                       " ground texture ids); the rest use texture 1");
            break;
        }
    }
    sfclose(file);
    // An id that names no texture of the set is drawn as texture 1; many of them say the file
    // is spoiled, and its other ids (water in a hill) are then no better.
    size_t outside = 0;
    // This only counts for the report and leaves the ids as they are; terrain_id_at puts texture 1
    // in their place when they are looked up.
    for (size_t i = 0; i < read; ++i) {
        const uint16_t texture = block->ids[i] & kTerrainIdMask;
        if (texture == 0 || texture > terrain.largest_ground_id) ++outside;
    }
    if (outside > 0)
        fileio_report_bad_file(terrain.terrain_dir, name,
                               std::to_string(outside) + " of its " + std::to_string(words) +
                                   " ground texture ids name no texture (1 to " +
                                   std::to_string(terrain.largest_ground_id) +
                                   " are; spoiled?); those parts use texture 1");
    return true;
}

bool terrain_read_shapes(const char* name, sTerrain_block* block) {
    // The clearing has to come before the early returns. Stale pointers would otherwise be copied
    // into the window a second time, giving one record two owners, or be deleted below as if a
    // line had been repeated.
    const size_t samples = size_t(block->width) * size_t(block->height);
    // The pointers were handed to the window at the last copy: forget them, do not free them.
    std::memset(block->tiles, 0, samples * sizeof(rep_tile*));
    sFile* file = sfopen(terrain.terrain_dir, name, "rt");
    if (!file) return false;
    char word[64];
    int32_t version = 0;
    // The first word is read but not compared with anything; only the number after it decides how
    // the lines are read.
    if (!sfscan_word(file, word, sizeof word) || !sfscan_int(file, &version)) {
        sfclose(file);
        debug_log("TERRAIN", "%s has no version line: no shapes", name);
        return false;
    }
    if (version != 1 && version != 2) {
        sfclose(file);
        stop("unknown fts version %d in %s", int(version), TreePath(name).c_str());
    }
    int warnings = 0;
    for (;;) {
        int32_t x, z, rotation, flags, height = 0;
        // Version 1 has four numbers per tile and version 2 adds a height. A missing or unreadable
        // number ends the list without a message, and the records read so far are kept.
        if (!sfscan_int(file, &x) || !sfscan_int(file, &z) || !sfscan_int(file, &rotation) ||
            !sfscan_int(file, &flags))
            break;
        if (version == 2 && !sfscan_int(file, &height)) break;
        if (x < 0 || x >= block->width || z < 0 || z >= block->height) {
            // The first eight stray tiles are logged; later ones are skipped silently so that a
            // bad file cannot flood the log.
            if (warnings++ < kMaxShapeWarnings)
                debug_log("TERRAIN", "%s: shape tile %d %d lies outside the block", name, int(x),
                          int(z));
            continue;
        }
        rep_tile* tile = new (std::nothrow) rep_tile{};
        if (!tile) stop("error allocating rep_tile structure");
        // The rotation goes into the top two bits: flags 1 with rotation 2 gives 0x8001. Bits
        // above the sixteenth are lost, so rotation 4 comes out as 0.
        tile->flags = uint16_t(uint32_t(flags) | (uint32_t(rotation) << 14));
        tile->height = int16_t(height);
        // tile_size >> 11 is half the GAP, so with GAP=100 such a record is lowered by 50.
        if (tile->flags & kRepTileKeepsCell)
            tile->height = int16_t(tile->height - (terrain.tile_size >> 11));
        // The file counts z from the opposite edge to the window's rows: in a 128-tile block, x =
        // 5 and z = 0 land in row 127, at 127 * 128 + 5 = 16261.
        const size_t at = size_t(block->height - 1 - z) * size_t(block->width) + size_t(x);
        // A repeated line replaces the earlier record of its tile.
        delete block->tiles[at];
        block->tiles[at] = tile;
    }
    sfclose(file);
    return true;
}

// ---- Names -----------------------------------------------------------------------------------

void terrain_block_name(char* buffer, size_t size, const char* pattern, int32_t bx, int32_t bz) {
    // Block 3 becomes 003 and block -2 becomes _02, so T%s%s.FTD gives T003_02.FTD. The sign is
    // turned in 64 bits because the lowest 32-bit number has no positive counterpart. The pattern
    // must take exactly two strings, and a result too long for the buffer is cut.
    char codes[2][16];
    const int32_t n[2] = {bx, bz};
    for (int k = 0; k < 2; ++k) {
        if (n[k] >= 0)
            std::snprintf(codes[k], sizeof codes[k], "0%02d", int(n[k]));
        else
            std::snprintf(codes[k], sizeof codes[k], "_%02lld", -(long long)n[k]);
    }
    std::snprintf(buffer, size, pattern, codes[0], codes[1]);
}

// ---- Set-up and tidy-up ----------------------------------------------------------------------

void terrain_set_tile_size(int32_t gap) {
    // A gap of 100 gives tiles of 102400 units, blocks 128 times as large (13107200) and a sort
    // base of one and a half tiles (153600).
    gap &= 0xFFFFFF;
    terrain.tile_size = gap * 1024;
    terrain.block_size = int64_t(gap) << 17;
    terrain.shape_sort_base = gap * 1536;
}

// The tile size must be settled before the first block is loaded, because terrain_read_heights
// stops the program when a header disagrees with it. If block 0, 0 is missing, cut short inside
// its header or has no GAP, the size set earlier stays in force.
void terrain_setup() {
    if (terrain.is_setup) {
        debug_log("TERRAIN", "Terrain set-up again without tidy-up: tidying up first");
        terrain_tidyup();
    }
    char name[32];
    terrain_block_name(name, sizeof name, "T%s%s.FTD", 0, 0);
    if (sFile* file = sfopen(terrain.terrain_dir, name, "rb")) {
        sHeader header{};
        const bool read = ReadHeader(file, &header);
        sfclose(file);
        if (read) {
            CheckHeader(header, name);
            if (header.has_gap) terrain_set_tile_size(int32_t(header.gap));
        }
    }
    // Allocated once and kept across maps; a new map only clears them.
    if (!terrain.staging.heights) AllocBlock(&terrain.staging, kTerrainBlockTiles);
    if (!terrain.window.heights) AllocBlock(&terrain.window, kTerrainWindowSamples);
    const size_t samples = size_t(kTerrainWindowSamples) * kTerrainWindowSamples;
    // FreeQuadrant also sets the pointers to null, so the tile array needs no clearing of its own,
    // unlike the heights and ids.
    for (int q = 0; q < 4; ++q) FreeQuadrant(q & 1, q >> 1);
    std::memset(terrain.window.heights, 0, samples * sizeof(int16_t));
    for (size_t i = 0; i < samples / 16; ++i) terrain.window.ids[i] = 1;
    ResetWindow();
    terrain.blocks_read = 0;
    terrain_mesh_setup();
    ground_shape_install();
    terrain.is_setup = true;
}

// Does nothing without a setup before it. The tile records are freed, but the arrays of the window
// and staging block stay allocated for the next terrain_setup.
void terrain_tidyup() {
    if (!terrain.is_setup) return;
    ground_free();
    terrain_mesh_tidyup();
    ground_shape_tidyup();
    if (terrain.window.tiles)
        for (int q = 0; q < 4; ++q) FreeQuadrant(q & 1, q >> 1);
    ResetWindow();
    terrain.is_setup = false;
}

// Returns the folder set before, as the other two folder setters do, so a caller can put it back
// afterwards.
sFolder* terrain_set_dir(sFolder* folder) {
    sFolder* previous = terrain.terrain_dir;
    terrain.terrain_dir = folder;
    return previous;
}

sFolder* terrain_set_shape_dir(sFolder* folder) {
    sFolder* previous = terrain.shape_dir;
    terrain.shape_dir = folder;
    return previous;
}

sFolder* terrain_set_texture_dir(sFolder* folder) {
    sFolder* previous = terrain.texture_dir;
    terrain.texture_dir = folder;
    return previous;
}

sFolder* terrain_texture_dir() {
    return terrain.texture_dir;
}

sFolder* terrain_shape_dir() {
    return terrain.shape_dir;
}

int32_t terrain_tile_size() {
    return terrain.tile_size;
}

// Turning the terrain off removes the mesh at once, while turning it on only raises requests for a
// full rebuild and swap. The result is the earlier setting.
bool terrain_enable(bool on) {
    const bool previous = terrain.enabled;
    terrain.enabled = on;
    if (!on) terrain_mesh_remove();
    if (on) {
        terrain.request_rebuild = true;
        terrain.request_rebuild_all = true;
        terrain.request_swap = true;
    }
    return previous;
}

// ---- The window ------------------------------------------------------------------------------

void terrain_set_viewer(int32_t x, int32_t z) {
    // Only notes the position; the window does not move until terrain_update_window is called.
    terrain.viewer_x = x;
    terrain.viewer_z = z;
}

void terrain_load_block(int32_t bx, int32_t bz, int qx, int qz) {
    if (!terrain.staging.heights || qx < 0 || qx > 1 || qz < 0 || qz > 1) return;
    char name[32];
    terrain_block_name(name, sizeof name, "T%s%s.FTD", bx, bz);
    // The results of the three readers are not needed: each sets its defaults first, so a block
    // without files arrives flat, with texture 1 and no shapes, and still counts in blocks_read.
    terrain_read_heights(name, &terrain.staging);
    terrain_block_name(name, sizeof name, "T%s%s.FTC", bx, bz);
    terrain_read_ids(name, &terrain.staging);
    terrain_block_name(name, sizeof name, "T%s%s.FTS", bx, bz);
    terrain_read_shapes(name, &terrain.staging);
    FreeQuadrant(qx, qz);  // the block it replaces leaves the window
    // From here the window owns the tile records. The staging block still holds the same pointers,
    // which the next terrain_read_shapes forgets without freeing.
    CopyArea(terrain.staging, 0, 0, &terrain.window, qx * kTerrainBlockTiles,
             qz * kTerrainBlockTiles);
    ++terrain.blocks_read;
}

void terrain_update_window() {
    if (!terrain.window.heights) return;
    const int64_t block = terrain.block_size;
    // Adding half a block finds the block boundary nearest the viewer, and the window takes the
    // blocks on both sides of it. With blocks of 1000, a viewer at 600 gives 1 and a window from 0
    // to 2000, while one at 400 gives 0 and a window from -1000 to 1000.
    const int64_t bx = TruncMinusOne(int64_t(terrain.viewer_x) + block / 2, block);
    const int64_t bz = TruncMinusOne(int64_t(terrain.viewer_z) + block / 2, block);
    if (bx == terrain.block_x && bz == terrain.block_z) return;
    const int64_t dx = bx - terrain.block_x, dz = bz - terrain.block_z;
    // Block numbers reach the file names as 32-bit values; beyond them the world has no data.
    const int32_t nx = int32_t(bx), nz = int32_t(bz);
    // One block along x: the column at qx 1 becomes the column at qx 0. The order matters: the
    // departing records are freed before the move overwrites their pointers, and the move empties
    // the quadrants before new blocks are loaded into them.
    if (dz == 0 && dx == 1) {
        FreeQuadrant(0, 0);
        FreeQuadrant(0, 1);
        MoveQuadrant(1, 0, 0, 0);
        MoveQuadrant(1, 1, 0, 1);
        terrain_load_block(nx, nz, 1, 1);
        terrain_load_block(nx, nz - 1, 1, 0);
    } else if (dz == 0 && dx == -1) {
        // The mirror case: the column at qx 0 moves to qx 1, and the new blocks are those at nx -
        // 1.
        FreeQuadrant(1, 0);
        FreeQuadrant(1, 1);
        MoveQuadrant(0, 0, 1, 0);
        MoveQuadrant(0, 1, 1, 1);
        terrain_load_block(nx - 1, nz, 0, 1);
        terrain_load_block(nx - 1, nz - 1, 0, 0);
    } else if (dx == 0 && dz == 1) {
        // The same along z, with rows in place of columns: both quadrants at qz 1 move to qz 0.
        FreeQuadrant(0, 0);
        FreeQuadrant(1, 0);
        MoveQuadrant(0, 1, 0, 0);
        MoveQuadrant(1, 1, 1, 0);
        terrain_load_block(nx, nz, 1, 1);
        terrain_load_block(nx - 1, nz, 0, 1);
    } else if (dx == 0 && dz == -1) {
        // The rows move the other way, and the new blocks are those at nz - 1.
        FreeQuadrant(0, 1);
        FreeQuadrant(1, 1);
        MoveQuadrant(0, 0, 0, 1);
        MoveQuadrant(1, 0, 1, 1);
        terrain_load_block(nx, nz - 1, 1, 0);
        terrain_load_block(nx - 1, nz - 1, 0, 0);
    } else {
        // A diagonal step or a longer jump reloads all four quadrants, even if one of the blocks
        // was already in the window. Quadrant (1, 1) holds block (nx, nz) and quadrant (0, 0) the
        // block one lower on both axes.
        for (int q = 0; q < 4; ++q) FreeQuadrant(q & 1, q >> 1);
        terrain_load_block(nx, nz, 1, 1);
        terrain_load_block(nx, nz - 1, 1, 0);
        terrain_load_block(nx - 1, nz, 0, 1);
        terrain_load_block(nx - 1, nz - 1, 0, 0);
    }
    // The origin is the tile number of the window's first column and row: block 1 gives 0 and
    // block 0 gives -128.
    terrain.origin_x = bx * kTerrainBlockTiles - kTerrainBlockTiles;
    terrain.origin_z = bz * kTerrainBlockTiles - kTerrainBlockTiles;
    terrain.block_x = bx;
    terrain.block_z = bz;
}

// ---- Tile queries ----------------------------------------------------------------------------

int64_t terrain_tile_of(int64_t c) {
    // A coordinate of -1 lies in tile -1. tile_size must have been set, since it is the divisor.
    return TruncMinusOne(c, terrain.tile_size);
}

bool terrain_sample_index(int64_t tx, int64_t tz, size_t* out) {
    // With an origin of -128 on both axes, tile (-120, -127) is column 8 of row 1, so its index is
    // one window row plus 8. When the result is false, *out is left untouched.
    const int64_t i = tx - terrain.origin_x, j = tz - terrain.origin_z;
    if (i < 0 || j < 0 || i >= kTerrainWindowSamples || j >= kTerrainWindowSamples ||
        !terrain.window.heights)
        return false;
    *out = size_t(j) * kTerrainWindowSamples + size_t(i);
    return true;
}

bool terrain_in_window(int32_t x, int32_t z) {
    // The last column and row are refused, so for an accepted position the samples at i + 1 and j
    // + 1 are inside the window too.
    const int64_t i = terrain_tile_of(x) - terrain.origin_x;
    const int64_t j = terrain_tile_of(z) - terrain.origin_z;
    return terrain.window.heights && i >= 0 && j >= 0 && i < kTerrainWindowSamples - 1 &&
           j < kTerrainWindowSamples - 1;
}

uint16_t terrain_id_at(int64_t tx, int64_t tz) {
    size_t at;
    if (!terrain_sample_index(tx, tz, &at)) return 1;
    // The index is split back into column and row, and each is divided by 4 to find the group:
    // column 9, row 5 reads group (2, 1).
    const size_t i = (at % kTerrainWindowSamples) / 4, j = (at / kTerrainWindowSamples) / 4;
    const uint16_t word = terrain.window.ids[j * (kTerrainWindowSamples / 4) + i];
    const uint16_t id = word & kTerrainIdMask;
    if (id == 0 || id > terrain.largest_ground_id) return 1;
    // The whole word is returned, including the bits outside kTerrainIdMask, so a caller that
    // wants the texture number must mask it. The fallback of 1 carries none of those bits.
    return word;
}

int16_t terrain_height_sample(int64_t tx, int64_t tz) {
    size_t at;
    // Outside the window the ground reads as height 0, the same as in a block without a heights
    // file.
    return terrain_sample_index(tx, tz, &at) ? terrain.window.heights[at] : int16_t(0);
}

rep_tile* terrain_tile_record(int64_t tx, int64_t tz) {
    size_t at;
    // Null means either a tile without a record or one outside the window. The record still
    // belongs to the window and is deleted when its quadrant is freed, so the pointer must not be
    // kept across terrain_update_window.
    return terrain_sample_index(tx, tz, &at) ? terrain.window.tiles[at] : nullptr;
}

bool terrain_tile_has_shape(int64_t tx, int64_t tz) {
    const rep_tile* tile = terrain_tile_record(tx, tz);
    // A record flagged to keep its cell counts as having no shape here, just like a tile without a
    // record.
    if (!tile || (tile->flags & kRepTileKeepsCell)) return false;
    // An overlay that is not placed in this ground mode leaves the terrain's cell in place:
    // without it the tile would be a hole onto the sky.
    return !(tile->flags & kRepTileOverlay) || terrain_overlays_placed();
}

sTerrain_window_info terrain_window_info() {
    return {terrain.origin_x, terrain.origin_z, terrain.block_x, terrain.block_z,
            terrain.blocks_read};
}

// Set this before blocks are loaded: terrain_read_ids measures the file's ids against it for its
// report, and terrain_id_at uses it on every lookup inside the window.
void terrain_set_largest_ground_id(uint16_t id) {
    terrain.largest_ground_id = id;
}

int32_t terrain_shape_sort_base() {
    return terrain.shape_sort_base;
}

// terrain_set_tile_size overwrites this value, and terrain_setup calls that when the first block
// gives a GAP, so a custom base has to be set after setup.
void terrain_set_shape_sort_base(int32_t base) {
    terrain.shape_sort_base = base;
}

// Null switches the hook off. It is called from FreeTile, once for each record that leaves with
// its quadrant.
void terrain_set_release_tile_hook(void (*hook)(rep_tile* tile)) {
    terrain.release_tile_hook = hook;
}

void terrain_viewer_cell(int64_t* x, int64_t* z) {
    *x = terrain.cell_x[0];
    *z = terrain.cell_z[0];
}

int32_t terrain_previous_altitude() {
    return terrain.previous_altitude;
}

// Refers to the live window, not a copy, so its contents change when terrain_update_window moves
// or loads quadrants.
const sTerrain_block& terrain_window() {
    return terrain.window;
}
