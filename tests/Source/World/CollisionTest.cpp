// Ray tests against hand-built view elements: a 2000-unit square facing up (normal +y) as a
// shape element, as polygon elements and inside a group. Expected distances follow from the
// plane arithmetic by hand: a ray straight down from height h meets the square at t = h.
#include <vector>

#include <gtest/gtest.h>

#include "Source/Base/engine_list.h"
#include "Source/Graph/view.h"
#include "Source/World/collision.h"

namespace {

constexpr sVector kUp{0, 4096, 0};
constexpr sVector kDown{0, -4096, 0};

// A square of half-size `half` in the plane y = 0 of its element, facing up.
struct sSquare {
    sView_point points[4]{};
    sGPolygon polygon{};
    explicit sSquare(int32_t half = 1000) {
        const int32_t corners[4][2] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
        for (int i = 0; i < 4; ++i) {
            points[i].local = {corners[i][0], 0, corners[i][1]};
            polygon.points[i] = &points[i];
        }
        polygon.count = 4;
        polygon.normal = kUp;
    }
};

struct sShape_fixture {
    sSquare square;
    sView_shape view_shape{};
    sView_element element{};
    explicit sShape_fixture(sVector position = {0, 0, 0}, int32_t shift = 0) {
        view_shape.polygons = &square.polygon;
        element.kind = E_SHAPE;
        element.position = position;
        element.shift = shift;
        element.radius = 2000 << shift;
        element.geometry = &view_shape;
    }
};

void make_polygon_element(sView_element* e, sGPolygon* polygon, sVector position, int32_t radius) {
    *e = sView_element{};
    e->kind = E_POLYGON;
    e->position = position;
    e->radius = radius;
    e->geometry = polygon;
}

struct sRay_case {
    const char* what;
    sVector start;
    sVector direction;
    bool back;
    int32_t maximum;
    int32_t expected;
    sVector hit;
};

TEST(CollisionTest, RaysAgainstAShape) {
    const sRay_case cases[] = {
        {"straight down onto the middle", {0, 500, 0}, kDown, false, 100000, 500, {0, 0, 0}},
        // t = 1639424 / 4000 = 409: the crossing lands at x = -1800 / 4096 -> -1.
        {"slanting down", {-300, 400, 0}, {3000, -4000, 0}, false, 100000, 474, {-1, 0, 0}},
        {"on an edge counts as inside", {1000, 500, 0}, kDown, false, 100000, 500, {1000, 0, 0}},
        {"beside the square", {1200, 500, 0}, kDown, false, 100000, 0, {}},
        {"the plane behind the start", {0, 500, 0}, kUp, false, 100000, 0, {}},
        {"from below through the front face", {0, -500, 0}, kUp, false, 100000, 0, {}},
        {"from below through the back face", {0, -500, 0}, kUp, true, 100000, -500, {0, 0, 0}},
        {"from above, back faces only", {0, 500, 0}, kDown, true, 100000, 0, {}},
        {"start on the surface", {0, 0, 0}, kDown, false, 100000, 0, {}},
        {"hit beyond the maximum", {0, 500, 0}, kDown, false, 400, 0, {}},
        {"hit exactly at the maximum", {0, 500, 0}, kDown, false, 500, 0, {}},
        {"outside the bounding sphere, aimed in", {0, 30000, 0}, kDown, false, 100000, 30000, {}},
        {"outside the bounding sphere, aimed away", {0, 30000, 0}, kUp, false, 100000, 0, {}},
    };
    for (const auto& c : cases) {
        for (int32_t first_hit : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", first hit " << first_hit);
            sShape_fixture f;
            sVector hit{7, 7, 7}, normal{};
            int32_t got = c.back ? collide_shape_ray_back(&f.element, &c.start, &c.direction,
                                                          c.maximum, &hit, &normal, first_hit)
                                 : collide_shape_ray(&f.element, &c.start, &c.direction, c.maximum,
                                                     &hit, &normal, first_hit);
            EXPECT_EQ(got, c.expected);
            if (got != 0) {
                EXPECT_EQ(hit.x, c.hit.x);
                EXPECT_EQ(hit.y, c.hit.y);
                EXPECT_EQ(hit.z, c.hit.z);
                EXPECT_EQ(normal.y, 4096);
            }
        }
    }
}

TEST(CollisionTest, ShiftedAndTurnedShapesAnswerInWorldUnits) {
    // Element units of 4 world units: the square spans 8000 world units around (10000, 0, 0).
    sShape_fixture f({10000, 0, 0}, 2);
    sVector start{13000, 2000, 1000}, hit{}, normal{};
    EXPECT_EQ(collide_shape_ray(&f.element, &start, &kDown, 100000, &hit, &normal, 0), 2000);
    EXPECT_EQ(hit.x, 13000);
    EXPECT_EQ(hit.y, 0);
    EXPECT_EQ(hit.z, 1000);

    // Turned half a turn about z: the square now faces down, so a ray from below hits its front
    // and the normal comes back in world axes.
    sMatrix half_turn{};
    half_turn.r[0] = -4096;
    half_turn.r[4] = -4096;
    half_turn.r[8] = 4096;
    sShape_fixture g;
    g.element.matrix = &half_turn;
    sVector below{0, -600, 0};
    EXPECT_EQ(collide_shape_ray(&g.element, &below, &kUp, 100000, &hit, &normal, 0), 600);
    EXPECT_EQ(normal.y, -4096);
    EXPECT_EQ(collide_shape_ray(&g.element, &below, &kDown, 100000, &hit, &normal, 0), 0);
}

