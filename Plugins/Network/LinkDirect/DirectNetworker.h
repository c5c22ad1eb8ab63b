#pragma once
// The networker of real network games: the protocol carried over the session layer to
// MatchServer. Init finds and joins the session (starting MatchServer first when asked),
// AddPlayer enters the game. One receive thread of its own reads what arrives, answers what
// cannot wait (pings, the go, id blocks, raw-data replies), queues the rest for Work on the
// main thread, and sends the bundle of everything the main thread said at least every 250 ms.
//
// Threads: the sink is called only from Work (and the calls Work makes). What the receive
// thread learns for the host - a lost session, a removal, a line for the log - is queued as
// an event and delivered by the next Work, in order with the messages around it.
#include <atomic>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "Include/sPilotRecord.h"
#include "Platform/DirectPlay.h"
#include "Platform/Kernel.h"
#include "Plugins/Network/LinkDirect/DirectTokens.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "Plugins/Network/NetCommon/Networker.h"

// The networker's own error codes (the base's are in Networker.h).
enum eDirectError : int32_t {
    kDirectErrSession = -4986,  // the session layer failed; its code is kept for the text
    kDirectErrHasPlayer = -4985,
    kDirectErrNoSession = -4984,      // no session object
    kDirectErrNotFound = -4983,       // no session found
    kDirectErrBundle = -4982,         // the send bundle could not be taken in time
    kDirectErrClosedJoining = -4981,  // the server closed the connection while we joined
    kDirectErrNameInGame = -4980,     // the server refused the join: the name is in the game
    kDirectErrRefused = -4979,        // the server refused the join for a reason of its own
    kDirectErrPortInUse = -4978,      // the server started could not open its port
    kDirectErrPasswordFile = -4977,   // "-NETPASSFILE": the file cannot serve (its tokens say why)
    kDirectErrPasswordOpen = -4976,   // "-NETPASSFILE": others may read or change the file
    kDirectErrGameFull = -4975,       // the game has its most players
};

// The fixed waits of the networker, replaceable so tests run at once.
struct sDirectTiming {
    // The longest wait for the server to answer before the session is looked for in rounds:
    uint32_t serverStartMs = 8000;   // without "-SERVER": a server started elsewhere
    uint32_t launchSettleMs = 2500;  // after starting MatchServer
    // The longest wait for the MatchServer started to print its session's address.
    uint32_t launchAddressMs = 15000;
    uint32_t roundPauseMs = 1000;  // between rounds of looking for the session
    uint32_t playerIdWaitMs = 30000;
    uint32_t goWaitMs = 60000;
    uint32_t flushEveryMs = 250;  // the receive thread's longest wait
    uint32_t retryPauseMs = 100;  // between the two tries of a send
    uint32_t repairPauseMs = 250;
    uint32_t shutdownWaitMs = 2000;
};

inline constexpr uint32_t kDirectReceiveBufferBytes = 65536;
// Received messages waiting for Work beyond which the receive thread stops taking more from
// the session (a main thread that has stalled that long has the rest wait in the socket).
inline constexpr size_t kDirectMaxQueuedBytes = size_t(16) << 20;
inline constexpr const char* kMatchServerProgram = "MatchServer";
// The log of the server a hosted game starts, beside the program.
inline constexpr const char* kMatchServerLog = "MatchServer.log";

class cDPLAYCSNetworker : public cNetworker {
  public:
    cDPLAYCSNetworker();
    ~cDPLAYCSNetworker() override;

    int32_t Init(cINetEventSink* sink, int32_t wordCount, const char* const* words) override;
    int32_t AddPlayer(const sPilotRecord* record, uint32_t* playerId) override;
    int32_t ChangePlayer(uint32_t playerId, const sPilotRecord* record) override;
    int32_t SetPlayersObject(uint32_t playerId, uint32_t netId) override;
    bool RemovePlayer() override;
    int32_t Work() override;
    int32_t Shutdown() override;
    int32_t Sync() override { return 0; }
    int32_t Create(uint32_t time, cNetObject* object) override;
    int32_t Update(uint32_t time, cNetObject* object, bool guaranteed) override;
    int32_t Collide(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                    uint32_t owner2, uint32_t count, const uint8_t* bytes, int32_t value) override;
    int32_t Remove(uint32_t firstNetId, uint32_t lastNetId) override;
    using cNetworker::Remove;
    int32_t TallyPlayerScore(uint32_t playerId, uint32_t count, const sScoreDelta* deltas) override;
    using cNetworker::TallyPlayerScore;
    bool IsSendQueueClear() override;
    int32_t GetUpdateCount() override { return mUpdatesSent.load(); }
    void SetUpdateCount(int32_t count) override { mUpdatesSent.store(count); }
    int32_t GetCollisionCount() override { return mCollisionsSent.load(); }
    void SetCollisionCount(int32_t count) override { mCollisionsSent.store(count); }
    int32_t Send(uint32_t toPlayer, uint32_t length, const uint8_t* message,
                 bool guaranteed) override;
    int32_t GetLastErrorCode() override;
    int32_t GetLastErrorTextId() override;

