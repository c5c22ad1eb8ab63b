#pragma once
// The aircraft's moving parts: propellers turned through ".FKF" animations and main gear legs
// that fold away, each a shape with its animation in the aircraft type's folder, and the
// "ANIM SHAPE:" lines that name them for the parts the aircraft drives.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Tools/DataKit/AnimWriter.h"
#include "Tools/DataKit/OccWriter.h"
#include "Tools/DataKit/ShapeWriter.h"

// A whole turn of a propeller; the last frame meets the first again.
inline constexpr int32_t kPropFrames = 24;
// Gear legs: down at frame 0, folded away at the last frame (kGearFrames - 1).
inline constexpr int32_t kGearFrames = 10;

// One part's files: its shape "<file>.FSD" and, when it moves, its animation "<file>.FKF".
struct sAircraftPartShape {
    std::string file;  // without the extension
    sShapeKit shape;
    bool animated = false;
    sAnimKit animation;
};

struct sAircraftPartsKit {
    std::vector<sOccAnimShape> lines;        // in the order the type file lists them
    std::vector<sAircraftPartShape> shapes;  // every file a line names
};

// Where an aircraft's parts sit, metres in its own axes (x right, y up, z forward).
struct sAircraftPartsLayout {
    std::vector<std::array<double, 3>> hubs;  // propeller hubs
    double bladeM = 1.5;                      // from the hub to the blade's tip
    int32_t blades = 3;
    double gearTrackM = 1.5;  // the main legs' distance from the centre line
    double gearHingeYM = -0.25;
    double gearWheelYM = -1.6;  // the wheel's lowest point, standing
    double gearZM = 0.45;
    bool gearFoldsInward = true;  // else backward, into the engine nacelle
};

sAircraftPartsLayout FighterPartsLayout(double gearTrackM, double gearWheelYM, double gearZM);
sAircraftPartsLayout BomberPartsLayout();

// The propeller (stopped blades and the blurred disc, for the player's own aircraft and for
// everybody else's) and the gear (each leg for the player's own aircraft, both legs down for
// everybody else's).
sAircraftPartsKit AircraftPartsKit(const sAircraftPartsLayout& layout);

// The files of the kit by name, with their contents.
std::vector<std::pair<std::string, std::string>> AircraftPartFiles(const sAircraftPartsKit& kit);
