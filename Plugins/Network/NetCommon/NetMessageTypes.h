#pragma once
// The message types of the wire protocol (the low 7 bits of the header's type byte) and
// their names.
#include <cstdint>
#include <string>

enum eNetMessageType : uint8_t {
    kWorldDump = 1,  // reserved: nobody builds it
    kObjectCreate = 2,
    kObjectUpdate = 3,
    kRawData = 4,
    kObjectCollision = 5,
    kPlayerJoined = 6,
    kReqWorldDump = 7,
    kReqTime = 8,  // reserved
    kPlayerLeft = 9,
    kTerrainCollision = 10,  // reserved
    kGameOver = 11,          // reserved
    kReqNetIDBlock = 12,
    kNetIDBlock = 13,
    kSetPlayersObject = 14,
    kPing = 15,
    kPingResponse = 16,
    kSetTime = 17,
    kDie = 18,
    kGo = 19,
    kObjectRemove = 20,
    kReqGo = 21,
    kReqPlayers = 22,
    kPlayerChanged = 23,
    kGameStart = 24,
    kPlayerReady = 25,
    kMultiMessage = 32,
    kRequestPlayerState = 33,
    kPlayerReadyPlayers = 34,
    kPlayerReadyObjects = 35,
    kRequestMapData = 36,
    kAllPlayersInState = 37,
    kLastPlayerSent = 38,
    kLastObjectSent = 39,
    kSendMapData = 40,
    kAssignPoints = 41,
    kSetAlarm = 48,
    kGroupCreate = 49,
    kGroupDestroy = 50,
    kGroupAssociate = 51,
    kNominateHost = 52,
    kTransferOwnership = 53,
    kObjectStackXFer = 54,
    kObjectStackPush = 55,
    kObjectStackPop = 56,
    kResignAsHost = 57,
    kSetGameStatus = 64,
    kWantNewOccupant = 65,
    kNewOccupantAck = 66,
    kRemoveOccFromPool = 67,
    kRawConfigData = 68,
    kRawDataReply = 69,
};

// "kObjectCreate" and so on for a known type (bit 7 ignored); null for any other byte.
const char* NetMessageTypeName(uint8_t type);

// The client's log form: "[kWorldDump]" for the named types 1-48, "[Unknown (%d)]" for every
// other type, 49 and up included.
std::string NetMessageLogName(uint8_t type);
