#pragma once
// Builds shape levels from parametric parts: lofted bodies (cross-sections along an axis),
// wing panels with an airfoil's thickness and taper, boxes, cylinders and lines. Points are
// shared between faces (a level holds at most 1200); every face is turned so that the
// reader's normal points out of its solid. A face may take its texture from a skin: a picture
// seen from above, from below and from the side, each mapped onto a part of one ".SUR" image
// by a rectangle in the shape's own metres; each textured face gets its own texture id in the
// shape's texture list (ids with the same corners are shared).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Tools/DataKit/ShapeWriter.h"

using sMeshVec = std::array<double, 3>;

// The engine's default palette: the 6 x 6 x 6 cube (each 0..5) and the grey ramp (0..19).
constexpr uint32_t MeshColour(int r, int g, int b) {
    return uint32_t(30 + r * 36 + g * 6 + b);
}
constexpr uint32_t MeshGrey(int step) {
    return uint32_t(10 + step);
}

// A view of the skin image: metres of the shape (a, b) to texture fractions (u, v).
struct sSkinView {
    double a0 = 0, a1 = 1;  // metres along the view's first axis, to u0..u1
    double b0 = 0, b1 = 1;  // metres along its second axis, to v0..v1
    double u0 = 0, u1 = 1, v0 = 0, v1 = 1;
};

// Which faces take a texture and how: a face whose normal points up takes the plan view
// (a = x, b = z), down the view from below (a = x, b = z), sideways the side view (a = z,
// b = y). A view with u0 == u1 leaves such faces in their palette colour.
struct sMeshSkin {
    std::string surface;  // the ".SUR" file's name without its extension
    sSkinView top, under, side;
};

class cShapeTextureList {
  public:
    // The id of a texture with these corners (16-bit coordinates), made on first use.
    int32_t Id(const std::string& surface, const std::vector<std::pair<int32_t, int32_t>>& pairs);
    const std::vector<sShapeKitTexture>& List() const { return mList; }
    bool Empty() const { return mList.empty(); }

  private:
    std::vector<sShapeKitTexture> mList;
    std::map<std::pair<std::string, std::vector<std::pair<int32_t, int32_t>>>, int32_t> mIds;
};

// A place and turn for the parts that follow: a point (x, y, z) of a part is put at
// origin + x ex + y ey + z ez.
struct sMeshFrame {
    sMeshVec origin{0, 0, 0};
    sMeshVec ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
};
// A frame turned by `pitchDeg` about x (nose up) then `headingDeg` about y (nose to the right)
// and placed at `origin`.
sMeshFrame MeshFrameAt(const sMeshVec& origin, double pitchDeg = 0, double headingDeg = 0);

// One cross-section of a loft: a superellipse round the point (cx, cy) at z, `halfW` to each
// side, `up` above and `down` below; `power` 2 is an ellipse, larger is squarer. A section of
// size 0 is a point (a nose or a tail).
struct sLoftStation {
    double z = 0;
    double cx = 0, cy = 0;
    double halfW = 0, up = 0, down = 0;
    double power = 2.0;
};

// A wing, tail or fin panel: the leading edge from `root` to the tip, the chord running back
// (along -z); `span` along x (a wing, its left twin mirrored) or, for a fin, along y.
struct sWingPanel {
    sMeshVec root{0, 0, 0};  // the root's leading edge
    double rootChord = 2, tipChord = 1;
    double span = 5;
    double sweep = 0;  // the tip's leading edge this far behind the root's
    double dihedralDeg = 0;
    double rootThick = 0.15, tipThick = 0.1;  // of the chord
    bool fin = false;                         // span along +y, thickness along x, not mirrored
    bool mirror = true;                       // a wing: the left twin as well
    bool roundTip = false;                    // the tip's leading edge rounded back
};

class cShapeMesh {
  public:
    explicit cShapeMesh(sShapeKitLevel* level, cShapeTextureList* textures = nullptr);

    void SetFrame(const sMeshFrame& frame) { mFrame = frame; }
    void ResetFrame() { mFrame = sMeshFrame{}; }
    // Faces from now on take their texture from the skin (null: palette colours only).
    void SetSkin(const sMeshSkin* skin) { mSkin = skin; }

    // A face of 3 or more corners (metres, in the current frame) turned to face `outward`;
    // corners that fall together are dropped, more than 4 are cut into a fan.
    void Face(std::vector<sMeshVec> corners, const sMeshVec& outward, uint32_t colour);
    // A face with its own texture corners (fractions of the image), turned like Face.
    void TexturedFace(std::vector<sMeshVec> corners, const sMeshVec& outward,
                      const std::string& surface, std::vector<std::array<double, 2>> uv);
    void Line(const sMeshVec& a, const sMeshVec& b, uint32_t colour);

    // A body lofted through the stations (ordered by z) with `around` points on each ring,
    // closed at both ends. `from`..`to` (radians from the top, clockwise seen from the front)
    // gives an open shell instead, such as a canopy on a body.
    void Loft(const std::vector<sLoftStation>& stations, int around, uint32_t colour);
    // With `inside`, the shell's faces look inward (its other side, seen from within).
    void LoftShell(const std::vector<sLoftStation>& stations, int around, double from, double to,
                   uint32_t colour, bool inside = false);
    // A panel with `chordPoints` points on each surface of its airfoil (2 at least).
    void Wing(const sWingPanel& panel, int chordPoints, uint32_t colour);
    void Box(const sMeshVec& low, const sMeshVec& high, uint32_t colour);
    // A round bar from a to b (in the current frame).
    void Cylinder(const sMeshVec& a, const sMeshVec& b, double radius, int sides, uint32_t colour);

    int32_t PointCount() const { return int32_t(mLevel->points.size()); }

  private:
    sMeshVec Place(const sMeshVec& p) const;
    sMeshVec Turn(const sMeshVec& v) const;
    int32_t Point(const sMeshVec& world);
    void Polygon(std::vector<int32_t> indices, std::vector<std::array<double, 2>> uv,
                 const sMeshVec& outwardWorld, uint32_t code, const std::string& surface);
    void Ring(const sLoftStation& s, int around, double from, double to, bool closed,
              std::vector<sMeshVec>* out) const;
    void Lofted(const std::vector<sLoftStation>& stations, int around, double from, double to,
                bool closed, uint32_t colour, bool inside);

    sShapeKitLevel* mLevel;
    cShapeTextureList* mTextures;
    const sMeshSkin* mSkin = nullptr;
    sMeshFrame mFrame;
    std::map<std::array<int32_t, 3>, int32_t> mPoints;
};
