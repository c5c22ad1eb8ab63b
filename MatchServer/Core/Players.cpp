// Players: joining, go, the dumps a new player asks for, its data, and leaving.
#include <algorithm>
#include <cstring>

#include "MatchServer/Core/LogText.h"
#include "MatchServer/Core/NetServer.h"
#include "MatchServer/Core/ServerMessages.h"
#include "MatchServer/Scores/ScoreExchange.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "Platform/DirectPlay.h"

std::unique_ptr<cServerPlayer> NetServer::CreatePlayerRecord(uint32_t, const char*) {
    return nullptr;
}

// The career is the second statistics table of the pilot record. The record is packed, so the
// values are copied through an aligned table.
bool NetServer::GetScores(cServerPlayer& player) {
    if (!mScoreSaves) return false;
    int32_t career[kCareerValues];
    std::memcpy(career, player.Record().stats[1], sizeof career);
    eCareerRow row = eCareerRow::kNone;
    const bool ok =
        mScoreSaves->Load(player.Name(), career, &row, kScoreLoadWaitMs, &player.playedBefore);
    std::memcpy(player.Record().stats[1], career, sizeof career);
    player.careerRow = row;
    player.scored = row == eCareerRow::kFound;
    return ok;
}

void NetServer::SaveScores(cServerPlayer& player) {
    if (!mScoreSaves) return;
    int32_t career[kCareerValues];
    std::memcpy(career, player.Record().stats[1], sizeof career);
    // A pilot in the game when it ends played to the end: at most a whole game of them.
    const bool played = player.playedBefore ||
                        (player.Has(kPlayerFlagActive) &&
                         (ServerTime() - player.activeSinceMs >= kPlayedMs || mEnding.load()));
    mScoreSaves->Save(player.Name(), player.careerRow, career, {played, player.address});
}

uint32_t NetServer::NextPlayerId() {
    return mNextPlayerId.fetch_add(1);
}

void NetServer::ReleasePlayerId(uint32_t) {}

uint32_t NetServer::GetFirstPlayerId() {
    cGuardHold hold(mPlayerMap.Guard());
    return mPlayerMap.Table().empty() ? 0 : mPlayerMap.Table().begin()->first;
}

// ---- joining -----------------------------------------------------------------------------

bool NetServer::NameInGame(const std::string& name) {
    cGuardHold hold(mPlayerMap.Guard());
    for (const auto& [id, joining] : mJoinsInProgress)
        if (joining == name) return true;
    for (const auto& [id, player] : mPlayerMap.Table())
        if (name == player->Name()) return true;
    return false;
}

bool NetServer::JoinPlayer(cMessageBuffer& buffer, uint32_t playerId, const char* name) {
    std::unique_ptr<cServerPlayer> player = CreatePlayerRecord(playerId, name);
    if (!player) return false;
    player->address = PlayerAddress(playerId);
    {
        cGuardHold hold(mPlayerMap.Guard());
        if (mJoinsInProgress.count(playerId)) return false;  // a second join of one id
        // A career belongs to one pilot in the game at a time: a second player of that name
        // would load it and write its own over it when it leaves.
        if (NameInGame(player->Name())) {
            Log(0, "id=%08x\tname=%s\t(Name already in the game: join refused)\n", playerId,
                LogText(player->Name()).c_str());
            return false;
        }
        mJoinsInProgress.emplace(playerId, player->Name());
    }
    GetScores(*player);  // may wait long on the score database

    bool leftMeanwhile;
    {
        cGuardHold hold(mPlayerMap.Guard());
        mJoinsInProgress.erase(playerId);
        leftMeanwhile = mLeftDuringJoin.erase(playerId) > 0;
        if (!leftMeanwhile) {
            if (mPlayerMap.Table().count(playerId)) return false;
            // Leaving and joining again spends the same allowances as staying would have.
            TakeKeptAllowances(*player);
            mPlayerMap.Table().emplace(playerId, std::move(player));
            Log(0, "id=%08x\tname=%s\t(Player Joined)\n", playerId,
                LogText(name ? name : "").c_str());
            if (mHostPlayerId == 0) mHostPlayerId = playerId;
            SendPing(buffer, *mPlayerMap.Table().at(playerId));
        }
    }
    if (leftMeanwhile) {
        // Its connection ended while the database answered: it never enters the game, so it
        // cannot become a host nobody can reach or a player nobody removes.
        Log(0, "\"%s\" (%08x) has left\n", LogText(player->Name()).c_str(), playerId);
        ReleasePlayerId(playerId);
        return false;
    }
    return true;
}

