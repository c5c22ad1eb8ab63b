/*
 * Turns the calls of the game into protocol messages and answers questions from state that
 * received messages fill in. Nearly every request goes to mServerId through SendMessage, which
 * serialises it, then SendBytes and the derived Send. A failure noted through Fail stays in
 * mLastError until Work hands it to the sink on its next call. Replies show up as signals, which
 * the waits block on and the Consume calls test and clear. Init must succeed before object ids,
 * server time or raw-data replies can be had, and alarms depend on the server clock.
 */
#include "Plugins/Network/NetCommon/Networker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "Include/cISimHost.h"
#include "Include/sPilotRecord.h"
#include "Include/sScoreDelta.h"
#include "Plugins/Network/NetCommon/GameOptionsFile.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "Platform/Clock.h"
#include "Platform/Kernel.h"

namespace {
// How often a long wait looks whether the program quits.
constexpr uint32_t kQuitPollMs = 50;
}  // namespace

// The codes and the text ids run in parallel, so the offset from the first code gives the text:
// kNetErrInvalidApp (-4999) becomes 1010, kNetErrSend (-4994) becomes 1015 and kNetErrTimeout
// (-4988) becomes 1021. A code added to the enum has to keep this sequence and the TextBank order
// in step.
int32_t NetworkerErrorTextId(int32_t code) {
    if (code >= kNetErrInvalidApp && code <= kNetErrTimeout)
        return 1010 + (code - kNetErrInvalidApp);
    return kNetworkerGenericTextId;
}

// ---- signal ----------------------------------------------------------------------------------

void cNetSignal::Set() {
    {
        std::lock_guard lock(mLock);
        mSet = true;
    }
    // Notifying after the lock is released lets a woken waiter take mLock at once. All waiters
    // wake, and the signal stays set until somebody clears it.
    mChanged.notify_all();
}
void cNetSignal::Clear() {
    std::lock_guard lock(mLock);
    mSet = false;
}
bool cNetSignal::IsSet() const {
    std::lock_guard lock(mLock);
    return mSet;
}
bool cNetSignal::Wait(uint32_t ms) {
    std::unique_lock lock(mLock);
    // The predicate makes an already set signal return at once and sends spurious wake-ups back to
    // waiting. The signal is not cleared here.
    return mChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return mSet; });
}

// ---- life ------------------------------------------------------------------------------------

cNetworker::cNetworker() : mGameOptionsPath(kGameOptionsFileName) {}
cNetworker::~cNetworker() = default;

int32_t cNetworker::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_Networker, IID_Plugin});
}

// Callers subtract two of these ticks as unsigned numbers, so elapsed times stay right when the
// counter wraps. Both ticks must come from the same source, so the timing should not be swapped
// while a wait runs.
uint32_t cNetworker::Now() const {
    return mTiming.now ? mTiming.now() : clock_ms();
}
bool cNetworker::Quitting() const {
    return mOwner && mOwner->IsQuitRequested() != 0;
}

// A replaced sleep gets the whole time in one call, with the quit test before and after it. The
// real one is cut into slices of kQuitPollMs: 120 ms is slept as 50, 50 and 20, with a quit test
// after each.
bool cNetworker::Sleep(uint32_t ms) const {
    if (Quitting()) return false;
    if (mTiming.sleep) {
        mTiming.sleep(ms);
        return !Quitting();
    }
    for (uint32_t left = ms; left > 0;) {
        const uint32_t step = std::min(left, kQuitPollMs);
        kernel_sleep_ms(step);
        left -= step;
        if (Quitting()) return false;
    }
    return true;
}

bool cNetworker::WaitOrQuit(cNetSignal& signal, uint32_t ms) const {
    for (uint32_t left = ms;;) {
        const uint32_t step = std::min(left, kQuitPollMs);
        // The signal is tested before the quit, so one that is already set wins even while the
        // program quits. With ms 0 this is a single test, since left is then 0 and the loop ends.
        if (signal.Wait(step)) return true;
        left -= step;
        if (left == 0 || Quitting()) return false;
    }
}

