#pragma once
// A named effect of the special-effects service started at an offset from an occupant. A type
// holds templates; each occupant copies them and sets itself as the occupant.
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/cIEffectsService.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

class cIOccupant;
class cISimHost;

class UNITCORE_API cOccEffectData {
  public:
    explicit cOccEffectData(cISimHost* host);
    cOccEffectData(const cOccEffectData& other) = default;
    cOccEffectData& operator=(const cOccEffectData& other) = default;
    ~cOccEffectData();  // stops a started effect

    // Starts the effect (attached: at mOffset in the occupant's frame; fixed: at the drawn
    // position + mOffset) and returns its handle; 0 while inactive. Without the service or an
    // occupant the handle already stored is returned.
    tEffectHandle StartEffect();
    void StopEffect();
    void SetActive(bool on);  // switching off stops the effect

    cISimHost* mHost = nullptr;
    cIOccupant* mOccupant = nullptr;
    char mName[32] = {};        // the effect's key in the type
    char mEffectName[32] = {};  // the name the effects service knows
    sVector mOffset = {0, 0, 0};
    tEffectHandle mHandle = 0;
    uint8_t mActive = 1;
    cIEffectsService* mService = nullptr;  // looked up once
    uint8_t mAttached = 1;  // 1: follows the occupant; 0: started at a fixed world position

  private:
    cIEffectsService* Service();
};
