/*
 * Keeps the local player's name, statistics and current occupant for the game. Statistics come in
 * from a pilot record through ScoreChanged, change in place through AddToStatistic, and go out
 * with the name through UsePilotRecord. The occupant is held by one counted reference, which
 * SetPlayerOccupant alone takes and swaps; the factory makes each user object.
 */
#include "Platform/OutsidePlugins/LocalUser/LocalUser.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Include/PluginEntry.h"
#include "Include/cIOccupant.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cLocalUserFactory>(host, pluginFolder);
}

namespace {

// Indexed by the value GetRankFor returns, so 0, its answer for a missing or out-of-range rank,
// reads as an empty name.
const char* const kRankNames[kRankCount] = {
    "",
    "Cadet",
    "Pilot Officer",
    "Flying Officer",
    "Flight Lieutenant",
    "Squadron Leader",
    "Wing Commander",
    "Group Captain",
    "Air Commodore",
    "Air Marshal",
};

bool ValidStatistic(int32_t table, int32_t index) {
    return table >= 0 && table < kPilotStatTables && index >= 0 && index < kPilotStatEntries;
}

}  // namespace

cLocalUser::cLocalUser(cISimHost* host) : mHost(host) {
    mOwner = host;
    mStats[1][kStatRank] = 1;  // a new pilot holds the first rank
}

// After Shutdown the pointer is null, so the reference is not released twice.
cLocalUser::~cLocalUser() {
    if (mOccupant) mOccupant->Release();
}

int32_t cLocalUser::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_LocalUser, IID_Plugin});
}

void cLocalUser::SetChosenType(const char* typeName, cIOccupantFactory* factory) {
    mChosenType = typeName ? typeName : "";
    mChosenFactory = factory;
}

// A null or empty name leaves the previous one in place.
void cLocalUser::SetPlayerName(const char* name) {
    // The name travels in a record field of 63 characters.
    if (name && *name) mName.assign(name, strnlen(name, kPilotTextBytes - 1));
}

void cLocalUser::ScoreChanged(sPilotRecord* record) {
    if (record) std::memcpy(mStats, record->stats, sizeof mStats);
}

void cLocalUser::SetPlayerOccupant(cIOccupant* occupant) {
    if (occupant == mOccupant) return;
    // The new reference is taken before the old one is dropped, in case that release frees
    // something the new occupant depends on.
    if (occupant) occupant->AddRef();
    if (mOccupant) mOccupant->Release();
    mOccupant = occupant;
}

// A call naming an occupant other than the held one changes nothing.
void cLocalUser::HandOverOccupant(cIOccupant* occupant) {
    if (occupant && occupant == mOccupant) SetPlayerOccupant(nullptr);
}

void cLocalUser::UsePilotRecord(sPilotRecord* record) {
    if (!record) return;
    std::memset(record->name, 0, sizeof record->name);
    // Copying one byte less than the field leaves a zero from the memset as terminator.
    std::memcpy(record->name, mName.data(), std::min(mName.size(), kPilotTextBytes - 1));
    std::memcpy(record->stats, mStats, sizeof mStats);
}

void cLocalUser::Shutdown() {
    SetPlayerOccupant(nullptr);
}

const char* const* cLocalUser::GetRankNames(int32_t* count) {
    if (count) *count = kRankCount;
    return kRankNames;
}

int32_t cLocalUser::GetRankFor(const sPilotRecord* record) {
    if (!record) return 0;
    const int32_t rank = record->stats[kStatsCareer][kStatRank];
    return rank >= 1 && rank <= 9 ? rank : 0;
}

void cLocalUser::AddToStatistic(int32_t table, int32_t index, int32_t delta) {
    if (!ValidStatistic(table, index)) return;
    // Unsigned addition wraps where signed overflow would be undefined: 2147483647 plus 1 becomes
    // -2147483648.
    mStats[table][index] = int32_t(uint32_t(mStats[table][index]) + uint32_t(delta));
}

int32_t cLocalUser::GetStatistic(int32_t table, int32_t index) const {
    return ValidStatistic(table, index) ? mStats[table][index] : 0;
}

cLocalUserFactory::~cLocalUserFactory() {
    PluginEntryForget(this);
}

int32_t cLocalUserFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_LocalUser, IID_Plugin});
}

// On a failed allocation the caller's pointer is set to null and the answer is false.
bool cLocalUserFactory::Create(cILocalUser** out) {
    if (!out) return false;
    *out = new (std::nothrow) cLocalUser(mHost);
    return *out != nullptr;
}
