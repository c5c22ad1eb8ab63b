// Shape animation: the ".FKF" reader's hierarchy and conversions, time wrapping, key lookup,
// posing, applying to an element, parts, and the reader's refusals.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/view.h"
#include "Source/World/anim.h"
#include "Source/World/shape.h"
#include "Source/World/world_class.h"
#include "Source/Base/symbol.h"
#include "Tools/DataKit/AnimWriter.h"
#include "Tools/DataKit/ShapeWriter.h"
#include "tests/support/FatalCapture.h"

namespace {

// Reads small animation texts against one generated radar shape and checks the tree, the poses and
// the drawn points that result. Read turns text into a tree of nodes whose point and polygon runs
// are checked against the shape, so the shape has to exist first and stay until the tree is gone.
// Evaluating or setting a time poses the tree, and applying it then writes that pose into a view
// element's points. Each test frees the trees, elements and parts it gets, while the fixture owns
// the shape and the library setup.
class AnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pal_setup();
        fileio_setup();
        trig_setup();
        matrix_stack_reset();
        view_setup();
        // The radar: one level of 48 points and 12 polygons.
        const auto [kit, animation] = DefaultAnimatedShape();
        (void)animation;
        const std::string bytes = ShapeFsdBytes(kit);
        mShape = shape_read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            "RADAR.FSD", false);
    }
    void TearDown() override {
        shape_free(mShape);
        shape_tidyup();
        fileio_tidyup();
    }
    sAnim_node* Read(const std::string& text) {
        return anim_read(mShape, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                         "T.FKF");
    }
    // The child list is circular with a head entry that carries no node, so reaching the head
    // again means the index is past the end and gives null.
    static sAnim_node* Child(sAnim_node* node, int index) {
        sList_node* n = node->children->next;
        for (int i = 0; i < index && n != node->children; ++i) n = n->next;
        return n == node->children ? nullptr : static_cast<sAnim_node*>(n->data);
    }
    static int ChildCount(const sAnim_node* node) {
        int count = 0;
        for (sList_node* n = node->children->next; n != node->children; n = n->next) ++count;
        return count;
    }
    // After the quoted name come the point count and the polygon count. A key is a frame, a kind
    // (0 position, 1 scale, 2 rotation) and three values, and -2 ends the keys. The default is one
    // unturned rotation key at frame 0. Each node claims two points, so the fourth node of a file
    // starts at point 6.
    static std::string Node(const std::string& path, const std::string& keys = "0 2 0 0 0") {
        return path + " \"" + path + "\" 2 0 0 0 0 " + keys + " -2 End\n";
    }
    // The node count and the length in frames are passed separately from the node text, so a test
    // can make the header disagree with what follows.
    static std::string File(int count, int length, const std::string& nodes) {
        return "FSTAnimation 1 " + std::to_string(count) + " 0 " + std::to_string(length) + "\n" +
               nodes;
    }
    sShape_def* mShape = nullptr;
};

