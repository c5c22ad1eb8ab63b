// Terrain heights, normals and ids under a world position; the ring sizes of the level-of-detail
// mesh.
#include <climits>
#include <cmath>
#include <initializer_list>

#include "Source/World/collision.h"
#include "Source/World/terrain.h"
#include "Source/World/terrain_state.h"

namespace {

// The cell corner (in tiles) holding a coordinate at level L.
int64_t CellOf(int32_t c, int level) {
    const int64_t side = int64_t(terrain.tile_size) << level;
    return ((int64_t(c) / side) << level) - (c < 0 ? (int64_t(1) << level) : 0);
}

// Upward unit normal (4096 = 1.0) of three points.
sVector UnitNormal(const double p0[3], const double p1[3], const double p2[3]) {
    const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length <= 0.0) return {0, 4096, 0};
    const double scale = (n[1] < 0 ? -4096.0 : 4096.0) / length;
    return {int32_t(std::lround(n[0] * scale)), int32_t(std::lround(n[1] * scale)),
            int32_t(std::lround(n[2] * scale))};
}

int FinestRingLevel() {
    for (int level = 0; level < kTerrainLevels; ++level)
        if (terrain.rings[level] != 0) return level;
    return kTerrainLevels;
}

}  // namespace

// A coarse cell at the window's far edge reaches one cell past the last sample.
int32_t terrain_sample_clamped(int64_t tx, int64_t tz) {
    if (!terrain.window.heights) return 0;
    int64_t i = tx - terrain.origin_x, j = tz - terrain.origin_z;
    i = i < 0 ? 0 : (i >= kTerrainWindowSamples ? kTerrainWindowSamples - 1 : i);
    j = j < 0 ? 0 : (j >= kTerrainWindowSamples ? kTerrainWindowSamples - 1 : j);
    return terrain.window.heights[size_t(j) * kTerrainWindowSamples + size_t(i)];
}

int32_t terrain_cell_height(int32_t x, int32_t z) {
    // Plug-ins call this with any position: outside the window there is no height to read.
    if (!terrain.window.heights) return kTerrainNoHeight;
    size_t at;
    if (!terrain_sample_index(x / terrain.tile_size, z / terrain.tile_size, &at))
        return kTerrainNoHeight;
    return int32_t(terrain.window.heights[at]) * 1024;
}

bool terrain_normal_at(int32_t x, int32_t z, sVector* normal_out) {
    if (!terrain_in_window(x, z) || !normal_out) return false;
    const int64_t gx = CellOf(x, 0), gz = CellOf(z, 0);
    const int64_t a = int64_t(x) - gx * terrain.tile_size, b = int64_t(z) - gz * terrain.tile_size;
    const double t = terrain.tile_size;
    const double h00 = terrain_sample_clamped(gx, gz) * 1024.0,
                 h10 = terrain_sample_clamped(gx + 1, gz) * 1024.0;
    const double h01 = terrain_sample_clamped(gx, gz + 1) * 1024.0;
    const double h11 = terrain_sample_clamped(gx + 1, gz + 1) * 1024.0;
    const double p0[3] = {0, h00, 0};
    if (a < b) {
        const double p1[3] = {t, h11, t}, p2[3] = {0, h01, t};
        *normal_out = UnitNormal(p0, p1, p2);
    } else {
        const double p1[3] = {t, h10, 0}, p2[3] = {t, h11, t};
        *normal_out = UnitNormal(p0, p1, p2);
    }
    return true;
}

int32_t terrain_height_at(int32_t x, int32_t z, bool use_shapes, sVector* normal_out, int level) {
    if (!terrain_in_window(x, z)) return kTerrainNoHeight;
    if (level < 0) level = 0;
    if (level > kTerrainLevels - 1) level = kTerrainLevels - 1;
    const int64_t gx = CellOf(x, level), gz = CellOf(z, level);
    if (level == 0 && use_shapes && terrain_tile_has_shape(gx, gz) &&
        terrain.viewer_y < kTerrainHighAltitude)
        return terrain_height_with_shapes(x, z, normal_out);
    if (normal_out) terrain_normal_at(x, z, normal_out);
    const int64_t step = int64_t(1) << level;
    const int64_t a = int64_t(x) - gx * terrain.tile_size, b = int64_t(z) - gz * terrain.tile_size;
    const int64_t d = (int64_t(terrain.tile_size) << level) >> 10;
    const int64_t h00 = terrain_sample_clamped(gx, gz), h10 = terrain_sample_clamped(gx + step, gz);
    const int64_t h01 = terrain_sample_clamped(gx, gz + step),
                  h11 = terrain_sample_clamped(gx + step, gz + step);
    int64_t h;
    if (a < b)
        h = h00 * 1024 + (h11 - h01) * a / d + (h01 - h00) * b / d;
    else
        h = h00 * 1024 + (h10 - h00) * a / d + (h11 - h10) * b / d;
    return int32_t(h);
}

