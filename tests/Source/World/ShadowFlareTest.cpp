// Shadows: the square and its surface, the span writers, the outline fill and a render of an
// element from above. The lens flare: its set-up, texture coordinates, sprite clipping, glare
// strength and what it hands the driver.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/FileIO/fileio.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/reciprocal.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/World/flare.h"
#include "Source/World/light.h"
#include "Source/World/shadow.h"
#include "Source/World/shape.h"
#include "tests/Source/Graph/SurfaceStart.h"
#include "tests/support/MemoryDevice.h"

namespace {

// ---- Shadows -----------------------------------------------------------------------------

// A packed buffer with a guard row after the pixels, so writes past the target show.
struct sBuffer {
    sBuffer(int32_t w, int32_t h, int32_t bytes, int32_t pad = 0)
        : memory(size_t((w * bytes + pad) * (h + 1)), 0xEE) {
        target.data = memory.data();
        target.pitch = w * bytes + pad;
        target.width = w;
        target.height = h;
        target.bytes = bytes;
        target.pixel = bytes == 2 ? 0x1234 : 0x56;
        for (int32_t y = 0; y < h; ++y)
            std::memset(memory.data() + size_t(y) * size_t(target.pitch), 0, size_t(w * bytes));
    }
    bool Set(int32_t x, int32_t y) const {
        const uint8_t* row = memory.data() + size_t(y) * size_t(target.pitch);
        return target.bytes == 2 ? (row[2 * x] | row[2 * x + 1]) != 0 : row[x] != 0;
    }
    std::string Row(int32_t y) const {
        std::string s;
        for (int32_t x = 0; x < target.width; ++x) s += Set(x, y) ? '#' : '.';
        return s;
    }
    bool GuardIntact() const {
        for (size_t i = size_t(target.height) * size_t(target.pitch); i < memory.size(); ++i)
            if (memory[i] != 0xEE) return false;
        return true;
    }
    std::vector<uint8_t> memory;
    sShadow_target target;
};

TEST(ShadowSpanTest, SpansAreCutToTheirRowAndTarget) {
    const struct {
        const char* why;
        int32_t bytes, x0, x1, row;
        const char* expected;  // the row after the span; null: nothing anywhere
    } kCases[] = {
        {"ends in either order, right end open", 2, 5, 2, 1, "..###..."},
        {"beyond the right edge stops before the last column", 2, 6, 20, 1, "......#."},
        {"from left of the target", 2, -4, 2, 1, "##......"},
        {"row -1", 2, 0, 5, -1, nullptr},
        {"row of the height", 2, 0, 5, 4, nullptr},
        {"empty", 2, 3, 3, 1, nullptr},
        {"8-bit starts at the even pixel at or before x0", 1, 3, 6, 1, "..###..."},
        {"8-bit from an even pixel", 1, 2, 5, 1, "..###..."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sBuffer b(8, 4, c.bytes);
        shadow_span(&b.target, c.x0, c.x1, c.row);
        for (int32_t y = 0; y < 4; ++y) {
            const std::string want = c.expected && y == c.row ? c.expected : "........";
            EXPECT_EQ(b.Row(y), want) << "row " << y;
        }
        EXPECT_TRUE(b.GuardIntact());
    }
}

TEST(ShadowFillTest, OutlinesFillBetweenTheirEdges) {
    // Rows follow the lock's pitch, not the width: a padded buffer shows the difference.
    sBuffer square(8, 8, 2, 6);
    const sShadow_point box[] = {{1, 1}, {6, 1}, {6, 5}, {1, 5}};
    shadow_fill(&square.target, 4, box);
    const char* kSquare[] = {"........", ".#####..", ".#####..", ".#####..",
                             ".#####..", ".#####..", "........", "........"};
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(square.Row(y), kSquare[y]) << "square row " << y;
    EXPECT_TRUE(square.GuardIntact());

    sBuffer triangle(8, 8, 2);
    const sShadow_point tri[] = {{0, 0}, {6, 6}, {0, 6}};
    shadow_fill(&triangle.target, 3, tri);
    int32_t previous = -1;
    for (int32_t y = 0; y < 6; ++y) {
        const std::string row = triangle.Row(y);
        const int32_t filled = int32_t(std::count(row.begin(), row.end(), '#'));
        EXPECT_EQ(row[0], y ? '#' : row[0]) << y;  // the vertical edge on the left
        EXPECT_GE(filled, previous) << "widens downward at row " << y;
        previous = filled;
    }
    EXPECT_EQ(triangle.Row(7), "........");

    // Every point on one row: spans between consecutive points.
    sBuffer flat(8, 4, 2);
    const sShadow_point line[] = {{1, 2}, {4, 2}, {6, 2}};
    shadow_fill(&flat.target, 3, line);
    EXPECT_EQ(flat.Row(2), ".#####..");  // right ends open

    // Fewer than three points draw nothing; a huge outline is skipped, not stacked.
    sBuffer none(8, 4, 2);
    shadow_fill(&none.target, 2, box);
    const sShadow_point huge[] = {{0, -2000000000}, {5, 2000000000}, {0, 2000000000}};
    shadow_fill(&none.target, 3, huge);
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(none.Row(y), "........");
}

TEST(ShadowFillTest, ReciprocalsForAnyEdgeHeight) {
    EXPECT_EQ(gfx_reciprocal(0), 65536);
    EXPECT_EQ(gfx_reciprocal(2), 21845);
    EXPECT_EQ(gfx_reciprocal(5), 10923);
    EXPECT_EQ(gfx_reciprocal(767), 85);
    EXPECT_EQ(gfx_reciprocal(768), 85);  // past the table: worked out
    EXPECT_EQ(gfx_reciprocal(100000), 1);
    EXPECT_EQ(gfx_reciprocal(-3), 65536);
}

class ShadowRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartSurfaces();
        trig_setup();
        matrix_stack_reset();
        view_setup();
    }
    void TearDown() override {
        surf_free_all();
        gfx_reset_for_tests();
    }
    void Install(bool indexed) {
        mDevice.indexedSurfaces = indexed;
        mDevice.Install();
    }
    cMemoryDevice mDevice;
};

