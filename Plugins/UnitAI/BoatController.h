#pragma once
// The AI controller of ships: runs the ship commands and the generic ones at ten steps a
// second, steers and accelerates within the ship's limits, rocks it (or, in bob mode, lifts it
// with its speed), watches for enemy aircraft and ships, and keeps clear of ships ahead. Feet,
// radians and the AI frame throughout; headings are kept in (-pi, pi].
#include <cstdint>

#include "Plugins/UnitAI/AIController.h"
#include "Plugins/UnitAI/AIVectors.h"
#include "Plugins/UnitAI/UnitAIApi.h"

// Codes of the ship rows.
enum : int32_t {
    kBoatSteerToWaypoint = 0,
    kBoatEvasiveManeuvers = 1,
    kBoatAttackLandTarget = 2,
    kBoatAttackWaterTarget = 3,
    kBoatIntercept = 4,
    kBoatFollowBoat = 5,
    kBoatFormateOnBoat = 6,
    kBoatSeekDestroy = 7,
    kBoatHoldPosition = 8,
    kBoatLaunchAircraft = 9,
    kBoatRecoverAircraft = 10,
};

inline constexpr double kBoatStepS = 0.1;
inline constexpr double kBoatArrivalFt = 50.0;
// A frame longer than this many steps drops the rest: the host never sends one, and a bad
// frame time must not stall the game.
inline constexpr int32_t kBoatMaxStepsPerUpdate = 100;

class UNITAI_API cBoatController : public cAIController {
  public:
    // Amplitudes in degrees, periods in seconds (below 1 taken as 1). The host and the world
    // are the occupant's; removalAnnounced as in sAIControllerLinks.
    cBoatController(double xFt, double yFt, double zFt, double roll, double pitch, double heading,
                    cIOccupant* occupant, double maxSpeedFps, double turnRate,
                    double accelerationFps2, double pitchAmplitudeDeg, double pitchPeriodS,
                    double rollAmplitudeDeg, double rollPeriodS, bool bobMode,
                    const bool* removalAnnounced = nullptr);

    // The first call only arms the controller; later calls run the whole steps the frame time
    // makes up, carrying the rest to the next frame.
    void Update(double frameS);

    double GetX() const { return mPosition.x; }
    double GetY() const { return mPosition.y; }
    double GetZ() const { return mPosition.z; }
    double GetPitch() const { return mPitch; }
    double GetRoll() const { return mRoll; }
    double GetHeading() const { return mHeading; }
    double GetSpeed() const { return mSpeed; }
    void GetPositionFeet(sDVector3* out) const;
    const sDMatrix3& GetAttitude() const { return mAttitude; }
    const char* GetSideName() const { return mSideName; }

    void SetDesiredHeading(double radians) { mDesiredHeading = radians; }
    void SetDesiredSpeed(double fps) { mDesiredSpeed = fps; }
    void SetPitchMotion(double amplitudeDeg, double periodS);
    void SetRollMotion(double amplitudeDeg, double periodS);

  private:
    void Step();
    void RunCommand(int32_t code, uint8_t* args);
    void Idle();
    void Steer(sDVector3 targetFt, double speedFps, int32_t flags, bool popAllowed);
    void SteerToWaypoint(uint8_t* args, bool popAllowed);
    void Evade(uint8_t* args, bool popAllowed);
    void AttackLandTarget(uint8_t* args, bool popAllowed);
    void AttackWaterTarget(uint8_t* args, bool popAllowed);
    void FollowAstern(uint8_t* args, double asternFt, bool intercept, bool popAllowed);
    void FormateOnBoat(uint8_t* args, bool popAllowed);
    void SeekAndDestroy(uint8_t* args, bool popAllowed);
    void HoldPosition(uint8_t* args, bool popAllowed);
    void LaunchAircraft(uint8_t* args, bool popAllowed);
    void RecoverAircraft(uint8_t* args);

    bool SearchDue();
    void SearchEnemyAircraft();
    void SearchEnemyShips();
    // The escape heading from the nearest ship close ahead on the desired heading; false when
    // there is none.
    bool CollisionCourse(double desiredHeading, double* escapeHeading);
    cBoatController* TargetShip(uint32_t netId);
    void Pop(bool popAllowed);

    double mSpeed = 0;
    sDVector3 mPosition;
    double mRoll, mPitch, mHeading;
    double mHeadingStep = 0;
    double mSpeedStep = 0;
    double mMaxSpeed;
    double mAcceleration;
    double mTurnRate;
    double mDesiredSpeed = 0;
    double mDesiredHeading = 0;
    double mMotionTime;
    double mPitchAmplitude = 0, mRollAmplitude = 0;
    double mPitchFrequency = 0, mRollFrequency = 0;
    sDMatrix3 mAttitude;
    char mSideName[256] = {};
    int32_t mStarted = 0;
    double mLastSearchTime;
    int32_t mBobMode;
};
