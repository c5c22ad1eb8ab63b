// The roster's reading of player records: fields, sorted lists, sides, the players' occupants
// and their status; joining and leaving a side, the pilot state and the network alarms.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "Include/OccupantStates.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cINetPlayerRegistry.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/sPilotRecord.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Model/MedalTable.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

// These codes are what a record's sideCode holds. Callers of the roster see side numbers instead:
// 0 for allied, 1 for axis and -1 for neither.
constexpr uint8_t kSideNone = 0;
constexpr uint8_t kSideJoined = 16;
constexpr uint8_t kSideAllied = 17;
constexpr uint8_t kSideAxis = 18;

constexpr int32_t kTakeoffSeconds = 300;

// Status bits of a player and the occupant state bits they stand for.
struct sStatusBit {
    uint32_t status;
    uint32_t state;
};
// One table serves both directions, StatusToStates and StatesToStatus, so each row must stay one
// status bit paired with its state. A bit with no row here, such as 0x200, is dropped by either
// conversion.
constexpr sStatusBit kStatusBits[] = {
    {0x1, kOccWeaponGroup0},      {0x2, kOccWeaponGroup0 << 1},
    {0x4, kOccWeaponGroup0 << 2}, {0x8, kOccWeaponGroup0 << 3},
    {0x10, kOccHealthHigh},       {0x20, kOccHealthMid},
    {0x40, kOccHealthLow},        {0x80, kOccDead},
    {0x100, kOccRejuvenated},     {0x1000, kOccHidden},
    {0x2000, kOccUndamageable},   {0x4000, kOccOutOfPlay},
};
constexpr uint32_t kStatusDead = 0x80;
constexpr uint32_t kStatusRejuvinating = 0x100;
// Equals 0x7000; IsLocalOccupantParked wants the three bits together, not one of them.
constexpr uint32_t kStatusParked = 0x1000 | 0x2000 | 0x4000;

// Codes 17 and 18 become 0 and 1. Both kSideNone and kSideJoined become -1, so a caller with only
// the side number can't tell a player who has not joined from one who joined without a side.
int32_t SideOfCode(uint8_t code) {
    return code == kSideAllied ? 0 : code == kSideAxis ? 1 : -1;
}

// Reverses SideOfCode for 0 and 1. Any other number is stored as 16, which later reads back as -1.
uint8_t CodeOfSide(int32_t side) {
    return side == 0 ? kSideAllied : side == 1 ? kSideAxis : kSideJoined;
}

}  // namespace

// ---- Fields ----

template <class tRead>
bool cRoster::ReadField(int32_t player, int32_t* out, int32_t fallback, tRead&& read) {
    // The fallback goes out first, so the caller's variable is defined even when the record is
    // missing. With a null out the result merely tells whether the player has a record, and read
    // is not called.
    if (out) *out = fallback;
    const sPilotRecord* record = GetPlayerRecord(player);
    if (!record) return false;
    if (out) *out = read(*record);
    return true;
}

// Column 0 holds the score in the game table as well as in the career table; GetTotalScore reads
// the same column of the other one.
bool cRoster::GetScore(int32_t player, int32_t* out) {
    return ReadField(player, out, 0, [](auto& r) { return r.stats[kStatsGame][0]; });
}

bool cRoster::GetOverall(int32_t player, int32_t* out) {
    return ReadField(player, out, 0, [](auto& r) { return r.stats[kStatsGame][kStatOverall]; });
}

bool cRoster::GetAwardCount(int32_t player, int32_t kind, int32_t* out) {
    if (out) *out = 0;
    // A kind without a column gives a negative index. It has to be turned away before the lambda
    // uses it as a subscript, and out was zeroed above because ReadField is not reached on that
    // path.
    const int32_t index = GetAwardStatIndex(kind);
    if (index < 0) return false;
    return ReadField(player, out, 0, [index](auto& r) { return r.stats[kStatsGame][index]; });
}

bool cRoster::GetTotalScore(int32_t player, int32_t* out) {
    return ReadField(player, out, 0, [](auto& r) { return r.stats[kStatsCareer][0]; });
}

bool cRoster::GetTotalOverall(int32_t player, int32_t* out) {
    return ReadField(player, out, 0, [](auto& r) { return r.stats[kStatsCareer][kStatOverall]; });
}