TEST_F(AnimTest, PathDotsBuildTheHierarchy) {
    // a, .b, ..c (child of b), .d (after ..c: a child of the root again).
    sAnim_node* root = Read(File(4, 10, Node("a") + Node(".b") + Node("..c") + Node(".d")));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name, "a");
    ASSERT_EQ(ChildCount(root), 2);
    sAnim_node* b = Child(root, 0);
    EXPECT_STREQ(b->name, ".b");
    ASSERT_EQ(ChildCount(b), 1);
    EXPECT_STREQ(Child(b, 0)->name, "..c");
    // Depth here is the number of dots plus one: two dots give 3.
    EXPECT_EQ(Child(b, 0)->depth, 3);
    EXPECT_STREQ(Child(root, 1)->name, ".d");
    // Each node's run follows the one before it.
    EXPECT_EQ(Child(root, 1)->first_point, 6);
    anim_free(root);

    const struct {
        const char* why;
        std::string text;
        const char* message;
    } kStops[] = {
        {"four dots after one", File(2, 10, Node("a") + Node("....b")),
         "T.FKF: Bad hierarchy definition"},
        {"a second root", File(2, 10, Node("a") + Node("b")), "T.FKF: Bad hierarchy definition"},
        {"a first node below nothing", File(1, 10, Node(".a")), "T.FKF: Bad hierarchy definition"},
        {"magic", "FSTanimation 1 1 0 10\n", "File 'T.FKF' Not Shape Animation File"},
        {"version", "FSTAnimation 2 1 0 10\n", "T.FKF: Shape animation file is not version 1"},
        {"key kind", File(1, 10, Node("a", "0 7 1 2 3")), "T.FKF: Unknown Keyframe ID in FKF file"},
        {"cut short", File(1, 10, "a \"a\" 2 0 0 0 0 0 2 1 2"),
         "T.FKF: Unknown Keyframe ID in FKF file"},
    };
    // These inputs stop the program with a message instead of returning null, so there is no tree
    // to free. The last one breaks off after two of a rotation key's three values and is reported
    // as an unknown key.
    for (const auto& c : kStops) {
        const auto message = StopMessageOf([&] { Read(c.text); });
        ASSERT_TRUE(message.has_value()) << c.why;
        EXPECT_EQ(*message, c.message) << c.why;
    }
}

