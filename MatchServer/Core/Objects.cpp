// Network objects: id blocks, creation, updates and removal by their owners, collisions, AI
// command stack copies, ownership transfer and the host role. Only an object's owner changes
// it; the server is the authority on who that is.
#include <algorithm>
#include <cstring>
#include <set>

#include "MatchServer/Core/LogText.h"
#include "MatchServer/Core/NetServer.h"
#include "MatchServer/Core/ServerMessages.h"
#include "Plugins/Network/NetCommon/Packer.h"

namespace {

// Where the object's header begins in a kObjectCreate.
constexpr size_t kCreateHeaderOffset = NetFieldOffset(&sMsgObjectCreate::header);
// Where the server writes the owner it stored into a relayed kObjectCreate.
constexpr size_t kCreateOwnerOffset =
    NetFieldOffset(&sMsgObjectCreate::header) + offsetof(sNetObjectHeader, ownerId);

// Removed objects remembered for the late stack changes of their owners.
constexpr size_t kRecentlyRemovedObjects = 4096;
// Above the server's log level: not written.
constexpr int kQuietLogLevel = 5;

// What an entry holds against its owner's byte cap.
size_t EntryBytes(const sObjectEntry& entry) {
    return kNetObjectHeaderBytes + entry.object->Capacity() + entry.stack.size();
}

}  // namespace

void NetServer::Charge(uint32_t maker, uint32_t owner, int32_t objects, ptrdiff_t bytes) {
    auto forget = [&](uint32_t player) {
        auto it = mOwnerUsage.find(player);
        if (it == mOwnerUsage.end()) return;
        const sOwnerUsage& u = it->second;
        if (u.objects == 0 && u.bytes == 0 && u.heldObjects == 0 && u.heldBytes == 0)
            mOwnerUsage.erase(it);
    };
    if (maker != 0) {
        sOwnerUsage& usage = mOwnerUsage[maker];
        usage.objects = uint32_t(int64_t(usage.objects) + objects);
        usage.bytes = size_t(ptrdiff_t(usage.bytes) + bytes);
    }
    if (owner != 0) {
        sOwnerUsage& usage = mOwnerUsage[owner];
        usage.heldObjects = uint32_t(int64_t(usage.heldObjects) + objects);
        usage.heldBytes = size_t(ptrdiff_t(usage.heldBytes) + bytes);
    }
    forget(maker);
    forget(owner);
}

void NetServer::MoveHolding(uint32_t from, uint32_t to, ptrdiff_t bytes) {
    Charge(0, from, -1, -bytes);
    Charge(0, to, 1, bytes);
}

bool NetServer::WithinObjectCaps(uint32_t maker, size_t moreBytes, bool newObject) const {
    auto it = mOwnerUsage.find(maker);
    const sOwnerUsage usage = it == mOwnerUsage.end() ? sOwnerUsage{} : it->second;
    if (newObject && usage.objects >= kMaxObjectsPerPlayer) return false;
    return moreBytes <= kMaxObjectBytesPerPlayer - std::min(usage.bytes, kMaxObjectBytesPerPlayer);
}

NetServer::eCreationRefusal NetServer::CreationRefusal(const cServerPlayer& player, uint32_t netId,
                                                       size_t bytes, uint32_t objectsWaiting,
                                                       size_t bytesWaiting) {
    const uint32_t sender = player.Id();
    if (netId == 0) {
        // No remove can name it (a range starting at 0 is nobody's): it would never go.
        Log(1, "\tError: Object id 0 refused\n");
        return eCreationRefusal::kIdZero;
    }
    // Ids are the player's own: from its blocks, or of objects handed to it whose block is
    // nobody's in the game; the ids below the first block are the host's (a map gives its
    // occupants fixed ids there). An id from another player's block would take that player's
    // object on every machine: a holder may remove it, never make it again.
    auto othersBlock = [&] {
        for (const auto& [id, other] : mPlayerMap.Table())
            if (id != sender && other->OwnsIdBlockOf(netId, kNetIdBlockSize)) return true;
        return false;
    };
    const bool own = player.OwnsIdBlockOf(netId, kNetIdBlockSize) ||
                     (player.WasHanded(netId) && !othersBlock()) ||
                     (netId < kFirstNetId && sender == mHostPlayerId);
    if (netId < kSpecialNetId && !own) {
        Log(1, "\tError: (%d) is not an id of %08x\n", int(netId), sender);
        return eCreationRefusal::kNotItsId;
    }
    cGuardHold hold(mObjectMap.Guard());
    if (!hold.Ok()) return eCreationRefusal::kBusy;
    if (mObjectMap.Table().count(netId)) {
        Log(1, "\tError: Object already exists\n");
        return eCreationRefusal::kExists;
    }
    auto it = mOwnerUsage.find(sender);
    const sOwnerUsage usage = it == mOwnerUsage.end() ? sOwnerUsage{} : it->second;
    const size_t room =
        kMaxObjectBytesPerPlayer - std::min(usage.bytes + bytesWaiting, kMaxObjectBytesPerPlayer);
    if (usage.objects + objectsWaiting >= kMaxObjectsPerPlayer || bytes > room) {
        LogCapOnce(sender, kCapObjects,
                   "\tError: %08x holds its most objects (%u, %zu bytes): no more\n", sender,
                   kMaxObjectsPerPlayer, kMaxObjectBytesPerPlayer);
        return eCreationRefusal::kCaps;
    }
    return eCreationRefusal::kNone;
}

