// Ground shapes on terrain tiles: turning and bending copies, sharing them through the cache, and
// placing them for the finest rectangle as the viewer moves and climbs.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Base/block.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/view.h"
#include "Source/World/ground_shape.h"
#include "Source/World/shape.h"
#include "Source/World/terrain.h"
#include "Tools/DataKit/ShapeWriter.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int32_t kT = 100 * 1024;  // the default world's tile, world units

// A square slab one tile wide (metres), its corners at the tile's corners.
sShapeKit Slab() {
    sShapeKit kit;
    sShapeKitLevel level;
    level.range = 20000;
    ShapeKitAddBox(&level, {-50, 0, -50}, {50, 2, 50}, 3);
    kit.levels.push_back(level);
    return kit;
}

sShape_def* ReadShape(const sShapeKit& kit, const char* name) {
    const std::string bytes = ShapeFsdBytes(kit);
    return shape_read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name, false);
}

// One point of its own per corner, so the bend can be read off exactly.
sShapeKit Corners() {
    sShapeKit kit;
    sShapeKitLevel level;
    level.range = 200;       // small enough to keep the points unscaled
    const int32_t m = 2048;  // a metre in file units
    level.points = {{-50 * m, 0, -50 * m},
                    {50 * m, 0, -50 * m},
                    {50 * m, 0, 50 * m},
                    {-50 * m, 0, 50 * m},
                    {20 * m, 0, 20 * m}};
    level.polygons = {{3, {0, 1, 2, 3}}, {3, {4, 0}}};
    kit.levels.push_back(level);
    return kit;
}

class GroundShapePiecesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        block_setup();
        pal_setup();
        fileio_setup();
        setup_shape(mTemp.Path().string().c_str());
    }
    void TearDown() override {
        ground_shape_cache_clear();
        shape_tidyup();
        fileio_tidyup();
    }
    cTempDir mTemp;
};

TEST_F(GroundShapePiecesTest, QuarterTurnsMapPointsAndFootprint) {
    const struct {
        int r;
        int32_t x, z;
    } kCases[] = {{0, 4096, 8192}, {1, 8192, -4096}, {2, -4096, -8192}, {3, -8192, 4096}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.r);
        sShapeKit kit;
        sShapeKitLevel level;
        level.range = 200;                             // small enough to keep the points unscaled
        level.points = {{8192, 0, 16384}, {0, 0, 0}};  // (4096, 0, 8192) once read
        level.polygons = {{3, {0, 1}}};
        kit.levels.push_back(level);
        sShape_def* shape = ReadShape(kit, "turn.fsd");
        sShape_def* copy = shape_copy(shape, true, true);
        ground_shape_rotate(copy, c.r);
        EXPECT_EQ(copy->part.points[0].x, c.x);
        EXPECT_EQ(copy->part.points[0].z, c.z);
        EXPECT_LE(copy->part.box[0], c.x);
        EXPECT_GE(copy->part.box[3], c.x);
        EXPECT_LE(copy->part.box[2], c.z);
        EXPECT_GE(copy->part.box[5], c.z);
        shape_free_copy(copy);
        shape_free(shape);
    }
}

TEST_F(GroundShapePiecesTest, BendFollowsTwoPlanesMeetingOnTheDiagonal) {
    sShape_def* shape = ReadShape(Corners(), "bend.fsd");
    sShape_def* copy = shape_copy(shape, true, true);
    const int32_t o[4] = {0, 10, 30, 20};  // metres above the lowest corner
    ground_shape_deform(copy, o[0], o[1], o[2], o[3], 100);
    const double a = 0.1, b = 0.2, c = 0.1, d = 0.2;
    const int32_t h = 50 * 1024;
    const sVector* p = copy->part.points;
    // (high x, low z): x > z, first plane.
    EXPECT_EQ(p[1].y, int32_t(std::lround(h * a - h * b)));
    // (low x, high z) and the centre diagonal: second plane.
    EXPECT_EQ(p[3].y, int32_t(std::lround(-h * c + h * d)));
    EXPECT_EQ(p[4].y, int32_t(std::lround(20 * 1024 * c + 20 * 1024 * d)));
    EXPECT_LE(copy->part.box[1], p[1].y);
    EXPECT_GE(copy->part.box[4], p[4].y);
    // New normals: the tilted quad's normal leans away from the rising corners.
    ground_shape_normals(copy);
    EXPECT_NE(copy->part.polygons[0]->normal.x, shape->part.polygons[0]->normal.x);
    shape_free_copy(copy);
    shape_free(shape);
}