bool NetServer::HandleReqGo(cMessageBuffer& b, uint32_t sender, uint8_t*, uint32_t) {
    Log(4, "HandleReqGo - %08x\n", sender);
    {
        cGuardHold hold(mPlayerMap.Guard());
        auto it = mPlayerMap.Table().find(sender);
        if (!hold.Ok() || it == mPlayerMap.Table().end()) return false;
        it->second->Set(kPlayerFlagGoRequested, true);
    }
    return ServerGo(b, sender);
}

bool NetServer::ServerGo(cMessageBuffer& buffer, uint32_t playerId) {
    sMsgPlayerJoined joined;
    {
        cGuardHold hold(mPlayerMap.Guard());
        auto it = mPlayerMap.Table().find(playerId);
        if (!hold.Ok() || it == mPlayerMap.Table().end() ||
            !it->second->Has(kPlayerFlagGoRequested))
            return false;
        if (!it->second->Has(kPlayerFlagActive)) it->second->activeSinceMs = ServerTime();
        it->second->Set(kPlayerFlagActive, true);
        joined.record = it->second->Record();
    }
    RelayServerMessage(*this, buffer, playerId, joined, kRelayReadyPlayers);

    uint8_t go[24];
    sByteWriter w(go, sizeof go);
    if (uint32_t n = BuildGo(w, mHostPlayerId, 0)) SendToPlayer(playerId, go, n);
    Log(2, "\tSending ServerGo to %08x\n", playerId);
    {
        cGuardHold hold(mAlarmMap.Guard());
        if (hold.Ok())
            for (const auto& [alarmId, due] : mAlarmMap.Table())
                SendServerMessage(*this, buffer, playerId, sMsgSetAlarm{uint32_t(alarmId), 0, due});
    }
    std::vector<uint8_t> options;
    {
        std::lock_guard<std::mutex> hold(mSetupLock);
        options = mGameOptions;
    }
    if (!options.empty()) SendServerMessage(*this, buffer, playerId, sMsgRawConfigData{options});
    return true;
}

bool NetServer::HandlePlayerReadyPlayers(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                         uint32_t n) {
    sMsgPlayerReadyPlayers ready;
    if (!ParseReceived(m, n, &ready)) return false;
    Log(4, "HandlePlayerReadyPlayers - %08x (%s)\n", sender, ready.ready ? "ready" : "not ready");
    cGuardHold hold(mPlayerMap.Guard());
    auto it = mPlayerMap.Table().find(sender);
    if (!hold.Ok() || it == mPlayerMap.Table().end()) return false;
    cServerPlayer& player = *it->second;
    if (!ready.ready) {
        if (player.Has(kPlayerFlagReadyPlayers)) player.playerRelaysSeen = mPlayerRelays;
        player.Set(kPlayerFlagReadyPlayers, false);
        return true;
    }
    // One list when the player becomes ready; saying so again asks for nothing more.
    if (player.Has(kPlayerFlagReadyPlayers)) return true;
    player.Set(kPlayerFlagReadyPlayers, true);
    // Ready again soon after its list, having missed nothing since: the list's end is all it
    // needs, so a player saying "not ready" and "ready" over and over costs the others nothing.
    if (player.hasPlayers && player.playerRelaysSeen == mPlayerRelays &&
        ServerTime() - player.playersSentMs < kDumpAgainAfterMs) {
        SendServerMessage(*this, b, sender, sMsgLastPlayerSent{});
        return true;
    }
    player.hasPlayers = DumpAllPlayersToClient(b, sender);
    player.playersSentMs = ServerTime();
    return true;
}

bool NetServer::HandlePlayerReadyObjects(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                         uint32_t n) {
    sMsgPlayerReadyObjects ready;
    if (!ParseReceived(m, n, &ready)) return false;
    Log(4, "HandlePlayerReadyObjects - %08x (%s)\n", sender, ready.ready ? "ready" : "not ready");
    cGuardHold hold(mPlayerMap.Guard());
    auto it = mPlayerMap.Table().find(sender);
    if (!hold.Ok() || it == mPlayerMap.Table().end()) return false;
    cServerPlayer& player = *it->second;
    if (!ready.ready) {
        // A client throws its world away when it says so (at every game's end), whatever it
        // was sent: its dump ends here, and the whole world goes to it once it is ready.
        player.Set(kPlayerFlagReadyObjects, false);
        if (player.dumpUnderWay) EndDump(player);
        player.hasObjects = false;
        return true;
    }
    // One world when the player becomes ready; saying so again asks for nothing more.
    if (player.Has(kPlayerFlagReadyObjects)) return true;
    player.Set(kPlayerFlagReadyObjects, true);
    return DumpAllObjectsToClient(b, sender);
}

