// The game's set-up and pass-through traffic: map, game options, the joining switch, groups,
// raw data, score changes and the occupant pool.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "MatchServer/Core/LogText.h"
#include "MatchServer/Core/NetServer.h"
#include "MatchServer/Core/ServerMessages.h"

namespace {

// Fields the server writes into what it relays.
constexpr size_t kRawDataAddresseeOffset = NetFieldOffset(&sMsgRawData::player);
constexpr size_t kGroupCreateNetIdOffset = NetFieldOffset(&sMsgGroupCreate::netId);

}  // namespace

// ---- map ---------------------------------------------------------------------------------

bool NetServer::HandleSendMapData(cMessageBuffer& b, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgSendMapData map;
    if (!ParseReceived(m, n, &map)) return false;
    // A name must be shorter than kMapNameBytes, not equal to it, because the terminating zero is
    // written at mMapName[name.size()].
    if (map.name.size() >= kMapNameBytes) {
        Log(1, "\tError: Map name of %d characters from %08x refused\n", int(map.name.size()),
            sender);
        return false;
    }
    const std::string name(map.name);
    Log(4, "HandleSendMapData - %08x (\"%s\")\n", sender, LogText(name).c_str());
    // Only the host sets the map. The same message from anyone else counts as handled but changes
    // nothing and is not relayed.
    if (sender != mHostPlayerId) return true;
    {
        // Name and flag change under one hold, so HandleRequestMapData, which takes the same lock,
        // cannot build a reply from half of each. The lock is released before the relay.
        std::lock_guard<std::mutex> hold(mSetupLock);
        std::memcpy(mMapName, name.data(), name.size());
        mMapName[name.size()] = '\0';
        mMapFlag = map.flag != 0;
    }
    MarkFromServer(m);
    SendToAll(sender, m, n, kRelayActive);
    DestroyAllObjectsForPlayer(b, 0);
    return true;
}

bool NetServer::HandleRequestMapData(cMessageBuffer& b, uint32_t sender, uint8_t*, uint32_t) {
    Log(4, "HandleRequestMapData - %08x\n", sender);
    // The room asked for here and the limit given to the writer below are the same sum; change
    // both together, or the writer may run past the reply.
    uint8_t* reply = b.Reply(kNetMessageHeaderBytes + 6 + kMapNameBytes);
    if (!reply) return false;
    uint32_t n = 0;
    {
        std::lock_guard<std::mutex> hold(mSetupLock);
        // An empty name means no map has been set. The requester gets no answer, yet the request
        // still counts as handled.
        if (!mMapName[0]) {
            Log(5, "No map is set... no response.\n");
            return true;
        }
        Log(5, "Sending map name: \"%s\"\n", LogText(mMapName).c_str());
        sByteWriter w(reply, kNetMessageHeaderBytes + 6 + kMapNameBytes);
        n = BuildSendMapData(w);
    }
    // The reply was built under the lock but is sent after it is released. A length of 0 means
    // nothing was built, so nothing goes out.
    if (n) SendToPlayer(sender, reply, n);
    return true;
}

// ---- game options ------------------------------------------------------------------------

bool NetServer::HandleRawConfigData(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgRawConfigData config;
    // Unlike the map handler, this one reports failure when the sender is not the host.
    if (!ParseReceived(m, n, &config) || sender != mHostPlayerId) return false;
    if (config.data.size() > kMaxGameOptionsBytes) {
        Log(1, "\tError: Game options of %d bytes refused\n", int(config.data.size()));
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(mSetupLock);
        mGameOptions.assign(config.data.begin(), config.data.end());
    }
    // Empty options clear the copy in memory but leave the last file on disk. The result of the
    // write is not looked at: the options are relayed even when the file could not be saved.
    if (!config.data.empty()) WriteGameOptions(config.data.data(), uint32_t(config.data.size()));
    SendToAll(sender, m, n, kRelayActive);
    return true;
}

