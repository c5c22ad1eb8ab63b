// The display list: buckets and their order, the view depth, adding, splitting, smoothing and
// removing elements, the colour word of polygons, and the errors that stop the engine.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/palette.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "tests/Source/Graph/ViewFixture.h"
#include "tests/support/FatalCapture.h"

namespace {

// Fills the draw slot of callback elements that these tests sort and move but never render.
int32_t DrawNothing(sView_element*, int32_t, int32_t) {
    return 1;
}

class ViewListTest : public cViewFixture {
  protected:
    // Adding an element already files it in a bucket, so a new sort radius takes effect only once
    // the element is taken out and inserted again. The default of 0 makes the bucket depend on
    // distance alone.
    sView_element* Callback(sVector at, int32_t sortRadius = 0) {
        sView_element* e = view_add_callback(DrawNothing, &at, nullptr, 100, 0, 0);
        e->sort_radius = sortRadius;
        view_bucket_remove(e);
        view_insert(e);
        return e;
    }
    // The elements of a bucket, nearest first.
    std::vector<sView_element*> Ring(int32_t bucket) {
        std::vector<sView_element*> out;
        sView_element* head = view_state.buckets[bucket];
        // An empty bucket has a null head, and the walk below needs at least one element.
        if (!head) return out;
        sView_element* e = head;
        // The ring closes on its head, so the head is stored before the test. A plain while loop
        // would find e equal to head at once and return nothing.
        do {
            out.push_back(e);
            e = e->next;
        } while (e != head);
        return out;
    }
    // A set counts a point shared by several faces once: the cube's 6 faces of 4 corners make 24
    // references but 8 points.
    static std::set<sView_point*> PointsOf(const sView_element* e) {
        std::set<sView_point*> out;
        for (sGPolygon* gp = view_shape_of(e)->polygons; gp; gp = gp->next) {
            for (int i = 0; i < gp->count; ++i) out.insert(gp->points[i]);
        }
        return out;
    }
    const sVector origin{0, 0, 0};
};

// The numbers follow from buckets 1024 units deep, counted from 1: 5000 >> 10 is 4, plus one is 5,
// and 1023999 >> 10 is 999, plus one is 1000. An element beyond the depth goes to the last bucket,
// 1024, however far away it is.
TEST_F(ViewListTest, ElementsLandInTheBucketOfTheirDistance) {
    const struct {
        const char* why;
        sVector at;
        int32_t bucket;
    } kCases[] = {
        {"at the viewer", {0, 0, 0}, 1},
        {"5000 away", {5000, 0, 0}, 5},
        {"fast length 4750", {3000, -4000, 0}, 5},
        {"just inside the depth", {1023999, 0, 0}, 1000},
        {"beyond the depth", {2000000, 0, 0}, 1024},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Callback(c.at)->bucket, c.bucket);
    }
    // The elements of the loop are still in the list, so the last case has left the farthest used
    // bucket at 1024.
    EXPECT_EQ(view_state.farthest_bucket, 1024);
}

// The kind of element decides the sign of the sort radius. At distance 5000 with radius 3000 the
// callback sorts at 2000, bucket 1 + 1 = 2, and the shape at 8000, bucket 7 + 1 = 8.
TEST_F(ViewListTest, ACallbackWithALargeRadiusSortsNearerThanAShape) {
    cTestPart cube = Cube(100);
    sVector at{5000, 0, 0};
    sView_element* shape = view_add_shape(&cube.part, &at, nullptr, 0, 0);
    shape->sort_radius = 3000;                     // a shape's sort radius is added...
    sView_element* callback = Callback(at, 3000);  // ...a callback's taken off
    view_bucket_remove(shape);
    view_insert(shape);
    EXPECT_EQ(callback->bucket, 2);
    EXPECT_EQ(shape->bucket, 8);
    EXPECT_EQ(Callback({1000, 0, 0}, 5000)->bucket, 1);  // below zero: the nearest bucket
    view_remove_element(shape);
}