TEST(CollisionTest, NearestAndFirstHitInShapesAndGroups) {
    // Two squares in one shape, the farther one first in the list.
    sShape_fixture f;
    sSquare upper;
    for (auto& p : upper.points) p.local.y = 300;
    f.square.polygon.next = &upper.polygon;
    sVector start{0, 1000, 0}, hit{}, normal{};
    EXPECT_EQ(collide_shape_ray(&f.element, &start, &kDown, 100000, &hit, &normal, 0), 700);
    EXPECT_EQ(hit.y, 300);
    EXPECT_EQ(collide_shape_ray(&f.element, &start, &kDown, 100000, &hit, &normal, 1), 1000);
    EXPECT_EQ(hit.y, 0);

    // A group of two polygon elements: list order far, near.
    sSquare far_square, near_square;
    sView_element far_child, near_child;
    make_polygon_element(&far_child, &far_square.polygon, {0, 0, 0}, 2000);
    make_polygon_element(&near_child, &near_square.polygon, {0, 500, 0}, 2000);
    sView_shape group_shape{};
    group_shape.children = list_create();
    list_add_tail(&far_child, group_shape.children);
    list_add_tail(&near_child, group_shape.children);
    sView_element group{};
    group.kind = E_GROUP;
    group.geometry = &group_shape;
    EXPECT_EQ(collide_shape_ray(&group, &start, &kDown, 100000, &hit, &normal, 0), 500);
    EXPECT_EQ(hit.y, 500);
    EXPECT_EQ(collide_shape_ray(&group, &start, &kDown, 100000, &hit, &normal, 1), 1000);
    EXPECT_EQ(hit.y, 0);
    // The maximum still bounds the first hit: the far child is skipped, the near one answers.
    EXPECT_EQ(collide_shape_ray(&group, &start, &kDown, 800, &hit, &normal, 1), 500);
    sVector below{0, -100, 0};
    EXPECT_EQ(collide_shape_ray_back(&group, &below, &kUp, 100000, &hit, &normal, 0), -100);
    list_destroy(group_shape.children);
}

TEST(CollisionTest, ElementsThatHoldNothingToHit) {
    sShape_fixture f;
    sVector start{0, 500, 0}, hit{}, normal{};
    EXPECT_EQ(collide_shape_ray(nullptr, &start, &kDown, 100000, &hit, &normal, 0), 0);
    f.element.flags = 0x2;
    EXPECT_EQ(collide_shape_ray(&f.element, &start, &kDown, 100000, &hit, &normal, 0), 0);
    sSquare square;
    sView_element polygon_element;
    make_polygon_element(&polygon_element, &square.polygon, {0, 0, 0}, 2000);
    EXPECT_EQ(collide_shape_ray(&polygon_element, &start, &kDown, 100000, &hit, &normal, 0), 0);
    polygon_element.kind = E_CALLBACK;
    EXPECT_EQ(collide_shape_ray(&polygon_element, &start, &kDown, 100000, &hit, nullptr, 0), 0);
    sView_element empty_shape{};
    empty_shape.kind = E_SHAPE;
    EXPECT_EQ(collide_shape_ray(&empty_shape, &start, &kDown, 100000, &hit, nullptr, 0), 0);
}

TEST(CollisionTest, LargePolygonElementsUseTheCoarseInsideTest) {
    // 5 units beyond the edge: outside at full precision, inside once differences lose 4 bits.
    sSquare square;
    sView_element element;
    sVector start{1005, 500, 0}, hit{}, normal{}, direction = kDown;
    int32_t side = 0;
    make_polygon_element(&element, &square.polygon, {0, 0, 0}, 30000);
    collide_shape_ray(nullptr, &start, &direction, 0, &hit, nullptr, 0);  // front routine
    EXPECT_EQ(collide_polygon_element(&element, &start, &direction, &hit, &normal, &side), 0);
    element.radius = 30001;
    EXPECT_EQ(collide_polygon_element(&element, &start, &direction, &hit, &normal, &side), 1);
    EXPECT_EQ(hit.x, 1005);
    EXPECT_EQ(side, 1);
}

TEST(CollisionTest, PlaneRoutinesAndInsideTest) {
    sVector out{};
    int32_t side = 9;
    sVector p{0, 500, 0};
    EXPECT_EQ(collide_plane_front(&kUp, &p, &kDown, &out, &side), 500);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(collide_plane_back(&kUp, &p, &kDown, &out, &side), 0);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(out.y, 500 * 4096);  // a miss leaves the start in 4096ths
    // A grazing ray (0 < N . D < 4096) has e = 0 and misses both ways instead of dividing by 0.
    const sVector half_up{0, 2048, 0}, graze{4096, 1, 0};
    EXPECT_EQ(collide_plane_front(&half_up, &p, &graze, &out, &side), 0);
    EXPECT_EQ(collide_plane_back(&half_up, &p, &graze, &out, &side), 0);

    sSquare square;
    const sVector inside{999, 0, -999}, corner{1000, 0, 1000}, outside{0, 0, 1001};
    EXPECT_TRUE(collide_point_in_polygon(&square.polygon, &inside));
    EXPECT_TRUE(collide_point_in_polygon(&square.polygon, &corner));
    EXPECT_FALSE(collide_point_in_polygon(&square.polygon, &outside));
    // Hostile coordinates wrap instead of overflowing.
    const sVector far{INT32_MAX, 0, INT32_MIN};
    square.points[0].local = {INT32_MIN, 0, INT32_MAX};
    (void)collide_point_in_polygon(&square.polygon, &far);
    (void)collide_point_in_polygon_coarse(&square.polygon, &far);
    sGPolygon none{};
    EXPECT_TRUE(collide_point_in_polygon(&none, &far));
}

}  // namespace
