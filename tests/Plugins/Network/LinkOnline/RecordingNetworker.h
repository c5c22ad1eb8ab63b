/*
 * Answers the cINetworker operations without doing any network work. Each overridden operation
 * goes through the private Note or NoteB, which append a name to one shared call list and hand
 * back the configured or fixed result. The public fields work in two directions: a test sets the
 * answers before it calls, then reads the recorded names and arguments afterwards. Init, AddPlayer
 * and Send also keep part of what they were given. The list is not reset between calls, so a test
 * that wants a fresh view has to clear it itself.
 */
#pragma once
// A helper networker for the online networker's tests: every operation writes its name to
// `calls` and answers `code` (int operations), `answer` (bool ones) or a fixed value, so a test
// sees which operations reached it and with what.
#include <string>
#include <vector>

#include "Include/cINetworker.h"
#include "Include/sPilotRecord.h"

class cRecordingNetworker : public cINetworker {
  public:
    // Oldest call first. Overloads are told apart by a suffix on the name, such as Remove1 and
    // Remove2, so a test must compare with the suffixed text.
    std::vector<std::string> calls;
    // Copies of the words, so they outlive the caller's array. A second Init appends to them
    // rather than replacing them.
    std::vector<std::string> initWords;
    std::string addedName;  // the name of the record AddPlayer was given
    // Written by Send alone; the bool that SendRawData takes is not kept.
    bool lastGuaranteed = false;
    // Read at the moment of each call, so a test may change it between two operations.
    int32_t code = 0;
    // Separate from `code`, so Init can give one result while the operations after it give
    // another.
    int32_t initCode = 0;
    bool answer = true;
    // Set by the test only. SetLastErrorCode records its call but does not store its argument
    // here, so GetLastErrorCode keeps answering this value.
    int32_t lastError = 0;
    int32_t textId = 0;
    // Optional flag owned by the test, which must outlive this object. It lets the test see that
    // whoever held the networker deleted it.
    bool* destroyed = nullptr;

    // The flag lies outside the object because `calls` is gone once destruction ends.
    ~cRecordingNetworker() override {
        if (destroyed) *destroyed = true;
    }
    // The empty check is needed because back() on an empty vector is undefined; with nothing
    // recorded the result is an empty string.
    std::string Last() const { return calls.empty() ? "" : calls.back(); }

