#pragma once
// The occupant every plug-in's occupant class derives from: the fields they read and write
// directly, the simple operations, reset to the type's initial state, damage and tallies, and the
// collision tests, the per-frame cycle, the network records, the weapons and spawning.
//
// Units: world units (1/1024 m) for positions, angle units (182 a degree) for angles, clock or
// server milliseconds for times as each name says. Only the machine that owns an occupant
// (mUserID == mLocalUserID) damages, tallies and tests it.
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/OccupantStates.h"
#include "Include/sView_point.h"
#include "Include/cIOccupant.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

class cAnimShape;
class cIEffectsService;
class cINetworker;
class cIOccupantFactory;
class cIWorld;
class cList;
class cSound;
class cSpawnRecord;
class cTable;

inline constexpr int kMaxOccupantChildren = 10;
inline constexpr int kCallsignChars = 64;
inline constexpr int32_t kNeverExpires = 2147483647;
inline constexpr int32_t kNotDrawnYet = -9999;
inline constexpr float kRadiusUnknown = -1.0f;

// What one player earned on an occupant: three tables of pilot-record statistics by column; only
// the first (the current game) is ever added to.
struct sOccupantTally {
    uint32_t player = 0;
    int32_t stats[3][64] = {};
};

class UNITCORE_API cOccupant : public cIOccupant {
  public:
    // Sets up the plug-in base only; the concrete constructor stores mHost and mData, then
    // calls Reset.
    cOccupant();
    // An occupant owns its tables, loadouts and references: a copy would free them twice.
    cOccupant(const cOccupant&) = delete;
    cOccupant& operator=(const cOccupant&) = delete;
    ~cOccupant() override;

    // Answers IID_Occupant and IID_Plugin; concrete classes add their own ids in front.
    int32_t QueryInterface(const GUID& id, void** out) override;

