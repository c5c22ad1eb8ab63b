#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <span>
#include <string>

#include "Platform/DirectPlay.h"
#include "Platform/DirectPlay/Link.h"
#include "Platform/Clock.h"
#include "Platform/DirectPlay/Queue.h"
#include "Platform/Kernel.h"

namespace {

// The peer's address without its port; "" when the system does not tell.
std::string PeerAddress(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return "";
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text,
                  sizeof text);
    return text;
}

// What the failed joins of the addresses the table had no room for are reported as.
const std::string kOtherAddresses = "addresses not remembered";

// The failed joins of one address.
struct sFailedJoins {
    uint32_t total = 0;
    uint32_t unreported = 0;
    uint32_t lastMs = 0;       // the last failure
    uint32_t checkFromMs = 0;  // no proof of the address is checked before
    bool reported = false;
    uint32_t reportedMs = 0;
};

// The pacing of the players made from one address after players from there ended.
struct sRejoins {
    uint32_t ended = 0;  // players that ended and were not yet followed by a new one
    uint32_t tokens = kDpRejoinBurst;
    uint32_t atMs = 0;  // tokens were counted up to then
    uint32_t lastEndMs = 0;

    void Refill(uint32_t nowMs) {
        const uint32_t earned = uint32_t(nowMs - atMs) / kDpRejoinEveryMs;
        tokens = uint32_t(std::min<uint64_t>(uint64_t(tokens) + earned, kDpRejoinBurst));
        atMs += earned * kDpRejoinEveryMs;
        if (tokens >= kDpRejoinBurst) atMs = nowMs;
    }
};
// Addresses of the players that ended last, for the server application that asks a moment
// after.
constexpr size_t kEndedAddressesKept = 256;

}  // namespace

struct cDpServer::sState {
    sDpTiming timing;
    sDpLimits limits;
    cDpIoLoop loop;  // its lock guards everything below
    bool open = false;
    sDpSessionDesc desc;
    uint16_t port = 0;
    cDpReceiveSignal signal;  // the owner's receive event
    bool serverPlayer = false;
    uint32_t nextId = 2;
    std::map<uint32_t, sDpLink*> players;
    std::map<uint32_t, std::set<uint32_t>> groups;
    std::deque<sDpQueued> queue;

    size_t unreadBytes = 0;

    std::map<std::string, sRejoins> rejoins;
    std::deque<std::pair<uint32_t, std::string>> endedAddresses;  // player id, address

    std::map<std::string, sFailedJoins> failedJoins;
    // The failures of addresses the full table had no room for, reported together.
    sFailedJoins otherFailedJoins;
    // Wrong answers that may still go out now, all addresses together (and when last counted).
    uint32_t wrongAnswers = kDpWrongAnswerBurst;
    uint32_t wrongAnswersAtMs = 0;
    uint32_t wrongAnswerMilli = 0;  // thousandths of an answer earned beyond wrongAnswers
    struct sReport {
        std::string address;
        uint32_t since, total;
    };
    std::vector<sReport> reports;  // delivered without the lock, after the turn
    std::atomic<bool> haveReports{false};
    tFailedJoinReport report;

    void Push(uint32_t from, uint32_t to, std::vector<uint8_t> bytes) {
        unreadBytes += bytes.size();
        queue.push_back({from, to, std::move(bytes)});
        signal.Queued(loop);
    }
    void PushSystem(const sDpSystemMessage& m) {
        Push(kDpIdSystem, kDpIdServerPlayer, DpBuildSystemMessage(m));
    }
    uint32_t NewId() {
        for (;;) {
            uint32_t id = nextId++;
            if (nextId < 2) nextId = 2;
            if (id >= 2 && !players.count(id) && !groups.count(id)) return id;
        }
    }
    // Refuses a join and hangs up once the answer is out.
    void Refuse(sDpLink& l, int32_t result) {
        loop.Queue(l, DpFrameU32(kDpFrameJoinReply, uint32_t(result)));
        l.closeWhenSent = true;
    }
    void PlayerGone(uint32_t id, uint32_t reason) {
        if (auto it = players.find(id); it != players.end()) PlayerEnded(id, it->second->peer);
        players.erase(id);
        for (auto& [group, members] : groups) members.erase(id);
        sDpSystemMessage m;
        m.type = kDpSysDestroyPlayer;
        m.playerId = id;
        m.reason = reason;
        PushSystem(m);
    }
    // A link without a player again: it has joinMs to make one, and only the join's small
    // frames are read from it meanwhile.
    void Unadmit(sDpLink& l) {
        l.admitted = false;
        l.admitSinceMs = clock_ms();
        l.in.SetMaxBody(kDpMaxJoinFrameBodyBytes);
    }

