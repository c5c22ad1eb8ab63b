/*
 * Supplies the surroundings a cFreeFlightGame runs in and records what it asks of them. SetUp
 * gives one shared string log to the host, map, front end, user and helper; their overrides add
 * lines to it, which a test reads back by prefix through Entries. Occupants are created by the
 * real world service inside the host, from types held by a factory that the host's plugin loader
 * offers. Tests script the answers by setting public fields, then call NewGame. TearDown releases
 * the game before it clears the world and restores the real clock.
 */
#pragma once
// A flight on a test host: the real world registry, a scripted map (header, start lists, spawn
// answers), a front end with pilots, a local user and a game helper that note what the game
// asks of them in one log, and occupant types with type words.
#include <cstdio>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "Include/OccupantStates.h"
#include "Include/sGameOptions.h"
#include "Include/sMapInfo.h"
#include "Include/sPilotRecord.h"
#include "Plugins/ModeFreeFlight/FreeFlightGame.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Table.h"
#include "Plugins/WorldRegistry/WorldService.h"
#include "tests/Plugins/WorldRegistry/WorldFixture.h"

// A type record with its type words, read already.
inline std::unique_ptr<cOccupantData> MakeType(const char* name,
                                               std::initializer_list<const char*> words) {
    auto data = std::make_unique<cOccupantData>();
    data->mResourceRead = 1;
    // At most one byte less than the field is copied, so a name that fills it relies on the last
    // byte being zero from construction.
    std::strncpy(data->mTypeName, name, sizeof data->mTypeName - 1);
    data->mTypeWords = new cTable();
    // The words matter only as keys, so each is stored with a null value.
    for (const char* word : words) data->mTypeWords->Insert(word, nullptr);
    return data;
}

// An occupant with a type, a factory, a first-person switch and a key answer.
class cTypedOccupant : public cGridOccupant {
  public:
    // Type and factory are borrowed. The type record belongs to the factory's map, so the occupant
    // must be gone before that record is replaced or the factory destroyed.
    cTypedOccupant(std::vector<std::string>* sharedLog, cOccupantData* type,
                   cIOccupantFactory* maker)
        : cGridOccupant(sharedLog), data(type), factory(maker) {}
    cOccupantData* GetOccupantData() override { return data; }
    cIOccupantFactory* GetFactory() override { return factory; }
    void SetFPP(bool on) override {
        fpp = on;
        Note(on ? "FPP on" : "FPP off");
    }
    bool GetFPP() override { return fpp; }
    // The key is logged first, then passKeys is returned, so a test can choose either answer and
    // still see that the key arrived.
    bool HandleKey(int32_t key) override {
        Note("key " + std::to_string(key));
        return passKeys;
    }
    void PushCommand(const char* command) override { Note(std::string("command ") + command); }
    sVector* GetVelocity() override { return &velocity; }

    cOccupantData* data;
    cIOccupantFactory* factory;
    bool fpp = false;
    bool passKeys = true;
    sVector velocity = {0, 0, 0};
};

