/*
 * Checks the VECTOR flight model through its plug-in interface, against a scripted host that
 * supplies the keys and the ground height. Each test gets a fresh model whose Init lends out three
 * records: controls, state and airframe. The tests write controls or state, call Step and read the
 * same records back, so the numbers checked come from the model's own arithmetic. Position is in
 * feet, with index 0 north at heading 0 and index 2 the altitude, while the host's terrain query
 * works in world units, 312.1152 to the foot.
 */
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "Plugins/AeroVector/VectorFlightModel.h"
#include "tests/support/FakeHost.h"

namespace {

class cKeysAndGroundHost : public cFakeHost {
  public:
    bool IsKeyDown(int32_t code) override { return mKeys.count(code) != 0; }
    // Keeps the arguments of the latest query, so a test can check how the model converts its
    // position as well as what it does with the height returned.
    int32_t GetTerrainHeight(int32_t x, int32_t z, uint32_t skipId) override {
        mLastX = x;
        mLastZ = z;
        mLastSkip = skipId;
        return mGroundWu;
    }
    float GetVersion() override { return 2.5f; }

    std::set<int32_t> mKeys;
    int32_t mGroundWu = -1000000;  // well below every test's aircraft
    int32_t mLastX = 0, mLastZ = 0;
    uint32_t mLastSkip = 0;
};

class AeroVector : public ::testing::Test {
  protected:
    // The expected positions in the tests count from this start: 100 north, -50 on the second
    // axis, 3000 ft up, heading 0.
    void SetUp() override {
        ASSERT_NE(mFactory.Create(&mModel, "ignored"), false);
        ASSERT_TRUE(
            mModel->Init(100.0f, -50.0f, 3000.0f, 0.0f, &mControls, &mState, &mAirframe, 1));
    }
    // GoogleTest calls this even when an assertion in SetUp fails, hence the null check. Free
    // comes before Release because it still needs the model. It may also run on pointers a test
    // has already freed.
    void TearDown() override {
        if (mModel) {
            mModel->Free(&mControls, &mState, &mAirframe);
            mModel->Release();
        }
    }
    void StepOnce(float seconds = 1.0f) { mModel->Step(seconds, mControls, mState, mAirframe); }

