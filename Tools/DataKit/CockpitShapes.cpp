// Our cockpits, in our own numbers: metres in the aircraft's own axes (x right, y up, z
// forward), the panel standing square to the pilot's line of sight.
#include "Tools/DataKit/CockpitShapes.h"

#include <algorithm>
#include <cmath>

#include "Tools/DataKit/AnimWriter.h"
#include "Tools/DataKit/CraftShapes.h"
#include "Tools/DataKit/CraftSkins.h"
#include "Tools/DataKit/ShapeMesh.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFileUnitsPerMetre = 2048.0;
constexpr int32_t kScaleOne = 65536;
constexpr int32_t kPanelW = 256, kPanelH = 128;
constexpr int32_t kCockpitRange = 200;  // seen from inside only

constexpr uint32_t kSightColour = MeshColour(5, 3, 0);
constexpr uint32_t kSightBody = MeshGrey(4);
constexpr uint32_t kNeedle = MeshGrey(19);

// A dial: where it sits on the panel, what it shows and how its needle turns. A dial without a
// part is painted only.
struct sDial {
    const char* part = nullptr;  // the aircraft's part name; null: no needle
    const char* file = nullptr;  // the needle's shape and animation
    double x = 0, y = 0;         // its centre on the panel
    double radius = 0.042;
    double startDeg = 0;    // the needle at 0, clockwise from straight up
    double sweepDeg = 360;  // at the part's full position
    double needle = 0.85;   // length, of the radius
    int ticks = 12;         // marks round the face (over the sweep)
    sSkinRgb arc{0, 0, 0};  // a coloured band on the face's rim; black: none
};

struct sFrameBar {
    sMeshVec a, b;
};

struct sCockpitDesign {
    std::string type;
    sMeshVec eye;
    double panelZ, panelX0, panelX1, panelY0, panelY1;
    sSkinRgb panelColour;
    uint32_t interior;  // the coaming, sides and sight
    double wallX;       // the cockpit's sides
    double sillY;
    std::vector<sDial> dials;
    std::vector<sFrameBar> frames;  // the windscreen's and hood's frames
    uint32_t frameColour;
};

constexpr sSkinRgb kGreenArc{40, 170, 60};
constexpr sSkinRgb kRedArc{200, 40, 30};

std::vector<sDial> FighterDials(double left, double right, double upper, double lower) {
    const double span = right - left;
    auto at = [&](double f) { return left + span * f; };
    return {{"DIALMPH", "NDLMPH", at(0.1), upper, 0.04, 0, 360, 0.85, 20, kGreenArc},
            {"DIALALT100", "NDLALT1", at(0.3), upper, 0.04, 0, 360, 0.9, 10},
            {"DIALALT1000", "NDLALT2", at(0.3), upper, 0.04, 0, 360, 0.55, 10},
            {"DIALRPM", "NDLRPM", at(0.7), upper, 0.04, 0, 360, 0.85, 20, kGreenArc},
            {"DIALOIL", "NDLOIL", at(0.9), upper, 0.036, -135, 270, 0.8, 8, kRedArc},
            {"DIALGAS", "NDLGAS", at(0.1), lower, 0.036, -135, 270, 0.8, 8, kRedArc},
            {"COMPASS", "NDLCOMP", at(0.5), lower, 0.042, 0, 360, 0.85, 36},
            {nullptr, nullptr, at(0.3), lower, 0.036, 0, 360, 0.8, 12},
            {nullptr, nullptr, at(0.7), lower, 0.036, -135, 270, 0.8, 10},
            {nullptr, nullptr, at(0.9), lower, 0.036, -135, 270, 0.8, 10, kGreenArc}};
}

sCockpitDesign P51DCockpit() {
    sCockpitDesign d;
    d.type = "P51D";
    d.eye = {0, 0.9, -0.7};
    d.panelZ = 0.15, d.panelX0 = -0.36, d.panelX1 = 0.36, d.panelY0 = 0.56, d.panelY1 = 0.76;
    d.panelColour = {36, 38, 36};
    d.interior = MeshColour(1, 2, 1);
    d.wallX = 0.42, d.sillY = 0.52;
    d.dials = FighterDials(-0.32, 0.32, 0.71, 0.615);
    // The windscreen: its two posts and its top; the bubble behind has no frame.
    d.frames = {{{-0.34, 0.74, 0.5}, {-0.27, 1.04, 0.1}},
                {{0.34, 0.74, 0.5}, {0.27, 1.04, 0.1}},
                {{-0.27, 1.04, 0.1}, {0.27, 1.04, 0.1}}};
    d.frameColour = MeshGrey(14);
    return d;
}

