#pragma once
// The map of the game being played: its environment, start tables and named start lists, side
// points, game clock, group counters, wind zones, tile kinds, call signs and the spawn choice
// of network games.
#include <cstdint>
#include <vector>

#include "Include/Geometry.h"
#include "Include/cIPlugin.h"

class cIMapFactory;
class cIOccupantFactory;
struct sByteReader;
struct sMapInfo;
struct sWindZone;

// One point of a named start list.
struct sRoutePoint {
    sVector position;
    sAspect angles;
};
static_assert(sizeof(sRoutePoint) == 24);

class cIMap : public cIPlugin {
  public:
    virtual cIMapFactory* GetMapList() = 0;
    virtual void SetMapList(cIMapFactory* catalogue) = 0;  // no reference kept
    // Start tables: three world coordinates per entry. An index outside the count picks 0.
    virtual int32_t* GetStart0(int32_t index) = 0;
    virtual int32_t* GetCurrentStart0() = 0;
    virtual int32_t* GetStart1(int32_t index) = 0;
    virtual int32_t* GetCurrentStart1() = 0;
    virtual void ApplyGameEnvironment() = 0;
    virtual void SetStart0(const int32_t* position3, int32_t index) = 0;
    virtual void SetFirstStart0(const int32_t* position3) = 0;
    virtual void SetStart1(const int32_t* position3, int32_t index) = 0;
    virtual void SetFirstStart1(const int32_t* position3) = 0;
    virtual int32_t GetStartCount() = 0;
    virtual const char* GetMapsFolder() = 0;
    virtual sMapInfo* GetMapInfo() = 0;  // the catalogue's record
    // false: set up already, or the map file did not open (a later call tries again)
    virtual bool SetUpWorld() = 0;
    virtual cIOccupantFactory* FindOccupantFactory(const char* name) = 0;
    virtual char* GetNameSlot(int32_t index) = 0;
    virtual int32_t GetAlliedPoints() = 0;
    virtual int32_t GetAxisPoints() = 0;
    virtual int32_t GetAxisStarts() = 0;
    virtual int32_t GetAlliedStarts() = 0;
    virtual void UseAxisStart() = 0;
    virtual void UseAlliedStart() = 0;
    virtual void SetRoutePoint(const char* name, int32_t index, const sVector* position,
                               const sAspect* angles) = 0;
    virtual int32_t GetRouteLength(const char* name) = 0;                      // 0: no such list
    virtual const std::vector<sRoutePoint*>* FindRoute(const char* name) = 0;  // null: none
    virtual sRoutePoint* GetRoutePoint(const char* name, int32_t index) = 0;   // null: none
    virtual int32_t GetTimeLeft() = 0;   // seconds; -1 without a time limit
    virtual int32_t GetTimeLimit() = 0;  // seconds
    virtual void StartClock() = 0;
    virtual void SetTimeLimit(int32_t seconds) = 0;
    virtual void AddToGroupCount(const char* name, int32_t delta) = 0;
    virtual int32_t GetGroupCount(const char* name) = 0;        // 0: no such counter
    virtual sWindZone* FindWindZone(const sVector* point) = 0;  // null: none
    virtual sVector* GetWindVector(sWindZone* zone) = 0;  // points into the zone; null zone: null
    virtual int32_t GetTileKind(int32_t x, int32_t z) = 0;
    virtual void WriteMapFile(const char* fileName) = 0;
    virtual int32_t ReceiveMapMessage(sByteReader* reader) = 0;
    // Writes the answer into the two buffers: a granted type, "OOGA+" and an occupant to take
    // over, or "OOGA+NADA" in both.
    virtual void ChooseSpawn(const char* side, char* factoryType, uint16_t* factoryCapacity,
                             char* occupantType, uint16_t* occupantCapacity) = 0;
    // The first call sign of the group ("ANY": every group) that no occupant carries, cut to
    // outCapacity - 1 characters, or "Unknown"; returns its length + 1.
    virtual int32_t GetFreeCallsign(const char* group, char* out, int32_t outCapacity) = 0;
    // ReceiveMapMessage with the player the transport names as the sender, so a message cannot
    // ask on another player's behalf. A map that does not check senders answers as the slot.
    virtual int32_t ReceiveMapMessageFrom(uint32_t fromPlayer, sByteReader* reader) {
        (void)fromPlayer;
        return ReceiveMapMessage(reader);
    }
};
