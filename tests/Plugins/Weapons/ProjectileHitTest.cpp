// Rounds fired through the real world registry at occupants: a round that meets its target on
// its path hurts it and leaves the world; one that passes by hurts nobody and ends at its time
// to live. The collision notice goes back to the struck occupant as the host's event sink does.
#include <gtest/gtest.h>

#include "Plugins/WorldRegistry/World.h"
#include "tests/Plugins/Weapons/WeaponsFixture.h"

namespace {

constexpr int32_t kM = 1024;  // world units a metre

// Targets and firers of one plain type, made through the registry like every occupant.
class cTargetFactory : public cTestFactory {
  public:
    using cTestFactory::cTestFactory;
    bool Create(cIOccupant** out, const char* typeName) override {
        cOccupantData* type = GetOccupantData(typeName);
        *out = type ? new cTestOccupant(mHost, type) : nullptr;
        return *out != nullptr;
    }
};

class cRegistryService : public cFakeWorldService {
  public:
    cIWorld* GetWorld() override { return world; }
    cIWorld* world = nullptr;
};

}  // namespace

class ProjectileHitTest : public WeaponsTest {
  protected:
    ProjectileHitTest() {
        service.world = registry.get();
        host.registry = &service;
        host.frameSeconds = 0.02f;
        host.terrain = [](int32_t, int32_t) { return 0; };
        Projectiles({{"BULLET",
                      "NAME: BULLET\nTYPE: BULLET\nVELOCITY: 0 0 800\nGRAVITY: 0\nDAMAGE: 30\n"
                      "PENETRATION: 20\nTTL: 2\nHIT POINTS TO FAILURE: 1\n"}});
        mTemp.Write(
            "Targets/TARGET.OCC",
            "NAME: TARGET\nRADIUS: 10\nHARDNESS: 5\nHIT POINTS TO FAILURE: 100\nVOLATILITY: 0\n");
        // A type that names no hardness, as the default occupants are.
        mTemp.Write("Targets/PLAIN.OCC",
                    "NAME: PLAIN\nRADIUS: 10\nHIT POINTS TO FAILURE: 100\nVOLATILITY: 0\n");
        targets = std::make_unique<cTargetFactory>(&host, (mTemp.Path() / "Targets").string());
        host.mLoader.mPlugins.push_back(targets.get());
        Weapons({{"GUN.WPN", "ROUNDS: 100\nPROJECTILE: BULLET\n"}});
        Make("GUN");
    }
    ~ProjectileHitTest() override {
        // The registry lets its occupants go while their types and the host still exist.
        registry.reset();
        std::erase(host.mLoader.mPlugins, targets.get());
    }

    cTestOccupant* Place(uint32_t netId, const sVector& at, const char* type = "TARGET") {
        const sAspect level{0, 0, 0};
        return dynamic_cast<cTestOccupant*>(registry->CreateOccupant(
            0, type, &at, &level, nullptr, &IID_BuildingFactory, nullptr, netId, 1));
    }
    // One frame: every occupant's update, then the collision notices sent during it.
    void Frame() {
        const size_t sent = host.networker.collisions.size();
        registry->UpdateAll();
        clock_advance_ms(20);
        host.networker.serverTimeMs += 20;
        for (size_t i = sent; i < host.networker.collisions.size(); ++i) {
            const auto& notice = host.networker.collisions[i];
            cIOccupant* striker = registry->FindOccupant(notice.id1);
            cIOccupant* struck = registry->FindOccupant(notice.id2);
            if (struck && struck != striker && struck->GetUserID() == host.localUserId)
                struck->Hit(striker, int32_t(notice.id1), uint32_t(notice.impact), nullptr,
                            notice.owner1);
        }
    }

    cRegistryService service;
    std::unique_ptr<cWorld, void (*)(cWorld*)> registry{new cWorld(&host, 1048576, 128),
                                                        [](cWorld* w) { w->Release(); }};
    std::unique_ptr<cTargetFactory> targets;
};

