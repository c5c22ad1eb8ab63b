/*
 * Stands shapes on terrain tiles, each copy turned and bent to suit its tile. Terrain hooks drive
 * the work: an update places or removes strips of tiles, and a refresh re-picks the detail level
 * of the shapes already standing. Placing loads a base shape, finds or makes a copy that fits the
 * tile, and hands one level of it to the view. Tiles with equal flags and corner offsets share a
 * cached copy, and the list of placed shapes tells the cache which copies must stay. Teardown goes
 * elements first, then copies, then bases.
 */
#include "Source/World/ground_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/project.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_length.h"
#include "Source/World/ground.h"
#include "Source/World/shape.h"
#include "Source/World/terrain.h"

namespace {

constexpr uint32_t kEmptyKey = 0xFFFF;
constexpr uint16_t kOverlay = 0x400;
constexpr uint16_t kNothingPlaced = 0x2000;
// Either bit sends a shape down the sorted path. The overlay bit is one of the two, so an overlay
// is always sorted.
constexpr uint16_t kSortedBits = 0xC00;

struct sSlot {
    uint32_t key = kEmptyKey;  // the tile's flags word
    sShape_def* copy = nullptr;
    uint32_t packed = 0;
};

// One shape standing on a tile. The tile pointer is not owned, so the entry must go before the
// terrain frees the record; while the entry exists, its copy cannot be evicted from the cache.
struct sPlaced {
    rep_tile* tile;
    int64_t tile_x, tile_z;
    sView_element* element;
    sShape_def* copy;
    sShape_def* level;  // the level the element shows
    sVector position;
};

struct sGround_shapes {
    std::vector<sSlot> cache = std::vector<sSlot>(kGroundShapeCacheSlots);
    size_t cursor = 0;
    std::vector<sPlaced> placed;
    std::vector<sShape_def*> bases;  // loaded by this module, freed at tidy-up
    bool warned_full = false;
};

sGround_shapes gs;
// Turns are baked into a copy's points, so every unsorted element can share this one matrix.
sMatrix identity_matrix = [] {
    sMatrix m{};
    matrix_identity(&m);
    return m;
}();

void ForEachLevel(sShape_def* copy, auto fn) {
    for (sShape_def* level = copy; level; level = level->next) fn(level->part);
}

bool CopyInUse(const sShape_def* copy) {
    return std::any_of(gs.placed.begin(), gs.placed.end(),
                       [copy](const sPlaced& p) { return p.copy == copy; });
}

// A slot whose copy no placed shape uses; when every slot is in use the cache grows rather than
// searching forever.
size_t TakeSlot() {
    const size_t size = gs.cache.size();
    for (size_t tried = 0; tried < size; ++tried) {
        const size_t at = (gs.cursor + tried) % size;
        if (!gs.cache[at].copy || !CopyInUse(gs.cache[at].copy)) {
            shape_free_copy(gs.cache[at].copy);
            gs.cache[at] = sSlot{};
            gs.cursor = (at + 1) % size;
            return at;
        }
    }
    if (!gs.warned_full) {
        debug_log("TERRAIN", "Ground-shape cache full: growing past %d copies", int(size));
        gs.warned_full = true;
    }
    gs.cache.emplace_back();
    return gs.cache.size() - 1;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t Round(double v) {
    return int32_t(std::lround(v));
}

// Only widens the y range to take in the moved points; it never shrinks it.
void GrowBoxY(sShape_part& part) {
    for (int32_t i = 0; i < part.point_count; ++i) {
        part.box[1] = std::min(part.box[1], part.points[i].y);
        part.box[4] = std::max(part.box[4], part.points[i].y);
    }
}

// Steps to the next level while the distance has reached that level's range, so ranges must rise
// along the chain. The lod setting shortens the distance first: with a next range of 500 and a
// distance of 800, lod 0 moves on, but lod 2 halves it to 400 and stays.
sShape_def* LevelFor(sShape_def* copy, const sVector& position) {
    const int64_t d0 = view_fast_length(std::abs(int64_t(position.x) - view_state.viewer.x),
                                        std::abs(int64_t(position.y) - view_state.viewer.y),
                                        std::abs(int64_t(position.z) - view_state.viewer.z));
    const int32_t s = proj_state.lod;
    const int64_t d = s < 2 ? d0 : d0 >> (s >> 1);
    sShape_def* level = copy;
    while (level->next && d < level->next->range) level = level->next;
    return level;
}

// Shows `p.copy` at the level the viewer needs; an element already showing it stays.
void ShowElement(sPlaced& p) {
    sShape_def* level = LevelFor(p.copy, p.position);
    if (p.element && p.level == level) return;
    view_remove_element(p.element);
    // Both pointers are cleared before the new element is made, so if the view returns none,
    // neither the entry nor the tile still names the removed one.
    p.element = nullptr;
    p.tile->element = nullptr;
    const uint16_t flags = p.tile->flags;
    const int32_t extra = terrain_shape_sort_base() + int32_t(p.tile->height) * 1024;
    // One and a half times the level's range, multiplied in 64 bits so that a large range does not
    // overflow before the division.
    const int32_t user_value = int32_t(int64_t(level->range) * 3 / 2);
    sView_element* element = nullptr;
    if (!(flags & kSortedBits)) {
        element = view_add_shape(&level->part, &p.position, &identity_matrix, user_value, 0);
        if (element) element->sort_radius += extra;
    } else {
        if (flags & kOverlay) view_set_new_flags(2);
        element = view_add_sorted_shape(&level->part, &p.position, nullptr, user_value, 0);
        view_set_new_flags(0);
        if (element && element->kind == E_GROUP) {
            // The child list is circular with its head as a sentinel: the walk starts after the
            // head and ends on coming back to it. The sort offset goes on the children, doubled,
            // and not on the group itself.
            sList_node* children = view_shape_of(element)->children;
            for (sList_node* n = children ? children->next : nullptr; n && n != children;
                 n = n->next)
                static_cast<sView_element*>(n->data)->sort_radius += 2 * extra;
        }
        if (element && (flags & kOverlay)) {
            element->owner = level;
            ground_shape_mark_overlays(element);
        }
    }
    if (!element) return;
    element->owner = level;
    p.element = element;
    p.level = level;
    p.tile->element = element;
}

std::vector<sPlaced>::iterator FindPlaced(const rep_tile* tile) {
    return std::find_if(gs.placed.begin(), gs.placed.end(),
                        [tile](const sPlaced& p) { return p.tile == tile; });
}

void Unplace(std::vector<sPlaced>::iterator it) {
    view_remove_element(it->element);
    it->tile->element = nullptr;
    gs.placed.erase(it);
}

// The terrain frees a tile record when its block leaves the window.
void ReleaseTile(rep_tile* tile) {
    auto it = FindPlaced(tile);
    if (it != gs.placed.end()) Unplace(it);
}

// Rows run from z0 to z1 inclusive, while x1 is excluded. The + 1 is there because place and
// remove take the tile's far z edge and subtract one again.
void PlaceRows(int64_t z0, int64_t z1, int64_t x0, int64_t x1, bool place) {
    for (int64_t z = z0; z <= z1; ++z)
        for (int64_t x = x0; x < x1; ++x)
            place ? ground_shape_place(x, z + 1) : ground_shape_remove(x, z + 1);
}

void PlaceColumns(int64_t x0, int64_t x1, int64_t z0, int64_t z1, bool place) {
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t z = z0; z < z1; ++z)
            place ? ground_shape_place(x, z + 1) : ground_shape_remove(x, z + 1);
}

void RemoveAllHook() {
    ground_shape_remove_all(false);
}

}  // namespace

