#pragma once
// One player's relayed messages that wait for their turn, oldest first, with what they cost in
// memory. A newer update of an object replaces the one of it that waits, wherever that stands,
// so a sender's moves never pile up behind what it queued before; the creations that wait are
// known by their ids, so a message can be checked against them when it comes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "Platform/DirectPlay/Queue.h"

class cHeldRelays {
  public:
    struct sHeld {
        std::vector<uint8_t> bytes;
        uint8_t type = 0;        // without the server bit
        uint32_t netId = 0;      // of a creation or an update, else 0
        size_t objectBytes = 0;  // of a creation
    };
    // What one waiting message of this many bytes takes in memory.
    static constexpr size_t Cost(size_t bytes) { return DpQueuedCost(bytes, sizeof(sHeld)); }

    bool Empty() const { return mQueue.empty(); }
    size_t Count() const { return mQueue.size(); }
    // What they all take in memory, their bytes and what holds them.
    size_t CostBytes() const { return mCost; }
    const std::vector<uint8_t>& Front() const { return mQueue.front().bytes; }

    // What a message is to its queue: its kind; for a creation or an update its object's id,
    // for a removal the first and last ids; what a creation's object will take.
    struct sKind {
        uint8_t type = 0;
        uint32_t netId = 0;
        uint32_t lastId = 0;
        size_t objectBytes = 0;
    };
    // Joins the end. A message that may change objects other than by an update (a removal, a
    // hand-over, a new map) ends the replacing of the updates before it: a later update waits
    // behind it.
    void Push(const sKind& kind, const uint8_t* m, size_t n);
    // The update of netId that waits, or null.
    const std::vector<uint8_t>* WaitingUpdate(uint32_t netId) const;
    // Puts the bytes in place of the update of netId that waits (WaitingUpdate not null).
    void ReplaceUpdate(uint32_t netId, const uint8_t* m, size_t n);
    // Whether a creation of netId waits (then its updates may come), whether one waits that no
    // removal after it undoes (then another creation of it is one too many), and the objects
    // and bytes of all creations that wait.
    bool CreationWaits(uint32_t netId) const { return mCreations.count(netId) != 0; }
    bool CreationStands(uint32_t netId) const {
        auto it = mCreations.find(netId);
        return it != mCreations.end() && !it->second.removedAfter;
    }
    size_t CreationBytes() const { return mCreationBytes; }
    uint32_t Creations() const { return mCreationCount; }
    // Takes the oldest out.
    std::vector<uint8_t> Pop();
    void Clear();

  private:
    void Forget(const sHeld& held, uint64_t seq);

    std::deque<sHeld> mQueue;
    uint64_t mFrontSeq = 0;  // the number of the oldest; each message gets the next
    size_t mCost = 0;
    // Net id -> number of the update of it that waits; of the creations that wait, how many
    // and the bytes of the last, and whether a removal of it waits after them.
    struct sCreations {
        uint32_t count = 0;
        size_t bytes = 0;
        bool removedAfter = false;
    };
    std::unordered_map<uint32_t, uint64_t> mUpdates;
    std::unordered_map<uint32_t, sCreations> mCreations;
    uint32_t mCreationCount = 0;
    size_t mCreationBytes = 0;
};
