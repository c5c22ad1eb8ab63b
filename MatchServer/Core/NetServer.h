#pragma once
// NetServer: the game server's core, without a transport. It keeps the authoritative tables of
// one multiplayer game (players, network objects and their owners, groups, alarms, requested
// player states), checks every received message, applies it and relays it to the players that
// must see it. It simulates nothing: owners announce their objects' state and the server keeps
// the last one so a late joiner gets the whole world.
//
// A transport derives from it: it supplies SendToPlayer, makes player records, hands out
// player ids and calls JoinPlayer, ReceiveFromPlayer and DestroyPlayer from its threads.
//
// Every received message may come from a hostile client: each handler parses its message with
// the bounded parsers of the wire library and drops a message whose lengths do not fit.
//
// Threads: handlers run on the transport's receive thread, one message at a time; joins on a
// short-lived thread each; the heartbeat and the console on threads of their own; Shutdown on
// the main thread. Tables are touched only under their guards (lock order in Guard.h).
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Include/sByteWriter.h"
#include "Include/sGameOptions.h"
#include "MatchServer/Core/ByteCredit.h"
#include "MatchServer/Core/FirstDraws.h"
#include "MatchServer/Core/GuardedMap.h"
#include "MatchServer/Core/KeptAllowances.h"
#include "MatchServer/Core/MessageBuffer.h"
#include "MatchServer/Core/MessageStats.h"
#include "MatchServer/Core/ServerPlayer.h"
#include "MatchServer/Core/ServerRecords.h"
#include "Platform/Kernel.h"
#include "Plugins/Network/NetCommon/NetMessages.h"

// Results of Startup, StartListening, CheckStarted and Shutdown.
inline constexpr int32_t kServerOk = 0;
inline constexpr int32_t kServerNotStarted = -7999;
inline constexpr int32_t kServerAlreadyStarted = -7998;
inline constexpr int32_t kServerStartFailed = -7997;
inline constexpr int32_t kServerTransportFailed = -4997;
inline constexpr int32_t kServerListenFailed = 10;

// Status lines on standard output.
inline constexpr int kStatusRunning = 105;
inline constexpr int kStatusListening = 106;

// Who receives a relayed message besides the excluded player: active players, and of those
// the ones ready for object data or for player data. Any other value acts as kRelayActive.
enum eRelayMode : int32_t { kRelayActive = 0, kRelayReadyObjects = 1, kRelayReadyPlayers = 2 };

// kDie reasons.
inline constexpr uint32_t kDieWrongVersion = 1;
inline constexpr uint32_t kDieShuttingDown = 2;
inline constexpr uint32_t kDieIllicit = 4;

// Console command codes.
enum eConsoleCommand : int32_t {
    kConsoleNone = 0,
    kConsoleQuit = 1,
    kConsoleHelp = 2,
    kConsoleStats = 3
};