int32_t terrain_height_finest(int32_t x, int32_t z, bool use_shapes, sVector* normal_out) {
    return terrain_height_at(x, z, use_shapes, normal_out, FinestRingLevel());
}

int32_t terrain_height(int32_t x, int32_t z) {
    return terrain_height_finest(x, z, true, nullptr);
}

int32_t terrain_height_with_shapes(int32_t x, int32_t z, sVector* normal_out) {
    const rep_tile* tile = terrain_tile_record(terrain_tile_of(x), terrain_tile_of(z));
    const int32_t cell = terrain_cell_height(x, z);
    if (tile && tile->element && cell != kTerrainNoHeight) {
        // Upward from two tiles below the ground sample, not from far below: the ray tests work
        // in 32 bits and a longer ray wraps for shapes on high ground. Only a face within two
        // tiles of the sample stands for the ground, so no hit that counts is lost.
        const int64_t reach = 2 * int64_t(terrain.tile_size);
        const sVector start{x, int32_t(int64_t(cell) - reach), z}, up{0, 4096, 0};
        sVector hit{}, normal{};
        if (collide_shape_ray_back(tile->element, &start, &up, int32_t(2 * reach), &hit, &normal,
                                   1) != 0) {
            const int64_t off = int64_t(hit.y) - cell;
            if (off <= reach && off >= -reach) {
                if (normal_out) *normal_out = normal;
                return hit.y;
            }
        }
    }
    return terrain_height_at(x, z, false, normal_out, 0);
}

int32_t terrain_ground_id(int32_t x, int32_t z) {
    if (!terrain_in_window(x, z)) return -1;
    return terrain_id_at(terrain_tile_of(x), terrain_tile_of(z));
}

namespace {

// A ring below the coarsest level in use is built in the hole the next coarser level leaves,
// which holds an even number of its cells: an odd ring is one cell narrower there. The finer
// level's hole, placed either way the viewer's cells allow, must still fit, or the ground cracks
// and overlaps at the edge; the rules above take the ring as given and cannot see it.
bool FinerHoleFits(int32_t finer, int32_t ring) {
    const int32_t r = finer / 2, q = (r + 2) / 2;
    const int32_t half = ring / 2, halfQ = (half + 2) / 2;
    return q <= 2 * halfQ - 2 && r + 3 - q <= 2 * half - 2 * halfQ + 2;
}

}  // namespace

bool terrain_set_detail(int32_t r0, int32_t r1, int32_t r2, int32_t r3, bool rebuild_now) {
    // Ring sizes beyond the vertex table's largest side cannot be meshed; negative ones fail
    // the rules below anyway. Checked first, so the rules' products stay small.
    const int32_t kMaxRing = 1021;
    for (int32_t r : {r0, r1, r2, r3})
        if (r < 0 || r > kMaxRing) return false;
    const bool ok = (r0 > 1 || r0 == 0) && ((2 * r1 - r0 - 2) / 2 > 2 || r1 == 0) &&
                    (r1 != 0 || r2 == 0 || r0 == 0) && ((2 * r2 - r1 - 2) / 2 > 2 || r2 == 0) &&
                    (r2 != 0 || r3 == 0) && ((2 * r3 - r2 - 2) / 2 > 2 || r3 == 0) &&
                    (r0 == 0 || r2 == 0 || FinerHoleFits(r0, r1)) &&
                    (r1 == 0 || r3 == 0 || FinerHoleFits(r1, r2));
    if (!ok) return false;
    terrain.rings[0] = r0;
    terrain.rings[1] = r1;
    terrain.rings[2] = r2;
    terrain.rings[3] = r3;
    terrain.request_rebuild_all = true;
    terrain_alloc_vertex_table();
    if (rebuild_now) {
        terrain.request_rebuild = true;
        terrain.request_swap = true;
    }
    return true;
}

int32_t terrain_ring(int level) {
    return level >= 0 && level < kTerrainLevels ? terrain.rings[level] : 0;
}

void terrain_reset_detail_for_tests() {
    const int32_t kPreset[kTerrainLevels] = {12, 12, 24, 12};
    for (int level = 0; level < kTerrainLevels; ++level) terrain.rings[level] = kPreset[level];
    terrain.request_rebuild_all = true;
    terrain_alloc_vertex_table();
}
