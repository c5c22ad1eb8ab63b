// Our aircraft's bodies: a description of each in our own numbers (metres in the aircraft's
// own axes: x right, y up, z forward, the origin at the flight model's reference point), built
// into three levels of detail and a skin of camouflage and markings.
#include <algorithm>
#include <cmath>
#include <functional>

#include "Tools/DataKit/CraftShapes.h"
#include "Tools/DataKit/CraftSkins.h"
#include "Tools/DataKit/ShapeMesh.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// In texels. PaintSkin splits the height into a half and two quarters, so it has to stay divisible
// by 4.
constexpr int32_t kSkinSide = 256;
constexpr int32_t kNearM = 300;  // the finest level within this distance
constexpr int32_t kMiddleM = 1500;

// The view decides what a painter's two coordinates mean: x and z for the top and under views, z
// and y for the side. All are metres in the aircraft's axes.
enum eSkinView { kViewTop, kViewUnder, kViewSide };
using tPainter = std::function<sSkinRgb(eSkinView view, double a, double b)>;

struct sSegment {
    sMeshVec a, b;
};

// Everything BuildLevel and PaintSkin need to know about one type. The skin covers the fuselage,
// pods and surfaces; the glazing, spinners and tail wheel are drawn in plain colours.
struct sAircraftDesign {
    std::string name;
    // The range of the coarsest level, so it should stay above kMiddleM.
    int32_t visibleM = 8000;
    uint32_t colour = MeshGrey(15);  // faces the skin leaves untextured
    std::vector<sLoftStation> fuselage;
    std::vector<std::vector<sLoftStation>> canopies;  // shells over the body, glazed
    // When set, the finest level draws bars over every section of each canopy and along its spine.
    bool framedCanopy = false;
    std::vector<sLoftStation> glazedNose;
    std::vector<std::vector<sLoftStation>> pods;  // nacelles, scoops, radiators
    std::vector<sMeshVec> hubs;
    // The back and front are distances along z from the hub, the back one counted aft.
    double spinnerRadius = 0.37, spinnerBack = 0.35, spinnerFront = 0.5;
    uint32_t spinnerColour = MeshGrey(8);
    std::vector<sWingPanel> surfaces;  // wings, tailplanes, fins
    std::vector<sSegment> struts;      // bracing, drawn as lines close up
    // The lowest point of the wheel, not its axle: BuildLevel puts the axle 0.1 m above it.
    sMeshVec tailWheel{0, 0, 0};
    tPainter paint;
};

constexpr uint32_t kGlass = MeshColour(1, 2, 3);
constexpr uint32_t kFrame = MeshGrey(3);
constexpr uint32_t kTyre = MeshGrey(2);

// ---- The skins -------------------------------------------------------------------------------

constexpr sSkinRgb kSilver{186, 189, 193};
constexpr sSkinRgb kAntiGlare{78, 82, 48};
constexpr sSkinRgb kStripeWhite{230, 230, 225};
constexpr sSkinRgb kStripeBlack{25, 25, 28};
constexpr sSkinRgb kNoseRed{180, 35, 30};
constexpr sSkinRgb kAxisBlue{138, 166, 190};
constexpr sSkinRgb kAxisYellow{210, 170, 40};
constexpr sSkinRgb kBandWhite{225, 225, 220};

// Panel lines: a darker seam every `pitch` metres along a coordinate.
bool Seam(double v, double pitch) {
    // Taking the absolute value mirrors the seams about 0, so with a pitch of 0.85 both 0.86 and
    // -0.86 leave 0.01 and lie on one. The seam at 0 itself is twice as wide, reaching 0.025 to
    // both sides.
    const double m = std::fmod(std::fabs(v), pitch);
    return m < 0.025;
}

// Alternating white and black bands, `count` of `width` from `from` along a coordinate.
bool Stripes(double v, double from, double width, int count, sSkinRgb* c) {
    // Outside the bands the colour is left as it was, so callers can lay stripes over finished
    // paint. This test also keeps v - from from going negative, where the truncation to int below
    // would round the wrong way.
    if (v < from || v >= from + width * count) return false;
    *c = int((v - from) / width) % 2 == 0 ? kStripeWhite : kStripeBlack;
    return true;
}

