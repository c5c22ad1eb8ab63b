#pragma once
// What the controllers share inside the library (private): the world
// a host keeps, whole world units, side names, angles in degrees, heading wraps and the count
// of fixed steps a frame owes.
#include <cmath>
#include <cstdint>

#include "Include/PluginAnswer.h"
#include "Include/cISimHost.h"
#include "Include/cIWorldService.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitCore/OccupantData.h"

inline cIWorld* WorldOf(cISimHost* host) {
    cIWorldService* service = host ? host->GetWorldService() : nullptr;
    return service ? service->GetWorld() : nullptr;
}

// "ALL" for a neutral type, else "ALLIED", "AXIS" or "NONE": whom the aircraft and the guns
// spare.
inline const char* AISideOf(cOccupantData* data) {
    if (data && data->IsType("NEUTRAL")) return "ALL";
    if (data && data->IsType("ALLIED")) return "ALLIED";
    if (data && data->IsType("AXIS")) return "AXIS";
    return "NONE";
}
// Ships and vehicles know two sides only.
inline const char* AIAlliedOrAxis(cOccupantData* data) {
    return data && data->IsType("ALLIED") ? "ALLIED" : "AXIS";
}

constexpr double AIDegrees(double degrees) {
    return degrees * kAIRadiansPerDegree;
}
inline constexpr double kAIHalfPi = kAIPi / 2;
// An evading ship or vehicle is on its chosen course within half a degree.
inline constexpr double kAIEvasionDoneRad = AIDegrees(0.5);

// A difference of two headings brought into range by one turn either way.
inline double AIWrapOnce(double error) {
    if (error > kAIPi)
        error -= kAITwoPi;
    else if (error < -kAIPi)
        error += kAITwoPi;
    return error;
}

// The whole fixed steps owed for `owedS` seconds at `stepS` a step (`perSecond` of them a
// second), a hair over the whole part so the running sums' rounding loses no step. Beyond
// `maxSteps` the rest is dropped (a bad frame time must not stall the game): *droppedS tells
// the caller how much time to write off.
inline int64_t AIStepsDue(double owedS, double perSecond, double stepS, int32_t maxSteps,
                          double* droppedS) {
    *droppedS = 0;
    const double due = owedS * perSecond + 1e-6;
    int64_t steps = due > 0 ? int64_t(std::fmin(due, 1e12)) : 0;
    if (steps > maxSteps) {
        *droppedS = double(steps - maxSteps) * stepS;
        steps = maxSteps;
    }
    return steps;
}
