// One frame of the vector model. Angles are rebuilt into a matrix, turned by the stick, and read
// back; the speed comes from the throttle alone.
#include <algorithm>
#include <cmath>

#include "Include/Units.h"
#include "Include/Units.h"
#include "Include/cISimHost.h"
#include "Plugins/AeroVector/VectorFlightModel.h"

namespace {

constexpr double kTwoPi = 6.2831855;
constexpr double kPi = kTwoPi / 2.0;
constexpr int32_t kShiftKey = 16;
constexpr int32_t kControlKey = 17;

// Into [0, 2π), then above π down by a turn. fmod rather than repeated subtraction so a huge
// angle cannot hold the frame; an angle that is not a number counts as 0.
double WrapAngle(double angle) {
    if (!std::isfinite(angle)) return 0.0;
    angle = std::fmod(angle, kTwoPi);
    if (angle < 0.0) angle += kTwoPi;
    if (angle > kPi) angle -= kTwoPi;
    return angle;
}

struct sRows {
    double r[3][3];
};

sRows MatrixFromAngles(double pitch, double heading, double roll) {
    const double sp = std::sin(pitch), cp = std::cos(pitch);
    const double sh = std::sin(heading), ch = std::cos(heading);
    const double sr = std::sin(roll), cr = std::cos(roll);
    return {{{cr * ch - sp * sr * sh, -sr * cp, ch * sp * sr + sh * cr},
             {cr * sp * sh + ch * sr, cp * cr, sr * sh - ch * sp * cr},
             {-sh * cp, sp, ch * cp}}};
}

// Row a becomes c a + s b and row b becomes c b - s a (signs chosen by the caller).
void Turn(double* a, double* b, double c, double sa, double sb) {
    for (int i = 0; i < 3; ++i) {
        const double oldA = a[i], oldB = b[i];
        a[i] = c * oldA + sa * oldB;
        b[i] = c * oldB + sb * oldA;
    }
}

double ClampedAcos(double ratio) {
    if (ratio < -1.0 || ratio > 1.0 || !std::isfinite(ratio)) ratio = 1.0;
    return std::acos(ratio);
}

}  // namespace

void VectorStep(float frameS, const sFlightControls& controls, sFlightState* state,
                sAirframeData* airframe, cISimHost* host) {
    sFlightState& s = *state;
    if (!std::isfinite(frameS)) frameS = 0.0f;
    sRows m =
        MatrixFromAngles(WrapAngle(s.pitchRad), WrapAngle(s.headingRad), WrapAngle(s.rollRad));

    // Coarse stick steps, as a keyboard gives them.
    int32_t aileron = controls.aileron / 20 * 10;
    int32_t elevator = controls.elevator / 20 * 10;
    int32_t rudder = controls.rudder / 20 * 10;
    // A local copy: doubling the record's throttle would double it again every frame for any
    // caller that does not refill it.
    double throttle = controls.throttle[0];
    if (!std::isfinite(throttle)) throttle = 0.0;
    if (host && host->IsKeyDown(kShiftKey)) {
        aileron /= 2;
        elevator /= 2;
        rudder /= 2;
        if (host->IsKeyDown(kControlKey)) throttle *= 2.0;
    }

    const double e = double(frameS) / 32.0;
    // A positive rudder yaws the nose left, as in the table model (the ',' key's side).
    if (const double a = -rudder * e * 0.01; a != 0.0) {
        const double c = std::cos(a), sn = std::sin(-a);
        Turn(m.r[0], m.r[2], c, -sn, sn);
    }
    // A positive elevator is the stick pushed forward and puts the nose down, as in the table
    // model and on the input device's pitch channel.
    if (const double a = -elevator * e * 0.01; a != 0.0) {
        const double c = std::cos(a), sn = std::sin(-a);
        Turn(m.r[1], m.r[2], c, sn, -sn);
    }
    if (const double a = -aileron * e * 0.01; a != 0.0) {
        const double c = std::cos(a), sn = std::sin(-a);
        Turn(m.r[0], m.r[1], c, sn, -sn);
    }

    const double f = throttle * 0.3;
    const double speedMps = f * f;
    const double step = double(frameS) * kFeetPerMetre;
    s.position[0] = float(s.position[0] + speedMps * m.r[2][2] * step);
    s.position[1] = float(s.position[1] + speedMps * m.r[2][0] * step);
    s.position[2] = float(s.position[2] + speedMps * m.r[2][1] * step);

    s.bodyAirVelocity[0] = float(speedMps * kFeetPerMetre);
    s.bodyAirVelocity[1] = -0.0f;
    s.bodyAirVelocity[2] = 0.0f;
    s.engineRpm[0] = float(throttle);
    airframe->ratedRpm = 100.0f;

    const double pitch = std::asin(std::clamp(m.r[2][1], -1.0, 1.0));
    const double cp = std::cos(pitch);
    if (cp != 0.0) {
        double heading = ClampedAcos(m.r[2][2] / cp);
        if (-m.r[2][0] / cp < 0.0) heading = kTwoPi - heading;
        double roll = ClampedAcos(m.r[1][1] / cp);
        if (-m.r[0][1] / cp < 0.0) roll = kTwoPi - roll;
        s.pitchRad = float(pitch);
        s.headingRad = float(heading);
        s.rollRad = float(roll);
    }

    if (host) {
        const int32_t worldX = ToWholeUnits(0.5 - double(s.position[1]) * kWuPerFoot);
        const int32_t worldZ = ToWholeUnits(double(s.position[0]) * kWuPerFoot + 0.5);
        const double floorFt =
            host->GetTerrainHeight(worldX, worldZ, uint32_t(-1)) * kFeetPerWu + 1.0;
        if (floorFt > s.position[2]) s.position[2] = float(floorFt);
    }
}
