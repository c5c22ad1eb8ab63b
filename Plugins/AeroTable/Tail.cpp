// The horizontal and vertical tail, and the flight control system that replaces direct
// elevator and rudder authority when the description asks for it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Plugins/AeroTable/TableModel.h"

namespace {

// Works out the forces of the tail and the fin, and the commands of the flight control system.
// TailLift and FinForce each build the local flow from body air velocity, wash, rotation and a
// flow-turning term, then look up a table by angle and scale it by local dynamic pressure. The
// Flcs functions turn stick and trim into a pitch angle and a yaw angle in radians, and into a new
// aileron value. FlcsPitchCommand and FlcsRoll also write to their arguments, af.flcsWorking and
// c.aileron.
constexpr float kRateLimit = 0.296f;
// No wing turns its flow down by more than this, whatever a lift coefficient asks.
constexpr float kMaxDownwashRad = 0.7853982f;

// One lever at exactly 1 is enough; other values count as not down.
bool AnyGearDown(const sFlightControls& c) {
    return c.gearLever[0] == 1 || c.gearLever[1] == 1 || c.gearLever[2] == 1;
}

// k counts from 1, so K(af, 1) reads flcs[0]; a k of 0 would read before the array.
float K(const sAirframeData& af, int k) {
    return af.flcs[k - 1];
}

// The angle (degrees) where lift table F6 reaches a lift coefficient, searched -13 .. 32.
float AngleFor(const sAirframeData& af, float liftCoefficient) {
    return InverseLift(af, liftCoefficient, -13, 32);
}

// A surface's lift stands across its flow. The tables give it for flow from ahead; with the flow
// from behind (a tail slide) the same coefficient pushes the other way along the body axis, so
// the tail keeps damping the rotation instead of driving it.
float FlowSide(float x) {
    return x < 0.0f ? -1.0f : 1.0f;
}

}  // namespace

float TailLift(const sFlightState& s, const sFlightControls& c, const float* wash,
               const float* bodyAir, float liftCoefficient, float flapFactor,
               const sAirframeData& af) {
    const float speed =
        std::sqrt(bodyAir[0] * bodyAir[0] + bodyAir[1] * bodyAir[1] + bodyAir[2] * bodyAir[2]);
    // Written as a negated test so that a NaN speed also returns zero.
    if (!(speed >= 1.0f)) return 0.0f;
    // Past the limit the alpha rate term drops out at once; it is not held at the limit.
    const float b = std::fabs(s.alphaRate) <= kRateLimit ? flapFactor : 0.0f;
    const float epsilon =
        std::clamp(af.downwash * liftCoefficient, -kMaxDownwashRad, kMaxDownwashRad);
    // The clamp to 45 degrees keeps the tangent within 1, so downwash never exceeds the forward
    // speed in size.
    const float downwashSpeed = std::tan(epsilon) * bodyAir[0];
    const float x = bodyAir[0] + wash[0];
    float z = s.pitchRate * af.tailArm * af.tailPitchRate + bodyAir[2] + wash[2] + downwashSpeed;
    float angle, side = 1.0f;
    // Near zero x the division below would blow up, so the sign of the pitch rate alone picks a
    // flow square to the tail.
    if (std::fabs(x) >= 0.02f) {
        side = FlowSide(x);
        z += s.alphaRate / x * b;
        // Trim counts an eighth of the stick: elevator 40 with trim 16 acts as 42. Gain and flow
        // angle are in radians, the incidence is added in degrees.
        angle = ((float(c.elevator) + float(c.elevatorTrim) * 0.125f) * af.elevatorGain -
                 std::atan2(z, x)) *
                    kDegPerRad +
                af.tailIncidenceDeg;
    } else {
        angle = s.pitchRate >= 0.0f ? 90.0f : -90.0f;
    }
    return -0.5f * s.density * (x * x + z * z) * AngleTable(af.tailLift, angle) * side;
}

