// The view render: passes and their order, hidden elements, culling and clip flags, the depth
// clear, polygon orders per octant, baked sorted shapes and point lights.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/surface.h"
#include "tests/Source/Graph/ViewFixture.h"

namespace {

using Texts = std::vector<std::string>;

// What a draw callback was given. The flags are copied at that moment because the render sets
// depth and clip bits itself, so they can differ from the flags the element was added with.
struct sDrawn {
    int32_t who;
    uint32_t flags;
    int32_t depth;
    int32_t radius;
};
// A global, because a draw callback gets the element, its depth and its radius but nothing that
// leads back to the fixture. The order of the entries is the order of drawing.
std::vector<sDrawn> drawn;

int32_t RecordDraw(sView_element* e, int32_t depth, int32_t radius) {
    drawn.push_back({e->user_value, e->flags, depth, radius});
    return 1;
}

std::vector<std::string> calls;
void Pre() {
    calls.push_back("pre");
}
void Post() {
    calls.push_back("post");
}

class ViewRenderTest : public cViewFixture {
  protected:
    // Both records are global and outlive a test, so they have to be emptied before the next one
    // starts.
    void SetUp() override {
        cViewFixture::SetUp();
        drawn.clear();
        calls.clear();
    }
    // New flags serve the next addition, so they are set right before it, even when they are 0.
    // who becomes the user value, by which RecordDraw identifies the element later.
    sView_element* Element(int32_t who, sVector at, int32_t radius, uint32_t flags = 0,
                           int32_t shift = 0) {
        view_set_new_flags(flags);
        return view_add_callback(RecordDraw, &at, nullptr, radius, who, shift);
    }
    std::vector<int32_t> Order() const {
        std::vector<int32_t> out;
        for (const sDrawn& d : drawn) out.push_back(d.who);
        return out;
    }
    // Gives the first record for who, or null if it was not drawn, which is how the tests detect
    // culling. The pointer leads into drawn and may dangle once another draw is recorded.
    const sDrawn* Drawn(int32_t who) const {
        for (const sDrawn& d : drawn) {
            if (d.who == who) return &d;
        }
        return nullptr;
    }
    // Turns the viewer without moving it: the position comes from view_state.viewer, so a test
    // sets that first. The copies keep move_viewer from working on the caller's matrix or on the
    // very state it is about to set.
    void Face(const sMatrix* matrix) {
        sMatrix m = *matrix;
        sVector at = view_state.viewer;
        move_viewer(&at, &m);
    }
    // Steps the frame counter first, so that two renders in one test count as separate frames.
    void Render() {
        ++gfx_state.frame_counter;
        view_render(nullptr, nullptr);
    }
};

// Element 3 is the nearest of those drawn yet comes first, and 4 is the farthest yet comes last,
// so the pass outranks distance. Between them 1 and 2 show the order within a pass: 50000 before
// 3000.
TEST_F(ViewRenderTest, PassesDrawFarToNearAndHiddenElementsKeepTheirPlace) {
    Element(1, {0, 0, 50000}, 100);
    Element(2, {0, 0, 3000}, 100);
    Element(3, {0, 0, 2000}, 100, kElemFirstPass);
    Element(4, {0, 0, 60000}, 100, kElemLastPass | kElemDepthBits);
    sView_element* hidden = Element(5, {0, 0, 4000}, 100, kElemHidden);
    view_render(Pre, Post);
    EXPECT_EQ(Order(), (std::vector<int32_t>{3, 1, 2, 4}));
    // The pass settles the depth bits at drawing time: 3 was added without them and is drawn with
    // the full set, while 4 was added with the full set and is drawn with kStateDepthTest.
    EXPECT_EQ(Drawn(3)->flags & kElemDepthBits, kElemDepthBits);
    EXPECT_EQ(Drawn(4)->flags & kElemDepthBits, kStateDepthTest);
    EXPECT_EQ(Drawn(2)->depth, 3000);
    EXPECT_EQ(Drawn(2)->radius, 100);
    EXPECT_EQ(calls, (std::vector<std::string>{"pre", "post"}));
    // Not drawn, but still filed where its distance puts it: 4000 >> 10 is 3, plus one is bucket
    // 4.
    EXPECT_EQ(view_state.buckets[hidden->bucket], hidden);
    EXPECT_EQ(hidden->bucket, 4);
    // The render leaves the scene state as it found it.
    EXPECT_EQ(gfx_state.blend_override, -1);
    EXPECT_EQ(device.TextsOf("blend_override_prim").size(), 1u);
    EXPECT_EQ(device.TextsOf("use_texture_prim"), (Texts{"use_texture_prim(0,0)"}));
}

TEST_F(ViewRenderTest, TheDepthBufferIsClearedOnlyWithAClearFlag) {
    view_render(nullptr, nullptr);
    EXPECT_EQ(device.Count("clear_prim"), 0);
    sColour sky{200, 150, 100, 255};
    gfx_set_clear(kClearColour, &sky);
    // Drops the calls recorded so far, so the list below holds those of the second render alone.
    device.Clear();
    view_render(nullptr, nullptr);
    EXPECT_EQ(device.TextsOf("clear_prim"),
              (Texts{"clear_prim(2," + std::to_string(ColourToArgb(sky)) + ")"}));
    gfx_set_clear(0, nullptr);
}

// A sphere wholly outside one plane is dropped, one that crosses a plane is drawn with that
// plane's flag, and one wholly inside has no clip bits. For the near plane, the sphere at 500 ends
// at 600 and is dropped, while the one at 1000 spans 800 to 1200 and is cut, so the plane lies
// between 800 and 1200.
TEST_F(ViewRenderTest, SpheresAreCulledAndFlaggedByThePlanesTheyCross) {
    const struct {
        const char* why;
        sVector at;
        int32_t radius, shift;
        bool drawn;
        uint32_t clip;
    } kCases[] = {
        {"inside", {0, 0, 4000}, 100, 0, true, 0},
        {"wholly behind the near plane", {0, 0, 500}, 100, 0, false, 0},
        {"across the near plane", {0, 0, 1000}, 200, 0, true, kElemClipNear},
        {"behind the viewer", {0, 0, -5000}, 100, 0, false, 0},
        {"left of the view", {-5000, 0, 4000}, 100, 0, false, 0},
        {"across the left side", {-2500, 0, 4000}, 100, 0, true, kElemClipX},
        {"across the top", {0, 1876, 4000}, 100, 0, true, kElemClipY},
        {"beyond the far plane", {0, 0, 1100000}, 51200, 8, false, 0},
        {"across the far plane", {0, 0, 1000000}, 51200, 8, true, kElemClipFar},
    };
    int32_t who = 0;
    // Elements are numbered from 1 in table order, and the checking loop counts the same way, so
    // both loops have to step once per case.
    for (const auto& c : kCases) Element(++who, c.at, c.radius, 0, c.shift);
    view_render(nullptr, nullptr);
    who = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const sDrawn* d = Drawn(++who);
        ASSERT_EQ(d != nullptr, c.drawn);
        if (d) {
            EXPECT_EQ(d->flags & kElemClipMask, c.clip);
        }
    }
}