bool cRoster::GetTotalDeaths(int32_t player, int32_t* out) {
    return ReadField(player, out, 0, [](auto& r) { return r.stats[kStatsCareer][kStatDeaths]; });
}

bool cRoster::GetTotalCrashes(int32_t player, int32_t* out) {
    return ReadField(player, out, 0, [](auto& r) { return r.stats[kStatsCareer][kStatCrashes]; });
}

bool cRoster::GetTotalBailouts(int32_t player, int32_t* out) {
    return ReadField(player, out, 0, [](auto& r) { return r.stats[kStatsCareer][kStatBailouts]; });
}

bool cRoster::GetTotalAwardCount(int32_t player, int32_t kind, int32_t* out) {
    if (out) *out = 0;
    const int32_t index = GetAwardStatIndex(kind);
    if (index < 0) return false;
    return ReadField(player, out, 0, [index](auto& r) { return r.stats[kStatsCareer][index]; });
}

// Rank is taken from the career table, the same cell ListPlayersByRank sorts on.
bool cRoster::GetRank(int32_t player, int32_t* out) {
    return ReadField(player, out, 0, [](auto& r) { return r.stats[kStatsCareer][kStatRank]; });
}

bool cRoster::GetOrderState(int32_t player, int32_t* out) {
    return ReadField(player, out, -1, [](auto& r) { return int32_t(r.orderState); });
}

// An id of 0 means the player has no occupant, also when the call succeeds; GetPlayerOccupant and
// RefreshOccupantOwners test for it.
bool cRoster::GetPlayerOccupantId(int32_t player, int32_t* out) {
    return ReadField(player, out, 0, [](auto& r) { return int32_t(r.occupantNetId); });
}

bool cRoster::GetPilotState(int32_t player, int32_t* out) {
    if (!ReadField(player, out, 0, [](auto& r) { return int32_t(r.pilotState); })) return false;
    // Accepts 0 to kPilotDebriefing, the range SetPilotState lets through. A stored value outside
    // it is reported like a missing player, as 0 and false.
    if (out && (*out < 0 || *out > kPilotDebriefing)) {
        *out = 0;
        return false;
    }
    return true;
}

bool cRoster::GetPlayerSide(int32_t player, int32_t* out) {
    return ReadField(player, out, -1, [](auto& r) { return SideOfCode(r.sideCode); });
}

// Stored numbers above 9 are not seats in a flight, so they come out as kSlotNone and false, just
// as for an unknown player. Use GetSlotStatus when the raw number matters.
bool cRoster::GetFlightSlot(int32_t player, int32_t* out) {
    int32_t slot = kSlotNone;
    if (!ReadField(player, &slot, kSlotNone, [](auto& r) { return int32_t(r.flightSlot); }) ||
        slot > 9) {
        if (out) *out = kSlotNone;
        return false;
    }
    if (out) *out = slot;
    return true;
}

bool cRoster::GetSlotStatus(int32_t player, bool* waiting, bool* refused, int32_t* slotByte) {
    if (waiting) *waiting = false;
    if (refused) *refused = false;
    int32_t value = kSlotNone;
    if (!ReadField(player, &value, kSlotNone, [](auto& r) { return int32_t(r.flightSlot); })) {
        if (slotByte) *slotByte = kSlotNone;
        return false;
    }
    if (slotByte) *slotByte = value;
    if (waiting) *waiting = value == kSlotWaiting;
    // Every code from kSlotRosterFull upwards counts as a refusal, so a new code placed in that
    // range is taken as one too.
    if (refused) *refused = value >= kSlotRosterFull;
    return true;
}

bool cRoster::GetLocalSlotStatus(bool* waiting, bool* refused, int32_t* slotByte) {
    // Without a local user GetSlotStatus is not reached, so the three outputs get their defaults
    // here. JoinSide passes null for the ones it doesn't need.
    int32_t id = 0;
    if (!GetLocalPlayerId(&id)) {
        if (waiting) *waiting = false;
        if (refused) *refused = false;
        if (slotByte) *slotByte = kSlotNone;
        return false;
    }
    return GetSlotStatus(id, waiting, refused, slotByte);
}