bool NetServer::DumpAllPlayersToClient(cMessageBuffer& buffer, uint32_t playerId) {
    cGuardHold hold(mPlayerMap.Guard());
    if (!hold.Ok()) return false;
    Log(3, "Sending %d Players to %08x\n", int(mPlayerMap.Table().size()), playerId);
    size_t sent = 0;
    for (const auto& [id, player] : mPlayerMap.Table()) {
        sMsgPlayerJoined joined;
        joined.record = player->Record();
        SendServerMessage(*this, buffer, playerId, joined);
        sent += NetMessageSize(joined);
    }
    {
        cGuardHold groups(mGroupMap.Guard());
        if (groups.Ok())
            for (const auto& [groupId, group] : mGroupMap.Table()) {
                const sMsgGroupCreate create{uint32_t(groupId), group->netId};
                SendServerMessage(*this, buffer, playerId, create);
                sent += NetMessageSize(create);
            }
    }
    // Counted with its object dumps: a player drawing lists over and over slows its own worlds.
    if (auto it = mPlayerMap.Table().find(playerId); it != mPlayerMap.Table().end()) {
        it->second->dumpCredit.Spend(ServerTime(), sent, mOutputLimits.dump);
        mAllPlayersDumpCredit.Spend(ServerTime(), sent, mOutputLimits.allPlayersDump);
    }
    SendServerMessage(*this, buffer, playerId, sMsgLastPlayerSent{});
    return true;
}

size_t NetServer::QueuedBytes(uint32_t) {
    return 0;
}

std::string NetServer::PlayerAddress(uint32_t) {
    return "";
}

sAllowanceRates NetServer::AllowanceRates() const {
    return {mOutputLimits.relay, mOutputLimits.dump,
            sByteRate{kRawDataBytesPerSecond, kRawDataBurstBytes}, mOutputLimits.log,
            mOutputLimits.stateNotices};
}

void NetServer::TakeKeptAllowances(cServerPlayer& player) {
    sAllowances kept;
    {
        std::lock_guard<std::mutex> hold(mKeptLock);
        kept = mKeptAllowances.Take(player.address, ServerTime(), AllowanceRates());
    }
    player.relayCredit = kept.relay;
    player.dumpCredit = kept.dump;
    player.rawDataCredit = kept.rawData;
    player.stateNoticeCredit = kept.stateNotices;
    // Nothing is saved by joining: a crowd of newcomers draws no bursts from the others.
    player.quietCredit.Drain(ServerTime(), kQuietRelayRate);
    SetLogCredit(player.Id(), kept.log);
}

void NetServer::KeepAllowances(cServerPlayer& player, const cByteCredit& logCredit) {
    const sAllowances spent{player.relayCredit, player.dumpCredit, player.rawDataCredit, logCredit,
                            player.stateNoticeCredit};
    std::lock_guard<std::mutex> hold(mKeptLock);
    mKeptAllowances.Keep(player.address, spent, ServerTime(), AllowanceRates());
}

// Starts the player's object dump from the first object (a dump under way starts again:
// owners and all travel in it); ContinueDumps sends it as the player reads, after the messages
// that came with this one, so "ready" and "not ready" said by turns cost one world.
bool NetServer::DumpAllObjectsToClient(cMessageBuffer&, uint32_t playerId) {
    cGuardHold hold(mPlayerMap.Guard());
    auto it = mPlayerMap.Table().find(playerId);
    if (!hold.Ok() || it == mPlayerMap.Table().end()) return false;
    cServerPlayer& player = *it->second;
    if (!player.dumpUnderWay) {
        player.dumpUnderWay = true;
        ++mDumpsUnderWay;
        const sByteRate& shared = mOutputLimits.allPlayersDump;
        player.draw = mFirstDraws.Begin(
            player.Name(), DpAddressGroup(player.address), ServerTime(),
            mAllPlayersDumpCredit.Left(ServerTime(), shared) <= -int64_t(shared.burstBytes));
    }
    player.dumpNext = 0;
    player.hasObjects = false;
    return true;
}

