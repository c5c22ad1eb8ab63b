// The run operation of the table model: load, one sub-step (TableSubStep.cpp), release, and the
// settle after placement. Every division by a record value or by a speed that can be zero at
// rest is guarded.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Include/Units.h"
#include "Plugins/AeroTable/DescriptionSource.h"
#include "Plugins/AeroTable/TableModel.h"
#include "Plugins/AeroTable/Vec3.h"

namespace {

bool AnyGearDown(const sFlightControls& c) {
    return c.gearLever[0] == 1 || c.gearLever[1] == 1 || c.gearLever[2] == 1;
}

// The angle of attack that carries the weight at the state's speed (mode 0 step 5).
float TrimAlpha(const sFlightControls& c, sFlightState& s, sAirframeData& af, float v) {
    // Near rest the lift needed would grow without bound, so the angle already in the state
    // stands; a speed that is not a number ends here too.
    if (!(v > 20.0f)) return s.alpha;
    const float weight = AircraftWeight(s, af);
    if (af.flcsFlag == 1) {
        // Neither Load nor Settle has worked out the dynamic pressure for this speed, so it is
        // stored before the pitch law is given the state.
        s.dynamicPressure = s.density * v * v / 2.0f;
        return FlcsPitchCommand(c, s, weight, af);
    }
    // Lift coefficient for level flight: 10000 lb on 250 ft² at 300 ft/s and density 0.002377
    // needs 20000 / 53482 = 0.374. The flaps' share comes off before the wing's table is searched.
    const float needed = Ratio(2.0f * weight, af.wingArea * s.density * v * v);
    const float flapLift = FlapTable(af, offsetof(sAirframeData, flapLift), c.flapCommandDeg);
    return InverseLift(af, needed - flapLift, 0, 25) * kRadPerDeg;
}

void BodyAirFromAlpha(sFlightState& s, const sAirframeData& af, float v) {
    // The inverse of the sub-step's angle of attack, incidence - atan2(z, x): alpha 0.1 with
    // incidence 0.02 gives 0.08 here and reads back as 0.1.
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
        // Until real ground is supplied, each leg stands over a level surface at zero elevation
        // with its normal straight up.
        c.ground[leg].normal[2] = 1.0f;
        c.gearLever[leg] = 1;
    }
    for (int32_t i = 0; i < kMaxEngines; ++i) {
        c.mixture[i] = 100;
        c.superchargerGear[i] = 2;
        // Held within the int32_t range, because converting a float beyond it is undefined.
        c.propRpmSetting[i] = int32_t(std::clamp(af.ratedRpm, -2e9f, 2e9f));
    }
    c.noseSteering = 1;
}

int32_t Load(cDescriptionSource& files, sTableWork& w, sFlightControls& c, sFlightState& s,
             sAirframeData& af) {
    if (LoadAirframe(files, &af, &w, &s) != 0 || !AirframeUsable(af)) return 1;
    // Has to be set before the sub-step at the end of the load, where the wing's lift coefficient
    // is clamped to it.
    w.liftLimit = LiftCoefficientLimit(af);
    s.tasFps = w.startAirspeedKnots * float(kFpsPerKnot);
    s.verticalSpeedFps = 0.0f;
    RotationMatrix(s.headingRad, s.pitchRad, s.rollRad, s.rotation);
    for (float& a : s.accel) a = 0.0f;
    s.position[0] = w.startX;
    s.position[1] = w.startY;
    s.position[2] = w.startAltitude;
    s.loadLateral = s.loadLongitudinal = 0.0f;
    s.loadNormal = 1.0f;
    // Clears a run of bytes from aeroForceBody up to, but not including, modelTimeS. It depends on
    // the field order of sFlightState: a field moved into the run is zeroed here, and one moved
    // out keeps its old value.
    std::memset(reinterpret_cast<unsigned char*>(&s) + offsetof(sFlightState, aeroForceBody), 0,
                offsetof(sFlightState, modelTimeS) - offsetof(sFlightState, aeroForceBody));
    ResetControls(c, af);

    // Needs the altitude set above, and supplies the density for the trim and the temperature
    // ratio for the gauges.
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
    // TrimAlpha hands this value back when the starting speed is 20 ft/s or less.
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
    // One sub-step fills the outputs, among them tasKnots, from which Settle takes its speed. It
    // also advances the clock and the position by work.h.
    RunTableModel(files, w, c, s, af, kModeSubStep);
    return 0;
}

int32_t Settle(sTableWork& w, sFlightControls& c, sFlightState& s, sAirframeData& af) {
    w.startX = s.position[0];
    w.startY = s.position[1];
    w.startAltitude = s.position[2];
    const float v = s.tasKnots * float(kFpsPerKnot);
    Atmosphere(w, &s);
    // Rebuilt from the angles before the wheel points and velocities below are turned with it.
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
    // The sub-step copies its yaw and pitch rates from these triples and extrapolates from their
    // last derivative, so clearing the rates alone would let the old motion return.
    for (int i = 0; i < 3; ++i) s.pitchTriple[i] = s.yawTriple[i] = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // The trimmed velocity is relative to the air; adding the wind gives the velocity over the
        // ground, so the airspeed stays v whatever the wind.
        s.velocity[i] = s.airVelocity[i] + s.wind[i];
        s.accel[i] = 0.0f;
    }
    s.position[0] = w.startX;
    s.position[1] = w.startY;
    s.position[2] = w.startAltitude;
    MatTVec(s.rotation, s.velocity, s.bodyVelocity);
    for (int i = 0; i < 3; ++i) s.airVelocity[i] = s.velocity[i] - s.wind[i];
    for (float& line : s.fuelLine) line = af.fuelLineCapacity;
    // Up to 1 ft/s forward the ground step turns the aircraft towards this heading; an old value
    // would swing it away from where it was placed.
    s.steeredHeading = s.headingRad;
    s.rollAccel = 0.0f;
    return 0;
}

}  // namespace

// Load calls back into this with kModeSubStep, which does not load again. Release and unknown
// modes change nothing and return 0.
int32_t RunTableModel(cDescriptionSource& files, sTableWork& work, sFlightControls& controls,
                      sFlightState& state, sAirframeData& airframe, int32_t mode) {
    switch (mode) {
        case kModeLoad:
            return Load(files, work, controls, state, airframe);
        case kModeSubStep:
            return TableSubStep(work, controls, state, airframe);
        case kModeSettle:
            return Settle(work, controls, state, airframe);
        case kModeRelease:
        default:
            return 0;
    }
}
