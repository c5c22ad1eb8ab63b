// The aircraft types' moving parts through the engine's own readers: every part shape and
// animation loads, propellers turn about their hubs a frame at a time, and gear legs fold from
// standing on their wheels to stowed.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Base/engine_list.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/view.h"
#include "Source/World/anim.h"
#include "Source/World/shape.h"
#include "Tools/DataKit/AircraftParts.h"
#include "Tools/DataKit/AircraftTypes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A point copied out of an element's point table, in doubles so that means and angles can be
// worked out without integer rounding.
struct sPlane {
    double x, y, z;
};

// The result points into the kit's own list, so the kit must outlive it. It is null when no part
// has that file name.
const sAircraftPartShape* PartNamed(const sAircraftPartsKit& kit, const std::string& file) {
    for (const sAircraftPartShape& part : kit.shapes) {
        if (part.file == file) return &part;
    }
    return nullptr;
}

// Every shape and animation read through the fixture is recorded on it, so TearDown releases them
// even when an assertion ends a test early. Tests therefore must not free what ReadShape and
// ReadAnimation return.
class AircraftPartsKitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pal_setup();
        fileio_setup();
        trig_setup();
        matrix_stack_reset();
        view_setup();
    }
    void TearDown() override {
        // Animations go before the shapes they were read against, and both before the shape and
        // file systems are shut down.
        for (sAnim_node* animation : mAnimations) anim_free(animation);
        for (sShape_def* shape : mShapes) shape_free(shape);
        shape_tidyup();
        fileio_tidyup();
    }
    // The part's shape and animation as the engine reads them from the kit's bytes.
    sShape_def* ReadShape(const sAircraftPartShape& part) {
        const std::string bytes = ShapeFsdBytes(part.shape);
        sShape_def* shape = shape_read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                       (part.file + ".FSD").c_str(), false);
        // A failed read is handed back as null for the test to report and is not recorded, so
        // TearDown has no null to free.
        if (shape) mShapes.push_back(shape);
        return shape;
    }
    sAnim_node* ReadAnimation(sShape_def* shape, const sAircraftPartShape& part) {
        const std::string bytes = AnimFkfBytes(part.animation);
        sAnim_node* root = anim_read(shape, reinterpret_cast<const uint8_t*>(bytes.data()),
                                     bytes.size(), (part.file + ".FKF").c_str());
        if (root) mAnimations.push_back(root);
        return root;
    }
    // The kit's part read and chosen for drawing at 20 m, as a view would: its animation
    // root and the element it poses.
    struct sReadPart {
        sAnim_node* root = nullptr;
        sView_element* element = nullptr;
    };
    // Fills an out parameter because the fatal assertions need a void function. They end only this
    // function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE before using the root and
    // element.
    void ReadPart(const sAircraftPartsKit& kit, const char* file, sReadPart* out) {
        const sAircraftPartShape* part = PartNamed(kit, file);
        ASSERT_NE(part, nullptr);
        sShape_def* shape = ReadShape(*part);
        ASSERT_NE(shape, nullptr);
        out->root = ReadAnimation(shape, *part);
        ASSERT_NE(out->root, nullptr);
        // Distances are in thousandths of a metre here: 20000 is the 20 m named above.
        const sVector at{0, 0, 20000};
        out->element = shape_select_lod_animated(shape, &at, nullptr, nullptr);
        ASSERT_NE(out->element, nullptr);
    }
    // The node's points on the element, posed at the frame.
    static std::vector<sPlane> Posed(sAnim_node* root, sAnim_node* node, sView_element* element,
                                     int32_t frame) {
        // The time has to be set before the pose is applied. Each call poses the same element
        // again, so the points are copied out and an earlier result stays usable for comparison.
        anim_set_time(root, frame);
        anim_apply(root, element);
        std::vector<sPlane> points;
        sView_point** table = view_shape_of(element)->points;
        for (int32_t i = 0; i < node->point_count; ++i) {
            // A node owns a run of the element's points: with first_point 8 and point_count 4 it
            // covers entries 8 to 11.
            const sVector& p = table[node->first_point + i]->local;
            points.push_back({double(p.x), double(p.y), double(p.z)});
        }
        return points;
    }
    static std::vector<sAnim_node*> Children(sAnim_node* node) {
        std::vector<sAnim_node*> children;
        // The list is a ring whose head carries no child, so the walk starts after the head and
        // ends on coming back to it.
        for (sList_node* n = node->children->next; n != node->children; n = n->next)
            children.push_back(static_cast<sAnim_node*>(n->data));
        return children;
    }

    std::vector<sShape_def*> mShapes;
    std::vector<sAnim_node*> mAnimations;
};