float FinForce(const sFlightState& s, const sFlightControls& c, const float* wash,
               const float* bodyAir, const sAirframeData& af) {
    const float speed =
        std::sqrt(bodyAir[0] * bodyAir[0] + bodyAir[1] * bodyAir[1] + bodyAir[2] * bodyAir[2]);
    if (!(speed >= 1.0f)) return 0.0f;
    const float sidewash = std::fabs(s.beta) <= kRateLimit ? af.sidewash : 0.0f;
    const float k = std::fabs(s.betaRate) <= kRateLimit ? af.sidewashRate : 0.0f;
    const float sidewashSpeed = std::tan(s.beta * sidewash) * bodyAir[0];
    const float x = bodyAir[0] + wash[0];
    float y = -af.finYawRate * af.finArm * s.yawRate + bodyAir[1] + wash[1] + sidewashSpeed;
    float angle, side = 1.0f;
    if (std::fabs(x) >= 0.02f) {
        side = FlowSide(x);
        y += s.betaRate / x * k;
        // Rudder and flow angle add up before the sign is turned, whereas the tail subtracts its
        // flow angle from the elevator.
        angle =
            -((float(c.rudder) + float(c.rudderTrim) * 0.125f) * af.rudderGain + std::atan2(y, x)) *
            kDegPerRad;
    } else {
        angle = s.yawRate <= 0.0f ? -90.0f : 90.0f;
    }
    return 0.5f * s.density * (x * x + y * y) * AngleTable(af.finTable, angle) * side;
}

// Works in degrees of angle of attack until the return. One of two laws, gear down or gear up,
// proposes an angle; g limits, stall angle and a floor then bound it in that order, so a later
// bound wins over an earlier one.
float FlcsPitchCommand(const sFlightControls& c, const sFlightState& s, float weight,
                       sAirframeData& af) {
    const float alphaDeg = s.alpha * kDegPerRad;
    const float cmd = float(c.elevator) + float(c.elevatorTrim);
    float gLimit;
    // Three straight pieces over alpha. They join without a jump at K6 only if K5 equals K20 + (K6
    // - K12) * K14.
    if (alphaDeg < K(af, 12))
        gLimit = K(af, 20);
    else if (alphaDeg < K(af, 6))
        gLimit = (alphaDeg - K(af, 12)) * K(af, 14) + K(af, 20);
    else
        gLimit = (alphaDeg - K(af, 6)) * K(af, 9) + K(af, 5);

    const float q = s.dynamicPressure;
    // At rest there is no dynamic pressure to divide by: the lift needed is taken as none.
    const float perG = Ratio(weight, q * af.wingArea);
    const float flapLift = FlapTable(af, offsetof(sAirframeData, flapLift), s.flapAngleDeg);
    const float u = s.bodyAirVelocity[0];
    // At weight 25000 and load 8.5 this gives 0.5 + 15.5 = 16 degrees; at weight 30000 it gives
    // 17.
    const float modeAlphaMax =
        ((weight - 25000.0f) * 0.0002f + 0.5f) * s.loadNormal * 0.11764706f + 15.5f;
    float command;
    if (AnyGearDown(c)) {
        // With this wheel on the ground the load is taken as 1, which makes the path term zero.
        const float load = s.wheelContact[0] ? 1.0f : s.loadNormal;
        const float path = u != 0.0f ? (load - 1.0f) / u * 1844.738f : 0.0f;
        const float x = cmd / K(af, 13) - path + alphaDeg;
        const float alphaMax = c.flcsMode == 1 ? modeAlphaMax : K(af, 2);
        const float blend =
            alphaDeg >= K(af, 10) ? Ratio(alphaDeg - K(af, 10), K(af, 2) - K(af, 4)) : 0.0f;
        const float k23 = af.flcs[22];
        command = blend * Ratio(cmd + k23, k23 + 100.0f) * alphaMax +
                  (1.0f - blend) * std::min(std::isfinite(x) ? x : 0.0f, alphaMax);
        // Only a floor for this law: the limits below can still bring the command under 1 degree.
        if (s.gearLoadRatio > 0.01f) command = std::max(command, 1.0f);
    } else {
        float alphaLimit = K(af, 11), alphaMax = K(af, 2);
        if (c.flcsMode == 1) {
            // The limit is 7 degrees up to 100 knots, 11 at 260, and 15 from 420 on.
            alphaLimit = std::clamp((s.tasKnots - 100.0f) * 0.025f + 7.0f, 7.0f, 15.0f);
            alphaMax = modeAlphaMax;
        }
        const float blend =
            alphaDeg >= alphaLimit ? Ratio(alphaDeg - alphaLimit, alphaMax - alphaLimit) : 0.0f;
        // Stick 0 asks for 1 g and stick 100 for gLimit: with gLimit 9, stick 50 asks for 5 g.
        // Flap lift is taken off because the searched table must supply only the rest.
        const float alphaG = AngleFor(af, perG * ((gLimit - 1.0f) * cmd * 0.01f + 1.0f) - flapLift);
        command = blend * alphaMax * cmd * 0.01f + (1.0f - blend) * std::min(alphaG, alphaMax);
    }
    float gMin = K(af, 16);
    if (s.tasKnots < K(af, 3)) gMin = (K(af, 3) - s.tasKnots) * K(af, 17) + K(af, 16);
    // Tested last so that it replaces the sloped value below K15 knots.
    if (s.tasKnots < K(af, 15)) gMin = -1.0f;
    command = std::min(command, AngleFor(af, gLimit * perG - flapLift));
    command = std::max(command, AngleFor(af, gMin * perG - flapLift));
    const float stallCommanded =
        FlapTable(af, offsetof(sAirframeData, stallAngleRad), c.flapCommandDeg) * kDegPerRad;
    // The test uses the commanded flap, the replacement the present flap angle, so the two differ
    // while the flaps travel.
    if (command > stallCommanded) {
        command =
            FlapTable(af, offsetof(sAirframeData, stallAngleRad), s.flapAngleDeg) * kDegPerRad;
    }
    command = std::max(command, -K(af, 2));
    // For this airframe name an alpha beyond 40 degrees either way discards the bounded command:
    // elevator 100 with override 1 gives 65 or -55 degrees. flcsWorking is set in each branch and
    // stays in af after the return.
    if (std::strcmp(af.name, "F-16") == 0) {
        if (alphaDeg > 40.0f) {
            command = float(c.elevator) * c.manualPitchOverride * 0.05f + 60.0f;
            af.flcsWorking = 1500.0f;
        } else if (alphaDeg < -40.0f) {
            command = float(c.elevator) * c.manualPitchOverride * 0.05f - 60.0f;
            af.flcsWorking = 1500.0f;
        } else {
            af.flcsWorking = 11458.0f;
        }
    }
    return std::isfinite(command) ? command * kRadPerDeg : 0.0f;
}