int32_t cNetworker::Init(cINetEventSink* sink, int32_t, const char* const*) {
    if (mInitialised.load()) return Fail(kNetErrReinit);
    if (!sink) return Fail(kNetErrInvalidApp);
    mUpdateObject.reset(new (std::nothrow) cNetObject(kMaxCustomDataBytes));
    if (!mUpdateObject) return Fail(kNetErrMemory);
    mSink = sink;
    // Stored last, so that a thread which sees the flag set also finds the sink and the update
    // object in place. Shutdown goes the other way and drops the flag first.
    mInitialised.store(true);
    return 0;
}

int32_t cNetworker::Shutdown() {
    mInitialised.store(false);
    mSink = nullptr;
    mUpdateObject.reset();
    return 0;
}

int32_t cNetworker::Work() {
    // The exchange reads and clears the code in one step, so an error is reported once and one
    // stored just afterwards is kept for the next call. When several errors occur between two
    // calls, the last one stored is reported.
    int32_t code = mLastError.exchange(0);
    if (code == 0) return 0;
    int32_t textId = NetworkerErrorTextId(code);
    if (mSink) {
        char line[96];
        std::snprintf(line, sizeof line, "Networker Error: code %d, text %d\n", code, textId);
        mSink->OnLogText(line);
        mSink->OnNetworkError(kNetworkErrorTitleTextId, textId);
    }
    return code;
}

// The sink hears of the leaving first, while the networker still runs normally. The stop flag is
// up before the leave message goes out, so the derived Send has to let that message through. The
// pause follows whether or not the send worked, and ends early when the program quits.
bool cNetworker::RemovePlayer() {
    if (mSink) mSink->OnLeaveGame();
    mStop.store(true);
    int32_t result = SendPlayerLeft();
    Sleep(kLeaveSettleMs);
    if (result != 0) {
        SetLastErrorCode(result);
        return false;
    }
    return true;
}

int32_t cNetworker::SendBytes(uint32_t to, std::span<const uint8_t> bytes, bool guaranteed) {
    // Send takes a 32-bit length, so a larger block is refused rather than cut by the cast.
    if (bytes.size() > UINT32_MAX) return Fail(kNetErrSend);
    return Send(to, uint32_t(bytes.size()), bytes.data(), guaranteed);
}

// ---- requests ----------------------------------------------------------------------------------

void cNetworker::ResignAsHost() {
    SendMessage(mServerId, sMsgResignAsHost{});
}

void cNetworker::NominateNewHost(uint32_t playerId) {
    SendMessage(mServerId, sMsgNominateHost{playerId});
}

namespace {
// A null array or a zero count both give a null pointer with count 0, so the two fields always
// agree. The list only points at the caller's ids, which must live until the message has been
// built.
sU32List ListOf(const uint32_t* ids, uint32_t count) {
    sU32List list;
    list.bytes = count ? reinterpret_cast<const uint8_t*>(ids) : nullptr;
    list.count = ids ? count : 0;
    return list;
}
}  // namespace

void cNetworker::TransferOwnershipTo(uint32_t toPlayer, uint32_t count, const uint32_t* netIds,
                                     uint32_t keepCount, const uint32_t* keepNetIds) {
    sMsgTransferOwnership m;
    m.fromPlayer = mOwnId;
    m.toPlayer = toPlayer;
    m.transfer = ListOf(netIds, count);
    m.keep = ListOf(keepNetIds, keepCount);
    SendMessage(mServerId, m);
}

// Sends both lists empty, so the message names only the two players.
void cNetworker::TransferOwnershipTo(uint32_t toPlayer) {
    TransferOwnershipTo(toPlayer, 0, nullptr, 0, nullptr);
}

int32_t cNetworker::TallyPlayerScore(uint32_t playerId, uint8_t table, uint8_t index,
                                     int16_t increment) {
    sScoreDelta delta{table, index, increment};
    return TallyPlayerScore(playerId, 1, &delta);
}

