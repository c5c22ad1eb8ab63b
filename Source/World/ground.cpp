// Ground textures: reading the texture list and its atlases, cutting them into one surface a
// texture (mode 2 and 4) or pointing records into the files (modes 0, 1 and 3), the texture
// pages of the paged modes, and the three routines that texture a terrain triangle.
#include "Source/World/ground.h"
#include "Source/World/ground_shape.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Source/Base/stop.h"
#include "Source/Core/cmdline.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/sur_file.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/World/terrain.h"

namespace {

// Builds a table of texture records by ground id and level of detail, and gives the terrain a
// routine that sets the texture and coordinates of a triangle. ground_setup runs the steps in
// order: load the files, read the list, split the distant textures, cut or link the records, and
// make pages where the mode uses them. The triangle routines then look records up by level, tile
// and id. When the driver loses a surface, the loaders mostly just set a request flag, and
// ground_before_update acts on it. The shared state is `ground`, whose records live in batches
// until ground_free.
constexpr const char* kFtiName = "GNDTEX.FTI";
constexpr const char* kDistantName = "GNDDIST.SUR";
// LoadLevel uses three neighbouring names from this list: A to C, or B to D when
// engine_options.ground_texture is set.
constexpr const char* kLevelFiles[4] = {"GNDTEXA.SUR", "GNDTEXB.SUR", "GNDTEXC.SUR", "GNDTEXD.SUR"};
constexpr int32_t kCutMipDistance = 2048000;  // 2000 m
// The largest distance in cells at which a level still uses its own texture; past it the next
// coarser level's texture is used. -1 means no limit, and as levels 2 and 3 have none, level + 1
// never goes above 2.
constexpr int kLimits[kTerrainLevels] = {4, 8, -1, -1};
constexpr int kMaxPages = 128;
constexpr int kRecordBatch = 64;

struct sGround_state {
    bool first = true;
    bool loaded = false;
    int requested = -1;  // -1: not asked yet, the command line's request holds
    // Set once a mode other than the automatic one, and other than the one in use, has been
    // requested. From then on set-ups no longer choose the mode from the device.
    bool sticks = false;
    int mode = -1;  // none in use before the first set-up, so a request for mode 0 sticks too
    bool creating = false;  // loaders do nothing while we make surfaces ourselves
    bool setup_requested = false;
    bool pages_requested = false;
    sGround_texture* c[kGroundIds] = {};
    // Indexed by id, then by bits of the tile's x, then of its z. One entry of c covers the same
    // ground as 2 x 2 entries of b or 4 x 4 of a.
    sGround_texture* b[kGroundIds][2][2] = {};
    sGround_texture* a[kGroundIds][4][4] = {};
    sGround_texture* distant[kGroundDistant] = {};
    int distant_count = 0;
    int largest = 0;
    sSurface* atlas = nullptr;
    sSurface* file_a = nullptr;
    sSurface* file_b = nullptr;
    bool a_short = false;
    sSurface* pages[kMaxPages] = {};
    int page_count = 0;
    int page_shift = 8;  // log2 of the page side
    // Records come from batches and go back to a free list.
    std::vector<sGround_texture*> batches;
    // These pointers lead into the batches, so the list must be emptied whenever the batches are
    // deleted.
    std::vector<sGround_texture*> free_list;
};

sGround_state ground;

std::string TexturePath(const char* name) {
    return fileio_tree_path(terrain_texture_dir(), name);
}

// The flight cannot go on without its ground: the message names the file by its path in the
// run tree and what the surface reader found wrong with it.
[[noreturn]] void stop_ground_texture(const char* name) {
    const std::string& problem = sur_last_problem();
    stop("Error creating / loading ground texture: %s: %s", TexturePath(name).c_str(),
         problem.empty() ? "it cannot be read" : problem.c_str());
}

sGround_texture* NewRecord() {
    if (ground.free_list.empty()) {
        auto* batch = new (std::nothrow) sGround_texture[kRecordBatch];
        if (!batch) stop("No memory for more sGTexures");
        ground.batches.push_back(batch);
        // Pushed in reverse, so that taking from the back hands out the batch from its first
        // record on.
        for (int i = kRecordBatch - 1; i >= 0; --i) ground.free_list.push_back(&batch[i]);
    }
    sGround_texture* record = ground.free_list.back();
    ground.free_list.pop_back();
    *record = sGround_texture{};
    return record;
}

int32_t Shift(int32_t value, int s) {
    return s >= 0 ? value << s : value >> -s;
}

// Rounds up: 256 gives 8 and 300 gives 9. Values of 1 or less give 0.
int Log2(int32_t value) {
    int n = 0;
    while ((int32_t(1) << n) < value) ++n;
    return n;
}

// ---- Loaders: the display driver calls them when it must restore a surface ----------------

int32_t PageLoader(sSurface*, void*) {
    // Surfaces made by our own set-up must not ask for another set-up. Otherwise only a request is
    // noted, and ground_before_update rebuilds the pages at the next update.
    if (ground.creating) return 1;
    terrain_request_rebuild();
    ground.pages_requested = true;
    return 1;
}

int32_t CutLoader(sSurface*, void*) {
    if (ground.creating) return 1;
    terrain_request_rebuild();
    // A full set-up is needed here, because SplitSurfaces frees the level files once the pieces
    // are cut and nothing is left to copy from.
    ground.setup_requested = true;
    return 1;
}

void SplitDistant(sSurface* source);

int32_t DistantLoader(sSurface*, void*) {
    // A pending full set-up loads the distant file anyway. Otherwise the pieces are rebuilt at
    // once, unlike in the other two loaders.
    if (ground.creating || ground.setup_requested) return 1;
    sSurface* source = sur_load(terrain_texture_dir(), kDistantName, kSurfTexture);
    // The old pieces are given up only after the file has been read, so a failed load leaves the
    // table as it was.
    if (!source) return 0;
    ground.creating = true;
    for (int i = 0; i < kGroundDistant; ++i) {
        if (ground.distant[i]) {
            surf_free(ground.distant[i]->source);
            ground.free_list.push_back(ground.distant[i]);
            ground.distant[i] = nullptr;
        }
    }
    SplitDistant(source);
    ground.creating = false;
    terrain_request_rebuild();
    return 1;
}

// ---- Cutting -----------------------------------------------------------------------------

void SplitDistant(sSurface* source) {
    // Takes over `source` and frees it on both paths, so callers must not use it afterwards.
    const int w = source->width, h = source->height;
    if (!((w == 64 && h == 64) || (w == 128 && h == 64) || (w == 128 && h == 128))) {
        sur_free(source);
        stop("gnddist.sur must be 64x64, 128x64 or 128x128: %s is %d x %d",
             TexturePath(kDistantName).c_str(), w, h);
    }
    // 64 x 64 gives 1 piece, 128 x 64 gives 2 and 128 x 128 gives 4. They are numbered by rows, so
    // piece 3 comes from (64, 64).
    ground.distant_count = (w / 64) * (h / 64);
    for (int i = 0; i < ground.distant_count; ++i) {
        sSurface* piece = surf_create(kSurfTexture | kSurfRepeat, 64, 64, 0, kCutMipDistance, 256,
                                      DistantLoader, nullptr);
        if (!piece) stop("Error creating surface in split_d_textures");
        surf_blit(source, (i & 1) * 64, (i >> 1) * 64, 64, 64, piece, 0, 0, 0);
        sGround_texture* record = NewRecord();
        record->page.size = 64;
        record->page.surface = piece;
        // `source` is the owning pointer: ground_free and DistantLoader free the piece through it,
        // while page.surface may come to name a shared page.
        record->source = piece;
        ground.distant[i] = record;
    }
    sur_free(source);
}

// A level surface for a record cut from `file`. A region with any texel not fully opaque gets a
// one-bit transparency surface so its holes stay holes.
sSurface* CreateLevelSurface(sSurface* file, sGround_texture* record) {
    uint16_t flags = kSurfTexture;
    // The test looks at the file's kind bits, so records cut from one file all get the same
    // answer. A null result is passed back for the caller to stop on.
    if (file->flags & kSurfKindMask) flags |= kSurfKeyed;
    sSurface* surface = surf_create(flags, record->page.size, record->page.size, 0, kCutMipDistance,
                                    256, CutLoader, nullptr);
    if (surface)
        surf_blit(file, record->source_x, record->source_y, record->page.size, record->page.size,
                  surface, 0, 0, 0);
    return surface;
}

// The B and A records of every id, pointing into the B and A files. Regions that leave a file
// are reported; the blit clips them.
void MakeFinerRecords(bool cut) {
    for (int id = 1; id <= ground.largest; ++id) {
        const sGround_texture* c = ground.c[id];
        if (!c) continue;
        // The finer files show the same ground at two and four times the scale, so pieces keep the
        // coarse texture's size in texels and their number grows instead.
        const int32_t size = c->page.size;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                sGround_texture* r = NewRecord();
                r->page.size = size;
                r->source_x = size * i + 2 * c->source_x;
                // Picture rows run down while z runs up, so j is turned over. For size 128 and a
                // coarse texture at (128, 0), the piece i = 1, j = 0 comes from (384, 128) and i =
                // 1, j = 1 from (384, 0).
                r->source_y = size * (1 - j) + 2 * c->source_y;
                r->source = ground.file_b;
                if (r->source_x + size > ground.file_b->width ||
                    r->source_y + size > ground.file_b->height)
                    debug_log("GROUND", "texture %d reaches beyond %s", id, kLevelFiles[1]);
                if (cut) {
                    r->page.surface = CreateLevelSurface(ground.file_b, r);
                    if (!r->page.surface)
                        stop("Error creating B level surface in setup_ground_surface_split");
                    r->source = r->page.surface;
                }
                ground.b[id][i][j] = r;
            }
        // The A file is four times the coarse scale, so a quarter of its height is the coarse row
        // it reaches: 1024 rows cover coarse textures that end by row 256. Entries left empty here
        // are filled in by ground_record_at.
        const bool covered = !ground.a_short || c->source_y + size <= ground.file_a->height / 4;
        if (!covered) continue;  // a short A file: the B texture stands in
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                sGround_texture* r = NewRecord();
                r->page.size = size;
                r->source_x = size * i + 4 * c->source_x;
                r->source_y = size * (3 - j) + 4 * c->source_y;
                r->source = ground.file_a;
                if (cut) {
                    r->page.surface = CreateLevelSurface(ground.file_a, r);
                    if (!r->page.surface)
                        stop("Error creating A level surface in setup_ground_surface_split");
                    // From here on the record owns its surface through `source`, which is what
                    // ground_free compares with the shared files.
                    r->source = r->page.surface;
                }
                ground.a[id][i][j] = r;
            }
    }
}

