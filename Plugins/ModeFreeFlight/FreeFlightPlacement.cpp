// Placing the local player: beside a randomly chosen pilot in free-for-all games, at the
// side's start points or in a granted spawn slot in engagements.
#include <cctype>
#include <cstdint>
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
#include "Platform/Random.h"
#include "Plugins/ModeFreeFlight/FreeFlightGame.h"
#include "Plugins/ModeFreeFlight/MapTypes.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Platform/NoCase.h"

namespace {

// World units are 1/1024 m, so 200 m is 200 * 1024 = 204800; radii passed to the world stay in
// metres.
constexpr sVector kFreeForAllBase = {32768000, 204800, 32768000};  // (32000, 200, 32000) m
constexpr sVector kFreeForAllStep = {2048000, 512000, 102400};     // (2000, 500, 100) m
constexpr float kClearRadiusM = 200.0f;
constexpr int32_t kBuoyRaiseWu = 204800;  // 200 m
constexpr int kStartPointTries = 64;
constexpr int32_t kFallbackStepWu = 204800;  // 200 m in x and y
// Both searches stop here: the world is finite and positions must stay inside 32 bits.
constexpr int kMaxPlacementSteps = 256;
constexpr size_t kSpawnTextBytes = 64;
constexpr char kTakeOverPrefix[] = "OOGA+";
// sizeof counts the terminating zero, so one is taken off: 5 characters to skip.
constexpr size_t kTakeOverPrefixChars = sizeof kTakeOverPrefix - 1;

// Cuts text to capacity - 1 characters and ends it with a zero, which strncpy omits when the text
// fills the buffer. Null becomes an empty text; capacity must be at least 1.
void CopyText(char* out, size_t capacity, const char* text) {
    std::strncpy(out, text ? text : "", capacity - 1);
    out[capacity - 1] = '\0';
}

}  // namespace

// On true, user, factory, typeName and data are all set and mHost and its front end exist; the
// placing methods use them without checking again. On false, choice may be partly filled.
bool cFreeFlightGame::GetChoice(sChoice* choice) {
    if (!mHost || !mHost->GetFrontEnd()) return false;
    choice->user = mHost->GetLocalUser();
    if (!choice->user) return false;
    choice->factory = choice->user->GetChosenFactory();
    choice->typeName = choice->user->GetChosenTypeName();
    if (!choice->factory || !choice->typeName) return false;
    choice->data = choice->factory->GetOccupantData(choice->typeName);
    return choice->data != nullptr;
}

void cFreeFlightGame::PlacePlayer(int32_t reserved, cIOccupant* occupant) {
    (void)reserved;
    if (!occupant) return;
    // Done before the choice is read, so the occupant passed in leaves FPP even when no new one
    // can be made.
    occupant->SetFPP(false);
    occupant->SetShapeDisplay(true);
    sChoice choice{};
    if (!GetChoice(&choice)) return;
    const sMapInfo* info = mMap ? mMap->GetMapInfo() : nullptr;
    // FREEFORALL or MISSION outweighs ENGAGEMENT when a map lists several types. Without map info
    // every test is false, which leads to free-for-all.
    const bool engagement = !MapHasType(info, "FREEFORALL") && !MapHasType(info, "MISSION") &&
                            MapHasType(info, "ENGAGEMENT");
    if (engagement) {
        PlaceEngagement(choice);
    } else {
        PlaceFreeForAll(choice);
    }
}

void cFreeFlightGame::PlaceFreeForAll(const sChoice& choice) {
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    int32_t count = 0;
    sPilotRecord** players = frontEnd->GetPlayers(&count);
    if (count < 1 || !players) {
        if (players) frontEnd->ReleasePlayers(players);
        return;
    }
    // The factor is about 1/32767: a draw of 16384 with 4 players gives 2.00006, so index 2. The
    // clamps below keep the index inside the list whatever is drawn.
    int32_t index = int32_t(double(random_rand()) * count * 3.0518509e-05);
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
    if (!players[index]) {
        frontEnd->ReleasePlayers(players);
        return;
    }
    // The id is copied out first because the records must not be read once the list is released.
    const uint32_t pilotOccupantId = players[index]->occupantNetId;
    frontEnd->ReleasePlayers(players);

    sVector position = kFreeForAllBase;
    // The later source wins: the chosen pilot's position, else the player's present occupant, else
    // the fixed base.
    if (cIOccupant* current = mHost->GetPlayerOccupant()) position = *current->GetPosition();
    cIOccupant* pilot = mWorld ? mWorld->FindOccupant(pilotOccupantId) : nullptr;
    if (pilot) position = *pilot->GetPosition();
    // The step comes before the test, so the player never starts exactly on the pilot. A null list
    // counts as a clear spot; after the last step the position is used even if still crowded.
    for (int step = 0; step < kMaxPlacementSteps; ++step) {
        position.x += kFreeForAllStep.x;
        position.y += kFreeForAllStep.y;
        position.z += kFreeForAllStep.z;
        if (!mWorld) break;
        uint32_t near = 0;
        uint32_t* list = mWorld->FindInRadiusEx(&position, kClearRadiusM, &near, 0, 1);
        if (!list) break;
        mWorld->FreeOccupantListEx(list);
    }
    const uint32_t netId = mNetworker ? mNetworker->GetNextObjectID() : 0;
    CreatePlayer(choice, choice.typeName, choice.factory->GetIIDGUID(), netId, position,
                 sAspect{0, 0, 0});
}

