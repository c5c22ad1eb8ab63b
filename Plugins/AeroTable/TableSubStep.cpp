// One sub-step of the table model, in the order the forces and moments build up: air data,
// engines, wing, tails, the force sum, the ground, then the integration of the rates, the
// translation, the roll and the attitude, and last the gear and flap actuators. Forces are
// summed in model axes and moments in body axes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Include/Units.h"
#include "Plugins/AeroTable/TableModel.h"
#include "Plugins/AeroTable/Vec3.h"

namespace {

constexpr float kKnotsPerFpsF = float(kKnotsPerFps);
constexpr float kRadSPerRpm = 0.10471976f;  // 2 pi / 60
constexpr float kFtLbPerSPerHp = 550.0f;
constexpr float kSecondsPerMinute = 60.0f;
constexpr int32_t kJetEngine = 3;
constexpr float kWashPerLbThrust = 0.04f;    // propeller wash speed over the tails
constexpr float kSwirlPerLbThrust = 0.001f;  // single-engine swirl over the fin
constexpr float kFlcsPitchCapLbFt2 = 40.0f;  // dynamic pressure the pitch law sees at most
constexpr float kFlcsYawCapLbFt2 = 27.0f;    // and the yaw law
constexpr float kGroundEffectPerFt = 0.1f;
constexpr float kPerPercent = 0.01f;
constexpr float kNearStallRad = 0.028797932657901f;  // 1.65 degrees below the stall angle
constexpr float kSteeringRadPerPercentDeg = 0.0001745329251994f;  // percent x degrees to radians
constexpr float kSteeringSpeedFps = 1.0f;  // up to this forward speed the wheels steer the heading
constexpr float kPi = 3.1415926535898f;
constexpr float kSideslipMinUFps = 0.1f;  // slower along the body: no sideslip
constexpr float kAlphaMinUFps = 1e-6f;
constexpr float kMinAltitudeFt = 0.1f;
constexpr float kFlcsGearLoad = 0.25f;        // the roll turns into yaw with less on the gear
constexpr float kKeepMatrixPitchRad = 1.57f;  // past it the angles lose the heading
constexpr float kLongSubStepS = 0.1f;

// What one sub-step builds up on its way from the air data to the integration.
struct sSubStep {
    float h = 0.0f;
    bool flcs = false;
    float weight = 0.0f, mass = 0.0f;
    float v = 0.0f;                      // air speed, ft/s
    float p = 0.0f, q = 0.0f, r = 0.0f;  // body rates at the start of the sub-step
    // Engines.
    float engineMoment[3] = {}, thrust[3] = {}, thrustModel[3] = {}, torque = 0.0f;
    float wash[3] = {};  // propeller wash and swirl over the tails
    // Wing.
    float panelForce[3] = {}, panelMoment[3] = {}, wingPitch = 0.0f, panelYaw = 0.0f;
    float extraDrag = 0.0f;  // drag coefficient beyond the panels'
    // Tails and the moment sums.
    float tail = 0.0f, pitchLaw = 0.0f, pitchSum = 0.0f;
    float yawTerm = 0.0f, yawSum = 0.0f;
    // Forces and the ground.
    float force[3] = {}, gearMoment[3] = {};
};

// An aircraft handed a ground above its centre of gravity (spawned low, pushed under by a
// collision) is set back on it, standing on its lowest wheel or contact point, and stops sinking.
// Left below, its springs would throw it out of the ground and its ground effect grow without end.
void BackOnTheSurface(const sAirframeData& af, const sFlightControls& c, sFlightState& s) {
    if (!(s.position[2] < c.ground[0].elevationFt)) return;
    float altitude = s.position[2];
    for (int32_t leg = 0; leg < kGearLegs; ++leg) {
        float wheel[3], model[3];
        WheelPoint(af.gear[leg], s.gearExtension[leg], wheel);
        MatVec(s.rotation, wheel, model);
        const float reach = s.gearExtension[leg] * af.gear[leg].stroke;
        altitude = std::max(altitude, c.ground[leg].elevationFt + reach - model[2]);
    }
    for (const sContactPoint& point : af.contacts) {
        float model[3];
        MatVec(s.rotation, point.position, model);
        altitude = std::max(altitude, c.ground[0].elevationFt - model[2]);
    }
    s.position[2] = std::max(altitude, c.ground[0].elevationFt);
    s.velocity[2] = std::max(s.velocity[2], 0.0f);
    s.accel[2] = std::max(s.accel[2], 0.0f);
    MatTVec(s.rotation, s.velocity, s.bodyVelocity);
    for (int k = 0; k < 3; ++k) s.airVelocity[k] = s.velocity[k] - s.wind[k];
    MatTVec(s.rotation, s.airVelocity, s.bodyAirVelocity);
}

// Time, atmosphere, weight, speed, Mach and dynamic pressure; the control-authority limit.
void AirData(const sTableWork& w, sFlightControls& c, sFlightState& s, const sAirframeData& af,
             sSubStep& k) {
    k.h = w.h;
    k.flcs = af.flcsFlag == 1;
    s.modelTimeS += k.h;
    BackOnTheSurface(af, c, s);
    Atmosphere(w, &s);
    k.weight = AircraftWeight(s, af);
    s.weightNegLb = -k.weight;
    k.mass = k.weight * kMassPerPound;

    k.v = Length(s.airVelocity);
    const float v2 = k.v * k.v;
    s.tasFps = k.v;
    s.mach = Ratio(k.v, s.speedOfSoundFps);
    s.dynamicPressure = s.density * v2 / 2.0f;
    if (c.authorityLimit == 1 && v2 > 0.0f) {
        const float ve = af.elevatorRefFps, va = af.aileronRefFps;
        c.elevator = int32_t(float(c.elevator) * std::min(1.0f, ve * ve / v2));
        c.aileron = int32_t(float(c.aileron) * std::min(1.0f, va * va / v2));
    }
    k.p = s.rollRate;
    k.q = s.pitchRate;
    k.r = s.yawRate;
}

// Each engine's power, thrust, torque, thrust moment and gyroscopic moment; the wash they make.
void EngineStep(const sTableWork& w, sFlightControls& c, sFlightState& s, const sAirframeData& af,
                sSubStep& k) {
    const int32_t engines = std::clamp(af.engineCount, 0, kMaxEngines);
    for (int32_t i = 0; i < engines; ++i) {
        const float power = RunEngine(i, c, s, af, w);
        const float n = s.engineRpm[i];
        if (n != 0.0f) {
            k.torque += af.turningSense[i] * af.torqueFactor * power / (n / kSecondsPerMinute) *
                        kFtLbPerSPerHp;
        }
        float arm[3];
        Cross(af.thrustOrigin[i], s.thrust[i], arm);
        for (int j = 0; j < 3; ++j) k.engineMoment[j] -= arm[j];
        const float gyro = af.turningSense[i] * n * af.propInertia * af.propGearRatio * kRadSPerRpm;
        k.engineMoment[1] += -gyro * k.r;
        k.engineMoment[2] += gyro * k.q;
        for (int j = 0; j < 3; ++j) k.thrust[j] += s.thrust[i][j];
    }
    MatVec(s.rotation, k.thrust, k.thrustModel);
    if (af.engineType != kJetEngine) {
        k.wash[0] = k.thrust[0] * kWashPerLbThrust;
        if (engines == 1)
            k.wash[1] = af.turningSense[0] * k.thrust[0] * af.propWash * kSwirlPerLbThrust;
    }
}

// The eight panels; the drag beyond them (Mach, sideslip, gear, flap lever, ground effect); the
// ground-effect factor and the stall state.
void WingStep(const sTableWork& w, const sFlightControls& c, sFlightState& s,
              const sAirframeData& af, sSubStep& k) {
    float panelBody[3];
    WingPanels(k.panelForce, k.panelMoment, af, s, c);
    s.liftCoefficient = std::clamp(s.liftCoefficient, -w.liftLimit, w.liftLimit);
    MatTVec(s.rotation, k.panelForce, panelBody);
    k.wingPitch = k.panelMoment[1] + panelBody[2] * af.wingRefX;
    k.panelYaw = k.panelMoment[2];
    if (k.flcs) k.wingPitch = k.panelYaw = 0.0f;

    const float terrain = c.ground[0].elevationFt;
    // At most the factor of a wing on the ground, however deep a collision pushed it.
    s.groundEffect = s.position[2] < af.spanFt + terrain
                         ? std::exp(-kGroundEffectPerFt * std::max(s.position[2] - terrain, 0.0f))
                         : 0.0f;
    const float gearDown = s.gearExtension[0] + s.gearExtension[1] + s.gearExtension[2];
    k.extraDrag = MachTable(af, s.mach) + std::sin(std::fabs(s.beta)) * af.sideslipDrag +
                  gearDown * af.gearDragPerLeg +
                  float(c.flapLever) * af.flapLeverDrag * kPerPercent +
                  af.groundEffectDrag * s.groundEffect;
    s.dragCoefficient += k.extraDrag;

    const float stall = FlapTable(af, offsetof(sAirframeData, stallAngleRad), c.flapCommandDeg);
    const float absAlpha = std::fabs(s.alpha);
    s.stallState = absAlpha > stall ? 3 : absAlpha > stall - kNearStallRad ? 1 : 0;
}

// The horizontal tail (or the flight control system's pitch law) into the pitching moment sum,
// with the Mach moment, the fuel's moment and the inertia coupling.
void PitchTail(sFlightControls& c, sFlightState& s, sAirframeData& af, sSubStep& k) {
    const float p = k.p, q = k.q, r = k.r;
    if (!k.flcs) {
        const float factor =
            FlapTable(af, offsetof(sAirframeData, tailFlapFactor), c.flapCommandDeg);
        k.tail = TailLift(s, c, k.wash, s.bodyAirVelocity, s.liftCoefficient, factor, af);
    } else {
        const float command = FlcsPitchCommand(c, s, k.weight, af);
        const float a = AngleTable(af.tailLift, (command - s.alpha) * kDegPerRad) * af.flcs[18] -
                        af.flcs[17] * s.alphaRate - af.tailPitchRate * q;
        k.tail = std::min(s.dynamicPressure, kFlcsPitchCapLbFt2) * a;
        k.pitchLaw = Ratio(a, af.flcs[18]);
        FlcsRoll(c, s, af);
    }
    const float machMoment =
        s.mach < af.machMomentStart ? 0.0f : (af.machMomentStart - s.mach) * af.machMomentSlope;
    const float coupling = -((af.izz - af.ixx) * p * r + (r * r - p * p) * af.ixz);
    const float fuel = (s.tankFuel[5] * af.tankArm[5] + s.tankFuel[0] * af.tankArm[0]) *
                       af.fuelWeightPerUnit * s.loadNormal;
    k.pitchSum =
        c.extraMomentFtLb[1] + fuel + k.tail + k.engineMoment[1] + k.wingPitch + machMoment;
    s.pitchMomentSum = k.pitchSum;
    k.pitchSum += coupling;
}

// The fin (plus the flight control system's yaw law) into the yawing moment sum, with the
// propeller's yaw and the inertia coupling.
void YawTail(const sFlightControls& c, sFlightState& s, const sAirframeData& af, sSubStep& k) {
    const float p = k.p, q = k.q, r = k.r;
    const float yawMultiplier = AngleTable(af.yawMultiplier, s.alpha * kDegPerRad);
    k.yawTerm = yawMultiplier * FinForce(s, c, k.wash, s.bodyAirVelocity, af);
    if (k.flcs) {
        const float command = FlcsYawCommand(c, s);
        k.yawTerm += yawMultiplier *
                     (AngleTable(af.finTable, (command - s.beta) * kDegPerRad) * af.flcs[24] -
                      af.flcs[23] * s.betaRate - af.finYawRate * r) *
                     std::min(s.dynamicPressure, kFlcsYawCapLbFt2);
    }
    const float propYaw = -(s.alpha - af.wingIncidenceRad) * af.propWash * k.thrust[0];
    const float coupling = -((s.rollAccel - q * r) * af.ixz + (af.ixx - af.iyy) * p * q);
    k.yawSum = c.extraMomentFtLb[2] + k.yawTerm + k.engineMoment[2] + propYaw + k.panelYaw;
    s.yawMomentSum = k.yawSum;
    k.yawSum += coupling;
}

// Thrust, side force, extra force, panels, tails and the drag beyond the panels, plus the
// weight; the aerodynamic part is kept in body axes.
void SumForces(const sFlightControls& c, sFlightState& s, const sAirframeData& af, sSubStep& k) {
    const float* air = s.airVelocity;
    float extraDragForce[3], side[3], tailBody[3], tailModel[3], extraModel[3];
    const float dragScale = -0.5f * s.density * k.v * af.wingArea * k.extraDrag;
    for (int j = 0; j < 3; ++j) extraDragForce[j] = dragScale * air[j];
    const float bodyZ[3] = {s.rotation[2], s.rotation[5], s.rotation[8]};
    Cross(air, bodyZ, side);
    const float sideScale = 0.5f * s.density * k.v * (af.extraSideArea + af.sideAreaSum) *
                            std::sin(s.beta) * af.sideForceCoefficient;
    for (float& j : side) j *= sideScale;
    tailBody[0] = 0.0f;
    tailBody[1] = Ratio(k.yawTerm, af.finArm);
    tailBody[2] = Ratio(k.tail, af.tailArm);
    MatVec(s.rotation, tailBody, tailModel);
    MatVec(s.rotation, c.extraForceLb, extraModel);
    float aero[3];
    for (int j = 0; j < 3; ++j) {
        aero[j] = side[j] + extraModel[j] + k.panelForce[j] + tailModel[j] + extraDragForce[j];
        k.force[j] = k.thrustModel[j] + aero[j];
    }
    k.force[2] -= k.weight;
    MatTVec(s.rotation, aero, s.aeroForceBody);
    if (k.flcs) s.aeroForceBody[0] = k.pitchLaw;
}

// Gear legs and contact points; at a walking pace the wheels steer the heading.
void GroundStep(sFlightControls& c, sFlightState& s, const sAirframeData& af, sSubStep& k) {
    float bodyForce[3], gearForce[3], contactForce[3], contactMoment[3];
    MatTVec(s.rotation, k.force, bodyForce);
    float driven = 0.0f;
    GearForces(bodyForce, k.yawSum, gearForce, k.gearMoment, af, s, c, &driven);
    ContactForces(contactForce, contactMoment, af, s, c);
    for (int j = 0; j < 3; ++j) {
        k.force[j] += gearForce[j] + contactForce[j];
        k.gearMoment[j] += contactMoment[j];
    }
    s.gearLoadRatio = -Ratio(gearForce[2], s.weightNegLb);

    if (s.bodyVelocity[0] <= kSteeringSpeedFps) {
        const sGearLeg& nose = af.gear[0];
        const float wheelbase =
            (nose.attach[0] + nose.strut[0]) - (af.gear[1].strut[0] + af.gear[1].attach[0]);
        const float turn = std::sin(float(c.noseSteering) * float(c.rudder) * nose.steeringDeg *
                                    kSteeringRadPerPercentDeg);
        s.steeredHeading += Ratio(turn, wheelbase) * s.bodyVelocity[0] * k.h;
        float error = s.steeredHeading - s.headingRad;
        if (std::fabs(error) > kPi) error = 0.0f;
        k.yawSum = (error - k.r) * af.izz;
    } else {
        s.steeredHeading = s.headingRad;
        // The steerable wheel and the brakes yaw the aircraft: one brake turns it about its
        // wheel, the rudder's tail wheel swings the tail and keeps it behind the aircraft's
        // path. The main wheels' grip holds against a turn as friction does, never more than
        // stops it within the sub-step and never starting one: ahead of the centre of gravity,
        // with the tail up, it would wind the aircraft into a spin on the spot.
        const float held = k.gearMoment[2] - driven;
        const float most = std::fabs(k.r) * af.izz / (2.0f * k.h);
        k.yawSum += driven;
        if (held * k.r < 0.0f) k.yawSum += std::clamp(held, -most, most);
    }
}

// Yaw and pitch rates from their moment sums; sideslip, angle of attack and their rates.
void IntegrateYawAndPitch(sFlightState& s, const sAirframeData& af, sSubStep& k) {
    const float h = k.h;
    IntegrateRate(s.yawTriple, Ratio(k.yawSum, af.izz), h);
    const float* bodyAir = s.bodyAirVelocity;
    const float beta =
        std::fabs(bodyAir[0]) >= kSideslipMinUFps ? std::atan2(bodyAir[1], bodyAir[0]) : 0.0f;
    s.betaRate = Ratio(beta - s.beta, h);
    s.beta = beta;
    s.yawRate = s.yawTriple[1];

    k.pitchSum += k.gearMoment[1];
    IntegrateRate(s.pitchTriple, Ratio(k.pitchSum, af.iyy), h);
    const float alpha = std::fabs(bodyAir[0]) >= kAlphaMinUFps
                            ? af.wingIncidenceRad - std::atan2(bodyAir[2], bodyAir[0])
                            : af.wingIncidenceRad;
    s.alphaRate = Ratio(alpha - s.alpha, h);
    s.alpha = alpha;
    s.pitchRate = s.pitchTriple[1];
}

// One axis of the translation: (acceleration, velocity, position) integrated like a rate.
void IntegrateAxis(float& accel, float& velocity, float& position, float derivative, float h) {
    float triple[3] = {accel, velocity, position};
    IntegrateRate(triple, derivative, h);
    accel = triple[0];
    velocity = triple[1];
    position = triple[2];
}

// Position and velocity from the force sum; load factors; the body and air-relative velocities.
void IntegrateTranslation(sFlightState& s, const sSubStep& k) {
    for (int j = 0; j < 3; ++j) {
        IntegrateAxis(s.accel[j], s.velocity[j], s.position[j], Ratio(k.force[j], k.mass), k.h);
    }
    if (!(s.position[2] > 0.0f)) {
        s.position[2] = kMinAltitudeFt;
        s.accel[2] = s.velocity[2] = 0.0f;
    }

    const float gravity[3] = {0.0f, 0.0f, -kGravityFps2};
    float bodyAccel[3], bodyGravity[3];
    MatTVec(s.rotation, s.accel, bodyAccel);
    MatTVec(s.rotation, gravity, bodyGravity);
    s.loadNormal = (bodyAccel[2] - bodyGravity[2]) * kMassPerPound;
    s.loadLongitudinal = (bodyAccel[0] - bodyGravity[0]) * kMassPerPound;
    s.loadLateral = -(bodyAccel[1] - bodyGravity[1]) * kMassPerPound;
    MatTVec(s.rotation, s.velocity, s.bodyVelocity);
    for (int j = 0; j < 3; ++j) s.airVelocity[j] = s.velocity[j] - s.wind[j];
    MatTVec(s.rotation, s.airVelocity, s.bodyAirVelocity);
}

// The roll rate from its moment sum (with the fuel's, the engines' torque and the gear's).
void IntegrateRoll(const sFlightControls& c, sFlightState& s, const sAirframeData& af,
                   const sSubStep& k) {
    const float q = s.pitchRate, r = s.yawRate;
    const float coupling =
        -((af.iyy - af.izz) * q * r + (s.rollRate * q + s.yawTriple[0]) * af.ixz);
    const float fuel = (s.tankFuel[5] * af.tankArm[5] + s.tankFuel[4] * af.tankArm[4] +
                        s.tankFuel[3] * af.tankArm[3] + s.tankFuel[2] * af.tankArm[2]) *
                       af.fuelWeightPerUnit * s.loadNormal;
    const float rollSum = fuel + c.extraMomentFtLb[0] + k.engineMoment[0] + k.torque +
                          k.panelMoment[0] + k.gearMoment[0];
    s.rollMomentSum = rollSum;
    s.rollAccel = Ratio(rollSum + coupling, af.ixx);
    s.rollRate += s.rollAccel * k.h;
    if (k.flcs && s.gearLoadRatio < kFlcsGearLoad) {
        const float rollRate = s.rollRate;
        s.rollRate = rollRate * std::cos(s.alpha);
        s.yawRate += rollRate * std::sin(s.alpha);
    }
}

// The attitude turned by this sub-step's rates; the angles read back from it.
void IntegrateAttitude(sFlightState& s, float h) {
    float d[9], next[9];
    RotationMatrix(s.yawRate * h, s.pitchRate * h, s.rollRate * h, d);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            next[3 * row + col] = s.rotation[3 * row] * d[col] +
                                  s.rotation[3 * row + 1] * d[3 + col] +
                                  s.rotation[3 * row + 2] * d[6 + col];
        }
    }
    s.headingRad = TwoArgAngle(-next[3], next[0]);
    s.pitchRad = std::asin(std::clamp(next[6], -1.0f, 1.0f));
    s.rollRad = TwoArgAngle(-next[7], next[8]);
    if (std::fabs(s.pitchRad) > kKeepMatrixPitchRad)
        std::memcpy(s.rotation, next, sizeof next);
    else
        RotationMatrix(s.headingRad, s.pitchRad, s.rollRad, s.rotation);
}

