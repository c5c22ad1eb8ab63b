/*
 * Fires a weapon's rounds: Fire takes a shot through a chain of refusals, then counts the round,
 * makes a projectile occupant in the world and starts its sound and effect. The constructor picks
 * a random starting place in the projectile list and has the definition's factory ids looked up if
 * no weapon has done so yet; Fire later uses those ids by index. A shot whose firer is not local
 * gets a projectile only now and then. WeaponsModule holds the shot count and last sound time that
 * weapons share.
 */
#include "Include/PluginAnswer.h"
#include "Plugins/Weapons/Weapon.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Include/DataFileLines.h"
#include "Include/InterfaceIds.h"
#include "Include/cIEffectsService.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISimHost.h"
#include "Include/cISoundService.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sMapInfo.h"
#include "Platform/Clock.h"
#include "Platform/Random.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Sound.h"

// The static is built on the first call, so the counters exist before a weapon can use them.
sWeaponsModule& WeaponsModule() {
    static sWeaponsModule module;
    return module;
}

namespace {

constexpr uint32_t kNoObjectId = 0xFFFFFFFFu;

cIWorld* WorldOf(cISimHost* host) {
    cIWorldService* service = host ? host->GetWorldService() : nullptr;
    return service ? service->GetWorld() : nullptr;
}

}  // namespace

cWeapon::cWeapon(cISimHost* host, sWeaponDefinition* definition)
    : mHost(host), mDefinition(definition) {
    mRounds = definition->rounds;
    mProjectileCount = int32_t(definition->projectileTypes.size());
    // Weapons sharing a definition can so start at different projectiles. The 1 for an empty list
    // is never used as an index, because Fire refuses such a weapon.
    mStartIndex = mProjectileCount > 0 ? random_rand() % mProjectileCount : 1;
    if (mHost) {
        mNetworker = mHost->GetNetworker();
        mWorld = WorldOf(mHost);
    }
    // The ids are stored in the definition, so later weapons made from it skip the search.
    if (!definition->factoriesResolved) ResolveProjectileFactories();
}

cWeapon::~cWeapon() {
    for (cI3DSound*& sound : mSounds) {
        if (sound) sound->GiveBack();
        sound = nullptr;
    }
}

int32_t cWeapon::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_Weapon, IID_Plugin});
}

const char* cWeapon::GetProjectileType(int32_t index) {
    // The bound is the count taken at construction, so entries added to the definition later stay
    // out of reach.
    if (index < 0 || index >= mProjectileCount) return nullptr;
    return mDefinition->projectileTypes[size_t(index)].c_str();
}

const char* cWeapon::GetProjectileAltType(int32_t index) {
    if (index < 0 || index >= mProjectileCount) return nullptr;
    return mDefinition->projectileFactories[size_t(index)].c_str();
}

// Matches each factory name, ignoring case, against the plug-ins that answer as occupant
// factories. One id is pushed for each name, in order, so that one index serves all the lists; a
// name without a match, or a host without a loader, gives IID_ProjectileOccupant.
void cWeapon::ResolveProjectileFactories() {
    cIPluginLoader* loader = mHost ? mHost->GetPluginLoader() : nullptr;
    int32_t count = 0;
    cIPlugin** plugins = loader ? loader->GetList(&count) : nullptr;
    mDefinition->projectileFactoryIds.clear();
    for (const std::string& name : mDefinition->projectileFactories) {
        GUID id = IID_ProjectileOccupant;
        for (int32_t i = 0; plugins && i < count; ++i) {
            void* answer = nullptr;
            if (!plugins[i] || !plugins[i]->QueryInterface(IID_OccupantFactory, &answer) || !answer)
                continue;
            // The void pointer is read back as a cIPlugin first, so a plug-in has to answer with
            // that base's address for the step down to be valid.
            auto* factory = static_cast<cIOccupantFactory*>(static_cast<cIPlugin*>(answer));
            const char* kind = factory->GetName();
            if (kind && nocase_equal(kind, name.c_str())) {
                id = factory->GetIIDGUID();
                break;
            }
        }
        mDefinition->projectileFactoryIds.push_back(id);
    }
    if (plugins) loader->FreeList(plugins);
    mDefinition->factoriesResolved = true;
}

