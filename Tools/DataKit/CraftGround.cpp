// Our ships, vehicles, guns, buildings and the parachutist: each a description in our own
// numbers (metres in its own axes: x right, y up from the ground or the waterline, z forward),
// built into levels of detail (coarse to fine), several with a painted skin.
#include <cmath>
#include <functional>

#include "Tools/DataKit/CraftShapes.h"
#include "Tools/DataKit/CraftSkins.h"
#include "Tools/DataKit/ShapeMesh.h"
#include "Tools/DataKit/SurWriter.h"
#include "Tools/DataKit/TerrainWriter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Palette colours of the ground things.
constexpr uint32_t kHullGrey = MeshGrey(9);
constexpr uint32_t kDeckGrey = MeshGrey(7);
constexpr uint32_t kLightGrey = MeshGrey(13);
constexpr uint32_t kBlack = MeshGrey(2);
constexpr uint32_t kDarkGlass = MeshColour(0, 1, 2);
constexpr uint32_t kSteel = MeshGrey(6);
constexpr uint32_t kOlive = MeshColour(2, 2, 1);
constexpr uint32_t kSand = MeshColour(3, 3, 1);
constexpr uint32_t kConcrete = MeshGrey(12);
constexpr uint32_t kRoof = MeshColour(2, 2, 2);
constexpr uint32_t kRed = MeshColour(4, 0, 0);
constexpr uint32_t kWhite = MeshGrey(18);
constexpr uint32_t kOrange = MeshColour(5, 2, 0);
constexpr uint32_t kFlesh = MeshColour(4, 3, 2);
constexpr uint32_t kJacket = MeshColour(2, 1, 0);
constexpr uint32_t kTrousers = MeshColour(1, 1, 0);

sLoftStation S(double z, double cx, double cy, double halfW, double up, double down,
               double power = 2.0) {
    return {z, cx, cy, halfW, up, down, power};
}

// A shape's description: its name, its levels' ranges (coarsest first) and how each level is
// built (0 the coarsest), its skin (when it has one) and the picture painted on it.
struct sGroundDesign {
    std::string name;
    std::vector<int32_t> ranges;
    std::function<void(cShapeMesh& mesh, int detail)> build;
    std::string skin;  // empty: palette colours only
    sMeshSkin mapping;
    std::function<sSkinRgb(int view, double a, double b)> paint;  // 0 top, 1 under, 2 side
};

// The skin's layout: the plan from above in the upper half, the side below; the view from
// below is left in palette colours. Extents in metres.
sMeshSkin GroundSkin(const std::string& surface, double halfW, double zMin, double zMax,
                     double yMin, double yMax) {
    constexpr double kEdge = 0.5 / 256;
    sMeshSkin skin;
    skin.surface = surface;
    skin.top = {-halfW, halfW, zMax, zMin, 0, 1, kEdge, 0.5 - kEdge};
    skin.side = {zMax, zMin, yMax, yMin, 0, 1, 0.5 + kEdge, 1 - kEdge};
    skin.under = {0, 1, 0, 1, 0, 0, 0, 0};
    return skin;
}

cSkinCanvas PaintGround(const sGroundDesign& d) {
    cSkinCanvas canvas(256, 256, {128, 128, 128});
    const sMeshSkin& m = d.mapping;
    canvas.Paint(0, 0, 255, 127, m.top.a0, m.top.a1, m.top.b0, m.top.b1,
                 [&d](double a, double b, sSkinRgb* c) {
                     *c = d.paint(0, a, b);
                     return true;
                 });
    canvas.Paint(0, 128, 255, 255, m.side.a0, m.side.a1, m.side.b0, m.side.b1,
                 [&d](double a, double b, sSkinRgb* c) {
                     *c = d.paint(2, a, b);
                     return true;
                 });
    return canvas;
}

// ---- Ships -----------------------------------------------------------------------------------

// A gun turret at (0, deck, z) facing forward (`aft`: backward), its barrels `length` long.
void Turret(cShapeMesh& mesh, double z, double deck, bool aft, int detail, double size = 1.0) {
    const double dir = aft ? -1.0 : 1.0;
    mesh.Loft({S(z - 1.6 * size * dir, 0, deck, 1.5 * size, 1.3 * size, 0.01, 3),
               S(z + 1.2 * size * dir, 0, deck, 1.4 * size, 1.1 * size, 0.01, 3),
               S(z + 1.8 * size * dir, 0, deck, 0.9 * size, 0.7 * size, 0.01, 3)},
              detail > 1 ? 8 : 4, kLightGrey);
    if (detail < 1) return;
    for (double x : {-0.4 * size, 0.4 * size})
        mesh.Cylinder({x, deck + 0.7 * size, z + 1.5 * size * dir},
                      {x, deck + 0.9 * size, z + 6.5 * size * dir}, 0.13, detail > 1 ? 6 : 3,
                      kSteel);
}

// A funnel: a raked oval stack with a black cap.
void Funnel(cShapeMesh& mesh, double z, double base, double height, double w, int detail) {
    const int sides = detail > 1 ? 10 : 6;
    mesh.SetFrame(MeshFrameAt({0, base, z}, 90 - 8));
    mesh.Loft({S(0, 0, 0, w, w * 1.5, w * 1.5, 2), S(height - 0.8, 0, 0, w, w * 1.5, w * 1.5, 2)},
              sides, kLightGrey);
    mesh.Loft({S(height - 0.8, 0, 0, w * 1.02, w * 1.53, w * 1.53, 2),
               S(height, 0, 0, w * 1.02, w * 1.53, w * 1.53, 2)},
              sides, kBlack);
    mesh.ResetFrame();
}

