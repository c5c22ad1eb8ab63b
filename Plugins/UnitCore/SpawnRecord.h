#pragma once
// What a dying occupant leaves behind: one "SPAWN OCCUPANT: " line of its type. The codes
// choose the entry by the dying occupant's state, surface and height.
#include <cstdint>

#include "Plugins/UnitCore/UnitCoreApi.h"

class cISimHost;

enum : int32_t {
    kSpawnHealthy = 1,
    kSpawnCrash = 2,  // state codes
    kSpawnOnWater = 1,
    kSpawnOnGround = 2,  // surface codes
    kSpawnAboveTerrain = 1,
    kSpawnOnTerrain = 2,  // placement codes
    kSpawnAny = 3,
};

class UNITCORE_API cSpawnRecord {
  public:
    char mName[64] = {};
    char mFactoryName[64] = {};  // the factory that makes the spawned occupant
    char mTypeName[64] = {};     // its occupant type
    uint8_t mOnGround = 0;       // placed on the terrain, level
    uint8_t mKeepVelocity = 0;   // keeps the dying occupant's velocity
    cISimHost* mHost = nullptr;
    int32_t mStateCode = kSpawnAny;
    int32_t mSurfaceCode = kSpawnAny;
    int32_t mPlacementCode = kSpawnAny;
    uint8_t mScatter = 0;  // placed up to about 2500 m away
};
