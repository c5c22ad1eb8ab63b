// Loadout choices and menu pictures of our flyable types, from our own figures.
#include "Tools/DataKit/AircraftLoadouts.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Tools/DataKit/CraftShapes.h"
#include "Tools/DataKit/PaletteWriter.h"

namespace {

struct sGunKind {
    const char* file;
    const char* description;
    int32_t beltPercent;  // of the full belt: the heavier rounds take more room
};

// Indexed directly by eGunKind, so the entries must stay in that enumeration's order.
constexpr sGunKind kGunKinds[] = {
    {.file = "GUNINC.LO", .description = "Incendiary rounds", .beltPercent = 80},
    {.file = "GUNHE.LO", .description = "High-explosive rounds", .beltPercent = 75},
    {.file = "GUNAP.LO", .description = "Armour-piercing rounds", .beltPercent = 90},
    {.file = "GUNNT.LO", .description = "Night tracer rounds", .beltPercent = 85},
    {.file = "GUNBALL.LO", .description = "Ball rounds", .beltPercent = 100},
    {.file = "GUNMIX.LO", .description = "Mixed belt", .beltPercent = 95},
};

struct sBombKind {
    const char* file;
    const char* description;
    int32_t stations;  // -1: every station
};

// Indexed directly by eBombKind, so the order matters here too. A station count is an upper limit,
// cut down to what the aircraft offers.
constexpr sBombKind kBombKinds[] = {
    {.file = "BOMBNONE.LO", .description = "No bombs", .stations = 0},
    {.file = "BOMBLIGHT.LO", .description = "Light bomb load", .stations = 2},
    {.file = "BOMBMEDIUM.LO", .description = "Medium bomb load", .stations = 4},
    {.file = "BOMBHEAVY.LO", .description = "Heavy bomb load", .stations = -1},
};

// The four current loadouts, in the order the aircraft numbers its weapon groups.
constexpr const char* kCurrentFiles[4] = {"GUNS.LO", "BOMBS.LO", "TORPEDOS.LO", "ROCKETS.LO"};

// One selectable loadout: its file name, its contents, and whether the family starts with it.
struct sChoice {
    std::string file;
    cLoadoutWriter lines;
    bool isDefault;
};

// Builds a loadout without gun convergence, for bombs, torpedoes and rockets. An empty list of
// points gives a valid "nothing carried" loadout.
cLoadoutWriter Points(const std::string& file, const std::string& description, int32_t rate,
                      const std::vector<sLoWeapon>& points) {
    cLoadoutWriter lo;
    lo.Name(file).Description(description).ShotsPerMinute(rate);
    for (const sLoWeapon& point : points) lo.Weapon(point);
    return lo;
}

// One family's choices: the current loadout first (a copy of the default), then each choice.
void AddFamily(sAircraftTypeFiles* type, int family, const std::vector<sChoice>& choices) {
    // The list must not be empty, since its first entry stands in when none is marked as default.
    // If several are marked, the last one wins.
    const sChoice* chosen = &choices.front();
    for (const sChoice& choice : choices)
        if (choice.isDefault) chosen = &choice;
    // Inserting at the family's number keeps the four current loadouts at positions 0 to 3, ahead
    // of all the choices. This needs the families added in the order 0, 1, 2, 3 to a list that
    // started empty: BOMBS.LO goes in at 1, just behind GUNS.LO, and pushes the gun choices back.
    type->loadouts.insert(type->loadouts.begin() + family, {kCurrentFiles[family], chosen->lines});
    for (const sChoice& choice : choices) {
        type->occ.Text("AVAILABLE LOADOUT: ", choice.file);
        type->loadouts.push_back({choice.file, choice.lines});
    }
    type->occ.Text("DEFAULT LOADOUT: ", chosen->file);
}

// A switch family: nothing, or every point loaded.
std::vector<sChoice> SwitchChoices(const char* none, const char* loaded, const char* description,
                                   int32_t rate, const std::vector<sLoWeapon>& points) {
    // Carrying nothing is the default. The loaded choice appears only if the aircraft has points
    // for it, so a type without torpedoes still gets a family with one entry.
    std::vector<sChoice> choices = {{none, Points(none, "Nothing carried", 0, {}), true}};
    if (!points.empty())
        choices.push_back({loaded, Points(loaded, description, rate, points), false});
    return choices;
}

}  // namespace

