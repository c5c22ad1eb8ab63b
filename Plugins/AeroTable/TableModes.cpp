// The run operation of the table model: load, one sub-step, release, and the settle after
// placement. Forces are summed in model axes and moments in body axes; every division by a
// record value or by a speed that can be zero at rest is guarded.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Plugins/AeroTable/DescriptionSource.h"
#include "Plugins/AeroTable/TableModel.h"
#include "Plugins/AeroTable/Vec3.h"

namespace {

float Ratio(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

float Weight(const sFlightState& s, const sAirframeData& af) {
    return s.totalFuel * af.fuelWeightPerUnit + af.emptyWeightLb;
}

bool AnyGearDown(const sFlightControls& c) {
    return c.gearLever[0] == 1 || c.gearLever[1] == 1 || c.gearLever[2] == 1;
}

// The angle of attack that carries the weight at the state's speed (mode 0 step 5).
float TrimAlpha(const sFlightControls& c, sFlightState& s, sAirframeData& af, float v) {
    if (!(v > 20.0f)) return s.alpha;
    const float weight = Weight(s, af);
    if (af.flcsFlag == 1) {
        s.dynamicPressure = s.density * v * v / 2.0f;
        return FlcsPitchCommand(c, s, weight, af);
    }
    const float needed = Ratio(2.0f * weight, af.wingArea * s.density * v * v);
    const float flapLift = FlapTable(af, offsetof(sAirframeData, flapLift), c.flapCommandDeg);
    return InverseLift(af, needed - flapLift, 0, 25) * kRadPerDeg;
}

void BodyAirFromAlpha(sFlightState& s, const sAirframeData& af, float v) {
    const float relative = s.alpha - af.wingIncidenceRad;
    s.bodyAirVelocity[0] = v * std::cos(relative);
    s.bodyAirVelocity[1] = 0.0f;
    s.bodyAirVelocity[2] = -v * std::sin(relative);
}

void ResetControls(sFlightControls& c, const sAirframeData& af) {
    c = sFlightControls{};
    for (int32_t leg = 0; leg < kGearLegs; ++leg) {
        c.ground[leg].elevationFt = 0.0f;
        c.ground[leg].normal[0] = c.ground[leg].normal[1] = 0.0f;
        c.ground[leg].normal[2] = 1.0f;
        c.gearLever[leg] = 1;
    }
    for (int32_t i = 0; i < kMaxEngines; ++i) {
        c.mixture[i] = 100;
        c.superchargerGear[i] = 2;
        c.propRpmSetting[i] = int32_t(std::clamp(af.ratedRpm, -2e9f, 2e9f));
    }
    c.noseSteering = 1;
}

int32_t Load(cDescriptionSource& files, sTableWork& w, sFlightControls& c, sFlightState& s,
             sAirframeData& af) {
    if (LoadAirframe(files, &af, &w, &s) != 0 || !AirframeUsable(af)) return 1;
    w.liftLimit = LiftCoefficientLimit(af);
    s.tasFps = w.startAirspeedKnots * 1.688f;
    s.verticalSpeedFps = 0.0f;
    RotationMatrix(s.headingRad, s.pitchRad, s.rollRad, s.rotation);
    for (float& a : s.accel) a = 0.0f;
    s.position[0] = w.startX;
    s.position[1] = w.startY;
    s.position[2] = w.startAltitude;
    s.loadLateral = s.loadLongitudinal = 0.0f;
    s.loadNormal = 1.0f;
    std::memset(reinterpret_cast<unsigned char*>(&s) + offsetof(sFlightState, aeroForceBody), 0,
                offsetof(sFlightState, modelTimeS) - offsetof(sFlightState, aeroForceBody));
    ResetControls(c, af);

    Atmosphere(w, &s);
    const float t0 = w.seaLevelTempF;
    for (int32_t i = 0; i < kMaxEngines; ++i) {
        s.engineRpm[i] = 0.0f;
        s.manifoldInHg[i] = 29.92f;
        s.shiftProgress[i] = 100.0f;
        for (float& t : s.thrust[i]) t = 0.0f;
        const float temperature = (s.temperatureRatio * t0 - 32.2f) * 0.5555556f;
        s.gauge436[i] = s.gauge452[i] = s.gauge500[i] = s.gauge516[i] = temperature;
        s.highGear[i] = s.position[2] > af.shiftUpAltFt ? 1 : 0;
    }
    s.modelTimeS = 0.0f;
    FlapActuator(c, s, af, w.h);
    s.alpha = 0.0f;
    const float v = s.tasFps;
    s.alpha = TrimAlpha(c, s, af, v);

    s.rollRate = s.pitchRate = s.yawRate = 0.0f;
    s.beta = 0.0f;
    BodyAirFromAlpha(s, af, v);
    MatVec(s.rotation, s.bodyAirVelocity, s.velocity);
    MatTVec(s.rotation, s.velocity, s.bodyVelocity);
    for (int i = 0; i < 3; ++i) s.airVelocity[i] = s.velocity[i] - s.wind[i];
    s.steeredHeading = s.headingRad;
    for (float& line : s.fuelLine) line = af.fuelLineCapacity;
    const float extension = AnyGearDown(c) ? 1.0f : 0.0f;
    for (float& e : s.gearExtension) e = extension;
    RunTableModel(files, w, c, s, af, kModeSubStep);
    return 0;
}

int32_t Settle(sTableWork& w, sFlightControls& c, sFlightState& s, sAirframeData& af) {
    w.startX = s.position[0];
    w.startY = s.position[1];
    w.startAltitude = s.position[2];
    const float v = s.tasKnots * 1.688f;
    Atmosphere(w, &s);
    RotationMatrix(s.headingRad, s.pitchRad, s.rollRad, s.rotation);
    for (int32_t leg = 0; leg < kGearLegs; ++leg) {
        float wheel[3], model[3];
        WheelPoint(af.gear[leg], s.gearExtension[leg], wheel);
        MatVec(s.rotation, wheel, model);
        for (int i = 0; i < 3; ++i) c.ground[leg].wheelPoint[i] = model[i] + s.position[i];
    }
    s.loadNormal = 1.0f;
    s.alpha = TrimAlpha(c, s, af, v);
    s.alphaRate = s.beta = s.betaRate = 0.0f;
    BodyAirFromAlpha(s, af, v);
    MatVec(s.rotation, s.bodyAirVelocity, s.airVelocity);
    s.rollRate = s.pitchRate = s.yawRate = 0.0f;
    for (int i = 0; i < 3; ++i) s.pitchTriple[i] = s.yawTriple[i] = 0.0f;
    for (int i = 0; i < 3; ++i) {
        s.velocity[i] = s.airVelocity[i] + s.wind[i];
        s.accel[i] = 0.0f;
    }
    s.position[0] = w.startX;
    s.position[1] = w.startY;
    s.position[2] = w.startAltitude;
    MatTVec(s.rotation, s.velocity, s.bodyVelocity);
    for (int i = 0; i < 3; ++i) s.airVelocity[i] = s.velocity[i] - s.wind[i];
    for (float& line : s.fuelLine) line = af.fuelLineCapacity;
    s.steeredHeading = s.headingRad;
    s.rollAccel = 0.0f;
    return 0;
}

// One axis of the translation: (acceleration, velocity, position) integrated like a rate.
void IntegrateAxis(float& accel, float& velocity, float& position, float derivative, float h) {
    float triple[3] = {accel, velocity, position};
    IntegrateRate(triple, derivative, h);
    accel = triple[0];
    velocity = triple[1];
    position = triple[2];
}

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

int32_t SubStep(sTableWork& w, sFlightControls& c, sFlightState& s, sAirframeData& af) {
    const float h = w.h;
    const bool flcs = af.flcsFlag == 1;
    s.modelTimeS += h;
    BackOnTheSurface(af, c, s);
    Atmosphere(w, &s);
    const float weight = Weight(s, af);
    s.weightNegLb = -weight;
    const float mass = weight * kMassPerPound;

    const float v = Length(s.airVelocity);
    const float v2 = v * v;
    s.tasFps = v;
    s.mach = Ratio(v, s.speedOfSoundFps);
    s.dynamicPressure = s.density * v2 / 2.0f;
    if (c.authorityLimit == 1 && v2 > 0.0f) {
        const float ve = af.elevatorRefFps, va = af.aileronRefFps;
        c.elevator = int32_t(float(c.elevator) * std::min(1.0f, ve * ve / v2));
        c.aileron = int32_t(float(c.aileron) * std::min(1.0f, va * va / v2));
    }

    // Engines.
    const float p = s.rollRate, q = s.pitchRate, r = s.yawRate;
    float engineMoment[3] = {}, thrustSum[3] = {}, torqueSum = 0.0f;
    const int32_t engines = std::clamp(af.engineCount, 0, kMaxEngines);
    for (int32_t i = 0; i < engines; ++i) {
        const float power = RunEngine(i, c, s, af, w);
        const float n = s.engineRpm[i];
        if (n != 0.0f)
            torqueSum += af.turningSense[i] * af.torqueFactor * power / (n / 60.0f) * 550.0f;
        float arm[3];
        Cross(af.thrustOrigin[i], s.thrust[i], arm);
        for (int k = 0; k < 3; ++k) engineMoment[k] -= arm[k];
        const float gyro = af.turningSense[i] * n * af.propInertia * af.propGearRatio * 0.10471976f;
        engineMoment[1] += -gyro * r;
        engineMoment[2] += gyro * q;
        for (int k = 0; k < 3; ++k) thrustSum[k] += s.thrust[i][k];
    }
    float thrustModel[3];
    MatVec(s.rotation, thrustSum, thrustModel);
    float wash[3] = {};
    if (af.engineType != 3) {
        wash[0] = thrustSum[0] * 0.04f;
        if (engines == 1) wash[1] = af.turningSense[0] * thrustSum[0] * af.propWash * 0.001f;
    }

    // Wing panels.
    float panelForce[3], panelMoment[3], panelBody[3];
    WingPanels(panelForce, panelMoment, af, s, c);
    s.liftCoefficient = std::clamp(s.liftCoefficient, -w.liftLimit, w.liftLimit);
    MatTVec(s.rotation, panelForce, panelBody);
    float wingPitch = panelMoment[1] + panelBody[2] * af.wingRefX;
    float panelYaw = panelMoment[2];
    if (flcs) wingPitch = panelYaw = 0.0f;

    // Horizontal tail.
    const float capped40 = std::min(s.dynamicPressure, 40.0f);
    const float alphaDeg = s.alpha * kDegPerRad;
    float tail, pitchLaw = 0.0f;
    if (!flcs) {
        const float factor =
            FlapTable(af, offsetof(sAirframeData, tailFlapFactor), c.flapCommandDeg);
        tail = TailLift(s, c, wash, s.bodyAirVelocity, s.liftCoefficient, factor, af);
    } else {
        const float command = FlcsPitchCommand(c, s, weight, af);
        const float a = AngleTable(af.tailLift, (command - s.alpha) * kDegPerRad) * af.flcs[18] -
                        af.flcs[17] * s.alphaRate - af.tailPitchRate * q;
        tail = capped40 * a;
        pitchLaw = Ratio(a, af.flcs[18]);
        FlcsRoll(c, s, af);
    }
    const float machMoment =
        s.mach < af.machMomentStart ? 0.0f : (af.machMomentStart - s.mach) * af.machMomentSlope;
    const float pitchCoupling = -((af.izz - af.ixx) * p * r + (r * r - p * p) * af.ixz);
    const float fuelPitch = (s.tankFuel[5] * af.tankArm[5] + s.tankFuel[0] * af.tankArm[0]) *
                            af.fuelWeightPerUnit * s.loadNormal;
    float pitchSum =
        c.extraMomentFtLb[1] + fuelPitch + tail + engineMoment[1] + wingPitch + machMoment;
    s.pitchMomentSum = pitchSum;
    pitchSum += pitchCoupling;

    const float terrain = c.ground[0].elevationFt;
    // At most the factor of a wing on the ground, however deep a collision pushed it.
    s.groundEffect = s.position[2] < af.spanFt + terrain
                         ? std::exp(-0.1f * std::max(s.position[2] - terrain, 0.0f))
                         : 0.0f;
    const float gearDown = s.gearExtension[0] + s.gearExtension[1] + s.gearExtension[2];
    const float extraDrag = MachTable(af, s.mach) + std::sin(std::fabs(s.beta)) * af.sideslipDrag +
                            gearDown * af.gearDragPerLeg +
                            float(c.flapLever) * af.flapLeverDrag * 0.01f +
                            af.groundEffectDrag * s.groundEffect;
    s.dragCoefficient += extraDrag;

    const float stall = FlapTable(af, offsetof(sAirframeData, stallAngleRad), c.flapCommandDeg);
    const float absAlpha = std::fabs(s.alpha);
    s.stallState = absAlpha > stall ? 3 : absAlpha > stall - 0.028797932657901f ? 1 : 0;

    // Vertical tail.
    const float yawMultiplier = AngleTable(af.yawMultiplier, alphaDeg);
    float yawTerm = yawMultiplier * FinForce(s, c, wash, s.bodyAirVelocity, af);
    if (flcs) {
        const float capped27 = std::min(s.dynamicPressure, 27.0f);
        const float command = FlcsYawCommand(c, s);
        yawTerm += yawMultiplier *
                   (AngleTable(af.finTable, (command - s.beta) * kDegPerRad) * af.flcs[24] -
                    af.flcs[23] * s.betaRate - af.finYawRate * r) *
                   capped27;
    }
    const float propYaw = -(s.alpha - af.wingIncidenceRad) * af.propWash * thrustSum[0];
    const float yawCoupling = -((s.rollAccel - q * r) * af.ixz + (af.ixx - af.iyy) * p * q);
    float yawSum = c.extraMomentFtLb[2] + yawTerm + engineMoment[2] + propYaw + panelYaw;
    s.yawMomentSum = yawSum;
    yawSum += yawCoupling;

    // Forces, model axes.
    const float* air = s.airVelocity;
    float extraDragForce[3], side[3], tailBody[3], tailModel[3], extraModel[3];
    const float dragScale = -0.5f * s.density * v * af.wingArea * extraDrag;
    for (int k = 0; k < 3; ++k) extraDragForce[k] = dragScale * air[k];
    const float bodyZ[3] = {s.rotation[2], s.rotation[5], s.rotation[8]};
    Cross(air, bodyZ, side);
    const float sideScale = 0.5f * s.density * v * (af.extraSideArea + af.sideAreaSum) *
                            std::sin(s.beta) * af.sideForceCoefficient;
    for (float& k : side) k *= sideScale;
    tailBody[0] = 0.0f;
    tailBody[1] = Ratio(yawTerm, af.finArm);
    tailBody[2] = Ratio(tail, af.tailArm);
    MatVec(s.rotation, tailBody, tailModel);
    MatVec(s.rotation, c.extraForceLb, extraModel);
    float aero[3], force[3];
    for (int k = 0; k < 3; ++k) {
        aero[k] = side[k] + extraModel[k] + panelForce[k] + tailModel[k] + extraDragForce[k];
        force[k] = thrustModel[k] + aero[k];
    }
    force[2] -= weight;
    MatTVec(s.rotation, aero, s.aeroForceBody);
    if (flcs) s.aeroForceBody[0] = pitchLaw;

    // Ground.
    float bodyForce[3], gearForce[3], gearMoment[3], contactForce[3], contactMoment[3];
    MatTVec(s.rotation, force, bodyForce);
    GearForces(bodyForce, yawSum, gearForce, gearMoment, af, s, c);
    ContactForces(contactForce, contactMoment, af, s, c);
    for (int k = 0; k < 3; ++k) {
        force[k] += gearForce[k] + contactForce[k];
        gearMoment[k] += contactMoment[k];
    }
    s.gearLoadRatio = -Ratio(gearForce[2], s.weightNegLb);

    if (s.bodyVelocity[0] <= 1.0f) {
        const sGearLeg& nose = af.gear[0];
        const float wheelbase =
            (nose.attach[0] + nose.strut[0]) - (af.gear[1].strut[0] + af.gear[1].attach[0]);
        const float turn = std::sin(float(c.noseSteering) * float(c.rudder) * nose.steeringDeg *
                                    0.0001745329251994f);
        s.steeredHeading += Ratio(turn, wheelbase) * s.bodyVelocity[0] * h;
        float error = s.steeredHeading - s.headingRad;
        if (std::fabs(error) > 3.1415926535898f) error = 0.0f;
        yawSum = (error - r) * af.izz;
    } else {
        s.steeredHeading = s.headingRad;
    }

    // Yaw and pitch.
    IntegrateRate(s.yawTriple, Ratio(yawSum, af.izz), h);
    const float* bodyAir = s.bodyAirVelocity;
    const float beta = std::fabs(bodyAir[0]) >= 0.1f ? std::atan2(bodyAir[1], bodyAir[0]) : 0.0f;
    s.betaRate = Ratio(beta - s.beta, h);
    s.beta = beta;
    s.yawRate = s.yawTriple[1];

    pitchSum += gearMoment[1];
    IntegrateRate(s.pitchTriple, Ratio(pitchSum, af.iyy), h);
    const float alpha = std::fabs(bodyAir[0]) >= 1e-6f
                            ? af.wingIncidenceRad - std::atan2(bodyAir[2], bodyAir[0])
                            : af.wingIncidenceRad;
    s.alphaRate = Ratio(alpha - s.alpha, h);
    s.alpha = alpha;
    s.pitchRate = s.pitchTriple[1];

    // Translation.
    for (int k = 0; k < 3; ++k) {
        IntegrateAxis(s.accel[k], s.velocity[k], s.position[k], Ratio(force[k], mass), h);
    }
    if (!(s.position[2] > 0.0f)) {
        s.position[2] = 0.1f;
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
    for (int k = 0; k < 3; ++k) s.airVelocity[k] = s.velocity[k] - s.wind[k];
    MatTVec(s.rotation, s.airVelocity, s.bodyAirVelocity);

    // Roll.
    const float qNow = s.pitchRate, rNow = s.yawRate;
    const float rollCoupling =
        -((af.iyy - af.izz) * qNow * rNow + (s.rollRate * qNow + s.yawTriple[0]) * af.ixz);
    const float fuelRoll = (s.tankFuel[5] * af.tankArm[5] + s.tankFuel[4] * af.tankArm[4] +
                            s.tankFuel[3] * af.tankArm[3] + s.tankFuel[2] * af.tankArm[2]) *
                           af.fuelWeightPerUnit * s.loadNormal;
    const float rollSum = fuelRoll + c.extraMomentFtLb[0] + engineMoment[0] + torqueSum +
                          panelMoment[0] + gearMoment[0];
    s.rollMomentSum = rollSum;
    s.rollAccel = Ratio(rollSum + rollCoupling, af.ixx);
    s.rollRate += s.rollAccel * h;
    if (flcs && s.gearLoadRatio < 0.25f) {
        const float rollRate = s.rollRate;
        s.rollRate = rollRate * std::cos(s.alpha);
        s.yawRate += rollRate * std::sin(s.alpha);
    }

    // Attitude.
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
    if (std::fabs(s.pitchRad) > 1.57f)
        std::memcpy(s.rotation, next, sizeof next);
    else
        RotationMatrix(s.headingRad, s.pitchRad, s.rollRad, s.rotation);

    // Outputs.
    const float root = std::sqrt(std::max(s.densityRatio, 0.0f));
    s.verticalSpeedFps = s.velocity[2];
    s.tasKnots = v * 0.5925f;
    s.easBodyXKnots = s.bodyAirVelocity[0] * root * 0.5925f;
    s.easKnots = v * root * 0.5925f;
    s.previousYawRate = s.yawRate;

    GearActuator(c, s, af, h);
    if (std::strcmp(af.name, "F-16") == 0)
        AutoFlaps(c, s, af, h);
    else
        FlapActuator(c, s, af, h);
    return h > 0.1f ? 1 : 0;
}

}  // namespace

int32_t RunTableModel(cDescriptionSource& files, sTableWork& work, sFlightControls& controls,
                      sFlightState& state, sAirframeData& airframe, int32_t mode) {
    switch (mode) {
        case kModeLoad:
            return Load(files, work, controls, state, airframe);
        case kModeSubStep:
            return SubStep(work, controls, state, airframe);
        case kModeSettle:
            return Settle(work, controls, state, airframe);
        case kModeRelease:
        default:
            return 0;
    }
}
