// Shape files and the default shapes: simple solids in our own numbers, each face turned so
// that the reader's normal points out of the solid (the view culls faces turned away).
#include "Tools/DataKit/ShapeWriter.h"

#include <cmath>
#include <cstdio>

#include "Tools/DataKit/SurWriter.h"

namespace {

// File units to the metre, applied when AddPoint rounds to integers. The smallest step is about
// half a millimetre; a fin half-width of 0.08 m is 163.84 units and is stored as 164.
constexpr double kFileUnitsPerMetre = 2048.0;

// Appends the low 16 bits, low byte first, and drops higher bits, so a caller has to pass a value
// that fits. A negative number cast to uint32_t keeps its two's complement form: -3 goes out as FD
// FF.
void Put16(std::string* out, uint32_t v) {
    out->push_back(char(v & 0xFF));
    out->push_back(char((v >> 8) & 0xFF));
}

// Low byte first, like Put16. The cast to unsigned makes the shifts well defined for negative
// coordinates. A range of 6000 (0x1770) becomes 70 17 00 00.
void Put32(std::string* out, int32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
}

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Appends without looking for an equal point, so faces that meet at a corner each store their own
// copy, and a box takes 24 points instead of 8. The returned index is valid in this level only.
int32_t AddPoint(sShapeKitLevel* level, const Vec& metres) {
    level->points.push_back({int32_t(std::lround(metres[0] * kFileUnitsPerMetre)),
                             int32_t(std::lround(metres[1] * kFileUnitsPerMetre)),
                             int32_t(std::lround(metres[2] * kFileUnitsPerMetre))});
    return int32_t(level->points.size() - 1);
}

// A face whose normal, as the reader makes it ((c2 - c1) x (c0 - c1)), points along `outward`.
void AddFace(sShapeKitLevel* level, std::vector<Vec> corners, const Vec& outward, uint32_t code) {
    // Only the first three corners decide the direction, so they must not lie on one line, and a
    // fourth has to lie in their plane.
    const Vec n = ShapeKitFaceNormal(corners[0], corners[1], corners[2]);
    // Swapping corners 0 and 2 turns 0,1,2,3 into 2,1,0,3, the same outline walked the other way,
    // which flips the normal. This holds for three or four corners; with five the outline would
    // cross itself. For a box, the low-z face as listed has its normal along +z while outward is
    // -z, so it is swapped; the high-z face stays as it is.
    if (Dot(n, outward) < 0) std::swap(corners[0], corners[2]);
    sShapeKitPolygon polygon;
    polygon.code = code;
    for (const Vec& c : corners) polygon.indices.push_back(AddPoint(level, c));
    level->polygons.push_back(polygon);
}

// The mean of the points. An empty list gives the origin, because the loop with the division never
// runs.
Vec Centre(const std::vector<Vec>& points) {
    Vec c{0, 0, 0};
    for (const Vec& p : points)
        for (int k = 0; k < 3; ++k) c[k] += p[k] / double(points.size());
    return c;
}

// Colours of our palette's 6 x 6 x 6 cube (entries 30..245, red slowest) and grey ramp.
constexpr uint32_t Cube(int r, int g, int b) {
    // Each argument must be 0..5, which nothing checks: Cube(0, 0, 6) would name the same entry as
    // Cube(0, 1, 0). kOlive is 30 + 72 + 18 + 1 = 121.
    return uint32_t(30 + r * 36 + g * 6 + b);
}
constexpr uint32_t Grey(int step) {  // 0 (black) .. 19 (white)
    // Steps 0..19 give entries 10..29, ending right below the cube's first entry at 30.
    return uint32_t(10 + step);
}

constexpr uint32_t kOlive = Cube(2, 3, 1);
constexpr uint32_t kOliveDark = Cube(1, 2, 0);
constexpr uint32_t kCanopy = Cube(0, 1, 3);
constexpr uint32_t kSilver = Grey(15);
constexpr uint32_t kSilverDark = Grey(9);
constexpr uint32_t kWall = Grey(12);
constexpr uint32_t kRoof = Cube(3, 1, 1);
constexpr uint32_t kBark = Cube(2, 1, 0);
constexpr uint32_t kLeaves = Cube(0, 3, 0);

// A tapered body along z: a rectangle at each end, centred on x.
void AddBody(sShapeKitLevel* level, double z0, double z1, double halfW0, double y0a, double y0b,
             double halfW1, double y1a, double y1b, uint32_t code) {
    // Both ends list their corners in the same turning order, as ShapeKitAddBlock needs to pair
    // them. Each side then joins two parallel edges, so it stays flat even when the ends differ in
    // size.
    ShapeKitAddBlock(
        level, {{{-halfW0, y0a, z0}, {halfW0, y0a, z0}, {halfW0, y0b, z0}, {-halfW0, y0b, z0}}},
        {{{-halfW1, y1a, z1}, {halfW1, y1a, z1}, {halfW1, y1b, z1}, {-halfW1, y1b, z1}}}, code);
}

// Two levels of the same aircraft, nose towards +z: two plain solids for the coarse one, seven for
// the fine one. A change to the outline, such as the wing span of 5.5 m to each side, has to be
// made in both.
sShapeKit Fighter() {
    sShapeKit shape;
    sShapeKitLevel coarse;
    // A metre is 2048 file units of half a world unit, or 1024 world units, so one unit of range
    // is one metre and this is 6000 m.
    coarse.range = 6000;
    AddBody(&coarse, -4.5, 4.5, 0.5, -0.6, 0.7, 0.5, -0.6, 0.7, kOlive);
    ShapeKitAddBox(&coarse, {-5.5, -0.2, -0.3}, {5.5, 0.0, 1.5}, kOlive);
    sShapeKitLevel fine;
    fine.range = 1200;
    // This piece ends at z = 0 with the same rectangle the next one starts with (0.6, -0.6, 0.7),
    // so the skin has no step there. Change the numbers in pairs.
    AddBody(&fine, -4.5, 0.0, 0.15, 0.0, 0.5, 0.6, -0.6, 0.7, kOlive);  // rear, tapering aft
    AddBody(&fine, 0.0, 3.8, 0.6, -0.6, 0.7, 0.6, -0.6, 0.7, kOlive);
    AddBody(&fine, 3.8, 4.8, 0.6, -0.6, 0.7, 0.35, -0.35, 0.45, kOliveDark);  // engine cowl
    ShapeKitAddBox(&fine, {-0.45, 0.7, 0.2}, {0.45, 1.25, 1.8}, kCanopy);
    ShapeKitAddBox(&fine, {-5.5, -0.25, -0.3}, {5.5, -0.05, 1.6}, kOlive);     // wing
    ShapeKitAddBox(&fine, {-2.0, 0.1, -4.4}, {2.0, 0.2, -3.5}, kOlive);        // tail plane
    ShapeKitAddBox(&fine, {-0.08, 0.2, -4.5}, {0.08, 2.0, -3.4}, kOliveDark);  // fin
    // The levels are copied into the shape, coarsest first, so they must be complete by this
    // point.
    shape.levels = {coarse, fine};
    return shape;
}

// Built like the fighter, with the fuselage again cut into three pieces that share their end
// rectangles at z = -3 and z = 7.
sShapeKit Bomber() {
    sShapeKit shape;
    sShapeKitLevel coarse;
    coarse.range = 10000;
    AddBody(&coarse, -10.0, 10.0, 1.2, -1.4, 1.4, 1.2, -1.4, 1.4, kSilver);
    ShapeKitAddBox(&coarse, {-15.0, -0.3, -1.0}, {15.0, 0.1, 3.0}, kSilver);
    sShapeKitLevel fine;
    fine.range = 2500;
    AddBody(&fine, -10.0, -3.0, 0.4, 0.0, 1.0, 1.2, -1.4, 1.4, kSilver);
    AddBody(&fine, -3.0, 7.0, 1.2, -1.4, 1.4, 1.2, -1.4, 1.4, kSilver);
    AddBody(&fine, 7.0, 10.0, 1.2, -1.4, 1.4, 0.7, -0.8, 0.8, kCanopy);     // glazed nose
    ShapeKitAddBox(&fine, {-15.0, -0.3, -1.0}, {15.0, 0.1, 3.0}, kSilver);  // wing
    // Each x is the middle of an engine 1.2 m wide. The boxes run to z = 4.5, which puts them 1.5
    // m ahead of the wing's front edge at 3.0.
    for (double x : {-9.0, -4.5, 4.5, 9.0})                                 // engines
        ShapeKitAddBox(&fine, {x - 0.6, -1.0, 0.0}, {x + 0.6, 0.2, 4.5}, kSilverDark);
    ShapeKitAddBox(&fine, {-5.5, 0.4, -10.0}, {5.5, 0.6, -8.5}, kSilver);  // tail plane
    // The fins span 5.2 to 5.4 m on each side, just inside the tail plane's tips at 5.5, so the
    // solids cross and leave no gap.
    for (double x : {-5.3, 5.3})                                           // twin fins
        ShapeKitAddBox(&fine, {x - 0.1, -0.6, -10.0}, {x + 0.1, 2.6, -8.4}, kSilverDark);
    shape.levels = {coarse, fine};
    return shape;
}

sShapeKit Tree() {
    sShapeKit shape;
    sShapeKitLevel level;
    level.range = 4000;
    // The trunk goes up to 3.0 m, half a metre into the crown, so no gap shows between them.
    ShapeKitAddBox(&level, {-0.3, 0.0, -0.3}, {0.3, 3.0, 0.3}, kBark);
    // The crown: a square pyramid on a base at 2.5 m.
    const Vec apex{0, 11, 0};
    const Vec base[4] = {{-2.5, 2.5, -2.5}, {2.5, 2.5, -2.5}, {2.5, 2.5, 2.5}, {-2.5, 2.5, 2.5}};
    // A point inside the crown; the direction from it to a face's centre tells AddFace which way
    // is out. For the first side the centre of the face is about (0, 5.33, -1.67), so outward is
    // about (0, 0.33, -1.67). It must stay inside if the crown's size changes.
    const Vec centre{0, 5, 0};
    for (int k = 0; k < 4; ++k) {
        const Vec& a = base[k];
        const Vec& b = base[(k + 1) % 4];
        AddFace(&level, {a, b, apex}, Sub(Centre({a, b, apex}), centre), kLeaves);
    }
    AddFace(&level, {base[0], base[1], base[2], base[3]}, {0, -1, 0}, kLeaves);
    shape.levels = {level};
    return shape;
}

sShapeKit TexturedBox() {
    sShapeKit shape;
    sShapeKitLevel level;
    level.range = 3000;
    // Texture id 1 sits above the low byte and matches the id in DefaultBoxTextures. The low byte
    // still holds palette colour 151, so the whole code is 407, written as 197 in hexadecimal.
    ShapeKitAddBox(&level, {-1.0, 0.0, -1.0}, {1.0, 2.0, 1.0}, (1u << 8) | Cube(3, 2, 1));
    shape.levels = {level};
    return shape;
}

}  // namespace

