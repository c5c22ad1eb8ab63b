/*
 * Runs a ground vehicle's command stack in fixed steps and turns the current command into motion.
 * Update works out how many steps are owed; in each one Tick lets the current command's handler
 * set mDesiredHeading and mDesiredSpeed, then Motion moves the vehicle towards them. Handlers keep
 * their progress in the command's own block, so it lasts from step to step, and they pop the
 * command when it is done or its target is gone. The searches push a new command on top of the
 * current one. FollowAsTrain places the vehicle itself, so Motion must not run after it.
 */
#include "Plugins/UnitAI/TankController.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Include/OccupantStates.h"
#include "Include/cIAircraftOccupant.h"
#include "Include/cISimHost.h"
#include "Include/cIVehicleOccupant.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Platform/Random.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitAI/AIRotations.h"
#include "Plugins/UnitAI/CommandRows.h"
#include "Plugins/UnitAI/ControllerKit.h"
#include "Plugins/UnitAI/NearestOccupant.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

constexpr double kAttackStandOffFt = 1500.0;
constexpr double kAttackApproachFps = 30.0;
constexpr double kHoldRadiusFt = 300.0;
constexpr double kHomeRadiusFt = 100.0;
constexpr double kFollowAsternFt = 200.0;
constexpr float kAirSearchRadiusM = 304.8f;
constexpr double kAirSearchLimitFt = 5000.0;
constexpr float kGroundSearchRadiusM = 914.4f;
constexpr double kGroundSearchLimitFt = 7000.0;
constexpr double kQuarterPi = 0.7853981635;
constexpr double kSeekReturnFactor = 0.6818182;

// Into [0, 2 pi); a value that is not finite is given back as it is.
double WrapHeading(double radians) {
    // For example -0.5 has floor(-0.08) = -1, so a whole turn is added and 5.78 comes out. A tiny
    // negative angle can round up to exactly a whole turn, which the last line turns into 0 to
    // keep the range half open.
    if (!std::isfinite(radians)) return radians;
    radians -= kAITwoPi * std::floor(radians / kAITwoPi);
    return radians >= kAITwoPi ? 0.0 : radians;
}

double Horizontal(sDVector3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

}  // namespace

// The heading is wrapped here because Motion and the getters rely on [0, 2 pi) from the first
// step. A null occupant is accepted: application, world and side are then looked up from null.
cTankController::cTankController(double xFt, double yFt, double zFt, double roll, double pitch,
                                 double heading, cIOccupant* occupant, double maxSpeedFps,
                                 double turnRateDegPerS, double accelerationFps2,
                                 const bool* removalAnnounced)
    : cAIController(eAIFamily::kTank,
                    {occupant, occupant ? occupant->GetApp() : nullptr,
                     WorldOf(occupant ? occupant->GetApp() : nullptr), removalAnnounced}),
      mPosition{xFt, yFt, zFt},
      mPitch(pitch),
      mRoll(roll),
      mHeading(WrapHeading(heading)),
      mMaxSpeed(maxSpeedFps),
      mAcceleration(accelerationFps2),
      mTurnRate(turnRateDegPerS * kAIRadiansPerDegree),
      // Spread over ten seconds so that many vehicles do not search in the same frame.
      mLastSearchTime(random_rand() * 10.0 / kRandomMax) {
    mAttitude = EulerToDMatrix(mPitch, mRoll, mHeading);
    std::strcpy(mSide, AIAlliedOrAxis(occupant ? occupant->GetOccupantData() : nullptr));
}

// mAccumulated is all the time received and mClock the time already simulated, so their difference
// is what is still owed. With steps of 0.1 s, a frame of 0.25 s runs two steps and leaves 0.05 s
// for the next frame.
void cTankController::Update(double frameS) {
    if (!mStarted) {
        mStarted = true;
        return;
    }
    // A single NaN added here would stay in the sum for good, so bad and negative frame times are
    // ignored.
    if (std::isfinite(frameS) && frameS > 0) mAccumulated += frameS;
    double dropped = 0;
    const int64_t steps =
        AIStepsDue(mAccumulated - mClock, 10.0, kTankStepS, kTankMaxStepsPerUpdate, &dropped);
    // Time given up by the step limit leaves the sum too; otherwise it would be owed again in the
    // next frame.
    mAccumulated -= dropped;
    for (int64_t i = 0; i < steps; ++i) {
        AdvanceClock(kTankStepS);
        // Tick comes before Motion so that a step moves on the course just chosen. False means the
        // vehicle has already been placed, and Motion would move it a second time.
        if (!Tick()) return;
        Motion();
    }
}

