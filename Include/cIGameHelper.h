#pragma once
// The camera and view of a running game. Provided by a plug-in of its own; the game, the
// occupants and the host call it, and skip the call when there is none.
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/ReservedSlots.h"
#include "Include/cIPlugin.h"

class cIGameHelper : public cIPlugin {
  public:
    virtual bool HandleKey(int32_t key) = 0;
    virtual void GetPosition(sVector* out) = 0;
    virtual void Reset(int32_t value) = 0;
    virtual void SetFollowedOccupant(uint32_t netId) = 0;  // the camera follows it
    VANTOREL_RESERVED_SLOT(11)
    virtual void SetCameraDistance(float metres) = 0;
    virtual sAspect GetViewAngles() = 0;
    virtual void SetViewAngles(const sAspect* angles) = 0;
    VANTOREL_RESERVED_SLOT(15)
    virtual void SetCameraOffset(const sVector* offset) = 0;  // first-person view
    virtual void Step() = 0;                                  // once every game step
    VANTOREL_RESERVED_SLOT(18)
    virtual sVector* GetViewerPosition() = 0;  // null: none
    virtual sAspect* GetCameraAngles() = 0;
    virtual void TurnCamera(const sAspect* angles) = 0;
    virtual void SetViewSetting(float value) = 0;
    VANTOREL_RESERVED_SLOT(23)
    VANTOREL_RESERVED_SLOT(24)
    virtual void SetViewFlag(bool on) = 0;
    VANTOREL_RESERVED_SLOT(26)
    VANTOREL_RESERVED_SLOT(27)
    VANTOREL_RESERVED_SLOT(28)
    virtual void SetCameraMode(int32_t mode) = 0;
    VANTOREL_RESERVED_SLOT(30)
    virtual void Draw() = 0;                                            // once every drawing step
    virtual void NearbyExplosion(float magnitude, float duration) = 0;  // shakes the camera
};

// The plug-in object that answers IID_GameHelper.
class cIGameHelperFactory : public cIPlugin {
  public:
    virtual bool Create(cIGameHelper** out) = 0;  // *out null when none was made
};
