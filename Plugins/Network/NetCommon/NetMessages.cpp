#include "Plugins/Network/NetCommon/NetMessages.h"

#include <cstring>

#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/Packer.h"

namespace {

uint32_t LoadU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// A counted run of bytes: the u32 length, then the bytes.
std::span<const uint8_t> ReadCounted(sByteReader& r) {
    uint32_t length = r.U32();
    return r.Bytes(length);
}

void WriteCounted(sByteWriter& w, std::span<const uint8_t> bytes) {
    if (bytes.size() > UINT32_MAX) {
        w.Fail();
        return;
    }
    w.U32(uint32_t(bytes.size()));
    w.Bytes(bytes.data(), bytes.size());
}

// Counted characters as they travel: the text ends at its first zero, if any.
std::string_view UpToZero(std::string_view chars) {
    size_t zero = chars.find('\0');
    return zero == std::string_view::npos ? chars : chars.substr(0, zero);
}

// The two pool texts, each with a one-byte length.
bool PoolTextsFit(std::string_view a, std::string_view b) {
    return a.size() <= kMaxPoolTextBytes && b.size() <= kMaxPoolTextBytes;
}

// Both lengths first, then both texts; the caller has checked that they fit.
void WritePoolTexts(sByteWriter& w, std::string_view a, std::string_view b) {
    w.U8(uint8_t(a.size()));
    w.U8(uint8_t(b.size()));
    w.Bytes(a.data(), a.size());
    w.Bytes(b.data(), b.size());
}

void ReadPoolTexts(sByteReader& r, std::string_view* a, std::string_view* b) {
    uint8_t lengthA = r.U8();
    uint8_t lengthB = r.U8();
    *a = r.Chars(lengthA);
    *b = r.Chars(lengthB);
}

}  // namespace

uint32_t sU32List::operator[](uint32_t i) const {
    return LoadU32(bytes + size_t(i) * 4);
}

void WriteNetHeader(sByteWriter& w, uint8_t type, sNetStamp stamp) {
    w.U8(kMessageVersion);
    w.U8(uint8_t((type & kNetMessageTypeMask) | (stamp.fromServer ? kServerTypeBit : 0)));
    w.U16(0);
    w.U32(stamp.fromServer ? stamp.serverTime : 0);
    w.U32(0);
}

bool ReadNetHeader(std::span<const uint8_t> message, sNetMessageHeader* out) {
    if (message.size() < kNetMessageHeaderBytes) return false;
    std::memcpy(out, message.data(), kNetMessageHeaderBytes);
    return true;
}

uint8_t NetMessageType(std::span<const uint8_t> message) {
    if (message.size() < kNetMessageHeaderBytes) return 0;
    return message[1] & kNetMessageTypeMask;
}

// ---- object messages -----------------------------------------------------------------------

void sMsgObjectCreate::Write(sByteWriter& w) const {
    w.U32(timeStamp);
    if (customData.size() > kMaxCustomDataBytes) {
        w.Fail();
        return;
    }
    sNetObjectHeader copy = header;
    copy.customLength = uint32_t(customData.size());
    w.Bytes(&copy, sizeof copy);
    w.Bytes(customData.data(), customData.size());
}

bool sMsgObjectCreate::Read(sByteReader& r) {
    timeStamp = r.U32();
    r.Copy(&header, sizeof header);
    if (!r.Ok() || header.customLength > kMaxCustomDataBytes) return false;
    header.typeName[kNetObjectTypeNameBytes - 1] = 0;
    customData = r.Bytes(header.customLength);
    return r.Ok();
}

sMsgObjectCreate ObjectCreateFrom(uint32_t timeStamp, const cNetObject& object) {
    sMsgObjectCreate m;
    m.timeStamp = timeStamp;
    m.header = object.Header();
    m.customData = object.CustomDataView();
    return m;
}

void sMsgObjectUpdate::Write(sByteWriter& w) const {
    w.U32(timeStamp);
    w.U32(netId);
    w.Bytes(packed.data(), packed.size());
}

bool sMsgObjectUpdate::Read(sByteReader& r) {
    timeStamp = r.U32();
    netId = r.U32();
    packed = r.Bytes(r.Left());
    return r.Ok();
}