bool cTankController::Tick() {
    // Generic commands go first, because they may change the stack; code and arguments are read
    // only afterwards.
    HandleGenericCommands();
    int32_t code = GetCommandCode();
    uint8_t* args = GetCommandArgs();
    // Every block of a known code is at least its row long (the stack pads it).
    if (!args && code >= kTankDriveToWaypoint && code <= kTankFollowAsTrain) code = -1;
    mIdle = 0;
    switch (code) {
        case kTankDriveToWaypoint:
            DriveToWaypoint(args);
            break;
        case kTankAttackTarget:
            AttackTarget(args);
            break;
        case kTankSearchAndDestroy:
            break;
        case kTankEvasiveManeuvers:
            EvasiveManoeuvres(args);
            break;
        case kTankHoldPosition:
            HoldPosition(args);
            break;
        case kTankFollowObject:
            FollowObject(args);
            break;
        case kTankFormateOnObject:
            FormateOnObject(args);
            break;
        case kTankSeekDestroy:
            SeekDestroy(args);
            break;
        case kTankFollowAsTrain:
            FollowAsTrain(args);
            return false;
        case kAICodeWait:
            DoWait(args, true);
            break;
        default:
            // With no command to run, the vehicle keeps its heading, brakes to a stop and still
            // looks for ground targets, but not for aircraft.
            mDesiredHeading = mHeading;
            mDesiredSpeed = 0;
            mIdle = 1;
            if (SearchDue()) SearchGround();
            break;
    }
    // Blocks from other machines may hold any double: never steer for a course or a speed
    // that is not a number.
    if (!std::isfinite(mDesiredHeading)) mDesiredHeading = mHeading;
    if (!std::isfinite(mDesiredSpeed)) mDesiredSpeed = 0;
    return true;
}

// Heading and speed change first, and the new values move the vehicle. Turning takes the shorter
// way: from 350 to 10 degrees is +20, not -340. At 20 degrees a second, one step turns 2 degrees
// at most.
void cTankController::Motion() {
    const double turn =
        ClampSymmetric(WrapAngle(mDesiredHeading - mHeading), mTurnRate * kTankStepS);
    mHeading = WrapHeading(mHeading + turn);
    mPitch = mRoll = 0;
    const double change = ClampSymmetric(mDesiredSpeed - mSpeed, mAcceleration * kTankStepS);
    // Whatever speed a command asks for, the vehicle never reverses and never passes its maximum.
    mSpeed = Clamp(mSpeed + change, 0, mMaxSpeed);
    mPosition.x += std::cos(mHeading) * mSpeed * kTankStepS;
    mPosition.y += std::sin(mHeading) * mSpeed * kTankStepS;
    // z grows downwards, so subtracting the ride height lifts the vehicle: over ground 100 ft high
    // z is -100 - 5 = -105.
    mPosition.z = GetGroundHeight(mPosition.x, mPosition.y) - kTankRideHeightFt;
    mAttitude = EulerToDMatrix(mPitch, mRoll, mHeading);
}

// Returns the height as a z of the AI frame, negative above zero level, hence the negative factor.
// The world's ground plane is x and z, and the host takes whole world units. Without a host the
// ground is flat at 0.
double cTankController::GetGroundHeight(double xFt, double yFt) {
    if (!mHost) return 0;
    const sDVector3 world = FeetToWorld({xFt, yFt, 0});
    return mHost->GetTerrainHeight(ToWholeUnits(world.x), ToWholeUnits(world.z), 0) * -kFeetPerWu;
}

// A true answer also restarts the interval, so ask only when a search will follow at once. The
// random start time puts the first search 25 to 35 seconds into the controller's clock.
bool cTankController::SearchDue() {
    if (mLastSearchTime + kTankSearchEveryS > mClock) return false;
    mLastSearchTime = mClock;
    return true;
}

