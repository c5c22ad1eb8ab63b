#pragma once
// Builders and parsers of every message of the wire protocol. Each message is one record of
// native fields; variable parts (custom data, raw bytes, texts, id lists) are views into the
// message they were parsed from and are valid only as long as that message's bytes are. Each
// record lists its fields once, in wire order (Fields(), of the kinds in NetMessageFields.h):
// that list both builds and parses the message, and its fixed bytes are asserted against the
// message's size.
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

#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"
#include "Include/sNetMessageHeader.h"
#include "Include/sNetObjectHeader.h"
#include "Include/sPilotRecord.h"
#include "Include/sScoreDelta.h"
#include "Plugins/Network/NetCommon/NetMessageFields.h"
#include "Plugins/Network/NetCommon/NetMessageTypes.h"

class cNetObject;

// Who builds a message: MatchServer sets kServerTypeBit and writes its game time; a client
// writes neither. Nobody sends a receive time.
struct sNetStamp {
    bool fromServer = false;
    uint32_t serverTime = 0;
};
inline constexpr sNetStamp kClientStamp{};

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
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgObjectCreate;
        return List(Num(&M::timeStamp), ObjectAndData(&M::header, &M::customData));
    }
};
static_assert(NetMessageFixedBytes<sMsgObjectCreate>() == 144);
static_assert(NetFieldOffset(&sMsgObjectCreate::header) == 16);
// The creation message of an object as it stands (header and custom data).
sMsgObjectCreate ObjectCreateFrom(uint32_t timeStamp, const cNetObject& object);

struct sMsgObjectUpdate {
    static constexpr uint8_t kType = kObjectUpdate;
    uint32_t timeStamp = 0;
    uint32_t netId = 0;
    std::span<const uint8_t> packed;  // the packed object record (Packer.h), to the end
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgObjectUpdate;
        return List(Num(&M::timeStamp), Num(&M::netId), Rest(&M::packed));
    }
};
static_assert(NetMessageFixedBytes<sMsgObjectUpdate>() == 20);
// kObjectUpdate with the object packed in place behind the net id; false when it does not fit
// (w.Size() then tells what the whole message needs) or the object cannot be packed.
bool BuildObjectUpdate(sByteWriter& w, sNetStamp stamp, uint32_t timeStamp, uint32_t netId,
                       const cNetObject& object, uint32_t mask);

struct sMsgObjectRemove {
    static constexpr uint8_t kType = kObjectRemove;
    uint32_t firstId = 0;
    uint32_t lastId = 0;  // inclusive
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgObjectRemove;
        return List(Num(&M::firstId), Num(&M::lastId));
    }
};
static_assert(NetMessageFixedBytes<sMsgObjectRemove>() == 20);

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
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgObjectCollision;
        return List(Num(&M::impact), Num(&M::netId1), Num(&M::ownerId1), Num(&M::netId2),
                    Num(&M::ownerId2), Num(&M::value), Num(&M::kind),
                    CountedArray(&M::extraCount, &M::extra));
    }
};
static_assert(NetMessageFixedBytes<sMsgObjectCollision>() == 42);

struct sMsgSetPlayersObject {
    static constexpr uint8_t kType = kSetPlayersObject;
    uint32_t playerId = 0;
    uint32_t netId = 0;
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgSetPlayersObject;
        return List(Num(&M::playerId), Num(&M::netId));
    }
};
static_assert(NetMessageFixedBytes<sMsgSetPlayersObject>() == 20);

// The AI command stack image of an object, or one command record pushed onto it; carried
// opaquely.
struct sMsgObjectStackXFer {
    static constexpr uint8_t kType = kObjectStackXFer;
    uint32_t netId = 0;
    std::span<const uint8_t> data;
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgObjectStackXFer;
        return List(Num(&M::netId), Counted(&M::data));
    }
};
static_assert(NetMessageFixedBytes<sMsgObjectStackXFer>() == 20);
struct sMsgObjectStackPush : sMsgObjectStackXFer {
    static constexpr uint8_t kType = kObjectStackPush;
};

struct sMsgObjectStackPop {
    static constexpr uint8_t kType = kObjectStackPop;
    uint32_t netId = 0;
    uint32_t size = 0;  // bytes of the command popped
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgObjectStackPop;
        return List(Num(&M::netId), Num(&M::size));
    }
};
static_assert(NetMessageFixedBytes<sMsgObjectStackPop>() == 20);