    // Brings the occupant to its type's initial state. Safe to run again: owned tables and
    // loadouts are rebuilt, side effects on the map are made once, the reference count kept.
    void Reset() override;
    void Update() override;
    void SelectLOD() override;
    void PostDraw3D() override {}
    void Hit(cIOccupant* attacker, int32_t sequence, uint32_t value, const char* damagePoint,
             uint32_t attackerUser) override;
    cISimHost* GetApp() override { return mHost; }
    sVector* GetPosition() override { return &mPosition; }
    void SetPosition(const sVector* position) override;
    sAspect* GetRotation() override { return &mRotation; }
    void SetRotation(const sAspect* rotation) override;
    sVector* GetVelocity() override { return &mVelocity; }
    void SetVelocity(const sVector* velocity) override;
    float GetRadius() override;
    void SetRadius(float radiusM) override { mRadius = radiusM; }
    sVector* GetAcceleration() override { return &mAcceleration; }
    void SetAcceleration(const sVector* v) override { Copy(&mAcceleration, v); }
    sAspect* GetLastSeenRotation() override { return &mLastSeenRotation; }
    void SetLastSeenRotation(const sAspect* a) override { Copy(&mLastSeenRotation, a); }
    sVector* GetLastSeenPosition() override { return &mLastSeenPosition; }
    void SetLastSeenPosition(const sVector* v) override { Copy(&mLastSeenPosition, v); }
    sAspect* GetAngOffset() override { return &mAngOffset; }
    void SetAngOffset(const sAspect* a) override { Copy(&mAngOffset, a); }
    sVector* GetPosOffset() override { return &mPosOffset; }
    void SetPosOffset(const sVector* v) override { Copy(&mPosOffset, v); }
    sMatrix* GetTransform() override { return &mTransform; }
    void SetTransform(const sMatrix* m) override {
        if (m) mTransform = *m;
    }
    bool HandleKey(int32_t key) override;
    uint32_t GetNetID() override { return mNetID; }
    void SetNetID(uint32_t netId) override { mNetID = netId; }
    void SetFPP(bool on) override;
    bool GetFPP() override { return mFPP; }
    uint32_t GetUserID() override { return mUserID; }
    void SetUserID(uint32_t userId) override { mUserID = userId; }
    void PointTo(sVector* target) override;
    sShape_def* GetShape() override;
    void SetShape(const char*) override {}
    void SetParentID(uint32_t netId) override;
    uint32_t GetParentID() override { return mParentID; }
    void UpdateAsPlayer() override {}
    void UpdateAsChild() override;
    void UpdateAsAI() override {}
    void UpdateAsNetworkPlayer() override;
    void UpdateGraphics(sVector* position) override;
    void SetFactory(cIOccupantFactory* factory) override;
    cIOccupantFactory* GetFactory() override { return mFactory; }
    int32_t GetDamage() override { return mDamage; }
    void RemoveElements() override;
    uint32_t GetExpiration() override { return mExpiration; }
    void SetExpiration(uint32_t serverTime) override;
    void SetShapeDisplay(bool on) override;
    bool GetShapeDisplay() override { return mShapeDisplay; }
    bool CheckCollision(float intervalS, bool testGround, bool testZones,
                        int32_t crashSpeed) override;
    void NotifyNetworkOfCollision() override;
    void NotifyNetworkOfRemove() override;
    void NotifyNetworkOfUpdate() override;
    void NotifyNetworkOfCreation() override;
    void CheckDamage() override;
    char* GetMissionFile() override { return mMissionFile; }
    void SetMissionFile(const char* path) override;
    cIOccupant* SpawnOccupant() override;
    cLoadout* ReadLoadout(const char* path) override;
    bool FireWeapon(int32_t group, int32_t point) override;
    void SetState(uint32_t bits, bool on) override;
    void SetStates(uint32_t states) override;
    bool GetState(uint32_t bits) override { return (mStates & bits) != 0; }
    uint32_t GetStates() override { return mStates; }
    void LoadChildren() override;
    void UnloadChildren() override;
    void DetachOccupants() override;
    cOccupantData* GetOccupantData() override { return mData; }
    void GetScreenCoordinates(int32_t* x, int32_t* y, bool* offScreen) override;
    bool Rejuvinate() override;
    bool RejuvinateRepair() override;
    bool RejuvinateAmmo() override;
    bool RejuvinateFuel() override;
    float GetHeight(const sVector* point) override;
    void Tally(uint32_t player, int32_t column, int32_t delta) override;
    void SetDamagePoint(const char* name, bool hit, bool destroy) override;
    cDamagePoint* GetDamagePoint(const char* name) override;
    cDamagePoint* GetDamagePoint(cIOccupant* target, const sVector* from, const sVector* to,
                                 float radiusM) override;
    void CheckDamagePoint(cDamagePoint*) override {}
    void Replace(cIOccupant*) override {}
    cIOccupant* Replace(uint32_t netId, const char* factoryName, const char* typeName) override;
    void SetAIStack(const void*, uint32_t) override {}
    void RemoveMarkerList() override {}
    void UpdateAsHardCrash() override;
    void TransferTallies() override;
    void CheckNoseOver() override {}
    char* GetCommand() override { return nullptr; }
    void PushCommand(const char*) override {}
    char* PopCommand() override { return nullptr; }
    void ReceivePlayerChat(const char*) override {}
    void HandleNetData(const void* data, uint32_t length) override;
    void SendSound(const char* name) override;
    bool CheckBB(const sVector* corner1, const sVector* corner2, const sVector* from,
                 const sVector* to, const sVector* origin, sVector* hit,
                 const sMatrix* matrix) override;
    void RestartAboutOtherPlayer() override;
    char* GetCallsign() override { return mCallsign; }
    void SetCallsign(const char* callsign) override;

    // Helpers the concrete classes share.
    bool IsLocal() const { return mUserID == mLocalUserID; }
    bool IsLocalPlayer();          // the host's player occupant is this one
    int32_t MaxHitPoints() const;  // the type's HIT POINTS TO FAILURE:
    bool TypeIs(const char* word) const;
    cIEffectsService* Effects();  // null without the service
    // Plays the occupant's sound of that key at the drawn position; nothing without it.
    void PlaySound(const char* key);
    void StartEffect(const char* key);  // nothing without the effect or the service

