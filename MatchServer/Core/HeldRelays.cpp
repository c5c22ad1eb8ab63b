/*
 * A queue of waiting messages with two indexes beside it, one of replaceable updates and one of
 * creations. Push fills the indexes, Pop undoes a message's share of them through Forget, and the
 * running cost follows each change. Updates are found by sequence number rather than by position,
 * since positions shift with each Pop.
 */
#include "MatchServer/Core/HeldRelays.h"

#include <algorithm>

#include "Plugins/Network/NetCommon/NetMessages.h"

namespace {
// Kinds after which an update may no longer take the place of one that waits before them.
bool EndsReplacing(uint8_t type) {
    return type == kObjectRemove || type == kTransferOwnership || type == kSendMapData;
}
}  // namespace

void cHeldRelays::Push(const sKind& kind, const uint8_t* m, size_t n) {
    // With mFrontSeq 5 and three waiting, the new message gets 8, and 8 - 5 = 3 is its index.
    const uint64_t seq = mFrontSeq + mQueue.size();
    mQueue.push_back({std::vector<uint8_t>(m, m + n), kind.type, kind.netId, kind.objectBytes});
    mCost += Cost(n);
    // Only the index is emptied. The updates themselves stay queued and are sent in their turn.
    if (EndsReplacing(kind.type)) mUpdates.clear();
    if (kind.type == kObjectRemove)
        for (auto& [id, creations] : mCreations)
            if (id >= kind.netId && id <= kind.lastId) creations.removedAfter = true;
    if (kind.type == kObjectUpdate) mUpdates[kind.netId] = seq;
    if (kind.type == kObjectCreate) {
        sCreations& creations = mCreations[kind.netId];
        ++creations.count;
        // A creation queued after the removal stands again, until another removal covers its id.
        creations.removedAfter = false;
        ++mCreationCount;
        mCreationBytes += kind.objectBytes;
    }
}

const std::vector<uint8_t>* cHeldRelays::WaitingUpdate(uint32_t netId) const {
    auto it = mUpdates.find(netId);
    return it == mUpdates.end() ? nullptr : &mQueue[size_t(it->second - mFrontSeq)].bytes;
}

void cHeldRelays::ReplaceUpdate(uint32_t netId, const uint8_t* m, size_t n) {
    auto it = mUpdates.find(netId);
    if (it == mUpdates.end()) return;
    std::vector<uint8_t>& bytes = mQueue[size_t(it->second - mFrontSeq)].bytes;
    mCost = mCost - Cost(bytes.size()) + Cost(n);
    // A block of its own size: one that only grew would keep the largest update's room.
    std::vector<uint8_t>(m, m + n).swap(bytes);
}

void cHeldRelays::Forget(const sHeld& held, uint64_t seq) {
    if (held.type == kObjectUpdate) {
        auto it = mUpdates.find(held.netId);
        // Update, removal, update of one object queue as 0, 1, 2 and the index holds 2: popping 0
        // must not erase it.
        if (it != mUpdates.end() && it->second == seq) mUpdates.erase(it);
    } else if (held.type == kObjectCreate) {
        auto it = mCreations.find(held.netId);
        if (it != mCreations.end() && --it->second.count == 0) mCreations.erase(it);
        --mCreationCount;
        mCreationBytes -= std::min(mCreationBytes, held.objectBytes);
    }
}

std::vector<uint8_t> cHeldRelays::Pop() {
    // The queue must not be empty here.
    sHeld held = std::move(mQueue.front());
    mQueue.pop_front();
    Forget(held, mFrontSeq++);
    mCost -= std::min(mCost, Cost(held.bytes.size()));
    return std::move(held.bytes);
}

void cHeldRelays::Clear() {
    std::deque<sHeld>().swap(mQueue);
    // Numbers may restart at 0 because the update index, which holds old ones, is emptied too.
    mFrontSeq = 0;
    mCost = 0;
    mUpdates.clear();
    mCreations.clear();
    mCreationCount = 0;
    mCreationBytes = 0;
}
