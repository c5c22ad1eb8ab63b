// Subdivision of near textured polygons for drivers that do not correct perspective: pieces
// small on the screen keep the texture's distortion small. Three levels at most.
#include <cstdlib>

#include "Source/Graph/poly.h"
#include "Source/Graph/project.h"
#include "Source/Graph/view.h"

namespace {

// Splits a textured triangle or quad into four smaller ones, again and again, until each piece is
// small on the screen or this budget is spent, and then draws the pieces through the clipped
// polygon routines. With a budget of 3 that is at most 4 x 4 x 4 = 64 pieces. New corners are
// midpoints in view space that are projected afresh, and they live on the stack of the call that
// made them. Facing is not tested here but for each piece when it is drawn.
constexpr int32_t kDepthBudget = 3;
// Compared with the sum of two screen distances, so 1600 stands for 400 pixels in all.
constexpr int32_t kSplitSize = 1600;  // quarter pixels
// Has to stay above kSplitSize, or pieces that cross the near plane would stop splitting.
constexpr int32_t kNearSize = 8000;   // a piece reaching behind the near plane always splits

bool nearer(const sClip_vertex& c) {
    return c.point->view.z < proj_state.near_clip_z;
}

// The midpoint of a and b in view space, projected; `m` holds it.
sClip_vertex midpoint(const sClip_vertex& a, const sClip_vertex& b, sView_point* m) {
    *m = *a.point;
    const sVector& p = a.point->view;
    const sVector& q = b.point->view;
    // Halving in view space, not on the screen, puts the new point where perspective really shows
    // the middle of the edge. The 64-bit sums cannot overflow.
    m->view = {int32_t((int64_t(p.x) + q.x) >> 1), int32_t((int64_t(p.y) + q.y) >> 1),
               int32_t((int64_t(p.z) + q.z) >> 1)};
    // Uses a's shift for the new point, so a and b must share the same one.
    project_vertex(m, a.point->shift);
    return {m, int32_t((int64_t(a.u) + b.u) >> 1), int32_t((int64_t(a.v) + b.v) >> 1)};
}

int32_t distance(const sClip_vertex& a, const sClip_vertex& b) {
    // Horizontal plus vertical distance, which needs no square root: 1200 across and 400 down
    // gives 1600.
    return std::abs(a.point->screen_x - b.point->screen_x) +
           std::abs(a.point->screen_y - b.point->screen_y);
}

void draw_piece(const sGPolygon* source, const sClip_vertex* corners, int32_t n) {
    // The copy keeps normal, colour and texture of the source, while the corners are replaced. As
    // the mip level comes from the first point, each piece gets its own.
    sGPolygon piece = *source;
    piece.next = nullptr;
    piece.count = n;
    bool any_near = false;
    for (int32_t i = 0; i < n; ++i) {
        piece.points[i] = corners[i].point;
        piece.pairs[i][0] = corners[i].u;
        piece.pairs[i][1] = corners[i].v;
        any_near = any_near || nearer(corners[i]);
    }
    if (any_near)
        poly_draw_near_clipped(&piece);
    else
        poly_draw_screen_clipped(&piece);
}

void triangle(const sGPolygon* source, const sClip_vertex& a, const sClip_vertex& b,
              const sClip_vertex& c, int32_t budget) {
    bool na = nearer(a), nb = nearer(b), nc = nearer(c);
    // Wholly in front of the near plane, on the eye's side, so nothing would be left after
    // clipping.
    if (na && nb && nc) return;
    if (budget > 0) {
        // Corners before the near plane have no useful screen distance, so a fixed size replaces
        // it. Otherwise sides of 900 and 700 make 1600 and are drawn whole, while 1000 and 700
        // split.
        int32_t size = (na || nb || nc) ? kNearSize : distance(a, b) + distance(a, c);
        if (size > kSplitSize) {
            // The new corners point into this array, so it must outlive the four calls below.
            sView_point m[3];
            sClip_vertex ab = midpoint(a, b, &m[0]);
            sClip_vertex bc = midpoint(b, c, &m[1]);
            sClip_vertex ca = midpoint(c, a, &m[2]);
            // Three corner pieces and the middle one, all listed in the same turning order as a,
            // b, c.
            triangle(source, a, ab, ca, budget - 1);
            triangle(source, ab, b, bc, budget - 1);
            triangle(source, ab, bc, ca, budget - 1);
            triangle(source, ca, bc, c, budget - 1);
            return;
        }
    }
    const sClip_vertex corners[3] = {a, b, c};
    draw_piece(source, corners, 3);
}

void quad(const sGPolygon* source, const sClip_vertex* p, int32_t budget) {
    bool any_near = false, all_near = true;
    for (int i = 0; i < 4; ++i) {
        any_near = any_near || nearer(p[i]);
        all_near = all_near && nearer(p[i]);
    }
    if (all_near) return;
    if (budget > 0) {
        // The two diagonals measure the quad, so a long thin one counts as large too.
        int32_t size = any_near ? kNearSize : distance(p[0], p[2]) + distance(p[1], p[3]);
        if (size > kSplitSize) {
            sView_point m[5];
            sClip_vertex m01 = midpoint(p[0], p[1], &m[0]);
            sClip_vertex m12 = midpoint(p[1], p[2], &m[1]);
            sClip_vertex m23 = midpoint(p[2], p[3], &m[2]);
            sClip_vertex m30 = midpoint(p[3], p[0], &m[3]);
            // Halfway between the midpoints of two opposite edges, which is the average of the
            // four corners.
            sClip_vertex centre = midpoint(m01, m23, &m[4]);
            const sClip_vertex q0[4] = {p[0], m01, centre, m30};
            const sClip_vertex q1[4] = {m01, p[1], m12, centre};
            const sClip_vertex q2[4] = {centre, m12, p[2], m23};
            const sClip_vertex q3[4] = {m30, centre, m23, p[3]};
            quad(source, q0, budget - 1);
            quad(source, q1, budget - 1);
            quad(source, q2, budget - 1);
            quad(source, q3, budget - 1);
            return;
        }
    }
    draw_piece(source, p, 4);
}

}  // namespace

int32_t poly_subdivide(sGPolygon* polygon) {
    if (polygon->count == 2) {
        return poly_draw_line(polygon->points[0], polygon->points[1], &polygon->normal,
                              polygon->colour);
    }
    if (polygon->count != 3 && polygon->count != 4) return 0;
    sClip_vertex corners[4];
    for (int32_t i = 0; i < polygon->count; ++i) {
        // distance reads screen positions, so the corners must be projected before the first
        // split.
        view_project_if_stale(polygon->points[i]);
        corners[i] = {polygon->points[i], polygon->pairs[i][0], polygon->pairs[i][1]};
    }
    if (polygon->count == 3)
        triangle(polygon, corners[0], corners[1], corners[2], kDepthBudget);
    else
        quad(polygon, corners, kDepthBudget);
    return 1;
}
