#pragma once
// The front end's view of the players of a network game. It keeps no player list: every
// record lives in the network player registry and is read there by player id; the local
// player's record is changed in place and published. On top of that: sorted player lists,
// sides, occupant look-ups, joining and leaving a side, the pilot state, the network alarms,
// the front-end messages players send each other (flight slots, orders, chat) and the
// formation (flight-slot) bookkeeping every machine keeps in step.
//
// Everything runs on the main thread. The host it works through is the module's, or the one a
// test gives it (several rosters then stand for several machines).
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Include/sColor.h"
#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Kit/Singleton.h"
#include "Plugins/FrontEnd/Kit/WideText.h"

class cILocalUser;
class cIMap;
class cINetPlayerRegistry;
class cINetworker;
class cIOccupant;
class cIOccupantFactory;
class cISimHost;
class cIWorld;
class cOccupantData;
struct sPilotRecord;

// The player colours: ten bands of 20 rows; column 0 of rows 0, 20, ... holds the colours.
inline constexpr sDataFile kPlayerColourKeyFile = {"", "NetPlayerColorKey.pcx", 20, 200};

inline constexpr int32_t kOrderTargets = 5;

// The order block of a pilot record: 28 bytes, as the orders message carries it.
struct sOrderBlock {
    int32_t code = -1;  // 0 escort .. 7 kamikaze; -1 none
    int32_t issuer = 0;
    int32_t targets[kOrderTargets] = {-1, -1, -1, -1, -1};  // occupant net ids; -1 none
};
static_assert(sizeof(sOrderBlock) == 28);

struct sFormationEntry {
    std::string name;
    int32_t slot = 255;  // 255 none
    int32_t side = -1;
    uint32_t playerId = 0;  // 0: nobody holds it now
    bool sent = false;      // a flight-slot message for the slot went out and has not shown yet
};

// Flight-slot byte values of a pilot record.
inline constexpr uint8_t kSlotWaiting = 64;
inline constexpr uint8_t kSlotRosterFull = 128;
inline constexpr uint8_t kSlotNameTaken = 129;
inline constexpr uint8_t kSlotSideChanged = 130;
inline constexpr uint8_t kSlotNone = 255;

// Pilot states of a pilot record: where the player is in the game's flow.
inline constexpr int32_t kPilotPreparing = 1;
inline constexpr int32_t kPilotBriefing = 2;
inline constexpr int32_t kPilotReady = 3;
inline constexpr int32_t kPilotFlying = 4;
inline constexpr int32_t kPilotDebriefing = 5;  // the last state

// The network alarms: the take-off countdown and the game's time limit.
inline constexpr int32_t kTakeOffAlarm = 1;
inline constexpr int32_t kGameTimeAlarm = 2;

// Order states of a pilot record.
inline constexpr int32_t kOrdersNone = 0;
inline constexpr int32_t kOrdersDeclined = 1;
inline constexpr int32_t kOrdersPending = 2;

class cRoster : public cSingleton<cRoster> {
  public:
    static constexpr int32_t kColours = 10;
    static constexpr int32_t kMaxChatChars = 255;

    // A roster that works through this host instead of the module's (a test's machine).
    explicit cRoster(cISimHost* host);
    virtual ~cRoster();

    // ---- Registry access and the local record ----
    bool GetPlayerRegistry(cINetPlayerRegistry** out);
    int32_t GetLastChangeTime();
    void PlayerJoined(const sPilotRecord* record);
    void PlayerLeft(int32_t playerId, bool hostLeft);
    void PlayerChanged(const sPilotRecord* record);
    sPilotRecord* GetPlayerRecord(int32_t playerId);
    sPilotRecord** GetPlayers(int32_t* count);
    void ReleasePlayers(sPilotRecord** players);
    int32_t GetPlayersAdded();
    int32_t GetPlayersRemoved();
    int32_t GetPlayerUpdates();
    int32_t GetPlayerCount();
    bool GetLocalRecord(sPilotRecord** out);
    bool PublishLocalRecord();
    bool GetPlayerColor(int32_t index, sColor* out) const;  // the default colour past the list

