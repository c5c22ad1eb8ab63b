#pragma once
// The aircraft in the world: the player's own (flown through a flight-model plug-in), one flown
// by its AI pilot, or the copy of another machine's aircraft. Times are clock milliseconds
// unless a name says host time (hundredths of a second). Angles here are 65536 a turn.
//
// Threads: the host's plug-in load thread runs GetPlugin, which makes the factory and reads the
// type files; no aircraft exists yet. Everything an aircraft does runs on the main thread: the
// world makes, updates, draws and destroys it in its frame, keys come there, and so do the
// network's records. Each aircraft owns its flight-model instance and its buffers. What all
// aircraft share is the one record of AircraftShared.h (the marker list below lives there), read
// and written on the main thread only.
#include <cstdint>
#include <functional>

#include "Include/FlightModelBuffers.h"
#include "Include/cIEffectsService.h"
#include "Include/cIAircraftOccupant.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitPlane/AircraftFace.h"
#include "Plugins/UnitPlane/AircraftTypeData.h"

class cAirStartTrim;
class cAircraftPilot;
class cAnimShape;
class cIFlightModel;
class cOccEffectData;
class cSound;
class cTable;

inline constexpr int kAircraftParts = 37;
inline constexpr uint32_t kOccGearDown = 0x8000;
inline constexpr uint32_t kOccAircraftKill = 0x8000000;
inline constexpr int kAircraftSounds = 21;
inline constexpr int kAircraftEffects = 13;
inline constexpr int kHealthFactors = 11;
inline constexpr int kDamageClocks = 30;
inline constexpr int kMarkers = 20;
// A gear leg out at least this far (state gear extension) is down: it carries the aircraft.
inline constexpr float kGearDownFraction = 0.9f;

// Part indices (the order of the part names).
enum eAircraftPart {
    kPartBody,
    kPartRudder,
    kPartAileron,
    kPartElevator,
    kPartFlaps,
    kPartGearLeft,
    kPartGearRight,
    kPartTailHook,
    kPartDialAlt100,
    kPartDialAlt1000,
    kPartDialAlt10000,
    kPartDialGas,
    kPartDialMph,
    kPartDialOil,
    kPartDialRpm,
    kPartPropSpinner,
    kPartPropStop,
    kPartPropMove,
    kPartGearPopUp = 27,
    kPartGearPopDown,
    kPartBombBayDoors,
    kPartDiveBrakes,
    kPartNetPropStop,
    kPartNetPropBlur,
    kPartCompass,
    kPartGearLeftInt,
    kPartGearRightInt,
    kPartFlapsInt
};

// Health factor indices.
enum eHealth {
    kHealthEngine1,
    kHealthGear = 4,
    kHealthSpare1,
    kHealthSpare2,
    kHealthFlaps,
    kHealthAilerons,
    kHealthElevator,
    kHealthRudder
};

// Effect pointer indices.
enum eAircraftEffect {
    kEffectExplosion,
    kEffectSmoke,
    kEffectSmokeEngine1,
    kEffectEngineStart1 = 6,
    kEffectWheel1Touch = 10
};

// Sound pointer indices.
inline constexpr int kSoundEngineOff = 12;
inline constexpr int kSoundBulletHit = 13;
inline constexpr int kSoundGear = 19;
inline constexpr int kSoundBrakes = 20;

// Damage-clock part order: the damaged times, then the destroyed times.
enum eDamageClockPart {
    kClockRightFlap,
    kClockLeftFlap,
    kClockRightAileron,
    kClockLeftAileron,
    kClockRightElevator,
    kClockLeftElevator,
    kClockRudder = 9,
    kClockEngine1 = 10,
    kClockGuns = 14
};

enum eEngineSound { kEngineStarting, kEngineRunning, kEngineStopping, kEngineOff };