    void OnFrame(sDpLink& l, const sDpFrame& f) {
        if (l.closeWhenSent) return;  // refused: whatever it says now is not heard
        if (!open) return;            // closing: no player is made on a link about to go
        switch (l.state) {
            case eDpLinkState::kFresh:
                return OnFresh(l, f);
            case eDpLinkState::kChallenged:
                return OnProof(l, f);
            case eDpLinkState::kJoined:
                return OnJoined(l, f);
        }
    }

    void OnFresh(sDpLink& l, const sDpFrame& f) {
        GUID id;
        if (f.kind == kDpFrameEnumRequest && DpParseGuid(f.body, &id)) {
            std::vector<sDpSessionDesc> listed;
            if (id == desc.application) {
                sDpSessionDesc shown = desc;
                shown.password.clear();
                shown.currentPlayers = uint32_t(players.size());
                if (!desc.password.empty()) shown.flags |= kDpSessionPasswordRequired;
                listed.push_back(shown);
            }
            loop.Queue(l, DpFrameEnumReply(listed));
            l.closeWhenSent = true;
        } else if (f.kind == kDpFrameJoinRequest && DpParseGuid(f.body, &id)) {
            if (!(id == desc.instance)) return Refuse(l, kDpErrNoSessions);
            if (!DpRandomBytes(l.challenge.data(), l.challenge.size()))
                return Refuse(l, kDpErrGeneric);
            loop.Queue(l, DpFrame(kDpFrameChallenge, l.challenge));
            l.state = eDpLinkState::kChallenged;
        } else if (f.kind != kDpFrameKeepAlive) {
            loop.Drop(l, kDpDropGarbage);
        }
    }

    void OnProof(sDpLink& l, const sDpFrame& f) {
        tDpDigest proof;
        if (f.kind == kDpFrameKeepAlive || l.refusalHeld) return;
        if (l.proofHeld || f.kind != kDpFrameJoinProof || !DpParseDigest(f.body, &proof)) {
            loop.Drop(l, kDpDropGarbage);
            return;
        }
        l.heldProof = proof;
        l.proofHeld = true;
        CheckHeldProof(l, clock_ms());
    }

    // Takes one of the wrong answers that may go out now; false when there is none.
    bool TakeWrongAnswer(uint32_t nowMs) {
        const uint64_t milli =
            uint64_t(uint32_t(nowMs - wrongAnswersAtMs)) * kDpWrongAnswersPerSecond +
            wrongAnswerMilli;
        wrongAnswersAtMs = nowMs;
        wrongAnswers =
            uint32_t(std::min<uint64_t>(wrongAnswers + milli / 1000, kDpWrongAnswerBurst));
        wrongAnswerMilli = wrongAnswers == kDpWrongAnswerBurst ? 0 : uint32_t(milli % 1000);
        if (wrongAnswers == 0) return false;
        --wrongAnswers;
        return true;
    }

