// The data kit's shape writers against the engine's shape reader: both forms of every default
// shape read back alike, every solid is closed with its faces turned outward (the view culls
// faces turned away), and the textured box finds its list and texture.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Source/FileIO/fileio.h"
#include "Source/Graph/palette.h"
#include "Source/World/shape.h"
#include "Source/World/shape_texture.h"
#include "Tools/DataKit/ShapeWriter.h"
#include "tests/support/TempDir.h"

namespace {

sShape_def* Read(const std::string& bytes, const char* name, bool binary) {
    return shape_read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name, binary);
}

class ShapeKitTest : public ::testing::Test {
  protected:
    // The file layer is up and the shape code knows the temp directory before a test reads a
    // shape. BOX.FTI goes in for every test because the loops over DefaultShapes() also reach the
    // textured box, its last entry.
    void SetUp() override {
        pal_setup();
        fileio_setup();
        setup_shape(mTemp.Path().string().c_str());
        mTemp.Write("BOX.FTI", ShapeFtiBytes(DefaultBoxTextures()));
    }
    void TearDown() override {
        shape_tidyup();
        fileio_tidyup();
    }
    // As a fixture member it is destroyed after TearDown, so the directory outlives both tidy-up
    // calls.
    cTempDir mTemp;
};

TEST_F(ShapeKitTest, BothFormsOfEveryDefaultShapeReadAlike) {
    for (const auto& [name, kit] : DefaultShapes()) {
        SCOPED_TRACE(name);
        sShape_def* text = Read(ShapeFsdBytes(kit), name.c_str(), false);
        // Swaps the last three characters, so BOX.FSD becomes BOX.FSB; each kit name must end in a
        // three-letter extension.
        const std::string binaryName = name.substr(0, name.size() - 3) + "FSB";
        sShape_def* binary = Read(ShapeFsbBytes(kit), binaryName.c_str(), true);
        // Although read under the FSB name, the shape must carry the kit's own name.
        EXPECT_STREQ(binary->name, name.c_str());
        size_t levels = 0;
        // Runs while either chain has a level left, so a form with fewer levels fails the assert
        // below instead of ending the loop unnoticed.
        for (const sShape_def *a = text, *b = binary; a || b; a = a->next, b = b->next, ++levels) {
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->range, b->range);
            // These stop the test on a mismatch, since the loops below index b's arrays by a's
            // counts.
            ASSERT_EQ(a->part.point_count, b->part.point_count);
            ASSERT_EQ(a->part.polygon_count, b->part.polygon_count);
            for (int32_t i = 0; i < a->part.point_count; ++i) {
                EXPECT_EQ(a->part.points[i].x, b->part.points[i].x);
                EXPECT_EQ(a->part.points[i].y, b->part.points[i].y);
                EXPECT_EQ(a->part.points[i].z, b->part.points[i].z);
            }
            for (int32_t i = 0; i < a->part.polygon_count; ++i) {
                // The colour is held by pointer, so both forms must resolve to the same colour
                // object, not merely to equal channels.
                EXPECT_EQ(a->part.polygons[i]->colour, b->part.polygons[i]->colour);
                EXPECT_EQ(a->part.polygons[i]->count, b->part.polygons[i]->count);
            }
        }
        // Catches a level lost by both forms alike, which the comparison between them cannot see.
        EXPECT_EQ(levels, kit.levels.size());
        shape_free(text);
        shape_free(binary);
    }
}

TEST_F(ShapeKitTest, EverySolidIsClosedAndFacesOutward) {
    for (const auto& [name, kit] : DefaultShapes()) {
        sShape_def* shape = Read(ShapeFsdBytes(kit), name.c_str(), false);
        int level = 0;
        for (const sShape_def* d = shape; d; d = d->next, ++level) {
            SCOPED_TRACE(name + " level " + std::to_string(level));
            using P = std::tuple<int32_t, int32_t, int32_t>;
            // Keyed by coordinates rather than point indices, so faces that use separate points at
            // the same place still share an edge.
            std::map<std::pair<P, P>, int> directed;
            double volume6 = 0;
            for (int32_t i = 0; i < d->part.polygon_count; ++i) {
                const sShape_polygon* p = d->part.polygons[i];
                ASSERT_GE(p->count, 3);
                std::vector<sVector> c;
                for (int32_t k = 0; k < p->count; ++k) c.push_back(d->part.points[p->indices[k]]);
                for (size_t k = 0; k < c.size(); ++k) {
                    const sVector& a = c[k];
                    const sVector& b = c[(k + 1) % c.size()];
                    ++directed[{P{a.x, a.y, a.z}, P{b.x, b.y, b.z}}];
                }
                // The reader's normal is the right-hand normal of the points' order: the
                // signed volume of the closed surface is positive when they face outward.
                for (size_t k = 1; k + 1 < c.size(); ++k) {
                    // Fans the face from its first corner and adds a · (b × e), six times the
                    // signed volume of the tetrahedron with the origin. Corners (1,0,0), (0,1,0),
                    // (0,0,1) add 1. Doubles keep the products from overflowing 32 bits.
                    const sVector &a = c[0], &b = c[k], &e = c[k + 1];
                    volume6 += double(a.x) * (double(b.y) * e.z - double(b.z) * e.y) -
                               double(a.y) * (double(b.x) * e.z - double(b.z) * e.x) +
                               double(a.z) * (double(b.x) * e.y - double(b.y) * e.x);
                }
            }
            // In a closed solid each edge is run equally often both ways. A missing face leaves 1
            // against 0; a flipped one makes its neighbour's edge run twice one way and never
            // back.
            for (const auto& [edge, count] : directed) {
                auto back = directed.find({edge.second, edge.first});
                EXPECT_EQ(back == directed.end() ? 0 : back->second, count) << "open or flipped";
            }
            // A solid turned wholly inside out still pairs its edges; only the sign of the volume
            // shows it.
            EXPECT_GT(volume6, 0.0);
        }
        shape_free(shape);
    }
}

TEST_F(ShapeKitTest, TheTexturedBoxFindsItsListAndItsTexture) {
    mTemp.Write("BOX.FSD", ShapeFsdBytes(DefaultShapes().back().second));
    mTemp.Write("BOXTEX.SUR", DefaultBoxTextureSur());
    sShape_def* box = shape_get_cached("BOX.FSD");
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->part.polygon_count, 0);
    for (int32_t i = 0; i < box->part.polygon_count; ++i) {
        const sShape_texture* t = box->part.polygons[i]->texture;
        // Stops at the first face without a texture, before its pairs are read.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->pairs[0][1], 65535);
        EXPECT_EQ(t->pairs[2][0], 65535);
    }
}

}  // namespace
