#include "Plugins/UnitAI/BoatController.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Include/cIAircraftOccupant.h"
#include "Include/cISimHost.h"
#include "Include/cIShipOccupant.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Platform/Random.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitAI/NearestOccupant.h"
#include "Plugins/UnitAI/AIRotations.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

constexpr float kAircraftSearchRadiusM = 304.8f;
constexpr double kAircraftSearchLimitFt = 15000.0;
constexpr float kShipSearchRadiusM = 6096.0f;
constexpr double kShipSearchLimitFt = 20000.0;
constexpr float kCollisionRadiusM = 304.8f;
constexpr double kCollisionLimitFt = 500.0;
constexpr double kCollisionConeRad = 0.17453292522222222;  // 10 degrees
constexpr double kEscapeTurnRad = 2.3561944905;            // 135 degrees
constexpr double kSearchEveryS = 10.0;
constexpr double kStationFt = 100.0;
constexpr double kLaunchHeadingRad = 1.570796327;
constexpr double kLaunchWindowRad = 0.08726646261111111;  // 5 degrees
constexpr double kEvasionDoneRad = 0.008726646261111111;  // half a degree
// The return leg of a seek runs at the inverse of the miles-per-hour factor.
constexpr double kSeekReturnFactor = 0.6818181818181818;

double GetD(const uint8_t* args, int offset) {
    double v;
    std::memcpy(&v, args + offset, sizeof v);
    return v;
}
void SetD(uint8_t* args, int offset, double v) {
    std::memcpy(args + offset, &v, sizeof v);
}
int32_t GetL(const uint8_t* args, int offset) {
    int32_t v;
    std::memcpy(&v, args + offset, sizeof v);
    return v;
}
void SetL(uint8_t* args, int offset, int32_t v) {
    std::memcpy(args + offset, &v, sizeof v);
}

template <class tInterface>
tInterface* AnswerOf(cIPlugin* plugin, const GUID& id) {
    void* answer = nullptr;
    if (!plugin || plugin->QueryInterface(id, &answer) == 0) return nullptr;
    return static_cast<tInterface*>(answer);
}

cIWorld* WorldOf(cISimHost* host) {
    cIWorldService* service = host ? host->GetWorldService() : nullptr;
    return service ? service->GetWorld() : nullptr;
}

double PeriodFrequency(double periodS) {
    if (!(periodS >= 1.0)) periodS = 1.0;  // NaN as well
    return kAITwoPi / periodS;
}

// Brought into range by one turn either way.
double HeadingError(double to, double from) {
    double error = to - from;
    if (error > kAIPi)
        error -= kAITwoPi;
    else if (error < -kAIPi)
        error += kAITwoPi;
    return error;
}

// The point `shortFt` before `target` on the line from `from`.
sDVector3 ShortOf(sDVector3 from, sDVector3 target, double shortFt) {
    const sDVector3 line = Subtract(target, from);
    const double length = Length(line);
    if (!(length > 1e-9)) return from;  // already there: no direction to stand off along
    return Subtract(target, Scale(line, shortFt / length));
}

}  // namespace

cBoatController::cBoatController(double xFt, double yFt, double zFt, double roll, double pitch,
                                 double heading, cIOccupant* occupant, double maxSpeedFps,
                                 double turnRate, double accelerationFps2, double pitchAmplitudeDeg,
                                 double pitchPeriodS, double rollAmplitudeDeg, double rollPeriodS,
                                 bool bobMode, const bool* removalAnnounced)
    : cAIController(eAIFamily::kBoat,
                    {occupant, occupant ? occupant->GetApp() : nullptr,
                     WorldOf(occupant ? occupant->GetApp() : nullptr), removalAnnounced}),
      mPosition{xFt, yFt, zFt},
      mRoll(roll),
      mPitch(pitch),
      mHeading(WrapAngle(heading)),
      mMaxSpeed(maxSpeedFps),
      mAcceleration(accelerationFps2),
      mTurnRate(turnRate),
      mMotionTime(random_rand() * 5.0 / kRandomMax),
      mLastSearchTime(random_rand() * 10.0 / kRandomMax),
      mBobMode(bobMode ? 1 : 0) {
    SetPitchMotion(pitchAmplitudeDeg, pitchPeriodS);
    SetRollMotion(rollAmplitudeDeg, rollPeriodS);
    mAttitude = EulerToDMatrix(mPitch, mRoll, mHeading);
    cOccupantData* data = occupant ? occupant->GetOccupantData() : nullptr;
    std::strcpy(mSideName, data && data->IsType("ALLIED") ? "ALLIED" : "AXIS");
}