// An absent player is an answer, not a failure: the result is true and present carries the
// finding.
bool cRoster::HasPlayer(int32_t player, bool* present) {
    if (present) *present = GetPlayerRecord(player) != nullptr;
    return true;
}

// ---- Players and sides ----

bool cRoster::GetLocalPlayerId(int32_t* out) {
    if (out) *out = 0;
    cILocalUser* user = LocalUser();
    if (!user) return false;
    if (out) *out = int32_t(user->GetPlayerId());
    return true;
}

bool cRoster::IsLocalPlayerHost(bool* host) {
    // The answer starts as true and stays so when the user or networker is missing. Callers
    // therefore have to test the return value before host, as JoinSide, LeaveSide and the alarms
    // do.
    if (host) *host = true;
    int32_t id = 0;
    cINetworker* networker = Networker();
    if (!GetLocalPlayerId(&id) || !networker) return false;
    if (host) *host = uint32_t(id) == networker->GetHostPlayerID();
    return true;
}

int32_t cRoster::GetHostPlayerId() {
    cINetworker* networker = Networker();
    return networker ? int32_t(networker->GetHostPlayerID()) : 0;
}

bool cRoster::GetLocalSide(int32_t* out) {
    int32_t id = 0;
    if (!GetLocalPlayerId(&id)) {
        if (out) *out = -1;
        return false;
    }
    return GetPlayerSide(id, out);
}

bool cRoster::SideFromGameType(int32_t number, int32_t* side) {
    if (side) *side = number == 1 ? 0 : number == 2 ? 1 : -1;
    return true;
}

// Network groups are numbered 1 for allied, 2 for axis and 3 for everyone else. JoinSide creates
// and LeaveSide destroys this same range of 1 to 3.
int32_t cRoster::GetSideGroup(int32_t side) {
    return side == 0 ? 1 : side == 1 ? 2 : 3;
}

// JoinSide takes 0 as a sign that the group does not exist yet; a missing networker gives the same
// value.
int32_t cRoster::GetSideGroupId(int32_t side) {
    cINetworker* networker = Networker();
    return networker ? networker->GetGroupID(GetSideGroup(side)) : 0;
}

bool cRoster::ListPlayers(std::vector<int32_t>* out) {
    if (!out) return false;
    out->clear();
    cINetPlayerRegistry* registry = Registry();
    if (!registry) return false;
    uint32_t* ids = nullptr;
    int32_t count = 0;
    if (!registry->GetPlayerIDs(&ids, &count)) return false;
    for (int32_t i = 0; ids && i < count; ++i) out->push_back(int32_t(ids[i]));
    // The id array belongs to the registry and must go back to it, so the ids are copied out
    // first.
    registry->ReleasePlayerIDs(&ids);
    return true;
}

bool cRoster::ListPlayersOnSide(int32_t side, std::vector<int32_t>* out) {
    // Listing into a separate vector leaves the caller's list untouched when the registry can't be
    // read.
    std::vector<int32_t> all;
    if (!out || !ListPlayers(&all)) return false;
    out->clear();
    for (int32_t id : all) {
        int32_t playerSide = -1;
        // Players whose record can't be read are skipped. Asking for side -1 returns those with
        // code 0 as well as those with code 16.
        if (GetPlayerSide(id, &playerSide) && playerSide == side) out->push_back(id);
    }
    return true;
}

// A selection sort, so that full ties keep the registry's order.
bool cRoster::SortPlayers(int table, int primaryIndex, int secondaryIndex,
                          std::vector<int32_t>* out) {
    std::vector<int32_t> left;
    if (!out || !ListPlayers(&left)) return false;
    out->clear();
    while (!left.empty()) {
        size_t best = 0;
        int32_t bestPrimary = 0, bestSecondary = 0;
        for (size_t i = 0; i < left.size(); ++i) {
            const sPilotRecord* record = GetPlayerRecord(left[i]);
            // A missing record ends the sort with out partly filled, so the list is of use only
            // when the result is true.
            if (!record) return false;
            const int32_t primary = record->stats[table][primaryIndex];
            const int32_t secondary = record->stats[table][secondaryIndex];
            // Strict comparisons let the earlier player win a full tie. For the pairs (5,2),
            // (5,7), (5,7) the first pass picks the second player, the next pass the third, and
            // the first player comes last.
            if (i == 0 || primary > bestPrimary ||
                (primary == bestPrimary && secondary > bestSecondary)) {
                best = i;
                bestPrimary = primary;
                bestSecondary = secondary;
            }
        }
        out->push_back(left[best]);
        left.erase(left.begin() + std::ptrdiff_t(best));
    }
    return true;
}