void SplitSurfaces() {
    for (int id = 1; id <= ground.largest; ++id) {
        sGround_texture* c = ground.c[id];
        if (!c) continue;
        sSurface* surface = surf_create(kSurfTexture, c->page.size, c->page.size, 0,
                                        kCutMipDistance, 256, CutLoader, nullptr);
        if (!surface) stop("Error creating C level surface in setup_ground_surface_split");
        surf_blit(ground.atlas, c->source_x, c->source_y, c->page.size, c->page.size, surface, 0, 0,
                  0);
        c->page.surface = surface;
        c->source = surface;
    }
    sur_free(ground.atlas);
    ground.atlas = nullptr;
    // The finer records are placed from the coarse records' source_x and source_y, so this must
    // come before those are set to zero below.
    MakeFinerRecords(true);
    sur_free(ground.file_b);
    sur_free(ground.file_a);
    // Cleared because ground_free compares record sources with these pointers and frees them as
    // well.
    ground.file_b = ground.file_a = nullptr;
    auto zero = [](sGround_texture* r) {
        if (!r) return;
        // A cut texture starts at the corner of its own surface. In mode 4 get_ground_texture
        // copies from source_x and source_y, so the old file positions would read the wrong
        // texels.
        r->source_x = r->source_y = r->page.x = r->page.y = 0;
    };
    for (int id = 1; id <= ground.largest; ++id) {
        zero(ground.c[id]);
        for (auto& row : ground.b[id])
            for (auto* r : row) zero(r);
        for (auto& row : ground.a[id])
            for (auto* r : row) zero(r);
    }
}

