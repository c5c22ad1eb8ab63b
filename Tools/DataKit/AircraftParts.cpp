// The aircraft's propellers and gear legs, in our own numbers.
#include "Tools/DataKit/AircraftParts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kFileUnitsPerMetre = 2048.0;  // half world units
constexpr int32_t kScaleOne = 65536;
constexpr double kPi = 3.14159265358979323846;

constexpr uint32_t Grey(int step) {  // 0 (black) .. 19 (white)
    return uint32_t(10 + step);
}
constexpr uint32_t kBladeColour = Grey(4);
constexpr uint32_t kBlurColour = Grey(13);
constexpr uint32_t kSpinnerColour = Grey(16);
constexpr uint32_t kLegColour = Grey(11);
constexpr uint32_t kTyreColour = Grey(2);

// Lines of the blurred disc; the engine takes at most 1200 points a shape, and the bomber's
// four discs must fit.
constexpr int kBlurSpokes = 8;

constexpr const char* kPropFile = "PROP";
constexpr const char* kPropDiscFile = "PROPDISC";
constexpr const char* kGearLeftFile = "GEARL";
constexpr const char* kGearRightFile = "GEARR";
constexpr const char* kGearDownFile = "GEARDOWN";

int32_t FileUnits(double metres) {
    return int32_t(std::lround(metres * kFileUnitsPerMetre));
}

// A flat blade from the hub outward at `angle` (radians from +x toward +y), `width` across.
void AddBlade(sShapeKitLevel* level, const std::array<double, 3>& hub, double angle, double fromM,
              double toM, double width, double thick, uint32_t code) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double along[2] = {c, s}, across[2] = {-s, c};
    auto corner = [&](double r, double w, double z) -> std::array<double, 3> {
        return {hub[0] + r * along[0] + w * across[0], hub[1] + r * along[1] + w * across[1],
                hub[2] + z};
    };
    const double h = width / 2, t = thick / 2;
    ShapeKitAddBlock(
        level,
        {{corner(fromM, -h, -t), corner(toM, -h, -t), corner(toM, h, -t), corner(fromM, h, -t)}},
        {{corner(fromM, -h, t), corner(toM, -h, t), corner(toM, h, t), corner(fromM, h, t)}}, code);
}

void AddSpinner(sShapeKitLevel* level, const std::array<double, 3>& hub) {
    ShapeKitAddBox(level, {hub[0] - 0.18, hub[1] - 0.18, hub[2] - 0.1},
                   {hub[0] + 0.18, hub[1] + 0.18, hub[2] + 0.3}, kSpinnerColour);
}

// The keys of a node resting at `at` (metres, from its parent) that turns through `degrees`
// about one axis (0 x, 2 z) between frame 0 and `lastFrame`, in steps of at most 90 degrees:
// each rotation key turns on from the one before it.
std::vector<sAnimKitKey> TurningKeys(const std::array<double, 3>& at, int axis, int32_t degrees,
                                     int32_t lastFrame) {
    std::vector<sAnimKitKey> keys = {{0, 0, FileUnits(at[0]), FileUnits(at[1]), FileUnits(at[2])},
                                     {0, 1, kScaleOne, kScaleOne, kScaleOne},
                                     {0, 2, 0, 0, 0}};
    const int32_t steps = std::max<int32_t>(1, (std::abs(degrees) + 89) / 90);
    for (int32_t k = 1; k <= steps; ++k) {
        sAnimKitKey key{lastFrame * k / steps, 2, 0, 0, 0};
        const int32_t turn = degrees * k / steps - degrees * (k - 1) / steps;
        (axis == 0 ? key.x : key.z) = turn;
        keys.push_back(key);
    }
    return keys;
}

// Every hub's blades (or blur spokes) as a child node of a still root, each turning once about
// its own hub over the animation.
sAircraftPartShape Propeller(const sAircraftPartsLayout& layout, bool blurred) {
    sAircraftPartShape part;
    part.file = blurred ? kPropDiscFile : kPropFile;
    part.animated = true;
    sShapeKitLevel level;
    level.range = 3000;
    part.animation.length = kPropFrames;
    part.animation.nodes.push_back(
        {"prop",
         "prop",
         0,
         0,
         {{0, 0, 0, 0, 0}, {0, 1, kScaleOne, kScaleOne, kScaleOne}, {0, 2, 0, 0, 0}}});
    int hubIndex = 0;
    for (const auto& hub : layout.hubs) {
        const size_t points = level.points.size(), polygons = level.polygons.size();
        AddSpinner(&level, hub);
        const int spokes = blurred ? kBlurSpokes : layout.blades;
        for (int b = 0; b < spokes; ++b) {
            const double angle = kPi / 2 + 2 * kPi * b / spokes;
            if (blurred) {
                AddBlade(&level, hub, angle, layout.bladeM * 0.6, layout.bladeM, 0.05, 0.02,
                         kBlurColour);
            } else {
                AddBlade(&level, hub, angle, 0.1, layout.bladeM, 0.22, 0.06, kBladeColour);
            }
        }
        const std::string name = "hub" + std::to_string(++hubIndex);
        part.animation.nodes.push_back({"." + name, name, int32_t(level.points.size() - points),
                                        int32_t(level.polygons.size() - polygons),
                                        TurningKeys(hub, 2, 360, kPropFrames)});
    }
    part.shape.levels = {level};
    return part;
}

