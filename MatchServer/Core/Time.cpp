// Server time: pings and the heartbeat, alarms, and the players' requested states.
#include <atomic>

#include "MatchServer/Core/NetServer.h"
#include "MatchServer/Core/ServerMessages.h"
#include "Platform/Clock.h"
#include "Platform/DirectPlay.h"

namespace {
constexpr int16_t kUnresponsivePings = 4;

// A ping id from the system's secure source, never 0 nor one still waiting for its answer: a
// client that answers ids it did not read (the clock, counted up every millisecond) stays
// silent for the heartbeat.
uint32_t NewPingId(const cServerPlayer& player) {
    static std::atomic<uint32_t> fallback{0x9E3779B9u};
    for (int tries = 0;; ++tries) {
        uint32_t id = 0;
        if (tries >= 8 || !DpRandomBytes(reinterpret_cast<uint8_t*>(&id), sizeof id))
            id = fallback.fetch_add(0x9E3779B9u) ^ clock_ms();
        if (id != 0 && !player.PingPending(id)) return id;
    }
}
}  // namespace

void NetServer::SendPing(cMessageBuffer& buffer, cServerPlayer& player) {
    const uint32_t id = NewPingId(player);
    const uint32_t now = ServerTime();
    SendServerMessage(*this, buffer, player.Id(), sMsgPing{id});
    player.PingSent(id, now);
}

void NetServer::HeartbeatBeat(cMessageBuffer& buffer) {
    std::vector<uint32_t> removals;
    {
        cGuardHold hold(mPlayerMap.Guard());
        if (!hold.Ok()) return;
        Log(1, "\tAt the tone, the time will be...%d\n", int(ServerTime()));
        for (const auto& [id, player] : mPlayerMap.Table()) {
            const bool silent = player->UnansweredPings() >= kUnresponsivePings;
            if (player->Has(kPlayerFlagUnresponsive)) {
                // Marked at the last beat: still silent now, it goes; it answered, it stays.
                if (silent) {
                    removals.push_back(id);
                    continue;
                }
                player->Set(kPlayerFlagUnresponsive, false);
            } else if (silent) {
                player->Set(kPlayerFlagUnresponsive, true);
                continue;
            }
            SendPing(buffer, *player);
        }
    }
    for (uint32_t id : removals) RemovePlayer(buffer, id);
}

bool NetServer::HandlePingResponse(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgPingResponse response;
    if (!ParseReceived(m, n, &response)) return false;
    Log(4, "HandlePingResponse - %08x\n", sender);
    cGuardHold hold(mPlayerMap.Guard());
    auto it = mPlayerMap.Table().find(sender);
    if (!hold.Ok() || it == mPlayerMap.Table().end()) return false;
    cServerPlayer& player = *it->second;
    // An answer counts for a ping sent and not yet answered, the last or an older one (a round
    // trip longer than the beat): a client that answers ids it never read must not keep itself
    // in the game. Only the last ping's answer sets the client's time.
    if (player.PingAnswered(response.pingId) && response.pingId == player.lastPingId) {
        player.latencyMs = int32_t(ServerTime() - player.lastPingTime) / 2;
        Log(2, "Sending new time to %08x - latency = %d\n", sender, player.latencyMs);
        // The client sets its clock to the ping id plus this value (plus the time since the
        // ping came): with an id that is not the clock, the value carries the difference, so
        // the sum is the time the ping went plus the latency, as it always was.
        const uint32_t offset = player.lastPingTime - response.pingId;
        SendServerMessage(*this, b, sender,
                          sMsgSetTime{response.pingId, uint32_t(player.latencyMs) + offset});
    }
    return true;
}

bool NetServer::HandleSetAlarm(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgSetAlarm alarm;
    if (!ParseReceived(m, n, &alarm)) return false;
    MarkFromServer(m);
    {
        cGuardHold hold(mAlarmMap.Guard());
        if (!hold.Ok()) return false;
        auto& table = mAlarmMap.Table();
        const int32_t alarmId = int32_t(alarm.alarmId);
        if (alarm.delayMs == 0) {
            table.erase(alarmId);
        } else {
            if (!table.count(alarmId) && table.size() >= kMaxAlarms) {
                Log(1, "\tError: Alarm table full, alarm %d from %08x refused\n", alarmId, sender);
                return false;
            }
            table[alarmId] = alarm.timeSet + alarm.delayMs;
        }
    }
    SendToAll(sender, m, n, kRelayActive);
    return true;
}

bool NetServer::HandlePlayerRequestState(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                         uint32_t n) {
    sMsgRequestPlayerState request;
    if (!ParseReceived(m, n, &request)) return false;
    Log(4, "HandlePlayerRequestState - %08x\n", sender);
    cGuardHold hold(mPlayerMap.Guard());
    auto it = mPlayerMap.Table().find(sender);
    if (!hold.Ok() || it == mPlayerMap.Table().end()) return false;
    cServerPlayer& player = *it->second;
    // Everybody told that all are in one state is told so on the sender's account of such
    // notices, kept apart from its relays: a player saying its state over and over has its
    // state kept but, past that allowance, tells nobody, so it cannot flood the others with a
    // message each for its sixteen bytes; a player in relay debt (what it sent before) still
    // has everybody told when its report completes the set.
    const bool mayTell =
        player.stateNoticeCredit.Left(ServerTime(), mOutputLimits.stateNotices) > 0;
    if (!mayTell)
        LogRelayRefused(sender, mOutputLimits.stateNotices.bytesPerSecond, kRequestPlayerState);
    if (TrackPlayerState(b, player, request.state, mayTell))
        player.stateNoticeCredit.Spend(
            ServerTime(),
            uint64_t(NetMessageFixedBytes<sMsgAllPlayersInState>()) * mPlayerMap.Table().size(),
            mOutputLimits.stateNotices);
    player.requestedState = request.state;
    return true;
}

bool NetServer::TrackPlayerState(cMessageBuffer& buffer, cServerPlayer& player, int32_t newState,
                                 bool notify) {
    // The player count first: the PlayerMap guard is never taken under StateCountMap's.
    size_t players = 0;
    if (notify) {
        cGuardHold hold(mPlayerMap.Guard());
        players = mPlayerMap.Table().size();
    }
    bool allInOne = false;
    int32_t sharedState = kNoPlayerState;
    {
        cGuardHold hold(mStateCountMap.Guard());
        if (!hold.Ok()) return false;
        auto& table = mStateCountMap.Table();
        if (player.requestedState != kNoPlayerState) {
            auto it = table.find(player.requestedState);
            if (it != table.end() && --it->second <= 0) table.erase(it);
        }
        if (newState != kNoPlayerState) ++table[newState];
        if (notify && table.size() == 1 && size_t(table.begin()->second) == players) {
            allInOne = true;
            sharedState = table.begin()->first;
        }
    }
    if (allInOne)
        RelayServerMessage(*this, buffer, 0, sMsgAllPlayersInState{sharedState},
                           kRelayReadyPlayers);
    return allInOne;
}
