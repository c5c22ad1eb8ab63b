/*
 * Holds the player roster and the factory that hands it out. Joins, changes and leaves edit one
 * id-ordered map that owns the record copies, and they move the counters and the shared change
 * stamp that readers poll. Single records are handed out as pointers into the map, so they last
 * until that player leaves or the registry is destroyed. Arrays are allocated for the caller, who
 * returns them through the matching release call. Nothing here takes a lock.
 */
#include "Plugins/Network/LinkRoster/NetPlayerRegistry.h"

#include <cstring>
#include <new>

#include "Include/PluginEntry.h"
#include "Include/cILocalUser.h"
#include "Include/cISimHost.h"
#include "Platform/Clock.h"

namespace {
constexpr float kRegistryVersion = 1.0f;

// The fixed part of a record: the roster keeps no blob.
void CopyFixed(sPilotRecord* to, const sPilotRecord* from) {
    // Keeps the copy below from running past the end of the destination record.
    static_assert(sizeof(sPilotRecord) >= kPilotRecordBytes);
    std::memcpy(to, from, kPilotRecordBytes);
}
}  // namespace

cNetPlayerRegistryFactory::cNetPlayerRegistryFactory(cISimHost* host) {
    mOwner = host;
    mVersion = kRegistryVersion;
}

cNetPlayerRegistryFactory::~cNetPlayerRegistryFactory() {
    PluginEntryForget(this);
}

int32_t cNetPlayerRegistryFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_NetPlayerRegistryFactory, IID_Plugin});
}

bool cNetPlayerRegistryFactory::CreateRegistry(cINetPlayerRegistry** out) {
    if (!out) return false;
    *out = new (std::nothrow) cNetPlayerRegistry(mOwner);
    return *out != nullptr;
}

cNetPlayerRegistry::cNetPlayerRegistry(cISimHost* host) {
    mOwner = host;
    mVersion = kRegistryVersion;
    // The registry holds its own reference on the host, given back in the destructor after the
    // records are freed.
    if (mOwner) mOwner->AddRef();
}

cNetPlayerRegistry::~cNetPlayerRegistry() {
    mPlayers.clear();
    if (mOwner) mOwner->Release();
}

int32_t cNetPlayerRegistry::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_NetPlayerRegistry, IID_Plugin});
}

int32_t cNetPlayerRegistry::Stamp() {
    // The clock is cut to a signed 32-bit value, which turns negative past 2147483647 ms (about
    // 24.8 days), so compare stamps for inequality, not order.
    mLastChange = int32_t(clock_ms());
    return mLastChange;
}

bool cNetPlayerRegistry::GetPlayerIDs(uint32_t** ids, int32_t* count) {
    if (!ids || !count) return false;
    *ids = nullptr;
    *count = int32_t(mPlayers.size());
    if (mPlayers.empty()) return true;
    *ids = new (std::nothrow) uint32_t[mPlayers.size()];
    // A failed allocation still returns true but with a count of 0, so callers see it as an empty
    // roster.
    if (!*ids) {
        *count = 0;
        return true;
    }
    size_t i = 0;
    for (const auto& entry : mPlayers) (*ids)[i++] = entry.first;
    return true;
}

bool cNetPlayerRegistry::ReleasePlayerIDs(uint32_t** ids) {
    if (!ids) return true;
    delete[] * ids;
    *ids = nullptr;
    return true;
}

void cNetPlayerRegistry::PlayerJoined(const sPilotRecord* record) {
    if (!record || !mOwner || !mOwner->GetLocalUser()) return;
    auto it = mPlayers.find(record->playerId);
    // A repeated join only refreshes the stored copy in place: pointers already handed out stay
    // valid, and neither the join counter nor the stamp moves.
    if (it != mPlayers.end()) {
        CopyFixed(it->second.get(), record);
        return;
    }
    std::unique_ptr<sPilotRecord> copy(new (std::nothrow) sPilotRecord{});
    if (!copy) return;
    CopyFixed(copy.get(), record);
    mPlayers.emplace(record->playerId, std::move(copy));
    ++mJoins;
    Stamp();
}

void cNetPlayerRegistry::PlayerChanged(const sPilotRecord* record) {
    // The counter and stamp move even for a null record or an unknown id; only a known player's
    // copy is updated.
    ++mChanges;
    Stamp();
    if (!record) return;
    auto it = mPlayers.find(record->playerId);
    if (it != mPlayers.end()) CopyFixed(it->second.get(), record);
}

int32_t cNetPlayerRegistry::PlayerLeft(uint32_t playerId, uint8_t hostLeft) {
    cILocalUser* user = mOwner ? mOwner->GetLocalUser() : nullptr;
    if (!user) return 0;
    auto it = mPlayers.find(playerId);
    if (it == mPlayers.end()) return 0;
    const char* message = nullptr;
    // The local player's own departure is tested first, so it wins even when hostLeft is set.
    // Another player leaving who was not the host produces no message.
    if (playerId == user->GetPlayerId())
        message = "You have left. Bye!";
    else if (hostLeft)
        message = mOwner->GetGame() ? "Host has left. Restarting Game..."
                                    : "Host has left. New host player TBD for next game...";
    mPlayers.erase(it);
    if (message) mOwner->Checkpoint(message);
    ++mLeaves;
    return Stamp();
}

sPilotRecord* cNetPlayerRegistry::GetPlayer(uint32_t playerId) {
    auto it = mPlayers.find(playerId);
    return it == mPlayers.end() ? nullptr : it->second.get();
}

sPilotRecord** cNetPlayerRegistry::GetPlayers(int32_t* count) {
    if (!count) return nullptr;
    *count = 0;
    if (mPlayers.empty()) return nullptr;
    sPilotRecord** list = new (std::nothrow) sPilotRecord*[mPlayers.size()];
    if (!list) return nullptr;
    size_t i = 0;
    // The array is new but its elements are the map's own records, so releasing it frees no
    // record.
    for (const auto& entry : mPlayers) list[i++] = entry.second.get();
    *count = int32_t(i);
    return list;
}

void cNetPlayerRegistry::ReleasePlayers(sPilotRecord** players) {
    delete[] players;
}
