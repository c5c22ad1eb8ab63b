// Projection, clipping and the polygon pipeline, through the recording device. Expected screen
// positions come from the projection by hand: at zoom 2 on 640 x 480, (x, y, z) in element
// units lands at 1282 + 2048 x / z, 962 - 2048 y / z quarter pixels.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/surface.h"
#include "Source/Base/stop.h"
#include "tests/Source/Graph/ViewFixture.h"

namespace {

using Texts = std::vector<std::string>;

class ProjectTest : public cViewFixture {
  protected:
    sSurface* Texture(int32_t mipLevels = 3, uint32_t mipDistance = 1000, uint16_t flags = 0) {
        return surf_create(kSurfTexture | flags, 64, 64, mipLevels, mipDistance, 0, nullptr,
                           nullptr);
    }
};

TEST_F(ProjectTest, ZoomChoosesTheProjectorAndTheLevelOfDetail) {
    const struct {
        float zoom;
        int32_t lod, byShift, shift;
    } kCases[] = {
        {2.0f, 1, 1, 11},  {2.5f, 2, 0, 11},  {4.0f, 2, 1, 12}, {7.0f, 3, 0, 12},
        {12.0f, 4, 0, 12}, {30.0f, 5, 0, 12}, {1.0f, 0, 1, 10},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.zoom);
        view_set_zoom(c.zoom);
        EXPECT_EQ(proj_state.lod, c.lod);
        EXPECT_EQ(proj_state.by_shift, c.byShift);
        EXPECT_EQ(proj_state.shift, c.shift);  // unchanged by a fractional zoom
        EXPECT_EQ(proj_state.f_q, int32_t(c.zoom * 1024.8));
        EXPECT_FLOAT_EQ(view_get_zoom(), float(int32_t(c.zoom * 256.2)) / 256.0f);
    }
    view_set_zoom(2.0f);
}

TEST_F(ProjectTest, SidePlanesFollowTheViewportEdges) {
    // Right edge: 1277 quarter pixels right of the centre at focal length 2049.
    EXPECT_NEAR(double(proj_state.right_edge.x) / proj_state.right_edge.z, 1277.0 / 2049, 0.002);
    EXPECT_NEAR(double(proj_state.left_edge.x) / proj_state.left_edge.z, -1282.0 / 2049, 0.002);
    EXPECT_NEAR(double(proj_state.top_edge.y) / proj_state.top_edge.z, 962.0 / 2049, 0.002);
    EXPECT_NEAR(double(proj_state.bottom_edge.y) / proj_state.bottom_edge.z, -957.0 / 2049, 0.002);
    // Points straight ahead are inside every plane.
    const sVector ahead{0, 0, 4096};
    for (const sVector* n : {&proj_state.left_plane, &proj_state.right_plane, &proj_state.top_plane,
                             &proj_state.bottom_plane}) {
        EXPECT_GT(int64_t(n->x) * ahead.x + int64_t(n->y) * ahead.y + int64_t(n->z) * ahead.z, 0);
    }
    // A viewport edge on the centre gives a straight-ahead plane.
    view_set_viewport(321, 639, 0, 479);
    EXPECT_EQ(proj_state.left_edge.x, 0);
    EXPECT_EQ(proj_state.left_edge.z, 4096);
    view_set_viewport(0, 639, 0, 479);
}

