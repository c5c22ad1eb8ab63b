#pragma once
// Fakes of the services, factories and outside plug-ins the host keeps: every operation
// answers a harmless default (nothing, zero, null, false). A test derives from one and
// overrides what it needs. Each fake counts references without ever deleting itself (the
// test owns it), answers the ids given in `answers`, and notes its releases, and whatever
// else a test adds, in a shared log as "<label>.<what>".
#include <cstdarg>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Include/cICodedTextFile.h"
#include "Include/cIEffectsService.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cIGameModeFactory.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cIMapFactory.h"
#include "Include/cINetPlayerRegistry.h"
#include "Include/cINetworker.h"
#include "Include/cINetworkerFactory.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISentenceBuilder.h"
#include "Include/cISoundService.h"
#include "Include/cITextBank.h"
#include "Include/cIWindowManager.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/cINetEventSink.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// Deriving from the interface passed as the parameter lets one copy of the plumbing serve many
// unrelated interfaces. The counter `mRefCount` comes from that interface, which is why it is
// reached through `this->`: a name in a dependent base is not found without it. Any other pure
// virtual methods of the interface remain for the derived fake to fill.
template <class tInterface>
class cFake : public tInterface {
  public:
    // The ids are searched in the order they were added and the first match wins: if one id is
    // added with x and then with y, the caller gets x. No reference is taken for the caller, so a
    // query followed by a Release lowers the count by one without a matching rise.
    int32_t QueryInterface(const GUID& id, void** out) override {
        for (const auto& [answered, object] : answers) {
            if (answered == id) {
                // A null `out` is accepted, so a caller can ask only whether the id is answered.
                // The pointer is passed on exactly as it was registered, even if that was null,
                // and the result is still 1.
                if (out) *out = object;
                return 1;
            }
        }
        // The output is cleared on a miss so that a caller that ignores the result finds null and
        // not a stale pointer.
        if (out) *out = nullptr;
        return 0;
    }
    // The new count is returned, not the old one. Nothing is logged here, so a test that must see
    // when references are taken has to override this and call Note itself.
    uint32_t AddRef() override { return ++this->mRefCount; }
    // Reaching zero destroys nothing, so a fake can live on the stack or as a member of the test
    // and still be inspected after its last release.
    uint32_t Release() override {
        // The note is made before the count is looked at, so a release beyond the last one also
        // leaves a line. Counting these lines in the log shows surplus releases that the clamped
        // count hides.
        Note("Release");
        // The test against zero stops the unsigned count from wrapping to 4294967295. From a count
        // of 1, two calls both return 0, the first by decrementing and the second by leaving the
        // count alone.
        return this->mRefCount > 0 ? --this->mRefCount : 0;
    }
    // Does nothing until a log is attached, so a test that does not care about order can skip the
    // setup. With the label "world", Note("Release") appends "world.Release"; with an empty label
    // the entry begins with the dot.
    void Note(const std::string& what) {
        if (log) log->push_back(label + "." + what);
    }
    // The ids this object answers, each with the pointer it gives.
    void AnswerAs(const GUID& id, void* object) { answers.emplace_back(id, object); }

    // Not owned, and it must outlive the fake for as long as calls may still note something. Give
    // several fakes the same vector when a test checks the order of events between them, such as
    // which service is released first.
    std::vector<std::string>* log = nullptr;
    // Give each fake that shares a log its own label, or their entries cannot be told apart.
    std::string label;
    // A vector and not a map, because the order of entries decides between duplicates. The
    // pointers are borrowed: an answered object must stay alive while anyone can still query for
    // it.
    std::vector<std::pair<GUID, void*>> answers;
};

// A plain plug-in object (a factory the host keeps but does not call).
class cFakePlugin : public cFake<cIPlugin> {};

// Text sent to players or to the screen is dropped without a trace, so a test that checks messages
// overrides the particular send or show method and notes it. The ASCII and wide variants are
// separate slots, and neither forwards to the other.
class cFakeFrontEnd : public cFake<cIFrontEnd> {
  public:
    // The empty braces value-initialise whatever the return type is: false for bool, 0 for a
    // number, null for a pointer. The same body therefore fits slots of different types, and
    // changing a return type in an interface does not need a new literal here.
    bool Update() override { return {}; }
    bool Draw() override { return {}; }
    bool HandleInput(int32_t code) override { return {}; }
    // Null here, as in the other pointer getters, means that code which dereferences the result
    // without a check needs an override returning an object the test keeps alive.
    cIInputDevice* GetInputDevice() override { return {}; }
    tFrontEndHook GetHookFunction() override { return {}; }
    bool RunLoadingScreen() override { return {}; }
    sGameOptions* GetGameOptions() override { return {}; }
    sPlayerOptions* GetPlayerOptions() override { return {}; }
    int32_t GetNewPlayerCount() override { return {}; }
    // There is no result to warn the caller that nothing was filled in. If the code under test
    // loops up to `count`, the count must be initialised beforehand or this slot overridden, or
    // the loop runs on an indeterminate number.
    void GetInputValues(int32_t* count, float** values) override {}
    void GetInputNames(int32_t* count, int32_t* width, char** names) override {}
    void GetInputMap(int32_t* count, int32_t** map) override {}
    void SendAsciiMessageToAll(const char* text) override {}
    void SendMessageToAll(const std::u16string& text) override {}
    void SendAsciiMessageToSides(const char* text, bool side0, bool side1) override {}
    void SendMessageToSides(const std::u16string& text, bool side0, bool side1) override {}
    void SendAsciiMessageToPlayer(const char* text, int32_t playerId) override {}
    void SendMessageToPlayer(const std::u16string& text, int32_t playerId) override {}
    void ShowAsciiMessage(const char* text) override {}
    void ShowMessage(const std::u16string& text) override {}
    void ReceiveGameMessage(const void* data, int32_t size, int32_t fromPlayer) override {}
    bool SetChatLogVisible(bool on) override { return {}; }
    bool ReceiveFrontEndMessage(const void* data, int32_t size, int32_t fromPlayer) override {
        return {};
    }
    void PlayerJoined(const sPilotRecord* record) override {}
    void PlayerLeft(int32_t playerId, bool hostLeft) override {}
    bool PlayerChanged(const sPilotRecord* record) override { return {}; }
    // The null result is the only sign that there is no list, since `count` is left as it was. An
    // override that returns a list should set both, and usually needs ReleasePlayers overridden
    // too, as the default frees nothing.
    sPilotRecord** GetPlayers(int32_t* count) override { return {}; }
    void ReleasePlayers(sPilotRecord** players) override {}
    sPilotRecord* GetPlayer(int32_t playerId) override { return {}; }
    int32_t GetJoinCount() override { return {}; }
    int32_t GetLeaveCount() override { return {}; }
    int32_t GetChangeCount() override { return {}; }
    void SetSoloMode(bool solo) override {}
    bool ShowQueryDialog(int32_t mode, int32_t titleTextId, int32_t bodyTextId) override {
        return {};
    }
    bool HideQueryDialog() override { return {}; }
    // The returned bool and the flag behind the pointer are separate answers. The default returns
    // false and leaves `*shown` alone, so a caller that reads only the flag sees its own starting
    // value. The paired Get...Request methods below work the same way.
    bool IsQueryDialogShown(bool* shown) override { return {}; }
    bool GetQueryAnswer(int32_t* answer) override { return {}; }
    bool ShowStartupMessage(int32_t textId) override { return {}; }
    bool HideStartupMessage() override { return {}; }
    bool IsCoveringScreen() override { return {}; }
    bool SelectScenario(bool check, const char* name, int32_t value) override { return {}; }
    // The name buffer is not even given a terminator. Code that prints or compares it after
    // ignoring the false result would read whatever the buffer held before.
    bool GetSelectedScenario(bool* selected, int32_t size, char* name, int32_t* value) override {
        return {};
    }
    bool GetScenarioToFly(bool* found, int32_t size, char* name, bool* flag) override { return {}; }
    // The request setters do not remember anything: after SetStartRequest(true), GetStartRequest
    // still returns false and writes nothing. A test that follows a request from one side to the
    // other must keep the flag in a member and override both halves.
    bool SetStartRequest(bool on) override { return {}; }
    bool GetStartRequest(bool* on) override { return {}; }
    bool SetEndRequest(bool on) override { return {}; }
    bool GetEndRequest(bool* on) override { return {}; }
    bool SetPrepareRequest(bool on) override { return {}; }
    bool GetPrepareRequest(bool* on) override { return {}; }
    bool SetUserRequest(bool on) override { return {}; }
    bool GetUserRequest(bool* on) override { return {}; }
    bool SetNetworkReady(bool ready) override { return {}; }
    bool GetNetworkReady(bool* ready) override { return {}; }
    bool CreatePlayerOccupant() override { return {}; }
    bool RemovePlayerOccupant() override { return {}; }
    bool GetPlayerOccupant(cIOccupant** out) override { return {}; }
    // The width is left alone, so layout code that measures before it draws works with its own
    // initial value. Override this with a fixed width per character, for instance 10 units, to get
    // predictable positions: a four-character text then measures 40.
    void MeasureTextLine(int32_t fontId, int32_t hAlign, const std::u16string& text,
                         int32_t* width) override {}
    void DrawTextLine(int32_t fontId, int32_t hAlign, int32_t vAlign, const std::u16string& text,
                      int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colourArgb) override {}
    void MeasureTextBox(int32_t fontId, int32_t hAlign, const std::u16string& text, int32_t width,
                        int32_t* height) override {}
    void DrawTextBox(int32_t fontId, int32_t hAlign, int32_t vAlign, const std::u16string& text,
                     int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colourArgb) override {}
    void ShowMessageLog(bool on) override {}
    void ClearMessageLog() override {}
    void AddMessageLogLine(const char* text) override {}
};