// Writes each count ahead of the items it counts, in the same order as ShapeFsbBytes, so a change
// of layout belongs in both.
std::string ShapeFsdBytes(const sShapeKit& shape) {
    std::string out =
        std::to_string(shape.version) + " FSTShape\n" + std::to_string(shape.levels.size()) + "\n";
    char line[64];
    for (const sShapeKitLevel& level : shape.levels) {
        out += std::to_string(level.range) + "\n" + std::to_string(level.points.size()) + "\n";
        for (const auto& p : level.points) {
            std::snprintf(line, sizeof line, "%d %d %d\n", int(p[0]), int(p[1]), int(p[2]));
            out += line;
        }
        out += std::to_string(level.polygons.size()) + "\n";
        for (const sShapeKitPolygon& polygon : level.polygons) {
            // The kind is in decimal, the code in hexadecimal without a prefix, the rest in
            // decimal. A plain olive face reads "79 4 0 1 2 3"; the same face as flowing water
            // reads "-3 79 4 0 1 2 3".
            if (polygon.kind != 0) out += std::to_string(polygon.kind) + " ";
            std::snprintf(line, sizeof line, "%X %d", unsigned(polygon.code),
                          int(polygon.indices.size()));
            out += line;
            for (int32_t i : polygon.indices) out += " " + std::to_string(i);
            out += "\n";
        }
    }
    return out;
}