TEST_F(ProjectTest, ProjectedPointsCarryTheirClipFlags) {
    BeginDirect();
    const struct {
        sVector p;
        uint8_t flags;
        int32_t x, y;
    } kCases[] = {
        {{500, 200, 4000}, 0, ScreenX(500, 4000), ScreenY(200, 4000)},
        {{0, 0, 999}, kClipNear, 0, 0},
        {{-3000, 0, 4000}, kClipX, ScreenX(-3000, 4000), 962},
        {{0, -3000, 4000}, kClipY, 1282, ScreenY(-3000, 4000)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.p.z);
        sView_point* p = Point(c.p.x, c.p.y, c.p.z);
        view_project(p);
        EXPECT_EQ(p->clip_flags, c.flags);
        EXPECT_EQ(p->stamp, gfx_state.frame_counter);
        if (c.flags != kClipNear) {
            EXPECT_EQ(p->screen_x, c.x);
            EXPECT_EQ(p->screen_y, c.y);
            EXPECT_EQ(p->depth, c.p.z);
            // The projector by division lands within a quarter pixel.
            sView_point q = *p;
            gfx_project_point_div(&q);
            EXPECT_NEAR(q.screen_x, p->screen_x, 1);
            EXPECT_NEAR(q.screen_y, p->screen_y, 1);
        }
    }
    EndDirect();
}

TEST_F(ProjectTest, AQuadInsideIsDrawnWholeAndLit) {
    BeginDirect();
    light_update_direction();
    sGPolygon* quad = Square(0, 0, 4000, 500);
    EXPECT_EQ(poly_draw_unclipped(quad), 1);
    EndDirect();
    ASSERT_EQ(Primitives().size(), 1u);
    const std::vector<sProjected_vertex>& v = Primitives()[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    const int32_t expected[4][2] = {{1026, 706}, {1538, 706}, {1538, 1218}, {1026, 1218}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].z, 4000);
        // A side-on sun gives intensity 160: 160 x 128 x channel >> 16.
        EXPECT_EQ(ColourToArgb(v[i].colour), 0xFF0F1F3Eu);
        EXPECT_EQ(v[i].specular.alpha, 255);
    }
}

TEST_F(ProjectTest, EdgesAreClippedToTheViewport) {
    BeginDirect();
    // A triangle with one point left of the viewport gains a vertex; the crossings lie on x = 0,
    // on screen (untextured) and in view space (textured) alike.
    sSurface* texture = Texture();
    for (sSurface* t : {static_cast<sSurface*>(nullptr), texture}) {
        SCOPED_TRACE(t ? "textured" : "untextured");
        captured_primitives().clear();
        sGPolygon* tri =
            Polygon({Point(-3000, 0, 4000), Point(500, 500, 4000), Point(500, -500, 4000)},
                    {200, 100, 50, 255}, t);
        poly_draw_screen_clipped(tri);
        ASSERT_EQ(Primitives().size(), 1u);
        const std::vector<sProjected_vertex>& v = Primitives()[0].vertices;
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0].x, 0);
        EXPECT_NEAR(v[0].y, 926, 1);
        EXPECT_EQ(v[3].x, 0);
        EXPECT_NEAR(v[3].y, 998, 1);
        if (t) {
            EXPECT_NEAR(v[0].u, 65535 * 254 / 1792, 200);  // a seventh of the way along
        }
    }
    // Wholly left: nothing.
    captured_primitives().clear();
    poly_draw_screen_clipped(
        Polygon({Point(-4000, 0, 4000), Point(-3000, 500, 4000), Point(-3000, -500, 4000)}));
    EXPECT_TRUE(Primitives().empty());
    EndDirect();
}

