#pragma once
// The networker of games the online service launches. It does not speak to the match server
// itself: a DirectPlay networker made by the "NETWORKDPLAY" plug-in is its helper and carries
// nearly every operation. What this one adds is the service: it registers the game and the
// player, idles the service every frame, writes the options files from the texts the service
// sends, and hands the match server's address, port, session and password from the service's
// launch packet to the helper as its command words.
//
// Threads: the service's callbacks run inside its idle call, that is in Work on the main thread,
// and during Init in its wait for the launch packet (on the thread calling Init, when no sink
// may be called yet: what must end the game then ends the start instead).
#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "Plugins/Network/NetCommon/GameOptionsFile.h"
#include "Plugins/Network/NetCommon/Networker.h"

// The networker's own error codes; the base's common ones are used as well.
enum eOnlineError : int32_t {
    kOnlineErrEvents = -4986,
    kOnlineErrNoHelper = -4985,
    kOnlineErrPregameRoutine = -4984,
    kOnlineErrGameOptionsRoutine = -4983,
    kOnlineErrPlayerLeftRoutine = -4982,
    kOnlineErrPlayerEnteredRoutine = -4981,
    kOnlineErrIncomingRoutine = -4980,
    kOnlineErrAlertRoutine = -4979,
    kOnlineErrServiceRoutine = -4978,
    kOnlineErrArena = -4977,
    kOnlineErrNoProcessNetworker = -4976,
};
inline constexpr int32_t kOnlineFirstTextId = 1024;

inline constexpr uint32_t kOnlineFirstLocalObjectId = 10000;
inline constexpr size_t kOnlineTextChars = 256;
inline constexpr size_t kOnlinePortChars = 16;
// The match server's session password field holds 31 characters; a longer one cannot join.
inline constexpr size_t kOnlinePasswordChars = 32;
inline constexpr size_t kOnlineGuidChars = 34;
inline constexpr const char* kPlayerOptionsFileName = "playeropts.net";

// The waits of the networker, replaceable so tests run at once.
struct sOnlineTiming {
    std::time_t (*calendarNow)() = nullptr;  // null: time()
    void (*yield)() = nullptr;               // null: a zero-length sleep
    int32_t launchWaitSeconds = 60;
    uint32_t idWaitMs = 30000;
};

class cTENNetworker : public cNetworker {
  public:
    // helper: owned from here on (released with this networker); may be null.
    explicit cTENNetworker(cINetworker* helper);
    ~cTENNetworker() override;

    int32_t Init(cINetEventSink* sink, int32_t wordCount, const char* const* words) override;
    int32_t AddPlayer(const sPilotRecord* record, uint32_t* playerId) override;
    int32_t ChangePlayer(uint32_t playerId, const sPilotRecord* record) override;
    int32_t SetPlayersObject(uint32_t playerId, uint32_t netId) override;
    bool RemovePlayer() override;
    void ResignAsHost() override;
    uint32_t GetHostPlayerID() override;
    int32_t Work() override;
    void NominateNewHost(uint32_t playerId) override;
    void TransferOwnershipTo(uint32_t toPlayer, uint32_t count, const uint32_t* netIds,
                             uint32_t keepCount, const uint32_t* keepNetIds) override;
    void TransferOwnershipTo(uint32_t toPlayer) override;
    int32_t Shutdown() override;
    int32_t Sync() override;
    int32_t Create(uint32_t time, cNetObject* object) override;
    int32_t Update(uint32_t time, cNetObject* object, bool guaranteed) override;
    int32_t Collide(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                    uint32_t owner2, uint32_t count, const uint8_t* bytes, int32_t value) override;
    int32_t Remove(uint32_t firstNetId, uint32_t lastNetId) override;
    int32_t Remove(uint32_t netId) override;
    int32_t TallyPlayerScore(uint32_t playerId, uint32_t count, const sScoreDelta* deltas) override;
    int32_t TallyPlayerScore(uint32_t playerId, uint8_t table, uint8_t index,
                             int16_t increment) override;
    int32_t ObjectStackXFer(uint32_t netId, uint32_t length, const uint8_t* image) override;
    int32_t ObjectStackPush(uint32_t netId, uint32_t length, const uint8_t* command) override;
    int32_t ObjectStackPop(uint32_t netId, uint32_t bytes) override;
    int32_t SetGameStatus(int32_t status) override;
    int32_t SendRawConfigData(const uint8_t* data, uint32_t length) override;
    bool IsSendQueueClear() override;
    uint32_t GetNextObjectID() override;
    int32_t GetUpdateCount() override { return mUpdates.load(); }
    void SetUpdateCount(int32_t count) override { mUpdates.store(count); }
    int32_t GetCollisionCount() override { return mCollisions.load(); }
    void SetCollisionCount(int32_t count) override { mCollisions.store(count); }
    int32_t GetServerTime() override;
    int32_t SendReadyForPlayerData(bool ready) override;
    int32_t SendReadyForOccupantData(bool ready) override;
    int32_t SendRequestMapData() override;
    int32_t SendMapData(const char* mapName, bool flag) override;
    int32_t SendPlayerRequestState(int32_t state) override;
    int32_t SetAlarm(int32_t alarmId, uint32_t delayMs) override;
    int32_t SendRawData(uint32_t toPlayer, uint32_t length, const uint8_t* data, uint32_t value,
                        bool reply) override;
    int32_t SendRawDataToGroup(int32_t group, uint32_t length, const uint8_t* data) override;
    int32_t SendAssignPoints(uint32_t toPlayer, uint32_t count, const sScoreDelta* deltas) override;
    int32_t SendAssignPoints(uint32_t toPlayer, uint8_t table, uint8_t index,
                             int16_t increment) override;
    bool GetMapFlag() override;
    int32_t GetMapName(char* buffer) override;
    bool IsPlayerListComplete() override;
    bool IsObjectListComplete() override;
    bool IsMapDataReceived() override;
    bool AreAllPlayersInState(int32_t state) override;
    bool IsAlarmDue(int32_t alarmId) override;
    int32_t GetAlarmTime(int32_t alarmId) override;
    bool ConsumePlayerListComplete() override;
    bool ConsumeObjectListComplete() override;
    bool ConsumeMapDataReceived() override;
    bool ConsumeAllPlayersInState(int32_t state) override;
    bool ConsumeAlarm(int32_t alarmId) override;
    bool WaitForPlayerList(uint32_t timeoutMs) override;
    bool WaitForObjectList(uint32_t timeoutMs) override;
    bool WaitForMapData(uint32_t timeoutMs) override;
    bool WaitForAllPlayersInState(uint32_t timeoutMs, int32_t state) override;
    bool WaitForAlarm(uint32_t timeoutMs, int32_t alarmId) override;
    bool GroupCreate(int32_t group) override;
    bool GroupDestroy(int32_t group) override;
    bool GroupJoin(int32_t group) override;
    bool GroupResign(int32_t group) override;
    int32_t GetGroupID(int32_t group) override;
    int32_t Send(uint32_t toPlayer, uint32_t length, const uint8_t* message,
                 bool guaranteed) override;
    int32_t GetLastErrorCode() override;
    int32_t GetLastErrorTextId() override;
    bool RequestNewOccupantFromPool(const char* textA, const char* textB) override;
    bool SendOccFromPoolAck(uint32_t playerId, int32_t value) override;
    bool RemoveOccupantFromPool(const char* textA, const char* textB) override;
    bool RequestRawData(uint32_t toPlayer, const uint8_t* data, uint32_t length, uint32_t value,
                        uint8_t* reply, uint32_t* replyLength) override;