    // After the networker operations, in this order.
    virtual int32_t RequestWorldState() { return GetWorldState(); }
    // The local IPv4 address in network byte order, or 0; its dotted text into buffer (at
    // least 16 characters) when one is given.
    virtual uint32_t GetLocalHostAddress(char* buffer);
    virtual bool LaunchServer();
    virtual void HandleSystemMessage(const uint8_t* message, uint32_t size, uint32_t sender,
                                     uint32_t receiver);

    // Test seams.
    void SetDirectTiming(const sDirectTiming& timing) { mDirectTiming = timing; }
    void SetSessionTiming(const sDpTiming& timing) { mSessionTiming = timing; }
    // The program LaunchServer starts (with the game's password in a file only this user
    // reads, "-passfile", and "-port" when given; its standard error into kMatchServerLog
    // beside it); by default MatchServer in this program's folder. The session joined is then
    // the one it prints on its "VTADDR" line.
    void SetServerProgram(const std::filesystem::path& program) { mServerProgram = program; }
    const sDirectTokens& Tokens() const { return mTokens; }
    std::vector<uint8_t> ConnectionAddress() const;
    uint32_t SessionPlayerId() const { return mDpPlayerId.load(); }
    size_t QueuedForWork() const { return mQueuedBytes.load(); }
    bool Stopped() const { return mStop.load(); }

  protected:
    void HandleRawDataReply(tMsg m) override;
    void Log(const char* line) override;

  private:
    // What Work hands to the main thread, in arrival order.
    struct sDie {
        int32_t kind;
        int32_t reason;
    };
    using tEvent = std::variant<std::vector<uint8_t>, sDie, std::string>;

    bool CreateDPlayObjectAndInit();
    // Until a session the join would take is listed, or boundMs pass; false on a quit.
    bool WaitForServer(uint32_t boundMs);
    int32_t Connect();
    void ReleaseSession();
    std::shared_ptr<cDpClient> Session() const;

    bool StartReceiveThread();
    void StopReceiveThread();
    void ReceiveLoop();
    bool ReceiveMessages();
    void Route(std::span<uint8_t> message);
    bool Immediate(uint8_t type) const;
    bool OnReceiveThread() const;
    void QueueEvent(tEvent event);
    void QueueLog(std::string line);
    bool ReinitializeDirectPlayConnection();

    int32_t DirectSend(uint32_t to, std::span<const uint8_t> message);
    int32_t FlushSendBundle(bool wait);
    int32_t Fail(int32_t code) { return cNetworker::Fail(code); }
    int32_t FailSession(int32_t dpResult);
    // Whether the session's unread messages hold the server's refusal for the player's name.
    bool RefusedForName(cDpClient& session);
    bool UnreadRefusal(cDpClient& session, std::vector<uint8_t>* buffer);
    int32_t ReportedTextId(int32_t code);

    sDirectTokens mTokens;
    sDirectTiming mDirectTiming;
    sDpTiming mSessionTiming;
    std::filesystem::path mServerProgram;
    int mServerPid = -1;
    GUID mFoundSession{};
    std::atomic<int32_t> mUpdatesSent{0}, mCollisionsSent{0};

    mutable std::mutex mSessionLock;  // the session object's pointer
    std::shared_ptr<cDpClient> mSession;
    std::vector<uint8_t> mAddress;

    cKernelEvent mReceiveEvent{false};
    cKernelEvent mKillEvent{true};
    std::unique_ptr<cKernelThread> mReceiveThread;
    std::vector<uint8_t> mReceiveBuffer;  // the receive thread's

    std::atomic<bool> mReady{false};  // Init succeeded
    std::atomic<bool> mStartupDone{false};
    std::atomic<bool> mLeaving{false};

    std::mutex mQueueLock;  // the received-message queue
    std::deque<tEvent> mQueue;
    std::atomic<size_t> mQueuedBytes{0};  // of the messages in mQueue
    std::atomic<bool> mDrainPaused{false};

    cKernelRecursiveLock mBundleGuard;  // the send bundle
    std::vector<uint8_t> mBundleBuffer;
    std::unique_ptr<cMultiMessageWriter> mBundle;

    std::mutex mRecordLock;
    std::unique_ptr<sPilotRecordBuffer> mLastRecord;  // the last own record sent
    std::atomic<int32_t> mSessionFailure{0};          // the session layer's last failure
    std::atomic<uint32_t> mDpPlayerId{0};
    cNetSignal mPlayerCreated;
    // Why the server removed our player before it gave us an id (its chat line says).
    enum class eRefusal { kNone, kNameInGame, kOther };
    std::atomic<eRefusal> mRefusal{eRefusal::kNone};
    bool mServerPortInUse = false;  // the server LaunchServer started found its port taken
};

class cDPLAYCSNetworkerFactory : public cNetworkerFactory {
  public:
    explicit cDPLAYCSNetworkerFactory(cISimHost* host);
    ~cDPLAYCSNetworkerFactory() override;
    bool CreateNetworker(cINetworker** out) override;
};