TEST_F(ProjectTest, EachClipPlaneAndCorner) {
    BeginDirect();
    const struct {
        const char* why;
        sVector centre;
        int32_t vertices;
    } kCases[] = {
        {"left", {-2600, 0, 4000}, 4},
        {"right", {2600, 0, 4000}, 4},
        {"top", {0, 1900, 4000}, 4},
        {"bottom", {0, -1900, 4000}, 4},
        {"top left corner", {-2600, 1900, 4000}, 4},
        {"bottom right corner", {2600, -1900, 4000}, 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        for (bool textured : {false, true}) {
            captured_primitives().clear();
            sGPolygon* square =
                Square(c.centre.x, c.centre.y, c.centre.z, 500, textured ? Texture() : nullptr);
            poly_draw_screen_clipped(square);
            ASSERT_EQ(Primitives().size(), 1u);
            EXPECT_EQ(Primitives()[0].vertices.size(), size_t(c.vertices));
            EXPECT_TRUE(InsideViewport(Primitives()[0]));
        }
    }
    EndDirect();
}

// Two textured triangles sharing an edge that leaves the viewport walk that edge in opposite
// directions; both must put its crossing at the same place, or a row of background pixels shows
// along the edge between them.
TEST_F(ProjectTest, ASharedTexturedEdgeCrossesEachViewportSideAtOnePoint) {
    BeginDirect();
    sSurface* texture = Texture();
    const struct {
        const char* why;
        int32_t dx, dy;  // from the inside corner towards the outside one
    } kSides[] = {{"right", 1, 0}, {"left", -1, 0}, {"top", 0, 1}, {"bottom", 0, -1}};
    for (const auto& side : kSides) {
        SCOPED_TRACE(side.why);
        for (int32_t k = 0; k < 80; ++k) {
            SCOPED_TRACE(k);
            const int32_t m = k < 40 ? 1 : 4;  // small and large element coordinates
            // Corners at different depths, so the edge is not parallel to the screen; the inside
            // corner near the centre, the outside one well past the side.
            const int32_t zIn = 3000 + 97 * (k % 40), zOut = 9000 - 131 * (k % 40);
            const int32_t reach = 6000 + 211 * (k % 40);
            sView_point* in = Point(m * (37 * k % 400 - 200), m * (53 * k % 300 - 150), m * zIn);
            sView_point* out = Point(m * (side.dx * reach + side.dy * (29 * k % 500)),
                                     m * (side.dy * reach + side.dx * (41 * k % 500)), m * zOut);
            sView_point* a = Point(m * (side.dy * 900 - side.dx * 300),
                                   m * (side.dx * 900 - side.dy * 300), m * (zIn + 500));
            sView_point* b = Point(m * (-side.dy * 900 - side.dx * 300),
                                   m * (-side.dx * 900 - side.dy * 300), m * (zIn + 800));
            captured_primitives().clear();
            poly_draw_screen_clipped(Polygon({in, a, out}, {200, 100, 50, 255}, texture));
            poly_draw_screen_clipped(Polygon({in, out, b}, {200, 100, 50, 255}, texture));
            ASSERT_EQ(Primitives().size(), 2u);
            // Each triangle has the shared edge's crossing among its vertices on the side.
            auto onSide = [&](const sProjected_vertex& v) {
                return side.dx > 0   ? v.x == proj_state.x1
                       : side.dx < 0 ? v.x == proj_state.x0
                       : side.dy > 0 ? v.y == proj_state.y0
                                     : v.y == proj_state.y1;
            };
            bool shared = false;
            for (const sProjected_vertex& p : Primitives()[0].vertices) {
                for (const sProjected_vertex& q : Primitives()[1].vertices) {
                    shared = shared || (onSide(p) && onSide(q) && p.x == q.x && p.y == q.y);
                }
            }
            EXPECT_TRUE(shared);
        }
    }
    EndDirect();
}

TEST_F(ProjectTest, NearAndFarPlanesCutAtTheirDepth) {
    // Near: a floor quad from z 500 to 3000 is cut where the near clip lies, 1000 units ahead.
    BeginDirect();
    for (bool textured : {false, true}) {
        captured_primitives().clear();
        sGPolygon* floor = Polygon({Point(-500, -200, 500), Point(500, -200, 500),
                                    Point(500, -200, 3000), Point(-500, -200, 3000)},
                                   {200, 100, 50, 255}, textured ? Texture() : nullptr);
        floor->normal = {0, 4096, 0};
        poly_draw_near_clipped(floor);
        ASSERT_EQ(Primitives().size(), 1u);
        const std::vector<sProjected_vertex>& v = Primitives()[0].vertices;
        ASSERT_EQ(v.size(), 4u);
        // The edges 1 -> 2 and 3 -> 0 cross; the edge 0 -> 1 lies wholly in front of the plane.
        const int32_t depth[4] = {1000, 3000, 3000, 1000};
        const int32_t x[4] = {ScreenX(500, 1000), ScreenX(500, 3000), ScreenX(-500, 3000),
                              ScreenX(-500, 1000)};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].z, depth[i]);
            EXPECT_EQ(v[i].x, x[i]);
        }
    }
    EndDirect();

    // Far: with shift 8 the far depth 1024000 is 3840 element units away.
    BeginDirect(8);
    for (bool textured : {false, true}) {
        captured_primitives().clear();
        sGPolygon* floor = Polygon({Point(-1000, -1000, 3000, 8), Point(1000, -1000, 3000, 8),
                                    Point(1000, -1000, 5000, 8), Point(-1000, -1000, 5000, 8)},
                                   {200, 100, 50, 255}, textured ? Texture() : nullptr);
        floor->normal = {0, 4096, 0};
        poly_draw_far_clipped(floor);
        ASSERT_EQ(Primitives().size(), 1u);
        const std::vector<sProjected_vertex>& v = Primitives()[0].vertices;
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[1].z, 3000);
        EXPECT_EQ(v[2].z, 3840);
        EXPECT_EQ(v[3].z, 3840);
        EXPECT_TRUE(InsideViewport(Primitives()[0]));
        EXPECT_EQ(floor->points[2]->clip_flags, kClipFar);
    }
    EndDirect();
}