struct sMsgTransferOwnership {
    static constexpr uint8_t kType = kTransferOwnership;
    uint32_t fromPlayer = 0;  // the sender's own id
    uint32_t toPlayer = 0;
    sU32List transfer;  // count 0: every object of the sender except those kept
    sU32List keep;
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgTransferOwnership;
        return List(Num(&M::fromPlayer), Num(&M::toPlayer), ListCount(&M::transfer),
                    ListCount(&M::keep), ListItems(&M::transfer), ListItems(&M::keep));
    }
};
static_assert(NetMessageFixedBytes<sMsgTransferOwnership>() == 28);

// ---- player messages -----------------------------------------------------------------------

struct sMsgPlayerJoined {
    static constexpr uint8_t kType = kPlayerJoined;
    // The fixed part only. Read forces both texts to end in a zero and sets blobLength to 0:
    // the blob does not travel, so nobody may copy blobLength bytes behind a joined record.
    sPilotRecord record{};
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgPlayerJoined;
        return List(PilotFixedPart(&M::record));
    }
};
static_assert(NetMessageFixedBytes<sMsgPlayerJoined>() == 1088);

struct sMsgPlayerChanged {
    static constexpr uint8_t kType = kPlayerChanged;
    uint32_t timeStamp = 0;
    uint32_t playerId = 0;
    std::span<const uint8_t> packed;  // the packed pilot record (Packer.h)
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgPlayerChanged;
        return List(Num(&M::timeStamp), Num(&M::playerId), Counted(&M::packed));
    }
};
static_assert(NetMessageFixedBytes<sMsgPlayerChanged>() == 24);
// kPlayerChanged with the record packed in place; false when it does not fit (w.Size() then
// tells what the whole message needs) or the record cannot be packed. Never a cut record.
bool BuildPlayerChanged(sByteWriter& w, sNetStamp stamp, uint32_t timeStamp, uint32_t playerId,
                        const sPilotRecord& record, uint32_t changeFlags);

struct sMsgPlayerLeft {
    static constexpr uint8_t kType = kPlayerLeft;
    uint32_t playerId = 0;
    uint32_t newHostId = 0;  // 0: the host does not change
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgPlayerLeft;
        return List(Num(&M::playerId), Num(&M::newHostId));
    }
};
static_assert(NetMessageFixedBytes<sMsgPlayerLeft>() == 20);

struct sMsgRequestPlayerState {
    static constexpr uint8_t kType = kRequestPlayerState;
    int32_t state = 0;
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgRequestPlayerState;
        return List(Num(&M::state));
    }
};
static_assert(NetMessageFixedBytes<sMsgRequestPlayerState>() == 16);

struct sMsgAllPlayersInState {
    static constexpr uint8_t kType = kAllPlayersInState;
    int32_t state = 0;  // -1: none
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgAllPlayersInState;
        return List(Num(&M::state));
    }
};
static_assert(NetMessageFixedBytes<sMsgAllPlayersInState>() == 16);

struct sMsgPlayerReadyPlayers {
    static constexpr uint8_t kType = kPlayerReadyPlayers;
    uint8_t ready = 0;  // 0xFF ready, 0 not
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgPlayerReadyPlayers;
        return List(Num(&M::ready));
    }
};
static_assert(NetMessageFixedBytes<sMsgPlayerReadyPlayers>() == 13);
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
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgAssignPoints;
        return List(Num(&M::targetPlayer), Num(&M::count), ScoreDeltas(&M::records, &M::count));
    }
};
static_assert(NetMessageFixedBytes<sMsgAssignPoints>() == 20);
// Builds from native records (any alignment).
sMsgAssignPoints AssignPointsFrom(uint32_t targetPlayer, std::span<const sScoreDelta> deltas);

// ---- ids, time and game flow ---------------------------------------------------------------

// Messages with no payload.
template <uint8_t T>
struct sMsgHeaderOnly {
    static constexpr uint8_t kType = T;
    static constexpr auto Fields() { return netfield::List(); }
};
using sMsgReqWorldDump = sMsgHeaderOnly<kReqWorldDump>;
using sMsgReqNetIDBlock = sMsgHeaderOnly<kReqNetIDBlock>;
using sMsgReqGo = sMsgHeaderOnly<kReqGo>;
using sMsgReqPlayers = sMsgHeaderOnly<kReqPlayers>;
using sMsgPlayerReady = sMsgHeaderOnly<kPlayerReady>;
using sMsgLastPlayerSent = sMsgHeaderOnly<kLastPlayerSent>;
using sMsgLastObjectSent = sMsgHeaderOnly<kLastObjectSent>;
using sMsgResignAsHost = sMsgHeaderOnly<kResignAsHost>;
static_assert(NetMessageFixedBytes<sMsgReqGo>() == kNetMessageHeaderBytes);

