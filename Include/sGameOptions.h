#pragma once
// The game's settings and the local player's choice for a network game, as every deliverable
// knows them: the networkers and the match server write them to "gameopts.net" and
// "playeropts.net", the front end reads them back, occupants and games read the records. Both
// records are byte-packed; every deliverable compiles in the same defaults.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "options records are copied byte for byte: little-endian hosts only");

inline constexpr size_t kGameNameBytes = 33;     // 32 characters and a zero
inline constexpr size_t kGameMapNameBytes = 32;  // 31 characters and a zero
inline constexpr size_t kGameRealismBytes = 16;  // 15 characters and a zero

#pragma pack(push, 1)
struct sGameOptions {
    uint32_t size;
    uint32_t version;
    char name[kGameNameBytes];
    uint8_t fuelConsumption;  // each flag 0 or 1
    uint8_t sunBlind;
    uint8_t blackOut;
    uint8_t propWash;
    uint8_t realDamage;
    uint8_t planeCollisions;
    uint8_t bulletGravity;
    uint8_t idEnemies;
    uint8_t targetLocation;
    uint8_t torqueEffects;
    uint8_t trueWeight;
    uint8_t unlimitedAmmo;
    uint8_t realCannon;
    uint8_t spinEffects;
    uint8_t trueThrust;
    int32_t gameType;
    int32_t scenario;
    char map[kGameMapNameBytes];
    int32_t maxAllies;
    int32_t maxAxis;
    int32_t maxTotal;
    int32_t timeLimitS;               // 0: no time limit
    int32_t killLimit;                // 0: no kill limit
    char realism[kGameRealismBytes];  // "ARCADE" and "RELAXED" mean something to occupants
};

struct sPlayerOptions {
    uint32_t size;
    uint32_t version;
    int32_t side;    // -1 none, 0 Allied, 1 Axis
    uint8_t create;  // 1: this player creates the game; 0: joins one
};
#pragma pack(pop)

inline constexpr size_t kGameOptionsBytes = 132;
inline constexpr size_t kPlayerOptionsBytes = 13;
static_assert(sizeof(sGameOptions) == kGameOptionsBytes);
static_assert(offsetof(sGameOptions, size) == 0);
static_assert(offsetof(sGameOptions, version) == 4);
static_assert(offsetof(sGameOptions, name) == 8);
static_assert(offsetof(sGameOptions, fuelConsumption) == 41);
static_assert(offsetof(sGameOptions, trueThrust) == 55);
static_assert(offsetof(sGameOptions, gameType) == 56);
static_assert(offsetof(sGameOptions, scenario) == 60);
static_assert(offsetof(sGameOptions, map) == 64);
static_assert(offsetof(sGameOptions, maxAllies) == 96);
static_assert(offsetof(sGameOptions, maxAxis) == 100);
static_assert(offsetof(sGameOptions, maxTotal) == 104);
static_assert(offsetof(sGameOptions, timeLimitS) == 108);
static_assert(offsetof(sGameOptions, killLimit) == 112);
static_assert(offsetof(sGameOptions, realism) == 116);
static_assert(sizeof(sPlayerOptions) == kPlayerOptionsBytes);
static_assert(offsetof(sPlayerOptions, side) == 8);
static_assert(offsetof(sPlayerOptions, create) == 12);

// Every byte after a text's terminating zero is zero, so the records compare byte for byte.
inline constexpr sGameOptions kDefaultGameOptions = {
    .size = kGameOptionsBytes,
    .version = 1,
    .name = "untitled game",
    .fuelConsumption = 1,
    .sunBlind = 1,
    .blackOut = 1,
    .propWash = 1,
    .realDamage = 1,
    .planeCollisions = 1,
    .bulletGravity = 1,
    .idEnemies = 1,
    .targetLocation = 0,
    .torqueEffects = 1,
    .trueWeight = 1,
    .unlimitedAmmo = 0,
    .realCannon = 1,
    .spinEffects = 1,
    .trueThrust = 1,
    .gameType = 903,
    .scenario = 804,
    .map = "FF01",
    .maxAllies = 16,
    .maxAxis = 16,
    .maxTotal = 32,
    .timeLimitS = 0,
    .killLimit = 0,
    .realism = "",
};

inline constexpr sPlayerOptions kDefaultPlayerOptions = {
    .size = kPlayerOptionsBytes,
    .version = 1,
    .side = 0,
    .create = 1,
};
