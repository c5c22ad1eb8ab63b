#pragma once
// One occupant type: everything the occupants, the world registry, the maps and the front end
// need to know about it, read from the type's ".OCC" file the first time it is needed. The
// factory's scan makes the record with defaults only; lines no key of the record matches go to
// the owning factory's SetData, where each family reads its own keys.
//
// Units as the occupants use them: world units (1/1024 m) for offsets and boxes, angle units
// (182 a degree) for angles, milliseconds for times; the remaining fields say their unit.
#include <cstdint>
#include <string>
#include <vector>

#include "Include/Geometry.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

class cDamagePoint;
class cOccupantFactory;
class cStringList;
class cTable;

inline constexpr int kMaxInputStates = 128;
inline constexpr int kInputNameChars = 64;
inline constexpr int kMaxChildTypes = 10;
inline constexpr int kMaxDamagePoints = 20;
inline constexpr int kNearestDamageLists = 8;
inline constexpr int kMaxTypeLoadouts = 32;
inline constexpr int kLoadoutNameChars = 64;

class UNITCORE_API cOccupantData {
  public:
    cOccupantData();
    // The record owns its tables, lists and children: a copy would free them twice.
    cOccupantData(const cOccupantData&) = delete;
    cOccupantData& operator=(const cOccupantData&) = delete;
    virtual ~cOccupantData();

    // Reads the file first. True when the type has the word (exact: the file's words are
    // upper case).
    virtual bool IsType(const char* typeWord);
    // Makes the four named ".LO" files the type's current ones by copying each over its
    // fixed-name file ("GUNS.LO", "BOMBS.LO", "TORPEDOS.LO", "ROCKETS.LO"). Every name must be
    // a plain file name that IsLoadoutAvailable lists, or nothing is copied; false also when a
    // copy fails.
    virtual bool SetLoadout(const char* gunFile, const char* bombFile, const char* torpedoFile,
                            const char* rocketFile);
    // The NAME and the summed rounds of each fixed-name file; each name buffer takes
    // kLoadoutNameChars bytes (null: not wanted). False when a file cannot be read.
    virtual bool GetLoadout(char* gunName, int32_t* gunRounds, char* bombName, int32_t* bombRounds,
                            char* torpedoName, int32_t* torpedoRounds, char* rocketName,
                            int32_t* rocketRounds);
    virtual bool IsLoadoutAvailable(const char* fileName);  // ignoring case; reads the file first
    virtual bool IsLoadoutDefault(const char* fileName);
    // Reads "<mFolder>\<mTypeName>.OCC" once; a file that cannot be read leaves the defaults.
    virtual void ReadResource();
    // The NAME and the summed rounds of one ".LO" file the type lists (a plain file name, as
    // SetLoadout takes it), read without making it current: what a choice would hold. The name
    // buffer takes kLoadoutNameChars bytes (null: not wanted). False when the name is refused
    // or the file cannot be read.
    virtual bool ReadLoadoutChoice(const char* fileName, char* name, int32_t* rounds);