// A quad with one corner behind the eye whose other corners reach past all four sides: the
// near plane and each side cut a corner, nine vertices in all. All nine reach the driver.
TEST_F(ProjectTest, AQuadCutByFivePlanesKeepsAllNineVertices) {
    BeginDirect();
    for (bool textured : {false, true}) {
        SCOPED_TRACE(textured);
        captured_primitives().clear();
        sGPolygon* quad = Polygon({Point(-5820, 1276, -3963), Point(617, -1113, 2603),
                                   Point(2349, -800, 4051), Point(4267, 1296, 5071)},
                                  {200, 100, 50, 255}, textured ? Texture() : nullptr);
        // The plane's normal, turned to face the eye.
        vector_normal_of_points(&quad->points[1]->local, &quad->points[0]->local,
                                &quad->points[2]->local, &quad->normal);
        const sVector& p = quad->points[1]->local;
        if (int64_t(p.x) * quad->normal.x + int64_t(p.y) * quad->normal.y +
                int64_t(p.z) * quad->normal.z >
            0) {
            quad->normal = {-quad->normal.x, -quad->normal.y, -quad->normal.z};
        }
        poly_draw_near_clipped(quad);
        ASSERT_EQ(Primitives().size(), 1u);
        const std::vector<sProjected_vertex>& v = Primitives()[0].vertices;
        ASSERT_EQ(v.size(), 9u);
        EXPECT_TRUE(InsideViewport(Primitives()[0]));
        // Every side of the viewport cuts a corner, and no vertex repeats its neighbour.
        int onLeft = 0, onRight = 0, onTop = 0, onBottom = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            onLeft += v[i].x == 0;
            onRight += v[i].x == 2559;
            onTop += v[i].y == 0;
            onBottom += v[i].y == 1919;
            const sProjected_vertex& next = v[(i + 1) % v.size()];
            EXPECT_FALSE(v[i].x == next.x && v[i].y == next.y) << i;
        }
        EXPECT_EQ(onLeft, 2);
        EXPECT_EQ(onRight, 2);
        EXPECT_EQ(onTop, 2);
        EXPECT_GE(onBottom, 1);
    }
    EndDirect();
}