TEST_F(AnimTest, RefusalsLeaveNoAnimation) {
    EXPECT_EQ(Read(File(0, 10, "")), nullptr);
    // Runs past the shape's first level (48 points, 12 polygons) are refused.
    EXPECT_EQ(Read(File(1, 10, "a \"a\" 49 0 0 0 0 -2 End\n")), nullptr);
    // The shape has 12 polygons, so 13 is one too many even with no points claimed.
    EXPECT_EQ(Read(File(1, 10, "a \"a\" 0 13 0 0 0 -2 End\n")), nullptr);
    EXPECT_EQ(Read(File(1, 10, "a \"a\" -1 0 0 0 0 -2 End\n")), nullptr);
    // Each count fits alone, but the runs are laid end to end: 40 + 9 = 49 points, one more than
    // the shape has.
    EXPECT_EQ(Read(File(2, 10, "a \"a\" 40 0 0 0 0 -2 End\n.b \"b\" 9 0 0 0 0 -2 End\n")), nullptr);
    // A node whose header is cut off is dropped; the nodes before it stay.
    sAnim_node* root = Read(File(2, 10, Node("a") + ".b \"b\" 2"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ChildCount(root), 0);
    anim_free(root);
    EXPECT_EQ(anim_length(nullptr), 1);
}

TEST_F(AnimTest, ValuesAreConvertedAsRead) {
    // A full turn is 65536, so 90 degrees is 65536 / 4 = 16384. The sign is kept and 360 is not
    // folded back to 0.
    EXPECT_EQ(anim_angle(90), 16384);
    EXPECT_EQ(anim_angle(-45), -8192);
    EXPECT_EQ(anim_angle(360), 65536);
    sAnim_node* root =
        Read(File(1, 10, Node("a", "0 1 65536 131072 32768 0 0 2000000 0 0 0 2 90 0 0")));
    ASSERT_NE(root, nullptr);
    // Scale drops from 65536 for one to 4096 for one, a division by 16. Positions are halved, so
    // 2000000 is stored as 1000000.
    EXPECT_EQ(root->scale_keys->x, 4096);
    EXPECT_EQ(root->scale_keys->y, 8192);
    EXPECT_EQ(root->position_keys->x, 1000000);
    EXPECT_EQ(root->position_shift, 1);
    // A rotation key stores a finished matrix, not its angles, so it is compared with the same
    // quarter turn about x built by hand.
    sMatrix expected;
    matrix_identity(&expected);
    matrix_rotate_x(&expected, 16384);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(root->rotation_keys->matrix->r[i], expected.r[i]) << i;
    EXPECT_EQ(anim_length(root), 10);
    anim_free(root);
}

TEST_F(AnimTest, TimeWrapsIntoTheLength) {
    // Times are tenths of a frame and lengths are frames, so length 10 has a period of 100. The
    // last frame still owns its ten tenths: 105 stays, and 110 is the first time to wrap, to 10.
    // For the same reason 2000000000 ends at 100, not 0. A length of 0 leaves the time as it is.
    const struct {
        int32_t time, length, expected;
    } kCases[] = {{110, 10, 10},
                  {105, 10, 105},
                  {-5, 10, 95},
                  {0, 10, 0},
                  {2000000000, 10, 2000000000 % 100 + (2000000000 % 100 < 10 ? 100 : 0)},
                  {-2000000000, 7, 0},
                  {12345, 0, 12345}};
    for (const auto& c : kCases) {
        const int32_t t = anim_wrap_time(c.time, c.length);
        // The table's 0 is not the expected result for this row. The test checks the range and
        // that the time moved by whole periods of 7 * 10 = 70.
        if (c.time == -2000000000) {
            EXPECT_GE(t, 0);
            EXPECT_LT(t, 70);
            EXPECT_EQ((int64_t(t) - c.time) % 70, 0);
        } else {
            EXPECT_EQ(t, c.expected) << c.time;
        }
    }
    sAnim_node* root = Read(File(1, 10, Node("a")));
    anim_set_time(root, 11);
    // Setting a time drops to the start of its frame, so 11 becomes 10, whereas evaluating below
    // wraps -5 to 95 and keeps the tenths.
    EXPECT_EQ(root->time, 10);
    EXPECT_EQ(root->frame, 1);
    anim_evaluate(root, -5);
    EXPECT_EQ(root->time, 95);
    anim_free(root);
}

TEST_F(AnimTest, KeysInterpolateAndTheLastHolds) {
    // Position keys of stored x 0 and 100 at frames 0 and 10.
    sAnim_node* root = Read(File(1, 20, Node("a", "0 0 0 0 0 10 0 200 0 0 0 2 0 0 0")));
    ASSERT_NE(root, nullptr);
    // Time 50 is frame 5, halfway between the keys, so x is 50. From frame 10 on the last key
    // holds, up to 209, the last time before a 20-frame animation wraps.
    const struct {
        int32_t time, x;
    } kCases[] = {{0, 0}, {50, 50}, {100, 100}, {150, 100}, {209, 100}};
    for (const auto& c : kCases) {
        anim_evaluate(root, c.time);
        EXPECT_EQ(root->matrix.t[0], c.x) << c.time;
    }
    int32_t out[3];
    // The output array starts uninitialised, so the lookup has to write zeros even when it finds
    // no key.
    EXPECT_EQ(anim_key_lookup(nullptr, 30, kAnimInterpolate, out), nullptr);
    EXPECT_EQ(out[0], 0);
    // Before the first key: nothing.
    sAnim_key late{nullptr, 0, 5, 7, 7, 7, nullptr};
    EXPECT_EQ(anim_key_lookup(&late, 20, kAnimInterpolate, out), nullptr);
    EXPECT_EQ(out[0], 0);
    // Large values do not overflow between keys.
    sAnim_key far{nullptr, 0, 10, 2000000000, -2000000000, 0, nullptr};
    // The keys are linked in rising frame order. They differ by 4000000000, which does not fit in
    // 32 bits; halfway, -2000000000 + 2000000000 gives 0. The earlier key of the pair is the one
    // returned.
    sAnim_key near{&far, 0, 0, -2000000000, 2000000000, 0, nullptr};
    EXPECT_EQ(anim_key_lookup(&near, 50, kAnimInterpolate, out), &near);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    anim_free(root);
}

TEST_F(AnimTest, ANodeWithoutRotationKeysKeepsTheIdentity) {
    sAnim_node* root = Read(File(1, 10, "a \"a\" 2 0 0 0 0 5 0 100 100 100 -2 End\n"));
    ASSERT_NE(root, nullptr);
    anim_evaluate(root, 30);  // before its only key, and no rotation key at all
    EXPECT_EQ(root->matrix.r[0], 4096);
    EXPECT_EQ(root->matrix.r[4], 4096);
    EXPECT_EQ(root->scale[0], 4096);
    anim_free(root);
}

TEST_F(AnimTest, TheDefaultRadarTurnsItsDishOnItsOwnElement) {
    const auto [kit, animation] = DefaultAnimatedShape();
    (void)kit;
    sAnim_node* root = Read(AnimFkfBytes(animation));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(ChildCount(root), 1);
    sAnim_node* dish = Child(root, 0);
    // The mast takes points 0 to 23, so the dish's run begins at 24.
    EXPECT_EQ(dish->first_point, 24);
    EXPECT_EQ(dish->point_count, 24);
    EXPECT_EQ(dish->matrix.t[1], 6 * 1024);  // turns about the top of the mast

    const sVector at{0, 0, 10000};
    sView_element* own = shape_select_lod_animated(mShape, &at, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    sView_point** points = view_shape_of(own)->points;
    ASSERT_NE(points, nullptr);
    // Copied by value, because applying the animation rewrites these points in place.
    const sVector before = points[24]->local;  // a dish corner
    // A quarter turn: x and z trade places about the mast.
    anim_set_time(root, 10);
    // Applying takes no time of its own and uses the pose left by the last time set, so the order
    // of these two calls matters.
    anim_apply(root, own);
    const sVector after = points[24]->local;
    // Absolute values leave the direction of the turn open, and the margin of 4 absorbs
    // fixed-point rounding.
    EXPECT_NEAR(std::abs(after.x), std::abs(before.z), 4);
    EXPECT_NEAR(std::abs(after.z), std::abs(before.x), 4);
    EXPECT_NEAR(after.y, before.y, 2);
    // The mast stays.
    const sVector mast = points[0]->local;
    anim_set_time(root, 25);
    anim_apply(root, own);
    EXPECT_EQ(points[0]->local, mast);
    // A full turn brings the dish back.
    anim_set_time(root, 40);
    anim_apply(root, own);
    EXPECT_NEAR(points[24]->local.x, before.x, 4);
    EXPECT_NEAR(points[24]->local.z, before.z, 4);

    // An element of another shape is left alone.
    sShape_def* copy = shape_copy(mShape, false, true);
    sView_element* foreign = shape_select_lod_animated(copy, &at, nullptr, nullptr);
    const sVector untouched = view_shape_of(foreign)->points[24]->local;
    anim_set_time(root, 10);
    anim_apply(root, foreign);
    EXPECT_EQ(view_shape_of(foreign)->points[24]->local, untouched);
    view_remove_element(foreign);
    shape_free_copy(copy);
    view_remove_element(own);

    // Parts: one per node with points and polygons, each showing its own polygons.
    sList_node* parts = anim_make_parts(root, nullptr);
    ASSERT_NE(parts, nullptr);
    std::vector<sAnim_part*> made;
    while (void* p = list_pop(parts)) made.push_back(static_cast<sAnim_part*>(p));
    // Popping has emptied the list, and the parts now belong to this test, which frees them below.
    list_destroy(parts);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->level->part.polygon_count, 6);
    // The part borrows the shape's own polygon pointers; the dish's six start after the mast's
    // six.
    EXPECT_EQ(made[1]->level->part.polygons[0], mShape->part.polygons[6]);
    const int32_t index = made[1]->level->part.polygons[0]->indices[0];
    // Polygon indices still count from the start of the whole shape, so the part's point array is
    // offset to match: index 24 lands on entry 0 of the dish's own points.
    EXPECT_EQ(&made[1]->level->part.points[index], &dish->local->points[index - 24]);
    EXPECT_EQ(made[1]->translation[1], dish->matrix.t[1]);
    for (sAnim_part* p : made) {
        // The parts point into the tree's points, so they are released before the tree.
        shape_free_subset(p->level);
        delete p;
    }
    anim_free(root);
}

}  // namespace