// Nothing is sent, queued or counted, and a result of 0 is given for each int32_t slot whatever
// its arguments. Progress that depends on the network, such as a list becoming complete, has to be
// simulated by overriding the query the code under test polls.
class cFakeNetworker : public cFake<cINetworker> {
  public:
    // The sink is neither stored nor deleted, so no event ever comes back through this default. A
    // test that wants events must override Init to keep the pointer, or call the sink's methods
    // directly. The word list is not copied either.
    int32_t Init(cINetEventSink* sink, int32_t wordCount, const char* const* words) override {
        return {};
    }
    // The 0 result comes without a player id: `*playerId` keeps its old value. An override that
    // pretends to add a player should write the id as well.
    int32_t AddPlayer(const sPilotRecord* record, uint32_t* playerId) override { return {}; }
    int32_t ChangePlayer(uint32_t playerId, const sPilotRecord* record) override { return {}; }
    int32_t SetPlayersObject(uint32_t playerId, uint32_t netId) override { return {}; }
    bool RemovePlayer() override { return {}; }
    void ResignAsHost() override {}
    uint32_t GetHostPlayerID() override { return {}; }
    int32_t Work() override { return {}; }
    void NominateNewHost(uint32_t playerId) override {}
    // Two overloads share this name. A derived fake that overrides only one hides the other when
    // called through the derived type; calls through the interface still find both. Add a using
    // declaration if the test itself calls the hidden one. The same holds for Remove,
    // TallyPlayerScore and SendAssignPoints.
    void TransferOwnershipTo(uint32_t toPlayer, uint32_t count, const uint32_t* netIds,
                             uint32_t keepCount, const uint32_t* keepNetIds) override {}
    void TransferOwnershipTo(uint32_t toPlayer) override {}
    int32_t Shutdown() override { return {}; }
    int32_t Sync() override { return {}; }
    int32_t Create(uint32_t time, cNetObject* object) override { return {}; }
    int32_t Update(uint32_t time, cNetObject* object, bool guaranteed) override { return {}; }
    int32_t Collide(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                    uint32_t owner2, uint32_t count, const uint8_t* bytes, int32_t value) override {
        return {};
    }
    int32_t Remove(uint32_t firstNetId, uint32_t lastNetId) override { return {}; }
    int32_t Remove(uint32_t netId) override { return {}; }
    int32_t TallyPlayerScore(uint32_t playerId, uint32_t count,
                             const sScoreDelta* deltas) override {
        return {};
    }
    int32_t TallyPlayerScore(uint32_t playerId, uint8_t table, uint8_t index,
                             int16_t increment) override {
        return {};
    }
    int32_t ObjectStackXFer(uint32_t netId, uint32_t length, const uint8_t* image) override {
        return {};
    }
    int32_t ObjectStackPush(uint32_t netId, uint32_t length, const uint8_t* command) override {
        return {};
    }
    int32_t ObjectStackPop(uint32_t netId, uint32_t bytes) override { return {}; }
    int32_t SetGameStatus(int32_t status) override { return {}; }
    int32_t SendRawConfigData(const uint8_t* data, uint32_t length) override { return {}; }
    bool IsSendQueueClear() override { return {}; }
    // The same 0 comes back on each call, so objects numbered through this slot would share one
    // id. A test that creates more than one needs a counter in its override, for example returning
    // 100, 101, 102.
    uint32_t GetNextObjectID() override { return {}; }
    int32_t GetUpdateCount() override { return {}; }
    // The value is dropped: SetUpdateCount(5) followed by GetUpdateCount() gives 0. The collision
    // count and the last error code behave alike.
    void SetUpdateCount(int32_t count) override {}
    int32_t GetCollisionCount() override { return {}; }
    void SetCollisionCount(int32_t count) override {}
    // The clock stands still at 0. Code that waits for a difference between two readings never
    // sees one, so timing tests return a variable that they advance themselves.
    int32_t GetServerTime() override { return {}; }
    int32_t SendReadyForPlayerData(bool ready) override { return {}; }
    int32_t SendReadyForOccupantData(bool ready) override { return {}; }
    int32_t SendRequestMapData() override { return {}; }
    int32_t SendMapData(const char* mapName, bool flag) override { return {}; }
    int32_t SendPlayerRequestState(int32_t state) override { return {}; }
    int32_t SetAlarm(int32_t alarmId, uint32_t delayMs) override { return {}; }
    int32_t SendRawData(uint32_t toPlayer, uint32_t length, const uint8_t* data, uint32_t value,
                        bool reply) override {
        return {};
    }
    int32_t SendRawDataToGroup(int32_t group, uint32_t length, const uint8_t* data) override {
        return {};
    }
    int32_t SendAssignPoints(uint32_t toPlayer, uint32_t count,
                             const sScoreDelta* deltas) override {
        return {};
    }
    int32_t SendAssignPoints(uint32_t toPlayer, uint8_t table, uint8_t index,
                             int16_t increment) override {
        return {};
    }
    bool GetMapFlag() override { return {}; }
    // The caller's buffer is untouched and the method takes no capacity. An override must write a
    // terminated name that fits the buffer of the code under test.
    int32_t GetMapName(char* buffer) override { return {}; }
    // False stays false however often it is asked. A loop in the code under test that polls this,
    // or one of the neighbouring state queries, has no way out until a test overrides the slot it
    // waits on.
    bool IsPlayerListComplete() override { return {}; }
    bool IsObjectListComplete() override { return {}; }
    bool IsMapDataReceived() override { return {}; }
    bool AreAllPlayersInState(int32_t state) override { return {}; }
    bool IsAlarmDue(int32_t alarmId) override { return {}; }
    int32_t GetAlarmTime(int32_t alarmId) override { return {}; }
    // The Consume variants are independent slots, not wrappers around the queries above.
    // Overriding IsPlayerListComplete alone does not make this one answer true, so change both if
    // the code under test uses both.
    bool ConsumePlayerListComplete() override { return {}; }
    bool ConsumeObjectListComplete() override { return {}; }
    bool ConsumeMapDataReceived() override { return {}; }
    bool ConsumeAllPlayersInState(int32_t state) override { return {}; }
    bool ConsumeAlarm(int32_t alarmId) override { return {}; }
    // The waits return false at once without sleeping for `timeoutMs`, so tests of the failed-wait
    // path stay fast. A test of the successful path overrides the particular wait to return true.
    bool WaitForPlayerList(uint32_t timeoutMs) override { return {}; }
    bool WaitForObjectList(uint32_t timeoutMs) override { return {}; }
    bool WaitForMapData(uint32_t timeoutMs) override { return {}; }
    bool WaitForAllPlayersInState(uint32_t timeoutMs, int32_t state) override { return {}; }
    bool WaitForAlarm(uint32_t timeoutMs, int32_t alarmId) override { return {}; }
    bool GroupCreate(int32_t group) override { return {}; }
    bool GroupDestroy(int32_t group) override { return {}; }
    bool GroupJoin(int32_t group) override { return {}; }
    bool GroupResign(int32_t group) override { return {}; }
    int32_t GetGroupID(int32_t group) override { return {}; }
    int32_t Send(uint32_t toPlayer, uint32_t length, const uint8_t* message,
                 bool guaranteed) override {
        return {};
    }
    int32_t GetLastErrorCode() override { return {}; }
    void SetLastErrorCode(int32_t code) override {}
    int32_t GetLastErrorTextId() override { return {}; }
    bool RequestNewOccupantFromPool(const char* textA, const char* textB) override { return {}; }
    bool SendOccFromPoolAck(uint32_t playerId, int32_t value) override { return {}; }
    bool RemoveOccupantFromPool(const char* textA, const char* textB) override { return {}; }
    // Neither the reply bytes nor `replyLength` is written. An override that returns true should
    // set the length too, and should treat the incoming pointers as the caller's storage, not keep
    // them.
    bool RequestRawData(uint32_t toPlayer, const uint8_t* data, uint32_t length, uint32_t value,
                        uint8_t* reply, uint32_t* replyLength) override {
        return {};
    }
};

