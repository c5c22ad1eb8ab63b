#pragma once
// One weapon of an occupant's weapon point: its rate of fire, its rounds and the projectiles
// it makes.
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/cIPlugin.h"

class cWeaponPoint;

class cIWeapon : public cIPlugin {
  public:
    // True when a round was used. firerId is the firing occupant's net id; velocity is the
    // firer's, in its own axes.
    virtual bool Fire(const sVector* position, const sAspect* rotation, const sVector* velocity,
                      uint32_t firerId, bool withSound, cWeaponPoint* point) = 0;
    virtual int32_t GetRounds() = 0;                              // rounds left
    virtual void SetRounds(int32_t rounds) = 0;                   // and no rounds fired
    virtual const char* GetProjectileType(int32_t index) = 0;     // null past the last type
    virtual const char* GetProjectileAltType(int32_t index) = 0;  // the factory name; null past
    virtual void SetEnabled(bool on) = 0;                         // while off, Fire does nothing
    virtual const char* GetForceFeedbackEffect() = 0;             // null or empty: none
};