bool cRoster::ListPlayersByRank(std::vector<int32_t>* out) {
    return SortPlayers(kStatsCareer, kStatRank, kStatOverall, out);
}

bool cRoster::ListAllPlayersByScore(std::vector<int32_t>* out) {
    return SortPlayers(kStatsGame, 0, kStatOverall, out);
}

namespace {
// Removes the players of other sides in place, so the sorted order survives. It returns true so
// that it can be chained after a list call with &&; that call fails on a null list, which is why
// the pointer can be used here without a test.
template <class tRoster>
bool KeepSide(tRoster* roster, int32_t side, std::vector<int32_t>* list) {
    std::erase_if(*list, [&](int32_t id) {
        int32_t playerSide = -1;
        return !roster->GetPlayerSide(id, &playerSide) || playerSide != side;
    });
    return true;
}
}  // namespace

bool cRoster::ListSidePlayersByRank(int32_t side, std::vector<int32_t>* out) {
    return ListPlayersByRank(out) && KeepSide(this, side, out);
}

bool cRoster::ListPlayersByScore(int32_t side, std::vector<int32_t>* out) {
    return ListAllPlayersByScore(out) && KeepSide(this, side, out);
}

bool cRoster::FindTopScorer(int32_t* player, int32_t* score) {
    if (player) *player = 0;
    if (score) *score = 0;
    std::vector<int32_t> ids;
    if (!ListPlayers(&ids) || ids.empty()) return false;
    bool any = false;
    int32_t best = 0;  // kept here: the caller may not want the score
    for (int32_t id : ids) {
        int32_t value = 0;
        if (!GetScore(id, &value)) continue;
        // The any flag lets the first readable score win even if it is negative: with -3 and -5
        // the best is -3, not the initial 0. On equal scores the earlier player stays.
        if (!any || value > best) {
            any = true;
            best = value;
            if (player) *player = id;
        }
    }
    if (score) *score = best;
    return any;
}

bool cRoster::FindPlayerBySlot(int32_t side, int32_t slot, bool* found, int32_t* player) {
    if (found) *found = false;
    if (player) *player = 0;
    // Side -1 stands for the local player alone, who sits at slot 0. Other slots are empty there,
    // which is a successful call with found false.
    if (side == -1) {
        if (slot != 0) return true;
        int32_t id = 0;
        if (!GetLocalPlayerId(&id)) return false;
        if (found) *found = true;
        if (player) *player = id;
        return true;
    }
    std::vector<int32_t> ids;
    if (!ListPlayersOnSide(side, &ids)) return false;
    for (int32_t id : ids) {
        const sPilotRecord* record = GetPlayerRecord(id);
        if (record && record->flightSlot == slot) {
            if (found) *found = true;
            if (player) *player = id;
            return true;
        }
    }
    // An empty seat still returns true; false is kept for the case where the players couldn't be
    // listed.
    return true;
}

// ---- Occupants ----

bool cRoster::FindWorldOccupant(int32_t occupantId, cIOccupant** out) {
    if (out) *out = nullptr;
    cIWorld* world = World();
    cIOccupant* occupant = world ? world->FindOccupant(uint32_t(occupantId)) : nullptr;
    if (out) *out = occupant;
    return occupant != nullptr;
}

bool cRoster::OccupantExists(int32_t occupantId, bool* exists) {
    cIOccupant* occupant = nullptr;
    const bool found = FindWorldOccupant(occupantId, &occupant);
    if (exists) *exists = found;
    // The result says whether there was a world to ask, and exists holds the answer itself.
    return World() != nullptr;
}

bool cRoster::ListWorldOccupants(std::vector<int32_t>* out) {
    if (!out) return false;
    out->clear();
    cIWorld* world = World();
    if (!world) return false;
    uint32_t count = 0;
    uint32_t* ids = world->GetAllOccupants(&count);
    for (uint32_t i = 0; ids && i < count; ++i) out->push_back(int32_t(ids[i]));
    // The world allocated the list, so it is handed back after copying.
    if (ids) world->FreeOccupantList(ids);
    return true;
}