// A family whose types are records the test makes.
class cTypeFactory : public cGridFactory {
  public:
    cTypeFactory(const GUID& id, const char* family, std::vector<std::string>* sharedLog)
        : cGridFactory(id, family, sharedLog), mId(id), mLog(sharedLog) {
        // The wanted type name is read from the back of made, so it must be there before make
        // runs. A name with no record gives null. The lambda captures this, which ties it to the
        // factory's address.
        make = [this]() -> cIOccupant* {
            const std::string& name = made.back();
            auto found = types.find(name);
            if (found == types.end()) return nullptr;
            return new cTypedOccupant(mLog, found->second.get(), this);
        };
    }
    void AddType(const char* name, std::initializer_list<const char*> words) {
        // Adding a name twice frees the earlier record, and occupants already made from it would
        // keep a stale pointer.
        types[name] = MakeType(name, words);
    }
    GUID GetIIDGUID() override { return mId; }
    cOccupantData* GetOccupantData(const char* typeName) override {
        // A null name is looked up as the empty string, since building a std::string from null is
        // undefined. HasOccupantType does the same.
        auto found = types.find(typeName ? typeName : "");
        return found == types.end() ? nullptr : found->second.get();
    }
    bool HasOccupantType(const char* typeName) override {
        return types.count(typeName ? typeName : "") != 0;
    }
    cOccupantData** GetOccupantDataList(int32_t* count) override {
        *count = int32_t(types.size());
        if (types.empty()) return nullptr;
        // The array is new but the records stay owned by the map, so ReleaseList deletes the array
        // alone. Entries follow the map's name order: the fixture's types come out as BANDIT,
        // BUOY, FIGHTER, P51D. With no types the count is 0 and the list null, which delete[]
        // accepts.
        cOccupantData** list = new cOccupantData*[types.size()];
        int i = 0;
        for (auto& entry : types) list[i++] = entry.second.get();
        return list;
    }
    void ReleaseList(cOccupantData** list) override { delete[] list; }

    std::map<std::string, std::unique_ptr<cOccupantData>> types;

  private:
    GUID mId;
    std::vector<std::string>* mLog;
};

class cScriptedMap : public cFakeMap {
  public:
    cScriptedMap() : info(new sMapInfo{}) {}
    sMapInfo* GetMapInfo() override { return info.get(); }
    // Indexing the map creates an empty route for an unknown name, so its length is 0 and
    // GetRoutePoint gives null for every index.
    int32_t GetRouteLength(const char* name) override { return int32_t(routes[name].size()); }
    sRoutePoint* GetRoutePoint(const char* name, int32_t index) override {
        auto& route = routes[name];
        // The pointer leads into the route's vector, so it holds only until that route grows.
        return index >= 0 && index < int32_t(route.size()) ? &route[size_t(index)] : nullptr;
    }
    int32_t GetAlliedPoints() override { return alliedPoints; }
    int32_t GetAxisPoints() override { return axisPoints; }
    void ApplyGameEnvironment() override { Note("ApplyGameEnvironment"); }
    int32_t GetTimeLimit() override { return timeLimitS; }
    // Without a limit the answer is -1 whatever timeLeftS holds; with a limit of 600 and 30 left
    // it is 30.
    int32_t GetTimeLeft() override { return timeLimitS > 0 ? timeLeftS : -1; }
    cIOccupantFactory* FindOccupantFactory(const char* name) override {
        auto found = factories.find(name ? name : "");
        return found == factories.end() ? nullptr : found->second;
    }
    void ChooseSpawn(const char* side, char* factoryType, uint16_t* factoryCapacity,
                     char* occupantType, uint16_t* occupantCapacity) override {
        // The buffers are logged before they are overwritten, so the note shows the names the
        // caller passed in. They must therefore hold terminated strings on entry.
        Note(std::string("ChooseSpawn ") + side + " " + factoryType + " " + occupantType);
        // An empty spawnFactory leaves both buffers untouched, which stands for a map that makes
        // no choice.
        if (spawnFactory.empty()) return;
        // The capacity counts the terminator: with 4, "AIRCRAFT" is cut to "AIR". The capacities
        // themselves are not written back.
        std::snprintf(factoryType, *factoryCapacity, "%s", spawnFactory.c_str());
        std::snprintf(occupantType, *occupantCapacity, "%s", spawnType.c_str());
    }
    void AddType(const char* word) {
        // typeCount serves as both the next free row and the number of rows, so it moves on with
        // each word. The copy leaves the row's last byte alone.
        std::strncpy(info->types[info->typeCount++], word, kMapShortTextBytes - 1);
    }