void NetServer::EndDump(cServerPlayer& player) {
    player.dumpUnderWay = false;
    player.drawHeld = false;
    --mDumpsUnderWay;
    mFirstDraws.End(DpAddressGroup(player.address), player.draw, ServerTime());
    player.draw = eDraw::kRepeated;
}

bool NetServer::ContinueDumps(cMessageBuffer& buffer) {
    if (mDumpsUnderWay.load() == 0) return false;
    cGuardHold hold(mPlayerMap.Guard());
    if (!hold.Ok()) return true;
    // A dump whose player said "not ready" waits without being looked at: its next "ready"
    // sends the next step at once. First draws go first; while one of them would take more of
    // the shared allowance than there is, the repeated ones wait. New names keep a first draw
    // short, so a repeated draw that has waited takes turns with them: every other time ahead
    // of them, and beyond the shared allowance as many bytes as the first draws took outside it
    // meanwhile (charged as theirs are), so all draws stay bounded together as before.
    const uint32_t now = ServerTime();
    auto drawing = [](const cServerPlayer& player, bool first) {
        return player.dumpUnderWay && player.Has(kPlayerFlagReadyObjects) &&
               (player.draw != eDraw::kRepeated) == first;
    };
    // The repeated draw that has waited whose last turn is the oldest.
    cServerPlayer* waited = nullptr;
    for (auto& [id, player] : mPlayerMap.Table())
        if (drawing(*player, false) && player->drawHeld &&
            now - player->drawHeldSinceMs >= kDrawTurnAfterMs &&
            (!waited || player->drawTurn < waited->drawTurn))
            waited = player.get();
    if (!waited) mDrawTurnBytes = 0;
    auto heldBack = [now](cServerPlayer& player) {
        if (player.drawHeld) return;
        player.drawHeld = true;
        player.drawHeldSinceMs = now;
    };
    bool going = false, firstShort = false;
    const bool waitedFirst = waited && mRepeatedDrawsTurn;
    if (waitedFirst) {
        waited->drawTurn = ++mDrawTurns;
        going = DumpObjectsStep(buffer, *waited) != eDumpStep::kEnded;
    }
    for (bool first : {true, false})
        for (auto& [id, player] : mPlayerMap.Table()) {
            if (!drawing(*player, first) || (waitedFirst && player.get() == waited)) continue;
            if (!first && firstShort) {
                going = true;
                heldBack(*player);
                continue;
            }
            size_t sent = 0;
            const eDumpStep step = DumpObjectsStep(buffer, *player, 0, &sent);
            going = going || step != eDumpStep::kEnded;
            if (waited && player->draw == eDraw::kFirstFree) mDrawTurnBytes += sent;
            if (step != eDumpStep::kShortOfShared) continue;
            if (first)
                firstShort = true;
            else
                heldBack(*player);
        }
    if (waited) mRepeatedDrawsTurn = !waitedFirst && firstShort;
    if (waited && mDrawTurnBytes > 0 && drawing(*waited, false)) {
        size_t sent = 0;
        waited->drawTurn = ++mDrawTurns;
        DumpObjectsStep(buffer, *waited, int64_t(mDrawTurnBytes), &sent);
        mDrawTurnBytes -= std::min(sent, mDrawTurnBytes);
    }
    return going;
}