// Hands out the side's route points in turn; with 3 points, a counter at 7 gives index 1. The
// counter is shared by all sides and moves only when the route has points. On false, position and
// rotation keep their old values.
bool cFreeFlightGame::NextStartPoint(const char* side, sVector* position, sAspect* rotation) {
    const int32_t starts = mMap ? mMap->GetRouteLength(side) : 0;
    int32_t index = 0;
    if (starts >= 1) index = int32_t(uint32_t(mNextStart++) % uint32_t(starts));
    sRoutePoint* point = mMap ? mMap->GetRoutePoint(side, index) : nullptr;
    if (!point) return false;
    *position = point->position;
    *rotation = point->angles;
    return true;
}

// Someone filed around the position lies within 200 m of it.
bool cFreeFlightGame::Occupied(const sVector& position) {
    if (!mWorld) return false;
    uint32_t count = 0;
    uint32_t* list = mWorld->FindInRadius(&count, &position, kClearRadiusM);
    bool occupied = false;
    for (uint32_t i = 0; list && i < count && !occupied; ++i) {
        cIOccupant* other = mWorld->FindOccupant(list[i]);
        // The radius search alone does not decide: each hit is measured again from its last seen
        // position, and one without such a position is ignored.
        const sVector* at = other ? other->GetLastSeenPosition() : nullptr;
        if (!at) continue;
        // Subtracting in 64 bits keeps far-apart coordinates from overflowing; dividing by 1024
        // gives metres. Exactly 200 m away counts as free.
        const float dx = float(at->x - int64_t(position.x)) / 1024.0f;
        const float dy = float(at->y - int64_t(position.y)) / 1024.0f;
        const float dz = float(at->z - int64_t(position.z)) / 1024.0f;
        occupied = dx * dx + dy * dy + dz * dz < kClearRadiusM * kClearRadiusM;
    }
    if (list) mWorld->FreeOccupantList(list);
    return occupied;
}