// Each step paints over the ones before, so the order is the layering: seams on the bare metal,
// then the anti-glare panel, the red nose, the stripes and last the star.
sSkinRgb PaintP51D(eSkinView view, double a, double b) {
    sSkinRgb c = kSilver;
    if (view == kViewSide) {
        const double z = a, y = b;
        if (Seam(z, 0.85) || Seam(y + 0.2, 0.7)) c = SkinShade(c, 0.82);
        if (y > 0.36 && z > 0.85 && z < 4.45) c = kAntiGlare;
        // Overlaps the anti-glare panel between 4.15 and 4.45 and must come after it to win there.
        if (z > 4.15) c = kNoseRed;
        // Five bands of 0.22 m cover z from -3.45 to -2.35, beginning and ending in white. At z =
        // -3.1 the division gives 1.59, band 1, which is black.
        Stripes(z, -3.45, 0.22, 5, &c);
        SkinRoundelStar(z + 1.75, y - 0.06, 0.46, &c);
        return c;
    }
    const double x = a, z = b;
    if (Seam(z, 0.85) || Seam(x, 1.1)) c = SkinShade(c, 0.84);
    if (view == kViewTop && std::fabs(x) < 0.33 && z > 0.85 && z < 4.45) c = kAntiGlare;
    if (view == kViewTop && std::fabs(x) < 0.4 && z > 4.15) c = kNoseRed;
    // Using the distance from the centre line stripes both wings alike, from 2.0 to 3.4 m out.
    Stripes(std::fabs(x), 2.0, 0.28, 5, &c);
    // The star sits on one wing only in each view: the left one (negative x) above and the right
    // one below. x has the same sign in both views, as the under view is not mirrored in the
    // layout.
    if (view == kViewTop) SkinRoundelStar(x + 4.1, z - 0.55, 0.55, &c);
    if (view == kViewUnder) SkinRoundelStar(x - 4.1, z - 0.55, 0.55, &c);
    return c;
}

// Filled in at program start, so the painter must not run from another file's static initialiser,
// which may come earlier.
const std::vector<sSkinRgb> kZeltGreens = {{62, 78, 52}, {44, 58, 40}};

sSkinRgb PaintZelt(eSkinView view, double a, double b) {
    if (view == kViewSide) {
        const double z = a, y = b;
        // The edge between the upper and lower colours waves along the body. At z = 0 it lies at
        // 0.22: splinter above 0.34, mottle from there down to 0.10 and plain blue below.
        const double line = 0.22 + 0.1 * std::sin(z * 2.3);
        sSkinRgb c = kAxisBlue;
        if (y > line + 0.12) {
            c = SkinSplinter(z, y, 1.1, 5, kZeltGreens);
        } else if (y > line - 0.12) {
            c = SkinMottle(z, y, 0.25, 9, kAxisBlue, kZeltGreens[0], 0.5);
        }
        if (Seam(z, 0.8)) c = SkinShade(c, 0.85);
        // Laid on after the seams, so no panel lines show through the yellow or the white band.
        if (z > 3.0 && y < -0.15) c = kAxisYellow;
        if (z > -3.25 && z < -2.95) c = kBandWhite;
        SkinCross(z + 1.9, y - 0.02, 0.44, &c);
        return c;
    }
    const double x = a, z = b;
    sSkinRgb c = view == kViewTop ? SkinSplinter(x, z, 1.1, 5, kZeltGreens) : kAxisBlue;
    if (Seam(z, 0.8) || Seam(x, 1.0)) c = SkinShade(c, 0.86);
    if (view == kViewUnder && std::fabs(x) < 0.55 && z > 3.0) c = kAxisYellow;
    // The wing reaches 0.35 + 4.9 = 5.25 m out, so this colours its last 0.6 m.
    if (view == kViewUnder && std::fabs(x) > 4.65) c = kAxisYellow;
    // The absolute value puts a cross on both wings, and with no test of the view they appear
    // above and below alike.
    SkinCross(std::fabs(x) - 3.4, z - 0.1, 0.5, &c);
    return c;
}

const std::vector<sSkinRgb> kBomberGreens = {{55, 70, 48}, {38, 50, 36}};

