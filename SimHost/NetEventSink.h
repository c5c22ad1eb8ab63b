#pragma once
// cNetEventSink: the host's side of the network. A networker reports through it what arrived;
// the sink passes it on to the world registry, the front end, the map in play, the local user
// and the host. Every record comes from another machine, so each one is checked against its
// own length and bounds before it is read, and nothing the networker passes is kept by pointer.
// Its callbacks come on the main thread (from the networker's Work), like the frame's own
// calls, so it reads the host's game, map and front end without locks.
#include <cstdint>
#include <map>

#include "Include/cINetEventSink.h"
#include "Include/sPilotRecord.h"

class cISimHost;
class cIWorld;

class cNetEventSink : public cINetEventSink {
  public:
    static constexpr int32_t kGameStateFlying = 18;

    explicit cNetEventSink(cISimHost* host) : mHost(host) {}

    void OnObjectUpdate(uint32_t time, cNetObject* object) override;
    void OnObjectRemoved(uint32_t netId) override;
    void OnCollision(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                     uint32_t owner2, uint32_t count, const uint8_t* bytes, int32_t value) override;
    void OnCollisionNotice(int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                           const uint8_t*, int32_t) override {}
    void OnRawData(uint32_t fromPlayer, uint32_t length, const uint8_t* data) override;
    void OnAssignScore(uint32_t fromPlayer, uint32_t toPlayer, uint32_t count,
                       const sScoreDelta* deltas) override;
    void OnNominateHost(uint32_t, uint32_t) override {}
    void OnTransferOwnership(uint32_t fromPlayer, uint32_t toPlayer, uint32_t count,
                             const uint32_t* netIds, uint32_t keepCount,
                             const uint32_t* keepNetIds) override;
    void OnObjectStack(uint32_t netId, uint32_t length, const uint8_t* image) override;
    void OnLeaveGame() override { mLeft = true; }
    void OnDie(int32_t kind, int32_t reason) override;
    void OnPlayerJoined(const sPilotRecord* record) override;
    void OnPlayerChanged(uint32_t playerId, const uint8_t* packed, uint32_t length) override;
    void OnMapName(const char* name, int32_t value) override;
    void OnPlayerLeft(uint32_t playerId, bool hostLeft) override;
    int32_t GetUpdatesReceived() override { return mUpdates; }
    void SetUpdatesReceived(int32_t count) override { mUpdates = count; }
    int32_t GetCollisionsReceived() override { return mCollisions; }
    void SetCollisionsReceived(int32_t count) override { mCollisions = count; }
    void OnWantNewOccupant(uint32_t, const char*, const char*) override {}
    void OnRemoveOccupantFromPool(const char*, const char*) override {}
    void OnNewOccupantAck(uint32_t, int32_t) override {}
    void OnNetworkError(int32_t titleTextId, int32_t bodyTextId) override;
    void OnLogText(const char* text) override;

    // The joined player of that id (the sink's own copy), or null.
    const sPilotRecord* FindPlayer(uint32_t playerId) const;

  private:
    cIWorld* World();
    // The local player's id, or false when there is no local user to have one.
    bool LocalId(uint32_t* id);

    bool IsFlying();
    bool AwaitsFirstGame();

    cISimHost* mHost;
    // Copies: a networker's records live in buffers it reuses.
    std::map<uint32_t, sPilotRecordBuffer> mPlayers;
    int32_t mUpdates = 0;
    int32_t mCollisions = 0;
    bool mLeft = false;  // the player has left the game: its end is no news
};

// The longest AI command stack and map name taken from the network.
inline constexpr uint32_t kMaxObjectStackBytes = 65536;
inline constexpr size_t kMaxNetMapNameChars = 260;
