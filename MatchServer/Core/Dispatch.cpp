// Received messages: dispatch by type, the relay allowances shared fairly, the relay rule, and
// the bundle of many messages.
#include <cstring>

#include "MatchServer/Core/NetServer.h"
#include "MatchServer/Core/ServerMessages.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "Plugins/Network/NetCommon/RelayRefusal.h"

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

// Set while the receive thread handles a message that waited for its turn: it was counted and
// admitted when it came.
thread_local bool tServingHeld = false;

}  // namespace

NetServer::sSharedRelay NetServer::SharedRelay() {
    sSharedRelay r;
    // Everybody's messages reach the same readers: their sum is bounded as well, and its
    // last part kept for the players within their fair parts.
    r.all = mOutputLimits.allPlayersRelay;
    const size_t players = mPlayerMap.Table().size();
    const size_t readers = std::max<size_t>(players, 2) - 1;
    r.all.burstBytes =
        uint32_t(std::min<size_t>(r.all.burstBytes, mOutputLimits.readersHoldBytes / readers));
    r.kept = std::min<int64_t>(kRelayReserveBytes, int64_t(r.all.burstBytes) / 2);
    const size_t parts = std::max<size_t>(players, 1);
    r.share = {std::max<uint32_t>(uint32_t(r.all.bytesPerSecond / parts), 1),
               uint32_t(std::max<int64_t>(r.kept / int64_t(parts), 1))};
    return r;
}

NetServer::eRelayRoom NetServer::TakeRelayRoom(cServerPlayer& player, uint32_t bytes,
                                               bool mayExceedShare) {
    const uint32_t now = ServerTime();
    if (player.relayCredit.Left(now, mOutputLimits.relay) < int64_t(bytes)) return eRelayRoom::kOwn;
    const sSharedRelay r = SharedRelay();
    const int64_t room = mAllPlayersRelayCredit.Left(now, r.all);
    const bool withinShare = player.shareCredit.Left(now, r.share) >= int64_t(bytes);
    if (withinShare ? room < int64_t(bytes) : !mayExceedShare || room - r.kept < int64_t(bytes))
        return eRelayRoom::kShared;
    player.relayCredit.Take(now, bytes, mOutputLimits.relay);
    mAllPlayersRelayCredit.Take(now, bytes, r.all);
    if (withinShare) player.shareCredit.Take(now, bytes, r.share);
    return eRelayRoom::kTaken;
}

bool NetServer::OthersWaitForShare(const cServerPlayer& player) {
    const uint32_t now = ServerTime();
    for (auto& [id, other] : mPlayerMap.Table())
        if (other.get() != &player && !other->held.empty() &&
            other->relayCredit.Left(now, mOutputLimits.relay) >=
                int64_t(other->held.front().size()))
            return true;
    return false;
}

void NetServer::HoldRelay(cServerPlayer& player, const uint8_t* m, uint32_t n) {
    if (player.held.empty()) {
        player.servedBeyondShare = std::max(player.servedBeyondShare, mServedBeyondShare);
        ++mHeldPlayers;
    }
    player.held.emplace_back(m, m + n);
    player.heldBytes += n;
}

bool NetServer::NextHeldRelay(uint32_t* sender, std::vector<uint8_t>* message) {
    const uint32_t now = ServerTime();
    cServerPlayer* chosen = nullptr;
    // A message within its sender's fair part goes whoever else waits.
    for (auto& [id, player] : mPlayerMap.Table())
        if (!player->held.empty() && TakeRelayRoom(*player, uint32_t(player->held.front().size()),
                                                   false) == eRelayRoom::kTaken) {
            chosen = player.get();
            break;
        }
    if (!chosen) {
        // Beyond the fair parts: the least served of the players waiting for the shared
        // allowance, and nobody past it, so a large message is not passed for ever by small ones.
        cServerPlayer* least = nullptr;
        for (auto& [id, player] : mPlayerMap.Table())
            if (!player->held.empty() &&
                player->relayCredit.Left(now, mOutputLimits.relay) >=
                    int64_t(player->held.front().size()) &&
                (!least || player->servedBeyondShare < least->servedBeyondShare))
                least = player.get();
        if (!least ||
            TakeRelayRoom(*least, uint32_t(least->held.front().size()), true) != eRelayRoom::kTaken)
            return false;
        chosen = least;
        chosen->servedBeyondShare += chosen->held.front().size();
        mServedBeyondShare = chosen->servedBeyondShare;
    }
    *sender = chosen->Id();
    *message = std::move(chosen->held.front());
    chosen->held.pop_front();
    chosen->heldBytes -= std::min(chosen->heldBytes, message->size());
    return true;
}

void NetServer::UpdateHeldReading(std::vector<std::pair<uint32_t, bool>>* changes) {
    size_t total = 0;
    for (const auto& [id, player] : mPlayerMap.Table()) total += player->heldBytes;
    for (auto& [id, player] : mPlayerMap.Table()) {
        const bool hold = player->heldBytes >= kHeldReadingPauseBytes ||
                          (total >= kAllHeldReadingPauseBytes && !player->held.empty());
        const bool release =
            player->heldBytes <= kHeldReadingPauseBytes / 2 && total < kAllHeldReadingPauseBytes;
        if (!player->readingHeld && hold) {
            player->readingHeld = true;
            changes->push_back({id, true});
        } else if (player->readingHeld && release) {
            player->readingHeld = false;
            changes->push_back({id, false});
        }
    }
}