// The header and one zero byte (13 bytes); the byte is not required on receipt.
struct sMsgRequestMapData {
    static constexpr uint8_t kType = kRequestMapData;
    static constexpr auto Fields() {
        using namespace netfield;
        return List(SpareZero());
    }
};
static_assert(NetMessageFixedBytes<sMsgRequestMapData>() == 13);

struct sMsgNetIDBlock {
    static constexpr uint8_t kType = kNetIDBlock;
    uint32_t firstId = 0;
    uint32_t lastId = 0;  // first + count - 1
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgNetIDBlock;
        return List(Num(&M::firstId), Num(&M::lastId));
    }
};
static_assert(NetMessageFixedBytes<sMsgNetIDBlock>() == 20);

struct sMsgPing {
    static constexpr uint8_t kType = kPing;
    uint32_t pingId = 0;  // MatchServer's game time when it sent the ping
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgPing;
        return List(Num(&M::pingId));
    }
};
static_assert(NetMessageFixedBytes<sMsgPing>() == 16);

struct sMsgPingResponse {
    static constexpr uint8_t kType = kPingResponse;
    uint32_t pingId = 0;
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgPingResponse;
        return List(Num(&M::pingId), Zeros<4>());
    }
};
static_assert(NetMessageFixedBytes<sMsgPingResponse>() == 20);

struct sMsgSetTime {
    static constexpr uint8_t kType = kSetTime;
    uint32_t pingId = 0;
    uint32_t latencyMs = 0;  // half the round trip MatchServer measured
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgSetTime;
        return List(Num(&M::pingId), Num(&M::latencyMs));
    }
};
static_assert(NetMessageFixedBytes<sMsgSetTime>() == 20);

struct sMsgDie {
    static constexpr uint8_t kType = kDie;
    // 1 wrong protocol version, 2 shutting down, 3 removed by the operator, 4 unknown or
    // illicit message
    uint32_t reason = 0;
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgDie;
        return List(Num(&M::reason));
    }
};
static_assert(NetMessageFixedBytes<sMsgDie>() == 16);

struct sMsgGo {
    static constexpr uint8_t kType = kGo;
    uint32_t hostPlayerId = 0;
    uint32_t serverTime = 0;  // MatchServer's game time (a reserved 0 sits before it)
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgGo;
        return List(Num(&M::hostPlayerId), Zeros<4>(), Num(&M::serverTime));
    }
};
static_assert(NetMessageFixedBytes<sMsgGo>() == 24);

struct sMsgGameStart {
    static constexpr uint8_t kType = kGameStart;
    // Written in the client form (length without the zero, then text and a zero) or the
    // server form (length with the zero); read as the counted bytes up to the first zero, in
    // the server form when the last counted byte is a zero.
    std::string_view text;
    bool serverForm = false;
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgGameStart;
        return List(StartText(&M::text, &M::serverForm));
    }
};
static_assert(NetMessageFixedBytes<sMsgGameStart>() == 17);

struct sMsgSetAlarm {
    static constexpr uint8_t kType = kSetAlarm;
    uint32_t alarmId = 0;
    uint32_t timeSet = 0;  // server time when the alarm was set
    uint32_t delayMs = 0;  // 0 cancels
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgSetAlarm;
        return List(Num(&M::alarmId), Num(&M::timeSet), Num(&M::delayMs));
    }
};
static_assert(NetMessageFixedBytes<sMsgSetAlarm>() == 24);

struct sMsgSetGameStatus {
    static constexpr uint8_t kType = kSetGameStatus;
    int32_t status = 0;  // non-zero closes the session to joining players
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgSetGameStatus;
        return List(Num(&M::status));
    }
};
static_assert(NetMessageFixedBytes<sMsgSetGameStatus>() == 16);