sCockpitDesign ZeltCockpit() {
    sCockpitDesign d;
    d.type = "ZELT";
    d.eye = {0, 0.78, -0.3};
    d.panelZ = 0.5, d.panelX0 = -0.32, d.panelX1 = 0.32, d.panelY0 = 0.44, d.panelY1 = 0.64;
    d.panelColour = {52, 54, 56};
    d.interior = MeshGrey(6);
    d.wallX = 0.38, d.sillY = 0.48;
    d.dials = FighterDials(-0.28, 0.28, 0.595, 0.505);
    // A hood in frames: the windscreen's posts and top, the side rails and the roof bars.
    d.frames = {
        {{-0.3, 0.62, 0.95}, {-0.24, 0.9, 0.5}},  {{0.3, 0.62, 0.95}, {0.24, 0.9, 0.5}},
        {{-0.24, 0.9, 0.5}, {0.24, 0.9, 0.5}},    {{-0.24, 0.9, 0.5}, {-0.27, 0.9, -0.6}},
        {{0.24, 0.9, 0.5}, {0.27, 0.9, -0.6}},    {{-0.33, 0.72, 0.55}, {-0.34, 0.72, -0.6}},
        {{0.33, 0.72, 0.55}, {0.34, 0.72, -0.6}}, {{-0.27, 0.9, 0.0}, {0.27, 0.9, 0.0}},
        {{-0.34, 0.72, 0.0}, {-0.27, 0.9, 0.0}},  {{0.34, 0.72, 0.0}, {0.27, 0.9, 0.0}}};
    d.frameColour = MeshGrey(5);
    return d;
}

sCockpitDesign VB7Cockpit() {
    sCockpitDesign d;
    d.type = "VB7";
    d.eye = {-0.3, 1.15, 3.6};
    d.panelZ = 4.4, d.panelX0 = -0.75, d.panelX1 = 0.45, d.panelY0 = 0.81, d.panelY1 = 1.01;
    d.panelColour = {50, 52, 54};
    d.interior = MeshGrey(6);
    d.wallX = 0.6, d.sillY = 0.95;
    d.dials = FighterDials(-0.68, 0.08, 0.965, 0.87);
    // The glazed cockpit's many frames ahead and above.
    d.frames = {{{-0.55, 1.0, 5.15}, {-0.5, 1.32, 4.5}}, {{0.05, 1.02, 5.2}, {0.05, 1.33, 4.6}},
                {{0.55, 1.0, 5.15}, {0.5, 1.32, 4.5}},   {{-0.5, 1.32, 4.5}, {0.5, 1.32, 4.5}},
                {{-0.58, 1.22, 4.9}, {0.58, 1.22, 4.9}}, {{-0.5, 1.32, 4.5}, {-0.55, 1.33, 3.2}},
                {{0.5, 1.32, 4.5}, {0.55, 1.33, 3.2}},   {{-0.62, 1.1, 4.6}, {-0.62, 1.1, 3.0}},
                {{0.62, 1.1, 4.6}, {0.62, 1.1, 3.0}}};
    d.frameColour = MeshGrey(6);
    return d;
}

// ---- The panel's picture ---------------------------------------------------------------------

cSkinCanvas PaintPanel(const sCockpitDesign& d) {
    cSkinCanvas panel(kPanelW, kPanelH, d.panelColour);
    // Metres on the panel for a pixel: x from the left edge, y from the top.
    panel.Paint(
        0, 0, kPanelW - 1, kPanelH - 1, d.panelX0, d.panelX1, d.panelY1, d.panelY0,
        [&d](double x, double y, sSkinRgb* c) {
            // A border and screw heads in the corners.
            const double ex = std::min(x - d.panelX0, d.panelX1 - x);
            const double ey = std::min(y - d.panelY0, d.panelY1 - y);
            if (std::min(ex, ey) < 0.006) *c = SkinShade(d.panelColour, 0.6);
            if (std::hypot(ex - 0.018, ey - 0.018) < 0.005) *c = {120, 120, 115};
            for (const sDial& dial : d.dials) {
                const double dx = x - dial.x, dy = y - dial.y;
                const double r = std::hypot(dx, dy);
                if (r > dial.radius * 1.12) continue;
                if (r > dial.radius) {  // the bezel
                    *c = {90, 90, 88};
                    continue;
                }
                *c = {14, 14, 16};
                const double angle = std::atan2(dx, dy) * 180.0 / kPi;  // clockwise
                double along = angle - dial.startDeg;
                while (along < 0) along += 360.0;
                while (along >= 360.0) along -= 360.0;
                const bool onScale = along <= dial.sweepDeg + 0.5;
                if (dial.arc.r || dial.arc.g || dial.arc.b) {
                    const double f = along / std::max(dial.sweepDeg, 1.0);
                    if (onScale && f > 0.55 && f < 0.8 && r > dial.radius * 0.8 &&
                        r < dial.radius * 0.9)
                        *c = dial.arc;
                }
                // Ticks: long every other, on the rim.
                const double step = dial.sweepDeg / dial.ticks;
                const double k = along / step;
                const double off = std::fabs(k - std::round(k)) * step;
                const int index = int(std::lround(k));
                const double inner = index % 2 == 0 ? 0.72 : 0.84;
                if (onScale && off < 2.4 && r > dial.radius * inner && r < dial.radius * 0.97)
                    *c = {230, 230, 220};
            }
            return true;
        });
    return panel;
}

