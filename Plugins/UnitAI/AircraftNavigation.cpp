// The aircraft pilot's ways of flying: to a waypoint, take-off, landing on the ground or on a
// carrier, climbing away from the ground, level flight, turns, sitting still, patrols, roaming
// out and back, formation, escort and breaking away.
#include <cmath>

#include "Include/cIAircraftOccupant.h"
#include "Include/cIOccupant.h"
#include "Include/cIShipOccupant.h"
#include "Include/cIWorld.h"
#include "Platform/Random.h"
#include "Plugins/UnitAI/AIRotations.h"
#include "Plugins/UnitAI/AircraftAngles.h"
#include "Plugins/UnitAI/AircraftController.h"
#include "Plugins/UnitAI/BoatController.h"
#include "Plugins/UnitAI/CommandRows.h"
#include "Plugins/UnitAI/ControllerKit.h"

namespace {

// Turns a command's row into one step of flying: each behaviour reads its orders, sets throttle,
// pitch and roll through the holds, and, where it has an end, asks for a pop on reaching it.
// DoNothing and SeekDestroy write what they must remember back into their row, while a landing
// keeps its flare in members. Patrol, SeekDestroy and Defend borrow FlyTo or Formate with popping
// off, so that only they decide when their command is over. mNewCommand marks a first run that
// needs setting up.
constexpr double kWaypointReachedFt = 300.0;
constexpr double kTakeoffPitch = kDeg15;
constexpr double kTakeoffRotateFps = 120.0;
constexpr double kTakeoffSpeedFps = 293.3333333333333;  // 200 miles per hour
constexpr double kTakeoffBankLimit = kDeg20;
constexpr double kTakeoffClimbOutFt = 400.0;
constexpr double kFlareHeightFt = 100.0;
constexpr double kApproachSpeedFps = 140.0;
// How far the course turns towards the runway's line for each foot off it: 90 degrees at
// 1000 feet.
constexpr double kRunwayCourseGain = 0.0015707963270000002;
// How far the formation course turns for each foot off station: 40 degrees at 1000 feet.
constexpr double kStationCourseGain = AIDegrees(0.04);
constexpr double kDisengageSpeedFps = 513.3333333333334;  // 350 miles per hour
constexpr double kDisengagedFt = 8000.0;
constexpr double kDefendSpeedMph = 300.0;

}  // namespace

void acAIRCRAFT::GoToWaypoint(uint8_t* args, bool popAllowed) {
    using F = sAcGoToWaypointRow;
    mNewCommand = 0;
    const sDVector3 point =
        MetresToFeet(ReadField(args, F::kXM), ReadField(args, F::kYM), ReadField(args, F::kZM));
    sDVector3 d = Subtract(point, mPosition);
    const double heading = std::fabs(d.x) > 1e-27 ? std::atan2(d.y, d.x) : 0.0;
    SpeedHold(ReadField(args, F::kSpeedMph) * kAIFpsPerMph);
    AltitudeHold(-point.z);
    HeadingHold(heading, AIDegrees(ReadField(args, F::kBankLimitDeg)));
    // Only the distance over the ground counts, so a waypoint is reached even with the height
    // still wrong.
    d.z = 0;
    if (Length(d) < kWaypointReachedFt && popAllowed) {
        PopCommand();
        return;
    }
    // FlagAddOns looks for ground targets before aircraft, so when both are found the air fight
    // ends up on top of the strafing run.
    FlagAddOns(ReadField(args, F::kFlags));
}

void acAIRCRAFT::FlyTo(sDVector3 pointFt, double mph, double bankDeg, int32_t flags) {
    using F = sAcGoToWaypointRow;
    // The row holds metres, so the point is converted here and back again in GoToWaypoint. Popping
    // is off because arriving must not end the caller's command.
    const sDVector3 metres = FeetToMetres(pointFt);
    tAIBlock<F> waypoint;
    waypoint.Set(F::kXM, metres.x).Set(F::kYM, metres.y).Set(F::kZM, metres.z);
    waypoint.Set(F::kSpeedMph, mph).Set(F::kBankLimitDeg, bankDeg).Set(F::kFlags, flags);
    const int32_t fresh = mNewCommand;
    GoToWaypoint(waypoint.bytes, false);
    mNewCommand = fresh;  // the calling behaviour owns the flag
}

void acAIRCRAFT::Takeoff(uint8_t* args, bool popAllowed) {
    if (mNewCommand) {
        mPitchCommand = mRollCommand = mThrottle = 0;
        mBodyVelocity = {0, 0, 0};
        mNewCommand = 0;
    }
    // The nose stays level until 120 feet per second, so the run is made on the wheels;
    // GroundContact holds them at ground height while this command is on top.
    PitchHold(mAirspeed >= kTakeoffRotateFps ? kTakeoffPitch : 0.0);
    SpeedHold(kTakeoffSpeedFps);
    HeadingHold(AIDegrees(ReadField(args, sAcTakeoffRow::kHeadingDeg)), kTakeoffBankLimit);
    if (HeightAboveGround() > kTakeoffClimbOutFt) Pop(popAllowed);
}

