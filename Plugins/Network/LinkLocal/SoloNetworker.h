/*
 * Declares a networker that needs no connection, together with the factory that makes it.
 * Operations that only matter to other machines answer success at once, and the rest work on four
 * members: two id counters and two activity counts. The counters only move forward, so an id is
 * not handed out twice by the same networker until 32 bits wrap.
 */
#pragma once
// The networker of single-player games: no server. Player and object ids are counted here,
// every message the base sends comes straight back through DispatchMessage, and the object,
// collision and score operations go to the host's sink directly, so the game runs unchanged
// against the networker interface.
#include "Plugins/Network/NetCommon/Networker.h"

inline constexpr uint32_t kSoloFirstObjectId = 10000;
// Equals the starting value of mNextPlayer, so the first player added is the host. Change one and
// the other has to follow.
inline constexpr uint32_t kSoloHostId = 1;

class cSoloNetworker : public cNetworker {
  public:
    int32_t Init(cINetEventSink* sink, int32_t wordCount, const char* const* words) override;
    int32_t AddPlayer(const sPilotRecord* record, uint32_t* playerId) override;
    // With nobody else to tell, a changed pilot record or a player's new object needs no work, and
    // success is the whole answer.
    int32_t ChangePlayer(uint32_t, const sPilotRecord*) override { return 0; }
    int32_t SetPlayersObject(uint32_t, uint32_t) override { return 0; }
    uint32_t GetHostPlayerID() override { return kSoloHostId; }
    int32_t Work() override;
    int32_t Shutdown() override;
    int32_t Sync() override;
    int32_t Create(uint32_t time, cNetObject* object) override;
    int32_t Update(uint32_t time, cNetObject* object, bool guaranteed) override;
    int32_t Collide(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                    uint32_t owner2, uint32_t count, const uint8_t* bytes, int32_t value) override;
    // Overriding one Remove hides the base's other overloads of that name; the using line below
    // brings them back for callers holding this class. TallyPlayerScore needs the same.
    int32_t Remove(uint32_t firstNetId, uint32_t lastNetId) override;
    using cNetworker::Remove;
    int32_t TallyPlayerScore(uint32_t playerId, uint32_t count, const sScoreDelta* deltas) override;
    using cNetworker::TallyPlayerScore;
    // Send hands each message on during the call and keeps none back, so a caller waiting for the
    // queue to drain can go on at once.
    bool IsSendQueueClear() override { return true; }
    // Answers the value before the step: 10000 for the first object, then 10001.
    uint32_t GetNextObjectID() override { return mNextObject.fetch_add(1); }
    int32_t GetUpdateCount() override { return mUpdates; }
    void SetUpdateCount(int32_t count) override { mUpdates = count; }
    int32_t GetCollisionCount() override { return mCollisions; }
    void SetCollisionCount(int32_t count) override { mCollisions = count; }
    int32_t GetServerTime() override { return int32_t(Now()); }
    int32_t SetAlarm(int32_t alarmId, uint32_t delayMs) override;
    int32_t Send(uint32_t toPlayer, uint32_t length, const uint8_t* message,
                 bool guaranteed) override;
    // No other machine could supply a reply, so the request fails at once and leaves the reply
    // buffer and its length untouched.
    bool RequestRawData(uint32_t, const uint8_t*, uint32_t, uint32_t, uint8_t*,
                        uint32_t*) override {
        return false;
    }
    int32_t SendGameStart(const char*) override { return 0; }
    int32_t SendPlayerReady() override { return 0; }
    virtual int32_t RequestWorldState() { return 0; }

  protected:
    void Log(const char* line) override;

  private:
    // Atomic, so two threads asking at the same moment still get different ids.
    std::atomic<uint32_t> mNextObject{kSoloFirstObjectId};
    std::atomic<uint32_t> mNextPlayer{1};
    int32_t mUpdates = 0;
    int32_t mCollisions = 0;
};

class cSoloNetworkerFactory : public cNetworkerFactory {
  public:
    explicit cSoloNetworkerFactory(cISimHost* host);
    ~cSoloNetworkerFactory() override;
    bool CreateNetworker(cINetworker** out) override;
};
