// The level-of-detail terrain mesh on the generated world: the mesh handed to the view is
// crack-free (every inner edge shared by exactly two triangles, no vertex inside another
// triangle's edge, one height per place) and covers the coarsest rectangle exactly, less the
// tiles a ground shape replaces; rebuilds, swaps and the altitude switch.
#include <cstdint>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/view.h"
#include "Source/World/shape.h"
#include "Source/World/terrain.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int64_t kTileWu = 102400;

// The tile a ground shape replaces: tile (1, 1) of block (0, 0).
constexpr int64_t kReplacedX = 1, kReplacedZ = 1;

struct sTri {
    int64_t x[3], z[3];  // tiles
    int32_t y[3];        // patch units
};

class TerrainMeshTest : public TempDirTest {
  protected:
    void SetUp() override {
        block_setup();
        fileio_setup();
        view_setup();
        mBase = fileio_define_path(mTemp.Path().string().c_str());
        ASSERT_NE(mBase, nullptr);
        const std::string folder = (mTemp.Path() / "Terrain").string();
        mTemp.Write("Terrain/.keep", "");
        ASSERT_TRUE(WriteTerrainWorld(sTerrainKitWorld{}, folder, 1));
        // The file counts rows from the block's far edge.
        mTemp.Write(
            "Terrain/T000000.FTS",
            TerrainFtsBytes(1, {{int32_t(kReplacedX), int32_t(127 - kReplacedZ), 0, 5, 0}}));
        mFolder = fileio_define_dir("Terrain", mBase);
        ASSERT_NE(mFolder, nullptr);
        terrain_set_dir(mFolder);
        terrain_set_ground_mode(0);
        terrain_reset_detail_for_tests();
        terrain_setup();
        // The mesh alone: the replaced tile's shape file is not part of this fixture.
        terrain_set_ground_shape_hooks(nullptr);
    }
    void TearDown() override {
        terrain_tidyup();
        terrain_set_texture_callback(nullptr);
        terrain_set_ground_mode(0);
        terrain_reset_detail_for_tests();
        terrain_set_dir(nullptr);
        fileio_tidyup();
    }

    // The triangles of the mesh now in the view, in tiles.
    std::vector<sTri> MeshTriangles() {
        std::vector<sTri> out;
        const sTerrain_mesh_info info = terrain_mesh_info();
        if (!info.element) return out;
        sList_node* children = view_shape_of(info.element)->children;
        for (sList_node* n = children->next; n != children; n = n->next) {
            const auto* child = static_cast<const sView_element*>(n->data);
            const sGPolygon* gp = view_polygon_of(child);
            EXPECT_EQ(gp->count, 3);
            sTri t{};
            for (int k = 0; k < 3; ++k) {
                const sVector& p = gp->points[k]->local;
                const int64_t wx = info.origin.x + (int64_t(p.x) << info.shift);
                const int64_t wz = info.origin.z + (int64_t(p.z) << info.shift);
                EXPECT_EQ(wx % kTileWu, 0);
                EXPECT_EQ(wz % kTileWu, 0);
                t.x[k] = wx / kTileWu;
                t.z[k] = wz / kTileWu;
                t.y[k] = p.y;
            }
            out.push_back(t);
        }
        return out;
    }

    sBase_path* mBase = nullptr;
    sFolder* mFolder = nullptr;
};

using Corner = std::pair<int64_t, int64_t>;