// To let the code under test obtain a networker, override CreateNetworker to store a pointer to a
// test-owned cFakeNetworker and return true. By default it returns false and leaves `*out`
// unchanged, so the caller's pointer should start as null.
class cFakeNetworkerFactory : public cFake<cINetworkerFactory> {
  public:
    bool CreateNetworker(cINetworker** out) override { return {}; }
    // The text getters return null, not an empty string. Building a std::string from that or
    // passing it to strlen is undefined behaviour, so override the ones whose text is actually
    // read, using a literal or a string that outlives the call.
    const char* GetText4() override { return {}; }
    const char* GetText5() override { return {}; }
    const char* GetText6() override { return {}; }
    const char* GetText3() override { return {}; }
    const char* GetName() override { return {}; }
    const char* GetDescription() override { return {}; }
};

// Usually the link between other fakes: override GetWorld to return a cFakeWorld, and
// FindOccupantFactory to return a cFakeOccupantFactory, when the code under test goes through the
// service to reach them.
class cFakeWorldService : public cFake<cIWorldService> {
  public:
    bool PrepareOccupant(cIOccupant* occupant) override { return {}; }
    bool Reserved8(int32_t value) override { return {}; }
    cIWorld* GetWorld() override { return {}; }
    cIOccupantFactory* FindOccupantFactory(int32_t reserved, const char* name) override {
        return {};
    }
};