namespace {
// Wraps the caller's memory without copying it. Null data gives an empty span whatever the length
// says.
std::span<const uint8_t> Bytes(const uint8_t* data, uint32_t length) {
    return data ? std::span<const uint8_t>(data, length) : std::span<const uint8_t>();
}
}  // namespace

int32_t cNetworker::ObjectStackXFer(uint32_t netId, uint32_t length, const uint8_t* image) {
    return SendMessage(mServerId, sMsgObjectStackXFer{netId, Bytes(image, length)});
}
int32_t cNetworker::ObjectStackPush(uint32_t netId, uint32_t length, const uint8_t* command) {
    sMsgObjectStackPush m;
    m.netId = netId;
    m.data = Bytes(command, length);
    return SendMessage(mServerId, m);
}
int32_t cNetworker::ObjectStackPop(uint32_t netId, uint32_t bytes) {
    return SendMessage(mServerId, sMsgObjectStackPop{netId, bytes});
}
int32_t cNetworker::SetGameStatus(int32_t status) {
    return SendMessage(mServerId, sMsgSetGameStatus{status});
}
int32_t cNetworker::SendRawConfigData(const uint8_t* data, uint32_t length) {
    return SendMessage(mServerId, sMsgRawConfigData{Bytes(data, length)});
}

// Hands out ids from the current block and asks for the next one ahead of time. With mIdBlockEnd
// at 100 the request goes out when id 80 is about to be given, leaving 20 ids to use while the
// answer travels. The result 0xFFFFFFFF means failure, with the reason in mLastError.
uint32_t cNetworker::GetNextObjectID() {
    if (!mInitialised.load()) {
        SetLastErrorCode(kNetErrNotInit);
        return 0xFFFFFFFF;
    }
    uint32_t next = mNextObjectId.load();
    uint32_t end = mIdBlockEnd.load();
    // Testing for equality, not for less, sends one request per block as the ids count up by one.
    // The first condition keeps the subtraction from wrapping when the end is below 20.
    if (end >= kIdBlockLowWater && next == end - kIdBlockLowWater) GetObjectIDRange();
    if (next == end) {
        // The block is used up: the receiver of the next block sets the signal. Bounded, so a
        // server that never answers cannot hang the game.
        mIdBlock.Clear();
        // The counters are read again after the clear: a block that came in just before it has
        // moved them, and waiting for its erased signal would be pointless.
        if (mNextObjectId.load() == mIdBlockEnd.load() && !mIdBlock.Wait(kIdBlockWaitMs)) {
            SetLastErrorCode(kNetErrTimeout);
            return 0xFFFFFFFF;
        }
    }
    return mNextObjectId.fetch_add(1);
}

int32_t cNetworker::GetServerTime() {
    if (!mInitialised.load()) return Fail(kNetErrNotInit);
    std::lock_guard lock(mStateLock);
    if (mSyncServerTime == 0) return 0;
    // Server time at the last sync plus the local time since then: a sync of 5000 taken at tick
    // 1200 gives 5250 at tick 1450. A sync time of 0 stands for no sync yet, for which the answer
    // is 0.
    return int32_t(mSyncServerTime + (Now() - mSyncTick));
}

int32_t cNetworker::SendReadyForPlayerData(bool ready) {
    // Cleared before the request goes out; clearing afterwards could wipe out the completion of a
    // quick answer. SendReadyForOccupantData keeps the same order with its own signal.
    mPlayerList.Clear();
    return SendMessage(mServerId, sMsgPlayerReadyPlayers{uint8_t(ready ? 0xFF : 0)});
}
int32_t cNetworker::SendReadyForOccupantData(bool ready) {
    mObjectList.Clear();
    sMsgPlayerReadyObjects m;
    m.ready = ready ? 0xFF : 0;
    return SendMessage(mServerId, m);
}
int32_t cNetworker::SendRequestMapData() {
    return SendMessage(mServerId, sMsgRequestMapData{});
}

