// Received messages: dispatch by type, the relay rule, and the bundle of many messages.
#include "MatchServer/Core/NetServer.h"
#include "MatchServer/Core/ServerMessages.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"

namespace {

bool Receives(const cServerPlayer& player, int32_t mode) {
    if (!player.Has(kPlayerFlagActive)) return false;
    if (mode == kRelayReadyObjects) return player.Has(kPlayerFlagReadyObjects);
    if (mode == kRelayReadyPlayers) return player.Has(kPlayerFlagReadyPlayers);
    return true;
}

}  // namespace

bool NetServer::SendToAll(uint32_t excluded, const uint8_t* message, uint32_t length,
                          int32_t mode) {
    cGuardHold hold(mPlayerMap.Guard());
    if (!hold.Ok()) return false;
    // A failed send is the transport's to report; it does not stop the relay.
    for (const auto& [id, player] : mPlayerMap.Table())
        if (id != excluded && Receives(*player, mode)) SendToPlayer(id, message, length);
    return true;
}

bool NetServer::ReceiveFromPlayer(cMessageBuffer& buffer, uint32_t length, uint32_t sender) {
    if (length == 0 || length > buffer.ReceivedCapacity()) return false;
    uint8_t* message = buffer.Received(length);
    {
        cGuardHold hold(mPlayerMap.Guard());
        if (!hold.Ok() || mPlayerMap.Table().count(sender) == 0) return false;
    }
    return DispatchMessage(buffer, sender, message, length);
}

bool NetServer::DispatchMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n) {
    if (!m || n == 0) return false;
    if (mStats) mStats->Count(n >= 2 ? m[1] : 0, n, sender);
    if (m[0] != kMessageVersion) {
        SendDie(b, sender, kDieWrongVersion);
        return true;
    }
    // Shorter than its header: nothing in it can be read.
    if (n < kNetMessageHeaderBytes) return false;
    const uint8_t type = m[1] & kNetMessageTypeMask;
    switch (type) {
        case kObjectCreate:
            return HandleObjectCreateMessage(b, sender, m, n);
        case kObjectUpdate:
            return HandleObjectUpdateMessage(b, sender, m, n);
        case kRawData:
        case kRawDataReply:
            return HandleRawDataMessage(b, sender, m, n);
        case kObjectCollision:
            return HandleObjectCollision(b, sender, m, n);
        case kReqWorldDump:
        case kReqPlayers:
            return true;
        case kGameStart:
            return HandleStartGameMessage(b, sender, m, n);
        case kPlayerReady:
            return HandlePlayerReadyMessage(b, sender, m, n);
        case kReqTime:
            return HandleReqTime(b, sender, m, n);
        case kPlayerLeft:
            return HandlePlayerLeft(b, sender, m, n);
        case kTerrainCollision:
            return HandleTerrainCollision(b, sender, m, n);
        case kReqNetIDBlock:
            return HandleReqNetIDBlock(b, sender, m, n);
        case kSetPlayersObject:
            return HandleSetPlayersObjectMessage(b, sender, m, n);
        case kPingResponse:
            return HandlePingResponse(b, sender, m, n);
        case kObjectRemove:
            return HandleObjectRemoveMessage(b, sender, m, n);
        case kReqGo:
            return HandleReqGo(b, sender, m, n);
        case kPlayerChanged:
            return HandlePlayerChanged(b, sender, m, n);
        case kMultiMessage:
            return HandleMultiMessage(b, sender, m, n);
        case kRequestPlayerState:
            return HandlePlayerRequestState(b, sender, m, n);
        case kPlayerReadyPlayers:
            return HandlePlayerReadyPlayers(b, sender, m, n);
        case kPlayerReadyObjects:
            return HandlePlayerReadyObjects(b, sender, m, n);
        case kRequestMapData:
            return HandleRequestMapData(b, sender, m, n);
        case kSendMapData:
            return HandleSendMapData(b, sender, m, n);
        case kAssignPoints:
            return HandleAssignScore(b, sender, m, n);
        case kSetAlarm:
            return HandleSetAlarm(b, sender, m, n);
        case kGroupCreate:
            return HandleGroupCreate(b, sender, m, n);
        case kGroupDestroy:
            return HandleGroupDestroy(b, sender, m, n);
        case kGroupAssociate: {
            // Only the member itself joins or leaves a group; checked before a transport mirrors
            // the membership into its own groups.
            sMsgGroupAssociate associate;
            if (!ParseReceived(m, n, &associate) || associate.playerId != sender) {
                Log(1, "\tError: %08x may not change the groups of %08x\n", sender,
                    associate.playerId);
                return false;
            }
            return HandleGroupAssociate(b, sender, m, n);
        }
        case kNominateHost:
            return HandleNomimateHost(b, sender, m, n);
        case kTransferOwnership:
            return HandleTransferOwnership(b, sender, m, n);
        case kObjectStackXFer:
            return HandleObjectStackXFer(b, sender, m, n);
        case kObjectStackPush:
            return HandleObjectStackPush(b, sender, m, n);
        case kObjectStackPop:
            return HandleObjectStackPop(b, sender, m, n);
        case kResignAsHost:
            return HandleResignAsHost(b, sender, m, n);
        case kSetGameStatus:
            return HandleSetGameStatus(b, sender, m, n);
        case kWantNewOccupant:
            return HandleWantNewOccupant(b, sender, m, n);
        case kNewOccupantAck:
            return HandleNewOccupantAck(b, sender, m, n);
        case kRemoveOccFromPool:
            return HandleRemoveOccFromPool(b, sender, m, n);
        case kRawConfigData:
            return HandleRawConfigData(b, sender, m, n);
        default:
            Log(0, "Got an unknown message: %x. !!HACKER WARNING!!\n", unsigned(type));
            SendDie(b, sender, kDieIllicit);
            return false;
    }
}

bool NetServer::HandleMultiMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n) {
    cMultiMessageReader reader(std::span<uint8_t>(m, n));
    uint32_t count = n >= kMultiMessageHeaderBytes ? sByteReader(m + 12, 4).U32() : 0;
    Log(2, "Multimessage - contains %d fragments\n", int(count));
    std::span<uint8_t> fragment;
    // The reader hands out no bundle: a bundle inside a bundle is dropped, so dispatch never
    // recurses deeper than this.
    while (reader.Next(&fragment)) {
        if (!DispatchMessage(b, sender, fragment.data(), uint32_t(fragment.size()))) return false;
        // A fragment may have ended the sender (a wrong version, its own leave).
        cGuardHold hold(mPlayerMap.Guard());
        if (mPlayerMap.Table().count(sender) == 0) return false;
    }
    return !reader.Malformed() && reader.Dropped() == 0;
}

bool NetServer::HandleReqTime(cMessageBuffer&, uint32_t, uint8_t*, uint32_t) {
    return true;
}

bool NetServer::HandleTerrainCollision(cMessageBuffer&, uint32_t, uint8_t*, uint32_t) {
    return true;
}

bool NetServer::HandleStartGameMessage(cMessageBuffer&, uint32_t, uint8_t*, uint32_t) {
    return true;
}

bool NetServer::HandlePlayerReadyMessage(cMessageBuffer&, uint32_t, uint8_t*, uint32_t) {
    return true;
}

bool NetServer::DropPlayer(cMessageBuffer& buffer, uint32_t playerId) {
    return RemovePlayer(buffer, playerId);
}