    // Declared before the factory, which takes its address, and so destroyed after it.
    cKeysAndGroundHost mHost;
    cVectorFlightModelFactory mFactory{&mHost};
    cIFlightModel* mModel = nullptr;
    sFlightControls* mControls = nullptr;
    sFlightState* mState = nullptr;
    sAirframeData* mAirframe = nullptr;
};

TEST_F(AeroVector, AnswersItsOwnIdsOnly) {
    const struct {
        const char* why;
        cIPlugin* object;
        GUID id;
        int32_t answer;
    } kCases[] = {
        {"factory, factory id", &mFactory, IID_FlightModelFactory, 1},
        {"factory, own id", &mFactory, IID_VectorFlightModelFactory, 1},
        {"factory, plug-in", &mFactory, IID_Plugin, 1},
        {"factory, model id", &mFactory, IID_FlightModel, 0},
        {"model, model id", mModel, IID_FlightModel, 1},
        {"model, own id", mModel, IID_VectorFlightModel, 1},
        {"model, plug-in", mModel, IID_Plugin, 1},
        {"model, table id", mModel, IID_TableFlightModel, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // Starts non-null so that a refused id has to clear it; a null start would hide a refusal
        // that left the pointer alone.
        void* out = &mHost;
        const uint32_t before = c.object->mRefCount;
        EXPECT_EQ(c.object->QueryInterface(c.id, &out), c.answer);
        EXPECT_EQ(out, c.answer ? static_cast<void*>(c.object) : nullptr);
        // A successful query adds no reference, so a caller must not Release for it.
        EXPECT_EQ(c.object->mRefCount, before);
    }
    EXPECT_EQ(mFactory.GetGUID(), CLSID_VectorFlightModelFactory);
    EXPECT_FLOAT_EQ(mFactory.GetVersion(), 2.5f);
}

TEST_F(AeroVector, TypeNameIsExact) {
    EXPECT_TRUE(mFactory.IsType("VECTOR"));
    EXPECT_TRUE(mModel->IsType("VECTOR"));
    EXPECT_FALSE(mFactory.IsType("vector"));
    EXPECT_FALSE(mFactory.IsType("P51"));
    EXPECT_FALSE(mFactory.IsType(nullptr));
}

TEST_F(AeroVector, InitPlacesTheAircraftAndFreeClearsEveryPointer) {
    ASSERT_NE(mState, nullptr);
    EXPECT_FLOAT_EQ(mState->position[0], 100.0f);
    EXPECT_FLOAT_EQ(mState->position[1], -50.0f);
    EXPECT_FLOAT_EQ(mState->position[2], 3000.0f);
    EXPECT_FLOAT_EQ(mState->totalFuel, 200.0f);
    EXPECT_FLOAT_EQ(mState->gauge500[0], 200.0f);
    EXPECT_FLOAT_EQ(mAirframe->ratedRpm, 130000.0f);
    EXPECT_EQ(mAirframe->engineCount, 1);

    EXPECT_EQ(mModel->Free(&mControls, &mState, &mAirframe), 0);
    EXPECT_EQ(mControls, nullptr);
    EXPECT_EQ(mState, nullptr);
    EXPECT_EQ(mAirframe, nullptr);
    // Free again, FreeBuffers and GetBuffers on an empty instance leave nulls.
    mModel->Free(&mControls, &mState, &mAirframe);
    mModel->FreeBuffers(&mControls, &mState, &mAirframe);
    sFlightControls* c = mControls;
    mModel->GetBuffers(&c, &mState, &mAirframe);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(mState, nullptr);
    // A step with no records does nothing.
    EXPECT_EQ(mModel->Step(0.1f, nullptr, nullptr, nullptr), 0);
}

TEST_F(AeroVector, StepsOnlyTheRecordsItLent) {
    sFlightState foreign{};
    // With the throttle open, a step that was carried out would move an aircraft 738 ft. Neither
    // record may move.
    mControls->throttle[0] = 50.0f;
    mModel->Step(1.0f, mControls, &foreign, mAirframe);
    EXPECT_FLOAT_EQ(foreign.position[0], 0.0f);
    EXPECT_FLOAT_EQ(mState->position[0], 100.0f);
}

TEST_F(AeroVector, ThrottleSetsTheSpeedAlongTheNose) {
    mControls->throttle[0] = 50.0f;
    // A step of one second makes the distance equal the speed: 225 m/s x 3.28084 = 738.19 ft.
    StepOnce(1.0f);
    // (50 x 0.3)² = 225 m/s north, heading 0.
    EXPECT_NEAR(mState->position[0] - 100.0f, 738.19f, 0.01f);
    EXPECT_NEAR(mState->position[1], -50.0f, 1e-3f);
    EXPECT_NEAR(mState->position[2], 3000.0f, 1e-3f);
    EXPECT_NEAR(mState->bodyAirVelocity[0], 738.19f, 0.01f);
    // After a step engineRpm holds the throttle figure itself, and ratedRpm has dropped from
    // Init's 130000 to 100, so the two read together as a percentage.
    EXPECT_FLOAT_EQ(mState->engineRpm[0], 50.0f);
    EXPECT_FLOAT_EQ(mAirframe->ratedRpm, 100.0f);

    // Speed follows the throttle alone, with no momentum: closing it stops the aircraft within the
    // same step.
    mControls->throttle[0] = 0.0f;
    const float x = mState->position[0];
    StepOnce(1.0f);
    EXPECT_FLOAT_EQ(mState->position[0], x);
}

// The stick moves in steps of 10 percent: (command / 20) x 10, toward zero.
TEST_F(AeroVector, StickCommandsAreQuantised) {
    const struct {
        int32_t command, actsAs;
    } kCases[] = {{39, 10}, {40, 20}, {-19, 0}, {-39, -10}, {100, 50}};
    // Clears the angles first, so the pitch returned comes from a single step and the cases do not
    // add up.
    auto pitchAfter = [&](int32_t elevator) {
        mState->pitchRad = mState->rollRad = mState->headingRad = 0.0f;
        mControls->elevator = elevator;
        StepOnce(1.0f);
        return mState->pitchRad;
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        // Doubling actsAs gives the smallest command for that deflection: 39 / 20 = 1, times 10 is
        // 10, and so does 20.
        EXPECT_FLOAT_EQ(pitchAfter(c.command), pitchAfter(c.actsAs * 2));
    }
    EXPECT_FLOAT_EQ(pitchAfter(-19), 0.0f);
    // Deflection 10 gives 10 / 32 x 0.01 = 0.003125 rad in one second; only the size is checked,
    // not the sign.
    EXPECT_NEAR(std::fabs(pitchAfter(20)), 10.0 / 32.0 * 0.01, 1e-6);
}

TEST_F(AeroVector, ShiftHalvesTheStickAndControlDoublesOnlyALocalThrottle) {
    mHost.mKeys = {16};
    mControls->elevator = 100;  // 50 after quantising, 25 with Shift
    StepOnce(1.0f);
    EXPECT_NEAR(std::fabs(mState->pitchRad), 25.0 / 32.0 * 0.01, 1e-6);

    // The nose must be level again: at the 0.0078 rad left by the first step, the northward
    // distance would fall about 0.02 ft short, more than the tolerance.
    mState->pitchRad = 0.0f;
    mControls->elevator = 0;
    mHost.mKeys = {16, 17};
    mControls->throttle[0] = 25.0f;
    const float x = mState->position[0];
    StepOnce(1.0f);
    EXPECT_NEAR(mState->position[0] - x, 738.19f, 0.01f);  // as throttle 50
    EXPECT_FLOAT_EQ(mControls->throttle[0], 25.0f);
    // A second step shows that the doubling does not build up. Had 50 been written back, this step
    // would act as throttle 100 and cover four times the distance.
    StepOnce(1.0f);
    EXPECT_NEAR(mState->position[0] - x, 2 * 738.19f, 0.02f);
}

TEST_F(AeroVector, HeadingsAreWrappedBeforeUse) {
    mState->headingRad = -0.5f;
    StepOnce(0.1f);
    EXPECT_NEAR(mState->headingRad, 2.0 * 3.1415926535 - 0.5, 1e-5);
    // A huge or broken angle cannot hold the frame and leaves finite angles.
    mState->headingRad = 1e30f;
    mState->pitchRad = NAN;
    // Near 1e30 neighbouring floats lie about 7.6e22 apart, so subtracting a turn changes nothing
    // and a loop doing so would never end. NaN fails every ordered comparison, so a plain range
    // check would not catch it.
    StepOnce(0.1f);
    EXPECT_TRUE(std::isfinite(mState->headingRad));
    EXPECT_TRUE(std::isfinite(mState->pitchRad));
}

TEST_F(AeroVector, TerrainFloorRaisesTheAircraft) {
    mHost.mGroundWu = int32_t(5000 * 312.1152);  // 5000 ft
    StepOnce(0.1f);
    // The floor lies one foot above the ground: 5000 ft of terrain lifts the aircraft from 3000 to
    // 5001.
    EXPECT_NEAR(mState->position[2], 5001.0f, 0.05f);
    EXPECT_EQ(mHost.mLastSkip, uint32_t(-1));
    // The axes swap on the way to the host: world x is the second position negated, 50 ft or 15606
    // units, and world z is the first, 100 ft or 31212 units.
    EXPECT_EQ(mHost.mLastX, int32_t(0.5 + 50 * 312.1152));
    EXPECT_EQ(mHost.mLastZ, int32_t(100 * 312.1152 + 0.5));
    // Positions far outside the world still give defined world coordinates.
    mState->position[0] = 1e30f;
    StepOnce(0.1f);
    // Converting an out-of-range float to an integer is undefined in C++, so the coordinate has to
    // be clamped before the cast.
    EXPECT_EQ(mHost.mLastZ, INT32_MAX);
}

TEST_F(AeroVector, SecondInitReplacesTheBuffers) {
    // A mark in the old controls: reading 0 after the second Init, with no Free between, shows
    // that nothing carried over.
    mControls->throttle[0] = 77.0f;
    ASSERT_TRUE(mModel->Init(1.0f, 2.0f, 3.0f, 0.0f, &mControls, &mState, &mAirframe, 1));
    EXPECT_FLOAT_EQ(mControls->throttle[0], 0.0f);
    EXPECT_FLOAT_EQ(mState->position[2], 3.0f);
}

}  // namespace
