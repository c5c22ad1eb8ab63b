/*
 * Maps message type bytes to names through one constant table. NetMessageTypeName searches the
 * table, and NetMessageLogName wraps its result in brackets for a log line, or gives the number
 * instead. Both mask the byte first, so bits outside kNetMessageTypeMask do not affect the result.
 */
#include "Plugins/Network/NetCommon/NetMessageTypes.h"

#include <cstdio>
#include <iterator>

#include "Include/sNetMessageHeader.h"

namespace {

// Each type with its name as written in the code, so the two cannot drift apart.
#define NET_TYPE(t) \
    { t, #t }
struct sTypeName {
    uint8_t type;
    const char* name;
};
constexpr sTypeName kTypeNames[] = {
    NET_TYPE(kWorldDump),
    NET_TYPE(kObjectCreate),
    NET_TYPE(kObjectUpdate),
    NET_TYPE(kRawData),
    NET_TYPE(kObjectCollision),
    NET_TYPE(kPlayerJoined),
    NET_TYPE(kReqWorldDump),
    NET_TYPE(kReqTime),
    NET_TYPE(kPlayerLeft),
    NET_TYPE(kTerrainCollision),
    NET_TYPE(kGameOver),
    NET_TYPE(kReqNetIDBlock),
    NET_TYPE(kNetIDBlock),
    NET_TYPE(kSetPlayersObject),
    NET_TYPE(kPing),
    NET_TYPE(kPingResponse),
    NET_TYPE(kSetTime),
    NET_TYPE(kDie),
    NET_TYPE(kGo),
    NET_TYPE(kObjectRemove),
    NET_TYPE(kReqGo),
    NET_TYPE(kReqPlayers),
    NET_TYPE(kPlayerChanged),
    NET_TYPE(kGameStart),
    NET_TYPE(kPlayerReady),
    NET_TYPE(kMultiMessage),
    NET_TYPE(kRequestPlayerState),
    NET_TYPE(kPlayerReadyPlayers),
    NET_TYPE(kPlayerReadyObjects),
    NET_TYPE(kRequestMapData),
    NET_TYPE(kAllPlayersInState),
    NET_TYPE(kLastPlayerSent),
    NET_TYPE(kLastObjectSent),
    NET_TYPE(kSendMapData),
    NET_TYPE(kAssignPoints),
    NET_TYPE(kSetAlarm),
    NET_TYPE(kGroupCreate),
    NET_TYPE(kGroupDestroy),
    NET_TYPE(kGroupAssociate),
    NET_TYPE(kNominateHost),
    NET_TYPE(kTransferOwnership),
    NET_TYPE(kObjectStackXFer),
    NET_TYPE(kObjectStackPush),
    NET_TYPE(kObjectStackPop),
    NET_TYPE(kResignAsHost),
    NET_TYPE(kSetGameStatus),
    NET_TYPE(kWantNewOccupant),
    NET_TYPE(kNewOccupantAck),
    NET_TYPE(kRemoveOccFromPool),
    NET_TYPE(kRawConfigData),
    NET_TYPE(kRawDataReply),
};
#undef NET_TYPE
// Adding or dropping an entry stops the build until this count is changed too. It does not notice
// a type listed twice; the search would return the first.
static_assert(std::size(kTypeNames) == 51);

}  // namespace

const char* NetMessageTypeName(uint8_t type) {
    type &= kNetMessageTypeMask;
    for (const sTypeName& t : kTypeNames)
        if (t.type == type) return t.name;
    // Callers must be ready for null when the type is not in the table. A name that is returned is
    // a string literal and stays valid for the whole run.
    return nullptr;
}

std::string NetMessageLogName(uint8_t type) {
    type &= kNetMessageTypeMask;
    const char* name = NetMessageTypeName(type);
    char text[48];
    // A name alone is not enough: a type above kSetAlarm is logged by its number even when the
    // table names it. The number shown is the masked one.
    if (name && type <= kSetAlarm)
        std::snprintf(text, sizeof text, "[%s]", name);
    else
        std::snprintf(text, sizeof text, "[Unknown (%d)]", int(type));
    return text;
}
