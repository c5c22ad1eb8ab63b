#pragma once
// The server's record of one player, owned by the PlayerMap.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "Include/sPilotRecord.h"
#include "MatchServer/Core/ByteCredit.h"
#include "MatchServer/Core/FirstDraws.h"
#include "MatchServer/Core/HeldRelays.h"
#include "MatchServer/Scores/ScoreExchange.h"

class NetServer;

// Player flags.
inline constexpr uint32_t kPlayerFlagActive = 0x1;        // ServerGo done
inline constexpr uint32_t kPlayerFlagReadyPlayers = 0x2;  // wants player data
inline constexpr uint32_t kPlayerFlagReadyObjects = 0x4;  // wants object data
inline constexpr uint32_t kPlayerFlagGoRequested = 0x8;
inline constexpr uint32_t kPlayerFlagUnresponsive = 0x10;

enum class ePlayerChange { kApplied, kMalformed, kRenamed };

inline constexpr int32_t kNoPlayerState = -1;
inline constexpr size_t kServerPlayerNameBytes = 32;  // 31 characters and a zero

class cServerPlayer {
  public:
    cServerPlayer(NetServer* server, uint32_t playerId);
    virtual ~cServerPlayer() = default;
    cServerPlayer(const cServerPlayer&) = delete;
    cServerPlayer& operator=(const cServerPlayer&) = delete;

    // Takes a whole received pilot record (fixed part and blob): false, nothing changed, when
    // the bytes are shorter than the record or its blob, or the blob exceeds kMaxPilotBlobBytes.
    virtual bool SetFromPilotRecord(const uint8_t* bytes, size_t length);
    // Applies a packed player change to the stored record. Nothing changes when it is
    // malformed, or when its name, cut as SetName cuts it, is not the player's: a player is
    // known to the others, and its career to the database, by the name it joined with.
    ePlayerChange ApplyPlayerChange(const uint8_t* packed, size_t length);

    // At most 31 bytes, cut between UTF-8 characters (a character the limit would split is left
    // out whole); also written into the pilot record's name. Null gives "".
    void SetName(const char* name);
    const char* Name() const { return mName; }

    uint32_t Id() const { return mPlayerId; }
    sPilotRecord& Record() { return mRecord.record; }
    const sPilotRecord& Record() const { return mRecord.record; }

    bool Has(uint32_t flag) const { return (mFlags & flag) != 0; }
    void Set(uint32_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
    uint32_t Flags() const { return mFlags; }

    // The heartbeat thread and the receive thread both change it (under the PlayerMap guard).
    int16_t UnansweredPings() const { return int16_t(mUnansweredPings.load()); }
    // The last ping's id and the server time it went (lastPingId, lastPingTime).
    void PingSent(uint32_t pingId, uint32_t sentAt);
    // True when the id is one of the pings kept as unanswered.
    bool PingPending(uint32_t pingId) const;
    // True when the ping id is one of the pings sent and not yet answered, which is then
    // answered. A client whose answers come back after the next beat stays answering; one that
    // answers ids it never read, or one ping many times, buys no credit.
    bool PingAnswered(uint32_t pingId);

    // The first ids of the blocks given to the player, ascending (blocks are handed out in
    // ascending order); it may create objects with ids from them.
    bool OwnsIdBlockOf(uint32_t netId, uint32_t blockSize) const;
    // Or with the ids of objects handed to it (at most kMaxHandedIdsPerPlayer of them are kept).
    bool WasHanded(uint32_t netId) const { return handedIds.count(netId) != 0; }

    uint32_t objectNetId = 0;
    uint32_t lastPingId = 0;    // set by PingSent
    uint32_t lastPingTime = 0;  // set by PingSent
    int32_t latencyMs = 0;
    int32_t requestedState = kNoPlayerState;
    bool scored = false;  // the career came from the pilot's row
    eCareerRow careerRow = eCareerRow::kNone;
    // The server time of its first go (how long it has played), and whether its career came
    // back from the waiting save of a game it played.
    uint32_t activeSinceMs = 0;
    bool playedBefore = false;
    std::vector<uint32_t> idBlocks;
    std::set<uint32_t> handedIds;
    // Players whose collisions the server delivered to this player's objects: the ones it may
    // give points to.
    std::set<uint32_t> hitBy;
    // Its fair part of all players' relay allowance.
    cByteCredit shareCredit;
    // What it saved of the shared allowance while none of its messages waited: a world made
    // after a quiet while goes out at once, whoever else keeps sending. Earned only while
    // nothing of its waits; empty at its join.
    cByteCredit quietCredit;
    // Its relayed messages that wait for their turn, oldest first (whole messages, copied);
    // whether its reading is held meanwhile; the bytes served to it beyond its fair part while
    // it waited (NetServer orders the waiting players by it).
    cHeldRelays held;
    bool readingHeld = false;
    uint64_t servedBeyondShare = 0;
    // Its updates refused since it was last told, the last of them (type and net id), and when
    // it was last told.
    uint32_t refusedUntold = 0;
    uint8_t refusedType = 0;
    uint32_t refusedNetId = 0;
    bool toldBefore = false;
    uint32_t toldMs = 0;

    // The object dump under way, sent in steps as the player reads it: the next net id to send.
    bool dumpUnderWay = false;
    uint32_t dumpNext = 0;
    eDraw draw = eDraw::kRepeated;  // the kind of that dump (cFirstDraws)
    // Since when that dump (a repeated one) was first held back for the shared dump allowance,
    // and the number of its last turn with the first draws (0: none yet).
    bool drawHeld = false;
    uint32_t drawHeldSinceMs = 0;
    uint64_t drawTurn = 0;
    // It was sent every object, at that server time, and has not said "not ready" since.
    bool hasObjects = false;
    uint32_t objectsSentMs = 0;
    // It was sent every player, at that server time, and missed no relay of player data
    // since: the count of such relays when it last stopped being ready tells whether it
    // missed any.
    bool hasPlayers = false;
    uint32_t playersSentMs = 0;
    uint64_t playerRelaysSeen = 0;
    // What it may still have passed on: raw data, every relayed kind together, whole dumps.
    cByteCredit rawDataCredit;
    cByteCredit relayCredit;
    cByteCredit dumpCredit;
    // What telling everybody that all are in one state may still cost it.
    cByteCredit stateNoticeCredit;
    // Where its connection comes from ("" unknown): what it spent is kept by it when it leaves.
    std::string address;

  private:
    uint32_t mPlayerId;
    NetServer* mServer;
    std::atomic<uint32_t> mUnansweredPings{0};
    // The ids of the latest unanswered pings, oldest first. A silent player is marked at four
    // and no longer pinged, so a few are all there ever are.
    static constexpr size_t kKeptPings = 8;
    std::array<uint32_t, kKeptPings> mPendingPings{};
    size_t mPendingCount = 0;
    sPilotRecordBuffer mRecord{};
    char mName[kServerPlayerNameBytes] = "unknown";
    uint32_t mFlags = 0;
};
