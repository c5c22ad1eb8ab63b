#pragma once
// cNetworker: the transport-free half of every networker. It keeps the player ids, the server
// clock, the object-id block, alarms, groups, the signals the game flow waits on and the last
// error, builds every request of the protocol and dispatches every received message to its
// handler, which updates that state and tells the host's sink. A derived networker supplies
// the transport (Send) and the object, player and counter operations.
//
// Threads: DispatchMessage calls the sink, so it runs on the main thread; a derived networker
// with a receive thread queues what arrives and dispatches it from Work. The fields a receive
// thread may still touch (ids, clock, ping, raw-data reply, signals) are atomic or locked.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Include/cINetEventSink.h"
#include "Include/cINetworker.h"
#include "Include/cINetworkerFactory.h"
#include "Plugins/Network/NetCommon/NetMessages.h"

class cNetObject;

// Networker error codes; GetLastErrorTextId maps them to TextBank ids.
enum eNetworkerError : int32_t {
    kNetErrInvalidApp = -4999,
    kNetErrGeneric = -4998,
    kNetErrInitErr = -4997,
    kNetErrShutdown = -4996,
    kNetErrNotInit = -4995,
    kNetErrSend = -4994,
    kNetErrRecv = -4993,
    kNetErrReinit = -4992,
    kNetErrMemory = -4991,
    kNetErrNoMorePlayers = -4990,
    kNetErrServer = -4989,
    kNetErrTimeout = -4988,
};
inline constexpr int32_t kNetworkErrorTitleTextId = 1001;
inline constexpr int32_t kNetworkerGenericTextId = 1011;
// The base's table; 1011 for any other code.
int32_t NetworkerErrorTextId(int32_t code);

inline constexpr uint32_t kNetworkerBufferBytes = 65536;
inline constexpr uint32_t kRawDataReplyWaitMs = 45000;
inline constexpr uint32_t kLeaveSettleMs = 1500;
inline constexpr uint32_t kMapNameChars = 255;  // without the zero
// Ids before the block end at which the next block is asked for.
inline constexpr uint32_t kIdBlockLowWater = 20;
// The longest wait for a new id block: the server answers at once or not at all.
inline constexpr uint32_t kIdBlockWaitMs = 30000;

// A manual-reset event: set, cleared, tested and waited on from any thread.
class cNetSignal {
  public:
    void Set();
    void Clear();
    bool IsSet() const;
    // true when set within ms (0: test only).
    bool Wait(uint32_t ms);

  private:
    mutable std::mutex mLock;
    std::condition_variable mChanged;
    bool mSet = false;
};

// Waits and sleeps of the networker, replaceable so tests run at once and exactly.
struct sNetworkerTiming {
    uint32_t (*now)() = nullptr;           // ms tick; null: the process clock
    void (*sleep)(uint32_t ms) = nullptr;  // null: the real sleep
};

class cNetworker : public cINetworker {
  public:
    cNetworker();
    ~cNetworker() override;

    int32_t QueryInterface(const GUID& id, void** out) override;