    char mFolder[256] = {};
    char mTypeName[256] = {};
    char mName[256] = {};
    char mDescription[256] = {};
    char mMenuAnimation[256] = {};
    char mChildFactory[256] = {};  // a child record's: the factory of its "CHILD: " line
    char mChildType[256] = {};
    cTable* mTypeWords = nullptr;  // text keys, null values
    char mTarget[128] = "TARGET.FSD";
    char mMarker[128] = {};
    float mMarkerPopIn = 3000.0f;
    float mMarkerPopOut = 6000.0f;
    char mInputNames[kMaxInputStates][kInputNameChars] = {};
    int32_t mInputCount = 0;  // the highest input state named, plus one
    int32_t mDamage = 0;
    char mMissionFile[256] = {};
    float mRadius = -1.0f;  // metres; below 0: not given
    float mWeight = 1.0f;
    int32_t mTimeToLive = 0;        // ms
    int32_t mFireInterval = 30000;  // ms
    uint8_t mCreateOnNetwork = 1;
    uint8_t mUpdateOnNetwork = 1;
    uint8_t mRemoveFromNetwork = 1;
    uint8_t mCollideOnNetwork = 1;
    float mNetworkUpdateInterval = 1000.0f;  // ms
    sVector mChildOffset = {0, 0, 0};        // a child record's
    sAspect mChildAngles = {0, 0, 0};
    int32_t mChildCount = 0;
    cOccupantData* mChildren[kMaxChildTypes] = {};  // owned
    int32_t mHitPointsToFailure = 0;
    uint8_t mConditional = 0;
    uint8_t mIsSpawned = 0;
    uint8_t mGravity = 1;
    cStringList* mLoadoutFiles = nullptr;  // "<mFolder>\<file>" per "LOADOUT: " line
    cTable* mAnimShapes = nullptr;         // name -> cAnimShape
    cTable* mSounds = nullptr;             // key -> cSound
    cTable* mSpawnRecords = nullptr;       // name -> cSpawnRecord
    int32_t mSequenceNumber = 0;
    float mHardness = 10.0f;
    float mPenetration = 0.0f;
    float mFlamability = 0.0f;
    float mHeat = 0.0f;
    float mExplosiveness = 0.0f;
    float mVolatility = 1.0f;
    float mCollisionInterval = 0.33f;
    int32_t mExplosionTime = 10000;   // ms
    int32_t mBurnTime = 360000;       // ms
    cTable* mDamagePoints = nullptr;  // name -> cDamagePoint
    // Per corner of a 200 m cube about the type (+100 m on x for bit 2, y bit 1, z bit 0 of
    // the list's index, -100 m otherwise), the damage points nearest first.
    cDamagePoint* mNearestDamagePoints[kNearestDamageLists][kMaxDamagePoints] = {};
    char mAvailableLoadouts[kMaxTypeLoadouts][kLoadoutNameChars] = {};
    int32_t mAvailableLoadoutCount = 0;
    char mDefaultLoadouts[kMaxTypeLoadouts][kLoadoutNameChars] = {};
    int32_t mDefaultLoadoutCount = 0;
    uint8_t mLoadoutInfoRead = 0;
    char mGunLoadout[kLoadoutNameChars] = "GUNS.LO";
    char mBombLoadout[kLoadoutNameChars] = "BOMBS.LO";
    char mTorpedoLoadout[kLoadoutNameChars] = "TORPEDOS.LO";
    char mRocketLoadout[kLoadoutNameChars] = "ROCKETS.LO";
    int32_t mLoadoutRounds[4] = {};
    int32_t mMinTimeToRejuvinate = 60;
    char mShadowShape[128] = {};
    float mSpawnDistance = 1000.0f;
    int32_t mConditionalPoints = 0;
    int32_t mPointValue = 0;
    int32_t mPointsPerHit = 1;
    float mDeckHeight = 0.0f;  // metres; 0: no deck
    // x1, y1, z1, x2, y2, z2: across x1..x2, along z2 (rear)..z1 (front).
    int32_t mDeckBox[6] = {-20480, 0, 102400, 20480, 0, -102400};
    sVector mCameraOffset = {0, 0, 0};
    char mIconFixedFile[256] = "DEFAULT";
    char mIconRotatingFile[256] = "DEFAULT";
    int32_t mIconSize = 0;
    float mObserverRange = 0.0f;
    uint8_t mResourceRead = 0;
    cOccupantFactory* mOwner = nullptr;
    cTable* mEffects = nullptr;  // name -> cOccEffectData
    float mHealthyTo = 0.75f;
    uint8_t mWorldGridFlag = 1;  // cleared for "BULLET" types
    float mFlapDamageSpeed = 120.0f;
    char mNation[64] = "ANY";
    // Set by the reading when the type cannot work (a player type without its name, picture
    // or shape): the menus do not offer it, and show why ("<file>: <what is wrong>", as the
    // reading logged it) where it would have been.
    uint8_t mUnusable = 0;
    char mProblem[512] = "";

    // A projectile's collision report names its type, not itself: the struck occupant's hit
    // finds the projectile here. Each pending entry pairs a projectile with what it struck, so
    // several projectiles of one type striking in one frame stay apart.
    void AddPendingCollision(uint32_t projectileId, uint32_t struckId);
    // The projectile that struck that occupant, taken out of the list; 0 when none is pending.
    uint32_t TakePendingCollision(uint32_t struckId);

  private:
    struct sPendingCollision {
        uint32_t projectileId;
        uint32_t struckId;
    };
    // Reports whose hit lands on another machine are never taken here: the oldest give way.
    static constexpr size_t kMaxPendingCollisions = 64;
    std::vector<sPendingCollision> mPendingCollisions;

    bool HandleLine(char* line);  // false: no key of the type's own, the factory's then
    void CheckPlayerType(const std::string& path, bool lastLineEnded);
    // Marks the type unusable for the reason given, said on the screen and in its menus.
    void RefuseType(const std::string& path, const std::string& problem);
    void OrderNearestDamagePoints();
    bool ReadFixedLoadouts();
};
