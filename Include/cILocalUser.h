#pragma once
// The player at this machine: name, player id, pilot record, chosen occupant type and the
// player's occupant. Provided by a plug-in of its own; the host, the occupants, the game mode
// and the front end call it, and skip the call when there is none.
#include <cstdint>

#include "Include/ReservedSlots.h"
#include "Include/cIPlugin.h"

class cIOccupant;
class cIOccupantFactory;
struct sPilotRecord;

class cILocalUser : public cIPlugin {
  public:
    virtual const char* GetChosenTypeName() = 0;  // the occupant type the user chose
    virtual cIOccupantFactory* GetChosenFactory() = 0;
    // The front end's choice: the type's name (the key its factory knows it by, so that the
    // game can place it) and its factory.
    virtual void SetChosenType(const char* typeName, cIOccupantFactory* factory) = 0;
    virtual void HandleUserRequest() = 0;
    virtual const char* GetPlayerName() = 0;
    virtual void SetPlayerName(const char* name) = 0;
    virtual cIOccupant* GetPlayerOccupant() = 0;  // null: none
    // The host changed the user's statistics in this record; it tells the networker next.
    virtual void ScoreChanged(sPilotRecord* record) = 0;
    virtual void SetPlayerId(uint32_t playerId) = 0;
    VANTOREL_RESERVED_SLOT(16)
    VANTOREL_RESERVED_SLOT(17)
    VANTOREL_RESERVED_SLOT(18)
    // Makes the occupant the user's own; null: none. The user keeps a reference while it
    // holds one, so the pointer stays valid after the world lets the occupant go.
    virtual void SetPlayerOccupant(cIOccupant* occupant) = 0;
    VANTOREL_RESERVED_SLOT(20)
    // The occupant the user's view follows, which the user may fly next.
    virtual void SetViewedOccupant(uint32_t netId) = 0;
    VANTOREL_RESERVED_SLOT(22)
    VANTOREL_RESERVED_SLOT(23)
    VANTOREL_RESERVED_SLOT(24)
    virtual uint32_t GetPlayerId() = 0;
    virtual void AfterRegistration() = 0;
    // The user fills the record for the player (id set by the caller).
    virtual void UsePilotRecord(sPilotRecord* record) = 0;
    // The player's occupant is handed back: it died or its carrier let it go.
    virtual void HandOverOccupant(cIOccupant* occupant) = 0;
    virtual void OnServerRole() = 0;
    virtual void Shutdown() = 0;
    // Rank names indexed by the career RANK statistic; the user's array, not to be freed.
    virtual const char* const* GetRankNames(int32_t* count) = 0;
    virtual int32_t GetRankFor(const sPilotRecord* record) = 0;  // 1..9 is a rank; else none
    VANTOREL_RESERVED_SLOT(33)
    VANTOREL_RESERVED_SLOT(34)
    virtual void AddToStatistic(int32_t table, int32_t index, int32_t delta) = 0;
};

// The plug-in object that answers IID_LocalUser.
class cILocalUserFactory : public cIPlugin {
  public:
    virtual bool Create(cILocalUser** out) = 0;  // *out null when none was made
};