// Range and coordinates take 32 bits; counts, codes and point indices take 16. A level must
// therefore stay below 65536 points and as many polygons, and a texture id below 256.
std::string ShapeFsbBytes(const sShapeKit& shape) {
    std::string out;
    Put16(&out, uint32_t(shape.version));
    Put16(&out, uint32_t(shape.levels.size()));
    for (const sShapeKitLevel& level : shape.levels) {
        Put32(&out, level.range);
        Put16(&out, uint32_t(level.points.size()));
        for (const auto& p : level.points)
            for (int32_t v : p) Put32(&out, v);
        Put16(&out, uint32_t(level.polygons.size()));
        for (const sShapeKitPolygon& polygon : level.polygons) {
            // A plain polygon has no kind word at all, so its record starts straight with the
            // code. Kind -4 is stored as 0xFFFC.
            if (polygon.kind != 0) Put16(&out, uint32_t(polygon.kind) & 0xFFFF);
            Put16(&out, polygon.code);
            Put16(&out, uint32_t(polygon.indices.size()));
            for (int32_t i : polygon.indices) Put16(&out, uint32_t(i));
        }
    }
    return out;
}

std::string ShapeFtiBytes(const std::vector<sShapeKitTexture>& textures) {
    std::string out = "TEXTURES 4\n";
    for (const sShapeKitTexture& t : textures) {
        // Fields are parted by single spaces, so a surface name must not contain one. The default
        // box gives "1 BOXTEX 4 0 65535 0 0 65535 0 65535 65535".
        out += std::to_string(t.id) + " " + t.surface + " " + std::to_string(t.pairs.size());
        for (const auto& [u, v] : t.pairs) out += " " + std::to_string(u) + " " + std::to_string(v);
        out += "\n";
    }
    return out;
}