NetServer::eDumpStep NetServer::DumpObjectsStep(cMessageBuffer& buffer, cServerPlayer& player,
                                                int64_t beyondSharedBytes, size_t* sentBytes) {
    const uint32_t playerId = player.Id();
    auto finish = [&](bool sentAll) {
        player.hasObjects = sentAll;
        player.objectsSentMs = ServerTime();
        EndDump(player);
        return eDumpStep::kEnded;
    };
    // A step sends no more than the player's dump credit holds: what it draws beyond the
    // credit's saving goes out at the credit's rate, however often it asks for the world. All
    // players' dumps together are held to a credit of their own the same way, so newcomers from
    // ever new addresses cannot draw worlds without end. A first draw outside the shared
    // allowance is paced by the player's reading alone, and a turn beyond it by its own
    // allowance too; both are charged all the same.
    const uint32_t now = ServerTime();
    const int64_t own = player.dumpCredit.Left(now, mOutputLimits.dump);
    const int64_t shared = mAllPlayersDumpCredit.Left(now, mOutputLimits.allPlayersDump);
    const bool beyondShared = beyondSharedBytes > 0;
    const int64_t credit = player.draw == eDraw::kFirstFree ? int64_t(kDumpStepBytes)
                           : beyondShared                   ? std::min(own, beyondSharedBytes)
                                                            : std::min(own, shared);
    const size_t stepBytes = credit <= 0 ? 0 : std::min<size_t>(kDumpStepBytes, size_t(credit));
    const bool shortOfShared = player.draw != eDraw::kFirstFree && !beyondShared &&
                               shared < std::min<int64_t>(own, int64_t(kDumpStepBytes)) &&
                               QueuedBytes(playerId) < kDumpWindowBytes;
    const eDumpStep goes = shortOfShared ? eDumpStep::kShortOfShared : eDumpStep::kGoing;
    size_t sent = 0;
    struct sCharge {
        NetServer& server;
        cByteCredit& credit;
        cByteCredit& all;
        const size_t& sent;
        size_t* out;
        ~sCharge() {
            credit.Spend(server.ServerTime(), sent, server.OutputLimits().dump);
            all.Spend(server.ServerTime(), sent, server.OutputLimits().allPlayersDump);
            if (out) *out = sent;
        }
    } charge{*this, player.dumpCredit, mAllPlayersDumpCredit, sent, sentBytes};
    auto spent = [&] { return sent >= stepBytes || QueuedBytes(playerId) >= kDumpWindowBytes; };
    if (spent()) return goes;  // it has not read the last step yet, or has no credit now
    uint8_t* reply = buffer.Reply(kDumpBufferBytes);
    if (!reply) return finish(false);
    const sNetStamp stamp{true, ServerTime()};
    cMultiMessageWriter bundle(reply, kMaxMultiMessageBytes, stamp);
    {
        cGuardHold hold(mObjectMap.Guard());
        if (!hold.Ok()) return goes;
        auto& table = mObjectMap.Table();
        if (player.dumpNext == 0)
            Log(3, "Sending %d objects to %08x\n", int(table.size()), playerId);
        auto it = table.lower_bound(player.dumpNext);
        for (; it != table.end(); ++it) {
            const sMsgObjectCreate create = ObjectCreateFrom(stamp.serverTime, *it->second->object);
            if (bundle.Add(create, stamp)) continue;
            if (!bundle.Empty()) {
                Log(1, "\tInfo: Buffer full. Sending %d objects in %d bytes\n", int(bundle.Count()),
                    int(bundle.Size() - kMultiMessageHeaderBytes));
                if (!SendToPlayer(playerId, reply, uint32_t(bundle.Size()))) return finish(false);
                sent += bundle.Size();
                bundle.Clear();
                if (spent()) break;  // this object starts the next step
                if (bundle.Add(create, stamp)) continue;
            }
            // An object too large for a batch of its own goes alone in a bundle of its size.
            std::vector<uint8_t> alone(kMultiMessageHeaderBytes + 4 + NetMessageSize(create));
            cMultiMessageWriter single(alone.data(), alone.size(), stamp);
            if (single.Add(create, stamp)) {
                if (!SendToPlayer(playerId, alone.data(), uint32_t(single.Size())))
                    return finish(false);
                sent += single.Size();
            }
            if (spent()) {
                ++it;
                break;
            }
        }
        if (it != table.end()) {
            player.dumpNext = it->first;
            return goes;
        }
        if (!bundle.Empty()) {
            Log(1, "\tInfo: Sending %d objects and LastObject Message in %d bytes\n",
                int(bundle.Count()), int(bundle.Size() - kMultiMessageHeaderBytes));
            if (!SendToPlayer(playerId, reply, uint32_t(bundle.Size()))) return finish(false);
            sent += bundle.Size();
        }
    }
    SendServerMessage(*this, buffer, playerId, sMsgLastObjectSent{});
    return finish(true);
}

// ---- player data -------------------------------------------------------------------------

bool NetServer::HandleSetPlayersObjectMessage(cMessageBuffer&, uint32_t sender, uint8_t* m,
                                              uint32_t n) {
    sMsgSetPlayersObject set;
    if (!ParseReceived(m, n, &set)) return false;
    Log(4, "HandleSetPlayersObjectMessage - %08x (%d)\n", sender, int(set.netId));
    cGuardHold hold(mPlayerMap.Guard());
    auto it = mPlayerMap.Table().find(sender);
    if (!hold.Ok() || it == mPlayerMap.Table().end()) return false;
    it->second->objectNetId = set.netId;
    it->second->Record().occupantNetId = set.netId;
    return true;
}

