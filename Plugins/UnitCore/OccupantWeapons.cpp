// Firing the occupant's weapon groups and what a dying occupant leaves behind.
#include <algorithm>
#include <cstring>

#include "Include/cIFrontEnd.h"
#include "Include/cIInputDevice.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISimHost.h"
#include "Include/cIWeapon.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sMapInfo.h"
#include "Include/sPilotRecord.h"
#include "Platform/Random.h"
#include "Plugins/UnitCore/ContainerEnd.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantSides.h"
#include "Plugins/UnitCore/SpawnRecord.h"
#include "Plugins/UnitCore/Table.h"

namespace {

// Fires an occupant's weapon groups, creates what it leaves behind, and places a restarting
// player. FireWeapon picks a loadout and a point on it and marks the occupant as firing.
// SpawnOccupant matches the state, height and surface at the drawn position against the type's
// spawn records and passes the first match to SpawnFrom, which creates the new occupant through
// the map's factory. RestartAboutOtherPlayer works apart from these and moves the local player
// near a randomly chosen other one.
constexpr int32_t kWaterTile = 2;
constexpr int32_t kAboveTerrainWu = 5120;  // 5 m
constexpr double kScatterScale = 156.25478;
constexpr int32_t kScatterOffset = 2560000;
constexpr uint32_t kNoObjectId = 0xFFFFFFFF;
constexpr int32_t kNoFeedbackEffect = 2;
constexpr int kRestartPicks = 100;
constexpr int kRestartSteps = 1000;
constexpr sVector kRestartStep = {102400, 204800, 102400};  // 100 m east and north, 200 m up
constexpr float kRestartClearM = 200.0f;
constexpr uint32_t kCrashStates =
    kOccHardCrash | kOccOnFire | kOccExploding | kOccCollisionPending | kOccHealthLow;

}  // namespace

// Group -1 means group 0 and point -1 means the next point in turn. Any other value out of range
// fires nothing and returns false.
bool cOccupant::FireWeapon(int32_t group, int32_t point) {
    if (!mLoadouts) return false;
    int32_t index = group == -1 ? 0 : group;
    if (index < 0 || index >= mLoadoutCount) return false;
    void* found = mLoadouts->Find(index);
    if (!found || found == ContainerEnd()) return false;
    cLoadout* loadout = static_cast<cLoadout*>(found);
    if (loadout->mPointCount <= 0 || point < -1 || point >= loadout->mPointCount) return false;
    // Wraps round: with 4 points and the last shot from point 3, the next is point 0.
    if (point == -1) point = (loadout->mLastPoint + 1) % loadout->mPointCount;

    // Starts the shot where the occupant will be one frame further on at its present velocity, not
    // where it was last drawn.
    sVector origin{mLastSeenPosition.x + int32_t(mWorldVelocity.x * mFrameSeconds),
                   mLastSeenPosition.y + int32_t(mWorldVelocity.y * mFrameSeconds),
                   mLastSeenPosition.z + int32_t(mWorldVelocity.z * mFrameSeconds)};
    loadout->mLastPoint = point;  // also when the shot is refused: the next call moves on
    // Leaves only the rotation in the transform, since the place is handed over separately as
    // origin.
    mTransform.t[0] = mTransform.t[1] = mTransform.t[2] = 0;
    bool outOfAmmo = false;
    bool fired = loadout->Fire(point, &origin, &mLastSeenRotation, &mVelocity, &mTransform, mNetID,
                               &outOfAmmo);

    cIFrontEnd* frontEnd = mHost ? mHost->GetFrontEnd() : nullptr;
    cIInputDevice* device =
        fired && IsLocalPlayer() && frontEnd ? frontEnd->GetInputDevice() : nullptr;
    if (device) {
        cWeaponPoint* held = loadout->GetPoint(point);
        // A point that exists uses its weapon's effect, and the loadout's own effect serves only
        // when there is no such point. An empty or missing name ends in the stock effect below.
        const char* effect =
            held ? (held->mWeapon ? held->mWeapon->GetForceFeedbackEffect() : nullptr)
                 : loadout->mFeedbackEffect;
        if (effect && *effect) {
            device->PlayEffect(effect);
        } else {
            device->StartEffect(kNoFeedbackEffect);
        }
    }
    // A shot refused for another reason than empty ammunition still counts as firing, so the
    // firing sound does not break off between shots. Only a literal 0 sets the bit; group -1 fires
    // the same loadout without it.
    if (group == 0 && (fired || !outOfAmmo)) mStates |= kOccFiring;
    return fired;
}