    std::unique_ptr<sMapInfo> info;
    std::map<std::string, std::vector<sRoutePoint>> routes;
    std::map<std::string, cIOccupantFactory*> factories;
    std::string spawnFactory, spawnType;
    int32_t alliedPoints = 10, axisPoints = 10;
    int32_t timeLimitS = 0, timeLeftS = 0;
};

class cPilotsFrontEnd : public cFakeFrontEnd {
  public:
    sGameOptions* GetGameOptions() override { return &options; }
    int32_t GetNewPlayerCount() override { return multiplier; }
    // Hands out a new array whose entries point into pilots, so no pilot may be added while a list
    // is in use. listsOut rises for each array given and falls on each release, and 0 at the end
    // means they all came back. An empty list is null and not counted, so passing that null to
    // ReleasePlayers would leave -1.
    sPilotRecord** GetPlayers(int32_t* count) override {
        *count = int32_t(pilots.size());
        if (pilots.empty()) return nullptr;
        sPilotRecord** list = new sPilotRecord*[pilots.size()];
        for (size_t i = 0; i < pilots.size(); ++i) list[i] = &pilots[i].record;
        ++listsOut;
        return list;
    }
    void ReleasePlayers(sPilotRecord** list) override {
        --listsOut;
        delete[] list;
    }
    void ShowAsciiMessage(const char* text) override { Note(std::string("show ") + text); }
    void SendAsciiMessageToAll(const char* text) override { Note(std::string("all ") + text); }
    // Fills the first statistics table only. The returned reference lasts until the next AddPilot,
    // which may move the vector's storage.
    sPilotRecord& AddPilot(uint32_t id, uint32_t occupantNetId, int32_t airKills = 0,
                           int32_t overall = 1) {
        pilots.emplace_back();
        sPilotRecord& record = pilots.back().record;
        record.playerId = id;
        record.occupantNetId = occupantNetId;
        record.stats[0][kStatAirKills] = airKills;
        record.stats[0][kStatOverall] = overall;
        return record;
    }

    sGameOptions options = kDefaultGameOptions;
    std::vector<sPilotRecordBuffer> pilots;
    int32_t multiplier = 1;
    int listsOut = 0;
};

class cNotingUser : public cFakeLocalUser {
  public:
    const char* GetChosenTypeName() override { return chosenType.c_str(); }
    cIOccupantFactory* GetChosenFactory() override { return chosenFactory; }
    void SetPlayerOccupant(cIOccupant* occupant) override {
        player = occupant;
        // A null occupant is logged as "player none", so taking the player away can be checked as
        // well.
        Note("player " + std::string(occupant ? std::to_string(occupant->GetNetID()) : "none"));
    }
    void SetViewedOccupant(uint32_t netId) override { Note("view " + std::to_string(netId)); }
    void AddToStatistic(int32_t table, int32_t index, int32_t delta) override {
        Note("stat " + std::to_string(table) + " " + std::to_string(index) + " " +
             std::to_string(delta));
    }

    std::string chosenType = "FIGHTER";
    cIOccupantFactory* chosenFactory = nullptr;
    cIOccupant* player = nullptr;
};

class cNotingHelper : public cFakeGameHelper {
  public:
    bool HandleKey(int32_t key) override {
        Note("key " + std::to_string(key));
        return keyAnswer;
    }
    void SetFollowedOccupant(uint32_t netId) override { Note("follow " + std::to_string(netId)); }
    void SetCameraDistance(float metres) override {
        // The fraction is dropped to keep the entry exact text: 12.9 is logged as "distance 12".
        Note("distance " + std::to_string(int(metres)));
    }
    void SetViewAngles(const sAspect* a) override {
        // Pitch and heading are all that is logged here, and TurnCamera logs pitch alone, so a
        // change elsewhere in the aspect does not show.
        Note("angles " + std::to_string(a->pitch) + "," + std::to_string(a->heading));
    }
    void TurnCamera(const sAspect* a) override { Note("turn " + std::to_string(a->pitch)); }
    void SetViewFlag(bool on) override { Note(on ? "flag 1" : "flag 0"); }
    void SetCameraMode(int32_t mode) override { Note("mode " + std::to_string(mode)); }
    void Step() override { Note("Step"); }
    void Draw() override { Note("Draw"); }
    bool keyAnswer = false;
};