// The elements are added at 300, 100 and 200 units, so the order in the ring has to come from
// distance and not from the order of adding. After its move b is 50000 away: 50000 >> 10 is 48,
// plus one is 49.
TEST_F(ViewListTest, RingsKeepNearestFirstAndResortingFollowsTheViewer) {
    sView_element* b = Callback({300, 0, 0});
    sView_element* a = Callback({100, 0, 0});
    sView_element* c = Callback({0, 200, 0});
    EXPECT_EQ(Ring(1), (std::vector<sView_element*>{a, c, b}));

    // Moving keeps the bucket until the next re-sort.
    sVector far{50000, 0, 0};
    view_move_element(b, &far, nullptr);
    EXPECT_EQ(b->bucket, 1);
    view_resort();
    EXPECT_EQ(b->bucket, 49);
    EXPECT_EQ(Ring(1), (std::vector<sView_element*>{a, c}));
    EXPECT_EQ(Ring(49), (std::vector<sView_element*>{b}));

    // Beyond the depth one exchange pass puts the nearer of two first.
    sView_element* d = Callback({2000000, 0, 0});
    sView_element* e = Callback({3000000, 0, 0});
    EXPECT_EQ(Ring(1024), (std::vector<sView_element*>{d, e}));
    sMatrix identity;
    matrix_identity(&identity);
    // From here d is 18000000 away and e 17000000, so their order is wrong although both still
    // belong in bucket 1024. Moving the viewer leaves the ring as it was. The pass swaps the two
    // and answers 1; a second pass finds nothing to swap and answers 0.
    sVector viewer{20000000, 0, 0};
    move_viewer(&viewer, &identity);
    EXPECT_EQ(view_sort_far_bucket(), 1);
    EXPECT_EQ(Ring(1024), (std::vector<sView_element*>{e, d}));
    EXPECT_EQ(view_sort_far_bucket(), 0);
}

// In these cases the bucket shift is the smallest that brings the depth to 1024 or less: 2049
// needs 1, and 300000 needs 9, giving 585, since 8 would still give 1171. The light shift does the
// same for a limit of 262144, and the result is the depth after that shift: 1024000 >> 2 = 256000.
TEST_F(ViewListTest, DepthSetsTheBucketAndLightShifts) {
    const struct {
        int32_t depth, bucketShift, lightShift, result;
    } kCases[] = {
        {1024000, 10, 2, 256000}, {1024, 0, 0, 1024},     {2049, 1, 0, 2049},
        {300000, 9, 1, 150000},   {262144, 8, 0, 262144},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.depth);
        EXPECT_EQ(view_set_depth(c.depth), c.result);
        EXPECT_EQ(view_state.bucket_shift, c.bucketShift);
        EXPECT_EQ(view_state.light_shift, c.lightShift);
    }
    // The depth is shared view state, so the value that the bucket numbers in the other tests rest
    // on is put back.
    view_set_depth(1024000);
}

// The last argument of view_add_shape decides whether the element holds a point table. With 0 the
// points can be reached through the polygons alone, so removal has to free a corner once although
// three faces refer to it. With 1 the element also keeps a table of its 8 points.
TEST_F(ViewListTest, AShapeSharesItsPointsAndRemovalFreesEachOnce) {
    cTestPart cube = Cube(100);
    sVector at{0, 0, 4000};
    // Points to spare in the pool first, so the count below sees no new block.
    std::vector<sView_point*> spare;
    for (int i = 0; i < 16; ++i) spare.push_back(view_new_point());
    for (sView_point* p : spare) view_free_point(p);
    int32_t freeBefore = view_free_points_for_tests();
    sView_element* e = view_add_shape(&cube.part, &at, nullptr, 7, 0);
    EXPECT_EQ(e->kind, E_SHAPE);
    EXPECT_EQ(e->user_value, 7);
    EXPECT_EQ(e->radius, cube.part.radius);
    EXPECT_EQ(PointsOf(e).size(), 8u);
    EXPECT_EQ(view_shape_of(e)->points, nullptr);
    // Eight points are taken, not 24. A shared corner freed twice or forgotten would show up as a
    // count that does not return to freeBefore.
    EXPECT_EQ(view_free_points_for_tests(), freeBefore - 8);
    EXPECT_EQ(view_remove_element(e), 1);
    EXPECT_EQ(view_free_points_for_tests(), freeBefore);
    EXPECT_EQ(view_state.buckets[e->bucket], nullptr);

    // With its own points the element keeps its own table.
    e = view_add_shape(&cube.part, &at, nullptr, 7, 1);
    EXPECT_EQ(view_shape_of(e)->point_count, 8);
    EXPECT_NE(view_shape_of(e)->points, nullptr);
    view_remove_element(e);
    EXPECT_EQ(view_free_points_for_tests(), freeBefore);
    // Null is accepted and answers 0, where a real removal answers 1.
    EXPECT_EQ(view_remove_element(nullptr), 0);
}