    // Checks a held proof once its address's pacing lets it, and answers a wrong one in its
    // turn (called again every turn).
    void CheckHeldProof(sDpLink& l, uint32_t nowMs) {
        if (l.closeWhenSent || !open) return;
        if (l.refusalHeld) {
            if (TakeWrongAnswer(nowMs)) {
                l.refusalHeld = false;
                Refuse(l, kDpErrInvalidPassword);
            }
            return;
        }
        if (!l.proofHeld) return;
        auto failed = failedJoins.find(l.peer);
        if (failed != failedJoins.end() && int32_t(failed->second.checkFromMs - nowMs) > 0) return;
        // An address that failed before (or any, while the table is full) has its proof
        // checked only when a wrong answer may go out: what it learns comes at that pace.
        const bool paced =
            failed != failedJoins.end() || failedJoins.size() >= kDpFailedJoinAddresses;
        if (paced && !TakeWrongAnswer(nowMs)) return;
        l.proofHeld = false;
        // The password is checked on every join, whatever the enumeration showed.
        tDpDigest expected = DpJoinProof(desc.password, l.challenge, desc.instance);
        l.challenge.fill(0);
        const bool right = DpDigestsEqual(l.heldProof, expected);
        l.heldProof.fill(0);
        if (!right) {
            JoinFailed(l.peer, nowMs);
            if (paced) return Refuse(l, kDpErrInvalidPassword);
            // Checked at once: its answer waits for its turn.
            l.refusalHeld = true;
            return CheckHeldProof(l, nowMs);
        }
        if (failed != failedJoins.end()) {
            if (failed->second.unreported != 0) Report(failed->first, failed->second, nowMs);
            failedJoins.erase(failed);
        }
        if (desc.flags & kDpSessionJoinDisabled) return Refuse(l, kDpErrJoinDisabled);
        if (desc.maxPlayers && players.size() >= desc.maxPlayers)
            return Refuse(l, kDpErrSessionFull);
        l.state = eDpLinkState::kJoined;
        loop.Queue(l, DpFrameU32(kDpFrameJoinReply, uint32_t(kDpOk)));
    }

    void JoinFailed(const std::string& address, uint32_t nowMs) {
        auto known = failedJoins.find(address);
        // No address is pushed out to make room: one that finds the table full is counted
        // with the others the table had no room for, and paced like all of them.
        sFailedJoins& f = known != failedJoins.end()                    ? known->second
                          : failedJoins.size() < kDpFailedJoinAddresses ? failedJoins[address]
                                                                        : otherFailedJoins;
        const std::string& name = &f == &otherFailedJoins ? kOtherAddresses : address;
        if (f.total != 0 && uint32_t(nowMs - f.lastMs) >= kDpFailedJoinForgetMs) f = sFailedJoins{};
        ++f.total;
        ++f.unreported;
        f.lastMs = nowMs;
        const uint32_t doublings = std::min<uint32_t>(f.total - 1, 16);
        f.checkFromMs = nowMs + std::min<uint32_t>(kDpFailedJoinFirstWaitMs << doublings,
                                                   kDpFailedJoinMostWaitMs);
        if (!f.reported || uint32_t(nowMs - f.reportedMs) >= kDpFailedJoinReportMs)
            Report(name, f, nowMs);
    }
    void Report(const std::string& address, sFailedJoins& f, uint32_t nowMs) {
        reports.push_back({address, f.unreported, f.total});
        haveReports.store(true);
        f.unreported = 0;
        f.reported = true;
        f.reportedMs = nowMs;
    }
    // Under the lock, once a turn: failures not reported within their minute are, once it has
    // passed; long quiet addresses are forgotten.
    void ReportFailedJoins(uint32_t nowMs) {
        if (otherFailedJoins.unreported != 0 &&
            uint32_t(nowMs - otherFailedJoins.reportedMs) >= kDpFailedJoinReportMs)
            Report(kOtherAddresses, otherFailedJoins, nowMs);
        for (auto it = failedJoins.begin(); it != failedJoins.end();) {
            sFailedJoins& f = it->second;
            if (f.unreported != 0 && uint32_t(nowMs - f.reportedMs) >= kDpFailedJoinReportMs)
                Report(it->first, f, nowMs);
            if (f.unreported == 0 && uint32_t(nowMs - f.lastMs) >= kDpFailedJoinForgetMs)
                it = failedJoins.erase(it);
            else
                ++it;
        }
    }

