// The messages the server builds: its header (version, type with the server bit, server time)
// and the values of each, through the wire library's one list of fields per message.
#include "MatchServer/Core/NetServer.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"

namespace {

// The result counts only the bytes this call added, so a writer that already holds earlier
// messages still gives the right length. A result of 0 means BuildNetMessage failed.
template <class M>
uint32_t Put(sByteWriter& w, const M& message, sNetStamp stamp) {
    const size_t start = w.Size();
    return BuildNetMessage(w, message, stamp) ? uint32_t(w.Size() - start) : 0;
}

// The buffer has exactly four bytes per value, so the writer cannot run out of room: three ids
// make 12 bytes. An empty list gives an empty vector.
std::vector<uint8_t> U32Bytes(const std::vector<uint32_t>& values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    sByteWriter w(bytes.data(), bytes.size());
    for (uint32_t v : values) w.U32(v);
    return bytes;
}

}  // namespace

uint32_t NetServer::BuildHeader(sByteWriter& w, uint8_t type) {
    const size_t start = w.Size();
    WriteNetHeader(w, type, Stamp());
    return w.Ok() ? uint32_t(w.Size() - start) : 0;
}

// Writes just the start of a multi-message: the header and two zero words, 8 bytes of payload. No
// inner message is added here.
uint32_t NetServer::BuildMultiMessage(sByteWriter& w) {
    const size_t start = w.Size();
    WriteNetHeader(w, kMultiMessage, Stamp());
    w.U32(0);
    w.U32(0);
    return w.Ok() ? uint32_t(w.Size() - start) : 0;
}

// The second field is the last id of the block, not the count: firstId 1000 and count 50 give 1000
// and 1049. The count must be at least 1, since 0 would put the last id before the first.
uint32_t NetServer::BuildNetIDBlock(sByteWriter& w, uint32_t firstId, uint32_t count) {
    return Put(w, sMsgNetIDBlock{firstId, firstId + count - 1}, Stamp());
}

uint32_t NetServer::BuildPlayerJoined(sByteWriter& w, const cServerPlayer& player) {
    sMsgPlayerJoined joined;
    joined.record = player.Record();
    return Put(w, joined, Stamp());
}

uint32_t NetServer::BuildObjectCreate(sByteWriter& w, const sObjectEntry& entry) {
    if (!entry.object) return 0;
    // Read once and used for both the record and the header, so the two agree on the time; a
    // separate Stamp() could fall on a later millisecond.
    const uint32_t now = ServerTime();
    return Put(w, ObjectCreateFrom(now, *entry.object), sNetStamp{true, now});
}

uint32_t NetServer::BuildObjectRemove(sByteWriter& w, uint32_t netId) {
    return Put(w, sMsgObjectRemove{netId, netId}, Stamp());
}

// A negative latency keeps its bit pattern in the unsigned field: -1 goes out as 0xFFFFFFFF.
uint32_t NetServer::BuildSetTime(sByteWriter& w, uint32_t pingId, int32_t latencyMs) {
    return Put(w, sMsgSetTime{pingId, uint32_t(latencyMs)}, Stamp());
}

uint32_t NetServer::BuildGo(sByteWriter& w, uint32_t hostId, uint32_t value) {
    const size_t start = w.Size();
    // One stamp serves the header and the last payload word, so both carry the same server time.
    const sNetStamp stamp = Stamp();
    WriteNetHeader(w, kGo, stamp);
    w.U32(hostId);
    w.U32(value);
    w.U32(stamp.serverTime);
    return w.Ok() ? uint32_t(w.Size() - start) : 0;
}

uint32_t NetServer::BuildGameStart(sByteWriter& w, std::string_view text) {
    sMsgGameStart start;
    start.text = text;
    start.serverForm = true;
    return Put(w, start, Stamp());
}

uint32_t NetServer::BuildPing(sByteWriter& w, uint32_t pingId) {
    return Put(w, sMsgPing{pingId}, Stamp());
}

uint32_t NetServer::BuildPlayerLeft(sByteWriter& w, uint32_t playerId, uint32_t newHostId) {
    return Put(w, sMsgPlayerLeft{playerId, newHostId}, Stamp());
}

uint32_t NetServer::BuildDie(sByteWriter& w, uint32_t reason) {
    return Put(w, sMsgDie{reason}, Stamp());
}

// The caller holds the set-up lock.
uint32_t NetServer::BuildSendMapData(sByteWriter& w) {
    sMsgSendMapData map;
    map.flag = mMapFlag ? 0xFF : 0;
    // The view points into mMapName without copying it, so the name must stay unchanged until Put
    // has returned. The bound keeps the length at kMapNameBytes - 1 or less even when no zero is
    // found.
    map.name = std::string_view(mMapName, strnlen(mMapName, kMapNameBytes - 1));
    map.nameLength = uint32_t(map.name.size());
    return Put(w, map, Stamp());
}

uint32_t NetServer::BuildLastPlayerSent(sByteWriter& w) {
    return Put(w, sMsgLastPlayerSent{}, Stamp());
}

uint32_t NetServer::BuildLastObjectSent(sByteWriter& w) {
    return Put(w, sMsgLastObjectSent{}, Stamp());
}

uint32_t NetServer::BuildAllPlayersInState(sByteWriter& w, int32_t state) {
    return Put(w, sMsgAllPlayersInState{state}, Stamp());
}

uint32_t NetServer::BuildSetAlarm(sByteWriter& w, uint32_t alarmId, uint32_t time,
                                  uint32_t delayMs) {
    return Put(w, sMsgSetAlarm{alarmId, time, delayMs}, Stamp());
}

uint32_t NetServer::BuildGroupCreate(sByteWriter& w, int32_t groupId, uint32_t netId) {
    return Put(w, sMsgGroupCreate{uint32_t(groupId), netId}, Stamp());
}

uint32_t NetServer::BuildNominateHost(sByteWriter& w, uint32_t newHostId) {
    return Put(w, sMsgNominateHost{newHostId}, Stamp());
}

uint32_t NetServer::BuildTransferOwnership(sByteWriter& w, uint32_t from, uint32_t to,
                                           const std::vector<uint32_t>& ids,
                                           const std::vector<uint32_t>& kept) {
    // The lists in the message only point at these bytes, so both vectors must live until Put has
    // written them.
    const std::vector<uint8_t> idBytes = U32Bytes(ids);
    const std::vector<uint8_t> keptBytes = U32Bytes(kept);
    sMsgTransferOwnership transfer;
    transfer.fromPlayer = from;
    transfer.toPlayer = to;
    // The count is in ids, not bytes: three ids are 12 bytes with a count of 3.
    transfer.transfer = sU32List{idBytes.data(), uint32_t(ids.size())};
    transfer.keep = sU32List{keptBytes.data(), uint32_t(kept.size())};
    return Put(w, transfer, Stamp());
}

uint32_t NetServer::BuildObjectStackXFer(sByteWriter& w, uint32_t netId, const uint8_t* stack,
                                         uint32_t length) {
    sMsgObjectStackXFer xfer;
    xfer.netId = netId;
    // A null stack gives an empty span whatever the length says, and the message is still built,
    // with the net id and no data.
    xfer.data = std::span<const uint8_t>(stack, stack ? length : 0);
    return Put(w, xfer, Stamp());
}

// Null bytes count as length 0, so the message is built with empty data rather than refused.
uint32_t NetServer::BuildRawConfigData(sByteWriter& w, const uint8_t* bytes, uint32_t length) {
    return Put(w, sMsgRawConfigData{std::span<const uint8_t>(bytes, bytes ? length : 0)}, Stamp());
}