void LinkSources() {
    for (int id = 1; id <= ground.largest; ++id)
        if (ground.c[id]) ground.c[id]->source = ground.atlas;
    MakeFinerRecords(false);
    // The record is treated as already lying in the file, at its source position. In modes 0 and 1
    // get_ground_texture then asks texture memory for a place in a page before the record is
    // drawn.
    auto link = [](sGround_texture* r) {
        if (!r) return;
        r->page.x = r->source_x;
        r->page.y = r->source_y;
        r->page.surface = r->source;
    };
    for (int id = 1; id <= ground.largest; ++id) {
        link(ground.c[id]);
        for (auto& row : ground.b[id])
            for (auto* r : row) link(r);
        for (auto& row : ground.a[id])
            for (auto* r : row) link(r);
    }
}

// Visits the coarse, B and A records that exist. The distant ones are not visited; SetupPages and
// ground_free walk those in loops of their own.
template <typename Fn>
void ForEachRecord(Fn fn) {
    for (int id = 0; id < kGroundIds; ++id) {
        if (ground.c[id]) fn(ground.c[id]);
        for (auto& row : ground.b[id])
            for (auto* r : row)
                if (r) fn(r);
        for (auto& row : ground.a[id])
            for (auto* r : row)
                if (r) fn(r);
    }
}