// No occupants are held, so creating, finding and listing yield null and changes report false. A
// test that needs a populated world keeps its own container of occupants and overrides the lookup
// it uses; the lookups do not call each other, so overriding FindOccupant does not affect
// Contains.
class cFakeWorld : public cFake<cIWorld> {
  public:
    bool MoveOccupant(uint32_t netId, const sVector* position) override { return {}; }
    bool RemoveOccupant(uint32_t netId) override { return {}; }
    // Null is returned and `count` is not set to zero, so check the pointer first. The position of
    // `count` differs among the search methods: first here, second in FindTouching and third in
    // FindInRadiusEx, which matters when copying an override from one to another.
    uint32_t* FindInRadius(uint32_t* count, const sVector* centre, float radiusM) override {
        return {};
    }
    // False is returned and nothing is freed. If an override of a search hands out an allocated
    // list, the matching free method must be overridden as well, or the test must release the
    // array itself.
    bool FreeOccupantList(uint32_t* list) override { return {}; }
    uint32_t* FindTouching(uint32_t netId, uint32_t* count, uint32_t maxCount) override {
        return {};
    }
    uint32_t* FindInRadiusEx(const sVector* centre, float radiusM, uint32_t* count, uint32_t skipId,
                             uint32_t maxCount) override {
        return {};
    }
    bool FreeOccupantListEx(uint32_t* list) override { return {}; }
    bool ProjectOnAxis(uint32_t netId, uint32_t targetId, sVector* point,
                       int32_t rangeWu) override {
        return {};
    }
    cIOccupant* CreateOccupant(uint32_t expiration, const char* typeName, const sVector* position,
                               const sAspect* rotation, const sVector* velocity,
                               const GUID* firstFactory, const GUID* secondFactory, uint32_t netId,
                               uint32_t userId) override {
        return {};
    }
    cIOccupant* CreateFromRecord(const char* typeName, uint32_t time, cNetObject* record) override {
        return {};
    }
    cIOccupant* FindOccupant(uint32_t netId) override { return {}; }
    bool UpdateFromRecord(uint32_t time, cNetObject* record) override { return {}; }
    bool ApplyRecordStates(uint32_t time, cNetObject* record) override { return {}; }
    bool Contains(uint32_t netId) override { return {}; }
    void UpdateInRadius(const sVector* centre, float radiusWu, const char* typeName) override {}
    void UpdateAll() override {}
    void SelectLODAll() override {}
    int32_t GetBusyToken() override { return {}; }
    int32_t TakeBusyToken() override { return {}; }
    bool ReleaseBusyToken(int32_t token) override { return {}; }
    // The three components stay as they were, which amounts to a rotation by nothing: (100, 0, 0)
    // remains (100, 0, 0) for any pitch, heading and roll. Tests of turned offsets need a real
    // rotation here.
    void RotateVector(int32_t* x, int32_t* y, int32_t* z, int32_t pitch, int32_t heading,
                      int32_t roll) override {}
    cIOccupant* FindOnSegment(const sVector* from, const sVector* to, float radiusM,
                              uint32_t skipId) override {
        return {};
    }
    cIOccupant* FindFirstInRadius(const sVector* centre, float radiusM, uint32_t skipId) override {
        return {};
    }
    uint32_t* GetAllOccupants(uint32_t* count) override { return {}; }
    bool ClearWorld() override { return {}; }
    uint32_t GetWorldSize() override { return {}; }
    uint32_t GetCellSize() override { return {}; }
    uint32_t GetCellsPerSide() override { return {}; }
    int32_t GetCounter() override { return {}; }
    // No sum is kept: adding 3 twice returns 0 both times, and GetCounter still returns 0.
    int32_t AddToCounter(int32_t delta) override { return {}; }
    void TransferOwnership(uint32_t fromUser, uint32_t toUser, uint32_t count,
                           const uint32_t* netIds, uint32_t exceptCount,
                           const uint32_t* exceptIds) override {}
    void TransferAllOwnership(uint32_t fromUser, uint32_t toUser) override {}
    // MarkId below does not feed this answer, so after MarkId(7) the question HasId(7) is still
    // false. Override the pair over one shared set when the code under test relies on marking.
    bool HasId(uint32_t netId) override { return {}; }
    void MarkId(uint32_t netId) override {}
};

// No extra slots are overridden here. Id lookup and release notes come from the base template, and
// a test that needs particular answers derives from this class.
class cFakeTextBank : public cFake<cITextBank> {
  public:
};

// Begin reports false and leaves `*handle` unset, so a caller that checks it stops before adding
// parts. To follow a whole sentence, override Begin to write a handle and return true, then the
// Add slots in use, and last the method that delivers the text.
class cFakeSentenceBuilder : public cFake<cISentenceBuilder> {
  public:
    bool Begin(int32_t templateId, int32_t* handle) override { return {}; }
    bool AddInt(int32_t handle, int32_t value) override { return {}; }
    bool AddFloat(int32_t handle, float value) override { return {}; }
    bool AddWideString(int32_t handle, const std::u16string& text) override { return {}; }
    bool AddTime(int32_t handle, int32_t seconds) override { return {}; }
    bool AddOccupant(int32_t handle, int32_t netId) override { return {}; }
    bool AddTypeName(int32_t handle, const std::string& folder,
                     const std::string& typeName) override {
        return {};
    }
    bool AddFactoryTypeName(int32_t handle, const std::string& mapFolder,
                            const std::string& mapFileName) override {
        return {};
    }
    bool AddTableText7(int32_t handle, int32_t rankIndex) override { return {}; }
    bool AddPlayerName(int32_t handle, int32_t playerId) override { return {}; }
    bool AddPlayerText9(int32_t handle, int32_t playerId) override { return {}; }
    bool AddTableText10(int32_t handle, int32_t orderIndex) override { return {}; }
    bool AddTypeDescription(int32_t handle, const std::string& mapFolder,
                            const std::string& mapFileName, bool allied, bool axis) override {
        return {};
    }
    bool AddChars(int32_t handle, bool allied, bool axis) override { return {}; }
    bool AddDamagePart(int32_t handle, const char* code) override { return {}; }
    bool Compose(int32_t handle, int32_t* length) override { return {}; }
    bool GetTemplateText(int32_t handle, int32_t* length) override { return {}; }
    bool Copy(int32_t handle, int32_t count, char16_t* buffer) override { return {}; }
    // The string is not cleared. If it held "old" before the call it holds "old" after it, so a
    // caller that ignores the false result shows the earlier text. LoadText leaves its string
    // alone in the same way.
    bool ComposeToText(int32_t handle, std::u16string* text) override { return {}; }
    bool LoadText(int32_t textId, std::u16string* text) override { return {}; }
};

// Joins, leaves and changes reported to it do not alter the counts or the change time, which stay
// 0. Code that detects news by comparing a count with its last seen value therefore sees no change
// until a test overrides the getter.
class cFakeNetPlayerRegistry : public cFake<cINetPlayerRegistry> {
  public:
    int32_t GetLastChangeTime() override { return {}; }
    int32_t GetJoinCount() override { return {}; }
    int32_t GetLeaveCount() override { return {}; }
    int32_t GetChangeCount() override { return {}; }
    // Both outputs are left alone, including the list pointer. Start the caller's pointer at null,
    // since ReleasePlayerIDs does not reset it either.
    bool GetPlayerIDs(uint32_t** ids, int32_t* count) override { return {}; }
    bool ReleasePlayerIDs(uint32_t** ids) override { return {}; }
    void PlayerJoined(const sPilotRecord* record) override {}
    // The flag is a uint8_t and the result an int32_t, while the front end's and the sink's
    // methods for a departing player take a bool and return nothing. An override copied between
    // them with the wrong signature is rejected by `override`.
    int32_t PlayerLeft(uint32_t playerId, uint8_t hostLeft) override { return {}; }
    void PlayerChanged(const sPilotRecord* record) override {}
    sPilotRecord* GetPlayer(uint32_t playerId) override { return {}; }
    sPilotRecord** GetPlayers(int32_t* count) override { return {}; }
    void ReleasePlayers(sPilotRecord** players) override {}
    int32_t GetPlayerCount() override { return {}; }
};