    // The service's callbacks, reached through the process's one networker of this kind.
    void OnPregameHook(const char* action, const char* gameOptions, const char* playerOptions,
                       const char* playerName);
    void OnGameOptions(const char* text);
    void OnPlayerEntered(int32_t playerId, bool isLocal);
    void OnPlayerLeft(int32_t playerId);
    void OnAlert(int32_t code, int32_t code2, const char* text);
    void OnServicePacket(const void* packet, int32_t size);

    // The process's networker of this kind, or null.
    static cTENNetworker* ProcessNetworker();

    // Test seams.
    void SetOnlineTiming(const sOnlineTiming& timing) { mOnlineTiming = timing; }
    // Where the options files are written and removed; empty: the working folder.
    void SetOptionsFolder(const std::string& folder) { mOptionsFolder = folder; }
    cINetworker* Helper() const { return mHelper; }
    bool IsHost() const { return mHost.load(); }
    int32_t AssignedPlayerId() const { return mAssignedId.load(); }
    bool QuitCommanded() const { return mQuit.load(); }
    bool ServiceStarted() const { return mServiceStarted; }

  protected:
    // The networker's debug print: it shows nothing.
    void Log(const char* line) override { (void)line; }

  private:
    int32_t StartupTEN();
    void StopService();
    int32_t ShutdownAll();  // everything Init set up, whatever state it reached
    void IdleService();
    int32_t Forwarded(const char* operation, int32_t result);
    bool WriteOptionsFile(const char* name, const char* text);
    std::string OptionsPath(const char* name) const;
    void LogF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Started() const { return IsInitialised(); }
    bool SinkReady() const { return mReady.load() && mSink; }

    cINetworker* mHelper = nullptr;
    bool mHelperStarted = false;
    std::atomic<uint32_t> mLocalObjectId{kOnlineFirstLocalObjectId};
    bool mServiceStarted = false;
    std::atomic<bool> mLaunched{false};  // the launch packet arrived
    std::atomic<int32_t> mAssignedId{-1};
    std::atomic<bool> mHost{false};
    std::atomic<bool> mIdAssigned{false};
    char mGameName[kOnlineTextChars] = "TEN Game";
    mutable std::mutex mNameLock;  // the player name: the service writes it, AddPlayer reads it
    char mPlayerName[kOnlineTextChars] = "<unknown>";
    char mServerAddress[kOnlineTextChars] = "127.0.0.1";
    char mServerPort[kOnlinePortChars] = {};
    char mServerPassword[kOnlinePasswordChars] = {};
    char mSessionGuid[kOnlineGuidChars] = {};
    bool mPasswordTooLong = false;
    std::atomic<int32_t> mUpdates{0}, mCollisions{0};
    cNetSignal mIdEvent;
    std::atomic<bool> mQuit{false};
    std::atomic<bool> mReady{false};  // Init succeeded: the sink may be told things
    sOnlineTiming mOnlineTiming;
    std::string mOptionsFolder;
};

class cTENNetworkerFactory : public cNetworkerFactory {
  public:
    explicit cTENNetworkerFactory(cISimHost* host);
    ~cTENNetworkerFactory() override;
    bool CreateNetworker(cINetworker** out) override;

  protected:
    virtual void Log(const char* line) { (void)line; }
};
