#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "Include/sByteReader.h"
#include "Platform/DirectPlay.h"
#include "Platform/DirectPlay/Link.h"
#include "Platform/DirectPlay/Queue.h"
#include "Platform/Kernel.h"

struct cDpClient::sState {
    sDpTiming timing;
    sDpLimits limits;
    bool initialized = false;
    std::string host;
    uint16_t port = kDpDefaultPort;

    cDpIoLoop loop;  // its lock guards everything below
    sDpLink* link = nullptr;
    bool open = false;
    uint32_t playerId = 0;
    cDpReceiveSignal signal;  // the owner's receive event
    bool destroyed = false;   // our player was destroyed by the server: no session-lost after it
    std::deque<sDpQueued> queue;
    std::condition_variable answered;
    bool createPending = false;
    bool createAnswered = false;
    uint32_t createNotices = 0;  // the server told that the creation waits
    int32_t createResult = 0;
    uint32_t createdId = 0;

    size_t unreadBytes = 0;

    void Push(uint32_t from, uint32_t to, std::vector<uint8_t> bytes) {
        queue.push_back({from, to, std::move(bytes)});
        unreadBytes += DpUnreadCost(queue.back());
        signal.Queued(loop);
    }
    void PushSystem(const sDpSystemMessage& m) {
        Push(kDpIdSystem, playerId, DpBuildSystemMessage(m));
    }

    void OnFrame(sDpLink& l, const sDpFrame& f) {
        switch (f.kind) {
            case kDpFrameData: {
                uint32_t from, to;
                std::span<const uint8_t> message;
                DpParseData(f.body, &from, &to, &message);
                // Only the server speaks on this link: what it says comes from the server
                // player whatever the frame claims.
                if (from == kDpIdSystem) from = kDpIdServerPlayer;
                Push(from, to, std::vector<uint8_t>(message.begin(), message.end()));
                break;
            }
            case kDpFrameChat: {
                sDpSystemMessage m;
                m.type = kDpSysChat;
                DpParseChat(f.body, &m.playerId, &m.toId, &m.text);
                PushSystem(m);
                break;
            }
            case kDpFrameDestroyPlayer: {
                sDpSystemMessage m;
                m.type = kDpSysDestroyPlayer;
                DpParseU32(f.body, &m.playerId);
                m.reason = kDpDropRemoved;
                if (m.playerId == playerId && playerId != 0) destroyed = true;
                PushSystem(m);
                break;
            }
            case kDpFramePlayerCreated:
                if (createPending) {
                    DpParsePlayerCreated(f.body, &createResult, &createdId);
                    if (createResult == kDpPending) {
                        // It waits for its turn: the answer is waited for anew.
                        ++createNotices;
                        answered.notify_all();
                        break;
                    }
                    // Ours from this frame on: the server's first words to the player may be
                    // handed out before the creating thread has the lock back.
                    if (createResult == kDpOk) playerId = createdId;
                    createAnswered = true;
                    answered.notify_all();
                }
                break;
            case kDpFrameKeepAlive:
                break;
            case kDpFrameBye:
                loop.Drop(l, kDpDropClosed);
                break;
            default:
                // A handshake frame after the handshake: the server is not speaking our
                // protocol.
                loop.Drop(l, kDpDropGarbage);
                break;
        }
    }

    // The frames the server sent with its join answer, read by the handshake before the link
    // joined the loop: delivered once the handlers exist, under the loop's lock. What they do
    // to the link (a goodbye, a frame out of place) is done as if the loop had read them.
    void DeliverEarly(sDpLink& l) {
        sDpFrame f;
        bool garbage = false;
        while (!l.drop && l.in.Next(&f)) {
            if (!DpFrameWellFormed(f)) {
                garbage = true;
                break;
            }
            OnFrame(l, f);
        }
        if (!l.drop && (garbage || l.in.Bad())) loop.Drop(l, kDpDropGarbage);
    }

