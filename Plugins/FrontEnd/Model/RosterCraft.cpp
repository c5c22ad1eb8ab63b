// The roster's part in the player's aircraft: making it at a start point of the player's
// side, replacing its type, and taking it out of the world.
#include <cstring>

#include "Include/OccupantStates.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {
// RetireOccupant aside, the functions here treat this value and 0 alike as "no id to be had" and
// give up before touching the world.
constexpr uint32_t kNoObjectId = 0xFFFFFFFF;
constexpr uint32_t kIdsPerStartPoint = 10000;

// The scan stops at the array's end, so a name that fills the field with no terminating zero is
// still compared correctly. The match is exact, case included.
template <size_t tBytes>
bool FieldIs(const char (&field)[tBytes], const std::string& text) {
    return std::string(field, strnlen(field, tBytes)) == text;
}
}  // namespace

// Returns the first flyable factory that lists an entry with both this folder and this type name,
// or null when there is none. A null host falls back to GetHost().
cIOccupantFactory* FindFlyableFactory(const std::string& folder, const std::string& typeName,
                                      cISimHost* host) {
    if (!host) host = GetHost();
    if (!host) return nullptr;
    int32_t count = 0;
    cIOccupantFactory** factories = host->GetFlyableFactories(&count);
    for (int32_t i = 0; factories && i < count; ++i) {
        cIOccupantFactory* factory = factories[i];
        if (!factory) continue;
        int32_t typeCount = 0;
        cOccupantData** types = factory->GetOccupantDataList(&typeCount);
        bool match = false;
        for (int32_t t = 0; types && t < typeCount && !match; ++t)
            match = types[t] && FieldIs(types[t]->mFolder, folder) &&
                    FieldIs(types[t]->mTypeName, typeName);
        // The list has to go back to its factory whether or not it matched, so the loop above only
        // sets a flag instead of returning from inside.
        if (types) factory->ReleaseList(types);
        if (match) return factory;
    }
    return nullptr;
}

// Gathers everything it needs before asking for a network id, so most failures use none up. The id
// is zeroed first and set only once the new occupant is found in the world.
bool cRoster::SpawnPlayerOccupant(int32_t side, const std::string& folder,
                                  const std::string& typeName, int32_t* id) {
    if (id) *id = 0;
    cISimHost* host = Host();
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    cINetworker* networker = Networker();
    cIMap* map = host ? host->GetMap() : nullptr;
    cIWorld* world = World();
    if (!catalog || !networker || !map || !world) return false;
    cIOccupantFactory* factory = FindFlyableFactory(folder, typeName, host);
    if (!factory) return false;
    const char* list = side == 0 ? "ALLIED" : "AXIS";
    // A side other than 0 or 1 has no start list of its own, so the type's side in the catalog
    // picks one: ALLIED if the type belongs to side 0, otherwise AXIS.
    if (side != 0 && side != 1) {
        bool found = false, allied = false;
        int32_t type = -1;
        catalog->FindType(folder, typeName, &found, &type);
        if (!found) return false;
        catalog->IsOnSide(type, 0, &allied);
        list = allied ? "ALLIED" : "AXIS";
    }
    const uint32_t netId = networker->GetNextObjectID();
    if (netId == kNoObjectId || netId == 0) return false;
    const int32_t points = map->GetRouteLength(list);
    // Ids from the same block of ten thousand share a start point: with 4 points, id 30005 gives
    // 30005 / 10000 = 3 and 3 % 4 = 3. With no points, index 0 is asked for and the null check
    // below decides.
    const int32_t point = points > 0 ? int32_t((netId / kIdsPerStartPoint) % uint32_t(points)) : 0;
    const sRoutePoint* start = map->GetRoutePoint(list, point);
    if (!start) return false;
    const sVector still{0, 0, 0};
    const GUID factoryId = factory->GetIIDGUID();
    world->CreateOccupant(0, typeName.c_str(), &start->position, &start->angles, &still, &factoryId,
                          &factoryId, netId, uint32_t(host->GetLocalUserId()));
    // Success is judged by looking the id up in the world, not by the creating call itself.
    if (!world->FindOccupant(netId)) return false;
    if (id) *id = int32_t(netId);
    return true;
}

// The existing occupant does the replacing, under a fresh network id that the caller must use from
// then on. As in spawning, the result is confirmed by looking for that id.
bool cRoster::ReplacePlayerOccupant(int32_t, int32_t occupantId, const std::string& folder,
                                    const std::string& typeName, int32_t* newId) {
    if (newId) *newId = 0;
    cINetworker* networker = Networker();
    cIOccupantFactory* factory = FindFlyableFactory(folder, typeName, Host());
    cIOccupant* occupant = nullptr;
    if (!networker || !factory || !FindWorldOccupant(occupantId, &occupant)) return false;
    const uint32_t netId = networker->GetNextObjectID();
    if (netId == kNoObjectId || netId == 0) return false;
    const char* factoryName = factory->GetName();
    if (!occupant->Replace(netId, factoryName ? factoryName : "", typeName.c_str())) return false;
    bool exists = false;
    OccupantExists(int32_t(netId), &exists);
    if (!exists) return false;
    if (newId) *newId = int32_t(netId);
    return true;
}

// Leaving the world comes last, because the three steps before it still work through the occupant
// pointer.
bool cRoster::RetireOccupant(int32_t occupantId) {
    cIOccupant* occupant = nullptr;
    cIWorld* world = World();
    if (!world || !FindWorldOccupant(occupantId, &occupant)) return false;
    occupant->RemoveElements();
    occupant->SetState(kOccUndamageable | kOccOutOfPlay, true);
    occupant->NotifyNetworkOfRemove();
    world->RemoveOccupant(uint32_t(occupantId));
    return true;
}