    // The sink is dropped, so no event ever comes back from this networker. A count of 0 adds no
    // words.
    int32_t Init(cINetEventSink*, int32_t count, const char* const* words) override {
        for (int32_t i = 0; i < count; ++i) initWords.emplace_back(words[i]);
        return Note("Init", initCode);
    }
    // Both pointers are used unchecked and must not be null. The id 42 is written whatever `code`
    // says, so a caller under test sees it even with a nonzero result.
    int32_t AddPlayer(const sPilotRecord* r, uint32_t* id) override {
        addedName = r->name;
        *id = 42;
        return Note("AddPlayer", code);
    }
    int32_t ChangePlayer(uint32_t, const sPilotRecord*) override { return Note("ChangePlayer"); }
    int32_t SetPlayersObject(uint32_t, uint32_t) override { return Note("SetPlayersObject"); }
    bool RemovePlayer() override { return NoteB("RemovePlayer"); }
    void ResignAsHost() override { Note("ResignAsHost"); }
    // The fixed answers 77, 555, 900, 901 and 1234 all differ, so a wrapper that forwards to the
    // wrong getter shows up in its result as well as in `calls`.
    uint32_t GetHostPlayerID() override { return uint32_t(Note("GetHostPlayerID", 77)); }
    int32_t Work() override { return Note("Work"); }
    void NominateNewHost(uint32_t) override { Note("NominateNewHost"); }
    // The id arrays are neither read nor copied; only the name is kept, with 5 for the number of
    // parameters.
    void TransferOwnershipTo(uint32_t, uint32_t, const uint32_t*, uint32_t,
                             const uint32_t*) override {
        Note("TransferOwnershipTo5");
    }
    void TransferOwnershipTo(uint32_t) override { Note("TransferOwnershipTo1"); }
    int32_t Shutdown() override { return Note("Shutdown"); }
    int32_t Sync() override { return Note("Sync"); }
    int32_t Create(uint32_t, cNetObject*) override { return Note("Create"); }
    int32_t Update(uint32_t, cNetObject*, bool) override { return Note("Update"); }
    int32_t Collide(int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*,
                    int32_t) override {
        return Note("Collide");
    }
    int32_t Remove(uint32_t, uint32_t) override { return Note("Remove2"); }
    int32_t Remove(uint32_t) override { return Note("Remove1"); }
    // N marks the overload that takes an array of deltas, 1 the one that takes a single score
    // change. SendAssignPoints uses the same two suffixes.
    int32_t TallyPlayerScore(uint32_t, uint32_t, const sScoreDelta*) override {
        return Note("TallyPlayerScoreN");
    }
    int32_t TallyPlayerScore(uint32_t, uint8_t, uint8_t, int16_t) override {
        return Note("TallyPlayerScore1");
    }
    int32_t ObjectStackXFer(uint32_t, uint32_t, const uint8_t*) override {
        return Note("ObjectStackXFer");
    }
    int32_t ObjectStackPush(uint32_t, uint32_t, const uint8_t*) override {
        return Note("ObjectStackPush");
    }
    int32_t ObjectStackPop(uint32_t, uint32_t) override { return Note("ObjectStackPop"); }
    int32_t SetGameStatus(int32_t) override { return Note("SetGameStatus"); }
    int32_t SendRawConfigData(const uint8_t*, uint32_t) override {
        return Note("SendRawConfigData");
    }
    bool IsSendQueueClear() override { return NoteB("IsSendQueueClear"); }
    uint32_t GetNextObjectID() override { return uint32_t(Note("GetNextObjectID", 555)); }
    int32_t GetUpdateCount() override { return Note("GetUpdateCount", 900); }
    // The value is not stored: GetUpdateCount still answers 900 afterwards. SetCollisionCount
    // likewise leaves 901 in place.
    void SetUpdateCount(int32_t) override { Note("SetUpdateCount"); }
    int32_t GetCollisionCount() override { return Note("GetCollisionCount", 901); }
    void SetCollisionCount(int32_t) override { Note("SetCollisionCount"); }
    int32_t GetServerTime() override { return Note("GetServerTime", 1234); }
    int32_t SendReadyForPlayerData(bool) override { return Note("SendReadyForPlayerData"); }
    int32_t SendReadyForOccupantData(bool) override { return Note("SendReadyForOccupantData"); }
    int32_t SendRequestMapData() override { return Note("SendRequestMapData"); }
    int32_t SendMapData(const char*, bool) override { return Note("SendMapData"); }
    int32_t SendPlayerRequestState(int32_t) override { return Note("SendPlayerRequestState"); }
    int32_t SetAlarm(int32_t, uint32_t) override { return Note("SetAlarm"); }
    int32_t SendRawData(uint32_t, uint32_t, const uint8_t*, uint32_t, bool) override {
        return Note("SendRawData");
    }
    int32_t SendRawDataToGroup(int32_t, uint32_t, const uint8_t*) override {
        return Note("SendRawDataToGroup");
    }
    int32_t SendAssignPoints(uint32_t, uint32_t, const sScoreDelta*) override {
        return Note("SendAssignPointsN");
    }
    int32_t SendAssignPoints(uint32_t, uint8_t, uint8_t, int16_t) override {
        return Note("SendAssignPoints1");
    }
    bool GetMapFlag() override { return NoteB("GetMapFlag"); }
    // Writes nothing to the buffer, so a caller must not read a name from it unless it filled the
    // buffer beforehand.
    int32_t GetMapName(char*) override { return Note("GetMapName"); }
    bool IsPlayerListComplete() override { return NoteB("IsPlayerListComplete"); }
    bool IsObjectListComplete() override { return NoteB("IsObjectListComplete"); }
    bool IsMapDataReceived() override { return NoteB("IsMapDataReceived"); }
    bool AreAllPlayersInState(int32_t) override { return NoteB("AreAllPlayersInState"); }
    bool IsAlarmDue(int32_t) override { return NoteB("IsAlarmDue"); }
    int32_t GetAlarmTime(int32_t) override { return Note("GetAlarmTime"); }
    // Nothing is used up here: the Consume operations repeat `answer` on each call until the test
    // changes it.
    bool ConsumePlayerListComplete() override { return NoteB("ConsumePlayerListComplete"); }
    bool ConsumeObjectListComplete() override { return NoteB("ConsumeObjectListComplete"); }
    bool ConsumeMapDataReceived() override { return NoteB("ConsumeMapDataReceived"); }
    bool ConsumeAllPlayersInState(int32_t) override { return NoteB("ConsumeAllPlayersInState"); }
    bool ConsumeAlarm(int32_t) override { return NoteB("ConsumeAlarm"); }
    // The Wait operations return at once and ignore their arguments, so no test is slowed by them.
    bool WaitForPlayerList(uint32_t) override { return NoteB("WaitForPlayerList"); }
    bool WaitForObjectList(uint32_t) override { return NoteB("WaitForObjectList"); }
    bool WaitForMapData(uint32_t) override { return NoteB("WaitForMapData"); }
    bool WaitForAllPlayersInState(uint32_t, int32_t) override {
        return NoteB("WaitForAllPlayersInState");
    }
    bool WaitForAlarm(uint32_t, int32_t) override { return NoteB("WaitForAlarm"); }
    bool GroupCreate(int32_t) override { return NoteB("GroupCreate"); }
    bool GroupDestroy(int32_t) override { return NoteB("GroupDestroy"); }
    bool GroupJoin(int32_t) override { return NoteB("GroupJoin"); }
    bool GroupResign(int32_t) override { return NoteB("GroupResign"); }
    int32_t GetGroupID(int32_t) override { return Note("GetGroupID"); }
    int32_t Send(uint32_t, uint32_t, const uint8_t*, bool guaranteed) override {
        lastGuaranteed = guaranteed;
        return Note("Send");
    }
    int32_t GetLastErrorCode() override { return Note("GetLastErrorCode", lastError); }
    void SetLastErrorCode(int32_t) override { Note("SetLastErrorCode"); }
    int32_t GetLastErrorTextId() override { return Note("GetLastErrorTextId", textId); }
    bool RequestNewOccupantFromPool(const char*, const char*) override {
        return NoteB("RequestNewOccupantFromPool");
    }
    bool SendOccFromPoolAck(uint32_t, int32_t) override { return NoteB("SendOccFromPoolAck"); }
    bool RemoveOccupantFromPool(const char*, const char*) override {
        return NoteB("RemoveOccupantFromPool");
    }
    // The reply buffer and its size stay untouched even when `answer` is true.
    bool RequestRawData(uint32_t, const uint8_t*, uint32_t, uint32_t, uint8_t*,
                        uint32_t*) override {
        return NoteB("RequestRawData");
    }

  private:
    // Records before it returns, so a call that answers a failure value is still listed.
    int32_t Note(const char* name, int32_t result) {
        calls.emplace_back(name);
        return result;
    }
    int32_t Note(const char* name) { return Note(name, code); }
    bool NoteB(const char* name) {
        calls.emplace_back(name);
        return answer;
    }
};
