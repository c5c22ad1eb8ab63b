#pragma once
// The pilot of every computer-controlled aircraft: a small flight model of its own (a rigid body
// with lift, drag, side force and thrust, stepped at 20 Hz) whose three controls - pitch, roll,
// throttle - the behaviour of the command on top of the stack sets each step through the holds
// below. For an aircraft flown elsewhere it only mirrors the occupant, so others can aim at it.
// Feet, seconds, radians and the AI frame throughout. Main thread only, as all of the library;
// other controllers (a gun's, a wingman's) call ComputeAimPoint and the accessors on it.
#include <cstdint>

#include "Plugins/UnitAI/AIVectors.h"
#include "Plugins/UnitAI/AircraftPilot.h"
#include "Plugins/UnitAI/UnitAIApi.h"

// Codes of the aircraft rows.
enum : int32_t {
    kAcGoToWaypoint = 0,
    kAcTakeoff = 1,
    kAcLand = 2,
    kAcLevelBomb = 3,
    kAcDiveBomb = 4,
    kAcStrafe = 5,
    kAcDisengage = 10,
    kAcTorpedo = 6,
    kAcFormate = 7,
    kAcAvoidGround = 8,
    kAcAvoidObject = 9,
    kAcDefend = 11,
    kAcDogfight = 12,
    kAcIntercept = 13,
    kAcSearchAndDestroyAir = 14,
    kAcSearchAndDestroyGround = 15,
    kAcRocket = 16,
    kAcPatrol = 17,
    kAcLevelFlight = 18,
    kAcKamikaze = 19,
    kAcDoNothing = 20,
    kAcSeekDestroy = 21,
    kAcTurn = 22,
    kAcLandCarrier = 23,
};

inline constexpr double kAcStepS = 0.05;
// A frame longer than this many steps drops the rest: a bad frame time must not stall the game.
inline constexpr int32_t kAcMaxStepsPerUpdate = 100;

// The flight-model constants, in the order of the performance file's thirteen doubles.
struct sAcPerformance {
    double mass = 85.4;  // slugs
    double cl0 = 0.0;
    double cd0 = 0.03;
    double k = 0.03;
    double clAlpha = 4.44;
    double cyBeta = -0.584;
    double wingArea = 184.0;     // square feet
    double maxThrust = 1000.0;   // pounds force
    double stallAlpha = 0.35;    // radians
    double maxYawRate = 0.5235;  // radians per second
    double maxPitchRate = 3.8235;
    double maxRollRate = 4.729;
    double gearHeight = 5.0;  // feet
};
static_assert(sizeof(sAcPerformance) == 104);

class cBoatController;

class UNITAI_API acAIRCRAFT : public cAircraftPilot {
  public:
    // performanceFile: the first 104 bytes are the constants; null, unreadable or short files
    // leave the defaults for what they do not give.
    acAIRCRAFT(const sAircraftPilotStart& start);
    static cAircraftPilot* Make(const sAircraftPilotStart& start);

    // The first call only arms the controller; later calls run the whole 20 Hz steps the frame
    // time makes up. code -2 mirrors the occupant (one step at most).
    void acUpdate(double frameS, int32_t code, uint8_t* args);
    void Step(double frameS, int32_t mode, uint8_t* args) override { acUpdate(frameS, mode, args); }
    void GetPose(double positionFt[3], double attitudeRad[3]) const override;

    double GetX() const { return mPosition.x; }
    double GetY() const { return mPosition.y; }
    double GetZ() const { return mPosition.z; }
    double GetPitch() const { return mPitch; }
    double GetRoll() const { return mRoll; }
    double GetHeading() const { return mHeading; }
    double GetAirspeed() const { return mAirspeed; }
    double GetThrottle() const { return mThrottle; }
    double GetPitchCommand() const { return mPitchCommand; }
    double GetRollCommand() const { return mRollCommand; }
    sDVector3 GetEarthVelocity() const { return mEarthVelocity; }
    sDVector3 GetBodyVelocity() const { return mBodyVelocity; }
    sDVector3 GetBodyRates() const { return mBodyRates; }
    sDVector3 GetBodyAcceleration() const { return mBodyAcceleration; }
    const sAcPerformance& GetPerformance() const { return mPerformance; }
    const char* GetSide() const { return mSide; }
    bool IsFreeForAll() const { return mFreeForAll != 0; }
    double GetAltitudeIntegral() const { return mAltitudeIntegral; }

    // The holds: each writes one control; the last write in a step wins.
    void PitchHold(double pitch);
    void PitchRateCommand(double rate);
    void BankHold(double roll);
    void RollRateCommand(double rate);
    void HeadingHold(double heading, double bankLimit);
    void HeadingErrorHold(double error, double bankLimit);
    void AltitudeHold(double altitudeFt);
    void AltitudeRateHold(double altitudeFt, double climbFps);
    void SpeedHold(double speedFps);