// SetUp does not connect this one. A test that wants its notes gives it the log and points
// host.effects at it.
class cNotingEffects : public cFakeEffectsService {
  public:
    void Step() override { Note("Step"); }
    void Draw() override { Note("Draw"); }
    void SetFadeLevel(int32_t level) override { Note("fade " + std::to_string(level)); }
};

class cHelperMaker : public cFake<cIGameHelperFactory> {
  public:
    cHelperMaker() { AnswerAs(IID_GameHelper, this); }
    // Every successful call hands out the same helper, a member of the maker, so its fields can be
    // set beforehand and examined after the game has gone. A refusal gives null and false.
    bool Create(cIGameHelper** out) override {
        *out = refuse ? nullptr : &helper;
        return !refuse;
    }
    cNotingHelper helper;
    bool refuse = false;
};

class cNotingNetworker : public cTimedNetworker {
  public:
    // Ids count up from 20000, so ids a test picks below that cannot clash with them.
    uint32_t GetNextObjectID() override { return nextId++; }
    int32_t Work() override {
        ++works;
        return 0;
    }
    // Only alarm 2 follows alarmMs; any other alarm reads 0.
    int32_t GetAlarmTime(int32_t alarmId) override { return alarmId == 2 ? alarmMs : 0; }
    uint32_t nextId = 20000;
    int works = 0;
    int32_t alarmMs = 0;
};

class cGameHost : public cWorldHost {
  public:
    // The service receives the host's address while the members declared after it are not yet
    // constructed.
    cGameHost() : service(this) {}
    cIWorldService* GetWorldService() override { return &service; }
    cINetworker* GetNetworker() override { return &noting; }
    cIMap* GetMap() override { return map; }
    cIFrontEnd* GetFrontEnd() override { return frontEnd; }
    cILocalUser* GetLocalUser() override { return user; }
    cIOccupant* GetPlayerOccupant() override { return player; }
    bool GetCheatMode() override { return cheat; }
    bool IsKeyDown(int32_t code) override { return keysDown.count(code) != 0; }
    int32_t GetScreenWidth() override { return 640; }
    int32_t GetScreenHeight() override { return 480; }
    void SelectFont(const char* name) override { Note(std::string("font ") + name); }
    void DrawText(const char* text, int32_t x, int32_t y, sColour c) override {
        // Drawn text is kept apart from the log with its position and colour, so its order
        // relative to logged calls is not recorded.
        drawn.push_back({text, x, y, c});
    }
    void SetSunDirection(int32_t pitch, int32_t heading) override {
        Note("sun " + std::to_string(pitch) + " " + std::to_string(heading));
    }
    void EnableLensFlare(bool on) override { Note(on ? "flare on" : "flare off"); }
    void UpdateSkyBackground(const sVector*) override { Note("UpdateSkyBackground"); }
    void RenderView() override { Note("RenderView"); }
    int32_t QueryInterface(const GUID& id, void** out) override {
        // While effects is null the request goes on to the base host like any other id, so a game
        // without effects can be tested.
        if (id == IID_EffectsService && effects) {
            *out = effects;
            return 1;
        }
        return cWorldHost::QueryInterface(id, out);
    }
    void Note(const std::string& what) {
        // A host without a log drops its notes. The "host." prefix is added by hand to keep these
        // entries apart from those of the other fakes.
        if (log) log->push_back("host." + what);
    }

