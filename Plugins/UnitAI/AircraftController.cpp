// The aircraft pilot's creation, its 20 Hz step and the dispatch to the behaviour of the command
// on top of the stack. The flight model and the holds are in AircraftFlight.cpp, the fighting in
// AircraftFight.cpp, the ways of flying in AircraftNavigation.cpp and the attacks on ground and
// sea targets in AircraftAttacks.cpp.
#include "Plugins/UnitAI/AircraftController.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "Include/OccupantStates.h"
#include "Include/cIMap.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Platform/Random.h"
#include "Plugins/UnitAI/AIFiles.h"
#include "Plugins/UnitAI/AIRotations.h"
#include "Plugins/UnitAI/AircraftAngles.h"
#include "Plugins/UnitAI/ControllerKit.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantSides.h"

namespace {

constexpr const char* kUpdateLabel = "acAIRCRAFT::acUpdate()";
constexpr const char* kFlightModelLabel = "acAIRCRAFT::acUpdateFM()";

// The idle circle: 10000 feet, 30 degrees of bank, 300 miles per hour.
constexpr double kIdleAltitudeFt = 10000.0;
constexpr double kIdleSpeedFps = 440.0;

sAcPerformance ReadPerformance(const char* path) {
    const sAcPerformance defaults;
    std::string bytes;
    if (!path || !path[0] || !ReadAIFile(path, sizeof(sAcPerformance), &bytes, nullptr))
        return defaults;
    // A short file gives what it has; the defaults stand for the rest.
    sAcPerformance read = defaults;
    double values[13];
    std::memcpy(values, &read, sizeof values);
    std::memcpy(values, bytes.data(), bytes.size() - bytes.size() % sizeof(double));
    std::memcpy(&read, values, sizeof values);
    // The constants divide and integrate: a value that is not a number, or a mass, stall angle
    // or rate limit that is not above zero, would fill the state with infinities.
    for (double v : values)
        if (!std::isfinite(v)) return defaults;
    if (!(read.mass > 0) || !(read.stallAlpha > 0) || !(read.maxPitchRate > 0) ||
        !(read.maxRollRate > 0))
        return defaults;
    return read;
}

}  // namespace

acAIRCRAFT::acAIRCRAFT(const sAircraftPilotStart& start)
    : cAircraftPilot({start.links.occupant,
                      start.links.host       ? start.links.host
                      : start.links.occupant ? start.links.occupant->GetApp()
                                             : nullptr,
                      start.links.world, start.links.removalAnnounced}),
      mPosition{start.positionFt[0], start.positionFt[1], start.positionFt[2]},
      mBodyVelocity{start.velocityFps[0], start.velocityFps[1], start.velocityFps[2]},
      mBodyRates{0, 0, 0},
      mPitch(start.attitudeRad[0]),
      mRoll(start.attitudeRad[1]),
      mHeading(start.attitudeRad[2]) {
    if (!mWorld) mWorld = WorldOf(mHost);
    mAttitude = EulerToQuat(mPitch, mRoll, mHeading);
    mMatrix = QuatToDMatrix(mAttitude);
    mAirspeed = Length(mBodyVelocity);
    mPerformance = ReadPerformance(start.performanceFile);
    mAirSearchTime = random_rand() * 10.0 / kRandomMax;
    mGroundSearchTime = random_rand() * 10.0 / kRandomMax;
    mLeaderID = OwnNetID();
    cIMap* map = mHost ? mHost->GetMap() : nullptr;
    sMapInfo* info = map ? map->GetMapInfo() : nullptr;
    mFreeForAll = MapHasType(info, "FREEFORALL") ? 1 : 0;
    std::strcpy(mSide, AISideOf(mOccupant ? mOccupant->GetOccupantData() : nullptr));
}

cAircraftPilot* acAIRCRAFT::Make(const sAircraftPilotStart& start) {
    return new (std::nothrow) acAIRCRAFT(start);
}

void acAIRCRAFT::GetPose(double positionFt[3], double attitudeRad[3]) const {
    positionFt[0] = mPosition.x;
    positionFt[1] = mPosition.y;
    positionFt[2] = mPosition.z;
    attitudeRad[0] = mPitch;
    attitudeRad[1] = mRoll;
    attitudeRad[2] = mHeading;
}

uint32_t acAIRCRAFT::OwnNetID() const {
    return mOccupant ? mOccupant->GetNetID() : 0;
}

bool acAIRCRAFT::Healthy() const {
    return mOccupant && mOccupant->GetState(kOccHealthHigh);
}

bool acAIRCRAFT::IsOfType(const char* word) const {
    cOccupantData* data = mOccupant ? mOccupant->GetOccupantData() : nullptr;
    return data && data->IsType(word);
}

