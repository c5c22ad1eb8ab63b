#pragma once
// Our local user: the player at this machine. It keeps the player's name, id, statistics, the
// occupant type chosen in the front end and the player's occupant, and fills the pilot records
// the host registers for the player. It is found by the host through IID_LocalUser.
#include <cstdint>
#include <string>

#include "Include/cILocalUser.h"
#include "Include/sPilotRecord.h"

class cISimHost;

inline constexpr const char* kDefaultPlayerName = "Player";
inline constexpr int32_t kRankCount = 10;  // rank 0 (none) and ranks 1 to 9

class cLocalUser : public cILocalUser {
  public:
    explicit cLocalUser(cISimHost* host);
    ~cLocalUser() override;
    cLocalUser(const cLocalUser&) = delete;
    cLocalUser& operator=(const cLocalUser&) = delete;

    int32_t QueryInterface(const GUID& id, void** out) override;
    const char* GetChosenTypeName() override { return mChosenType.c_str(); }
    cIOccupantFactory* GetChosenFactory() override { return mChosenFactory; }
    void SetChosenType(const char* typeName, cIOccupantFactory* factory) override;
    void HandleUserRequest() override {}
    const char* GetPlayerName() override { return mName.c_str(); }
    void SetPlayerName(const char* name) override;
    cIOccupant* GetPlayerOccupant() override { return mOccupant; }
    void ScoreChanged(sPilotRecord* record) override;
    void SetPlayerId(uint32_t playerId) override { mPlayerId = playerId; }
    void SetPlayerOccupant(cIOccupant* occupant) override;
    void SetViewedOccupant(uint32_t netId) override { mViewedNetId = netId; }
    uint32_t GetPlayerId() override { return mPlayerId; }
    void AfterRegistration() override { mRegistered = true; }
    void UsePilotRecord(sPilotRecord* record) override;
    void HandOverOccupant(cIOccupant* occupant) override;
    void OnServerRole() override { mServer = true; }
    void Shutdown() override;
    const char* const* GetRankNames(int32_t* count) override;
    int32_t GetRankFor(const sPilotRecord* record) override;
    void AddToStatistic(int32_t table, int32_t index, int32_t delta) override;

    // What the host told the user; for the user's own use and its tests.
    uint32_t GetViewedOccupant() const { return mViewedNetId; }
    bool IsRegistered() const { return mRegistered; }
    bool IsServer() const { return mServer; }
    int32_t GetStatistic(int32_t table, int32_t index) const;

  private:
    cISimHost* mHost;
    std::string mName = kDefaultPlayerName;
    uint32_t mPlayerId = 0;
    std::string mChosenType;
    cIOccupantFactory* mChosenFactory = nullptr;
    cIOccupant* mOccupant = nullptr;  // a reference is held while set
    uint32_t mViewedNetId = 0;
    bool mRegistered = false;
    bool mServer = false;
    int32_t mStats[kPilotStatTables][kPilotStatEntries] = {};
};

// The module's plug-in object: answers IID_LocalUser and makes the user.
class cLocalUserFactory : public cILocalUserFactory {
  public:
    explicit cLocalUserFactory(cISimHost* host) : mHost(host) {}
    ~cLocalUserFactory() override;
    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Create(cILocalUser** out) override;

  private:
    cISimHost* mHost;
};
