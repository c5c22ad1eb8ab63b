#pragma once
// The parsed header of one ".MAP" file: one record per map of the catalogue, handed by pointer
// to the front end, the occupants, the game mode and the sentence builder. Byte-packed, 13800
// bytes, with fixed offsets, so every deliverable reads the same fields.
//
// Two departures from a plain text record: the first four bytes are reserved (no deliverable
// reads them), and the call-sign list at the end is kept by its owner, the map catalogue, as a
// count, a pointer to an array of 128-byte texts and the array's capacity; nobody else frees it.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/sColour.h"

static_assert(std::endian::native == std::endian::little,
              "map records are read byte for byte: little-endian hosts only");

inline constexpr size_t kMapTextBytes = 256;
inline constexpr size_t kMapShortTextBytes = 64;
inline constexpr int kMapListEntries = 64;       // TYPE and OCCUPANT SELECT
inline constexpr int kMapExtractionPoints = 16;  // per side
inline constexpr int kMapTerrainLevels = 4;
inline constexpr size_t kMapCallsignBytes = 128;

#pragma pack(push, 1)
struct sMapInfo {
    uint32_t reserved0;
    char folder[kMapTextBytes];   // where the file was found
    char mapName[kMapTextBytes];  // file name without ".MAP", upper case: the catalogue key
    char name[kMapTextBytes];
    char description[kMapTextBytes];
    char menuAnimation[kMapTextBytes];
    char mapPic[kMapTextBytes];
    char kneeMap[kMapTextBytes];
    // Empty, or why the map cannot be flown ("<file>: <what is wrong>", as the catalogue logged
    // it): such a map is not offered.
    char problem[kMapTextBytes];
    char types[kMapListEntries][kMapShortTextBytes];
    char occupantSelectNames[kMapListEntries][kMapShortTextBytes];
    int32_t occupantSelectRemaining[kMapListEntries];  // the map in play counts these down
    int32_t occupantSelectInitial[kMapListEntries];
    char nextMap[kMapShortTextBytes];
    char alliedBrief[kMapShortTextBytes];
    char axisBrief[kMapShortTextBytes];
    int32_t typeCount;
    int32_t occupantSelectCount;
    sColour sunColour;
    int32_t sunAngleAu;
    int32_t sunSize;
    int32_t sunDistance;
    sColour fogSkyColour;
    int32_t skyFogStartWu;
    int32_t skyFogEndWu;
    int32_t skyFogDensity;
    sColour fogGroundColour;
    int32_t fogGroundStartWu;
    int32_t fogGroundEndWu;
    int32_t fogGroundDensity;
    sColour horizonColour;
    int32_t skyBottomHeightWu;
    int32_t skyTopHeightWu;
    int32_t skyTileSizeWu;
    int32_t skyFringeHeightWu;
    sColour terrainColour;
    int32_t farClipWu;
    int32_t nearClipWu;
    int32_t maxViewDistanceWu;
    int32_t alliedPoints;
    int32_t axisPoints;
    int32_t axisStarts;
    int32_t alliedStarts;
    char sunTexture[kMapTextBytes];
    char skyTopTexture[kMapTextBytes];
    char skyTextureDir[kMapTextBytes];
    char skyFringeTexture[kMapTextBytes];
    char terrainTextureDir[kMapTextBytes];
    char terrainHeightDir[kMapTextBytes];
    char sunTextureDirectory[kMapTextBytes];
    char reserved12848[kMapTextBytes];
    float width;
    sVector axisExtractionPositions[kMapExtractionPoints];
    float axisExtractionRadii[kMapExtractionPoints];
    int32_t axisExtractionFlags[kMapExtractionPoints];
    int32_t axisExtractionCount;  // kept negative while the points are inactive
    sVector alliedExtractionPositions[kMapExtractionPoints];
    float alliedExtractionRadii[kMapExtractionPoints];
    int32_t alliedExtractionFlags[kMapExtractionPoints];
    int32_t alliedExtractionCount;  // same sign rule
    int32_t timeLimitS;             // -1: none
    int32_t killLimit;              // -1: none
    int32_t extractionTimeS;        // -1: none
    int32_t terrainLevels[kMapTerrainLevels];
    uint32_t callsignCount;
    char (**callsigns)[kMapCallsignBytes];  // callsignCount texts; owned by the catalogue
    uint32_t callsignCapacity;
};
#pragma pack(pop)