    // The down coordinate of the terrain under the point.
    double GroundHeight(sDVector3 point) const;
    // (elevation, relative bank, azimuth) of an earth-frame vector seen from the aircraft.
    sDVector3 GetRelativeAttitude(sDVector3 vector) const;
    bool GetOccupantPosition(uint32_t netId, sDVector3* out) const;

    // Called on the target's controller: where a projectile fired from shooterFt at speedFps
    // meets this aircraft. Falls back to the present position when the solution does not settle.
    sDVector3 ComputeAimPoint(sDVector3 shooterFt, double speedFps);
    sDVector3 GetAimPoint() const { return mAimPoint; }
    acAIRCRAFT* GetAircraftController(uint32_t netId) const;
    acAIRCRAFT* FindNearestEnemyAircraft(double rangeFt) const;
    void SearchAndDestroyAir();
    bool FindNearestEnemyGround(double rangeFt, uint32_t* netId) const;
    void SearchAndDestroyGround();
    void AvoidObject();
    void Dogfight(uint8_t* args, bool popAllowed);
    uint32_t GetNetID() const { return OwnNetID(); }
    sDVector3 GetPosition() const { return mPosition; }

  private:
    void RunStep(int32_t code, uint8_t* args);
    void RunCommand(int32_t code, uint8_t* args, bool popAllowed);
    void DefaultBehaviour();
    void FlyIdleCircle();
    void FlightModelStep();
    void GroundContact();
    void Publish();
    void MirrorStep();
    bool Healthy() const;
    uint32_t OwnNetID() const;
    void Pop(bool popAllowed);
    double HeightAboveGround() const;

    void Intercept(uint8_t* args, bool popAllowed);
    // Flies to a point in feet with a waypoint record of its own; never pops.
    void FlyTo(sDVector3 pointFt, double mph, double bankDeg, int32_t flags);
    bool IsOfType(const char* word) const;
    bool StackHasDogfightOn(uint32_t netId);
    // Turns away from the other aircraft while their courses would meet within the break-off
    // time and distance, until they have passed; true while it does.
    bool BreakOff(const acAIRCRAFT& other);

    void FlagAddOns(int32_t flags);
    // Pushes the climb away from the ground that ends a dive.
    void PushPullOut(double clearanceFt);
    // Pops when allowed, then climbs away when low: the end of every ground attack.
    void EndGroundAttack(bool popAllowed);
    // Rolls the lift towards the target and pulls the nose onto it plus a lead angle.
    void AttackDive(sDVector3 relative, double speedFps, double lead);

    void GoToWaypoint(uint8_t* args, bool popAllowed);
    void Land(uint8_t* args, bool popAllowed);
    void LandCarrier(uint8_t* args, bool popAllowed);
    void LandOn(sDVector3 touchdown, double runway, double glide, bool popAllowed);
    cBoatController* ShipController(uint32_t netId) const;
    void Torpedo(uint8_t* args, bool popAllowed);
    void Defend(uint8_t* args, bool popAllowed);
    void DiveAttack(int32_t code, uint8_t* args, bool popAllowed);
    void Strafe(uint8_t* args, bool popAllowed);
    void Disengage(uint8_t* args, bool popAllowed);
    void Patrol(uint8_t* args, bool popAllowed);
    void Kamikaze(uint8_t* args, bool popAllowed);
    void LevelBomb(uint8_t* args, bool popAllowed);
    void Formate(uint8_t* args, bool popAllowed);
    void SeekDestroy(uint8_t* args, bool popAllowed);
    void Takeoff(uint8_t* args, bool popAllowed);
    void AvoidGround(uint8_t* args, bool popAllowed);
    void LevelFlight(uint8_t* args);
    void DoNothing(uint8_t* args, bool popAllowed);
    void Turn(uint8_t* args);

    sDVector3 mAimPoint{};
    sDVector3 mPosition;
    sDVector3 mBodyVelocity;
    sDVector3 mBodyRates;
    sDVector4 mAttitude;
    sDVector3 mEarthVelocity{};
    sDVector3 mBodyAcceleration{};
    sDVector3 mAngularAcceleration{};
    sDVector4 mQuaternionRate{};
    double mPitch, mRoll, mHeading;
    sDMatrix3 mMatrix;
    sAcPerformance mPerformance;
    double mPitchCommand = 0;
    double mRollCommand = 0;
    double mThrottle = 0;
    double mAlpha = 0;
    double mBeta = 0;
    double mAirspeed = 0;
    double mAltitudeIntegral = 0;
    double mForwardAcceleration = 0;
    double mStepLength = kAcStepS;
    double mFlareClimbRate = 0, mFlareHeight = 0, mFlareDistance = 0;
    double mAirSearchTime;
    double mGroundSearchTime;
    uint8_t mFreeForAll = 0;
    int32_t mInitialised = 0;
    uint32_t mExcludedTarget = 0;
    char mSide[256] = {};
    int32_t mEngaged = 0;
    bool mBreakingOff = false;
};