// Gives the origin for an empty list, as nothing is ever divided. For x values 2 and 6 it adds 1
// and 3 and gives 4.
sPlane Mean(const std::vector<sPlane>& points) {
    sPlane m{0, 0, 0};
    for (const sPlane& p : points) {
        m.x += p.x / double(points.size());
        m.y += p.y / double(points.size());
        m.z += p.z / double(points.size());
    }
    return m;
}

// The angle of the point about the hub, seen along the aircraft's axis.
double AngleAbout(const sPlane& p, const sPlane& hub) {
    return std::atan2(p.y - hub.y, p.x - hub.x);
}

// The difference of two atan2 angles can fall outside -pi to pi, so whole turns are taken off or
// added: 6.0 becomes about -0.283, the same direction the short way round.
double Wrapped(double angle) {
    while (angle > kPi) angle -= 2 * kPi;
    while (angle < -kPi) angle += 2 * kPi;
    return angle;
}

struct sKitCase {
    const char* what;
    sAircraftPartsLayout layout;
};

// All the tests below run over both layouts and take what differs, such as the number of hubs or
// the way the gear folds, from the layout itself.
std::vector<sKitCase> Kits() {
    return {{"fighter", FighterPartsLayout(1.45, -1.58, 0.46)}, {"bomber", BomberPartsLayout()}};
}

TEST_F(AircraftPartsKitTest, EveryPartShapeAndAnimationLoads) {
    for (const sAircraftTypeFiles& type : DefaultAircraftTypes()) {
        SCOPED_TRACE(type.typeName);
        EXPECT_FALSE(type.partFiles.empty());
    }
    for (const sKitCase& c : Kits()) {
        SCOPED_TRACE(c.what);
        const sAircraftPartsKit kit = AircraftPartsKit(c.layout);
        for (const sOccAnimShape& line : kit.lines) {
            SCOPED_TRACE(line.name);
            // A line refers to its part by file name, so a line naming a file the kit does not
            // hold fails here.
            const sAircraftPartShape* part = PartNamed(kit, line.file);
            ASSERT_NE(part, nullptr);
            sShape_def* shape = ReadShape(*part);
            ASSERT_NE(shape, nullptr);
            // A part that does not move has no animation to read; its shape loading is enough.
            if (!part->animated) continue;
            sAnim_node* root = ReadAnimation(shape, *part);
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(anim_length(root), part->animation.length);
        }
    }
}

// At rest (frame 0) every point of an animated part lies where the shape itself has it: the
// animation moves the parts, it does not shift or scale them.
TEST_F(AircraftPartsKitTest, AtRestTheAnimatedPartsMatchTheirShapes) {
    for (const sKitCase& c : Kits()) {
        const sAircraftPartsKit kit = AircraftPartsKit(c.layout);
        for (const sAircraftPartShape& part : kit.shapes) {
            if (!part.animated) continue;
            SCOPED_TRACE(std::string(c.what) + " " + part.file);
            sShape_def* shape = ReadShape(part);
            ASSERT_NE(shape, nullptr);
            sAnim_node* root = ReadAnimation(shape, part);
            ASSERT_NE(root, nullptr);
            const sVector at{0, 0, 20000};
            // Two elements are taken from one shape: one is left as selected, the other is posed,
            // and the two are then compared point by point.
            sView_element* plain = shape_select_lod_animated(shape, &at, nullptr, nullptr);
            sView_element* moving = shape_select_lod_animated(shape, &at, nullptr, nullptr);
            ASSERT_NE(plain, nullptr);
            ASSERT_NE(moving, nullptr);
            anim_set_time(root, 0);
            anim_apply(root, moving);
            sView_point** still = view_shape_of(plain)->points;
            sView_point** posed = view_shape_of(moving)->points;
            // The elements must have separate point tables, or the comparison would hold a table
            // against itself and pass whatever the animation did.
            ASSERT_TRUE(still && posed && still != posed);
            const int32_t count = int32_t(part.shape.levels.front().points.size());
            for (int32_t i = 0; i < count; ++i) {
                // Two units, or 2 mm, leave room for rounding in the engine's arithmetic.
                ASSERT_NEAR(posed[i]->local.x, still[i]->local.x, 2) << i;
                ASSERT_NEAR(posed[i]->local.y, still[i]->local.y, 2) << i;
                ASSERT_NEAR(posed[i]->local.z, still[i]->local.z, 2) << i;
            }
        }
    }
}

