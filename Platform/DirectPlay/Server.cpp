/*
 * Runs the server end of a session: connections come in as strangers, enumerate or prove the
 * password, and then make a player. The I/O loop calls the handlers set in Open, which move a link
 * from kFresh through kChallenged to kJoined and put what players send into one queue that Receive
 * and ReceiveBatch empty. Sends go the other way, from a player id to its link. The loop's thread
 * and the application's calls share this state under the loop's lock, which is let go for direct
 * socket writes, for callbacks and while waiting.
 */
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
#include "Platform/Clock.h"
#include "Platform/DirectPlay/JoinPacing.h"
#include "Platform/DirectPlay/Link.h"
#include "Platform/DirectPlay/ProofPacing.h"
#include "Platform/DirectPlay/Queue.h"
#include "Platform/DirectPlay/Unjoined.h"
#include "Platform/Kernel.h"

namespace {

// The peer's address without its port; "" when the system does not tell.
std::string PeerAddress(int fd) {
    // sockaddr_storage has room for either family, so one getpeername call serves IPv4 and IPv6.
    // The text starts out zeroed, so a family that is neither also gives "".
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
    // The next id to try. Ids start at 2, and 0 in a link's playerId means that it has no player.
    uint32_t nextId = 2;
    std::map<uint32_t, sDpLink*> players;
    // Group id to the ids of its members. PlayerGone takes an ended player out of every set, so a
    // member is always a key of players too.
    std::map<uint32_t, std::set<uint32_t>> groups;
    std::deque<sDpQueued> queue;

    // The memory cost of what is in queue, not its plain byte count. It must change with every
    // push and pop, as the loop's full handler compares it with kDpMaxUnreadBytes.
    size_t unreadBytes = 0;
    std::deque<std::pair<uint32_t, std::string>> endedAddresses;  // player id, address

    cDpProofPacing proofs;
    cDpJoinPacing joins;
    cDpUnjoined unjoined;
    // Failed joins to report: delivered without the lock, after the turn.
    std::atomic<bool> haveReports{false};
    tFailedJoinReport report;

    // The cost is taken from the element already in the queue, because bytes has been moved from
    // by then. Receive and ReceiveBatch subtract the same DpUnreadCost, so the sum comes back to 0
    // when the queue is empty.
    void Push(uint32_t from, uint32_t to, std::vector<uint8_t> bytes) {
        queue.push_back({from, to, std::move(bytes)});
        unreadBytes += DpUnreadCost(queue.back());
        signal.Queued(loop);
    }
    void PushSystem(const sDpSystemMessage& m) {
        Push(kDpIdSystem, kDpIdServerPlayer, DpBuildSystemMessage(m));
    }
    // Players and groups draw from one id space, so an id names one or the other and never both.
    // After 0xFFFFFFFF is tried the counter wraps to 0 and is put back to 2; ids still in use are
    // then skipped.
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
    // Takes the player out of the tables and tells the server application. Callers set the link's
    // playerId to 0 first, so that OnClosed does not report the same player a second time when the
    // connection ends.
    void PlayerGone(uint32_t id, uint32_t reason) {
        // The address is read from the link, so this has to come before the erase and while the
        // link still exists. With no entry, as once Close has emptied the table, no address is
        // kept.
        if (auto it = players.find(id); it != players.end()) {
            endedAddresses.emplace_back(id, it->second->peer);
            if (endedAddresses.size() > kEndedAddressesKept) endedAddresses.pop_front();
        }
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
        // The link stays in kJoined, so its client can make another player without proving the
        // password again.
        l.admitted = false;
        l.admitSinceMs = clock_ms();
        l.in.SetMaxBody(kDpMaxJoinFrameBodyBytes);
    }

    // A new connection: a stranger until it has a player, which may send only the join's small
    // frames; older ones not joined make way for it past their caps.
    void Accepted(sDpLink& l) {
        l.in.SetMaxBody(kDpMaxJoinFrameBodyBytes);
        // The peer and its group must be set before unjoined sees the link: proof pacing counts by
        // both.
        l.peer = PeerAddress(l.fd);
        l.group = DpAddressGroup(l.peer);
        unjoined.Accepted(loop, l, proofs);
    }

    void OnFrame(sDpLink& l, const sDpFrame& f) {
        if (l.closeWhenSent) return;  // refused: whatever it says now is not heard
        if (!open) return;            // closing: no player is made on a link about to go
        // The state decides which frames make sense. A link goes forward through the states and
        // not back: a join request sent on a joined link ends in OnJoined's default case.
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
        // A request whose GUID does not parse matches neither branch and is dropped as garbage at
        // the end, like an unknown kind.
        if (f.kind == kDpFrameEnumRequest && DpParseGuid(f.body, &id)) {
            std::vector<sDpSessionDesc> listed;
            if (id == desc.application) {
                // Works on a copy, so the password is cleared from what goes out and not from the
                // session itself; the flag tells the client that one is needed. Another
                // application's GUID gets an empty list, not silence.
                sDpSessionDesc shown = desc;
                shown.password.clear();
                shown.currentPlayers = uint32_t(players.size());
                if (!desc.password.empty()) shown.flags |= kDpSessionPasswordRequired;
                listed.push_back(shown);
            }
            loop.Queue(l, DpFrameEnumReply(listed));
            l.closeWhenSent = true;
        } else if (f.kind == kDpFrameJoinRequest && DpParseGuid(f.body, &id)) {
            // Open draws a new instance GUID each time, so a client that enumerated an earlier
            // session of this server is told that it is gone.
            if (!(id == desc.instance)) return Refuse(l, kDpErrNoSessions);
            // The challenge is random for each link, so a proof seen on one connection is of no
            // use on another. Without random bytes the join is refused rather than go on with a
            // predictable challenge.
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
        if (f.kind == kDpFrameKeepAlive) return;
        // A link has one proof to give. While it waits, anything but a keep-alive drops the link,
        // so a client cannot replace its proof or queue several.
        if (l.proofHeld || f.kind != kDpFrameJoinProof || !DpParseDigest(f.body, &proof)) {
            loop.Drop(l, kDpDropGarbage);
            return;
        }
        // The proof is stored before the choice below, because CheckProof reads it from the link
        // whether it runs now or in a later turn.
        l.heldProof = proof;
        const uint32_t nowMs = clock_ms();
        if (proofs.CheckNow(l)) return CheckProof(l, nowMs);
        if (!proofs.Hold(l)) return unjoined.Close(loop, l);
        // The proof just held may be the one whose turn it is. Next clears proofHeld before the
        // check, so the notice below goes out only if this link still waits.
        CheckProofs(nowMs);
        if (l.proofHeld) Notice(l, kDpFrameJoinReply, nowMs);
    }

    // Tells a waiting proof or creation that it waits, so its client goes on waiting.
    void Notice(sDpLink& l, uint8_t kind, uint32_t nowMs) {
        l.noticeMs = nowMs;
        loop.Queue(l, kind == kDpFrameJoinReply ? DpFrameU32(kDpFrameJoinReply, kDpPending)
                                                : DpFramePlayerCreated(kDpPending, 0));
    }
    // Under the lock, once a turn and for every link: a wait's notice when one is due.
    void TickWaits(sDpLink& l, uint32_t nowMs) {
        // The unsigned difference stays right when the clock wraps: a notice at 0xFFFFFFF0 and now
        // at 0x10 are 0x20, or 32, ms apart.
        if (uint32_t(nowMs - l.noticeMs) < kDpWaitNoticeMs || l.closeWhenSent) return;
        if (!l.proofHeld && !l.createHeld) return;
        Notice(l, l.proofHeld ? kDpFrameJoinReply : kDpFramePlayerCreated, nowMs);
        // It waits for its turn, not for itself: its join time starts again. A stranger's
        // waiting proofs are checked in their turns all the same, or make way for newcomers.
        l.admitSinceMs = nowMs;
    }

    // Checks the waiting proofs whose turn it is.
    void CheckProofs(uint32_t nowMs) {
        while (sDpLink* l = proofs.Next(nowMs)) CheckProof(*l, nowMs);
    }
    // Judges the stored proof and either refuses the link or moves it to kJoined. The password
    // comes first, so someone without it does not learn here that joins are disabled or the
    // session is full. The caller must have taken the check from the pacing already, by CheckNow
    // or Next.
    void CheckProof(sDpLink& l, uint32_t nowMs) {
        // The password is checked on every join, whatever the enumeration showed.
        tDpDigest expected = DpJoinProof(desc.password, l.challenge, desc.instance);
        // The challenge and the proof are used up by this one check, whatever its outcome.
        l.challenge.fill(0);
        const bool right = DpDigestsEqual(l.heldProof, expected);
        l.heldProof.fill(0);
        if (!right) {
            proofs.Failed(l, nowMs);
            return Refuse(l, kDpErrInvalidPassword);
        }
        proofs.Passed(l, nowMs);
        if (desc.flags & kDpSessionJoinDisabled) return Refuse(l, kDpErrJoinDisabled);
        // Being joined takes no place, since players grows only in MakePlayer. With maxPlayers 8
        // and 7 players, two links can both pass here; the later one to ask for its player gets
        // kDpErrSessionFull. A maxPlayers of 0 means no limit.
        if (desc.maxPlayers && players.size() >= desc.maxPlayers)
            return Refuse(l, kDpErrSessionFull);
        l.state = eDpLinkState::kJoined;
        loop.Queue(l, DpFrameU32(kDpFrameJoinReply, uint32_t(kDpOk)));
    }

    // Makes the waiting creations whose turn it is.
    void MakeWaitingPlayers(uint32_t nowMs) {
        while (sDpLink* l = joins.Next(nowMs)) {
            // The request is moved into a local, so the span MakePlayer reads does not depend on
            // the link's buffer, which is left empty for a later request.
            std::vector<uint8_t> body = std::move(l->heldCreate);
            l->heldCreate.clear();
            MakePlayer(*l, body);
        }
    }
    void MakePlayer(sDpLink& l, std::span<const uint8_t> body) {
        sDpSystemMessage m;
        m.type = kDpSysCreatePlayer;
        DpParseCreatePlayer(body, m.data, &m.text);
        // Tested again although OnJoined did so, as a held creation may have waited while others
        // took the last places. The link stays joined and may ask again.
        if (desc.maxPlayers && players.size() >= desc.maxPlayers) {
            loop.Queue(l, DpFramePlayerCreated(kDpErrSessionFull, 0));
            return;
        }
        l.playerId = m.playerId = NewId();
        // Counts up for the connection's whole life and is not lowered when a player ends;
        // OnJoined refuses further ones at kDpMaxPlayersPerLink.
        ++l.playersMade;
        players[l.playerId] = &l;
        l.admitted = true;
        // Only now may the peer send full-size frames; until this point its reader was limited to
        // the join's small ones.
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
                const uint32_t nowMs = clock_ms();
                sDpLink* madeWay = nullptr;
                // Three outcomes: the player is made at once, the request waits for
                // MakeWaitingPlayers, or the client hears kDpErrBusy. Hold may make room by giving
                // up another link's waiting request, which it hands back in madeWay so that its
                // client can be told.
                if (joins.TakeNow(nowMs)) {
                    MakePlayer(l, f.body);
                } else if (joins.Hold(l, &madeWay)) {
                    if (madeWay) {
                        // The displaced link only loses its request: it stays connected and
                        // joined, and its client may ask again.
                        madeWay->heldCreate.clear();
                        loop.Queue(*madeWay, DpFramePlayerCreated(kDpErrBusy, 0));
                    }
                    // The request's bytes are kept on the link, since the player is made from them
                    // in a later turn. The join time starts again, so the wait does not count
                    // against the client.
                    l.heldCreate.assign(f.body.begin(), f.body.end());
                    l.admitSinceMs = nowMs;
                    Notice(l, kDpFramePlayerCreated, nowMs);
                } else {
                    loop.Queue(l, DpFramePlayerCreated(kDpErrBusy, 0));
                }
                break;
            }
            case kDpFrameDestroyPlayer: {
                uint32_t id;
                DpParseU32(f.body, &id);
                // A client can end only its own player. The connection stays open, unlike in
                // cDpServer::DestroyPlayer, which hangs up.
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
                // Overwrites the sender the frame named, so a client cannot chat under another
                // player's id.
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

    // Proof and join pacing keep plain pointers to links, so both must let go of this one before
    // the loop frees it. The player goes last, while PlayerGone can still read the link's address.
    void OnClosed(sDpLink& l, uint32_t reason) {
        proofs.Forget(l);
        joins.Forget(l);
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

// Call it before Open, which hands the timing to the loop. It takes no lock, so it must not run
// beside a server that is in use; the same holds for SetLimits.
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

// Starts a session: it checks the arguments, binds the socket, sets the handlers, then resets the
// state and starts the loop in one hold of the lock. Until the loop has started the socket belongs
// to this function, so each failure after DpListen closes it.
int32_t cDpServer::Open(const sDpSessionDesc& desc, int32_t port) {
    sState* s = mState.get();
    if (desc.password.size() > kDpMaxPasswordChars) return kDpErrInvalidParams;
    if (port < kDpAnyPort || port > 0xFFFF) return kDpErrInvalidParams;
    {
        std::lock_guard guard(s->loop.lock);
        if (s->open) return kDpErrAlreadyInitialized;
    }
    // kDpAnyPort asks the system for a free port, 0 means kDpDefaultPort, and any other value is
    // taken as it is; 70000 was refused above, being over 65535. Port() reports what was really
    // bound.
    uint16_t want = port == kDpAnyPort ? 0 : port == 0 ? kDpDefaultPort : uint16_t(port);
    uint16_t bound = 0;
    int fd = DpListen(want, &bound);
    if (fd < 0) return kDpErrCantCreateSocket;
    GUID instance{};
    if (!DpRandomBytes(reinterpret_cast<uint8_t*>(&instance), sizeof instance)) {
        DpCloseSocket(fd);
        return kDpErrGeneric;
    }
    // The handlers hold the bare state pointer. That is sound because the destructor calls Close,
    // which stops the loop before the state is freed.
    cDpIoLoop::sHandlers handlers;
    // Until it has a player a connection is a stranger: only the join's small frames.
    handlers.accepted = [s](sDpLink& l) { s->Accepted(l); };
    handlers.frame = [s](sDpLink& l, const sDpFrame& f) { s->OnFrame(l, f); };
    handlers.closed = [s](sDpLink& l, uint32_t reason) { s->OnClosed(l, reason); };
    handlers.full = [s] { return s->unreadBytes > kDpMaxUnreadBytes; };
    handlers.noDescriptor = [s] { return s->unjoined.NoDescriptor(s->loop, s->proofs); };
    handlers.tick = [s](sDpLink& l, uint32_t nowMs) { s->TickWaits(l, nowMs); };
    uint32_t tidiedMs = clock_ms();
    // The lambda is mutable because it keeps its own copy of tidiedMs from turn to turn. Held
    // proofs and creations are looked at every turn, Tidy about once a second.
    handlers.turn = [s, tidiedMs](uint32_t nowMs) mutable {
        s->CheckProofs(nowMs);
        s->MakeWaitingPlayers(nowMs);
        if (uint32_t(nowMs - tidiedMs) >= 1000) {
            tidiedMs = nowMs;
            s->proofs.Tidy(nowMs);
        }
        if (s->proofs.HasReports()) s->haveReports.store(true);
    };
    handlers.turnDone = [s] {
        s->signal.TurnDone(s->loop);
        // The flag spares the lock on turns without reports, and it is atomic because it is read
        // here without the lock. It is cleared before the reports are taken, so a later store is
        // not lost.
        if (!s->haveReports.exchange(false)) return;
        std::vector<cDpProofPacing::sReport> reports;
        tFailedJoinReport report;
        {
            std::lock_guard guard(s->loop.lock);
            reports = s->proofs.TakeReports();
            // The callback is copied under the lock, as SetFailedJoinReport may replace it
            // meanwhile, and called after the lock is released, so it may call the server's own
            // methods.
            report = s->report;
        }
        if (report)
            for (const cDpProofPacing::sReport& r : reports) report(r.address, r.since, r.total);
    };
    // Half of what the process may open at most for strangers; the rest for the players, the
    // score database and the log.
    const size_t descriptors = DpRaiseDescriptorLimit();
    std::lock_guard guard(s->loop.lock);
    s->desc = desc;
    // The caller's instance is replaced by the random one made above; clients must name it to
    // join, and it goes into every proof.
    s->desc.instance = instance;
    s->desc.flags |= kDpSessionClientServer;
    if (s->desc.name.size() > kDpMaxSessionNameChars) s->desc.name.resize(kDpMaxSessionNameChars);
    s->port = bound;
    s->nextId = 2;
    s->players.clear();
    s->groups.clear();
    s->queue.clear();
    s->unreadBytes = 0;
    s->proofs.Reset(clock_ms());
    s->joins.Reset(clock_ms());
    // With 1024 descriptors the cap is 512 or kDpMaxUnjoined, whichever is lower. A limit that
    // reads as 0 is taken as unknown and gives the constant.
    s->unjoined.Reset(descriptors == 0 ? kDpMaxUnjoined
                                       : std::min(kDpMaxUnjoined, descriptors / 2));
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
        // Clearing the tables must come before Stop, and Stop must run without the lock, because
        // turnDone takes the lock itself.
        s->signal.SetEvent(nullptr);
        s->open = false;
        s->players.clear();
    }
    s->loop.Stop();
    std::lock_guard guard(s->loop.lock);
    // Cleared a second time because links closing during Stop may still push messages about their
    // players through OnClosed. The addresses of ended players are left alone: PlayerAddress can
    // still answer for them until the next Open.
    s->open = false;
    s->players.clear();
    s->groups.clear();
    s->queue.clear();
    s->unreadBytes = 0;
    s->signal.SetEvent(nullptr);
    s->serverPlayer = false;
    // The characters are overwritten first, since clear alone only sets the length and leaves them
    // in the buffer.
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
    // Only flags, maxPlayers and name change; the password, application and instance stay as Open
    // set them. A maxPlayers below the present count removes nobody and only stops new joins and
    // players.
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
    // Messages may have come in before there was an event to set. Setting it now keeps the
    // application from waiting beside a queue that is not empty.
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
    // The destroy frame goes out first, then the link closes. From here OnFrame ignores what the
    // peer sends, and with playerId at 0 OnClosed does not report the player again.
    l.closeWhenSent = true;
    l.playerId = 0;
    s->PlayerGone(id, kDpDropRemoved);
    return kDpOk;
}

int32_t cDpServer::Send(uint32_t from, uint32_t to, std::span<const uint8_t> data) {
    return SendToEach(from, std::span(&to, 1), data, nullptr);
}

// Sends one message to many players and returns the first failure, or kDpPending if there was
// none. results, when given, must have room for to.size() answers. A failure for one receiver does
// not stop the others.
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
    // index leads back to the receiver's place in to and each, as only some of the receivers are
    // claimed.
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
            // All receivers share one buffer, and it now carries the last one's id. It must be
            // readdressed before Settle, which is given the frame along with how much of it was
            // written.
            DpSetDataFrameTo(frame, to[c.index]);
            if (!s->loop.Settle(*c.link, frame, c.written)) each[c.index] = kDpErrConnectionLost;
        }
    }
    int32_t result = kDpPending;
    for (size_t i = 0; i < to.size(); ++i) {
        if (results) results[i] = each[i];
        // For receivers 5, 9 and 7 where 9 does not exist, the result is kDpErrInvalidPlayer
        // although 5 and 7 were sent to; results tells them apart.
        if (each[i] != kDpPending && result == kDpPending) result = each[i];
    }
    return result;
}

// Appends the message to the one buffer kept for its receiver, so several small messages leave in
// a single write and in the order they were added. An oversized message returns false and changes
// nothing.
bool cDpGather::Add(uint32_t from, uint32_t to, std::span<const uint8_t> data) {
    if (data.size() > kDpMaxMessageBytes) return false;
    auto it = std::find_if(mFor.begin(), mFor.end(), [&](const sFor& f) { return f.to == to; });
    if (it == mFor.end()) it = mFor.insert(mFor.end(), sFor{to, {}});
    DpAppendFrameData(&it->frames, from, to, data);
    return true;
}

// The size of the frames gathered so far, not of the messages' data alone; 0 for a receiver
// without any.
size_t cDpGather::BytesFor(uint32_t to) const {
    for (const sFor& f : mFor)
        if (f.to == to) return f.frames.size();
    return 0;
}

void cDpServer::SendGathered(cDpGather& gather,
                             const std::function<void(uint32_t to, int32_t result)>& failed) {
    // Returning here also keeps the modulo below from dividing by zero. As an example of the
    // rotation, three receivers A, B, C at turn 4 give 4 % 3 = 1 and are written to as B, C, A.
    if (gather.mFor.empty()) return;
    // The receivers are written to one after the other: the one written first changes from
    // batch to batch, so none always waits behind all the others.
    std::rotate(gather.mFor.begin(),
                gather.mFor.begin() + std::ptrdiff_t(gather.mTurn++ % gather.mFor.size()),
                gather.mFor.end());
    sState* s = mState.get();
    // gathered points into gather.mFor, so that vector must not grow, shrink or be reordered until
    // every claim is settled.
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
    // Emptied before the callbacks and after the lock is released, so failed may call the server
    // or add to the same gather. It hears only of receivers that were lost, not of successes.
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

// A null or too small buffer leaves the message in the queue and puts the size it needs into size,
// so a caller can ask first and fetch after.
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
        // The cost must be worked out before the move, which would leave head.bytes empty and the
        // sum too high.
        s->unreadBytes -= std::min(s->unreadBytes, DpUnreadCost(head));
        out->push_back(std::move(head));
        // The first message is taken whatever its size, so one larger than maxBytes cannot block
        // the queue. With maxBytes 100 and messages of 60, 30 and 20 bytes, two are taken: 90 + 20
        // would pass the limit.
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

// Tells what still waits to be sent to the player, not what was received from it. Either pointer
// may be null.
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
    // Searched from the newest, because an id can be given out again after the counter wraps. A
    // player that ended more than kEndedAddressesKept others ago gives "".
    for (auto it = mState->endedAddresses.rbegin(); it != mState->endedAddresses.rend(); ++it)
        if (it->first == id) return it->second;
    return "";
}

cDpServer::sCounts cDpServer::Counts() const {
    std::lock_guard guard(mState->loop.lock);
    return {mState->proofs.Checks(), mState->joins.Made(), mState->unjoined.Closed()};
}

bool cDpServer::Flush(uint32_t timeoutMs) {
    uint32_t start = kernel_tick_count();
    for (;;) {
        {
            std::lock_guard guard(mState->loop.lock);
            // Done once every byte is written and every closing peer has closed its end.
            if (!mState->loop.Busy() || !mState->loop.Running()) return true;
        }
        // The unsigned difference survives a wrap of the tick count. A timeout of 0 looks once and
        // does not sleep; the sleep is outside the lock, so the loop can go on writing.
        if (kernel_tick_count() - start >= timeoutMs) return false;
        kernel_sleep_ms(2);
    }
}

int32_t cDpServer::CreateGroup(uint32_t* id) {
    if (!id) return kDpErrInvalidParams;
    std::lock_guard guard(mState->loop.lock);
    if (!mState->open) return kDpErrNotConnected;
    *id = mState->NewId();
    // Indexing creates the empty set at once; without that entry NewId could give the same id out
    // again.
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
    // Adding a member twice changes nothing and still answers kDpOk.
    it->second.insert(player);
    return kDpOk;
}

int32_t cDpServer::DeletePlayerFromGroup(uint32_t group, uint32_t player) {
    std::lock_guard guard(mState->loop.lock);
    auto it = mState->groups.find(group);
    if (it == mState->groups.end() || !it->second.erase(player)) return kDpErrInvalidPlayer;
    return kDpOk;
}

// The members come in ascending id order, as the set keeps them. An unknown group and an empty one
// both give an empty list.
std::vector<uint32_t> cDpServer::GroupMembers(uint32_t group) const {
    std::lock_guard guard(mState->loop.lock);
    auto it = mState->groups.find(group);
    if (it == mState->groups.end()) return {};
    return std::vector<uint32_t>(it->second.begin(), it->second.end());
}