struct sMsgSendMapData {
    static constexpr uint8_t kType = kSendMapData;
    uint8_t flag = 0;         // clients 1 or 0, MatchServer 0xFF or 0
    uint32_t nameLength = 0;  // as sent; the map signal follows whether it is 0
    std::string_view name;    // the counted bytes up to the first zero
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgSendMapData;
        return List(Num(&M::flag), MapName(&M::nameLength, &M::name));
    }
};
static_assert(NetMessageFixedBytes<sMsgSendMapData>() == 18);

struct sMsgRawConfigData {
    static constexpr uint8_t kType = kRawConfigData;
    std::span<const uint8_t> data;  // a game-options record
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgRawConfigData;
        return List(Counted(&M::data));
    }
};
static_assert(NetMessageFixedBytes<sMsgRawConfigData>() == 16);

// ---- groups --------------------------------------------------------------------------------

struct sMsgGroupCreate {
    static constexpr uint8_t kType = kGroupCreate;
    uint32_t groupId = 0;
    uint32_t netId = 0xFFFFFFFF;  // all bits from a client; MatchServer writes the group's id
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgGroupCreate;
        return List(Num(&M::groupId), Num(&M::netId));
    }
};
static_assert(NetMessageFixedBytes<sMsgGroupCreate>() == 20);
static_assert(NetFieldOffset(&sMsgGroupCreate::netId) == 16);

struct sMsgGroupDestroy {
    static constexpr uint8_t kType = kGroupDestroy;
    uint32_t groupId = 0;
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgGroupDestroy;
        return List(Num(&M::groupId));
    }
};
static_assert(NetMessageFixedBytes<sMsgGroupDestroy>() == 16);

struct sMsgGroupAssociate {
    static constexpr uint8_t kType = kGroupAssociate;
    uint32_t playerId = 0;
    uint32_t groupId = 0;
    uint8_t join = 0;  // 1 join, 0 resign
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgGroupAssociate;
        return List(Num(&M::playerId), Num(&M::groupId), Num(&M::join));
    }
};
static_assert(NetMessageFixedBytes<sMsgGroupAssociate>() == 21);

struct sMsgNominateHost {
    static constexpr uint8_t kType = kNominateHost;
    uint32_t newHostId = 0;
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgNominateHost;
        return List(Num(&M::newHostId));
    }
};
static_assert(NetMessageFixedBytes<sMsgNominateHost>() == 16);

// ---- raw data and the occupant pool --------------------------------------------------------

struct sMsgRawData {
    static constexpr uint8_t kType = kRawData;
    uint32_t player = 0;  // the target on the way up (0 every other player), the sender down
    uint32_t value = 0;   // user value; a reply's request value
    std::span<const uint8_t> data;
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgRawData;
        return List(Num(&M::player), Num(&M::value), Counted(&M::data));
    }
};
static_assert(NetMessageFixedBytes<sMsgRawData>() == 24);
static_assert(NetFieldOffset(&sMsgRawData::player) == 12);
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
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgWantNewOccupant;
        return List(Num(&M::playerId), TextPair8(&M::textA, &M::textB));
    }
};
static_assert(NetMessageFixedBytes<sMsgWantNewOccupant>() == 18);

struct sMsgRemoveOccFromPool {
    static constexpr uint8_t kType = kRemoveOccFromPool;
    std::string_view textA;
    std::string_view textB;
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgRemoveOccFromPool;
        return List(TextPair8(&M::textA, &M::textB));
    }
};
static_assert(NetMessageFixedBytes<sMsgRemoveOccFromPool>() == 14);

struct sMsgNewOccupantAck {
    static constexpr uint8_t kType = kNewOccupantAck;
    uint32_t targetPlayer = 0;
    int32_t value = 0;
    static constexpr auto Fields() {
        using namespace netfield;
        using M = sMsgNewOccupantAck;
        return List(Num(&M::targetPlayer), Num(&M::value));
    }
};
static_assert(NetMessageFixedBytes<sMsgNewOccupantAck>() == 20);

// ---- building and parsing ------------------------------------------------------------------

// Writes the whole message at the writer's position; false when it does not fit (w.Size()
// then tells what it needs) or a field cannot be represented.
template <class M>
bool BuildNetMessage(sByteWriter& w, const M& message, sNetStamp stamp = kClientStamp) {
    WriteNetHeader(w, M::kType, stamp);
    WriteNetFields(w, message);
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
    if (!ReadNetFields(r, &message)) return false;
    *out = message;
    return true;
}
