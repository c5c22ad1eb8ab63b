/*
 * Advances a body by one Euler step: RigidBodyStep finds the rates from the starting state, then
 * moves position, velocity, turn rates and attitude by them. The other functions are single
 * formulae of motion; some serve the step, while those taking an inertia matrix stand apart from
 * it.
 */
#include "Plugins/UnitAI/RigidBody.h"

#include <cmath>

#include "Plugins/UnitAI/AIRotations.h"

namespace {

constexpr sDMatrix3 kUnit = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

}  // namespace

sDVector3 Gravity() {
    return {0, 0, 32.2};
}

void RigidBodyStep(sRigidBodyState* state, sDVector3 force, double mass, double stepS,
                   sRigidBodyRates* out) {
    const sDMatrix3 body = QuatToDMatrix(state->attitude);
    const sDMatrix3 skew = SkewMatrix(state->rates);
    const sDMatrix4 omega = OmegaMatrix(state->rates);

    sRigidBodyRates rates{};
    // The attitude turns AI frame into body frame, so its transpose brings the body velocity back.
    rates.position = TransposeMultiply(body, state->velocity);
    const bool massUsable = mass > 0 && std::isfinite(mass);
    const sDVector3 forcePart = massUsable ? Divide(force, mass) : sDVector3{0, 0, 0};
    // The cross product is there because velocity is held in a turning frame: 500 ft/s forward
    // with a yaw rate of 0.1 adds -50 ft/s² along y.
    rates.velocity =
        Subtract(Add(forcePart, Multiply(body, Gravity())), Cross(state->rates, state->velocity));
    rates.rates = RatesFromSkew(skew, state->rates);
    rates.attitude = QuaternionRate(omega, state->attitude);

    state->position = EulerStep(state->position, rates.position, stepS);
    state->velocity = EulerStep(state->velocity, rates.velocity, stepS);
    state->rates = EulerStep(state->rates, rates.rates, stepS);
    const sDVector4 q = EulerStep(state->attitude, rates.attitude, stepS);
    // An Euler step stretches the quaternion slightly, so it is brought back to unit length before
    // the matrix is made from it.
    const double length = Length(q);
    if (length > 1e-12 && std::isfinite(length)) state->attitude = Divide(q, length);
    rates.matrix = QuatToDMatrix(state->attitude);
    if (out) *out = rates;
}

sDVector3 PositionRate(const sDMatrix3& a, sDVector3 va, const sDMatrix3& b, sDVector3 vb) {
    return Add(Multiply(a, va), TransposeMultiply(b, vb));
}

sDVector3 VelocityRate(const sDMatrix3& body, sDVector3 gravity, const sDMatrix3& e,
                       const sDMatrix3& skew, sDVector3 velocity, sDVector3 force,
                       sDVector3 position, double mass) {
    const sDMatrix3 ce = Multiply(body, e);
    const sDMatrix3 cee = Multiply(ce, e);
    sDVector3 rate = Multiply(body, gravity);
    rate = Subtract(rate, Multiply(cee, position));
    rate = Subtract(rate, Multiply(Add(skew, ce), velocity));
    return Add(rate, Divide(force, mass));
}

sDMatrix3 InverseInertia(const sDMatrix3& i) {
    // e is the determinant of the x-z block, and the middle term cancels to 1 / I11. With I00 = 2,
    // I22 = 3 and I02 = I20 = 1, e is 5 and the corners become 0.6, -0.2, -0.2 and 0.4. Needs e
    // and I11 other than zero.
    const double e = i.m[2][2] * i.m[0][0] - i.m[0][2] * i.m[0][2];
    const sDMatrix3 rows = {
        {{i.m[2][2], 0, -i.m[0][2]}, {0, e / i.m[1][1], 0}, {-i.m[2][0], 0, i.m[0][0]}}};
    return Scale(rows, 1.0 / e);
}

sDVector3 AngularAcceleration(const sDMatrix3& inertia, sDVector3 moments, const sDMatrix3& skew,
                              sDVector3 rates) {
    const sDMatrix3 inverse = InverseInertia(inertia);
    const sDVector3 gyro = Multiply(Multiply(Multiply(inverse, skew), inertia), rates);
    return Subtract(Multiply(inverse, moments), gyro);
}

sDVector3 RatesFromSkew(const sDMatrix3& skew, sDVector3 rates) {
    // The unit matrices stand where AngularAcceleration has the inverse inertia and the inertia.
    return Multiply(Multiply(Multiply(kUnit, skew), kUnit), rates);
}

sDVector4 QuaternionRate(const sDMatrix4& omega, sDVector4 q) {
    return Multiply(Scale(omega, -0.5), q);
}

double EulerStep(double x, double rate, double stepS) {
    return x + rate * stepS;
}

sDVector3 EulerStep(sDVector3 x, sDVector3 rate, double stepS) {
    return Add(x, Scale(rate, stepS));
}

sDVector4 EulerStep(sDVector4 x, sDVector4 rate, double stepS) {
    return Add(x, Scale(rate, stepS));
}

sDVector3 AccelerationSum(sDVector3 c, double scalar, const sDMatrix3& b, sDVector3 vb,
                          const sDMatrix3& a, sDVector3 va) {
    return Subtract(Add(Divide(c, scalar), Multiply(b, vb)), Multiply(a, va));
}