TEST_F(AircraftPartsKitTest, PropellersTurnAboutTheirHubsAFrameAtATime) {
    for (const sKitCase& c : Kits()) {
        const sAircraftPartsKit kit = AircraftPartsKit(c.layout);
        for (const char* file : {"PROP", "PROPDISC"}) {
            SCOPED_TRACE(std::string(c.what) + " " + file);
            sReadPart read;
            ASSERT_NO_FATAL_FAILURE(ReadPart(kit, file, &read));
            sAnim_node* root = read.root;
            sView_element* element = read.element;
            const std::vector<sAnim_node*> hubs = Children(root);
            // The root has one child node for each hub, so an aircraft with several propellers has
            // each one checked about its own centre.
            ASSERT_EQ(hubs.size(), c.layout.hubs.size());
            for (sAnim_node* hub : hubs) {
                const std::vector<sPlane> still = Posed(root, hub, element, 0);
                ASSERT_FALSE(still.empty());
                // The mean of the points at rest stands in for the hub, which the distances and
                // angles below are measured from.
                const sPlane centre = Mean(still);
                for (int32_t frame : {1, 6, 13, kPropFrames - 1}) {
                    SCOPED_TRACE(frame);
                    const std::vector<sPlane> posed = Posed(root, hub, element, frame);
                    // The last frame stops one step short of a full circle, so its turn wraps to
                    // -2 * pi / kPropFrames and the cycle can run on into frame 0 without a
                    // repeated pose.
                    const double turn = 2 * kPi * frame / kPropFrames;
                    // The hub stays; every point keeps its distance and plane and has turned.
                    const sPlane moved = Mean(posed);
                    EXPECT_NEAR(moved.x, centre.x, 8);
                    EXPECT_NEAR(moved.y, centre.y, 8);
                    for (size_t i = 0; i < posed.size(); ++i) {
                        const double r0 = std::hypot(still[i].x - centre.x, still[i].y - centre.y);
                        const double r1 = std::hypot(posed[i].x - centre.x, posed[i].y - centre.y);
                        EXPECT_NEAR(r1, r0, 8);
                        EXPECT_NEAR(posed[i].z, still[i].z, 8);
                        // A sideways error of 8 units, allowed above, is 8 / 512 = 0.016 radians
                        // at this radius, within the 0.02 allowed below. At 300 units it would be
                        // 0.027 and could fail a sound pose.
                        if (r0 < 512) continue;  // too near the hub to measure the angle
                        const double d =
                            AngleAbout(posed[i], centre) - AngleAbout(still[i], centre);
                        // Comparing sizes accepts a turn in either direction, and keeps a half
                        // turn from failing when one side wraps to pi and the other to -pi.
                        EXPECT_NEAR(std::fabs(Wrapped(d)), std::fabs(Wrapped(turn)), 0.02);
                    }
                }
            }
        }
    }
}

TEST_F(AircraftPartsKitTest, GearLegsFoldFromTheirWheelsToStowed) {
    for (const sKitCase& c : Kits()) {
        const sAircraftPartsKit kit = AircraftPartsKit(c.layout);
        for (const char* file : {"GEARL", "GEARR"}) {
            SCOPED_TRACE(std::string(c.what) + " " + file);
            sReadPart read;
            ASSERT_NO_FATAL_FAILURE(ReadPart(kit, file, &read));
            sAnim_node* root = read.root;
            sView_element* element = read.element;
            // Reads the first point before looping, so it must be given at least one.
            auto lowest = [](const std::vector<sPlane>& points) {
                double y = points.front().y;
                for (const sPlane& p : points) y = std::min(y, p.y);
                return y;
            };
            // The root is passed as the node as well, because the leg's points belong to it and
            // not to a child.
            const std::vector<sPlane> down = Posed(root, root, element, 0);
            const std::vector<sPlane> up = Posed(root, root, element, kGearFrames - 1);
            // How far the leg's lowest point lies below its mean; the limits below scale with it
            // and so suit both aircraft. With a mean of -500 and a lowest point of -900 it is 400,
            // and the stowed leg must then stay above -900 + 480 = -420.
            const double hang = Mean(down).y - lowest(down);
            ASSERT_GT(hang, 0);
            // Stowed, the wheel has risen most of the leg's length, toward the centre line or
            // backward.
            EXPECT_GT(lowest(up), lowest(down) + 1.2 * hang);
            if (c.layout.gearFoldsInward) {
                // The distance from the centre line is compared without its sign, so the left and
                // right legs share one test.
                EXPECT_LT(std::fabs(Mean(up).x), std::fabs(Mean(down).x) - hang);
            } else {
                // Backward is toward smaller z, and the mean must move that way by more than the
                // hang.
                EXPECT_LT(Mean(up).z, Mean(down).z - hang);
            }
            // Halfway the leg is between the two.
            const std::vector<sPlane> half = Posed(root, root, element, kGearFrames / 2);
            // Strict on both sides, so a leg that jumps straight from one end position to the
            // other fails.
            EXPECT_GT(lowest(half), lowest(down));
            EXPECT_LT(lowest(half), lowest(up));
        }
    }
}

}  // namespace