TEST_F(GroundShapePiecesTest, PackedOffsetsClampEachCornerToAByte) {
    EXPECT_EQ(ground_shape_pack_offsets(1, 2, 3, 4), 0x04030201u);
    EXPECT_EQ(ground_shape_pack_offsets(0, 300, -5, 255), 0xFF00FF00u);
}

TEST_F(GroundShapePiecesTest, CacheSharesEqualKeysAndSeparatesRotations) {
    sShape_def* shape = ReadShape(Slab(), "gs_001.fsd");
    sShape_def* a = ground_shape_instance_copy(shape, 0, 0, 0, 0, 0x0001);
    sShape_def* b = ground_shape_instance_copy(shape, 0, 0, 0, 0, 0x0001);
    sShape_def* turned = ground_shape_instance_copy(shape, 0, 0, 0, 0, 0x4001);
    sShape_def* bent = ground_shape_instance_copy(shape, 0, 5, 5, 0, 0x0001);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, turned);
    EXPECT_NE(a, bent);
    EXPECT_EQ(ground_shape_cache_used(), 3);
    // Flat and unturned: the copy keeps the base's points.
    for (int32_t i = 0; i < shape->part.point_count; ++i)
        EXPECT_EQ(a->part.points[i].y, shape->part.points[i].y);
    // With nothing placed every slot is free to reuse: the cache never grows.
    for (int i = 0; i < 2 * kGroundShapeCacheSlots; ++i)
        ground_shape_instance_copy(shape, i % 200, 0, 0, 0, uint16_t(0x0001 | (i / 200) << 14));
    EXPECT_EQ(ground_shape_cache_size(), kGroundShapeCacheSlots);
    ground_shape_cache_clear();
    EXPECT_EQ(ground_shape_cache_used(), 0);
    shape_free(shape);
}

// A generated world whose airfield carries shape tiles.
class GroundShapeTerrainTest : public TempDirTest {
  protected:
    void SetUp() override {
        block_setup();
        pal_setup();
        fileio_setup();
        view_setup();
        setup_shape(mTemp.Path().string().c_str());
        mBase = fileio_define_path(mTemp.Path().string().c_str());
        mTemp.Write("Terrain/.keep", "");
        mTemp.Write("Shapes/.keep", "");
        ASSERT_TRUE(WriteTerrainWorld(sTerrainKitWorld{}, (mTemp.Path() / "Terrain").string(), 1));
        for (int n = 0; n < 80; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "Shapes/gs_%03d.fsd", n);
            mTemp.Write(name, ShapeFsdBytes(Slab()));
        }
        terrain_set_dir(fileio_define_dir("Terrain", mBase));
        terrain_set_shape_dir(fileio_define_dir("Shapes", mBase));
        terrain_set_ground_mode(0);
        terrain_reset_detail_for_tests();
    }
    void TearDown() override {
        terrain_tidyup();
        terrain_set_ground_mode(0);
        terrain_reset_detail_for_tests();
        terrain_set_dir(nullptr);
        terrain_set_shape_dir(nullptr);
        shape_tidyup();
        fileio_tidyup();
    }
    // Shape tiles of block (0, 0) given in world tiles; the file counts rows from the far edge.
    void WriteTiles(const std::vector<sTerrainKitShapeTile>& tiles) {
        std::vector<sTerrainKitShapeTile> rows = tiles;
        for (auto& t : rows) t.z = 127 - t.z;
        mTemp.Write("Terrain/T000000.FTS", TerrainFtsBytes(1, rows));
        terrain_setup();
    }
    sBase_path* mBase = nullptr;
};