void ShapeKitAddBlock(sShapeKitLevel* level, const std::array<std::array<double, 3>, 4>& back,
                      const std::array<std::array<double, 3>, 4>& front, uint32_t code) {
    std::vector<Vec> all(back.begin(), back.end());
    all.insert(all.end(), front.begin(), front.end());
    // The mean of the eight corners lies inside a convex block, so the line from it to a face's
    // centre points out through that face. That is why callers need not care which way round they
    // list the corners.
    const Vec centre = Centre(all);
    auto face = [&](std::vector<Vec> corners) {
        AddFace(level, corners, Sub(Centre(corners), centre), code);
    };
    face({back[0], back[1], back[2], back[3]});
    face({front[0], front[1], front[2], front[3]});
    // Side k joins edge k to k + 1 of one end to the same edge of the other, going back along the
    // front so the outline does not cross; % 4 closes the ring at the last side. Ends with
    // different turning orders would give twisted sides.
    for (int k = 0; k < 4; ++k) face({back[k], back[(k + 1) % 4], front[(k + 1) % 4], front[k]});
}

void ShapeKitAddBox(sShapeKitLevel* level, std::array<double, 3> low, std::array<double, 3> high,
                    uint32_t code) {
    // The low-z end first, then the high-z end, with x and y going round in the same order in
    // both.
    ShapeKitAddBlock(level,
                     {{{low[0], low[1], low[2]},
                       {high[0], low[1], low[2]},
                       {high[0], high[1], low[2]},
                       {low[0], high[1], low[2]}}},
                     {{{low[0], low[1], high[2]},
                       {high[0], low[1], high[2]},
                       {high[0], high[1], high[2]},
                       {low[0], high[1], high[2]}}},
                     code);
}

std::array<double, 3> ShapeKitFaceNormal(const std::array<double, 3>& c0,
                                         const std::array<double, 3>& c1,
                                         const std::array<double, 3>& c2) {
    // Not of unit length: its size is twice the area of the corners' triangle, and zero if they
    // lie on one line. AddFace uses just the sign of its dot product.
    return Cross(Sub(c2, c1), Sub(c0, c1));
}

std::vector<std::pair<std::string, sShapeKit>> DefaultShapes() {
    return {{"FIGHTER.FSD", Fighter()},
            {"BOMBER.FSD", Bomber()},
            {"TREE.FSD", Tree()},
            {"BOX.FSD", TexturedBox()}};
}

std::vector<sShapeKitTexture> DefaultBoxTextures() {
    // The id must equal the upper part of the polygon code in TexturedBox. The four pairs go round
    // the texture's corners, 65535 being the largest 16-bit coordinate.
    return {{1, "BOXTEX", {{0, 65535}, {0, 0}, {65535, 0}, {65535, 65535}}}};
}

std::string DefaultBoxTextureSur() {
    constexpr int kSide = 32;
    sSurFile file;
    file.name = "BOXTEX";
    file.width = kSide;
    file.height = kSide;
    file.flags = 0x4;
    sSurEncoding encoding;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Squares of 8 pixels, so four along each side. Pixel (0, 0) is light, (8, 0) dark and
            // (8, 8) light again.
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            // Blue comes first, then green, red and alpha: the light square is red 160, green 110,
            // blue 60. Swapping the order would turn the browns blue.
            pixels.insert(pixels.end(), {uint8_t(light ? 60 : 30), uint8_t(light ? 110 : 60),
                                         uint8_t(light ? 160 : 100), 255});
        }
    }
    encoding.levels = {pixels};
    file.encodings = {encoding};
    return SurBytes(file);
}