// Replaces the type's loadouts with the four current ones followed by every choice, and names them
// all in the type's description. Guns and bombs come from the offer's lists of kinds, torpedoes
// and rockets from a plain empty or loaded switch.
void AddLoadoutChoices(sAircraftTypeFiles* type, const sLoadoutOffer& offer) {
    for (const char* file : kCurrentFiles) type->occ.Text("LOADOUT: ", file);
    // Cleared because AddFamily counts its insert positions from the start of the list.
    type->loadouts.clear();

    std::vector<sChoice> guns;
    for (eGunKind kind : offer.gunKinds) {
        const sGunKind& k = kGunKinds[kind];
        // A fresh copy for each kind, so that every percentage is taken of the full belt and not
        // of the previous kind's.
        std::vector<sLoWeapon> points = offer.guns;
        // Multiplied before dividing, since beltPercent / 100 alone is 0 in whole numbers for
        // anything under 100. A belt of 400 becomes 300 high-explosive rounds.
        for (sLoWeapon& point : points) point.rounds = point.rounds * k.beltPercent / 100;
        cLoadoutWriter lo;
        lo.Name(k.file).Description(offer.gunDescription + ", " + k.description);
        lo.ShotsPerMinute(offer.gunRate).Converge(0, 0, offer.convergeM);
        for (const sLoWeapon& point : points) lo.Weapon(point);
        guns.push_back({k.file, lo, kind == offer.gunDefault});
    }
    std::vector<sChoice> bombs;
    for (eBombKind kind : offer.bombKinds) {
        const sBombKind& k = kBombKinds[kind];
        // With three stations offered, the light load takes the first two, and the medium load,
        // which asks for four, takes all three. The order of the offer's stations therefore
        // decides which are filled first.
        const size_t count = k.stations < 0
                                 ? offer.bombStations.size()
                                 : std::min(offer.bombStations.size(), size_t(k.stations));
        const std::vector<sLoWeapon> points(offer.bombStations.begin(),
                                            offer.bombStations.begin() + std::ptrdiff_t(count));
        bombs.push_back({k.file, Points(k.file, k.description, offer.bombRate, points),
                         kind == offer.bombDefault});
    }
    AddFamily(type, 0, guns);
    AddFamily(type, 1, bombs);
    AddFamily(type, 2,
              SwitchChoices("TORPEDONONE.LO", "TORPEDOLOADED.LO", "Torpedo", 30, offer.torpedoes));
    AddFamily(
        type, 3,
        SwitchChoices("ROCKETNONE.LO", "ROCKETLOADED.LO", "Rocket rails", 120, offer.rockets));
}

// ---- Menu picture ----