// The name is cut to 255 characters, which leaves room for the zero in mMapName. A null name is
// sent as an empty one.
int32_t cNetworker::SendMapData(const char* mapName, bool flag) {
    sMsgSendMapData m;
    m.flag = flag ? 1 : 0;
    std::string_view name = mapName ? mapName : "";
    m.name = name.substr(0, kMapNameChars);
    m.nameLength = uint32_t(m.name.size());
    std::vector<uint8_t> bytes = BuildNetMessage(m);
    if (bytes.empty()) return Fail(kNetErrSend);
    // The sender runs its own message through the handler for received ones, so local state takes
    // the same path as on the other machines. This happens before the send and does not depend on
    // its result.
    HandleSendMapData(bytes);
    return SendBytes(mServerId, bytes, true);
}

int32_t cNetworker::SendPlayerRequestState(int32_t state) {
    return SendMessage(mServerId, sMsgRequestPlayerState{state});
}

// The message carries the current server time and the delay, so the due time rests on the shared
// clock and not on when the message arrives. The alarm is handled locally even if the send fails;
// the result tells only about the send.
int32_t cNetworker::SetAlarm(int32_t alarmId, uint32_t delayMs) {
    sMsgSetAlarm m{uint32_t(alarmId), uint32_t(GetServerTime()), delayMs};
    std::vector<uint8_t> bytes = BuildNetMessage(m);
    int32_t result = SendBytes(mServerId, bytes, true);
    HandleSetAlarm(bytes);
    return result;
}

int32_t cNetworker::SendRawData(uint32_t toPlayer, uint32_t length, const uint8_t* data,
                                uint32_t value, bool reply) {
    sMsgRawData m{toPlayer, value, Bytes(data, length)};
    if (reply) {
        sMsgRawDataReply r;
        // Copies the shared fields into the reply message, so both kinds carry the same content
        // and differ only in type.
        static_cast<sMsgRawData&>(r) = m;
        return SendMessage(mServerId, r);
    }
    return SendMessage(mServerId, m);
}

int32_t cNetworker::SendRawDataToGroup(int32_t group, uint32_t length, const uint8_t* data) {
    // Translates the caller's group number into the network id kept in mGroups. An id of 0 means
    // the group is not known here, and nothing is sent.
    int32_t netId = GetGroupID(group);
    if (netId == 0) return Fail(kNetErrSend);
    return SendRawData(uint32_t(netId), length, data, 0, false);
}

int32_t cNetworker::SendAssignPoints(uint32_t toPlayer, uint32_t count, const sScoreDelta* deltas) {
    // A count without data is refused, while a count of 0 is accepted and sends an empty list.
    if (count && !deltas) return Fail(kNetErrSend);
    return SendMessage(mServerId,
                       AssignPointsFrom(toPlayer, std::span<const sScoreDelta>(deltas, count)));
}
int32_t cNetworker::SendAssignPoints(uint32_t toPlayer, uint8_t table, uint8_t index,
                                     int16_t increment) {
    sScoreDelta delta{table, index, increment};
    return SendAssignPoints(toPlayer, 1, &delta);
}

bool cNetworker::GetMapFlag() {
    return mMapFlag.load();
}

// Returns the length without the zero. The buffer needs one byte more than that, at most 256; a
// null buffer just asks for the length.
int32_t cNetworker::GetMapName(char* buffer) {
    std::lock_guard lock(mStateLock);
    size_t length = std::strlen(mMapName);
    if (buffer) std::memcpy(buffer, mMapName, length + 1);
    return int32_t(length);
}

bool cNetworker::AreAllPlayersInState(int32_t state) {
    // mAllInState starts at 0, so the signal has to be tested too, or state 0 would count as
    // reached before any report came.
    return mAllPlayersInState.IsSet() && mAllInState.load() == state;
}

bool cNetworker::IsAlarmDue(int32_t alarmId) {
    // Fetched before the lock is taken, because GetServerTime locks mStateLock itself and a
    // std::mutex cannot be locked twice by one thread.
    int32_t now = GetServerTime();
    std::lock_guard lock(mStateLock);
    auto it = mAlarms.find(alarmId);
    // The sign of the difference decides: an alarm for 5200 is due at 5250 (50), one for 5300 is
    // not (-50). An unknown alarm is never due.
    return it != mAlarms.end() && now - it->second >= 0;
}