// Parts made by other routes than the shape reader are checked at the view.
TEST_F(ViewListTest, PartsLargerThanTheSharedTableGetTheirOwn) {
    std::vector<sVector> many(1500, sVector{0, 0, 0});
    // x repeats the index, so a point's coordinate tells which entry it was made from.
    for (int i = 0; i < 1500; ++i) many[size_t(i)] = {i, i % 7, 0};
    // 1499 is the last valid index of 1500 points. It is the second corner of the first polygon,
    // which is why points[1] is expected to have x = 1499.
    cTestPart part(many, {{1400, 1499, 1450}, {0, 1, 2}});
    sVector at{0, 0, 4000};
    sView_element* e = view_add_shape(&part.part, &at, nullptr, 0, 0);
    EXPECT_EQ(view_shape_of(e)->point_count, 1500);
    EXPECT_EQ(view_shape_of(e)->polygons->points[1]->local.x, 1499);
    view_remove_element(e);

    // Three points allow the indexes 0 to 2, so 9 stops the engine, with the offending value in
    // the message.
    cTestPart bad({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 9}});
    EXPECT_EQ(StopMessageOf([&] { view_add_shape(&bad.part, &at, nullptr, 0, 0); }),
              "Bad point index 9 in new GPolygon");
    // These indexes are in range; it is the count of five that stops the engine, as a polygon
    // takes at most 4 points.
    cTestPart five({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}}, {{0, 1, 2, 3, 4}});
    EXPECT_EQ(StopMessageOf([&] { view_add_shape(&five.part, &at, nullptr, 0, 0); }),
              "More than 4 points in new GPolygon");
}

// Misuse has two outcomes. A missing viewer matrix, or a refresh of something that is not a shape,
// stops the engine, while splitting a callback just answers null, which the caller has to check
// for.
TEST_F(ViewListTest, FatalMisuse) {
    sVector at{0, 0, 0};
    EXPECT_EQ(StopMessageOf([&] { move_viewer(&at, nullptr); }),
              "viewer matrix cannot be NULL in move_viewer");
    sView_element* callback = Callback(at);
    EXPECT_EQ(StopMessageOf([&] { view_refresh_element(callback); }),
              "Element type is not E_SHAPE in refresh element");
    EXPECT_EQ(view_split_shape(callback, 0), nullptr);
    EXPECT_EQ(view_split_group(callback, 0), nullptr);
}

