// The relay allowances shared by all players: what a relayed message finds when it comes (it
// passes, waits its turn or is refused), the queues of the messages that wait, whose turn comes
// first, the senders' reading held while much of theirs waits, and the refusals told.
#include <algorithm>
#include <cstring>

#include "MatchServer/Core/NetServer.h"
#include "MatchServer/Core/ServerMessages.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "Plugins/Network/NetCommon/RelayRefusal.h"

NetServer::sSharedRelay NetServer::SharedRelay(uint32_t now) {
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
    // What quiet players saved is kept from the messages beyond their senders' parts too, all
    // but the top of the burst, which they may always use.
    r.keptMost = std::max<int64_t>(
        r.kept, int64_t(r.all.burstBytes) -
                    std::min<int64_t>(kRelayBeyondShareBurstBytes, int64_t(r.all.burstBytes) / 4));
    // One world at a time: the most any of them saved, not their sum, so the readers' burst is not
    // kept for ever from the players who send now by a crowd that stays quiet.
    for (auto& [id, player] : mPlayerMap.Table())
        r.quietSaved = std::max(r.quietSaved, QuietLeft(*player, now));
    return r;
}

int64_t NetServer::QuietLeft(cServerPlayer& player, uint32_t now) {
    // Time spent waiting earns nothing.
    if (!player.held.Empty()) player.quietCredit.Stand(now);
    return std::max<int64_t>(player.quietCredit.Left(now, kQuietRelayRate), 0);
}

bool NetServer::ReadyToServe(cServerPlayer& player, uint32_t now) {
    return !player.held.Empty() &&
           player.relayCredit.Left(now, mOutputLimits.relay) >= int64_t(player.held.Front().size());
}

NetServer::eRelayRoom NetServer::TakeRelayRoom(cServerPlayer& player, uint32_t bytes,
                                               eRelayReach reach, const sSharedRelay& r) {
    const uint32_t now = ServerTime();
    if (player.relayCredit.Left(now, mOutputLimits.relay) < int64_t(bytes)) return eRelayRoom::kOwn;
    const int64_t room = mAllPlayersRelayCredit.Left(now, r.all);
    const int64_t quiet = QuietLeft(player, now);
    cByteCredit* spent = nullptr;
    sByteRate spentRate{};
    if (room >= int64_t(bytes) && player.shareCredit.Left(now, r.share) >= int64_t(bytes)) {
        spent = &player.shareCredit;
        spentRate = r.share;
    } else if (reach != eRelayReach::kShare && room >= int64_t(bytes) && quiet >= int64_t(bytes)) {
        spent = &player.quietCredit;
        spentRate = kQuietRelayRate;
    } else {
        // Beyond its part it leaves what the others within theirs, and a quiet one's saving,
        // may need.
        const int64_t kept =
            std::min(r.keptMost, r.kept + (quiet < r.quietSaved ? r.quietSaved : 0));
        if (reach != eRelayReach::kAny || room - std::max(kept, r.kept) < int64_t(bytes))
            return eRelayRoom::kShared;
    }
    player.relayCredit.Take(now, bytes, mOutputLimits.relay);
    mAllPlayersRelayCredit.Take(now, bytes, r.all);
    if (spent) spent->Take(now, bytes, spentRate);
    return eRelayRoom::kTaken;
}

bool NetServer::OthersWaitForShare(const cServerPlayer& player, uint32_t now) {
    for (auto& [id, other] : mPlayerMap.Table())
        if (other.get() != &player && ReadyToServe(*other, now)) return true;
    return false;
}

void NetServer::HoldRelay(cServerPlayer& player, const cHeldRelays::sKind& kind, const uint8_t* m,
                          uint32_t n) {
    if (player.held.Empty()) {
        player.servedBeyondShare = std::max(player.servedBeyondShare, mServedBeyondShare);
        // What it saved so far is kept; from now on it earns nothing until its queue is empty.
        QuietLeft(player, ServerTime());
        ++mHeldPlayers;
    }
    player.held.Push(kind, m, n);
}