namespace {

using Vec = std::array<double, 3>;

// Each picture pixel is averaged from 4 x 4 = 16 samples, which smooths the edges of the faces.
constexpr int32_t kSuper = 4;  // samples a pixel side
constexpr int32_t kShownTop = 6, kShownHeight = 83;

double Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// A vector of no length is returned unchanged, which avoids dividing by zero.
Vec Unit(const Vec& v) {
    const double length = std::sqrt(Dot(v, v));
    return length > 0 ? Vec{v[0] / length, v[1] / length, v[2] / length} : v;
}

// The model turned so the nose points ahead-left and the viewer looks down on it a little;
// the viewer looks along -z.
Vec View(const std::array<int32_t, 3>& p) {
    // Angles in radians, about -126 and 26 degrees. The point (0, 0, 100) lands near (-81, 26,
    // -53): left, up and away from the viewer, as a larger z is nearer.
    constexpr double kYaw = -2.2, kPitch = 0.45;
    const double x = p[0], y = p[1], z = p[2];
    const double x1 = x * std::cos(kYaw) + z * std::sin(kYaw);
    const double z1 = -x * std::sin(kYaw) + z * std::cos(kYaw);
    const double y2 = y * std::cos(kPitch) - z1 * std::sin(kPitch);
    const double z2 = y * std::sin(kPitch) + z1 * std::cos(kPitch);
    return {x1, y2, z2};
}

// The table is built once, on the first call. Codes without a palette entry show as mid grey, and
// bits above the low byte are ignored.
sRgb PaletteColour(uint32_t code) {
    static const std::array<sRgb, 256> kPalette = [] {
        std::array<sRgb, 256> palette;
        palette.fill({128, 128, 128});
        for (const sFcdEntry& entry : CubePaletteEntries())
            palette[size_t(entry.index)] = entry.colour;
        return palette;
    }();
    return kPalette[code & 0xFF];
}

struct sFace {
    std::vector<Vec> corners;  // picture samples, depth
    double depth;
    std::array<double, 3> colour;
};

bool Inside(const std::vector<Vec>& c, double x, double y) {
    // Convex faces in either turning order: the point lies on one side of every edge.
    int sign = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Vec& a = c[i];
        const Vec& b = c[(i + 1) % c.size()];
        // The sign tells on which side of the edge the point lies. In the square (0,0), (4,0),
        // (4,4), (0,4), the point (5,2) gives 8 for the first edge and -4 for the second, so it is
        // outside.
        const double side = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
        // A point exactly on an edge's line counts for either side, so neighbouring faces leave no
        // gap between them.
        if (side == 0) continue;
        const int s = side > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        if (s != sign) return false;
    }
    return true;
}

}  // namespace

