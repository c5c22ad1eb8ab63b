#pragma once
// The cockpit each flyable type shows its pilot: the instrument panel (a picture of its dials),
// the coaming with the reflector sight and its reticle, the cockpit's sides, the windscreen's
// frame and, outside, the aircraft's own wings; and the instruments' needles, each a shape
// turned by its animation as the aircraft drives the part it is named for (airspeed, altitude,
// engine speed, fuel, oil, compass). Shown from the cockpit only, to the aircraft's own pilot.
#include <string>
#include <utility>
#include <vector>

#include "Tools/DataKit/OccWriter.h"

struct sCockpitKit {
    std::vector<std::pair<std::string, std::string>> files;  // by name
    std::string internalShape;                               // the cockpit's file, ".FSD" too
    std::vector<sOccAnimShape> needles;                      // the type file's lines
    double eye[3] = {0, 0, 0};                               // the pilot's eye, metres
};

// For "P51D", "ZELT" and "VB7"; empty for another type.
sCockpitKit CockpitKit(const std::string& type);

// The needles' animations: a frame per this many of a dial's sweep.
inline constexpr int32_t kNeedleFrames = 72;