TEST_F(GroundShapeTerrainTest, PlacesShapesOfTheFinestRectangleBelowFiveHundredMetres) {
    WriteTiles({{2, 2, 0, 1, 0}, {3, 2, 1, 1, 0}, {4, 2, 0, 0x400 | 2, 0}, {60, 60, 0, 1, 0}});
    sVector viewer{2 * kT + kT / 2, 100 * 1024, 2 * kT + kT / 2};
    ASSERT_EQ(terrain_update(&viewer), 1);
    EXPECT_NE(ground_shape_element_of(2, 2), nullptr);
    EXPECT_NE(ground_shape_element_of(3, 2), nullptr);
    EXPECT_EQ(ground_shape_element_of(4, 2), nullptr);    // an overlay outside ground mode 2
    EXPECT_EQ(ground_shape_element_of(60, 60), nullptr);  // far outside the rectangle
    EXPECT_EQ(ground_shape_placed_count(), 2);
    EXPECT_EQ(ground_shape_cache_used(), 2);  // two rotations of one flat shape

    // The element stands on the tile's centre at the ground's height.
    const sView_element* e = ground_shape_element_of(2, 2);
    EXPECT_EQ(e->position.x, 2 * kT + kT / 2);
    EXPECT_EQ(e->position.z, 2 * kT + kT / 2);
    EXPECT_EQ(e->position.y, terrain_height_at(e->position.x, e->position.z, false, nullptr, 0));

    // Climbing past 500 m removes every shape and places none.
    viewer.y = 600 * 1024 + terrain_height(viewer.x, viewer.z);
    terrain_update(&viewer);
    EXPECT_EQ(ground_shape_placed_count(), 0);
    viewer.y = 100 * 1024;
    terrain_update(&viewer);
    EXPECT_EQ(ground_shape_placed_count(), 2);
}

TEST_F(GroundShapeTerrainTest, ShapesComeAndGoAsTheViewerFliesAcrossTheirRows) {
    WriteTiles({{10, 40, 0, 1, 0}});
    sVector viewer{10 * kT + kT / 2, 100 * 1024, 40 * kT + kT / 2};
    ASSERT_EQ(terrain_update(&viewer), 1);
    ASSERT_NE(ground_shape_element_of(10, 40), nullptr);
    // Fly north tile by tile until the shape's row drops out, then back until it returns; the
    // shape is placed exactly when its tile is inside the finest rectangle.
    for (int step = 0; step < 40; ++step) {
        viewer.z += step < 20 ? kT : -kT;
        terrain_update(&viewer);
        const sTerrain_rect f = terrain_mesh_info().finest_rect;
        const bool inside = 10 >= f.x && 10 < f.x + f.w && 40 >= f.z && 40 < f.z + f.h;
        SCOPED_TRACE(step);
        EXPECT_EQ(ground_shape_element_of(10, 40) != nullptr, inside);
    }
}

TEST_F(GroundShapeTerrainTest, AFullCacheGrowsInsteadOfSearchingForever) {
    // More distinct shapes in view than the cache has slots: 75 shapes x 4 turns.
    std::vector<sTerrainKitShapeTile> tiles;
    for (int i = 0; i < 300; ++i) tiles.push_back({i % 20 - 10, i / 20 - 7, i / 75, i % 75, 0});
    // Block (0, 0) holds only tiles of non-negative coordinates: shift them all there.
    for (auto& t : tiles) t.x += 10, t.z += 10;
    WriteTiles(tiles);
    ASSERT_TRUE(terrain_set_detail(24, 24, 24, 24, true));
    sVector viewer{10 * kT, 100 * 1024, 10 * kT};
    terrain_update(&viewer);
    EXPECT_GT(ground_shape_placed_count(), kGroundShapeCacheSlots);
    EXPECT_GT(ground_shape_cache_size(), kGroundShapeCacheSlots);
    std::set<const void*> levels;
    for (int i = 0; i < 300; ++i)
        if (const sView_element* e = ground_shape_element_of(tiles[i].x, tiles[i].z))
            levels.insert(e->owner);
    EXPECT_EQ(int(levels.size()), ground_shape_placed_count());  // no two tiles share a copy
}

}  // namespace