sSkinRgb PaintVB7(eSkinView view, double a, double b) {
    if (view == kViewSide) {
        const double z = a, y = b;
        sSkinRgb c = y > 0.05 ? SkinSplinter(z, y, 2.0, 11, kBomberGreens) : kAxisBlue;
        if (Seam(z, 1.2) || Seam(y + 0.3, 0.9)) c = SkinShade(c, 0.85);
        SkinCross(z + 4.0, y - 0.1, 0.62, &c);
        return c;
    }
    const double x = a, z = b;
    // The top gets the splinter pattern and the underside plain blue; the side view makes the same
    // split by height, at y = 0.05.
    sSkinRgb c = view == kViewTop ? SkinSplinter(x, z, 2.0, 11, kBomberGreens) : kAxisBlue;
    if (Seam(z, 1.2) || Seam(x, 1.5)) c = SkinShade(c, 0.86);
    // The bomb bay's doors, seen from below.
    if (view == kViewUnder && std::fabs(x) < 0.45 && z > -1.2 && z < 2.6)
        c = SkinShade(kAxisBlue, 0.7);
    SkinCross(std::fabs(x) - 6.8, z - 1.1, 0.85, &c);
    return c;
}

// ---- The designs -----------------------------------------------------------------------------

sLoftStation S(double z, double cx, double cy, double halfW, double up, double down,
               double power = 2.0) {
    // The power shapes the section: 2 gives an ellipse and larger values a squarer outline. The
    // half width goes to both sides of cx, while up and down are separate heights from cy, so a
    // canopy can have a down of 0.
    return {z, cx, cy, halfW, up, down, power};
}

// Stations run from tail to nose, in rising z. BuildLevel takes the first, middle and last of them
// as its coarse body, so the order and the choice of the middle one matter.
sAircraftDesign P51D() {
    sAircraftDesign d;
    d.name = "P51D";
    d.colour = MeshGrey(15);
    d.fuselage = {S(-4.95, 0, 0.38, 0.02, 0.06, 0.06),     S(-4.5, 0, 0.3, 0.1, 0.28, 0.18, 2.2),
                  S(-3.2, 0, 0.15, 0.24, 0.45, 0.38, 2.3), S(-1.6, 0, 0.05, 0.4, 0.58, 0.55, 2.4),
                  S(-0.3, 0, 0.0, 0.48, 0.63, 0.62, 2.4),  S(1.0, 0, 0.0, 0.5, 0.6, 0.64, 2.4),
                  S(2.6, 0, 0.02, 0.48, 0.55, 0.6, 2.3),   S(3.9, 0, 0.05, 0.44, 0.46, 0.5, 2.2),
                  S(4.5, 0, 0.05, 0.38, 0.38, 0.4, 2.0)};
    // A bubble over the cockpit, from the spine to the windscreen.
    d.canopies = {{S(-1.95, 0, 0.52, 0.06, 0.03, 0), S(-1.4, 0, 0.5, 0.28, 0.34, 0),
                   S(-0.8, 0, 0.5, 0.36, 0.5, 0), S(-0.2, 0, 0.5, 0.37, 0.52, 0),
                   S(0.3, 0, 0.5, 0.33, 0.42, 0), S(0.75, 0, 0.52, 0.26, 0.1, 0)}};
    // The cooling scoop under the belly.
    d.pods = {{S(-3.0, 0, -0.45, 0.06, 0.05, 0.05), S(-2.4, 0, -0.55, 0.26, 0.15, 0.28),
               S(-1.2, 0, -0.58, 0.3, 0.15, 0.3), S(-0.3, 0, -0.52, 0.27, 0.12, 0.22),
               S(0.1, 0, -0.5, 0.25, 0.1, 0.16)}};
    // With the default spinnerBack of 0.35 the spinner starts at z = 4.5, exactly at the last
    // fuselage station, and its radius of 0.38 matches that station's half width.
    d.hubs = {{0.0, 0.05, 4.85}};
    d.spinnerRadius = 0.38;
    d.spinnerColour = MeshColour(4, 0, 0);
    d.surfaces = {{.root = {0.35, -0.38, 1.35},
                   .rootChord = 2.6,
                   .tipChord = 1.15,
                   .span = 5.3,
                   .sweep = 0.45,
                   .dihedralDeg = 5,
                   .rootThick = 0.16,
                   .tipThick = 0.11,
                   .roundTip = true},
                  {.root = {0.15, 0.25, -3.55},
                   .rootChord = 1.25,
                   .tipChord = 0.65,
                   .span = 2.0,
                   .sweep = 0.35,
                   .rootThick = 0.1,
                   .tipThick = 0.08,
                   .roundTip = true},
                  {.root = {0, 0.35, -3.35},
                   .rootChord = 1.55,
                   .tipChord = 0.6,
                   .span = 1.3,
                   .sweep = 0.9,
                   .rootThick = 0.1,
                   .tipThick = 0.08,
                   .fin = true,
                   .mirror = false,
                   .roundTip = true}};
    d.tailWheel = {0, -0.55, -4.2};
    d.paint = PaintP51D;
    return d;
}