class cAircraftOccupant : public cOccupant {
  public:
    cAircraftOccupant(cISimHost* host, cOccupantData* data, sAircraftTypeData* typeRecord);
    ~cAircraftOccupant() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    void Update() override;
    void SelectLOD() override;
    void Hit(cIOccupant* attacker, int32_t sequence, uint32_t value, const char* damagePoint,
             uint32_t attackerUser) override;
    bool HandleKey(int32_t key) override;
    void PostDraw3D() override;  // the cockpit overlay, for the player's own aircraft
    void UpdateAsPlayer() override;
    void UpdateAsAI() override;
    void UpdateAsNetworkPlayer() override;
    void UpdateGraphics(sVector* position) override;
    void RemoveElements() override;
    bool CheckCollision(float intervalS, bool testGround, bool testZones,
                        int32_t crashSpeed) override;
    void CheckDamage() override;
    bool RejuvinateRepair() override;
    void CheckDamagePoint(cDamagePoint* point) override;
    void Replace(cIOccupant* successor) override;
    using cOccupant::Replace;
    void SetAIStack(const void* image, uint32_t length) override;
    void RemoveMarkerList() override;
    void UpdateAsHardCrash() override;
    // Only the player's own aircraft spawns (its replacement, which it hands the player when
    // it dies); an AI aircraft leaves nothing behind.
    cIOccupant* SpawnOccupant() override;
    void CheckNoseOver() override;
    char* GetCommand() override { return nullptr; }
    void PushCommand(const char* command) override;
    char* PopCommand() override;

    // The aircraft's own operations (behind the occupant's).
    virtual cIFlightModel* GetFlightModel() { return mFlightModel; }
    virtual void SetFlightModel(cIFlightModel* model);
    virtual cAIController* GetAIController();
    virtual void Eject();
    virtual void ChangeFlightModel(const char* typeName);
    cIAircraftOccupant* Face() { return &mFace; }

    // Steps of the update cycle, public for the tests that drive one at a time.
    cIFlightModel* FindFlightModel(const char* typeName);
    void FlightModelStep();
    void GroundContact();
    void Vision();
    void DeadDecay();
    void Trigger();
    void GearState();
    void EngineSounds();
    void EnvironmentSounds();
    void ViewHat();
    void TargetRangeCheck();
    void FlapOverspeed();
    void RestartTimer();
    void SelectNextGroup();
    void ReleaseGroup();
    void BuildStores();
    void SelectTarget(uint8_t targetClass);
    cAircraftPilot* Pilot() { return mPilot; }
    cAircraftPilot* CreatePilot();
    bool Ready() const { return mModelReady && mControls && mState && mAirframe; }
    int32_t EngineCount() const;
    float PartPosition(int part) const;
    float GroundHeightUnder(const sVector& at);
    bool CanRestart();  // what the restart key asks: whole, on the ground and standing
    bool Stranded();    // standing on the ground unable to fly: the restart key is the way on