bool BuildObjectUpdate(sByteWriter& w, sNetStamp stamp, uint32_t timeStamp, uint32_t netId,
                       const cNetObject& object, uint32_t mask) {
    WriteNetHeader(w, kObjectUpdate, stamp);
    w.U32(timeStamp);
    w.U32(netId);
    size_t need = PackedObjectSize(object, mask);
    if (need == 0) {
        w.Fail();
        return false;
    }
    // Room for the whole record first, so a record that does not fit leaves no part behind.
    if (uint8_t* at = w.Reserve(need)) {
        sByteWriter packed(at, need);
        PackObjectTo(packed, object, mask);
    }
    return w.Ok();
}

void sMsgObjectRemove::Write(sByteWriter& w) const {
    w.U32(firstId);
    w.U32(lastId);
}

bool sMsgObjectRemove::Read(sByteReader& r) {
    firstId = r.U32();
    lastId = r.U32();
    return r.Ok();
}

void sMsgObjectCollision::Write(sByteWriter& w) const {
    w.I32(impact);
    w.U32(netId1);
    w.U32(ownerId1);
    w.U32(netId2);
    w.U32(ownerId2);
    w.I32(value);
    w.U8(kind);
    w.U8(extraCount);
    w.Bytes(extra, kMaxExtra);
}

bool sMsgObjectCollision::Read(sByteReader& r) {
    impact = r.I32();
    netId1 = r.U32();
    ownerId1 = r.U32();
    netId2 = r.U32();
    ownerId2 = r.U32();
    value = r.I32();
    kind = r.U8();
    extraCount = r.U8();
    r.Copy(extra, kMaxExtra);
    // Receivers hand on the count with the four bytes; never more than there are.
    if (extraCount > kMaxExtra) extraCount = kMaxExtra;
    return r.Ok();
}

void sMsgSetPlayersObject::Write(sByteWriter& w) const {
    w.U32(playerId);
    w.U32(netId);
}

bool sMsgSetPlayersObject::Read(sByteReader& r) {
    playerId = r.U32();
    netId = r.U32();
    return r.Ok();
}

void sMsgObjectStackXFer::Write(sByteWriter& w) const {
    w.U32(netId);
    WriteCounted(w, data);
}

bool sMsgObjectStackXFer::Read(sByteReader& r) {
    netId = r.U32();
    data = ReadCounted(r);
    return r.Ok();
}

void sMsgObjectStackPop::Write(sByteWriter& w) const {
    w.U32(netId);
    w.U32(size);
}

bool sMsgObjectStackPop::Read(sByteReader& r) {
    netId = r.U32();
    size = r.U32();
    return r.Ok();
}

void sMsgTransferOwnership::Write(sByteWriter& w) const {
    w.U32(fromPlayer);
    w.U32(toPlayer);
    w.U32(transfer.count);
    w.U32(keep.count);
    w.Bytes(transfer.bytes, size_t(transfer.count) * 4);
    w.Bytes(keep.bytes, size_t(keep.count) * 4);
}

bool sMsgTransferOwnership::Read(sByteReader& r) {
    fromPlayer = r.U32();
    toPlayer = r.U32();
    uint32_t count = r.U32();
    uint32_t count2 = r.U32();
    // Each count against what is left, by division, so no product can wrap.
    if (!r.Ok() || count > r.Left() / 4) return false;
    transfer = {r.Bytes(size_t(count) * 4).data(), count};
    if (count2 > r.Left() / 4) return false;
    keep = {r.Bytes(size_t(count2) * 4).data(), count2};
    return r.Ok();
}

// ---- player messages -----------------------------------------------------------------------

void sMsgPlayerJoined::Write(sByteWriter& w) const {
    w.Bytes(&record, kPilotRecordBytes);
}

bool sMsgPlayerJoined::Read(sByteReader& r) {
    r.Copy(&record, kPilotRecordBytes);
    if (!r.Ok()) return false;
    record.name[kPilotTextBytes - 1] = 0;
    record.secondText[kPilotTextBytes - 1] = 0;
    record.blobLength = 0;
    return true;
}

void sMsgPlayerChanged::Write(sByteWriter& w) const {
    w.U32(timeStamp);
    w.U32(playerId);
    WriteCounted(w, packed);
}

bool sMsgPlayerChanged::Read(sByteReader& r) {
    timeStamp = r.U32();
    playerId = r.U32();
    packed = ReadCounted(r);
    return r.Ok();
}

bool BuildPlayerChanged(sByteWriter& w, sNetStamp stamp, uint32_t timeStamp, uint32_t playerId,
                        const sPilotRecord& record, uint32_t changeFlags) {
    WriteNetHeader(w, kPlayerChanged, stamp);
    w.U32(timeStamp);
    w.U32(playerId);
    size_t need = PackedPlayerSize(&record, changeFlags);
    if (need == 0 || need > UINT32_MAX) {
        w.Fail();
        return false;
    }
    w.U32(uint32_t(need));
    // Room for the whole record first, so a record that does not fit leaves no part behind.
    if (uint8_t* at = w.Reserve(need)) {
        sByteWriter packed(at, need);
        PackPlayerTo(packed, &record, changeFlags);
    }
    return w.Ok();
}