// Gives 0 for an alarm that is not set.
int32_t cNetworker::GetAlarmTime(int32_t alarmId) {
    std::lock_guard lock(mStateLock);
    auto it = mAlarms.find(alarmId);
    return it == mAlarms.end() ? 0 : it->second;
}

// Makes the signal a one-time event: after a true answer the next call gives false until the
// signal is set again.
bool cNetworker::ConsumePlayerListComplete() {
    if (!mPlayerList.IsSet()) return false;
    mPlayerList.Clear();
    return true;
}
bool cNetworker::ConsumeObjectListComplete() {
    if (!mObjectList.IsSet()) return false;
    mObjectList.Clear();
    return true;
}
bool cNetworker::ConsumeMapDataReceived() {
    if (!mMapData.IsSet()) return false;
    mMapData.Clear();
    return true;
}
bool cNetworker::ConsumeAllPlayersInState(int32_t state) {
    if (!AreAllPlayersInState(state)) return false;
    mAllPlayersInState.Clear();
    return true;
}
// IsAlarmDue has released mStateLock by the time it is taken here. Erasing the entry keeps the
// same alarm from firing again until it is set anew.
bool cNetworker::ConsumeAlarm(int32_t alarmId) {
    if (!IsAlarmDue(alarmId)) return false;
    std::lock_guard lock(mStateLock);
    mAlarms.erase(alarmId);
    return true;
}

bool cNetworker::WaitForAllPlayersInState(uint32_t timeoutMs, int32_t state) {
    uint32_t start = Now();
    for (;;) {
        uint32_t elapsed = Now() - start;
        // Leaving here once the time is up keeps timeoutMs - elapsed above zero below. A timeout
        // of 0 becomes a plain test.
        if (elapsed >= timeoutMs) return AreAllPlayersInState(state);
        if (mAllPlayersInState.Wait(timeoutMs - elapsed)) {
            if (mAllInState.load() == state) return true;
            // Set for another state: let time pass rather than spin on it.
            Sleep(std::min<uint32_t>(100, timeoutMs - elapsed));
        }
    }
}

// Polls about every 100 ms, so the answer can come that much after the due time. An alarm not yet
// set is waited for as well. It stays in the map; ConsumeAlarm removes it.
bool cNetworker::WaitForAlarm(uint32_t timeoutMs, int32_t alarmId) {
    uint32_t start = Now();
    while (!IsAlarmDue(alarmId)) {
        if (Now() - start > timeoutMs) return false;
        Sleep(100);
    }
    return true;
}

// True means only that the request was sent. GetGroupID answers 0 until the group has an entry in
// mGroups.
bool cNetworker::GroupCreate(int32_t group) {
    return SendMessage(mServerId, sMsgGroupCreate{uint32_t(group), 0xFFFFFFFF}) == 0;
}
bool cNetworker::GroupDestroy(int32_t group) {
    return SendMessage(mServerId, sMsgGroupDestroy{uint32_t(group)}) == 0;
}
// Joining and resigning use the same message; the last field is 1 to join and 0 to resign.
bool cNetworker::GroupJoin(int32_t group) {
    return SendMessage(mServerId, sMsgGroupAssociate{mOwnId, uint32_t(group), 1}) == 0;
}
bool cNetworker::GroupResign(int32_t group) {
    return SendMessage(mServerId, sMsgGroupAssociate{mOwnId, uint32_t(group), 0}) == 0;
}
int32_t cNetworker::GetGroupID(int32_t group) {
    std::lock_guard lock(mStateLock);
    auto it = mGroups.find(group);
    return it == mGroups.end() ? 0 : it->second;
}

int32_t cNetworker::GetLastErrorTextId() {
    // Reads the code without clearing it, so Work still reports the error.
    int32_t code = mLastError.load();
    return code == 0 ? 0 : NetworkerErrorTextId(code);
}

