// Gear legs, contact points and the gear and flap actuators.
#include <algorithm>
#include <cmath>

#include "Plugins/AeroTable/TableModel.h"
#include "Plugins/AeroTable/Vec3.h"

namespace {

// Caps the spring and damper load of one wheel; FrictionLaw's sliding and holding limits scale
// with that load, so they are capped with it.
constexpr float kMaxWheelLoadLb = 30000.0f;
constexpr float kMaxContactLoadLb = 10000.0f;

// v turned about a unit axis by angle (Rodrigues); a zero axis leaves it alone.
void RotateAbout(const float* v, const float* axisIn, float angle, float* out) {
    float axis[3] = {axisIn[0], axisIn[1], axisIn[2]};
    Normalise(axis);
    const float c = std::cos(angle), s = std::sin(angle);
    float cross[3];
    Cross(axis, v, cross);
    const float along = Dot(axis, v) * (1.0f - c);
    for (int i = 0; i < 3; ++i) out[i] = v[i] * c + cross[i] * s + axis[i] * along;
}

// Any leg but 1 gets the left brake, leg 0 included, so callers must keep leg 0 out. The reference
// lets them write the control as well as read it.
float& BrakeOf(sFlightControls& c, int32_t leg) {
    return leg == 1 ? c.rightBrake : c.leftBrake;
}

}  // namespace

// Extension 1 gives no rotation, so the wheel sits at attach plus strut; 0 swings the strut
// through the whole retract angle, and 0.5 through half of it. The result is in body axes.
void WheelPoint(const sGearLeg& leg, float extension, float* out) {
    float strut[3];
    RotateAbout(leg.strut, leg.retractAxis, (1.0f - extension) * leg.retractAngleRad, strut);
    for (int i = 0; i < 3; ++i) out[i] = leg.attach[i] + strut[i];
}

// Side force against slip speed s, in three bands. Near rest it answers the static share up to the
// grip limit: with normal 1000 and staticMu 0.5, a share of 300 gives -300 and 800 gives -500.
// Above 1 it is the full sliding limit against the slip. Between them it grows with gain, adding
// the share when that has the slip's sign: gain 100, s 0.5 and share 300 give -350.
float FrictionLaw(float normal, float share, float s, float staticMu, float slidingMu, float gain) {
    const float mu = std::fabs(s) <= 1.0f ? staticMu : slidingMu;
    const float limit = mu * normal;
    if (std::fabs(s) <= 0.01f) return std::fabs(share) < limit ? -share : -(Sign(share) * limit);
    if (std::fabs(s) > 1.0f) return -(Sign(s) * limit);
    if (Sign(share) == Sign(s)) return -(gain * s + share);
    return -(gain * s);
}