inline constexpr uint32_t kFirstNetId = 10001;
inline constexpr uint32_t kNetIdBlockSize = 10000;
inline constexpr uint32_t kSpecialNetId = 0x0FFFFFFF;  // this id and above are special objects
inline constexpr int32_t kServerLogLevel = 4;
inline constexpr size_t kMaxLogLineBytes = 4096;
inline constexpr size_t kConfigPathBytes = 32;  // 31 characters and a zero
inline constexpr size_t kConfigLineChars = 1024;
// A configuration holds a few lines; a device or an endless file is read no further than this.
inline constexpr int kConfigMaxLines = 4096;
// Nor further than this many bytes: a line that never ends (a pipe fed without end) is thrown
// away as it is read, and would otherwise hold the start for ever.
inline constexpr long kConfigMaxBytes = 1L << 20;
// Keys of the configuration file: where the score listener runs (127.0.0.1 and 6660 when not
// given), so the database may live on another machine.
inline constexpr const char* kConfigScoreHost = "SCORE HOST";
inline constexpr const char* kConfigScorePort = "SCORE PORT";
inline constexpr size_t kMapNameBytes = 256;  // 255 characters and a zero
inline constexpr uint32_t kJoinBufferBytes = 2048;
inline constexpr uint32_t kDumpBufferBytes = 10240;
inline constexpr uint32_t kMaxMultiMessageBytes = 8191;  // an object dump's batches
// An object dump goes out as its player reads it, so a large world neither fills the player's
// send queue nor holds the receive thread: a step sends at most kDumpStepBytes, and only while
// less than kDumpWindowBytes wait to be written to the player.
inline constexpr size_t kDumpStepBytes = 256 * 1024;
inline constexpr size_t kDumpWindowBytes = 512 * 1024;
// A player ready again for player data this soon after it was sent every player, having
// missed nothing since, is sent only the list's end: saying "not ready" and "ready" over and
// over costs one list. Later it is sent the whole list again. (Objects always go whole: a
// client throws its world away when it says "not ready".)
inline constexpr uint32_t kDumpAgainAfterMs = 2000;
// A repeated draw held back this long for the first draws takes turns with them.
inline constexpr uint32_t kDrawTurnAfterMs = 1000;
// Caps on what clients make the server keep: a game has a handful of alarms and one
// game-options record of a few hundred bytes.
inline constexpr size_t kMaxAlarms = 256;
inline constexpr uint32_t kMaxGameOptionsBytes = 4096;
inline constexpr size_t kMaxGroups = 1024;
// What one player may make the server hand out and keep (refused beyond, logged once).
inline constexpr uint32_t kMaxIdBlocksPerPlayer = 256;  // 2,560,000 ids: about a tenth of them
inline constexpr uint32_t kMaxObjectsPerPlayer = 16384;
// Object headers, custom data and AI stack copies of one player's objects together.
inline constexpr size_t kMaxObjectBytesPerPlayer = size_t(8) << 20;
// Ids of objects handed to a player that it may create again after removing them.
inline constexpr size_t kMaxHandedIdsPerPlayer = 65536;
// Raw data one player may have passed on: the most in one message, then a rate and a burst.
inline constexpr uint32_t kMaxRawDataBytes = 64 * 1024;
inline constexpr uint32_t kRawDataBytesPerSecond = 128 * 1024;
inline constexpr uint32_t kRawDataBurstBytes = 512 * 1024;
inline constexpr sByteRate kRawDataRate{kRawDataBytesPerSecond, kRawDataBurstBytes};
// What one player may have passed on of every kind together, by the bytes each receiver gets;
// past it the sender's messages wait their turn.
inline constexpr sByteRate kRelayRate{1u << 20, 16u << 20};
// What all players together may have passed on, as one reader gets it; each reader's share of
// what may wait for them all (kReadersHoldBytes unless the transport says otherwise).
inline constexpr sByteRate kAllPlayersRelayRate{768u << 10, 16u << 20};
inline constexpr size_t kReadersHoldBytes = size_t(96) << 20;
// Shared in equal fair parts; the last of it only for messages within their sender's part.
inline constexpr int64_t kRelayReserveBytes = 512 << 10;
// What a player saves of the shared allowance while none of its messages wait, earned at the
// shared rate up to a world of a few megabytes: a world made after a quiet while goes out at
// once beside players who keep their queues full. What the quiet players saved is kept from
// the messages beyond their senders' parts, all but the top of the shared burst.
inline constexpr sByteRate kQuietRelayRate{kAllPlayersRelayRate.bytesPerSecond, 3u << 20};
inline constexpr int64_t kRelayBeyondShareBurstBytes = 512 << 10;
// Only an update that finds no room is refused; its sender is told at most this often.
inline constexpr uint32_t kRefusalNoticeEveryMs = 1000;
// Past this much waiting for one player (or all together), by what it takes in memory, its
// connection is not read until half of it went.
inline constexpr size_t kHeldReadingPauseBytes = size_t(2) << 20;
inline constexpr size_t kAllHeldReadingPauseBytes = size_t(32) << 20;
// What was read before the pause still comes (a bundle of small messages costs several times its
// bytes once taken apart): past these a player is dropped, the one with the most waiting first
// when it is all players' together, so what waits never passes them.
inline constexpr size_t kHeldDropBytes = 4 * kHeldReadingPauseBytes;
inline constexpr size_t kAllHeldDropBytes = kAllHeldReadingPauseBytes * 5 / 2;
// Waiting messages handled at one go, so the others' messages and the dumps are not held up.
inline constexpr size_t kHeldServeStepBytes = size_t(1) << 20;
// The whole object dumps one player may draw; past it a dump goes on at that rate.
inline constexpr sByteRate kDumpRate{1u << 20, 32u << 20};
// The whole dumps all players together may draw, however many addresses they come from.
inline constexpr sByteRate kAllPlayersDumpRate{2u << 20, 32u << 20};
// What the messages of one player may have written to the log (the rest left out and counted).
inline constexpr sByteRate kLogRate{512, 16u << 10};
// What the messages of all players together may have written: half the whole log's.
inline constexpr sByteRate kAllPlayersLogRate{1u << 10, 32u << 10};
// What the whole log may grow by; the counts of lines left out are logged at least this often.
inline constexpr sByteRate kTotalLogRate{2u << 10, 64u << 10};
static_assert(2 * kAllPlayersLogRate.bytesPerSecond == kTotalLogRate.bytesPerSecond &&
              2 * kAllPlayersLogRate.burstBytes == kTotalLogRate.burstBytes);
inline constexpr uint32_t kLogCountsEveryMs = 60 * 1000;
// The kinds named one by one in a count of left-out lines; the rest are summed.
inline constexpr size_t kLogCountedKinds = 6;
// Once lines were left out, writing starts again only when this much was earned back.
inline constexpr int64_t kLogResumeBytes = 16 << 10;
// What each object of another player that a message makes the server walk costs its sender.
inline constexpr uint32_t kWalkedObjectBytes = NetMessageFixedBytes<sMsgObjectCreate>();
// What telling everybody that all players are in one state costs the player who completed it.
inline constexpr sByteRate kStateNoticeRate{16u << 10, 64u << 10};
// The rates the server keeps its players to; tests lower them.
struct sOutputLimits {
    sByteRate relay = kRelayRate;
    sByteRate dump = kDumpRate;
    sByteRate allPlayersDump = kAllPlayersDumpRate;
    sByteRate log = kLogRate;
    sByteRate allPlayersLog = kAllPlayersLogRate;
    sByteRate allPlayersRelay = kAllPlayersRelayRate;
    size_t readersHoldBytes = kReadersHoldBytes;
    sByteRate totalLog = kTotalLogRate;
    sByteRate stateNotices = kStateNoticeRate;
};
// The caps whose refusals are logged once per player.
enum eCapLogged : uint32_t {
    kCapIdBlocks = 1,
    kCapObjects = 2,
    kCapHanded = 3,
    kCapRawDataSize = 4,
    kCapRawDataRate = 5,
    kCapCustomData = 6,
    kCapRelayRate = 7,
    kCapAllPlayersRelayRate = 8
};

