// The networker's traffic: the receive thread, the queue Work empties, the send bundle,
// direct sends, the session layer's system messages and the repair of a lost session.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "Include/sByteWriter.h"
#include "Plugins/Network/LinkDirect/DirectNetworker.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/RelayRefusal.h"
#include "Plugins/Network/NetCommon/SessionIds.h"

namespace {
thread_local const cDPLAYCSNetworker* tReceiving = nullptr;

// Messages whose handlers never call the sink: with "-NETR" they are handled on arrival.
// Everything that reaches the host still goes through Work, on the main thread.
bool CallsTheSink(uint8_t type) {
    switch (type) {
        case kObjectCreate:
        case kObjectUpdate:
        case kRawData:
        case kObjectCollision:
        case kPlayerJoined:
        case kPlayerLeft:
        case kDie:
        case kObjectRemove:
        case kPlayerChanged:
        case kAssignPoints:
        case kNominateHost:
        case kTransferOwnership:
        case kObjectStackXFer:
        case kWantNewOccupant:
        case kNewOccupantAck:
        case kRemoveOccFromPool:
            return true;
        default:
            return false;
    }
}
}  // namespace

bool cDPLAYCSNetworker::OnReceiveThread() const {
    return tReceiving == this;
}

// ---- the receive thread ------------------------------------------------------------------------

bool cDPLAYCSNetworker::StartReceiveThread() {
    StopReceiveThread();
    mKillEvent.Reset();
    mReceiveThread = std::make_unique<cKernelThread>();
    // Scheduling priority is the system's on Linux; answering at once comes from the short
    // waits and from handling the urgent messages on this thread.
    return mReceiveThread->Start("NetworkerReceive", [this] { ReceiveLoop(); });
}

void cDPLAYCSNetworker::StopReceiveThread() {
    if (!mReceiveThread) return;
    // Every wait in the thread is bounded and tests the kill event, so it always ends: joined,
    // never killed.
    mKillEvent.Set();
    if (std::shared_ptr<cDpClient> session = Session()) session->WakeWaiter();
    mReceiveThread->Join();
    mReceiveThread.reset();
}

void cDPLAYCSNetworker::ReceiveLoop() {
    tReceiving = this;
    for (;;) {
        // While Work keeps up, this thread reads the socket itself as it waits, so a message
        // reaches it without the session's thread woken to hand it over.
        std::shared_ptr<cDpClient> session = mDrainPaused.load() ? nullptr : Session();
        int fired;
        if (session && session->WaitForMessages(mDirectTiming.flushEveryMs))
            fired = mKillEvent.Wait(0) ? 0 : 1;
        else
            fired = kernel_wait_any({&mKillEvent, &mReceiveEvent}, mDirectTiming.flushEveryMs);
        session.reset();
        if (fired == 0) break;
        if (fired == 1 && !ReceiveMessages()) continue;
        FlushSendBundle(false);
    }
    tReceiving = nullptr;
}

bool cDPLAYCSNetworker::ReceiveMessages() {
    for (;;) {
        if (mKillEvent.Wait(0)) return true;
        // While Work has this much to hand over, what else came waits in the session, which
        // then stops reading its socket: the server holds the rest, or drops us if we never
        // catch up. Work wakes this thread again when it has emptied the queue.
        if (mQueuedBytes.load() > kDirectMaxQueuedBytes) {
            mDrainPaused.store(true);
            return true;
        }
        std::shared_ptr<cDpClient> session = Session();
        if (!session) return true;
        uint32_t from = 0, to = 0;
        uint32_t size = uint32_t(mReceiveBuffer.size());
        int32_t r = session->Receive(&from, &to, mReceiveBuffer.data(), &size);
        if (r == kDpErrBufferTooSmall) {
            if (size > kDpMaxMessageBytes) return true;
            mReceiveBuffer.resize(size);
            continue;
        }
        if (r != kDpOk) return true;
        if (size <= 3) continue;
        if (from == kDpIdSystem) {
            HandleSystemMessage(mReceiveBuffer.data(), size, from, to);
            continue;
        }
        if (mReceiveBuffer[0] != kMessageVersion) {
            // A server that does not speak this protocol's version cannot be played with.
            mStop.store(true);
            QueueEvent(sDie{1, 0});
            return false;
        }
        std::span<uint8_t> message(mReceiveBuffer.data(), size);
        if (size >= kNetMessageHeaderBytes) {
            uint32_t now = uint32_t(GetServerTime());
            sByteWriter(message.data() + offsetof(sNetMessageHeader, receiveTime), 4).U32(now);
        }
        Route(message);
    }
}