    void OnClosed(sDpLink&, uint32_t reason) {
        link = nullptr;
        if (reason != kDpDropNone && open && !destroyed) {
            sDpSystemMessage m;
            m.type = kDpSysSessionLost;
            m.reason = reason;
            PushSystem(m);
        }
        open = false;
        if (createPending) {
            createResult = kDpErrConnectionLost;
            createAnswered = true;
            answered.notify_all();
        }
    }
};

cDpClient::cDpClient() : mState(std::make_unique<sState>()) {}

cDpClient::~cDpClient() {
    Close();
}

void cDpClient::SetTiming(const sDpTiming& timing) {
    mState->timing = timing;
}

void cDpClient::SetLimits(const sDpLimits& limits) {
    mState->limits = limits;
}

int32_t cDpClient::InitializeConnection(std::span<const uint8_t> address) {
    std::vector<sDpAddressElement> elements;
    if (!DpReadCompoundAddress(address, &elements)) return kDpErrInvalidParams;
    std::string host;
    uint32_t port = 0;
    bool tcp = false;
    for (const sDpAddressElement& e : elements) {
        const char* data = static_cast<const char*>(e.data);
        if (e.type == kDpAidServiceProvider && e.size == sizeof(GUID)) {
            GUID sp;
            std::memcpy(&sp, e.data, sizeof sp);
            tcp = sp == kDpSpTcpIp;
        } else if (e.type == kDpAidINet) {
            host.assign(data, strnlen(data, e.size));
        } else if (e.type == kDpAidINetPort && e.size == 4) {
            port = sByteReader(static_cast<const uint8_t*>(e.data), 4).U32();
        }
    }
    if (!tcp || host.empty() || port > 0xFFFF) return kDpErrInvalidParams;
    std::lock_guard guard(mState->loop.lock);
    if (mState->open) return kDpErrAlreadyInitialized;
    mState->host = host;
    mState->port = port ? uint16_t(port) : kDpDefaultPort;
    mState->initialized = true;
    return kDpOk;
}

int32_t cDpClient::EnumSessions(const GUID& application, const std::string& password,
                                const tEnumCallback& callback) {
    if (!callback) return kDpErrInvalidParams;
    std::string host;
    uint16_t port;
    {
        std::lock_guard guard(mState->loop.lock);
        if (!mState->initialized) return kDpErrUninitialized;
        host = mState->host;
        port = mState->port;
    }
    const sDpTiming& t = mState->timing;
    std::vector<sDpSessionDesc> sessions;
    int fd = DpConnect(host, port, t.connectMs);
    if (fd >= 0) {
        cDpFrameReader reader;
        sDpFrame reply;
        if (DpWriteAll(fd, DpFrameGuid(kDpFrameEnumRequest, application), t.replyMs) &&
            DpReadFrame(fd, reader, &reply, t.replyMs) && reply.kind == kDpFrameEnumReply)
            DpParseEnumReply(reply.body, &sessions);
        DpCloseSocket(fd);
    }
    for (const sDpSessionDesc& s : sessions) {
        if (!(s.application == application)) continue;
        if (s.flags & kDpSessionJoinDisabled) continue;
        if ((s.flags & kDpSessionPasswordRequired) && password.empty()) continue;
        if (!callback(&s, false)) return kDpOk;
    }
    callback(nullptr, true);
    return kDpOk;
}