bool NetServer::WriteGameOptions(const uint8_t* bytes, uint32_t length) {
    const std::string name = "gameopts." + mAddressText;
    const std::filesystem::path file = mGameOptionsFolder.empty()
                                           ? std::filesystem::path(name)
                                           : std::filesystem::path(mGameOptionsFolder) / name;
    // Written beside it and renamed over it: a full disk or an end half way leaves the last
    // whole file in place, and a link put where it goes is replaced rather than written through.
    const std::string fresh = file.string() + ".new";
    // O_EXCL makes the open fail if anything already has this name, a link included. A leftover
    // from an interrupted write is removed and the open tried once more; if that fails too, the
    // old options file stays as it was.
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && unlink(fresh.c_str()) == 0)
        fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    Log(4, "Writing config info to \"%s\"\n", name.c_str());
    bool ok = true;
    // write may take fewer bytes than it was given. With a length of 1000 and a first write of
    // 600, the next pass offers the 400 bytes from offset 600. An interrupted call is repeated;
    // any other error, or a write of nothing, ends the loop.
    for (uint32_t done = 0; ok && done < length;) {
        const ssize_t n = write(fd, bytes + done, length - done);
        if (n > 0)
            done += uint32_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    // close stands on the left so that it runs even after a failed write; otherwise the descriptor
    // would leak. Its own result counts as well, since some write errors are reported only at
    // close.
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(fresh.c_str(), file.c_str()) == 0;
    if (!ok) unlink(fresh.c_str());
    return ok;
}

bool NetServer::HandleSetGameStatus(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgSetGameStatus status;
    if (!ParseReceived(m, n, &status)) return false;
    // Status 0 opens the game to new players and any other value closes it. A status from a player
    // who is not the host is accepted without effect.
    if (sender == mHostPlayerId) SetAcceptingPlayers(status.status == 0);
    return true;
}

void NetServer::SetAcceptingPlayers(bool accepting) {
    // DPNetServer::SetAcceptingPlayers calls this first and then, while listening, carries the
    // switch into the session's join flag.
    mAcceptingPlayers = accepting;
}

// ---- groups ------------------------------------------------------------------------------

uint32_t NetServer::CreateGroupId() {
    // Groups draw on the same ids as players because raw data names either one in a single
    // addressee field. HandleRawDataMessage tries groups first, so an id held by both would hide
    // the player.
    return NextPlayerId();
}

// The base has nothing to give back. DPNetServer's version destroys the session group and drops
// the id's mapping.
void NetServer::ReleaseGroupId(uint32_t) {}

// Creating a group that already exists is no error: the record and its netId are reused. If two
// clients both create group 3, the second message is relayed with the netId made for the first.
bool NetServer::HandleGroupCreate(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgGroupCreate create;
    if (!ParseReceived(m, n, &create)) return false;
    const int32_t groupId = int32_t(create.groupId);
    Log(2, "HandleGroupCreate - %08x (group id #%d)\n", sender, groupId);
    {
        cGuardHold hold(mGroupMap.Guard());
        if (!hold.Ok()) return false;
        auto& table = mGroupMap.Table();
        auto it = table.find(groupId);
        if (it == table.end()) {
            // The limit is tested only for a new id, so a full table still answers for the groups
            // it holds.
            if (table.size() >= kMaxGroups) {
                Log(1, "\tError: Group table full, group %d refused\n", groupId);
                return false;
            }
            auto group = std::make_unique<cServerGroup>();
            group->groupId = groupId;
            group->netId = CreateGroupId();
            it = table.emplace(groupId, std::move(group)).first;
        }
        // Overwrites the netId field in the received bytes, so whatever the sender put there is
        // never relayed. This happens under the guard because the record could be erased once it
        // is released.
        sByteWriter(m + kGroupCreateNetIdOffset, 4).U32(it->second->netId);
    }
    SendToAll(0, m, n, kRelayActive);
    return true;
}

