#pragma once
// The server's entries for network objects and groups.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Plugins/Network/NetCommon/NetObject.h"

// Room the AI command stack copy of one object may grow to: a stack is a few command
// records; a client that pushes without end is refused, not fed memory.
inline constexpr uint32_t kMaxObjectStackBytes = 65536;
// An empty stack copy starts with this much room.
inline constexpr uint32_t kEmptyStackCapacity = 128;

struct sObjectEntry {
    std::unique_ptr<cNetObject> object;  // header and custom data as last received
    // The player that made it: its bytes take that player's room whoever owns it later, so
    // giving objects away makes no room to make them again, and objects handed to a player
    // never take the room it needs for its own. What it holds is capped apart (handed to it
    // or grown there). 0 once the maker has left.
    uint32_t maker = 0;
    std::mutex access;            // taken only under the ObjectMap guard
    uint32_t lastChangeTime = 0;  // server time
    bool hasStack = false;        // no copy until the first stack transfer
    std::vector<uint8_t> stack;   // size() is the capacity
    uint32_t stackUsed = 0;
};

struct cServerGroup {
    int32_t groupId = 0;            // as the clients name it
    uint32_t netId = 0;             // given by the server
    std::vector<uint32_t> members;  // player ids, no duplicates
};
