// Projectiles in flight: the muzzle velocity added once, the step with and without gravity
// against hand-worked figures, sliding along the ground, hits, and the live count.
#include <cmath>

#include <gtest/gtest.h>

#include "Include/InterfaceIds.h"
#include "tests/Plugins/Weapons/WeaponsFixture.h"

namespace {

cProjectileOccupant* Shoot(WeaponsTest* test, cCountingWorld& world, const char* type,
                           const sVector& at, const sAspect& aim = {0, 0, 0}) {
    (void)test;
    sVector still{0, 0, 0};
    GUID id = IID_ProjectileFactory;
    static uint32_t next = 9000;
    return dynamic_cast<cProjectileOccupant*>(
        world.CreateOccupant(0, type, &at, &aim, &still, &id, &id, ++next, 1));
}

}  // namespace

class ProjectileTest : public WeaponsTest {
  protected:
    ProjectileTest() {
        host.terrain = [](int32_t, int32_t) { return -100000000; };
        Projectiles({{"BULLET", "TYPE: BULLET\nVELOCITY: 0 0 800\nGRAVITY: 0\n"},
                     {"FAST", "VELOCITY: 0 0 1000\nGRAVITY: 0\n"},
                     {"BOMB", "VELOCITY: 0 0 800\nGRAVITY: 1\n"},
                     {"TORPEDO", "TYPE: NOGROUNDHIT\nVELOCITY: 0 -10 40\nGRAVITY: 0\n"}});
    }
    void Step(cProjectileOccupant* p, float seconds = 0.1f) {
        ProjectileSmoothedStep() = seconds;
        p->mFrameSeconds = seconds;
        p->UpdateAsAI();
    }
};

TEST_F(ProjectileTest, MuzzleVelocityIsAddedOnceAlongTheFiringDirection) {
    cProjectileOccupant* level = Shoot(this, world, "BULLET", {0, 0, 0});
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->mWorldVelocity.z, 800 * 1024);
    EXPECT_EQ(level->mWorldVelocity.x, 0);
    level->SetVelocity(&level->mVelocity);  // later calls add nothing
    EXPECT_EQ(level->mWorldVelocity.z, 800 * 1024);

    const int32_t quarter = 90 * 182;  // a quarter turn to the side
    cProjectileOccupant* turned = Shoot(this, world, "BULLET", {0, 0, 0}, {0, quarter, 0});
    EXPECT_NEAR(std::abs(turned->mWorldVelocity.x), 800 * 1024, 800 * 1024 / 100);
    EXPECT_NEAR(turned->mWorldVelocity.z, 0, 800 * 1024 / 100);
}

TEST_F(ProjectileTest, FlightStepsMatchHandWorkedFigures) {
    cProjectileOccupant* fast = Shoot(this, world, "FAST", {0, 1000 * 1024, 0});
    Step(fast);
    EXPECT_EQ(fast->mPosition.z, 102400);  // two half steps of round(0.05 x 1024000)
    EXPECT_EQ(fast->mPosition.y, 1000 * 1024);
    EXPECT_TRUE(fast->Started());

    // Fired level with gravity: 5 m/s down at once, then 9.765625 m/s^2.
    cProjectileOccupant* bomb = Shoot(this, world, "BOMB", {0, 1000 * 1024, 0});
    Step(bomb);
    EXPECT_EQ(bomb->mWorldVelocity.y, -5120 - 500 - 500);
    EXPECT_EQ(bomb->mPosition.y, 1000 * 1024 - 280 - 305);  // half added, cut toward zero
    EXPECT_EQ(bomb->mPosition.z, 2 * 40960);
    Step(bomb);
    EXPECT_EQ(bomb->mWorldVelocity.y, -7120);

    // Time of flight: a level bomb from 100 m falls for about 4.0 s (vy0 = -5 m/s).
    cProjectileOccupant* drop = Shoot(this, world, "BOMB", {0, 100 * 1024, 0});
    int steps = 0;
    while (drop->mPosition.y > 0 && steps < 1000) {
        Step(drop, 0.01f);
        ++steps;
    }
    EXPECT_NEAR(steps * 0.01, 4.06, 0.03);
    EXPECT_NEAR(drop->mPosition.z / 1024.0, 800 * steps * 0.01, 1.0);  // range
}

TEST_F(ProjectileTest, SmoothedStepFollowsTheFrameTime) {
    cProjectileOccupant* p = Shoot(this, world, "FAST", {0, 0, 0});
    ProjectileSmoothedStep() = 0.033f;
    p->mFrameSeconds = 0.049f;
    p->UpdateAsAI();
    EXPECT_FLOAT_EQ(ProjectileSmoothedStep(), (0.049f + 15 * 0.033f) / 16);
}

// The step time is shared by every round: a frame time that is not a number, or none at all,
// counts as the shortest frame and one past the host's longest as the longest, so the rounds
// fired later still fly their distance.
TEST_F(ProjectileTest, BadFrameTimesDoNotStopLaterRounds) {
    const struct {
        float frame;
        float smoothed;  // after one step from 0.033
    } kCases[] = {
        {std::nanf(""), (0.001f + 15 * 0.033f) / 16},
        {-1.0f, (0.001f + 15 * 0.033f) / 16},
        {INFINITY, (1.0f + 15 * 0.033f) / 16},
        {50.0f, (1.0f + 15 * 0.033f) / 16},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.frame);
        ProjectileSmoothedStep() = 0.033f;
        cProjectileOccupant* bad = Shoot(this, world, "FAST", {0, 0, 0});
        bad->mFrameSeconds = c.frame;
        bad->UpdateAsAI();
        EXPECT_FLOAT_EQ(ProjectileSmoothedStep(), c.smoothed);
        cProjectileOccupant* later = Shoot(this, world, "FAST", {0, 0, 0});
        later->mFrameSeconds = 0.033f;
        later->UpdateAsAI();
        EXPECT_GT(later->mPosition.z, 30000);  // about 34 m at 1000 m/s
    }
}

