// The game's keys (Windows virtual-key codes) and the crew seat change.
#include <algorithm>
#include <cstring>

#include "Include/cIFrontEnd.h"
#include "Include/cIGameHelper.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/sMapInfo.h"
#include "Include/sPilotRecord.h"
#include "Plugins/ModeFreeFlight/FreeFlightGame.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Platform/VirtualKeys.h"

namespace {

constexpr int32_t kKeyShift = VK_SHIFT;
constexpr int32_t kKeyControl = VK_CONTROL;
constexpr int32_t kKeyB = 66;
constexpr int32_t kKeyH = 72;
constexpr int32_t kKeyT = 84;
constexpr int32_t kKeyW = 87;
constexpr int32_t kKeySeat = VK_OEM_1;      // ';'
constexpr int32_t kRespawnRaiseWu = 30720;  // 30 m
constexpr int32_t kSunStepAu = 182;         // one degree
constexpr int32_t kSunHeadingAu = 49140;    // 270 degrees
constexpr int32_t kLensFlareOnAngleAu = 10;
constexpr int32_t kLensFlareOffAngleAu = 9;

}  // namespace

// The mode acts on the key first, then the player's occupant gets it, then the camera helper. Keys
// used here are not swallowed; an occupant that answers false ends the chain and the call returns
// true. H and T need cheat mode, while W, B and the seat key do not.
bool cFreeFlightGame::HandleKey(int32_t key) {
    if (!mHost) return true;
    const bool cheat = mHost->GetCheatMode();
    const bool shift = mHost->IsKeyDown(kKeyShift);
    const bool control = mHost->IsKeyDown(kKeyControl);
    cIOccupant* player = mHost->GetPlayerOccupant();
    switch (key) {
        case kKeyB:
            if (player && player->GetFPP()) {
                mMarkersOn = !mMarkersOn;
                if (cIFrontEnd* frontEnd = mHost->GetFrontEnd()) {
                    frontEnd->ShowAsciiMessage(mMarkersOn ? "Markers On" : "Markers Off");
                }
            }
            break;
        case kKeyH:
            if (cheat && control) HopView();
            break;
        case kKeyT:
            if (!cheat) break;
            if (shift) {
                CycleRespawnType();
            } else if (!control) {
                SpawnRespawnType();
            }
            break;
        case kKeyW:
            if (shift) {
                TurnSun(kSunStepAu);
            } else if (control) {
                TurnSun(-kSunStepAu);
            }
            break;
        case kKeySeat:
            ChangeSeat();
            break;
        default:
            break;
    }
    if (player && !player->HandleKey(key)) return true;
    // Nothing else wants the key when there is no camera to pass it to.
    return mHelper ? mHelper->HandleKey(key) : true;
}

void cFreeFlightGame::HopView() {
    cILocalUser* user = mHost->GetLocalUser();
    if (!mWorld) return;
    uint32_t count = 0;
    uint32_t* ids = mWorld->GetAllOccupants(&count);
    if (ids && count > 0) {
        int32_t& hop = FreeFlightProcess().hopIndex;
        // The index outlives the game and the list may have shrunk since, so it is wrapped before
        // use: 7 with five occupants gives 8 % 5 = 3. The test above keeps the count from being
        // zero here.
        hop = int32_t((uint32_t(hop) + 1) % count);
        if (user) user->SetViewedOccupant(ids[hop]);
    }
    if (ids) mWorld->FreeOccupantList(ids);
}

void cFreeFlightGame::CycleRespawnType() {
    cIOccupant* player = mHost->GetPlayerOccupant();
    cIOccupantFactory* factory = player ? player->GetFactory() : nullptr;
    if (!factory) return;
    int32_t count = 0;
    cOccupantData** types = factory->GetOccupantDataList(&count);
    if (!types) return;
    if (count > 0) {
        sFreeFlightProcess& process = FreeFlightProcess();
        process.typeIndex = int32_t((uint32_t(process.typeIndex) + 1) % uint32_t(count));
        if (cOccupantData* type = types[process.typeIndex]) {
            // strnlen bounds the read in case the name fills its array without a terminator, and
            // the copy has to be made before ReleaseList. A null entry moves the index on but
            // leaves the old name.
            process.respawnType.assign(type->mTypeName,
                                       strnlen(type->mTypeName, sizeof type->mTypeName));
        }
    }
    factory->ReleaseList(types);
}

