#include "SimHost/NetEventSink.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sByteReader.h"
#include "Include/sScoreDelta.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "SimHost/CrashLog.h"

namespace {

// Message kinds of OnRawData (the first four bytes).
constexpr uint32_t kRawGameMessage = 1;
constexpr uint32_t kRawMapMessage = 2;
constexpr uint32_t kRawFrontEndMessage = 3;
constexpr uint32_t kRawDamagePoint = 4;
constexpr uint32_t kRawOccupantData = 5;

constexpr int32_t kDieTitle = 1001;

// Copies a record with its blob into a buffer; a blob longer than a buffer holds is cut to fit,
// so a hostile length never reads or writes past a record buffer.
void CopyRecord(const sPilotRecord* record, sPilotRecordBuffer* out) {
    std::memset(out, 0, sizeof *out);
    // Read by value: the packed field is not aligned for a reference.
    const uint32_t length = record->blobLength;
    const uint32_t blob = std::min<uint32_t>(length, uint32_t(kMaxPilotBlobBytes));
    std::memcpy(out, record, kPilotRecordBytes + blob - (blob ? 1 : 0));
    out->record.blobLength = blob;
}

// Adds without overflow faults: statistics wrap like the 32-bit values they are.
int32_t WrapAdd(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}

}  // namespace

cIWorld* cNetEventSink::World() {
    cIWorldService* service = mHost->GetWorldService();
    return service ? service->GetWorld() : nullptr;
}

bool cNetEventSink::LocalId(uint32_t* id) {
    if (!mHost->GetLocalUser()) return false;
    *id = uint32_t(mHost->GetLocalUserId());
    return true;
}

const sPilotRecord* cNetEventSink::FindPlayer(uint32_t playerId) const {
    auto found = mPlayers.find(playerId);
    return found == mPlayers.end() ? nullptr : &found->second.record;
}

void cNetEventSink::OnObjectUpdate(uint32_t time, cNetObject* object) {
    if (!object) return;
    cIWorld* world = World();
    if (!world) return;
    const sNetObjectHeader& header = object->Header();
    // Id 0 names no object: an occupant made with it could never be removed.
    if (header.netId == 0) return;
    if (world->Contains(header.netId)) {
        uint32_t local = 0;
        if (!LocalId(&local) || header.ownerId != local) world->UpdateFromRecord(time, object);
    } else {
        char typeName[kNetObjectTypeNameBytes + 1] = {};
        std::memcpy(typeName, header.typeName, kNetObjectTypeNameBytes);
        world->CreateFromRecord(typeName, time, object);
    }
    ++mUpdates;
}

void cNetEventSink::OnObjectRemoved(uint32_t netId) {
    cIWorld* world = World();
    if (!world || netId == 0) return;
    // Only an object's owner removes it, and this machine's own removals never come back to
    // it: a removal of one of our own objects from the network is another player's, made with
    // an id it took from our block.
    uint32_t local = 0;
    if (cIOccupant* occupant = world->FindOccupant(netId))
        if (LocalId(&local) && occupant->GetUserID() == local) return;
    world->RemoveOccupant(netId);
}

void cNetEventSink::OnCollision(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                                uint32_t owner2, uint32_t count, const uint8_t* bytes, int32_t) {
    cIWorld* world = World();
    if (!world) return;
    // The damage-point name travels as at most four bytes without a terminator.
    char point[5] = {};
    if (bytes) std::memcpy(point, bytes, std::min<uint32_t>(count, 4));
    const char* damagePoint = bytes ? point : nullptr;
    uint32_t local = 0;
    const bool haveLocal = LocalId(&local);
    cIOccupant* occ1 = world->FindOccupant(netId1);
    cIOccupant* occ2 = world->FindOccupant(netId2);
    if (haveLocal && occ1 && occ1->GetUserID() == local)
        occ1->Hit(occ2, int32_t(netId2), uint32_t(impact), damagePoint, owner2);
    if (haveLocal && occ2 && occ2 != occ1 && occ2->GetUserID() == local)
        occ2->Hit(occ1, int32_t(netId1), uint32_t(impact), damagePoint, owner1);
    ++mCollisions;
}