// Paints the sky, then the finest level's faces over it at kSuper times the final size, and
// averages the result down. A shape without levels gives the sky alone.
sPcxImage MenuPicture(const sShapeKit& shape) {
    constexpr int32_t kSide = kMenuPictureSide * kSuper;
    std::vector<std::array<double, 3>> samples(size_t(kSide) * size_t(kSide));
    // A dark sky, lighter towards the horizon.
    for (int32_t y = 0; y < kSide; ++y) {
        // Runs from 0 in the top row to 1 in the bottom row, taking the sky from (24, 34, 58) to
        // (70, 90, 128).
        const double t = double(y) / double(kSide - 1);
        for (int32_t x = 0; x < kSide; ++x)
            samples[size_t(y) * size_t(kSide) + size_t(x)] = {24 + 46 * t, 34 + 56 * t,
                                                              58 + 70 * t};
    }
    if (!shape.levels.empty()) {
        const sShapeKitLevel& level = shape.levels.back();  // the finest
        std::vector<Vec> points;
        // Bounds of the turned model across the picture only; depth plays no part in the fit.
        Vec low = {1e30, 1e30, 0}, high = {-1e30, -1e30, 0};
        for (const auto& p : level.points) {
            points.push_back(View(p));
            for (int k = 0; k < 2; ++k) {
                low[k] = std::min(low[k], points.back()[k]);
                high[k] = std::max(high[k], points.back()[k]);
            }
        }
        // Fitted into the shown rows with a margin, centred.
        constexpr double kMargin = 6.0 * kSuper;
        const double span = std::max(high[0] - low[0], high[1] - low[1]);
        // One scale for both directions keeps the proportions. The shown height leaves 83 x 4 - 2
        // x 24 = 284 samples for the larger extent; a model of no extent keeps scale 1.
        const double scale =
            span > 0 ? std::min(kSide - 2 * kMargin, kShownHeight * kSuper - 2 * kMargin) / span
                     : 1;
        const double centreX = kSide / 2.0;
        const double centreY = (kShownTop + kShownHeight / 2.0) * kSuper;
        // The light is fixed to the viewer, not the model: it comes from the upper left and the
        // front.
        const Vec light = Unit({-0.5, 0.8, 0.6});
        std::vector<sFace> faces;
        for (const sShapeKitPolygon& polygon : level.polygons) {
            // A textured face keeps its palette colour in the low byte: the picture shows that.
            if (polygon.indices.size() < 3) continue;
            std::vector<Vec> c;
            // Indices are used as they are, so each must name a point of this level.
            for (int32_t index : polygon.indices) c.push_back(points[size_t(index)]);
            // Taken from the first three corners after turning, so the order of a polygon's
            // corners decides which way it faces. A face without area has a zero normal and is
            // dropped by the next test.
            const Vec normal = Unit(ShapeKitFaceNormal(c[0], c[1], c[2]));
            if (normal[2] <= 0) continue;  // turned away from the viewer
            // Faces turned from the light keep 35 percent of their colour; a cosine of 0.5 gives
            // 0.675.
            const double lit = 0.35 + 0.65 * std::max(0.0, Dot(normal, light));
            const sRgb rgb = PaletteColour(polygon.code);
            sFace face;
            face.depth = 0;
            // Moves the corners to picture samples. Height is subtracted because rows count
            // downwards, and the face's depth is the mean of its corners.
            for (const Vec& p : c) {
                face.corners.push_back({centreX + (p[0] - (low[0] + high[0]) / 2) * scale,
                                        centreY - (p[1] - (low[1] + high[1]) / 2) * scale, p[2]});
                face.depth += p[2] / double(c.size());
            }
            face.colour = {rgb.red * lit, rgb.green * lit, rgb.blue * lit};
            faces.push_back(face);
        }
        // Farthest first; nearer faces paint over them.
        std::sort(faces.begin(), faces.end(),
                  [](const sFace& a, const sFace& b) { return a.depth < b.depth; });
        // There is no depth test per sample: a face is in front or behind as a whole, by its mean
        // depth.
        for (const sFace& face : faces) {
            // Starts inside out so the first corner sets all four limits; the loops below then
            // clamp the box to the picture.
            double x0 = kSide, y0 = kSide, x1 = 0, y1 = 0;
            for (const Vec& p : face.corners) {
                x0 = std::min(x0, p[0]);
                y0 = std::min(y0, p[1]);
                x1 = std::max(x1, p[0]);
                y1 = std::max(y1, p[1]);
            }
            for (int32_t y = std::max(0, int32_t(y0)); y <= std::min(kSide - 1, int32_t(y1)); ++y)
                for (int32_t x = std::max(0, int32_t(x0)); x <= std::min(kSide - 1, int32_t(x1));
                     ++x)
                    if (Inside(face.corners, x + 0.5, y + 0.5))
                        samples[size_t(y) * size_t(kSide) + size_t(x)] = face.colour;
        }
    }
    sPcxImage image;
    image.width = kMenuPictureSide;
    image.height = kMenuPictureSide;
    image.planes = 3;
    image.pixels.assign(size_t(kMenuPictureSide) * size_t(kMenuPictureSide) * 3, 0);
    for (int32_t y = 0; y < kMenuPictureSide; ++y) {
        for (int32_t x = 0; x < kMenuPictureSide; ++x) {
            std::array<double, 3> sum = {0, 0, 0};
            for (int32_t sy = 0; sy < kSuper; ++sy)
                for (int32_t sx = 0; sx < kSuper; ++sx)
                    for (int k = 0; k < 3; ++k)
                        sum[size_t(k)] += samples[size_t(y * kSuper + sy) * size_t(kSide) +
                                                  size_t(x * kSuper + sx)][size_t(k)];
            // Three bytes a pixel, red, green and blue side by side. Adding 0.5 rounds to the
            // nearest: a sum of 1000 over 16 samples is 62.5 and is stored as 63.
            uint8_t* out = &image.pixels[(size_t(y) * size_t(kMenuPictureSide) + size_t(x)) * 3];
            for (int k = 0; k < 3; ++k)
                out[k] = uint8_t(std::clamp(sum[size_t(k)] / (kSuper * kSuper) + 0.5, 0.0, 255.0));
        }
    }
    return image;
}

// Returns false before changing anything when the type's name yields no body shape.
bool AddMenuPicture(sAircraftTypeFiles* type) {
    const sShapeKit shape = AircraftBodyShape(type->typeName);
    if (shape.levels.empty()) return false;
    const std::string file = type->typeName + "MENU.PCX";  // as the type file reader keeps it
    type->occ.Text("MENUANIMATION: ", file);
    // Stored under the same name as the MENUANIMATION line gives, so the two must change together.
    type->partFiles.push_back({file, PcxBytes(MenuPicture(shape))});
    return true;
}