// Setters and getters are not connected: after SetPlayerId(5), GetPlayerId returns 0, and an
// occupant passed to SetPlayerOccupant is not returned by GetPlayerOccupant. Tests of such round
// trips supply the storage.
class cFakeLocalUser : public cFake<cILocalUser> {
  public:
    const char* GetChosenTypeName() override { return {}; }
    cIOccupantFactory* GetChosenFactory() override { return {}; }
    void SetChosenType(const char* typeName, cIOccupantFactory* factory) override {}
    void HandleUserRequest() override {}
    const char* GetPlayerName() override { return {}; }
    void SetPlayerName(const char* name) override {}
    cIOccupant* GetPlayerOccupant() override { return {}; }
    void ScoreChanged(sPilotRecord* record) override {}
    void SetPlayerId(uint32_t playerId) override {}
    void SetPlayerOccupant(cIOccupant* occupant) override {}
    void SetViewedOccupant(uint32_t netId) override {}
    uint32_t GetPlayerId() override { return {}; }
    void AfterRegistration() override {}
    void UsePilotRecord(sPilotRecord* record) override {}
    void HandOverOccupant(cIOccupant* occupant) override {}
    void OnServerRole() override {}
    void Shutdown() override {}
    // Null comes back and `count` is not written, while GetRankFor answers 0. Indexing the names
    // by that rank would dereference null, so override this whenever the code under test looks up
    // a rank's name.
    const char* const* GetRankNames(int32_t* count) override { return {}; }
    int32_t GetRankFor(const sPilotRecord* record) override { return {}; }
    void AddToStatistic(int32_t table, int32_t index, int32_t delta) override {}
};

// Windows are not tracked, so opening, adding and removing each return false regardless of earlier
// calls. CreateWindow leaves `*out` unchanged, and HandleInput returns false for any key.
class cFakeWindowManager : public cFake<cIWindowManager> {
  public:
    bool HandleInput(int32_t key) override { return {}; }
    bool CreateWindow(const char* type, cWindowContainer** out) override { return {}; }
    bool OpenWindow(const char* type) override { return {}; }
    bool CloseWindow(const char* name) override { return {}; }
    bool SendWindowMessage(const char* name, uint32_t message, uint32_t value1,
                           void* value2) override {
        return {};
    }
    bool ShowMessageBox(int32_t a, int32_t b, int32_t c) override { return {}; }
    bool AddWindow(cWindowContainer* window) override { return {}; }
    bool RemoveWindow(cWindowContainer* window) override { return {}; }
    bool Update() override { return {}; }
    bool Draw() override { return {}; }
};

class cFakeEffectsService : public cFake<cIEffectsService> {
  public:
    void StopAll() override {}
    void Step() override {}
    void Draw() override {}
    // Each start returns the same value-initialised handle, as StartEffect does. A test that
    // checks that the right one is stopped should hand out distinct handles and note them in
    // StopMarker or StopEffect.
    tEffectHandle StartMarker(int32_t kind, const sVector* position, cIOccupant* occupant,
                              const sVector* offset) override {
        return {};
    }
    void StopMarker(tEffectHandle marker) override {}
    tEffectHandle StartEffect(const char* name, const sVector* position,
                              cIOccupant* occupant) override {
        return {};
    }
    void StopEffect(tEffectHandle effect) override {}
    void SetFadeLevel(int32_t level) override {}
    void SetDarkLevel(int32_t level) override {}
};

// Playing a sound leaves no trace, and both CreateListener and CreateSound return null. Code that
// goes on to use the new object needs an override with a test-owned one; ReleaseListener does not
// delete what it is given.
class cFakeSoundService : public cFake<cISoundService> {
  public:
    bool Setup(void* window, int32_t value1, int32_t value2, int32_t value3, int32_t value4,
               int32_t value5, int32_t value6, int32_t value7, const sWaveFormat* format,
               int32_t value8) override {
        return {};
    }
    cISoundListener* CreateListener() override { return {}; }
    void ActivateListener(cISoundListener* listener) override {}
    void Tick(uint32_t nowMs) override {}
    bool StopAll() override { return {}; }
    void ReleaseListener(cISoundListener* listener) override {}
    cI3DSound* CreateSound(const char* waveFile, int32_t flags, int32_t value) override {
        return {};
    }
    void PlaySound(const char* name, int32_t value1, int32_t value2) override {}
};

// The game never starts, ends or scores by itself. SetGameOver(true) returns false and IsGameOver
// stays false, so a loop that runs until the game is over needs an override to finish.
class cFakeGame : public cFake<cIGame> {
  public:
    bool BeginFrame() override { return {}; }
    bool UpdateFrame() override { return {}; }
    bool HandleKey(int32_t key) override { return {}; }
    bool IsGameOver() override { return {}; }
    bool SetGameOver(bool over) override { return {}; }
    bool HasStarted() override { return {}; }
    cIGameHelper* GetHelper() override { return {}; }
    void PlacePlayer(int32_t reserved, cIOccupant* occupant) override {}
    bool AreMarkersOn() override { return {}; }
    int32_t GetGameState() override { return {}; }
    int32_t SetGameState(int32_t state) override { return {}; }
    // Always 0, with nothing subtracted anywhere. If a test starts GetAlliedPoints at 50 and
    // expects 45 after a reduction of 5, it must keep the total and override both methods.
    int32_t ReduceAlliedPoints(int32_t amount) override { return {}; }
    int32_t ReduceAxisPoints(int32_t amount) override { return {}; }
    int32_t GetAlliedPoints() override { return {}; }
    int32_t GetAxisPoints() override { return {}; }
};

// CreateGame returns false without touching `*out`. Override it to give a test-owned cFakeGame
// when the code under test should get as far as running a game.
class cFakeGameModeFactory : public cFake<cIGameModeFactory> {
  public:
    bool CreateGame(cIGame** out) override { return {}; }
    const char* GetText1() override { return {}; }
    const char* GetText2() override { return {}; }
    const char* GetText3() override { return {}; }
    const char* GetText4() override { return {}; }
    const char* GetText5() override { return {}; }
    const char* GetText6() override { return {}; }
};