bool NetServer::HandlePlayerChanged(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgPlayerChanged change;
    if (!ParseReceived(m, n, &change)) return false;
    Log(4, "HandlePlayerChanged - %08x\n", sender);
    // The packed record names its player too; the others apply it to that one.
    if (change.playerId != sender ||
        GetPackedPlayerID(change.packed.data(), change.packed.size()) != sender)
        return false;
    Log(3, "Changing info for player %08x\n", sender);
    {
        cGuardHold hold(mPlayerMap.Guard());
        auto it = mPlayerMap.Table().find(sender);
        if (!hold.Ok() || it == mPlayerMap.Table().end()) {
            Log(1, "Player not found in list!!!!!! %08x\n", sender);
            return false;
        }
        switch (it->second->ApplyPlayerChange(change.packed.data(), change.packed.size())) {
            case ePlayerChange::kApplied:
                break;
            case ePlayerChange::kMalformed:
                Log(1, "\tError: Bad player change from %08x\n", sender);
                return false;
            case ePlayerChange::kRenamed:
                // Under another name it would pass for another player, or another career.
                Log(1, "\tError: \"%s\" (%08x) may not change its name\n",
                    LogText(it->second->Name()).c_str(), sender);
                return false;
        }
        it->second->Record().playerId = sender;
    }
    return SendToAll(sender, m, n, kRelayReadyPlayers);
}

// ---- leaving -----------------------------------------------------------------------------

bool NetServer::DestroyPlayer(cMessageBuffer& buffer, uint32_t playerId) {
    Log(2, "Destroy player %08x\n", playerId);
    std::unique_ptr<cServerPlayer> player;
    bool empty;
    {
        cGuardHold hold(mPlayerMap.Guard());
        if (mJoinsInProgress.count(playerId)) {
            mLeftDuringJoin.insert(playerId);  // the join applies it when it completes
            return true;
        }
        auto it = mPlayerMap.Table().find(playerId);
        if (it == mPlayerMap.Table().end()) {
            Log(1, "Couldn't find Player %d!\n", int(playerId));
            return true;
        }
        player = std::move(it->second);
        mPlayerMap.Table().erase(it);
        if (player->dumpUnderWay) EndDump(*player);
        empty = mPlayerMap.Table().empty();
        for (const auto& [id, other] : mPlayerMap.Table()) other->hitBy.erase(playerId);
    }
    {
        std::lock_guard<std::mutex> hold(mCapLogLock);
        std::erase_if(mCapsLogged, [&](const auto& logged) { return logged.first == playerId; });
    }
    const cByteCredit logCredit = LogCredit(playerId);
    ForgetLogAllowance(playerId);
    mPlayerLeft.store(true);
    SaveScores(*player);
    TrackPlayerState(buffer, *player, kNoPlayerState, false);
    Log(0, "\"%s\" (%08x) has left\n", LogText(player->Name()).c_str(), playerId);
    DestroyAllObjectsForPlayer(buffer, playerId);
    KeepAllowances(*player, logCredit);
    player.reset();
    // Its own leave may have logged on a new allowance.
    ForgetLogAllowance(playerId);
    if (empty || mHostPlayerId == playerId) {
        Status("all players left\n");
        Quit();
        return true;
    }
    ReleasePlayerId(playerId);
    RelayServerMessage(*this, buffer, 0, sMsgPlayerLeft{playerId, 0}, kRelayReadyPlayers);
    return true;
}

bool NetServer::RemovePlayer(cMessageBuffer& buffer, uint32_t playerId) {
    return DestroyPlayer(buffer, playerId);
}

bool NetServer::HandlePlayerLeft(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgPlayerLeft left;
    if (!ParseReceived(m, n, &left)) return false;
    Log(4, "HandlePlayerLeft - %08x\n", sender);
    if (left.playerId != sender) return false;
    return DestroyPlayer(b, sender);
}

bool NetServer::SendDie(cMessageBuffer& buffer, uint32_t playerId, uint32_t reason) {
    Log(1, "SendDie - %08x %d - (kill kill kill)\n", playerId, int(reason));
    SendServerMessage(*this, buffer, playerId, sMsgDie{reason});
    return RemovePlayer(buffer, playerId);
}