TEST_F(ShadowRenderTest, CreateMakesTheSquareAndItsSurface) {
    Install(false);
    sShape_def* shadow = shadow_create(100, 64);
    ASSERT_NE(shadow, nullptr);
    const sShape_part& part = shadow->part;
    ASSERT_EQ(part.point_count, 4);
    EXPECT_EQ(part.points[0], (sVector{-100, 0, -100}));
    EXPECT_EQ(part.points[1], (sVector{-100, 0, 100}));
    EXPECT_EQ(part.points[2], (sVector{100, 0, 100}));
    EXPECT_EQ(part.points[3], (sVector{100, 0, -100}));
    EXPECT_EQ(part.radius, 150);
    EXPECT_EQ(shadow->range, 1024000);
    const sShape_polygon* p = part.polygons[0];
    EXPECT_EQ(p->normal, (sVector{0, 4096, 0}));
    ASSERT_NE(p->texture, nullptr);
    ASSERT_NE(p->texture->surface, nullptr);
    EXPECT_EQ(p->texture->surface->width, 64);
    EXPECT_EQ(p->texture->surface->height, 64);
    EXPECT_EQ(p->texture->pairs[0][1], 65536);
    shadow_forget(shadow);
    shape_free(shadow);
}

TEST_F(ShadowRenderTest, AnElementSeenFromAboveFillsTheMiddle) {
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "8-bit" : "16-bit");
        Install(indexed);
        // An odd size: the 8-bit clear must stop at the last pixel.
        sShape_def* shadow = shadow_create(100, 33);
        sSurface* surface = shadow->part.polygons[0]->texture->surface;
        ASSERT_NE(surface, nullptr);
        for (int32_t y = 0; y < 33; ++y)
            for (int32_t x = 0; x < 33; ++x) mDevice.SetPixel(surface, x, y, 7);
        // A flat square 8 units across at the origin, in the ground plane.
        sVector points[4] = {{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {-4, 0, 4}};
        int32_t indices[4] = {0, 1, 2, 3};
        sColour grey{90, 90, 90, 255};
        sShape_polygon polygon{&grey, 4, indices, {0, 4096, 0}, nullptr, {0, 0}, kPolygonPlain};
        sShape_polygon* list[1] = {&polygon};
        sShape_part part{};
        part.point_count = 4;
        part.points = points;
        part.polygon_count = 1;
        part.polygons = list;
        part.box[3] = part.box[4] = part.box[5] = 4;
        part.radius = 6;
        const sVector at{0, 0, 0};
        sMatrix level;
        matrix_identity(&level);
        sView_element* element = view_add_shape(&part, &at, &level, 0, 1);
        const sColour shade{128, 128, 128, 255};
        EXPECT_NE(shadow_render(shadow, element, &shade, 0, 1), 0);
        // The element's 8 units at shift 0 are under a quarter pixel across: nothing is drawn,
        // and the whole surface is cleared.
        int32_t left = 0;
        for (int32_t y = 0; y < 33; ++y)
            for (int32_t x = 0; x < 33; ++x)
                if (mDevice.Pixel(surface, x, y) == 7) ++left;
        EXPECT_EQ(left, 0);
        EXPECT_TRUE(surface->flags & kSurfChanged);
        // At shift 7 the square is 1024 world units across: 16 pixels in the middle. A shift
        // past 16 neither shifts by a negative count nor draws outside the surface.
        element->shift = 7;
        EXPECT_NE(shadow_render(shadow, element, &shade, 0, 1), 0);
        const uint32_t pixel = surface->colour_to_pixel(surface, &shade);
        ASSERT_NE(pixel, 0u);
        EXPECT_EQ(mDevice.Pixel(surface, 16, 16), pixel);
        EXPECT_EQ(mDevice.Pixel(surface, 10, 20), pixel);
        EXPECT_EQ(mDevice.Pixel(surface, 0, 0), 0u);
        EXPECT_EQ(mDevice.Pixel(surface, 30, 16), 0u);
        element->shift = 20;
        EXPECT_NE(shadow_render(shadow, element, &shade, 0, 1), 0);
        view_remove_element(element);
        shadow_forget(shadow);
        shape_free(shadow);
        surf_free_all();
    }
}