// No start positions, routes, zones or clock are stored, so values set through one method cannot
// be read through another. The pointer getters return null, while the counts and times return 0.
class cFakeMap : public cFake<cIMap> {
  public:
    // Null until overridden, even after SetMapList. The stored and returned object is a map
    // factory, so a cFakeMapFactory kept by the test fits here.
    cIMapFactory* GetMapList() override { return {}; }
    void SetMapList(cIMapFactory* catalogue) override {}
    int32_t* GetStart0(int32_t index) override { return {}; }
    int32_t* GetCurrentStart0() override { return {}; }
    int32_t* GetStart1(int32_t index) override { return {}; }
    int32_t* GetCurrentStart1() override { return {}; }
    void ApplyGameEnvironment() override {}
    void SetStart0(const int32_t* position3, int32_t index) override {}
    void SetFirstStart0(const int32_t* position3) override {}
    void SetStart1(const int32_t* position3, int32_t index) override {}
    void SetFirstStart1(const int32_t* position3) override {}
    int32_t GetStartCount() override { return {}; }
    const char* GetMapsFolder() override { return {}; }
    sMapInfo* GetMapInfo() override { return {}; }
    bool SetUpWorld() override { return {}; }
    cIOccupantFactory* FindOccupantFactory(const char* name) override { return {}; }
    char* GetNameSlot(int32_t index) override { return {}; }
    int32_t GetAlliedPoints() override { return {}; }
    int32_t GetAxisPoints() override { return {}; }
    int32_t GetAxisStarts() override { return {}; }
    int32_t GetAlliedStarts() override { return {}; }
    void UseAxisStart() override {}
    void UseAlliedStart() override {}
    void SetRoutePoint(const char* name, int32_t index, const sVector* position,
                       const sAspect* angles) override {}
    int32_t GetRouteLength(const char* name) override { return {}; }
    // Null stands for no vector at all, which is different from a route with no points: calling
    // size() on the result is undefined behaviour. To test an empty route, return the address of
    // an empty vector that the test owns.
    const std::vector<sRoutePoint*>* FindRoute(const char* name) override { return {}; }
    sRoutePoint* GetRoutePoint(const char* name, int32_t index) override { return {}; }
    // Zero from the first call, before and after StartClock or SetTimeLimit. Code that treats no
    // time left as the end takes that branch at once, so give a positive number to test normal
    // play.
    int32_t GetTimeLeft() override { return {}; }
    int32_t GetTimeLimit() override { return {}; }
    void StartClock() override {}
    void SetTimeLimit(int32_t seconds) override {}
    void AddToGroupCount(const char* name, int32_t delta) override {}
    int32_t GetGroupCount(const char* name) override { return {}; }
    // With no zone found, GetWindVector has nothing to work from and returns null as well. A test
    // of wind overrides both, returning a zone and a vector that stay alive after the call.
    sWindZone* FindWindZone(const sVector* point) override { return {}; }
    sVector* GetWindVector(sWindZone* zone) override { return {}; }
    int32_t GetTileKind(int32_t x, int32_t z) override { return {}; }
    void WriteMapFile(const char* fileName) override {}
    int32_t ReceiveMapMessage(sByteReader* reader) override { return {}; }
    // Neither the two text buffers nor the two capacities are changed, and there is no result to
    // show it. Callers should terminate the buffers first; an override must respect the capacities
    // passed in through the pointers.
    void ChooseSpawn(const char* side, char* factoryType, uint16_t* factoryCapacity,
                     char* occupantType, uint16_t* occupantCapacity) override {}
    int32_t GetFreeCallsign(const char* group, char* out, int32_t outCapacity) override {
        return {};
    }
};

// No folder is read by ScanFolder and the list stays null. Create takes the output pointer before
// the map name, returns false and leaves that pointer unchanged, so a test wanting a map stores
// its cFakeMap there and returns true.
class cFakeMapFactory : public cFake<cIMapFactory> {
  public:
    bool Create(cIMap** out, const char* mapName) override { return {}; }
    const void* GetCatalogue() override { return {}; }
    // A null list with `count` untouched. If an override returns an allocated array, pair it with
    // an override of FreeMapList, whose default frees nothing.
    sMapInfo** GetMapList(int32_t* count) override { return {}; }
    const char* GetMapFileName(const char* mapName) override { return {}; }
    const char* GetMapPicture(const char* mapName) override { return {}; }
    const char* GetFolder() override { return {}; }
    const char* GetMapFolder(const char* mapName) override { return {}; }
    const char* GetMapDescription(const char* mapName) override { return {}; }
    bool IsMapType(const char* mapName, const char* word) override { return {}; }
    void ScanFolder(const char* folder) override {}
    void HandleUnknownKey(const char* line, sMapInfo* record, const char* folder) override {}
    void FreeMapList(sMapInfo** list) override {}
};

