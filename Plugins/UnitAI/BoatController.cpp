/*
 * Steers an AI boat by turning the command on top of its stack into a desired heading and speed,
 * then moving the hull towards them in fixed time steps. Update counts the steps due, and each
 * Step runs one command handler before it integrates heading, speed and position. Handlers share
 * mDesiredHeading and mDesiredSpeed, keep their progress in the command's own argument block, and
 * pop the command when it is finished. Searches run on a shared ten-second timer and push an
 * evasion or an attack over the current command. Positions are feet in the AI frame, angles
 * radians and speeds feet per second.
 */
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
#include "Plugins/UnitAI/AIRotations.h"
#include "Plugins/UnitAI/CommandRows.h"
#include "Plugins/UnitAI/ControllerKit.h"
#include "Plugins/UnitAI/NearestOccupant.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

constexpr float kAircraftSearchRadiusM = 304.8f;
constexpr double kAircraftSearchLimitFt = 15000.0;
// 6096 m is 20000 ft, so the metric radius and the limit in feet describe the same reach.
constexpr float kShipSearchRadiusM = 6096.0f;
constexpr double kShipSearchLimitFt = 20000.0;
constexpr float kCollisionRadiusM = 304.8f;
constexpr double kCollisionLimitFt = 500.0;
constexpr double kCollisionConeRad = AIDegrees(10);
constexpr double kEscapeTurnRad = AIDegrees(135);
constexpr double kSearchEveryS = 10.0;
constexpr double kStationFt = 100.0;
constexpr double kLaunchHeadingRad = kAIHalfPi;
constexpr double kLaunchWindowRad = AIDegrees(5);
// The return leg of a seek runs at the inverse of the miles-per-hour factor.
constexpr double kSeekReturnFactor = 0.6818181818181818;

// Gives the angular frequency in radians per second. An 8 s period gives about 0.785; anything
// under 1 s counts as 1 s, so a zero period cannot divide by zero.
double PeriodFrequency(double periodS) {
    if (!(periodS >= 1.0)) periodS = 1.0;  // NaN as well
    return kAITwoPi / periodS;
}

// The point `shortFt` before `target` on the line from `from`.
sDVector3 ShortOf(sDVector3 from, sDVector3 target, double shortFt) {
    const sDVector3 line = Subtract(target, from);
    const double length = Length(line);
    if (!(length > 1e-9)) return from;  // already there: no direction to stand off along
    return Subtract(target, Scale(line, shortFt / length));
}

}  // namespace

// Accepts a null occupant: app and world are then null too, and the handlers that need a world
// check for it. The random starting times give boats created together different wave phases (up to
// 5 s) and different search moments (up to 10 s).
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
    // Other boats read this matrix through FollowAstern, possibly before this boat has made its
    // first step, so it must be valid from construction.
    mAttitude = EulerToDMatrix(mPitch, mRoll, mHeading);
    // Both enemy searches compare against this name: an occupant whose data is not of this type
    // counts as an enemy.
    std::strcpy(mSideName, AIAlliedOrAxis(occupant ? occupant->GetOccupantData() : nullptr));
}

void cBoatController::GetPositionFeet(sDVector3* out) const {
    if (out) *out = mPosition;
}

// In bob mode this amplitude scales the heave instead of tilting the hull, see Step.
void cBoatController::SetPitchMotion(double amplitudeDeg, double periodS) {
    mPitchAmplitude = amplitudeDeg * kAIRadiansPerDegree;
    mPitchFrequency = PeriodFrequency(periodS);
}

void cBoatController::SetRollMotion(double amplitudeDeg, double periodS) {
    mRollAmplitude = amplitudeDeg * kAIRadiansPerDegree;
    mRollFrequency = PeriodFrequency(periodS);
}