// Two parallel squares: whichever is farther from the viewer is drawn first, and each octant
// keeps the order it built.
TEST_F(ViewRenderTest, ShapesDrawTheirPolygonsInTheOrderOfTheViewersOctant) {
    cTestPart sandwich({{-100, 100, -50},
                        {100, 100, -50},
                        {100, -100, -50},
                        {-100, -100, -50},
                        {-100, 100, 50},
                        {100, 100, 50},
                        {100, -100, 50},
                        {-100, -100, 50}},
                       {{0, 1, 2, 3}, {4, 5, 6, 7}});
    sVector at{0, 0, 0};
    sView_element* e = view_add_shape(&sandwich.part, &at, nullptr, 0, 0);
    sView_shape* shape = view_shape_of(e);
    // front and back name the polygons themselves, not places in the list, so they stay usable
    // when a render relinks it.
    sGPolygon* front = shape->polygons;  // z = -50
    sGPolygon* back = front->next;       // z = +50

    sMatrix looking{};
    sAspect forward{0, 0, 0};
    matrix_from_angles(&looking, &forward);
    *view_viewer() = {0, 1, -10000};
    Face(&looking);
    Render();
    // From z = -10000 the square at -50 is 9950 away and the one at +50 is 10050, so the latter
    // has to head the list. The render changes the polygons' own next links to get there.
    EXPECT_EQ(shape->polygons, back);
    EXPECT_EQ(back->next, front);
    // Orders are kept by octant. The two viewer places differ only in the sign of z and use
    // entries 6 and 7. Finding the same pointer in entry 6 after the second render shows that the
    // first order was kept.
    sList_node* built = shape->orders[6];
    ASSERT_NE(built, nullptr);

    // 0x8000 is half of the 65536 steps of a full turn, so the viewer looks back at the shape from
    // its other side.
    sAspect around{0, 0x8000, 0};
    matrix_from_angles(&looking, &around);
    *view_viewer() = {0, 1, 10000};
    Face(&looking);
    Render();
    EXPECT_EQ(shape->polygons, front);
    EXPECT_EQ(front->next, back);
    EXPECT_NE(shape->orders[7], nullptr);
    EXPECT_EQ(shape->orders[6], built);
    view_remove_element(e);
}