    sAircraftTypeData* mType;
    cIFlightModel* mFlightModel = nullptr;
    bool mModelReady = false;
    bool mThrottleFromAxis = true;
    bool mCheatToggle = false;
    bool mOverlayLoaded = false;
    sSurface* mOverlayImages[3] = {};  // the overlay's images, loaded on its first pass
    sFlightControls* mControls = nullptr;
    sFlightState* mState = nullptr;
    sAirframeData* mAirframe = nullptr;
    float mTouchdownSpeed = 0.0f;
    cAircraftPilot* mPilot = nullptr;
    cIEffectsService* mEffectsService = nullptr;
    bool mOverlayToggle1 = true;
    bool mOverlayToggle2 = true;
    cAnimShape* mParts[kAircraftParts] = {};
    float mPartPositions[kAircraftParts] = {};  // animation point of each driven part, 0..1
    cSound* mAircraftSounds[kAircraftSounds] = {};
    bool mSmokeStarted = false;
    bool mEngineSmokeStarted[4] = {};
    bool mExplosionStarted = false;
    float mFuelCapacity = 0.0f;
    // Placed in the air, the aircraft holds its cruise power (percent) until the player moves
    // the throttle lever from where it first read; below 0 the lever rules.
    float mHeldThrottle = -1.0f;
    float mHeldLever = 0.0f;
    bool mHeldLeverRead = false;
    bool mPlaceLever = false;  // a model started: the next step sets the levers (PlaceLever)
    cAirStartTrim* mTrimSearch = nullptr;  // owned; under way after an air start
    bool mExtractionAnswered = false;
    uint8_t mTargetClass = 1;
    int32_t mOverlayPageLeft = 6;
    int32_t mOverlayPageRight = 6;
    bool mHookDown = false;
    uint32_t mHookClock = 0;
    int32_t mEngineSoundState[4] = {kEngineOff, kEngineOff, kEngineOff, kEngineOff};
    int32_t mMarkerMode = 0;
    tEffectHandle mMarkers[kMarkers] = {};
    int32_t mSelectedEngine = 0;
    uint32_t mWeaponChangeClock = 0;
    bool mWeaponChanged = true;
    cTable* mStoresShapes = nullptr;  // name + point index -> cAnimShape, owned
    cOccEffectData* mAircraftEffects[kAircraftEffects] = {};
    float mHealth[kHealthFactors] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    float mStuck[3] = {};  // aileron, elevator, rudder
    float mVision = 1.0f;
    float mCrashCounted = 0.0f;
    // The hit points the aircraft had when the water it touches took them to 1 (0: none): a
    // crash into the sea is booked on them, as one into the ground is on the aircraft's own.
    int32_t mHitPointsBeforeWater = 0;
    int32_t mDiveBrakesDirection = 1;
    uint32_t mDiveBrakesClock = 0;
    int32_t mBayDoorsDirection = 1;
    uint32_t mBayDoorsClock = 0;
    bool mOverlayToggle3 = true;
    float mLastGearPosition = -1.0f;
    bool mBrakeReleased[2] = {true, true};  // right, left
    float mBaseWeight = 0.0f;
    int32_t mFuelTank = 0;
    uint32_t mTankClock = 0;
    int32_t mGLoadAccumulator = 0;
    bool mFlapsOverspeed = false;
    int32_t mDamageClocks[kDamageClocks] = {};  // host time
    int32_t mTrimTime = 0;                      // host time
    uint32_t mRestartClock = 0;
    uint32_t mEjectClock = 0;
    bool mOverlayToggle4 = false;
    bool mEngineStarting = false;
    uint32_t mHardCrashClock = 0;
    int32_t mEasyFlightMarker = 1;
    float mLastFlapPosition = 0.0f;
    uint32_t mOverlayCallsignClock = 0;
    uint32_t mGroundContactClock = 0;
    bool mRoughContact = false;
    uint32_t mFirstUpdate = 0;
    uint32_t mAnnouncementClock = 0;
    bool mEjected = false;
    bool mFreeForAll = false;
    // Hard-crash bookkeeping.
    bool mHardCrashDone = false;
    uint32_t mLastCrashFeedback = 0;
    // The player's next aircraft, waiting out of play at its side's start until this one dies.
    uint32_t mReplacementId = 0;
    cAircraftFace mFace{this};

  private:
    friend struct sAircraftKeys;  // the key table's handlers (AircraftKeys.cpp)

    void ConstructDefaults();
    void LoadParts();
    void DefaultEffects();
    void DefaultSounds();
    void DestroyPilot();
    void DestroyStores();
    void DestroyEffects();
    void PrepareBuffers();
    void TrimForAirStart();
    void StepTrimSearch();
    void PlaceLever();
    void DropTrimSearch();
    void WriteGroundRecords(int32_t groundWu);
    void RefreshCallsign();
    void KeepReplacement(cIOccupant* made);
    void HandOverToReplacement();
    void StopMarkers();
    void ReadBack();
    void SwitchTanks();
    void ShowDamage(int clockPart, const char* pointName, bool destroyed);
    void StartEngine();
    void StopEngine();
    void ReverseDoors(int part, int32_t* direction, uint32_t* clock);
    void StepMarkers();
    void PropellerParts();
    void PlayerParts();
    void PlayNamed(const char* key);
    void StopNamed(const char* key);
    bool NamedPlaying(const char* key);
    cSound* Named(const char* key);
    void PlaySoundSlot(int index);
    bool OnGround();
    void AdvancePart(cAnimShape* part, float step);
    float DoorPosition(int part, uint32_t clock, int32_t direction);
};

// The plug-in-wide list of aircraft the overlay marks.
void MarkerListAppend(cIOccupant* occupant);
void MarkerListClear();
int32_t MarkerListSize();
// Visits every marked aircraft; the list stays as it is while it is walked.
void MarkerListWalk(const std::function<void(cIOccupant*)>& visit);
