// Message dispatch and the handlers. Every handler parses its message with the bounded parsers
// of NetMessages.h first: a message whose counts or lengths run past its bytes is dropped.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Include/sPilotRecord.h"
#include "Include/sScoreDelta.h"
#include "Plugins/Network/NetCommon/GameOptionsFile.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/Networker.h"
#include "Plugins/Network/NetCommon/Packer.h"

namespace {

// Senders remove one object or a few of their own ids at a time; a range of billions from a
// hostile peer would keep the receiving frame in the loop for minutes.
constexpr uint32_t kMaxIdsRemovedPerMessage = 65536;

}  // namespace

// Returns without a word on a null pointer, on fewer bytes than a header and on a foreign version
// byte. Byte 0 is the version and byte 1 holds the type. The handler runs on the calling thread
// before this returns, and HandleMultiMessage calls back in here for each fragment, so a fragment
// passes the same tests as a message that came alone.
void cNetworker::DispatchMessage(const uint8_t* message, uint32_t length) {
    if (!message || length < kNetMessageHeaderBytes || message[0] != kMessageVersion) return;
    tMsg m(message, length);
    // The mask strips the bits of byte 1 outside the type, so they have no say in which handler is
    // chosen.
    switch (message[1] & kNetMessageTypeMask) {
        case kWorldDump:
            return HandleWorldDump(m);
        case kObjectCreate:
            return HandleObjectCreateMessage(m);
        case kObjectUpdate:
            return HandleObjectUpdateMessage(m);
        case kRawData:
            return HandleRawDataMessage(m);
        case kObjectCollision:
            return HandleObjectCollision(m);
        case kPlayerJoined:
            return HandlePlayerJoined(m);
        case kPlayerLeft:
            return HandlePlayerLeft(m);
        case kTerrainCollision:
            return HandleTerrainCollision(m);
        case kGameOver:
            return HandleGameOver(m);
        case kNetIDBlock:
            return HandleNetIDBlock(m);
        case kPing:
            return HandlePing(m);
        case kSetTime:
            return HandleSetTime(m);
        case kDie:
            return HandleDie(m);
        case kGo:
            return HandleGo(m);
        case kObjectRemove:
            return HandleObjectRemoveMessage(m);
        case kPlayerChanged:
            return HandlePlayerChanged(m);
        case kGameStart:
            return HandleStartGameMessage(m);
        case kMultiMessage:
            return HandleMultiMessage(m);
        case kAllPlayersInState:
            return HandleAllPlayersInState(m);
        case kLastPlayerSent:
            return HandleLastPlayerSent(m);
        case kLastObjectSent:
            return HandleLastObjectSent(m);
        case kSendMapData:
            return HandleSendMapData(m);
        case kAssignPoints:
            return HandleAssignScore(m);
        case kSetAlarm:
            return HandleSetAlarm(m);
        case kGroupCreate:
            return HandleGroupCreate(m);
        case kGroupDestroy:
            return HandleGroupDestroy(m);
        case kGroupAssociate:
            return HandleGroupAssociate(m);
        case kNominateHost:
            return HandleNominateHost(m);
        case kTransferOwnership:
            return HandleTransferOwnership(m);
        case kObjectStackXFer:
            return HandleObjectStackXFer(m);
        case kWantNewOccupant:
            return HandleWantNewOccupant(m);
        case kNewOccupantAck:
            return HandleNewOccupantAck(m);
        case kRemoveOccFromPool:
            return HandleRemoveOccFromPool(m);
        case kRawConfigData:
            return HandleRawConfigData(m);
        case kRawDataReply:
            return HandleRawDataReply(m);
        default:
            return;  // stack push and pop, the server's requests, unknown types
    }
}