sAircraftDesign Zelt() {
    sAircraftDesign d;
    d.name = "ZELT";
    d.colour = MeshColour(1, 2, 1);
    d.fuselage = {S(-4.75, 0, 0.4, 0.02, 0.05, 0.05),      S(-4.3, 0, 0.32, 0.09, 0.3, 0.15, 2.6),
                  S(-3.0, 0, 0.12, 0.24, 0.45, 0.35, 2.8), S(-1.3, 0, 0.02, 0.4, 0.55, 0.52, 2.8),
                  S(0.2, 0, 0.0, 0.45, 0.55, 0.6, 2.8),    S(1.6, 0, 0.02, 0.45, 0.5, 0.62, 2.6),
                  S(3.2, 0, 0.05, 0.42, 0.45, 0.55, 2.4),  S(4.45, 0, 0.05, 0.36, 0.36, 0.38, 2.0)};
    // A squarer hood in frames, well forward.
    d.canopies = {{S(-1.2, 0, 0.48, 0.18, 0.05, 0, 3.5), S(-0.9, 0, 0.48, 0.3, 0.32, 0, 3.5),
                   S(-0.1, 0, 0.48, 0.34, 0.4, 0, 3.5), S(0.6, 0, 0.48, 0.33, 0.38, 0, 3.5),
                   S(1.05, 0, 0.5, 0.28, 0.08, 0, 3.0)}};
    // Only this design and the bomber ask for hood bars; the P51D's bubble stays plain glass.
    d.framedCanopy = true;
    // Radiators under the wings.
    for (double x : {-1.75, 1.75})
        d.pods.push_back(
            {S(-0.5, x, -0.5, 0.2, 0.04, 0.04, 3), S(-0.2, x, -0.52, 0.3, 0.06, 0.13, 3),
             S(0.6, x, -0.52, 0.3, 0.06, 0.13, 3), S(0.85, x, -0.5, 0.26, 0.04, 0.06, 3)});
    // The spinner's back comes to z = 4.5, just ahead of the last fuselage station at 4.45 and
    // slightly narrower than it.
    d.hubs = {{0.0, 0.05, 4.85}};
    d.spinnerRadius = 0.34;
    d.spinnerColour = MeshColour(0, 1, 0);
    d.surfaces = {{.root = {0.35, -0.42, 1.05},
                   .rootChord = 2.1,
                   .tipChord = 1.2,
                   .span = 4.9,
                   .sweep = 0.25,
                   .dihedralDeg = 6,
                   .rootThick = 0.15,
                   .tipThick = 0.1},
                  {.root = {0.12, 0.4, -3.45},
                   .rootChord = 1.0,
                   .tipChord = 0.6,
                   .span = 1.55,
                   .sweep = 0.3,
                   .rootThick = 0.1,
                   .tipThick = 0.08},
                  {.root = {0, 0.37, -3.35},
                   .rootChord = 1.3,
                   .tipChord = 0.7,
                   .span = 1.2,
                   .sweep = 0.35,
                   .rootThick = 0.1,
                   .tipThick = 0.08,
                   .fin = true,
                   .mirror = false,
                   .roundTip = true}};
    // The tailplane's struts.
    for (double x : {-1.0, 1.0}) d.struts.push_back({{x, 0.37, -3.85}, {x * 0.2, 0.02, -3.65}});
    d.tailWheel = {0, -0.5, -4.05};
    d.paint = PaintZelt;
    return d;
}

