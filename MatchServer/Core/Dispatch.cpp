// Received messages: dispatch by type, the relay rule, and the bundle of many messages. What a
// relayed message finds when it comes is Relays.cpp's.
#include <array>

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

// The kinds the server passes on to others (or keeps for them): each counts in its sender's
// relay credit. The rest are a player's own requests and answers, which a refusal would leave
// hanging (its pings, its readiness, its leave) and which other caps bound.
constexpr uint8_t kRelayedKinds[] = {
    kObjectCreate,    kObjectUpdate,   kRawData,         kRawDataReply,      kObjectCollision,
    kObjectRemove,    kPlayerChanged,  kSendMapData,     kAssignPoints,      kSetAlarm,
    kGroupCreate,     kGroupDestroy,   kNominateHost,    kTransferOwnership, kObjectStackXFer,
    kObjectStackPush, kObjectStackPop, kWantNewOccupant, kNewOccupantAck,    kRemoveOccFromPool,
    kRawConfigData};

bool IsRelayedKind(uint8_t type) {
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> t{};
        for (uint8_t kind : kRelayedKinds) t[kind & kNetMessageTypeMask] = true;
        return t;
    }();
    return table[type & kNetMessageTypeMask];
}

}  // namespace

bool NetServer::RawDataWithinRate(uint32_t sender, uint32_t bytes) {
    cGuardHold hold(mPlayerMap.Guard());
    auto it = mPlayerMap.Table().find(sender);
    return hold.Ok() && it != mPlayerMap.Table().end() &&
           it->second->rawDataCredit.Left(ServerTime(), kRawDataRate) >= int64_t(bytes);
}

void NetServer::HoldReading(uint32_t, bool) {}

bool NetServer::TellPlayer(uint32_t, const std::string&) {
    return false;
}

bool NetServer::SendToAll(uint32_t excluded, const uint8_t* message, uint32_t length,
                          int32_t mode) {
    cGuardHold hold(mPlayerMap.Guard());
    if (!hold.Ok()) return false;
    ++(mode == kRelayReadyObjects ? mObjectRelays : mPlayerRelays);
    std::vector<uint32_t> receivers;
    receivers.reserve(mPlayerMap.Table().size());
    for (const auto& [id, player] : mPlayerMap.Table())
        if (id != excluded && Receives(*player, mode)) receivers.push_back(id);
    // A failed send is the transport's to report; it does not stop the relay.
    if (!receivers.empty()) SendToPlayers(receivers, message, length);
    return true;
}

bool NetServer::RelayObjectMessage(uint32_t sender, uint32_t netId, const uint8_t* message,
                                   uint32_t length) {
    cGuardHold hold(mPlayerMap.Guard());
    if (!hold.Ok()) return false;
    ++mObjectRelays;
    std::vector<uint32_t> receivers;
    receivers.reserve(mPlayerMap.Table().size());
    for (const auto& [id, player] : mPlayerMap.Table()) {
        if (id == sender || !Receives(*player, kRelayReadyObjects)) continue;
        // Its dump sends the object as it is when it gets there.
        if (player->dumpUnderWay && netId >= player->dumpNext) continue;
        receivers.push_back(id);
    }
    if (!receivers.empty()) SendToPlayers(receivers, message, length);
    return true;
}

void NetServer::SendToPlayers(std::span<const uint32_t> playerIds, const uint8_t* message,
                              uint32_t length) {
    for (uint32_t id : playerIds) SendToPlayer(id, message, length);
}

bool NetServer::ReceiveFromPlayer(cMessageBuffer& buffer, uint32_t length, uint32_t sender) {
    if (length == 0 || length > buffer.ReceivedCapacity()) return false;
    uint8_t* message = buffer.Received(length);
    {
        cGuardHold hold(mPlayerMap.Guard());
        if (!hold.Ok() || mPlayerMap.Table().count(sender) == 0) return false;
    }
    // Messages that waited and whose turn came go first.
    if (mHeldPlayers.load() != 0) ServeHeldRelays();
    cLogAccount account(this, sender);
    return DispatchMessage(buffer, sender, message, length);
}