void sMsgPlayerLeft::Write(sByteWriter& w) const {
    w.U32(playerId);
    w.U32(newHostId);
}

bool sMsgPlayerLeft::Read(sByteReader& r) {
    playerId = r.U32();
    newHostId = r.U32();
    return r.Ok();
}

void sMsgRequestPlayerState::Write(sByteWriter& w) const {
    w.I32(state);
}

bool sMsgRequestPlayerState::Read(sByteReader& r) {
    state = r.I32();
    return r.Ok();
}

void sMsgAllPlayersInState::Write(sByteWriter& w) const {
    w.I32(state);
}

bool sMsgAllPlayersInState::Read(sByteReader& r) {
    state = r.I32();
    return r.Ok();
}

void sMsgPlayerReadyPlayers::Write(sByteWriter& w) const {
    w.U8(ready);
}

bool sMsgPlayerReadyPlayers::Read(sByteReader& r) {
    ready = r.U8();
    return r.Ok();
}

sScoreDelta sMsgAssignPoints::Delta(uint32_t i) const {
    const uint8_t* at = records + size_t(i) * kScoreDeltaBytes;
    return {at[0], at[1], int16_t(uint16_t(at[2] | at[3] << 8))};
}

void sMsgAssignPoints::Write(sByteWriter& w) const {
    w.U32(targetPlayer);
    w.U32(count);
    w.Bytes(records, size_t(count) * kScoreDeltaBytes);
}

bool sMsgAssignPoints::Read(sByteReader& r) {
    targetPlayer = r.U32();
    count = r.U32();
    if (!r.Ok() || count > r.Left() / kScoreDeltaBytes) return false;
    records = r.Bytes(size_t(count) * kScoreDeltaBytes).data();
    // A delta outside the record's tables would be applied outside the record.
    for (uint32_t i = 0; i < count; ++i) {
        sScoreDelta d = Delta(i);
        if (d.table >= kPilotStatTables || d.index >= kPilotStatEntries) return false;
    }
    return r.Ok();
}

sMsgAssignPoints AssignPointsFrom(uint32_t targetPlayer, std::span<const sScoreDelta> deltas) {
    static_assert(sizeof(sScoreDelta) == kScoreDeltaBytes);  // the wire form, byte for byte
    sMsgAssignPoints m;
    m.targetPlayer = targetPlayer;
    m.count = uint32_t(deltas.size());
    m.records = reinterpret_cast<const uint8_t*>(deltas.data());
    return m;
}

// ---- ids, time and game flow ---------------------------------------------------------------

void sMsgRequestMapData::Write(sByteWriter& w) const {
    w.U8(0);
}

void sMsgNetIDBlock::Write(sByteWriter& w) const {
    w.U32(firstId);
    w.U32(lastId);
}

bool sMsgNetIDBlock::Read(sByteReader& r) {
    firstId = r.U32();
    lastId = r.U32();
    return r.Ok();
}

void sMsgPing::Write(sByteWriter& w) const {
    w.U32(pingId);
}

bool sMsgPing::Read(sByteReader& r) {
    pingId = r.U32();
    return r.Ok();
}

void sMsgPingResponse::Write(sByteWriter& w) const {
    w.U32(pingId);
    w.U32(0);
}

bool sMsgPingResponse::Read(sByteReader& r) {
    pingId = r.U32();
    r.Skip(4);
    return r.Ok();
}

void sMsgSetTime::Write(sByteWriter& w) const {
    w.U32(pingId);
    w.U32(latencyMs);
}

bool sMsgSetTime::Read(sByteReader& r) {
    pingId = r.U32();
    latencyMs = r.U32();
    return r.Ok();
}

void sMsgDie::Write(sByteWriter& w) const {
    w.U32(reason);
}

bool sMsgDie::Read(sByteReader& r) {
    reason = r.U32();
    return r.Ok();
}

void sMsgGo::Write(sByteWriter& w) const {
    w.U32(hostPlayerId);
    w.U32(0);
    w.U32(serverTime);
}

bool sMsgGo::Read(sByteReader& r) {
    hostPlayerId = r.U32();
    r.Skip(4);
    serverTime = r.U32();
    return r.Ok();
}