void ground_shape_install() {
    // Static, because the terrain is given its address and may use it after this function returns.
    static const sTerrain_ground_shape_hooks hooks{ground_shape_update_rows, ground_shape_refresh,
                                                   RemoveAllHook};
    terrain_set_ground_shape_hooks(&hooks);
    terrain_set_release_tile_hook(ReleaseTile);
}

// One byte per corner, first corner lowest: 1, 2, 0, 3 pack to 0x03000201. Values are clamped to
// 0..255, so 300 packs as 255.
uint32_t ground_shape_pack_offsets(int32_t o0, int32_t o1, int32_t o2, int32_t o3) {
    auto byte = [](int32_t v) { return uint32_t(std::clamp(v, 0, 255)); };
    return byte(o0) | byte(o1) << 8 | byte(o2) << 16 | byte(o3) << 24;
}

// Each turn maps (x, z) to (z, -x), so one turn takes (3, 1) to (1, -3). Negating a range swaps
// its ends, which is why the new minimum comes from the old maximum in the box.
void ground_shape_rotate(sShape_def* copy, int quarter_turns) {
    const int r = quarter_turns & 3;
    if (r == 0) return;
    ForEachLevel(copy, [r](sShape_part& part) {
        for (int32_t i = 0; i < part.point_count; ++i) {
            sVector& v = part.points[i];
            const int32_t x = v.x, z = v.z;
            if (r == 1) v.x = z, v.z = -x;
            if (r == 2) v.x = -x, v.z = -z;
            if (r == 3) v.x = -z, v.z = x;
        }
        // The footprint turns with the points.
        int32_t* b = part.box;
        const int32_t x0 = b[0], z0 = b[2], x1 = b[3], z1 = b[5];
        if (r == 1) b[0] = z0, b[3] = z1, b[2] = -x1, b[5] = -x0;
        if (r == 2) b[0] = -x1, b[3] = -x0, b[2] = -z1, b[5] = -z0;
        if (r == 3) b[0] = -z1, b[3] = -z0, b[2] = x0, b[5] = x1;
    });
}