class cScoreSaveQueue;
class cSqlListenerClient;
class NetServer;

// A received message's handler: the buffer, the sender and the whole message with its length.
using tMessageHandler = bool (NetServer::*)(cMessageBuffer&, uint32_t, uint8_t*, uint32_t);

// Where lines for the debugger go (nowhere until the program sets a sink).
using tServerDebugSink = void (*)(const char* text);
void server_set_debug_sink(tServerDebugSink sink);
void server_debug_out(const char* text);
// A program or transport line for the debugger: "999 " first, then the formatted text.
void server_debug_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

class NetServer {
  public:
    // Parses the options and checks the configuration file; see ConfigFileMissing().
    NetServer(int argc, const char* const* argv);
    virtual ~NetServer();
    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;

    // ---- operations in slot order ----
    virtual int32_t Startup();  // 0, kServerAlreadyStarted or kServerStartFailed
    virtual bool StartHeartbeatThread();
    virtual bool StartConsoleThread();
    virtual int32_t Shutdown();        // 0, or kServerNotStarted when never started
    virtual int32_t StartListening();  // kServerNotStarted when not started, else 0
    virtual int32_t CheckStarted();    // kServerNotStarted when not started, else 0
    virtual bool IsQuitting();
    virtual void Idle();  // the main loop calls it every 5 s
    // Sends one message to one player; the transport's.
    virtual bool SendToPlayer(uint32_t playerId, const uint8_t* message, uint32_t length) = 0;
    // Relays to every player except excluded whose flags match mode, in ascending id.
    virtual bool SendToAll(uint32_t excluded, const uint8_t* message, uint32_t length,
                           int32_t mode);
    // One message to each of these players in the order given, as SendToPlayer would send it
    // to each; a failed send does not stop the others. Base: SendToPlayer for each. A
    // transport sends them together.
    virtual void SendToPlayers(std::span<const uint32_t> playerIds, const uint8_t* message,
                               uint32_t length);
    // The message is in buffer's received block. Dropped when the sender has no record.
    virtual bool ReceiveFromPlayer(cMessageBuffer& buffer, uint32_t length, uint32_t sender);
    virtual bool JoinPlayer(cMessageBuffer& buffer, uint32_t playerId, const char* name);
    virtual bool DestroyPlayer(cMessageBuffer& buffer, uint32_t playerId);
    virtual bool RemovePlayer(cMessageBuffer& buffer, uint32_t playerId);
    virtual void DestroyObject(cMessageBuffer& buffer, uint32_t netId);
    virtual bool DropPlayer(cMessageBuffer& buffer, uint32_t playerId);
    virtual bool ReservedHook(uint32_t a, uint32_t b);
    // Base: none. The transport makes the record (name cut to 31 characters).
    virtual std::unique_ptr<cServerPlayer> CreatePlayerRecord(uint32_t playerId, const char* name);
    // The pilot's career from the score database, at join before the record enters the
    // table; false without a database client (before Startup).
    virtual bool GetScores(cServerPlayer& player);
    // The pilot's career back to the score database, at leave; queued, never waited for.
    virtual void SaveScores(cServerPlayer& player);
    virtual void DestroyAllObjectsForPlayer(cMessageBuffer& buffer, uint32_t playerId);  // 0: all
    virtual void TransferHost(cMessageBuffer& buffer, uint32_t oldHost, uint32_t keptObject);
    virtual uint32_t GetFirstPlayerId();  // lowest player id, 0 when none
    // Bytes waiting to be written to the player: the transport's (base: none ever wait).
    virtual size_t QueuedBytes(uint32_t playerId);
    // The address the player's connection comes from, without its port: the transport's
    // (base: "", unknown). What a player spent is kept by it when the player leaves.
    virtual std::string PlayerAddress(uint32_t playerId);
    // Stops reading what the player sends, or reads it again: the transport's (base: nothing,
    // what it sends keeps coming). Called while its messages wait for their turn in numbers.
    virtual void HoldReading(uint32_t playerId, bool hold);
    // A line of text for the player itself, outside the game's messages: the transport's
    // (base: none sent, false).
    virtual bool TellPlayer(uint32_t playerId, const std::string& text);
    // Serves the relayed messages that wait whose turn came, and tells the refusals that are
    // due. The transport's receive thread calls it between messages, and again within a few
    // milliseconds when it says kSoon (messages or refusals still wait).
    enum class eCallAgain { kWhenSent, kSoon };
    eCallAgain ServeHeldRelays();
    // The next step of every object dump under way whose player has room for it; true while
    // any of them goes on (its player ready for it). The transport's receive thread calls it
    // between messages, and often while it gives true.
    bool ContinueDumps(cMessageBuffer& buffer);
    // The score listener's address, from the configuration; before Startup.
    void SetScoreListener(const std::string& host, uint16_t port);
    // Before Startup.
    void SetOutputLimits(const sOutputLimits& limits) { mOutputLimits = limits; }
    const sOutputLimits& OutputLimits() const { return mOutputLimits; }