bool cRoster::GetPlayerOccupant(int32_t player, cIOccupant** out) {
    if (out) *out = nullptr;
    int32_t occupantId = 0;
    // Id 0 is stopped here rather than looked up. An id whose occupant isn't in the world fails as
    // well, in FindWorldOccupant.
    if (!GetPlayerOccupantId(player, &occupantId) || occupantId == 0) return false;
    return FindWorldOccupant(occupantId, out);
}

bool cRoster::GetPlayerOccupantData(int32_t player, cOccupantData** out) {
    if (out) *out = nullptr;
    cIOccupant* occupant = nullptr;
    if (!GetPlayerOccupant(player, &occupant)) return false;
    // A true result from GetPlayerOccupant guarantees a non-null occupant, so no second test is
    // needed.
    cOccupantData* data = occupant->GetOccupantData();
    if (out) *out = data;
    return data != nullptr;
}

// Keeps mOwners, a map from occupant id to player id, in step with the registry. It is rebuilt
// when the registry's last change time differs from the stamp of the last complete build.
bool cRoster::RefreshOccupantOwners() {
    const int32_t stamp = GetLastChangeTime();
    // The flag is needed beside the stamp because GetLastChangeTime gives 0 without a registry, so
    // a matching stamp alone would not prove that a map was ever built.
    if (mOwnersBuilt && stamp == mOwnersStamp) return true;
    std::vector<int32_t> ids;
    if (!ListPlayers(&ids)) return false;
    mOwners.clear();
    for (int32_t id : ids) {
        const sPilotRecord* record = GetPlayerRecord(id);
        if (!record) return false;
        if (record->occupantNetId == 0) continue;
        // Two players claiming one occupant: the cache is rebuilt at the next call.
        if (!mOwners.emplace(int32_t(record->occupantNetId), id).second) return false;
    }
    // Stamp and flag are set after the whole pass. An early return above leaves a partial map
    // behind, but the stamp still differs, so the next call builds again.
    mOwnersStamp = stamp;
    mOwnersBuilt = true;
    return true;
}

bool cRoster::FindPlayerByOccupant(int32_t occupantId, bool* found, int32_t* player) {
    if (found) *found = false;
    if (player) *player = 0;
    if (!RefreshOccupantOwners()) return false;
    auto it = mOwners.find(occupantId);
    // An occupant without a player is a valid result: true, with found left false.
    if (it == mOwners.end()) return true;
    if (found) *found = true;
    if (player) *player = it->second;
    return true;
}

bool cRoster::GetOccupantSide(int32_t occupantId, int32_t* side) {
    if (side) *side = -1;
    bool owned = false;
    int32_t owner = 0;
    // The owning player's side comes first, even if that is -1; the occupant's type is consulted
    // when no owner was found or the owner map couldn't be built.
    if (FindPlayerByOccupant(occupantId, &owned, &owner) && owned)
        return GetPlayerSide(owner, side);
    cIOccupant* occupant = nullptr;
    if (!FindWorldOccupant(occupantId, &occupant)) return false;
    cOccupantData* data = occupant->GetOccupantData();
    if (!data) return false;
    // An occupant that is neither type gets side -1, and the call still succeeds.
    if (side) *side = data->IsType("ALLIED") ? 0 : data->IsType("AXIS") ? 1 : -1;
    return true;
}

bool cRoster::IsOnLocalSide(int32_t occupantId, bool* onSide) {
    if (onSide) *onSide = false;
    int32_t localId = 0;
    if (!GetLocalPlayerId(&localId)) return false;
    int32_t ownId = 0;
    // The player's own occupant counts as friendly before sides are compared, so this holds also
    // for a player without a side.
    if (GetPlayerOccupantId(localId, &ownId) && ownId != 0 && ownId == occupantId) {
        if (onSide) *onSide = true;
        return true;
    }
    int32_t localSide = -1;
    // Stopping here keeps -1 from matching -1: otherwise a player without a side would see every
    // occupant without one as a friend.
    if (!GetLocalSide(&localSide) || localSide == -1) return true;
    int32_t side = -1;
    if (!GetOccupantSide(occupantId, &side)) return false;
    if (onSide) *onSide = side == localSide;
    return true;
}

