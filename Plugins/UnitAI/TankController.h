#pragma once
// The AI of a moving ground vehicle: runs the tank commands and the generic ones at ten steps a
// simulated second. Each command sets a desired heading and speed; the vehicle then turns and
// accelerates towards them within its limits and keeps 5 feet above the terrain. Every 25
// seconds it may look for enemy aircraft (and dodge) or enemy vehicles and buildings (and
// attack). Feet, radians and the AI frame throughout; headings are kept in [0, 2 pi).
#include <cstdint>

#include "Plugins/UnitAI/AIController.h"
#include "Plugins/UnitAI/AIVectors.h"
#include "Plugins/UnitAI/UnitAIApi.h"

// Codes of the tank rows.
enum : int32_t {
    kTankDriveToWaypoint = 0,
    kTankAttackTarget = 1,
    kTankSearchAndDestroy = 2,
    kTankEvasiveManeuvers = 3,
    kTankHoldPosition = 4,
    kTankFollowObject = 5,
    kTankFormateOnObject = 6,
    kTankSeekDestroy = 7,
    kTankFollowAsTrain = 8,
};

// Search flags of the commands that search.
enum : int32_t { kTankSearchAir = 1, kTankSearchGround = 2 };

inline constexpr double kTankStepS = 0.1;
inline constexpr double kTankSearchEveryS = 25.0;
inline constexpr double kTankArrivalFt = 20.0;
inline constexpr double kTankRideHeightFt = 5.0;
// A frame longer than this many steps drops the rest: a bad frame time must not stall the game.
inline constexpr int32_t kTankMaxStepsPerUpdate = 100;

class UNITAI_API cTankController : public cAIController {
  public:
    // turnRateDegPerS in degrees a second; removalAnnounced as in sAIControllerLinks.
    cTankController(double xFt, double yFt, double zFt, double roll, double pitch, double heading,
                    cIOccupant* occupant, double maxSpeedFps, double turnRateDegPerS,
                    double accelerationFps2, const bool* removalAnnounced = nullptr);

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
    double GetDesiredSpeed() const { return mDesiredSpeed; }
    double GetDesiredHeading() const { return mDesiredHeading; }
    const sDMatrix3& GetAttitude() const { return mAttitude; }
    const char* GetSide() const { return mSide; }
    double GetLastSearchTime() const { return mLastSearchTime; }

    // The driver of the vehicle with that id; null when it is no vehicle or has none yet.
    cTankController* GetVehicleController(uint32_t netId);
    // The occupant's position in feet; false when it does not exist or cannot be harmed.
    bool GetOccupantPosition(uint32_t netId, sDVector3* out);

  private:
    bool Tick();  // false: the command placed the vehicle itself and ends the update
    void Motion();
    double GetGroundHeight(double xFt, double yFt);
    void DriveTo(sDVector3 pointFt, double speedFps, int32_t flags, bool popAllowed);
    void DriveToWaypoint(uint8_t* args);
    void AttackTarget(uint8_t* args);
    void EvasiveManoeuvres(uint8_t* args);
    void HoldPosition(uint8_t* args);
    void FollowObject(uint8_t* args);
    void FormateOnObject(uint8_t* args);
    void SeekDestroy(uint8_t* args);
    void FollowAsTrain(uint8_t* args);
    bool SearchDue();
    void RunSearches(int32_t flags);
    void SearchAir();
    void SearchGround();

    sDVector3 mPosition;
    double mPitch, mRoll, mHeading;
    double mSpeed = 0;
    double mMaxSpeed;
    double mAcceleration;
    double mTurnRate;  // radians a second
    double mDesiredSpeed = 0;
    double mDesiredHeading = 0;
    sDMatrix3 mAttitude;
    double mAccumulated = 0;
    double mLastSearchTime;
    bool mStarted = false;
    char mSide[8] = {};
};
