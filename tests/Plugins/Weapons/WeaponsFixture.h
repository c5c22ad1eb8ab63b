/*
 * Gives weapon tests a full path from type files to live rounds. Projectiles and Weapons write
 * files and build the real factories over them, Make takes a weapon from its factory, and FireFrom
 * shoots it on behalf of an occupant set up by Firer. By default a shot reaches the counting
 * world, which notes the request and makes the round through its maker; setting the host's
 * registry sends shots to another world instead. The module and step-time state is shared by the
 * process, so the constructor resets it for each test.
 */
#pragma once
// A world that counts live projectiles, a host that hands it out, and a fixture that writes
// weapon and projectile type files into a temporary folder and fires real rounds.
#include <memory>
#include <string>

#include "Platform/Paths.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitMissile/ProjectileFactory.h"
#include "Plugins/UnitMissile/ProjectileOccupant.h"
#include "Plugins/Weapons/Weapon.h"
#include "Plugins/Weapons/WeaponFactory.h"
#include "Plugins/UnitCore/UnknownNames.h"
#include "Tools/DataKit/WeaponTypes.h"
#include "tests/Plugins/UnitCore/OccupantHost.h"

// Made occupants are set up in the registry's order: fields first, then the rotation, whose
// setting derives the world velocity through the occupant's own SetVelocity.
class cCountingWorld : public cTestWorld {
  public:
    cIOccupant* CreateOccupant(uint32_t, const char* typeName, const sVector* position,
                               const sAspect* rotation, const sVector* velocity, const GUID* first,
                               const GUID*, uint32_t netId, uint32_t userId) override {
        const sVector still{0, 0, 0};
        if (!velocity) velocity = &still;
        // The request is noted before any check, so created also counts attempts that made
        // nothing. Position and rotation are read without a check and must not be null.
        created.push_back({typeName ? typeName : "", *position, *rotation, *velocity,
                           first ? *first : GUID{}, netId, userId});
        // An id already in the world is refused, so the map entry set below never replaces a
        // living occupant.
        if (!maker || !typeName || occupants.count(netId)) return nullptr;
        cIOccupant* made = maker(typeName, netId, userId);
        if (!made) return nullptr;
        if (auto* base = dynamic_cast<cOccupant*>(made)) {
            base->mVelocity = *velocity;
            base->mPosition = base->mLastSeenPosition = *position;
            base->mLastSeenRotation = *rotation;
        }
        made->SetRotation(rotation);
        occupants[netId] = made;
        held.insert(made);
        return made;
    }
    int32_t GetCounter() override { return counter; }
    // The answer is the change, not the new total: adding -1 to a count of 5 leaves 4 and returns
    // -1.
    int32_t AddToCounter(int32_t delta) override {
        counter += delta;
        return delta;
    }
    int32_t counter = 0;
};

class cCountingWorldService : public cFakeWorldService {
  public:
    cIWorld* GetWorld() override { return &world; }
    cCountingWorld world;
};

class cCountingHost : public cOccupantHost {
  public:
    // While registry is null, shots go to the counting world, the one the fixture's world member
    // refers to.
    cIWorldService* GetWorldService() override { return registry ? registry : &counting; }
    float GetFrameSeconds() override { return frameSeconds; }
    cCountingWorldService counting;
    // The real registry in place of the counting world, for flights that must meet occupants.
    cIWorldService* registry = nullptr;
    float frameSeconds = 0.0f;
};

class WeaponsTest : public TempDirTest {
  protected:
    WeaponsTest() {
        host.map = &map;
        host.game = &game;
        host.effects = &effects;
        host.sounds = &sounds;
        game.helper = &helper;
        clock_set_manual_ms(1000000);
        random_srand(1);
        paths_set_root(mTemp.Path());
        LogUnknownNamesReset();
        // Without this the shot count would carry over from the test before, and the tests that
        // compare it with an exact figure would depend on their order.
        WeaponsModule() = {};
        ProjectileSmoothedStep() = 0.033f;
    }
    ~WeaponsTest() override {
        host.player = nullptr;  // the world releases it with the rest
        // Occupants go here, while the factories that hold their types are still alive; those are
        // members and are destroyed after this body.
        world.ReleaseAll();
        weapon.reset();
        clock_use_real();
        paths_set_root({});
        ProjectileIndexClear();
    }