bool NetServer::NextHeldRelay(uint32_t* sender, std::vector<uint8_t>* message) {
    const uint32_t now = ServerTime();
    const sSharedRelay r = SharedRelay(now);
    cServerPlayer* chosen = nullptr;
    // A message within its sender's fair part goes whoever else waits.
    for (auto& [id, player] : mPlayerMap.Table())
        if (ReadyToServe(*player, now) &&
            TakeRelayRoom(*player, uint32_t(player->held.Front().size()), eRelayReach::kShare, r) ==
                eRelayRoom::kTaken) {
            chosen = player.get();
            break;
        }
    if (!chosen) {
        // Then what was saved while quiet, the most saved first: whoever keeps its queue full
        // saves nothing.
        cServerPlayer* most = nullptr;
        int64_t mostSaved = 0;
        for (auto& [id, player] : mPlayerMap.Table()) {
            if (!ReadyToServe(*player, now)) continue;
            const int64_t saved = QuietLeft(*player, now);
            if (saved >= int64_t(player->held.Front().size()) && (!most || saved > mostSaved)) {
                most = player.get();
                mostSaved = saved;
            }
        }
        if (most && TakeRelayRoom(*most, uint32_t(most->held.Front().size()),
                                  eRelayReach::kShareOrQuiet, r) == eRelayRoom::kTaken)
            chosen = most;
    }
    if (!chosen) {
        // Beyond the fair parts: the least served of the players waiting for the shared
        // allowance, and nobody past it, so a large message is not passed for ever by small ones.
        cServerPlayer* least = nullptr;
        for (auto& [id, player] : mPlayerMap.Table())
            if (ReadyToServe(*player, now) &&
                (!least || player->servedBeyondShare < least->servedBeyondShare))
                least = player.get();
        if (!least || TakeRelayRoom(*least, uint32_t(least->held.Front().size()), eRelayReach::kAny,
                                    r) != eRelayRoom::kTaken)
            return false;
        chosen = least;
        chosen->servedBeyondShare += chosen->held.Front().size();
        mServedBeyondShare = chosen->servedBeyondShare;
    }
    *sender = chosen->Id();
    *message = chosen->held.Pop();
    // Quiet again: it earns from now on.
    if (chosen->held.Empty()) chosen->quietCredit.Stand(now);
    return true;
}