cIOccupant* cOccupant::SpawnOccupant() {
    if (mSpawned || !mHost || !mData || !mData->mSpawnRecords) return nullptr;
    // Set before the search, so an occupant gets one attempt even when no record matches or the
    // creation fails.
    mSpawned = true;
    int32_t ground = mHost->GetTerrainHeight(mLastSeenPosition.x, mLastSeenPosition.z, 0);
    cIMap* map = mHost->GetMap();
    int32_t surface =
        map && map->GetTileKind(mLastSeenPosition.x, mLastSeenPosition.z) == kWaterTile
            ? kSpawnOnWater
            : kSpawnOnGround;
    int32_t condition = (mStates & kCrashStates) ? kSpawnCrash : kSpawnHealthy;
    // Strictly more than 5 m: over ground at 10000, a height of 15120 is still on the terrain and
    // 15121 is above it.
    bool above = mLastSeenPosition.y > ground + kAboveTerrainWu;
    int32_t placement = above ? kSpawnAboveTerrain : kSpawnOnTerrain;

    int32_t count = 0;
    void** entries = mData->mSpawnRecords->GetList(&count);
    cSpawnRecord* chosen = nullptr;
    // The first record that fits wins, so a record full of kSpawnAny hides those listed after it.
    for (int32_t i = 0; i < count && !chosen; ++i) {
        auto* entry = static_cast<cSpawnRecord*>(entries[i]);
        if (!entry) continue;
        if ((entry->mPlacementCode == kSpawnAny || entry->mPlacementCode == placement) &&
            (entry->mSurfaceCode == kSpawnAny || entry->mSurfaceCode == surface) &&
            (entry->mStateCode == kSpawnAny || entry->mStateCode == condition)) {
            chosen = entry;
        }
    }
    // The chosen record is still read after this, so only the list of pointers may be given back
    // here, not the records.
    mData->mSpawnRecords->ReleaseList(entries);
    return chosen ? SpawnFrom(chosen) : nullptr;
}

