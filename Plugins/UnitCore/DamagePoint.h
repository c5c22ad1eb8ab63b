#pragma once
// A named spot of an occupant that takes damage of its own: read from the type's
// "DAMAGE POINT: " lines, copied into every occupant of the type.
#include <cstdint>

#include "Include/Geometry.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

class UNITCORE_API cDamagePoint {
  public:
    char mName[32] = {};
    char mDamageEffect[32] = {};       // effect when the point is hit; empty: none
    char mDestructionEffect[32] = {};  // effect when it is destroyed; empty: none
    char mFeedbackEffect[32] = {};     // force-feedback effect file; empty: none
    char mSound[32] = {};              // sound key; empty: none
    sVector mPosition = {0, 0, 0};     // world units in the occupant's own axes
    float mRadius = 0.0f;              // metres
    float mHardness = 0.0f;            // these three stand in for the type's on hits here
    float mVolatility = 0.0f;
    float mFlamability = 0.0f;
    int32_t mHitPoints = 0;
    int32_t mRemainingHitPoints = 0;
};