// Every occupant slot a harmless default; the template lets fakes of derived occupant interfaces
// reuse it and override only what they record.
template <class tInterface = cIOccupant>
class cFakeOccupantSlots : public cFake<tInterface> {
  public:
    // The update, drawing and hit slots do nothing and do not call one another, so calling Update
    // never leads to UpdateAsPlayer or UpdateAsAI. When the template is used for a derived
    // interface, any pure virtual methods that interface adds still have to be filled in.
    void Reset() override {}
    void Update() override {}
    void SelectLOD() override {}
    void PostDraw3D() override {}
    void Hit(cIOccupant* attacker, int32_t sequence, uint32_t value, const char* damagePoint,
             uint32_t attackerUser) override {}
    cISimHost* GetApp() override { return {}; }
    // Null until overridden, although code that works with occupants often dereferences it
    // directly. Keep an sVector as a member of the test fake and return its address, so the
    // pointer remains valid after the call, and let SetPosition write to that member if movement
    // matters.
    sVector* GetPosition() override { return {}; }
    void SetPosition(const sVector* position) override {}
    sAspect* GetRotation() override { return {}; }
    void SetRotation(const sAspect* rotation) override {}
    sVector* GetVelocity() override { return {}; }
    void SetVelocity(const sVector* velocity) override {}
    float GetRadius() override { return {}; }
    void SetRadius(float radiusM) override {}
    sVector* GetAcceleration() override { return {}; }
    void SetAcceleration(const sVector* acceleration) override {}
    sAspect* GetLastSeenRotation() override { return {}; }
    void SetLastSeenRotation(const sAspect* rotation) override {}
    sVector* GetLastSeenPosition() override { return {}; }
    void SetLastSeenPosition(const sVector* position) override {}
    sAspect* GetAngOffset() override { return {}; }
    void SetAngOffset(const sAspect* offset) override {}
    sVector* GetPosOffset() override { return {}; }
    void SetPosOffset(const sVector* offset) override {}
    sMatrix* GetTransform() override { return {}; }
    void SetTransform(const sMatrix* transform) override {}
    bool HandleKey(int32_t key) override { return {}; }
    // Fakes without an override share the id 0, so a lookup by id cannot tell two of them apart.
    // SetNetID does not change this; return a distinct number from each fake.
    uint32_t GetNetID() override { return {}; }
    void SetNetID(uint32_t netId) override {}
    void SetFPP(bool on) override {}
    bool GetFPP() override { return {}; }
    uint32_t GetUserID() override { return {}; }
    void SetUserID(uint32_t userId) override {}
    void PointTo(sVector* target) override {}
    sShape_def* GetShape() override { return {}; }
    void SetShape(const char* name) override {}
    void SetParentID(uint32_t netId) override {}
    uint32_t GetParentID() override { return {}; }
    void UpdateAsPlayer() override {}
    void UpdateAsChild() override {}
    void UpdateAsAI() override {}
    void UpdateAsNetworkPlayer() override {}
    void UpdateGraphics(sVector* position) override {}
    void SetFactory(cIOccupantFactory* factory) override {}
    cIOccupantFactory* GetFactory() override { return {}; }
    int32_t GetDamage() override { return {}; }
    void RemoveElements() override {}
    uint32_t GetExpiration() override { return {}; }
    void SetExpiration(uint32_t serverTime) override {}
    void SetShapeDisplay(bool on) override {}
    bool GetShapeDisplay() override { return {}; }
    bool CheckCollision(float intervalS, bool testGround, bool testZones,
                        int32_t crashSpeed) override {
        return {};
    }
    void NotifyNetworkOfCollision() override {}
    void NotifyNetworkOfRemove() override {}
    void NotifyNetworkOfUpdate() override {}
    void NotifyNetworkOfCreation() override {}
    void CheckDamage() override {}
    char* GetMissionFile() override { return {}; }
    void SetMissionFile(const char* path) override {}
    cIOccupant* SpawnOccupant() override { return {}; }
    cLoadout* ReadLoadout(const char* path) override { return {}; }
    bool FireWeapon(int32_t group, int32_t point) override { return {}; }
    void SetState(uint32_t bits, bool on) override {}
    void SetStates(uint32_t states) override {}
    // False for any bits, including those just passed to SetState with true. To test state
    // changes, keep one uint32_t: setting 4 on a value of 1 gives 5, and clearing 1 then leaves 4.
    bool GetState(uint32_t bits) override { return {}; }
    uint32_t GetStates() override { return {}; }
    void LoadChildren() override {}
    void UnloadChildren() override {}
    void DetachOccupants() override {}
    cOccupantData* GetOccupantData() override { return {}; }
    // Coordinates and the off-screen flag keep the caller's values, so an uninitialised flag would
    // be read as it stands. An override should write the three together.
    void GetScreenCoordinates(int32_t* x, int32_t* y, bool* offScreen) override {}
    bool Rejuvinate() override { return {}; }
    bool RejuvinateRepair() override { return {}; }
    bool RejuvinateAmmo() override { return {}; }
    bool RejuvinateFuel() override { return {}; }
    float GetHeight(const sVector* point) override { return {}; }
    void Tally(uint32_t player, int32_t column, int32_t delta) override {}
    void SetDamagePoint(const char* name, bool hit, bool destroy) override {}
    // The overload by name and the one by line and radius are unrelated slots, and both return
    // null. Overriding one hides the other in the derived type, as it does for Replace.
    cDamagePoint* GetDamagePoint(const char* name) override { return {}; }
    cDamagePoint* GetDamagePoint(cIOccupant* target, const sVector* from, const sVector* to,
                                 float radiusM) override {
        return {};
    }
    void CheckDamagePoint(cDamagePoint* point) override {}
    void Replace(cIOccupant* successor) override {}
    cIOccupant* Replace(uint32_t netId, const char* factoryName, const char* typeName) override {
        return {};
    }
    void SetAIStack(const void* image, uint32_t length) override {}
    void RemoveMarkerList() override {}
    void UpdateAsHardCrash() override {}
    void TransferTallies() override {}
    void CheckNoseOver() override {}
    // No stack is kept: a command given to PushCommand does not appear here or in PopCommand.
    // Since PopCommand returns null, a loop that pops until null ends at once; an override must
    // eventually return null too, or such a loop would not stop.
    char* GetCommand() override { return {}; }
    void PushCommand(const char* command) override {}
    char* PopCommand() override { return {}; }
    void ReceivePlayerChat(const char* text) override {}
    void HandleNetData(const void* message, uint32_t length) override {}
    void SendSound(const char* name) override {}
    // False for any box and segment, with `hit` left unwritten. An override that reports a hit
    // should fill in the point as well.
    bool CheckBB(const sVector* corner1, const sVector* corner2, const sVector* from,
                 const sVector* to, const sVector* origin, sVector* hit,
                 const sMatrix* matrix) override {
        return {};
    }
    void RestartAboutOtherPlayer() override {}
    // Null and not an empty string, and unaffected by SetCallsign. Return a writable buffer held
    // by the fake, because the type is char* and a string literal does not convert to it.
    char* GetCallsign() override { return {}; }
    void SetCallsign(const char* callsign) override {}
};
using cFakeOccupant = cFakeOccupantSlots<>;

// No types are known: the type checks return false, and names, folders and data are null. Several
// methods come in pairs with and without a type name, and neither calls the other, so override the
// exact form the code under test uses.
class cFakeOccupantFactory : public cFake<cIOccupantFactory> {
  public:
    bool Create(cIOccupant** out, const char* typeName) override { return {}; }
    const char* GetMenuAnimation(const char* typeName) override { return {}; }
    const char* GetName() override { return {}; }
    const char* GetName(const char* typeName) override { return {}; }
    const char* GetDescription(const char* typeName) override { return {}; }
    void GetInputStateDescriptionList(const char* typeName, int32_t* count, int32_t* width,
                                      char** names) override {}
    bool IsType(const char* typeWord) override { return {}; }
    bool IsType(const char* typeName, const char* typeWord) override { return {}; }
    void ReadResources(const char* folder) override {}
    const char* GetDir() override { return {}; }
    const char* GetDir(const char* typeName) override { return {}; }
    // Returned by value and value-initialised, so it is the same for each fake factory without an
    // override. Tests that tell factories apart by id must give each its own.
    GUID GetIIDGUID() override { return {}; }
    void ReadInputs(const char* fileName, cOccupantData* data) override {}
    void SetData(const char* line, cOccupantData* data, const char* folder) override {}
    void ReleaseData(cOccupantData* data) override {}
    // This form and the one without arguments share a name but return different types: an array of
    // data pointers here, a cTable below. The argument list alone decides which is called, so
    // leaving out `count` changes the kind of result.
    cOccupantData** GetOccupantDataList(int32_t* count) override { return {}; }
    cTable* GetOccupantDataList() override { return {}; }
    // Both overloads are needed because a cOccupantData** does not convert to void** by itself. A
    // bare nullptr fits either one and makes the call ambiguous, so cast it to the intended
    // pointer type.
    void ReleaseList(cOccupantData** list) override {}
    void ReleaseList(void** list) override {}
    bool HasOccupantType(const char* typeName) override { return {}; }
    cOccupantData* GetOccupantData(const char* typeName) override { return {}; }
    void** GetList(int32_t* count, cOccupantData* data) override { return {}; }
};

