/*
 * Spends frame time in fixed tenth-second steps, each running the generic commands and then the
 * gun command in force. A filtered search scans for the nearest target every four seconds, keeps
 * it in mTarget and engages it on the steps between scans; an engage command names its target
 * itself. Both paths meet in EngageObject, which looks the target up afresh, tests the arc and
 * picks direct fire or flak, and both of those end in Shoot. Distances and angles are measured
 * from mPosition, which Update refreshes only after its steps have run.
 */
#include "Plugins/UnitAI/GunController.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Include/cIAircraftOccupant.h"
#include "Include/cIMap.h"
#include "Include/cISimHost.h"
#include "Include/cIShipOccupant.h"
#include "Include/cIVehicleOccupant.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Platform/Random.h"
#include "Include/OccupantStates.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitAI/AIRotations.h"
#include "Plugins/UnitAI/AircraftController.h"
#include "Plugins/UnitAI/BoatController.h"
#include "Plugins/UnitAI/CommandRows.h"
#include "Plugins/UnitAI/ControllerKit.h"
#include "Plugins/UnitAI/TankController.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantSides.h"

namespace {

constexpr double kFeetToMetres = 0.3048;
constexpr uint32_t kNotATarget = 0x410000 | kOccUndamageable;

// The class of a search candidate: the first of aircraft, ship, vehicle, ground or building it
// answers; 0 for none.
int32_t SearchClass(cIOccupant* occupant) {
    if (Answers(occupant, IID_AircraftOccupant)) return kGunClassAircraft;
    if (Answers(occupant, IID_ShipOccupant)) return kGunClassShip;
    if (Answers(occupant, IID_VehicleOccupant)) return kGunClassVehicle;
    if (Answers(occupant, IID_GroundOccupant) || Answers(occupant, IID_BuildingOccupant))
        return kGunClassGround;
    return 0;
}

// The class an engaged target is aimed by: the last of aircraft, ship, vehicle it answers.
int32_t AimClass(cIOccupant* occupant) {
    int32_t found = -1;
    if (Answers(occupant, IID_AircraftOccupant)) found = kGunClassAircraft;
    if (Answers(occupant, IID_ShipOccupant)) found = kGunClassShip;
    if (Answers(occupant, IID_VehicleOccupant)) found = kGunClassVehicle;
    return found;
}

acAIRCRAFT* AircraftControllerOf(cIOccupant* target) {
    auto* aircraft = AnswerOf<cIAircraftOccupant>(target, IID_AircraftOccupant);
    // Null both for a target that is no aircraft and for one whose controller is of another type;
    // FireDirect and FireFlak then do not shoot.
    return aircraft ? dynamic_cast<acAIRCRAFT*>(aircraft->GetAIController()) : nullptr;
}

sGunArc ArcFromDegrees(const uint8_t* args) {
    using F = sGunSearchWithFilterRow;
    // Filled by position, so the order must stay that of sGunArc: both maxima, then both minima.
    return {AIDegrees(ReadField(args, F::kElevationMaxDeg)),
            AIDegrees(ReadField(args, F::kHeadingMaxDeg)),
            AIDegrees(ReadField(args, F::kElevationMinDeg)),
            AIDegrees(ReadField(args, F::kHeadingMinDeg))};
}

sGunArc ArcFromRadians(const uint8_t* args) {
    using F = sGunEngageObjectRow;
    return {ReadField(args, F::kElevationMaxRad), ReadField(args, F::kHeadingMaxRad),
            ReadField(args, F::kElevationMinRad), ReadField(args, F::kHeadingMinRad)};
}

}  // namespace

cGunController::cGunController(double xFt, double yFt, double zFt, double roll, double pitch,
                               double heading, cIOccupant* occupant, int32_t fireMode,
                               const bool* removalAnnounced)
    : cAIController(eAIFamily::kGun,
                    {occupant, occupant ? occupant->GetApp() : nullptr,
                     WorldOf(occupant ? occupant->GetApp() : nullptr), removalAnnounced}),
      mPosition{xFt, yFt, zFt},
      mRoll(roll),
      mPitch(pitch),
      mHeading(heading),
      mFireMode(fireMode),
      // Spread over ten seconds so that many guns do not search in the same frame.
      mLastSearchTime(random_rand() * 10.0 / kRandomMax) {
    std::strcpy(mSide, AISideOf(occupant ? occupant->GetOccupantData() : nullptr));
    cIMap* map = mHost ? mHost->GetMap() : nullptr;
    mFreeForAll = map && MapHasType(map->GetMapInfo(), "FREEFORALL");
}

void cGunController::SetPositionWorld(const sVector& world) {
    mPosition = WorldToFeet(world);
}

double cGunController::ScatterOffset(int r, double scatter) {
    // The draw 16384 is the middle: with a scatter of 8, 0 gives -8, 24576 gives 4 and 32767 just
    // under 8.
    return (r - 16384) / 16384.0 * scatter;
}