bool cDPLAYCSNetworker::Immediate(uint8_t type) const {
    switch (type) {
        case kGameOver:
        case kPing:
        case kGo:
        case kRawDataReply:
        // The id block is waited for on the main thread (GetNextObjectID): it must not wait
        // in the queue behind that wait.
        case kNetIDBlock:
            return true;
        default:
            return mTokens.reentrant && !CallsTheSink(type);
    }
}

void cDPLAYCSNetworker::Route(std::span<uint8_t> message) {
    uint8_t type = message.size() > 1 ? message[1] & 0x7F : 0;
    if (type == kMultiMessage) {
        // Each fragment goes its own way, so a go or an id block inside a bundle is not held
        // up behind the frame either.
        std::vector<uint8_t> bundle(message.begin(), message.end());
        cMultiMessageReader reader(bundle);
        std::span<uint8_t> fragment;
        while (reader.Next(&fragment)) Route(fragment);
        return;
    }
    if (Immediate(type))
        DispatchMessage(message.data(), uint32_t(message.size()));
    else
        QueueEvent(std::vector<uint8_t>(message.begin(), message.end()));
}

void cDPLAYCSNetworker::QueueEvent(tEvent event) {
    if (auto* message = std::get_if<std::vector<uint8_t>>(&event))
        mQueuedBytes.fetch_add(message->size());
    std::lock_guard lock(mQueueLock);
    mQueue.push_back(std::move(event));
}

void cDPLAYCSNetworker::QueueLog(std::string line) {
    QueueEvent(std::move(line));
}

void cDPLAYCSNetworker::HandleRawDataReply(tMsg m) {
    if (OnReceiveThread()) {
        sMsgRawDataReply msg;
        if (!ParseNetMessage(m, &msg)) return;
        std::lock_guard lock(mRawLock);
        if (mRawValue == 0 || mRawValue != msg.value) {
            // Nobody waits for it: it is raw data for the host, delivered by Work.
            QueueEvent(std::vector<uint8_t>(m.begin(), m.end()));
            return;
        }
        uint32_t n = std::min<uint32_t>(uint32_t(msg.data.size()), mRawReplyCapacity);
        if (n) std::memcpy(mRawReply_, msg.data.data(), n);
        *mRawReplyLength = n;
        mRawValue = 0;
        mRawReply_ = nullptr;
        mRawReplyLength = nullptr;
        mRawReply.Set();
        return;
    }
    cNetworker::HandleRawDataReply(m);
}

int32_t cDPLAYCSNetworker::Work() {
    if (!IsInitialised()) return 0;
    int32_t code = mLastError.exchange(0);
    if (code != 0) {
        int32_t textId = ReportedTextId(code);
        if (mSink) {
            char line[96];
            std::snprintf(line, sizeof line, "Networker Error: code %d, text %d\n", code, textId);
            mSink->OnLogText(line);
            mSink->OnNetworkError(kNetworkErrorTitleTextId, textId);
        }
    }
    std::deque<tEvent> events;
    {
        std::lock_guard lock(mQueueLock);
        events.swap(mQueue);
        mQueuedBytes.store(0);
    }
    if (mDrainPaused.exchange(false)) mReceiveEvent.Set();
    for (tEvent& event : events) {
        if (auto* message = std::get_if<std::vector<uint8_t>>(&event)) {
            DispatchMessage(message->data(), uint32_t(message->size()));
        } else if (auto* die = std::get_if<sDie>(&event)) {
            if (mSink) mSink->OnDie(die->kind, die->reason);
        } else if (auto* line = std::get_if<std::string>(&event)) {
            if (mSink) mSink->OnLogText(line->c_str());
        }
    }
    return code;
}

// ---- sending -----------------------------------------------------------------------------------

int32_t cDPLAYCSNetworker::Send(uint32_t toPlayer, uint32_t length, const uint8_t* message, bool) {
    if (mDpPlayerId.load() == 0 || mStop.load()) return 0;
    if (!message && length) return Fail(kNetErrSend);
    std::span<const uint8_t> bytes(message, length);
    if (OnReceiveThread()) {
        // What the receive thread says goes out at once, after what the main thread said.
        int32_t code = FlushSendBundle(true);
        if (code != 0) return Fail(code);
        code = DirectSend(toPlayer, bytes);
        if (code != 0) Fail(code);
        return code;
    }
    std::lock_guard guard(mBundleGuard);
    if (mBundle->Append(bytes)) return 0;
    // No room: what is gathered goes first, so the order holds.
    int32_t code = FlushSendBundle(true);
    if (code != 0) return Fail(code);
    if (mBundle->Append(bytes)) return 0;
    // Larger than a bundle can ever hold (or a bundle itself): on its own, straight after.
    code = DirectSend(mServerId.load(), bytes);
    if (code != 0) Fail(code);
    return code;
}