void FreePages() {
    // Texture memory lets go of its places and regions first, as they lie inside the page surfaces
    // freed next.
    texmem_release_all();
    texmem_free_regions();
    for (int i = 0; i < ground.page_count; ++i) surf_free(ground.pages[i]);
    ground.page_count = 0;
}

void SetupPages() {
    // Mode 0 has fixed pages of 256 texels a side; the other paged modes take the side of the
    // largest record.
    int32_t side = 256;
    if (ground.mode != 0) {
        side = 0;
        ForEachRecord([&](sGround_texture* r) {
            if (r->page.size > side) side = r->page.size;
        });
        // The distant textures go through the pages as well.
        for (const sGround_texture* r : ground.distant)
            if (r && r->page.size > side) side = r->page.size;
        if (side == 0) side = 256;
    }
    // Pages of at least one largest texture, so a 512-texel texture still finds a place.
    int count = 8 * (256 / side) * (256 / side);
    // The formula gives 8 pages of 256, 32 of 128 or 128 of 64, the same texel total each time. At
    // 512 the integer division gives 0, which is raised to one page.
    if (count < 1) count = 1;
    if (count > kMaxPages) count = kMaxPages;
    ground.page_shift = Log2(side);
    ground.creating = true;
    for (int i = 0; i < count; ++i) {
        sSurface* page = surf_create(kSurfTexture | kSurfVideoMemory, side, side, 0, 0, 256,
                                     PageLoader, nullptr);
        if (!page) stop("NULL surface in setup_video_textures: %d (Out of video memory?)", i);
        ground.pages[i] = page;
        // Counted up page by page, so that a stop halfway leaves FreePages with the number really
        // made.
        ground.page_count = i + 1;
        register_ground_tex_surface(page);
    }
    ground.creating = false;
    // New pages are empty. Clearing the flag makes get_ground_texture find a place and copy the
    // texels again at the next use.
    ForEachRecord([](sGround_texture* r) { r->page.flags &= ~kTexHoldsLeaf; });
}

// Only forgets the pointers. Surfaces must have been freed and records given back beforehand.
void ClearTables() {
    std::memset(ground.c, 0, sizeof ground.c);
    std::memset(ground.b, 0, sizeof ground.b);
    std::memset(ground.a, 0, sizeof ground.a);
    std::memset(ground.distant, 0, sizeof ground.distant);
    ground.distant_count = 0;
    ground.largest = 0;
}

int64_t CellDistance(int32_t tile_x, int32_t tile_z) {
    int64_t cell_x, cell_z;
    terrain_viewer_cell(&cell_x, &cell_z);
    return ground_distance(std::llabs(int64_t(tile_x) - cell_x),
                           std::llabs(int64_t(tile_z) - cell_z));
}

bool WithinLimit(int level, int32_t tile_x, int32_t tile_z) {
    // The distance is measured from the tile without du and dv, so triangles of one tile and level
    // agree on which texture level to use.
    const int limit = level < kTerrainLevels ? kLimits[level] : -1;
    return limit < 0 || CellDistance(tile_x, tile_z) <= limit;
}

void PagedTriangle(sGPolygon* polygon, const sTerrain_template* corners, int level, int32_t tile_x,
                   int32_t tile_z, int32_t du, int32_t dv, uint16_t id) {
    // Shifting texels left by k gives 65536ths of the page: with 256-texel pages k is 8 and a
    // texel is 256 units. The 8 added to u0 and v0 below moves the origin slightly inside the
    // texture.
    const int k = 16 - ground.page_shift;
    const int32_t x = tile_x + du, z = tile_z + dv;
    sGround_texture* record;
    int32_t size, u0, v0;
    if (WithinLimit(level, tile_x, tile_z)) {
        record = get_ground_texture(level, x, z, id);
        size = record->page.size;
        u0 = (record->page.x << k) + 8;
        v0 = (record->page.y << k) + 8;
    } else {
        record = get_ground_texture(level + 1, x, z, id);
        // The coarser texture covers 2 x 2 tiles of this level, so the triangle gets one quarter
        // of it, half the size each way.
        size = record->page.size / 2;
        u0 = (record->page.x << k) + 8;
        v0 = (record->page.y << k) + 8;
        // An odd column takes the right half. An even row takes the lower half, as v runs against
        // z. For a 128-texel record and k = 8 the step is 64 << 8 = 16384.
        if ((x >> level) & 1) u0 += size << k;
        if (!((z >> level) & 1)) v0 += size << k;
    }
    polygon->count = 3;
    polygon->texture = record->page.surface;
    polygon->colour = ColourFromArgb(kGroundColour);
    ground_paged_pairs(corners, u0, v0, size, k, id, polygon->pairs);
}