    // ---- rejoins from one address, paced ----
    void PlayerEnded(uint32_t id, const std::string& peer) {
        endedAddresses.emplace_back(id, peer);
        if (endedAddresses.size() > kEndedAddressesKept) endedAddresses.pop_front();
        if (peer.empty()) return;
        const uint32_t nowMs = clock_ms();
        auto it = rejoins.find(peer);
        if (it == rejoins.end()) {
            if (rejoins.size() >= kDpRejoinAddresses) {
                // The address quiet longest makes room.
                auto oldest = rejoins.begin();
                for (auto r = rejoins.begin(); r != rejoins.end(); ++r)
                    if (int32_t(r->second.lastEndMs - oldest->second.lastEndMs) < 0) oldest = r;
                rejoins.erase(oldest);
            }
            it = rejoins.emplace(peer, sRejoins{}).first;
            it->second.atMs = nowMs;
        }
        // Bounded only so it cannot wrap: each counts for one paced player.
        if (it->second.ended < kDpRejoinBurst * 1024) ++it->second.ended;
        it->second.lastEndMs = nowMs;
    }
    // Whether a player may be made from the address now (and then it counts).
    bool MayMakePlayer(const std::string& peer, uint32_t nowMs) {
        auto it = rejoins.find(peer);
        if (it == rejoins.end() || it->second.ended == 0) return true;
        sRejoins& r = it->second;
        r.Refill(nowMs);
        if (r.tokens == 0) return false;
        --r.tokens;
        --r.ended;
        return true;
    }
    // Once a second: addresses with nothing left to pace are forgotten.
    void ForgetRejoins(uint32_t nowMs) {
        for (auto it = rejoins.begin(); it != rejoins.end();) {
            sRejoins& r = it->second;
            r.Refill(nowMs);
            const bool done = r.ended == 0 || uint32_t(nowMs - r.lastEndMs) >= kDpRejoinForgetMs;
            it = r.tokens >= kDpRejoinBurst && done ? rejoins.erase(it) : std::next(it);
        }
    }
    // Makes a creation held for its address's pacing once it lets it (called every turn).
    void CheckHeldCreate(sDpLink& l, uint32_t nowMs) {
        if (!l.createHeld || l.closeWhenSent || !open || !MayMakePlayer(l.peer, nowMs)) return;
        l.createHeld = false;
        std::vector<uint8_t> body = std::move(l.heldCreate);
        l.heldCreate.clear();
        MakePlayer(l, body);
    }
    void MakePlayer(sDpLink& l, std::span<const uint8_t> body) {
        sDpSystemMessage m;
        m.type = kDpSysCreatePlayer;
        DpParseCreatePlayer(body, m.data, &m.text);
        if (desc.maxPlayers && players.size() >= desc.maxPlayers) {
            loop.Queue(l, DpFramePlayerCreated(kDpErrSessionFull, 0));
            return;
        }
        l.playerId = m.playerId = NewId();
        ++l.playersMade;
        players[l.playerId] = &l;
        l.admitted = true;
        l.in.SetMaxBody(kDpMaxFrameBodyBytes);
        // The answer goes out before anything the server application says to the new player,
        // so the client knows its id first.
        loop.Queue(l, DpFramePlayerCreated(kDpOk, l.playerId));
        PushSystem(m);
    }

    void OnJoined(sDpLink& l, const sDpFrame& f) {
        switch (f.kind) {
            case kDpFrameCreatePlayer: {
                // One player at a time, and only a few in a connection's life: a peer that makes
                // and ends players in a loop would fill the score database with names.
                if (l.playerId != 0 || l.createHeld || l.playersMade >= kDpMaxPlayersPerLink) {
                    loop.Queue(l, DpFramePlayerCreated(kDpErrGeneric, 0));
                    return;
                }
                if (desc.maxPlayers && players.size() >= desc.maxPlayers) {
                    loop.Queue(l, DpFramePlayerCreated(kDpErrSessionFull, 0));
                    return;
                }
                if (!MayMakePlayer(l.peer, clock_ms())) {
                    l.createHeld = true;
                    l.heldCreate.assign(f.body.begin(), f.body.end());
                    return;
                }
                MakePlayer(l, f.body);
                break;
            }
            case kDpFrameDestroyPlayer: {
                uint32_t id;
                DpParseU32(f.body, &id);
                if (id != 0 && id == l.playerId) {
                    l.playerId = 0;
                    PlayerGone(id, kDpDropNone);
                    Unadmit(l);
                }
                break;
            }
            case kDpFrameData: {
                uint32_t from, to;
                std::span<const uint8_t> message;
                DpParseData(f.body, &from, &to, &message);
                // The sender is the link's own player, never what the frame claims.
                if (l.playerId == 0) return;
                Push(l.playerId, to, std::vector<uint8_t>(message.begin(), message.end()));
                break;
            }
            case kDpFrameChat: {
                sDpSystemMessage m;
                m.type = kDpSysChat;
                DpParseChat(f.body, &m.playerId, &m.toId, &m.text);
                if (l.playerId == 0) return;
                m.playerId = l.playerId;
                PushSystem(m);
                break;
            }
            case kDpFrameKeepAlive:
                break;
            case kDpFrameBye:
                loop.Drop(l, kDpDropNone);
                break;
            default:
                loop.Drop(l, kDpDropGarbage);
                break;
        }
    }

