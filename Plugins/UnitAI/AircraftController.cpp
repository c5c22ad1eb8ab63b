#include "Plugins/UnitAI/AircraftController.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Include/OccupantStates.h"
#include "Include/cIAircraftOccupant.h"
#include "Include/cIMap.h"
#include "Include/cIShipOccupant.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Platform/Random.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitAI/AIRotations.h"
#include "Plugins/UnitAI/BoatController.h"
#include "Plugins/UnitAI/RigidBody.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantSides.h"

namespace {

constexpr const char* kUpdateLabel = "acAIRCRAFT::acUpdate()";
constexpr const char* kFlightModelLabel = "acAIRCRAFT::acUpdateFM()";
constexpr double kHalfAirDensity = 0.00118845;  // slug per cubic foot, sea level, halved
constexpr double kRadPerRu = 0.00009587379924285257;

// The idle circle: 10000 feet, 30 degrees of bank, 300 miles per hour.
constexpr double kIdleAltitudeFt = 10000.0;
constexpr double kIdleBank = 0.5235987756666667;
constexpr double kIdleSpeedFps = 440.0;

constexpr double kTakeoffPitch = 0.26179938783333334;
constexpr double kTakeoffRotateFps = 120.0;
constexpr double kTakeoffSpeedFps = 293.3333333333333;
constexpr double kTakeoffBankLimit = 0.34906585044444444;
constexpr double kTakeoffClimbOutFt = 400.0;
constexpr double kWaypointReachedFt = 300.0;
constexpr double kAltitudePitchLimit = 0.34906585044444444;

double GetD(const uint8_t* args, int offset) {
    double v = 0;
    if (args) std::memcpy(&v, args + offset, sizeof v);
    return v;
}
int32_t GetL(const uint8_t* args, int offset) {
    int32_t v = 0;
    if (args) std::memcpy(&v, args + offset, sizeof v);
    return v;
}
void SetL(uint8_t* args, int offset, int32_t v) {
    if (args) std::memcpy(args + offset, &v, sizeof v);
}
void SetD(uint8_t* args, int offset, double v) {
    if (args) std::memcpy(args + offset, &v, sizeof v);
}
cIWorld* WorldOf(cISimHost* host) {
    cIWorldService* service = host ? host->GetWorldService() : nullptr;
    return service ? service->GetWorld() : nullptr;
}

double HeadingWrap(double error) {
    if (error > kAIPi) error -= kAITwoPi;
    if (error < -kAIPi) error += kAITwoPi;
    return error;
}

// World units are whole numbers; a value past their range (a hostile pose) saturates.
int32_t ToWorldUnits(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return int32_t(-2147483647 - 1);
    return int32_t(v);
}

sAcPerformance ReadPerformance(const char* path) {
    const sAcPerformance defaults;
    if (!path || !path[0]) return defaults;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return defaults;
    // A short file gives what it has; the defaults stand for the rest.
    sAcPerformance read = defaults;
    double values[13];
    std::memcpy(values, &read, sizeof values);
    const size_t got = std::fread(values, 1, sizeof values, file);
    std::fclose(file);
    std::memcpy(&read, values, got - got % sizeof(double));
    std::memcpy(values, &read, sizeof values);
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
    cOccupantData* data = mOccupant ? mOccupant->GetOccupantData() : nullptr;
    const char* side = "NONE";
    if (data && data->IsType("NEUTRAL"))
        side = "ALL";
    else if (data && data->IsType("ALLIED"))
        side = "ALLIED";
    else if (data && data->IsType("AXIS"))
        side = "AXIS";
    std::strcpy(mSide, side);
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
    // A hair over the whole part, so the running sums' rounding does not lose a step.
    const double due = (mClock - mLastStepTime) * 20.0 + 1e-6;
    int64_t steps = due > 0 ? int64_t(std::fmin(due, 1e12)) : 0;
    if (steps > kAcMaxStepsPerUpdate) {
        mLastStepTime += double(steps - kAcMaxStepsPerUpdate) * kAcStepS;
        steps = kAcMaxStepsPerUpdate;
    }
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
        case -5:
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

void acAIRCRAFT::FlightModelStep() {
    const sAcPerformance& pf = mPerformance;
    const double u = mBodyVelocity.x, v = mBodyVelocity.y, w = mBodyVelocity.z;
    mAirspeed = Length(mBodyVelocity);
    mAlpha = u >= 1e-37 ? std::atan2(w, u) : 0.0;
    mBeta = u >= 1e-27 ? std::atan2(v, u) : 0.0;
    const bool healthy = Healthy();
    double cl = 0;
    if (healthy) {
        if (mAlpha >= -pf.stallAlpha && mAlpha <= pf.stallAlpha) cl = pf.cl0 + pf.clAlpha * mAlpha;
    } else {
        // Lost for good: a badly hit aircraft does not fly straight again once repaired.
        mPerformance.cyBeta = 0;
    }
    const double cd = pf.cd0 + pf.k * cl * cl;
    const double qs = mAirspeed * mAirspeed * pf.wingArea * kHalfAirDensity;
    const double sa = std::sin(mAlpha), ca = std::cos(mAlpha);
    const sDVector3 force{mThrottle * pf.maxThrust + qs * (cl * sa - cd * ca),
                          qs * mPerformance.cyBeta * mBeta, -qs * (cl * ca + cd * sa)};

    double p = mRollCommand * pf.maxRollRate;
    if (!healthy) p = pf.maxRollRate;
    if (mPitchCommand > 0)
        mPitchCommand = Clamp(mPitchCommand * (pf.stallAlpha - mAlpha) / pf.stallAlpha, -1, 1);
    else if (mPitchCommand < 0)
        mPitchCommand = Clamp(mPitchCommand * (pf.stallAlpha + mAlpha) / pf.stallAlpha, -1, 1);
    double q = mPitchCommand * pf.maxPitchRate;
    const double r = ClampSymmetric(mBeta, pf.maxYawRate);
    if (mAlpha > pf.stallAlpha)
        q = GroundHeight(mPosition) - pf.gearHeight > mPosition.z ? -pf.maxPitchRate : 0.0;
    else if (mAlpha < -pf.stallAlpha)
        q = pf.maxPitchRate;
    mBodyRates = {p, q, r};

    sRigidBodyState state{mPosition, mBodyVelocity, mBodyRates, mAttitude};
    sRigidBodyRates rates{};
    RigidBodyStep(&state, force, pf.mass, mStepLength, &rates);
    mPosition = state.position;
    mBodyVelocity = state.velocity;
    mBodyRates = state.rates;
    mAttitude = state.attitude;
    mEarthVelocity = rates.position;
    mBodyAcceleration = rates.velocity;
    mAngularAcceleration = rates.rates;
    mQuaternionRate = rates.attitude;
    mMatrix = rates.matrix;
    mForwardAcceleration = mBodyAcceleration.x;

    GroundContact();
    const sDVector3 euler = DMatrixToEuler(mMatrix);
    mPitch = euler.x;
    mRoll = euler.y;
    mHeading = euler.z;
    Publish();
}

void acAIRCRAFT::GroundContact() {
    const int32_t top = GetCommandCode();
    if (top != kAcTakeoff && top != kAcLand && top != kAcDoNothing) return;
    if (!Healthy()) return;
    const double ground = GroundHeight(mPosition);
    if (!(mPosition.z > ground - mPerformance.gearHeight)) return;
    mPosition.z = ground - mPerformance.gearHeight;
    sDVector3 earth = TransposeMultiply(mMatrix, mBodyVelocity);
    earth.z = 0;
    mBodyVelocity = Multiply(mMatrix, earth);
    mEarthVelocity.z = 0;
    const sDVector3 euler = DMatrixToEuler(mMatrix);
    // Pitch and heading stay, so the aircraft can raise its nose on the ground.
    mAttitude = EulerToQuat(euler.x, 0, euler.z);
    mMatrix = QuatToDMatrix(mAttitude);
}

void acAIRCRAFT::Publish() {
    if (!mOccupant) return;
    const sVector velocity{ToWorldUnits(mBodyVelocity.y * kAIWuPerFoot),
                           ToWorldUnits(-mBodyVelocity.z * kAIWuPerFoot),
                           ToWorldUnits(mBodyVelocity.x * kAIWuPerFoot)};
    mOccupant->SetVelocity(&velocity);
}

void acAIRCRAFT::MirrorStep() {
    if (!mOccupant) return;
    const sVector* seen = mOccupant->GetLastSeenPosition();
    if (seen) mPosition = WorldToFeet(*seen);
    const sVector* velocity = mOccupant->GetVelocity();
    mBodyVelocity = velocity ? WorldToFeet(*velocity) : sDVector3{0, 0, 0};
    const sAspect* rotation = mOccupant->GetLastSeenRotation();
    if (rotation) {
        mPitch = rotation->pitch * kRadPerRu;
        mRoll = rotation->roll * kRadPerRu;
        mHeading = -rotation->heading * kRadPerRu;
    }
    mMatrix = EulerToDMatrix(mPitch, mRoll, mHeading);
    mEarthVelocity = TransposeMultiply(mMatrix, mBodyVelocity);
    mBodyAcceleration = {0, 0, 0};
    mAirspeed = Length(mBodyVelocity);
}

// The holds.

void acAIRCRAFT::PitchHold(double pitch) {
    const double stall = mPerformance.stallAlpha;
    mPitchCommand = Clamp((pitch - mPitch) / mPerformance.maxPitchRate, -1, 1);
    if (mAlpha > stall || mAlpha < -stall) mPitchCommand = 0;
}

void acAIRCRAFT::PitchRateCommand(double rate) {
    mPitchCommand = Clamp(rate / mPerformance.maxPitchRate, -1, 1);
}

void acAIRCRAFT::BankHold(double roll) {
    mRollCommand = Clamp((roll - mRoll) / mPerformance.maxRollRate, -1, 1);
}

void acAIRCRAFT::RollRateCommand(double rate) {
    mRollCommand = Clamp(rate / mPerformance.maxRollRate, -1, 1);
}

void acAIRCRAFT::HeadingHold(double heading, double bankLimit) {
    BankHold(ClampSymmetric(6.0 * HeadingWrap(heading - mHeading), bankLimit));
}

void acAIRCRAFT::HeadingErrorHold(double error, double bankLimit) {
    BankHold(ClampSymmetric(30.0 * HeadingWrap(error), bankLimit));
}

void acAIRCRAFT::AltitudeHold(double altitudeFt) {
    const double error = mPosition.z + altitudeFt;  // positive when too low
    mAltitudeIntegral = Clamp(mAltitudeIntegral + error, -1000, 1000);
    const double pitch = ClampSymmetric(
        0.000024 * mAltitudeIntegral + 0.002 * error + 0.000015 * (0.2 * error + mEarthVelocity.z),
        kAltitudePitchLimit);
    PitchHold(pitch);
}

void acAIRCRAFT::AltitudeRateHold(double altitudeFt, double climbFps) {
    const double error = mPosition.z + altitudeFt;
    mAltitudeIntegral = Clamp(mAltitudeIntegral + error, -1000, 1000);
    const double pitch = ClampSymmetric(
        0.000075 * mAltitudeIntegral + 0.002 * error + 0.000015 * (climbFps + mEarthVelocity.z),
        kAltitudePitchLimit);
    PitchHold(pitch);
}

void acAIRCRAFT::SpeedHold(double speedFps) {
    mThrottle =
        Clamp(mThrottle + 0.003 * (speedFps - mAirspeed) - 0.01 * mForwardAcceleration, 0, 1);
}

// Queries.

double acAIRCRAFT::GroundHeight(sDVector3 point) const {
    if (!mHost) return 0;
    const sDVector3 world = FeetToWorld(point);
    const int32_t height = mHost->GetTerrainHeight(ToWorldUnits(world.x), ToWorldUnits(world.z), 0);
    return -(height / kAIWuPerFoot);
}

double acAIRCRAFT::HeightAboveGround() const {
    return GroundHeight(mPosition) - mPosition.z;
}

sDVector3 acAIRCRAFT::GetRelativeAttitude(sDVector3 vector) const {
    const sDVector3 b = Multiply(mMatrix, vector);
    const double bank = std::fabs(b.z) > 1e-27 ? std::atan2(b.y, -b.z) : 0.0;
    double elevation = std::fabs(b.x) > 1e-27 ? -std::atan2(b.z, b.x) : 0.0;
    if (elevation > kAIPi / 2)
        elevation = kAIPi - elevation;
    else if (elevation < -kAIPi / 2)
        elevation = -kAIPi - elevation;
    const double azimuth = std::fabs(b.x) > 1e-27 ? std::atan2(b.y, b.x) : 0.0;
    return {elevation, bank, azimuth};
}

bool acAIRCRAFT::GetOccupantPosition(uint32_t netId, sDVector3* out) const {
    cIOccupant* occupant = mWorld ? mWorld->FindOccupant(netId) : nullptr;
    const sVector* position = occupant ? occupant->GetPosition() : nullptr;
    if (!position) return false;
    if (out) *out = WorldToFeet(*position);
    return true;
}

// The behaviours.

void acAIRCRAFT::GoToWaypoint(uint8_t* args, bool popAllowed) {
    mNewCommand = 0;
    const sDVector3 point = MetresToFeet(GetD(args, 0), GetD(args, 8), GetD(args, 16));
    sDVector3 d = Subtract(point, mPosition);
    const double heading = std::fabs(d.x) > 1e-27 ? std::atan2(d.y, d.x) : 0.0;
    SpeedHold(GetD(args, 24) * kAIFpsPerMph);
    AltitudeHold(-point.z);
    HeadingHold(heading, GetD(args, 32) * kAIRadiansPerDegree);
    d.z = 0;
    if (Length(d) < kWaypointReachedFt && popAllowed) {
        PopCommand();
        return;
    }
    FlagAddOns(GetL(args, 40));
}

void acAIRCRAFT::Takeoff(uint8_t* args, bool popAllowed) {
    if (mNewCommand) {
        mPitchCommand = mRollCommand = mThrottle = 0;
        mBodyVelocity = {0, 0, 0};
        mNewCommand = 0;
    }
    PitchHold(mAirspeed >= kTakeoffRotateFps ? kTakeoffPitch : 0.0);
    SpeedHold(kTakeoffSpeedFps);
    HeadingHold(GetD(args, 0) * kAIRadiansPerDegree, kTakeoffBankLimit);
    if (HeightAboveGround() > kTakeoffClimbOutFt) Pop(popAllowed);
}

void acAIRCRAFT::AvoidGround(uint8_t* args, bool popAllowed) {
    mNewCommand = 0;
    PitchHold(GetD(args, 8) * kAIRadiansPerDegree);
    SpeedHold(GetD(args, 16) * kAIFpsPerMph);
    BankHold(0);
    if (HeightAboveGround() > GetD(args, 0) && mEarthVelocity.z < 0) Pop(popAllowed);
}

void acAIRCRAFT::LevelFlight(uint8_t* args) {
    mNewCommand = 0;
    HeadingHold(GetD(args, 0) * kAIRadiansPerDegree, GetD(args, 16) * kAIRadiansPerDegree);
    AltitudeHold(GetD(args, 8) * kAIFeetPerMetre);
    SpeedHold(GetD(args, 24) * kAIFpsPerMph);
    FlagAddOns(GetL(args, 32));
}

void acAIRCRAFT::DoNothing(uint8_t* args, bool popAllowed) {
    if (mNewCommand) {
        mNewCommand = 0;
        SetD(args, 8, mClock);
        mPitchCommand = mRollCommand = mThrottle = 0;
        mBodyVelocity = {0, 0, 0};
    }
    if (GetD(args, 8) + GetD(args, 0) < mClock) Pop(popAllowed);
}

void acAIRCRAFT::Turn(uint8_t* args) {
    mNewCommand = 0;
    AltitudeHold(GetD(args, 0) * kAIFeetPerMetre);
    SpeedHold(GetD(args, 16) * kAIFpsPerMph);
    BankHold(GetD(args, 8) * kAIRadiansPerDegree);
    FlagAddOns(GetL(args, 24));
}

// Fighting.

bool acAIRCRAFT::IsOfType(const char* word) const {
    cOccupantData* data = mOccupant ? mOccupant->GetOccupantData() : nullptr;
    return data && data->IsType(word);
}

void acAIRCRAFT::FlyTo(sDVector3 pointFt, double mph, double bankDeg, int32_t flags) {
    const sDVector3 metres = FeetToMetres(pointFt);
    uint8_t record[44] = {};
    SetD(record, 0, metres.x);
    SetD(record, 8, metres.y);
    SetD(record, 16, metres.z);
    SetD(record, 24, mph);
    SetD(record, 32, bankDeg);
    std::memcpy(record + 40, &flags, sizeof flags);
    const int32_t fresh = mNewCommand;
    GoToWaypoint(record, false);
    mNewCommand = fresh;  // the calling behaviour owns the flag
}

acAIRCRAFT* acAIRCRAFT::GetAircraftController(uint32_t netId) const {
    cIOccupant* occupant = mWorld ? mWorld->FindOccupant(netId) : nullptr;
    void* answer = nullptr;
    if (!occupant || occupant->QueryInterface(IID_AircraftOccupant, &answer) == 0 || !answer)
        return nullptr;
    cAIController* controller = static_cast<cIAircraftOccupant*>(answer)->GetAIController();
    return dynamic_cast<acAIRCRAFT*>(controller);
}

acAIRCRAFT* acAIRCRAFT::FindNearestEnemyAircraft(double rangeFt) const {
    if (!mWorld || !mOccupant) return nullptr;
    const sVector* centre = mOccupant->GetPosition();
    uint32_t count = 0;
    uint32_t* ids = mWorld->FindInRadius(&count, centre, float(rangeFt * 0.3048));
    if (!ids) return nullptr;
    const bool neutral = IsOfType("NEUTRAL");
    cIOccupant* best = nullptr;
    double bestDistance = rangeFt;
    for (uint32_t i = 0; i < count && !neutral; ++i) {
        cIOccupant* other = mWorld->FindOccupant(ids[i]);
        if (!other || other == mOccupant || other->GetState(kOccOutOfPlay) ||
            ids[i] == mExcludedTarget)
            continue;
        cOccupantData* data = other->GetOccupantData();
        if (!data || !data->IsType("AIRCRAFT") || data->IsType("NEUTRAL")) continue;
        if (data->IsType(mSide) && !(mFreeForAll && other->GetState(kOccPlayer))) continue;
        const sVector* at = other->GetPosition();
        if (!at) continue;
        const double distance = Length(Subtract(WorldToFeet(*at), mPosition));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = other;
        }
    }
    mWorld->FreeOccupantList(ids);
    return best ? GetAircraftController(best->GetNetID()) : nullptr;
}

bool acAIRCRAFT::StackHasDogfightOn(uint32_t netId) {
    uint8_t* image = nullptr;
    const uint32_t size = SaveCommands(&image);
    bool found = false;
    for (uint32_t at = 0; image && at + kAIRecordHeaderBytes <= size;) {
        int32_t code;
        uint32_t length;
        std::memcpy(&code, image + at, 4);
        std::memcpy(&length, image + at + 4, 4);
        if (length > size - at - kAIRecordHeaderBytes) break;
        uint32_t target = 0;
        if (code == kAcDogfight && length >= 4) std::memcpy(&target, image + at + 8, 4);
        if (code == kAcDogfight && length >= 4 && target == netId) {
            found = true;
            break;
        }
        at += kAIRecordHeaderBytes + length;
    }
    FreeCommandBuffer(image);
    return found;
}

void acAIRCRAFT::SearchAndDestroyAir() {
    if (IsOfType("BOMBER")) return;
    if (mAirSearchTime + 4 > mClock) return;
    mAirSearchTime = mClock;
    acAIRCRAFT* target = FindNearestEnemyAircraft(25000);
    if (!target) return;
    const uint32_t id = target->GetNetID();
    // Two enemies in range would otherwise stack a fresh dogfight against one of them every
    // search, without end.
    if (StackHasDogfightOn(id)) return;
    PushCommand(kAcDogfight, &id, sizeof id);
    if (!mEngaged) PushCommand(kAcIntercept, &id, sizeof id);
}

void acAIRCRAFT::Intercept(uint8_t* args, bool popAllowed) {
    mNewCommand = 0;
    uint32_t id = 0;
    if (args) std::memcpy(&id, args, sizeof id);
    acAIRCRAFT* target = GetAircraftController(id);
    if (!target) {
        Pop(popAllowed);
        return;
    }
    const double h = target->mHeading;
    const sDVector3 behind{-500 * std::cos(h), -500 * std::sin(h), 0};
    sDVector3 q = Add(target->mPosition, behind);
    q.z = target->mPosition.z + GroundHeight(mPosition);
    const double dist = Length(Subtract(mPosition, target->mPosition));
    if (dist < 1500 && popAllowed) {
        PopCommand();
        return;
    }
    FlyTo(q, (ClampSymmetric(dist / 30, 100) + target->mAirspeed) * 0.6818181818181818, 80, 0);
}

void acAIRCRAFT::Dogfight(uint8_t* args, bool popAllowed) {
    static constexpr const char* kLabel = "acAIRCRAFT::Dogfight()";
    mNewCommand = 0;
    if (mHost) mHost->ProfileBegin(kLabel);
    uint32_t id = 0;
    if (args) std::memcpy(&id, args, sizeof id);
    acAIRCRAFT* target = IsOfType("BOMBER") ? nullptr : GetAircraftController(id);
    if (!target) {
        Pop(popAllowed);
        if (mHost) mHost->ProfileEnd(kLabel);
        return;
    }
    const sDVector3 aim = target->ComputeAimPoint(mPosition, mAirspeed + 2854);
    mAimPoint = aim;
    const sDVector3 relative = GetRelativeAttitude(Subtract(aim, mPosition));
    const double e = relative.x, z = relative.z;
    double b = relative.y;
    if (e > -0.17453292522222222 && e < 0 && std::fabs(z) < 0.5235987756666667) {
        if (b < -1.570796327)
            b += kAIPi;
        else if (b > 1.570796327)
            b -= kAIPi;
    }
    RollRateCommand(b);
    PitchRateCommand(e);
    const double dist = Length(Subtract(mPosition, target->mPosition));
    if (std::fabs(e) < 0.17453292522222222 && dist < 3000 && std::fabs(z) < 0.34906585044444444 &&
        mOccupant)
        mOccupant->FireWeapon(0, -1);
    SpeedHold(target->mAirspeed + 100 * ClampSymmetric((dist - 1000) * 0.002, 1));
    if (mPitch < 0) {
        const double margin = mPitch * -636.6197722844561;
        if (GroundHeight(mPosition) - margin < mPosition.z) {
            const double pullOut[3] = {500, 15, 300};
            PushCommand(kAcAvoidGround, pullOut, sizeof pullOut);
            if (mHost) mHost->ProfileEnd(kLabel);
            return;
        }
    }
    mExcludedTarget = id;
    mEngaged = 1;
    SearchAndDestroyAir();
    if (mHost) mHost->ProfileEnd(kLabel);
}

sDVector3 acAIRCRAFT::ComputeAimPoint(sDVector3 shooterFt, double speedFps) {
    const sDVector3 p = mPosition;
    const sDVector3 v = mEarthVelocity;
    const sDVector3 h = Scale(TransposeMultiply(mMatrix, mBodyAcceleration), 0.5);
    const sDVector3 d = Subtract(shooterFt, p);
    if (!(speedFps > 0) || !std::isfinite(speedFps)) {
        mAimPoint = p;
        return p;
    }
    double t = Length(d) / speedFps;
    int iterations = 0;
    for (; iterations < 10; ++iterations) {
        const sDVector3 q = Add(Add(p, Scale(v, t)), Scale(h, t * t));
        const sDVector3 line = Subtract(q, shooterFt);
        const double length = Length(line);
        if (!(length > 1e-9)) break;  // the shooter is at the predicted point already
        const sDVector3 w = Subtract(Scale(line, speedFps / length), v);
        const double dw = Dot(d, w), ww = Dot(w, w), dh = Dot(d, h), wh = Dot(w, h), hh = Dot(h, h);
        const double f = Dot(d, d) + 2 * dw * t + (ww - 2 * dh) * t * t - 2 * wh * t * t * t +
                         hh * t * t * t * t;
        const double g = 2 * dw + 2 * (ww - 2 * dh) * t - 6 * wh * t * t + 4 * hh * t * t * t;
        if (g == 0) break;
        t -= f / g;
        if (std::fabs(f) <= 5) break;
    }
    if (iterations >= 9 || !std::isfinite(t)) {
        if (mHost) {
            mHost->ProfileBegin("ComputeAimPoint MaxIterations");
            mHost->ProfileEnd("ComputeAimPoint MaxIterations");
        }
        mAimPoint = p;
    } else {
        if (mHost) {
            mHost->ProfileBegin("ComputeAimPoint MinIterations");
            mHost->ProfileEnd("ComputeAimPoint MinIterations");
        }
        mAimPoint = Add(Add(p, Scale(v, t)), Scale(h, t * t));
    }
    return mAimPoint;
}

// Ground attacks and the other behaviours.

void acAIRCRAFT::FlagAddOns(int32_t flags) {
    if (flags & 2) SearchAndDestroyGround();
    if (flags & 1) SearchAndDestroyAir();
    if (flags & 4) AvoidObject();
}

bool acAIRCRAFT::FindNearestEnemyGround(double rangeFt, uint32_t* netId) const {
    if (!mWorld || !mOccupant) return false;
    uint32_t count = 0;
    uint32_t* ids = mWorld->FindInRadius(&count, mOccupant->GetPosition(), float(rangeFt * 0.3048));
    if (!ids) return false;
    const uint32_t own = OwnNetID();
    bool found = false;
    double best = rangeFt;
    for (uint32_t i = 0; i < count; ++i) {
        cIOccupant* other = mWorld->FindOccupant(ids[i]);
        if (!other || ids[i] == own) continue;
        void* answer = nullptr;
        if (other->QueryInterface(IID_AircraftOccupant, &answer) != 0 && answer) continue;
        cOccupantData* data = other->GetOccupantData();
        if (data && data->IsType(mSide)) continue;
        const sVector* at = other->GetPosition();
        if (!at) continue;
        const double distance = Length(Subtract(WorldToFeet(*at), mPosition));
        if (distance < best) {
            best = distance;
            *netId = ids[i];
            found = true;
        }
    }
    mWorld->FreeOccupantList(ids);
    return found;
}

void acAIRCRAFT::SearchAndDestroyGround() {
    if (mGroundSearchTime + 4 > mClock) return;
    mGroundSearchTime = mClock;
    uint32_t id = 0;
    if (!FindNearestEnemyGround(15000, &id) || !mWorld->FindOccupant(id)) return;
    uint8_t strafe[8] = {};  // flag word 0: no air search while strafing
    SetL(strafe, 0, int32_t(id));
    PushCommand(kAcStrafe, strafe, sizeof strafe);
}

void acAIRCRAFT::AvoidObject() {
    acAIRCRAFT* near = FindNearestEnemyAircraft(1000);
    if (near && Length(Subtract(near->mPosition, mPosition)) < 50) {
        BankHold(0);
        PitchHold(0);
    }
}

void acAIRCRAFT::LevelBomb(uint8_t* args, bool popAllowed) {
    if (mNewCommand) {
        mNewCommand = 0;
        SetL(args, 28, 0);
    }
    sDVector3 target;
    if (!GetOccupantPosition(uint32_t(GetL(args, 0)), &target)) {
        Pop(popAllowed);
        return;
    }
    const double ground = -GroundHeight(target);
    const double altitude = GetD(args, 4) * kAIFeetPerMetre;
    if (ground > altitude) {
        Pop(popAllowed);
        return;
    }
    const double fall = std::sqrt((altitude - ground) * 0.06211180124223602) * mAirspeed;
    sDVector3 toUs = Subtract(mPosition, target);
    toUs.z = 0;
    const double away = Length(toUs);
    sDVector3 release = target;
    if (away > 1e-9) release = Add(target, Scale(toUs, fall / away));
    release.z = -altitude;
    const double speed = GetD(args, 12);
    const int32_t dropped = GetL(args, 28);
    if (dropped == 0) {
        FlyTo(release, speed, 60, 0);
    } else {
        HeadingHold(mHeading, 0.7853981635);
        SpeedHold(speed * kAIFpsPerMph);
        AltitudeHold(altitude);
    }
    const double t = std::hypot(release.x - mPosition.x, release.y - mPosition.y);
    if (t < 50 || dropped > 0) {
        const int32_t now = dropped + ((mOccupant && mOccupant->FireWeapon(1, -1)) ? 1 : 0);
        SetL(args, 28, now);
        if (now == GetL(args, 24) || t > 5000) {
            Pop(popAllowed);
            return;
        }
    }
    if (GetL(args, 20) & 1) SearchAndDestroyAir();
}

void acAIRCRAFT::Formate(uint8_t* args, bool popAllowed) {
    mNewCommand = 0;
    const uint32_t leaderId = uint32_t(GetL(args, 0));
    acAIRCRAFT* leader = GetAircraftController(leaderId);
    if (!leader) {
        Pop(popAllowed);
        return;
    }
    mLeaderID = leaderId;
    const sDVector3 offset = MetresToFeet(GetD(args, 8), GetD(args, 16), GetD(args, 24));
    const sDMatrix3 r = EulerToDMatrix(0, 0, leader->mHeading);
    const sDVector3 e = Subtract(offset, Multiply(r, Subtract(mPosition, leader->mPosition)));
    SpeedHold(leader->mAirspeed + ClampSymmetric(0.2 * e.x, 100));
    const double heading =
        WrapAngle(leader->mHeading + ClampSymmetric(0.0006981317008888889 * e.y, 0.7853981635));
    AltitudeHold(-(leader->mPosition.z + offset.z));
    HeadingHold(heading, 1.2217304765555557);
    if (GetL(args, 4) & 1) SearchAndDestroyAir();
}

void acAIRCRAFT::SeekDestroy(uint8_t* args, bool popAllowed) {
    if (mNewCommand) {
        SetD(args, 56, random_rand() / 32767.0 * kAITwoPi - kAIPi);
        SetD(args, 28, mPosition.x);
        SetD(args, 36, mPosition.y);
        SetD(args, 44, mPosition.z);
        SetL(args, 52, 0);
        mNewCommand = 0;
    }
    const sDVector3 home{GetD(args, 28), GetD(args, 36), GetD(args, 44)};
    const double altitude = GetD(args, 8) * kAIFeetPerMetre;
    const double speed = GetD(args, 0);
    if (GetL(args, 52) == 1) {
        // Home is reached over it, as any waypoint: flown back at the ordered height, the
        // aircraft is seldom within 100 feet of where it started, and would circle for ever.
        if (std::hypot(home.x - mPosition.x, home.y - mPosition.y) < kWaypointReachedFt) {
            SetL(args, 52, 0);
            mNewCommand = 1;  // the next run draws a new heading and home
            Pop(popAllowed);
            return;
        }
        sDVector3 above = home;
        above.z = GroundHeight(home) - altitude;
        FlyTo(above, speed, 60, 0);
    } else {
        HeadingHold(GetD(args, 56), 1.0471975513333334);
        AltitudeHold(altitude);
        SpeedHold(speed * kAIFpsPerMph);
        if (Length(Subtract(home, mPosition)) > GetD(args, 20)) SetL(args, 52, 1);
    }
    const int32_t flags = GetL(args, 16);
    if (flags & 1) SearchAndDestroyAir();
    if (flags & 2) SearchAndDestroyGround();
}

void acAIRCRAFT::EndGroundAttack(bool popAllowed) {
    Pop(popAllowed);
    if (HeightAboveGround() < 1000) {
        const double pullOut[3] = {1500, 15, 300};
        PushCommand(kAcAvoidGround, pullOut, sizeof pullOut);
    }
}

void acAIRCRAFT::AttackDive(sDVector3 relative, double speedFps, double lead) {
    const sDVector3 a = GetRelativeAttitude(relative);
    const double e = a.x, b = a.y, z = a.z;
    if (std::fabs(e) > 0.08726646261111111)
        RollRateCommand(b);
    else
        HeadingErrorHold(z, 30);
    SpeedHold(speedFps);
    PitchRateCommand(std::fabs(b) < 0.34906585044444444 ? e + lead : 0.0);
}

void acAIRCRAFT::Land(uint8_t* args, bool popAllowed) {
    mNewCommand = 0;
    sDVector3 touchdown = MetresToFeet(GetD(args, 0), GetD(args, 8), GetD(args, 16));
    touchdown.z = GroundHeight(touchdown);
    LandOn(touchdown, GetD(args, 24) * kAIRadiansPerDegree, GetD(args, 32) * kAIRadiansPerDegree,
           popAllowed);
}

cBoatController* acAIRCRAFT::ShipController(uint32_t netId) const {
    cIOccupant* occupant = mWorld ? mWorld->FindOccupant(netId) : nullptr;
    void* answer = nullptr;
    if (!occupant || occupant->QueryInterface(IID_ShipOccupant, &answer) == 0 || !answer)
        return nullptr;
    return static_cast<cIShipOccupant*>(answer)->GetAIController();
}

void acAIRCRAFT::LandCarrier(uint8_t* args, bool popAllowed) {
    mNewCommand = 0;
    cBoatController* carrier = ShipController(uint32_t(GetL(args, 0)));
    if (!carrier) {
        Pop(popAllowed);
        return;
    }
    sDVector3 deck;
    carrier->GetPositionFeet(&deck);
    LandOn(deck, carrier->GetHeading(), GetD(args, 4) * kAIRadiansPerDegree, popAllowed);
}

void acAIRCRAFT::LandOn(sDVector3 touchdown, double runway, double glide, bool popAllowed) {
    const sDMatrix3 r = EulerToDMatrix(0, 0, runway);
    const sDVector3 d = Subtract(mPosition, touchdown);
    const double h = -d.z;
    sDVector3 rd = Multiply(r, d);
    rd.z = 0;
    const double s = Length(rd);
    const double climb = -mEarthVelocity.z;
    HeadingHold(WrapAngle(runway + Clamp(-0.0015707963270000002 * rd.y, -1.570796327, 1.570796327)),
                0.7853981635);
    if (h > 100) {
        mFlareClimbRate = climb;
        mFlareHeight = h;
        mFlareDistance = s;
        AltitudeRateHold(s * std::tan(glide) - touchdown.z, -mBodyVelocity.x * std::tan(glide));
        SpeedHold(140);
    } else if (h < 100) {
        const double sign = rd.x > 0 ? -1.0 : 1.0;
        // A landing begun below the flare height never captured its sink: without one there
        // is no decay to follow, so the aircraft settles at once.
        const double k =
            mFlareClimbRate < -1e-6 ? -(mFlareHeight * mBodyVelocity.x) / mFlareClimbRate : 0.0;
        const double f = k > 1e-6 ? std::exp((sign * s - mFlareDistance) / k) : 0.0;
        BankHold(0);
        AltitudeRateHold(f * mFlareHeight - touchdown.z, f * mFlareClimbRate);
        // Braking on the ground down to the stop: with the brakes off below 5 feet per second,
        // a nose-down aircraft would roll on between 2 and 5 and never finish.
        if (mAirspeed >= 2 && std::fabs(touchdown.z - mPosition.z) < 10)
            mThrottle = -0.2;
        else
            SpeedHold(0);
        if (mAirspeed < 2) Pop(popAllowed);
    }
}

void acAIRCRAFT::DiveAttack(int32_t code, uint8_t* args, bool popAllowed) {
    const bool rockets = code == kAcRocket;
    if (mNewCommand) {
        sAICommand relay{code, 16, args};
        RelayToWingmen(&relay);
        mNewCommand = 0;
        SetL(args, 12, 0);
    }
    sDVector3 target;
    if (!GetOccupantPosition(uint32_t(GetL(args, 0)), &target)) {
        EndGroundAttack(popAllowed);
        return;
    }
    const sDVector3 d = Subtract(mPosition, target);
    const double dist = Length(d);
    const double approachLimit = rockets ? 0.5235987756666667 : 0.9599310887222223;
    const double below = dist > 1e-9 ? std::asin(Clamp(-d.z / dist, -1, 1)) : kAIPi / 2;
    if (below < approachLimit) {
        sDVector3 above = target;
        above.z = GroundHeight(target) - (rockets ? 3000 : 5000);
        FlyTo(above, 238.63636363636363, 60, 0);
        if (!rockets && (GetL(args, 4) & 1)) SearchAndDestroyAir();
        return;
    }
    AttackDive(Subtract(target, mPosition), 366.6666666666667, 0.10471975513333334);
    if (dist < (rockets ? 1700 : 2000)) {
        const int32_t dropped =
            GetL(args, 12) + ((mOccupant && mOccupant->FireWeapon(rockets ? 3 : 1, -1)) ? 1 : 0);
        SetL(args, 12, dropped);
        if (dropped != GetL(args, 8) && dist >= (rockets ? 500 : 1000)) return;
        Pop(popAllowed);
        const double pullOut[3] = {1500, 15, 300};
        PushCommand(kAcAvoidGround, pullOut, sizeof pullOut);
    }
}

void acAIRCRAFT::Strafe(uint8_t* args, bool popAllowed) {
    if (mNewCommand) {
        sAICommand relay{kAcStrafe, 8, args};
        RelayToWingmen(&relay);
        mNewCommand = 0;
    }
    sDVector3 target;
    if (!GetOccupantPosition(uint32_t(GetL(args, 0)), &target)) {
        EndGroundAttack(popAllowed);
        return;
    }
    const sDVector3 rel = Subtract(target, mPosition);
    const double dist = Length(rel);
    const double below = dist > 1e-9 ? std::asin(Clamp(rel.z / dist, -1, 1)) : kAIPi / 2;
    if (below < 0.34906585044444444 && dist > 1000) {
        sDVector3 above = target;
        above.z = GroundHeight(target) - 3000;
        FlyTo(above, 238.63636363636363, 60, 0);
        if (GetL(args, 4) & 1) SearchAndDestroyAir();
        return;
    }
    AttackDive(rel, 440, 0.17453292522222222);
    const sDVector3 a = GetRelativeAttitude(rel);
    if (dist < 1500 && std::fabs(a.x) < 0.034906585044444445 &&
        std::fabs(a.z) < 0.034906585044444445 && mOccupant)
        mOccupant->FireWeapon(0, -1);
    if (dist < 750) {
        Pop(popAllowed);
        const double pullOut[3] = {1500, 15, 300};
        PushCommand(kAcAvoidGround, pullOut, sizeof pullOut);
    }
}

void acAIRCRAFT::Disengage(uint8_t* args, bool popAllowed) {
    mNewCommand = 0;
    acAIRCRAFT* other = GetAircraftController(uint32_t(GetL(args, 0)));
    if (!other) {
        Pop(popAllowed);
        return;
    }
    const sDVector3 rel = Subtract(other->mPosition, mPosition);
    const double away =
        std::fabs(rel.x) > 1e-27 ? WrapAngle(std::atan2(rel.y, rel.x) + kAIPi) : kAIPi;
    HeadingHold(away, 1.3089969391666667);
    SpeedHold(513.3333333333334);
    AltitudeHold(-other->mPosition.z);
    if (Length(rel) > 8000) Pop(popAllowed);
}

void acAIRCRAFT::Patrol(uint8_t* args, bool) {
    mNewCommand = 0;
    const sDVector3 centre = MetresToFeet(GetD(args, 0), GetD(args, 8), GetD(args, 16));
    const double r = std::hypot(centre.x - mPosition.x, centre.y - mPosition.y);
    const double speed = GetD(args, 24), bank = GetD(args, 32);
    const int32_t flags = GetL(args, 40);
    if (r > 1.5 * GetD(args, 44)) {
        FlyTo(centre, speed, bank, flags);
        return;
    }
    SpeedHold(speed * kAIFpsPerMph);
    AltitudeHold(-centre.z);
    const double dx = centre.x - mPosition.x;
    const double heading = std::fabs(dx) > 1e-27
                               ? WrapAngle(std::atan2(centre.y - mPosition.y, dx) + 1.570796327)
                               : 1.570796327;
    HeadingHold(heading, bank * kAIRadiansPerDegree);
    FlagAddOns(flags);
}

void acAIRCRAFT::Kamikaze(uint8_t* args, bool popAllowed) {
    if (mNewCommand) {
        // The wingmen strafe: a whole strafing block, the target and no air search.
        uint8_t strafe[8] = {};
        SetL(strafe, 0, GetL(args, 0));
        sAICommand relay{kAcStrafe, sizeof strafe, strafe};
        RelayToWingmen(&relay);
        mNewCommand = 0;
    }
    sDVector3 target;
    if (!GetOccupantPosition(uint32_t(GetL(args, 0)), &target)) {
        EndGroundAttack(popAllowed);
        return;
    }
    const sDVector3 rel = Subtract(target, mPosition);
    const double dist = Length(rel);
    const double below = dist > 1e-9 ? std::asin(Clamp(rel.z / dist, -1, 1)) : kAIPi / 2;
    if (below >= 1.0471975513333334) {
        AttackDive(rel, 440, 0.17453292522222222);
    } else {
        sDVector3 above = target;
        above.z = GroundHeight(target) - 3000;
        FlyTo(above, 238.63636363636363, 60, 0);
    }
}

void acAIRCRAFT::Torpedo(uint8_t* args, bool popAllowed) {
    if (mNewCommand) {
        mNewCommand = 0;
        SetL(args, 12, 0);
    }
    cBoatController* ship = ShipController(uint32_t(GetL(args, 0)));
    if (!ship) {
        Pop(popAllowed);
        return;
    }
    sDVector3 at;
    ship->GetPositionFeet(&at);
    const sDMatrix3 r = EulerToDMatrix(0, 0, ship->GetHeading());
    double side = Multiply(r, Subtract(mPosition, at)).y < 0 ? -1.0 : 1.0;
    side = -side;
    const double ground = GroundHeight(mPosition);
    sDVector3 approach = Add(at, TransposeMultiply(r, {0, side * 10000, 0}));
    approach.z = ground - 400 + at.z;
    sDVector3 aim = Add(at, TransposeMultiply(r, {ship->GetSpeed() * 30.303030303030305, 0, 0}));
    aim.z = ground - 200 + at.z;
    const double d = Length(Subtract(mPosition, at));
    if (d > 10000) {
        FlyTo(approach, 280, 60, 0);
    } else if (d > 0) {
        FlyTo(aim, 280, 45, 0);
        if (Length(Subtract(aim, mPosition)) < 2000) {
            const int32_t now =
                GetL(args, 12) + ((mOccupant && mOccupant->FireWeapon(2, -1)) ? 1 : 0);
            SetL(args, 12, now);
            if (now == GetL(args, 8)) {
                Pop(popAllowed);
                return;
            }
        }
    }
    if (GetL(args, 4) & 1) SearchAndDestroyAir();
}

void acAIRCRAFT::Defend(uint8_t* args, bool popAllowed) {
    mNewCommand = 0;
    const uint32_t id = uint32_t(GetL(args, 0));
    cIOccupant* defended = mWorld ? mWorld->FindOccupant(id) : nullptr;
    if (!defended) {
        Pop(popAllowed);
        return;
    }
    void* answer = nullptr;
    if (defended->QueryInterface(IID_AircraftOccupant, &answer) != 0 && answer) {
        mExcludedTarget = uint32_t(GetL(args, 4));
        uint8_t formate[32] = {};
        SetL(formate, 0, int32_t(id));
        SetL(formate, 4, 1);
        if (args) std::memcpy(formate + 8, args + 8, 24);
        Formate(formate, false);
    } else if (const sVector* at = defended->GetPosition()) {
        sDVector3 above = WorldToFeet(*at);
        above.z = -GetD(args, 16) * kAIFeetPerMetre;
        FlyTo(above, 300, 60, 1);
    }
    SearchAndDestroyAir();
}
