#pragma once
// The per-player record of a multiplayer game, exchanged byte for byte between SimHost, the
// front end, the networkers, the player registry and MatchServer: a 1076-byte fixed part whose
// last byte is the first byte of a blob of blobLength bytes. Holders keep records in buffers of
// kPilotRecordBufferBytes (sPilotRecordBuffer), which bounds the blob at kMaxPilotBlobBytes.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "wire records are copied byte for byte: little-endian hosts only");

inline constexpr int kPilotStatTables = 3;
inline constexpr int kPilotStatEntries = 64;
inline constexpr size_t kPilotTextBytes = 64;  // name and second text: 63 characters and a zero
inline constexpr int kPilotOrderWords = 7;     // order, issuer, five targets (-1 = none)

// The statistics tables, and the columns that occupants, the front end and the match server
// read and tally.
inline constexpr int kStatsGame = 0;     // the current game
inline constexpr int kStatsCareer = 1;   // the career
inline constexpr int kStatsPartial = 2;  // partly cleared
inline constexpr int32_t kStatAirKills = 0;
inline constexpr int32_t kStatScoredAirKills = 1;
inline constexpr int32_t kStatGroundKills = 2;
inline constexpr int32_t kStatBuildingKills = 3;
inline constexpr int32_t kStatNavalKills = 4;
inline constexpr int32_t kStatFriendlyKills = 5;
inline constexpr int32_t kStatBulletShots = 6;  // then bombs, torpedoes, rockets
inline constexpr int32_t kStatBulletHits = 10;  // then bombs, torpedoes, rockets
inline constexpr int32_t kStatOverall = 14;
inline constexpr int32_t kStatFriendlyPoints = 15;
inline constexpr int32_t kStatHonorPoints = 16;
inline constexpr int32_t kStatLeadershipPoints = 17;
inline constexpr int32_t kStatDeaths = 20;
inline constexpr int32_t kStatCrashes = 21;
inline constexpr int32_t kStatBailouts = 22;
inline constexpr int32_t kStatFirstMedal = 23;  // award kinds 0-12 at 23-35, 13-26 at 37-50
inline constexpr int32_t kStatRank = 36;        // career table: 0 none, ranks 1 to 9

// Change flags: one bit per group of fields that ComparePlayers finds different and
// PackPlayer writes.
inline constexpr uint32_t kPilotChangeMain = 0x1;  // name, value A, byte C, slot, side, state
inline constexpr uint32_t kPilotChangeValueB = 0x2;
inline constexpr uint32_t kPilotChangeOccupant = 0x4;
inline constexpr uint32_t kPilotChangeValuesDE = 0x8;
inline constexpr uint32_t kPilotChangeOrders = 0x10;
inline constexpr uint32_t kPilotChangeStats0 = 0x20;
inline constexpr uint32_t kPilotChangeStats1 = 0x40;
inline constexpr uint32_t kPilotChangeStats2 = 0x80;
inline constexpr uint32_t kPilotChangeSecondText = 0x100;
inline constexpr uint32_t kPilotChangeBlob = 0x200;
inline constexpr uint32_t kPilotChangeAll = 0x3FF;

#pragma pack(push, 1)
struct sPilotRecord {
    uint32_t playerId;
    uint32_t valueA;
    uint32_t occupantNetId;  // net id of the player's occupant
    uint32_t valueB;
    uint8_t wholeOnly[80];  // neither packed nor compared; travels with the whole record
    uint32_t pilotState;    // 0-5: 1 preparing a flight, 3 ready, 4 flying, 5 debriefing
    uint8_t byteC;
    uint8_t flightSlot;   // 0-9, 255 = none
    uint8_t sideCode;     // 16 none, 17 first side, 18 second side
    uint32_t orderState;  // 2 new orders pending, 0 accepted, 1 declined
    int32_t pendingOrders[kPilotOrderWords];
    int32_t acceptedOrders[kPilotOrderWords];
    int32_t stats[kPilotStatTables][kPilotStatEntries];
    uint32_t valueD;
    char name[kPilotTextBytes];  // zero-terminated
    uint32_t valueE;
    char secondText[kPilotTextBytes];  // zero-terminated
    uint32_t valueF;
    uint32_t blobLength;  // carried as 16 bits when packed
    uint8_t blob[1];      // the first blob byte; the rest follows the record
};
#pragma pack(pop)

inline constexpr size_t kPilotRecordBytes = 1076;
inline constexpr size_t kPilotBlobOffset = 1075;
inline constexpr size_t kPilotRecordBufferBytes = 2048;
// The room behind the fixed part of a record buffer. A whole record is copied as
// kPilotRecordBytes + blobLength bytes.
inline constexpr size_t kMaxPilotBlobBytes = kPilotRecordBufferBytes - kPilotRecordBytes;

// A record with room for the largest blob, as the networkers, SimHost and the registry keep it.
struct sPilotRecordBuffer {
    sPilotRecord record;
    uint8_t blobRest[kMaxPilotBlobBytes];
};

// The blob starts inside the fixed part and runs on behind it, so it is reached through the
// record's bytes rather than through the one-byte array.
inline uint8_t* PilotBlob(sPilotRecord* record) {
    return reinterpret_cast<uint8_t*>(record) + kPilotBlobOffset;
}
inline const uint8_t* PilotBlob(const sPilotRecord* record) {
    return reinterpret_cast<const uint8_t*>(record) + kPilotBlobOffset;
}

static_assert(sizeof(sPilotRecord) == kPilotRecordBytes);
static_assert(sizeof(sPilotRecordBuffer) == kPilotRecordBufferBytes);
static_assert(kMaxPilotBlobBytes == 972);
static_assert(offsetof(sPilotRecord, playerId) == 0);
static_assert(offsetof(sPilotRecord, valueA) == 4);
static_assert(offsetof(sPilotRecord, occupantNetId) == 8);
static_assert(offsetof(sPilotRecord, valueB) == 12);
static_assert(offsetof(sPilotRecord, wholeOnly) == 16);
static_assert(offsetof(sPilotRecord, pilotState) == 96);
static_assert(offsetof(sPilotRecord, byteC) == 100);
static_assert(offsetof(sPilotRecord, flightSlot) == 101);
static_assert(offsetof(sPilotRecord, sideCode) == 102);
static_assert(offsetof(sPilotRecord, orderState) == 103);
static_assert(offsetof(sPilotRecord, pendingOrders) == 107);
static_assert(offsetof(sPilotRecord, acceptedOrders) == 135);
static_assert(offsetof(sPilotRecord, stats) == 163);
static_assert(offsetof(sPilotRecord, stats) + 1 * kPilotStatEntries * 4 == 419);
static_assert(offsetof(sPilotRecord, stats) + 2 * kPilotStatEntries * 4 == 675);
static_assert(offsetof(sPilotRecord, valueD) == 931);
static_assert(offsetof(sPilotRecord, name) == 935);
static_assert(offsetof(sPilotRecord, valueE) == 999);
static_assert(offsetof(sPilotRecord, secondText) == 1003);
static_assert(offsetof(sPilotRecord, valueF) == 1067);
static_assert(offsetof(sPilotRecord, blobLength) == 1071);
static_assert(offsetof(sPilotRecord, blob) == kPilotBlobOffset);
