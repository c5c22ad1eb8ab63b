#pragma once
// A 640 x 480 graphics start on the recording device for tests of views, the polygon pipeline,
// the view render and lighting. It keeps a copy of the vertices of every 3-D primitive, and
// checks after every test that the render mode is 1, no texture is selected and the matrix
// stack is balanced.
//
// Polygons are made from points given in element units; with the identity on the matrix stack
// a point (x, y, z) lands at screen x = 1282 + 2048 x / z quarter pixels at zoom 2.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/poly.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_render.h"
#include "Source/World/light.h"
#include "Source/World/shape.h"
#include "Source/Base/block.h"
#include "tests/support/RecordingDevice.h"

struct sPrimitive {
    std::string slot;  // poly3d_prim, line3d_prim or points3d_prim
    std::vector<sProjected_vertex> vertices;
};

inline std::vector<sPrimitive>& captured_primitives() {
    static std::vector<sPrimitive> primitives;
    return primitives;
}

struct sRecorded_slots {
    void (*poly3d)(int32_t, sProjected_vertex*);
    void (*line3d)(sProjected_vertex*, sProjected_vertex*);
    void (*points3d)(int32_t, sProjected_vertex*);
};

inline sRecorded_slots& recorded_slots() {
    static sRecorded_slots slots{};
    return slots;
}

inline void capture_poly3d(int32_t count, sProjected_vertex* v) {
    captured_primitives().push_back({"poly3d_prim", {v, v + count}});
    recorded_slots().poly3d(count, v);
}
inline void capture_line3d(sProjected_vertex* a, sProjected_vertex* b) {
    captured_primitives().push_back({"line3d_prim", {*a, *b}});
    recorded_slots().line3d(a, b);
}
inline void capture_points3d(int32_t count, sProjected_vertex* v) {
    captured_primitives().push_back({"points3d_prim", {v, v + count}});
    recorded_slots().points3d(count, v);
}

class cViewFixture : public ::testing::Test {
  protected:
    cRecordingDevice device;

    void SetUp() override {
        block_setup();
        gfx_reset_for_tests();
        device.profile.deviceCaps = deviceCaps;
        sDisplay_mode mode{};
        mode.type = kScreenDirect3D;
        mode.width = 640;
        mode.height = 480;
        mode.bits = 16;
        mode.flags = 0x0E;
        mode.state_mask = int32_t(stateMask);
        ASSERT_EQ(gfx_setup(&mode), 1);
        *view_viewer() = {0, 0, 0};  // set-up keeps the viewer where it was
        recorded_slots() = {rdev.poly3d_prim, rdev.line3d_prim, rdev.points3d_prim};
        rdev.poly3d_prim = capture_poly3d;
        rdev.line3d_prim = capture_line3d;
        rdev.points3d_prim = capture_points3d;
        captured_primitives().clear();
        device.Clear();
    }

    void TearDown() override {
        for (sView_point* p : points) view_free_point(p);
        for (sGPolygon* gp : polygons) view_free_polygon(gp);
        EXPECT_EQ(gfx_state.render_mode, kRender2D);
        EXPECT_EQ(gfx_state.driver_texture, nullptr);
        EXPECT_EQ(matrix_stack_depth(), 0);
        gfx_tidyup();
        gfx_reset_for_tests();
    }

    // What the driver reports; a test changes these before SetUp runs (in its constructor).
    uint32_t deviceCaps = 0x400;  // RGB colour model
    uint32_t stateMask = 0xFFFF & ~kStatePerspective;

    std::vector<sPrimitive>& Primitives() { return captured_primitives(); }
    std::vector<sPrimitive> PrimitivesOf(const std::string& slot) {
        std::vector<sPrimitive> out;
        for (const sPrimitive& p : captured_primitives()) {
            if (p.slot == slot) out.push_back(p);
        }
        return out;
    }

    // Drawing outside the view render: the identity view at the top of the stack and the clip
    // values of an element of this shift. EndDirect puts things back as the view render does.
    void BeginDirect(int32_t shift = 0, uint32_t elementFlags = 0) {
        sMatrix identity;
        matrix_identity(&identity);
        matrix_push(&identity);
        view_set_element_clip(shift);
        gfx_set_render_mode(kRender3D);
        view_draw.element_flags = elementFlags;
        view_draw.blend_bit = int32_t(elementFlags & 1);
        view_draw.element_lights = 0;
        view_draw.new_polygon = 1;
        poly_use_default_lighting();
    }
    void EndDirect() {
        rdev.use_texture_prim(nullptr, 0);
        gfx_set_render_mode(kRender2D);
        matrix_pop();
    }

