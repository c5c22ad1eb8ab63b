#pragma once
// One group of an occupant's weapons (guns, bombs, torpedoes or rockets), read from a ".LO"
// file: the weapon points, where each sits on the occupant and what it fires, and the group's
// rate of fire. The weapons themselves come from the weapon plug-in's factory, found among the
// host's plug-ins on first need.
#include <cstdint>

#include "Include/Geometry.h"
#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

class cISimHost;
class cIWeapon;
class cIWeaponFactory;

class UNITCORE_API cWeaponPoint {
  public:
    sVector mOffset = {0, 0, 0};  // world units in the occupant's own axes
    // From the file's numbers x 1024, as the offsets. All three adding up to 0 means "aim at
    // the loadout's convergence point".
    sAspect mAngles = {0, 0, 0};
    float mScale = 0.0f;          // 1.0 from the first shot on
    cIWeapon* mWeapon = nullptr;  // one reference, the point's; made on first need
    char mWeaponType[256] = {};
    int32_t mRounds = 0;  // the rounds the weapon starts with
    int32_t mRoundsCopy = 0;
    uint8_t mSoundOn = 1;
};

class UNITCORE_API cLoadout {
  public:
    cLoadout();
    // The loadout owns its points and their weapons: a copy would free them twice.
    cLoadout(const cLoadout&) = delete;
    cLoadout& operator=(const cLoadout&) = delete;

    // Fires one point: index -1 is the point after mLastPoint. False when the point does not
    // exist, has no weapon, is out of rounds (then *outOfAmmo is true) or the group's rate of
    // fire does not allow a shot yet. mLastPoint is the caller's to move.
    virtual bool Fire(int32_t index, const sVector* position, const sAspect* rotation,
                      const sVector* velocity, const sMatrix* orientation, uint32_t ownerId,
                      bool* outOfAmmo);
    // Finds the weapon factory, makes the points' weapons and aims the points without angles
    // at the convergence point. Always true.
    virtual bool Init();
    virtual int32_t GetRounds();  // the rounds left over all points
    virtual ~cLoadout();          // releases every weapon and frees the points

    // Appends a point; the loadout owns it from here on.
    void AddPoint(cWeaponPoint* point);
    cWeaponPoint* GetPoint(int32_t index) const;  // null outside 0 .. mPointCount - 1

    char mName[256] = {};
    char mDescription[256] = {};
    char mFeedbackEffect[64] = {};
    cISimHost* mHost = nullptr;
    cIWeaponFactory* mWeaponFactory = nullptr;
    cList mPoints;  // of cWeaponPoint*
    int32_t mPointCount = 0;
    int32_t mLastPoint = 0;
    sVector mConvergence = {0, 0, 1024000};  // 1000 m straight ahead
    int32_t mFireRate = 1000;                // shots a minute; 0 or less: no limit
    uint32_t mLastShotMs = 0;                // clock milliseconds

  private:
    cIWeaponFactory* FindWeaponFactory();
    void MakeWeapon(cWeaponPoint* point);
};

// Reads a ".LO" file through the host's coded text-file service into a new loadout for the
// host and runs its Init; null when the file cannot be opened. The caller owns the loadout.
UNITCORE_API cLoadout* ReadLoadoutFile(cISimHost* host, const char* path);