void acAIRCRAFT::AvoidGround(uint8_t* args, bool popAllowed) {
    using F = sAcAvoidGroundRow;
    mNewCommand = 0;
    PitchHold(AIDegrees(ReadField(args, F::kPitchDeg)));
    SpeedHold(ReadField(args, F::kSpeedMph) * kAIFpsPerMph);
    BankHold(0);
    // Height alone is not enough: a negative z velocity is a climb, and popping while still
    // sinking would hand the aircraft back to its earlier command on the way down.
    if (HeightAboveGround() > ReadField(args, F::kClearanceFt) && mEarthVelocity.z < 0)
        Pop(popAllowed);
}

// Clear of the ground by that much, at 15 degrees of pitch and 300 miles per hour.
void acAIRCRAFT::PushPullOut(double clearanceFt) {
    using F = sAcAvoidGroundRow;
    tAIBlock<F> pullOut;
    pullOut.Set(F::kClearanceFt, clearanceFt).Set(F::kPitchDeg, 15).Set(F::kSpeedMph, 300);
    PushCommand(kAcAvoidGround, pullOut.bytes, sizeof pullOut.bytes);
}

void acAIRCRAFT::LevelFlight(uint8_t* args) {
    using F = sAcLevelFlightRow;
    mNewCommand = 0;
    HeadingHold(AIDegrees(ReadField(args, F::kHeadingDeg)),
                AIDegrees(ReadField(args, F::kBankLimitDeg)));
    // Measured from the zero level, not from the terrain below. Nothing here ends the command, so
    // it flies on until another takes its place.
    AltitudeHold(ReadField(args, F::kAltitudeM) * kFeetPerMetre);
    SpeedHold(ReadField(args, F::kSpeedMph) * kAIFpsPerMph);
    FlagAddOns(ReadField(args, F::kFlags));
}

void acAIRCRAFT::DoNothing(uint8_t* args, bool popAllowed) {
    using F = sAcDoNothingRow;
    if (mNewCommand) {
        mNewCommand = 0;
        // The start time is kept in the row so that later steps can read it: begun at 10 for 5
        // seconds, the wait pops on the first step after 15.
        WriteField(args, F::kStartS, mClock);
        mPitchCommand = mRollCommand = mThrottle = 0;
        mBodyVelocity = {0, 0, 0};
    }
    if (ReadField(args, F::kStartS) + ReadField(args, F::kSeconds) < mClock) Pop(popAllowed);
}

void acAIRCRAFT::Turn(uint8_t* args) {
    using F = sAcTurnRow;
    mNewCommand = 0;
    AltitudeHold(ReadField(args, F::kAltitudeM) * kFeetPerMetre);
    SpeedHold(ReadField(args, F::kSpeedMph) * kAIFpsPerMph);
    BankHold(AIDegrees(ReadField(args, F::kBankDeg)));
    FlagAddOns(ReadField(args, F::kFlags));
}

void acAIRCRAFT::Land(uint8_t* args, bool popAllowed) {
    using F = sAcLandRow;
    mNewCommand = 0;
    sDVector3 touchdown =
        MetresToFeet(ReadField(args, F::kXM), ReadField(args, F::kYM), ReadField(args, F::kZM));
    touchdown.z = GroundHeight(touchdown);
    LandOn(touchdown, AIDegrees(ReadField(args, F::kRunwayHeadingDeg)),
           AIDegrees(ReadField(args, F::kGlideDeg)), popAllowed);
}

cBoatController* acAIRCRAFT::ShipController(uint32_t netId) const {
    cIOccupant* occupant = mWorld ? mWorld->FindOccupant(netId) : nullptr;
    auto* ship = AnswerOf<cIShipOccupant>(occupant, IID_ShipOccupant);
    return ship ? ship->GetAIController() : nullptr;
}

void acAIRCRAFT::LandCarrier(uint8_t* args, bool popAllowed) {
    using F = sAcLandCarrierRow;
    mNewCommand = 0;
    cBoatController* carrier = ShipController(uint32_t(ReadField(args, F::kCarrier)));
    if (!carrier) {
        Pop(popAllowed);
        return;
    }
    sDVector3 deck;
    // Read afresh every step, so the approach follows a ship that moves or turns.
    carrier->GetPositionFeet(&deck);
    LandOn(deck, carrier->GetHeading(), AIDegrees(ReadField(args, F::kGlideDeg)), popAllowed);
}

