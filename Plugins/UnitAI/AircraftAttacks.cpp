// The aircraft pilot's attacks on ground and sea targets: level and dive bombing, rockets,
// strafing, the kamikaze dive and the torpedo run, with the relays that bring the wingmen along.
#include <cmath>

#include "Include/cIOccupant.h"
#include "Plugins/UnitAI/AIRotations.h"
#include "Plugins/UnitAI/AircraftAngles.h"
#include "Plugins/UnitAI/AircraftController.h"
#include "Plugins/UnitAI/BoatController.h"
#include "Plugins/UnitAI/CommandRows.h"
#include "Plugins/UnitAI/ControllerKit.h"

namespace {

// Weapon kinds of the occupant's FireWeapon.
constexpr int32_t kGuns = 0, kBombs = 1, kTorpedoes = 2, kRockets = 3;

// In miles per hour because FlyTo takes that unit; the two dive speeds below are in feet per
// second, as SpeedHold expects.
constexpr double kApproachSpeedMph = 238.63636363636363;  // 350 feet per second
constexpr double kDiveSpeedFps = 366.6666666666667;       // 250 miles per hour
constexpr double kStrafeSpeedFps = 440.0;
constexpr double kPullOutBelowFt = 1000.0;
constexpr double kPullOutClearanceFt = 1500.0;
// A bomb's fall time from h feet is sqrt(h x this) seconds.
constexpr double kFallTimeSquaredPerFt = 0.06211180124223602;
// How far a ship sails while a torpedo runs 10000 feet at 330 feet per second, per foot per
// second of its speed.
constexpr double kTorpedoRunS = 30.303030303030305;

// Dive bombing and rockets are one behaviour on one layout.
static_assert(sAcDiveBombRow::kTarget.offset == sAcRocketRow::kTarget.offset &&
              sAcDiveBombRow::kFlags.offset == sAcRocketRow::kFlags.offset &&
              sAcDiveBombRow::kToRelease.offset == sAcRocketRow::kToRelease.offset &&
              sAcDiveBombRow::kReleased.offset == sAcRocketRow::kReleased.offset);

// The angle below the horizon at which the target lies from `from` (towards it: `to` minus
// `from`, z down); straight below when the two meet.
double AngleBelow(sDVector3 toTarget) {
    // z points down, so a target 3000 feet lower at a distance of 6000 gives asin(0.5), 30
    // degrees; a higher target gives a negative angle. The clamp keeps rounding from pushing the
    // ratio past 1, where asin returns NaN.
    const double dist = Length(toTarget);
    return dist > 1e-9 ? std::asin(Clamp(toTarget.z / dist, -1, 1)) : kAIHalfPi;
}

}  // namespace

// The pop comes first because the pull-out goes on top of the stack; popping afterwards would
// remove it instead of the attack. The pull-out is pushed when low even if popping is not allowed.
void acAIRCRAFT::EndGroundAttack(bool popAllowed) {
    Pop(popAllowed);
    if (HeightAboveGround() < kPullOutBelowFt) PushPullOut(kPullOutClearanceFt);
}

// With the target more than 5 degrees off in elevation, the relative bank drives the roll; closer
// in, the azimuth error steers instead. The nose is pulled only once the bank error is under 20
// degrees, as pulling earlier would swing it off to the side. The pitch rate command reaches zero
// where the elevation equals -lead.
void acAIRCRAFT::AttackDive(sDVector3 relative, double speedFps, double lead) {
    const sDVector3 a = GetRelativeAttitude(relative);
    const double e = a.x, b = a.y, z = a.z;
    if (std::fabs(e) > kDeg5)
        RollRateCommand(b);
    else
        HeadingErrorHold(z, 30);
    SpeedHold(speedFps);
    PitchRateCommand(std::fabs(b) < kDeg20 ? e + lead : 0.0);
}