inline constexpr size_t kMapInfoBytes = 13800;
static_assert(sizeof(sMapInfo) == kMapInfoBytes);
static_assert(offsetof(sMapInfo, folder) == 4);
static_assert(offsetof(sMapInfo, mapName) == 260);
static_assert(offsetof(sMapInfo, name) == 516);
static_assert(offsetof(sMapInfo, description) == 772);
static_assert(offsetof(sMapInfo, menuAnimation) == 1028);
static_assert(offsetof(sMapInfo, mapPic) == 1284);
static_assert(offsetof(sMapInfo, kneeMap) == 1540);
static_assert(offsetof(sMapInfo, problem) == 1796);
static_assert(offsetof(sMapInfo, types) == 2052);
static_assert(offsetof(sMapInfo, occupantSelectNames) == 6148);
static_assert(offsetof(sMapInfo, occupantSelectRemaining) == 10244);
static_assert(offsetof(sMapInfo, occupantSelectInitial) == 10500);
static_assert(offsetof(sMapInfo, nextMap) == 10756);
static_assert(offsetof(sMapInfo, alliedBrief) == 10820);
static_assert(offsetof(sMapInfo, axisBrief) == 10884);
static_assert(offsetof(sMapInfo, typeCount) == 10948);
static_assert(offsetof(sMapInfo, occupantSelectCount) == 10952);
static_assert(offsetof(sMapInfo, sunColour) == 10956);
static_assert(offsetof(sMapInfo, sunAngleAu) == 10960);
static_assert(offsetof(sMapInfo, sunSize) == 10964);
static_assert(offsetof(sMapInfo, sunDistance) == 10968);
static_assert(offsetof(sMapInfo, fogSkyColour) == 10972);
static_assert(offsetof(sMapInfo, skyFogStartWu) == 10976);
static_assert(offsetof(sMapInfo, skyFogEndWu) == 10980);
static_assert(offsetof(sMapInfo, skyFogDensity) == 10984);
static_assert(offsetof(sMapInfo, fogGroundColour) == 10988);
static_assert(offsetof(sMapInfo, fogGroundStartWu) == 10992);
static_assert(offsetof(sMapInfo, fogGroundEndWu) == 10996);
static_assert(offsetof(sMapInfo, fogGroundDensity) == 11000);
static_assert(offsetof(sMapInfo, horizonColour) == 11004);
static_assert(offsetof(sMapInfo, skyBottomHeightWu) == 11008);
static_assert(offsetof(sMapInfo, skyTopHeightWu) == 11012);
static_assert(offsetof(sMapInfo, skyTileSizeWu) == 11016);
static_assert(offsetof(sMapInfo, skyFringeHeightWu) == 11020);
static_assert(offsetof(sMapInfo, terrainColour) == 11024);
static_assert(offsetof(sMapInfo, farClipWu) == 11028);
static_assert(offsetof(sMapInfo, nearClipWu) == 11032);
static_assert(offsetof(sMapInfo, maxViewDistanceWu) == 11036);
static_assert(offsetof(sMapInfo, alliedPoints) == 11040);
static_assert(offsetof(sMapInfo, axisPoints) == 11044);
static_assert(offsetof(sMapInfo, axisStarts) == 11048);
static_assert(offsetof(sMapInfo, alliedStarts) == 11052);
static_assert(offsetof(sMapInfo, sunTexture) == 11056);
static_assert(offsetof(sMapInfo, skyTopTexture) == 11312);
static_assert(offsetof(sMapInfo, skyTextureDir) == 11568);
static_assert(offsetof(sMapInfo, skyFringeTexture) == 11824);
static_assert(offsetof(sMapInfo, terrainTextureDir) == 12080);
static_assert(offsetof(sMapInfo, terrainHeightDir) == 12336);
static_assert(offsetof(sMapInfo, sunTextureDirectory) == 12592);
static_assert(offsetof(sMapInfo, reserved12848) == 12848);
static_assert(offsetof(sMapInfo, width) == 13104);
static_assert(offsetof(sMapInfo, axisExtractionPositions) == 13108);
static_assert(offsetof(sMapInfo, axisExtractionRadii) == 13300);
static_assert(offsetof(sMapInfo, axisExtractionFlags) == 13364);
static_assert(offsetof(sMapInfo, axisExtractionCount) == 13428);
static_assert(offsetof(sMapInfo, alliedExtractionPositions) == 13432);
static_assert(offsetof(sMapInfo, alliedExtractionRadii) == 13624);
static_assert(offsetof(sMapInfo, alliedExtractionFlags) == 13688);
static_assert(offsetof(sMapInfo, alliedExtractionCount) == 13752);
static_assert(offsetof(sMapInfo, timeLimitS) == 13756);
static_assert(offsetof(sMapInfo, killLimit) == 13760);
static_assert(offsetof(sMapInfo, extractionTimeS) == 13764);
static_assert(offsetof(sMapInfo, terrainLevels) == 13768);
static_assert(offsetof(sMapInfo, callsignCount) == 13784);
static_assert(offsetof(sMapInfo, callsigns) == 13788);
static_assert(offsetof(sMapInfo, callsignCapacity) == 13796);