bool NetServer::WithinHoldingCaps(uint32_t owner, size_t moreBytes, bool newObject) const {
    auto it = mOwnerUsage.find(owner);
    const sOwnerUsage usage = it == mOwnerUsage.end() ? sOwnerUsage{} : it->second;
    if (newObject && usage.heldObjects >= kMaxObjectsPerPlayer) return false;
    return moreBytes <=
           kMaxObjectBytesPerPlayer - std::min(usage.heldBytes, kMaxObjectBytesPerPlayer);
}

void NetServer::LogCapOnce(uint32_t playerId, uint32_t cap, const char* format, ...) {
    {
        std::lock_guard<std::mutex> hold(mCapLogLock);
        if (!mCapsLogged.emplace(playerId, cap).second) return;
    }
    char text[kMaxLogLineBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Once per player and cap: written whatever the player's log allowance, within the whole
    // log's.
    if (mLogLevel >= 1) WriteWithinTotal(format, text);
}

void NetServer::LogRelayRefused(uint32_t playerId, uint32_t bytesPerSecond, uint8_t type) {
    LogCapOnce(playerId, kCapRelayRate,
               "\tError: %08x passes on more than %u bytes a second (type %d): the excess "
               "waits its turn or, where a later message replaces it, is refused\n",
               playerId, bytesPerSecond, int(type));
}

namespace {
// Set while the server hands a host's objects over itself: its walk is on nobody's account.
thread_local bool tHostHandOver = false;
}  // namespace

void NetServer::ChargeWalk(uint32_t sender, size_t objects) {
    if (objects == 0 || tHostHandOver) return;
    cGuardHold hold(mPlayerMap.Guard());
    auto it = mPlayerMap.Table().find(sender);
    if (!hold.Ok() || it == mPlayerMap.Table().end()) return;
    // Into a debt when there was not that much: the sender's next relayed messages are refused
    // until it is paid back.
    it->second->relayCredit.Spend(ServerTime(), uint64_t(objects) * kWalkedObjectBytes,
                                  mOutputLimits.relay);
}

bool NetServer::HandleReqNetIDBlock(cMessageBuffer& b, uint32_t sender, uint8_t*, uint32_t) {
    Log(4, "HandleReqNetIDBlock - %08x\n", sender);
    uint32_t first;
    {
        // The block is the sender's from here on: only it may create objects with its ids.
        cGuardHold player(mPlayerMap.Guard());
        auto it = mPlayerMap.Table().find(sender);
        if (!player.Ok() || it == mPlayerMap.Table().end()) return false;
        std::vector<uint32_t>& blocks = it->second->idBlocks;
        if (blocks.size() >= kMaxIdBlocksPerPlayer) {
            LogCapOnce(sender, kCapIdBlocks, "\tError: %08x has had %u id blocks: no more\n",
                       sender, kMaxIdBlocksPerPlayer);
            return false;
        }
        std::lock_guard<std::mutex> hold(mIdLock);
        first = mNextNetId;
        // Blocks never reach the special ids, so no two blocks ever overlap.
        if (first >= kSpecialNetId || kSpecialNetId - first < kNetIdBlockSize) {
            Log(1, "\tError: No NetIDs left for %08x\n", sender);
            return false;
        }
        mNextNetId += kNetIdBlockSize;
        blocks.push_back(first);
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
    if (!ParseReceived(m, n, &create)) {
        // The one refusal of the record's reader worth a line: more custom data than any
        // object carries (the others are messages cut short).
        sNetObjectHeader header;
        if (m && n >= kCreateHeaderOffset + sizeof header) {
            std::memcpy(&header, m + kCreateHeaderOffset, sizeof header);
            if (header.customLength > kMaxCustomDataBytes)
                LogCapOnce(sender, kCapCustomData,
                           "\tError: Object (%d) of %08x with %u bytes of custom data refused "
                           "(at most %u)\n",
                           int(header.netId), sender, header.customLength, kMaxCustomDataBytes);
        }
        return false;
    }
    const uint32_t netId = create.header.netId;
    Log(4, "HandleObjectCreateMessage - %08x (%d)\n", sender, int(netId));
    {
        // The sender may have been removed since its message was let in (the heartbeat and
        // the shut-down remove players on threads of their own); its objects are already
        // gone then, and one made now would outlive it. Its record is checked under the
        // PlayerMap guard, held until the object is in: a removal either finds the object or
        // finds no sender.
        cGuardHold player(mPlayerMap.Guard());
        auto sending = mPlayerMap.Table().find(sender);
        if (!player.Ok() || sending == mPlayerMap.Table().end()) return false;
        cGuardHold hold(mObjectMap.Guard());
        if (!hold.Ok()) return false;
        if (netId >= kSpecialNetId && !SpecialObjectCreated(netId)) {
            Log(1, "\tError: Special object failed\n");
            return false;
        }
        const size_t bytes = kNetObjectHeaderBytes + create.customData.size();
        if (CreationRefusal(*sending->second, netId, bytes, 0, 0) != eCreationRefusal::kNone)
            return false;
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
        entry->maker = sender;
        entry->lastChangeTime = ServerTime();
        Charge(sender, sender, 1, ptrdiff_t(EntryBytes(*entry)));
        mObjectMap.Table().emplace(netId, std::move(entry));
    }
    // The others learn the owner the server stored, whatever the sender claimed.
    sByteWriter(m + kCreateOwnerOffset, 4).U32(sender);
    MarkFromServer(m);
    return RelayObjectMessage(sender, netId, m, n);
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
        const size_t before = entry.object->Capacity();
        const size_t after = changed.Capacity();
        // What it grows to counts against what its owner holds, whoever made it, as well as
        // against its maker's room.
        if (after > before && (!WithinObjectCaps(entry.maker, after - before, false) ||
                               !WithinHoldingCaps(owner, after - before, false))) {
            LogCapOnce(sender, kCapObjects,
                       "\tError: %08x holds its most objects (%u, %zu bytes): no more\n", sender,
                       kMaxObjectsPerPlayer, kMaxObjectBytesPerPlayer);
            return false;
        }
        changed.Header().netId = update.netId;
        changed.Header().ownerId = owner;
        *entry.object = std::move(changed);
        Charge(entry.maker, owner, 0, ptrdiff_t(after) - ptrdiff_t(before));
        entry.lastChangeTime = ServerTime();
    }
    return RelayObjectMessage(sender, update.netId, m, n);
}

bool NetServer::HandleObjectRemoveMessage(cMessageBuffer&, uint32_t sender, uint8_t* m,
                                          uint32_t n) {
    sMsgObjectRemove remove;
    if (!ParseReceived(m, n, &remove)) return false;
    Log(4, "HandleObjectRemoveMessage - %08x (%d - %d)\n", sender, int(remove.firstId),
        int(remove.lastId));
    std::vector<std::unique_ptr<sObjectEntry>> removed;
    std::vector<uint32_t> removedIds;
    size_t othersWalked = 0;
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
                ++othersWalked;
                ++it;
                continue;
            }
            access.unlock();
            Charge(entry.maker, owner, -1, -ptrdiff_t(EntryBytes(entry)));
            removedIds.push_back(it->first);
            removed.push_back(std::move(it->second));
            it = table.erase(it);
        }
    }
    ChargeWalk(sender, othersWalked);
    for (auto& entry : removed) FreeObjectEntry(std::move(entry));
    // The others hear of exactly the objects removed: never of ids the server does not know
    // or of another's objects, which a receiver would take off its world all the same.
    if (removedIds.size() == size_t(remove.lastId - remove.firstId) + 1)
        return SendToAll(sender, m, n, kRelayReadyObjects);
    RelayRemovedRuns(sender, removedIds);
    return true;
}

