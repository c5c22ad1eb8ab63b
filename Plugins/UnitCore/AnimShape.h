#pragma once
// An extra shape drawn with an occupant (cockpit, propeller disc, damage part), optionally
// animated from a key-frame file and shown only in some views or states. A type holds templates
// (no occupant); each occupant copies them and sets itself as the occupant.
#include <cstdint>

#include "Include/EngineHandles.h"
#include "Include/Geometry.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

class cIOccupant;
class cISimHost;

class UNITCORE_API cAnimShape {
  public:
    cAnimShape(cIOccupant* occupant, const char* name, cISimHost* host);
    // A copy shares the loaded shape, animation and element and starts active.
    cAnimShape(const cAnimShape& other);
    cAnimShape& operator=(const cAnimShape& other);
    // Removes a placed element and frees the animation; the shape stays loaded.
    ~cAnimShape();

    // Switching off removes the placed element.
    void SetActive(bool on);
    // Places, animates and moves the shape with its occupant, or removes it when the view, the
    // owner or the occupant's state hides it. fraction: the animation's point, 0..1, used when
    // the shape has no cycle time; below 0: the start fraction.
    void Draw(float fraction);

    char mName[64] = {};
    char mShapeFile[64] = {};     // without ".FSD"
    char mShapeFolder[256] = {};  // the type's folder, whole: a cut folder is another folder
    cISimHost* mHost = nullptr;
    cIOccupant* mOccupant = nullptr;
    sAnim_node* mAnimation = nullptr;
    int32_t mFrameCount = 0;
    sShape_def* mShape = nullptr;
    sView_element* mElement = nullptr;
    uint8_t mActive = 1;
    uint8_t mShowFirstPerson = 0;
    uint8_t mShowOutside = 1;
    float mStartFraction = 0.0f;
    float mCycleTime = 0.0f;  // seconds
    uint8_t mShowOwn = 1;
    uint8_t mShowOthers = 0;
    uint8_t mAnimated = 1;  // cleared when the type has no key-frame file for the shape
    uint8_t mLoop = 0;
    uint8_t mSmooth = 1;
    uint8_t mClearElementBits = 0;
    uint8_t mMarkElement = 0;
    uint8_t mHasOffset = 0;
    sVector mOffset = {0, 0, 0};  // world units in the occupant's own axes
    sAspect mAngles = {0, 0, 0};  // read from the file; not used for drawing
    int32_t mStartClock = 0;      // clock milliseconds
    uint8_t mFollowParent = 0;
    int32_t mDamageMode = 0;  // 0 always shown, 1 only while damaged, 2 only while burning
    // The element whose normals were smoothed: the engine's element flags are not ours to read,
    // so the shape remembers which element it smoothed.
    sView_element* mSmoothedElement = nullptr;
    sMatrix mMatrix = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};  // the element's matrix

  private:
    bool Hidden();
    void Forget();
    void LoadAnimation();
    int32_t Frame(float fraction);
    void MoveWithOccupant();
};
