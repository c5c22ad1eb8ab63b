// Parametric shape parts in our own numbers: lofts, wing panels, boxes, bars and lines.
#include "Tools/DataKit/ShapeMesh.h"

#include <algorithm>
#include <cmath>

namespace {

// Also sets the grid on which points merge: about half a millimetre.
constexpr double kFileUnitsPerMetre = 2048.0;  // half world units
constexpr double kPi = 3.14159265358979323846;
// The sine of the angle above the horizontal, so roughly 37 degrees.
constexpr double kUpward = 0.6;  // a normal this far up (or down) faces the plan view

sMeshVec Add(const sMeshVec& a, const sMeshVec& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
sMeshVec Sub(const sMeshVec& a, const sMeshVec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
sMeshVec Scale(const sMeshVec& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
sMeshVec Cross(const sMeshVec& a, const sMeshVec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const sMeshVec& a, const sMeshVec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double Length(const sMeshVec& a) {
    return std::sqrt(Dot(a, a));
}
sMeshVec Centre(const std::vector<sMeshVec>& points) {
    sMeshVec c{0, 0, 0};
    for (const sMeshVec& p : points) c = Add(c, Scale(p, 1.0 / double(points.size())));
    return c;
}

// A superellipse's coordinate: the sign of c with |c| to the power 2 / power.
double Super(double c, double power) {
    // The sign is taken off first because pow gives NaN for a negative base with a fractional
    // exponent. Power 2 leaves c as it is; power 4 turns 0.25 into 0.5, pushing the outline toward
    // the corners of its box.
    const double m = std::pow(std::fabs(c), 2.0 / power);
    return c < 0 ? -m : m;
}

// The airfoil's half thickness at a fraction of the chord, for a thickness ratio of 1: a
// rounded nose, the thickest point near a third of the chord, a thin trailing edge.
double HalfThickness(double f) {
    // Keeps rounding errors from handing sqrt a negative number.
    f = std::clamp(f, 0.0, 1.0);
    // The terms cancel at f = 1 and vanish at f = 0, so the upper and lower surfaces meet in one
    // point at the nose and at the trailing edge.
    return 5.0 * (0.2969 * std::sqrt(f) - 0.126 * f - 0.3516 * f * f + 0.2843 * f * f * f -
                  0.1036 * f * f * f * f);
}

// Maps 0..1 onto 0..65535, with values outside held at the ends; 0.5 gives 32768, as lround rounds
// halves away from zero.
int32_t Coordinate(double fraction) {
    return int32_t(std::lround(std::clamp(fraction, 0.0, 1.0) * 65535.0));
}

}  // namespace

// Ids count from 1 in list order, so the texture with id n sits at mList[n - 1]. The order of the
// corners is part of the key: the same corners starting elsewhere get another id.
int32_t cShapeTextureList::Id(const std::string& surface,
                              const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    auto key = std::make_pair(surface, pairs);
    auto found = mIds.find(key);
    if (found != mIds.end()) return found->second;
    const int32_t id = int32_t(mList.size()) + 1;
    mList.push_back({id, surface, pairs});
    mIds.emplace(std::move(key), id);
    return id;
}

sMeshFrame MeshFrameAt(const sMeshVec& origin, double pitchDeg, double headingDeg) {
    const double p = pitchDeg * kPi / 180.0, h = headingDeg * kPi / 180.0;
    // Pitch about x (z toward +y), then heading about y (z toward +x).
    const sMeshVec ez = {std::cos(p) * std::sin(h), std::sin(p), std::cos(p) * std::cos(h)};
    const sMeshVec ey = {-std::sin(p) * std::sin(h), std::cos(p), -std::sin(p) * std::cos(h)};
    // Taken as ey x ez so that the frame stays right-handed; with both angles 0 it is (1, 0, 0).
    const sMeshVec ex = Cross(ey, ez);
    return {origin, ex, ey, ez};
}

// Indexes the points already in the level, so that a second mesh on the same level shares them
// instead of adding copies. The mesh keeps both pointers, so the level and the texture list must
// outlive it, and points added to the level by other means later on would not be found.
cShapeMesh::cShapeMesh(sShapeKitLevel* level, cShapeTextureList* textures)
    : mLevel(level), mTextures(textures) {
    for (size_t i = 0; i < level->points.size(); ++i) mPoints.emplace(level->points[i], int32_t(i));
}

// Rotates without moving, which is what directions such as `outward` need; Place adds the origin
// for positions.
sMeshVec cShapeMesh::Turn(const sMeshVec& v) const {
    return Add(Add(Scale(mFrame.ex, v[0]), Scale(mFrame.ey, v[1])), Scale(mFrame.ez, v[2]));
}

sMeshVec cShapeMesh::Place(const sMeshVec& p) const {
    return Add(mFrame.origin, Turn(p));
}

// Rounds a position in metres to the file's grid and returns its index in the level, adding it if
// new: 0.5 m becomes 1024. Sharing works on the rounded values, so corners computed by different
// routes still meet in one point.
int32_t cShapeMesh::Point(const sMeshVec& world) {
    const std::array<int32_t, 3> at = {int32_t(std::lround(world[0] * kFileUnitsPerMetre)),
                                       int32_t(std::lround(world[1] * kFileUnitsPerMetre)),
                                       int32_t(std::lround(world[2] * kFileUnitsPerMetre))};
    // The size before the push is the index a new point will get; when the point is already known,
    // emplace leaves the stored index alone.
    auto [entry, fresh] = mPoints.emplace(at, int32_t(mLevel->points.size()));
    if (fresh) mLevel->points.push_back(at);
    return entry->second;
}

// The last step for each face: drops merged corners, splits large polygons, picks the first
// corner, fixes the winding and attaches the texture. `uv` must be empty or as long as `indices`,
// since every removal, rotation and swap is made on both in step.
void cShapeMesh::Polygon(std::vector<int32_t> indices, std::vector<std::array<double, 2>> uv,
                         const sMeshVec& outwardWorld, uint32_t code, const std::string& surface) {
    // Corners that fell together on the file's grid go.
    for (size_t i = 0; i < indices.size() && indices.size() > 1;) {
        // The modulo compares the last corner with the first as well. After an erase i stays put,
        // so a run such as 5, 5, 5, 7 shrinks to 5, 7.
        if (indices[i] == indices[(i + 1) % indices.size()]) {
            indices.erase(indices.begin() + long(i));
            if (!uv.empty()) uv.erase(uv.begin() + long(i));
        } else {
            ++i;
        }
    }
    // Faces that have shrunk to a line or a point vanish here. Lofts rely on it: the quads at a
    // pointed nose become triangles, and the end face there disappears.
    if (indices.size() < 3) return;
    if (indices.size() > 4) {  // a fan of quads (and a last triangle) from the first corner
        // Seven corners give 0-1-2-3, 0-3-4-5 and 0-5-6. Each part has at most 4 corners, so the
        // recursion goes one level deep. The outline has to be convex, or at least wholly visible
        // from its first corner, for the parts to cover it without overlap.
        for (size_t i = 1; i + 1 < indices.size(); i += 2) {
            const size_t end = std::min(i + 2, indices.size() - 1);
            std::vector<int32_t> part = {indices[0]};
            std::vector<std::array<double, 2>> partUv;
            if (!uv.empty()) partUv.push_back(uv[0]);
            for (size_t k = i; k <= end; ++k) {
                part.push_back(indices[k]);
                if (!uv.empty()) partUv.push_back(uv[k]);
            }
            Polygon(part, partUv, outwardWorld, code, surface);
        }
        return;
    }
    auto at = [this](int32_t i) {
        const auto& p = mLevel->points[size_t(i)];
        return sMeshVec{double(p[0]), double(p[1]), double(p[2])};
    };
    // The reader takes its normal from the first three corners: start where they make one.
    const size_t n = indices.size();
    size_t start = 0;
    // Below any area, so the first start is accepted even if all corners lie on one line.
    double best = -1;
    for (size_t s = 0; s < n; ++s) {
        const sMeshVec c0 = at(indices[s]), c1 = at(indices[(s + 1) % n]),
                       c2 = at(indices[(s + 2) % n]);
        // Twice the area of the triangle at corner s + 1. A quad with three corners in a row would
        // give a zero normal from those three; the largest area avoids that start. On a tie the
        // earliest start stays, so a triangle is normally not rotated.
        const double area = Length(Cross(Sub(c2, c1), Sub(c0, c1)));
        if (area > best) best = area, start = s;
    }
    std::rotate(indices.begin(), indices.begin() + long(start), indices.end());
    if (!uv.empty()) std::rotate(uv.begin(), uv.begin() + long(start), uv.end());
    // This normal points to the side from which the corners run counter-clockwise.
    const sMeshVec normal =
        Cross(Sub(at(indices[2]), at(indices[1])), Sub(at(indices[0]), at(indices[1])));
    if (Dot(normal, outwardWorld) < 0) {
        // Swapping corners 0 and 2 reverses the whole winding for 3 or 4 corners: 0-1-2-3 becomes
        // 2-1-0-3. It would not do so for more, hence the split above. Corner 1 stays in the
        // middle, so the normal still comes from the triangle chosen.
        std::swap(indices[0], indices[2]);
        if (!uv.empty()) std::swap(uv[0], uv[2]);
    }
    sShapeKitPolygon polygon;
    polygon.code = code;
    polygon.indices = indices;
    if (!surface.empty() && mTextures && uv.size() == indices.size()) {
        std::vector<std::pair<int32_t, int32_t>> pairs;
        for (const auto& c : uv) pairs.emplace_back(Coordinate(c[0]), Coordinate(c[1]));
        // The texture id goes above the low byte, which keeps the palette index: id 3 with colour
        // 29 gives 3 * 256 + 29 = 797.
        polygon.code = uint32_t(mTextures->Id(surface, pairs)) << 8 | (code & 0xFF);
    }
    mLevel->polygons.push_back(polygon);
}

// Corners and `outward` are given in the current frame and brought into the shape's space here.
// `outward` need not be exact or of unit length: its sign against the face's normal is all that
// counts, so the corners may be listed either way round.
void cShapeMesh::Face(std::vector<sMeshVec> corners, const sMeshVec& outward, uint32_t colour) {
    std::vector<int32_t> indices;
    std::vector<sMeshVec> world;
    for (const sMeshVec& c : corners) {
        world.push_back(Place(c));
        indices.push_back(Point(world.back()));
    }
    const sMeshVec out = Turn(outward);
    std::vector<std::array<double, 2>> uv;
    std::string surface;
    if (mSkin && mTextures && world.size() >= 3) {
        // The view by the direction the face looks.
        sMeshVec normal{0, 0, 0};
        // Summing the cross products round the outline gives a normal that also holds for quads
        // that are not quite flat or have two corners in one place, where three corners alone
        // could mislead.
        for (size_t i = 0; i < world.size(); ++i)
            normal = Add(normal, Cross(world[i], world[(i + 1) % world.size()]));
        if (Dot(normal, out) < 0) normal = Scale(normal, -1);
        const double length = Length(normal);
        // A face without area counts as sideways and avoids a division by zero.
        const double up = length > 0 ? normal[1] / length : 0;
        const sSkinView& view = up > kUpward    ? mSkin->top
                                : up < -kUpward ? mSkin->under
                                                : mSkin->side;
        // With the view switched off, `uv` and `surface` stay empty and Polygon keeps the palette
        // colour.
        if (view.u0 != view.u1) {
            const bool plan = std::fabs(up) > kUpward;
            surface = mSkin->surface;
            for (const sMeshVec& w : world) {
                // The skin is laid over positions after the frame is applied, so a part moved by
                // SetFrame takes the piece of the picture that lies where it ends up.
                const double a = plan ? w[0] : w[2], b = plan ? w[2] : w[1];
                // With a0 = -5 and a1 = 5, a corner at a = 0 gets 0.5, the middle of u0..u1.
                // Corners outside the rectangle are held at its edge, so they do not stray into a
                // neighbouring picture. a0 must differ from a1, and b0 from b1.
                const double fa = (a - view.a0) / (view.a1 - view.a0);
                const double fb = (b - view.b0) / (view.b1 - view.b0);
                uv.push_back({view.u0 + std::clamp(fa, 0.0, 1.0) * (view.u1 - view.u0),
                              view.v0 + std::clamp(fb, 0.0, 1.0) * (view.v1 - view.v0)});
            }
        }
    }
    Polygon(indices, uv, out, colour, surface);
}

// Ignores the skin. The grey fills the low byte of the code, and is the face's colour when the
// mesh has no texture list or the number of `uv` corners does not match.
void cShapeMesh::TexturedFace(std::vector<sMeshVec> corners, const sMeshVec& outward,
                              const std::string& surface, std::vector<std::array<double, 2>> uv) {
    std::vector<int32_t> indices;
    for (const sMeshVec& c : corners) indices.push_back(Point(Place(c)));
    Polygon(indices, uv, Turn(outward), MeshGrey(19), surface);
}

void cShapeMesh::Line(const sMeshVec& a, const sMeshVec& b, uint32_t colour) {
    const int32_t i = Point(Place(a)), j = Point(Place(b));
    // Both ends rounded to the same grid point, so there is nothing to draw.
    if (i == j) return;
    mLevel->polygons.push_back({colour, {i, j}});
}

// Angle 0 is the top and angles grow toward +x. The points go to `out` in the part's own frame;
// Face applies the frame later.
void cShapeMesh::Ring(const sLoftStation& s, int around, double from, double to, bool closed,
                      std::vector<sMeshVec>* out) const {
    out->clear();
    // A full turn leaves out its last point, which would repeat the first: 8 steps give 8 points
    // closed but 9 on an open shell.
    const int count = closed ? around : around + 1;
    for (int k = 0; k < count; ++k) {
        const double a = from + (to - from) * double(k) / double(around);
        const double sx = Super(std::sin(a), s.power), cy = Super(std::cos(a), s.power);
        // `up` and `down` may differ, which lets a flat belly sit under a round back; the two
        // halves still join at the sides, where cy is 0.
        out->push_back({s.cx + s.halfW * sx, s.cy + (cy >= 0 ? s.up : s.down) * cy, s.z});
    }
}

// Joins each pair of neighbouring rings with a band of quads. Both rings have the same number of
// points, so point k of one belongs to point k of the next.
void cShapeMesh::Lofted(const std::vector<sLoftStation>& stations, int around, double from,
                        double to, bool closed, uint32_t colour, bool inside) {
    if (stations.size() < 2 || around < (closed ? 3 : 1)) return;
    std::vector<sMeshVec> a, b;
    for (size_t i = 0; i + 1 < stations.size(); ++i) {
        Ring(stations[i], around, from, to, closed, &a);
        Ring(stations[i + 1], around, from, to, closed, &b);
        const size_t n = a.size();
        // An open shell has no quad from its last point back to its first.
        const size_t faces = closed ? n : n - 1;
        for (size_t k = 0; k < faces; ++k) {
            const size_t l = (k + 1) % n;
            const std::vector<sMeshVec> quad = {a[k], a[l], b[l], b[k]};
            const sMeshVec c = Centre(quad);
            const double zc = c[2];
            const sLoftStation& s0 = stations[i];
            const sLoftStation& s1 = stations[i + 1];
            // Finds the axis at the quad's own z, so the direction from axis to centre is square
            // to z. Stations at equal z, a step in the outline, take the midpoint instead of
            // dividing by zero.
            const double t = s1.z != s0.z ? (zc - s0.z) / (s1.z - s0.z) : 0.5;
            const sMeshVec axis = {s0.cx + (s1.cx - s0.cx) * t, s0.cy + (s1.cy - s0.cy) * t, zc};
            // Swapping the subtraction turns the face toward the axis.
            Face(quad, inside ? Sub(axis, c) : Sub(c, axis), colour);
        }
    }
    if (!closed) return;
    // The ends: a ring of more than a point is closed by a face looking along the axis.
    Ring(stations.front(), around, from, to, true, &a);
    // The end directions are fixed, so the stations must run from low z to high z for the end
    // faces to look outward.
    Face(std::vector<sMeshVec>(a.rbegin(), a.rend()), {0, 0, -1}, colour);
    Ring(stations.back(), around, from, to, true, &b);
    Face(b, {0, 0, 1}, colour);
}

void cShapeMesh::Loft(const std::vector<sLoftStation>& stations, int around, uint32_t colour) {
    Lofted(stations, around, 0.0, 2.0 * kPi, true, colour, false);
}

void cShapeMesh::LoftShell(const std::vector<sLoftStation>& stations, int around, double from,
                           double to, uint32_t colour, bool inside) {
    Lofted(stations, around, from, to, false, colour, inside);
}

void cShapeMesh::Wing(const sWingPanel& w, int chordPoints, uint32_t colour) {
    // At least 2 points, as chordPoints - 1 is a divisor below and the lower surface counts down
    // from f.size() - 2.
    chordPoints = std::max(chordPoints, 2);
    // Fractions of the chord on each surface, bunched toward the rounded nose.
    std::vector<double> f;
    for (int i = 0; i < chordPoints; ++i) {
        const double t = double(i) / double(chordPoints - 1);
        // Squaring bunches the points: five of them fall at 0, 0.0625, 0.25, 0.5625 and 1.
        f.push_back(t * t);
    }
    const double dihedral = w.dihedralDeg * kPi / 180.0;
    // The thickness axis is square to the span axis, so dihedral tilts the section along with the
    // panel. A fin ignores dihedral, and the mirror flag too.
    const sMeshVec spanAxis =
        w.fin ? sMeshVec{0, 1, 0} : sMeshVec{std::cos(dihedral), std::sin(dihedral), 0};
    const sMeshVec thickAxis =
        w.fin ? sMeshVec{1, 0, 0} : sMeshVec{-std::sin(dihedral), std::cos(dihedral), 0};
    for (int side = 0; side < (w.mirror && !w.fin ? 2 : 1); ++side) {
        const double flip = side == 0 ? 1.0 : -1.0;
        // Negates x for the left twin, including the root's own offset. This reverses the winding,
        // which Polygon puts right from the outward direction.
        auto mirrored = [&](sMeshVec p) {
            p[0] *= flip;
            return p;
        };
        // A section: the leading edge, the upper surface back to the trailing edge, the lower
        // surface forward again.
        auto section = [&](double s) {
            const sMeshVec le = Add(Add(w.root, Scale(spanAxis, w.span * s)), {0, 0, -w.sweep * s});
            const double chord = w.rootChord + (w.tipChord - w.rootChord) * s;
            // The ratio is of the local chord: 0.15 on a chord of 2 m gives 0.3 m from surface to
            // surface.
            const double thick = (w.rootThick + (w.tipThick - w.rootThick) * s) * chord;
            std::vector<sMeshVec> ring;
            for (size_t i = 0; i < f.size(); ++i)
                ring.push_back(Add(Add(le, {0, 0, -chord * f[i]}),
                                   Scale(thickAxis, thick * HalfThickness(f[i]))));
            // Leaves out the nose and the trailing edge, which the upper pass has already added: 5
            // chord points make a ring of 8. With 2 chord points nothing is added, and the panel
            // is a flat sheet with an upper and a lower face.
            for (size_t i = f.size() - 2; i >= 1; --i)
                ring.push_back(Add(Add(le, {0, 0, -chord * f[i]}),
                                   Scale(thickAxis, -thick * HalfThickness(f[i]))));
            for (sMeshVec& p : ring) p = mirrored(p);
            return ring;
        };
        std::vector<double> spans = {0.0, 1.0};
        // The ring at 0.9 keeps the straight taper over the inner nine tenths of the span.
        if (w.roundTip) spans = {0.0, 0.9, 1.0};
        std::vector<std::vector<sMeshVec>> rings;
        for (double s : spans) {
            std::vector<sMeshVec> ring = section(s);
            if (w.roundTip && s == 1.0) {
                // The tip's nose drawn back and its thickness halved: a rounded end.
                const std::vector<sMeshVec> inner = section(0.9);
                for (size_t i = 0; i < ring.size(); ++i) {
                    ring[i] = Add(Scale(ring[i], 0.5), Scale(inner[i], 0.5));
                    ring[i] = Add(ring[i], Scale(mirrored(spanAxis), flip * w.span * 0.05));
                }
            }
            rings.push_back(ring);
        }
        const sMeshVec span = mirrored(spanAxis);
        const sMeshVec thick = mirrored(thickAxis);
        for (size_t r = 0; r + 1 < rings.size(); ++r) {
            const std::vector<sMeshVec>& a = rings[r];
            const std::vector<sMeshVec>& b = rings[r + 1];
            const size_t n = a.size();
            for (size_t k = 0; k < n; ++k) {
                const size_t l = (k + 1) % n;
                // The first f.size() - 1 edges of the ring lie on the upper surface: edges 0..3 of
                // 8 with 5 chord points.
                const bool upper = k < f.size() - 1;
                Face({a[k], a[l], b[l], b[k]}, upper ? thick : Scale(thick, -1), colour);
            }
        }
        // Closes the tip, then the root. The outline has more than 4 corners from 4 chord points
        // up, and Polygon then cuts it into a fan.
        Face(rings.back(), span, colour);
        Face(rings.front(), Scale(span, -1), colour);
    }
}

// Each coordinate of `low` must not exceed that of `high`: the outward directions are fixed, and
// swapped corners would turn faces inward.
void cShapeMesh::Box(const sMeshVec& low, const sMeshVec& high, uint32_t colour) {
    const double x0 = low[0], y0 = low[1], z0 = low[2], x1 = high[0], y1 = high[1], z1 = high[2];
    Face({{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}, {0, 0, -1}, colour);
    Face({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {0, 0, 1}, colour);
    Face({{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, {-1, 0, 0}, colour);
    Face({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {1, 0, 0}, colour);
    Face({{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}, {0, 1, 0}, colour);
    Face({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {0, -1, 0}, colour);
}

void cShapeMesh::Cylinder(const sMeshVec& a, const sMeshVec& b, double radius, int sides,
                          uint32_t colour) {
    const sMeshVec axis = Sub(b, a);
    const double length = Length(axis);
    // A bar without length has no direction to divide out.
    if (length <= 0 || sides < 3) return;
    const sMeshVec dir = Scale(axis, 1.0 / length);
    // Two directions square to the bar.
    const sMeshVec helper = std::fabs(dir[1]) < 0.9 ? sMeshVec{0, 1, 0} : sMeshVec{1, 0, 0};
    // The helper axis is changed when the bar runs nearly along y, as the cross product would
    // otherwise come close to zero and its direction would be lost.
    const sMeshVec u = Scale(Cross(helper, dir), 1.0 / Length(Cross(helper, dir)));
    const sMeshVec v = Cross(dir, u);
    const sMeshFrame saved = mFrame;
    sMeshFrame bar;
    // The bar's frame is worked out through Place and Turn while the caller's frame is still in
    // force, so it nests inside that frame; mFrame may be replaced only afterwards.
    bar.origin = Place(a);
    bar.ex = Turn(u);
    bar.ey = Turn(v);
    bar.ez = Turn(dir);
    mFrame = bar;
    // In the bar's frame the axis is z from 0 to `length`, so the bar is a loft of two equal round
    // stations, closed at both ends.
    const sLoftStation s0{0, 0, 0, radius, radius, radius, 2.0};
    sLoftStation s1 = s0;
    s1.z = length;
    Loft({s0, s1}, sides, colour);
    // Puts the caller's frame back for the parts that follow.
    mFrame = saved;
}
