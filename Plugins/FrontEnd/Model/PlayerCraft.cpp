/*
 * Keeps the player's chosen aircraft type and, while a game runs, turns it into the occupant the
 * player flies. A choice passes from Choose through SetType to ApplyChoice, which spawns or
 * replaces the occupant, records its id and parks it; Choose then unparks it if the player was
 * already flying. Without a running game the choice is only stored. The occupant is held by id and
 * looked up in the roster at each use, so one that has left the world is simply not found.
 */
#include "Plugins/FrontEnd/Model/PlayerCraft.h"

#include "Include/cILocalUser.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/UnitCore/OccupantData.h"

// With check set, a type the catalogue does not know is refused and the earlier choice stands.
// Without it the type is taken as given, and IsChosen() is false afterwards.
bool cPlayerCraft::Choose(bool check, const std::string& folder, const std::string& typeName) {
    cRoster* roster = cRoster::Instance();
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    if (!roster || !catalog || !cModeFlags::Instance()) return false;
    if (check) {
        bool found = false;
        catalog->FindType(folder, typeName, &found, nullptr);
        if (!found) return false;
    }
    // Asked before SetType, because ApplyChoice parks the new occupant and the answer would then
    // no longer tell whether the player was flying.
    bool parked = true;
    roster->IsLocalOccupantParked(&parked);
    if (!SetType(folder, typeName)) return false;
    // SetType has set this to true, which ApplyChoice needs in order to act; only now may it take
    // the value of check.
    mChosen = check;
    mFolder = folder;
    mTypeName = typeName;
    // A player who was flying keeps flying the new type.
    if (!parked) ClearOccupantState();
    return true;
}

bool cPlayerCraft::Reapply() {
    // Copies, because Choose takes references and assigns to these same members.
    const std::string folder = mFolder;
    const std::string typeName = mTypeName;
    return Choose(mChosen, folder, typeName);
}

bool cPlayerCraft::SetType(const std::string& folder, const std::string& typeName) {
    mChosen = true;
    mFolder = folder;
    mTypeName = typeName;
    bool running = false;
    HasRunningGame(&running);
    if (running) ApplyChoice();
    return true;
}

// True does not mean that an occupant was made: if a needed object is missing or the spawn fails,
// the previous occupant and its id stay recorded.
bool cPlayerCraft::ApplyChoice() {
    cISimHost* host = GetHost();
    cRoster* roster = cRoster::Instance();
    cILocalUser* user = host ? host->GetLocalUser() : nullptr;
    if (!host || !roster || !cOccupantCatalog::Instance() || !user || !mChosen) return true;
    int32_t side = -1;
    roster->GetLocalSide(&side);
    cIOccupant* previous = host->GetPlayerOccupant();
    // A new type keeps the view the player had: left in the first-person view, the aircraft
    // flown from behind would hide its status bar as if its cockpit were shown.
    const bool previousFpp = previous && previous->GetFPP();
    int32_t id = 0;
    const bool made = previous ? roster->ReplacePlayerOccupant(side, int32_t(previous->GetNetID()),
                                                               mFolder, mTypeName, &id)
                               : roster->SpawnPlayerOccupant(side, mFolder, mTypeName, &id);
    cIOccupant* occupant = nullptr;
    if (!made || !roster->FindWorldOccupant(id, &occupant)) return true;
    // Holds only during the set-up; both branches below set the final view.
    occupant->SetFPP(true);
    // The id must be recorded before parking, since ParkOccupant finds its occupant through it.
    mHasOccupant = true;
    mOccupantId = id;
    ParkOccupant();
    cOccupantData* data = occupant->GetOccupantData();
    user->SetChosenType(data ? data->mTypeName : mTypeName.c_str(), occupant->GetFactory());
    // Only a player without an occupant is handed the new one here; a replacement just gets the
    // earlier view back.
    if (!previous) {
        user->SetPlayerOccupant(occupant);
        occupant->SetFPP(false);
        occupant->SetShapeDisplay(true);
    } else {
        occupant->SetFPP(previousFpp);
    }
    occupant->NotifyNetworkOfCreation();
    occupant->NotifyNetworkOfUpdate();
    return true;
}

cIOccupant* cPlayerCraft::CraftOccupant() {
    cRoster* roster = cRoster::Instance();
    cIOccupant* occupant = nullptr;
    if (mHasOccupant && roster) roster->FindWorldOccupant(mOccupantId, &occupant);
    return occupant;
}

bool cPlayerCraft::RemoveCraftOccupant() {
    cISimHost* host = GetHost();
    cRoster* roster = cRoster::Instance();
    if (cIOccupant* occupant = CraftOccupant(); occupant && roster) {
        cILocalUser* user = host ? host->GetLocalUser() : nullptr;
        // The local user lets go of the occupant before it is retired, so as not to be left
        // holding it.
        if (user && host->GetPlayerOccupant() == occupant) user->SetPlayerOccupant(nullptr);
        roster->RetireOccupant(mOccupantId);
    }
    // Forgets the id only if the roster no longer finds the occupant.
    return RefreshOccupant();
}

bool cPlayerCraft::RefreshOccupant() {
    if (mHasOccupant && !CraftOccupant()) {
        mHasOccupant = false;
        mOccupantId = 0;
    }
    return true;
}

bool cPlayerCraft::GetOccupant(cIOccupant** out) {
    if (out) *out = CraftOccupant();
    return true;
}

bool cPlayerCraft::ParkOccupant() {
    cIOccupant* occupant = CraftOccupant();
    if (!occupant) return true;
    // The display setting is put back after the state change, so parking does not alter it for the
    // caller.
    const bool shown = occupant->GetShapeDisplay();
    occupant->SetState(kParkedStates, true);
    occupant->NotifyNetworkOfUpdate();
    occupant->SetShapeDisplay(shown);
    return true;
}

// Undoes the state bits of ParkOccupant but, unlike it, sends no network update itself.
bool cPlayerCraft::ClearOccupantState() {
    cIOccupant* occupant = CraftOccupant();
    if (!occupant) return true;
    const bool shown = occupant->GetShapeDisplay();
    occupant->SetState(kParkedStates, false);
    occupant->SetShapeDisplay(shown);
    return true;
}
