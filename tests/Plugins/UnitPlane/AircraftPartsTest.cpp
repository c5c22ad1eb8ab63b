// The data kit's aircraft with their moving parts: the type file names the propeller and gear
// shapes, and the frames the shapes are drawn at follow the aircraft's state, up to the last
// draw before the frame is shown.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitPlane/AircraftTables.h"
#include "Tools/DataKit/AircraftParts.h"
#include "Tools/DataKit/AircraftTypes.h"
#include "tests/Plugins/UnitPlane/UnitPlaneFakes.h"

namespace {

constexpr float kRatedRpm = 3000.0f;

class AircraftPartsTest : public AircraftTest {
  protected:
    // An aircraft of the data kit's first fighter: its type file read by the type reader, its
    // part files in the type's folder and shown to the host as loadable shapes.
    tAircraft KitAircraft(bool player) {
        const sAircraftTypeFiles kit = DefaultAircraftTypes().front();
        auto aircraft = MakeAircraft({1000, 0, 1000}, player, &kit.occ);
        const std::filesystem::path folder = aircraft->mData->mFolder;
        for (const auto& [name, bytes] : kit.partFiles) {
            std::ofstream(folder / name, std::ios::binary) << bytes;
            if (name.ends_with(".FSD")) host.shapeFiles.insert(name);
        }
        // The type's shapes were read with the occupant fixture's host: this aircraft's copies
        // draw through its own.
        for (void* v = aircraft->mAnimShapes->GotoStartT(); !aircraft->mAnimShapes->AtEndT();
             v = aircraft->mAnimShapes->GotoNextT())
            static_cast<cAnimShape*>(v)->mHost = &host;
        host.animationLengths = {{"PROP.FKF", kPropFrames},
                                 {"PROPDISC.FKF", kPropFrames},
                                 {"GEARL.FKF", kGearFrames},
                                 {"GEARR.FKF", kGearFrames}};
        return aircraft;
    }
    // One frame's drawing: the aircraft's own graphics, then the draw before the frame shows.
    void Draw(cAircraftOccupant& aircraft) {
        aircraft.UpdateGraphics(&aircraft.mLastSeenPosition);
        aircraft.SelectLOD();
    }
    // The frame the part was last set to, -1 when it was never animated.
    int32_t FrameOf(cAircraftOccupant& aircraft, int part) {
        cAnimShape* shape = aircraft.mParts[part];
        auto found = shape ? host.frameOf.find(shape->mAnimation) : host.frameOf.end();
        return found == host.frameOf.end() ? -1 : found->second;
    }
    static bool Shown(cAircraftOccupant& aircraft, int part) {
        return aircraft.mParts[part] && aircraft.mParts[part]->mElement;
    }
};

TEST_F(AircraftPartsTest, TheKitsTypesNameTheirMovingParts) {
    for (const sAircraftTypeFiles& kit : DefaultAircraftTypes()) {
        SCOPED_TRACE(kit.typeName);
        auto aircraft = MakeAircraft({1000, 0, 1000}, true, &kit.occ);
        for (int part : {kPartBody, kPartPropStop, kPartPropMove, kPartNetPropStop,
                         kPartNetPropBlur, kPartGearLeft, kPartGearRight, kPartGearPopDown}) {
            SCOPED_TRACE(kAircraftPartNames[part]);
            ASSERT_NE(aircraft->mParts[part], nullptr);
            const std::string file = std::string(aircraft->mParts[part]->mShapeFile) + ".FSD";
            bool written = part == kPartBody;  // the body is a shared shape
            for (const auto& [name, bytes] : kit.partFiles) written = written || name == file;
            EXPECT_TRUE(written) << file;
        }
    }
}

TEST_F(AircraftPartsTest, ThePlayersPartsFollowEngineSpeedAndGear) {
    const struct {
        const char* what;
        float rpm, gear;
        bool blurred;       // the moving disc instead of the stopped blades
        bool turns;         // the shown propeller's frame moves from one frame to the next
        int32_t gearFrame;  // both legs
    } kCases[] = {
        {"engine off, gear down", 0.0f, 1.0f, false, false, 0},
        {"idling below a fifth", 400.0f, 1.0f, false, true, 0},
        {"full speed, gear travelling", 2700.0f, 0.5f, true, true, 5},
        {"full speed, gear up", 2700.0f, 0.0f, true, true, kGearFrames - 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto aircraft = KitAircraft(true);
        aircraft->ChangeFlightModel(nullptr);
        ASSERT_TRUE(aircraft->Ready());
        aircraft->mAirframe->ratedRpm = kRatedRpm;
        aircraft->mState->engineRpm[0] = c.rpm;
        for (float& g : aircraft->mState->gearExtension) g = c.gear;
        Draw(*aircraft);
        const int shown = c.blurred ? kPartPropMove : kPartPropStop;
        const int hidden = c.blurred ? kPartPropStop : kPartPropMove;
        EXPECT_TRUE(Shown(*aircraft, shown));
        EXPECT_FALSE(Shown(*aircraft, hidden));
        // Everybody else's parts stay away from the player's own aircraft.
        EXPECT_FALSE(Shown(*aircraft, kPartNetPropStop) || Shown(*aircraft, kPartNetPropBlur) ||
                     Shown(*aircraft, kPartGearPopDown));
        EXPECT_EQ(FrameOf(*aircraft, kPartGearLeft), c.gearFrame);
        EXPECT_EQ(FrameOf(*aircraft, kPartGearRight), c.gearFrame);
        const int32_t before = FrameOf(*aircraft, shown);
        Draw(*aircraft);
        const int32_t after = FrameOf(*aircraft, shown);
        ASSERT_GE(before, 0);
        ASSERT_LT(after, kPropFrames);
        EXPECT_EQ(before != after, c.turns) << before << " -> " << after;
        aircraft->SetFlightModel(nullptr);
    }
}

TEST_F(AircraftPartsTest, OtherAircraftShowTheirStillOrBlurredPropellerAndTheGearBit) {
    auto aircraft = KitAircraft(false);
    aircraft->mVelocity = {0, 0, 0};
    aircraft->mStates |= kOccGearDown;
    Draw(*aircraft);
    EXPECT_TRUE(Shown(*aircraft, kPartNetPropStop));
    EXPECT_FALSE(Shown(*aircraft, kPartNetPropBlur));
    EXPECT_TRUE(Shown(*aircraft, kPartGearPopDown));
    for (int own : {kPartPropStop, kPartPropMove, kPartGearLeft, kPartGearRight})
        EXPECT_FALSE(Shown(*aircraft, own)) << kAircraftPartNames[own];

    aircraft->mVelocity = {0, 0, 80 * 1024};
    aircraft->mStates &= ~kOccGearDown;
    Draw(*aircraft);
    EXPECT_FALSE(Shown(*aircraft, kPartNetPropStop));
    EXPECT_TRUE(Shown(*aircraft, kPartNetPropBlur));
    EXPECT_FALSE(Shown(*aircraft, kPartGearPopDown));
}

}  // namespace
