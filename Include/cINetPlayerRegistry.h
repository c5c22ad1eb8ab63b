#pragma once
// The copy of every network player's record, with counters that tell that the roster changed.
#include <cstdint>

#include "Include/cIPlugin.h"

struct sPilotRecord;

class cINetPlayerRegistry : public cIPlugin {
  public:
    virtual int32_t GetLastChangeTime() = 0;  // clock of the last join, leave or change
    virtual int32_t GetJoinCount() = 0;
    virtual int32_t GetLeaveCount() = 0;
    virtual int32_t GetChangeCount() = 0;
    // A new array of the ids in ascending order (null when empty): give back with
    // ReleasePlayerIDs, which clears *ids.
    virtual bool GetPlayerIDs(uint32_t** ids, int32_t* count) = 0;
    virtual bool ReleasePlayerIDs(uint32_t** ids) = 0;
    virtual void PlayerJoined(const sPilotRecord* record) = 0;
    virtual int32_t PlayerLeft(uint32_t playerId, uint8_t hostLeft) = 0;  // 0: nobody removed
    virtual void PlayerChanged(const sPilotRecord* record) = 0;
    // The registry's copy; valid until the player leaves. Null for an unknown player.
    virtual sPilotRecord* GetPlayer(uint32_t playerId) = 0;
    // A new array of the registry's copies in id order: give back with ReleasePlayers.
    virtual sPilotRecord** GetPlayers(int32_t* count) = 0;
    virtual void ReleasePlayers(sPilotRecord** players) = 0;
    virtual int32_t GetPlayerCount() = 0;
};

class cINetPlayerRegistryFactory : public cIPlugin {
  public:
    virtual bool CreateRegistry(cINetPlayerRegistry** out) = 0;  // false: *out null
};