void OwnSurfaceTriangle(sGPolygon* polygon, const sTerrain_template* corners, int level,
                        int32_t tile_x, int32_t tile_z, int32_t du, int32_t dv, uint16_t id) {
    const int32_t x = tile_x + du, z = tile_z + dv;
    bool within = WithinLimit(level, tile_x, tile_z);
    sGround_texture* record = nullptr;
    if (level == 0) {
        record = ground_record_at(0, x, z, id);
        // A level 0 texture with transparent texels is kept at any distance, so the limit does not
        // apply to it.
        if (record->page.surface && (record->page.surface->flags & kSurfKeyed)) within = true;
    }
    int k, full;
    int32_t u0, v0;
    if (within) {
        if (!record) record = ground_record_at(level, x, z, id);
        k = 8;
        // Mirrored coordinates start from full + 8 = 65535, the last 16-bit value, so the mirrored
        // edge does not wrap round.
        full = 65527;
        u0 = v0 = 8;
    } else {
        record = ground_record_at(level + 1, x, z, id);
        k = 7;
        full = 32763;
        // 32771 is the start of the second half plus a small inset. As in PagedTriangle, odd x
        // takes the right half and even z the lower one.
        u0 = ((x >> level) & 1) ? 32771 : 8;
        v0 = ((z >> level) & 1) ? 8 : 32771;
    }
    polygon->count = 3;
    polygon->texture = record->page.surface;
    polygon->colour = ColourFromArgb(kGroundColour);
    ground_own_pairs(corners, u0, v0, k, full, id, polygon->pairs);
}

void AtlasTriangle(sGPolygon* polygon, const sTerrain_template* corners, int level, int32_t tile_x,
                   int32_t tile_z, int32_t du, int32_t dv, uint16_t id) {
    const int32_t x = tile_x + du, z = tile_z + dv;
    const bool within = WithinLimit(level, tile_x, tile_z);
    sGround_texture* record = ground_record_at(within ? level : level + 1, x, z, id);
    sSurface* source = record->source;
    // Here the whole file is the texture, so k follows from the file's width. A record without a
    // source is treated as 256 wide.
    const int k = 16 - (source ? source->width_shift : 8);
    int32_t size = record->page.size;
    int32_t u0 = (record->source_x << k) + 8;
    int32_t v0 = (record->source_y << k) + 8;
    if (!within) {
        size /= 2;
        if ((x >> level) & 1) u0 += size << k;
        if (!((z >> level) & 1)) v0 += size << k;
    }
    polygon->count = 3;
    polygon->texture = source;
    polygon->colour = ColourFromArgb(kGroundColour);
    ground_paged_pairs(corners, u0, v0, size, k, id, polygon->pairs);
    // The offsets are fractions of the width; v must be a fraction of the height.
    if (source && source->height > 0)
        for (auto& pair : polygon->pairs)
            pair[1] = int32_t(int64_t(pair[1]) * source->width / source->height);
}

// Never returns null: a file that cannot be loaded stops the program with its path and the
// reader's message.
sSurface* LoadLevel(int level, uint16_t flags) {
    const int file = level + (engine_options.ground_texture ? 1 : 0);
    sSurface* surface = sur_load(terrain_texture_dir(), kLevelFiles[file], flags);
    if (!surface) stop_ground_texture(kLevelFiles[file]);
    return surface;
}

}  // namespace

// ---- Pure parts ----------------------------------------------------------------------------

int32_t ground_round_size(int32_t width) {
    int32_t size = 1;
    while (size < width) {
        // Widths are rounded up to a power of two, with 1024 as the ceiling: 100 gives 128, 300
        // gives 512, and 600 or 1500 gives 1024.
        if (size > 256) return size * 2;
        size *= 2;
    }
    return size;
}

int ground_choose_mode(uint32_t device_caps, int32_t screen_type) {
    return ((device_caps & kDevCapHardware) || screen_type == kScreenNone) ? 2 : 0;
}

int64_t ground_distance(int64_t dx, int64_t dz) {
    // An estimate without a square root: the longer side plus about half of the shorter. For 3 and
    // 8 it gives 11 - 1 = 10.
    return dx + dz - (dx < dz ? dx : dz) / 2;
}