// ---- The needles -----------------------------------------------------------------------------

int32_t FileUnits(double metres) {
    return int32_t(std::lround(metres * kFileUnitsPerMetre));
}

// A needle pointing up from the dial's centre, a hair in front of the panel, and its turn over
// the frames: frame f stands at start + sweep x f / kNeedleFrames.
std::pair<sShapeKit, sAnimKit> Needle(const sCockpitDesign& d, const sDial& dial) {
    sShapeKit shape;
    sShapeKitLevel level;
    level.range = kCockpitRange;
    cShapeMesh mesh(&level);
    const double z = d.panelZ - 0.004;
    const double length = dial.radius * dial.needle, half = dial.radius * 0.07;
    mesh.Face({{dial.x - half, dial.y, z},
               {dial.x, dial.y + length, z},
               {dial.x + half, dial.y, z},
               {dial.x, dial.y - dial.radius * 0.2, z}},
              {0, 0, -1}, kNeedle);
    shape.levels = {level};

    sAnimKit animation;
    animation.length = kNeedleFrames;
    std::vector<sAnimKitKey> keys = {{0, 0, FileUnits(dial.x), FileUnits(dial.y), FileUnits(z)},
                                     {0, 1, kScaleOne, kScaleOne, kScaleOne},
                                     {0, 2, 0, 0, int32_t(std::lround(dial.startDeg))}};
    // Whole degrees, at most a quarter turn a key; each key turns on from the one before.
    const int32_t last = kNeedleFrames - 1;
    const double total = dial.sweepDeg * last / kNeedleFrames;
    const int32_t steps = std::max(1, int32_t(std::ceil(total / 90.0)));
    int32_t turned = 0;
    for (int32_t k = 1; k <= steps; ++k) {
        const int32_t frame = last * k / steps;
        const int32_t angle = int32_t(std::lround(dial.sweepDeg * frame / kNeedleFrames));
        keys.push_back({frame, 2, 0, 0, angle - turned});
        turned = angle;
    }
    animation.nodes.push_back(
        {"needle", "needle", int32_t(level.points.size()), int32_t(level.polygons.size()), keys});
    return {shape, animation};
}

// ---- The cockpit ------------------------------------------------------------------------------