void NetServer::UpdateHeldReading(std::vector<std::pair<uint32_t, bool>>* changes) {
    size_t total = 0;
    for (const auto& [id, player] : mPlayerMap.Table()) total += player->held.CostBytes();
    for (auto& [id, player] : mPlayerMap.Table()) {
        const size_t cost = player->held.CostBytes();
        const bool hold = cost >= kHeldReadingPauseBytes ||
                          (total >= kAllHeldReadingPauseBytes && !player->held.Empty());
        // A player with nothing waiting is read again whatever the others keep waiting.
        const bool release = cost <= kHeldReadingPauseBytes / 2 &&
                             (total < kAllHeldReadingPauseBytes || player->held.Empty());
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

bool NetServer::AdmissibleObjectMessage(const cServerPlayer& player, const uint8_t* m, uint32_t n,
                                        cHeldRelays::sKind* kind) {
    const uint32_t sender = player.Id();
    // What does not parse is refused, with its reason, by its handler.
    if (kind->type == kObjectCreate) {
        sMsgObjectCreate create;
        if (!ParseReceived(m, n, &create)) return true;
        kind->netId = create.header.netId;
        kind->objectBytes = kNetObjectHeaderBytes + create.customData.size();
        if (player.held.CreationStands(kind->netId)) {
            Log(1, "\tError: Object already exists\n");
            return false;
        }
        return CreationRefusal(player, kind->netId, kind->objectBytes, player.held.Creations(),
                               player.held.CreationBytes()) == eCreationRefusal::kNone;
    }
    if (kind->type == kObjectRemove) {
        sMsgObjectRemove remove;
        if (ParseReceived(m, n, &remove)) {
            kind->netId = remove.firstId;
            kind->lastId = remove.lastId;
        }
        return true;
    }
    sMsgObjectUpdate update;
    if (kind->type != kObjectUpdate || !ParseReceived(m, n, &update)) return true;
    kind->netId = update.netId;
    // Its creation may wait before it in the queue.
    if (player.held.CreationWaits(update.netId)) return true;
    cGuardHold hold(mObjectMap.Guard());
    if (!hold.Ok()) return true;
    auto it = mObjectMap.Table().find(update.netId);
    if (it == mObjectMap.Table().end()) {
        Log(0, "\tError: Update for unknown object (%d)\n", int(update.netId));
        return false;
    }
    std::lock_guard<std::mutex> access(it->second->access);
    const uint32_t owner = it->second->object->Header().ownerId;
    if (owner != sender) {
        Log(0, "\tError: (%d) is owned by %08x\n", int(update.netId), owner);
        return false;
    }
    return true;
}

bool NetServer::ReplacesWaitingUpdate(cServerPlayer& player, uint32_t netId, const uint8_t* m,
                                      uint32_t n) {
    const std::vector<uint8_t>* waiting = player.held.WaitingUpdate(netId);
    if (!waiting) return false;
    // The fields of each, applied to an object of none: the newer one takes the older's place
    // when it carries all the older did, so nothing the others would have heard is lost.
    auto fields = [](const uint8_t* bytes, uint32_t length, uint32_t* flags) {
        sMsgObjectUpdate update;
        cNetObject object;
        if (!ParseReceived(bytes, length, &update) ||
            !UnpackObject(update.packed.data(), update.packed.size(), &object, nullptr))
            return false;
        *flags = object.Header().flags;
        return true;
    };
    uint32_t older = 0, newer = 0;
    if (!fields(waiting->data(), uint32_t(waiting->size()), &older) || !fields(m, n, &newer) ||
        (older & ~newer) != 0)
        return false;
    player.held.ReplaceUpdate(netId, m, n);
    return true;
}

std::vector<uint32_t> NetServer::OverHeldBounds() {
    std::vector<uint32_t> over;
    std::vector<std::pair<size_t, uint32_t>> others;
    size_t total = 0;
    for (const auto& [id, player] : mPlayerMap.Table()) {
        const size_t cost = player->held.CostBytes();
        if (cost == 0) continue;
        if (cost > kHeldDropBytes) {
            over.push_back(id);
            continue;
        }
        total += cost;
        others.push_back({cost, id});
    }
    std::sort(others.rbegin(), others.rend());
    for (const auto& [cost, id] : others) {
        if (total <= kAllHeldDropBytes) break;
        over.push_back(id);
        total -= cost;
    }
    return over;
}

NetServer::eRelayAdmit NetServer::AdmitRelay(cMessageBuffer& b, uint32_t sender, uint8_t type,
                                             const uint8_t* m, uint32_t n) {
    eRelayAdmit admit = eRelayAdmit::kWait;
    eRelayRoom room = eRelayRoom::kTaken;
    bool replaced = false;
    std::vector<std::pair<uint32_t, bool>> reading;
    std::vector<uint32_t> over;
    {
        cGuardHold hold(mPlayerMap.Guard());
        auto it = mPlayerMap.Table().find(sender);
        if (!hold.Ok() || it == mPlayerMap.Table().end()) return eRelayAdmit::kRefuse;
        cServerPlayer& player = *it->second;
        // A creation of an object not its own, or an update of one, never takes the others'
        // allowance or a place in the queue.
        cHeldRelays::sKind kind;
        kind.type = type;
        if (!AdmissibleObjectMessage(player, m, n, &kind)) return eRelayAdmit::kRefuse;
        const uint32_t now = ServerTime();
        if (player.held.Empty()) {
            // Nothing it sends passes what it sent before.
            room = TakeRelayRoom(
                player, n,
                OthersWaitForShare(player, now) ? eRelayReach::kShareOrQuiet : eRelayReach::kAny,
                SharedRelay(now));
            if (room == eRelayRoom::kTaken) return eRelayAdmit::kPass;
            // An update is replaced by the owner's next one: it is refused, not kept.
            if (type == kObjectUpdate) {
                NoteRefusal(player, type, m, n);
                admit = eRelayAdmit::kRefuse;
            }
        } else if (type == kObjectUpdate && ReplacesWaitingUpdate(player, kind.netId, m, n)) {
            // In the older one's place, larger maybe: the bounds below hold for it as well.
            replaced = true;
        }
        if (admit == eRelayAdmit::kWait) {
            if (!replaced) HoldRelay(player, kind, m, n);
            UpdateHeldReading(&reading);
            over = OverHeldBounds();
        }
    }
    ApplyHeldReading(reading);
    for (uint32_t id : over) {
        Log(0,
            "Player %08x dropped: more of its messages wait for their turn than the server "
            "holds\n",
            id);
        RemovePlayer(b, id);
    }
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

NetServer::eCallAgain NetServer::ServeHeldRelays() {
    auto again = [this] {
        return mHeldPlayers.load() != 0 || mRefusalsUntold.load() != 0 ? eCallAgain::kSoon
                                                                       : eCallAgain::kWhenSent;
    };
    if (mHeldPlayers.load() == 0) {
        TellRefusals(false);
        return again();
    }
    // One thread at a time (the receive thread): the others find the messages served.
    std::unique_lock serving(mHeldServeLock, std::try_to_lock);
    if (!serving.owns_lock()) return eCallAgain::kSoon;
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
                    waiting += player->held.Empty() ? 0 : 1;
                mHeldPlayers.store(waiting);
            }
        }
        ApplyHeldReading(reading);
        if (!next) break;
        served += message.size();
        uint8_t* block = mHeldBuffer.Received(uint32_t(message.size()));
        if (!block) continue;
        std::memcpy(block, message.data(), message.size());
        cLogAccount account(this, sender);
        Dispatch(mHeldBuffer, sender, block, uint32_t(message.size()), eArrival::kServedInTurn);
    }
    TellRefusals(false);
    return again();
}
