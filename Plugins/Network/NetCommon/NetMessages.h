#pragma once
// Builders and parsers of every message of the wire protocol. Each message is one record of
// native fields; variable parts (custom data, raw bytes, texts, id lists) are views into the
// message they were parsed from and are valid only as long as that message's bytes are.
//
//   std::vector<uint8_t> bytes = BuildNetMessage(sMsgObjectRemove{5, 7});
//   sMsgObjectRemove remove;
//   if (ParseNetMessage(bytes, &remove)) ...
//
// Parsers trust nothing: the header must carry kMessageVersion and the message's type (bit 7
// ignored), every field and every counted or measured part must lie inside the given bytes,
// and a message that breaks a rule is refused whole. Bytes after the layout are ignored.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "Include/sNetMessageHeader.h"
#include "Include/sNetObjectHeader.h"
#include "Include/sPilotRecord.h"
#include "Include/sScoreDelta.h"
#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"
#include "Plugins/Network/NetCommon/NetMessageTypes.h"

class cNetObject;

// Who builds a message: MatchServer sets kServerTypeBit and writes its game time; a client
// writes neither. Nobody sends a receive time.
struct sNetStamp {
    bool fromServer = false;
    uint32_t serverTime = 0;
};
inline constexpr sNetStamp kClientStamp{};

// A run of little-endian u32 values inside a message (net ids of kTransferOwnership).
struct sU32List {
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    uint32_t operator[](uint32_t i) const;
};

// ---- header --------------------------------------------------------------------------------

void WriteNetHeader(sByteWriter& w, uint8_t type, sNetStamp stamp);
// The header of a message of at least 12 bytes, as it stands (version not checked).
bool ReadNetHeader(std::span<const uint8_t> message, sNetMessageHeader* out);
// The message type without bit 7, or 0 when the bytes are too short to hold a header.
uint8_t NetMessageType(std::span<const uint8_t> message);

// ---- object messages -----------------------------------------------------------------------

struct sMsgObjectCreate {
    static constexpr uint8_t kType = kObjectCreate;
    uint32_t timeStamp = 0;               // the sender's server time when it announced the object
    sNetObjectHeader header{};            // customLength is written as customData's size
    std::span<const uint8_t> customData;  // at most kMaxCustomDataBytes
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};
// The creation message of an object as it stands (header and custom data).
sMsgObjectCreate ObjectCreateFrom(uint32_t timeStamp, const cNetObject& object);

struct sMsgObjectUpdate {
    static constexpr uint8_t kType = kObjectUpdate;
    uint32_t timeStamp = 0;
    uint32_t netId = 0;
    std::span<const uint8_t> packed;  // the packed object record (Packer.h), to the end
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};
// kObjectUpdate with the object packed in place behind the net id; false when it does not fit
// (w.Size() then tells what the whole message needs) or the object cannot be packed.
bool BuildObjectUpdate(sByteWriter& w, sNetStamp stamp, uint32_t timeStamp, uint32_t netId,
                       const cNetObject& object, uint32_t mask);