const std::array<tMessageHandler, 128>& NetServer::Handlers() {
    struct sRow {
        uint8_t type;
        tMessageHandler handler;
    };
    // Every type a client may send; the rest (the server's own messages among them) are
    // unknown. Handlers are virtual: a transport's override is the one called.
    static constexpr sRow kRows[] = {
        {kObjectCreate, &NetServer::HandleObjectCreateMessage},
        {kObjectUpdate, &NetServer::HandleObjectUpdateMessage},
        {kRawData, &NetServer::HandleRawDataMessage},
        {kRawDataReply, &NetServer::HandleRawDataMessage},
        {kObjectCollision, &NetServer::HandleObjectCollision},
        {kReqWorldDump, &NetServer::HandleIgnored},
        {kReqPlayers, &NetServer::HandleIgnored},
        {kGameStart, &NetServer::HandleStartGameMessage},
        {kPlayerReady, &NetServer::HandlePlayerReadyMessage},
        {kReqTime, &NetServer::HandleReqTime},
        {kPlayerLeft, &NetServer::HandlePlayerLeft},
        {kTerrainCollision, &NetServer::HandleTerrainCollision},
        {kReqNetIDBlock, &NetServer::HandleReqNetIDBlock},
        {kSetPlayersObject, &NetServer::HandleSetPlayersObjectMessage},
        {kPingResponse, &NetServer::HandlePingResponse},
        {kObjectRemove, &NetServer::HandleObjectRemoveMessage},
        {kReqGo, &NetServer::HandleReqGo},
        {kPlayerChanged, &NetServer::HandlePlayerChanged},
        {kMultiMessage, &NetServer::HandleMultiMessage},
        {kRequestPlayerState, &NetServer::HandlePlayerRequestState},
        {kPlayerReadyPlayers, &NetServer::HandlePlayerReadyPlayers},
        {kPlayerReadyObjects, &NetServer::HandlePlayerReadyObjects},
        {kRequestMapData, &NetServer::HandleRequestMapData},
        {kSendMapData, &NetServer::HandleSendMapData},
        {kAssignPoints, &NetServer::HandleAssignScore},
        {kSetAlarm, &NetServer::HandleSetAlarm},
        {kGroupCreate, &NetServer::HandleGroupCreate},
        {kGroupDestroy, &NetServer::HandleGroupDestroy},
        {kGroupAssociate, &NetServer::HandleOwnGroupAssociate},
        {kNominateHost, &NetServer::HandleNomimateHost},
        {kTransferOwnership, &NetServer::HandleTransferOwnership},
        {kObjectStackXFer, &NetServer::HandleObjectStackXFer},
        {kObjectStackPush, &NetServer::HandleObjectStackPush},
        {kObjectStackPop, &NetServer::HandleObjectStackPop},
        {kResignAsHost, &NetServer::HandleResignAsHost},
        {kSetGameStatus, &NetServer::HandleSetGameStatus},
        {kWantNewOccupant, &NetServer::HandleWantNewOccupant},
        {kNewOccupantAck, &NetServer::HandleNewOccupantAck},
        {kRemoveOccFromPool, &NetServer::HandleRemoveOccFromPool},
        {kRawConfigData, &NetServer::HandleRawConfigData},
    };
    static const std::array<tMessageHandler, 128> table = [] {
        std::array<tMessageHandler, 128> t{};
        for (const sRow& row : kRows) t[row.type & kNetMessageTypeMask] = row.handler;
        return t;
    }();
    return table;
}

bool NetServer::DispatchMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n) {
    return Dispatch(b, sender, m, n, eArrival::kNew);
}

bool NetServer::Dispatch(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n,
                         eArrival arrival) {
    if (!m || n == 0) return false;
    // A message served in its turn was counted and admitted when it came.
    const bool fresh = arrival == eArrival::kNew;
    if (mStats && fresh) mStats->Count(n >= 2 ? m[1] : 0, n, sender);
    if (m[0] != kMessageVersion) {
        SendDie(b, sender, kDieWrongVersion);
        return true;
    }
    // Shorter than its header: nothing in it can be read.
    if (n < kNetMessageHeaderBytes) return false;
    const uint8_t type = m[1] & kNetMessageTypeMask;
    // Admitted before it is applied: a message that waits for its turn is handled then, and
    // an update refused is not kept (what the others never hear of, the server does not keep).
    // Raw data past its sender's own rate is refused by its handler whatever the relay
    // allowances say: it is refused now, not after it waited its turn.
    const bool rawOverRate =
        (type == kRawData || type == kRawDataReply) && !RawDataWithinRate(sender, n);
    if (IsRelayedKind(type) && fresh && !rawOverRate) switch (AdmitRelay(b, sender, type, m, n)) {
            case eRelayAdmit::kPass:
                break;
            case eRelayAdmit::kWait:
                return true;
            case eRelayAdmit::kRefuse:
                return false;
        }
    if (tMessageHandler handler = Handlers()[type]) return (this->*handler)(b, sender, m, n);
    Log(0, "Got an unknown message: %x. !!HACKER WARNING!!\n", unsigned(type));
    SendDie(b, sender, kDieIllicit);
    return false;
}

bool NetServer::HandleOwnGroupAssociate(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                        uint32_t n) {
    sMsgGroupAssociate associate;
    if (!ParseReceived(m, n, &associate) || associate.playerId != sender) {
        Log(1, "\tError: %08x may not change the groups of %08x\n", sender, associate.playerId);
        return false;
    }
    return HandleGroupAssociate(b, sender, m, n);
}

bool NetServer::HandleMultiMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n) {
    cMultiMessageReader reader(std::span<uint8_t>(m, n));
    uint32_t count =
        n >= kMultiMessageHeaderBytes ? sByteReader(m + kMultiMessageCountOffset, 4).U32() : 0;
    Log(2, "Multimessage - contains %d fragments\n", int(count));
    std::span<uint8_t> fragment;
    bool all = true;
    // The reader hands out no bundle: a bundle inside a bundle is dropped, so dispatch never
    // recurses deeper than this.
    while (reader.Next(&fragment)) {
        // Each fragment has its own length, so one refused message does not take the ones
        // batched after it along: a stack push for an object removed a moment before would
        // otherwise drop the player's "not ready", and the next game's objects never came.
        if (!DispatchMessage(b, sender, fragment.data(), uint32_t(fragment.size()))) all = false;
        // A fragment may have ended the sender (a wrong version, its own leave).
        cGuardHold hold(mPlayerMap.Guard());
        if (mPlayerMap.Table().count(sender) == 0) return false;
    }
    return all && !reader.Malformed() && reader.Dropped() == 0;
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