void cFreeFlightGame::SpawnRespawnType() {
    cIOccupant* player = mHost->GetPlayerOccupant();
    cIOccupantFactory* factory = player ? player->GetFactory() : nullptr;
    if (!factory || !mWorld) return;
    // Only this key uses a new net id: taking one for every key would waste ids and may wait
    // on the server for a new block.
    const uint32_t netId = mNetworker ? mNetworker->GetNextObjectID() : 0;
    sVector above = *player->GetPosition();
    // The position is a copy, so the player stays put; 30720 units at 1024 to the metre put the
    // new occupant 30 m higher, with the player's rotation and velocity.
    above.y += kRespawnRaiseWu;
    const GUID factoryId = factory->GetIIDGUID();
    mWorld->CreateOccupant(0, FreeFlightProcess().respawnType.c_str(), &above,
                           player->GetRotation(), player->GetVelocity(), &factoryId, &factoryId,
                           netId, uint32_t(mHost->GetLocalUserId()));
}

// The new angle is written into the map info, so presses add up: from 0, three with Shift give
// 546, or three degrees. The heading passed along stays fixed.
void cFreeFlightGame::TurnSun(int32_t stepAu) {
    cIMap* map = mHost->GetMap();
    sMapInfo* info = map ? map->GetMapInfo() : nullptr;
    if (!info) return;
    info->sunAngleAu += stepAu;
    mHost->SetSunDirection(info->sunAngleAu, kSunHeadingAu);
    if (stepAu > 0 && info->sunAngleAu == kLensFlareOnAngleAu) mHost->EnableLensFlare(true);
    if (stepAu < 0 && info->sunAngleAu == kLensFlareOffAngleAu) mHost->EnableLensFlare(false);
}

namespace {

// A null parent has no children, so ChangeSeat can ask without testing first; empty slots are
// skipped rather than ending the search.
bool IsChildOf(cOccupant* parent, cIOccupant* occupant) {
    if (!parent) return false;
    for (cIOccupant* child : parent->mChildren) {
        if (child && child == occupant) return true;
    }
    return false;
}

}  // namespace

// Steps round the crew: to the player's own first child if there is one, else to the next child of
// the parent, and from the last child back to the parent. With parent P and childless children A
// and B the order is P, A, B, P.
void cFreeFlightGame::ChangeSeat() {
    cIOccupant* player = mHost->GetPlayerOccupant();
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    cILocalUser* user = mHost->GetLocalUser();
    cOccupant* seat = dynamic_cast<cOccupant*>(player);
    if (!seat || !frontEnd || !mWorld || !user) return;
    cOccupant* parent = nullptr;
    if (player->GetParentID() != player->GetNetID()) {
        parent = dynamic_cast<cOccupant*>(mWorld->FindOccupant(player->GetParentID()));
        if (parent == seat) parent = nullptr;
    }

    // A seat another pilot holds in the same crew is not free to take.
    int32_t count = 0;
    sPilotRecord** players = frontEnd->GetPlayers(&count);
    bool refused = false;
    for (int32_t i = 0; players && i < count && !refused; ++i) {
        if (!players[i]) continue;
        cIOccupant* other = mWorld->FindOccupant(players[i]->occupantNetId);
        // An id that finds no occupant is skipped; otherwise a null other would equal a null
        // parent and refuse the change.
        if (!other || other == player) continue;
        // Another pilot anywhere among parent, siblings or own children blocks the change, even
        // when the seat to be taken is a different one.
        refused = other == parent || IsChildOf(seat, other) || IsChildOf(parent, other);
    }
    if (players) frontEnd->ReleasePlayers(players);
    if (refused) return;

    if (seat->mChildCount > 0 && seat->mChildren[0]) {
        user->SetPlayerOccupant(seat->mChildren[0]);
        return;
    }
    if (!parent) return;
    cIOccupant* target = parent;
    // The count is capped at the array size so the loop stays inside mChildren.
    const int32_t children = std::min(parent->mChildCount, kMaxOccupantChildren);
    for (int32_t i = 0; i < children; ++i) {
        if (parent->mChildren[i] != player) continue;
        // A last child or an empty next slot leaves the parent as target.
        if (i < children - 1 && parent->mChildren[i + 1]) target = parent->mChildren[i + 1];
        break;
    }
    user->SetPlayerOccupant(target);
}