void NetServer::RelayRemovedRuns(uint32_t sender, const std::vector<uint32_t>& removedIds) {
    for (size_t i = 0; i < removedIds.size();) {
        size_t j = i + 1;
        while (j < removedIds.size() && removedIds[j] == removedIds[j - 1] + 1) ++j;
        // In the client's own form, as the relay of its message would have been.
        uint8_t bytes[NetMessageFixedBytes<sMsgObjectRemove>()];
        sByteWriter w(bytes, sizeof bytes);
        if (BuildNetMessage(w, sMsgObjectRemove{removedIds[i], removedIds[j - 1]}, kClientStamp))
            SendToAll(sender, bytes, uint32_t(w.Size()), kRelayReadyObjects);
        i = j;
    }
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
    // The sender reports what one of its own struck: its object, or a projectile of its own,
    // which travels as the projectile type's sequence number, never an object's id. A
    // collision between two objects of others is not the sender's to report.
    if (owner1 != sender && owner2 != sender && owner1 != 0) {
        Log(1, "\tError: %08x owns neither (%d) nor (%d)\n", sender, int(collision.netId1),
            int(collision.netId2));
        return false;
    }
    {
        // The owners struck may give the sender points for it.
        cGuardHold hold(mPlayerMap.Guard());
        for (uint32_t owner : {owner1, owner2})
            if (owner != 0 && owner != sender)
                if (auto it = mPlayerMap.Table().find(owner); it != mPlayerMap.Table().end())
                    it->second->hitBy.insert(sender);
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
            const uint32_t entryOwner = it->second->object->Header().ownerId;
            // What a leaving player made and handed away stays with its holder, and from now
            // on takes no room of its maker: a room that outlived its player would let the
            // holder grow the object on it.
            if (!all && it->second->maker == owner && entryOwner != owner) {
                Charge(owner, 0, -1, -ptrdiff_t(EntryBytes(*it->second)));
                it->second->maker = 0;
            }
            if (all || entryOwner == owner) {
                Charge(it->second->maker, entryOwner, -1, -ptrdiff_t(EntryBytes(*it->second)));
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
        Charge(it->second->maker, it->second->object->Header().ownerId, -1,
               -ptrdiff_t(EntryBytes(*it->second)));
        entry = std::move(it->second);
        mObjectMap.Table().erase(it);
    }
    Log(4, "Removing (%d)\n", int(netId));
    RelayServerMessage(*this, buffer, 0, sMsgObjectRemove{netId, netId}, kRelayReadyObjects);
    FreeObjectEntry(std::move(entry));
}

void NetServer::FreeObjectEntry(std::unique_ptr<sObjectEntry> entry) {
    if (!entry || !entry->object) return;
    std::lock_guard<std::mutex> hold(mRemovedLock);
    mRecentlyRemoved.emplace_back(entry->object->Header().netId, entry->object->Header().ownerId);
    if (mRecentlyRemoved.size() > kRecentlyRemovedObjects) mRecentlyRemoved.pop_front();
}

bool NetServer::RecentlyRemoved(uint32_t netId, uint32_t owner) {
    std::lock_guard<std::mutex> hold(mRemovedLock);
    return std::find(mRecentlyRemoved.begin(), mRecentlyRemoved.end(),
                     std::pair<uint32_t, uint32_t>(netId, owner)) != mRecentlyRemoved.end();
}

// ---- AI command stacks -------------------------------------------------------------------

// The three stack messages share their checks: a known object, its owner, its mutex.
bool NetServer::ChangeStack(uint32_t sender, uint32_t netId, eStackChange change,
                            std::span<const uint8_t> bytes, uint32_t popSize,
                            const char* unknownText) {
    // A client's AI changes the command list of its own occupants whether or not they are on
    // the network: before their creation goes out, after their removal (every game's end), for
    // occupants never announced at all, and with no transfer before the first push or pop.
    // Such changes of the sender's own ids are refused without an error line; the others keep
    // theirs. Looked at before the ObjectMap guard, which comes after the PlayerMap guard.
    bool ownId = false;
    {
        cGuardHold player(mPlayerMap.Guard());
        auto it = mPlayerMap.Table().find(sender);
        if (player.Ok() && it != mPlayerMap.Table().end())
            ownId = it->second->OwnsIdBlockOf(netId, kNetIdBlockSize) ||
                    it->second->WasHanded(netId) ||
                    (netId < kFirstNetId && sender == mHostPlayerId);
    }
    cGuardHold hold(mObjectMap.Guard());
    if (!hold.Ok()) {
        Log(1, "\tError: Can not get write lock\n");
        return false;
    }
    auto it = mObjectMap.Table().find(netId);
    // A change for an occupant its sender has just removed (or one made again since with its
    // id, whose stack starts anew) is late, not wrong: refused without an error line.
    const bool late = ownId || RecentlyRemoved(netId, sender);
    if (it == mObjectMap.Table().end()) {
        Log(late ? kQuietLogLevel : 3, unknownText, int(netId));
        return false;
    }
    sObjectEntry& entry = *it->second;
    std::lock_guard<std::mutex> access(entry.access);
    if (entry.object->Header().ownerId != sender) {
        Log(3, "\tError: Unowned object\n");
        return false;
    }
    // The room the copy takes afterwards counts against its maker's bytes.
    auto fits = [&](size_t newCapacity) {
        if (newCapacity <= entry.stack.size()) return true;
        const size_t more = newCapacity - entry.stack.size();
        if (WithinObjectCaps(entry.maker, more, false) && WithinHoldingCaps(sender, more, false))
            return true;
        LogCapOnce(sender, kCapObjects,
                   "\tError: %08x holds its most objects (%u, %zu bytes): no more\n", sender,
                   kMaxObjectsPerPlayer, kMaxObjectBytesPerPlayer);
        return false;
    };
    const size_t capacityBefore = entry.stack.size();
    switch (change) {
        case eStackChange::kTransfer: {
            if (bytes.size() > kMaxObjectStackBytes) return false;
            const size_t capacity = bytes.empty() ? kEmptyStackCapacity : bytes.size();
            if (!fits(capacity)) return false;
            if (bytes.empty()) {
                entry.stack.assign(kEmptyStackCapacity, 0);
                entry.stackUsed = 0;
            } else {
                entry.stack.assign(bytes.begin(), bytes.end());
                entry.stackUsed = uint32_t(bytes.size());
            }
            entry.hasStack = true;
            break;
        }
        case eStackChange::kPush: {
            if (!entry.hasStack) {
                // Only its owner gets here: its list began without a transfer.
                Log(kQuietLogLevel, "\tError: Stack push for object with no stack\n");
                return false;
            }
            if (bytes.size() > kMaxObjectStackBytes - entry.stackUsed) {
                Log(1, "\tError: Stack of object (%d) would pass %u bytes\n", int(netId),
                    kMaxObjectStackBytes);
                return false;
            }
            const size_t needed = entry.stackUsed + bytes.size();
            if (!fits(needed)) return false;
            if (entry.stack.size() < needed) entry.stack.resize(needed);
            std::copy(bytes.begin(), bytes.end(), entry.stack.begin() + entry.stackUsed);
            entry.stackUsed = uint32_t(needed);
            break;
        }
        case eStackChange::kPop:
            if (!entry.hasStack) {
                Log(kQuietLogLevel, "\tError: Stack pop for object with no stack\n");
                return false;
            }
            if (entry.stackUsed < popSize) {
                Log(1, "\tError: Stack underflow on object (%d), Stack size %d, pop size %d\n",
                    int(netId), int(entry.stackUsed), int(popSize));
                return false;
            }
            entry.stackUsed -= popSize;
            break;
    }
    Charge(entry.maker, sender, 0, ptrdiff_t(entry.stack.size()) - ptrdiff_t(capacityBefore));
    entry.lastChangeTime = ServerTime();
    return true;
}

bool NetServer::HandleObjectStackXFer(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgObjectStackXFer xfer;
    if (!ParseReceived(m, n, &xfer)) return false;
    Log(2, "HandleObjectStackXFer - %08x (%d)\n", sender, int(xfer.netId));
    return ChangeStack(sender, xfer.netId, eStackChange::kTransfer, xfer.data, 0,
                       "\tError: Stack transfer for unknown object (%d)\n");
}

bool NetServer::HandleObjectStackPush(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgObjectStackPush push;
    if (!ParseReceived(m, n, &push)) return false;
    Log(2, "HandleObjectStackPush - %08x (%d)\n", sender, int(push.netId));
    return ChangeStack(sender, push.netId, eStackChange::kPush, push.data, 0,
                       "\tError: Stack push for unknown object (%d)\n");
}

bool NetServer::HandleObjectStackPop(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgObjectStackPop pop;
    if (!ParseReceived(m, n, &pop)) return false;
    Log(2, "HandleObjectStackPop - %08x (%d)\n", sender, int(pop.netId));
    return ChangeStack(sender, pop.netId, eStackChange::kPop, {}, pop.size,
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
    std::vector<uint32_t> moved;
    uint32_t refused = 0;
    size_t othersWalked = 0;
    {
        // Objects go only to a player in the game: given to nobody they would outlive their
        // giver and reach every late joiner.
        cGuardHold players(mPlayerMap.Guard());
        auto receiving = mPlayerMap.Table().find(transfer.toPlayer);
        if (!players.Ok() || receiving == mPlayerMap.Table().end()) {
            Log(1, "\tError: Transfer to %08x, who is not in the game, refused\n",
                transfer.toPlayer);
            return false;
        }
        std::set<uint32_t>& handed = receiving->second->handedIds;
        cGuardHold hold(mObjectMap.Guard());
        if (!hold.Ok()) return false;
        auto& table = mObjectMap.Table();
        auto give = [&](sObjectEntry& entry, uint32_t netId) {
            std::lock_guard<std::mutex> access(entry.access);
            if (entry.object->Header().ownerId != sender) {
                ++othersWalked;
                return;
            }
            if (kept.count(netId)) return;
            const ptrdiff_t bytes = ptrdiff_t(EntryBytes(entry));
            // The receiver holds no more than it could have made itself.
            if (transfer.toPlayer != sender &&
                !WithinHoldingCaps(transfer.toPlayer, size_t(bytes), true)) {
                ++refused;
                return;
            }
            entry.object->Header().ownerId = transfer.toPlayer;
            MoveHolding(sender, transfer.toPlayer, bytes);
            if (handed.size() < kMaxHandedIdsPerPlayer) handed.insert(netId);
            moved.push_back(netId);
        };
        if (transfer.transfer.count != 0) {
            for (uint32_t i = 0; i < transfer.transfer.count; ++i)
                if (auto it = table.find(transfer.transfer[i]); it != table.end())
                    give(*it->second, it->first);
        } else {
            for (auto& [netId, entry] : table) give(*entry, netId);
        }
    }
    ChargeWalk(sender, othersWalked);
    if (refused != 0)
        LogCapOnce(transfer.toPlayer, kCapHanded,
                   "\tError: %08x holds its most objects (%u, %zu bytes): %u handed by %08x "
                   "refused\n",
                   transfer.toPlayer, kMaxObjectsPerPlayer, kMaxObjectBytesPerPlayer, refused,
                   sender);
    Log(2, "\t%d objects transfered to %08x\n", int(moved.size()), transfer.toPlayer);
    if (refused == 0) {
        SendToAll(sender, m, n, kRelayReadyPlayers);
        return true;
    }
    // The others learn of exactly the objects that changed hands.
    if (!moved.empty()) {
        std::sort(moved.begin(), moved.end());
        std::vector<uint8_t> ids(moved.size() * 4);
        for (size_t i = 0; i < moved.size(); ++i) sByteWriter(&ids[i * 4], 4).U32(moved[i]);
        sMsgTransferOwnership told;
        told.fromPlayer = sender;
        told.toPlayer = transfer.toPlayer;
        told.transfer = sU32List{ids.data(), uint32_t(moved.size())};
        const std::vector<uint8_t> bytes = BuildNetMessage(told);
        SendToAll(sender, bytes.data(), uint32_t(bytes.size()), kRelayReadyPlayers);
    }
    return false;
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
        Log(0, "\"%s\" (%08x) is abdicating host duties\n", LogText(it->second->Name()).c_str(),
            sender);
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
    if (uint32_t n = BuildTransferOwnership(tw, oldHost, newHost, {}, kept)) {
        tHostHandOver = true;
        HandleTransferOwnership(buffer, oldHost, transfer.data(), n);
        tHostHandOver = false;
    }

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