// The word holds the colour's first byte lowest and gets 0xFF as its top byte. Entry 253 is {10,
// 20, 30, 3}: a line gives FF 1E 14 0A, while a polygon gives FF FD 14 0A, its third channel 30
// replaced by the index 253 (0xFD). An entry below 251 keeps its three channels.
TEST_F(ViewListTest, ColourWordsOfPaletteEntries) {
    sColour* entries = pal_default()->entries;
    // The test writes into the default palette itself, so the entry is saved here and restored at
    // the end.
    const sColour saved = entries[253];
    entries[253] = {10, 20, 30, 0x3};
    const struct {
        const char* why;
        sColour* colour;
        int32_t count;
        uint32_t word;
    } kCases[] = {
        {"an entry below 251", &entries[100], 4,
         (ColourToArgb(entries[100]) & 0xFFFFFFu) | 0xFF000000u},
        {"entry 253 of a polygon", &entries[253], 3, 0xFFFD140Au},
        {"entry 253 of a line", &entries[253], 2, 0xFF1E140Au},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<sVector> pts{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
        std::vector<int32_t> quad{0, 1, 2, 3};
        // Cutting the index list to the count turns the quad into a triangle or a line; the part
        // still has its four points.
        quad.resize(size_t(c.count));
        cTestPart part(pts, {quad}, c.colour);
        sVector at{0, 0, 4000};
        sView_element* e = view_add_shape(&part.part, &at, nullptr, 0, 0);
        EXPECT_EQ(ColourToArgb(view_shape_of(e)->polygons->colour), c.word);
        view_remove_element(e);
    }
    entries[253] = saved;
}

class ViewListMonoTest : public ViewListTest {
  public:
    // googletest runs the constructor before SetUp, so the setting is in place for whatever the
    // fixture prepares there.
    ViewListMonoTest() { deviceCaps = 0; }
};

// The brightest of 10, 200 and 30 is 200 (0xC8), which replaces the 10 in byte zero and gives FF
// 1E C8 C8. The other two channels stay as they are.
TEST_F(ViewListMonoTest, WithoutTheRgbModelByteZeroIsTheBrightestChannel) {
    sColour own{10, 200, 30, 0};
    cTestPart part({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, {{0, 1, 2}}, &own);
    sVector at{0, 0, 4000};
    sView_element* e = view_add_shape(&part.part, &at, nullptr, 0, 0);
    EXPECT_EQ(ColourToArgb(view_shape_of(e)->polygons->colour), 0xFF1EC8C8u);
    view_remove_element(e);
}

// The group itself stays out of the distance order: it has bucket 0 and hangs on the groups list,
// while its children sit in buckets above 0. The flags set beforehand serve one addition: the
// group and its children get them, and new_flags is 0 again afterwards.
TEST_F(ViewListTest, SortedShapesAndPolygonListsBecomeGroups) {
    cTestPart cube = Cube(100);
    // With a shift other than 0, a mix-up between element units and scaled units would show in the
    // check on the face centres.
    cube.part.shift = 2;
    sVector at{0, 0, 40000};
    view_set_new_flags(kElemNotFogged);
    sView_element* group = view_add_sorted_shape(&cube.part, &at, nullptr, 5, 0);
    EXPECT_EQ(group->kind, E_GROUP);
    EXPECT_EQ(group->bucket, 0);
    EXPECT_EQ(view_state.groups, group);
    EXPECT_EQ(group->flags, kElemNotFogged);
    EXPECT_EQ(view_state.new_flags, 0u);
    sList_node* children = view_shape_of(group)->children;
    int count = 0;
    // children is the list's own node and carries no element, so the walk starts at its next and
    // ends on coming back to it.
    for (sList_node* n = children->next; n != children; n = n->next, ++count) {
        auto* child = static_cast<sView_element*>(n->data);
        EXPECT_EQ(child->kind, E_POLYGON);
        EXPECT_EQ(child->user_value, 5 + group->radius);
        EXPECT_EQ(child->flags & kElemNotFogged, kElemNotFogged);
        EXPECT_EQ(child->radius, child->sort_radius);
        EXPECT_GT(child->bucket, 0);
        // Each face of the cube has its centre 100 from the middle, in element units.
        EXPECT_EQ(vector_length_fast(&child->centre), 100);
    }
    EXPECT_EQ(count, 6);
    view_remove_element(group);
    EXPECT_EQ(view_state.groups, nullptr);

    // A list of polygons: each child draws its own and sorts at twice its radius.
    sGPolygon* first = Square(0, 0, 0, 50);
    sGPolygon* second = Square(200, 0, 0, 50);
    first->next = second;
    polygons.clear();  // the group frees them
    points.clear();
    group = view_add_polygon_list(first, &at, 300, 1, 0);
    EXPECT_EQ(group->sort_radius, 300);
    // The chain built above is cut, or the first child would draw the second polygon as well.
    EXPECT_EQ(first->next, nullptr);
    auto* child = static_cast<sView_element*>(view_shape_of(group)->children->next->data);
    EXPECT_EQ(child->sort_radius, 2 * child->radius);
    EXPECT_TRUE(child->flags & kElemPolygonList);
    view_remove_element(group);
}

// A polygon list's children go into their rings together, each where inserting them one after
// another puts it: before the first element of a larger key. Here the rings already hold
// elements that are out of order for where the viewer is now, and keys that tie.
TEST_F(ViewListTest, APolygonListGoesWhereInsertingOneByOneWouldPutIt) {
    // Makes n squares at scattered but repeatable places, with sizes 20, 50, 80 or 110 so that the
    // sort keys vary by more than distance. For i = 9, k is 8, so the tenth square equals the
    // ninth and their keys tie. New squares go to the front, so the list runs from the last one
    // made to the first.
    auto squares = [&](int n) {
        sGPolygon* list = nullptr;
        for (int i = 0; i < n; ++i) {
            const int k = i % 10 == 9 ? i - 1 : i;  // every tenth a copy of the one before
            sGPolygon* gp =
                Square((k * 1237) % 3000, (k * 263) % 600, (k * 577) % 2500, 20 + k % 4 * 30);
            gp->next = list;
            list = gp;
        }
        polygons.clear();  // the group frees them
        points.clear();
        return list;
    };
    for (int i = 0; i < 16; ++i) Callback({(i * 7919) % 3000, (i * 337) % 700, (i * 911) % 2500});
    sView_element* before = view_add_polygon_list(squares(30), &origin, 4000, 0, 0);
    sMatrix identity;
    matrix_identity(&identity);
    const sVector viewer{1500, -200, 900};
    // No re-sort follows, so the elements already in the rings keep the order that suited the
    // viewer's former place.
    move_viewer(&viewer, &identity);
    // The same squares and more: keys that tie with those already there.
    sView_element* group = view_add_polygon_list(squares(60), &origin, 4000, 0, 0);
    // The rings as the joint insertion left them. Bucket 0 is left out, so entry b - 1 holds
    // bucket b.
    std::vector<std::vector<sView_element*>> together;
    for (int32_t b = 1; b <= kViewBuckets; ++b) together.push_back(Ring(b));

    std::vector<sView_element*> children;
    sList_node* list_of = view_shape_of(group)->children;
    for (sList_node* n = list_of->next; n != list_of; n = n->next)
        children.push_back(static_cast<sView_element*>(n->data));
    ASSERT_EQ(children.size(), 60u);
    // The whole set comes out before the first child goes back. Done one at a time, a child would
    // be inserted among siblings still in place from the joint insertion, and ties could fall
    // differently.
    for (sView_element* child : children) view_bucket_remove(child);
    for (sView_element* child : children) view_insert(child);
    int shared = 0;  // rings where old and new elements meet
    for (int32_t b = 1; b <= kViewBuckets; ++b) {
        SCOPED_TRACE(b);
        const std::vector<sView_element*> ring = Ring(b);
        EXPECT_EQ(ring, together[size_t(b - 1)]);
        // Adds 1 for a ring that holds both an element from before and a child of the new group.
        // An empty ring fails both searches.
        shared +=
            std::any_of(ring.begin(), ring.end(),
                        [&](sView_element* e) {
                            return std::find(children.begin(), children.end(), e) == children.end();
                        }) &&
            std::any_of(ring.begin(), ring.end(), [&](sView_element* e) {
                return std::find(children.begin(), children.end(), e) != children.end();
            });
    }
    // Guards the test itself: if old and new elements hardly met, equal rings would prove little.
    EXPECT_GE(shared, 2);
    view_remove_element(group);
    view_remove_element(before);
}

// Splitting leaves the source element intact, so the same one is split twice, first one-sided and
// then two-sided, and is removed at the end.
TEST_F(ViewListTest, SplittingMakesOneElementPerPolygonWithItsOwnPoints) {
    cTestPart cube = Cube(100);
    sVector at{1000, 0, 4000};
    sView_element* e = view_add_shape(&cube.part, &at, nullptr, 3, 0);
    std::set<sView_point*> original = PointsOf(e);
    for (int twoSided : {0, 1}) {
        SCOPED_TRACE(twoSided);
        sList_node* parts = view_split_shape(e, twoSided);
        ASSERT_NE(parts, nullptr);
        int count = 0;
        // list_pop hands out the parts and gives null once the list is empty, which ends the loop.
        // The parts belong to the caller, who removes them one by one before destroying the list.
        while (auto* part = static_cast<sView_element*>(list_pop(parts))) {
            ++count;
            EXPECT_EQ(part->kind, E_SHAPE);
            EXPECT_EQ(part->user_value, 3);
            sGPolygon* gp = view_shape_of(part)->polygons;
            for (int i = 0; i < gp->count; ++i) {
                EXPECT_EQ(original.count(gp->points[i]), 0u);
                // Centred on the face: one coordinate 0, the others +-100.
                const sVector& p = gp->points[i]->local;
                EXPECT_EQ(std::abs(p.x) + std::abs(p.y) + std::abs(p.z), 200);
            }
            if (twoSided) {
                // The back face uses the same points as the front. Corner 0 stays first while
                // corners 1 and 3 change places, which reverses the winding to go with the negated
                // normal.
                sGPolygon* back = gp->next;
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(back->normal.x, -gp->normal.x);
                EXPECT_EQ(back->normal.z, -gp->normal.z);
                EXPECT_EQ(back->points[0], gp->points[0]);
                EXPECT_EQ(back->points[1], gp->points[3]);
                EXPECT_EQ(back->points[3], gp->points[1]);
            } else {
                EXPECT_EQ(gp->next, nullptr);
            }
            view_remove_element(part);
        }
        list_destroy(parts);
        EXPECT_EQ(count, 6);
    }
    view_remove_element(e);
}

// Three faces at right angles meet in each corner, so the averaged normal lies on the corner's
// diagonal and takes the signs of its coordinates: corner (100, -100, 100) gets (2364, -2364,
// 2364).
TEST_F(ViewListTest, SmoothedNormalsAverageTheFacesAtEachPoint) {
    cTestPart cube = Cube(100);
    sVector at{0, 0, 4000};
    sView_element* e = view_add_shape(&cube.part, &at, nullptr, 0, 0);
    EXPECT_EQ(view_smooth_normals(e), 1);
    for (sView_point* p : PointsOf(e)) {
        // Three unit normals along the axes: 4096 / sqrt(3) each, truncated.
        EXPECT_EQ(p->normal.x, p->local.x > 0 ? 2364 : -2364);
        EXPECT_EQ(p->normal.y, p->local.y > 0 ? 2364 : -2364);
        EXPECT_EQ(p->normal.z, p->local.z > 0 ? 2364 : -2364);
    }
    EXPECT_EQ(view_smooth_normals(nullptr), 1);
    view_remove_element(e);
}

// A cube face's normal is 4096 long on one axis, so one turned to the other side would be off by
// about 8192. A slack of 2 leaves room for rounding and still catches that.
TEST_F(ViewListTest, RefreshingKeepsTheSideAFaceLooksTo) {
    cTestPart cube = Cube(100);
    sVector at{0, 0, 4000};
    sView_element* e = view_add_shape(&cube.part, &at, nullptr, 0, 0);
    std::vector<sVector> before;
    for (sGPolygon* gp = view_shape_of(e)->polygons; gp; gp = gp->next)
        before.push_back(gp->normal);
    view_refresh_element(e);
    size_t i = 0;
    for (sGPolygon* gp = view_shape_of(e)->polygons; gp; gp = gp->next, ++i) {
        EXPECT_NEAR(gp->normal.x, before[i].x, 2);
        EXPECT_NEAR(gp->normal.y, before[i].y, 2);
        EXPECT_NEAR(gp->normal.z, before[i].z, 2);
    }
    view_remove_element(e);
}

// The place in the ring decides: of the two elements in bucket 1 the nearer takes the depth bits
// and the one at 100 stays without, while the element at 5000 takes them as the head of bucket 5.
TEST_F(ViewListTest, DepthModesReachTheFirstElementOfEachBucket) {
    sView_element* nearest = Callback({0, 0, 0});
    sView_element* second = Callback({100, 0, 0});
    sView_element* far = Callback({5000, 0, 0});
    gfx_set_depth_modes(1, kStateDepthTest, kStateDepthAlways, kElemDepthBits);
    EXPECT_EQ(nearest->flags & kElemDepthBits, kStateDepthTest);
    EXPECT_EQ(second->flags & kElemDepthBits, 0u);
    EXPECT_EQ(far->flags & kElemDepthBits, kStateDepthTest);
    // New shape and callback elements take the shape mode.
    EXPECT_EQ(Callback({7000, 0, 0})->flags & kElemDepthBits, kStateDepthTest);
    // The modes are global state; clearing them keeps them off elements added later.
    gfx_set_depth_modes(0, 0, 0, 0);
}

// The children store the address of the matrix and not a copy, so turn has to outlive the group.
// It is normalised in place: r[0] goes in as 8192, twice unit length, and the caller's own matrix
// comes back near 4096.
TEST_F(ViewListTest, MovingAGroupMovesItsChildren) {
    cTestPart cube = Cube(100);
    sVector at{0, 0, 4000};
    sView_element* group = view_add_sorted_shape(&cube.part, &at, nullptr, 0, 0);
    sMatrix turn;
    matrix_identity(&turn);
    turn.r[0] = 8192;  // normalised on the way in
    sVector to{500, 0, 4000};
    EXPECT_EQ(view_move_element(group, &to, &turn), 1);
    EXPECT_NEAR(turn.r[0], 4096, 200);
    sList_node* children = view_shape_of(group)->children;
    for (sList_node* n = children->next; n != children; n = n->next) {
        auto* child = static_cast<sView_element*>(n->data);
        EXPECT_EQ(child->position, to);
        EXPECT_EQ(child->matrix, &turn);
    }
    // Moving null answers 1, the same as a real move, so the result does not tell the two apart.
    EXPECT_EQ(view_move_element(nullptr, &to, nullptr), 1);
    view_remove_element(group);
}

}  // namespace