void cBoatController::GetPositionFeet(sDVector3* out) const {
    if (out) *out = mPosition;
}

void cBoatController::SetPitchMotion(double amplitudeDeg, double periodS) {
    mPitchAmplitude = amplitudeDeg * kAIRadiansPerDegree;
    mPitchFrequency = PeriodFrequency(periodS);
}

void cBoatController::SetRollMotion(double amplitudeDeg, double periodS) {
    mRollAmplitude = amplitudeDeg * kAIRadiansPerDegree;
    mRollFrequency = PeriodFrequency(periodS);
}

void cBoatController::Update(double frameS) {
    if (!mStarted) {
        mStarted = 1;
        return;
    }
    if (!(frameS > 0) || !std::isfinite(frameS)) return;
    AdvanceClock(frameS);
    // A hair over the whole part, so frames of exactly one step are not lost to the rounding of
    // the two running sums.
    const double due = (mClock - mLastStepTime) * 10.0 + 1e-6;
    int64_t steps = due > 0 ? int64_t(std::min(due, 1e12)) : 0;
    if (steps > kBoatMaxStepsPerUpdate) {
        mLastStepTime += double(steps - kBoatMaxStepsPerUpdate) * kBoatStepS;
        steps = kBoatMaxStepsPerUpdate;
    }
    for (int64_t i = 0; i < steps; ++i) {
        mLastStepTime += kBoatStepS;
        Step();
    }
}

void cBoatController::Step() {
    HandleGenericCommands();
    const int32_t code = GetCommandCode();
    uint8_t* args = GetCommandArgs();
    mIdle = 0;
    RunCommand(code, args);
    // Blocks from other machines may hold any double: never steer for a course or a speed
    // that is not a number.
    if (!std::isfinite(mDesiredHeading)) mDesiredHeading = mHeading;
    if (!std::isfinite(mDesiredSpeed)) mDesiredSpeed = 0;

    mHeadingStep = ClampSymmetric(HeadingError(mDesiredHeading, mHeading), mTurnRate * kBoatStepS);

    mMotionTime += kBoatStepS;
    if (mBobMode) {
        mRoll = mPitch = 0;
        mPosition.z =
            std::min(-(std::sin(mMotionTime * mPitchFrequency) * mPitchAmplitude * mSpeed), 0.0);
    } else {
        mRoll = std::sin(mMotionTime * mRollFrequency) * mRollAmplitude;
        mPitch = std::sin(mMotionTime * mPitchFrequency) * mPitchAmplitude;
    }

    mHeading = WrapAngle(mHeading + mHeadingStep);

    mSpeedStep = ClampSymmetric(mDesiredSpeed - mSpeed, mAcceleration * kBoatStepS);
    mSpeed = Clamp(mSpeed + mSpeedStep, 0, mMaxSpeed);

    mPosition.x += std::cos(mHeading) * mSpeed * kBoatStepS;
    mPosition.y += std::sin(mHeading) * mSpeed * kBoatStepS;
    mAttitude = EulerToDMatrix(mPitch, mRoll, mHeading);
}

