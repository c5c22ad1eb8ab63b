#pragma once
// The special-effects service. Provided by a plug-in of its own; the game, the occupants, the
// weapons and the host call it, and skip the call when there is none. A handle stays valid
// until it is stopped.
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/ReservedSlots.h"
#include "Include/cIPlugin.h"

class cIOccupant;

using tEffectHandle = uintptr_t;  // 0: none

class cIEffectsService : public cIPlugin {
  public:
    virtual void StopAll() = 0;
    virtual void Step() = 0;  // once every game step
    virtual void Draw() = 0;  // once every drawing step
    VANTOREL_RESERVED_SLOT(10)
    virtual tEffectHandle StartMarker(int32_t kind, const sVector* position, cIOccupant* occupant,
                                      const sVector* offset) = 0;
    VANTOREL_RESERVED_SLOT(12)
    VANTOREL_RESERVED_SLOT(13)
    VANTOREL_RESERVED_SLOT(14)
    VANTOREL_RESERVED_SLOT(15)
    VANTOREL_RESERVED_SLOT(16)
    VANTOREL_RESERVED_SLOT(17)
    VANTOREL_RESERVED_SLOT(18)
    VANTOREL_RESERVED_SLOT(19)
    VANTOREL_RESERVED_SLOT(20)
    VANTOREL_RESERVED_SLOT(21)
    VANTOREL_RESERVED_SLOT(22)
    VANTOREL_RESERVED_SLOT(23)
    VANTOREL_RESERVED_SLOT(24)
    VANTOREL_RESERVED_SLOT(25)
    VANTOREL_RESERVED_SLOT(26)
    VANTOREL_RESERVED_SLOT(27)
    virtual void StopMarker(tEffectHandle marker) = 0;
    // With an occupant the position is an offset in its frame and the effect follows it;
    // without one (null) it is a world position.
    virtual tEffectHandle StartEffect(const char* name, const sVector* position,
                                      cIOccupant* occupant) = 0;
    virtual void StopEffect(tEffectHandle effect) = 0;
    VANTOREL_RESERVED_SLOT(31)
    virtual void SetFadeLevel(int32_t level) = 0;  // 0..15, every drawn frame
    virtual void SetDarkLevel(int32_t level) = 0;  // 0..15, every drawn frame
};

class cIEffectsServiceFactory : public cIPlugin {
  public:
    virtual bool Create(cIEffectsService** out) = 0;  // false: *out null
};
