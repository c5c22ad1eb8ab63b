#pragma once
// Rotations of the AI frame. Angles in radians: pitch θ, roll φ, heading ψ. The direction-cosine
// matrices turn AI-frame vectors into the body frame; quaternions are unit (w, x, y, z).
#include "Plugins/UnitAI/AIVectors.h"
#include "Plugins/UnitAI/UnitAIApi.h"

UNITAI_API sDMatrix3 EulerToDMatrix(double pitch, double roll, double heading);
UNITAI_API sDMatrix3 QuatToDMatrix(sDVector4 q);
// (x pitch, y roll, z heading). Roll and heading are 0 where their cosine term is below 1e-27,
// as at a pitch of exactly a right angle.
UNITAI_API sDVector3 DMatrixToEuler(const sDMatrix3& m);
UNITAI_API sDVector4 EulerToQuat(double pitch, double roll, double heading);

UNITAI_API sDMatrix3 EulerRateMatrix(double pitch, double roll);
UNITAI_API sDVector3 EulerRates(double pitch, double roll, sDVector3 bodyRates);
UNITAI_API sDMatrix3 PitchRollMatrix(double a, double b);
// Times v gives rates × v.
UNITAI_API sDMatrix3 SkewMatrix(sDVector3 rates);
UNITAI_API sDMatrix3 SkewX(double p);
// For the quaternion rate of the integrator.
UNITAI_API sDMatrix4 OmegaMatrix(sDVector3 rates);

// Flow angles at the point offset from a body moving with velocity and body rates.
UNITAI_API double AngleOfAttack(sDVector3 velocity, sDVector3 rates, sDVector3 offset);
UNITAI_API double Sideslip(sDVector3 velocity, sDVector3 rates, sDVector3 offset);
