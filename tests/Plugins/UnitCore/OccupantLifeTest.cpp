// Occupants living together for a while: a gunner fires shells at a target until it fails. The
// shells are occupants of their own; their collision reports come back through the networker as
// the host's sink delivers them; the target's end leaves a wreck. Every object is created,
// removed and released exactly once.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Plugins/UnitCore/OccupantHost.h"

namespace {

constexpr uint32_t kGunnerId = 100;
constexpr uint32_t kTargetId = 200;
constexpr int32_t kFrameMs = 50;
constexpr int kFrames = 300;

// A gun whose every round is handed to the test to become a shell in the world.
class cShellGunFactory : public cFakeWeaponFactory {
  public:
    class cShellGun : public cFakeWeapon {
      public:
        using cFakeWeapon::cFakeWeapon;
        bool Fire(const sVector* position, const sAspect* rotation, const sVector* velocity,
                  uint32_t firerId, bool withSound, cWeaponPoint* point) override {
            cFakeWeapon::Fire(position, rotation, velocity, firerId, withSound, point);
            static_cast<cShellGunFactory*>(mFactory)->shoot(firerId, *position);
            return true;
        }
    };
    bool Create(cIWeapon** out, const char* typeName) override {
        *out = new cShellGun(this, typeName);
        ++mMade;
        return true;
    }
    std::function<void(uint32_t firer, const sVector& muzzle)> shoot;
};

// Fires at the target while it is in the world and alive.
class cGunner : public cCountedOccupant {
  public:
    using cCountedOccupant::cCountedOccupant;
    void UpdateAsAI() override {
        cIOccupant* target = mWorld ? mWorld->FindOccupant(kTargetId) : nullptr;
        if (target && !target->GetState(kOccDead)) FireWeapon(0, -1);
    }
};

class OccupantLifeTest : public OccupantTest {
  protected:
    OccupantLifeTest() { CreateThroughWorld(); }
    ~OccupantLifeTest() override { host.world.ReleaseAll(); }  // before the gun goes
    cOccupantData* Type(const std::string& name, cOccWriter lines,
                        const char* family = "BUILDING") {
        cOccupantData* type = family == std::string("PROJECTILE") ? MakeProjectile(name, lines)
                                                                  : MakeType(name, lines, family);
        worldTypes[name] = type;
        return type;
    }
    // Every occupant the world made, and the gunner, ended exactly once.
    std::map<uint32_t, int> EachOnce() const {
        std::map<uint32_t, int> once{{kGunnerId, 1}};
        for (const auto& made : host.world.created) once[made.netId] = 1;
        return once;
    }
    // The collision records as the host's sink hands them on to the struck occupant.
    void DeliverCollisions(size_t* delivered) {
        auto& sent = host.networker.collisions;
        for (; *delivered < sent.size(); ++*delivered) {
            const auto& c = sent[*delivered];
            cIOccupant* striking = host.world.FindOccupant(c.id1);
            cIOccupant* struck = host.world.FindOccupant(c.id2);
            if (struck && struck->GetUserID() == host.localUserId) {
                struck->Hit(striking, int32_t(c.id1), uint32_t(c.impact), c.code.c_str(), c.owner1);
            }
        }
    }

    // A gunner, a target that leaves a wreck when it fails, and shells as the gun's rounds.
    void BuildScene() {
        cOccWriter shell;
        shell.Type("PROJECTILE").Whole("SEQUENCE NUMBER: ", 7).Whole("DAMAGE: ", 10);
        shell.Number("PENETRATION: ", 50).Whole("HIT POINTS TO FAILURE: ", 1).Whole("TTL: ", 1);
        shellType = Type("SHELL", shell, "PROJECTILE");
        Type("WRECK", cOccWriter().Type("GROUND").Whole("HIT POINTS TO FAILURE: ", 5));
        map.factories["REMAINS"] = factories.back().get();
        cOccWriter target;
        target.Type("GROUND").Whole("HIT POINTS TO FAILURE: ", 40).Number("HARDNESS: ", 1);
        target.Number("VOLATILITY: ", 0).Spawn({"WRECKAGE", "REMAINS", "WRECK"});
        Type("TARGET", target);
        cOccWriter gunner;
        gunner.Type("GROUND").Whole("HIT POINTS TO FAILURE: ", 40).Text("LOADOUT: ", "GUNS.LO");
        cLoadoutWriter guns;
        guns.ShotsPerMinute(600).Weapon({"CANNON", 0, 1, 2, 0, 0, 0, true, "DEFAULT", 100});
        guns.Save(mTemp.Path() / "GUNNER" / "GUNS.LO");
        Type("GUNNER", gunner);
        host.mLoader.mPlugins = {&gunFactory};

        // The gunner is made by hand as a plug-in would; the world holds it from now on.
        auto* shooter = new cGunner(&host, worldTypes["GUNNER"], kGunnerId, 1, &ended);
        host.world.occupants[kGunnerId] = shooter;
        host.world.held.insert(shooter);
        cOccupant* aim = Create("TARGET", kTargetId, {0, 0, 100 * 1024});
        ASSERT_NE(aim, nullptr);
        shooter->SetFactory(nullptr);  // the projectile numbers become known

        gunFactory.shoot = [this](uint32_t firer, const sVector& muzzle) {
            shotFrames.push_back(frame);
            cOccupant* round = Create("SHELL", host.networker.GetNextObjectID(), muzzle);
            ASSERT_NE(round, nullptr);
            round->mParentID = firer;
            // It strikes where it is aimed; the report goes out with its next frame.
            round->mStates |= kOccHitOccupant | kOccCollisionPending;
            round->mCollidedID = kTargetId;
            round->mCollisionTime = uint32_t(host.networker.serverTimeMs);
        };
    }