namespace {

// What plug-ins may hand the host's animation slots.
TEST_F(AnimTest, HostileHandlesAndTimes) {
    anim_evaluate(nullptr, 5);
    anim_apply(nullptr, nullptr);
    anim_free(nullptr);
    // A null tree still yields a real, empty list that the caller has to destroy.
    sList_node* none = anim_make_parts(nullptr, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->next, none);  // empty
    list_destroy(none);
    sAnim_node* root = Read(File(1, 10, Node("a")));
    ASSERT_NE(root, nullptr);
    anim_set_time(root, INT32_MAX);
    EXPECT_GE(root->time, 0);
    // The bound is 10 frames of ten tenths plus the last frame's own ten, 110.
    EXPECT_LT(root->time, 110);
    // INT32_MIN has no positive counterpart in 32 bits, so wrapping cannot rely on negating the
    // time.
    anim_evaluate(root, INT32_MIN);
    EXPECT_GE(root->time, 0);
    anim_apply(root, nullptr);
    anim_free(root);
    EXPECT_TRUE(StopMessageOf([&] { anim_read(mShape, nullptr, 100, "T.FKF"); }).has_value());
}

}  // namespace

namespace {

// The hook is a plain function with no state of its own, so the test steers it and counts its
// calls through these two variables, reset before each evaluation.
int hook_mode = 0;
int hook_calls = 0;

// The first argument carries the address of the hook record as an integer; changes written there
// reach the node being evaluated.
intptr_t Hook(int32_t, intptr_t first, intptr_t) {
    auto* record = reinterpret_cast<sAnim_hook*>(first);
    ++hook_calls;
    if (hook_mode == 1 && record->time != 50) record->time = 50;  // moves the time
    if (hook_mode == 2) record->position[0] += 7;                 // moves the node
    record->word = 99;
    return hook_mode == 2 ? 0 : 1;
}

// The hook a node may carry is sent at its evaluation; it can move the time once, or the pose.
TEST_F(AnimTest, TheHookMovesTheTimeOnceOrThePose) {
    symbol_setup();
    symbol_setup_constants();
    world_setup();
    world_start();
    sWorld_class* hooks = world_new_class(kWorldClassRecord, "Hooks", int32_t(sizeof(sWorld_base)),
                                          world_find_class("Base"));
    ASSERT_NE(hooks, nullptr);
    world_add_method(hooks, "anim_hook", 2, Hook);
    const int32_t id = world_create_object(hooks);
    sAnim_node* root = Read(File(1, 20, Node("a", "0 0 0 0 0 10 0 200 0 0 0 2 0 0 0")));
    ASSERT_NE(root, nullptr);
    // The node finds the method by symbol, so this name has to match the one registered on the
    // class above, and the symbol table must already be set up.
    root->hook = getsym("anim_hook");
    root->hook_object = id;

    hook_mode = 1;
    hook_calls = 0;
    // The first call moves time 20 to 50, the node is evaluated again there, and the second call
    // finds 50 and changes nothing: two calls, with x interpolated to 50.
    anim_evaluate(root, 20);
    EXPECT_EQ(root->time, 50);  // evaluated again at the hook's time
    EXPECT_EQ(root->matrix.t[0], 50);
    EXPECT_EQ(root->change_flags & kAnimReevaluated, kAnimReevaluated);
    EXPECT_EQ(hook_calls, 2);
    EXPECT_EQ(root->hook_word, 99);

    hook_mode = 2;
    hook_calls = 0;
    anim_evaluate(root, 100);
    // Time 100 is the last key, x 100, and the hook adds 7. The flags are compared whole, so the
    // re-evaluated mark from the previous run must be gone.
    EXPECT_EQ(root->matrix.t[0], 107);
    EXPECT_EQ(root->change_flags, kAnimPositionChanged);
    EXPECT_EQ(hook_calls, 1);  // a result of 0 ends the hook for this evaluation

    anim_free(root);
    world_tidyup();
    symbol_tidyup();
}

}  // namespace