void acAIRCRAFT::Pop(bool popAllowed) {
    if (popAllowed) PopCommand();
}

void acAIRCRAFT::acUpdate(double frameS, int32_t code, uint8_t* args) {
    if (mHost) mHost->ProfileBegin(kUpdateLabel);
    if (!mInitialised) {
        mInitialised = 1;
        if (mHost) mHost->ProfileEnd(kUpdateLabel);
        return;
    }
    if (frameS > 0 && std::isfinite(frameS)) AdvanceClock(frameS);
    double dropped = 0;
    const int64_t steps =
        AIStepsDue(mClock - mLastStepTime, 20.0, kAcStepS, kAcMaxStepsPerUpdate, &dropped);
    mLastStepTime += dropped;
    // The mirror only copies the occupant in, which owes nothing to the clock: others aim at
    // a player's or another machine's aircraft from it, so it is never left a step behind.
    if (code == kPilotModeMirror && steps == 0) MirrorStep();
    for (int64_t i = 0; i < steps; ++i) {
        if (code != kPilotModeMirror) {
            HandleGenericCommands();
            code = GetCommandCode();
            args = GetCommandArgs();
        }
        mLeaderID = mExcludedTarget = OwnNetID();
        mStepLength = kAcStepS;
        mEngaged = 0;
        mIdle = 0;
        mLastStepTime += kAcStepS;
        if (code == kPilotModeMirror) {
            MirrorStep();
            break;
        }
        RunCommand(code, args, true);
        if (mHost) mHost->ProfileBegin(kFlightModelLabel);
        FlightModelStep();
        if (mHost) mHost->ProfileEnd(kFlightModelLabel);
    }
    if (mHost) mHost->ProfileEnd(kUpdateLabel);
}

void acAIRCRAFT::RunCommand(int32_t code, uint8_t* args, bool popAllowed) {
    switch (code) {
        case kAICodeWait:
            DoWait(args, popAllowed);
            return;
        case kAcGoToWaypoint:
            GoToWaypoint(args, popAllowed);
            return;
        case kAcTakeoff:
            Takeoff(args, popAllowed);
            return;
        case kAcAvoidGround:
            AvoidGround(args, popAllowed);
            return;
        case kAcLevelFlight:
            LevelFlight(args);
            return;
        case kAcDoNothing:
            DoNothing(args, popAllowed);
            return;
        case kAcTurn:
            Turn(args);
            return;
        case kAcLand:
            Land(args, popAllowed);
            return;
        case kAcLandCarrier:
            LandCarrier(args, popAllowed);
            return;
        case kAcTorpedo:
            Torpedo(args, popAllowed);
            return;
        case kAcDefend:
            Defend(args, popAllowed);
            return;
        case kAcDiveBomb:
        case kAcRocket:
            DiveAttack(code, args, popAllowed);
            return;
        case kAcLevelBomb:
            LevelBomb(args, popAllowed);
            return;
        case kAcFormate:
            Formate(args, popAllowed);
            return;
        case kAcAvoidObject:
            mNewCommand = 0;
            AvoidObject();
            return;
        case kAcSearchAndDestroyGround:
            mNewCommand = 0;
            FlyIdleCircle();
            SearchAndDestroyGround();
            return;
        case kAcSeekDestroy:
            SeekDestroy(args, popAllowed);
            return;
        case kAcStrafe:
            Strafe(args, popAllowed);
            return;
        case kAcDisengage:
            Disengage(args, popAllowed);
            return;
        case kAcPatrol:
            Patrol(args, popAllowed);
            return;
        case kAcKamikaze:
            Kamikaze(args, popAllowed);
            return;
        case kAcDogfight:
            Dogfight(args, popAllowed);
            return;
        case kAcIntercept:
            Intercept(args, popAllowed);
            return;
        case kAcSearchAndDestroyAir:
            mNewCommand = 0;
            FlyIdleCircle();
            SearchAndDestroyAir();
            return;
        default:
            DefaultBehaviour();
            return;
    }
}

void acAIRCRAFT::DefaultBehaviour() {
    mIdle = 1;
    FlyIdleCircle();
    SearchAndDestroyAir();
}

// A hunt is a search, not a way of flying: an aircraft hunting with nothing found yet circles
// as an idle one does, rather than flying on whatever controls the last command left set,
// which takes a climbing aircraft over into a loop and a diving one into the ground.
void acAIRCRAFT::FlyIdleCircle() {
    AltitudeHold(kIdleAltitudeFt);
    BankHold(kIdleBank);
    SpeedHold(kIdleSpeedFps);
}