sAircraftDesign VB7() {
    sAircraftDesign d;
    d.name = "VB7";
    d.visibleM = 12000;
    d.colour = MeshColour(1, 2, 1);
    d.fuselage = {S(-8.6, 0, 0.6, 0.05, 0.1, 0.1),       S(-7.8, 0, 0.5, 0.25, 0.35, 0.3, 2.4),
                  S(-5.0, 0, 0.2, 0.6, 0.8, 0.75, 2.6),  S(-2.0, 0, 0.0, 0.85, 1.05, 1.0, 2.6),
                  S(1.5, 0, 0.0, 0.9, 1.1, 1.05, 2.6),   S(4.2, 0, 0.0, 0.85, 1.0, 1.0, 2.5),
                  S(5.6, 0, -0.05, 0.75, 0.85, 0.9, 2.3)};
    // The first station repeats the fuselage's last one, so the glass meets the painted body
    // without a step. It is a separate loft because it is drawn without the skin.
    d.glazedNose = {S(5.6, 0, -0.05, 0.75, 0.85, 0.9, 2.3), S(6.6, 0, -0.1, 0.6, 0.62, 0.7, 2.1),
                    S(7.3, 0, -0.15, 0.35, 0.35, 0.4), S(7.55, 0, -0.15, 0.05, 0.05, 0.05)};
    // The cockpit, stepped up on the nose, and the dorsal gunner's dome.
    d.canopies = {{S(2.5, 0, 0.85, 0.2, 0.08, 0), S(3.2, 0, 0.85, 0.58, 0.45, 0),
                   S(4.2, 0, 0.85, 0.62, 0.48, 0), S(5.2, 0, 0.8, 0.58, 0.12, 0)},
                  {S(-3.6, 0, 0.8, 0.2, 0.05, 0), S(-3.1, 0, 0.8, 0.35, 0.45, 0),
                   S(-2.5, 0, 0.8, 0.3, 0.32, 0), S(-2.1, 0, 0.8, 0.15, 0.05, 0)}};
    d.framedCanopy = true;
    for (double x : {-4.5, 4.5})
        d.pods.push_back({S(-1.8, x, -0.35, 0.1, 0.1, 0.1), S(-0.5, x, -0.4, 0.48, 0.45, 0.55, 2.2),
                          S(1.8, x, -0.4, 0.58, 0.55, 0.62, 2.2),
                          S(3.6, x, -0.4, 0.58, 0.55, 0.6, 2.1),
                          S(4.25, x, -0.4, 0.45, 0.45, 0.45)});
    // Each hub shares x and y with its nacelle. The spinner starts at 4.55 - 0.35 = 4.2, a little
    // inside the nacelle's front end at 4.25, which hides the joint.
    d.hubs = {{-4.5, -0.4, 4.55}, {4.5, -0.4, 4.55}};
    d.spinnerRadius = 0.42;
    d.spinnerColour = MeshColour(1, 1, 0);
    d.surfaces = {{.root = {0.8, -0.25, 3.0},
                   .rootChord = 4.2,
                   .tipChord = 1.6,
                   .span = 9.45,
                   .sweep = 1.4,
                   .dihedralDeg = 5,
                   .rootThick = 0.18,
                   .tipThick = 0.11,
                   .roundTip = true},
                  {.root = {0.3, 0.55, -6.9},
                   .rootChord = 2.0,
                   .tipChord = 1.2,
                   .span = 2.8,
                   .sweep = 0.5,
                   .rootThick = 0.1,
                   .tipThick = 0.08}};
    // Twin fins at the tailplane's tips.
    for (double x : {-3.1, 3.1})
        d.surfaces.push_back({.root = {x, -0.35, -6.75},
                              .rootChord = 1.7,
                              .tipChord = 1.1,
                              .span = 1.95,
                              .sweep = 0.4,
                              .rootThick = 0.1,
                              .tipThick = 0.08,
                              .fin = true,
                              .mirror = false,
                              .roundTip = true});
    d.tailWheel = {0, -0.3, -7.4};
    d.paint = PaintVB7;
    return d;
}

// Any other name falls through to the bomber, so the public functions below check the type before
// they get here.
sAircraftDesign Design(const std::string& type) {
    if (type == "P51D") return P51D();
    if (type == "ZELT") return Zelt();
    return VB7();
}

// ---- Building ---------------------------------------------------------------------------------

struct sExtent {
    double halfSpan = 1, zMin = -1, zMax = 1, yMin = -1, yMax = 1;
};