    // Message builders: each writes a whole message with the server header at the writer's
    // position and gives its length, or 0 when it did not fit.
    uint32_t BuildHeader(sByteWriter& w, uint8_t type);
    uint32_t BuildMultiMessage(sByteWriter& w);
    uint32_t BuildNetIDBlock(sByteWriter& w, uint32_t firstId, uint32_t count);
    uint32_t BuildPlayerJoined(sByteWriter& w, const cServerPlayer& player);
    uint32_t BuildObjectCreate(sByteWriter& w, const sObjectEntry& entry);
    uint32_t BuildObjectRemove(sByteWriter& w, uint32_t netId);
    uint32_t BuildSetTime(sByteWriter& w, uint32_t pingId, int32_t latencyMs);
    uint32_t BuildGo(sByteWriter& w, uint32_t hostId, uint32_t value);
    uint32_t BuildGameStart(sByteWriter& w, std::string_view text);
    uint32_t BuildPing(sByteWriter& w, uint32_t pingId);
    uint32_t BuildPlayerLeft(sByteWriter& w, uint32_t playerId, uint32_t newHostId);
    uint32_t BuildDie(sByteWriter& w, uint32_t reason);
    uint32_t BuildSendMapData(sByteWriter& w);
    uint32_t BuildLastPlayerSent(sByteWriter& w);
    uint32_t BuildLastObjectSent(sByteWriter& w);
    uint32_t BuildAllPlayersInState(sByteWriter& w, int32_t state);
    uint32_t BuildSetAlarm(sByteWriter& w, uint32_t alarmId, uint32_t time, uint32_t delayMs);
    uint32_t BuildGroupCreate(sByteWriter& w, int32_t groupId, uint32_t netId);
    uint32_t BuildNominateHost(sByteWriter& w, uint32_t newHostId);
    uint32_t BuildTransferOwnership(sByteWriter& w, uint32_t from, uint32_t to,
                                    const std::vector<uint32_t>& ids,
                                    const std::vector<uint32_t>& kept);
    uint32_t BuildObjectStackXFer(sByteWriter& w, uint32_t netId, const uint8_t* stack,
                                  uint32_t length);
    uint32_t BuildRawConfigData(sByteWriter& w, const uint8_t* bytes, uint32_t length);

    virtual bool SendDie(cMessageBuffer& buffer, uint32_t playerId, uint32_t reason);
    virtual bool ServerGo(cMessageBuffer& buffer, uint32_t playerId);
    virtual bool ConsoleCommand(const char* line);
    virtual void SetAcceptingPlayers(bool accepting);
    // Walks every argument (the program name included); a transport adds its own pass.
    virtual void ParseParameters(int argc, const char* const* argv);
    // True when no file was named or the named one opens; logs and gives false otherwise.
    virtual bool CheckConfigFile();
    virtual bool SpecialObjectCreated(uint32_t netId);
    // One received message (of a known player); message points into buffer's received block
    // or into a bundle being taken apart there.
    virtual bool DispatchMessage(cMessageBuffer& buffer, uint32_t sender, uint8_t* message,
                                 uint32_t length);

    // True when everybody was told that all players are in one state.
    virtual bool TrackPlayerState(cMessageBuffer& buffer, cServerPlayer& player, int32_t newState,
                                  bool notify);
    virtual uint32_t CreateGroupId();
    virtual void ReleaseGroupId(uint32_t netId);
    virtual uint32_t NextPlayerId();
    virtual void ReleasePlayerId(uint32_t playerId);
    virtual void Quit();
    virtual void PrintHelp();
    virtual void PrintStatistics();
    virtual int32_t ParseConsoleCommand(const char* line);
    virtual bool RunConsoleCommand(int32_t command);
    virtual void FreeObjectEntry(std::unique_ptr<sObjectEntry> entry);
    virtual bool WriteGameOptions(const uint8_t* bytes, uint32_t length);