// Level shots along +z from the firer to a target 300 m ahead, on every side of the origin.
TEST_F(ProjectileHitTest, ARoundThatMeetsItsTargetHurtsItAndLeavesTheWorld) {
    const struct {
        const char* where;
        sVector firer;
    } kCases[] = {
        {"north-east of the origin", {2000 * kM, 100 * kM, 2000 * kM}},
        {"south-west of the origin", {-2000 * kM, 100 * kM, -2000 * kM}},
        {"across the origin", {-50 * kM, 100 * kM, -150 * kM}},
    };
    uint32_t firerId = 100;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.where);
        const sVector targetAt = {c.firer.x, c.firer.y, c.firer.z + 300 * kM};
        cTestOccupant* firer = Place(firerId, c.firer);
        cTestOccupant* target = Place(firerId + 1, targetAt);
        ASSERT_TRUE(firer && target);
        const uint32_t before = host.networker.nextId;
        const sAspect level{0, 0, 0};
        const sVector still{0, 0, 0};
        ASSERT_TRUE(weapon->Fire(&c.firer, &level, &still, firerId, false, nullptr));
        const uint32_t roundId = before;
        ASSERT_NE(registry->FindOccupant(roundId), nullptr);

        for (int frame = 0; frame < 100 && registry->FindOccupant(roundId); ++frame) Frame();
        EXPECT_EQ(registry->FindOccupant(roundId), nullptr) << "the round is still flying";
        EXPECT_EQ(target->mHitPoints, 70);
        EXPECT_EQ(firer->mHitPoints, 100);
        // Released after its rest, and the live count with it.
        for (int frame = 0; frame < 100; ++frame) Frame();
        EXPECT_EQ(registry->GetCounter(), 0);
        registry->RemoveOccupant(firerId);
        registry->RemoveOccupant(firerId + 1);
        clock_advance_ms(100000);  // the next shot is never held back by the rate
        firerId += 10;
    }
}

TEST_F(ProjectileHitTest, ARoundThatPassesByHurtsNobodyAndEndsAtItsTimeToLive) {
    const sVector from = {-1000 * kM, 100 * kM, -1000 * kM};
    Place(100, from);
    cTestOccupant* beside = Place(101, {from.x + 30 * kM, from.y, from.z + 300 * kM});
    // Far off the path, halfway between the origin and where the round is when it first looks
    // for collisions: the first sweep starts at the muzzle, not at the origin.
    cTestOccupant* offPath = Place(102, {-505 * kM, 45 * kM, -327 * kM});
    offPath->mRadius = 40.0f;
    const uint32_t roundId = host.networker.nextId;
    const sAspect level{0, 0, 0};
    const sVector still{0, 0, 0};
    ASSERT_TRUE(weapon->Fire(&from, &level, &still, 100, false, nullptr));
    int frames = 0;
    while (registry->FindOccupant(roundId) && frames < 500) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(beside->mHitPoints, 100);
    EXPECT_EQ(offPath->mHitPoints, 100);
    EXPECT_TRUE(host.networker.collisions.empty());
    EXPECT_NEAR(frames * 0.02, 2.0, 0.1);
}

// The data kit's own gun and bullet against a plain occupant: the round flies past its first
// frame, strikes, and lives its time to live in seconds.
TEST_F(ProjectileHitTest, TheDefaultGunsRoundsHurtAPlainOccupant) {
    ASSERT_TRUE(SaveWeaponData(mTemp.Path() / "Weapons", mTemp.Path() / "UnitMissile"));
    Projectiles({});
    Weapons({});
    Make("GUN");
    cOccupantData* bullet = projectiles->GetOccupantData("BULLET");
    ASSERT_NE(bullet, nullptr);
    bullet->ReadResource();
    EXPECT_EQ(bullet->mTimeToLive, 3000);

    const sVector from = {-400 * kM, 100 * kM, 100 * kM};
    Place(100, from, "PLAIN");
    cTestOccupant* plain = Place(101, {from.x, from.y, from.z + 300 * kM}, "PLAIN");
    const uint32_t roundId = host.networker.nextId;
    const sAspect level{0, 0, 0};
    const sVector still{0, 0, 0};
    ASSERT_TRUE(weapon->Fire(&from, &level, &still, 100, false, nullptr));
    for (int frame = 0; frame < 100 && registry->FindOccupant(roundId); ++frame) Frame();
    EXPECT_EQ(registry->FindOccupant(roundId), nullptr);
    EXPECT_EQ(plain->mHitPoints, 90);
}