sGroundDesign Destroyer() {
    sGroundDesign d;
    d.name = "DESTROYER";
    d.ranges = {20000, 3000, 600};
    d.skin = "DDSKIN";
    d.mapping = GroundSkin(d.skin, 6, -52, 52, -2.5, 14);
    d.paint = [](int view, double a, double b) -> sSkinRgb {
        if (view == 0) {  // the deck: planks along its length
            sSkinRgb c{112, 100, 82};
            if (std::fmod(std::fabs(a), 0.45) < 0.05) c = SkinShade(c, 0.85);
            return c;
        }
        const double z = a, y = b;
        sSkinRgb c{118, 124, 130};
        // A splinter of two greys along the hull, the waterline's black boot-top below.
        c = SkinSplinter(z, y, 6.0, 3, {{118, 124, 130}, {88, 94, 100}, {140, 146, 150}});
        if (y < 0.4) c = {28, 28, 30};
        if (y < -0.4) c = {120, 40, 35};
        // The bridge's windows.
        if (y > 7.4 && y < 8.2 && z > 18.5 && z < 27.5 && std::fmod(z, 0.9) < 0.6) c = {20, 28, 40};
        // Hull number near the bow: two white bars.
        if (y > 1.2 && y < 2.6 && ((z > 38 && z < 38.5) || (z > 39.2 && z < 39.7)))
            c = {230, 230, 225};
        return c;
    };
    d.build = [](cShapeMesh& mesh, int detail) {
        const int around = detail == 0 ? 4 : detail == 1 ? 8 : 12;
        // The hull: a square stern, a sharp, rising bow.
        mesh.Loft({S(-50, 0, 0.5, 4.2, 2.6, 2.2, 5), S(-35, 0, 0.5, 5.0, 2.5, 2.5, 5),
                   S(10, 0, 0.5, 5.0, 2.6, 2.5, 5), S(32, 0, 0.6, 3.8, 2.9, 2.4, 4),
                   S(46, 0, 0.8, 1.4, 3.1, 2.0, 3), S(51, 0, 1.2, 0.1, 3.2, 1.2, 2)},
                  around, kHullGrey);
        // The bridge and its deckhouse, the mast.
        mesh.Box({-3.2, 3.0, 16}, {3.2, 7.2, 28}, kLightGrey);
        mesh.Box({-2.6, 7.2, 18.5}, {2.6, 8.6, 27.5}, kLightGrey);
        mesh.Box({-4.0, 3.0, -20}, {4.0, 5.5, 14}, kLightGrey);
        Turret(mesh, 36, 3.4, false, detail);
        Turret(mesh, -38, 3.1, true, detail);
        if (detail == 0) return;
        Funnel(mesh, 8, 5.5, 6.5, 1.3, detail);
        Funnel(mesh, -2, 5.5, 6.0, 1.2, detail);
        Turret(mesh, 29, 4.8, false, detail, 0.85);
        Turret(mesh, -30, 4.4, true, detail, 0.85);
        if (detail < 2) return;
        mesh.Cylinder({0, 8.6, 22}, {0, 21, 21}, 0.22, 5, kSteel);
        mesh.Line({-3.5, 18, 21.2}, {3.5, 18, 21.2}, kSteel);
        mesh.Line({0, 21, 21}, {0, 3.5, -46}, kSteel);  // the aerial down to the stern
        mesh.Line({0, 21, 21}, {0, 4.0, 48}, kSteel);
        // Torpedo tubes on the deck amidships, trained outboard.
        for (double side : {-1.0, 1.0})
            for (double y : {5.8, 6.2})
                mesh.Cylinder({0, y, -11}, {side * 3.5, y, -12.5}, 0.22, 5, kSteel);
        // Railings along the foredeck.
        for (double side : {-1.0, 1.0})
            mesh.Line({side * 4.6, 4.1, 10}, {side * 3.6, 4.3, 32}, kWhite);
    };
    return d;
}

sGroundDesign Carrier() {
    sGroundDesign d;
    d.name = "CARRIER";
    d.ranges = {30000, 4000, 900};
    d.skin = "CVSKIN";
    d.mapping = GroundSkin(d.skin, 19, -132, 132, -4.5, 25);
    d.paint = [](int view, double a, double b) -> sSkinRgb {
        if (view == 0) {
            const double x = a, z = b;
            sSkinRgb c{96, 92, 86};
            if (std::fmod(std::fabs(z), 3.0) < 0.15) c = SkinShade(c, 0.85);
            // The landing deck's centre line, its edges and the bow's number.
            if (std::fabs(x) < 0.5 && std::fmod(std::fabs(z), 12.0) < 7.0) c = {235, 235, 230};
            if (std::fabs(std::fabs(x) - 15.5) < 0.4) c = {235, 235, 230};
            if (z > 95 && z < 112 && std::fabs(x) < 6 &&
                (std::fabs(x) > 4.5 || std::fabs(z - 103.5) < 1.2 || z > 110.5 || z < 96.5))
                c = {235, 235, 230};
            return c;
        }
        const double z = a, y = b;
        sSkinRgb c = SkinSplinter(z, y, 9.0, 17, {{110, 116, 122}, {84, 90, 98}});
        if (y < 0.5) c = {28, 28, 30};
        if (y < -0.5) c = {120, 40, 35};
        if (y > 5.5 && y < 7.5 && std::fmod(std::fabs(z), 6.0) < 3.0) c = {25, 25, 28};  // bays
        if (y > 17 && y < 18.5 && z > -18 && z < 8) c = {20, 28, 40};                    // bridge
        return c;
    };
    d.build = [](cShapeMesh& mesh, int detail) {
        const int around = detail == 0 ? 4 : 10;
        mesh.Loft(
            {S(-120, 0, 1.0, 11, 7, 4, 5), S(-90, 0, 1.0, 12, 7, 5, 5), S(70, 0, 1.0, 12, 7, 5, 5),
             S(110, 0, 1.5, 7, 6.5, 4, 4), S(124, 0, 2.5, 0.5, 5.5, 2, 2)},
            around, kHullGrey);
        // The flight deck overhangs the hull fore and aft.
        mesh.Box({-18, 8, -130}, {18, 9, 128}, kDeckGrey);
        // The island on the right: its deckhouse, bridge, funnel and mast.
        mesh.Box({12, 9, -22}, {17, 19, 10}, kLightGrey);
        if (detail == 0) return;
        mesh.Box({12.5, 19, -18}, {16.5, 22, 8}, kLightGrey);
        Funnel(mesh, -14, 21, 6, 2.0, detail);
        Turret(mesh, 22, 9.2, false, detail, 0.8);
        Turret(mesh, -30, 9.2, true, detail, 0.8);
        if (detail < 2) return;
        mesh.Cylinder({14.5, 22, 0}, {14.5, 34, -1}, 0.3, 5, kSteel);
        mesh.Line({11.5, 31, -0.8}, {17.5, 31, -0.8}, kSteel);
        // Sponsons with their guns along the deck edges.
        for (double z : {-90.0, -40.0, 40.0, 90.0}) {
            for (double side : {-1.0, 1.0}) {
                mesh.Box({side * 18 - 1.5, 6.5, z - 2}, {side * 18 + 1.5, 7.5, z + 2}, kLightGrey);
                mesh.Cylinder({side * 18, 8, z}, {side * 18, 10.5, z + 2.5}, 0.12, 4, kSteel);
            }
        }
    };
    return d;
}