// Overwrites force (model axes) and moment (body axes) with the sum over the legs that touch, and
// records contact and wheel points in the state and controls. drivenYaw may be null.
void GearForces(const float* bodyForce, float yawMoment, float* force, float* moment,
                const sAirframeData& af, sFlightState& s, sFlightControls& c, float* drivenYaw) {
    const float rates[3] = {s.rollRate, s.pitchRate, s.yawRate};
    for (int i = 0; i < 3; ++i) force[i] = moment[i] = 0.0f;
    if (drivenYaw) *drivenYaw = 0.0f;
    // Both distances use the struts as stored, fully extended, so the split of side load does not
    // shift while the gear moves.
    const float x0 = af.gear[0].attach[0] + af.gear[0].strut[0];
    const float d = af.gear[1].attach[0] + af.gear[1].strut[0] - x0;
    // Without a wheelbase there is no static share to carry.
    float shares[kGearLegs] = {};
    if (d != 0.0f) {
        // The three shares add up to -bodyForce[1]. With x0 = 10, d = -12, a side force of 600 and
        // no yaw moment, leg 0 gets -100 and the main wheels -250 each.
        shares[0] = (-1.0f - x0 / d) * bodyForce[1] - yawMoment / d;
        shares[1] = shares[2] = -(shares[0] + bodyForce[1]) / 2.0f;
    }
    // A steered wheel behind the main wheels (a tail wheel) turns the other way from one ahead of
    // them, so that the rudder turns the aircraft the same way on either, as the walking-pace
    // steering does with its signed wheelbase.
    const float sense = d > 0.0f ? -1.0f : 1.0f;
    for (int32_t leg = 1; leg < kGearLegs; ++leg) {
        // This is rewritten on each call while a main leg is below 0.2, whatever the pilot's brake
        // input; GearActuator zeroes it as the leg extends.
        if (s.gearExtension[leg] < 0.2f) BrakeOf(c, leg) = 200.0f;
    }
    const float bodyY[3] = {s.rotation[1], s.rotation[4], s.rotation[7]};
    for (int32_t leg = 0; leg < kGearLegs; ++leg) {
        const sGearLeg& g = af.gear[leg];
        sGroundRecord& ground = c.ground[leg];
        const float extension = s.gearExtension[leg];
        float wheel[3], wheelVelocity[3], wheelModel[3];
        WheelPoint(g, extension, wheel);
        PointVelocity(s.bodyVelocity, rates, wheel, wheelVelocity);
        MatVec(s.rotation, wheel, wheelModel);
        // Stored ahead of the contact test, so the wheel points stay current for legs in the air
        // too.
        for (int i = 0; i < 3; ++i) {
            wheelModel[i] += s.position[i];
            ground.wheelPoint[i] = wheelModel[i];
        }
        const float height = wheelModel[2] - ground.elevationFt;
        // The stroke shrinks with extension, so a fully retracted leg has no reach and touches
        // only once its wheel point is below the ground.
        const float reach = extension * g.stroke;
        s.wheelContact[leg] = reach > height ? 1 : 0;
        if (!s.wheelContact[leg]) continue;

        // The damper works on the speed at which the wheel closes on the ground, the rate of the
        // spring's compression. The wheel's speed along the body's z axis would take a share of
        // the rolling speed whenever the aircraft sits nose up (a tail-wheel aircraft on its
        // three points) and throw it off its wheels at every touch.
        const float* n = ground.normal;
        float velocityModel[3];
        MatVec(s.rotation, wheelVelocity, velocityModel);
        const float closing = Dot(velocityModel, n);
        // Closing is negative on approach, so damping then adds load. With 0.5 of compression,
        // spring 4000, damping 500 and closing -2, the load is 1000 + 2000 + 100 = 3100. At
        // closing +5 the sum is -400 and the next line makes it zero, so the ground cannot pull
        // the wheel down.
        float normal = -closing * g.damping + (reach - height) * g.spring + 100.0f;
        if (normal < 100.0f) normal = 0.0f;
        normal = std::min(normal, kMaxWheelLoadLb);

        float rolling[3], lateral[3];
        // Crossing the body's y axis with the normal gives a rolling direction that lies in the
        // ground plane even when the aircraft is banked or the ground slopes; lateral completes
        // the set.
        Cross(bodyY, n, rolling);
        Normalise(rolling);
        Cross(n, rolling, lateral);
        const float rollingSpeed = Dot(velocityModel, rolling);
        float lateralSpeed = Dot(velocityModel, lateral);

        float staticMu = g.staticFriction, slidingMu = g.slidingFriction, gain = g.frictionGain;
        if (g.steeringDeg != 0.0f) {
            if (c.noseSteering == 1) {
                // Steering fades with the square of speed. The two branches meet at 5, where 25 /
                // 25 is 1; at 10 a quarter of the angle is left.
                const float factor =
                    rollingSpeed < 5.0f ? 1.0f : 25.0f / (rollingSpeed * rollingSpeed);
                // Turning the wheel is modelled as a change in its side slip, which FrictionLaw
                // then turns into force. Rudder 50, steeringDeg 30 and a rolling speed of 10 give
                // 3.75 degrees, shifting the slip by about 0.65.
                lateralSpeed -=
                    sense *
                    std::sin(float(c.rudder) * g.steeringDeg * factor * 0.01f * kRadPerDeg) *
                    rollingSpeed;
            } else if (c.noseSteering == 2) {
                // These replace the airframe's figures for this leg alone: with a load of 1000,
                // sliding side force is held to 100.
                gain = 10.0f;
                staticMu = 0.2f;
                slidingMu = 0.1f;
            }
        }
        const float side =
            FrictionLaw(normal, shares[leg], lateralSpeed, staticMu, slidingMu, gain);
        const float brake = leg == 0 ? 0.0f : af.brakePerPercent * BrakeOf(c, leg);
        const float resistance = g.rollingFriction + brake;
        // Below a speed of 1 the force fades in proportion, so it passes through zero instead of
        // flipping sign at full strength around standstill. With r = 400, speed 3 gives -400 and
        // 0.5 gives -200.
        auto rollingForce = [&](float r) {
            return std::fabs(rollingSpeed) >= 1.0f ? -(r * Sign(rollingSpeed))
                                                   : -(rollingSpeed * r);
        };
        const float roll = rollingForce(resistance);
        float legForce[3], legBody[3], arm[3];
        for (int i = 0; i < 3; ++i) {
            legForce[i] = normal * n[i] + side * lateral[i] + roll * rolling[i];
            force[i] += legForce[i];
        }
        // The lever arm is in body axes, so the force must be turned back into them before the
        // cross product.
        MatTVec(s.rotation, legForce, legBody);
        Cross(wheel, legBody, arm);
        for (int i = 0; i < 3; ++i) moment[i] -= arm[i];
        if (drivenYaw) {
            // The steerable wheel's whole yawing moment (it steers and keeps the tail behind the
            // aircraft's path) and the brake's share of a main wheel's rolling force.
            if (leg == 0) {
                *drivenYaw -= arm[2];
            } else {
                // Subtracting the unbraked rolling force leaves the brake's part: rolling friction
                // 50 and brake 300 at speed 3 give -350 + 50 = -300.
                const float braked = roll - rollingForce(g.rollingFriction);
                float pull[3], pullBody[3];
                for (int i = 0; i < 3; ++i) pull[i] = braked * rolling[i];
                MatTVec(s.rotation, pull, pullBody);
                Cross(wheel, pullBody, arm);
                *drivenYaw -= arm[2];
            }
        }
    }
}