void NetServer::ApplyHeldReading(const std::vector<std::pair<uint32_t, bool>>& changes) {
    for (const auto& [id, hold] : changes) HoldReading(id, hold);
}

void NetServer::NoteRefusal(cServerPlayer& player, uint8_t type, const uint8_t* m, uint32_t n) {
    sMsgObjectUpdate update;
    if (player.refusedUntold < UINT32_MAX) ++player.refusedUntold;
    player.refusedType = type;
    player.refusedNetId = ParseReceived(m, n, &update) ? update.netId : 0;
    ++mRefusalsUntold;
}

void NetServer::TellRefusals(bool all) {
    if (mRefusalsUntold.load() == 0) return;
    std::vector<std::pair<uint32_t, std::string>> notices;
    {
        cGuardHold hold(mPlayerMap.Guard());
        if (!hold.Ok()) return;
        const uint32_t now = ServerTime();
        uint32_t untold = 0;
        for (auto& [id, player] : mPlayerMap.Table()) {
            if (player->refusedUntold == 0) continue;
            if (!all && player->toldBefore && now - player->toldMs < kRefusalNoticeEveryMs) {
                ++untold;
                continue;
            }
            notices.push_back({id, RelayRefusalText(player->refusedUntold, player->refusedType,
                                                    player->refusedNetId)});
            player->refusedUntold = 0;
            player->toldBefore = true;
            player->toldMs = now;
        }
        mRefusalsUntold.store(untold);
    }
    for (const auto& [id, text] : notices) TellPlayer(id, text);
}

NetServer::eRelayAdmit NetServer::AdmitRelay(uint32_t sender, uint8_t type, const uint8_t* m,
                                             uint32_t n) {
    eRelayAdmit admit = eRelayAdmit::kWait;
    eRelayRoom room = eRelayRoom::kTaken;
    std::vector<std::pair<uint32_t, bool>> reading;
    {
        cGuardHold hold(mPlayerMap.Guard());
        auto it = mPlayerMap.Table().find(sender);
        if (!hold.Ok() || it == mPlayerMap.Table().end()) return eRelayAdmit::kRefuse;
        cServerPlayer& player = *it->second;
        // Nothing it sends passes what it sent before.
        if (player.held.empty()) {
            room = TakeRelayRoom(player, n, !OthersWaitForShare(player));
            if (room == eRelayRoom::kTaken) return eRelayAdmit::kPass;
            // An update is replaced by the owner's next one: it is refused, not kept.
            if (type == kObjectUpdate) {
                NoteRefusal(player, type, m, n);
                admit = eRelayAdmit::kRefuse;
            }
        }
        if (admit == eRelayAdmit::kWait) {
            HoldRelay(player, m, n);
            UpdateHeldReading(&reading);
        }
    }
    ApplyHeldReading(reading);
    if (room == eRelayRoom::kOwn)
        LogRelayRefused(sender, mOutputLimits.relay.bytesPerSecond, type);
    else if (room == eRelayRoom::kShared)
        LogCapOnce(sender, kCapAllPlayersRelayRate,
                   "\tError: all players together pass on more than %u bytes a second: %08x "
                   "waits its turn, its updates past its part are refused (type %d)\n",
                   mOutputLimits.allPlayersRelay.bytesPerSecond, sender, int(type));
    if (admit == eRelayAdmit::kRefuse) TellRefusals(false);
    return admit;
}

bool NetServer::ContinueHeldRelays() {
    if (mHeldPlayers.load() == 0) {
        TellRefusals(false);
        return mRefusalsUntold.load() != 0;
    }
    // One thread at a time (the receive thread): the others find the messages served.
    std::unique_lock serving(mHeldServeLock, std::try_to_lock);
    if (!serving.owns_lock()) return true;
    std::vector<uint8_t> message;
    for (size_t served = 0; served < kHeldServeStepBytes;) {
        std::vector<std::pair<uint32_t, bool>> reading;
        uint32_t sender = 0;
        bool next = false;
        {
            cGuardHold hold(mPlayerMap.Guard());
            if (!hold.Ok()) break;
            next = NextHeldRelay(&sender, &message);
            UpdateHeldReading(&reading);
            if (!next) {
                // Players that left with messages waiting are counted again here.
                uint32_t waiting = 0;
                for (const auto& [id, player] : mPlayerMap.Table())
                    waiting += player->held.empty() ? 0 : 1;
                mHeldPlayers.store(waiting);
            }
        }
        ApplyHeldReading(reading);
        if (!next) break;
        served += message.size();
        uint8_t* block = mHeldBuffer.Received(uint32_t(message.size()));
        if (!block) continue;
        std::memcpy(block, message.data(), message.size());
        tServingHeld = true;
        {
            cLogAccount account(this, sender);
            DispatchMessage(mHeldBuffer, sender, block, uint32_t(message.size()));
        }
        tServingHeld = false;
    }
    TellRefusals(false);
    return mHeldPlayers.load() != 0 || mRefusalsUntold.load() != 0;
}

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
    if (mHeldPlayers.load() != 0) ContinueHeldRelays();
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
    if (!m || n == 0) return false;
    if (mStats && !tServingHeld) mStats->Count(n >= 2 ? m[1] : 0, n, sender);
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
    if (IsRelayedKind(type) && !tServingHeld && !rawOverRate)
        switch (AdmitRelay(sender, type, m, n)) {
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
