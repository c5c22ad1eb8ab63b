#pragma once
// Several machines of one network game in one process, for the roster: each has its own
// player registry (LinkRoster's), local user, networker and roster, and a relay stands for the
// match server, carrying raw data, record changes and groups between them. Sentences come from
// one substituting phrase book, as every machine's string table says the same.
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Include/cIOccupant.h"
#include "Include/sPilotRecord.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/Network/LinkRoster/NetPlayerRegistry.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"

// Templates with "%0".."%8" filled in the order the arguments came.
class cSubstitutingPhrases : public cFakeSentenceBuilder {
  public:
    std::map<int32_t, std::u16string> texts;

    bool Begin(int32_t templateId, int32_t* handle) override;
    bool AddWideString(int32_t handle, const std::u16string& text) override;
    bool AddOccupant(int32_t handle, int32_t netId) override;
    bool AddTableText10(int32_t handle, int32_t index) override;
    bool Compose(int32_t handle, int32_t* length) override;
    bool GetTemplateText(int32_t handle, int32_t* length) override {
        return Compose(handle, length);
    }
    bool Copy(int32_t handle, int32_t count, char16_t* buffer) override;
    bool LoadText(int32_t textId, std::u16string* text) override;

  private:
    struct sSentence {
        std::u16string form;
        std::vector<std::u16string> args;
        std::u16string composed;
    };
    std::map<int32_t, sSentence> mSentences;
    int32_t mNext = 1;
};

// The same, with type names shown as their NAME and whole numbers as digits.
class cTypedPhrases : public cSubstitutingPhrases {
  public:
    bool AddTypeName(int32_t handle, const std::string&, const std::string& name) override {
        return AddWideString(handle, std::u16string(name.begin(), name.end()));
    }
    bool AddInt(int32_t handle, int32_t value) override {
        const std::string number = std::to_string(value);
        return AddWideString(handle, std::u16string(number.begin(), number.end()));
    }
};

class cRelay;

class cRelayNetworker : public cFakeNetworker {
  public:
    cRelay* relay = nullptr;
    uint32_t id = 0;
    std::vector<std::pair<int32_t, int32_t>> alarms;  // alarm, delay ms
    std::vector<int32_t> requestedStates;
    uint32_t nextObjectId = 20000;

    int32_t ChangePlayer(uint32_t playerId, const sPilotRecord* record) override;
    uint32_t GetHostPlayerID() override;
    int32_t SendRawData(uint32_t to, uint32_t length, const uint8_t* data, uint32_t, bool) override;
    bool GroupCreate(int32_t group) override;
    bool GroupDestroy(int32_t group) override;
    bool GroupJoin(int32_t group) override;
    bool GroupResign(int32_t group) override;
    int32_t GetGroupID(int32_t group) override;
    int32_t SendPlayerRequestState(int32_t state) override {
        requestedStates.push_back(state);
        return 0;
    }
    int32_t SetAlarm(int32_t alarm, uint32_t delayMs) override {
        alarms.emplace_back(alarm, int32_t(delayMs));
        alarmTimes[alarm] = delayMs == 0 ? 0 : serverTime + int32_t(delayMs);
        return 0;
    }
    // The server's clock (ms) and the alarms' times on it; 0: no alarm.
    int32_t serverTime = 1;
    std::map<int32_t, int32_t> alarmTimes;
    int32_t GetServerTime() override { return serverTime; }
    int32_t GetAlarmTime(int32_t alarm) override {
        const auto found = alarmTimes.find(alarm);
        return found == alarmTimes.end() ? 0 : found->second;
    }
    // Every machine's own record in the state, as the server's table says.
    bool AreAllPlayersInState(int32_t state) override;
    uint32_t GetNextObjectID() override { return nextObjectId++; }
};

class cMachineUser : public cFakeLocalUser {
  public:
    uint32_t id = 0;
    cIOccupant* occupant = nullptr;
    std::string chosenType;
    cIOccupantFactory* chosenFactory = nullptr;
    uint32_t GetPlayerId() override { return id; }
    cIOccupant* GetPlayerOccupant() override { return occupant; }
    void SetPlayerOccupant(cIOccupant* o) override { occupant = o; }
    uint32_t viewed = 0;  // the aircraft last handed over for the user to fly
    void SetViewedOccupant(uint32_t netId) override { viewed = netId; }
    void SetChosenType(const char* name, cIOccupantFactory* factory) override {
        chosenType = name ? name : "";
        chosenFactory = factory;
    }
};

class cMachineHost : public cFakeHost {
  public:
    cINetPlayerRegistry* registry = nullptr;
    cINetworker* networker = nullptr;
    cMachineUser* user = nullptr;
    cIWorldService* worldService = nullptr;
    cIMap* map = nullptr;
    std::vector<cIOccupantFactory*> flyable;

    cINetPlayerRegistry* GetNetPlayerRegistry() override { return registry; }
    cINetworker* GetNetworker() override { return networker; }
    cILocalUser* GetLocalUser() override { return user; }
    int32_t GetLocalUserId() override { return user ? int32_t(user->id) : -1; }
    cIWorldService* GetWorldService() override { return worldService; }
    cIMap* GetMap() override { return map; }
    cIOccupant* GetPlayerOccupant() override { return user ? user->occupant : nullptr; }
    cIOccupantFactory** GetFlyableFactories(int32_t* count) override {
        if (count) *count = int32_t(flyable.size());
        return flyable.empty() ? nullptr : flyable.data();
    }
};

struct sMachine {
    explicit sMachine(uint32_t playerId);
    cMachineHost host;
    cNetPlayerRegistry registry{&host};  // it takes players only while the host has a user
    cRelayNetworker networker;
    cMachineUser user;
    std::unique_ptr<cRoster> roster;
    std::vector<std::u16string> chat;
};

// The match server of the test: machines by player id, the host player, groups by id.
class cRelay {
  public:
    std::map<uint32_t, std::unique_ptr<sMachine>> machines;
    uint32_t hostId = 0;
    std::map<int32_t, std::set<uint32_t>> groupMembers;  // group number -> players
    std::set<int32_t> groups;
    std::deque<std::tuple<uint32_t, uint32_t, std::vector<uint8_t>>> queue;  // from, to, bytes
    int32_t delivered = 0;

    // A player joins under a name: every machine's registry learns of every other.
    sMachine& Join(uint32_t id, const std::string& name, int32_t rank = 0);
    void Leave(uint32_t id);
    sMachine& At(uint32_t id) { return *machines.at(id); }
    // Carries queued messages until none are left (bounded).
    void Deliver();
    // A frame on every machine: the formation pass, then the messages it sent.
    void Frame();
    static constexpr int32_t kGroupIdBase = 5000;  // a group's network id: base + number
};