// A sorted shape bakes its matrix into its points; drawn, it matches the same shape drawn with
// the matrix.
TEST_F(ViewRenderTest, ASortedShapeDrawsLikeTheShapeWithItsMatrix) {
    cTestPart cube = Cube(1000);
    sMatrix turn;
    matrix_identity(&turn);
    sAspect angles{3640, 5460, 0};  // 20 and 30 degrees
    matrix_from_angles(&turn, &angles);
    sVector at{300, -200, 10000};

    sView_element* plain = view_add_shape(&cube.part, &at, &turn, 0, 0);
    Render();
    std::vector<sPrimitive> expected = PrimitivesOf("poly3d_prim");
    // Removed before the second render, or its faces would be captured again along with those of
    // the sorted shape.
    view_remove_element(plain);
    captured_primitives().clear();

    sView_element* sorted = view_add_sorted_shape(&cube.part, &at, &turn, 0, 0);
    Render();
    std::vector<sPrimitive> got = PrimitivesOf("poly3d_prim");
    view_remove_element(sorted);

    ASSERT_EQ(expected.size(), 3u);  // three faces of a cube face the eye
    ASSERT_EQ(got.size(), expected.size());
    // Polygons may match in any order, since the sorted shape's children are drawn by their own
    // distances, but their vertices are compared one to one from the first. The slack of 2 on the
    // screen covers rounding in the baked points.
    for (const sPrimitive& want : expected) {
        bool found = std::any_of(got.begin(), got.end(), [&](const sPrimitive& p) {
            if (p.vertices.size() != want.vertices.size()) return false;
            for (size_t i = 0; i < p.vertices.size(); ++i) {
                if (std::abs(p.vertices[i].x - want.vertices[i].x) > 2 ||
                    std::abs(p.vertices[i].y - want.vertices[i].y) > 2) {
                    return false;
                }
            }
            return true;
        });
        EXPECT_TRUE(found);
    }
}

// The corners lie 1000 from the wall's centre, 800 across and 600 up, so four radii are 4000 and
// the depth of 3000 counts as near. The single polygon then has to reach the device as several.
TEST_F(ViewRenderTest, NearTexturedShapesAreSubdividedWithoutPerspectiveCorrection) {
    sSurface* texture = surf_create(kSurfTexture, 64, 64, 0, 0, 0, nullptr, nullptr);
    sShape_texture mapping{texture, {{0, 0}, {65535, 0}, {65535, 65535}, {0, 65535}}, 0, 0};
    cTestPart wall({{-800, 600, 0}, {800, 600, 0}, {800, -600, 0}, {-800, -600, 0}},
                   {{0, 1, 2, 3}});
    wall.polygons[0].texture = &mapping;
    // A unit normal, 4096 long, towards -z, so that the wall faces the viewer.
    wall.polygons[0].normal = {0, 0, -4096};
    sVector at{-2000, 0, 3000};  // near (depth below 4 radii), across the left side
    sView_element* e = view_add_shape(&wall.part, &at, nullptr, 0, 0);
    Render();
    EXPECT_GT(PrimitivesOf("poly3d_prim").size(), 1u);
    view_remove_element(e);
}

class ViewRenderPerspectiveTest : public ViewRenderTest {
  public:
    // Set in the constructor, which runs before SetUp. This mask is the one difference from the
    // base fixture.
    ViewRenderPerspectiveTest() { stateMask = 0xFFFF; }
};

// The scene is the one from the subdividing test, so one primitive in place of several comes from
// the state mask. The wall spans x = -2800 to -1200 and still crosses the left side, but that does
// not add polygons.
TEST_F(ViewRenderPerspectiveTest, WithPerspectiveCorrectionTexturedPolygonsStayWhole) {
    sSurface* texture = surf_create(kSurfTexture, 64, 64, 0, 0, 0, nullptr, nullptr);
    sShape_texture mapping{texture, {{0, 0}, {65535, 0}, {65535, 65535}, {0, 65535}}, 0, 0};
    cTestPart wall({{-800, 600, 0}, {800, 600, 0}, {800, -600, 0}, {-800, -600, 0}},
                   {{0, 1, 2, 3}});
    wall.polygons[0].texture = &mapping;
    wall.polygons[0].normal = {0, 0, -4096};
    sVector at{-2000, 0, 3000};
    sView_element* e = view_add_shape(&wall.part, &at, nullptr, 0, 0);
    Render();
    EXPECT_EQ(PrimitivesOf("poly3d_prim").size(), 1u);
    view_remove_element(e);
}