namespace {
// Null becomes an empty text and a long one is cut to kMaxPoolTextBytes. The result points into
// the caller's text, so it is good only while that lives.
std::string_view PoolText(const char* text) {
    std::string_view t = text ? text : "";
    return t.substr(0, kMaxPoolTextBytes);
}
}  // namespace

bool cNetworker::RequestNewOccupantFromPool(const char* textA, const char* textB) {
    return SendMessage(mServerId, sMsgWantNewOccupant{mOwnId, PoolText(textA), PoolText(textB)}) ==
           0;
}
bool cNetworker::SendOccFromPoolAck(uint32_t playerId, int32_t value) {
    return SendMessage(mServerId, sMsgNewOccupantAck{playerId, value}) == 0;
}
bool cNetworker::RemoveOccupantFromPool(const char* textA, const char* textB) {
    return SendMessage(mServerId, sMsgRemoveOccFromPool{PoolText(textA), PoolText(textB)}) == 0;
}

// Sends a request and blocks until its reply arrives or kRawDataReplyWaitMs passes. On entry
// *replyLength holds the size of the reply buffer; a null buffer is accepted only with size 0.
bool cNetworker::RequestRawData(uint32_t toPlayer, const uint8_t* data, uint32_t length,
                                uint32_t value, uint8_t* reply, uint32_t* replyLength) {
    if (!mInitialised.load() || !replyLength || (!reply && *replyLength)) return false;
    {
        std::lock_guard lock(mRawLock);
        // A value of 0 marks that no request is pending, so it cannot be used as a request's own
        // value. Only one request may be open at a time, and a second caller gets false.
        if (mRawValue != 0 || value == 0) return false;
        mRawReply.Clear();
        mRawValue = value;
        mRawReply_ = reply;
        mRawReplyLength = replyLength;
        mRawReplyCapacity = *replyLength;
    }
    // The request is recorded before it is sent, so even an immediate reply finds its buffer.
    // mRawLock is free during the send and the wait, since whoever stores the reply needs it.
    SendMessage(mServerId, sMsgRawData{toPlayer, value, Bytes(data, length)});
    bool answered = mRawReply.Wait(kRawDataReplyWaitMs);
    std::lock_guard lock(mRawLock);
    // The buffers belong to the caller and may be gone after the return. Forgetting them under the
    // lock, on a timeout too, keeps a late reply from being written there.
    mRawValue = 0;
    mRawReply_ = nullptr;
    mRawReplyLength = nullptr;
    return answered;
}

// Sends the id found in the ping back to the server; a ping that cannot be parsed is answered with
// kNetErrRecv and no message.
int32_t cNetworker::SendPingResponse(std::span<const uint8_t> ping) {
    sMsgPing p;
    if (!ParseNetMessage(ping, &p)) return Fail(kNetErrRecv);
    return SendMessage(mServerId, sMsgPingResponse{p.pingId});
}
int32_t cNetworker::GetObjectIDRange() {
    return SendMessage(mServerId, sMsgReqNetIDBlock{});
}
int32_t cNetworker::AskForServerGo() {
    return SendMessage(mServerId, sMsgReqGo{});
}

int32_t cNetworker::SendPlayerChanged(uint32_t playerId, const sPilotRecord* record,
                                      uint32_t changeFlags) {
    if (!record) return Fail(kNetErrSend);
    // The message is built twice: the first pass only counts the bytes, the second writes into a
    // buffer of that size. The record must stay unchanged between the passes, or the second may no
    // longer fit and the call fails.
    sByteWriter measure = sByteWriter::Measuring();
    BuildPlayerChanged(measure, kClientStamp, uint32_t(GetServerTime()), playerId, *record,
                       changeFlags);
    std::vector<uint8_t> bytes(measure.Size());
    sByteWriter w(bytes.data(), bytes.size());
    if (!BuildPlayerChanged(w, kClientStamp, uint32_t(GetServerTime()), playerId, *record,
                            changeFlags))
        return Fail(kNetErrSend);
    return SendBytes(mServerId, std::span(bytes.data(), w.Size()), true);
}