// ---- Vehicles and guns -----------------------------------------------------------------------

const std::vector<sSkinRgb> kArmyColours = {{150, 128, 70}, {80, 92, 52}, {104, 78, 52}};

sSkinRgb ArmyCamouflage(double a, double b) {
    return SkinMottle(a, b, 0.9, 21,
                      SkinMottle(a, b, 1.4, 5, kArmyColours[0], kArmyColours[1], 0.38),
                      kArmyColours[2], 0.25);
}

// A wheel turning about x at (x, r, z).
void Wheel(cShapeMesh& mesh, double x, double z, double r, double width, int detail) {
    mesh.Cylinder({x - width / 2, r, z}, {x + width / 2, r, z}, r, detail > 1 ? 8 : 5, kBlack);
}

sGroundDesign Tank() {
    sGroundDesign d;
    d.name = "TANK";
    d.ranges = {8000, 1200, 250};
    d.skin = "TANKSKIN";
    d.mapping = GroundSkin(d.skin, 2.0, -3.6, 5.5, 0, 2.6);
    d.paint = [](int view, double a, double b) {
        sSkinRgb c = ArmyCamouflage(a, b);
        // The cross on the turret's side.
        if (view == 2) SkinCross(a + 0.2, b - 1.75, 0.28, &c);
        return c;
    };
    d.build = [](cShapeMesh& mesh, int detail) {
        const int around = detail == 0 ? 4 : 8;
        // The hull with its sloped glacis, the tracks in their guards.
        mesh.Loft({S(-3.2, 0, 0.95, 1.35, 0.55, 0.55, 6), S(2.4, 0, 0.95, 1.35, 0.55, 0.55, 6),
                   S(3.2, 0, 0.75, 1.25, 0.2, 0.35, 6)},
                  4, kOlive);
        for (double side : {-1.0, 1.0}) {
            mesh.Loft({S(-3.3, side * 1.5, 0.6, 0.28, 0.35, 0.3, 6),
                       S(-2.9, side * 1.5, 0.55, 0.28, 0.45, 0.55, 6),
                       S(2.9, side * 1.5, 0.55, 0.28, 0.45, 0.55, 6),
                       S(3.4, side * 1.5, 0.65, 0.28, 0.35, 0.3, 6)},
                      4, kBlack);
            if (detail < 2) continue;
            for (double z = -2.5; z <= 2.6; z += 1.0) Wheel(mesh, side * 1.5, z, 0.33, 0.62, 1);
        }
        // The turret and its gun.
        mesh.Loft({S(-1.5, 0, 1.5, 0.9, 0.55, 0.05, 2.5), S(-0.8, 0, 1.5, 1.05, 0.6, 0.05, 2.5),
                   S(0.7, 0, 1.5, 1.0, 0.55, 0.05, 2.5), S(1.2, 0, 1.5, 0.7, 0.4, 0.05, 2.5)},
                  around, kOlive);
        mesh.Cylinder({0, 1.78, 1.1}, {0, 1.8, detail > 0 ? 5.3 : 4.5}, 0.09, detail > 1 ? 6 : 3,
                      kSteel);
        if (detail < 2) return;
        mesh.Cylinder({0, 1.8, 5.0}, {0, 1.8, 5.35}, 0.14, 6, kSteel);  // the muzzle brake
        mesh.Loft({S(-0.6, 0.35, 2.1, 0.3, 0.25, 0.05), S(-0.1, 0.35, 2.1, 0.3, 0.25, 0.05)}, 6,
                  kOlive);                                        // the commander's cupola
        mesh.Line({-0.6, 2.1, -1.3}, {-0.6, 4.2, -1.5}, kSteel);  // the aerial
    };
    return d;
}