int32_t cDpClient::Open(const GUID& instance, const std::string& password) {
    std::string host;
    uint16_t port;
    {
        std::lock_guard guard(mState->loop.lock);
        if (!mState->initialized) return kDpErrUninitialized;
        if (mState->open) return kDpErrAlreadyInitialized;
        host = mState->host;
        port = mState->port;
    }
    const sDpTiming& t = mState->timing;
    int fd = DpConnect(host, port, t.connectMs);
    if (fd < 0) return kDpErrUnavailable;
    cDpFrameReader reader;
    sDpFrame f;
    tDpDigest challenge;
    uint32_t result = 0;
    if (!DpWriteAll(fd, DpFrameGuid(kDpFrameJoinRequest, instance), t.replyMs) ||
        !DpReadFrame(fd, reader, &f, t.replyMs)) {
        DpCloseSocket(fd);
        return kDpErrConnectionLost;
    }
    if (f.kind == kDpFrameJoinReply && DpParseU32(f.body, &result)) {
        DpCloseSocket(fd);
        return int32_t(result) < 0 ? int32_t(result) : kDpErrGeneric;
    }
    if (f.kind != kDpFrameChallenge || !DpParseDigest(f.body, &challenge)) {
        DpCloseSocket(fd);
        return kDpErrGeneric;
    }
    tDpDigest proof = DpJoinProof(password, challenge, instance);
    bool answered = DpWriteAll(fd, DpFrame(kDpFrameJoinProof, proof), t.replyMs);
    // While the server tells that the proof waits for its check, the answer is waited for anew.
    do {
        answered = answered && DpReadFrame(fd, reader, &f, t.replyMs) &&
                   f.kind == kDpFrameJoinReply && DpParseU32(f.body, &result);
    } while (answered && int32_t(result) == kDpPending);
    if (!answered) {
        DpCloseSocket(fd);
        return kDpErrConnectionLost;
    }
    if (int32_t(result) != kDpOk) {
        DpCloseSocket(fd);
        return int32_t(result) < 0 ? int32_t(result) : kDpErrGeneric;
    }
    sState* s = mState.get();
    cDpIoLoop::sHandlers handlers;
    handlers.accepted = [](sDpLink&) {};
    handlers.frame = [s](sDpLink& l, const sDpFrame& frame) { s->OnFrame(l, frame); };
    handlers.closed = [s](sDpLink& l, uint32_t reason) { s->OnClosed(l, reason); };
    handlers.full = [s] { return s->unreadBytes > kDpMaxUnreadBytes; };
    handlers.turnDone = [s] { s->signal.TurnDone(s->loop); };
    std::unique_lock guard(s->loop.lock);
    s->link = s->loop.Add(fd);
    s->link->admitted = true;  // the server's own link: nothing to wait for
    // Bytes the server sent right after its answer are already read: they are the start of
    // the link's stream, a frame they hold only in part included.
    s->link->in = std::move(reader);
    s->queue.clear();
    s->unreadBytes = 0;
    s->playerId = 0;
    s->open = false;
    s->destroyed = false;
    if (!s->loop.Start(-1, handlers, t, s->limits)) {
        s->loop.Links().clear();
        s->link = nullptr;
        DpCloseSocket(fd);
        return kDpErrGeneric;
    }
    // The loop's thread waits for the lock meanwhile, so these come before anything it reads.
    s->DeliverEarly(*s->link);
    if (!s->link) {
        // The server ended the session with its answer: there is none to report as lost.
        guard.unlock();
        s->loop.Stop();
        guard.lock();
        s->queue.clear();
        s->unreadBytes = 0;
        return kDpErrConnectionLost;
    }
    s->open = true;
    return kDpOk;
}

void cDpClient::Close() {
    sState* s = mState.get();
    {
        std::lock_guard guard(s->loop.lock);
        if (s->link && s->link->out.empty() && !s->link->writing) {
            // A polite goodbye, only between frames; the server treats a vanished link the
            // same way.
            // Never waited for: a socket with no room for it is a peer that does not read.
            std::vector<uint8_t> bye = DpFrame(kDpFrameBye);
            (void)cDpIoLoop::WriteNow(s->link->fd, bye);
        }
        s->open = false;
        s->link = nullptr;
        s->signal.SetEvent(nullptr);  // it may go before we do
        if (s->createPending) {
            s->createResult = kDpErrConnectionLost;
            s->createAnswered = true;
            s->answered.notify_all();
        }
    }
    s->loop.Stop();
    std::lock_guard guard(s->loop.lock);
    s->queue.clear();
    s->unreadBytes = 0;
    s->playerId = 0;
    s->signal.SetEvent(nullptr);
}