void cFreeFlightGame::PlaceEngagement(const sChoice& choice) {
    // ALLIED is tested first, so it wins if both match. The same word then selects the route, the
    // buoy and the spawn request.
    const char* side = choice.data->IsType("ALLIED") ? "ALLIED"
                       : choice.data->IsType("AXIS") ? "AXIS"
                                                     : "HOSTILE";
    sVector position = {0, 0, 0};
    sAspect rotation = {0, 0, 0};
    // The result may be ignored: without a start point, the zero position and rotation remain.
    NextStartPoint(side, &position, &rotation);

    if (mWorld) {
        uint32_t count = 0;
        uint32_t* ids = mWorld->GetAllOccupants(&count);
        for (uint32_t i = 0; ids && i < count; ++i) {
            cIOccupant* buoy = mWorld->FindOccupant(ids[i]);
            cOccupantData* data = buoy ? buoy->GetOccupantData() : nullptr;
            // The first buoy of the player's side replaces the start position, while the start
            // point's rotation is kept.
            if (data && data->IsType("BUOY") && data->IsType(side)) {
                position = *buoy->GetPosition();
                position.y += kBuoyRaiseWu;
                break;
            }
        }
        if (ids) mWorld->FreeOccupantList(ids);
    }

    int tries = 0;
    // Each retry overwrites a buoy position with a start point. The point drawn by the 64th try is
    // not tested here; the fallback tests it before moving away.
    while (tries < kStartPointTries && Occupied(position)) {
        NextStartPoint(side, &position, &rotation);
        ++tries;
    }
    if (tries == kStartPointTries) {
        for (int step = 0; step < kMaxPlacementSteps && Occupied(position); ++step) {
            position.x += kFallbackStepWu;
            position.y += kFallbackStepWu;
        }
    }

    uint32_t netId = mNetworker ? mNetworker->GetNextObjectID() : 0;
    GUID factoryId = choice.factory->GetIIDGUID();
    cIMap* map = mHost->GetMap();
    if (!map) return;
    // These buffers carry the wish into ChooseSpawn and are read back afterwards as its answer.
    char factoryName[kSpawnTextBytes];
    char typeName[kSpawnTextBytes];
    CopyText(factoryName, sizeof factoryName, choice.factory->GetName());
    CopyText(typeName, sizeof typeName, choice.typeName);
    uint16_t factoryCapacity = kSpawnTextBytes, typeCapacity = kSpawnTextBytes;
    map->ChooseSpawn(side, factoryName, &factoryCapacity, typeName, &typeCapacity);
    if (mNetworker) mNetworker->Work();
    factoryName[kSpawnTextBytes - 1] = '\0';
    typeName[kSpawnTextBytes - 1] = '\0';

    // An answer without the prefix is a plain factory name. If the map doesn't know it, the chosen
    // factory's id stays, but the answered type name is used.
    if (!nocase_starts(factoryName, kTakeOverPrefix)) {
        if (cIOccupantFactory* granted = map->FindOccupantFactory(factoryName)) {
            factoryId = granted->GetIIDGUID();
        }
        CreatePlayer(choice, typeName, factoryId, netId, position, rotation);
        return;
    }
    const char* rest = factoryName + kTakeOverPrefixChars;
    if (nocase_starts(rest, "NADA")) {
        mResult = kGameResultGameOver;  // no spawn slot left
        CreatePlayer(choice, choice.typeName, factoryId, netId, position, rotation);
        return;
    }
    // The id has at least six digits (more for large ids), then comes the factory's name.
    uint64_t takenId = 0;
    const char* name = rest;
    // Stopping once the value passes UINT32_MAX keeps the 64-bit sum from overflowing.
    // "OOGA+123456Abc" gives id 123456 and name "Abc".
    while (std::isdigit(static_cast<unsigned char>(*name)) && takenId <= UINT32_MAX) {
        takenId = takenId * 10 + uint64_t(*name - '0');
        ++name;
    }
    const bool readable = name != rest && takenId <= UINT32_MAX;
    cIOccupantFactory* granted = readable ? map->FindOccupantFactory(name) : nullptr;
    if (granted) {
        factoryId = granted->GetIIDGUID();
        // The granted id replaces the one drawn from the networker. If an occupant already has it,
        // that one is taken over where it is; otherwise a new one is made under that id.
        netId = uint32_t(takenId);
        if (cIOccupant* waiting = mWorld ? mWorld->FindOccupant(netId) : nullptr) {
            TakeOver(choice.user, waiting);
            return;
        }
    }
    CreatePlayer(choice, choice.typeName, factoryId, netId, position, rotation);
}

// Creates nothing: the view starts from the occupant's own rotation, and the position worked out
// by PlaceEngagement goes unused.
void cFreeFlightGame::TakeOver(cILocalUser* user, cIOccupant* occupant) {
    occupant->SetFPP(true);
    if (mHelper) {
        mHelper->SetFollowedOccupant(occupant->GetNetID());
        mHelper->SetViewAngles(occupant->GetRotation());
        mHelper->SetViewFlag(true);
    }
    if (user) user->SetPlayerOccupant(occupant);
}

// Needs a choice that GetChoice accepted, since mHost and choice.user are used unchecked.
void cFreeFlightGame::CreatePlayer(const sChoice& choice, const char* typeName,
                                   const GUID& factoryId, uint32_t netId, const sVector& position,
                                   const sAspect& rotation) {
    if (!mWorld) return;
    const sVector still = {0, 0, 0};
    const uint32_t userId = uint32_t(mHost->GetLocalUserId());
    cIOccupant* made = mWorld->CreateOccupant(0, typeName, &position, &rotation, &still, &factoryId,
                                              &factoryId, netId, userId);
    // On failure the user's player occupant and the view are left as they were.
    if (!made) return;
    made->SetFPP(true);
    if (mHelper) {
        mHelper->SetFollowedOccupant(made->GetNetID());
        mHelper->SetViewAngles(&rotation);
        mHelper->SetViewFlag(true);
    }
    choice.user->SetPlayerOccupant(made);
}