bool NetServer::HandleGroupDestroy(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgGroupDestroy destroy;
    if (!ParseReceived(m, n, &destroy)) return false;
    const int32_t groupId = int32_t(destroy.groupId);
    Log(2, "HandleGroupDestroy - %08x (group id #%d)\n", sender, groupId);
    {
        cGuardHold hold(mGroupMap.Guard());
        if (!hold.Ok()) return false;
        auto it = mGroupMap.Table().find(groupId);
        if (it != mGroupMap.Table().end()) {
            // The id is released before the erase, which frees the record holding it. An unknown
            // group skips both steps, but the message is still relayed.
            ReleaseGroupId(it->second->netId);
            mGroupMap.Table().erase(it);
        }
    }
    SendToAll(0, m, n, kRelayActive);
    return true;
}

bool NetServer::HandleGroupAssociate(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgGroupAssociate associate;
    if (!ParseReceived(m, n, &associate)) return false;
    Log(2, "HandleGroupAssociate - %08x (group id #%d \"%s\")\n", sender, int(associate.groupId),
        associate.join ? "join" : "resign");
    // DPNetServer::HandleGroupAssociate mirrors the change into the session first and has let go
    // of this guard by the time it calls here.
    cGuardHold hold(mGroupMap.Guard());
    if (!hold.Ok()) return false;
    auto it = mGroupMap.Table().find(int32_t(associate.groupId));
    if (it == mGroupMap.Table().end()) return true;
    std::vector<uint32_t>& members = it->second->members;
    // One search serves both cases and keeps the list free of duplicates; a member listed twice
    // would get each group message twice. With members 5 and 9, a join by 9 changes nothing and a
    // resign by 5 leaves 9.
    auto at = std::find(members.begin(), members.end(), associate.playerId);
    if (associate.join && at == members.end()) members.push_back(associate.playerId);
    if (!associate.join && at != members.end()) members.erase(at);
    return true;
}

// ---- pass-through ------------------------------------------------------------------------

bool NetServer::HandleRawDataMessage(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgRawData raw;
    sMsgRawDataReply reply;
    // Raw data and its reply share this handler. The reply is parsed as its own type and then
    // assigned to raw, so the code below deals with one form.
    if ((m[1] & kNetMessageTypeMask) == kRawDataReply) {
        if (!ParseReceived(m, n, &reply)) return false;
        raw = reply;
    } else if (!ParseReceived(m, n, &raw)) {
        return false;
    }
    Log(4, "HandleRawDataMessage - %08x -> %08x\n", sender, raw.player);
    // Kept aside because this field of the message is overwritten with the sender's id before the
    // relay.
    const uint32_t addressee = raw.player;
    const uint32_t length = uint32_t(NetMessageSize(raw));  // the data and its header only
    if (raw.data.size() > kMaxRawDataBytes) {
        LogCapOnce(sender, kCapRawDataSize,
                   "\tError: %08x sent raw data of %zu bytes: more than %u are refused\n", sender,
                   raw.data.size(), kMaxRawDataBytes);
        return false;
    }
    // The charge is made once per message, whatever the number of receivers. It comes after the
    // size test, so a message refused for its size uses up no credit.
    if (!TakeRawDataCredit(sender, length)) {
        LogCapOnce(sender, kCapRawDataRate,
                   "\tError: %08x sends raw data faster than %u bytes a second: the excess is "
                   "refused\n",
                   sender, kRawDataBytesPerSecond);
        return false;
    }
    MarkFromServer(m);
    sByteWriter(m + kRawDataAddresseeOffset, 4).U32(sender);  // the receiver learns who sent it
    if (addressee == 0) return SendToAll(sender, m, length, kRelayActive);

    // Data for a group goes to each of its members, the sender too when it is one (a side's chat
    // line shows on its writer's screen as on his side's); the transport never sends to a group.
    std::vector<uint32_t> members;
    // Kept apart from the member list, since a group without members must send nothing rather than
    // be looked up as a player.
    bool isGroup = false;
    {
        cGuardHold hold(mGroupMap.Guard());
        if (!hold.Ok()) return false;
        // The table is keyed by the clients' group id while the addressee is a netId, hence the
        // walk. The members are copied so that the guard is free again before anything is sent.
        for (const auto& [groupId, group] : mGroupMap.Table())
            if (group->netId == addressee) {
                members = group->members;
                isGroup = true;
                break;
            }
    }
    if (!isGroup) {
        {
            cGuardHold hold(mPlayerMap.Guard());
            if (!hold.Ok() || mPlayerMap.Table().count(addressee) == 0) return false;
        }
        return SendToPlayer(addressee, m, length);
    }
    // A failed send does not stop the rest: the remaining members are still served, and the result
    // is false if one or more sends failed. An empty group gives true.
    bool all = true;
    for (uint32_t member : members)
        if (!SendToPlayer(member, m, length)) all = false;
    return all;
}