// A round with no time to live and no gravity flies until it leaves the world: there it ends,
// held at the edge, and its position never wraps round.
TEST_F(ProjectileTest, ARoundThatLeavesTheWorldEnds) {
    const int32_t edge = int32_t(kProjectileWorldEdgeWu);
    const struct {
        const char* why;
        sVector at;
        sAspect aim;
        sVector end;
    } kCases[] = {
        {"ahead along z", {0, 0, edge - 50000}, {0, 0, 0}, {0, 0, edge}},
        {"behind along z", {0, 0, -edge + 50000}, {0, 32760, 0}, {0, 0, -edge}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cProjectileOccupant* round = Shoot(this, world, "FAST", c.at, c.aim);
        ASSERT_NE(round, nullptr);
        Step(round);
        EXPECT_TRUE(round->mStates & kOccDead);
        EXPECT_NEAR(round->mPosition.x, c.end.x, 2048);
        EXPECT_NEAR(round->mPosition.y, c.end.y, 2048);
        EXPECT_NEAR(round->mPosition.z, c.end.z, 2048);
    }
    // Inside the world it flies on.
    cProjectileOccupant* inside = Shoot(this, world, "FAST", {0, 0, edge - 200000});
    Step(inside);
    EXPECT_FALSE(inside->mStates & kOccDead);
    EXPECT_EQ(inside->mPosition.z, edge - 200000 + 102400);
    // A hostile speed that would wrap a 32-bit position in one step.
    cProjectileOccupant* wild = Shoot(this, world, "FAST", {0, 0, 0});
    Step(wild);
    wild->mWorldVelocity = {INT32_MAX, INT32_MIN, INT32_MAX};
    ProjectileSmoothedStep() = 1.0f;
    wild->mFrameSeconds = 1.0f;
    wild->UpdateAsAI();
    EXPECT_TRUE(wild->mStates & kOccDead);
    EXPECT_EQ(wild->mPosition.x, edge);
    EXPECT_EQ(wild->mPosition.y, -edge);
}

TEST_F(ProjectileTest, NoGroundHitSlidesAboveTheGround) {
    host.terrain = [](int32_t, int32_t) { return 0; };
    cProjectileOccupant* torpedo = Shoot(this, world, "TORPEDO", {0, 200, 0});
    Step(torpedo);
    EXPECT_EQ(torpedo->mPosition.y, 28);
    EXPECT_EQ(torpedo->mLastSeenPosition.y, 28);
}

TEST_F(ProjectileTest, DeadOrRemovedProjectilesStayPut) {
    cProjectileOccupant* p = Shoot(this, world, "FAST", {0, 0, 0});
    p->mStates |= kOccHitOccupant;
    Step(p);
    EXPECT_TRUE(p->mStates & kOccDead);
    EXPECT_EQ(p->mPosition.z, 0);
    p->mStates = kOccOutOfPlay;
    p->Update();
    EXPECT_EQ(p->mPosition.z, 0);
    EXPECT_TRUE(p->HandleKey(42));
}

TEST_F(ProjectileTest, FactoryFallsBackToBulletsAndKeepsTheLiveCountExact) {
    cIOccupant* made = nullptr;
    ASSERT_TRUE(projectiles->Create(&made, "NO\nSUCH"));
    EXPECT_STREQ(made->GetOccupantData()->mTypeName, "BULLET");
    EXPECT_EQ(mTemp.Read("LOG.TXT"), "OCC = NO?SUCH\n");
    EXPECT_EQ(world.counter, 1);
    made->Release();
    EXPECT_EQ(world.counter, 0);

    void* answer = nullptr;
    EXPECT_EQ(made == nullptr, false);
    EXPECT_EQ(projectiles->QueryInterface(CLSID_ProjectileFactory, &answer), 1);
    EXPECT_STREQ(projectiles->GetName(), "PROJECTILE");

    cProjectileFactory empty(&host, (mTemp.Path() / "Nothing").string().c_str());
    made = reinterpret_cast<cIOccupant*>(1);
    EXPECT_FALSE(empty.Create(&made, "BULLET"));
    EXPECT_EQ(made, nullptr);
}

TEST_F(ProjectileTest, DefaultImpactEffectsAreAdded) {
    cProjectileOccupant* p = Shoot(this, world, "BULLET", {0, 0, 0});
    for (const char* key : {"HITOCCUPANT", "HITGROUND", "HITWATER"}) {
        void* found = p->mEffects->Find(key);
        ASSERT_NE(found, ContainerEnd()) << key;
        EXPECT_EQ(std::string(static_cast<cOccEffectData*>(found)->mEffectName),
                  std::string("PROJECTILE_") + key);
    }
    void* answer = nullptr;
    EXPECT_EQ(p->QueryInterface(IID_ProjectileOccupant, &answer), 1);
    EXPECT_EQ(p->QueryInterface(IID_Occupant, &answer), 1);
}