void cBoatController::RunCommand(int32_t code, uint8_t* args) {
    // Every block of a known code is at least its row long (the stack pads it).
    if (!args && code >= kBoatSteerToWaypoint && code <= kBoatRecoverAircraft) code = -1;
    switch (code) {
        case kBoatSteerToWaypoint:
            SteerToWaypoint(args, true);
            break;
        case kBoatEvasiveManeuvers:
            Evade(args, true);
            break;
        case kBoatAttackLandTarget:
            AttackLandTarget(args, true);
            break;
        case kBoatAttackWaterTarget:
            AttackWaterTarget(args, true);
            break;
        case kBoatIntercept:
            FollowAstern(args, 2500.0, true, true);
            break;
        case kBoatFollowBoat:
            FollowAstern(args, 1000.0, false, true);
            break;
        case kBoatFormateOnBoat:
            FormateOnBoat(args, true);
            break;
        case kBoatSeekDestroy:
            SeekAndDestroy(args, true);
            break;
        case kBoatHoldPosition:
            HoldPosition(args, true);
            break;
        case kBoatLaunchAircraft:
            LaunchAircraft(args, true);
            break;
        case kBoatRecoverAircraft:
            RecoverAircraft(args);
            break;
        case kAICodeWait:
            DoWait(args, true);
            break;
        default:
            Idle();
            break;
    }
}

void cBoatController::Idle() {
    mDesiredHeading = mHeading;
    mDesiredSpeed = 0;
    mIdle = 1;
    if (SearchDue()) SearchEnemyShips();
}

bool cBoatController::SearchDue() {
    if (mLastSearchTime + kSearchEveryS > mClock) return false;
    mLastSearchTime = mClock;
    return true;
}

void cBoatController::Pop(bool popAllowed) {
    if (popAllowed) PopCommand();
}

void cBoatController::Steer(sDVector3 targetFt, double speedFps, int32_t flags, bool popAllowed) {
    const sDVector3 to = Subtract(targetFt, mPosition);
    if (Length(to) < kBoatArrivalFt) {
        Pop(popAllowed);
        return;
    }
    if (std::fabs(to.x) > 1e-27) {
        mDesiredHeading = std::atan2(to.y, to.x);
        if (mDesiredHeading < 0) mDesiredHeading += kAITwoPi;
    }
    mDesiredSpeed = speedFps;
    double escape;
    if (CollisionCourse(mDesiredHeading, &escape)) {
        mDesiredHeading = escape;
        mDesiredSpeed = 0;
    }
    if (SearchDue()) {
        if (flags & 2) SearchEnemyShips();
        if (flags & 1) SearchEnemyAircraft();
    }
}

void cBoatController::SteerToWaypoint(uint8_t* args, bool popAllowed) {
    Steer(MetresToFeet(GetD(args, 0), GetD(args, 8), GetD(args, 16)), GetD(args, 24),
          GetL(args, 32), popAllowed);
}

void cBoatController::Evade(uint8_t* args, bool popAllowed) {
    switch (args[0]) {
        case 0:
        case 1:
            args[0] = 2;
            mDesiredSpeed = mMaxSpeed;
            SetD(args, 1, (random_rand() - 16383.5) * 2.0 / kRandomMax * kAIPi);
            break;
        case 2: {
            mDesiredSpeed = mMaxSpeed;
            mDesiredHeading = GetD(args, 1);
            double escape;
            if (CollisionCourse(mDesiredHeading, &escape)) mDesiredHeading = escape;
            if (std::fabs(HeadingError(mDesiredHeading, mHeading)) < kEvasionDoneRad) args[0] = 4;
            break;
        }
        case 3:
            args[0] = random_rand() >= 16383 ? 1 : 0;
            break;
        case 4:
            Pop(popAllowed);
            break;
        default:
            args[0] = 3;
            break;
    }
}

void cBoatController::AttackLandTarget(uint8_t* args, bool popAllowed) {
    cIOccupant* target = mWorld ? mWorld->FindOccupant(uint32_t(GetL(args, 0))) : nullptr;
    const sVector* at = target ? target->GetPosition() : nullptr;
    if (!at) {
        Pop(popAllowed);
        return;
    }
    const sDVector3 aim = ShortOf(mPosition, WorldToFeet(*at), 1500.0);
    Steer(aim, Length(Subtract(aim, mPosition)) / 300.0, 0, false);
}

void cBoatController::AttackWaterTarget(uint8_t* args, bool popAllowed) {
    cBoatController* target = TargetShip(uint32_t(GetL(args, 0)));
    if (!target) {
        Pop(popAllowed);
        return;
    }
    const sDVector3 aim = ShortOf(mPosition, target->mPosition, 1000.0);
    Steer(aim, Length(Subtract(aim, mPosition)) / 300.0, 0, false);
}