int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Checks the mesh against the rectangle of `ring` cells of level `coarsest` around the viewer:
// it covers exactly its own bounding box, which is that rectangle when `exact`. (The preset ring
// sizes let level 2 reach past level 3's rectangle; the coarsest level then shows only its
// transition ring, and the mesh is the larger square.)
void ExpectCrackFreeCover(const std::vector<sTri>& tris, int coarsest, int32_t ring,
                          int64_t viewerX, int64_t viewerZ, bool replacedShown, bool exact) {
    ASSERT_FALSE(tris.empty());
    const int64_t step = int64_t(1) << coarsest;
    const int64_t rx0 = (FloorDiv(viewerX, kTileWu << coarsest) << coarsest) - (ring / 2) * step;
    const int64_t rz0 = (FloorDiv(viewerZ, kTileWu << coarsest) << coarsest) - (ring / 2) * step;
    const int64_t rx1 = rx0 + ring * step, rz1 = rz0 + ring * step;
    int64_t x0 = tris[0].x[0], x1 = x0, z0 = tris[0].z[0], z1 = z0;
    for (const sTri& t : tris) {
        for (int k = 0; k < 3; ++k) {
            x0 = std::min(x0, t.x[k]);
            x1 = std::max(x1, t.x[k]);
            z0 = std::min(z0, t.z[k]);
            z1 = std::max(z1, t.z[k]);
        }
    }
    EXPECT_TRUE(x0 <= rx0 && z0 <= rz0 && x1 >= rx1 && z1 >= rz1) << "the rectangle is not covered";
    if (exact) {
        EXPECT_EQ(x0, rx0);
        EXPECT_EQ(z0, rz0);
        EXPECT_EQ(x1, rx1);
        EXPECT_EQ(z1, rz1);
    }

    std::map<std::pair<Corner, Corner>, int> edges;
    std::map<Corner, int32_t> heights;
    int64_t doubleArea = 0;
    for (const sTri& t : tris) {
        for (int k = 0; k < 3; ++k) {
            const Corner c{t.x[k], t.z[k]};
            auto [it, added] = heights.emplace(c, t.y[k]);
            EXPECT_EQ(it->second, t.y[k]) << "two heights at " << c.first << "," << c.second;
            Corner a = c, b{t.x[(k + 1) % 3], t.z[(k + 1) % 3]};
            if (b < a) std::swap(a, b);
            ++edges[{a, b}];
        }
        const int64_t cross =
            (t.x[1] - t.x[0]) * (t.z[2] - t.z[0]) - (t.z[1] - t.z[0]) * (t.x[2] - t.x[0]);
        // One winding for all: with the area sum below, no two triangles overlap.
        EXPECT_LT(cross, 0) << "a triangle wound the other way or flat";
        doubleArea += -cross;
    }
    const int64_t replaced = replacedShown ? 0 : 1;
    EXPECT_EQ(doubleArea, 2 * ((x1 - x0) * (z1 - z0) - replaced));

    auto onReplacedTile = [&](const Corner& a, const Corner& b) {
        if (replacedShown) return false;
        auto inside = [](const Corner& c) {
            return c.first >= kReplacedX && c.first <= kReplacedX + 1 && c.second >= kReplacedZ &&
                   c.second <= kReplacedZ + 1;
        };
        const bool axis = a.first == b.first || a.second == b.second;
        return axis && inside(a) && inside(b);
    };
    for (const auto& [edge, count] : edges) {
        const auto& [a, b] = edge;
        const bool outer = (a.first == b.first && (a.first == x0 || a.first == x1)) ||
                           (a.second == b.second && (a.second == z0 || a.second == z1));
        const int expected = outer || onReplacedTile(a, b) ? 1 : 2;
        EXPECT_EQ(count, expected)
            << "edge " << a.first << "," << a.second << " - " << b.first << "," << b.second;
        // No vertex of the mesh lies strictly inside an edge: a T-junction opens a crack.
        const int64_t dx = b.first - a.first, dz = b.second - a.second;
        for (const auto& [c, y] : heights) {
            const int64_t cx = c.first - a.first, cz = c.second - a.second;
            if (cx * dz - cz * dx != 0) continue;
            const int64_t along = cx * dx + cz * dz, length = dx * dx + dz * dz;
            EXPECT_FALSE(along > 0 && along < length)
                << "T-junction at " << c.first << "," << c.second;
        }
    }
}