sGroundDesign Truck() {
    sGroundDesign d;
    d.name = "TRUCK";
    d.ranges = {6000, 1000, 200};
    d.skin = "TRUCKSKIN";
    d.mapping = GroundSkin(d.skin, 1.3, -3.2, 3.2, 0, 3.0);
    d.paint = [](int view, double a, double b) {
        if (view == 2 && b > 1.55 && a < 0.9) return sSkinRgb{112, 104, 70};  // the canvas
        return ArmyCamouflage(a, b);
    };
    d.build = [](cShapeMesh& mesh, int detail) {
        // The cab, the bonnet, the load bed and its canvas tilt.
        mesh.Box({-1.05, 0.9, 1.0}, {1.05, 2.4, 2.0}, kOlive);
        mesh.Loft({S(2.0, 0, 1.3, 0.75, 0.4, 0.4, 4), S(3.1, 0, 1.25, 0.7, 0.3, 0.35, 4)}, 4,
                  kOlive);
        mesh.Box({-1.1, 0.9, -3.0}, {1.1, 1.5, 0.9}, kOlive);
        mesh.LoftShell({S(-3.0, 0, 1.5, 1.1, 1.1, 0), S(0.9, 0, 1.5, 1.1, 1.1, 0)},
                       detail > 1 ? 8 : 4, -kPi / 2, kPi / 2, kSand);
        mesh.Face({{-1.1, 1.5, 0.9}, {1.1, 1.5, 0.9}, {0, 2.6, 0.9}}, {0, 0, 1}, kSand);
        mesh.Face({{-1.1, 1.5, -3.0}, {1.1, 1.5, -3.0}, {0, 2.6, -3.0}}, {0, 0, -1}, kSand);
        if (detail == 0) return;
        for (double side : {-1.0, 1.0})
            for (double z : {-2.3, -1.2, 2.3}) Wheel(mesh, side * 0.95, z, 0.45, 0.32, detail);
        if (detail < 2) return;
        mesh.Box({-0.9, 1.8, 2.0}, {0.9, 2.25, 2.02}, kDarkGlass);  // the windscreen
    };
    return d;
}

// A heavy gun: cross-shaped outriggers, the mount, its shield and a long barrel raised for
// aircraft; light: a pedestal with twin barrels.
sGroundDesign FlakGun(bool heavy) {
    sGroundDesign d;
    d.name = heavy ? "FLAKGUN" : "AAGUN";
    d.ranges = {6000, 1000, 200};
    d.skin = "GUNSKIN";
    d.mapping = GroundSkin(d.skin, 3.5, -3.5, 7, 0, 5.5);
    d.paint = [](int, double a, double b) { return ArmyCamouflage(a, b); };
    d.build = [heavy](cShapeMesh& mesh, int detail) {
        if (heavy) {
            mesh.Box({-3.2, 0, -0.3}, {3.2, 0.35, 0.3}, kOlive);
            mesh.Box({-0.3, 0, -3.2}, {0.3, 0.35, 3.2}, kOlive);
            mesh.Cylinder({0, 0.35, 0}, {0, 1.0, 0}, 1.0, detail > 1 ? 10 : 6, kOlive);
            // The shield and the cradle, the barrel raised at about 50 degrees.
            mesh.Box({-1.1, 1.0, 0.6}, {1.1, 2.4, 0.75}, kOlive);
            mesh.Box({-0.35, 1.0, -0.8}, {0.35, 1.9, 1.0}, kOlive);
            const double raise = 50.0 * kPi / 180.0;
            const sMeshVec breech = {0, 1.7, -0.6};
            const sMeshVec muzzle = {0, 1.7 + 6.0 * std::sin(raise), -0.6 + 6.0 * std::cos(raise)};
            mesh.Cylinder(breech, muzzle, 0.12, detail > 1 ? 6 : 3, kSteel);
            if (detail < 2) return;
            mesh.Cylinder({0, 1.55, -0.3},
                          {0, 1.55 + 2.0 * std::sin(raise), -0.3 + 2.0 * std::cos(raise)}, 0.16, 6,
                          kOlive);  // the recuperator
            for (double side : {-1.0, 1.0})
                Wheel(mesh, side * 0.9, -2.6, 0.4, 0.25, 1);  // the limber's wheels, unhitched
        } else {
            mesh.Cylinder({0, 0, 0}, {0, 0.25, 0}, 1.3, detail > 1 ? 8 : 5, kOlive);
            mesh.Cylinder({0, 0.25, 0}, {0, 1.1, 0}, 0.25, 6, kOlive);
            mesh.Box({-0.6, 1.0, -0.4}, {0.6, 1.4, 0.5}, kOlive);
            const double raise = 30.0 * kPi / 180.0;
            for (double x : {-0.22, 0.22}) {
                mesh.Cylinder({x, 1.35, 0.0},
                              {x, 1.35 + 2.4 * std::sin(raise), 2.4 * std::cos(raise)}, 0.06,
                              detail > 1 ? 5 : 3, kSteel);
            }
            if (detail < 2) return;
            mesh.Box({-0.7, 1.1, 0.55}, {0.7, 1.8, 0.62}, kOlive);  // the small shield
            mesh.Box({-0.2, 0.7, -0.9}, {0.2, 0.8, -0.5}, kBlack);  // the gunner's seat
        }
    };
    return d;
}

// ---- Buildings -------------------------------------------------------------------------------

