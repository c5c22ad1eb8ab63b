#pragma once
// The AI frame: x along world z, y along world x, z along minus world y (world y is up, so AI
// z points down); feet and radians. Headings grow from +x towards +y (atan2(y, x)).
#include "Include/Geometry.h"
#include "Include/Units.h"
#include "Plugins/UnitAI/AIVectors.h"
#include "Plugins/UnitAI/UnitAIApi.h"

inline constexpr double kAIFpsPerMph = 1.4666666666666666;
inline constexpr double kAIRadiansPerDegree = 0.017453292522222223;
// Written to ten digits, as the angle wraps and comparisons of the controllers expect.
inline constexpr double kAIPi = 3.141592654;
inline constexpr double kAITwoPi = 6.283185308;

UNITAI_API sDVector3 WorldToFeet(double xWu, double yWu, double zWu);
UNITAI_API sDVector3 WorldToFeet(const sVector& world);
UNITAI_API sDVector3 MetresToFeet(double xM, double yM, double zM);
UNITAI_API sDVector3 FeetToWorld(sDVector3 feet);  // world units, not yet rounded
UNITAI_API sDVector3 FeetToMetres(sDVector3 feet);

// Brought into (-kAIPi, kAIPi] by whole turns of kAITwoPi; a value that is not finite is
// given back as it is.
UNITAI_API double WrapAngle(double radians);
