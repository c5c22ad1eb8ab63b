#pragma once
// The session's link to the match server: player and object messages, object ids, the
// server clock, alarms, groups and the signals the game flow waits on. Operations answer 0
// or a negative networker error code unless their name says otherwise; the codes and their
// text ids are the networker's (GetLastErrorTextId).
//
// Threads. The host calls every operation on the main thread, with two exceptions: its load
// thread creates the networker and calls Init; once Init succeeded the networker's Work runs
// every main-thread frame, while the load thread still calls AddPlayer, GetLastErrorTextId,
// GetHostPlayerID and SendReadyForPlayerData (in that order, once each). A networker makes
// those four safe against a Work running at the same time. The sink's callbacks reach the
// host on the main thread only, from Work: what a receive thread (or AddPlayer on the load
// thread) learns is queued and delivered by the next Work.
#include <cstdint>

#include "Include/cIPlugin.h"

class cINetEventSink;
class cNetObject;
struct sPilotRecord;
struct sScoreDelta;

class cINetworker : public cIPlugin {
  public:
    // words: the host's command words; the networker keeps neither array nor texts.
    virtual int32_t Init(cINetEventSink* sink, int32_t wordCount, const char* const* words) = 0;
    virtual int32_t AddPlayer(const sPilotRecord* record, uint32_t* playerId) = 0;
    virtual int32_t ChangePlayer(uint32_t playerId, const sPilotRecord* record) = 0;
    virtual int32_t SetPlayersObject(uint32_t playerId, uint32_t netId) = 0;
    virtual bool RemovePlayer() = 0;  // false: leaving failed (see the last error)
    virtual void ResignAsHost() = 0;
    virtual uint32_t GetHostPlayerID() = 0;
    virtual int32_t Work() = 0;  // the error code it reported, else 0
    virtual void NominateNewHost(uint32_t playerId) = 0;
    // count 0 hands over every own object except those of the second list.
    virtual void TransferOwnershipTo(uint32_t toPlayer, uint32_t count, const uint32_t* netIds,
                                     uint32_t keepCount, const uint32_t* keepNetIds) = 0;
    virtual void TransferOwnershipTo(uint32_t toPlayer) = 0;
    virtual int32_t Shutdown() = 0;
    virtual int32_t Sync() = 0;
    virtual int32_t Create(uint32_t time, cNetObject* object) = 0;
    virtual int32_t Update(uint32_t time, cNetObject* object, bool guaranteed) = 0;
    virtual int32_t Collide(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                            uint32_t owner2, uint32_t count, const uint8_t* bytes,
                            int32_t value) = 0;
    virtual int32_t Remove(uint32_t firstNetId, uint32_t lastNetId) = 0;
    virtual int32_t Remove(uint32_t netId) = 0;
    virtual int32_t TallyPlayerScore(uint32_t playerId, uint32_t count,
                                     const sScoreDelta* deltas) = 0;
    virtual int32_t TallyPlayerScore(uint32_t playerId, uint8_t table, uint8_t index,
                                     int16_t increment) = 0;
    virtual int32_t ObjectStackXFer(uint32_t netId, uint32_t length, const uint8_t* image) = 0;
    virtual int32_t ObjectStackPush(uint32_t netId, uint32_t length, const uint8_t* command) = 0;
    virtual int32_t ObjectStackPop(uint32_t netId, uint32_t bytes) = 0;
    virtual int32_t SetGameStatus(int32_t status) = 0;  // non-zero closes the game to joiners
    virtual int32_t SendRawConfigData(const uint8_t* data, uint32_t length) = 0;
    virtual bool IsSendQueueClear() = 0;
    virtual uint32_t GetNextObjectID() = 0;  // 0xFFFFFFFF on failure
    virtual int32_t GetUpdateCount() = 0;
    virtual void SetUpdateCount(int32_t count) = 0;
    virtual int32_t GetCollisionCount() = 0;
    virtual void SetCollisionCount(int32_t count) = 0;
    virtual int32_t GetServerTime() = 0;  // ms; 0 before the first synchronisation
    virtual int32_t SendReadyForPlayerData(bool ready) = 0;
    virtual int32_t SendReadyForOccupantData(bool ready) = 0;
    virtual int32_t SendRequestMapData() = 0;
    virtual int32_t SendMapData(const char* mapName, bool flag) = 0;
    virtual int32_t SendPlayerRequestState(int32_t state) = 0;
    virtual int32_t SetAlarm(int32_t alarmId, uint32_t delayMs) = 0;  // delay 0 removes it
    virtual int32_t SendRawData(uint32_t toPlayer, uint32_t length, const uint8_t* data,
                                uint32_t value, bool reply) = 0;  // toPlayer 0: every other
    virtual int32_t SendRawDataToGroup(int32_t group, uint32_t length, const uint8_t* data) = 0;
    virtual int32_t SendAssignPoints(uint32_t toPlayer, uint32_t count,
                                     const sScoreDelta* deltas) = 0;
    virtual int32_t SendAssignPoints(uint32_t toPlayer, uint8_t table, uint8_t index,
                                     int16_t increment) = 0;
    virtual bool GetMapFlag() = 0;
    // The name's length; with a buffer (256 characters) the name is copied with its zero.
    virtual int32_t GetMapName(char* buffer) = 0;
    virtual bool IsPlayerListComplete() = 0;
    virtual bool IsObjectListComplete() = 0;
    virtual bool IsMapDataReceived() = 0;
    virtual bool AreAllPlayersInState(int32_t state) = 0;
    virtual bool IsAlarmDue(int32_t alarmId) = 0;
    virtual int32_t GetAlarmTime(int32_t alarmId) = 0;  // 0 when unknown
    // The Consume forms answer like the Is forms and clear what they answered true for.
    virtual bool ConsumePlayerListComplete() = 0;
    virtual bool ConsumeObjectListComplete() = 0;
    virtual bool ConsumeMapDataReceived() = 0;
    virtual bool ConsumeAllPlayersInState(int32_t state) = 0;
    virtual bool ConsumeAlarm(int32_t alarmId) = 0;
    // Each wait answers false when the time ran out.
    virtual bool WaitForPlayerList(uint32_t timeoutMs) = 0;
    virtual bool WaitForObjectList(uint32_t timeoutMs) = 0;
    virtual bool WaitForMapData(uint32_t timeoutMs) = 0;
    virtual bool WaitForAllPlayersInState(uint32_t timeoutMs, int32_t state) = 0;
    virtual bool WaitForAlarm(uint32_t timeoutMs, int32_t alarmId) = 0;
    virtual bool GroupCreate(int32_t group) = 0;  // true: sent
    virtual bool GroupDestroy(int32_t group) = 0;
    virtual bool GroupJoin(int32_t group) = 0;
    virtual bool GroupResign(int32_t group) = 0;
    virtual int32_t GetGroupID(int32_t group) = 0;  // 0 when unknown
    virtual int32_t Send(uint32_t toPlayer, uint32_t length, const uint8_t* message,
                         bool guaranteed) = 0;
    virtual int32_t GetLastErrorCode() = 0;
    virtual void SetLastErrorCode(int32_t code) = 0;
    virtual int32_t GetLastErrorTextId() = 0;  // 0 when there is no error
    virtual bool RequestNewOccupantFromPool(const char* textA, const char* textB) = 0;
    virtual bool SendOccFromPoolAck(uint32_t playerId, int32_t value) = 0;
    virtual bool RemoveOccupantFromPool(const char* textA, const char* textB) = 0;
    // Sends the request and waits for the reply with the same value; false when none came.
    // The reply is copied into reply (capacity *replyLength) and *replyLength set to its size.
    virtual bool RequestRawData(uint32_t toPlayer, const uint8_t* data, uint32_t length,
                                uint32_t value, uint8_t* reply, uint32_t* replyLength) = 0;
};