void ground_paged_pairs(const sTerrain_template* corners, int32_t u0, int32_t v0, int32_t size,
                        int k, uint16_t id, int32_t pairs[3][2]) {
    for (int i = 0; i < 3; ++i) {
        // Template corners are 256ths of the texture, which the k - 8 accounts for. With size 128,
        // corner 128 and k = 8, q is 16384, which is 64 texels of 256 units.
        const int32_t q = Shift(size * corners->u[i], k - 8);
        const int32_t w = Shift(size * corners->v[i], k - 8);
        int32_t u = u0 + q, v = v0 + w;
        // kGroundMirror turns mirroring on and kGroundMirrorV chooses the axis: v when set, u when
        // clear. The offset is then counted back from the texture's far edge.
        if (id & kGroundMirror) {
            if (id & kGroundMirrorV)
                v = v0 - w + (size << k);
            else
                u = u0 - q + (size << k);
        }
        pairs[i][0] = u;
        pairs[i][1] = v;
    }
}

void ground_own_pairs(const sTerrain_template* corners, int32_t u0, int32_t v0, int k, int32_t full,
                      uint16_t id, int32_t pairs[3][2]) {
    for (int i = 0; i < 3; ++i) {
        // The texture fills its surface, or half of it each way for the coarser level, so a plain
        // shift takes the place of the size used in ground_paged_pairs.
        int32_t u = (int32_t(corners->u[i]) << k) + u0;
        int32_t v = (int32_t(corners->v[i]) << k) + v0;
        if (id & kGroundMirror) {
            if (id & kGroundMirrorV)
                v = full - (int32_t(corners->v[i]) << k) + v0;
            else
                u = full - (int32_t(corners->u[i]) << k) + u0;
        }
        pairs[i][0] = u;
        pairs[i][1] = v;
    }
}

// ---- The texture list ----------------------------------------------------------------------

int ground_read_fti(sFolder* folder, sSurface* atlas) {
    const std::string path = fileio_tree_path(folder, kFtiName);
    sFile* file = sfopen(folder, kFtiName, "rt");
    if (!file) stop("Ground texture FTI file not found: %s", path.c_str());
    char word[64];
    int32_t version = 0;
    // The list opens with a word, which is not checked, and a version number that must be 4. The
    // file is closed before each stop.
    if (!sfscan_word(file, word, sizeof word) || !sfscan_int(file, &version) || version != 4) {
        sfclose(file);
        stop("Ground can only load version 4 FTI files: %s", path.c_str());
    }
    const int64_t width = atlas->width, height = atlas->height;
    for (;;) {
        int32_t id = 0, count = 0;
        char name[64];
        // The list has no end mark: it ends where no further id can be read.
        if (!sfscan_int(file, &id)) break;
        if (!sfscan_word(file, name, sizeof name) || !sfscan_int(file, &count)) {
            sfclose(file);
            stop("Ground textures must have 4 points: ID=%d in %s", int(id), path.c_str());
        }
        if (id >= kGroundIds || id < 1) {
            sfclose(file);
            stop("Ground texture ID too large: ID=%d, max=%d, in: %s", int(id), kGroundIds,
                 path.c_str());
        }
        // A new id may only be one above the largest so far, which keeps the table without gaps.
        // An id seen before is allowed and replaces its earlier entry.
        if (id > ground.largest + 1) {
            sfclose(file);
            stop("Ground texture IDs not sequential in: %s", path.c_str());
        }
        if (count != 4) {
            sfclose(file);
            stop("Ground textures must have 4 points: ID=%d in %s", int(id), path.c_str());
        }
        int32_t px[4], py[4];
        bool outside = false;
        for (int i = 0; i < 4; ++i) {
            if (!sfscan_int(file, &px[i]) || !sfscan_int(file, &py[i])) {
                sfclose(file);
                stop("Ground textures must have 4 points: ID=%d in %s", int(id), path.c_str());
            }
            if (px[i] < 0 || px[i] > 65536 || py[i] < 0 || py[i] > 65536) outside = true;
            // Points are 65536ths of the atlas: 32768 in an atlas 1024 wide is texel 512. Values
            // out of range are only logged, further down.
            px[i] = int32_t((int64_t(px[i]) * width) >> 16);
            py[i] = int32_t((int64_t(py[i]) * height) >> 16);
        }
        // Point 0 is the bottom left, 1 the top left and 2 the top right. Point 1 therefore gives
        // the source corner, and the width between points 1 and 2 gives the size of the square;
        // the height is not used.
        if (px[2] <= px[1] || py[0] <= py[1]) {
            sfclose(file);
            stop("Texture points must start at bottom left: %s id: %d", path.c_str(), int(id));
        }
        // A repeated id keeps its record and overwrites it, so nothing is lost from the free list.
        sGround_texture* record = ground.c[id] ? ground.c[id] : NewRecord();
        *record = sGround_texture{};
        record->source_x = px[1];
        record->source_y = py[1];
        record->page.size = ground_round_size(px[2] - px[1]);
        record->source = atlas;
        if (outside || record->source_x + record->page.size > width ||
            record->source_y + record->page.size > height)
            debug_log("GROUND", "texture %d of %s reaches beyond the atlas", int(id), kFtiName);
        ground.c[id] = record;
        if (id > ground.largest) ground.largest = id;
    }
    sfclose(file);
    return ground.largest;
}