void acAIRCRAFT::LevelBomb(uint8_t* args, bool popAllowed) {
    using F = sAcLevelBombRow;
    // The drop count lives in the command's own block and carries over from step to step, so it is
    // cleared once, on the first step.
    if (mNewCommand) {
        mNewCommand = 0;
        WriteField(args, F::kDropped, 0);
    }
    sDVector3 target;
    if (!GetOccupantPosition(uint32_t(ReadField(args, F::kTarget)), &target)) {
        Pop(popAllowed);
        return;
    }
    // GroundHeight is a down coordinate; negated, it can be compared with the altitude, which
    // counts upwards.
    const double ground = -GroundHeight(target);
    const double altitude = ReadField(args, F::kAltitudeM) * kFeetPerMetre;
    // Terrain above the bombing altitude would put a negative number under the square root below.
    if (ground > altitude) {
        Pop(popAllowed);
        return;
    }
    // The distance a bomb travels forward while falling, without drag: from 10000 feet above the
    // target it falls about 24.9 seconds, so at 300 feet per second it is released about 7480 feet
    // short.
    const double fall = std::sqrt((altitude - ground) * kFallTimeSquaredPerFt) * mAirspeed;
    sDVector3 toUs = Subtract(mPosition, target);
    toUs.z = 0;
    const double away = Length(toUs);
    sDVector3 release = target;
    // The release point lies on the line from the target towards the aircraft and is worked out
    // anew each step. Right over the target there is no direction to scale, so the target itself
    // serves.
    if (away > 1e-9) release = Add(target, Scale(toUs, fall / away));
    release.z = -altitude;
    const double speed = ReadField(args, F::kSpeedMph);
    const int32_t dropped = ReadField(args, F::kDropped);
    // After the first bomb the aircraft keeps its heading and altitude, because the release point
    // now falls behind and flying to it would turn the aircraft round.
    if (dropped == 0) {
        FlyTo(release, speed, 60, 0);
    } else {
        HeadingHold(mHeading, kDeg45);
        SpeedHold(speed * kAIFpsPerMph);
        AltitudeHold(altitude);
    }
    const double t = std::hypot(release.x - mPosition.x, release.y - mPosition.y);
    if (t < 50 || dropped > 0) {
        // One attempt per step, and only a successful one counts. The 5000 foot limit ends the run
        // when the count is never reached; it is tested only once the release point was near or a
        // bomb has gone, so a long approach does not trigger it.
        const int32_t now = dropped + ((mOccupant && mOccupant->FireWeapon(kBombs, -1)) ? 1 : 0);
        WriteField(args, F::kDropped, now);
        if (now == ReadField(args, F::kToDrop) || t > 5000) {
            Pop(popAllowed);
            return;
        }
    }
    if (ReadField(args, F::kFlags) & 1) SearchAndDestroyAir();
}

void acAIRCRAFT::DiveAttack(int32_t code, uint8_t* args, bool popAllowed) {
    using F = sAcDiveBombRow;
    const bool rockets = code == kAcRocket;
    if (mNewCommand) {
        // Relayed only on the first step; otherwise the wingmen would be sent the order again at
        // every step.
        sAICommand relay{code, uint32_t(F::kFormat.Length()), args};
        RelayToWingmen(&relay);
        mNewCommand = 0;
        WriteField(args, F::kReleased, 0);
    }
    sDVector3 target;
    if (!GetOccupantPosition(uint32_t(ReadField(args, F::kTarget)), &target)) {
        EndGroundAttack(popAllowed);
        return;
    }
    const sDVector3 d = Subtract(mPosition, target);
    const double dist = Length(d);
    // Until the target lies steeply enough below, climb to the point above it to dive from.
    if (AngleBelow(Scale(d, -1)) < (rockets ? kDeg30 : kDeg55)) {
        // Subtracting raises the point, since z is down. Flying level at 5000 feet above the
        // target, a bomber passes 55 degrees about 3500 feet short of it and starts the dive
        // there.
        sDVector3 above = target;
        above.z = GroundHeight(target) - (rockets ? 3000 : 5000);
        FlyTo(above, kApproachSpeedMph, 60, 0);
        if (!rockets && (ReadField(args, F::kFlags) & 1)) SearchAndDestroyAir();
        return;
    }
    // The angle is tested every step, so an aircraft that drops below the threshold during the
    // dive goes back to climbing.
    AttackDive(Subtract(target, mPosition), kDiveSpeedFps, kDeg6);
    if (dist < (rockets ? 1700 : 2000)) {
        const bool released = mOccupant && mOccupant->FireWeapon(rockets ? kRockets : kBombs, -1);
        const int32_t count = ReadField(args, F::kReleased) + (released ? 1 : 0);
        WriteField(args, F::kReleased, count);
        // Ends at the full count or at the minimum distance, whichever comes first. At the
        // commanded dive speed, bombs have about 2.7 seconds between 2000 and 1000 feet, some 54
        // attempts.
        if (count != ReadField(args, F::kToRelease) && dist >= (rockets ? 500 : 1000)) return;
        // The pull-out is pushed at any height here, unlike in EndGroundAttack, and again after
        // the pop.
        Pop(popAllowed);
        PushPullOut(kPullOutClearanceFt);
    }
}