// Measures in metres, at 1024 position units each: offsets of 3072, 4096 and 0 units are 3, 4 and
// 0 metres, a distance of 5. Without any viewer the answer is false, so a remote shot then makes
// no projectile.
bool cWeapon::ViewerDistanceBelow(const sVector* position, double metres) {
    const sVector* viewer = nullptr;
    cIGame* game = mHost->GetGame();
    cIGameHelper* helper = game ? game->GetHelper() : nullptr;
    if (helper) viewer = helper->GetViewerPosition();
    if (!viewer) {
        // Without a camera, the player's own occupant stands for the viewer.
        cIOccupant* player = mHost->GetPlayerOccupant();
        if (player) viewer = player->GetPosition();
    }
    if (!viewer) return false;
    double dx = (double(position->x) - viewer->x) / 1024.0;
    double dy = (double(position->y) - viewer->y) / 1024.0;
    double dz = (double(position->z) - viewer->z) / 1024.0;
    return std::sqrt(dx * dx + dy * dy + dz * dz) < metres;
}

void cWeapon::PlayShotSound(cIOccupant* projectile) {
    auto* service = AnswerOf<cISoundService>(mHost, IID_SoundService);
    if (!service) return;
    // The index moves before use, so the first sound goes into slot 1 and slot 0 is filled only
    // after slot 1023.
    mSoundIndex = (mSoundIndex + 1) % kWeaponSoundRing;
    cI3DSound*& slot = mSounds[size_t(mSoundIndex)];
    // The slot's old sound has long finished: give it back rather than lose it.
    if (slot) slot->GiveBack();
    slot = service->CreateSound(mDefinition->sound.c_str(), 17, 0);
    if (!slot) return;
    double x = 0, y = 0, z = 0;
    SoundServiceAxes(projectile->GetPosition(), &x, &y, &z);
    slot->SetPosition(x, y, z);
    slot->SetVelocity(0, 0, 0);
    slot->Play();
}