// Speeds for the instruments and the aircraft.
void Outputs(sFlightState& s, const sSubStep& k) {
    const float root = std::sqrt(std::max(s.densityRatio, 0.0f));
    s.verticalSpeedFps = s.velocity[2];
    s.tasKnots = k.v * kKnotsPerFpsF;
    s.easBodyXKnots = s.bodyAirVelocity[0] * root * kKnotsPerFpsF;
    s.easKnots = k.v * root * kKnotsPerFpsF;
    s.previousYawRate = s.yawRate;
}

void IntegrationStep(const sFlightControls& c, sFlightState& s, const sAirframeData& af,
                     sSubStep& k) {
    IntegrateYawAndPitch(s, af, k);
    IntegrateTranslation(s, k);
    IntegrateRoll(c, s, af, k);
    IntegrateAttitude(s, k.h);
    Outputs(s, k);
}

void Actuators(sFlightControls& c, sFlightState& s, const sAirframeData& af, float h) {
    GearActuator(c, s, af, h);
    if (std::strcmp(af.name, "F-16") == 0)
        AutoFlaps(c, s, af, h);
    else
        FlapActuator(c, s, af, h);
}

}  // namespace

int32_t TableSubStep(const sTableWork& work, sFlightControls& controls, sFlightState& state,
                     sAirframeData& airframe) {
    sSubStep k;
    AirData(work, controls, state, airframe, k);
    EngineStep(work, controls, state, airframe, k);
    WingStep(work, controls, state, airframe, k);
    PitchTail(controls, state, airframe, k);
    YawTail(controls, state, airframe, k);
    SumForces(controls, state, airframe, k);
    GroundStep(controls, state, airframe, k);
    IntegrationStep(controls, state, airframe, k);
    Actuators(controls, state, airframe, k.h);
    return k.h > kLongSubStepS ? 1 : 0;
}