// LoadDir reads no folder and reports false. To present plug-ins, override GetList to return an
// array of cFakePlugin pointers and set `count`, and FreeList if that array is allocated.
class cFakePluginLoader : public cFake<cIPluginLoader> {
  public:
    bool LoadDir(const char* folder) override { return {}; }
    cIPlugin** GetList(int32_t* count) override { return {}; }
    void FreeList(cIPlugin** list) override {}
    cIPlugin* FindByName(const char* name) override { return {}; }
};

// No file is touched and Open returns null, which is how stdio reports a failed open. For a test
// with text content, override Open to return a non-null stream and serve lines from memory in
// Gets.
class cFakeCodedTextFile : public cFake<cICodedTextFile> {
  public:
    FILE* Open(const char* name, const char* mode) override { return {}; }
    long Tell(FILE* stream) override { return {}; }
    int Close(FILE* stream) override { return {}; }
    size_t Read(void* buffer, size_t size, size_t count, FILE* stream) override { return {}; }
    // Null is the stdio sign for end of input, so a loop reading until Gets returns null ends
    // immediately, with the buffer unchanged.
    char* Gets(char* buffer, int length, FILE* stream) override { return {}; }
    int Puts(const char* text, FILE* stream) override { return {}; }
    // The variable arguments are never read and nothing is formatted. An override that wants the
    // text must go through va_start, a v-function such as vsnprintf, and va_end, because the
    // arguments cannot be forwarded directly.
    int Printf(FILE* stream, const char* format, ...) override { return {}; }
    // The destinations are left as they were and 0 fields are reported, so callers should check
    // the count before using their variables.
    int Scanf(FILE* stream, const char* format, ...) override { return {}; }
    // Zero means not at the end by the stdio convention, even though Read and Gets deliver
    // nothing. A loop guarded only by Eof would run forever, so a test of such a loop must
    // override this.
    int Eof(FILE* stream) override { return {}; }
    int Seek(FILE* stream, long offset, int origin) override { return {}; }
};

// Camera settings are dropped: what goes into SetViewAngles or SetCameraDistance has no effect on
// later answers. GetPosition leaves `*out` as the caller had it, while GetViewerPosition returns
// null, so the two need separate overrides.
class cFakeGameHelper : public cFake<cIGameHelper> {
  public:
    bool HandleKey(int32_t key) override { return {}; }
    void GetPosition(sVector* out) override {}
    void Reset(int32_t value) override {}
    void SetFollowedOccupant(uint32_t netId) override {}
    void SetCameraDistance(float metres) override {}
    // Returned by value, so the caller can use the value-initialised angles directly, unlike the
    // null from GetCameraAngles.
    sAspect GetViewAngles() override { return {}; }
    void SetViewAngles(const sAspect* angles) override {}
    void SetCameraOffset(const sVector* offset) override {}
    void Step() override {}
    sVector* GetViewerPosition() override { return {}; }
    sAspect* GetCameraAngles() override { return {}; }
    void TurnCamera(const sAspect* angles) override {}
    void SetViewSetting(float value) override {}
    void SetViewFlag(bool on) override {}
    void SetCameraMode(int32_t mode) override {}
    void Draw() override {}
    void NearbyExplosion(float magnitude, float duration) override {}
};

// A sink that notes its destruction: the host owns and deletes its sink.
class cFakeNetEventSink : public cINetEventSink {
  public:
    // This runs even when the sink is deleted through a cINetEventSink pointer, as the base
    // destructor is virtual. The label is still intact because members are destroyed after this
    // body. A sink handed to an owner that deletes it must come from new, and the log must outlive
    // it.
    ~cFakeNetEventSink() override {
        if (log) log->push_back(label + ".Delete");
    }
    // Events arriving here are ignored, including the record pointer. An override that needs the
    // data later should copy it during the call, since nothing here shows how long the pointer
    // remains valid.
    void OnObjectUpdate(uint32_t time, cNetObject* object) override {}
    void OnObjectRemoved(uint32_t netId) override {}
    void OnCollision(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                     uint32_t owner2, uint32_t count, const uint8_t* bytes,
                     int32_t value) override {}
    void OnCollisionNotice(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                           uint32_t owner2, uint32_t count, const uint8_t* bytes,
                           int32_t value) override {}
    void OnRawData(uint32_t fromPlayer, uint32_t length, const uint8_t* data) override {}
    void OnAssignScore(uint32_t fromPlayer, uint32_t toPlayer, uint32_t count,
                       const sScoreDelta* deltas) override {}
    void OnNominateHost(uint32_t oldHost, uint32_t newHost) override {}
    void OnTransferOwnership(uint32_t fromPlayer, uint32_t toPlayer, uint32_t count,
                             const uint32_t* netIds, uint32_t keepCount,
                             const uint32_t* keepNetIds) override {}
    void OnObjectStack(uint32_t netId, uint32_t length, const uint8_t* image) override {}
    void OnLeaveGame() override {}
    void OnDie(int32_t kind, int32_t reason) override {}
    void OnPlayerJoined(const sPilotRecord* record) override {}
    // A change arrives as an id with packed bytes and a length, whereas OnPlayerJoined receives a
    // whole record. An override must stay within `length` when reading the bytes.
    void OnPlayerChanged(uint32_t playerId, const uint8_t* packed, uint32_t length) override {}
    void OnMapName(const char* name, int32_t value) override {}
    void OnPlayerLeft(uint32_t playerId, bool hostLeft) override {}
    int32_t GetUpdatesReceived() override { return {}; }
    // The count is not stored, so GetUpdatesReceived goes on returning 0, and the collision pair
    // does the same. Events passed to the sink do not raise these counts either.
    void SetUpdatesReceived(int32_t count) override {}
    int32_t GetCollisionsReceived() override { return {}; }
    void SetCollisionsReceived(int32_t count) override {}
    void OnWantNewOccupant(uint32_t playerId, const char* textA, const char* textB) override {}
    void OnRemoveOccupantFromPool(const char* textA, const char* textB) override {}
    void OnNewOccupantAck(uint32_t playerId, int32_t value) override {}
    void OnNetworkError(int32_t titleTextId, int32_t bodyTextId) override {}
    void OnLogText(const char* text) override {}

    // The sink is not built on the common template, so it has its own log and label and no Note
    // helper. A derived sink that records events appends to the vector itself and must check for
    // null first.
    std::vector<std::string>* log = nullptr;
    // A ready label means the destruction entry reads "sink.Delete" without further setup. Change
    // it when two sinks share a log.
    std::string label = "sink";
};

#pragma GCC diagnostic pop