    struct sDrawn {
        std::string text;
        int32_t x, y;
        sColour colour;
    };
    cWorldService service;
    cNotingNetworker noting;
    cIMap* map = nullptr;
    cIFrontEnd* frontEnd = nullptr;
    cILocalUser* user = nullptr;
    cIOccupant* player = nullptr;
    cIEffectsService* effects = nullptr;
    bool cheat = false;
    std::set<int32_t> keysDown;
    std::vector<sDrawn> drawn;
    std::vector<std::string>* log = nullptr;
};

class FreeFlightFixture : public ::testing::Test {
  public:
    void SetUp() override {
        // The clock stands at 5000 ms until a test moves it, so timed steps do not depend on how
        // fast the test runs.
        clock_set_manual_ms(5000);
        host.log = &log;
        map.log = &log;
        map.label = "map";
        frontEnd.log = &log;
        frontEnd.label = "fe";
        user.log = &log;
        user.label = "user";
        maker.helper.log = &log;
        maker.helper.label = "helper";
        // The loader offers the occupant types and the helper factory as two plugins, the places
        // the world and the game get them from.
        host.loader.plugins = {&fighters, &maker};
        maker.refuse = false;
        // FIGHTER is also the user's default chosen type, so the two names must stay the same.
        // BANDIT gives the other side, and BUOY carries a side word besides its own.
        fighters.AddType("FIGHTER", {"ALLIED"});
        fighters.AddType("BANDIT", {"AXIS"});
        fighters.AddType("P51D", {"ALLIED"});
        fighters.AddType("BUOY", {"BUOY", "ALLIED"});
        host.map = &map;
        host.frontEnd = &frontEnd;
        host.user = &user;
        user.chosenFactory = &fighters;
        map.factories["AIRCRAFT"] = &fighters;
        // This state outlives a single game, so it is reset to keep one test's values out of the
        // next.
        FreeFlightProcess() = sFreeFlightProcess{};
    }
    void TearDown() override {
        // The game goes first, while the world, its occupants and the fakes it may still use
        // exist.
        game.reset();
        World()->ClearWorld();
        clock_use_real();
    }

    cIWorld* World() { return host.service.GetWorld(); }
    cTypedOccupant* Create(const char* type, uint32_t id, sVector at) {
        const GUID factory = IID_FlyableFactory;
        // The cast holds because cTypeFactory makes nothing but cTypedOccupant.
        return static_cast<cTypedOccupant*>(
            World()->CreateOccupant(0, type, &at, nullptr, nullptr, &factory, nullptr, id, 1));
    }
    cTypedOccupant* AddPlayer(uint32_t id, sVector at = {1 << 24, 0, 1 << 24}) {
        cTypedOccupant* player = Create("FIGHTER", id, at);
        // Sets the host's answer only; user.player changes when SetPlayerOccupant is called. The
        // default position is 16777216 on the first and third axes.
        host.player = player;
        return player;
    }
    cFreeFlightGame* NewGame() {
        // The new game is constructed before reset releases the former one, so on a second call
        // both exist for a moment.
        game.reset(new cFreeFlightGame(&host));
        return game.get();
    }
    std::vector<std::string> Entries(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& entry : log) {
            // A match at position 0 is required, so "host.sun" finds "host.sun 10 20" but not an
            // entry with those words further in. The log's order is kept.
            if (entry.rfind(prefix, 0) == 0) found.push_back(entry);
        }
        return found;
    }

    struct sRelease {
        // The fixture gives up its reference through Release instead of deleting the game, and
        // unique_ptr skips this for null.
        void operator()(cFreeFlightGame* g) const { g->Release(); }
    };
    // Members are destroyed in reverse order, so the log, declared first, outlasts everything that
    // writes to it, and the game goes before the host.
    std::vector<std::string> log;
    cTypeFactory fighters{IID_FlyableFactory, "AIRCRAFT", &log};
    cHelperMaker maker;
    cScriptedMap map;
    cPilotsFrontEnd frontEnd;
    cNotingUser user;
    cGameHost host;
    std::unique_ptr<cFreeFlightGame, sRelease> game;
};