// ---- Lens flare --------------------------------------------------------------------------

struct sDrawn {
    std::vector<sProjected_vertex> vertices;
    sSurface* texture;
};
std::vector<sDrawn> drawn;
sSurface* texture_now = nullptr;
std::vector<std::string> order;

int32_t RecordTexture(sSurface* s, int32_t) {
    texture_now = s;
    order.push_back(s ? "texture" : "none");
    return 1;
}
void RecordPolygon(int32_t count, sProjected_vertex* v) {
    drawn.push_back({std::vector<sProjected_vertex>(v, v + count), texture_now});
    order.push_back("poly");
}

class FlareTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartSurfaces();
        trig_setup();
        matrix_stack_reset();
        fileio_setup();
        mDevice.Install();
        rdev.use_texture_prim = RecordTexture;
        rdev.poly3d_prim = RecordPolygon;
        view_setup();
        light_setup();
        flare_reset_for_tests();
        gfx_set_clip(0, gfx_state.width - 1, 0, gfx_state.height - 1);
        view_set_viewport(0, gfx_state.width - 1, 0, gfx_state.height - 1);
        view_set_centre(gfx_state.width / 2, gfx_state.height / 2);
        view_set_zoom(1.0f);
        gfx_set_far_z(20000 * 1024);
        gfx_state.allowed_mask |= kStateTransparency | kStateAlphaTextures;
        gfx_state.capability_mask |= kStateTransparency | kStateAlphaTextures;
        drawn.clear();
        order.clear();
        texture_now = nullptr;
    }
    void TearDown() override {
        flare_reset_for_tests();
        fileio_tidyup();
        surf_free_all();
        gfx_reset_for_tests();
    }
    cMemoryDevice mDevice;
};

TEST_F(FlareTest, SetUpStoresKindAndCount) {
    flare_setup(2, 100);
    EXPECT_EQ(flare_state.kind, 2);
    EXPECT_EQ(flare_state.count, 30);
    flare_setup(3, 7);  // an unknown kind is ignored; the count is still stored
    EXPECT_EQ(flare_state.kind, 2);
    EXPECT_EQ(flare_state.count, 7);
    flare_setup(1, 12);  // no sprite files here: all six stay untextured
    EXPECT_EQ(flare_state.kind, 1);
    EXPECT_EQ(flare_state.loaded, 6);
    for (sSurface* t : flare_state.textures) EXPECT_EQ(t, nullptr);
}