TEST_F(ProjectTest, BackFacesDrawNothingInEveryRoutine) {
    BeginDirect();
    sSurface* texture = Texture();
    int32_t (*const kRoutines[])(sGPolygon*) = {poly_draw_screen_clipped, poly_draw_near_clipped,
                                                poly_draw_far_clipped, poly_subdivide,
                                                poly_draw_unclipped};
    for (auto routine : kRoutines) {
        sGPolygon* away = Square(0, 0, 4000, 500, texture);
        away->normal = {0, 0, 4096};
        routine(away);
    }
    EXPECT_TRUE(Primitives().empty());
    EndDirect();
}

TEST_F(ProjectTest, NearTexturedQuadsSplitAboveSixteenHundredQuarterPixels) {
    BeginDirect();
    sSurface* texture = Texture();
    // At z = 2048 a local x or y is a quarter-pixel offset from the centre.
    const struct {
        int32_t corner;
        size_t pieces;
    } kCases[] = {{200, 1}, {201, 4}};  // diagonal sums 1600 and 1601
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.corner);
        captured_primitives().clear();
        sGPolygon* quad = Polygon({Point(-200, 200, 2048), Point(200, 200, 2048),
                                   Point(c.corner, -200, 2048), Point(-200, -200, 2048)},
                                  {200, 100, 50, 255}, texture);
        EXPECT_EQ(poly_subdivide(quad), 1);
        EXPECT_EQ(PrimitivesOf("poly3d_prim").size(), c.pieces);
    }
    EXPECT_EQ(poly_subdivide(Polygon({Point(0, 0, 2048)})), 0);
    EndDirect();
}

TEST_F(ProjectTest, LinesAreClippedToAPointOrNothing) {
    BeginDirect();
    sVector along{4096, 0, 0};
    // Both ends behind the near plane.
    EXPECT_EQ(poly_draw_line(Point(-100, 0, 500), Point(100, 0, 600), &along, {}), 0);
    EXPECT_TRUE(Primitives().empty());
    // Through the top-left corner exactly: (-4, 4) to (4, -4) in quarter pixels at z 2048.
    EXPECT_EQ(poly_draw_line(Point(-1286, 958, 2048), Point(-1278, 966, 2048), &along, {}), 1);
    ASSERT_EQ(Primitives().size(), 1u);
    EXPECT_EQ(Primitives()[0].slot, "points3d_prim");
    EXPECT_EQ(Primitives()[0].vertices[0].x, 0);
    EXPECT_EQ(Primitives()[0].vertices[0].y, 0);
    // Across the right edge: the outer end moves onto it, y interpolated and rounded.
    captured_primitives().clear();
    EXPECT_EQ(poly_draw_line(Point(1000, 0, 2048), Point(1600, 300, 2048), &along, {}), 1);
    ASSERT_EQ(Primitives().size(), 1u);
    EXPECT_EQ(Primitives()[0].slot, "line3d_prim");
    EXPECT_EQ(Primitives()[0].vertices[1].x, 2559);
    EXPECT_EQ(Primitives()[0].vertices[1].y, 962 - 139);  // 300 x 277 / 600, rounded
    // Behind the near plane at one end: cut at the near clip.
    captured_primitives().clear();
    EXPECT_EQ(poly_draw_line(Point(0, -100, 500), Point(0, -100, 3000), &along, {}), 1);
    ASSERT_EQ(Primitives().size(), 1u);
    EXPECT_EQ(Primitives()[0].vertices[0].z, 1000);
    EndDirect();
}