    // ---- Fields of a player's record ----
    bool GetScore(int32_t player, int32_t* out);
    bool GetOverall(int32_t player, int32_t* out);
    bool GetAwardCount(int32_t player, int32_t kind, int32_t* out);
    bool GetTotalScore(int32_t player, int32_t* out);
    bool GetTotalOverall(int32_t player, int32_t* out);
    bool GetTotalDeaths(int32_t player, int32_t* out);
    bool GetTotalCrashes(int32_t player, int32_t* out);
    bool GetTotalBailouts(int32_t player, int32_t* out);
    bool GetTotalAwardCount(int32_t player, int32_t kind, int32_t* out);
    bool GetRank(int32_t player, int32_t* out);
    bool GetOrderState(int32_t player, int32_t* out);
    bool GetPlayerOccupantId(int32_t player, int32_t* out);
    bool GetPilotState(int32_t player, int32_t* out);
    bool GetPlayerSide(int32_t player, int32_t* out);
    bool GetFlightSlot(int32_t player, int32_t* out);
    bool GetSlotStatus(int32_t player, bool* waiting, bool* refused, int32_t* slotByte);
    bool GetLocalSlotStatus(bool* waiting, bool* refused, int32_t* slotByte);
    bool HasPlayer(int32_t player, bool* present);

    // ---- Players and sides ----
    bool GetLocalPlayerId(int32_t* out);
    bool IsLocalPlayerHost(bool* host);
    int32_t GetHostPlayerId();
    bool GetLocalSide(int32_t* out);
    static bool SideFromGameType(int32_t number, int32_t* side);
    static int32_t GetSideGroup(int32_t side);
    int32_t GetSideGroupId(int32_t side);
    bool ListPlayers(std::vector<int32_t>* out);
    bool ListPlayersOnSide(int32_t side, std::vector<int32_t>* out);
    bool ListPlayersByRank(std::vector<int32_t>* out);
    bool ListSidePlayersByRank(int32_t side, std::vector<int32_t>* out);
    bool ListAllPlayersByScore(std::vector<int32_t>* out);
    bool ListPlayersByScore(int32_t side, std::vector<int32_t>* out);
    bool FindTopScorer(int32_t* player, int32_t* score);
    bool FindPlayerBySlot(int32_t side, int32_t slot, bool* found, int32_t* player);

    // ---- Occupants (nothing while no game runs) ----
    bool FindWorldOccupant(int32_t occupantId, cIOccupant** out);
    bool OccupantExists(int32_t occupantId, bool* exists);
    bool ListWorldOccupants(std::vector<int32_t>* out);
    bool GetPlayerOccupant(int32_t player, cIOccupant** out);
    bool GetPlayerOccupantData(int32_t player, cOccupantData** out);
    bool RefreshOccupantOwners();
    bool FindPlayerByOccupant(int32_t occupantId, bool* found, int32_t* player);
    bool GetOccupantSide(int32_t occupantId, int32_t* side);
    bool IsOnLocalSide(int32_t occupantId, bool* onSide);
    bool GetPlayerStatus(int32_t player, uint32_t* mask);
    bool SetPlayerStatus(int32_t player, uint32_t mask, bool on);
    bool IsLocalRejuvinating(bool* on);
    bool ClearLocalRejuvinating();
    bool IsLocalOccupantParked(bool* parked);
    static uint32_t StatusToStates(uint32_t mask);
    static uint32_t StatesToStatus(uint32_t states);

    // ---- Joining, pilot state and alarms ----
    bool JoinSide(int32_t side, bool* done);
    bool LeaveSide();
    bool SetPilotState(int32_t state);
    bool AreAllPlayersReady(bool* ready);
    bool StartTakeoffAlarm();
    bool StartRoundAlarm();

    // ---- Chat ----
    bool ComposeChatLine(const cWideText& text, cWideText* out);
    bool SendChatToAll(const cWideText& text);
    bool SendChatToSide(const cWideText& text, int32_t side);
    // The game's own announcement to a side: sent as it stands, under no pilot's name.
    bool SendNoticeToSide(const cWideText& text, int32_t side);
    bool SendChatToPlayer(const cWideText& text, int32_t player);
    bool ShowChatLocally(const cWideText& text);

    // ---- Front-end messages ----
    bool SendFrontEndMessage(const void* inner, int32_t length, int32_t target);
    bool HandleFrontEndMessage(const void* inner, int32_t length, int32_t sender);
    // A message from the network. Sender 0 is this machine's own broadcast handed back by a
    // loop-back networker: it was shown when it was sent, so it is not taken again.
    bool ReceiveFrontEndMessage(const void* inner, int32_t length, int32_t sender);
    bool SendFlightSlot(int32_t player, int32_t slot);
    bool SendOrders(int32_t player, bool accepted, const sOrderBlock& block);
    bool SendChatMessage(int32_t target, const cWideText& text);
    bool SetLocalFlightSlot(int32_t slot);