// The object is built afresh from the message body and reaches the sink through the same
// OnObjectUpdate call that updates use. The parsed msg supplies only the time stamp.
void cNetworker::HandleObjectCreateMessage(tMsg m) {
    sMsgObjectCreate msg;
    if (!mSink || !ParseNetMessage(m, &msg)) return;
    // The header and its data sit together in the message from +16.
    std::unique_ptr<cNetObject> object = cNetObject::FromBlock(m.subspan(16));
    // Id 0 names no object: an occupant made with it could never be removed.
    if (!object || object->Header().netId == 0) return;
    // The sink sees the object only during the call and never owns it.
    mSink->OnObjectUpdate(msg.timeStamp, object.get());
}

// One shared object, mUpdateObject, is refilled for each update, so a field missing from this
// record still holds an older value. The flags word tells the sink which fields are current.
void cNetworker::HandleObjectUpdateMessage(tMsg m) {
    sMsgObjectUpdate msg;
    if (!mSink || !mUpdateObject || !ParseNetMessage(m, &msg) || msg.netId == 0) return;
    // UnpackObject only adds flag bits. Without this reset, an update with a position followed by
    // one with just a velocity would announce both, the position being the old one.
    mUpdateObject->Header().flags = 0;
    if (!UnpackObject(msg.packed.data(), msg.packed.size(), mUpdateObject.get(), nullptr)) return;
    // The packed record carries no net id; it travels beside the record in the message and is
    // stamped on here, replacing the id of the previous update.
    mUpdateObject->Header().netId = msg.netId;
    mSink->OnObjectUpdate(msg.timeStamp, mUpdateObject.get());
}

// With no sink the message is dropped before it is parsed. Handlers that also change the
// networker's own state parse first and test the sink later, so that state stays current without
// one.
void cNetworker::HandleRawDataMessage(tMsg m) {
    sMsgRawData msg;
    if (!mSink || !ParseNetMessage(m, &msg)) return;
    mSink->OnRawData(msg.player, uint32_t(msg.data.size()), msg.data.data());
}

// Pairs a reply with the request that waits for it by comparing values. A reply that matches fills
// the caller's buffer and wakes it; one that doesn't goes to the sink like ordinary raw data.
void cNetworker::HandleRawDataReply(tMsg m) {
    sMsgRawDataReply msg;
    if (!ParseNetMessage(m, &msg)) return;
    {
        // Test, copy and clearing are one step under the lock, so two replies with the same value
        // cannot both be taken for the answer.
        std::lock_guard lock(mRawLock);
        // An mRawValue of 0 means that no request is waiting, so a reply with value 0 never
        // matches and falls through to the sink.
        if (mRawValue != 0 && mRawValue == msg.value) {
            // A reply longer than the caller's buffer is cut to it, never written past it.
            uint32_t n = std::min<uint32_t>(uint32_t(msg.data.size()), mRawReplyCapacity);
            if (n) std::memcpy(mRawReply_, msg.data.data(), n);
            *mRawReplyLength = n;
            // Clearing the value ends the wait: a duplicate reply no longer matches and goes to
            // the sink. The event is set last, when the bytes and their length are already in
            // place.
            mRawValue = 0;
            mRawReply_ = nullptr;
            mRawReplyLength = nullptr;
            mRawReply.Set();
            return;
        }
    }
    // Called after the lock is released, so a sink that calls back into the networker doesn't meet
    // mRawLock held by its own thread.
    if (mSink) mSink->OnRawData(msg.player, uint32_t(msg.data.size()), msg.data.data());
}

void cNetworker::HandleObjectCollision(tMsg m) {
    sMsgObjectCollision msg;
    if (!mSink || !ParseNetMessage(m, &msg)) return;
    // Both sink methods take the same arguments, so a member pointer picks one: OnCollision for a
    // nonzero kind, OnCollisionNotice for 0.
    auto call = msg.kind ? &cINetEventSink::OnCollision : &cINetEventSink::OnCollisionNotice;
    (mSink->*call)(msg.impact, msg.netId1, msg.ownerId1, msg.netId2, msg.ownerId2, msg.extraCount,
                   msg.extra, msg.value);
}