TEST_F(ProjectTest, MipLevelFollowsTheFirstPointsDepth) {
    BeginDirect();
    sSurface* texture = Texture(3, 1000);
    const struct {
        int32_t depth, level;
    } kCases[] = {{1000, 0}, {1001, 1}, {3500, 2}, {4000, 2}, {100000, 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.depth);
        device.Clear();
        sGPolygon* square = Square(0, 0, c.depth, c.depth / 8, texture);
        poly_draw_unclipped(square);
        EXPECT_EQ(poly_texture_level(square), c.level);
        EXPECT_EQ(gfx_state.driver_texture_level, c.level);
    }
    // The same texture and level again: no call; an untextured polygon deselects.
    device.Clear();
    poly_draw_unclipped(Square(0, 0, 100000, 1000, texture));
    EXPECT_EQ(device.Count("use_texture_prim"), 0);
    poly_draw_unclipped(Square(0, 0, 4000, 500));
    EXPECT_EQ(device.TextsOf("use_texture_prim"), (Texts{"use_texture_prim(0,0)"}));
    EndDirect();
}

// A point of the list turns out to need clipping: that polygon and the rest still draw.
TEST_F(ProjectTest, TheUnclippedPathHandsTheRestToTheClippedRoutines) {
    BeginDirect();
    debug_log_clear();
    sGPolygon* first = Square(-1000, 0, 4000, 300);
    sGPolygon* straddling = Square(2600, 0, 4000, 500);
    sGPolygon* last = Square(1000, 0, 4000, 300);
    first->next = straddling;
    straddling->next = last;
    EXPECT_EQ(poly_draw_unclipped(first), 0);
    ASSERT_EQ(Primitives().size(), 3u);
    for (const sPrimitive& p : Primitives()) EXPECT_TRUE(InsideViewport(p));
    EXPECT_EQ(Primitives()[2].vertices[0].x, ScreenX(700, 4000));
    bool logged = false;
    for (const sDebug_log_line& line : debug_log_recent()) {
        logged = logged || line.text.find("Clipping an unclipped polygon: 2") == 0;
    }
    EXPECT_TRUE(logged);
    first->next = straddling->next = nullptr;
    EndDirect();
}

TEST_F(ProjectTest, BlendOverrideFollowsTheColourWord) {
    BeginDirect();
    poly_draw_unclipped(Polygon(
        {Point(-500, 500, 4000), Point(500, 500, 4000), Point(0, -500, 4000)}, {0, 0, 253, 255}));
    EXPECT_EQ(gfx_state.blend_override, 1);
    poly_draw_unclipped(Polygon(
        {Point(-500, 500, 4000), Point(500, 500, 4000), Point(0, -500, 4000)}, {0, 0, 253, 255}));
    poly_draw_unclipped(Square(0, 0, 4000, 500));
    EXPECT_EQ(gfx_state.blend_override, -1);
    EXPECT_EQ(device.Count("blend_override_prim"), 2);  // only on a change
    EndDirect();
}

TEST_F(ProjectTest, ComputedTextureCoordinates) {
    sSurface* texture = Texture();
    // From the point normals (environment mapping), clamped.
    BeginDirect(0, kElemEnvMap | kElemComputeU | kElemComputeV);
    sGPolygon* square = Square(0, 0, 4000, 500, texture);
    square->points[0]->normal = {1000, -2000, -3000};
    square->points[1]->normal = {9000, 9000, 0};
    poly_draw_unclipped(square);
    EndDirect();
    ASSERT_EQ(Primitives().size(), 1u);
    EXPECT_EQ(Primitives()[0].vertices[0].u, 8 * 1000 + 0x8000);
    EXPECT_EQ(Primitives()[0].vertices[0].v, 8 * -2000 + 0x8000);
    EXPECT_EQ(Primitives()[0].vertices[1].u, 0xFFFF);
    // From the screen position, with the polygon normal.
    captured_primitives().clear();
    BeginDirect(0, kElemComputeU);
    poly_draw_unclipped(Square(0, 0, 4000, 500, texture));
    EndDirect();
    ASSERT_EQ(Primitives().size(), 1u);
    EXPECT_EQ(Primitives()[0].vertices[0].u, 1026 * 0x4000 / 1282 + 0x4000);
    EXPECT_EQ(Primitives()[0].vertices[0].v, 0);  // its pair, not computed
}

}  // namespace