sGroundDesign Hangar() {
    sGroundDesign d;
    d.name = "HANGAR";
    d.ranges = {12000, 1500};
    d.skin = "HANGSKIN";
    d.mapping = GroundSkin(d.skin, 16, -13, 13, 0, 12);
    d.paint = [](int view, double a, double b) -> sSkinRgb {
        // Corrugated sheets in a dull green, ribs every few metres.
        sSkinRgb c{92, 104, 84};
        if (std::fmod(std::fabs(a), 0.6) < 0.2) c = SkinShade(c, 0.88);
        if (std::fmod(std::fabs(view == 0 ? b : a) + 0.3, 4.0) < 0.3) c = SkinShade(c, 0.7);
        return c;
    };
    d.build = [](cShapeMesh& mesh, int detail) {
        // An arched roof from wall to wall, the gable walls with their great doors.
        const int around = detail == 0 ? 6 : 12;
        const double w = 15, h = 11, wall = 3;
        mesh.Box({-w, 0, -12}, {w, wall, 12}, kConcrete);
        mesh.LoftShell({S(-12, 0, wall, w, h - wall, 0), S(12, 0, wall, w, h - wall, 0)}, around,
                       -kPi / 2, kPi / 2, kRoof);
        for (double end : {-1.0, 1.0}) {
            std::vector<sMeshVec> gable;
            for (int k = 0; k <= around; ++k) {
                const double a = -kPi / 2 + kPi * k / around;
                gable.push_back({w * std::sin(a), wall + (h - wall) * std::cos(a), end * 12});
            }
            mesh.Face(gable, {0, 0, end}, kConcrete);
        }
        if (detail == 0) return;
        // The doors: dark panels on the front gable, slightly proud of it.
        mesh.SetSkin(nullptr);
        for (int k = 0; k < 4; ++k) {
            const double x0 = -12 + 6 * k, x1 = x0 + 5.8;
            mesh.Face({{x0, 0, 12.05}, {x1, 0, 12.05}, {x1, 8.5, 12.05}, {x0, 8.5, 12.05}},
                      {0, 0, 1}, MeshGrey(5));
        }
    };
    return d;
}

sGroundDesign Tower() {
    sGroundDesign d;
    d.name = "TOWER";
    d.ranges = {8000, 1200};
    d.build = [](cShapeMesh& mesh, int detail) {
        mesh.Box({-5, 0, -5}, {5, 6, 5}, kWhite);
        mesh.Box({-3.5, 6, -3.5}, {3.5, 9.0, 3.5}, kDarkGlass);
        mesh.Box({-4.0, 9.0, -4.0}, {4.0, 9.4, 4.0}, kConcrete);
        if (detail == 0) return;
        // The balcony's rail, a mast and its wind sock.
        const double r = 4.8;
        const sMeshVec corners[4] = {{-r, 7, -r}, {r, 7, -r}, {r, 7, r}, {-r, 7, r}};
        for (int k = 0; k < 4; ++k) mesh.Line(corners[k], corners[(k + 1) % 4], kWhite);
        mesh.Box({-r, 5.9, -r}, {r, 6.1, r}, kConcrete);
        mesh.Cylinder({3, 9.4, 3}, {3, 14, 3}, 0.08, 4, kSteel);
        mesh.SetFrame(MeshFrameAt({3, 13.7, 3}, 0, 90));
        mesh.Loft({S(0, 0, 0, 0.35, 0.35, 0.35), S(2.0, 0, -0.3, 0.15, 0.15, 0.15)}, 6, kOrange);
        mesh.ResetFrame();
        mesh.Box({-5.01, 0, -1}, {-4.99, 2.5, 1}, MeshGrey(5));  // the door
    };
    return d;
}

sGroundDesign Bunker() {
    sGroundDesign d;
    d.name = "BUNKER";
    d.ranges = {8000, 1200};
    d.build = [](cShapeMesh& mesh, int detail) {
        // A low block of concrete with chamfered edges, a dark slit facing forward.
        mesh.Loft({S(-5, 0, 0, 6, 2.6, 0.01, 5), S(4.2, 0, 0, 6, 2.6, 0.01, 5),
                   S(5, 0, 0, 5.4, 2.0, 0.01, 5)},
                  detail == 0 ? 4 : 8, kConcrete);
        mesh.Face({{-3, 1.2, 5.01}, {3, 1.2, 5.01}, {3, 1.6, 5.01}, {-3, 1.6, 5.01}}, {0, 0, 1},
                  kBlack);
        if (detail == 0) return;
        // Earth banked against its sides.
        for (double side : {-1.0, 1.0})
            mesh.Face(
                {{side * 6, 0, -5}, {side * 6, 2.0, -4}, {side * 6, 2.0, 4}, {side * 6, 0, 5}},
                {side, 0, 0}, MeshColour(2, 2, 1));
        mesh.Cylinder({2, 2.5, -2}, {2, 3.2, -2}, 0.5, 8, kConcrete);  // the observation cupola
    };
    return d;
}

sGroundDesign Buoy() {
    sGroundDesign d;
    d.name = "BUOY";
    d.ranges = {4000, 600};
    d.build = [](cShapeMesh& mesh, int detail) {
        mesh.SetFrame(MeshFrameAt({0, -0.5, 0}, 90));  // lofted upward
        mesh.Loft({S(0, 0, 0, 0.9, 0.9, 0.9), S(0.8, 0, 0, 0.9, 0.9, 0.9),
                   S(1.5, 0, 0, 0.35, 0.35, 0.35)},
                  detail == 0 ? 4 : 10, kRed);
        mesh.ResetFrame();
        mesh.Cylinder({0, 1.0, 0}, {0, 3.2, 0}, 0.08, 4, kBlack);
        if (detail == 0) return;
        mesh.Box({-0.3, 3.2, -0.3}, {0.3, 3.6, 0.3}, kWhite);  // the light's cage
        mesh.Loft({S(-0.05, 0, 0.35, 0.92, 0.2, 0.2), S(0.05, 0, 0.35, 0.92, 0.2, 0.2)}, 10,
                  kWhite);
    };
    return d;
}

// ---- People ----------------------------------------------------------------------------------