TEST_F(TerrainMeshTest, MeshesAreCrackFreeAndCoverTheCoarsestRectangle) {
    const struct {
        const char* why;
        int32_t rings[4];
        int32_t x, z, altitudeM;  // tiles x 10, metres above the sea
        int finest, coarsest;
    } kCases[] = {
        {"defaults, viewer in an even cell", {12, 12, 24, 12}, 5, 5, 300, 0, 3},
        {"defaults, odd cells on every level", {12, 12, 24, 12}, 75, -133, 300, 0, 3},
        {"defaults, negative coordinates", {12, 12, 24, 12}, -37, -15, 300, 0, 3},
        {"high above the ground: level 1 finest", {12, 12, 24, 12}, 75, 75, 700, 1, 3},
        {"level 0 off", {0, 12, 24, 40}, 5, 5, 300, 1, 3},
        {"narrow rings", {4, 8, 10, 12}, 15, -25, 300, 0, 3},
        {"level 0 alone", {12, 0, 0, 0}, -5, 5, 300, 0, 0},
        {"two levels", {6, 10, 0, 0}, 35, 45, 300, 0, 1},
        {"odd rings below the coarsest level", {8, 9, 9, 12}, 75, -133, 300, 0, 3},
        {"odd rings, other cells", {8, 9, 9, 12}, 45, -5, 300, 0, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const bool preset = c.rings[0] == 12 && c.rings[2] == 24;
        if (preset)
            terrain_reset_detail_for_tests();  // which the check refuses
        else
            ASSERT_TRUE(terrain_set_detail(c.rings[0], c.rings[1], c.rings[2], c.rings[3], true));
        const sVector viewer{int32_t(c.x * kTileWu / 10), c.altitudeM * 1024,
                             int32_t(c.z * kTileWu / 10)};
        EXPECT_EQ(terrain_update(&viewer), 1);
        const sTerrain_mesh_info info = terrain_mesh_info();
        EXPECT_EQ(info.finest, c.finest);
        EXPECT_EQ(info.coarsest, c.coarsest);
        EXPECT_LE(int64_t(info.radius) >> info.shift, 0x40000);
        const sTerrain_rect& f = info.finest_rect;
        const bool replacedInLevelZero = c.finest == 0 && kReplacedX >= f.x &&
                                         kReplacedX < f.x + f.w && kReplacedZ >= f.z &&
                                         kReplacedZ < f.z + f.h;
        ExpectCrackFreeCover(MeshTriangles(), c.coarsest, c.rings[c.coarsest], viewer.x, viewer.z,
                             !replacedInLevelZero, !preset);
    }
}

int texture_calls = 0;
int texture_levels[kTerrainLevels] = {};
void RecordTriangle(sGPolygon* polygon, const sTerrain_template* corners, int level, int32_t,
                    int32_t, int32_t, int32_t, uint16_t) {
    ++texture_calls;
    if (level >= 0 && level < kTerrainLevels) ++texture_levels[level];
    // Every corner code names its own texture corner.
    static const uint8_t kU[8] = {0, 0, 255, 255, 0, 127, 255, 127};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(corners->u[k], kU[corners->code[k]]);
    polygon->colour = sColour{1, 2, 3, 255};
}

TEST_F(TerrainMeshTest, EveryTriangleGoesThroughTheTextureCallback) {
    texture_calls = 0;
    for (int& n : texture_levels) n = 0;
    terrain_set_texture_callback(RecordTriangle);
    const sVector viewer{kTileWu / 2, 300 * 1024, kTileWu / 2};
    ASSERT_EQ(terrain_update(&viewer), 1);
    const size_t triangles = MeshTriangles().size();
    EXPECT_EQ(size_t(texture_calls), triangles);
    for (int level = 0; level < kTerrainLevels; ++level) EXPECT_GT(texture_levels[level], 0);
    // The plain templates: rotation 0 gives A (0, 1, 2) and B (0, 2, 3).
    const sTerrain_template* t = terrain_templates();
    EXPECT_EQ(t[0].code[2], 2);
    EXPECT_EQ(t[1].code[2], 3);
    EXPECT_EQ(t[1].v[2], 255);
}

TEST_F(TerrainMeshTest, RebuildsOnlyWhenACellChangesAndSwapsLateInModesTwoAndThree) {
    sVector viewer{kTileWu / 2, 300 * 1024, kTileWu / 2};
    ASSERT_EQ(terrain_update(&viewer), 1);
    const uint32_t builds = terrain_mesh_info().builds;
    viewer.x += kTileWu / 4;  // same tile
    EXPECT_EQ(terrain_update(&viewer), 0);
    EXPECT_EQ(terrain_mesh_info().builds, builds);

    terrain_set_ground_mode(2);
    sView_element* shown = terrain_mesh_info().element;
    viewer.x += kTileWu;  // the next tile
    EXPECT_EQ(terrain_update(&viewer), 0);
    EXPECT_EQ(terrain_mesh_info().builds, builds + 1);
    EXPECT_EQ(terrain_mesh_info().element, shown);
    viewer.x += kTileWu;  // no new mesh while one waits
    EXPECT_EQ(terrain_update(&viewer), 0);
    EXPECT_EQ(terrain_update(&viewer), 1);
    EXPECT_EQ(terrain_mesh_info().builds, builds + 1);
    // The move made while the mesh waited is built now.
    EXPECT_EQ(terrain_update(&viewer), 0);
    EXPECT_EQ(terrain_mesh_info().builds, builds + 2);
}

TEST_F(TerrainMeshTest, ClimbingPastFiveHundredMetresDropsLevelZero) {
    const int32_t x = kTileWu / 2, z = kTileWu / 2;
    sVector viewer{x, 0, z};
    ASSERT_EQ(terrain_update(&viewer), 1);
    const int32_t ground = terrain_height(x, z);
    viewer.y = ground + 499 * 1024;
    terrain_update(&viewer);
    EXPECT_EQ(terrain_mesh_info().finest, 0);
    const uint32_t builds = terrain_mesh_info().builds;
    viewer.y = ground + 501 * 1024;
    EXPECT_EQ(terrain_update(&viewer), 1);
    EXPECT_EQ(terrain_mesh_info().builds, builds + 1);
    EXPECT_EQ(terrain_mesh_info().finest, 1);
    viewer.y = ground + 499 * 1024;
    EXPECT_EQ(terrain_update(&viewer), 1);
    EXPECT_EQ(terrain_mesh_info().finest, 0);
}

TEST_F(TerrainMeshTest, SwitchingOffAndTidyingUpAtAnyMomentLeaveNothingInTheView) {
    sVector viewer{kTileWu / 2, 300 * 1024, kTileWu / 2};
    terrain_set_ground_mode(2);
    ASSERT_EQ(terrain_update(&viewer), 1);  // the first mesh is swapped at once
    viewer.x += kTileWu;
    EXPECT_EQ(terrain_update(&viewer), 0);  // one mesh waits
    terrain_enable(false);  // the sky turns the ground off: the mesh leaves the view
    EXPECT_EQ(terrain_mesh_info().element, nullptr);
    EXPECT_EQ(terrain_update(&viewer), 0);
    terrain_enable(true);
    EXPECT_EQ(terrain_update(&viewer), 1);  // rebuilt and shown at once
    EXPECT_NE(terrain_mesh_info().element, nullptr);
    viewer.x += kTileWu;
    EXPECT_EQ(terrain_update(&viewer), 0);  // one mesh waits again
    terrain_tidyup();
    EXPECT_EQ(terrain_mesh_info().element, nullptr);
    for (int b = 1; b <= kViewBuckets; ++b) EXPECT_EQ(view_state.buckets[b], nullptr);
    EXPECT_EQ(terrain_update(&viewer), 0);  // no terrain until the next set-up
    terrain_setup();
    terrain_set_ground_shape_hooks(nullptr);
    EXPECT_EQ(terrain_update(&viewer), 1);
    EXPECT_NE(terrain_mesh_info().element, nullptr);
}

// An overlay tile (a river, a coast) replaces its cell only where its shape is placed, in
// ground mode 2; in the other modes the shape is not placed and the terrain's cell stays, so the
// ground has no hole onto the sky there.
TEST_F(TerrainMeshTest, AnOverlayTileKeepsItsCellWhereItsShapeIsNotPlaced) {
    const sVector viewer{kTileWu / 2, 300 * 1024, kTileWu / 2};
    ASSERT_EQ(terrain_update(&viewer), 1);
    rep_tile* tile = terrain_tile_record(kReplacedX, kReplacedZ);
    ASSERT_NE(tile, nullptr);
    tile->flags = uint16_t(kRepTileOverlay | 5);
    for (int mode : {0, 1, 2, 3, 4, 0}) {
        SCOPED_TRACE(mode);
        terrain_set_ground_mode(mode);
        terrain_forget_viewer_cells();  // as a ground set-up does: every level built anew
        ASSERT_EQ(terrain_update(&viewer), 1);
        EXPECT_EQ(terrain_tile_has_shape(kReplacedX, kReplacedZ), mode == 2);
        ExpectCrackFreeCover(MeshTriangles(), 3, 12, viewer.x, viewer.z, mode != 2, false);
    }
}

TEST_F(TerrainMeshTest, HostileViewerPositionsBuildWithoutFault) {
    const sVector kViewers[] = {{INT32_MAX, INT32_MAX, INT32_MAX},
                                {INT32_MIN, INT32_MIN, INT32_MIN},
                                {INT32_MIN, 0, INT32_MAX},
                                {0, -5000000, 0}};
    for (const sVector& v : kViewers) {
        terrain_update(&v);
        const sTerrain_mesh_info info = terrain_mesh_info();
        EXPECT_LE(int64_t(info.radius) >> info.shift, 0x40000);
    }
}

TEST_F(TerrainMeshTest, AGroundShapeOnItsTileIsTheGroundNearTheViewer) {
    const sVector viewer{kTileWu / 2, 300 * 1024, kTileWu / 2};
    ASSERT_EQ(terrain_update(&viewer), 1);
    const int32_t x = int32_t(kReplacedX * kTileWu + kTileWu / 2),
                  z = int32_t(kReplacedZ * kTileWu + kTileWu / 2);
    const int32_t ground = terrain_height_at(x, z, false, nullptr, 0);
    const int32_t cell = terrain_cell_height(x, z);
    // A flat square over the whole tile, facing up (file units are half world units).
    const std::string square =
        "2 FSTShape 1 100 4 0 0 0 0 0 204800 204800 0 204800 204800 0 0\n"
        "1 5 4 0 1 2 3\n";
    sShape_def* shape = shape_read(reinterpret_cast<const uint8_t*>(square.data()), square.size(),
                                   "DECK.FSD", false);
    rep_tile* tile = terrain_tile_record(kReplacedX, kReplacedZ);
    ASSERT_NE(tile, nullptr);
    const struct {
        const char* why;
        int32_t aboveCell;
        bool onDeck;
    } kCases[] = {
        {"ten metres up: the deck is the ground", 10 * 1024, true},
        {"three tiles up: too far from the ground to be it", int32_t(3 * kTileWu), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const sVector at{int32_t(kReplacedX * kTileWu), cell + c.aboveCell,
                         int32_t(kReplacedZ * kTileWu)};
        tile->element = view_add_shape(&shape->part, &at, nullptr, 0, 0);
        sVector normal{};
        const int32_t h = terrain_height_finest(x, z, true, &normal);
        if (c.onDeck) {
            EXPECT_NEAR(h, cell + c.aboveCell, 2);
            EXPECT_GT(normal.y, 4000);
        } else {
            EXPECT_EQ(h, ground);
        }
        EXPECT_EQ(terrain_height_finest(x, z, false, nullptr), ground);  // shapes not asked for
        view_remove_element(tile->element);
        tile->element = nullptr;
    }
    shape_free(shape);
}

}  // namespace