// Each row whose status bit is set adds its state. For example 0x82 gives kOccWeaponGroup0 << 1
// together with kOccDead.
uint32_t cRoster::StatusToStates(uint32_t mask) {
    uint32_t states = 0;
    for (const sStatusBit& bit : kStatusBits)
        if (mask & bit.status) states |= bit.state;
    return states;
}

uint32_t cRoster::StatesToStatus(uint32_t states) {
    uint32_t mask = 0;
    for (const sStatusBit& bit : kStatusBits)
        if (states & bit.state) mask |= bit.status;
    return mask;
}

bool cRoster::GetPlayerStatus(int32_t player, uint32_t* mask) {
    if (mask) *mask = 0;
    // This test separates an unknown player, which fails, from a known player without an occupant,
    // who is reported as dead.
    if (!GetPlayerRecord(player)) return false;
    cIOccupant* occupant = nullptr;
    if (!GetPlayerOccupant(player, &occupant)) {
        if (mask) *mask = kStatusDead;  // no occupant in the world counts as dead
        return true;
    }
    if (mask) *mask = StatesToStatus(occupant->GetStates());
    return true;
}

bool cRoster::SetPlayerStatus(int32_t player, uint32_t mask, bool on) {
    cIOccupant* occupant = nullptr;
    if (!GetPlayerOccupant(player, &occupant)) return false;
    // States are switched row by row, so those outside the mask keep their value. In contrast to
    // GetPlayerStatus, a player without an occupant makes the call fail, as there is nothing to
    // set.
    for (const sStatusBit& bit : kStatusBits)
        if (mask & bit.status) occupant->SetState(bit.state, on);
    return true;
}

bool cRoster::IsLocalRejuvinating(bool* on) {
    if (on) *on = false;
    int32_t id = 0;
    uint32_t mask = 0;
    if (!GetLocalPlayerId(&id) || !GetPlayerStatus(id, &mask)) return false;
    if (on) *on = (mask & kStatusRejuvinating) != 0;
    return true;
}

bool cRoster::ClearLocalRejuvinating() {
    int32_t id = 0;
    return GetLocalPlayerId(&id) && SetPlayerStatus(id, kStatusRejuvinating, false);
}

bool cRoster::IsLocalOccupantParked(bool* parked) {
    // No occupant in the world counts as parked, hence the initial true.
    if (parked) *parked = true;
    int32_t id = 0;
    if (!GetLocalPlayerId(&id)) return false;
    cIOccupant* occupant = nullptr;
    if (!GetPlayerOccupant(id, &occupant)) return true;
    // All three bits have to be present: hidden and undamageable alone give 0x3000, which is not
    // 0x7000, so parked is false.
    if (parked) *parked = (StatesToStatus(occupant->GetStates()) & kStatusParked) == kStatusParked;
    return true;
}

// ---- Joining, pilot state and alarms ----

void cRoster::ResetOrderBlocks(sPilotRecord* record) {
    // Cleared blocks: order code -1, everything else 0. Copied as bytes into the packed record.
    sOrderBlock none;
    none.code = -1;
    none.issuer = 0;
    for (int32_t& target : none.targets) target = 0;
    record->orderState = kOrdersNone;
    // In a packed record the two blocks may lie at addresses not aligned for sOrderBlock, so they
    // are reached by byte offset instead of through typed pointers.
    auto* bytes = reinterpret_cast<uint8_t*>(record);
    std::memcpy(bytes + offsetof(sPilotRecord, pendingOrders), &none, sizeof none);
    std::memcpy(bytes + offsetof(sPilotRecord, acceptedOrders), &none, sizeof none);
}