sShapeKit CockpitShape(const sCockpitDesign& d, const std::string& panelSurface,
                       cShapeTextureList* textures) {
    sShapeKit shape;
    sShapeKitLevel level;
    level.range = kCockpitRange;
    cShapeMesh mesh(&level, textures);
    const double x0 = d.panelX0, x1 = d.panelX1, y0 = d.panelY0, y1 = d.panelY1, z = d.panelZ;
    const sMeshVec toPilot = {0, 0, -1};
    mesh.TexturedFace({{x0, y1, z}, {x1, y1, z}, {x1, y0, z}, {x0, y0, z}}, toPilot, panelSurface,
                      {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // The coaming over the panel, its lip a little toward the pilot, and the panel's sides
    // down to the floor.
    const double lip = z - 0.04, front = z + 0.25;
    mesh.Face({{x0 - 0.03, y1, lip},
               {x1 + 0.03, y1, lip},
               {x1 * 0.8, y1 + 0.03, front},
               {x0 * 0.8, y1 + 0.03, front}},
              {0, 1, 0}, d.interior);
    mesh.Face({{x0 - 0.03, y1, lip},
               {x1 + 0.03, y1, lip},
               {x1 + 0.03, y1 - 0.03, lip},
               {x0 - 0.03, y1 - 0.03, lip}},
              toPilot, MeshGrey(3));
    const double floorY = y0 - 0.45, back = d.eye[2] - 0.5;
    const double cx = (x0 + x1) / 2;
    for (double side : {-1.0, 1.0}) {
        const double wall = cx + side * d.wallX;
        mesh.Face(
            {{wall, floorY, back}, {wall, d.sillY, back}, {wall, d.sillY, z}, {wall, floorY, z}},
            {-side, 0, 0}, d.interior);
        // The sill's top, a hand wide.
        mesh.Face({{wall, d.sillY, back},
                   {wall + side * 0.08, d.sillY, back},
                   {wall + side * 0.08, d.sillY, z},
                   {wall, d.sillY, z}},
                  {0, 1, 0}, MeshGrey(8));
        // Between the panel's edge and the side.
        const double edge = side < 0 ? x0 : x1;
        mesh.Face({{edge, y1, z}, {wall, d.sillY, z}, {wall, floorY, z}, {edge, floorY, z}},
                  toPilot, d.interior);
    }
    mesh.Face({{x0, y0, z}, {x1, y0, z}, {x1, floorY, z}, {x0, floorY, z}}, toPilot, MeshGrey(3));

    // The reflector sight on the coaming: its body, the glass's frame and the reticle, which
    // lies on the pilot's line of sight.
    const double ex = d.eye[0], ey = d.eye[1], ez = d.eye[2];
    const double sightZ = ez + 0.6;
    const double bodyTop = ey - 0.1;
    mesh.Box({ex - 0.03, y1 - 0.01, sightZ - 0.04}, {ex + 0.03, bodyTop, sightZ + 0.06},
             kSightBody);
    const double glass = 0.04;
    mesh.Line({ex - glass, bodyTop, sightZ}, {ex - glass, ey + 0.02, sightZ}, MeshGrey(12));
    mesh.Line({ex + glass, bodyTop, sightZ}, {ex + glass, ey + 0.02, sightZ}, MeshGrey(12));
    mesh.Line({ex - glass, ey + 0.02, sightZ}, {ex + glass, ey + 0.02, sightZ}, MeshGrey(12));
    const double ring = 0.6 * std::tan(2.0 * kPi / 180.0);
    const double reticleZ = sightZ + 0.002;
    sMeshVec last{};
    for (int k = 0; k <= 24; ++k) {
        const double a = 2.0 * kPi * k / 24;
        const sMeshVec p = {ex + ring * std::sin(a), ey + ring * std::cos(a), reticleZ};
        if (k > 0) mesh.Line(last, p, kSightColour);
        last = p;
    }
    for (int k = 0; k < 4; ++k) {
        const double a = kPi / 2 * k;
        const double s = std::sin(a), c = std::cos(a);
        mesh.Line({ex + ring * 1.25 * s, ey + ring * 1.25 * c, reticleZ},
                  {ex + ring * 1.9 * s, ey + ring * 1.9 * c, reticleZ}, kSightColour);
    }
    const double dot = ring * 0.12;
    mesh.Line({ex - dot, ey, reticleZ}, {ex + dot, ey, reticleZ}, kSightColour);
    mesh.Line({ex, ey - dot, reticleZ}, {ex, ey + dot, reticleZ}, kSightColour);

    // The windscreen's and hood's frames: slim bars.
    for (const sFrameBar& bar : d.frames) mesh.Cylinder(bar.a, bar.b, 0.012, 4, d.frameColour);

    // Outside, the aircraft's own wings and tail.
    AddAircraftWings(d.type, &mesh);
    shape.levels = {level};
    return shape;
}

sCockpitDesign Design(const std::string& type) {
    if (type == "P51D") return P51DCockpit();
    if (type == "ZELT") return ZeltCockpit();
    return VB7Cockpit();
}

}  // namespace

sCockpitKit CockpitKit(const std::string& type) {
    sCockpitKit kit;
    if (type != "P51D" && type != "ZELT" && type != "VB7") return kit;
    const sCockpitDesign d = Design(type);
    const std::string file = type + "CP";
    const std::string panel = type + "PANEL";
    cShapeTextureList textures;
    const sShapeKit cockpit = CockpitShape(d, panel, &textures);
    kit.files.emplace_back(file + ".FSD", ShapeFsdBytes(cockpit));
    kit.files.emplace_back(file + ".FTI", ShapeFtiBytes(textures.List()));
    kit.files.emplace_back(panel + ".SUR", PaintPanel(d).SurBytes(panel));
    kit.internalShape = file + ".FSD";
    for (const sDial& dial : d.dials) {
        if (!dial.part) continue;
        const auto [needle, animation] = Needle(d, dial);
        kit.files.emplace_back(std::string(dial.file) + ".FSD", ShapeFsdBytes(needle));
        kit.files.emplace_back(std::string(dial.file) + ".FKF", AnimFkfBytes(animation));
        kit.needles.push_back({.name = dial.part,
                               .file = dial.file,
                               .showFirstPerson = true,
                               .showOutside = false,
                               .showOwn = true,
                               .showOthers = false});
    }
    for (int i = 0; i < 3; ++i) kit.eye[i] = d.eye[i];
    return kit;
}