    // ---- for the program, the transport and tests ----
    // Milliseconds since Startup (the clock layer's ticks minus the start tick).
    uint32_t ServerTime() const;
    // Formats and writes a log line when level is not above the log level.
    void Log(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A status line on standard output, flushed.
    void Status(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // One heartbeat, as the heartbeat thread runs it at every interval.
    void HeartbeatBeat(cMessageBuffer& buffer);
    // A kPing to the player (under the PlayerMap guard) with a fresh id nobody can guess.
    void SendPing(cMessageBuffer& buffer, cServerPlayer& player);
    // Standard output and error of the server (tests give files of their own). Before Startup.
    void SetStreams(FILE* out, FILE* err);
    FILE* ErrorStream() const { return mErr; }
    // The console thread reads this file descriptor (standard input by default). Before Startup.
    void SetConsoleInput(int fd) { mConsoleFd = fd; }
    // Where "gameopts.<address>" is written (the working folder by default).
    void SetGameOptionsFolder(const std::string& folder) { mGameOptionsFolder = folder; }
    const std::string& ScoreListenerHost() const { return mScoreHost; }
    uint16_t ScoreListenerPort() const { return mScorePort; }

    bool ConfigFileMissing() const { return mConfigMissing; }
    bool IsStarted() const { return mStarted.load(); }
    uint32_t MaxPlayers() const { return mMaxPlayers; }
    uint32_t HostPlayerId() const { return mHostPlayerId.load(); }
    uint32_t UpdateIntervalMs() const { return mUpdateIntervalMs; }
    uint32_t HeartbeatIntervalMs() const { return mHeartbeatIntervalMs; }
    int32_t SectorRadius() const { return mSectorRadius; }
    bool IsAcceptingPlayers() const { return mAcceptingPlayers.load(); }
    const char* ConfigFilePath() const { return mConfigPath; }
    bool ConsoleOutput() const { return mConsoleOutput; }
    bool Cleaning() const { return mCleaning; }
    bool DeadReckoning() const { return mDeadReckoning; }
    bool NoFiltering() const { return mNoFiltering; }
    cMessageStats* Statistics() { return mStats.get(); }
    // The server's IPv4 address in dotted form ("" before Startup).
    const std::string& AddressText() const { return mAddressText; }

  protected:
    // True when a player of this name is in the game or joining it.
    bool NameInGame(const std::string& name);

    // ---- handlers, in slot order: sender and the whole message with its length ----
    virtual bool HandleReqNetIDBlock(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleReqTime(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandlePingResponse(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleObjectCollision(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleTerrainCollision(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleReqGo(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleSetPlayersObjectMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                               uint32_t n);
    virtual bool HandleRawDataMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleStartGameMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandlePlayerReadyMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                          uint32_t n);
    virtual bool HandleObjectCreateMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                           uint32_t n);
    virtual bool HandleObjectUpdateMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                           uint32_t n);
    virtual bool HandleObjectRemoveMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                           uint32_t n);
    virtual bool HandlePlayerLeft(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandlePlayerChanged(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandlePlayerRequestState(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                          uint32_t n);
    virtual bool HandlePlayerReadyPlayers(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                          uint32_t n);
    virtual bool HandlePlayerReadyObjects(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                          uint32_t n);
    virtual bool HandleSendMapData(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleRequestMapData(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleAssignScore(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleSetAlarm(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleGroupCreate(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleGroupDestroy(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    // A transport mirrors the membership into its own groups, then calls this.
    virtual bool HandleGroupAssociate(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleNomimateHost(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleTransferOwnership(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                         uint32_t n);
    virtual bool HandleObjectStackXFer(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleObjectStackPush(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleObjectStackPop(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleResignAsHost(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleSetGameStatus(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleWantNewOccupant(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleNewOccupantAck(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleRemoveOccFromPool(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                         uint32_t n);
    virtual bool HandleRawConfigData(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    virtual bool HandleMultiMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);

    virtual bool DumpAllPlayersToClient(cMessageBuffer& buffer, uint32_t playerId);
    virtual bool DumpAllObjectsToClient(cMessageBuffer& buffer, uint32_t playerId);

    // The handler of each message type (null: unknown, the sender is removed).
    static const std::array<tMessageHandler, 128>& Handlers();

    // ---- state the transport may use (each table only under its guard) ----
    cGuardedMap<uint32_t, std::unique_ptr<sObjectEntry>> mObjectMap;
    cGuardedMap<uint32_t, std::unique_ptr<cServerPlayer>> mPlayerMap;
    cGuardedMap<int32_t, int32_t> mStateCountMap;
    cGuardedMap<int32_t, uint32_t> mAlarmMap;
    cGuardedMap<int32_t, std::unique_ptr<cServerGroup>> mGroupMap;

    std::mutex mSetupLock;              // the game options and the map; taken last
    std::vector<uint8_t> mGameOptions;  // the host's last game options
    char mConfigPath[kConfigPathBytes] = {};
    char mMapName[kMapNameBytes] = {};
    bool mMapFlag = false;
    uint32_t mMaxPlayers = uint32_t(kDefaultGameOptions.maxTotal);
    std::atomic<bool> mStarted{false};
    uint32_t mUpdateIntervalMs = 50;
    bool mDeadReckoning = false;
    bool mCleaning = false;
    bool mNoFiltering = false;
    bool mConsoleOutput = false;
    std::atomic<uint32_t> mHostPlayerId{0};
    uint32_t mStartTick = 0;
    uint32_t mNextNetId = kFirstNetId;  // under mIdLock
    int32_t mSectorRadius = 128;
    uint32_t mHeartbeatIntervalMs = 30000;
    std::atomic<uint32_t> mNextPlayerId{1};
    std::atomic<bool> mAcceptingPlayers{true};
    std::unique_ptr<cMessageStats> mStats;
    std::string mAddressText;
    // The score database's client (a reference held) and the queue that saves through it, so
    // a slow database never holds the thread that removes a player. From Startup to Shutdown.
    cSqlListenerClient* mSqlClient = nullptr;
    std::unique_ptr<cScoreSaveQueue> mScoreSaves;

    // What each player's objects take, under the ObjectMap guard (an entry per player with
    // any): the room of what it made (objects, bytes; capped for making and growing) and what
    // it owns now (held; capped for what it is handed).
    struct sOwnerUsage {
        uint32_t objects = 0;
        size_t bytes = 0;
        uint32_t heldObjects = 0;
        size_t heldBytes = 0;
    };
    std::map<uint32_t, sOwnerUsage> mOwnerUsage;

  private:
    // Accepted and without effect (the client's requests the server has nothing to answer).
    bool HandleIgnored(cMessageBuffer&, uint32_t, uint8_t*, uint32_t) { return true; }
    // Only a member itself joins or leaves a group; checked before a transport mirrors the
    // membership into its own groups.
    bool HandleOwnGroupAssociate(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n);
    // Under the ObjectMap guard: adds objects and bytes to the room of maker and to what
    // owner holds (negative: takes them off; a player id of 0: none).
    void Charge(uint32_t maker, uint32_t owner, int32_t objects, ptrdiff_t bytes);
    // Moves what an object holds from one owner to another; the maker's room is unchanged.
    void MoveHolding(uint32_t from, uint32_t to, ptrdiff_t bytes);
    bool WithinObjectCaps(uint32_t maker, size_t moreBytes, bool newObject) const;
    // Under the PlayerMap guard: why the player may not make an object of this id taking these
    // bytes now, beside the creations of its own that wait (objects and bytes), logged; kNone
    // when it may.
    enum class eCreationRefusal { kNone, kIdZero, kNotItsId, kBusy, kExists, kCaps };
    eCreationRefusal CreationRefusal(const cServerPlayer& player, uint32_t netId, size_t bytes,
                                     uint32_t objectsWaiting, size_t bytesWaiting);
    // Whether what the player holds, whoever made it, may grow by these bytes (and by one
    // object when newObject: one handed to it).
    bool WithinHoldingCaps(uint32_t owner, size_t moreBytes, bool newObject) const;
    // Takes bytes from the sender's raw data credit: false (nothing taken) when it has not
    // that much.
    bool TakeRawDataCredit(uint32_t sender, uint32_t bytes);
    // Whether the sender's raw data credit has that much now (nothing taken).
    bool RawDataWithinRate(uint32_t sender, uint32_t bytes);
    // A message as it comes, or one that waited and is served in its turn (counted and
    // admitted when it came).
    enum class eArrival { kNew, kServedInTurn };
    bool Dispatch(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n, eArrival arrival);
    // What becomes of a relayed message when it comes: it passes now (its bytes taken from
    // the allowances), waits its turn (copied into the sender's queue, or in place of the
    // update of the same object waiting there) or is refused (a creation or update of an
    // object not the sender's to make or change, or an update that finds no room; the sender
    // of the latter is told).
    // Players whose waiting messages pass the bounds are dropped (with the buffer).
    enum class eRelayAdmit { kPass, kWait, kRefuse };
    eRelayAdmit AdmitRelay(cMessageBuffer& b, uint32_t sender, uint8_t type, const uint8_t* m,
                           uint32_t n);
    // Under the PlayerMap guard: the players whose waiting messages pass kHeldDropBytes, and
    // while all players' together pass kAllHeldDropBytes, the ones with the most.
    std::vector<uint32_t> OverHeldBounds();
    // Under the PlayerMap guard: whether a creation or an update of kind->type may be let in
    // (the rest are checked when served), with the reason logged when not; fills in the rest
    // of kind from the message.
    bool AdmissibleObjectMessage(const cServerPlayer& player, const uint8_t* m, uint32_t n,
                                 cHeldRelays::sKind* kind);
    // Under the PlayerMap guard: puts the update in place of the player's waiting update of
    // the same object when it carries every field that one did; false when none was replaced.
    bool ReplacesWaitingUpdate(cServerPlayer& player, uint32_t netId, const uint8_t* m, uint32_t n);
    // Under the PlayerMap guard. The rates of all players' relay allowance and of each player's
    // fair part of it, the part kept for players within theirs, the most that may be kept from
    // the messages beyond their parts, and the most a quiet player saved.
    struct sSharedRelay {
        sByteRate all;
        sByteRate share;
        int64_t kept = 0;
        int64_t keptMost = 0;
        int64_t quietSaved = 0;
    };
    sSharedRelay SharedRelay(uint32_t now);
    // Under the PlayerMap guard: what the player saved while quiet (nothing is earned while its
    // messages wait).
    int64_t QuietLeft(cServerPlayer& player, uint32_t now);
    // Under the PlayerMap guard: its queue is not empty and its own credit covers the front, so
    // only the shared allowance decides whether it goes.
    bool ReadyToServe(cServerPlayer& player, uint32_t now);
    // Under the PlayerMap guard: takes the message's bytes when the allowances let it pass now,
    // as far as reach goes: within the player's fair part, or what it saved while quiet, or
    // beyond both. Why it may not otherwise.
    enum class eRelayRoom { kTaken, kOwn, kShared };
    enum class eRelayReach { kShare, kShareOrQuiet, kAny };
    eRelayRoom TakeRelayRoom(cServerPlayer& player, uint32_t bytes, eRelayReach reach,
                             const sSharedRelay& shared);
    // Under the PlayerMap guard: another player's queue waits for the shared allowance (not for
    // its own), so the player may not go past its fair part.
    bool OthersWaitForShare(const cServerPlayer& player, uint32_t now);
    // Under the PlayerMap guard: the message joins the end of the player's queue.
    void HoldRelay(cServerPlayer& player, const cHeldRelays::sKind& kind, const uint8_t* m,
                   uint32_t n);
    // Under the PlayerMap guard: the next waiting message whose turn came, taken out of its
    // queue with its bytes taken from the allowances; false when none may go now.
    bool NextHeldRelay(uint32_t* sender, std::vector<uint8_t>* message);
    // Players whose reading is to be held or read again, as their queues stand now.
    void UpdateHeldReading(std::vector<std::pair<uint32_t, bool>>* changes);
    void ApplyHeldReading(const std::vector<std::pair<uint32_t, bool>>& changes);
    // Under the PlayerMap guard: an update refused; told in the next notice.
    void NoteRefusal(cServerPlayer& player, uint8_t type, const uint8_t* m, uint32_t n);
    // Tells the players the refusals that are due (all of them when now is set).
    void TellRefusals(bool now);
    // While it lives, what this thread logs is on the account of the player whose message it
    // handles.
    class cLogAccount {
      public:
        cLogAccount(const NetServer* server, uint32_t sender);
        ~cLogAccount();
        cLogAccount(const cLogAccount&) = delete;
        cLogAccount& operator=(const cLogAccount&) = delete;

      private:
        const NetServer* mServer;
        uint32_t mSender;
    };
    // Writes a formatted log line to the error stream and the debugger, whatever its player's
    // allowance.
    void WriteLog(const char* text);
    // WriteLog, with the bytes taken from the whole log's allowance.
    void WriteSpent(const char* text);
    // Writes a line of this kind (its format) when the whole log's allowance has room for it;
    // false, the line counted as left out, when not.
    bool WriteWithinTotal(const char* kind, const char* text);
    // Whether a line of this kind may be written now, within the whole log's allowance; when
    // not it is counted as left out (in the sender's own count too). counts gets the count of
    // the lines left out when it is due: when writing starts again, or a minute after the
    // first of them.
    bool TotalLogAllowed(const char* kind, uint32_t sender, std::string* counts);
    // Under mLogAllowanceLock: the lines left out as a log line; counting starts anew.
    std::string TakeLeftOutCounts(uint32_t nowMs);
    // Writes the count of lines left out when it is due (or at once).
    void FlushLogCounts(bool now);
    // Whether the line may be written on the account of the player whose message is handled
    // (counted as left out when not); with the lines left out before it, to be said first.
    bool LogAllowed(uint32_t sender, uint32_t* leftOut);
    // Says how many lines of a leaving player were left out, and forgets its allowance.
    void ForgetLogAllowance(uint32_t playerId);
    // The player's log allowance as it stands (a full one when it logged nothing), and one to
    // start a joining player with.
    cByteCredit LogCredit(uint32_t playerId);
    void SetLogCredit(uint32_t playerId, const cByteCredit& credit);
    sAllowanceRates AllowanceRates() const;
    // A joining player starts with what was kept for its address; a leaving one's are kept.
    void TakeKeptAllowances(cServerPlayer& player);
    void KeepAllowances(cServerPlayer& player, const cByteCredit& logCredit);
    // Charges the sender's relay credit for the objects of others its message walked.
    void ChargeWalk(uint32_t sender, size_t objects);
    // Logs a player's refusal at a cap the first time only.
    void LogCapOnce(uint32_t playerId, uint32_t cap, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Logs, the first time only, that a player passes on more than its allowance lets it.
    void LogRelayRefused(uint32_t playerId, uint32_t bytesPerSecond, uint8_t type);
    enum class eStackChange { kTransfer, kPush, kPop };
    bool ChangeStack(uint32_t sender, uint32_t netId, eStackChange change,
                     std::span<const uint8_t> bytes, uint32_t popSize, const char* unknownText);
    // Under the PlayerMap guard: one step of the player's object dump, its bytes in sentBytes.
    // kShortOfShared: it goes on, and its player would have taken more than the shared dump
    // allowance had. beyondSharedBytes > 0: a turn of at most that many bytes beyond the shared
    // allowance, paced by the player's own allowance and reading alone.
    enum class eDumpStep { kEnded, kGoing, kShortOfShared };
    eDumpStep DumpObjectsStep(cMessageBuffer& buffer, cServerPlayer& player,
                              int64_t beyondSharedBytes = 0, size_t* sentBytes = nullptr);
    // Under the PlayerMap guard: the player's dump under way ends here.
    void EndDump(cServerPlayer& player);
    // Relays an object's create or update (relay mode 1) to the players that have it or will
    // not be sent it by their dump under way.
    bool RelayObjectMessage(uint32_t sender, uint32_t netId, const uint8_t* message,
                            uint32_t length);
    // Runs of consecutive removed ids, relayed as the client's kObjectRemove.
    void RelayRemovedRuns(uint32_t sender, const std::vector<uint32_t>& removedIds);
    // Relays the received bytes with the server bit set on the type byte.
    static void MarkFromServer(uint8_t* message) { message[1] |= kServerTypeBit; }
    sNetStamp Stamp() const { return sNetStamp{true, ServerTime()}; }
    bool SendBuilt(uint32_t playerId, const sByteWriter& w);
    void WriteLine(FILE* stream, const char* text);
    void HeartbeatThread();
    void ReleaseScoreClient();
    void ReadConfig(FILE* file);
    void ConsoleThread();
    bool RemoveObjectsWhere(cMessageBuffer& buffer, uint32_t owner, bool all);

    int32_t mLogLevel = kServerLogLevel;
    sOutputLimits mOutputLimits;
    bool mConfigMissing = false;
    FILE* mOut = stdout;
    FILE* mErr = stderr;
    int mConsoleFd = 0;
    std::string mGameOptionsFolder;
    std::string mScoreHost;                // empty: the client's built-in address
    uint16_t mScorePort = 0;               // 0: the client's built-in port
    std::mutex mIdLock;                    // the next net id
    std::atomic<bool> mPlayerLeft{false};  // since the last Idle
    std::atomic<bool> mEnding{false};      // Shutdown removes the players still in the game
    // Relays of object data and of the others (player data, groups) so far, under the
    // PlayerMap guard: a player ready again after missing none needs no new dump.
    uint64_t mObjectRelays = 0;
    uint64_t mPlayerRelays = 0;
    std::atomic<uint32_t> mDumpsUnderWay{0};
    cKernelEvent mQuitEvent{true, false};
    cKernelThread mHeartbeatThread;
    cKernelThread mConsoleThread;
    // Joins waiting on the score database, and the ones whose leave arrived meanwhile: such a
    // leave is applied as soon as the join completes. Under the PlayerMap guard.
    std::map<uint32_t, std::string> mJoinsInProgress;  // id -> name
    std::set<uint32_t> mLeftDuringJoin;
    // (player, cap) pairs already logged; the innermost lock of the server.
    std::mutex mCapLogLock;
    std::set<std::pair<uint32_t, uint32_t>> mCapsLogged;
    // What each player's messages may still have logged, and the lines left out since the
    // last one written; an innermost lock as well.
    struct sLogAllowance {
        cByteCredit credit;
        uint32_t leftOut = 0;
    };
    std::mutex mLogAllowanceLock;
    std::map<uint32_t, sLogAllowance> mLogAllowances;
    cByteCredit mAllPlayersLogCredit;
    // The whole log's allowance, and the lines left out past it by kind (their format: the
    // program's own, so there are only so many).
    cByteCredit mTotalLogCredit;
    struct sLeftOutLines {
        std::map<const char*, uint32_t> kinds;
        uint32_t lines = 0;
        uint32_t sinceMs = 0;  // the first of them
    };
    sLeftOutLines mLeftOut;
    // What all players together may still have passed on, and drawn of dumps; under the
    // PlayerMap guard.
    cByteCredit mAllPlayersRelayCredit;
    cByteCredit mAllPlayersDumpCredit;
    // Which dumps are first draws; under the PlayerMap guard.
    cFirstDraws mFirstDraws;
    // The turns given to repeated draws that waited so far, whether the next call steps one of
    // them ahead of the first draws, and the bytes first draws took outside the shared
    // allowance while one waited, not yet taken by it; under the PlayerMap guard.
    uint64_t mDrawTurns = 0;
    bool mRepeatedDrawsTurn = false;
    size_t mDrawTurnBytes = 0;
    // Players with messages waiting and players with refusals untold (hints: counted again
    // under the PlayerMap guard when they are served and told), and the bytes served beyond their
    // fair parts to the player served last: one that begins to wait starts from it, so time
    // spent not waiting earns no head start. Under the PlayerMap guard.
    std::atomic<uint32_t> mHeldPlayers{0};
    std::atomic<uint32_t> mRefusalsUntold{0};
    uint64_t mServedBeyondShare = 0;
    // The buffer for the waiting messages handled, and the lock of the thread that handles them
    // (the receive thread).
    std::mutex mHeldServeLock;
    cMessageBuffer mHeldBuffer{kDumpBufferBytes};
    // What players who left had spent, by their address; an innermost lock.
    std::mutex mKeptLock;
    cKeptAllowances mKeptAllowances;
    // The last objects removed, with their owners, oldest first: a client goes on changing the
    // AI stack of an occupant it has just removed (at every game's end), which is no error.
    std::mutex mRemovedLock;
    std::deque<std::pair<uint32_t, uint32_t>> mRecentlyRemoved;  // (net id, owner)
    bool RecentlyRemoved(uint32_t netId, uint32_t owner);
};