int32_t cDPLAYCSNetworker::DirectSend(uint32_t to, std::span<const uint8_t> message) {
    if (mStop.load()) return 0;
    std::shared_ptr<cDpClient> session = Session();
    if (!session) return kNetErrNotInit;
    uint32_t own = mDpPlayerId.load();
    if (own == 0 || mKillEvent.Wait(0)) return 0;
    if (to == mOwnId.load() && to != 0) {
        // To ourselves: handled here and never sent; from the receive thread through Work.
        if (OnReceiveThread())
            QueueEvent(std::vector<uint8_t>(message.begin(), message.end()));
        else
            DispatchMessage(message.data(), uint32_t(message.size()));
        return 0;
    }
    int32_t r = 0;
    for (int attempt = 2; attempt <= 3; ++attempt) {
        r = session->Send(own, to, message);
        if (DpSucceeded(r)) return 0;
        char line[256];
        std::snprintf(line, sizeof line, "%d - (%s)%s", attempt, DpResultName(r), DpResultText(r));
        QueueLog(line);
        if (attempt == 2) Sleep(mDirectTiming.retryPauseMs);
    }
    mSessionFailure.store(r);
    return kDirectErrSession;
}

int32_t cDPLAYCSNetworker::FlushSendBundle(bool wait) {
    if (wait)
        mBundleGuard.lock();
    else if (!mBundleGuard.TryLockMs(mDirectTiming.retryPauseMs))
        return kDirectErrBundle;
    std::lock_guard guard(mBundleGuard, std::adopt_lock);
    if (mBundle->Empty()) return 0;
    std::vector<uint8_t> bytes(mBundle->Bytes().begin(), mBundle->Bytes().end());
    mBundle->Clear();
    int32_t code = DirectSend(mServerId.load(), bytes);
    if (mKillEvent.Wait(0)) return 0;
    if (code != 0) Fail(code);
    return code;
}

bool cDPLAYCSNetworker::IsSendQueueClear() {
    std::shared_ptr<cDpClient> session = Session();
    if (!session) return false;
    uint32_t count = 0, bytes = 0;
    if (session->GetMessageQueue(&count, &bytes) != kDpOk) return false;
    return count < 2 && bytes < 1000;
}

// ---- system messages and repair ----------------------------------------------------------------

void cDPLAYCSNetworker::HandleSystemMessage(const uint8_t* message, uint32_t size, uint32_t,
                                            uint32_t) {
    sDpSystemMessage m;
    if (!message || !DpParseSystemMessage(std::span(message, size), &m)) return;
    // The session knows our player before AddPlayer has stored it: its answer and the
    // server's first words may come together.
    std::shared_ptr<cDpClient> session = Session();
    uint32_t own = session ? session->PlayerId() : 0;
    if (own == 0) own = mDpPlayerId.load();
    switch (m.type) {
        case kDpSysDestroyPlayer:
            if (m.playerId != 0 && m.playerId == own) {
                QueueEvent(sDie{4, 0});  // removed by the server
                mStop.store(true);
                // A join the server refused: AddPlayer stops waiting for an id.
                if (mOwnId.load() == 0) {
                    eRefusal none = eRefusal::kNone;
                    mRefusal.compare_exchange_strong(none, eRefusal::kOther);
                }
                mPlayerCreated.Set();
            }
            break;
        case kDpSysSessionLost:
            QueueLog(std::string("Session lost: ") + DpDropReasonText(m.reason));
            mStop.store(true);
            if (ReinitializeDirectPlayConnection()) {
                // Repaired: the game goes on, so its messages flow again.
                mStop.store(false);
            } else {
                QueueEvent(sDie{5, 0});
            }
            break;
        case kDpSysChat: {
            // The server's reason for the refusal that follows: on our link, whether or not
            // the player's creation was answered first.
            if (m.text == kJoinRefusedNameInGame) {
                mRefusal.store(eRefusal::kNameInGame);
                break;
            }
            if (m.toId == 0 || m.toId != own) break;
            // Messages of ours the server would not pass on: the game goes on, and the player
            // (or whoever reads the log) learns why the others did not see them.
            uint32_t count = 0, netId = 0;
            uint8_t type = 0;
            if (ParseRelayRefusal(m.text, &count, &type, &netId)) {
                char line[160];
                std::snprintf(line, sizeof line,
                              "The server refused to pass on %u message(s) of ours, the last of "
                              "type %u for object %u: the game's relay allowance was used up",
                              count, unsigned(type), netId);
                QueueLog(line);
                break;
            }
            uint32_t id = 0;
            const char* end = m.text.data() + m.text.size();
            auto [at, error] = std::from_chars(m.text.data(), end, id);
            if (error != std::errc() || at != end || id == 0) break;
            mOwnId.store(id);
            mPlayerCreated.Set();
            break;
        }
        default:
            break;  // creations, data and name changes, anything else
    }
}