void cNetworker::HandlePlayerJoined(tMsg m) {
    auto msg = std::make_unique<sMsgPlayerJoined>();
    if (!mSink || !ParseNetMessage(m, msg.get())) return;
    // The record belongs to this handler and is freed when it returns, so a sink that needs it
    // longer must copy it.
    mSink->OnPlayerJoined(&msg->record);
}

void cNetworker::HandlePlayerLeft(tMsg m) {
    sMsgPlayerLeft msg;
    if (!ParseNetMessage(m, &msg)) return;
    // A new host id of 0 means that the host stays. A new host is stored before the sink is
    // called, so a sink that asks for the host already gets the new one.
    if (msg.newHostId != 0) mHostId.store(msg.newHostId);
    if (mSink) mSink->OnPlayerLeft(msg.playerId, msg.newHostId != 0);
}

void cNetworker::HandleNetIDBlock(tMsg m) {
    sMsgNetIDBlock msg;
    if (!ParseNetMessage(m, &msg)) return;
    // The end is stored before the start, so a thread that reads the new start and then the end
    // finds the new end. The event follows once both are in place.
    mIdBlockEnd.store(msg.lastId);
    mNextObjectId.store(msg.firstId);
    mIdBlock.Set();
}

void cNetworker::HandlePing(tMsg m) {
    sMsgPing msg;
    if (!ParseNetMessage(m, &msg)) return;
    // The arrival tick is taken before the response goes out, so the time spent sending it counts
    // in the elapsed time that HandleSetTime adds.
    mPingTick.store(Now());
    mPingId.store(msg.pingId);
    SendPingResponse(m);
}

// Sets the clock base from the last ping. Only the id kept by HandlePing is accepted, so an answer
// to an earlier ping cannot pair with the wrong arrival tick.
void cNetworker::HandleSetTime(tMsg m) {
    sMsgSetTime msg;
    if (!ParseNetMessage(m, &msg) || msg.pingId != mPingId.load()) return;
    uint32_t now = Now();
    std::lock_guard lock(mStateLock);
    mSyncTick = now;
    // The sum uses the ping id as a server time. With ping id 50000, latency 40 and 30 ticks since
    // the ping arrived, the server time is 50070. The unsigned difference stays right when the
    // tick counter wraps.
    mSyncServerTime = msg.latencyMs + msg.pingId + (now - mPingTick.load());
}

void cNetworker::HandleDie(tMsg m) {
    sMsgDie msg;
    if (!ParseNetMessage(m, &msg)) return;
    // The sink hears the reason before the stop flag goes up; the flag is set even when there is
    // no sink.
    if (mSink) mSink->OnDie(4, int32_t(msg.reason));
    mStop.store(true);
}

void cNetworker::HandleGo(tMsg m) {
    sMsgGo msg;
    if (!ParseNetMessage(m, &msg)) return;
    mHostId.store(msg.hostPlayerId);
    {
        // Tick and server time are only meaningful as a pair, so both change under one lock. The
        // block ends before the event is set, so a thread it wakes doesn't find the lock still
        // held here.
        std::lock_guard lock(mStateLock);
        mSyncTick = Now();
        mSyncServerTime = msg.serverTime;
    }
    mServerGo.Set();
}

void cNetworker::HandleObjectRemoveMessage(tMsg m) {
    sMsgObjectRemove msg;
    if (!mSink || !ParseNetMessage(m, &msg)) return;
    // A reversed range is dropped here; otherwise the subtraction below would wrap to a huge
    // count.
    if (msg.lastId < msg.firstId) return;
    // The range includes both ends. For ids 10 to 100000 the difference 99990 is over the limit,
    // so last becomes 65545 and exactly 65536 ids are removed. The sum cannot overflow, as it
    // never exceeds lastId.
    const uint32_t last = msg.lastId - msg.firstId >= kMaxIdsRemovedPerMessage
                              ? msg.firstId + (kMaxIdsRemovedPerMessage - 1)
                              : msg.lastId;
    for (uint32_t id = msg.firstId; id != 0 && id <= last; ++id) {
        mSink->OnObjectRemoved(id);
        // Leaves before the increment, which would wrap to 0 when last is 0xFFFFFFFF.
        if (id == last) break;
    }
}