TEST_F(FlareTest, TextureCoordinatesAndGlareStrength) {
    const struct {
        int32_t a, b, c, expected;
    } kCoords[] = {
        {0, 10, 0, 0}, {0, 10, 5, 32768}, {0, 10, 10, 0xFFFF}, {10, 0, 10, 0}, {7, 7, 7, 0}};
    for (const auto& c : kCoords)
        EXPECT_EQ(flare_tex_coord(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(flare_glare_alpha(0.0), 255);
    EXPECT_EQ(flare_glare_alpha(1.0), 255);
    EXPECT_EQ(flare_glare_alpha(100.0), 102);  // (16 - 10) x 17
    EXPECT_EQ(flare_glare_alpha(256.0), 0);
    EXPECT_EQ(flare_glare_alpha(10000.0), 0);
}

TEST_F(FlareTest, SpritesAreSkippedVerticallyAndCutHorizontally) {
    const int32_t bottom = gfx_state.clip.y1;
    // Crossing the clip top: not drawn at all. The height is negative as in the sprite table.
    flare_draw_quad(100, 10, 24, -24, nullptr);
    flare_draw_quad(100, bottom + 1, 24, -24, nullptr);
    EXPECT_TRUE(drawn.empty());
    // Crossing the left edge: cut, with u starting where the cut falls.
    flare_draw_quad(-8, 100, 24, -24, nullptr);
    ASSERT_EQ(drawn.size(), 1u);
    const auto& v = drawn[0].vertices;
    EXPECT_EQ(v[0].x, 0);
    EXPECT_EQ(v[0].u, flare_tex_coord(-8, 15, 0));
    EXPECT_EQ(v[1].x, 15 * 4);
    EXPECT_EQ(v[0].y, 100 * 4);
    EXPECT_EQ(v[2].y, 75 * 4);
    EXPECT_EQ(v[0].v, 0);
    EXPECT_EQ(v[2].v, 0xFFFF);
    EXPECT_EQ(v[0].z, 0xA000);
    EXPECT_EQ(v[0].flags, 0x18);
    EXPECT_EQ(ColourToArgb(v[0].specular), 0xFFFFFFFFu);
}

TEST_F(FlareTest, SunOnScreenDrawsSixSpritesAndTheGlare) {
    flare_setup(1, 4);
    light_set_sun({0, 0, 4096});  // level: held up at 655
    const sVector origin{0, 0, 0};
    flare_set_viewpoint(&origin);
    int32_t sx = 0, sy = 0;
    const sVector sun{0, 1250 * 655, 1250 * 4096};
    flare_project_sun(&sun, &sx, &sy);
    ASSERT_GT(sx, 0);
    ASSERT_GT(sy, 0);
    flare_draw();
    const int32_t d = std::abs(gfx_state.height / 2 - sy);
    const int32_t alpha = flare_glare_alpha(double(d));
    ASSERT_EQ(drawn.size(), alpha > 0 ? 7u : 6u);
    if (alpha > 0) {
        EXPECT_EQ(drawn.back().texture, nullptr);
        EXPECT_EQ(drawn.back().vertices[0].colour.alpha, alpha);
        EXPECT_EQ(drawn.back().vertices[0].flags, alpha == 255 ? 0x18 : 0x19);
    }
    // Sprite 1 is centred at the sun plus three steps; sprite 0 lies 10 rows higher up.
    const int32_t n = 4 + 2;
    const int32_t dy = (2 * (gfx_state.height / 2 - sy)) / n;
    EXPECT_EQ(drawn[1].vertices[0].y, (sy + 3 * dy - 10 + 16) * 4);

    // Kind 2: only the glare, and with no texture selected, whatever the driver held.
    drawn.clear();
    flare_setup(2, 4);
    texture_now = reinterpret_cast<sSurface*>(&drawn);
    flare_draw();
    for (const sDrawn& g : drawn) EXPECT_EQ(g.texture, nullptr);
    EXPECT_LE(drawn.size(), 1u);
}

TEST_F(FlareTest, NothingWithoutCountStatesOrAVisibleSun) {
    light_set_sun({0, 0, 4096});
    flare_setup(1, 0);
    flare_draw();
    EXPECT_TRUE(drawn.empty());
    flare_setup(1, 5);
    light_set_sun({0, 0, -4096});  // behind the viewer
    flare_draw();
    EXPECT_TRUE(drawn.empty());
    light_set_sun({0, 0, 4096});
    gfx_state.capability_mask &= ~kStateAlphaTextures;
    flare_draw();
    EXPECT_TRUE(drawn.empty());
}

}  // namespace

namespace {

TEST_F(ShadowRenderTest, HostileValuesDrawNothing) {
    Install(false);
    EXPECT_EQ(shadow_render(nullptr, nullptr, nullptr, 0, 1), 0);
    sShape_def* empty = shadow_create(0, 0);  // a surface of no pixels, or none
    ASSERT_NE(empty, nullptr);
    EXPECT_NO_FATAL_FAILURE(shadow_render(empty, nullptr, nullptr, 99, 1));
    shadow_forget(empty);
    shape_free(empty);
    sShape_def* shadow = shadow_create(-50, 16);
    EXPECT_NE(shadow_render(shadow, nullptr, nullptr, -3, 0), 0);
    shadow_forget(shadow);
    shape_free(shadow);
}

TEST_F(FlareTest, HostileSetUpValues) {
    flare_setup(-7, -1);  // the count as 16 bits, then held to 30
    EXPECT_EQ(flare_state.kind, 1);
    EXPECT_EQ(flare_state.count, 30);
    flare_set_viewpoint(nullptr);
    EXPECT_EQ(flare_tex_coord(INT32_MIN, INT32_MAX, 0),
              int32_t((int64_t(-int64_t(INT32_MIN)) << 16) / (int64_t(INT32_MAX) - INT32_MIN)));
    flare_draw_quad(INT32_MAX - 4, INT32_MAX - 4, 24, -24, nullptr);
    flare_draw_glare(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, sColour{255, 255, 255, 10});
    EXPECT_EQ(drawn.size(), 1u);  // the glare only: the sprite lies off every clip edge
}

}  // namespace