void cNetEventSink::OnRawData(uint32_t fromPlayer, uint32_t length, const uint8_t* data) {
    sByteReader message(data, length);
    const uint32_t type = message.U32();
    if (!message.Ok()) return;
    const uint8_t* payload = message.Here();
    const uint32_t size = uint32_t(message.Left());
    switch (type) {
        case kRawGameMessage:
            if (cIFrontEnd* frontEnd = mHost->GetFrontEnd())
                frontEnd->ReceiveGameMessage(payload, int32_t(size), int32_t(fromPlayer));
            break;
        case kRawMapMessage:
            if (cIMap* map = mHost->GetMap()) {
                sByteReader reader(payload, size);
                map->ReceiveMapMessageFrom(fromPlayer, &reader);
            }
            break;
        case kRawFrontEndMessage:
            if (cIFrontEnd* frontEnd = mHost->GetFrontEnd())
                frontEnd->ReceiveFrontEndMessage(payload, int32_t(size), int32_t(fromPlayer));
            break;
        case kRawDamagePoint: {
            // sender, occupant, name length, name, two flags: shorter messages are dropped.
            const uint32_t sender = message.U32();
            const uint32_t occupantId = message.U32();
            const std::span<const uint8_t> nameBytes = message.Bytes(message.U16());
            const bool flag1 = message.U8() != 0;
            const bool flag2 = message.U8() != 0;
            if (!message.Ok()) return;
            char name[5] = {};
            std::memcpy(name, nameBytes.data(), std::min<size_t>(nameBytes.size(), 4));
            uint32_t local = 0;
            if (LocalId(&local) && sender == local) return;
            // The named sender must be the machine the transport says sent it.
            if (sender != fromPlayer) return;
            cIWorld* world = World();
            if (!world || !world->Contains(occupantId)) return;
            if (cIOccupant* occupant = world->FindOccupant(occupantId))
                occupant->SetDamagePoint(name, flag1, flag2);
            break;
        }
        case kRawOccupantData: {
            message.Skip(8);
            const uint32_t occupantId = message.U32();
            if (!message.Ok()) return;
            // The occupant named as sender must belong to the machine the transport says sent
            // the message; the occupant itself cannot tell, as it is not given the transport's
            // sender. A message too short to name one is the occupant's to refuse.
            const uint32_t senderId = message.U32();
            if (message.Ok() && senderId != 0) {
                cIWorld* world = World();
                cIOccupant* sender = world ? world->FindOccupant(senderId) : nullptr;
                if (sender && sender->GetUserID() != fromPlayer) return;
            }
            cIOccupant* occupant = nullptr;
            if (occupantId == 0) {
                occupant = mHost->GetPlayerOccupant();
            } else if (cIWorld* world = World()) {
                occupant = world->FindOccupant(occupantId);
            }
            if (occupant) occupant->HandleNetData(data, length);
            break;
        }
        default:
            break;
    }
}

void cNetEventSink::OnAssignScore(uint32_t, uint32_t toPlayer, uint32_t count,
                                  const sScoreDelta* deltas) {
    uint32_t local = 0;
    if (!deltas || !LocalId(&local) || toPlayer != local) return;
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    if (!frontEnd) return;
    sPilotRecord* record = frontEnd->GetPlayer(int32_t(toPlayer));
    if (!record) return;
    for (uint32_t i = 0; i < count; ++i) {
        const sScoreDelta& delta = deltas[i];
        // Entries outside the three tables of 64 would write past the record.
        if (delta.table >= kPilotStatTables || delta.index >= kPilotStatEntries) continue;
        // Assigned in place: the packed record's fields take no references.
        record->stats[delta.table][delta.index] =
            WrapAdd(record->stats[delta.table][delta.index], delta.increment);
    }
    if (cILocalUser* user = mHost->GetLocalUser()) {
        user->ScoreChanged(record);
        if (cINetworker* networker = mHost->GetNetworker())
            networker->ChangePlayer(toPlayer, record);
    }
}

void cNetEventSink::OnTransferOwnership(uint32_t fromPlayer, uint32_t toPlayer, uint32_t count,
                                        const uint32_t* netIds, uint32_t keepCount,
                                        const uint32_t* keepNetIds) {
    if (cIWorld* world = World())
        world->TransferOwnership(fromPlayer, toPlayer, count, netIds, keepCount, keepNetIds);
}

