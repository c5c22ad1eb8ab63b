#pragma once
// The roster of the running game: a copy of every network player's record by player id, with
// counters and the clock of the last join, leave or change so readers notice a change cheaply.
#include <cstdint>
#include <map>
#include <memory>

#include "Include/cINetPlayerRegistry.h"
#include "Include/sPilotRecord.h"

class cNetPlayerRegistryFactory : public cINetPlayerRegistryFactory {
  public:
    explicit cNetPlayerRegistryFactory(cISimHost* host);
    ~cNetPlayerRegistryFactory() override;
    int32_t QueryInterface(const GUID& id, void** out) override;
    bool CreateRegistry(cINetPlayerRegistry** out) override;
};

class cNetPlayerRegistry : public cINetPlayerRegistry {
  public:
    explicit cNetPlayerRegistry(cISimHost* host);
    ~cNetPlayerRegistry() override;
    int32_t QueryInterface(const GUID& id, void** out) override;

    int32_t GetLastChangeTime() override { return mLastChange; }
    int32_t GetJoinCount() override { return mJoins; }
    int32_t GetLeaveCount() override { return mLeaves; }
    int32_t GetChangeCount() override { return mChanges; }
    bool GetPlayerIDs(uint32_t** ids, int32_t* count) override;
    bool ReleasePlayerIDs(uint32_t** ids) override;
    void PlayerJoined(const sPilotRecord* record) override;
    int32_t PlayerLeft(uint32_t playerId, uint8_t hostLeft) override;
    void PlayerChanged(const sPilotRecord* record) override;
    sPilotRecord* GetPlayer(uint32_t playerId) override;
    sPilotRecord** GetPlayers(int32_t* count) override;
    void ReleasePlayers(sPilotRecord** players) override;
    int32_t GetPlayerCount() override { return int32_t(mPlayers.size()); }

  private:
    int32_t Stamp();

    // Only the fixed part of each record is kept: its blob does not belong to the roster.
    std::map<uint32_t, std::unique_ptr<sPilotRecord>> mPlayers;
    int32_t mLastChange = 0;
    int32_t mJoins = 0;
    int32_t mLeaves = 0;
    int32_t mChanges = 0;
};
