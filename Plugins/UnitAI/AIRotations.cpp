/*
 * Builds rotation matrices and quaternions from pitch, roll and heading, takes the angles back out
 * of a matrix, and derives angle rates and flow angles. Each function works from its arguments
 * alone, with angles in radians. EulerToDMatrix and DMatrixToEuler belong together: the second
 * reads the cells that give back one angle each, so a change of layout or sign must be made in
 * both.
 */
#include "Plugins/UnitAI/AIRotations.h"

#include <algorithm>
#include <cmath>

sDMatrix3 EulerToDMatrix(double pitch, double roll, double heading) {
    const double ct = std::cos(pitch), st = std::sin(pitch);
    const double cf = std::cos(roll), sf = std::sin(roll);
    const double cp = std::cos(heading), sp = std::sin(heading);
    return {{{cp * ct, ct * sp, -st},
             {cp * st * sf - sp * cf, st * sp * sf + cp * cf, ct * sf},
             {sp * sf + cf * cp * st, cf * sp * st - cp * sf, ct * cf}}};
}

// Expects a unit quaternion: the cells are sums of products of two components, so a length of 2
// would scale the matrix by 4.
sDMatrix3 QuatToDMatrix(sDVector4 q) {
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    return {{{w * w + x * x - y * y - z * z, 2 * (w * z + x * y), 2 * (x * z - w * y)},
             {2 * (x * y - w * z), w * w - x * x + y * y - z * z, 2 * (w * x + y * z)},
             {2 * (w * y + x * z), 2 * (y * z - w * x), w * w - x * x - y * y + z * z}}};
}

sDVector3 DMatrixToEuler(const sDMatrix3& m) {
    sDVector3 out;
    // Rounding can push the cell just past 1 or -1, where asin gives NaN.
    out.x = -std::asin(std::clamp(m.m[0][2], -1.0, 1.0));
    // The cells hold ct * sf and ct * cf, so the cosine of pitch cancels in the quotient and
    // leaves roll.
    out.y = std::fabs(m.m[2][2]) >= 1e-27 ? std::atan2(m.m[1][2], m.m[2][2]) : 0.0;
    out.z = std::fabs(m.m[0][0]) >= 1e-27 ? std::atan2(m.m[0][1], m.m[0][0]) : 0.0;
    return out;
}

sDVector4 EulerToQuat(double pitch, double roll, double heading) {
    const double ct = std::cos(pitch / 2), st = std::sin(pitch / 2);
    const double cf = std::cos(roll / 2), sf = std::sin(roll / 2);
    const double cp = std::cos(heading / 2), sp = std::sin(heading / 2);
    return {cp * cf * ct + sp * sf * st, ct * sf * cp - cf * st * sp, ct * sp * sf + cf * st * cp,
            ct * cf * sp - cp * sf * st};
}

// Pitch must stay off a quarter turn, where tan(pitch) and 1 / cos(pitch) grow without bound.
sDMatrix3 EulerRateMatrix(double pitch, double roll) {
    const double sf = std::sin(roll), cf = std::cos(roll);
    const double tt = std::tan(pitch), ct = std::cos(pitch);
    return {{{1, sf * tt, cf * tt}, {0, cf, -sf}, {0, sf / ct, cf / ct}}};
}

// The result holds the roll, pitch and heading rates in that order, unlike DMatrixToEuler, which
// puts pitch first.
sDVector3 EulerRates(double pitch, double roll, sDVector3 bodyRates) {
    return Multiply(EulerRateMatrix(pitch, roll), bodyRates);
}

// Equals the transpose of EulerToDMatrix(a, -b, 0).
sDMatrix3 PitchRollMatrix(double a, double b) {
    const double ca = std::cos(a), sa = std::sin(a);
    const double cb = std::cos(b), sb = std::sin(b);
    return {{{ca, -sb * sa, sa * cb}, {0, cb, sb}, {-sa, -sb * ca, ca * cb}}};
}

// Times a column v it gives the cross product of r and v.
sDMatrix3 SkewMatrix(sDVector3 r) {
    return {{{0, -r.z, r.y}, {r.z, 0, -r.x}, {-r.y, r.x, 0}}};
}

sDMatrix3 SkewX(double p) {
    return SkewMatrix({p, 0, 0});
}

// The lower right 3 by 3 block is SkewMatrix(r); the first row holds r and the first column -r.
sDMatrix4 OmegaMatrix(sDVector3 r) {
    return {{{0, r.x, r.y, r.z}, {-r.x, 0, -r.z, r.y}, {-r.y, r.z, 0, -r.x}, {-r.z, -r.y, r.x, 0}}};
}

namespace {

sDVector3 PointVelocity(sDVector3 velocity, sDVector3 rates, sDVector3 offset) {
    return Add(velocity, Cross(rates, offset));
}

}  // namespace

// The thresholds test u.x itself, not its size: a body moving backwards has no flow angles.
double AngleOfAttack(sDVector3 velocity, sDVector3 rates, sDVector3 offset) {
    const sDVector3 u = PointVelocity(velocity, rates, offset);
    return u.x >= 1e-37 ? std::atan2(u.z, u.x) : 0.0;
}

double Sideslip(sDVector3 velocity, sDVector3 rates, sDVector3 offset) {
    const sDVector3 u = PointVelocity(velocity, rates, offset);
    // Only the x and y parts count: u = (100, 10, 0) gives atan2(10, 100), about 0.0997 rad.
    return u.x >= 1e-27 ? std::atan2(u.y, u.x) : 0.0;
}
