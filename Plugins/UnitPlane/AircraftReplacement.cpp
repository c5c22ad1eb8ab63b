// The player's next aircraft. A player's aircraft that crashes spawns it from its type's spawn
// lines; it waits out of play at the side's start point while the wreck burns and the screen
// darkens, and when the wreck dies the player is handed it, in the cockpit, wherever the
// aircraft died (a hard crash, the destroy key on a wreck, a crash landing).
#include "Include/InterfaceIds.h"
#include "Include/OccupantStates.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitPlane/AircraftOccupant.h"

namespace {

constexpr uint32_t kIdsPerStartPoint = 10000;

// A start point of the aircraft's side, chosen by its id as the game chooses the player's.
bool SideStart(cIMap* map, cIOccupant* aircraft, sRoutePoint* out) {
    cOccupantData* data = aircraft->GetOccupantData();
    if (!map || !data) return false;
    const char* side = data->IsType("ALLIED") ? "ALLIED" : "AXIS";
    const int32_t starts = map->GetRouteLength(side);
    const uint32_t index =
        starts >= 1 ? (aircraft->GetNetID() / kIdsPerStartPoint) % uint32_t(starts) : 0;
    const sRoutePoint* point = map->GetRoutePoint(side, int32_t(index));
    if (!point) return false;
    *out = *point;
    return true;
}

}  // namespace

cIOccupant* cAircraftOccupant::SpawnOccupant() {
    // The player's aircraft may already have been handed back when its death is settled.
    const bool player = IsLocalPlayer() || (mStates & kOccPlayer);
    if (!player) return nullptr;
    cIOccupant* made = cOccupant::SpawnOccupant();
    if (made) KeepReplacement(made);
    return made;
}

void cAircraftOccupant::KeepReplacement(cIOccupant* made) {
    void* aircraft = nullptr;
    if (!made->QueryInterface(IID_AircraftOccupant, &aircraft) || !aircraft) return;
    // Its own aircraft, not a part of the wreck that made it.
    made->SetParentID(made->GetNetID());
    // Made where the wreck lies, it moves at once to its start, where the world files it too:
    // a parked aircraft left filed under the wreck would be struck by it.
    sRoutePoint start{};
    if (SideStart(mHost->GetMap(), made, &start)) {
        made->SetPosition(&start.position);
        made->SetLastSeenPosition(&start.position);
        made->SetRotation(&start.angles);
        made->SetLastSeenRotation(&start.angles);
        if (mWorld) mWorld->MoveOccupant(made->GetNetID(), &start.position);
    }
    const sVector still{0, 0, 0};
    made->SetVelocity(&still);
    made->SetState(kOccOutOfPlay, true);
    mReplacementId = made->GetNetID();
    if (mStates & kOccDead) HandOverToReplacement();
}

void cAircraftOccupant::HandOverToReplacement() {
    const uint32_t id = mReplacementId;
    mReplacementId = 0;
    cIOccupant* next = mWorld && id ? mWorld->FindOccupant(id) : nullptr;
    cILocalUser* user = mHost->GetLocalUser();
    if (!next || !user) return;
    cIOccupant* current = user->GetPlayerOccupant();
    // The player flies something else by now (a pilot who bailed out, a new choice).
    if (current && current != static_cast<cIOccupant*>(this)) return;
    user->SetPlayerOccupant(next);
    next->SetState(kOccOutOfPlay, false);
    next->SetShapeDisplay(true);
    next->SetFPP(true);
    cIGame* game = mHost->GetGame();
    if (cIGameHelper* helper = game ? game->GetHelper() : nullptr) {
        helper->SetFollowedOccupant(id);
        helper->SetViewAngles(next->GetRotation());
        helper->SetViewFlag(true);
    }
}