    // A view point at a position in element units, never projected yet.
    sView_point* Point(int32_t x, int32_t y, int32_t z, int32_t shift = 0) {
        sVector p{x, y, z};
        sView_point* point = view_new_point_at(&p, shift);
        points.push_back(point);
        return point;
    }

    // A polygon of the given points facing the viewer at the origin looking down +z.
    sGPolygon* Polygon(std::vector<sView_point*> corners, sColour colour = {200, 100, 50, 255},
                       sSurface* texture = nullptr) {
        sGPolygon* gp = view_new_polygon();
        gp->count = int32_t(corners.size());
        for (size_t i = 0; i < corners.size(); ++i) {
            gp->points[i] = corners[i];
            gp->pairs[i][0] = (i == 1 || i == 2) ? 65535 : 0;
            gp->pairs[i][1] = (i >= 2) ? 65535 : 0;
        }
        gp->normal = {0, 0, -4096};
        gp->colour = colour;
        gp->texture = texture;
        polygons.push_back(gp);
        return gp;
    }

    // A square of side 2h centred on (x, y) at depth z.
    sGPolygon* Square(int32_t x, int32_t y, int32_t z, int32_t h, sSurface* texture = nullptr) {
        return Polygon({Point(x - h, y + h, z), Point(x + h, y + h, z), Point(x + h, y - h, z),
                        Point(x - h, y - h, z)},
                       {200, 100, 50, 255}, texture);
    }

    static int32_t ScreenX(int32_t x, int32_t z) { return 1282 + int32_t(int64_t(2048) * x / z); }
    static int32_t ScreenY(int32_t y, int32_t z) { return 962 - int32_t(int64_t(2048) * y / z); }

    // Every vertex lies on or inside the viewport.
    static bool InsideViewport(const sPrimitive& p) {
        for (const sProjected_vertex& v : p.vertices) {
            if (v.x < proj_state.x0 || v.x > proj_state.x1 || v.y < proj_state.y0 ||
                v.y > proj_state.y1) {
                return false;
            }
        }
        return true;
    }

    std::vector<sView_point*> points;
    std::vector<sGPolygon*> polygons;
};

// A shape part built in the test: points, polygons and their index arrays stay alive with it.
struct cTestPart {
    sShape_part part{};
    std::vector<sVector> points;
    std::vector<sShape_polygon> polygons;
    std::vector<sShape_polygon*> polygonRefs;
    std::vector<std::vector<int32_t>> indices;

    cTestPart(std::vector<sVector> pts, std::vector<std::vector<int32_t>> polys,
              sColour* colour = nullptr, int32_t shift = 0)
        : points(std::move(pts)), indices(std::move(polys)) {
        polygons.resize(indices.size());
        for (size_t i = 0; i < indices.size(); ++i) {
            sShape_polygon& p = polygons[i];
            p.colour = colour;
            p.count = int32_t(indices[i].size());
            p.indices = indices[i].data();
            bool known = true;  // a part may name points it lacks, to test the view's check
            for (int32_t index : indices[i])
                known = known && index >= 0 && size_t(index) < points.size();
            if (p.count >= 3 && known) {
                vector_normal_of_points(&points[size_t(indices[i][1])],
                                        &points[size_t(indices[i][0])],
                                        &points[size_t(indices[i][2])], &p.normal);
            }
            polygonRefs.push_back(&p);
        }
        part.point_count = int32_t(points.size());
        part.points = points.data();
        part.polygon_count = int32_t(polygons.size());
        part.polygons = polygonRefs.data();
        part.shift = shift;
        int32_t radius = 0;
        for (const sVector& p : points) {
            int32_t r = vector_length_fast(&p);
            if (r > radius) radius = r;
            part.box[0] = std::min(part.box[0], p.x);
            part.box[1] = std::min(part.box[1], p.y);
            part.box[2] = std::min(part.box[2], p.z);
            part.box[3] = std::max(part.box[3], p.x);
            part.box[4] = std::max(part.box[4], p.y);
            part.box[5] = std::max(part.box[5], p.z);
        }
        part.radius = radius;
    }
};

// A cube of side 2h around the origin, faces outward.
inline cTestPart Cube(int32_t h, sColour* colour = nullptr) {
    std::vector<sVector> p{{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                           {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    // Each face listed so that vector_normal_of_points (1, 0, 2) points outward.
    std::vector<std::vector<int32_t>> faces{{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                            {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    return cTestPart(p, faces, colour);
}