    cISimHost* mHost = nullptr;
    uint32_t mNetID = 0;
    uint32_t mUserID = 0;
    sVector mPosition = {0, 0, 0};
    sAspect mRotation = {0, 0, 0};
    sVector mVelocity = {0, 0, 0};
    sVector mWorldVelocity = {0, 0, 0};
    sVector mAcceleration = {0, 0, 0};
    sMatrix mTransform = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};
    float mRadius = kRadiusUnknown;  // metres
    bool mFPP = false;
    char mOccupantFolder[256] = {};
    float* mInputValues[2] = {};
    sShape_def* mMarkerShape = nullptr;
    sView_element* mMarkerElement = nullptr;
    cIWorld* mWorld = nullptr;
    uint32_t mLastHitValue = 0;
    int32_t mDamage = 0;
    uint32_t mCreateTime = 0;  // server ms
    uint32_t mTimeToLive = 0;  // ms; 0: unlimited
    uint32_t mParentID = 0;
    float mFrameSeconds = 0.001f;
    cINetworker* mNetworker = nullptr;
    uint32_t mLastUpdateSent = 0;
    cIOccupantFactory* mFactory = nullptr;
    int32_t mHitPoints = 0;
    sVector mLastSeenPosition = {kNotDrawnYet, kNotDrawnYet, kNotDrawnYet};
    sAspect mLastSeenRotation = {0, 0, 0};
    // Spotting: written only by the front end's map view, kept by a successor (Replace).
    bool mEverSeen = false;
    bool mSeenNow = false;
    sVector mMapPosition = {0, 0, 0};
    sAspect mMapRotation = {0, 0, 0};
    cOccupantData* mData = nullptr;
    uint32_t mExpiration = kNeverExpires;
    bool mShapeDisplay = true;
    char mMissionFile[256] = {};
    bool mSpawned = false;
    bool mRemoved = false;
    bool mCreated = false;
    uint32_t mLocalUserID = 0;
    sVector mMarkerPosition = {0, 0, 0};
    sMatrix mMarkerTransform = {};
    int32_t mSentPositionSum = 0;
    int32_t mSentRotationSum = 0;
    int32_t mSentVelocitySum = 0;
    uint32_t mSentStates = 0;
    // What the last records carried: a change that keeps a sum is still a change.
    sVector mSentPosition = {0, 0, 0};
    sAspect mSentRotation = {0, 0, 0};
    sVector mSentVelocity = {0, 0, 0};
    bool mResendAll = false;        // the next record carries every field
    cIOccupant* mParent = nullptr;  // one reference
    bool mAttached = false;
    sVector mPosOffset = {0, 0, 0};
    sAspect mAngOffset = {0, 0, 0};
    cIOccupant* mChildren[kMaxOccupantChildren] = {};  // one reference each
    bool mConditionalDone = false;
    cList* mLoadouts = nullptr;  // of cLoadout*, null entries included
    int32_t mLoadoutCount = -1;
    int32_t mSelectedGroup = 0;
    uint32_t mStates = kOccInitialStates;
    int32_t mFireStart = 0;           // clock ms
    int32_t mLastFireDamage = 0;      // clock ms
    int32_t mExplosionStart = 0;      // clock ms
    sView_point mProjection = {};     // GetScreenCoordinates' cache, projected once a frame
    int32_t mLastRejuvinate = 0;      // clock ms; 0: never
    cTable* mAnimShapes = nullptr;    // name -> cAnimShape
    cTable* mSounds = nullptr;        // key -> cSound
    cTable* mEffects = nullptr;       // name -> cOccEffectData
    cTable* mDamagePoints = nullptr;  // name -> cDamagePoint
    bool mHasExternalShape = false;
    bool mShadowOn = false;
    sShape_def* mShadowShape = nullptr;
    sShape_def* mShadowSurface = nullptr;
    sView_element* mShadowCasterElement = nullptr;
    sView_element* mShadowElement = nullptr;
    sMatrix mShadowTransform = {};
    sVector mStartPosition = {0, 0, 0};
    sAspect mStartRotation = {0, 0, 0};
    uint32_t mTargetID = 0;
    bool mTargeted = false;
    int32_t mGroundHeight = 0;
    bool mMarkerNear = false;
    cTable* mTallies = nullptr;  // player id -> sOccupantTally
    bool mExplosionEffectOn = false;
    bool mFireEffectOn = false;
    int32_t mLastWeaponScan = 0;
    int32_t mChildCount = 0;
    sVector mLastReceivedPosition = {0, 0, 0};
    sVector mOldTrack = {0, 0, 0};
    sVector mNewTrack = {0, 0, 0};
    uint32_t mLastReceiveTime = 0;  // host time, hundredths of a second
    bool mHitGroundEffectOn = false;
    bool mHitOccupantEffectOn = false;
    bool mDeadEffectOn = false;
    uint32_t mCollidedID = 0;
    uint32_t mCollidedUserID = 0;
    uint32_t mCollisionUserID = 0;
    uint32_t mLastCollidedID = 0;
    uint32_t mCollisionTime = 0;      // server ms
    uint32_t mLastCollisionTime = 0;  // server ms
    cDamagePoint* mCollisionPoint = nullptr;
    float mCollisionTimer = 0.0f;  // seconds
    sVector mPreviousPosition = {kNotDrawnYet, kNotDrawnYet, kNotDrawnYet};
    sVector mPreviousWorldVelocity = {0, 0, 0};
    bool mCrashHandled = false;
    sShape_def* mShapeOverride = nullptr;
    float mCameraDistance = 0.0f;
    bool mPlayNetSounds = true;
    bool mArcade = false;
    bool mRelaxed = false;
    float mArcadeFactor = 1.0f;
    cIOccupant* mLastCollided = nullptr;  // no reference: compared, never called after a frame
    bool mNetSilent = false;
    bool mLaunched = false;
    int32_t mLastRotationClock = 0;
    sAspect mPrevRotation = {0, 0, 0};
    int32_t mAngularVelocity[3] = {};
    sAspect mReceivedRotation = {0, 0, 0};
    sAspect mOldTrackRotation = {0, 0, 0};
    sAspect mReceivedRotation2 = {0, 0, 0};
    char mCallsign[kCallsignChars] = {};
    int32_t mCallsignClock = 0;
    cSound* mFiringSound = nullptr;
    cSound* mFiringEndSound = nullptr;
    bool mEndShape = false;

  protected:
    // The map side effects of Reset that the destructor undoes; made once per occupant.
    bool mGroupCountAdded = false;
    bool mSpawnStartUsed = false;
    // Child lines the world would not make: not asked again, since each asking takes an id.
    uint32_t mRefusedChildren = 0;

  private:
    void SampleAngularVelocity();
    bool MissionMapInPlay();
    void UpdateFiringSounds();
    void UpdateStateEffects();
    void UpdateSoundPlacement();
    void PlaceMarker();
    void PlaceShadow(const sVector& position);
    void SmoothRotation();
    cIOccupant* SpawnFrom(const cSpawnRecord* entry);
    void ScanWeaponGroups();
    uint32_t PlayerIdOf(cIOccupant* occupant);  // its user id when it is (with) the local player
    void SendOccupantMessage(uint32_t subKind, const char* text);
    template <class T>
    static void Copy(T* field, const T* value) {
        if (value) *field = *value;
    }
    void FreeOwnedTables();
    void CopyTypeTables();
    void ReadLoadouts();
    void ApplyGameOptions();
    void FreeTallies();
    sOccupantTally* TallyOf(uint32_t player);
    void TurnInverse(const sMatrix* matrix, sVector* v);
    void Turn(const sMatrix* matrix, sVector* v);
    void AnnounceDamagePoint(cIOccupant* attacker, cDamagePoint* point, uint32_t attackerUser);
    void SendDamagePointState(const char* key, bool destroyed);
    void TallyHitPoints(cIOccupant* attacker, uint32_t attackerUser, int32_t before);
    bool IsFriendlyPlayer(uint32_t player);
    uint32_t FindKiller();
    void TallyKill(uint32_t killer);
    void TallyAirKill(uint32_t killer);
    void SendTallies();
    bool CollideWithOccupants();
    bool DetailedCollision(cOccupant* other, cDamagePoint** struck);
    void Ricochet();
    bool CollideWithGround(int32_t crashSpeed, bool groundFresh);
    void TestZones();
    bool RejuvinateAllowed();
    void RejuvinateDone();
    void ResetRounds();
};
