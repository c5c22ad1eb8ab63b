// The aircraft pilot's own flight model (forces, rates, the rigid-body step, ground contact),
// the mirror of an aircraft flown elsewhere, the holds the behaviours fly by and the pilot's
// queries of the world around it.
#include <cmath>

#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Plugins/UnitAI/AIRotations.h"
#include "Plugins/UnitAI/AircraftAngles.h"
#include "Plugins/UnitAI/AircraftController.h"
#include "Plugins/UnitAI/ControllerKit.h"
#include "Plugins/UnitAI/RigidBody.h"

namespace {

// Flies the aircraft one step at a time from its throttle, pitch and roll commands, in feet with z
// pointing down, so a height of 900 feet is z = -900. The holds only write those commands;
// FlightModelStep turns them into forces and rates, corrects for the ground and hands the velocity
// to the occupant. MirrorStep fills the same state from the occupant instead. The pitch and roll
// holds overwrite their command, so the last one called before the step wins.
constexpr double kHalfAirDensity = 0.00118845;  // slug per cubic foot, sea level, halved

}  // namespace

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
    // Fades the command as the angle of attack nears the stall: at half the stall angle a nose-up
    // command keeps half its strength, at the stall none. The faded value is stored, so a command
    // not set anew fades again next step.
    if (mPitchCommand > 0)
        mPitchCommand = Clamp(mPitchCommand * (pf.stallAlpha - mAlpha) / pf.stallAlpha, -1, 1);
    else if (mPitchCommand < 0)
        mPitchCommand = Clamp(mPitchCommand * (pf.stallAlpha + mAlpha) / pf.stallAlpha, -1, 1);
    double q = mPitchCommand * pf.maxPitchRate;
    // The sideslip in radians serves as the yaw rate, so the nose swings towards the way the
    // aircraft is moving; no command drives yaw.
    const double r = ClampSymmetric(mBeta, pf.maxYawRate);
    // Beyond the stall the command no longer counts: the nose drops at the full rate while the
    // gear is clear of the ground, but is held still lower down so that it is not driven into the
    // terrain.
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

    // Has to come before the angles and Publish: it may change the velocity and the matrix that
    // they read.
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
    // A larger z is lower: ground at -100 and a gear height of 5 put the limit at -105, so z =
    // -103 is lifted to -105.
    if (!(mPosition.z > ground - mPerformance.gearHeight)) return;
    mPosition.z = ground - mPerformance.gearHeight;
    // The vertical speed can only be taken out in earth axes, so the body velocity is turned there
    // and back; the horizontal motion survives.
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
    const sVector velocity{ToWholeUnits(mBodyVelocity.y * kWuPerFoot),
                           ToWholeUnits(-mBodyVelocity.z * kWuPerFoot),
                           ToWholeUnits(mBodyVelocity.x * kWuPerFoot)};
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
    // With no acceleration, ComputeAimPoint leads a mirrored aircraft along a straight line.
    mBodyAcceleration = {0, 0, 0};
    mAirspeed = Length(mBodyVelocity);
}

// The holds.

void acAIRCRAFT::PitchHold(double pitch) {
    const double stall = mPerformance.stallAlpha;
    // Aims to close the error in about a second: 0.25 radians off with a maximum rate of 0.5 gives
    // half the full command.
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
    BankHold(ClampSymmetric(6.0 * AIWrapOnce(heading - mHeading), bankLimit));
}

void acAIRCRAFT::HeadingErrorHold(double error, double bankLimit) {
    BankHold(ClampSymmetric(30.0 * AIWrapOnce(error), bankLimit));
}

void acAIRCRAFT::AltitudeHold(double altitudeFt) {
    const double error = mPosition.z + altitudeFt;  // positive when too low
    // Adds the error once per call, whatever the step length, and is shared with AltitudeRateHold,
    // so it carries over between commands. The clamp keeps a long climb from winding its share
    // above 0.024 radians of pitch.
    mAltitudeIntegral = Clamp(mAltitudeIntegral + error, -1000, 1000);
    const double pitch = ClampSymmetric(
        0.000024 * mAltitudeIntegral + 0.002 * error + 0.000015 * (0.2 * error + mEarthVelocity.z),
        kAltitudePitchLimit);
    PitchHold(pitch);
}

void acAIRCRAFT::AltitudeRateHold(double altitudeFt, double climbFps) {
    const double error = mPosition.z + altitudeFt;
    mAltitudeIntegral = Clamp(mAltitudeIntegral + error, -1000, 1000);
    // climbFps is positive upwards and mEarthVelocity.z downwards, so their sum is the climb still
    // lacking: -10 wanted while sinking at 25 gives 15, which raises the nose.
    const double pitch = ClampSymmetric(
        0.000075 * mAltitudeIntegral + 0.002 * error + 0.000015 * (climbFps + mEarthVelocity.z),
        kAltitudePitchLimit);
    PitchHold(pitch);
}

void acAIRCRAFT::SpeedHold(double speedFps) {
    // Moves the throttle from where it stands: 10 feet per second too slow adds 0.03 a call, and a
    // forward acceleration of 3 cancels that, which damps the overshoot.
    mThrottle =
        Clamp(mThrottle + 0.003 * (speedFps - mAirspeed) - 0.01 * mForwardAcceleration, 0, 1);
}

// Queries.

double acAIRCRAFT::GroundHeight(sDVector3 point) const {
    if (!mHost) return 0;
    const sDVector3 world = FeetToWorld(point);
    const int32_t height = mHost->GetTerrainHeight(ToWholeUnits(world.x), ToWholeUnits(world.z), 0);
    return -(height / kWuPerFoot);
}

double acAIRCRAFT::HeightAboveGround() const {
    return GroundHeight(mPosition) - mPosition.z;
}

sDVector3 acAIRCRAFT::GetRelativeAttitude(sDVector3 vector) const {
    const sDVector3 b = Multiply(mMatrix, vector);
    const double bank = std::fabs(b.z) > 1e-27 ? std::atan2(b.y, -b.z) : 0.0;
    double elevation = std::fabs(b.x) > 1e-27 ? -std::atan2(b.z, b.x) : 0.0;
    // Folds a direction behind the aircraft back within 90 degrees: 150 up becomes 30 up. The
    // azimuth is left unfolded and still tells ahead from behind.
    if (elevation > kAIHalfPi)
        elevation = kAIPi - elevation;
    else if (elevation < -kAIHalfPi)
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
