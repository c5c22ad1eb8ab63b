// Our game helper: the camera follows an occupant of the world, behind it or in its cockpit,
// and places the host's viewer there as soon as it has worked out where (and again every
// drawing step).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
    uint32_t GetNetID() override { return netId; }
    void SetFPP(bool on) override { fpp = on; }
    void SetShapeDisplay(bool on) override { shapeDisplay = on; }
    bool GetShapeDisplay() override { return shapeDisplay; }
    sVector position = {0, 0, 0};
    sAspect rotation = {0, 0, 0};
    bool fpp = false;
    bool shapeDisplay = true;
    uint32_t netId = 42;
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
    // A slope rising toward -z, or no height at all.
    int32_t GetTerrainHeight(int32_t, int32_t z, uint32_t) override {
        return slope ? int32_t(slopeBase + (slopeZ - int64_t(z)) / 4) : noHeight;
    }
    bool slope = false;
    int64_t slopeBase = 0, slopeZ = 0;
    int32_t noHeight = 0;
    cIOccupant* GetPlayerOccupant() override { return player; }
    cTargetWorldService worlds;
    cIOccupant* player = nullptr;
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

// A wreck on a slope that rises behind it: the chase camera 20 m back would lie 5 m inside the
// hill; it stands 2 m above the ground there instead, seeing the ground below the horizon and
// still looking at the wreck. Where the ground is lower than the place, or there is no height,
// the camera stays where it is.
TEST_F(GameHelperTest, OutsideViewStaysAboveTheGround) {
    helper.SetCameraDistance(20.0f);
    host.slope = true;
    host.slopeBase = target.position.y;
    host.slopeZ = target.position.z;
    helper.Step();
    const sVector* at = helper.GetViewerPosition();
    EXPECT_EQ(at->z, target.position.z - 20 * 1024);
    EXPECT_EQ(at->y, target.position.y + 5 * 1024 + 2 * 1024);
    EXPECT_EQ(host.viewer, *at);
    // The view's forward axis (its matrix's third column) points at the wreck: 7 m down over
    // 20 m ahead.
    const double length = std::hypot(7.0, 20.0);
    EXPECT_NEAR(host.viewerMatrix.r[7] / 4096.0, -7.0 / length, 0.002);
    EXPECT_NEAR(host.viewerMatrix.r[8] / 4096.0, 20.0 / length, 0.002);

    host.slopeBase = target.position.y - 100 * 1024;  // the ground far below
    helper.Step();
    EXPECT_EQ(helper.GetViewerPosition()->y, target.position.y);

    host.slope = false;
    for (const int32_t none : {INT32_MIN, INT32_MAX, 6000 * 1024}) {
        host.noHeight = none;
        helper.Step();
        EXPECT_EQ(helper.GetViewerPosition()->y, target.position.y) << none;
    }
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

// F1, F2 and F3 from any view of the player's aircraft, as the keys reach the helper after the
// aircraft's own (Backspace has hidden the aircraft for the gunsight view).
TEST_F(GameHelperTest, ViewKeysChooseTheCockpitTheChaseViewAndALookAround) {
    host.player = &target;
    const struct {
        const char* what;
        int32_t key;
        bool fpp;
        int32_t mode;
    } kViews[] = {{"F1 cockpit", kKeyCockpitView, true, kCameraModeFollow},
                  {"F2 chase", kKeyChaseView, false, kCameraModeFollow},
                  {"F3 look around", kKeyLookAround, false, kCameraModeOrbit},
                  {"F1 again", kKeyCockpitView, true, kCameraModeFollow}};
    for (const auto& c : kViews) {
        SCOPED_TRACE(c.what);
        target.shapeDisplay = false;
        const sAspect turned = {-5460, 3000, 0};
        helper.SetViewAngles(&turned);
        EXPECT_FALSE(helper.HandleKey(c.key));
        EXPECT_EQ(target.fpp, c.fpp);
        EXPECT_TRUE(target.shapeDisplay);
        EXPECT_EQ(helper.GetCameraMode(), c.mode);
        EXPECT_EQ(helper.GetViewAngles(), (sAspect{0, 0, 0})) << "the view looks ahead";
    }

    // The look around circles the aircraft: each step turns the camera on.
    helper.HandleKey(kKeyLookAround);
    helper.Step();
    const int32_t first = helper.GetCameraAngles()->heading;
    helper.Step();
    EXPECT_EQ(helper.GetCameraAngles()->heading - first, kHelperOrbitStepAu);

    // Other keys are not the camera's; nor is another occupant's view (the end of a game
    // follows a lone aircraft) or a game without a player.
    target.fpp = false;
    EXPECT_TRUE(helper.HandleKey('A'));
    EXPECT_TRUE(helper.HandleKey(8));
    host.player = nullptr;
    EXPECT_TRUE(helper.HandleKey(kKeyCockpitView));
    cCameraTarget other;
    other.netId = 7;
    host.player = &other;
    EXPECT_TRUE(helper.HandleKey(kKeyCockpitView));
    EXPECT_FALSE(target.fpp);
    EXPECT_FALSE(other.fpp);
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
