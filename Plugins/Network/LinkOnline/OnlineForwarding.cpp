// The operations the helper carries. Each forwards its arguments unchanged and answers the
// helper's result; without a helper it answers its own default. A forwarded error is noted in
// the debug print with the operation's name.
#include <cstring>

#include "Platform/Clock.h"
#include "Plugins/Network/LinkOnline/OnlineNetworker.h"

// Passes the result through untouched. The operation names begin with a blank because they are
// joined to the text before them, as in "Networker Helper Sync: -1".
int32_t cTENNetworker::Forwarded(const char* operation, int32_t result) {
    // Only negative results count as errors; zero and positive answers pass without a note.
    if (result < 0) LogF("Got an error from the Networker Helper%s: %d\n", operation, result);
    return result;
}

// Expands to a call of the same-named method on the helper. The arguments are evaluated only when
// there is a helper, and the fallback only when there is none.
#define ONLINE_FORWARD(fallback, call) (mHelper ? mHelper->call : (fallback))
// For operations that answer a result code: the fallback is 0, so without a helper they report
// success and nothing is logged. Methods answering bool use the plain form, as they have no
// negative result to note.
#define ONLINE_FORWARD_CODE(name, call) Forwarded(name, ONLINE_FORWARD(0, call))

int32_t cTENNetworker::ChangePlayer(uint32_t playerId, const sPilotRecord* record) {
    // The one fallback here that is an error. Being negative, it is also logged by Forwarded,
    // although no helper produced it.
    return Forwarded(" ChangePlayer", ONLINE_FORWARD(-1, ChangePlayer(playerId, record)));
}
int32_t cTENNetworker::SetPlayersObject(uint32_t playerId, uint32_t netId) {
    // Checked before the helper is asked, so a call made too early gets this networker's own
    // kNetErrNotInit and leaves no helper error in the log. Sync, Update, Collide and Send do the
    // same.
    if (!Started()) return kNetErrNotInit;
    return ONLINE_FORWARD_CODE(" SetPlayersObject", SetPlayersObject(playerId, netId));
}
bool cTENNetworker::RemovePlayer() {
    return ONLINE_FORWARD(false, RemovePlayer());
}
void cTENNetworker::ResignAsHost() {
    // There is no result to stand in for, so without a helper the call simply does nothing.
    if (mHelper) mHelper->ResignAsHost();
}
uint32_t cTENNetworker::GetHostPlayerID() {
    if (mHelper) return mHelper->GetHostPlayerID();
    // Without a helper only the local player's role is known: OnPregameHook sets mHost on "create"
    // and OnPlayerEntered stores the id. On a machine that did not create the game the answer is
    // 0.
    return mHost.load() ? uint32_t(mAssignedId.load()) : 0;
}
// Left to this networker's own state it would act on a state no message ever reaches.
void cTENNetworker::NominateNewHost(uint32_t playerId) {
    // Forwarded without looking at the result, since the operation answers nothing.
    if (mHelper) mHelper->NominateNewHost(playerId);
}
void cTENNetworker::TransferOwnershipTo(uint32_t toPlayer, uint32_t count, const uint32_t* netIds,
                                        uint32_t keepCount, const uint32_t* keepNetIds) {
    // Both id lists go on as pointers with their counts; nothing is copied or checked on the way.
    if (mHelper) mHelper->TransferOwnershipTo(toPlayer, count, netIds, keepCount, keepNetIds);
}
void cTENNetworker::TransferOwnershipTo(uint32_t toPlayer) {
    if (mHelper) mHelper->TransferOwnershipTo(toPlayer);
}
int32_t cTENNetworker::Sync() {
    if (!Started()) return kNetErrNotInit;
    return ONLINE_FORWARD_CODE(" Sync", Sync());
}
int32_t cTENNetworker::Create(uint32_t time, cNetObject* object) {
    // Without a helper a creation is treated as a guaranteed update, so it gets the Started check
    // and raises mUpdates. With a helper it goes on as a creation and is not counted here.
    if (!mHelper) return Update(time, object, true);
    return Forwarded(" Create", mHelper->Create(time, object));
}
int32_t cTENNetworker::Update(uint32_t time, cNetObject* object, bool guaranteed) {
    if (!Started()) return kNetErrNotInit;
    // Counts updates handed in after the start, whether or not the helper then accepts them. A
    // refused early call does not count.
    ++mUpdates;
    return ONLINE_FORWARD_CODE(" Update", Update(time, object, guaranteed));
}
int32_t cTENNetworker::Collide(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                               uint32_t owner2, uint32_t count, const uint8_t* bytes,
                               int32_t value) {
    if (!Started()) return kNetErrNotInit;
    // Follows the same rule as mUpdates: counted after the check and before the result is known.
    ++mCollisions;
    return ONLINE_FORWARD_CODE(
        " Collide", Collide(impact, netId1, owner1, netId2, owner2, count, bytes, value));
}
int32_t cTENNetworker::Remove(uint32_t firstNetId, uint32_t lastNetId) {
    // The whole range goes over in one call, so it is the helper that steps through the ids.
    return ONLINE_FORWARD_CODE(" Remove", Remove(firstNetId, lastNetId));
}
int32_t cTENNetworker::Remove(uint32_t netId) {
    return ONLINE_FORWARD_CODE(" Remove", Remove(netId));
}
int32_t cTENNetworker::TallyPlayerScore(uint32_t playerId, uint32_t count,
                                        const sScoreDelta* deltas) {
    return ONLINE_FORWARD_CODE(" TallyPlayerScore", TallyPlayerScore(playerId, count, deltas));
}
int32_t cTENNetworker::TallyPlayerScore(uint32_t playerId, uint8_t table, uint8_t index,
                                        int16_t increment) {
    return ONLINE_FORWARD_CODE(" TallyPlayerScore",
                               TallyPlayerScore(playerId, table, index, increment));
}
int32_t cTENNetworker::ObjectStackXFer(uint32_t netId, uint32_t length, const uint8_t* image) {
    return ONLINE_FORWARD_CODE(" ObjectStackXFer", ObjectStackXFer(netId, length, image));
}
int32_t cTENNetworker::ObjectStackPush(uint32_t netId, uint32_t length, const uint8_t* command) {
    return ONLINE_FORWARD_CODE(" ObjectStackPush", ObjectStackPush(netId, length, command));
}
int32_t cTENNetworker::ObjectStackPop(uint32_t netId, uint32_t bytes) {
    return ONLINE_FORWARD_CODE(" ObjectStackPop", ObjectStackPop(netId, bytes));
}
int32_t cTENNetworker::SetGameStatus(int32_t status) {
    return ONLINE_FORWARD_CODE(" SetGameStatus", SetGameStatus(status));
}
int32_t cTENNetworker::SendRawConfigData(const uint8_t* data, uint32_t length) {
    return ONLINE_FORWARD_CODE(" SendRawConfigData", SendRawConfigData(data, length));
}
bool cTENNetworker::IsSendQueueClear() {
    // True, because without a helper nothing can be waiting to go out; false would hold up a
    // caller that waits for the queue to empty.
    return ONLINE_FORWARD(true, IsSendQueueClear());
}
uint32_t cTENNetworker::GetNextObjectID() {
    // The two sources are separate counters. mHelper is chosen when the networker is constructed,
    // and ids handed out by the helper do not move mLocalObjectId.
    return mHelper ? mHelper->GetNextObjectID() : mLocalObjectId.fetch_add(1);
}
int32_t cTENNetworker::GetServerTime() {
    // Not passed through Forwarded, which would log a negative time as an error. Without a helper
    // the time is this machine's own clock.
    return mHelper ? mHelper->GetServerTime() : int32_t(clock_ms());
}
int32_t cTENNetworker::SendReadyForPlayerData(bool ready) {
    return ONLINE_FORWARD_CODE(" SendReadyForPlayerData", SendReadyForPlayerData(ready));
}
int32_t cTENNetworker::SendReadyForOccupantData(bool ready) {
    return ONLINE_FORWARD_CODE(" SendReadyForOccupantData", SendReadyForOccupantData(ready));
}
int32_t cTENNetworker::SendRequestMapData() {
    return ONLINE_FORWARD_CODE(" SendRequestMapData", SendRequestMapData());
}
int32_t cTENNetworker::SendMapData(const char* mapName, bool flag) {
    return ONLINE_FORWARD_CODE(" SendMapData", SendMapData(mapName, flag));
}
int32_t cTENNetworker::SendPlayerRequestState(int32_t state) {
    return ONLINE_FORWARD_CODE(" SendPlayerRequestState", SendPlayerRequestState(state));
}
int32_t cTENNetworker::SetAlarm(int32_t alarmId, uint32_t delayMs) {
    // The alarm is kept by the helper, so IsAlarmDue, GetAlarmTime, ConsumeAlarm and WaitForAlarm
    // must ask the helper as well. Without one the request succeeds, yet no alarm ever falls due.
    return ONLINE_FORWARD_CODE(" SetAlarm", SetAlarm(alarmId, delayMs));
}
int32_t cTENNetworker::SendRawData(uint32_t toPlayer, uint32_t length, const uint8_t* data,
                                   uint32_t value, bool reply) {
    return ONLINE_FORWARD_CODE(" SendRawData", SendRawData(toPlayer, length, data, value, reply));
}
int32_t cTENNetworker::SendRawDataToGroup(int32_t group, uint32_t length, const uint8_t* data) {
    return ONLINE_FORWARD_CODE(" SendRawDataToGroup", SendRawDataToGroup(group, length, data));
}
int32_t cTENNetworker::SendAssignPoints(uint32_t toPlayer, uint32_t count,
                                        const sScoreDelta* deltas) {
    return ONLINE_FORWARD_CODE(" SendAssignPoints", SendAssignPoints(toPlayer, count, deltas));
}
int32_t cTENNetworker::SendAssignPoints(uint32_t toPlayer, uint8_t table, uint8_t index,
                                        int16_t increment) {
    return ONLINE_FORWARD_CODE(" SendAssignPoints",
                               SendAssignPoints(toPlayer, table, index, increment));
}
bool cTENNetworker::GetMapFlag() {
    // Here false stands both for the helper's own answer and for having no helper; callers can't
    // tell the two apart.
    return ONLINE_FORWARD(false, GetMapFlag());
}
int32_t cTENNetworker::GetMapName(char* buffer) {
    // Without a helper the buffer is left as the caller passed it, so only the answer of 0 says
    // that no name was written.
    return ONLINE_FORWARD(0, GetMapName(buffer));
}
bool cTENNetworker::IsPlayerListComplete() {
    // False without a helper: no list can arrive, so none is ever complete. The queries about
    // objects, map data and player states answer alike.
    return ONLINE_FORWARD(false, IsPlayerListComplete());
}
bool cTENNetworker::IsObjectListComplete() {
    return ONLINE_FORWARD(false, IsObjectListComplete());
}
bool cTENNetworker::IsMapDataReceived() {
    return ONLINE_FORWARD(false, IsMapDataReceived());
}
bool cTENNetworker::AreAllPlayersInState(int32_t state) {
    return ONLINE_FORWARD(false, AreAllPlayersInState(state));
}
bool cTENNetworker::IsAlarmDue(int32_t alarmId) {
    return ONLINE_FORWARD(false, IsAlarmDue(alarmId));
}
int32_t cTENNetworker::GetAlarmTime(int32_t alarmId) {
    // An answer of 0 without a helper stands for no alarm, in line with IsAlarmDue answering
    // false.
    return ONLINE_FORWARD(0, GetAlarmTime(alarmId));
}
bool cTENNetworker::ConsumePlayerListComplete() {
    // Goes to the helper like the matching Is query, so that both look at the same state. Asking
    // one here and the other there would let them disagree.
    return ONLINE_FORWARD(false, ConsumePlayerListComplete());
}
bool cTENNetworker::ConsumeObjectListComplete() {
    return ONLINE_FORWARD(false, ConsumeObjectListComplete());
}
bool cTENNetworker::ConsumeMapDataReceived() {
    return ONLINE_FORWARD(false, ConsumeMapDataReceived());
}
// The helper is the one that hears the players' states.
bool cTENNetworker::ConsumeAllPlayersInState(int32_t state) {
    return ONLINE_FORWARD(false, ConsumeAllPlayersInState(state));
}
bool cTENNetworker::ConsumeAlarm(int32_t alarmId) {
    return ONLINE_FORWARD(false, ConsumeAlarm(alarmId));
}
bool cTENNetworker::WaitForPlayerList(uint32_t timeoutMs) {
    // Without a helper this answers false at once and does not use up the timeout, so a loop
    // around it gets no pause. The other waits behave the same way.
    return ONLINE_FORWARD(false, WaitForPlayerList(timeoutMs));
}
bool cTENNetworker::WaitForObjectList(uint32_t timeoutMs) {
    return ONLINE_FORWARD(false, WaitForObjectList(timeoutMs));
}
bool cTENNetworker::WaitForMapData(uint32_t timeoutMs) {
    return ONLINE_FORWARD(false, WaitForMapData(timeoutMs));
}
bool cTENNetworker::WaitForAllPlayersInState(uint32_t timeoutMs, int32_t state) {
    // The helper takes the timeout first and the state second; both are plain 32-bit numbers, so a
    // swap would compile.
    return ONLINE_FORWARD(false, WaitForAllPlayersInState(timeoutMs, state));
}
bool cTENNetworker::WaitForAlarm(uint32_t timeoutMs, int32_t alarmId) {
    return ONLINE_FORWARD(false, WaitForAlarm(timeoutMs, alarmId));
}
bool cTENNetworker::GroupCreate(int32_t group) {
    // Groups live in the helper alone: without it creating, joining, resigning and destroying all
    // fail, and GetGroupID answers 0.
    return ONLINE_FORWARD(false, GroupCreate(group));
}
bool cTENNetworker::GroupDestroy(int32_t group) {
    return ONLINE_FORWARD(false, GroupDestroy(group));
}
bool cTENNetworker::GroupJoin(int32_t group) {
    return ONLINE_FORWARD(false, GroupJoin(group));
}
bool cTENNetworker::GroupResign(int32_t group) {
    return ONLINE_FORWARD(false, GroupResign(group));
}
int32_t cTENNetworker::GetGroupID(int32_t group) {
    return ONLINE_FORWARD(0, GetGroupID(group));
}
// The caller's guaranteed flag has no name because it is not used: true is passed in its place.
int32_t cTENNetworker::Send(uint32_t toPlayer, uint32_t length, const uint8_t* message, bool) {
    if (!Started()) return kNetErrNotInit;
    // Everything of a service-launched game goes guaranteed.
    return ONLINE_FORWARD_CODE(" Send", Send(toPlayer, length, message, true));
}
bool cTENNetworker::RequestNewOccupantFromPool(const char* textA, const char* textB) {
    return ONLINE_FORWARD(false, RequestNewOccupantFromPool(textA, textB));
}
bool cTENNetworker::SendOccFromPoolAck(uint32_t playerId, int32_t value) {
    return ONLINE_FORWARD(false, SendOccFromPoolAck(playerId, value));
}
bool cTENNetworker::RemoveOccupantFromPool(const char* textA, const char* textB) {
    return ONLINE_FORWARD(false, RemoveOccupantFromPool(textA, textB));
}
bool cTENNetworker::RequestRawData(uint32_t toPlayer, const uint8_t* data, uint32_t length,
                                   uint32_t value, uint8_t* reply, uint32_t* replyLength) {
    // When there is no helper, neither reply nor replyLength is written, so a caller may read them
    // only after an answer of true.
    return ONLINE_FORWARD(false, RequestRawData(toPlayer, data, length, value, reply, replyLength));
}