void cGunController::Update(double frameS) {
    if (!mStarted) {
        mStarted = true;
        return;
    }
    // A NaN let into mAccumulated would stay there for good, so such a frame adds nothing.
    if (std::isfinite(frameS) && frameS > 0) mAccumulated += frameS;
    double dropped = 0;
    // The time owed is what has accumulated beyond the clock: 0.25 s owed runs two steps and
    // leaves 0.05 s for the next frame.
    const int64_t steps =
        AIStepsDue(mAccumulated - mClock, 10.0, kGunStepS, kGunMaxStepsPerUpdate, &dropped);
    // Dropped time is written off here; otherwise the next frame would find the same backlog
    // again.
    mAccumulated -= dropped;
    for (int64_t i = 0; i < steps; ++i) {
        // The clock moves first, so the search interval in Step is judged by the time of the step
        // being run.
        AdvanceClock(kGunStepS);
        Step();
    }
    if (mOccupant) {
        if (const sVector* at = mOccupant->GetPosition()) mPosition = WorldToFeet(*at);
    }
}

void cGunController::Step() {
    HandleGenericCommands();
    const int32_t code = GetCommandCode();
    uint8_t* args = GetCommandArgs();
    mIdle = 0;
    // Every block of a known code is at least its row long (the stack pads it).
    switch (args || code == kGunSearch || code == kGunSearchAndDestroy || code == kGunDisengage
                ? code
                : -1) {
        // These need no arguments and do nothing but keep the gun from counting as idle; other
        // codes without arguments become -1 and land in the default.
        case kGunSearch:
        case kGunSearchAndDestroy:
        case kGunDisengage:
            break;
        case kGunSearchWithFilter:
            SearchWithFilter(args);
            break;
        case kGunEngageObject: {
            using F = sGunEngageObjectRow;
            // Repeated on every step while the command stands; true lets it be popped once its
            // target is gone or has no position.
            EngageObject(uint32_t(ReadField(args, F::kTarget)), ReadField(args, F::kScatterWu),
                         ArcFromRadians(args), true);
            break;
        }
        case kAICodeWait:
            DoWait(args, true);
            break;
        default:
            mIdle = 1;
            break;
    }
}

void cGunController::SearchWithFilter(uint8_t* args) {
    using F = sGunSearchWithFilterRow;
    const int32_t mask = ReadField(args, F::kClassMask);
    const double rangeFt = ReadField(args, F::kRangeFt);
    const sGunArc arc = ArcFromDegrees(args);
    const double scatter = ReadField(args, F::kScatterWu);
    if (mClock > mLastSearchTime + kGunSearchEveryS) {
        mLastSearchTime = mClock;
        // Forgotten before the scan, so a scan that finds nothing leaves the gun without a target.
        mTarget = -1;
        const sVector* at = mOccupant ? mOccupant->GetPosition() : nullptr;
        uint32_t count = 0;
        uint32_t* ids = mWorld && at
                            ? mWorld->FindInRadius(&count, at, float(rangeFt * kFeetToMetres))
                            : nullptr;
        const uint32_t ownId = mOccupant ? mOccupant->GetNetID() : 0;
        // Starting at the range makes it a strict limit: a candidate exactly that far is refused,
        // and of two equally near the first found stays.
        double best = rangeFt;
        for (uint32_t i = 0; ids && i < count; ++i) {
            cIOccupant* other = mWorld->FindOccupant(ids[i]);
            if (!other || ids[i] == ownId) continue;
            const uint32_t states = other->GetStates();
            if (states & kNotATarget) continue;
            cOccupantData* type = other->GetOccupantData();
            const bool ownSide = type && type->IsType(mSide);
            // The gun's own side is spared, except for players in a free-for-all. A candidate
            // without occupant data counts as not of the side.
            if (ownSide && !(mFreeForAll && (states & kOccPlayer))) continue;
            const int32_t found = SearchClass(other);
            if (found == 0 || !(found & mask)) continue;
            const sVector* position = other->GetPosition();
            if (!position) continue;
            const sDVector3 feet = WorldToFeet(*position);
            if (!InArc(feet, arc)) continue;
            const double distance = Length(Subtract(feet, mPosition));
            if (distance < best) {
                best = distance;
                mTarget = ids[i];
            }
        }
        if (ids) mWorld->FreeOccupantList(ids);
    }
    // False, because a target that vanishes must not pop the search command; the next scan
    // replaces it.
    if (mTarget >= 0) EngageObject(uint32_t(mTarget), scatter, arc, false);
}