bool cDPLAYCSNetworker::ReinitializeDirectPlayConnection() {
    uint32_t previousId = mOwnId.load();
    if (mDpPlayerId.load() == 0 || mKillEvent.Wait(0) || mLeaving.load()) return false;
    ReleaseSession();
    Sleep(mDirectTiming.repairPauseMs);
    if (mKillEvent.Wait(0) || !CreateDPlayObjectAndInit() || Connect() != 0) return false;
    std::shared_ptr<cDpClient> session = Session();
    if (!session) return false;
    char name[kPilotTextBytes] = {};
    {
        std::lock_guard lock(mRecordLock);
        if (mLastRecord)
            std::snprintf(name, sizeof name, "%.*s", int(sizeof name - 1),
                          mLastRecord->record.name);
    }
    // Data (1, the id we had): the server gives the same player back.
    uint8_t data[kDpPlayerDataBytes];
    sByteWriter w(data, sizeof data);
    w.U32(1);
    w.U32(previousId);
    mOwnId.store(0);
    uint32_t id = 0;
    int32_t r = session->CreatePlayer(&id, name, &mReceiveEvent, data);
    if (!DpSucceeded(r)) {
        mSessionFailure.store(r);
        mDpPlayerId.store(0);
        return false;
    }
    mDpPlayerId.store(id);
    return true;
}

// ---- leaving -----------------------------------------------------------------------------------

int32_t cDPLAYCSNetworker::Shutdown() {
    StopReceiveThread();
    if (!IsInitialised()) return 0;
    mReady.store(false);
    {
        std::lock_guard lock(mSessionLock);
        if (mSession) {
            // What is left unread is dropped with the session.
            mSession->Close();
            mSession.reset();
        }
        mAddress.clear();
    }
    {
        std::lock_guard lock(mRecordLock);
        mLastRecord.reset();
    }
    mDpPlayerId.store(0);
    mPlayerCreated.Clear();
    return cNetworker::Shutdown();
}

bool cDPLAYCSNetworker::RemovePlayer() {
    mLeaving.store(true);
    if (!cNetworker::RemovePlayer()) return false;
    FlushSendBundle(true);
    std::shared_ptr<cDpClient> session = Session();
    if (!session) return false;
    int32_t r = session->DestroyPlayer(mDpPlayerId.load());
    if (!DpSucceeded(r)) {
        FailSession(r);
        return false;
    }
    mDpPlayerId.store(0);
    return true;
}

// ---- objects, collisions, scores ---------------------------------------------------------------

int32_t cDPLAYCSNetworker::Create(uint32_t time, cNetObject* object) {
    return SendObjectCreate(time, object);
}

int32_t cDPLAYCSNetworker::Update(uint32_t time, cNetObject* object, bool guaranteed) {
    int32_t code = SendObjectUpdate(time, object, guaranteed);
    if (code == 0) mUpdatesSent.fetch_add(1);
    return code;
}

int32_t cDPLAYCSNetworker::Collide(int32_t impact, uint32_t netId1, uint32_t owner1,
                                   uint32_t netId2, uint32_t owner2, uint32_t count,
                                   const uint8_t* bytes, int32_t value) {
    if (mSink) mSink->OnCollision(impact, netId1, owner1, netId2, owner2, count, bytes, value);
    uint32_t own = mOwnId.load();
    if (owner2 == own) return 0;
    mCollisionsSent.fetch_add(1);
    return SendObjectCollision(impact, netId1, own, netId2, owner2, count, bytes, value);
}

int32_t cDPLAYCSNetworker::Remove(uint32_t firstNetId, uint32_t lastNetId) {
    return SendObjectRemove(firstNetId, lastNetId);
}

int32_t cDPLAYCSNetworker::SetPlayersObject(uint32_t playerId, uint32_t netId) {
    return SendSetPlayersObject(playerId, netId);
}

int32_t cDPLAYCSNetworker::TallyPlayerScore(uint32_t playerId, uint32_t count,
                                            const sScoreDelta* deltas) {
    uint32_t own = mOwnId.load();
    if (playerId == own) {
        if (mSink) mSink->OnAssignScore(own, own, count, deltas);
        return 0;
    }
    return SendAssignPoints(playerId, count, deltas);
}
