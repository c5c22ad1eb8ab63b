#pragma once
// The aircraft type the player chose (folder and NAME) and the occupant made from it: spawned
// at a start point of the player's side or made by replacing the type of the occupant the
// player flies, handed to the local user, and kept parked (hidden and out of play) until the
// flight screen lets it go.
#include <cstdint>
#include <string>

#include "Plugins/FrontEnd/Kit/Singleton.h"

class cIOccupant;

// The three occupant state bits that park an occupant together.
inline constexpr uint32_t kParkedStates = 0x10060;

class cPlayerCraft : public cSingleton<cPlayerCraft> {
  public:
    virtual ~cPlayerCraft() = default;

    bool Choose(bool check, const std::string& folder, const std::string& typeName);
    bool Reapply();
    bool SetType(const std::string& folder, const std::string& typeName);
    bool ApplyChoice();  // true
    bool RemoveCraftOccupant();
    bool RefreshOccupant();              // true
    bool GetOccupant(cIOccupant** out);  // true; null without an occupant
    bool ParkOccupant();
    bool ClearOccupantState();

    bool IsChosen() const { return mChosen; }
    const std::string& Folder() const { return mFolder; }
    const std::string& TypeName() const { return mTypeName; }
    bool HasOccupant() const { return mHasOccupant; }
    int32_t OccupantId() const { return mOccupantId; }

  private:
    friend class cSingleton<cPlayerCraft>;
    cPlayerCraft() = default;
    cIOccupant* CraftOccupant();

    bool mChosen = false;
    std::string mFolder;
    std::string mTypeName;
    bool mHasOccupant = false;
    int32_t mOccupantId = 0;
};