    // ---- Formations ----
    bool AssignFlightSlots();
    bool AssignFlightSlotsOnSide(int32_t side);
    bool AssignFlightSlot(int32_t player);
    bool FindFreeFlightSlot(int32_t side, bool* found, int32_t* slot) const;
    bool GrantFlightSlot(int32_t player, int32_t slot);
    bool RefuseFlightSlot(int32_t player, int32_t code);
    bool AddFormationEntry(const sFormationEntry& entry);
    bool FindFormationEntry(const std::string& name, sFormationEntry** out);
    bool ClearFormationTable();
    bool ForgetDepartedPlayers();
    void MarkRefusalSent(int32_t player) { mRefusals.insert(player); }
    bool IsRefusalSent(int32_t player, bool* sent) const;
    void UnmarkRefusalSent(int32_t player) { mRefusals.erase(player); }

    // ---- Orders ----
    bool GiveOrders(int32_t target, int32_t code, const std::vector<int32_t>& targets);
    bool AcceptOrders();
    bool DeclineOrders();
    bool ReceiveOrders(int32_t sender, bool accepted, const sOrderBlock& block);
    bool GetPendingOrders(int32_t player, int32_t* code, int32_t* issuer,
                          std::vector<int32_t>* targets);
    bool GetAcceptedOrders(int32_t player, int32_t* code, int32_t* issuer,
                           std::vector<int32_t>* targets);
    bool SetPendingOrders(int32_t code, int32_t issuer, const std::vector<int32_t>& targets);
    bool SetAcceptedOrders(int32_t code, int32_t issuer, const std::vector<int32_t>& targets);
    bool SetOrderState(int32_t state);
    bool PruneOrders();
    bool ComposeOrderText(int32_t code, const std::vector<int32_t>& targets, cWideText* out);

    // ---- The player's aircraft occupant ----
    bool SpawnPlayerOccupant(int32_t side, const std::string& folder, const std::string& typeName,
                             int32_t* id);
    bool ReplacePlayerOccupant(int32_t side, int32_t occupantId, const std::string& folder,
                               const std::string& typeName, int32_t* newId);
    bool RetireOccupant(int32_t occupantId);

    // Where received chat lines go; the front end's chat log unless a test sets another.
    void SetChatSink(std::function<void(const cWideText&)> sink) { mChatSink = std::move(sink); }
    const std::map<std::string, sFormationEntry>& FormationTable() const { return mFormation; }

  private:
    friend class cSingleton<cRoster>;
    cRoster();

    cISimHost* Host() const;
    cINetworker* Networker() const;
    cINetPlayerRegistry* Registry() const;
    cILocalUser* LocalUser() const;
    cIWorld* World() const;
    void LoadColours();
    // The field at `read` of the player's record; false (out at its default) without one.
    template <class tRead>
    bool ReadField(int32_t player, int32_t* out, int32_t fallback, tRead&& read);
    bool SortPlayers(int primaryTable, int primaryIndex, int secondaryIndex,
                     std::vector<int32_t>* out);
    bool GetOrders(int32_t player, bool accepted, int32_t* code, int32_t* issuer,
                   std::vector<int32_t>* targets);
    bool SetOrders(bool accepted, int32_t code, int32_t issuer,
                   const std::vector<int32_t>& targets);
    void ResetOrderBlocks(sPilotRecord* record);
    bool ChatNameIsSenders(const cWideText& text, int32_t sender, cWideText* shown);
    void ShowChat(const cWideText& text);

    cISimHost* mHost = nullptr;  // null: the module's host
    std::vector<sColor> mColours;
    std::map<int32_t, int32_t> mOwners;  // occupant net id -> player id
    int32_t mOwnersStamp = 0;
    bool mOwnersBuilt = false;
    bool mCreatedGroups = false;
    std::map<std::string, sFormationEntry> mFormation;
    std::set<int32_t> mRefusals;
    std::function<void(const cWideText&)> mChatSink;
};

cIOccupantFactory* FindFlyableFactory(const std::string& folder, const std::string& typeName,
                                      cISimHost* host = nullptr);
