#include "Plugins/Network/NetCommon/NetMessages.h"

#include <cstring>

#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/Packer.h"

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

sMsgObjectCreate ObjectCreateFrom(uint32_t timeStamp, const cNetObject& object) {
    sMsgObjectCreate m;
    m.timeStamp = timeStamp;
    m.header = object.Header();
    m.customData = object.CustomDataView();
    return m;
}

bool BuildObjectUpdate(sByteWriter& w, sNetStamp stamp, uint32_t timeStamp, uint32_t netId,
                       const cNetObject& object, uint32_t mask) {
    size_t need = PackedObjectSize(object, mask);
    // The packed record is the message's last field: the fields go out without it, then the
    // record is packed in place behind them.
    BuildNetMessage(w, sMsgObjectUpdate{timeStamp, netId, {}}, stamp);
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

bool BuildPlayerChanged(sByteWriter& w, sNetStamp stamp, uint32_t timeStamp, uint32_t playerId,
                        const sPilotRecord& record, uint32_t changeFlags) {
    size_t need = PackedPlayerSize(&record, changeFlags);
    // The counted record is the message's last field: the fields go out with an empty record,
    // its length word is set to the record's size, and the record is packed in place behind.
    BuildNetMessage(w, sMsgPlayerChanged{timeStamp, playerId, {}}, stamp);
    if (need == 0 || need > UINT32_MAX) {
        w.Fail();
        return false;
    }
    w.PutU32At(w.Size() - 4, uint32_t(need));
    // Room for the whole record first, so a record that does not fit leaves no part behind.
    if (uint8_t* at = w.Reserve(need)) {
        sByteWriter packed(at, need);
        PackPlayerTo(packed, &record, changeFlags);
    }
    return w.Ok();
}

sScoreDelta sMsgAssignPoints::Delta(uint32_t i) const {
    sByteReader r(records + size_t(i) * kScoreDeltaBytes, kScoreDeltaBytes);
    sScoreDelta d;
    d.table = r.U8();
    d.index = r.U8();
    d.increment = r.I16();
    return d;
}

sMsgAssignPoints AssignPointsFrom(uint32_t targetPlayer, std::span<const sScoreDelta> deltas) {
    static_assert(sizeof(sScoreDelta) == kScoreDeltaBytes);  // the wire form, byte for byte
    sMsgAssignPoints m;
    m.targetPlayer = targetPlayer;
    m.count = uint32_t(deltas.size());
    m.records = reinterpret_cast<const uint8_t*>(deltas.data());
    return m;
}