// A pilot standing (feet at 0), or hanging with legs together and arms up at the risers.
void Pilot(cShapeMesh& mesh, int detail, bool hanging) {
    const int around = detail == 0 ? 4 : 6;
    for (double side : {-1.0, 1.0}) {
        mesh.Cylinder({side * 0.11, 0.05, 0}, {side * 0.12, 0.9, 0}, 0.08, around, kTrousers);
        const sMeshVec shoulder = {side * 0.24, 1.42, 0};
        const sMeshVec hand =
            hanging ? sMeshVec{side * 0.3, 2.0, 0} : sMeshVec{side * 0.3, 0.85, 0.05};
        mesh.Cylinder(shoulder, hand, 0.06, around, kJacket);
    }
    mesh.SetFrame(MeshFrameAt({0, 0.85, 0}, 90));  // the body lofted upward
    mesh.Loft({S(0, 0, 0, 0.2, 0.13, 0.13), S(0.35, 0, 0, 0.23, 0.15, 0.14),
               S(0.6, 0, 0, 0.22, 0.13, 0.13), S(0.68, 0, 0, 0.09, 0.07, 0.07)},
              around + 2, kJacket);
    mesh.Loft({S(0.7, 0, 0, 0.1, 0.1, 0.1), S(0.82, 0, 0, 0.12, 0.12, 0.11),
               S(0.95, 0, 0, 0.1, 0.1, 0.1), S(1.0, 0, 0, 0.03, 0.03, 0.03)},
              around + 2, detail > 1 ? kFlesh : kJacket);
    mesh.ResetFrame();
    if (detail < 2) return;
    // The flying helmet and its goggles.
    mesh.Box({-0.11, 1.78, -0.06}, {0.11, 1.86, 0.08}, kJacket);
    mesh.Box({-0.09, 1.72, 0.09}, {0.09, 1.76, 0.11}, kBlack);
}

sGroundDesign Person() {
    sGroundDesign d;
    d.name = "PERSON";
    d.ranges = {2000, 300, 60};
    d.build = [](cShapeMesh& mesh, int detail) { Pilot(mesh, detail, false); };
    return d;
}

sGroundDesign Parachute() {
    sGroundDesign d;
    d.name = "PARACHUTE";
    d.ranges = {4000, 600, 80};
    d.build = [](cShapeMesh& mesh, int detail) {
        Pilot(mesh, detail, true);
        // The canopy: a dome of gores in two colours, seen from above and from below, and its
        // shroud lines down to the harness.
        const int gores = detail == 0 ? 4 : 8;
        const double rim = 6.5, top = 8.8, radius = 3.6;
        const std::vector<sLoftStation> dome = {
            S(0, 0, 0, radius, radius, radius),
            S(1.2, 0, 0, radius * 0.86, radius * 0.86, radius * 0.86),
            S(2.0, 0, 0, radius * 0.55, radius * 0.55, radius * 0.55),
            S(top - rim, 0, 0, radius * 0.12, radius * 0.12, radius * 0.12)};
        mesh.SetFrame(MeshFrameAt({0, rim, 0}, 90));
        const int steps = detail == 0 ? 1 : 3;
        for (int g = 0; g < gores; ++g) {
            const double from = 2 * kPi * g / gores, to = 2 * kPi * (g + 1) / gores;
            const uint32_t colour = g % 2 ? kWhite : kOrange;
            mesh.LoftShell(dome, steps, from, to, colour);
            mesh.LoftShell(dome, steps, from, to, g % 2 ? MeshGrey(15) : MeshColour(4, 2, 0), true);
        }
        mesh.ResetFrame();
        if (detail == 0) return;
        for (int g = 0; g < gores; ++g) {
            const double a = 2 * kPi * g / gores;
            mesh.Line({radius * std::sin(a), rim, radius * std::cos(a)},
                      {(g % 2 ? 0.3 : -0.3) * (std::sin(a) > 0 ? 1 : -1), 2.0, 0}, MeshGrey(16));
        }
    };
    return d;
}

// ---- The airfield and the village on the terrain's tiles --------------------------------------
// Ground shapes lie on a tile of 100 m centred on it (the terrain bends them to its corners);
// a runway tile replaces the terrain's cell, so its surface is a whole tile of coplanar strips.

constexpr double kTileHalf = 50;
constexpr uint32_t kMownGrass = MeshColour(2, 3, 1);
constexpr uint32_t kAsphalt = MeshGrey(6);
constexpr uint32_t kMarking = MeshGrey(18);

// A flat strip of the tile from x0 to x1 and z0 to z1, looking up.
void Strip(cShapeMesh& mesh, double x0, double x1, double z0, double z1, uint32_t colour) {
    mesh.Face({{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}}, {0, 1, 0}, colour);
}

// The runway along z, on mown grass; close up its edges and the dashed centre line.
sShapeKit RunwayTile() {
    sShapeKit shape;
    for (int detail = 0; detail < 2; ++detail) {
        sShapeKitLevel level;
        level.range = detail == 0 ? 10000 : 1500;
        cShapeMesh mesh(&level);
        const double h = kTileHalf, w = kRunwayHalfWidthM;
        Strip(mesh, -h, -w, -h, h, kMownGrass);
        Strip(mesh, w, h, -h, h, kMownGrass);
        if (detail == 0) {
            Strip(mesh, -w, w, -h, h, kAsphalt);
        } else {
            Strip(mesh, -w, 1 - w, -h, h, kMarking);
            Strip(mesh, w - 1, w, -h, h, kMarking);
            Strip(mesh, 1 - w, -0.6, -h, h, kAsphalt);
            Strip(mesh, 0.6, w - 1, -h, h, kAsphalt);
            // Four dashes of 15 m with gaps of 10 m down the middle.
            for (int k = 0; k < 4; ++k) {
                const double z0 = -h + 25 * k;
                Strip(mesh, -0.6, 0.6, z0, z0 + 15, kMarking);
                Strip(mesh, -0.6, 0.6, z0 + 15, z0 + 25, kAsphalt);
            }
        }
        shape.levels.push_back(level);
    }
    return shape;
}

// A hangar standing in the middle of its tile, its doors toward +z.
sShapeKit HangarTile() {
    sShapeKit shape;
    const sGroundDesign hangar = Hangar();
    for (size_t i = 0; i < hangar.ranges.size(); ++i) {
        sShapeKitLevel level;
        level.range = hangar.ranges[i];
        cShapeMesh mesh(&level);
        hangar.build(mesh, i == 0 ? 0 : 2);
        shape.levels.push_back(level);
    }
    return shape;
}