    int32_t Init(cINetEventSink* sink, int32_t wordCount, const char* const* words) override;
    bool RemovePlayer() override;
    void ResignAsHost() override;
    uint32_t GetHostPlayerID() override { return mHostId.load(); }
    int32_t Work() override;
    void NominateNewHost(uint32_t playerId) override;
    void TransferOwnershipTo(uint32_t toPlayer, uint32_t count, const uint32_t* netIds,
                             uint32_t keepCount, const uint32_t* keepNetIds) override;
    void TransferOwnershipTo(uint32_t toPlayer) override;
    int32_t Shutdown() override;
    int32_t Remove(uint32_t netId) override { return Remove(netId, netId); }
    using cINetworker::Remove;
    int32_t TallyPlayerScore(uint32_t playerId, uint8_t table, uint8_t index,
                             int16_t increment) override;
    using cINetworker::TallyPlayerScore;
    int32_t ObjectStackXFer(uint32_t netId, uint32_t length, const uint8_t* image) override;
    int32_t ObjectStackPush(uint32_t netId, uint32_t length, const uint8_t* command) override;
    int32_t ObjectStackPop(uint32_t netId, uint32_t bytes) override;
    int32_t SetGameStatus(int32_t status) override;
    int32_t SendRawConfigData(const uint8_t* data, uint32_t length) override;
    uint32_t GetNextObjectID() override;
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
    bool IsPlayerListComplete() override { return mPlayerList.IsSet(); }
    bool IsObjectListComplete() override { return mObjectList.IsSet(); }
    bool IsMapDataReceived() override { return mMapData.IsSet(); }
    bool AreAllPlayersInState(int32_t state) override;
    bool IsAlarmDue(int32_t alarmId) override;
    int32_t GetAlarmTime(int32_t alarmId) override;
    bool ConsumePlayerListComplete() override;
    bool ConsumeObjectListComplete() override;
    bool ConsumeMapDataReceived() override;
    bool ConsumeAllPlayersInState(int32_t state) override;
    bool ConsumeAlarm(int32_t alarmId) override;
    bool WaitForPlayerList(uint32_t timeoutMs) override { return mPlayerList.Wait(timeoutMs); }
    bool WaitForObjectList(uint32_t timeoutMs) override { return mObjectList.Wait(timeoutMs); }
    bool WaitForMapData(uint32_t timeoutMs) override { return mMapData.Wait(timeoutMs); }
    bool WaitForAllPlayersInState(uint32_t timeoutMs, int32_t state) override;
    bool WaitForAlarm(uint32_t timeoutMs, int32_t alarmId) override;
    bool GroupCreate(int32_t group) override;
    bool GroupDestroy(int32_t group) override;
    bool GroupJoin(int32_t group) override;
    bool GroupResign(int32_t group) override;
    int32_t GetGroupID(int32_t group) override;
    int32_t GetLastErrorCode() override { return mLastError.load(); }
    void SetLastErrorCode(int32_t code) override { mLastError.store(code); }
    int32_t GetLastErrorTextId() override;
    bool RequestNewOccupantFromPool(const char* textA, const char* textB) override;
    bool SendOccFromPoolAck(uint32_t playerId, int32_t value) override;
    bool RemoveOccupantFromPool(const char* textA, const char* textB) override;
    bool RequestRawData(uint32_t toPlayer, const uint8_t* data, uint32_t length, uint32_t value,
                        uint8_t* reply, uint32_t* replyLength) override;

    // The networker's own requests.
    virtual bool WaitForServerGo(uint32_t timeoutMs) { return WaitOrQuit(mServerGo, timeoutMs); }
    virtual int32_t SendPingResponse(std::span<const uint8_t> ping);
    virtual int32_t GetObjectIDRange();
    virtual int32_t AskForServerGo();
    virtual int32_t SendPlayerChanged(uint32_t playerId, const sPilotRecord* record,
                                      uint32_t changeFlags);
    virtual int32_t SendSetPlayersObject(uint32_t playerId, uint32_t netId);
    virtual int32_t SendObjectCreate(uint32_t time, const cNetObject* object);
    virtual int32_t SendObjectUpdate(uint32_t time, const cNetObject* object, bool guaranteed);
    virtual int32_t SendObjectCollision(int32_t impact, uint32_t netId1, uint32_t owner1,
                                        uint32_t netId2, uint32_t owner2, uint32_t count,
                                        const uint8_t* bytes, int32_t value);
    virtual int32_t SendObjectRemove(uint32_t firstNetId, uint32_t lastNetId);
    virtual int32_t RequestPlayers();
    virtual int32_t GetWorldState();
    virtual int32_t SendGameStart(const char* text);
    virtual int32_t SendPlayerReady();
    virtual int32_t SendPlayerLeft();

    // The one entry of every received message. Messages not of this protocol's version,
    // unknown types and server requests are ignored; a message whose payload does not lie
    // within its bytes is dropped whole.
    void DispatchMessage(const uint8_t* message, uint32_t length);

    void SetTiming(const sNetworkerTiming& timing) { mTiming = timing; }
    // Where a received game-options record is written ("gameopts.net" in the working folder).
    void SetGameOptionsPath(const std::string& path) { mGameOptionsPath = path; }
    bool IsInitialised() const { return mInitialised.load(); }
    cINetEventSink* Sink() const { return mSink; }
    uint32_t OwnPlayerId() const { return mOwnId.load(); }