// Treats the tile as two triangles split along x = z, each with its own slopes, and shears the
// points in y about the tile centre. Offsets 0, 10, 30, 20 on a 100 tile give x slope 0.1 and z
// slope 0.2 on both sides: the corner (50, 50) rises 15 and (-50, -50) drops 15. Both halves have
// the same slope along the diagonal, so they meet there, give or take rounding.
void ground_shape_deform(sShape_def* copy, int32_t o0, int32_t o1, int32_t o2, int32_t o3,
                         int32_t tile_metres) {
    if (tile_metres <= 0) return;
    const double g = tile_metres;
    const double a = (o1 - o0) / g, b = (o2 - o1) / g, c = (o2 - o3) / g, d = (o3 - o0) / g;
    ForEachLevel(copy, [&](sShape_part& part) {
        for (int32_t i = 0; i < part.point_count; ++i) {
            sVector& v = part.points[i];
            if (v.x > v.z)
                v.y = Round(Round(v.y + v.x * a) + v.z * b);
            else
                v.y = Round(Round(v.y + v.x * c) + v.z * d);
        }
        GrowBoxY(part);
    });
}

// Must run after turning and bending, since it reads the moved points. A two-point polygon gets
// its own direction as normal; longer ones use their first three points, whose order decides the
// side the normal faces.
void ground_shape_normals(sShape_def* copy) {
    ForEachLevel(copy, [](sShape_part& part) {
        for (int32_t i = 0; i < part.polygon_count; ++i) {
            sShape_polygon* polygon = part.polygons[i];
            if (!polygon || polygon->count < 2) continue;
            const sVector* p = part.points;
            const int32_t* at = polygon->indices;
            if (polygon->count < 3) {
                sVector n{p[at[1]].x - p[at[0]].x, p[at[1]].y - p[at[0]].y,
                          p[at[1]].z - p[at[0]].z};
                vector_normalise(&n);
                polygon->normal = n;
            } else {
                vector_normal_of_points(&p[at[1]], &p[at[0]], &p[at[2]], &polygon->normal);
            }
        }
    });
}