// Rudder 100 gives 10 degrees, returned in radians. With no manual override it fades from alpha 14
// to nothing at 26, so alpha 20 leaves half.
float FlcsYawCommand(const sFlightControls& c, const sFlightState& s) {
    float command = float(c.rudder) * 0.1f;
    if (c.manualPitchOverride == 0.0f) {
        const float alphaDeg = s.alpha * kDegPerRad;
        if (alphaDeg > 26.0f)
            command = 0.0f;
        else if (alphaDeg > 14.0f)
            command *= 1.0f - (alphaDeg - 14.0f) / 12.0f;
    }
    return command * 0.0174532f;
}

// c.aileron comes in as the stick and goes out as the deflection. A second call without a fresh
// stick value would take its own output for pilot input.
void FlcsRoll(sFlightControls& c, const sFlightState& s, const sAirframeData& af) {
    const float gain = AnyGearDown(c) ? K(af, 7) : K(af, 8);
    float rate = -(float(c.aileronTrim) + float(c.aileron)) * gain * 0.01f;
    if (c.flcsMode == 1) rate *= K(af, 1);
    // The clamp comes before the cast because converting a float outside the int range is
    // undefined. The cast drops the fraction of the rate error term only.
    const float raw = float(int32_t(std::clamp((rate - s.rollRate) * K(af, 22), -1e6f, 1e6f))) +
                      s.rollAccel * K(af, 21);
    c.aileron = int32_t(std::clamp(std::isfinite(raw) ? raw : 0.0f, -100.0f, 100.0f));
}