struct sMsgObjectRemove {
    static constexpr uint8_t kType = kObjectRemove;
    uint32_t firstId = 0;
    uint32_t lastId = 0;  // inclusive
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgObjectCollision {
    static constexpr uint8_t kType = kObjectCollision;
    static constexpr uint8_t kMaxExtra = 4;
    int32_t impact = 0;
    uint32_t netId1 = 0;
    uint32_t ownerId1 = 0;  // the sender's own player id
    uint32_t netId2 = 0;
    uint32_t ownerId2 = 0;
    int32_t value = 0;       // passed through unchanged
    uint8_t kind = 0;        // 1 collision, 0 notice
    uint8_t extraCount = 0;  // meaningful bytes of extra; a larger count read is cut to 4
    uint8_t extra[kMaxExtra] = {};
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgSetPlayersObject {
    static constexpr uint8_t kType = kSetPlayersObject;
    uint32_t playerId = 0;
    uint32_t netId = 0;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

// The AI command stack image of an object, or one command record pushed onto it; carried
// opaquely.
struct sMsgObjectStackXFer {
    static constexpr uint8_t kType = kObjectStackXFer;
    uint32_t netId = 0;
    std::span<const uint8_t> data;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};
struct sMsgObjectStackPush : sMsgObjectStackXFer {
    static constexpr uint8_t kType = kObjectStackPush;
};

struct sMsgObjectStackPop {
    static constexpr uint8_t kType = kObjectStackPop;
    uint32_t netId = 0;
    uint32_t size = 0;  // bytes of the command popped
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgTransferOwnership {
    static constexpr uint8_t kType = kTransferOwnership;
    uint32_t fromPlayer = 0;  // the sender's own id
    uint32_t toPlayer = 0;
    sU32List transfer;  // count 0: every object of the sender except those kept
    sU32List keep;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

// ---- player messages -----------------------------------------------------------------------

struct sMsgPlayerJoined {
    static constexpr uint8_t kType = kPlayerJoined;
    // The fixed part only. Read forces both texts to end in a zero and sets blobLength to 0:
    // the blob does not travel, so nobody may copy blobLength bytes behind a joined record.
    sPilotRecord record{};
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgPlayerChanged {
    static constexpr uint8_t kType = kPlayerChanged;
    uint32_t timeStamp = 0;
    uint32_t playerId = 0;
    std::span<const uint8_t> packed;  // the packed pilot record (Packer.h)
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};
// kPlayerChanged with the record packed in place; false when it does not fit (w.Size() then
// tells what the whole message needs) or the record cannot be packed. Never a cut record.
bool BuildPlayerChanged(sByteWriter& w, sNetStamp stamp, uint32_t timeStamp, uint32_t playerId,
                        const sPilotRecord& record, uint32_t changeFlags);

struct sMsgPlayerLeft {
    static constexpr uint8_t kType = kPlayerLeft;
    uint32_t playerId = 0;
    uint32_t newHostId = 0;  // 0: the host does not change
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgRequestPlayerState {
    static constexpr uint8_t kType = kRequestPlayerState;
    int32_t state = 0;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgAllPlayersInState {
    static constexpr uint8_t kType = kAllPlayersInState;
    int32_t state = 0;  // -1: none
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgPlayerReadyPlayers {
    static constexpr uint8_t kType = kPlayerReadyPlayers;
    uint8_t ready = 0;  // 0xFF ready, 0 not
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};
struct sMsgPlayerReadyObjects : sMsgPlayerReadyPlayers {
    static constexpr uint8_t kType = kPlayerReadyObjects;
};

struct sMsgAssignPoints {
    static constexpr uint8_t kType = kAssignPoints;
    uint32_t targetPlayer = 0;
    uint32_t count = 0;
    const uint8_t* records = nullptr;  // count records of kScoreDeltaBytes
    // Read refuses a message with a record whose table or index is outside the pilot record.
    sScoreDelta Delta(uint32_t i) const;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};
// Builds from native records (any alignment).
sMsgAssignPoints AssignPointsFrom(uint32_t targetPlayer, std::span<const sScoreDelta> deltas);

// ---- ids, time and game flow ---------------------------------------------------------------

// Messages with no payload.
template <uint8_t T>
struct sMsgHeaderOnly {
    static constexpr uint8_t kType = T;
    void Write(sByteWriter&) const {}
    bool Read(sByteReader& r) { return r.Ok(); }
};
using sMsgReqWorldDump = sMsgHeaderOnly<kReqWorldDump>;
using sMsgReqNetIDBlock = sMsgHeaderOnly<kReqNetIDBlock>;
using sMsgReqGo = sMsgHeaderOnly<kReqGo>;
using sMsgReqPlayers = sMsgHeaderOnly<kReqPlayers>;
using sMsgPlayerReady = sMsgHeaderOnly<kPlayerReady>;
using sMsgLastPlayerSent = sMsgHeaderOnly<kLastPlayerSent>;
using sMsgLastObjectSent = sMsgHeaderOnly<kLastObjectSent>;
using sMsgResignAsHost = sMsgHeaderOnly<kResignAsHost>;

// The header and one zero byte (13 bytes); the byte is not required on receipt.
struct sMsgRequestMapData {
    static constexpr uint8_t kType = kRequestMapData;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r) { return r.Ok(); }
};

struct sMsgNetIDBlock {
    static constexpr uint8_t kType = kNetIDBlock;
    uint32_t firstId = 0;
    uint32_t lastId = 0;  // first + count - 1
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgPing {
    static constexpr uint8_t kType = kPing;
    uint32_t pingId = 0;  // MatchServer's game time when it sent the ping
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgPingResponse {
    static constexpr uint8_t kType = kPingResponse;
    uint32_t pingId = 0;
    void Write(sByteWriter& w) const;  // then a reserved u32 of 0
    bool Read(sByteReader& r);
};

struct sMsgSetTime {
    static constexpr uint8_t kType = kSetTime;
    uint32_t pingId = 0;
    uint32_t latencyMs = 0;  // half the round trip MatchServer measured
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgDie {
    static constexpr uint8_t kType = kDie;
    // 1 wrong protocol version, 2 shutting down, 3 removed by the operator, 4 unknown or
    // illicit message
    uint32_t reason = 0;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgGo {
    static constexpr uint8_t kType = kGo;
    uint32_t hostPlayerId = 0;
    uint32_t serverTime = 0;  // MatchServer's game time (a reserved 0 sits before it)
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgGameStart {
    static constexpr uint8_t kType = kGameStart;
    // Written in the client form (length without the zero, then text and a zero) or the
    // server form (length with the zero); read as the counted bytes up to the first zero, in
    // the server form when the last counted byte is a zero.
    std::string_view text;
    bool serverForm = false;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgSetAlarm {
    static constexpr uint8_t kType = kSetAlarm;
    uint32_t alarmId = 0;
    uint32_t timeSet = 0;  // server time when the alarm was set
    uint32_t delayMs = 0;  // 0 cancels
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgSetGameStatus {
    static constexpr uint8_t kType = kSetGameStatus;
    int32_t status = 0;  // non-zero closes the session to joining players
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgSendMapData {
    static constexpr uint8_t kType = kSendMapData;
    uint8_t flag = 0;                  // clients 1 or 0, MatchServer 0xFF or 0
    uint32_t nameLength = 0;           // as sent; the map signal follows whether it is 0
    std::string_view name;             // the counted bytes up to the first zero
    void Write(sByteWriter& w) const;  // writes name's size as the length, then name and a zero
    bool Read(sByteReader& r);
};

struct sMsgRawConfigData {
    static constexpr uint8_t kType = kRawConfigData;
    std::span<const uint8_t> data;  // a game-options record
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

// ---- groups --------------------------------------------------------------------------------

struct sMsgGroupCreate {
    static constexpr uint8_t kType = kGroupCreate;
    uint32_t groupId = 0;
    uint32_t netId = 0xFFFFFFFF;  // all bits from a client; MatchServer writes the group's id
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgGroupDestroy {
    static constexpr uint8_t kType = kGroupDestroy;
    uint32_t groupId = 0;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgGroupAssociate {
    static constexpr uint8_t kType = kGroupAssociate;
    uint32_t playerId = 0;
    uint32_t groupId = 0;
    uint8_t join = 0;  // 1 join, 0 resign
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgNominateHost {
    static constexpr uint8_t kType = kNominateHost;
    uint32_t newHostId = 0;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

// ---- raw data and the occupant pool --------------------------------------------------------

struct sMsgRawData {
    static constexpr uint8_t kType = kRawData;
    uint32_t player = 0;  // the target on the way up (0 every other player), the sender down
    uint32_t value = 0;   // user value; a reply's request value
    std::span<const uint8_t> data;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};
struct sMsgRawDataReply : sMsgRawData {
    static constexpr uint8_t kType = kRawDataReply;
};

// Each text is at most 255 characters: its length travels in one byte.
inline constexpr size_t kMaxPoolTextBytes = 255;

struct sMsgWantNewOccupant {
    static constexpr uint8_t kType = kWantNewOccupant;
    uint32_t playerId = 0;  // the requester's own id
    std::string_view textA;
    std::string_view textB;
    void Write(sByteWriter& w) const;  // a text longer than 255 characters fails the writer
    bool Read(sByteReader& r);
};

struct sMsgRemoveOccFromPool {
    static constexpr uint8_t kType = kRemoveOccFromPool;
    std::string_view textA;
    std::string_view textB;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

struct sMsgNewOccupantAck {
    static constexpr uint8_t kType = kNewOccupantAck;
    uint32_t targetPlayer = 0;
    int32_t value = 0;
    void Write(sByteWriter& w) const;
    bool Read(sByteReader& r);
};

// ---- building and parsing ------------------------------------------------------------------

// Writes the whole message at the writer's position; false when it does not fit (w.Size()
// then tells what it needs) or a field cannot be represented.
template <class M>
bool BuildNetMessage(sByteWriter& w, const M& message, sNetStamp stamp = kClientStamp) {
    WriteNetHeader(w, M::kType, stamp);
    message.Write(w);
    return w.Ok();
}

// The bytes a message takes.
template <class M>
size_t NetMessageSize(const M& message) {
    sByteWriter w = sByteWriter::Measuring();
    BuildNetMessage(w, message);
    return w.Size();
}

// The whole message in a vector of its own; empty when a field cannot be represented.
template <class M>
std::vector<uint8_t> BuildNetMessage(const M& message, sNetStamp stamp = kClientStamp) {
    std::vector<uint8_t> bytes(NetMessageSize(message));
    sByteWriter w(bytes.data(), bytes.size());
    if (!BuildNetMessage(w, message, stamp)) bytes.clear();
    return bytes;
}

// True and the message when the bytes hold a well-formed message of M's type.
template <class M>
bool ParseNetMessage(std::span<const uint8_t> bytes, M* out) {
    sNetMessageHeader header;
    if (!ReadNetHeader(bytes, &header) || header.version != kMessageVersion ||
        (header.type & kNetMessageTypeMask) != M::kType)
        return false;
    sByteReader r(bytes.subspan(kNetMessageHeaderBytes));
    M message{};
    if (!message.Read(r) || !r.Ok()) return false;
    *out = message;
    return true;
}