void cTankController::RunSearches(int32_t flags) {
    // The flags are tested before SearchDue, so a command that does not search leaves the interval
    // untouched. One due interval serves both searches.
    if (!(flags & (kTankSearchAir | kTankSearchGround)) || !SearchDue()) return;
    if (flags & kTankSearchAir) SearchAir();
    if (flags & kTankSearchGround) SearchGround();
}

// The vehicle cannot climb to a point: only the ground distance counts.
void cTankController::DriveTo(sDVector3 pointFt, double speedFps, int32_t flags, bool popAllowed) {
    const sDVector3 to = Subtract(pointFt, mPosition);
    // On arrival the desired heading and speed stay as the last step left them, and no search
    // runs. Callers that pass popAllowed as false keep their command and must end it themselves.
    if (Horizontal(to) < kTankArrivalFt) {
        if (popAllowed) PopCommand();
        return;
    }
    if (std::fabs(to.x) > 1e-27) mDesiredHeading = WrapHeading(std::atan2(to.y, to.x));
    mDesiredSpeed = speedFps;
    // Searching comes last because it may push a command, after which the caller's argument block
    // should not be touched.
    RunSearches(flags);
}

void cTankController::DriveToWaypoint(uint8_t* args) {
    using F = sTankDriveToWaypointRow;
    DriveTo(MetresToFeet(ReadField(args, F::kXM), ReadField(args, F::kYM), ReadField(args, F::kZM)),
            ReadField(args, F::kSpeedFps), ReadField(args, F::kFlags), true);
}

// A driven vehicle is tracked by its controller's position in feet; anything else, such as a
// building, by its occupant's. The command ends when neither gives a position.
void cTankController::AttackTarget(uint8_t* args) {
    const uint32_t id = uint32_t(ReadField(args, sTankAttackTargetRow::kTarget));
    sDVector3 at;
    if (cTankController* driver = GetVehicleController(id)) {
        at = driver->mPosition;
    } else if (!GetOccupantPosition(id, &at)) {
        PopCommand();
        return;
    }
    if (Horizontal(Subtract(at, mPosition)) > kAttackStandOffFt)
        DriveTo(at, kAttackApproachFps, 0, false);
    else
        mDesiredSpeed = 0;  // its guns do the fighting
}

// A small state machine, one state a step: 3 picks 0 or 1 at random, both of these draw a course
// and go to 2, 2 turns until the course is reached, and 4 pops the command. An unknown state
// starts again at 3.
void cTankController::EvasiveManoeuvres(uint8_t* args) {
    using F = sTankEvasiveManeuversRow;
    switch (ReadField(args, F::kState)) {
        case 0:
        case 1:
            WriteField(args, F::kState, 2);
            mDesiredSpeed = mMaxSpeed;
            // Scales a random value of 0 to 32767 to -pi to pi: 0 gives -pi and 32767 gives pi.
            WriteField(args, F::kHeadingRad, (random_rand() - 16383.5) * 0.000061037019 * kAIPi);
            break;
        case 2: {
            mDesiredSpeed = mMaxSpeed;
            mDesiredHeading = ReadField(args, F::kHeadingRad);
            // Compared a whole turn apart too: the heading is kept in [0, 2 pi) while the
            // drawn course may be negative.
            if (std::fabs(WrapAngle(mDesiredHeading - mHeading)) < kAIEvasionDoneRad)
                WriteField(args, F::kState, 4);
            break;
        }
        case 3:
            WriteField(args, F::kState, random_rand() > 16382 ? 1 : 0);
            break;
        case 4:
            PopCommand();
            break;
        default:
            WriteField(args, F::kState, 3);
            break;
    }
}

void cTankController::HoldPosition(uint8_t* args) {
    using F = sTankHoldPositionRow;
    const sDVector3 place =
        MetresToFeet(ReadField(args, F::kXM), ReadField(args, F::kYM), ReadField(args, F::kZM));
    const double distance = Horizontal(Subtract(place, mPosition));
    // Outside the radius the speed is a hundredth of the distance: 1000 ft away gives 10 ft/s. As
    // this branch begins at 300 ft, DriveTo's arrival test at 20 ft is not met here.
    if (distance > kHoldRadiusFt) {
        DriveTo(place, distance * 0.01, 0, false);
        return;
    }
    // The hold time starts on the first step inside the radius, so the drive there does not count.
    // It keeps running if the vehicle is later outside again.
    if (mNewCommand) {
        WriteField(args, F::kStartS, mClock);
        mNewCommand = 0;
    }
    mDesiredSpeed = 0;
    const double holdS = ReadField(args, F::kHoldS);
    // A hold time of zero or less holds without end.
    if (holdS > 0 && ReadField(args, F::kStartS) + holdS < mClock)
        PopCommand();
    else
        RunSearches(ReadField(args, F::kFlags));
}