// ---- Lookups ---------------------------------------------------------------------------------

sGround_texture* ground_record_at(int level, int32_t x, int32_t z, uint16_t id) {
    if (level >= 3) {
        // Bits 12 and 13 of the id choose one of up to four distant textures.
        int index = (id >> 12) & 3;
        // Terrain data may name a distant texture the file does not hold.
        if (index >= ground.distant_count || !ground.distant[index]) index = 0;
        sGround_texture* record = ground.distant[index];
        if (!record)
            stop("NULL Texture data in get_ground_texture: level %d, tile_x %d, tile_y %d, ID %d",
                 level, int(x), int(z), int(id));
        record->page.last_drawn = gfx_state.frame_counter;
        return record;
    }
    // The low nine bits are the texture number; a number past the table counts as a missing
    // texture and ends in the stop below.
    const int n = id & 0x1FF;
    sGround_texture* record = n < kGroundIds ? ground.c[n] : nullptr;
    // Level 1 uses bit 1 of x and z, level 0 the two lowest bits, and level 2 the coarse record
    // itself. Tile (6, 3) gives b[n][1][1] and a[n][2][3].
    if (record && level == 1) record = ground.b[n][(x >> 1) & 1][(z >> 1) & 1];
    if (record && level == 0) {
        // A short A file leaves entries empty: the B texture stands in.
        sGround_texture* fine = ground.a[n][x & 3][z & 3];
        record = fine ? fine : ground.b[n][(x >> 1) & 1][(z >> 1) & 1];
    }
    if (!record)
        stop("NULL Texture data in get_ground_texture: level %d, tile_x %d, tile_y %d, ID %d",
             level, int(x), int(z), int(id));
    return record;
}

sGround_texture* get_ground_texture(int level, int32_t x, int32_t z, uint16_t id) {
    sGround_texture* record = ground_record_at(level, x, z, id);
    record->page.last_drawn = gfx_state.frame_counter;
    // Texels are copied only when the record has no place in a page yet. Without pages, as in
    // modes 2 and 3, this is a plain lookup.
    if (!(record->page.flags & kTexHoldsLeaf) && ground.page_count > 0) {
        if (texmem_alloc(&record->page))
            surf_blit(record->source, record->source_x, record->source_y, record->page.size,
                      record->page.size, record->page.surface, record->page.x, record->page.y, 0);
    }
    return record;
}

int ground_largest_id() {
    return ground.largest;
}
int ground_distant_count() {
    return ground.distant_count;
}
int ground_mode() {
    return ground.mode;
}

void ground_request_mode(int mode) {
    // Takes effect at the next ground_setup; nothing is rebuilt here.
    ground.requested = mode;
}

// ---- Set-up and tidy-up --------------------------------------------------------------------

void ground_free() {
    if (!ground.loaded) return;
    // Cleared first, so a second call does nothing.
    ground.loaded = false;
    const int mode = ground.mode;
    // These are the modes for which ground_setup calls SetupPages. Mode 4 both owns cut surfaces
    // and uses pages, so it appears in the test further down too.
    if (mode == 0 || mode == 1 || mode == 4) FreePages();
    // A record's own surface is its source; in the paged modes its page is texture memory's.
    for (auto*& r : ground.distant)
        if (r) {
            surf_free(r->source);
            ground.free_list.push_back(r);
            r = nullptr;
        }
    // Only a cut record owns its source. A set-up stopped by a fatal error leaves records not yet
    // cut pointing at the shared files, which are freed once below.
    if (mode == 2 || mode == 4)
        ForEachRecord([](sGround_texture* r) {
            if (r->source != ground.atlas && r->source != ground.file_a &&
                r->source != ground.file_b)
                surf_free(r->source);
        });
    sur_free(ground.atlas);
    sur_free(ground.file_b);
    sur_free(ground.file_a);
    ground.atlas = ground.file_a = ground.file_b = nullptr;
    ClearTables();
    // No record is in use any more: the batches go back whole, so a tidied-up ground holds no
    // memory (the next set-up makes new ones).
    for (auto* batch : ground.batches) delete[] batch;
    ground.batches.clear();
    ground.free_list.clear();
    terrain_set_largest_ground_id(0x1FF);
    // The terrain must not call back once the records are gone, so the triangle routine and the
    // update hook are both taken out.
    terrain_set_texture_callback(nullptr);
    terrain_set_update_hook(nullptr);
    terrain_request_swap();
}