// A cottage at (x, z) turned by `turn` quarter turns: whitewashed walls, a pitched red roof, a
// chimney, a door and windows.
void Cottage(cShapeMesh& mesh, double x, double z, int turn, double w, double d, double wall,
             int detail) {
    mesh.SetFrame(MeshFrameAt({x, 0, z}, 0, 90.0 * turn));
    const uint32_t walls = MeshColour(4, 4, 3), roof = MeshColour(3, 1, 0);
    mesh.Box({-w, 0, -d}, {w, wall, d}, walls);
    const double ridge = wall + w * 0.8;
    const sMeshVec eaveLB{-w - 0.4, wall - 0.2, -d - 0.4}, eaveLF{-w - 0.4, wall - 0.2, d + 0.4};
    const sMeshVec eaveRB{w + 0.4, wall - 0.2, -d - 0.4}, eaveRF{w + 0.4, wall - 0.2, d + 0.4};
    const sMeshVec ridgeB{0, ridge, -d - 0.4}, ridgeF{0, ridge, d + 0.4};
    mesh.Face({eaveLB, eaveLF, ridgeF, ridgeB}, {-1, 1, 0}, roof);
    mesh.Face({eaveRB, ridgeB, ridgeF, eaveRF}, {1, 1, 0}, roof);
    mesh.Face({eaveLB, ridgeB, eaveRB}, {0, 0, -1}, walls);
    mesh.Face({eaveLF, eaveRF, ridgeF}, {0, 0, 1}, walls);
    mesh.Face({eaveLB, eaveRB, eaveRF, eaveLF}, {0, -1, 0}, walls);
    if (detail > 0) {
        mesh.Box({w * 0.4, ridge - 1.0, -d * 0.5}, {w * 0.4 + 0.7, ridge + 0.8, -d * 0.5 + 0.7},
                 MeshColour(3, 1, 1));
        const uint32_t dark = MeshColour(0, 0, 1);
        mesh.Face(
            {{-0.6, 0, d + 0.02}, {0.6, 0, d + 0.02}, {0.6, 2.1, d + 0.02}, {-0.6, 2.1, d + 0.02}},
            {0, 0, 1}, MeshColour(2, 1, 0));
        for (double wx : {-w * 0.6, w * 0.6})
            mesh.Face({{wx - 0.5, 1.2, d + 0.02},
                       {wx + 0.5, 1.2, d + 0.02},
                       {wx + 0.5, 2.2, d + 0.02},
                       {wx - 0.5, 2.2, d + 0.02}},
                      {0, 0, 1}, dark);
    }
    mesh.ResetFrame();
}

// A few cottages round a yard, a barn and a tree or two.
sShapeKit VillageTile() {
    sShapeKit shape;
    for (int detail = 0; detail < 2; ++detail) {
        sShapeKitLevel level;
        level.range = detail == 0 ? 6000 : 1200;
        cShapeMesh mesh(&level);
        Cottage(mesh, -25, -20, 0, 4, 5, 3.2, detail);
        Cottage(mesh, 12, -28, 1, 3.5, 4.5, 3.0, detail);
        Cottage(mesh, -22, 18, 2, 4.5, 5.5, 3.4, detail);
        Cottage(mesh, 20, 22, 3, 3.5, 4, 3.0, detail);
        // The barn: long and tall, in weathered wood.
        mesh.Box({-6, 0, 30}, {6, 5, 42}, MeshColour(2, 1, 0));
        mesh.Face({{-6.5, 5, 29.5}, {6.5, 5, 29.5}, {0, 8.5, 29.5}}, {0, 0, -1},
                  MeshColour(2, 1, 0));
        mesh.Face({{-6.5, 5, 42.5}, {0, 8.5, 42.5}, {6.5, 5, 42.5}}, {0, 0, 1},
                  MeshColour(2, 1, 0));
        mesh.Face({{-6.5, 5, 29.5}, {0, 8.5, 29.5}, {0, 8.5, 42.5}, {-6.5, 5, 42.5}}, {-1, 1, 0},
                  MeshGrey(7));
        mesh.Face({{6.5, 5, 29.5}, {6.5, 5, 42.5}, {0, 8.5, 42.5}, {0, 8.5, 29.5}}, {1, 1, 0},
                  MeshGrey(7));
        if (detail > 0) {
            for (const auto& [x, z] : {std::pair{30.0, -5.0}, std::pair{-35.0, 0.0}}) {
                mesh.Cylinder({x, 0, z}, {x, 3, z}, 0.3, 5, MeshColour(2, 1, 0));
                mesh.SetFrame(MeshFrameAt({x, 2.5, z}, 90));
                mesh.Loft(
                    {S(0, 0, 0, 2.5, 2.5, 2.5), S(2.5, 0, 0, 2.8, 2.8, 2.8), S(6, 0, 0, 0, 0, 0)},
                    6, MeshColour(0, 2, 0));
                mesh.ResetFrame();
            }
        }
        shape.levels.push_back(level);
    }
    return shape;
}