void cTankController::FollowObject(uint8_t* args) {
    cTankController* leader =
        GetVehicleController(uint32_t(ReadField(args, sTankFollowObjectRow::kLeader)));
    if (!leader) {
        PopCommand();
        return;
    }
    // The transposed attitude turns a point in the leader's own axes into the AI frame. Its height
    // is dropped, so a pitched leader does not shift the point up or down.
    sDVector3 behind = TransposeMultiply(leader->mAttitude, {-kFollowAsternFt, 0, 0});
    behind.z = 0;
    const sDVector3 point = Add(leader->mPosition, behind);
    const double distance = Horizontal(Subtract(point, mPosition));
    // The correction to the leader's speed is capped at 5 ft/s either way: 210 ft from the point
    // adds 2.
    DriveTo(point, leader->mSpeed + ClampSymmetric((distance - kFollowAsternFt) * 0.2, 5.0), 0,
            false);
}

void cTankController::FormateOnObject(uint8_t* args) {
    using F = sTankFormateOnObjectRow;
    cTankController* leader = GetVehicleController(uint32_t(ReadField(args, F::kLeader)));
    if (!leader) {
        PopCommand();
        return;
    }
    const sDVector3 offset =
        MetresToFeet(ReadField(args, F::kOffsetXM), ReadField(args, F::kOffsetYM),
                     ReadField(args, F::kOffsetZM));
    // Multiplying by the leader's heading matrix gives this vehicle's place in the leader's axes,
    // the axes the offset is given in.
    const sDVector3 relative =
        Multiply(EulerToDMatrix(0, 0, leader->mHeading), Subtract(mPosition, leader->mPosition));
    const sDVector3 error = Subtract(offset, relative);
    // The error ahead steers the speed and the error sideways the heading. 500 ft behind the slot
    // adds 10 ft/s; 500 ft to the side turns the course by pi/8, and from 1000 ft on by the full
    // pi/4. The course may come out negative, which Motion's wrapping allows.
    mDesiredSpeed = leader->mSpeed + ClampSymmetric(error.x * 0.02, 50.0);
    mDesiredHeading =
        WrapAngle(leader->mHeading + ClampSymmetric(error.y * 0.000785398, kQuarterPi));
}

void cTankController::SeekDestroy(uint8_t* args) {
    using F = sTankSeekDestroyRow;
    const double speed = ReadField(args, F::kSpeedMph);
    const int32_t flags = ReadField(args, F::kFlags);
    const double rangeFt = ReadField(args, F::kRangeFt);
    // The first step draws a course and stores the present position as home in the block. The
    // vehicle then drives out until it is farther than the range, turns back, and ends the command
    // within 100 ft of home.
    if (mNewCommand) {
        WriteField(args, F::kHeadingRad, random_rand() / double(kRandomMax) * kAITwoPi - kAIPi);
        WriteField(args, F::kHomeXFt, mPosition.x);
        WriteField(args, F::kHomeYFt, mPosition.y);
        WriteField(args, F::kHomeZFt, mPosition.z);
        WriteField(args, F::kReturning, 0);
        mNewCommand = 0;
    }
    const sDVector3 home = {ReadField(args, F::kHomeXFt), ReadField(args, F::kHomeYFt),
                            ReadField(args, F::kHomeZFt)};
    const double fromHome = Horizontal(Subtract(mPosition, home));
    if (ReadField(args, F::kReturning) == 0) {
        mDesiredHeading = ReadField(args, F::kHeadingRad);
        mDesiredSpeed = speed * kAIFpsPerMph;
        if (fromHome > rangeFt) WriteField(args, F::kReturning, 1);
    } else if (fromHome < kHomeRadiusFt) {
        // The block is written before the pop, since its arguments belong to the command being
        // removed. Raising mNewCommand makes a hold or seek command that runs next set up its
        // stored values again.
        WriteField(args, F::kReturning, 0);
        PopCommand();
        mNewCommand = 1;
        return;
    } else {
        DriveTo(home, speed * kSeekReturnFactor, 0, false);
    }
    RunSearches(flags);
}