// Airframe points other than the wheels, against level ground at leg 0's elevation. Force comes
// out in model axes and moment in body axes, both overwritten. The mask is rebuilt on each call,
// and SubSteps reads it to keep sub-steps short while anything touches.
void ContactForces(float* force, float* moment, const sAirframeData& af, sFlightState& s,
                   const sFlightControls& c) {
    const float rates[3] = {s.rollRate, s.pitchRate, s.yawRate};
    for (int i = 0; i < 3; ++i) force[i] = moment[i] = 0.0f;
    s.contactMask = 0;
    for (int32_t k = 0; k < kContactPoints; ++k) {
        const sContactPoint& p = af.contacts[k];
        float model[3];
        MatVec(s.rotation, p.position, model);
        const float depth = model[2] + s.position[2] - c.ground[0].elevationFt;
        if (!(depth < 0.0f)) continue;
        s.contactMask |= 1 << k;
        float velocity[3], velocityModel[3];
        PointVelocity(s.bodyVelocity, rates, p.position, velocity);
        // The lower clamp stops damping from turning the push into a pull as the point rises.
        const float normal =
            std::clamp(-depth * p.spring - velocity[2] * p.damping, 0.0f, kMaxContactLoadLb);
        MatVec(s.rotation, velocity, velocityModel);
        float horizontal[3] = {velocityModel[0], velocityModel[1], 0.0f};
        Normalise(horizontal);
        // Scrape friction has a fixed size, frictionLb, along the direction of travel; it depends
        // on neither the load nor the speed.
        float pointForce[3] = {-p.frictionLb * horizontal[0], -p.frictionLb * horizontal[1],
                               normal};
        float body[3], arm[3];
        for (int i = 0; i < 3; ++i) force[i] += pointForce[i];
        MatTVec(s.rotation, pointForce, body);
        Cross(p.position, body, arm);
        for (int i = 0; i < 3; ++i) moment[i] -= arm[i];
    }
}

void GearActuator(sFlightControls& c, sFlightState& s, const sAirframeData& af, float h) {
    for (int32_t leg = 0; leg < kGearLegs; ++leg) {
        const float transit = af.gearTransitS[leg];
        // A zero transit time means gear that does not move, and skipping it also avoids dividing
        // by zero.
        if (transit == 0.0f) continue;
        float& extension = s.gearExtension[leg];
        if (c.gearLever[leg] == 1) {
            if (extension < 1.0f) {
                // Transit is the time for full travel: h = 0.01 and transit 10 move the leg 0.001
                // a step.
                extension = std::min(extension + h / transit, 1.0f);
                if (leg != 0) BrakeOf(c, leg) = 0.0f;
            }
        } else if (s.gearLoadRatio < 0.25f) {
            // Retraction waits until the load ratio is under 0.25, so raising the lever with
            // weight on the gear leaves the leg where it is.
            extension = std::max(extension - h / transit, 0.0f);
        }
    }
}

void FlapActuator(const sFlightControls& c, sFlightState& s, const sAirframeData& af, float h) {
    float& flap = s.flapAngleDeg;
    const float command = c.flapCommandDeg;
    const float step = af.flapRateDegPerS * h;
    // Taking the least of the step, the command and 50 prevents overshoot: from 9.9 with a step of
    // 0.2 and a command of 10, the flap stops at 10.
    if (flap < command && flap < 50.0f)
        flap = std::min({flap + step, command, 50.0f});
    else if (flap > command && flap > 0.0f)
        flap = std::max({flap - step, command, 0.0f});
    flap = std::clamp(flap, 0.0f, 50.0f);
}

// Gear up without the override retracts the flaps at the actuator's rate; otherwise airspeed sets
// them, up to 20 degrees.
void AutoFlaps(sFlightControls& c, sFlightState& s, const sAirframeData& af, float h) {
    float& flap = s.flapAngleDeg;
    const float step = af.flapRateDegPerS * h;
    const bool gearUp = c.gearLever[0] == 0 && c.gearLever[1] == 0 && c.gearLever[2] == 0;
    if (gearUp && c.autoFlapOverride == 0) {
        flap = std::max(flap - step, 0.0f);
    } else if (s.tasKnots > 240.0f) {
        // The angle falls in a line from 20 degrees at 240 knots through 10 at 305 to 0 at about
        // 370. It is set directly, not limited by the flap rate.
        flap = std::max((240.0f - s.tasKnots) * 0.15385f + 20.0f, 0.0f);
    } else {
        flap = std::min(flap + step, 20.0f);
    }
    flap = std::clamp(flap, 0.0f, 20.0f);
    // The command follows the angle, so FlapActuator finds no difference to work off when it next
    // runs.
    c.flapCommandDeg = flap;
}