void cBoatController::FollowAstern(uint8_t* args, double asternFt, bool intercept,
                                   bool popAllowed) {
    cBoatController* target = TargetShip(uint32_t(GetL(args, 0)));
    if (!target) {
        Pop(popAllowed);
        return;
    }
    sDVector3 behind = TransposeMultiply(target->mAttitude, {-asternFt, 0, 0});
    behind.z = 0;
    const sDVector3 point = Add(target->mPosition, behind);
    const double distance = Length(Subtract(point, mPosition));
    if (intercept) {
        if (distance < 500.0 && popAllowed) {
            PopCommand();
            return;
        }
        Steer(point, ClampSymmetric(distance / 30.0, 100.0) + target->mSpeed, 0, false);
    } else {
        Steer(point, ClampSymmetric((distance - 500.0) * 0.2, 5.0) + target->mSpeed, 0, false);
    }
}

void cBoatController::FormateOnBoat(uint8_t* args, bool popAllowed) {
    cBoatController* target = TargetShip(uint32_t(GetL(args, 0)));
    if (!target) {
        Pop(popAllowed);
        return;
    }
    const sDVector3 offset = MetresToFeet(GetD(args, 4), GetD(args, 12), GetD(args, 20));
    const sDVector3 relative =
        Multiply(EulerToDMatrix(0, 0, target->mHeading), Subtract(mPosition, target->mPosition));
    const sDVector3 error = Subtract(offset, relative);
    mDesiredSpeed = ClampSymmetric(error.x * 0.02, 50.0) + target->mSpeed;
    mDesiredHeading =
        WrapAngle(target->mHeading + ClampSymmetric(error.y * 0.0007853981635, 0.7853981635));
    double escape;
    if (CollisionCourse(mDesiredHeading, &escape)) {
        mDesiredHeading = escape;
        mDesiredSpeed = 0;
    }
}

void cBoatController::SeekAndDestroy(uint8_t* args, bool popAllowed) {
    const double speedMph = GetD(args, 0);
    const int32_t flags = GetL(args, 8);
    const double rangeFt = GetD(args, 12);
    if (mNewCommand) {
        mNewCommand = 0;
        SetD(args, 48, random_rand() / double(kRandomMax) * kAITwoPi - kAIPi);
        SetD(args, 20, mPosition.x);
        SetD(args, 28, mPosition.y);
        SetD(args, 36, mPosition.z);
        SetL(args, 44, 0);
    }
    const sDVector3 start = {GetD(args, 20), GetD(args, 28), GetD(args, 36)};
    const double fromStart = Length(Subtract(mPosition, start));
    if (GetL(args, 44)) {
        if (fromStart < kStationFt) {
            SetL(args, 44, 0);
            mNewCommand = 1;  // a run that may not pop starts over
            Pop(popAllowed);
        } else {
            Steer(start, speedMph * kSeekReturnFactor, 0, false);
        }
    } else {
        mDesiredHeading = GetD(args, 48);
        mDesiredSpeed = speedMph * kAIFpsPerMph;
        if (fromStart > rangeFt) SetL(args, 44, 1);
    }
    if (SearchDue()) {
        if (flags & 1) SearchEnemyAircraft();
        if (flags & 2) SearchEnemyShips();
    }
}

void cBoatController::HoldPosition(uint8_t* args, bool popAllowed) {
    if (mNewCommand) {
        mNewCommand = 0;
        SetD(args, 36, mClock);
    }
    const sDVector3 point = MetresToFeet(GetD(args, 0), GetD(args, 8), GetD(args, 16));
    if (Length(Subtract(point, mPosition)) > kStationFt)
        Steer(point, mMaxSpeed, 0, false);
    else
        mDesiredSpeed = 0;
    const int32_t flags = GetL(args, 24);
    const double seconds = GetD(args, 28);
    if (seconds > 0 && GetD(args, 36) + seconds < mClock) {
        Pop(popAllowed);
    } else if (SearchDue()) {
        if (flags & 1) SearchEnemyAircraft();
        if (flags & 2) SearchEnemyShips();
    }
}