void cTankController::FollowAsTrain(uint8_t* args) {
    using F = sTankFollowAsTrainRow;
    cTankController* leader = GetVehicleController(uint32_t(ReadField(args, F::kLeader)));
    if (!leader) {
        mDesiredSpeed = 0;
        PopCommand();
        return;
    }
    const sDMatrix3 leaderTurn = EulerToDMatrix(0, 0, leader->mHeading);
    // The vehicle is set rigidly behind the leader on the leader's heading and takes over the
    // leader's height, with no terrain lookup. Only its own heading still turns at the limited
    // rate, which repeats Motion's turn because Motion is skipped.
    mPosition = Add(leader->mPosition,
                    TransposeMultiply(leaderTurn, {-ReadField(args, F::kDistanceFt), 0, 0}));
    mDesiredHeading = leader->mHeading;
    const double turn =
        ClampSymmetric(WrapAngle(mDesiredHeading - mHeading), mTurnRate * kTankStepS);
    mHeading = WrapHeading(mHeading + turn);
    mPitch = mRoll = 0;
    mDesiredSpeed = 0;
    mAttitude = EulerToDMatrix(mPitch, mRoll, mHeading);
}

cTankController* cTankController::GetVehicleController(uint32_t netId) {
    cIOccupant* occupant = mWorld ? mWorld->FindOccupant(netId) : nullptr;
    auto* vehicle = AnswerOf<cIVehicleOccupant>(occupant, IID_VehicleOccupant);
    cTankController* driver = vehicle ? vehicle->GetAIController() : nullptr;
    // A vehicle is never its own leader: a follow command that names itself gets null and is
    // popped.
    return driver == this ? nullptr : driver;
}

bool cTankController::GetOccupantPosition(uint32_t netId, sDVector3* out) {
    cIOccupant* occupant = mWorld ? mWorld->FindOccupant(netId) : nullptr;
    const sVector* at = occupant ? occupant->GetPosition() : nullptr;
    // A null position also covers a missing occupant, so the states are read only from an existing
    // one.
    if (!at || (occupant->GetStates() & kOccUndamageable)) return false;
    if (out) *out = WorldToFeet(*at);
    return true;
}

void cTankController::SearchAir() {
    const auto enemyAircraft = [this](cIOccupant* other) {
        if (!Answers(other, IID_AircraftOccupant)) return false;
        // An aircraft without type data counts as an enemy.
        cOccupantData* data = other->GetOccupantData();
        return !(data && data->IsType(mSide));
    };
    uint32_t targetId = 0;
    if (!NearestOccupant(mWorld, mOccupant, kAirSearchRadiusM, mPosition, kAirSearchLimitFt,
                         enemyAircraft, &targetId))
        return;
    // The id found only proves that an enemy is near; the evasion does not use it. State 3 makes
    // the first step choose a start state.
    tAIBlock<sTankEvasiveManeuversRow> evade;
    evade.Set(sTankEvasiveManeuversRow::kState, 3);
    PushCommand(kTankEvasiveManeuvers, evade.bytes, sizeof evade.bytes);
}

// Vehicles and buildings of another side: the guns on board do the fighting once near.
void cTankController::SearchGround() {
    const auto enemyGround = [this](cIOccupant* other) {
        if (!Answers(other, IID_VehicleOccupant) && !Answers(other, IID_BuildingOccupant))
            return false;
        cOccupantData* data = other->GetOccupantData();
        if (data && data->IsType(mSide)) return false;
        // Wrecks and things that cannot be harmed are left out, or they would draw an attack at
        // each search.
        return (other->GetStates() & (kOccDead | kOccUndamageable)) == 0;
    };
    uint32_t targetId = 0;
    if (!NearestOccupant(mWorld, mOccupant, kGroundSearchRadiusM, mPosition, kGroundSearchLimitFt,
                         enemyGround, &targetId))
        return;
    tAIBlock<sTankAttackTargetRow> attack;
    // The id is stored as a signed field and AttackTarget casts it back, so large ids survive.
    attack.Set(sTankAttackTargetRow::kTarget, int32_t(targetId));
    PushCommand(kTankAttackTarget, attack.bytes, sizeof attack.bytes);
}