    // The world's passes, frame after frame, as the host runs them.
    void RunFrames(int frames) {
        for (int last = frame + frames; frame < last; ++frame) {
            host.networker.serverTimeMs = serverMs += kFrameMs;
            clock_set_manual_ms(clockMs += kFrameMs);
            std::vector<uint32_t> ids;
            for (const auto& [id, o] : host.world.occupants) ids.push_back(id);
            for (uint32_t id : ids) {
                if (cIOccupant* o = host.world.FindOccupant(id)) o->Update();
            }
            for (uint32_t id : ids) {
                if (cIOccupant* o = host.world.FindOccupant(id)) o->SelectLOD();
            }
            DeliverCollisions(&delivered);
            cIOccupant* struck = host.world.FindOccupant(kTargetId);
            if (targetFailedAt < 0 && struck && struck->GetState(kOccDead)) targetFailedAt = frame;
            if (targetLeftAt < 0 && !struck) targetLeftAt = frame;
            host.world.ReleaseRemoved();
        }
    }

    cShellGunFactory gunFactory;
    cOccupantData* shellType = nullptr;
    int frame = 0;
    std::vector<int> shotFrames;
    size_t delivered = 0;
    int32_t serverMs = 10000;
    uint32_t clockMs = 1000000;
    int targetFailedAt = -1;
    int targetLeftAt = -1;
};

}  // namespace

TEST_F(OccupantLifeTest, AGunnerShootsATargetDownAndEveryObjectIsReleasedOnce) {
    BuildScene();
    RunFrames(kFrames);

    // Four rounds of 10 take the 40 hit points; a round may still be on its way when the
    // target fails, but none is fired after that.
    ASSERT_GE(targetFailedAt, 0);
    EXPECT_EQ(targetLeftAt, targetFailedAt + 1);
    ASSERT_GE(shotFrames.size(), 4u);
    EXPECT_LE(shotFrames.back(), targetFailedAt);
    EXPECT_EQ(ended[kTargetId], 1);
    EXPECT_EQ(std::count(host.world.removals.begin(), host.world.removals.end(), kTargetId), 1);
    EXPECT_EQ(std::count(host.networker.removes.begin(), host.networker.removes.end(), kTargetId),
              1);
    // Each report carried the shells' number, and each found its own shell.
    ASSERT_EQ(host.networker.collisions.size(), 4u);
    for (const auto& c : host.networker.collisions) {
        EXPECT_EQ(c.id1, uint32_t(shellType->mSequenceNumber));
        EXPECT_EQ(c.id2, kTargetId);
    }
    EXPECT_EQ(shellType->TakePendingCollision(kTargetId), 0u) << "every report was taken";
    // The shells ran out of time and the target left a wreck.
    size_t wrecks = 0, shells = 0, shellsGone = 0;
    for (const auto& made : host.world.created) {
        wrecks += made.type == "WRECK";
        shells += made.type == "SHELL";
        shellsGone += made.type == "SHELL" && ended[made.netId] == 1;
    }
    EXPECT_EQ(wrecks, 1u);
    EXPECT_EQ(shells, shotFrames.size());
    EXPECT_EQ(shellsGone, shells) << "before the end of the game";
    EXPECT_NE(host.world.FindOccupant(kGunnerId), nullptr) << "the gunner is still in play";

    host.world.ReleaseAll();
    EXPECT_EQ(ended, EachOnce());
    // Created on the network once, removed from it at most once.
    std::map<uint32_t, int> creates, removes;
    for (const auto& r : host.networker.records) creates[r.header.netId] += r.kind == 'C';
    for (uint32_t id : host.networker.removes) ++removes[id];
    for (const auto& [id, n] : creates) EXPECT_LE(n, 1) << id;
    for (const auto& [id, n] : removes) EXPECT_EQ(n, 1) << id;
    EXPECT_EQ(gunFactory.mMade, gunFactory.mDestroyed) << "the gun went with its gunner";
}

// The game may end after any frame: whatever is in flight, dying or waiting to be let go,
// everything is released once when the world lets go of it all.
class OccupantQuitTest : public OccupantLifeTest, public ::testing::WithParamInterface<int> {};

TEST_P(OccupantQuitTest, EndingTheGameAfterAnyFrameReleasesEverythingOnce) {
    BuildScene();
    RunFrames(GetParam());
    host.world.ReleaseAll();
    EXPECT_EQ(ended, EachOnce());
    EXPECT_TRUE(host.world.occupants.empty());
    EXPECT_EQ(gunFactory.mMade, gunFactory.mDestroyed);
}

INSTANTIATE_TEST_SUITE_P(Frames, OccupantQuitTest, ::testing::Values(0, 1, 2, 3, 5, 8, 9, 10, 12));
