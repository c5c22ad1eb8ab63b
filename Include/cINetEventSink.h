#pragma once
// The host's side of the network: a networker reports through these callbacks what arrived.
// Every callback comes on the main thread, from the networker's Work: a networker that learns
// something on another thread (its receive thread) queues it for the next Work, so the host
// reads its game, world and front end without locks. The networker neither adds a reference
// to the sink nor frees it. Every pointer argument is valid only during the call: the caller
// keeps ownership of objects, records, texts and byte blocks.
#include <cstdint>

class cNetObject;
struct sPilotRecord;
struct sScoreDelta;

class cINetEventSink {
  public:
    virtual void OnObjectUpdate(uint32_t time, cNetObject* object) = 0;
    virtual void OnObjectRemoved(uint32_t netId) = 0;
    // count extra bytes (at most 4) at bytes.
    virtual void OnCollision(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                             uint32_t owner2, uint32_t count, const uint8_t* bytes,
                             int32_t value) = 0;
    virtual void OnCollisionNotice(int32_t impact, uint32_t netId1, uint32_t owner1,
                                   uint32_t netId2, uint32_t owner2, uint32_t count,
                                   const uint8_t* bytes, int32_t value) = 0;
    virtual void OnRawData(uint32_t fromPlayer, uint32_t length, const uint8_t* data) = 0;
    virtual void OnAssignScore(uint32_t fromPlayer, uint32_t toPlayer, uint32_t count,
                               const sScoreDelta* deltas) = 0;
    virtual void OnNominateHost(uint32_t oldHost, uint32_t newHost) = 0;
    virtual void OnTransferOwnership(uint32_t fromPlayer, uint32_t toPlayer, uint32_t count,
                                     const uint32_t* netIds, uint32_t keepCount,
                                     const uint32_t* keepNetIds) = 0;
    virtual void OnObjectStack(uint32_t netId, uint32_t length, const uint8_t* image) = 0;
    virtual void OnLeaveGame() = 0;
    virtual void OnDie(int32_t kind, int32_t reason) = 0;
    virtual void OnPlayerJoined(const sPilotRecord* record) = 0;
    virtual void OnPlayerChanged(uint32_t playerId, const uint8_t* packed, uint32_t length) = 0;
    virtual void OnMapName(const char* name, int32_t value) = 0;
    virtual void OnPlayerLeft(uint32_t playerId, bool hostLeft) = 0;
    virtual int32_t GetUpdatesReceived() = 0;
    virtual void SetUpdatesReceived(int32_t count) = 0;
    virtual int32_t GetCollisionsReceived() = 0;
    virtual void SetCollisionsReceived(int32_t count) = 0;
    // Texts are null when empty.
    virtual void OnWantNewOccupant(uint32_t playerId, const char* textA, const char* textB) = 0;
    virtual void OnRemoveOccupantFromPool(const char* textA, const char* textB) = 0;
    virtual void OnNewOccupantAck(uint32_t playerId, int32_t value) = 0;
    virtual void OnNetworkError(int32_t titleTextId, int32_t bodyTextId) = 0;
    virtual void OnLogText(const char* text) = 0;
    virtual ~cINetEventSink() = default;
};