    void OnClosed(sDpLink& l, uint32_t reason) {
        if (l.playerId != 0) {
            uint32_t id = l.playerId;
            l.playerId = 0;
            PlayerGone(id, reason);
        }
    }
};

cDpServer::cDpServer() : mState(std::make_unique<sState>()) {}

cDpServer::~cDpServer() {
    Close();
}

void cDpServer::SetTiming(const sDpTiming& timing) {
    mState->timing = timing;
}

void cDpServer::SetLimits(const sDpLimits& limits) {
    mState->limits = limits;
}

void cDpServer::SetFailedJoinReport(tFailedJoinReport report) {
    std::lock_guard guard(mState->loop.lock);
    mState->report = std::move(report);
}

int32_t cDpServer::Open(const sDpSessionDesc& desc, int32_t port) {
    sState* s = mState.get();
    if (desc.password.size() > kDpMaxPasswordChars) return kDpErrInvalidParams;
    if (port < kDpAnyPort || port > 0xFFFF) return kDpErrInvalidParams;
    {
        std::lock_guard guard(s->loop.lock);
        if (s->open) return kDpErrAlreadyInitialized;
    }
    uint16_t want = port == kDpAnyPort ? 0 : port == 0 ? kDpDefaultPort : uint16_t(port);
    uint16_t bound = 0;
    int fd = DpListen(want, &bound);
    if (fd < 0) return kDpErrCantCreateSocket;
    GUID instance{};
    if (!DpRandomBytes(reinterpret_cast<uint8_t*>(&instance), sizeof instance)) {
        DpCloseSocket(fd);
        return kDpErrGeneric;
    }
    cDpIoLoop::sHandlers handlers;
    // Until it has a player a connection is a stranger: only the join's small frames.
    handlers.accepted = [](sDpLink& l) {
        l.in.SetMaxBody(kDpMaxJoinFrameBodyBytes);
        l.peer = PeerAddress(l.fd);
    };
    handlers.frame = [s](sDpLink& l, const sDpFrame& f) { s->OnFrame(l, f); };
    handlers.closed = [s](sDpLink& l, uint32_t reason) { s->OnClosed(l, reason); };
    handlers.full = [s] { return s->unreadBytes > kDpMaxUnreadBytes; };
    uint32_t reportsCheckedMs = clock_ms();
    uint32_t rejoinsCheckedMs = reportsCheckedMs;
    handlers.tick = [s, reportsCheckedMs, rejoinsCheckedMs](sDpLink& l, uint32_t nowMs) mutable {
        s->CheckHeldCreate(l, nowMs);
        if (uint32_t(nowMs - rejoinsCheckedMs) >= 1000) {
            rejoinsCheckedMs = nowMs;
            s->ForgetRejoins(nowMs);
        }
        s->CheckHeldProof(l, nowMs);
        if (uint32_t(nowMs - reportsCheckedMs) >= 1000) {
            reportsCheckedMs = nowMs;
            s->ReportFailedJoins(nowMs);
        }
    };
    handlers.turnDone = [s] {
        s->signal.TurnDone(s->loop);
        if (!s->haveReports.exchange(false)) return;
        std::vector<sState::sReport> reports;
        tFailedJoinReport report;
        {
            std::lock_guard guard(s->loop.lock);
            reports.swap(s->reports);
            report = s->report;
        }
        if (report)
            for (const sState::sReport& r : reports) report(r.address, r.since, r.total);
    };
    std::lock_guard guard(s->loop.lock);
    s->desc = desc;
    s->desc.instance = instance;
    s->desc.flags |= kDpSessionClientServer;
    if (s->desc.name.size() > kDpMaxSessionNameChars) s->desc.name.resize(kDpMaxSessionNameChars);
    s->port = bound;
    s->nextId = 2;
    s->players.clear();
    s->groups.clear();
    s->queue.clear();
    s->unreadBytes = 0;
    s->failedJoins.clear();
    s->otherFailedJoins = sFailedJoins{};
    s->wrongAnswers = kDpWrongAnswerBurst;
    s->wrongAnswersAtMs = clock_ms();
    s->wrongAnswerMilli = 0;
    s->reports.clear();
    s->rejoins.clear();
    s->endedAddresses.clear();
    if (!s->loop.Start(fd, handlers, s->timing, s->limits)) {
        DpCloseSocket(fd);
        return kDpErrGeneric;
    }
    s->open = true;
    return kDpOk;
}