void cNetEventSink::OnObjectStack(uint32_t netId, uint32_t length, const uint8_t* image) {
    if (!image || length > kMaxObjectStackBytes) return;
    cIWorld* world = World();
    if (!world) return;
    if (cIOccupant* occupant = world->FindOccupant(netId)) occupant->SetAIStack(image, length);
}

bool cNetEventSink::IsFlying() {
    cIGame* game = mHost->GetGame();
    return game && game->GetGameState() == kGameStateFlying;
}

// A player still loading: not left, no game, and not yet given one to prepare (pilot state 0,
// or not even listed yet).
bool cNetEventSink::AwaitsFirstGame() {
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    uint32_t local = 0;
    if (mLeft || mHost->GetGame() || !frontEnd || !LocalId(&local)) return false;
    const sPilotRecord* me = frontEnd->GetPlayer(int32_t(local));
    return !me || me->pilotState == 0;
}

void cNetEventSink::OnDie(int32_t kind, int32_t reason) {
    // Said in flight, and to a player still loading, whom nothing else would ever tell; a
    // game that is over keeps its pages.
    if (!IsFlying() && !AwaitsFirstGame()) return;
    int32_t text = 1004;
    if (kind == 1) {
        text = 1005;
    } else if (kind == 2) {
        text = 1007;
    } else if (kind == 3 || kind == 4 || kind == 6) {
        text = reason == 1 ? 1005 : reason == 2 ? 1007 : 1006;
    }
    mHost->QuitWithMessage(kDieTitle, text);
}

void cNetEventSink::OnPlayerJoined(const sPilotRecord* record) {
    if (!record) return;
    sPilotRecordBuffer& copy = mPlayers[record->playerId];
    CopyRecord(record, &copy);
    if (cILocalUser* user = mHost->GetLocalUser()) {
        const int32_t rank = user->GetRankFor(&copy.record);
        if (rank >= 1 && rank <= 9) copy.record.stats[kStatsCareer][kStatRank] = rank;
    }
    if (cIFrontEnd* frontEnd = mHost->GetFrontEnd()) frontEnd->PlayerJoined(&copy.record);
}

void cNetEventSink::OnPlayerChanged(uint32_t playerId, const uint8_t* packed, uint32_t length) {
    uint32_t local = 0;
    if (LocalId(&local) && playerId == local) return;
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    if (!frontEnd || !packed) return;
    const sPilotRecord* known = frontEnd->GetPlayer(int32_t(playerId));
    if (!known) return;  // a change for a player the front end never saw
    sPilotRecordBuffer buffer;
    CopyRecord(known, &buffer);
    // Unpacked with the buffer's whole room so a change carrying a blob fits; a change that
    // cannot be applied is dropped rather than reported with the old record.
    if (!::UnpackPlayer(packed, length, &buffer.record, sizeof buffer)) return;
    frontEnd->PlayerChanged(&buffer.record);
}

void cNetEventSink::OnMapName(const char* name, int32_t) {
    if (!name) return;
    cINetworker* networker = mHost->GetNetworker();
    cILocalUser* user = mHost->GetLocalUser();
    if (!networker || !user || user->GetPlayerId() == networker->GetHostPlayerID()) return;
    mHost->SetSelectedMap(0, std::string(name, strnlen(name, kMaxNetMapNameChars)), true);
    mHost->SetGameRunning(true);
}

void cNetEventSink::OnPlayerLeft(uint32_t playerId, bool hostLeft) {
    mPlayers.erase(playerId);
    if (cIFrontEnd* frontEnd = mHost->GetFrontEnd())
        frontEnd->PlayerLeft(int32_t(playerId), hostLeft);
}

void cNetEventSink::OnNetworkError(int32_t titleTextId, int32_t bodyTextId) {
    mHost->QuitWithMessage(titleTextId, bodyTextId);
}

void cNetEventSink::OnLogText(const char* text) {
    // The text comes from a server: it is written as text, never used as a format.
    if (text) crash_log_line(text);
}