bool NetServer::TakeRawDataCredit(uint32_t sender, uint32_t bytes) {
    cGuardHold hold(mPlayerMap.Guard());
    auto it = mPlayerMap.Table().find(sender);
    // A sender without a player record has no credit to draw on, so its raw data is refused.
    if (!hold.Ok() || it == mPlayerMap.Table().end()) return false;
    return it->second->rawDataCredit.Take(ServerTime(), bytes, kRawDataRate);
}

bool NetServer::HandleAssignScore(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgAssignPoints points;
    if (!ParseReceived(m, n, &points)) return false;
    Log(2, "HandleAssignScore - %08x (%d scores to %08x)\n", sender, int(points.count),
        points.targetPlayer);
    cGuardHold hold(mPlayerMap.Guard());
    auto giving = mPlayerMap.Table().find(sender);
    if (!hold.Ok() || giving == mPlayerMap.Table().end() ||
        !mPlayerMap.Table().count(points.targetPlayer))
        return true;
    // Points come from the host, whose occupants are the computer's, or from a player whose
    // objects the scored player struck (the owner of what was hit gives the points for it).
    // Anyone else would be writing careers of its choosing.
    if (sender != mHostPlayerId && !giving->second->hitBy.count(points.targetPlayer)) {
        Log(1, "\tError: %08x may not give points to %08x\n", sender, points.targetPlayer);
        return false;
    }
    // Goes to the scored player alone; the other players are not sent it.
    SendToPlayer(points.targetPlayer, m, n);
    return true;
}

bool NetServer::HandleWantNewOccupant(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgWantNewOccupant want;
    // A request names its requester; the host would hand the occupant to whoever it names.
    if (!ParseReceived(m, n, &want) || want.playerId != sender) return false;
    // The host id is read once, so the test and the send use the same value. With no host the id
    // is 0 and the request is dropped, though still counted as handled.
    if (uint32_t host = mHostPlayerId) SendToPlayer(host, m, n);
    return true;
}

bool NetServer::HandleRemoveOccFromPool(cMessageBuffer&, uint32_t, uint8_t* m, uint32_t n) {
    sMsgRemoveOccFromPool remove;
    if (!ParseReceived(m, n, &remove)) return false;
    if (uint32_t host = mHostPlayerId) SendToPlayer(host, m, n);
    return true;
}

bool NetServer::HandleNewOccupantAck(cMessageBuffer&, uint32_t sender, uint8_t* m, uint32_t n) {
    sMsgNewOccupantAck ack;
    if (!ParseReceived(m, n, &ack)) return false;
    // The acknowledgement travels the other way, from the host to the player it names. One from
    // any other sender is dropped without an error.
    if (sender == mHostPlayerId) SendToPlayer(ack.targetPlayer, m, n);
    return true;
}