void cDpServer::Close() {
    sState* s = mState.get();
    {
        // The event may go before we do: nothing sets it from here on. Nothing finds a
        // player's link from here on either: the loop frees the links when it stops.
        std::lock_guard guard(s->loop.lock);
        s->signal.SetEvent(nullptr);
        s->open = false;
        s->players.clear();
    }
    s->loop.Stop();
    std::lock_guard guard(s->loop.lock);
    s->open = false;
    s->players.clear();
    s->groups.clear();
    s->queue.clear();
    s->unreadBytes = 0;
    s->signal.SetEvent(nullptr);
    s->serverPlayer = false;
    s->desc.password.assign(s->desc.password.size(), '\0');
    s->desc.password.clear();
}

uint16_t cDpServer::Port() const {
    std::lock_guard guard(mState->loop.lock);
    return mState->port;
}

int32_t cDpServer::GetSessionDesc(sDpSessionDesc* out) const {
    if (!out) return kDpErrInvalidParams;
    std::lock_guard guard(mState->loop.lock);
    if (!mState->open) return kDpErrNotConnected;
    *out = mState->desc;
    out->password.clear();
    out->currentPlayers = uint32_t(mState->players.size());
    return kDpOk;
}

int32_t cDpServer::SetSessionDesc(const sDpSessionDesc& desc) {
    std::lock_guard guard(mState->loop.lock);
    if (!mState->open) return kDpErrNotConnected;
    mState->desc.flags = desc.flags | kDpSessionClientServer;
    mState->desc.maxPlayers = desc.maxPlayers;
    mState->desc.name = desc.name.substr(0, kDpMaxSessionNameChars);
    return kDpOk;
}

int32_t cDpServer::CreateServerPlayer(cKernelEvent* event) {
    std::lock_guard guard(mState->loop.lock);
    if (!mState->open) return kDpErrNotConnected;
    mState->serverPlayer = true;
    mState->signal.SetEvent(event);
    if (event && !mState->queue.empty()) event->Set();
    return kDpOk;
}

int32_t cDpServer::DestroyPlayer(uint32_t id) {
    sState* s = mState.get();
    std::lock_guard guard(s->loop.lock);
    auto it = s->players.find(id);
    if (it == s->players.end()) return kDpErrInvalidPlayer;
    sDpLink& l = *it->second;
    // A peer whose queue is full is dropped by the Queue, which reports it gone.
    if (!s->loop.Queue(l, DpFrameU32(kDpFrameDestroyPlayer, id))) return kDpOk;
    l.closeWhenSent = true;
    l.playerId = 0;
    s->PlayerGone(id, kDpDropRemoved);
    return kDpOk;
}

int32_t cDpServer::Send(uint32_t from, uint32_t to, std::span<const uint8_t> data) {
    return SendToEach(from, std::span(&to, 1), data, nullptr);
}

