// The effects' sprites and the screen tint.
#include "Source/World/effect_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Include/sLock_record.h"
#include "Include/sProjected_vertex.h"
#include "Include/sView_point.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/pixfmt.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"

namespace {

// Sprite positions are taken relative to the viewer at this shift, which keeps the products of
// the projection inside 32 bits to a few hundred kilometres.
constexpr int32_t kSpriteShift = 4;
// Bit 0 is the whole difference between the two flag words; vertex() picks this one when the
// colour's alpha is not 255.
constexpr int32_t kTranslucentFlags = 0x19;
constexpr int32_t kOpaqueFlags = 0x18;
constexpr int32_t kTintDepth = 1;
constexpr int32_t kRoundCorners = 12;

// The sPlaced records made during drawing point into this vector, so it must not grow or be
// cleared until the last sprite is drawn.
std::vector<sEffectSprite> queued;
sColour tint{0, 0, 0, 0};

struct sPlaced {
    int32_t x, y;    // quarter pixels
    int32_t depth;   // view depth at kSpriteShift
    int32_t radius;  // quarter pixels
    const sEffectSprite* sprite;
};

// x and y are quarter pixels. Specular alpha starts at 255, which fog_vertex leaves alone for a
// vertex nearer than the fog's start.
sProjected_vertex vertex(int32_t x, int32_t y, int32_t z, sColour colour) {
    sProjected_vertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.colour = colour;
    v.specular = sColour{255, 255, 255, 255};
    v.flags = colour.alpha != 255 ? kTranslucentFlags : kOpaqueFlags;
    return v;
}

// The quarter-pixel viewport the driver may be handed.
struct sBounds {
    int32_t x0, y0, x1, y1;
};

// The clip rectangle names its last pixel, so 3 is added to reach that pixel's last quarter:
// columns 0 to 639 give 0 to 2559.
sBounds viewport_qp() {
    const sClip_rect& c = gfx_state.clip;
    return {c.x0 * 4, c.y0 * 4, c.x1 * 4 + 3, c.y1 * 4 + 3};
}

// A convex fan held inside the bounds, one side at a time.
int32_t clip_fan(sProjected_vertex* v, int32_t count, const sBounds& b) {
    // A pass reads v, writes the kept outline here and copies it back, so the next side cuts the
    // result of the one before. A convex outline gains at most one corner a side: the 12 corners
    // of a round sprite can become 16.
    sProjected_vertex work[kMaxPolyVertices * 2];
    for (int32_t side = 0; side < 4 && count >= 3; ++side) {
        int32_t n = 0;
        auto inside = [&](const sProjected_vertex& p) {
            switch (side) {
                case 0:
                    return p.x >= b.x0;
                case 1:
                    return p.x <= b.x1;
                case 2:
                    return p.y >= b.y0;
                default:
                    return p.y <= b.y1;
            }
        };
        // Called only when p and q lie on opposite sides of the edge, so c - a is never 0. From x
        // = -8 to x = 24 with the edge at 0, t is 0.25. Depth and colour come from p, which is
        // exact because the corners of one sprite share them.
        auto cross = [&](const sProjected_vertex& p, const sProjected_vertex& q) {
            const int32_t edge = side == 0 ? b.x0 : side == 1 ? b.x1 : side == 2 ? b.y0 : b.y1;
            const bool onX = side < 2;
            const double a = onX ? p.x : p.y, c = onX ? q.x : q.y;
            const double t = (edge - a) / (c - a);
            sProjected_vertex out = p;
            if (onX) {
                out.x = edge;
                out.y = int32_t(std::lround(p.y + t * (q.y - p.y)));
            } else {
                out.y = edge;
                out.x = int32_t(std::lround(p.x + t * (q.x - p.x)));
            }
            return out;
        };
        // The loop goes on only while two places are free, since one turn can write both p and a
        // crossing.
        for (int32_t i = 0; i < count && n < kMaxPolyVertices * 2 - 1; ++i) {
            const sProjected_vertex& p = v[i];
            const sProjected_vertex& q = v[(i + 1) % count];
            if (inside(p)) work[n++] = p;
            if (inside(p) != inside(q)) work[n++] = cross(p, q);
        }
        count = std::min(n, kMaxPolyVertices);
        std::copy(work, work + count, v);
    }
    return count >= 3 ? count : 0;
}

// Needs the matrix and the clip scope that draw_sprites sets up. Returns false, with `out`
// untouched, for a sprite that is out of reach, behind or beyond the depth planes, or wholly off
// the viewport.
bool place(const sEffectSprite& s, sPlaced* out) {
    const sVector& at = view_state.viewer;
    const int64_t dx = int64_t(s.position.x) - at.x;
    const int64_t dy = int64_t(s.position.y) - at.y;
    const int64_t dz = int64_t(s.position.z) - at.z;
    // This is 1 << 22 on each axis. After the shift by 4 a difference is at most 1 << 18, and its
    // product with a factor of up to 4096 at most 1 << 30.
    constexpr int64_t kReach = int64_t(1) << (30 - 12 + kSpriteShift);
    if (std::llabs(dx) >= kReach || std::llabs(dy) >= kReach || std::llabs(dz) >= kReach)
        return false;
    sView_point p{};
    p.local = {int32_t(dx >> kSpriteShift), int32_t(dy >> kSpriteShift),
               int32_t(dz >> kSpriteShift)};
    gfx_project_point(&p);
    // A centre outside the sides of the view is kept, since part of the sprite may still show; the
    // viewport test below decides. A depth under 1 is refused because the radius is divided by it.
    if (p.clip_flags & (kClipNear | kClipFar) || p.depth < 1) return false;
    // The radius in quarter pixels: the focal length over the depth, both at the same shift.
    const double r = double(std::max(s.radius, 0) >> kSpriteShift) * proj_state.f_q / p.depth;
    // The lower limit keeps a distant sprite about one pixel wide; the upper one keeps the
    // conversion to int32_t in range. A radius of 160 at depth 100 with f_q 2000 gives 10 * 2000 /
    // 100 = 200, or 50 pixels.
    const int32_t radius = int32_t(std::clamp(r, 2.0, 65536.0));
    const sBounds b = viewport_qp();
    if (p.screen_x + radius < b.x0 || p.screen_x - radius > b.x1 || p.screen_y + radius < b.y0 ||
        p.screen_y - radius > b.y1)
        return false;
    *out = {p.screen_x, p.screen_y, p.depth, radius, &s};
    return true;
}

// The round sprite's corners on the unit circle, worked out once.
struct sCorner {
    double cos, sin;
};
const std::array<sCorner, kRoundCorners>& round_corners() {
    static const std::array<sCorner, kRoundCorners> corners = [] {
        std::array<sCorner, kRoundCorners> out;
        for (int32_t i = 0; i < kRoundCorners; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / kRoundCorners;
            out[size_t(i)] = {std::cos(a), std::sin(a)};
        }
        return out;
    }();
    return corners;
}

// Whether a sprite's corners all lie inside the bounds, so that clipping would keep them as
// they are.
bool within(const sPlaced& p, const sBounds& b) {
    // The square around the sprite is tested for both shapes; a round sprite's corners lie within
    // it.
    return p.x - p.radius >= b.x0 && p.x + p.radius <= b.x1 && p.y - p.radius >= b.y0 &&
           p.y + p.radius <= b.y1;
}

void draw_sprite(const sPlaced& p, const sBounds& bounds) {
    sProjected_vertex v[kMaxPolyVertices];
    // Either shape is laid out in order round its rim, because clip_fan joins each vertex to the
    // next.
    int32_t n = 0;
    const sColour c = p.sprite->colour;
    if (p.sprite->shape == kSpriteRound) {
        for (const sCorner& corner : round_corners()) {
            v[n++] = vertex(p.x + int32_t(std::lround(p.radius * corner.cos)),
                            p.y + int32_t(std::lround(p.radius * corner.sin)), p.depth, c);
        }
    } else {
        v[n++] = vertex(p.x - p.radius, p.y - p.radius, p.depth, c);
        v[n++] = vertex(p.x + p.radius, p.y - p.radius, p.depth, c);
        v[n++] = vertex(p.x + p.radius, p.y + p.radius, p.depth, c);
        v[n++] = vertex(p.x - p.radius, p.y + p.radius, p.depth, c);
    }
    if (!within(p, bounds)) n = clip_fan(v, n, bounds);
    if (n) rdev.poly3d_prim(n, v);
}

void draw_sprites() {
    std::vector<sPlaced> placed;
    placed.reserve(queued.size());
    {
        const cElementClipScope atSpriteShift(kSpriteShift);
        matrix_push(nullptr);
        // The transpose of a rotation is its inverse, so this turns world axes into view axes. The
        // offset stays zero because place() has already subtracted the viewer.
        matrix_transpose(&view_state.viewer_matrix, matrix_top());
        matrix_set_offset(0, 0, 0);
        for (const sEffectSprite& s : queued) {
            sPlaced p;
            if (place(s, &p)) placed.push_back(p);
        }
        matrix_pop();
        // Translucent sprites blend in the right order only far to near.
        std::stable_sort(placed.begin(), placed.end(),
                         [](const sPlaced& a, const sPlaced& b) { return a.depth > b.depth; });
        rdev.use_texture_prim(nullptr, 0);
        gfx_apply_depth_flags(kStateDepthTest);
        const sBounds bounds = viewport_qp();
        for (const sPlaced& p : placed) draw_sprite(p, bounds);
    }
}

// A palettised target takes no translucent polygon: every pixel of the viewport becomes the
// palette entry nearest its colour with the tint laid over it, through one table of the 256
// entries.
bool draw_tint_indexed() {
    // False sends draw_tint on to the polygon; true means the tint needs no more work, even when
    // the surface could not be locked.
    sSurface* target = surf_render_target();
    if (!target || (target->format_code & kPixfmtBitsMask) != 8 || !target->pixel_to_colour ||
        !target->colour_to_pixel)
        return false;
    const uint32_t a = tint.alpha;
    auto over = [a](uint8_t picture, uint8_t laid) {
        // Adding 127 rounds to the nearest value: 255 laid over 0 at alpha 128 gives (32640 + 127)
        // / 255 = 128.
        return uint8_t((laid * a + picture * (255 - a) + 127) / 255);
    };
    uint8_t remap[256];
    for (uint32_t i = 0; i < 256; ++i) {
        sColour c{};
        target->pixel_to_colour(target, i, &c);
        const sColour out{over(c.blue, tint.blue), over(c.green, tint.green), over(c.red, tint.red),
                          255};
        remap[i] = uint8_t(target->colour_to_pixel(target, &out));
    }
    sLock_record lock{};
    lock.flags = kLockRead | kLockWrite | kLockWholeLevel;
    if (!rdev.lock_prim(target, &lock)) return true;  // nothing to lay it on this frame
    if (lock.read_indices && lock.write_indices) {
        const sClip_rect& c = gfx_state.clip;
        const int32_t x0 = std::max(c.x0, 0), x1 = std::min(c.x1, lock.width - 1);
        const int32_t y0 = std::max(c.y0, 0), y1 = std::min(c.y1, lock.height - 1);
        // An empty column range would give the row a negative length, which wraps to a huge size.
        // An empty row range needs no test, as the loop then does not run.
        if (x0 <= x1) {
            std::vector<uint8_t> row(size_t(x1 - x0 + 1));
            for (int32_t y = y0; y <= y1; ++y) {
                if (!lock.read_indices(&lock, x0, y, int32_t(row.size()), row.data())) break;
                for (uint8_t& index : row) index = remap[index];
                lock.write_indices(&lock, x0, y, int32_t(row.size()), row.data());
            }
        }
    }
    rdev.unlock_prim(&lock);
    return true;
}

void draw_tint() {
    if (draw_tint_indexed()) return;
    const sBounds b = viewport_qp();
    rdev.use_texture_prim(nullptr, 0);
    gfx_apply_depth_flags(0);
    const cElementClipScope atShiftZero(0);
    // The bounds end on the last quarter pixel, so 1 is added to cover the last pixel in full:
    // 2559 becomes 2560, the right edge of column 639.
    sProjected_vertex v[4] = {
        vertex(b.x0, b.y0, kTintDepth, tint), vertex(b.x1 + 1, b.y0, kTintDepth, tint),
        vertex(b.x1 + 1, b.y1 + 1, kTintDepth, tint), vertex(b.x0, b.y1 + 1, kTintDepth, tint)};
    rdev.poly3d_prim(4, v);
    gfx_apply_depth_flags(kStateDepthTest);
}

}  // namespace

void effect_queue_sprites(const sEffectSprite* sprites, int32_t count) {
    if (!sprites || count <= 0) return;
    // Sprites are taken from the front of the array until the limit is reached, so in a full frame
    // the later ones are lost.
    const int32_t room = kCanvasMaxSprites - int32_t(queued.size());
    queued.insert(queued.end(), sprites, sprites + std::min(count, std::max(room, 0)));
}

void effect_set_tint(sColour colour) {
    tint = colour;
}

int32_t effect_queued_count() {
    return int32_t(queued.size());
}

// Sprites go first so that the tint also covers them. Both are cleared even when nothing was
// drawn, so neither carries over into the next view.
void effect_draw_queued() {
    if (!queued.empty()) draw_sprites();
    if (tint.alpha) draw_tint();
    queued.clear();
    tint = sColour{0, 0, 0, 0};
}

void effect_reset_for_tests() {
    queued.clear();
    queued.shrink_to_fit();
    tint = sColour{0, 0, 0, 0};
}