cIOccupant* cOccupant::SpawnFrom(const cSpawnRecord* entry) {
    cIWorldService* service = mHost->GetWorldService();
    cIWorld* world = service ? service->GetWorld() : nullptr;
    cINetworker* networker = mHost->GetNetworker();
    cIMap* map = mHost->GetMap();
    cIOccupantFactory* factory = map ? map->FindOccupantFactory(entry->mFactoryName) : nullptr;
    if (!world || !networker || !factory) return nullptr;
    // An id is drawn only once world, networker and factory are known to exist, so those failures
    // use up none.
    uint32_t id = networker->GetNextObjectID();
    if (id == kNoObjectId || id == 0) return nullptr;

    // These are copies, so the changes below move the new occupant and not its maker.
    sVector position = *GetPosition();
    sAspect rotation = *GetRotation();
    sVector velocity = mWorldVelocity;
    if (entry->mOnGround) {
        position.y = mHost->GetTerrainHeight(position.x, position.z, 0);
        rotation.pitch = rotation.roll = 0;
    }
    if (!entry->mKeepVelocity) velocity = {0, 0, 0};
    if (entry->mScatter) {
        // A draw of 0 gives -2560000 and a draw of 32767 about +2560000, which is 2500 m to either
        // side at 1024 units per metre. Scattering also cancels a kept velocity.
        position.x += int32_t(random_rand() * kScatterScale - kScatterOffset);
        position.z += int32_t(random_rand() * kScatterScale - kScatterOffset);
        velocity = {0, 0, 0};
    }
    // Has to follow the scatter, which may have moved the spot over other ground. At height 3000
    // over ground at 1000, a new ground of 1400 gives 3400. This also replaces a height set by
    // mOnGround.
    if (TypeIs("BALLOON")) {
        // A balloon keeps its height above whatever ground lies under it.
        position.y = mPosition.y - mHost->GetTerrainHeight(mPosition.x, mPosition.z, 0) +
                     mHost->GetTerrainHeight(position.x, position.z, 0);
    }
    GUID guid = factory->GetIIDGUID();
    cIOccupant* made = world->CreateOccupant(0, entry->mTypeName, &position, &rotation, &velocity,
                                             &guid, &guid, id, uint32_t(mHost->GetLocalUserId()));
    if (!made) return nullptr;
    made->SetParentID(mNetID);
    cOccupant* spawned = dynamic_cast<cOccupant*>(made);
    if ((mStates & kOccDead) && spawned && spawned->mParent == this) {
        // A wreck does not keep its dead maker alive.
        spawned->mParent = nullptr;
        // Gives back the reference that went with the cleared mParent link. This object's own
        // members are not touched after it in this block.
        Release();
        spawned->mParentID = spawned->mNetID;
    }
    return made;
}

// Works only for the local player on a free-for-all map, and leaves the position alone when no
// other player is picked.
void cOccupant::RestartAboutOtherPlayer() {
    if (!mHost || !IsLocalPlayer() || !mHost->GetGame()) return;
    cIMap* map = mHost->GetMap();
    sMapInfo* info = map ? map->GetMapInfo() : nullptr;
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    if (!info || !MapHasType(info, "FREEFORALL") || !frontEnd) return;

    int32_t count = 0;
    sPilotRecord** players = frontEnd->GetPlayers(&count);
    uint32_t otherId = 0;
    bool found = false;
    if (players && count > 1) {
        for (int pick = 0; pick < kRestartPicks && !found; ++pick) {
            // The 64-bit product cannot overflow, and the highest draw gives count itself, which
            // the next line brings back to the last index: 4 becomes 3 with 4 players.
            int32_t index = int32_t(int64_t(random_rand()) * count / kRandomMax);
            index = std::min(index, count - 1);
            sPilotRecord* record = players[index];
            if (record && record->occupantNetId != mNetID) {
                otherId = record->occupantNetId;
                found = true;
            }
        }
    }
    // The id was copied out before this, since the records may not be read once they are released.
    if (players) frontEnd->ReleasePlayers(players);
    if (!found) return;

    // The player's own position serves as the start when the other occupant is not in the world.
    sVector base = mPosition;
    cIOccupant* other = mWorld ? mWorld->FindOccupant(otherId) : nullptr;
    if (other) base = *other->GetPosition();
    // Step away until the place is clear; a crowded sky ends the search after a bounded climb.
    for (int step = 0; step < kRestartSteps; ++step) {
        base = {base.x + kRestartStep.x, base.y + kRestartStep.y, base.z + kRestartStep.z};
        uint32_t near = 0;
        uint32_t* list =
            mWorld ? mWorld->FindInRadiusEx(&base, kRestartClearM, &near, 0, 1) : nullptr;
        if (list) mWorld->FreeOccupantListEx(list);
        // The test follows the step, so the place is at least one step away from the start.
        // Without a world the count stays 0 and the first step is taken.
        if (near == 0) break;
    }
    mPosition = base;
    // The drawn position is moved too, because world filing, firing and effects read it and would
    // otherwise still use the old place.
    mLastSeenPosition = base;
}