  protected:
    using tMsg = std::span<const uint8_t>;
    virtual void HandleObjectCreateMessage(tMsg m);
    virtual void HandleObjectUpdateMessage(tMsg m);
    virtual void HandleWorldDump(tMsg) {}
    virtual void HandleSetTime(tMsg m);
    virtual void HandlePing(tMsg m);
    virtual void HandleGameOver(tMsg) {}
    virtual void HandleRawDataMessage(tMsg m);
    virtual void HandleRawDataReply(tMsg m);
    virtual void HandleObjectCollision(tMsg m);
    virtual void HandleObjectRemoveMessage(tMsg m);
    virtual void HandleTerrainCollision(tMsg) {}
    virtual void HandleNetIDBlock(tMsg m);
    virtual void HandleGo(tMsg m);
    virtual void HandleDie(tMsg m);
    virtual void HandlePlayerJoined(tMsg m);
    virtual void HandlePlayerChanged(tMsg m);
    virtual void HandlePlayerLeft(tMsg m);
    virtual void HandleStartGameMessage(tMsg) {}
    virtual void HandleMultiMessage(tMsg m);
    virtual void HandleAllPlayersInState(tMsg m);
    virtual void HandleLastPlayerSent(tMsg m);
    virtual void HandleLastObjectSent(tMsg m);
    virtual void HandleSendMapData(tMsg m);
    virtual void HandleAssignScore(tMsg m);
    virtual void HandleSetAlarm(tMsg m);
    virtual void HandleGroupCreate(tMsg m);
    virtual void HandleGroupDestroy(tMsg m);
    virtual void HandleGroupAssociate(tMsg) {}
    virtual void HandleNominateHost(tMsg m);
    virtual void HandleTransferOwnership(tMsg m);
    virtual void HandleObjectStackXFer(tMsg m);
    virtual void HandleWantNewOccupant(tMsg m);
    virtual void HandleRemoveOccFromPool(tMsg m);
    virtual void HandleNewOccupantAck(tMsg m);
    virtual void HandleRawConfigData(tMsg m);

    // Builds a message in a buffer of its own and sends it; kNetErrSend when it cannot be
    // built. The derived Send decides what the stop flag holds back.
    template <class M>
    int32_t SendMessage(uint32_t to, const M& message, bool guaranteed = true) {
        std::vector<uint8_t> bytes = BuildNetMessage(message);
        if (bytes.empty()) return Fail(kNetErrSend);
        return SendBytes(to, bytes, guaranteed);
    }
    int32_t SendBytes(uint32_t to, std::span<const uint8_t> bytes, bool guaranteed);
    int32_t Fail(int32_t code) {
        SetLastErrorCode(code);
        return code;
    }
    uint32_t Now() const;
    // True once the program quits (the owner host says so): the waits of the start, on the
    // load thread, then end at once rather than hold up the quit.
    bool Quitting() const;
    // Sleeps ms, or less when the program quits meanwhile: false then.
    bool Sleep(uint32_t ms) const;
    // The signal's wait, ended early when the program quits: true when it was set.
    bool WaitOrQuit(cNetSignal& signal, uint32_t ms) const;
    // The diagnostic lines of the library; silent unless a derived networker shows them.
    virtual void Log(const char* line) { (void)line; }

    cINetEventSink* mSink = nullptr;
    std::atomic<bool> mInitialised{false};
    std::unique_ptr<cNetObject> mUpdateObject;
    std::atomic<int32_t> mAllInState{0};
    cNetSignal mAllPlayersInState, mPlayerList, mObjectList, mMapData, mServerGo, mIdBlock,
        mRawReply;
    std::mutex mStateLock;  // the alarm and group maps, the map name, the clock pair
    std::map<int32_t, int32_t> mAlarms;
    std::atomic<uint32_t> mPingId{0}, mPingTick{0};
    uint32_t mSyncServerTime = 0, mSyncTick = 0;  // under mStateLock
    std::atomic<uint32_t> mHostId{0}, mServerId{0}, mOwnId{0};
    std::atomic<uint32_t> mNextObjectId{1}, mIdBlockEnd{0};
    char mMapName[kMapNameChars + 1] = {};  // under mStateLock
    std::atomic<bool> mMapFlag{false};
    std::atomic<int32_t> mLastError{0};
    std::map<int32_t, int32_t> mGroups;  // under mStateLock
    std::atomic<bool> mStop{false};
    // The pending raw-data request, under mRawLock.
    std::mutex mRawLock;
    uint8_t* mRawReply_ = nullptr;
    uint32_t* mRawReplyLength = nullptr;
    uint32_t mRawReplyCapacity = 0;
    uint32_t mRawValue = 0;
    sNetworkerTiming mTiming;
    std::string mGameOptionsPath;
};

// The plug-in object of a networker plug-in.
class cNetworkerFactory : public cINetworkerFactory {
  public:
    explicit cNetworkerFactory(cISimHost* host);
    int32_t QueryInterface(const GUID& id, void** out) override;
    const char* GetText4() override { return mText4; }
    const char* GetText5() override { return mText5; }
    const char* GetText6() override { return mText6; }
    const char* GetText3() override { return mText3; }
    const char* GetName() override { return mName_; }
    const char* GetDescription() override { return mDescription; }

  protected:
    void SetTexts(const char* name, const char* description);
    char mName_[128] = "NETWORKDPLAY";
    char mDescription[128] = {};
    char mText3[128] = {}, mText4[128] = {}, mText5[128] = {}, mText6[128] = {};
};