// The lookup ignores the shape itself, so equal flags must mean an equal shape; placing ensures
// this by building the file name from the low ten bits of the flags. The cache owns the result.
sShape_def* ground_shape_instance_copy(sShape_def* shape, int32_t o0, int32_t o1, int32_t o2,
                                       int32_t o3, uint16_t flags) {
    const uint32_t packed = ground_shape_pack_offsets(o0, o1, o2, o3);
    const bool bent = o0 != 0 || o1 != 0 || o2 != 0 || o3 != 0;
    for (const sSlot& slot : gs.cache)
        if (slot.copy && slot.key == flags && slot.packed == packed) return slot.copy;
    sShape_def* copy = shape_copy(shape, true, true);
    if (!copy) return nullptr;
    const int r = flags >> 14;
    if (bent || r != 0) {
        // Turning comes before bending because the offsets belong to the tile's corners, not the
        // shape's; the other way round, the slope would turn too.
        ground_shape_rotate(copy, r);
        if (bent) ground_shape_deform(copy, o0, o1, o2, o3, terrain_tile_size() >> 10);
        ground_shape_normals(copy);
    }
    // A slot is taken only once the copy exists, so a failed copy evicts nothing.
    const size_t at = TakeSlot();
    gs.cache[at] = sSlot{flags, copy, packed};
    return copy;
}

// Works on tile (a, b - 1) and does nothing if the tile already shows an element, so overlapping
// strips are harmless.
void ground_shape_place(int64_t a, int64_t b) {
    rep_tile* tile = terrain_tile_record(a, b - 1);
    if (!tile || (tile->flags & kNothingPlaced)) return;
    if ((tile->flags & kOverlay) && !terrain_overlays_placed()) return;
    if (tile->element) return;
    if (!tile->shape) {
        char name[32];
        std::snprintf(name, sizeof name, "gs_%03d.fsd", int(tile->flags & 0x3FF));
        tile->shape = shape_get(name);
        if (!tile->shape)
            stop("Can't find shape %s: the file is missing",
                 fileio_tree_path(terrain_shape_dir(), name).c_str());
        // Tiles with the same id may get the same base, so it is listed once and later freed once.
        if (std::find(gs.bases.begin(), gs.bases.end(), tile->shape) == gs.bases.end())
            gs.bases.push_back(tile->shape);
    }
    const int64_t t = terrain_tile_size();
    // The tile's centre. With a tile size of 2048, a = 3 and b = 5 give x 7168 and z 9216, the
    // middle of tile (3, 4).
    sVector position{int32_t(a * t + t / 2), 0, int32_t(b * t - t / 2)};
    position.y = terrain_height_at(position.x, position.z, false, nullptr, 0);
    if (position.y == kTerrainNoHeight) position.y = 0;
    const int32_t h[4] = {terrain_height_sample(a, b - 1), terrain_height_sample(a + 1, b - 1),
                          terrain_height_sample(a + 1, b), terrain_height_sample(a, b)};
    // Offsets are taken from the lowest corner, so tiles of equal slope at different altitudes
    // share a copy: heights 12, 15, 20, 14 become 0, 3, 8, 2.
    const int32_t m = *std::min_element(h, h + 4);
    sShape_def* copy = ground_shape_instance_copy(tile->shape, h[0] - m, h[1] - m, h[2] - m,
                                                  h[3] - m, tile->flags);
    if (!copy) return;
    gs.placed.push_back(sPlaced{tile, a, b - 1, nullptr, copy, nullptr, position});
    ShowElement(gs.placed.back());
    // With no element the entry is dropped again; the copy stays cached for a later try.
    if (!gs.placed.back().element) gs.placed.pop_back();
}

void ground_shape_remove(int64_t a, int64_t b) {
    const rep_tile* tile = terrain_tile_record(a, b - 1);
    if (!tile || !tile->element) return;
    auto it = FindPlaced(tile);
    if (it != gs.placed.end()) Unplace(it);
}

void ground_shape_refresh() {
    for (sPlaced& p : gs.placed) {
        if (!p.copy) stop("No owner replacement ground shape from element");
        ShowElement(p);
        if (p.tile->flags & kOverlay) ground_shape_scroll(p.element);
    }
}