void acAIRCRAFT::Strafe(uint8_t* args, bool popAllowed) {
    using F = sAcStrafeRow;
    if (mNewCommand) {
        sAICommand relay{kAcStrafe, uint32_t(F::kFormat.Length()), args};
        RelayToWingmen(&relay);
        mNewCommand = 0;
    }
    sDVector3 target;
    if (!GetOccupantPosition(uint32_t(ReadField(args, F::kTarget)), &target)) {
        EndGroundAttack(popAllowed);
        return;
    }
    const sDVector3 rel = Subtract(target, mPosition);
    const double dist = Length(rel);
    // Inside 1000 feet a shallow angle no longer sends the aircraft back up, so a pass that is
    // nearly over is finished.
    if (AngleBelow(rel) < kDeg20 && dist > 1000) {
        sDVector3 above = target;
        above.z = GroundHeight(target) - 3000;
        FlyTo(above, kApproachSpeedMph, 60, 0);
        if (ReadField(args, F::kFlags) & 1) SearchAndDestroyAir();
        return;
    }
    AttackDive(rel, kStrafeSpeedFps, kDeg10);
    const sDVector3 a = GetRelativeAttitude(rel);
    // Both elevation and azimuth must be within 2 degrees, about 52 feet to either side at 1500
    // feet.
    if (dist < 1500 && std::fabs(a.x) < kDeg2 && std::fabs(a.z) < kDeg2 && mOccupant)
        mOccupant->FireWeapon(kGuns, -1);
    // The pass ends by distance alone, whether or not the guns fired.
    if (dist < 750) {
        Pop(popAllowed);
        PushPullOut(kPullOutClearanceFt);
    }
}

void acAIRCRAFT::Kamikaze(uint8_t* args, bool popAllowed) {
    const uint32_t targetId = uint32_t(ReadField(args, sAcKamikazeRow::kTarget));
    if (mNewCommand) {
        // The wingmen strafe: a whole strafing block, the target and no air search.
        tAIBlock<sAcStrafeRow> strafe;
        strafe.Set(sAcStrafeRow::kTarget, int32_t(targetId));
        sAICommand relay{kAcStrafe, sizeof strafe.bytes, strafe.bytes};
        RelayToWingmen(&relay);
        mNewCommand = 0;
    }
    sDVector3 target;
    if (!GetOccupantPosition(targetId, &target)) {
        EndGroundAttack(popAllowed);
        return;
    }
    const sDVector3 rel = Subtract(target, mPosition);
    // While the target can be found nothing here pops the command or pulls out: the dive goes on
    // to the target. From 3000 feet above it, 60 degrees is reached about 1730 feet away
    // horizontally.
    if (AngleBelow(rel) >= kDeg60) {
        AttackDive(rel, kStrafeSpeedFps, kDeg10);
    } else {
        sDVector3 above = target;
        above.z = GroundHeight(target) - 3000;
        FlyTo(above, kApproachSpeedMph, 60, 0);
    }
}

void acAIRCRAFT::Torpedo(uint8_t* args, bool popAllowed) {
    using F = sAcTorpedoRow;
    if (mNewCommand) {
        mNewCommand = 0;
        WriteField(args, F::kDropped, 0);
    }
    // The attack needs the ship's controller, not just a position, because the aim depends on its
    // heading and speed.
    cBoatController* ship = ShipController(uint32_t(ReadField(args, F::kShip)));
    if (!ship) {
        Pop(popAllowed);
        return;
    }
    sDVector3 at;
    ship->GetPositionFeet(&at);
    // Only the heading goes in, so the ship's frame stays level. Multiply takes vectors into that
    // frame, and TransposeMultiply brings offsets back out of it.
    const sDMatrix3 r = EulerToDMatrix(0, 0, ship->GetHeading());
    // Abeam on the side away from the aircraft, then on the ship's course ahead of it.
    double side = Multiply(r, Subtract(mPosition, at)).y < 0 ? -1.0 : 1.0;
    side = -side;
    const double ground = GroundHeight(mPosition);
    sDVector3 approach = Add(at, TransposeMultiply(r, {0, side * 10000, 0}));
    approach.z = ground - 400 + at.z;
    // Leads the ship by its travel during a full 10000 foot run, whatever the actual range: at 30
    // feet per second that is about 909 feet ahead.
    sDVector3 aim = Add(at, TransposeMultiply(r, {ship->GetSpeed() * kTorpedoRunS, 0, 0}));
    aim.z = ground - 200 + at.z;
    const double d = Length(Subtract(mPosition, at));
    if (d > 10000) {
        FlyTo(approach, 280, 60, 0);
    } else if (d > 0) {
        FlyTo(aim, 280, 45, 0);
        // Measured to the aim point ahead, not to the ship. Each step inside this range tries one
        // drop until the count is met.
        if (Length(Subtract(aim, mPosition)) < 2000) {
            const bool dropped = mOccupant && mOccupant->FireWeapon(kTorpedoes, -1);
            const int32_t now = ReadField(args, F::kDropped) + (dropped ? 1 : 0);
            WriteField(args, F::kDropped, now);
            if (now == ReadField(args, F::kToDrop)) {
                Pop(popAllowed);
                return;
            }
        }
    }
    if (ReadField(args, F::kFlags) & 1) SearchAndDestroyAir();
}