void cGunController::EngageObject(uint32_t targetId, double scatter, const sGunArc& arc,
                                  bool ownCommand) {
    cIOccupant* target = mWorld ? mWorld->FindOccupant(targetId) : nullptr;
    const sVector* at = target ? target->GetPosition() : nullptr;
    if (!at) {
        if (ownCommand) PopCommand();
        return;
    }
    const int32_t targetClass = AimClass(target);
    // Out of the arc the gun just holds fire: the command stays and the target is tried again next
    // step.
    if (!InArc(WorldToFeet(*at), arc)) return;
    if (mFireMode == kGunDirectFire)
        FireDirect(target, targetClass, scatter);
    else if (mFireMode == kGunFlak && targetClass == kGunClassAircraft)
        FireFlak(target, scatter);
}

void cGunController::DirectionAngles(sDVector3 v, double* elevation, double* azimuth) {
    *elevation = 0;
    *azimuth = 0;
    if (!(std::fabs(v.x) > 1e-27)) return;
    // z points down, hence the minus sign. The folds below keep elevation within a quarter turn
    // for targets behind: (-1, 0, -1) gives 135 degrees, folded to 45, while the azimuth of 180
    // says it lies behind.
    double e = -std::atan2(v.z, v.x);
    if (e > kAIHalfPi)
        e = kAIPi - e;
    else if (e < -kAIHalfPi)
        e = -kAIPi - e;
    *elevation = e;
    *azimuth = std::atan2(v.y, v.x);
}

bool cGunController::InArc(sDVector3 targetFt, const sGunArc& arc) {
    const sAspect* turn = mCarrier ? mCarrier->GetRotation() : nullptr;
    if (!turn) return true;
    const sDMatrix3 m =
        EulerToDMatrix(turn->pitch * kRadPerRu, turn->roll * kRadPerRu, -turn->heading * kRadPerRu);
    // The offset from the gun is turned, not the point itself, so the bounds count from the
    // carrier's own heading.
    const sDVector3 seen = Multiply(m, Subtract(targetFt, mPosition));
    double elevation, azimuth;
    DirectionAngles(seen, &elevation, &azimuth);
    if (elevation < arc.elevationMin || elevation > arc.elevationMax) return false;
    // atan2 gives -180 to 180 degrees. For an arc reaching past that, say 170 to 190, a target at
    // -175 is read as 185 and falls inside.
    if (!(arc.headingMax <= kAIPi && arc.headingMin >= -kAIPi) && azimuth < 0) azimuth += kAITwoPi;
    return azimuth >= arc.headingMin && azimuth <= arc.headingMax;
}

void cGunController::FireDirect(cIOccupant* target, int32_t targetClass, double scatter) {
    sDVector3 aim;
    bool allAxes = false;
    if (targetClass == kGunClassAircraft) {
        acAIRCRAFT* pilot = AircraftControllerOf(target);
        if (!pilot) return;
        aim = FeetToWorld(pilot->ComputeAimPoint(mPosition, kGunShellSpeedFps));
        allAxes = true;
    } else if (targetClass == kGunClassShip) {
        auto* ship = AnswerOf<cIShipOccupant>(target, IID_ShipOccupant);
        cBoatController* boat = ship ? ship->GetAIController() : nullptr;
        if (!boat) return;
        sDVector3 feet;
        boat->GetPositionFeet(&feet);
        aim = FeetToWorld(feet);
    } else if (targetClass == kGunClassVehicle) {
        auto* vehicle = AnswerOf<cIVehicleOccupant>(target, IID_VehicleOccupant);
        cTankController* tank = vehicle ? vehicle->GetAIController() : nullptr;
        if (!tank) return;
        aim = FeetToWorld({tank->GetX(), tank->GetY(), tank->GetZ()});
    } else {
        aim = FeetToWorld(WorldToFeet(*target->GetPosition()));
    }
    aim.x += ScatterOffset(random_rand(), scatter);
    // Each axis has its own draw; targets other than aircraft keep y exact.
    if (allAxes) aim.y += ScatterOffset(random_rand(), scatter);
    aim.z += ScatterOffset(random_rand(), scatter);
    Shoot(aim);
}

void cGunController::FireFlak(cIOccupant* target, double scatter) {
    // Only a gate: the controller is not used, and the shell goes to where the aircraft is now,
    // without lead.
    if (!AircraftControllerOf(target)) return;
    const sVector* at = target->GetPosition();
    sDVector3 aim = {double(at->x), double(at->y), double(at->z)};
    aim.x += ScatterOffset(random_rand(), scatter);
    aim.y += ScatterOffset(random_rand(), scatter);
    aim.z += ScatterOffset(random_rand(), scatter);
    Shoot(aim);
}

void cGunController::Shoot(sDVector3 aimWu) {
    if (!mOccupant) return;
    sVector aim = {ToWholeUnits(aimWu.x), ToWholeUnits(aimWu.y), ToWholeUnits(aimWu.z)};
    // Pointing must come first, as FireWeapon is handed no aim.
    mOccupant->PointTo(&aim);
    mOccupant->FireWeapon(0, -1);
}