int32_t cDpServer::SendToEach(uint32_t from, std::span<const uint32_t> to,
                              std::span<const uint8_t> data, int32_t* results) {
    auto answer = [&](int32_t r) {
        if (results) std::fill(results, results + to.size(), r);
        return r;
    };
    if (data.size() > kDpMaxMessageBytes) return answer(kDpErrInvalidParams);
    sState* s = mState.get();
    // One frame, readdressed for each receiver; built before the lock is taken.
    std::vector<uint8_t> frame = DpFrameData(from, 0, data);
    std::vector<int32_t> each(to.size(), kDpPending);
    struct sClaimed {
        sDpLink* link;
        size_t index;
        ssize_t written;
    };
    std::vector<sClaimed> claimed;
    std::unique_lock guard(s->loop.lock);
    if (!s->open) return answer(kDpErrNotConnected);
    for (size_t i = 0; i < to.size(); ++i) {
        auto it = s->players.find(to[i]);
        if (it == s->players.end()) {
            each[i] = kDpErrInvalidPlayer;
        } else if (s->loop.Claim(*it->second)) {
            claimed.push_back({it->second, i, 0});
        } else {
            DpSetDataFrameTo(frame, to[i]);
            if (!s->loop.Queue(*it->second, frame)) each[i] = kDpErrConnectionLost;
        }
    }
    // The peers with nothing waiting are written to without the lock, so the loop reads and
    // the other senders queue meanwhile; one taking of the lock before and one after.
    if (!claimed.empty()) {
        guard.unlock();
        for (sClaimed& c : claimed) {
            DpSetDataFrameTo(frame, to[c.index]);
            c.written = cDpIoLoop::WriteNow(c.link->fd, frame);
        }
        guard.lock();
        for (const sClaimed& c : claimed) {
            DpSetDataFrameTo(frame, to[c.index]);
            if (!s->loop.Settle(*c.link, frame, c.written)) each[c.index] = kDpErrConnectionLost;
        }
    }
    int32_t result = kDpPending;
    for (size_t i = 0; i < to.size(); ++i) {
        if (results) results[i] = each[i];
        if (each[i] != kDpPending && result == kDpPending) result = each[i];
    }
    return result;
}

bool cDpGather::Add(uint32_t from, uint32_t to, std::span<const uint8_t> data) {
    if (data.size() > kDpMaxMessageBytes) return false;
    auto it = std::find_if(mFor.begin(), mFor.end(), [&](const sFor& f) { return f.to == to; });
    if (it == mFor.end()) it = mFor.insert(mFor.end(), sFor{to, {}});
    DpAppendFrameData(&it->frames, from, to, data);
    return true;
}

size_t cDpGather::BytesFor(uint32_t to) const {
    for (const sFor& f : mFor)
        if (f.to == to) return f.frames.size();
    return 0;
}

void cDpServer::SendGathered(cDpGather& gather,
                             const std::function<void(uint32_t to, int32_t result)>& failed) {
    if (gather.mFor.empty()) return;
    // The receivers are written to one after the other: the one written first changes from
    // batch to batch, so none always waits behind all the others.
    std::rotate(gather.mFor.begin(),
                gather.mFor.begin() + std::ptrdiff_t(gather.mTurn++ % gather.mFor.size()),
                gather.mFor.end());
    sState* s = mState.get();
    struct sClaimed {
        sDpLink* link;
        cDpGather::sFor* gathered;
        ssize_t written;
    };
    std::vector<sClaimed> claimed;
    std::vector<std::pair<uint32_t, int32_t>> lost;
    {
        std::unique_lock guard(s->loop.lock);
        for (cDpGather::sFor& f : gather.mFor) {
            auto it = s->open ? s->players.find(f.to) : s->players.end();
            if (it == s->players.end())
                lost.emplace_back(f.to, s->open ? kDpErrInvalidPlayer : kDpErrNotConnected);
            else if (s->loop.Claim(*it->second))
                claimed.push_back({it->second, &f, 0});
            else if (!s->loop.Queue(*it->second, std::move(f.frames)))
                lost.emplace_back(f.to, kDpErrConnectionLost);
        }
        // As SendToEach: the peers with nothing waiting are written to without the lock.
        if (!claimed.empty()) {
            guard.unlock();
            for (sClaimed& c : claimed)
                c.written = cDpIoLoop::WriteNow(c.link->fd, c.gathered->frames);
            guard.lock();
            for (const sClaimed& c : claimed)
                if (!s->loop.Settle(*c.link, c.gathered->frames, c.written))
                    lost.emplace_back(c.gathered->to, kDpErrConnectionLost);
        }
    }
    gather.mFor.clear();
    if (failed)
        for (const auto& [to, result] : lost) failed(to, result);
}

int32_t cDpServer::SendChatMessage(uint32_t from, uint32_t to, const std::string& text) {
    if (text.size() > kDpMaxChatChars) return kDpErrInvalidParams;
    sState* s = mState.get();
    std::lock_guard guard(s->loop.lock);
    auto it = s->players.find(to);
    if (it == s->players.end()) return kDpErrInvalidPlayer;
    if (!s->loop.Queue(*it->second, DpFrameChat(from, to, text))) return kDpErrConnectionLost;
    return kDpPending;
}