void acAIRCRAFT::LandOn(sDVector3 touchdown, double runway, double glide, bool popAllowed) {
    const sDMatrix3 r = EulerToDMatrix(0, 0, runway);
    const sDVector3 d = Subtract(mPosition, touchdown);
    const double h = -d.z;
    // In runway axes x is positive past the touchdown point and y is positive to the right of the
    // line.
    sDVector3 rd = Multiply(r, d);
    rd.z = 0;
    const double s = Length(rd);
    const double climb = -mEarthVelocity.z;
    // 500 feet to the right gives -45 degrees, so the aircraft cuts back to the left and
    // straightens out as the offset shrinks.
    HeadingHold(WrapAngle(runway + Clamp(-kRunwayCourseGain * rd.y, -kDeg90, kDeg90)), kDeg45);
    if (h > kFlareHeightFt) {
        // Captured on every step above the flare height, so the last values before crossing it
        // remain as the start of the flare.
        mFlareClimbRate = climb;
        mFlareHeight = h;
        mFlareDistance = s;
        // The wanted height lies on the glide slope: 2000 feet out at 3 degrees is about 105 feet
        // above the touchdown point, with a sink of 140 * 0.052 = 7.3 feet per second.
        AltitudeRateHold(s * std::tan(glide) - touchdown.z, -mBodyVelocity.x * std::tan(glide));
        SpeedHold(kApproachSpeedFps);
    } else if (h < kFlareHeightFt) {
        // Makes s the distance still to go, negative once past the touchdown point, so the decay
        // below carries on along the runway instead of reversing.
        const double sign = rd.x > 0 ? -1.0 : 1.0;
        // A landing begun below the flare height never captured its sink: without one there
        // is no decay to follow, so the aircraft settles at once.
        const double k =
            mFlareClimbRate < -1e-6 ? -(mFlareHeight * mBodyVelocity.x) / mFlareClimbRate : 0.0;
        // The share of the flare height and sink still left. Begun 2000 feet out at about 100
        // feet, flying 140 and sinking 7, k is 2000: f is 1 at the start, 0.37 over the touchdown
        // point and 0.14 as far beyond it.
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

void acAIRCRAFT::Formate(uint8_t* args, bool popAllowed) {
    using F = sAcFormateRow;
    mNewCommand = 0;
    const uint32_t leaderId = uint32_t(ReadField(args, F::kLeader));
    acAIRCRAFT* leader = GetAircraftController(leaderId);
    if (!leader) {
        Pop(popAllowed);
        return;
    }
    mLeaderID = leaderId;
    const sDVector3 offset = MetresToFeet(ReadField(args, F::kRightM), ReadField(args, F::kUpM),
                                          ReadField(args, F::kAheadM));
    // Only the leader's heading turns the station, so its pitch and bank do not swing the wingman
    // about.
    const sDMatrix3 r = EulerToDMatrix(0, 0, leader->mHeading);
    const sDVector3 e = Subtract(offset, Multiply(r, Subtract(mPosition, leader->mPosition)));
    // 100 feet behind station adds 20 feet per second; the limit is met at 500 feet.
    SpeedHold(leader->mAirspeed + ClampSymmetric(0.2 * e.x, 100));
    const double heading =
        WrapAngle(leader->mHeading + ClampSymmetric(kStationCourseGain * e.y, kDeg45));
    AltitudeHold(-(leader->mPosition.z + offset.z));
    HeadingHold(heading, kDeg70);
    if (ReadField(args, F::kFlags) & 1) SearchAndDestroyAir();
}

void acAIRCRAFT::SeekDestroy(uint8_t* args, bool popAllowed) {
    using F = sAcSeekDestroyRow;
    if (mNewCommand) {
        // A draw of 0 gives -pi and 32767 gives pi. The heading is kept in the row with home, so
        // later steps fly the same leg.
        WriteField(args, F::kHeadingRad, random_rand() / 32767.0 * kAITwoPi - kAIPi);
        WriteField(args, F::kHomeXFt, mPosition.x);
        WriteField(args, F::kHomeYFt, mPosition.y);
        WriteField(args, F::kHomeZFt, mPosition.z);
        WriteField(args, F::kReturning, 0);
        mNewCommand = 0;
    }
    const sDVector3 home{ReadField(args, F::kHomeXFt), ReadField(args, F::kHomeYFt),
                         ReadField(args, F::kHomeZFt)};
    const double altitude = ReadField(args, F::kAltitudeM) * kFeetPerMetre;
    const double speed = ReadField(args, F::kSpeedMph);
    if (ReadField(args, F::kReturning) == 1) {
        // Home is reached over it, as any waypoint: flown back at the ordered height, the
        // aircraft is seldom within 100 feet of where it started, and would circle for ever.
        if (std::hypot(home.x - mPosition.x, home.y - mPosition.y) < kWaypointReachedFt) {
            WriteField(args, F::kReturning, 0);
            mNewCommand = 1;  // the next run draws a new heading and home
            Pop(popAllowed);
            return;
        }
        sDVector3 above = home;
        // The way back is flown at the ordered altitude above home's ground, while the way out
        // measures it from the zero level: ground 300 feet up and 1000 feet ordered give z =
        // -1300.
        above.z = GroundHeight(home) - altitude;
        FlyTo(above, speed, 60, 0);
    } else {
        HeadingHold(ReadField(args, F::kHeadingRad), kDeg60);
        AltitudeHold(altitude);
        SpeedHold(speed * kAIFpsPerMph);
        if (Length(Subtract(home, mPosition)) > ReadField(args, F::kRadiusFt))
            WriteField(args, F::kReturning, 1);
    }
    const int32_t flags = ReadField(args, F::kFlags);
    // Air comes first here, unlike in FlagAddOns, so a strafing run found in the same step is the
    // one left on top.
    if (flags & 1) SearchAndDestroyAir();
    if (flags & 2) SearchAndDestroyGround();
}

void acAIRCRAFT::Disengage(uint8_t* args, bool popAllowed) {
    mNewCommand = 0;
    acAIRCRAFT* other =
        GetAircraftController(uint32_t(ReadField(args, sAcDisengageRow::kAircraft)));
    if (!other) {
        Pop(popAllowed);
        return;
    }
    const sDVector3 rel = Subtract(other->mPosition, mPosition);
    const double away =
        std::fabs(rel.x) > 1e-27 ? WrapAngle(std::atan2(rel.y, rel.x) + kAIPi) : kAIPi;
    HeadingHold(away, kDeg75);
    SpeedHold(kDisengageSpeedFps);
    AltitudeHold(-other->mPosition.z);
    if (Length(rel) > kDisengagedFt) Pop(popAllowed);
}

void acAIRCRAFT::Patrol(uint8_t* args, bool) {
    using F = sAcPatrolRow;
    mNewCommand = 0;
    const sDVector3 centre =
        MetresToFeet(ReadField(args, F::kXM), ReadField(args, F::kYM), ReadField(args, F::kZM));
    const double r = std::hypot(centre.x - mPosition.x, centre.y - mPosition.y);
    const double speed = ReadField(args, F::kSpeedMph), bank = ReadField(args, F::kBankLimitDeg);
    const int32_t flags = ReadField(args, F::kFlags);
    // The aircraft may stray half as far again as the radius before it heads back in: with 1000
    // feet, out to 1500. FlyTo acts on the flags itself, hence the early return.
    if (r > 1.5 * ReadField(args, F::kRadiusFt)) {
        FlyTo(centre, speed, bank, flags);
        return;
    }
    SpeedHold(speed * kAIFpsPerMph);
    AltitudeHold(-centre.z);
    // The centre kept 90 degrees to the left.
    const double dx = centre.x - mPosition.x;
    const double heading =
        std::fabs(dx) > 1e-27 ? WrapAngle(std::atan2(centre.y - mPosition.y, dx) + kDeg90) : kDeg90;
    HeadingHold(heading, AIDegrees(bank));
    FlagAddOns(flags);
}

void acAIRCRAFT::Defend(uint8_t* args, bool popAllowed) {
    using F = sAcDefendRow;
    mNewCommand = 0;
    const uint32_t id = uint32_t(ReadField(args, F::kDefended));
    cIOccupant* defended = mWorld ? mWorld->FindOccupant(id) : nullptr;
    if (!defended) {
        Pop(popAllowed);
        return;
    }
    if (Answers(defended, IID_AircraftOccupant)) {
        // Set again on each step before the searches, since a dogfight in between leaves its own
        // target there.
        mExcludedTarget = uint32_t(ReadField(args, F::kPassedOver));
        using tFormate = sAcFormateRow;
        tAIBlock<tFormate> formate;
        formate.Set(tFormate::kLeader, int32_t(id)).Set(tFormate::kFlags, 1);
        formate.Set(tFormate::kRightM, ReadField(args, F::kRightM));
        formate.Set(tFormate::kUpM, ReadField(args, F::kUpM));
        formate.Set(tFormate::kAheadM, ReadField(args, F::kAheadM));
        // Popping is off, so a defended aircraft for which GetAircraftController finds nothing
        // does not end the defence.
        Formate(formate.bytes, false);
    } else if (const sVector* at = defended->GetPosition()) {
        sDVector3 above = WorldToFeet(*at);
        // Measured from the zero level, not from the defended object's own height.
        above.z = -ReadField(args, F::kUpM) * kFeetPerMetre;
        FlyTo(above, kDefendSpeedMph, 60, 1);
    }
    // The search's four-second clock keeps this from repeating the one that Formate or FlyTo may
    // just have run.
    SearchAndDestroyAir();
}