// A main leg with its wheel hanging from the hinge at (x, hinge y, z).
void AddLeg(sShapeKitLevel* level, const sAircraftPartsLayout& layout, double x) {
    const double wheelR = 0.3, y0 = layout.gearWheelYM, z = layout.gearZM;
    ShapeKitAddBox(level, {x - 0.05, y0 + wheelR, z - 0.05},
                   {x + 0.05, layout.gearHingeYM, z + 0.05}, kLegColour);
    ShapeKitAddBox(level, {x - 0.1, y0, z - wheelR}, {x + 0.1, y0 + 2 * wheelR, z + wheelR},
                   kTyreColour);
}

// One leg folding about its hinge: inward (the wheel toward the centre line) or backward.
sAircraftPartShape GearLeg(const sAircraftPartsLayout& layout, bool left) {
    sAircraftPartShape part;
    part.file = left ? kGearLeftFile : kGearRightFile;
    part.animated = true;
    const double x = left ? -layout.gearTrackM : layout.gearTrackM;
    sShapeKitLevel level;
    level.range = 2000;
    AddLeg(&level, layout, x);
    part.shape.levels = {level};
    part.animation.length = kGearFrames;
    // A turn about z by a positive angle carries a point below the hinge toward -x, and one
    // about x by a negative angle carries it backward.
    const int32_t inward = left ? -90 : 90;
    part.animation.nodes.push_back(
        {"leg", "leg", int32_t(level.points.size()), int32_t(level.polygons.size()),
         layout.gearFoldsInward
             ? TurningKeys({x, layout.gearHingeYM, layout.gearZM}, 2, inward, kGearFrames - 1)
             : TurningKeys({x, layout.gearHingeYM, layout.gearZM}, 0, -90, kGearFrames - 1)});
    return part;
}

sAircraftPartShape GearDown(const sAircraftPartsLayout& layout) {
    sAircraftPartShape part;
    part.file = kGearDownFile;
    sShapeKitLevel level;
    level.range = 2000;
    AddLeg(&level, layout, -layout.gearTrackM);
    AddLeg(&level, layout, layout.gearTrackM);
    part.shape.levels = {level};
    return part;
}

// Seen from outside only; by the player in his own aircraft (own) or by everybody else.
sOccAnimShape Line(const char* name, const char* file, bool own) {
    return {.name = name, .file = file, .showOwn = own, .showOthers = !own};
}

}  // namespace

sAircraftPartsLayout FighterPartsLayout(double gearTrackM, double gearWheelYM, double gearZM) {
    sAircraftPartsLayout layout;
    layout.hubs = {{0.0, 0.05, 4.85}};
    layout.gearTrackM = gearTrackM;
    layout.gearWheelYM = gearWheelYM;
    layout.gearZM = gearZM;
    return layout;
}

sAircraftPartsLayout BomberPartsLayout() {
    sAircraftPartsLayout layout;
    for (double x : {-4.5, 4.5}) layout.hubs.push_back({x, -0.4, 4.55});
    layout.bladeM = 1.6;
    layout.gearTrackM = 4.5;
    layout.gearHingeYM = -1.0;
    layout.gearWheelYM = -2.6;
    layout.gearZM = 1.5;
    layout.gearFoldsInward = false;
    return layout;
}

sAircraftPartsKit AircraftPartsKit(const sAircraftPartsLayout& layout) {
    sAircraftPartsKit kit;
    kit.shapes = {Propeller(layout, false), Propeller(layout, true), GearLeg(layout, true),
                  GearLeg(layout, false), GearDown(layout)};
    kit.lines = {
        Line("PROPSTOP", kPropFile, true),        Line("PROPMOVE", kPropDiscFile, true),
        Line("NETPROPSTOP", kPropFile, false),    Line("NETPROPBLUR", kPropDiscFile, false),
        Line("GEARLEFT", kGearLeftFile, true),    Line("GEARRIGHT", kGearRightFile, true),
        Line("GEARPOPDOWN", kGearDownFile, false)};
    return kit;
}

std::vector<std::pair<std::string, std::string>> AircraftPartFiles(const sAircraftPartsKit& kit) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const sAircraftPartShape& part : kit.shapes) {
        files.emplace_back(part.file + ".FSD", ShapeFsdBytes(part.shape));
        if (part.animated) files.emplace_back(part.file + ".FKF", AnimFkfBytes(part.animation));
    }
    return files;
}