void cBoatController::Update(double frameS) {
    // The first call only marks the boat as started; its frame time is discarded.
    if (!mStarted) {
        mStarted = 1;
        return;
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative times.
    // It must come before AdvanceClock, since one bad value would spoil the clock for good.
    if (!(frameS > 0) || !std::isfinite(frameS)) return;
    AdvanceClock(frameS);
    double dropped = 0;
    const int64_t steps =
        AIStepsDue(mClock - mLastStepTime, 10.0, kBoatStepS, kBoatMaxStepsPerUpdate, &dropped);
    // Dropped time is moved past without being simulated, so it does not come back as backlog in
    // the next update.
    mLastStepTime += dropped;
    // A remainder shorter than one step stays between mLastStepTime and mClock for the next
    // update. mClock itself does not move inside the loop, so all steps of one update see the same
    // time.
    for (int64_t i = 0; i < steps; ++i) {
        mLastStepTime += kBoatStepS;
        Step();
    }
}

// The order matters: the command sets the desired values, the checks make them finite, and only
// then are heading, speed and position advanced. Handlers finish reading and writing args before
// they pop or push a command; keep it that way, because the block belongs to the stack.
void cBoatController::Step() {
    HandleGenericCommands();
    const int32_t code = GetCommandCode();
    uint8_t* args = GetCommandArgs();
    // Cleared on each step and set again only by Idle, so it tells whether the latest step had a
    // command to run.
    mIdle = 0;
    RunCommand(code, args);
    // Blocks from other machines may hold any double: never steer for a course or a speed
    // that is not a number.
    if (!std::isfinite(mDesiredHeading)) mDesiredHeading = mHeading;
    if (!std::isfinite(mDesiredSpeed)) mDesiredSpeed = 0;

    // The turn is limited by mTurnRate alone and not by speed, so a boat told to stop for a
    // collision still swings to its escape heading.
    mHeadingStep = ClampSymmetric(AIWrapOnce(mDesiredHeading - mHeading), mTurnRate * kBoatStepS);

    mMotionTime += kBoatStepS;
    if (mBobMode) {
        mRoll = mPitch = 0;
        // Heave grows with speed: 2 degrees (0.0349 rad) at 30 fps gives at most about 1.05 ft,
        // and a stopped boat lies still. The minimum cuts off the positive half of the wave; as z
        // is minus world y, the boat never dips below world y zero here.
        mPosition.z =
            std::min(-(std::sin(mMotionTime * mPitchFrequency) * mPitchAmplitude * mSpeed), 0.0);
    } else {
        mRoll = std::sin(mMotionTime * mRollFrequency) * mRollAmplitude;
        mPitch = std::sin(mMotionTime * mPitchFrequency) * mPitchAmplitude;
    }

    mHeading = WrapAngle(mHeading + mHeadingStep);

    mSpeedStep = ClampSymmetric(mDesiredSpeed - mSpeed, mAcceleration * kBoatStepS);
    // There is no reverse: a handler may ask for a negative speed, and the boat then brakes to a
    // stop.
    mSpeed = Clamp(mSpeed + mSpeedStep, 0, mMaxSpeed);

    // Uses the heading and speed just updated. Only x and y are integrated; z changes in bob mode
    // alone.
    mPosition.x += std::cos(mHeading) * mSpeed * kBoatStepS;
    mPosition.y += std::sin(mHeading) * mSpeed * kBoatStepS;
    mAttitude = EulerToDMatrix(mPitch, mRoll, mHeading);
}

// Each command runs for one step at a time and is chosen anew on the next. A boat command without
// a block is turned into -1 and so idles, because the handlers write their state through args.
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

// Holding the present heading cancels any turn left over from the last command. The search goes
// on, so an idle boat can still give itself an attack.
void cBoatController::Idle() {
    mDesiredHeading = mHeading;
    mDesiredSpeed = 0;
    mIdle = 1;
    if (SearchDue()) SearchEnemyShips();
}

// A true answer also restarts the interval, so a second call at the same clock time gets false.
// Call it only where the search is to follow.
bool cBoatController::SearchDue() {
    if (mLastSearchTime + kSearchEveryS > mClock) return false;
    mLastSearchTime = mClock;
    return true;
}

void cBoatController::Pop(bool popAllowed) {
    if (popAllowed) PopCommand();
}

// Shared by the commands that head for a point. Callers that pass popAllowed as false decide for
// themselves when their command ends.
void cBoatController::Steer(sDVector3 targetFt, double speedFps, int32_t flags, bool popAllowed) {
    const sDVector3 to = Subtract(targetFt, mPosition);
    // Without leave to pop, arrival changes nothing: the desired heading and speed of the step
    // before stay in force.
    if (Length(to) < kBoatArrivalFt) {
        Pop(popAllowed);
        return;
    }
    if (std::fabs(to.x) > 1e-27) {
        mDesiredHeading = std::atan2(to.y, to.x);
        // Brings atan2's result into 0 to two pi: a target at (100, -100) gives -0.785, stored as
        // 5.498.
        if (mDesiredHeading < 0) mDesiredHeading += kAITwoPi;
    }
    mDesiredSpeed = speedFps;
    double escape;
    // A ship in the way overrides the course for this step only; the next step works out the
    // course to the target afresh.
    if (CollisionCourse(mDesiredHeading, &escape)) {
        mDesiredHeading = escape;
        mDesiredSpeed = 0;
    }
    // Bit 2 looks for ships and bit 1 for aircraft. If both find something, the evasion is pushed
    // last and so lies on top of the attack.
    if (SearchDue()) {
        if (flags & 2) SearchEnemyShips();
        if (flags & 1) SearchEnemyAircraft();
    }
}

// The block holds the point in metres but the speed already in feet per second, so only the point
// is converted.
void cBoatController::SteerToWaypoint(uint8_t* args, bool popAllowed) {
    using F = sBoatSteerToWaypointRow;
    Steer(MetresToFeet(ReadField(args, F::kXM), ReadField(args, F::kYM), ReadField(args, F::kZM)),
          ReadField(args, F::kSpeedFps), ReadField(args, F::kFlags), popAllowed);
}

// A small state machine in the block, making at most one transition per step. A block pushed with
// state 3 goes to 0 or 1 at random, then to 2 with a random heading, stays there until the turn is
// nearly complete, goes to 4 and is popped on the following step. Any unknown state restarts at 3.
void cBoatController::Evade(uint8_t* args, bool popAllowed) {
    using F = sBoatEvasiveManeuversRow;
    switch (ReadField(args, F::kState)) {
        case 0:
        case 1:
            WriteField(args, F::kState, 2);
            mDesiredSpeed = mMaxSpeed;
            WriteField(args, F::kHeadingRad, (random_rand() - 16383.5) * 2.0 / kRandomMax * kAIPi);
            break;
        case 2: {
            mDesiredSpeed = mMaxSpeed;
            mDesiredHeading = ReadField(args, F::kHeadingRad);
            double escape;
            // The escape replaces the heading for this step but not in the block, so the drawn
            // heading returns once the way is clear. The completion test below uses whichever
            // heading is in force.
            if (CollisionCourse(mDesiredHeading, &escape)) mDesiredHeading = escape;
            if (std::fabs(AIWrapOnce(mDesiredHeading - mHeading)) < kAIEvasionDoneRad)
                WriteField(args, F::kState, 4);
            break;
        }
        case 3:
            WriteField(args, F::kState, random_rand() >= 16383 ? 1 : 0);
            break;
        case 4:
            Pop(popAllowed);
            break;
        default:
            WriteField(args, F::kState, 3);
            break;
    }
}

void cBoatController::AttackLandTarget(uint8_t* args, bool popAllowed) {
    const uint32_t targetId = uint32_t(ReadField(args, sBoatAttackLandTargetRow::kTarget));
    cIOccupant* target = mWorld ? mWorld->FindOccupant(targetId) : nullptr;
    const sVector* at = target ? target->GetPosition() : nullptr;
    // Covers both a target that no longer exists and one without a position; either ends the
    // command.
    if (!at) {
        Pop(popAllowed);
        return;
    }
    // Aims 1500 ft short of the target at a speed that would cover the rest in 300 s. From 7500 ft
    // away the aim point is 6000 ft off and the speed 20 fps, so the boat slows as it closes.
    // Nearer than 1500 ft the point falls behind the boat, which then backs off by turning away.
    const sDVector3 aim = ShortOf(mPosition, WorldToFeet(*at), 1500.0);
    Steer(aim, Length(Subtract(aim, mPosition)) / 300.0, 0, false);
}

void cBoatController::AttackWaterTarget(uint8_t* args, bool popAllowed) {
    cBoatController* target =
        TargetShip(uint32_t(ReadField(args, sBoatAttackWaterTargetRow::kTarget)));
    if (!target) {
        Pop(popAllowed);
        return;
    }
    // The same approach with a 1000 ft stand-off, using the other controller's own position, which
    // is already in feet.
    const sDVector3 aim = ShortOf(mPosition, target->mPosition, 1000.0);
    Steer(aim, Length(Subtract(aim, mPosition)) / 300.0, 0, false);
}

void cBoatController::FollowAstern(uint8_t* args, double asternFt, bool intercept,
                                   bool popAllowed) {
    // Intercept and follow name their ship alike.
    static_assert(sBoatInterceptRow::kTarget.offset == sBoatFollowBoatRow::kTarget.offset);
    cBoatController* target = TargetShip(uint32_t(ReadField(args, sBoatInterceptRow::kTarget)));
    if (!target) {
        Pop(popAllowed);
        return;
    }
    // The transpose turns a vector in the target's body axes into the AI frame, so this point lies
    // behind its stern. Clearing z keeps the target's pitching from lifting the point.
    sDVector3 behind = TransposeMultiply(target->mAttitude, {-asternFt, 0, 0});
    behind.z = 0;
    const sDVector3 point = Add(target->mPosition, behind);
    const double distance = Length(Subtract(point, mPosition));
    if (intercept) {
        // An intercept is complete within 500 ft of the point astern, while a follow lasts as long
        // as its ship can be found.
        if (distance < 500.0 && popAllowed) {
            PopCommand();
            return;
        }
        // Closes at up to 100 fps above the target's speed: 1500 ft away adds 50 fps, and from
        // 3000 ft on the full 100.
        Steer(point, ClampSymmetric(distance / 30.0, 100.0) + target->mSpeed, 0, false);
    } else {
        // Matches the target's speed at 500 ft from the point and corrects by at most 5 fps: 520
        // ft adds 4 fps, 480 ft takes 4 off.
        Steer(point, ClampSymmetric((distance - 500.0) * 0.2, 5.0) + target->mSpeed, 0, false);
    }
}

void cBoatController::FormateOnBoat(uint8_t* args, bool popAllowed) {
    using F = sBoatFormateOnBoatRow;
    cBoatController* target = TargetShip(uint32_t(ReadField(args, F::kTarget)));
    if (!target) {
        Pop(popAllowed);
        return;
    }
    const sDVector3 offset =
        MetresToFeet(ReadField(args, F::kOffsetXM), ReadField(args, F::kOffsetYM),
                     ReadField(args, F::kOffsetZM));
    // Expresses this boat's place in axes that turn with the target's heading only, so its roll
    // and pitch in the waves do not move the station.
    const sDVector3 relative =
        Multiply(EulerToDMatrix(0, 0, target->mHeading), Subtract(mPosition, target->mPosition));
    const sDVector3 error = Subtract(offset, relative);
    // Error along the target's course is corrected by speed, error across it by heading. Being 500
    // ft behind station adds 10 fps, with the limit of 50 reached at 2500 ft. Being 400 ft off to
    // the side turns the course by 0.314 rad (18 degrees), with the limit of 45 degrees reached at
    // 1000 ft.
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
    using F = sBoatSeekDestroyRow;
    const double speedMph = ReadField(args, F::kSpeedMph);
    const int32_t flags = ReadField(args, F::kFlags);
    const double rangeFt = ReadField(args, F::kRangeFt);
    // The first step draws a heading between minus pi and pi and records the start point, both
    // kept in the block so that later steps fly the same leg.
    if (mNewCommand) {
        mNewCommand = 0;
        WriteField(args, F::kHeadingRad, random_rand() / double(kRandomMax) * kAITwoPi - kAIPi);
        WriteField(args, F::kStartXFt, mPosition.x);
        WriteField(args, F::kStartYFt, mPosition.y);
        WriteField(args, F::kStartZFt, mPosition.z);
        WriteField(args, F::kReturning, 0);
    }
    const sDVector3 start = {ReadField(args, F::kStartXFt), ReadField(args, F::kStartYFt),
                             ReadField(args, F::kStartZFt)};
    const double fromStart = Length(Subtract(mPosition, start));
    if (ReadField(args, F::kReturning)) {
        if (fromStart < kStationFt) {
            WriteField(args, F::kReturning, 0);
            mNewCommand = 1;  // a run that may not pop starts over
            Pop(popAllowed);
        } else {
            Steer(start, speedMph * kSeekReturnFactor, 0, false);
        }
    } else {
        mDesiredHeading = ReadField(args, F::kHeadingRad);
        mDesiredSpeed = speedMph * kAIFpsPerMph;
        // Past the range the boat turns for its start point from the next step on; coming within
        // 100 ft of it ends the command.
        if (fromStart > rangeFt) WriteField(args, F::kReturning, 1);
    }
    if (SearchDue()) {
        if (flags & 1) SearchEnemyAircraft();
        if (flags & 2) SearchEnemyShips();
    }
}

// The start time is kept in the block. With a start at 40 s and a hold of 30 s, the command ends
// on the first step whose clock is past 70 s; zero or negative seconds set no limit.
void cBoatController::HoldPosition(uint8_t* args, bool popAllowed) {
    using F = sBoatHoldPositionRow;
    if (mNewCommand) {
        mNewCommand = 0;
        WriteField(args, F::kStartS, mClock);
    }
    const sDVector3 point =
        MetresToFeet(ReadField(args, F::kXM), ReadField(args, F::kYM), ReadField(args, F::kZM));
    // Steer may not pop here, since reaching the point is the purpose of the hold and not its end.
    if (Length(Subtract(point, mPosition)) > kStationFt)
        Steer(point, mMaxSpeed, 0, false);
    else
        mDesiredSpeed = 0;
    const int32_t flags = ReadField(args, F::kFlags);
    const double seconds = ReadField(args, F::kSeconds);
    if (seconds > 0 && ReadField(args, F::kStartS) + seconds < mClock) {
        Pop(popAllowed);
    } else if (SearchDue()) {
        if (flags & 1) SearchEnemyAircraft();
        if (flags & 2) SearchEnemyShips();
    }
}

void cBoatController::LaunchAircraft(uint8_t* args, bool popAllowed) {
    using F = sBoatLaunchAircraftRow;
    if (mNewCommand) {
        mNewCommand = 0;
        WriteField(args, F::kLaunched, 0);
    }
    mDesiredHeading = kLaunchHeadingRad;
    mDesiredSpeed = ReadField(args, F::kSpeedMph) * kAIFpsPerMph;
    // Nothing is launched until the bow is within 5 degrees of the launch heading; until then each
    // step only turns the boat.
    if (std::fabs(mHeading - kLaunchHeadingRad) >= kLaunchWindowRad) return;
    WriteField(args, F::kLastLaunchS, mClock);
    // One attempt is made per step, and a failed one is not counted, so it is tried again. The
    // count grows by at most one at a time and so cannot jump past a positive target count.
    const bool launched = mOccupant && mOccupant->FireWeapon(0, -1);
    const double count = ReadField(args, F::kLaunched) + (launched ? 1 : 0);
    WriteField(args, F::kLaunched, count);
    if (count == double(ReadField(args, F::kCount))) Pop(popAllowed);
}

// Holds a course along the AI frame's x axis and never pops itself, so the command stays until
// something else removes it.
void cBoatController::RecoverAircraft(uint8_t* args) {
    mDesiredHeading = 0;
    mDesiredSpeed = ReadField(args, sBoatRecoverAircraftRow::kSpeedMph) * kAIFpsPerMph;
}

// Gives null when the id is unknown, is not a ship or has no controller, and callers end their
// command on it. They look the ship up again on each step instead of keeping the pointer, so one
// that disappears is noticed.
cBoatController* cBoatController::TargetShip(uint32_t netId) {
    cIOccupant* occupant = mWorld ? mWorld->FindOccupant(netId) : nullptr;
    auto* ship = AnswerOf<cIShipOccupant>(occupant, IID_ShipOccupant);
    return ship ? ship->GetAIController() : nullptr;
}

void cBoatController::SearchEnemyAircraft() {
    const auto enemyAircraft = [this](cIOccupant* other) {
        if (!AnswerOf<cIAircraftOccupant>(other, IID_AircraftOccupant)) return false;
        cOccupantData* data = other->GetOccupantData();
        // An aircraft without occupant data has no known side and is not treated as an enemy.
        return data && !data->IsType(mSideName);
    };
    uint32_t targetId = 0;
    if (!NearestOccupant(mWorld, mOccupant, kAircraftSearchRadiusM, mPosition,
                         kAircraftSearchLimitFt, enemyAircraft, &targetId))
        return;
    tAIBlock<sBoatEvasiveManeuversRow> evade;
    // State 3 makes Evade draw a fresh heading. The id found is not passed on, as the evasion does
    // not depend on where the aircraft is.
    evade.Set(sBoatEvasiveManeuversRow::kState, 3);
    PushCommand(kBoatEvasiveManeuvers, evade.bytes, sizeof evade.bytes);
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
    // The attack is pushed over the current command, which is next in line once the attack is
    // popped.
    tAIBlock<sBoatAttackWaterTargetRow> attack;
    attack.Set(sBoatAttackWaterTargetRow::kTarget, int32_t(targetId));
    PushCommand(kBoatAttackWaterTarget, attack.bytes, sizeof attack.bytes);
}

// Tests only the nearest ship within 500 ft. escapeHeading is written only when the answer is
// true, and callers leave their variable unset until then.
bool cBoatController::CollisionCourse(double desiredHeading, double* escapeHeading) {
    if (!mWorld || !mOccupant || !mOccupant->GetPosition()) return false;
    const uint32_t ownId = mOccupant->GetNetID();
    uint32_t count = 0;
    uint32_t* ids = mWorld->FindInRadius(&count, mOccupant->GetPosition(), kCollisionRadiusM);
    if (!ids) return false;
    bool found = false;
    // Starting at the limit makes one comparison do both jobs: ships at 500 ft or more never
    // qualify, and nearer ones replace each other.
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
    // The list belongs to the world and must be given back on every path after the query succeeds,
    // so it is freed before the next return.
    mWorld->FreeOccupantList(ids);
    if (!found) return false;
    const sDVector3 to = Subtract(nearestAt, mPosition);
    const double bearing = std::fabs(to.x) > 1e-27 ? std::atan2(to.y, to.x) : desiredHeading;
    // A ship at bearing 30 degrees with a desired heading of 25 is 5 degrees off, inside the 10
    // degree cone, so the escape heading is 30 + 135 = 165 degrees.
    if (std::fabs(WrapAngle(bearing - desiredHeading)) >= kCollisionConeRad) return false;
    *escapeHeading = WrapAngle(bearing + kEscapeTurnRad);
    return true;
}