void ground_setup(const sVector* viewer) {
    if (!ground.first) ground_free();
    ground.first = false;
    ground_shape_tidyup();
    // Set before the steps that can stop, so that ground_free still releases what a half-finished
    // set-up has made.
    ground.loaded = true;
    if (ground.requested < 0) ground.requested = engine_options.ground_mode;
    // A full set-up makes the pages again too, so it answers both kinds of request.
    ground.setup_requested = ground.pages_requested = false;

    if (ground.requested != kGroundModeAutomatic && ground.requested != ground.mode)
        ground.sticks = true;
    if (!ground.sticks)
        ground.requested = ground_choose_mode(gfx_state.device_caps, gfx_state.type);
    ground.mode = ground.requested;
    if (ground.mode < 0 || ground.mode > 4) stop("Invalid ground mode -gm%d", ground.mode);

    terrain_free_vertex_table();
    terrain_alloc_vertex_table();
    ClearTables();

    ground.creating = true;
    const uint16_t opaque = kSurfTexture | kSurCallerKind;
    ground.file_a = LoadLevel(0, ground.mode == 2 ? kSurfTexture : opaque);
    ground.file_b = LoadLevel(1, opaque);
    // A full A file is twice the height of B. With both at 512 rows, 256 < 512 marks A as short.
    ground.a_short = ground.file_a->height / 2 < ground.file_b->height;
    ground.atlas = LoadLevel(2, kSurfTexture);
    // The atlas must be loaded first, since the list's points are turned into texels of its size.
    // The B and A records made later start from the records read here.
    ground_read_fti(terrain_texture_dir(), ground.atlas);
    sSurface* distant = sur_load(terrain_texture_dir(), kDistantName, kSurfTexture);
    if (!distant) stop_ground_texture(kDistantName);
    SplitDistant(distant);

    terrain_texture_fn routine = nullptr;
    switch (ground.mode) {
        case 0:
        case 1:
            LinkSources();
            routine = PagedTriangle;
            break;
        case 2:
            SplitSurfaces();
            routine = OwnSurfaceTriangle;
            break;
        case 3:
            LinkSources();
            routine = AtlasTriangle;
            break;
        // Mode 4: textures are cut into surfaces of their own as in mode 2, but drawn from pages
        // filled from those surfaces.
        default:
            SplitSurfaces();
            routine = PagedTriangle;
            break;
    }
    ground.creating = false;
    // Comes after the cutting or linking, because SetupPages sizes the pages by the largest
    // record.
    if (ground.mode != 2 && ground.mode != 3) SetupPages();
    terrain_set_largest_ground_id(uint16_t(ground.largest));
    terrain_set_texture_callback(routine);
    terrain_set_update_hook(ground_before_update);
    terrain_set_ground_mode(ground.mode);

    // Without a viewer the terrain is set up around the origin.
    const sVector at = viewer ? *viewer : sVector{};
    terrain_set_viewer(at.x, at.z);
    terrain_update_window();
    terrain_forget_viewer_cells();
    terrain_set_shape_sort_base(terrain_tile_size() + terrain_tile_size() / 2);
    terrain_update(&at);
}

void ground_before_update(const sVector* viewer) {
    // The full set-up is tested first because it clears both flags; rebuilding the pages as well
    // would be wasted work.
    if (ground.setup_requested) {
        ground_setup(viewer);
    } else if (ground.pages_requested) {
        ground.pages_requested = false;
        FreePages();
        SetupPages();
    }
}

void ground_reset_for_tests() {
    ground_free();
    // ground_free returns early when nothing is loaded, so batches still held are deleted here
    // before the state is overwritten.
    for (auto* batch : ground.batches) delete[] batch;
    ground = sGround_state{};
}
