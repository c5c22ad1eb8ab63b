/*
 * Converts vectors between world axes and the AI frame by swapping axes, negating the vertical one
 * and scaling, and folds angles into one turn.
 */
#include "Plugins/UnitAI/AIFrame.h"

#include <cmath>

sDVector3 WorldToFeet(double xWu, double yWu, double zWu) {
    return {zWu * kFeetPerWu, xWu * kFeetPerWu, -yWu * kFeetPerWu};
}

sDVector3 WorldToFeet(const sVector& world) {
    return WorldToFeet(world.x, world.y, world.z);
}

sDVector3 MetresToFeet(double xM, double yM, double zM) {
    // Metres go through the world-unit formula and are scaled afterwards by 1024, the world units
    // in a metre.
    return Scale(WorldToFeet(xM, yM, zM), 1024.0);
}

sDVector3 FeetToWorld(sDVector3 feet) {
    return {feet.y * kWuPerFoot, -feet.z * kWuPerFoot, feet.x * kWuPerFoot};
}

sDVector3 FeetToMetres(sDVector3 feet) {
    return Scale(FeetToWorld(feet), 0.0009765625);
}

double WrapAngle(double radians) {
    if (!std::isfinite(radians)) return radians;
    if (radians > kAIPi || radians <= -kAIPi) {
        // Whole turns at once, so a far-off value does not loop.
        radians -= kAITwoPi * std::floor((radians + kAIPi) / kAITwoPi);
        // -kAIPi leaves the floor step unchanged; this moves it to kAIPi, the end the range
        // includes.
        if (radians <= -kAIPi) radians += kAITwoPi;
        if (radians > kAIPi) radians -= kAITwoPi;
    }
    return radians;
}