    struct sWeaponRelease {
        void operator()(cIWeapon* w) const {
            if (w) w->Release();
        }
    };

    // Projectile types below "<temp>/UnitMissile", made by the real projectile factory through
    // the counting world.
    void Projectiles(const std::map<std::string, std::string>& files) {
        for (const auto& [name, text] : files) mTemp.Write("UnitMissile/" + name + ".OCC", text);
        // The old factory leaves the plug-in list before the assignment below destroys it;
        // otherwise the list would keep a dangling pointer. An empty file map writes nothing and
        // simply builds a new factory over the files already in the folder.
        std::erase(host.mLoader.mPlugins, projectiles.get());
        projectiles = std::make_unique<cProjectileFactory>(
            &host, (mTemp.Path() / "UnitMissile").string().c_str());
        host.mLoader.mPlugins.push_back(projectiles.get());
        // The factory is looked up through the fixture at the time of the call. A null from here
        // makes CreateOccupant answer null and leave the world as it was.
        world.maker = [this](const char* type, uint32_t netId, uint32_t userId) -> cIOccupant* {
            cIOccupant* made = nullptr;
            if (!projectiles->Create(&made, type) || !made) return nullptr;
            made->SetNetID(netId);
            made->SetUserID(userId);
            return made;
        };
    }
    // Unlike Projectiles, the names here carry their extension and may carry a subfolder. Files
    // from an earlier call stay in the folder unless the same name is written again.
    void Weapons(const std::map<std::string, std::string>& files) {
        for (const auto& [name, text] : files) mTemp.Write("Weapons/" + name, text);
        weapons =
            std::make_unique<cWeaponFactory>(&host, (mTemp.Path() / "Weapons").string().c_str());
    }
    // The fixture owns the weapon and releases it at the next Make, so a pointer from an earlier
    // call must not be used after that. The result is null when the factory makes nothing.
    cWeapon* Make(const char* name) {
        cIWeapon* made = nullptr;
        weapons->Create(&made, name);
        weapon.reset(made);
        return static_cast<cWeapon*>(made);
    }
    // An occupant in the world that fires; owned by `user` (the local user is 1).
    cOccupant* Firer(uint32_t netId, uint32_t user = 1, const sVector& at = {0, 0, 0}) {
        // The type file is written and read once, at the first firer; later firers share the type.
        if (!firerTypes) {
            cOccWriter lines;
            lines.Text("NAME: ", "FIRER").Number("RADIUS: ", 10);
            lines.DamagePoint({.name = "BODY", .radiusM = 5, .hitPoints = 100});
            lines.Save(mTemp.Path() / "Firers" / "FIRER.OCC");
            firerTypes = std::make_unique<cTestFactory>(&host, (mTemp.Path() / "Firers").string(),
                                                        "BUILDING");
            firerType = firerTypes->GetOccupantData("FIRER");
            firerType->ReadResource();
        }
        auto* firer = new cTestOccupant(&host, firerType);
        firer->mParentID = 0;
        firer->mNetID = netId;
        firer->mUserID = user;
        firer->mLocalUserID = 1;
        firer->mPosition = at;
        // A repeated id takes over the map entry, while the earlier firer remains in held until
        // the world releases it.
        world.occupants[netId] = firer;
        world.held.insert(firer);
        return firer;
    }
    // The muzzle is at the origin, level and still, wherever the firer stands; its id decides
    // whose shot it is. Make must have given a weapon first.
    bool FireFrom(uint32_t firerId, bool sound = false, cWeaponPoint* point = nullptr) {
        sVector at{0, 0, 0}, still{0, 0, 0};
        sAspect level{0, 0, 0};
        return weapon->Fire(&at, &level, &still, firerId, sound, point);
    }

    cCountingHost host;
    cCountingWorld& world = host.counting.world;
    cTestMap map;
    cTestGame game;
    cRecordingGameHelper helper;
    cRecordingEffects effects;
    cRecordingSoundService sounds;
    std::unique_ptr<cTestFactory> firerTypes;
    cOccupantData* firerType = nullptr;
    std::unique_ptr<cProjectileFactory> projectiles;
    std::unique_ptr<cWeaponFactory> weapons;
    std::unique_ptr<cIWeapon, sWeaponRelease> weapon;
};
