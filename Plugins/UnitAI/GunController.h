#pragma once
// The AI of a static gun: runs the gun commands and the generic ones at ten steps a simulated
// second, searches for the nearest enemy inside its firing arcs and fires the gun's first
// loadout at it - at the lead point for an aircraft in direct fire, near the aircraft itself for
// flak - with random scatter. The gun does not move: its position follows the occupant. Feet,
// radians and the AI frame throughout.
#include <cstdint>

#include "Include/Geometry.h"
#include "Plugins/UnitAI/AIController.h"
#include "Plugins/UnitAI/AIVectors.h"
#include "Plugins/UnitAI/UnitAIApi.h"

// Codes of the gun rows.
enum : int32_t {
    kGunSearch = 0,
    kGunSearchAndDestroy = 1,
    kGunSearchWithFilter = 2,
    kGunEngageObject = 3,
    kGunDisengage = 4,
};

enum : int32_t { kGunDirectFire = 0, kGunFlak = 1, kGunNoFire = 2 };

// Class mask bits of the search filter.
enum : int32_t {
    kGunClassAircraft = 1,
    kGunClassShip = 2,
    kGunClassVehicle = 4,
    kGunClassGround = 8,
};

inline constexpr double kGunStepS = 0.1;
inline constexpr double kGunSearchEveryS = 4.0;
inline constexpr double kGunShellSpeedFps = 2854.0;
// A frame longer than this many steps drops the rest: a bad frame time must not stall the game.
inline constexpr int32_t kGunMaxStepsPerUpdate = 100;

// An arc in the AI frame: elevation and heading bounds, radians.
struct sGunArc {
    double elevationMax, headingMax;
    double elevationMin, headingMin;
};

class UNITAI_API cGunController : public cAIController {
  public:
    // fireMode: kGunDirectFire, kGunFlak or kGunNoFire. removalAnnounced as in
    // sAIControllerLinks.
    cGunController(double xFt, double yFt, double zFt, double roll, double pitch, double heading,
                   cIOccupant* occupant, int32_t fireMode, const bool* removalAnnounced = nullptr);

    // The first call only arms the controller; later calls run the whole steps the frame time
    // makes up, carrying the rest to the next frame.
    void Update(double frameS);

    double GetX() const { return mPosition.x; }
    double GetY() const { return mPosition.y; }
    double GetZ() const { return mPosition.z; }
    double GetRoll() const { return mRoll; }
    double GetPitch() const { return mPitch; }
    double GetHeading() const { return mHeading; }
    void SetPositionWorld(const sVector& world);
    // The occupant the gun rides on, whose turn the arcs follow; null: none (no reference is
    // kept, so the gun sets it before every update).
    void SetCarrier(cIOccupant* carrier) { mCarrier = carrier; }
    int64_t GetTarget() const { return mTarget; }  // -1: none
    const char* GetSide() const { return mSide; }
    bool IsFreeForAll() const { return mFreeForAll; }
    double GetLastSearchTime() const { return mLastSearchTime; }

    // True when the target point (feet) lies inside the arc, seen from the carrier of the gun;
    // a gun that rides on nothing fires every way.
    bool InArc(sDVector3 targetFt, const sGunArc& arc);
    // Elevation and azimuth of a direction in the carrier's frame; both 0 for a direction with
    // no forward part.
    static void DirectionAngles(sDVector3 v, double* elevation, double* azimuth);
    // What a scatter of that size adds to one coordinate for the draw r (0..32767).
    static double ScatterOffset(int r, double scatter);

  private:
    void Step();
    void SearchWithFilter(uint8_t* args);
    void EngageObject(uint32_t targetId, double scatter, const sGunArc& arc, bool ownCommand);
    void FireDirect(cIOccupant* target, int32_t targetClass, double scatter);
    void FireFlak(cIOccupant* target, double scatter);
    void Shoot(sDVector3 aimWu);

    sDVector3 mPosition;
    double mRoll, mPitch, mHeading;
    int32_t mFireMode;
    double mLastSearchTime;
    double mAccumulated = 0;
    int64_t mTarget = -1;
    bool mStarted = false;
    char mSide[8] = {};
    bool mFreeForAll = false;
    cIOccupant* mCarrier = nullptr;
};
