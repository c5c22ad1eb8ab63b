// Our game helper: the camera follows an occupant of the world, behind it or in its cockpit,
// and places the host's viewer there as soon as it has worked out where (and again every
// drawing step).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Platform/OutsidePlugins/GameHelper/GameHelper.h"
#include "Source/Graph/fixmath.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"

namespace {

class cCameraTarget : public cFakeOccupant {
  public:
    sVector* GetPosition() override { return &position; }
    sAspect* GetRotation() override { return &rotation; }
    bool GetFPP() override { return fpp; }
    sVector position = {0, 0, 0};
    sAspect rotation = {0, 0, 0};
    bool fpp = false;
};

class cTargetWorld : public cFakeWorld {
  public:
    cIOccupant* FindOccupant(uint32_t netId) override {
        auto found = occupants.find(netId);
        return found == occupants.end() ? nullptr : found->second;
    }
    std::map<uint32_t, cIOccupant*> occupants;
};

class cTargetWorldService : public cFakeWorldService {
  public:
    cIWorld* GetWorld() override { return &world; }
    cTargetWorld world;
};

// The engine's own matrices, and the viewer as the host keeps it.
class cViewerHost : public cFakeHost {
  public:
    cViewerHost() { trig_setup(); }
    cIWorldService* GetWorldService() override { return &worlds; }
    sMatrix* MatrixFromAngles(sMatrix* m, const sAspect* a) override {
        return matrix_from_angles(m, a);
    }
    void MoveViewer(const sMatrix* matrix, const sVector* position) override {
        ASSERT_NE(matrix, nullptr);  // the engine refuses a viewer without a matrix
        viewerMatrix = *matrix;
        viewer = *position;
        ++moves;
    }
    float GetFrameSeconds() override { return 0.02f; }
    cTargetWorldService worlds;
    sMatrix viewerMatrix = {};
    sVector viewer = {};
    int moves = 0;
};

class GameHelperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        target.position = {1000000, 50000, 2000000};
        host.worlds.world.occupants[42] = &target;
        helper.SetFollowedOccupant(42);
    }
    cViewerHost host;
    cCameraTarget target;
    cGameHelper helper{&host};
};

}  // namespace

TEST_F(GameHelperTest, OutsideViewStandsBehindAtTheDistance) {
    helper.SetCameraDistance(20.0f);
    helper.Step();
    // Placed by the step itself, so the view drawn in the same frame sees it.
    EXPECT_EQ(host.moves, 1);
    helper.Draw();
    EXPECT_EQ(host.moves, 2);
    // Level and heading 0: straight back along z.
    EXPECT_EQ(host.viewer, (sVector{1000000, 50000, 2000000 - 20 * 1024}));
    EXPECT_EQ(*helper.GetViewerPosition(), host.viewer);

    // Turned a quarter round, the camera stays 20 m from the occupant, now along x.
    target.rotation.heading = 16380;
    helper.Step();
    const sVector* at = helper.GetViewerPosition();
    EXPECT_NEAR(std::abs(at->x - target.position.x), 20 * 1024, 16);
    EXPECT_NEAR(at->z, target.position.z, 16);

    // Looking down 30 degrees lifts the camera: 20 m x sin 30 = 10 m above.
    target.rotation.heading = 0;
    const sAspect down = {-5460, 0, 0};
    helper.TurnCamera(&down);
    helper.Step();
    EXPECT_NEAR(helper.GetViewerPosition()->y - target.position.y, 10 * 1024, 16);
}

TEST_F(GameHelperTest, CockpitViewSitsAtTheCameraOffset) {
    target.fpp = true;
    const sVector seat = {0, 1024, -512};
    helper.SetCameraOffset(&seat);
    helper.Step();
    EXPECT_EQ(*helper.GetViewerPosition(), (sVector{1000000, 51024, 2000000 - 512}));
    EXPECT_EQ(host.viewer, *helper.GetViewerPosition()) << "the seat lags behind the aircraft";
}

TEST_F(GameHelperTest, WithoutItsOccupantTheViewerStaysAndIsNeverNull) {
    helper.Step();
    const sVector last = *helper.GetViewerPosition();
    host.worlds.world.occupants.clear();  // the occupant left the world
    helper.Step();
    EXPECT_EQ(host.moves, 1);
    helper.Draw();
    ASSERT_NE(helper.GetViewerPosition(), nullptr);
    EXPECT_EQ(*helper.GetViewerPosition(), last);
    EXPECT_EQ(host.moves, 2);

    cGameHelper fresh(&host);  // nothing followed yet
    fresh.Draw();
    EXPECT_EQ(host.moves, 3);
    EXPECT_NE(fresh.GetViewerPosition(), nullptr);
}

TEST_F(GameHelperTest, HostileSettingsAreRefused) {
    helper.SetCameraDistance(-5.0f);
    helper.SetCameraDistance(std::nanf(""));
    EXPECT_EQ(helper.GetCameraDistance(), kHelperDefaultDistanceM);
    helper.NearbyExplosion(std::nanf(""), 1.0f);
    helper.SetViewAngles(nullptr);
    helper.TurnCamera(nullptr);
    helper.SetCameraOffset(nullptr);
    helper.GetPosition(nullptr);
    helper.Step();
    EXPECT_EQ(helper.GetViewerPosition()->z, 2000000 - 20 * 1024);
}

TEST(GameHelperFactoryTest, AnswersTheHelperIdAndAlwaysMakesAHelper) {
    cFakeHost host;
    cGameHelperFactory factory(&host);
    void* answer = nullptr;
    ASSERT_EQ(factory.QueryInterface(IID_GameHelper, &answer), 1);
    EXPECT_EQ(factory.QueryInterface(IID_FrontEnd, &answer), 0);
    cIGameHelper* made = nullptr;
    ASSERT_TRUE(factory.Create(&made));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->HandleKey(65));
    made->Release();
}