void ground_shape_update_rows(const sTerrain_rect* finest, uint32_t flags) {
    if (!finest) return;
    const uint32_t f = flags & 15;
    // Comes before the early return below, so a full update clears every shape even when nothing
    // will be placed afterwards.
    if (f == 15) ground_shape_remove_all(false);
    const int64_t r0 = terrain_ring(0);
    if (r0 == 0 || terrain_previous_altitude() >= kTerrainHighAltitude) return;
    sFolder* previous = shape_set_dir(terrain_shape_dir());
    // A ground shape's texture images lie beside it, whatever folder a plug-in last left set.
    sFolder* previous_textures = shape_set_texture_dir(terrain_shape_dir());
    const int64_t x = finest->x, z = finest->z, w = finest->w, h = finest->h;
    if (f == 15) {
        PlaceRows(z, z + h - 1, x, x + w, true);
    } else {
        // Each of the four bits handles one edge, two tiles deep. When the side equals the ring
        // size, the strip just outside the rectangle is removed; otherwise the strip just inside
        // the opposite edge is filled. With z = 10 and h = 20, this bit removes rows 8 and 9 or
        // places rows 28 and 29.
        if (f & 1) {
            if (h == r0)
                PlaceRows(z - 2, z - 1, x - 6, x + w, false);
            else
                PlaceRows(z + h - 2, z + h - 1, x, x + w, true);
        }
        if (f & 2) {
            if (h == r0)
                PlaceRows(z + h, z + h + 1, x - 6, x + w, false);
            else
                PlaceRows(z, z + 1, x, x + w, true);
        }
        if (f & 4) {
            if (w == r0)
                PlaceColumns(x - 2, x - 1, z - 6, z + h, false);
            else
                PlaceColumns(x + w - 2, x + w - 1, z, z + h, true);
        }
        if (f & 8) {
            if (w == r0)
                PlaceColumns(x + w, x + w + 1, z - 6, z + h, false);
            else
                PlaceColumns(x, x + 1, z, z + h, true);
        }
    }
    shape_set_texture_dir(previous_textures);
    shape_set_dir(previous);
}

void ground_shape_remove_all(bool free_bases) {
    for (sPlaced& p : gs.placed) {
        view_remove_element(p.element);
        p.tile->element = nullptr;
    }
    gs.placed.clear();
    if (!free_bases) return;
    // Every tile that still names a base lets go of it before it is freed.
    const sTerrain_block& w = terrain_window();
    if (w.tiles)
        for (size_t i = 0; i < size_t(w.width) * size_t(w.height); ++i)
            if (w.tiles[i]) w.tiles[i]->shape = nullptr;
    for (sShape_def* base : gs.bases) shape_free(base);
    gs.bases.clear();
}

// Frees copies without asking whether they are placed, so the placed list must be empty by then.
// It also returns a grown cache to its starting size.
void ground_shape_cache_clear() {
    for (sSlot& slot : gs.cache) shape_free_copy(slot.copy);
    gs.cache.assign(kGroundShapeCacheSlots, sSlot{});
    gs.cursor = 0;
    gs.warned_full = false;
}

void ground_shape_tidyup() {
    // Copies share records with their bases: they go first.
    ground_shape_remove_all(false);
    ground_shape_cache_clear();
    ground_shape_remove_all(true);
}

int ground_shape_cache_size() {
    return int(gs.cache.size());
}

// Counts filled slots, including copies that no tile shows at present.
int ground_shape_cache_used() {
    return int(std::count_if(gs.cache.begin(), gs.cache.end(),
                             [](const sSlot& s) { return s.copy != nullptr; }));
}

int ground_shape_placed_count() {
    return int(gs.placed.size());
}

// Takes the tile's own z, unlike place and remove, which take z + 1.
sView_element* ground_shape_element_of(int64_t tile_x, int64_t tile_z) {
    for (const sPlaced& p : gs.placed)
        if (p.tile_x == tile_x && p.tile_z == tile_z) return p.element;
    return nullptr;
}