// The village church: a nave with its pitched roof and a square tower with a spire.
sShapeKit ChurchTile() {
    sShapeKit shape;
    for (int detail = 0; detail < 2; ++detail) {
        sShapeKitLevel level;
        level.range = detail == 0 ? 8000 : 1500;
        cShapeMesh mesh(&level);
        Cottage(mesh, 0, 0, 0, 6, 12, 7, detail);
        const uint32_t stone = MeshGrey(13);
        mesh.Box({-3.5, 0, -19}, {3.5, 16, -12}, stone);
        mesh.Face({{-3.5, 16, -19}, {3.5, 16, -19}, {0, 24, -15.5}}, {0, 0.5, -1}, MeshGrey(8));
        mesh.Face({{3.5, 16, -19}, {3.5, 16, -12}, {0, 24, -15.5}}, {1, 0.5, 0}, MeshGrey(8));
        mesh.Face({{3.5, 16, -12}, {-3.5, 16, -12}, {0, 24, -15.5}}, {0, 0.5, 1}, MeshGrey(8));
        mesh.Face({{-3.5, 16, -12}, {-3.5, 16, -19}, {0, 24, -15.5}}, {-1, 0.5, 0}, MeshGrey(8));
        if (detail > 0)
            mesh.Face({{-1, 11, -19.02}, {1, 11, -19.02}, {1, 13.5, -19.02}, {-1, 13.5, -19.02}},
                      {0, 0, -1}, MeshGrey(2));
        shape.levels.push_back(level);
    }
    return shape;
}

// A river along z across the tile: 60 m of water between muddy banks on grass. The water's
// texture runs along the river (u) and flows with the frame timer; texture 1 of the tile's list.
constexpr int32_t kRiverTexture = 1;
constexpr double kRiverHalf = 30, kBankHalf = 34;

sShapeKit RiverTile() {
    sShapeKit shape;
    sShapeKitLevel level;
    level.range = 10000;
    cShapeMesh mesh(&level);
    const double h = kTileHalf;
    Strip(mesh, -h, -kBankHalf, -h, h, kMownGrass);
    Strip(mesh, kBankHalf, h, -h, h, kMownGrass);
    Strip(mesh, -kBankHalf, -kRiverHalf, -h, h, MeshColour(2, 1, 0));
    Strip(mesh, kRiverHalf, kBankHalf, -h, h, MeshColour(2, 1, 0));
    // The water's corners in the order of its texture pairs (see RiverTextures), facing up.
    const int32_t m = 2048;  // file units a metre
    const int32_t first = int32_t(level.points.size());
    const int32_t x0 = int32_t(-kRiverHalf * m), x1 = int32_t(kRiverHalf * m);
    const int32_t z0 = int32_t(-h * m), z1 = int32_t(h * m);
    level.points.insert(level.points.end(), {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}});
    level.polygons.push_back({uint32_t(kRiverTexture << 8) | MeshColour(0, 1, 2),
                              {first, first + 1, first + 2, first + 3},
                              kShapeKitFlowing});
    shape.levels.push_back(level);
    return shape;
}

// The water: deep blue-green with pale ripples across the flow, wavering so that their
// movement along the river shows; it repeats at its edges.
std::string RiverSur() {
    constexpr int kSide = 64;
    constexpr double kTwoPi = 6.283185307179586;
    sSurFile file;
    file.name = "RIVER";
    file.width = kSide;
    file.height = kSide;
    file.flags = 0x4;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // x is u (along the river), y is v (across it); whole periods keep it seamless.
            const double sway =
                0.35 * std::sin(kTwoPi * y / kSide) + 0.15 * std::sin(kTwoPi * 3 * y / kSide);
            const double ripple = 0.5 + 0.5 * std::sin(kTwoPi * (4.0 * x / kSide + sway));
            const double glint = std::pow(ripple, 6.0);
            const int blue = int(std::lround(110 + 40 * ripple + 60 * glint));
            const int green = int(std::lround(70 + 30 * ripple + 60 * glint));
            const int red = int(std::lround(30 + 15 * ripple + 60 * glint));
            pixels.insert(pixels.end(), {uint8_t(blue), uint8_t(green), uint8_t(red), 255});
        }
    }
    sSurEncoding encoding;
    encoding.levels = {pixels};
    file.encodings = {encoding};
    return SurBytes(file);
}

std::vector<sGroundDesign> Designs() {
    return {Destroyer(), Carrier(), Tank(),   Truck(), FlakGun(true), FlakGun(false),
            Hangar(),    Tower(),   Bunker(), Buoy(),  Person(),      Parachute()};
}

}  // namespace

tCraftFiles GroundCraftFiles() {
    tCraftFiles files;
    for (const sGroundDesign& d : Designs()) {
        sShapeKit shape;
        cShapeTextureList textures;
        for (size_t i = 0; i < d.ranges.size(); ++i) {
            sShapeKitLevel level;
            level.range = d.ranges[i];
            cShapeMesh mesh(&level, &textures);
            if (!d.skin.empty()) mesh.SetSkin(&d.mapping);
            // The coarsest level is built plainest; with two levels the finer is the finest.
            const int detail = d.ranges.size() == 2 && i == 1 ? 2 : int(i);
            d.build(mesh, detail);
            shape.levels.push_back(level);
        }
        files.emplace_back(d.name + ".FSD", ShapeFsdBytes(shape));
        if (!textures.Empty()) {
            files.emplace_back(d.name + ".FTI", ShapeFtiBytes(textures.List()));
            files.emplace_back(d.skin + ".SUR", PaintGround(d).SurBytes(d.skin));
        }
    }
    return files;
}

std::vector<std::pair<std::string, sShapeKit>> AirfieldTileShapes() {
    return {{"gs_000.fsd", RunwayTile()},
            {"gs_001.fsd", HangarTile()},
            {"gs_002.fsd", VillageTile()},
            {"gs_003.fsd", ChurchTile()},
            {"gs_004.fsd", RiverTile()}};
}

tCraftFiles GroundTileTextureFiles() {
    // u along the river from its low z end, v across it from its low x bank.
    const sShapeKitTexture water{
        kRiverTexture, "RIVER", {{0, 0}, {65535, 0}, {65535, 65535}, {0, 65535}}};
    return {{"gs_004.FTI", ShapeFtiBytes({water})}, {"RIVER.SUR", RiverSur()}};
}