int32_t cDpServer::Receive(uint32_t* from, uint32_t* to, uint8_t* buffer, uint32_t* size) {
    std::lock_guard guard(mState->loop.lock);
    return DpPopInto(mState->queue, from, to, buffer, size, &mState->unreadBytes);
}

int32_t cDpServer::ReceiveBatch(std::vector<sDpMessage>* out, size_t maxBytes) {
    if (!out) return kDpErrInvalidParams;
    sState* s = mState.get();
    std::lock_guard guard(s->loop.lock);
    if (s->queue.empty()) return kDpErrNoMessages;
    size_t taken = 0;
    do {
        sDpQueued& head = s->queue.front();
        taken += head.bytes.size();
        s->unreadBytes -= head.bytes.size();
        out->push_back(std::move(head));
        s->queue.pop_front();
    } while (!s->queue.empty() && taken + s->queue.front().bytes.size() <= maxBytes);
    return kDpOk;
}

bool cDpServer::WaitForMessages(uint32_t timeoutMs) {
    sState* s = mState.get();
    return s->loop.ReadWhileWaiting(timeoutMs, [s] { return !s->queue.empty(); });
}

void cDpServer::WakeWaiter() {
    std::lock_guard guard(mState->loop.lock);
    mState->loop.Interrupt();
}

int32_t cDpServer::GetMessageQueue(uint32_t to, uint32_t* count, uint32_t* bytes) {
    std::lock_guard guard(mState->loop.lock);
    auto it = mState->players.find(to);
    if (it == mState->players.end()) return kDpErrInvalidPlayer;
    if (count) *count = uint32_t(it->second->out.size());
    if (bytes) *bytes = uint32_t(it->second->outBytes);
    return kDpOk;
}

int32_t cDpServer::HoldReading(uint32_t id, bool hold) {
    std::lock_guard guard(mState->loop.lock);
    auto it = mState->players.find(id);
    if (it == mState->players.end()) return kDpErrInvalidPlayer;
    mState->loop.HoldReading(*it->second, hold);
    return kDpOk;
}

std::string cDpServer::PlayerAddress(uint32_t id) const {
    std::lock_guard guard(mState->loop.lock);
    if (auto it = mState->players.find(id); it != mState->players.end()) return it->second->peer;
    for (auto it = mState->endedAddresses.rbegin(); it != mState->endedAddresses.rend(); ++it)
        if (it->first == id) return it->second;
    return "";
}

bool cDpServer::Flush(uint32_t timeoutMs) {
    uint32_t start = kernel_tick_count();
    for (;;) {
        {
            std::lock_guard guard(mState->loop.lock);
            // Done once every byte is written and every closing peer has closed its end.
            if (!mState->loop.Busy() || !mState->loop.Running()) return true;
        }
        if (kernel_tick_count() - start >= timeoutMs) return false;
        kernel_sleep_ms(2);
    }
}

int32_t cDpServer::CreateGroup(uint32_t* id) {
    if (!id) return kDpErrInvalidParams;
    std::lock_guard guard(mState->loop.lock);
    if (!mState->open) return kDpErrNotConnected;
    *id = mState->NewId();
    mState->groups[*id];
    return kDpOk;
}

int32_t cDpServer::DestroyGroup(uint32_t id) {
    std::lock_guard guard(mState->loop.lock);
    return mState->groups.erase(id) ? kDpOk : kDpErrInvalidPlayer;
}

int32_t cDpServer::AddPlayerToGroup(uint32_t group, uint32_t player) {
    std::lock_guard guard(mState->loop.lock);
    auto it = mState->groups.find(group);
    if (it == mState->groups.end() || !mState->players.count(player)) return kDpErrInvalidPlayer;
    it->second.insert(player);
    return kDpOk;
}

int32_t cDpServer::DeletePlayerFromGroup(uint32_t group, uint32_t player) {
    std::lock_guard guard(mState->loop.lock);
    auto it = mState->groups.find(group);
    if (it == mState->groups.end() || !it->second.erase(player)) return kDpErrInvalidPlayer;
    return kDpOk;
}

std::vector<uint32_t> cDpServer::GroupMembers(uint32_t group) const {
    std::lock_guard guard(mState->loop.lock);
    auto it = mState->groups.find(group);
    if (it == mState->groups.end()) return {};
    return std::vector<uint32_t>(it->second.begin(), it->second.end());
}