bool cDpClient::IsOpen() const {
    std::lock_guard guard(mState->loop.lock);
    return mState->open;
}

int32_t cDpClient::CreatePlayer(uint32_t* id, const std::string& name, cKernelEvent* event,
                                const uint8_t data[kDpPlayerDataBytes]) {
    if (!id) return kDpErrInvalidParams;
    uint8_t noData[kDpPlayerDataBytes] = {};
    sState* s = mState.get();
    std::unique_lock guard(s->loop.lock);
    if (!s->open || !s->link) return kDpErrNotConnected;
    if (s->createPending) return kDpErrGeneric;
    s->createPending = true;
    s->createAnswered = false;
    s->loop.Queue(*s->link, DpFrameCreatePlayer(data ? data : noData, name));
    bool got = false;
    for (uint32_t notices = s->createNotices;;) {
        got = s->answered.wait_for(guard, std::chrono::milliseconds(s->timing.replyMs), [&] {
            return s->createAnswered || s->createNotices != notices;
        });
        if (!got || s->createAnswered) break;
        notices = s->createNotices;
    }
    s->createPending = false;
    if (!got) return kDpErrTimeout;
    if (s->createResult != kDpOk) return s->createResult;
    s->playerId = s->createdId;
    s->signal.SetEvent(event);
    s->destroyed = false;
    *id = s->createdId;
    // Messages that came before the player existed are its too.
    if (event && !s->queue.empty()) event->Set();
    return kDpOk;
}

uint32_t cDpClient::PlayerId() const {
    std::lock_guard guard(mState->loop.lock);
    return mState->playerId;
}

int32_t cDpClient::DestroyPlayer(uint32_t id) {
    sState* s = mState.get();
    std::lock_guard guard(s->loop.lock);
    if (!s->open || !s->link) return kDpErrNotConnected;
    if (id == 0 || id != s->playerId) return kDpErrInvalidPlayer;
    s->loop.Queue(*s->link, DpFrameU32(kDpFrameDestroyPlayer, id));
    s->playerId = 0;
    s->signal.SetEvent(nullptr);
    return kDpOk;
}

int32_t cDpClient::Send(uint32_t from, uint32_t to, std::span<const uint8_t> data) {
    if (data.size() > kDpMaxMessageBytes) return kDpErrInvalidParams;
    sState* s = mState.get();
    std::vector<uint8_t> frame = DpFrameData(from, to, data);
    std::unique_lock guard(s->loop.lock);
    if (!s->open || !s->link) return kDpErrConnectionLost;
    if (from == 0 || from != s->playerId) return kDpErrInvalidPlayer;
    // A server that reads nothing of a queue this long is lost (the queue is dropped).
    if (!s->loop.Send(guard, *s->link, frame)) return kDpErrConnectionLost;
    return kDpPending;
}

int32_t cDpClient::Receive(uint32_t* from, uint32_t* to, uint8_t* buffer, uint32_t* size) {
    std::lock_guard guard(mState->loop.lock);
    return DpPopInto(mState->queue, from, to, buffer, size, &mState->unreadBytes);
}

bool cDpClient::WaitForMessages(uint32_t timeoutMs) {
    sState* s = mState.get();
    {
        std::lock_guard guard(s->loop.lock);
        if (!s->open) return false;
    }
    // A session that closes meanwhile ends the wait.
    return s->loop.ReadWhileWaiting(timeoutMs, [s] { return !s->queue.empty() || !s->open; });
}

void cDpClient::WakeWaiter() {
    std::lock_guard guard(mState->loop.lock);
    mState->loop.Interrupt();
}

int32_t cDpClient::GetMessageQueue(uint32_t* count, uint32_t* bytes) {
    std::lock_guard guard(mState->loop.lock);
    if (!mState->open || !mState->link) return kDpErrNotConnected;
    if (count) *count = uint32_t(mState->link->out.size());
    if (bytes) *bytes = uint32_t(mState->link->outBytes);
    return kDpOk;
}
