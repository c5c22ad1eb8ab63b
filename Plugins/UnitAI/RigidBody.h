#pragma once
// The simple rigid body the AI aircraft flies as: one explicit Euler step a call, in the AI frame
// (feet, seconds, radians; z down). The velocity and the forces are in the body frame; the
// attitude is the unit quaternion from the AI frame to the body frame.
#include "Plugins/UnitAI/AIVectors.h"
#include "Plugins/UnitAI/UnitAIApi.h"

struct sRigidBodyState {
    sDVector3 position;  // feet, AI frame
    sDVector3 velocity;  // feet per second, body frame
    sDVector3 rates;     // p, q, r in radians per second
    sDVector4 attitude;  // unit quaternion
};

// What one step found, all taken from the state at the start of the step.
struct sRigidBodyRates {
    sDVector3 position;
    sDVector3 velocity;
    sDVector3 rates;  // always zero: the body has unit inertia and the caller sets the rates
    sDVector4 attitude;
    sDMatrix3 matrix;  // of the new attitude
};

// A mass that is not above 0 (or not finite) applies no force rather than filling the state
// with infinities; a quaternion that cannot be normalised keeps its previous value.
UNITAI_API void RigidBodyStep(sRigidBodyState* state, sDVector3 force, double mass, double stepS,
                              sRigidBodyRates* out);

UNITAI_API sDVector3 Gravity();  // (0, 0, 32.2) ft/s², z down
// A a + Bᵀ b.
UNITAI_API sDVector3 PositionRate(const sDMatrix3& a, sDVector3 va, const sDMatrix3& b,
                                  sDVector3 vb);
// C g - (C E E) position - (S + C E) velocity + force / mass.
UNITAI_API sDVector3 VelocityRate(const sDMatrix3& body, sDVector3 gravity, const sDMatrix3& e,
                                  const sDMatrix3& skew, sDVector3 velocity, sDVector3 force,
                                  sDVector3 position, double mass);
// Uses I00, I11, I22, I02 and I20 only.
UNITAI_API sDMatrix3 InverseInertia(const sDMatrix3& inertia);
// I⁻¹ M - I⁻¹ S I ω.
UNITAI_API sDVector3 AngularAcceleration(const sDMatrix3& inertia, sDVector3 moments,
                                         const sDMatrix3& skew, sDVector3 rates);
// S ω: the angular acceleration with the unit inertia.
UNITAI_API sDVector3 RatesFromSkew(const sDMatrix3& skew, sDVector3 rates);
// -0.5 W q.
UNITAI_API sDVector4 QuaternionRate(const sDMatrix4& omega, sDVector4 q);
UNITAI_API double EulerStep(double x, double rate, double stepS);
UNITAI_API sDVector3 EulerStep(sDVector3 x, sDVector3 rate, double stepS);
UNITAI_API sDVector4 EulerStep(sDVector4 x, sDVector4 rate, double stepS);
// c / scalar + B b - A a.
UNITAI_API sDVector3 AccelerationSum(sDVector3 c, double scalar, const sDMatrix3& b, sDVector3 vb,
                                     const sDMatrix3& a, sDVector3 va);