// The light is 200 in front of the lit square and more than 2000 from the dark one, well past its
// reach. The third square sits at the light's own place and still keeps its plain white, so it is
// the flag and not distance that spares it.
TEST_F(ViewRenderTest, PointLightsLightOnlyTheElementsTheyReach) {
    sColour white{255, 255, 255, 255};
    cTestPart near({{-100, 100, 0}, {100, 100, 0}, {100, -100, 0}, {-100, -100, 0}}, {{0, 1, 2, 3}},
                   &white);
    near.polygons[0].normal = {0, 0, -4096};
    sVector litAt{-1000, 0, 8000}, darkAt{1000, 0, 8000}, lightAt{-1000, 0, 7800};
    view_add_shape(&near.part, &litAt, nullptr, 1, 0);
    view_add_shape(&near.part, &darkAt, nullptr, 2, 0);
    // Serves the next addition alone, so the first two squares stay open to light.
    view_set_new_flags(kElemNotLit);
    view_add_shape(&near.part, &lightAt, nullptr, 3, 0);         // at the light, but unlit
    EXPECT_EQ(light_add_point(&lightAt, white, 2, nullptr), 1);  // reaches 1024 units
    Render();
    EXPECT_EQ(view_draw.visible_lights, 1u);
    std::vector<sPrimitive> p = PrimitivesOf("poly3d_prim");
    ASSERT_EQ(p.size(), 3u);
    // Drawn far to near: the lit square is the one left of the centre.
    const sPrimitive* lit = nullptr;
    const sPrimitive* dark = nullptr;
    const sPrimitive* unlit = nullptr;
    // The squares are told apart by where they landed: the projected z keeps the depth, so 7800
    // marks the unlit one, and the x of the first corner separates left from right for the other
    // two.
    for (const sPrimitive& q : p) {
        if (q.vertices[0].z == 7800)
            unlit = &q;
        else if (q.vertices[0].x < 1282)
            lit = &q;
        else
            dark = &q;
    }
    ASSERT_TRUE(lit && dark && unlit);
    EXPECT_GT(lit->vertices[0].colour.red, dark->vertices[0].colour.red);
    EXPECT_EQ(ColourToArgb(unlit->vertices[0].colour), 0xFFFFFFFFu);

    // A light behind the viewer is culled for the frame.
    sVector behind{0, 0, -50000};
    // 1 is the number light_add_point returned above.
    light_move_point(1, &behind);
    Render();
    EXPECT_EQ(view_draw.visible_lights, 0u);
}

// Flat ground 150 m below a viewer pitched nose up: wherever the big ground polygons reach,
// behind, beside or far ahead, no part of them is drawn above the horizon. The ground is a
// polygon list like the terrain's, at the terrain's scale.
struct sGroundCase {
    const char* name;
    bool perspective;
    bool textured;
};

class NoseUpGroundTest : public ViewRenderTest, public ::testing::WithParamInterface<sGroundCase> {
  public:
    NoseUpGroundTest() {
        // GetParam is already valid in the constructor of a parameterised test, so the mask can be
        // chosen before SetUp runs.
        if (GetParam().perspective) stateMask = 0xFFFF;
    }
};