void cNetworker::HandlePlayerChanged(tMsg m) {
    sMsgPlayerChanged msg;
    if (!mSink || !ParseNetMessage(m, &msg)) return;
    // The pilot record is passed on still packed; applying it with UnpackPlayer is left to the
    // receiver.
    mSink->OnPlayerChanged(msg.playerId, msg.packed.data(), uint32_t(msg.packed.size()));
}

void cNetworker::HandleMultiMessage(tMsg m) {
    // A copy of its own: the fragments are stamped with the bundle's receive time.
    std::vector<uint8_t> bundle(m.begin(), m.end());
    cMultiMessageReader reader(bundle);
    std::span<uint8_t> fragment;
    while (reader.Next(&fragment)) DispatchMessage(fragment.data(), uint32_t(fragment.size()));
}

void cNetworker::HandleAllPlayersInState(tMsg m) {
    sMsgAllPlayersInState msg;
    if (!ParseNetMessage(m, &msg)) return;
    // State -1 is a reset: it takes back the event, so a later wait blocks until a real state
    // arrives. Any other state is stored before the event is set, so the woken thread reads the
    // right one.
    if (msg.state == -1) {
        mAllInState.store(0);
        mAllPlayersInState.Clear();
        return;
    }
    mAllInState.store(msg.state);
    mAllPlayersInState.Set();
}

void cNetworker::HandleLastPlayerSent(tMsg m) {
    sMsgLastPlayerSent msg;
    // The message is a mere end marker for the player list; parsing it only guards against a
    // malformed one waking the waiter early.
    if (ParseNetMessage(m, &msg)) mPlayerList.Set();
}
void cNetworker::HandleLastObjectSent(tMsg m) {
    sMsgLastObjectSent msg;
    if (ParseNetMessage(m, &msg)) mObjectList.Set();
}

void cNetworker::HandleSendMapData(tMsg m) {
    sMsgSendMapData msg;
    if (!ParseNetMessage(m, &msg)) return;
    mMapFlag.store(msg.flag != 0);
    {
        std::lock_guard lock(mStateLock);
        // A longer name is cut to kMapNameChars, and the zero goes in at index n, so mMapName
        // needs one element more than that.
        size_t n = std::min<size_t>(msg.name.size(), kMapNameChars);
        std::memcpy(mMapName, msg.name.data(), n);
        mMapName[n] = 0;
    }
    // A name length of 0 takes the event back, so a waiter doesn't go ahead without a map name.
    if (msg.nameLength != 0)
        mMapData.Set();
    else
        mMapData.Clear();
}

void cNetworker::HandleAssignScore(tMsg m) {
    sMsgAssignPoints msg;
    if (!mSink || !ParseNetMessage(m, &msg)) return;
    // The sink wants one contiguous array, so the deltas are decoded one by one into a vector. The
    // parser has already checked the count against the message's bytes, which bounds this
    // allocation.
    std::vector<sScoreDelta> deltas(msg.count);
    for (uint32_t i = 0; i < msg.count; ++i) deltas[i] = msg.Delta(i);
    mSink->OnAssignScore(mServerId.load(), msg.targetPlayer, msg.count, deltas.data());
}

void cNetworker::HandleSetAlarm(tMsg m) {
    sMsgSetAlarm msg;
    if (!ParseNetMessage(m, &msg)) return;
    std::lock_guard lock(mStateLock);
    // The map holds the due time, not the delay: set at 1000 with a delay of 250, the alarm is due
    // at 1250. The same id again replaces the old time, and a delay of 0 cancels the alarm.
    if (msg.delayMs != 0)
        mAlarms[int32_t(msg.alarmId)] = int32_t(msg.timeSet + msg.delayMs);
    else
        mAlarms.erase(int32_t(msg.alarmId));
}