int32_t cNetworker::SendSetPlayersObject(uint32_t playerId, uint32_t netId) {
    return SendMessage(mServerId, sMsgSetPlayersObject{playerId, netId});
}

int32_t cNetworker::SendObjectCreate(uint32_t time, const cNetObject* object) {
    if (!object) return Fail(kNetErrSend);
    return SendMessage(mServerId, ObjectCreateFrom(time, *object));
}

// Measures and then writes, as SendPlayerChanged does, with the net id taken from the object's
// header. The caller chooses whether delivery is guaranteed, unlike the other requests here, which
// ask for it.
int32_t cNetworker::SendObjectUpdate(uint32_t time, const cNetObject* object, bool guaranteed) {
    if (!object) return Fail(kNetErrSend);
    const uint32_t mask = 0xFFFFFFFF;
    sByteWriter measure = sByteWriter::Measuring();
    BuildObjectUpdate(measure, kClientStamp, time, object->Header().netId, *object, mask);
    std::vector<uint8_t> bytes(measure.Size());
    sByteWriter w(bytes.data(), bytes.size());
    if (!BuildObjectUpdate(w, kClientStamp, time, object->Header().netId, *object, mask))
        return Fail(kNetErrSend);
    return SendBytes(mServerId, std::span(bytes.data(), w.Size()), guaranteed);
}

int32_t cNetworker::SendObjectCollision(int32_t impact, uint32_t netId1, uint32_t owner1,
                                        uint32_t netId2, uint32_t owner2, uint32_t count,
                                        const uint8_t* bytes, int32_t value) {
    sMsgObjectCollision m;
    m.impact = impact;
    m.netId1 = netId1;
    m.ownerId1 = owner1;
    m.netId2 = netId2;
    m.ownerId2 = owner2;
    m.value = value;
    m.kind = 1;
    // The count is limited before it is narrowed to a byte, so a large one is cut to kMaxExtra
    // instead of wrapping, and the copy below stays inside m.extra. Null bytes give a count of 0.
    m.extraCount = uint8_t(bytes ? std::min<uint32_t>(count, sMsgObjectCollision::kMaxExtra) : 0);
    if (m.extraCount) std::memcpy(m.extra, bytes, m.extraCount);
    return SendMessage(mServerId, m);
}

// Takes a range of ids; a single object is named by giving its id twice.
int32_t cNetworker::SendObjectRemove(uint32_t firstNetId, uint32_t lastNetId) {
    return SendMessage(mServerId, sMsgObjectRemove{firstNetId, lastNetId});
}
int32_t cNetworker::RequestPlayers() {
    return SendMessage(mServerId, sMsgReqPlayers{});
}
int32_t cNetworker::GetWorldState() {
    return SendMessage(mServerId, sMsgReqWorldDump{});
}
int32_t cNetworker::SendGameStart(const char* text) {
    sMsgGameStart m;
    m.text = text ? text : "";
    return SendMessage(mServerId, m);
}
int32_t cNetworker::SendPlayerReady() {
    return SendMessage(mServerId, sMsgPlayerReady{});
}
// Used by RemovePlayer after the stop flag is set, and carries the player's own id.
int32_t cNetworker::SendPlayerLeft() {
    return SendMessage(mServerId, sMsgPlayerLeft{mOwnId, 0});
}

// ---- factory -----------------------------------------------------------------------------------

cNetworkerFactory::cNetworkerFactory(cISimHost* host) {
    mOwner = host;
    mGUID = IID_NetworkerFactory;
    // Without a host the version keeps the value it had from the base class.
    if (host) mVersion = host->GetVersion();
}

int32_t cNetworkerFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_NetworkerFactory, IID_Plugin});
}

// Each text is cut to 127 characters and a zero. Passing it through "%s" keeps percent signs in it
// from being read as formats. A null name replaces the default name with an empty one.
void cNetworkerFactory::SetTexts(const char* name, const char* description) {
    std::snprintf(mName_, sizeof mName_, "%s", name ? name : "");
    std::snprintf(mDescription, sizeof mDescription, "%s", description ? description : "");
}