// Returns true once a round is spent, even if no projectile came of it, and false when the shot is
// refused. The checks up to the rate of fire come before the round count, so a refusal there costs
// no round.
bool cWeapon::Fire(const sVector* position, const sAspect* rotation, const sVector* velocity,
                   uint32_t firerId, bool withSound, cWeaponPoint* point) {
    if (!mEnabled || !mHost || !position || !rotation) return false;
    // Nothing to make: the shot is refused before it uses a round.
    if (mProjectileCount <= 0) return false;
    // The world may not have existed when the weapon was made, so it is looked up again until
    // found.
    if (!mWorld) mWorld = WorldOf(mHost);
    if (!mWorld) return false;

    cIOccupant* player = mHost->GetPlayerOccupant();
    // With 101 or more on the world's counter only the player's own shots still pass; exactly 100
    // refuses nobody.
    if (mWorld->GetCounter() > kWeaponProjectileCap && (!player || player->GetNetID() != firerId))
        return false;

    const int32_t rate = mDefinition->rate < 1 ? 1 : mDefinition->rate;
    // Milliseconds between shots, rounded down: 600 rounds a minute give 100 ms, the default 10000
    // give 6. Raising a rate below 1 to 1 avoids a division by zero.
    const int64_t interval = 60000 / rate;
    const int64_t now = clock_ms();
    if (mHasShot && now - int64_t(mLastShotMs) < interval) return false;

    cIOccupant* firer = mWorld->FindOccupant(firerId);
    auto* firerBase = dynamic_cast<cOccupant*>(firer);
    const uint32_t localUser =
        firerBase ? firerBase->mLocalUserID : uint32_t(mHost->GetLocalUserId());
    // A firer the world cannot find counts as remote, so the local branch below can rely on firer
    // not being null.
    const bool remote = !firer || firer->GetUserID() != localUser;
    const bool unlimited = firerBase && (firerBase->mArcade || firerBase->mRelaxed);

    ++mRoundsFired;
    if (mRoundsFired > mRounds) {
        // An unlimited firer loses this one shot and starts again with full rounds. Otherwise the
        // count is put back to mRounds, so that GetRounds stays at 0 instead of going negative.
        mRoundsFired = unlimited ? 0 : mRounds;
        return false;
    }

    sWeaponsModule& module = WeaponsModule();
    ++module.shots;
    const uint32_t userId = uint32_t(mHost->GetLocalUserId());
    cIOccupant* projectile = nullptr;
    // An object id is taken only for an occupant really made: taking one may wait for the
    // server, and other players' gunfire must not use up this machine's ids.
    auto takeId = [&]() -> uint32_t {
        if (!mNetworker) mNetworker = mHost->GetNetworker();
        return mNetworker ? mNetworker->GetNextObjectID() : 0;
    };
    if (remote) {
        // The count runs over all weapons, so one shot in ten is a candidate whoever fired it. The
        // distance is measured only for those, and the id is taken last.
        if (module.shots % 10 == 0 && ViewerDistanceBelow(position, kRemoteShotRangeM)) {
            uint32_t id = takeId();
            if (id != kNoObjectId)
                projectile = mWorld->CreateOccupant(0, "NETBULLET", position, rotation, velocity,
                                                    &IID_ProjectileFactory, &IID_ProjectileFactory,
                                                    id, userId);
        }
    } else {
        // The round was counted above, so the first shot uses mStartIndex + 1: with three types
        // and a start of 2 the order is 0, 1, 2, 0. The 64-bit sum cannot overflow.
        const size_t index = size_t((int64_t(mStartIndex) + mRoundsFired) % mProjectileCount);
        const GUID& factory = index < mDefinition->projectileFactoryIds.size()
                                  ? mDefinition->projectileFactoryIds[index]
                                  : IID_ProjectileOccupant;
        uint32_t id = takeId();
        if (id != kNoObjectId)
            projectile =
                mWorld->CreateOccupant(0, mDefinition->projectileTypes[index].c_str(), position,
                                       rotation, velocity, &factory, &factory, id, userId);
        const std::string& mission = mDefinition->projectileMissions[index];
        cIMap* map = mHost->GetMap();
        sMapInfo* info = map ? map->GetMapInfo() : nullptr;
        // A mission beginning with '0' means none; the definition reader stores "0" when the line
        // names no mission. Without map information there is no folder to build the path from, so
        // the projectile goes without.
        if (projectile && !mission.empty() && mission[0] != '0' && info) {
            std::string path = DataPath(info->folder, "Missions");
            path = DataPath(path.c_str(), mission.c_str());
            projectile->SetMissionFile(path.c_str());
        }
    }

    if (projectile) {
        projectile->SetParentID(firerId);
        if (withSound && !remote) {
            cOccupantData* data = projectile->GetOccupantData();
            const bool isPlayer = player && firer == player;
            const bool bullet = data && data->IsType("BULLET");
            const bool gunnerOfPlayer =
                player && firer->GetParentID() == player->GetNetID() && firer->GetParentID() != 0;
            // Ordinary bullets are heard only from the player or from a gunner whose parent is the
            // player; other projectiles are heard from any local firer.
            if (isPlayer || !bullet || gunnerOfPlayer) {
                const uint32_t nowMs = uint32_t(now);
                // Unsigned subtraction keeps the gap right when the 32-bit clock wraps: from
                // 0xFFFFFFF0 to 0x30 is 64 ms. The flag lets the very first sound through whatever
                // the clock says.
                if (!module.soundPlayed || nowMs - module.lastSoundMs >= kShotSoundGapMs) {
                    module.lastSoundMs = nowMs;
                    module.soundPlayed = true;
                    // The shared time is already set, so a firer with a firing sound of its own
                    // still holds back other weapons' shot sounds for the gap.
                    if (!(firerBase && firerBase->mFiringSound)) PlayShotSound(projectile);
                }
            }
        }
        if (!mDefinition->effect.empty() && firerId != 0 && firer) {
            if (!mEffectsLooked) {
                // Set before the lookup, so a host without the service is asked only once.
                mEffectsLooked = true;
                mEffects = AnswerOf<cIEffectsService>(mHost, IID_EffectsService);
            }
            if (mEffects) {
                const sVector zero = {0, 0, 0};
                if (mDefinition->effectOnProjectile)
                    mEffects->StartEffect(mDefinition->effect.c_str(), &zero, projectile);
                else if (firer->GetShapeDisplay())
                    mEffects->StartEffect(mDefinition->effect.c_str(),
                                          point ? &point->mOffset : &zero, firer);
            }
        }
    }
    // The interval also starts when no projectile was made, so remote shots keep the same rate of
    // fire.
    mLastShotMs = uint32_t(now);
    mHasShot = true;
    return true;
}