// Meant to bear repeated calls. The first one enters the side in the local record and publishes
// it; later ones pass over that step and look for a refusal or for the side's network group. A
// true result with done false means that neither has turned up yet.
bool cRoster::JoinSide(int32_t side, bool* done) {
    if (done) *done = false;
    sPilotRecord* record = nullptr;
    // Without this test a repeated call would put an assigned slot back to waiting and wipe the
    // orders. It also means that a player who already has a side keeps it, whatever side is
    // passed.
    if (GetLocalRecord(&record) && record->sideCode == kSideNone) {
        record->sideCode = CodeOfSide(side);
        record->flightSlot = kSlotWaiting;
        ResetOrderBlocks(record);
        PublishLocalRecord();
    }
    cINetworker* networker = Networker();
    if (!networker) return false;
    bool refused = false;
    GetLocalSlotStatus(nullptr, &refused, nullptr);
    // A refusal ends the attempt too, so done is true here although no group was joined;
    // GetLocalSlotStatus tells the two endings apart.
    if (refused) {
        if (done) *done = true;
        return true;
    }
    bool host = false;
    // The host makes all three groups once, whichever side it joins itself, because players of the
    // other sides need theirs as well.
    if (IsLocalPlayerHost(&host) && host && !mCreatedGroups) {
        for (int32_t group = 1; group <= 3; ++group) networker->GroupCreate(group);
        mCreatedGroups = true;
    }
    int32_t localSide = -1;
    // The side is read back from the record rather than taken from the argument, since the record
    // may hold an earlier choice. If it can't be read, -1 leads to group 3.
    GetLocalSide(&localSide);
    const bool joined = GetSideGroupId(localSide) != 0;
    if (joined) networker->GroupJoin(GetSideGroup(localSide));
    if (done) *done = joined;
    return true;
}

bool cRoster::LeaveSide() {
    // The side must be read before the record is cleared below, as the group number derives from
    // it. Read afterwards it would be -1, and an allied player would resign from group 3 instead
    // of 1.
    int32_t localSide = -1;
    GetLocalSide(&localSide);
    if (cINetworker* networker = Networker()) {
        networker->GroupResign(GetSideGroup(localSide));
        bool host = false;
        // Groups are destroyed only by the host that created them, and after its own resignation.
        if (mCreatedGroups && IsLocalPlayerHost(&host) && host) {
            for (int32_t group = 1; group <= 3; ++group) networker->GroupDestroy(group);
            mCreatedGroups = false;
        }
    }
    sPilotRecord* record = nullptr;
    if (!GetLocalRecord(&record)) return false;
    // Back to kSideNone, the one value from which JoinSide writes a new side.
    record->sideCode = kSideNone;
    record->flightSlot = kSlotNone;
    ResetOrderBlocks(record);
    return PublishLocalRecord();
}

bool cRoster::SetPilotState(int32_t state) {
    cINetworker* networker = Networker();
    if (state < 0 || state > kPilotDebriefing || !networker) return false;
    // The request is sent before the local record is looked up, so a false result caused by a
    // missing record does not mean that nothing went out.
    networker->SendPlayerRequestState(state);
    sPilotRecord* record = nullptr;
    if (!GetLocalRecord(&record)) return false;
    record->pilotState = uint32_t(state);
    return PublishLocalRecord();
}

bool cRoster::AreAllPlayersReady(bool* ready) {
    if (ready) *ready = false;
    cINetworker* networker = Networker();
    if (!networker) return false;
    if (ready) *ready = networker->AreAllPlayersInState(kPilotReady);
    return true;
}

bool cRoster::StartTakeoffAlarm() {
    bool host = false;
    cFrontEndServices* services = cFrontEndServices::Instance();
    // The call's result is tested before host, because a failed IsLocalPlayerHost leaves host
    // true.
    if (!IsLocalPlayerHost(&host) || !host || !services) return false;
    return services->SetNetworkAlarm(kTakeOffAlarm, kTakeoffSeconds);
}

bool cRoster::StartRoundAlarm() {
    bool host = false;
    cISimHost* simHost = Host();
    cIMap* map = simHost ? simHost->GetMap() : nullptr;
    if (!IsLocalPlayerHost(&host) || !host || !map) return false;
    // The clock starts whether or not the map has a time limit. A limit of 0 or less sets no
    // alarm, and the call still returns true.
    map->StartClock();
    const int32_t limitS = map->GetTimeLimit();
    cFrontEndServices* services = cFrontEndServices::Instance();
    if (limitS > 0 && services) services->SetNetworkAlarm(kGameTimeAlarm, limitS);
    return true;
}
