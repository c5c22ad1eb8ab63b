// Network objects: id blocks, creation, updates and removal by their owners, collisions, AI
// command stack copies, ownership transfer and the host role. Only an object's owner changes
// it; the server is the authority on who that is.
#include <cstring>
#include <set>

#include "MatchServer/Core/NetServer.h"
#include "MatchServer/Core/ServerMessages.h"
#include "Plugins/Network/NetCommon/Packer.h"

namespace {

constexpr size_t kCreateOwnerOffset = kNetMessageHeaderBytes + 4 + 4;  // in kObjectCreate

void PutU32(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

}  // namespace

bool NetServer::HandleReqNetIDBlock(cMessageBuffer& b, uint32_t sender, uint8_t*, uint32_t) {
    Log(4, "HandleReqNetIDBlock - %08x\n", sender);
    uint32_t first;
    {
        std::lock_guard<std::mutex> hold(mIdLock);
        first = mNextNetId;
        // Blocks never reach the special ids, so no two blocks ever overlap.
        if (first >= kSpecialNetId || kSpecialNetId - first < kNetIdBlockSize) {
            Log(1, "\tError: No NetIDs left for %08x\n", sender);
            return false;
        }
        mNextNetId += kNetIdBlockSize;
    }
    const uint32_t last = first + kNetIdBlockSize - 1;
    Log(3, "\tInfo: %d NetIDs claimed by %08x (%d - %d). Next ID is %d.\n", int(kNetIdBlockSize),
        sender, int(first), int(last), int(first + kNetIdBlockSize));
    return SendServerMessage(*this, b, sender, sMsgNetIDBlock{first, last});
}

bool NetServer::SpecialObjectCreated(uint32_t) {
    return true;
}

bool NetServer::HandleObjectCreateMessage(cMessageBuffer&, uint32_t sender, uint8_t* m,
                                          uint32_t n) {
    sMsgObjectCreate create;
    if (!ParseReceived(m, n, &create)) return false;
    const uint32_t netId = create.header.netId;
    Log(4, "HandleObjectCreateMessage - %08x (%d)\n", sender, int(netId));
    {
        // The sender may have been removed since its message was let in (the heartbeat and
        // the shut-down remove players on threads of their own); its objects are already
        // gone then, and one made now would outlive it. Its record is checked under the
        // PlayerMap guard, held until the object is in: a removal either finds the object or
        // finds no sender.
        cGuardHold player(mPlayerMap.Guard());
        if (!player.Ok() || mPlayerMap.Table().count(sender) == 0) return false;
        cGuardHold hold(mObjectMap.Guard());
        if (!hold.Ok()) return false;
        if (netId >= kSpecialNetId && !SpecialObjectCreated(netId)) {
            Log(1, "\tError: Special object failed\n");
            return false;
        }
        if (mObjectMap.Table().count(netId)) {
            Log(1, "\tError: Object already exists\n");
            return false;
        }
        auto entry = std::make_unique<sObjectEntry>();
        entry->object = cNetObject::FromBlock(std::span<const uint8_t>(
            m + kNetMessageHeaderBytes + 4, kNetObjectHeaderBytes + create.customData.size()));
        if (!entry->object) {
            Log(1, "\tError: No memory for Object\n");
            return false;
        }
        uint8_t nil[8] = {};
        if (std::memcmp(&entry->object->Header().factoryFirst, nil, sizeof nil) == 0)
            Log(1, "***WARNING*** Creating object with nil factory GUID!\n");
        entry->object->Header().ownerId = sender;
        entry->lastChangeTime = ServerTime();
        mObjectMap.Table().emplace(netId, std::move(entry));
    }
    // The others learn the owner the server stored, whatever the sender claimed.
    PutU32(m + kCreateOwnerOffset, sender);
    MarkFromServer(m);
    return SendToAll(sender, m, n, kRelayReadyObjects);
}

bool NetServer::HandleObjectUpdateMessage(cMessageBuffer&, uint32_t sender, uint8_t* m,
                                          uint32_t n) {
    sMsgObjectUpdate update;
    if (!ParseReceived(m, n, &update)) return false;
    Log(10, "HandleObjectUpdateMessage - %08x (%d)\n", sender, int(update.netId));
    {
        cGuardHold hold(mObjectMap.Guard());
        if (!hold.Ok()) {
            Log(1, "\tError: Can not get write lock\n");
            return false;
        }
        auto it = mObjectMap.Table().find(update.netId);
        if (it == mObjectMap.Table().end()) {
            Log(0, "\tError: Update for unknown object (%d)\n", int(update.netId));
            return false;
        }
        sObjectEntry& entry = *it->second;
        std::lock_guard<std::mutex> access(entry.access);
        const uint32_t owner = entry.object->Header().ownerId;
        if (owner != sender) {
            Log(0, "\tError: (%d) is owned by %08x\n", int(update.netId), owner);
            return false;
        }
        // Applied to a copy first, so a record that breaks half-way changes nothing.
        cNetObject changed = *entry.object;
        if (!UnpackObject(update.packed.data(), update.packed.size(), &changed, nullptr)) {
            Log(0, "\tError: Could not unpack object\n");
            return false;
        }
        changed.Header().netId = update.netId;
        changed.Header().ownerId = owner;
        *entry.object = std::move(changed);
        entry.lastChangeTime = ServerTime();
    }
    return SendToAll(sender, m, n, kRelayReadyObjects);
}

bool NetServer::HandleObjectRemoveMessage(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                          uint32_t n) {
    sMsgObjectRemove remove;
    if (!ParseReceived(m, n, &remove)) return false;
    Log(4, "HandleObjectRemoveMessage - %08x (%d - %d)\n", sender, int(remove.firstId),
        int(remove.lastId));
    std::vector<std::unique_ptr<sObjectEntry>> removed;
    std::vector<uint32_t> removedIds;
    bool othersInRange = false;
    {
        cGuardHold hold(mObjectMap.Guard());
        if (!hold.Ok()) {
            Log(1, "\tError: Can not get write lock\n");
            return false;
        }
        auto& table = mObjectMap.Table();
        // Walks the objects in the range, not every id of it: a range may span all ids.
        auto it = remove.firstId <= remove.lastId ? table.lower_bound(remove.firstId) : table.end();
        if (it == table.end() || it->first > remove.lastId)
            Log(1, "\tWarning: Unknown object %d\n", int(remove.firstId));
        while (it != table.end() && it->first <= remove.lastId) {
            sObjectEntry& entry = *it->second;
            std::unique_lock<std::mutex> access(entry.access);
            const uint32_t owner = entry.object->Header().ownerId;
            if (owner != sender) {
                Log(1, "\tWarning: Object owned by %08x\n", owner);
                othersInRange = true;
                ++it;
                continue;
            }
            access.unlock();
            removedIds.push_back(it->first);
            removed.push_back(std::move(it->second));
            it = table.erase(it);
        }
    }
    for (auto& entry : removed) FreeObjectEntry(std::move(entry));
    if (!othersInRange) return SendToAll(sender, m, n, kRelayReadyObjects);
    // The range holds others' objects: the others hear only of the ones removed, never of a
    // removal the owner did not ask for.
    for (uint32_t netId : removedIds)
        RelayServerMessage(*this, b, sender, sMsgObjectRemove{netId, netId}, kRelayReadyObjects);
    return true;
}

bool NetServer::HandleObjectCollision(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgObjectCollision collision;
    if (!ParseReceived(m, n, &collision)) return false;
    Log(4, "HandleObjectCollision - %08x (%d) - (%d)\n", sender, int(collision.netId1),
        int(collision.netId2));
    uint32_t owner1 = 0, owner2 = 0;
    {
        cGuardHold hold(mObjectMap.Guard());
        if (!hold.Ok()) return false;
        auto& table = mObjectMap.Table();
        if (auto it = table.find(collision.netId1); it != table.end())
            owner1 = it->second->object->Header().ownerId;
        if (auto it = table.find(collision.netId2); it != table.end())
            owner2 = it->second->object->Header().ownerId;
    }
    MarkFromServer(m);
    if (owner1 != 0 && owner1 != sender) SendToPlayer(owner1, m, n);
    if (owner2 != 0 && owner2 != sender) SendToPlayer(owner2, m, n);
    return true;
}

// ---- removal by the server ---------------------------------------------------------------

bool NetServer::RemoveObjectsWhere(cMessageBuffer& buffer, uint32_t owner, bool all) {
    std::vector<std::pair<uint32_t, std::unique_ptr<sObjectEntry>>> taken;
    {
        cGuardHold hold(mObjectMap.Guard());
        if (!hold.Ok()) return false;
        auto& table = mObjectMap.Table();
        for (auto it = table.begin(); it != table.end();) {
            if (all || it->second->object->Header().ownerId == owner) {
                taken.emplace_back(it->first, std::move(it->second));
                it = table.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& [netId, entry] : taken) {
        Log(4, "Removing (%d)\n", int(netId));
        RelayServerMessage(*this, buffer, 0, sMsgObjectRemove{netId, netId}, kRelayReadyObjects);
        FreeObjectEntry(std::move(entry));
    }
    return true;
}

void NetServer::DestroyAllObjectsForPlayer(cMessageBuffer& buffer, uint32_t playerId) {
    Log(2, "Destroying all objects for player %08x\n", playerId);
    RemoveObjectsWhere(buffer, playerId, playerId == 0);
}

void NetServer::DestroyObject(cMessageBuffer& buffer, uint32_t netId) {
    Log(2, "Destroying object %d\n", int(netId));
    std::unique_ptr<sObjectEntry> entry;
    {
        cGuardHold hold(mObjectMap.Guard());
        auto it = mObjectMap.Table().find(netId);
        if (!hold.Ok() || it == mObjectMap.Table().end()) return;
        entry = std::move(it->second);
        mObjectMap.Table().erase(it);
    }
    Log(4, "Removing (%d)\n", int(netId));
    RelayServerMessage(*this, buffer, 0, sMsgObjectRemove{netId, netId}, kRelayReadyObjects);
    FreeObjectEntry(std::move(entry));
}

void NetServer::FreeObjectEntry(std::unique_ptr<sObjectEntry>) {}

// ---- AI command stacks -------------------------------------------------------------------

namespace {

enum class eStackOp { kTransfer, kPush, kPop };

}  // namespace

// The three stack messages share their checks: a known object, its owner, its mutex.
static bool ChangeStack(NetServer& server,
                        cGuardedMap<uint32_t, std::unique_ptr<sObjectEntry>>& map, uint32_t sender,
                        uint32_t netId, eStackOp op, std::span<const uint8_t> bytes,
                        uint32_t popSize, const char* unknownText) {
    cGuardHold hold(map.Guard());
    if (!hold.Ok()) {
        server.Log(1, "\tError: Can not get write lock\n");
        return false;
    }
    auto it = map.Table().find(netId);
    if (it == map.Table().end()) {
        server.Log(3, unknownText, int(netId));
        return false;
    }
    sObjectEntry& entry = *it->second;
    std::lock_guard<std::mutex> access(entry.access);
    if (entry.object->Header().ownerId != sender) {
        server.Log(3, "\tError: Unowned object\n");
        return false;
    }
    switch (op) {
        case eStackOp::kTransfer:
            if (bytes.size() > kMaxObjectStackBytes) return false;
            if (bytes.empty()) {
                entry.stack.assign(kEmptyStackCapacity, 0);
                entry.stackUsed = 0;
            } else {
                entry.stack.assign(bytes.begin(), bytes.end());
                entry.stackUsed = uint32_t(bytes.size());
            }
            entry.hasStack = true;
            break;
        case eStackOp::kPush: {
            if (!entry.hasStack) {
                server.Log(3, "\tError: Stack push for object with no stack\n");
                return false;
            }
            if (bytes.size() > kMaxObjectStackBytes - entry.stackUsed) {
                server.Log(1, "\tError: Stack of object (%d) would pass %u bytes\n", int(netId),
                           kMaxObjectStackBytes);
                return false;
            }
            const size_t needed = entry.stackUsed + bytes.size();
            if (entry.stack.size() < needed) entry.stack.resize(needed);
            std::copy(bytes.begin(), bytes.end(), entry.stack.begin() + entry.stackUsed);
            entry.stackUsed = uint32_t(needed);
            break;
        }
        case eStackOp::kPop:
            if (!entry.hasStack) {
                server.Log(3, "\tError: Stack pop for object with no stack\n");
                return false;
            }
            if (entry.stackUsed < popSize) {
                server.Log(1,
                           "\tError: Stack underflow on object (%d), Stack size %d, pop size %d\n",
                           int(netId), int(entry.stackUsed), int(popSize));
                return false;
            }
            entry.stackUsed -= popSize;
            break;
    }
    entry.lastChangeTime = server.ServerTime();
    return true;
}

bool NetServer::HandleObjectStackXFer(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgObjectStackXFer xfer;
    if (!ParseReceived(m, n, &xfer)) return false;
    Log(2, "HandleObjectStackXFer - %08x (%d)\n", sender, int(xfer.netId));
    return ChangeStack(*this, mObjectMap, sender, xfer.netId, eStackOp::kTransfer, xfer.data, 0,
                       "\tError: Stack transfer for unknown object (%d)\n");
}

bool NetServer::HandleObjectStackPush(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgObjectStackPush push;
    if (!ParseReceived(m, n, &push)) return false;
    Log(2, "HandleObjectStackPush - %08x (%d)\n", sender, int(push.netId));
    return ChangeStack(*this, mObjectMap, sender, push.netId, eStackOp::kPush, push.data, 0,
                       "\tError: Stack push for unknown object (%d)\n");
}

bool NetServer::HandleObjectStackPop(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgObjectStackPop pop;
    if (!ParseReceived(m, n, &pop)) return false;
    Log(2, "HandleObjectStackPop - %08x (%d)\n", sender, int(pop.netId));
    return ChangeStack(*this, mObjectMap, sender, pop.netId, eStackOp::kPop, {}, pop.size,
                       "\tError: Stack pop for unknown object (%d)\n");
}

// ---- ownership and the host --------------------------------------------------------------

bool NetServer::HandleTransferOwnership(cMessageBuffer& b, uint32_t sender, uint8_t* m,
                                        uint32_t n) {
    sMsgTransferOwnership transfer;
    if (!ParseReceived(m, n, &transfer)) return false;
    Log(2, "HandleTransferOwnership - %08x (%08x -> %08x)\n", sender, transfer.fromPlayer,
        transfer.toPlayer);
    if (transfer.fromPlayer != sender) {
        Log(1, "Error, illicit object transfer\n");
        SendDie(b, sender, kDieIllicit);
        return true;
    }
    std::set<uint32_t> kept;
    for (uint32_t i = 0; i < transfer.keep.count; ++i) kept.insert(transfer.keep[i]);
    int moved = 0;
    {
        cGuardHold hold(mObjectMap.Guard());
        if (!hold.Ok()) return false;
        auto& table = mObjectMap.Table();
        auto give = [&](sObjectEntry& entry, uint32_t netId) {
            std::lock_guard<std::mutex> access(entry.access);
            if (entry.object->Header().ownerId != sender || kept.count(netId)) return;
            entry.object->Header().ownerId = transfer.toPlayer;
            ++moved;
        };
        if (transfer.transfer.count != 0) {
            for (uint32_t i = 0; i < transfer.transfer.count; ++i)
                if (auto it = table.find(transfer.transfer[i]); it != table.end())
                    give(*it->second, it->first);
        } else {
            for (auto& [netId, entry] : table) give(*entry, netId);
        }
    }
    Log(2, "\t%d objects transfered to %08x\n", moved, transfer.toPlayer);
    SendToAll(sender, m, n, kRelayReadyPlayers);
    return true;
}

bool NetServer::HandleNomimateHost(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgNominateHost nominate;
    if (!ParseReceived(m, n, &nominate)) return false;
    Log(2, "HandleNomimateHost - %08x (New Host: %08x)\n", sender, nominate.newHostId);
    if (sender != mHostPlayerId) {
        SendDie(b, sender, kDieIllicit);
        return true;
    }
    mHostPlayerId = nominate.newHostId;
    SendToAll(0, m, n, kRelayReadyPlayers);
    return true;
}

bool NetServer::HandleResignAsHost(cMessageBuffer& b, uint32_t sender, uint8_t*, uint32_t) {
    Log(4, "HandleResignAsHost - %08x\n", sender);
    if (sender != mHostPlayerId) return true;
    uint32_t kept;
    {
        cGuardHold hold(mPlayerMap.Guard());
        auto it = mPlayerMap.Table().find(sender);
        if (!hold.Ok() || it == mPlayerMap.Table().end()) {
            Log(1, "Couldn't find Player %d in list!\n", int(sender));
            return true;
        }
        Log(0, "\"%s\" (%08x) is abdicating host duties\n", it->second->Name(), sender);
        kept = it->second->objectNetId;
    }
    TransferHost(b, sender, kept);
    return true;
}

void NetServer::TransferHost(cMessageBuffer& buffer, uint32_t oldHost, uint32_t keptObject) {
    const uint32_t newHost = GetFirstPlayerId();
    if (newHost == 0) return;
    std::vector<uint32_t> stacks;
    {
        cGuardHold hold(mObjectMap.Guard());
        if (hold.Ok())
            for (const auto& [netId, entry] : mObjectMap.Table())
                if (entry->object->Header().ownerId == oldHost && entry->hasStack)
                    stacks.push_back(netId);
    }
    Log(2, "Marked %d AI stacks to send to new host\n", int(stacks.size()));

    // Built apart from the buffer: the handlers build their own replies in it.
    uint8_t nominate[16];
    sByteWriter nw(nominate, sizeof nominate);
    if (uint32_t n = BuildNominateHost(nw, newHost))
        HandleNomimateHost(buffer, oldHost, nominate, n);

    std::vector<uint32_t> kept;
    if (keptObject) kept.push_back(keptObject);
    std::vector<uint8_t> transfer(28 + 4 * kept.size());
    sByteWriter tw(transfer.data(), transfer.size());
    if (uint32_t n = BuildTransferOwnership(tw, oldHost, newHost, {}, kept))
        HandleTransferOwnership(buffer, oldHost, transfer.data(), n);

    int sent = 0;
    {
        cGuardHold hold(mObjectMap.Guard());
        if (!hold.Ok()) return;
        for (uint32_t netId : stacks) {
            auto it = mObjectMap.Table().find(netId);
            if (it == mObjectMap.Table().end() || !it->second->hasStack) continue;
            const sObjectEntry& entry = *it->second;
            Log(3, "Sending AI stack for (%d)\n", int(netId));
            sMsgObjectStackXFer xfer;
            xfer.netId = netId;
            xfer.data = std::span<const uint8_t>(entry.stack.data(), entry.stackUsed);
            if (SendServerMessage(*this, buffer, newHost, xfer)) ++sent;
        }
    }
    Log(2, "Sent %d AI stacks to new host\n", sent);
}