void cBoatController::LaunchAircraft(uint8_t* args, bool popAllowed) {
    if (mNewCommand) {
        mNewCommand = 0;
        SetD(args, 276, 0);
    }
    mDesiredHeading = kLaunchHeadingRad;
    mDesiredSpeed = GetD(args, 0) * kAIFpsPerMph;
    if (std::fabs(mHeading - kLaunchHeadingRad) >= kLaunchWindowRad) return;
    SetD(args, 284, mClock);
    const bool launched = mOccupant && mOccupant->FireWeapon(0, -1);
    const double count = GetD(args, 276) + (launched ? 1 : 0);
    SetD(args, 276, count);
    if (count == double(GetL(args, 8))) Pop(popAllowed);
}

void cBoatController::RecoverAircraft(uint8_t* args) {
    mDesiredHeading = 0;
    mDesiredSpeed = GetD(args, 0) * kAIFpsPerMph;
}

cBoatController* cBoatController::TargetShip(uint32_t netId) {
    cIOccupant* occupant = mWorld ? mWorld->FindOccupant(netId) : nullptr;
    auto* ship = AnswerOf<cIShipOccupant>(occupant, IID_ShipOccupant);
    return ship ? ship->GetAIController() : nullptr;
}

void cBoatController::SearchEnemyAircraft() {
    const auto enemyAircraft = [this](cIOccupant* other) {
        if (!AnswerOf<cIAircraftOccupant>(other, IID_AircraftOccupant)) return false;
        cOccupantData* data = other->GetOccupantData();
        return data && !data->IsType(mSideName);
    };
    uint32_t targetId = 0;
    if (!NearestOccupant(mWorld, mOccupant, kAircraftSearchRadiusM, mPosition,
                         kAircraftSearchLimitFt, enemyAircraft, &targetId))
        return;
    uint8_t evade[9] = {3};
    PushCommand(kBoatEvasiveManeuvers, evade, sizeof evade);
}

void cBoatController::SearchEnemyShips() {
    const auto enemyShip = [this](cIOccupant* other) {
        if (!AnswerOf<cIShipOccupant>(other, IID_ShipOccupant)) return false;
        cOccupantData* data = other->GetOccupantData();
        return data && !data->IsType(mSideName);
    };
    uint32_t targetId = 0;
    if (!NearestOccupant(mWorld, mOccupant, kShipSearchRadiusM, mPosition, kShipSearchLimitFt,
                         enemyShip, &targetId))
        return;
    uint8_t attack[4];
    SetL(attack, 0, int32_t(targetId));
    PushCommand(kBoatAttackWaterTarget, attack, sizeof attack);
}

bool cBoatController::CollisionCourse(double desiredHeading, double* escapeHeading) {
    if (!mWorld || !mOccupant || !mOccupant->GetPosition()) return false;
    const uint32_t ownId = mOccupant->GetNetID();
    uint32_t count = 0;
    uint32_t* ids = mWorld->FindInRadius(&count, mOccupant->GetPosition(), kCollisionRadiusM);
    if (!ids) return false;
    bool found = false;
    double nearest = kCollisionLimitFt;
    sDVector3 nearestAt{};
    for (uint32_t i = 0; i < count; ++i) {
        if (ids[i] == ownId) continue;
        cIOccupant* other = mWorld->FindOccupant(ids[i]);
        if (!AnswerOf<cIShipOccupant>(other, IID_ShipOccupant)) continue;
        const sVector* at = other->GetPosition();
        if (!at) continue;
        const sDVector3 feet = WorldToFeet(*at);
        const double distance = Length(Subtract(feet, mPosition));
        if (distance < nearest) {
            nearest = distance;
            nearestAt = feet;
            found = true;
        }
    }
    mWorld->FreeOccupantList(ids);
    if (!found) return false;
    const sDVector3 to = Subtract(nearestAt, mPosition);
    const double bearing = std::fabs(to.x) > 1e-27 ? std::atan2(to.y, to.x) : desiredHeading;
    if (std::fabs(WrapAngle(bearing - desiredHeading)) >= kCollisionConeRad) return false;
    *escapeHeading = WrapAngle(bearing + kEscapeTurnRad);
    return true;
}