// Finds the box in metres that the skin's views are stretched over. SkinLayout and PaintSkin must
// both be given this same result, or the markings would shift on the model.
sExtent Extent(const sAircraftDesign& d) {
    // The limits start inside out, so the first point taken replaces them.
    sExtent e{0.5, 1e9, -1e9, 1e9, -1e9};
    auto take = [&e](double x, double y, double z) {
        e.halfSpan = std::max(e.halfSpan, std::fabs(x));
        e.zMin = std::min(e.zMin, z), e.zMax = std::max(e.zMax, z);
        e.yMin = std::min(e.yMin, y), e.yMax = std::max(e.yMax, y);
    };
    for (const sLoftStation& s : d.fuselage) {
        take(s.cx + s.halfW, s.cy + s.up, s.z);
        take(s.cx - s.halfW, s.cy - s.down, s.z);
    }
    // Here for the length: on the bomber it moves zMax from 5.6 to 7.55. The shared station has
    // already set the heights.
    for (const sLoftStation& s : d.glazedNose) take(s.halfW, s.cy, s.z);
    for (const sWingPanel& w : d.surfaces) {
        // A fin's span runs upwards instead of outwards, so it adds to the height and not to the
        // reach.
        const double reach = w.root[0] + (w.fin ? 0 : w.span);
        take(reach, w.root[1] + (w.fin ? w.span : 0), w.root[2]);
        // The aft limit adds root chord and sweep. For the P51D's fin that is -3.35 - 1.55 - 0.9 =
        // -5.8, beyond the fuselage's end at -4.95, so the fin sets zMin.
        take(reach, w.root[1], w.root[2] - w.rootChord - w.sweep);
    }
    // A margin that keeps the wing tips off the picture's left and right edges: the P51D's 5.65
    // becomes 5.75.
    e.halfSpan += 0.1;
    return e;
}

// The skin's layout: the plan from above in the upper half, from below in the third quarter,
// the side in the last (the nose to the left, up at the top).
sMeshSkin SkinLayout(const std::string& surface, const sExtent& e) {
    // Half a texel, about 0.002 of the picture's height.
    constexpr double kEdge = 0.5 / kSkinSide;  // keeps each view off its neighbour's texels
    sMeshSkin skin;
    skin.surface = surface;
    // Each view lists its range in metres, across and then down, followed by the part of the
    // picture it fills. z runs from zMax to zMin, so the nose is at the top of both plan views.
    skin.top = {-e.halfSpan, e.halfSpan, e.zMax, e.zMin, 0, 1, kEdge, 0.5 - kEdge};
    skin.under = {-e.halfSpan, e.halfSpan, e.zMax, e.zMin, 0, 1, 0.5 + kEdge, 0.75 - kEdge};
    // There is one side view for both flanks, so whatever is painted here shows on the left and
    // the right.
    skin.side = {e.zMax, e.zMin, e.yMax, e.yMin, 0, 1, 0.75 + kEdge, 1 - kEdge};
    return skin;
}

// Fills the same three areas that SkinLayout describes, rows 0 to 127, 128 to 191 and 192 to 255.
// Together they cover the whole canvas, so none of the grey it starts with remains.
cSkinCanvas PaintSkin(const sAircraftDesign& d, const sExtent& e) {
    cSkinCanvas canvas(kSkinSide, kSkinSide, {128, 128, 128});
    const int32_t s = kSkinSide;
    auto view = [&d](eSkinView v) {
        // The view is captured by value because it is a parameter that is gone once the outer
        // lambda returns; the design outlives both.
        return [&d, v](double a, double b, sSkinRgb* c) {
            *c = d.paint(v, a, b);
            return true;
        };
    };
    canvas.Paint(0, 0, s - 1, s / 2 - 1, -e.halfSpan, e.halfSpan, e.zMax, e.zMin, view(kViewTop));
    canvas.Paint(0, s / 2, s - 1, 3 * s / 4 - 1, -e.halfSpan, e.halfSpan, e.zMax, e.zMin,
                 view(kViewUnder));
    canvas.Paint(0, 3 * s / 4, s - 1, s - 1, e.zMax, e.zMin, e.yMax, e.yMin, view(kViewSide));
    return canvas;
}