TEST_P(NoseUpGroundTest, GroundStaysBelowTheHorizon) {
    constexpr int32_t kShift = 7;
    // The world has 1024 units to the metre and an element unit is 128 of them, so a kilometre,
    // taken as 1024 m, is 1048576 >> 7 = 8192 element units and a 2 km cell is 16384 wide.
    constexpr int64_t kKm = 1024 * 1024 >> kShift;  // element units
    // Far plane and list depth go out together to 20480000 world units, so the grid's far edge
    // straight ahead, at 16777216, stays within both.
    gfx_set_far_z(20 * 1024 * 1000);
    view_set_depth(20 * 1024 * 1000);
    sSurface* texture = GetParam().textured
                            ? surf_create(kSurfTexture, 64, 64, 0, 0, 0, nullptr, nullptr)
                            : nullptr;

    sGPolygon* list = nullptr;
    // Builds a triangle with three points of its own and puts it at the head of list. The pairs
    // give the corners the texture places (0, 0), (65535, 0) and (0, 65535). The normal is set by
    // hand to straight up, so it does not depend on the order of the corners.
    auto triangle = [&](std::vector<sVector> corners) {
        sGPolygon* gp = view_new_polygon();
        gp->count = 3;
        for (int i = 0; i < 3; ++i) {
            gp->points[i] = view_new_point_at(&corners[size_t(i)], kShift);
            gp->pairs[i][0] = i == 1 ? 65535 : 0;
            gp->pairs[i][1] = i == 2 ? 65535 : 0;
        }
        gp->normal = {0, 4096, 0};
        gp->colour = {90, 140, 60, 255};
        gp->texture = texture;
        gp->next = list;
        list = gp;
    };
    // Takes fractions and cuts the result towards zero: 0.5 gives 4096 and -0.01 gives -81.
    auto km = [](double k) { return int32_t(k * double(kKm)); };
    // A grid of 2 km cells from 16 km behind to 16 km ahead.
    for (int gz = -8; gz < 8; ++gz) {
        for (int gx = -8; gx < 8; ++gx) {
            int32_t x0 = km(2 * gx), x1 = km(2 * gx + 2), z0 = km(2 * gz), z1 = km(2 * gz + 2);
            // The two triangles share the cell's diagonal from (x0, z0) to (x1, z1); 16 by 16
            // cells make 512 of them.
            triangle({{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}});
            triangle({{x0, 0, z0}, {x1, 0, z1}, {x1, 0, z0}});
        }
    }
    // Single triangles from behind and beside the viewer to far ahead.
    triangle({{km(-3), 0, km(-1)}, {km(0.5), 0, km(18)}, {km(3), 0, km(-1)}});
    // Two corners lie within about 40 m of the spot below the viewer, one behind and one ahead,
    // and the third is 17 km out, so a single polygon runs from under the viewer far into the
    // distance.
    triangle({{km(-0.01), 0, km(-0.01)}, {km(-6), 0, km(17)}, {km(0.02), 0, km(0.03)}});
    triangle({{km(0.2), 0, km(-0.3)}, {km(-0.3), 0, km(-0.2)}, {km(9), 0, km(15)}});
    sVector origin{0, 0, 0};
    // From here the group owns the polygons, and removing it at the end frees them.
    sView_element* ground = view_add_polygon_list(list, &origin, km(30), km(30), kShift);

    // With 65536 steps to a turn, these pitches are about 15.7, 8.2 and 20.9 degrees up, and the
    // headings 0, 16.5 and -38.5 degrees.
    for (int32_t pitch : {2850, 1500, 3800}) {
        for (int32_t heading : {0, 3000, -7000}) {
            // Keeps what was drawn for the previous pose out of this pose's check.
            captured_primitives().clear();
            sMatrix looking;
            matrix_identity(&looking);
            sAspect angles{pitch, heading, 0};
            matrix_from_angles(&looking, &angles);
            *view_viewer() = {0, 150 * 1024, 0};
            Face(&looking);
            Render();
            // The row of a level direction: the world's z axis in view space, projected. With
            // no roll the horizon is level across the screen.
            const sMatrix& m = view_state.viewer_matrix;
            // Turning the heading scales vy and vz by the same factor, so their ratio, and with it
            // the horizon's row, depends on pitch alone. At 15.7 degrees up the ratio is about
            // -0.28, which puts the horizon 0.28 * f_q below cy. The formula needs the axis in
            // front of the viewer, hence the check on vz.
            double vy = m.r[5], vz = m.r[8];
            ASSERT_GT(vz, 0.0);
            const double horizon = proj_state.cy - proj_state.f_q * vy / vz;
            ASSERT_GT(horizon, proj_state.cy) << "the nose is not up";
            std::vector<sPrimitive> drawn = PrimitivesOf("poly3d_prim");
            // An empty capture would let the loop below pass without testing a single vertex.
            ASSERT_FALSE(drawn.empty());
            for (const sPrimitive& p : drawn) {
                for (const sProjected_vertex& v : p.vertices) {
                    // Screen y grows downwards, so ground below the horizon has the larger y. The
                    // slack of 4 allows for rounding.
                    ASSERT_GE(v.y, horizon - 4)
                        << "pitch " << pitch << " heading " << heading << " x " << v.x;
                }
            }
        }
    }
    // The ground's polygons point at the texture, so they go before it is freed.
    view_remove_element(ground);
    if (texture) surf_free(texture);
}

// The cases take polygons to the device in three ways: untextured, textured and subdivided, and
// textured with perspective correction. The lambda puts the case's name into the test's name, so a
// failure tells which way it was.
INSTANTIATE_TEST_SUITE_P(Drivers, NoseUpGroundTest,
                         ::testing::Values(sGroundCase{"plain", false, false},
                                           sGroundCase{"subdivided", false, true},
                                           sGroundCase{"perspective", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