void sMsgGameStart::Write(sByteWriter& w) const {
    if (text.size() >= UINT32_MAX) {
        w.Fail();
        return;
    }
    w.U32(uint32_t(text.size()) + (serverForm ? 1 : 0));
    w.Bytes(text.data(), text.size());
    w.U8(0);
}

bool sMsgGameStart::Read(sByteReader& r) {
    uint32_t length = r.U32();
    std::string_view counted = r.Chars(length);
    // The server counts the text's zero; a client counts only the characters.
    serverForm = !counted.empty() && counted.back() == '\0';
    text = UpToZero(counted);
    return r.Ok();
}

void sMsgSetAlarm::Write(sByteWriter& w) const {
    w.U32(alarmId);
    w.U32(timeSet);
    w.U32(delayMs);
}

bool sMsgSetAlarm::Read(sByteReader& r) {
    alarmId = r.U32();
    timeSet = r.U32();
    delayMs = r.U32();
    return r.Ok();
}

void sMsgSetGameStatus::Write(sByteWriter& w) const {
    w.I32(status);
}

bool sMsgSetGameStatus::Read(sByteReader& r) {
    status = r.I32();
    return r.Ok();
}

void sMsgSendMapData::Write(sByteWriter& w) const {
    if (name.size() >= UINT32_MAX) {
        w.Fail();
        return;
    }
    w.U8(flag);
    w.U32(uint32_t(name.size()));
    w.Bytes(name.data(), name.size());
    w.U8(0);
}

bool sMsgSendMapData::Read(sByteReader& r) {
    flag = r.U8();
    nameLength = r.U32();
    // The zero after the name is not required: only the counted bytes are read.
    name = UpToZero(r.Chars(nameLength));
    return r.Ok();
}

void sMsgRawConfigData::Write(sByteWriter& w) const {
    WriteCounted(w, data);
}

bool sMsgRawConfigData::Read(sByteReader& r) {
    data = ReadCounted(r);
    return r.Ok();
}

// ---- groups --------------------------------------------------------------------------------

void sMsgGroupCreate::Write(sByteWriter& w) const {
    w.U32(groupId);
    w.U32(netId);
}

bool sMsgGroupCreate::Read(sByteReader& r) {
    groupId = r.U32();
    netId = r.U32();
    return r.Ok();
}

void sMsgGroupDestroy::Write(sByteWriter& w) const {
    w.U32(groupId);
}

bool sMsgGroupDestroy::Read(sByteReader& r) {
    groupId = r.U32();
    return r.Ok();
}

void sMsgGroupAssociate::Write(sByteWriter& w) const {
    w.U32(playerId);
    w.U32(groupId);
    w.U8(join);
}

bool sMsgGroupAssociate::Read(sByteReader& r) {
    playerId = r.U32();
    groupId = r.U32();
    join = r.U8();
    return r.Ok();
}

void sMsgNominateHost::Write(sByteWriter& w) const {
    w.U32(newHostId);
}

bool sMsgNominateHost::Read(sByteReader& r) {
    newHostId = r.U32();
    return r.Ok();
}

// ---- raw data and the occupant pool --------------------------------------------------------

void sMsgRawData::Write(sByteWriter& w) const {
    w.U32(player);
    w.U32(value);
    WriteCounted(w, data);
}

bool sMsgRawData::Read(sByteReader& r) {
    player = r.U32();
    value = r.U32();
    data = ReadCounted(r);
    return r.Ok();
}

void sMsgWantNewOccupant::Write(sByteWriter& w) const {
    if (!PoolTextsFit(textA, textB)) {
        w.Fail();
        return;
    }
    w.U32(playerId);
    WritePoolTexts(w, textA, textB);
}

bool sMsgWantNewOccupant::Read(sByteReader& r) {
    playerId = r.U32();
    ReadPoolTexts(r, &textA, &textB);
    return r.Ok();
}

void sMsgRemoveOccFromPool::Write(sByteWriter& w) const {
    if (!PoolTextsFit(textA, textB)) {
        w.Fail();
        return;
    }
    WritePoolTexts(w, textA, textB);
}

bool sMsgRemoveOccFromPool::Read(sByteReader& r) {
    ReadPoolTexts(r, &textA, &textB);
    return r.Ok();
}

void sMsgNewOccupantAck::Write(sByteWriter& w) const {
    w.U32(targetPlayer);
    w.I32(value);
}

bool sMsgNewOccupantAck::Read(sByteReader& r) {
    targetPlayer = r.U32();
    value = r.I32();
    return r.Ok();
}