// What one level of detail includes. The canopy, pods and spinner are switched separately, while
// fine adds the full fuselage, the hood bars, the struts and the tail wheel.
struct sDetail {
    int32_t range;
    int around;       // points round the body
    int chordPoints;  // on each surface of an airfoil
    bool canopy, pods, spinner, fine;
};

// The skin applies to whatever is added while it is set, so the painted parts come first, then it
// is cleared for those in plain colours. The texture list belongs to the caller and is shared
// between levels.
sShapeKitLevel BuildLevel(const sAircraftDesign& d, const sDetail& detail, const sMeshSkin& skin,
                          cShapeTextureList* textures) {
    sShapeKitLevel level;
    level.range = detail.range;
    cShapeMesh mesh(&level, textures);
    mesh.SetSkin(&skin);
    std::vector<sLoftStation> body = d.fuselage;
    // The middle level is not fine either, so both coarser levels use this body of three stations
    // and differ in the points round it. A design with four stations or fewer keeps them all.
    if (!detail.fine && body.size() > 4) {
        // Far away: the nose, the widest section and the tail.
        body = {d.fuselage.front(), d.fuselage[d.fuselage.size() / 2], d.fuselage.back()};
    }
    mesh.Loft(body, detail.around, d.colour);
    for (const sWingPanel& w : d.surfaces) mesh.Wing(w, detail.chordPoints, d.colour);
    if (detail.pods) {
        // Pods are small and get fewer points than the body, but at least 4: 14 becomes 10 and 8
        // becomes 4.
        for (const auto& pod : d.pods) mesh.Loft(pod, std::max(4, detail.around - 4), d.colour);
    }
    mesh.SetSkin(nullptr);
    if (!d.glazedNose.empty()) mesh.Loft(d.glazedNose, detail.around, kGlass);
    if (detail.canopy) {
        for (const auto& canopy : d.canopies) {
            const int around = std::max(4, detail.around - 2);
            // Angles count from straight up, so a quarter turn to each side gives only the upper
            // half; the underside would lie hidden in the fuselage.
            mesh.LoftShell(canopy, around, -kPi / 2, kPi / 2, kGlass);
            if (!detail.fine || !d.framedCanopy) continue;
            // The frames: every section of the hood, and its spine.
            for (size_t i = 0; i < canopy.size(); ++i) {
                const sLoftStation& s = canopy[i];
                sMeshVec last{};
                for (int k = 0; k <= 8; ++k) {
                    // Nine points from -90 to 90 degrees, 22.5 degrees apart, giving eight lines
                    // an arch.
                    const double a = -kPi / 2 + kPi * k / 8;
                    // Follows the same squared outline as the glass: with a power of 3.5, 45
                    // degrees gives 0.707 to the power 0.571, or 0.82, where an ellipse has 0.71.
                    // fabs keeps pow from a negative base, which would give NaN; the sign of x is
                    // put back below.
                    const double sx = std::pow(std::fabs(std::sin(a)), 2.0 / s.power);
                    const double cy = std::pow(std::fabs(std::cos(a)), 2.0 / s.power);
                    // The extra 1 percent and 5 mm lift the bars just clear of the glass, so the
                    // two do not lie in the same place.
                    const sMeshVec p = {s.cx + (a < 0 ? -1 : 1) * s.halfW * sx * 1.01,
                                        s.cy + s.up * cy * 1.01 + 0.005, s.z};
                    if (k > 0) mesh.Line(last, p, kFrame);
                    last = p;
                }
                if (i + 1 < canopy.size()) {
                    const sLoftStation& n = canopy[i + 1];
                    // Uses the arch's own height at angle 0, so the spine passes through the top
                    // of every section.
                    mesh.Line({s.cx, s.cy + s.up * 1.01 + 0.005, s.z},
                              {n.cx, n.cy + n.up * 1.01 + 0.005, n.z}, kFrame);
                }
            }
        }
    }
    if (detail.spinner) {
        for (const sMeshVec& hub : d.hubs) {
            const double r = d.spinnerRadius;
            // Four stations from the back plate to the tip, where a radius of 0 closes the cone.
            // For the P51D they lie at z = 4.5, 4.95, 5.175 and 5.35.
            mesh.Loft(
                {S(hub[2] - d.spinnerBack, hub[0], hub[1], r, r, r),
                 S(hub[2] + 0.1, hub[0], hub[1], r * 0.92, r * 0.92, r * 0.92),
                 S(hub[2] + d.spinnerFront * 0.65, hub[0], hub[1], r * 0.55, r * 0.55, r * 0.55),
                 S(hub[2] + d.spinnerFront, hub[0], hub[1], 0, 0, 0)},
                std::max(4, detail.around - 2), d.spinnerColour);
        }
    }
    if (detail.fine) {
        for (const sSegment& strut : d.struts) {
            mesh.Line(strut.a, strut.b, kFrame);
            mesh.Line({-strut.a[0], strut.a[1], strut.a[2]}, {-strut.b[0], strut.b[1], strut.b[2]},
                      kFrame);
        }
        const sMeshVec& t = d.tailWheel;
        mesh.Box({t[0] - 0.03, t[1] + 0.1, t[2] - 0.03}, {t[0] + 0.03, t[1] + 0.45, t[2] + 0.03},
                 MeshGrey(10));
        // The axle lies 0.1 m above the tail wheel's point and the radius is 0.1, so the tyre just
        // touches that point. The leg above starts at the axle.
        mesh.Cylinder({t[0] - 0.05, t[1] + 0.1, t[2]}, {t[0] + 0.05, t[1] + 0.1, t[2]}, 0.1, 6,
                      kTyre);
    }
    return level;
}