void cNetworker::HandleGroupCreate(tMsg m) {
    sMsgGroupCreate msg;
    if (!ParseNetMessage(m, &msg) || msg.groupId == 0 || msg.netId == 0) return;
    std::lock_guard lock(mStateLock);
    // A group id that exists already is pointed at the new net id. Neither id may be 0.
    mGroups[int32_t(msg.groupId)] = int32_t(msg.netId);
}

void cNetworker::HandleGroupDestroy(tMsg m) {
    sMsgGroupDestroy msg;
    if (!ParseNetMessage(m, &msg) || msg.groupId == 0) return;
    std::lock_guard lock(mStateLock);
    mGroups.erase(int32_t(msg.groupId));
}

void cNetworker::HandleNominateHost(tMsg m) {
    sMsgNominateHost msg;
    if (!ParseNetMessage(m, &msg)) return;
    // The sink gets the old and the new host, so it must be called before the store; the other way
    // round both arguments would be the new one.
    if (mSink) mSink->OnNominateHost(mHostId.load(), msg.newHostId);
    mHostId.store(msg.newHostId);
}

void cNetworker::HandleTransferOwnership(tMsg m) {
    sMsgTransferOwnership msg;
    if (!mSink || !ParseNetMessage(m, &msg)) return;
    // Aligned copies: the id lists sit at any offset in the message.
    std::vector<uint32_t> transfer(msg.transfer.count), keep(msg.keep.count);
    for (uint32_t i = 0; i < msg.transfer.count; ++i) transfer[i] = msg.transfer[i];
    for (uint32_t i = 0; i < msg.keep.count; ++i) keep[i] = msg.keep[i];
    // Both arrays die with this handler. Either may be empty, and its pointer is then possibly
    // null, so the counts decide.
    mSink->OnTransferOwnership(msg.fromPlayer, msg.toPlayer, msg.transfer.count, transfer.data(),
                               msg.keep.count, keep.data());
}

void cNetworker::HandleObjectStackXFer(tMsg m) {
    sMsgObjectStackXFer msg;
    if (!mSink || !ParseNetMessage(m, &msg)) return;
    mSink->OnObjectStack(msg.netId, uint32_t(msg.data.size()), msg.data.data());
}

namespace {
// A zero-terminated copy, or null for an empty text.
const char* TextOrNull(const std::string& text) {
    // The pointer leads into the string passed in, so that string must outlive every use of the
    // result.
    return text.empty() ? nullptr : text.c_str();
}
}  // namespace

void cNetworker::HandleWantNewOccupant(tMsg m) {
    sMsgWantNewOccupant msg;
    if (!mSink || !ParseNetMessage(m, &msg)) return;
    // Named locals keep the characters alive for the whole sink call; an empty text reaches the
    // sink as null.
    std::string a(msg.textA), b(msg.textB);
    mSink->OnWantNewOccupant(msg.playerId, TextOrNull(a), TextOrNull(b));
}

void cNetworker::HandleRemoveOccFromPool(tMsg m) {
    sMsgRemoveOccFromPool msg;
    if (!mSink || !ParseNetMessage(m, &msg)) return;
    std::string a(msg.textA), b(msg.textB);
    mSink->OnRemoveOccupantFromPool(TextOrNull(a), TextOrNull(b));
}

void cNetworker::HandleNewOccupantAck(tMsg m) {
    sMsgNewOccupantAck msg;
    if (!mSink || !ParseNetMessage(m, &msg)) return;
    mSink->OnNewOccupantAck(msg.targetPlayer, msg.value);
}

// Needs no sink: the bytes go straight to the game options file, and each further message of this
// type writes it again.
void cNetworker::HandleRawConfigData(tMsg m) {
    sMsgRawConfigData msg;
    if (!ParseNetMessage(m, &msg)) return;
    WriteGameOptionsFile(mGameOptionsPath, msg.data);
}