struct sBuilt {
    sShapeKit shape;
    cShapeTextureList textures;
    std::string skinName;
    // A one-texel canvas that only holds the place until Build assigns the painted one.
    cSkinCanvas skin{1, 1, {}};
};

// Takes the extent once and uses it for both the layout and the painting, which keeps the two in
// step. The painted surface and the name the layout refers to come from the same string.
sBuilt Build(const std::string& type) {
    const sAircraftDesign d = Design(type);
    sBuilt built;
    const sExtent e = Extent(d);
    built.skinName = d.name + "SKIN";
    const sMeshSkin skin = SkinLayout(built.skinName, e);
    // Coarsest first, by falling range: 8000, 1500 and 300 m for the fighters, with 12000 m as the
    // first for the bomber.
    const sDetail details[] = {{d.visibleM, 4, 2, false, false, false, false},
                               {kMiddleM, 8, 3, true, true, true, false},
                               {kNearM, 14, 5, true, true, true, true}};
    for (const sDetail& detail : details)
        built.shape.levels.push_back(BuildLevel(d, detail, skin, &built.textures));
    built.skin = PaintSkin(d, e);
    return built;
}

}  // namespace

// An unknown type gives an empty shape. The skin is painted as well and then dropped, so
// AircraftBodyFiles is the better call when the files are wanted too.
sShapeKit AircraftBodyShape(const std::string& type) {
    if (type != "P51D" && type != "ZELT" && type != "VB7") return {};
    return Build(type).shape;
}

// Adds the wings, tailplane and fins to a mesh of the caller's, as the cockpit does for its
// outside view. The faces name the same skin surface as the body, so that surface file from
// AircraftBodyFiles has to be present. An unknown type adds nothing.
void AddAircraftWings(const std::string& type, cShapeMesh* mesh) {
    if (type != "P51D" && type != "ZELT" && type != "VB7") return;
    const sAircraftDesign d = Design(type);
    const sMeshSkin skin = SkinLayout(d.name + "SKIN", Extent(d));
    mesh->SetSkin(&skin);
    for (const sWingPanel& w : d.surfaces) mesh->Wing(w, 4, d.colour);
    // The mesh was given a pointer to a local, so it must be cleared before returning. A skin the
    // caller had set earlier is not restored.
    mesh->SetSkin(nullptr);
}

// For "P51D" this gives P51D.FSD, P51D.FTI and P51DSKIN.SUR, all from one Build so that they
// agree. An unknown type gives an empty list.
tCraftFiles AircraftBodyFiles(const std::string& type) {
    if (type != "P51D" && type != "ZELT" && type != "VB7") return {};
    const sBuilt built = Build(type);
    return {{type + ".FSD", ShapeFsdBytes(built.shape)},
            {type + ".FTI", ShapeFtiBytes(built.textures.List())},
            {built.skinName + ".SUR", built.skin.SurBytes(built.skinName)}};
}
