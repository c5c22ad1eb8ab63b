// Projection parameters, the side planes and the projection of view points.
#include "Source/Graph/project.h"

#include <cmath>

#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"

namespace {

// Written here only; everyone else reads it through proj_state.
sProj_state proj_record = [] {
    // Members not set below stay zero, so the four edges and planes hold zeros until a setter runs
    // all_planes. The values agree with a zoom of 2: f_q is 2 x 1024.8 cut to 2049, and shift 11
    // divides by 2048.
    sProj_state s{};
    s.centre_x = 320;
    s.centre_y = 240;
    s.cx = 4 * 320 + 2;
    s.cy = 4 * 240 + 2;
    s.x1 = 639 * 4 + 3;
    s.y1 = 479 * 4 + 3;
    s.zoom = 2.0f;
    s.f_px = 512;
    s.f_q = 2049;
    s.lod = 1;
    s.by_shift = 1;
    s.shift = 11;
    s.element_shift = 8;
    return s;
}();

// Slopes are in 2^24ths, so the search reaches a slope of 2.
constexpr int64_t kSlopeSearchLimit = int64_t(1) << 25;
constexpr int32_t kScreenLimit = 1 << 30;

// Saturates the 64-bit quotient before it is narrowed, so a point far off to one side keeps its
// side instead of wrapping round to the other.
int32_t clamp_screen(int64_t v) {
    if (v > kScreenLimit) return kScreenLimit;
    if (v < -kScreenLimit) return -kScreenLimit;
    return int32_t(v);
}

// Turns a slope into quarter pixels by one division. With f_q 2049 the divisor is 8188, and a
// slope of 1 (2^24) lands 2049 quarter pixels from the centre. Both the focal length and the
// result are held at 1 or more, so neither division meets a zero.
int64_t slope_divisor() {
    int64_t f = proj_record.f_q > 0 ? proj_record.f_q : 1;
    int64_t d = (int64_t(1) << 24) / f;
    return d > 0 ? d : 1;
}

// The farthest slope (in 2^24ths) from the centre whose projection stays within the edge.
// `axis_sign` is +1 where the screen coordinate grows with the slope (x) and -1 where it falls
// (y); `limit` is the end of the search on the side of the edge.
int32_t edge_slope(int32_t centre, int32_t edge, int32_t axis_sign, int64_t limit) {
    // Bisects between `in`, whose projection is within the edge, and `out`, taken to be beyond it.
    // With centre 1282, edge 2559 and f_q 2049 the search stops at 10461184, since 10461184 / 8188
    // is 1277 and 1282 + 1277 is 2559.
    int64_t divisor = slope_divisor();
    auto screen = [&](int64_t m) { return centre + axis_sign * (m / divisor); };
    // Moving along the search raises the coordinate when both signs agree.
    bool rising = (axis_sign > 0) == (limit > 0);
    // An edge on the centre, or on its other side, gives slope 0: the plane then runs along the
    // view axis.
    if (rising ? edge <= centre : edge >= centre) return 0;
    auto inside = [&](int64_t p) { return rising ? p <= edge : p >= edge; };
    int64_t in = 0, out = limit;
    // The range is 2^25 wide, so 32 halvings are enough to bring `in` and `out` next to each
    // other; the steps left over change nothing.
    for (int step = 0; step < 32; ++step) {
        int64_t mid = (in + out) / 2;
        int64_t p = screen(mid);
        if (p == edge) return int32_t(mid);
        if (inside(p))
            in = mid;
        else
            out = mid;
    }
    return int32_t(in);
}

// The edge direction (slope >> 12, 4096) normalised to 4096.
void edge_direction(int32_t slope, int32_t* across, int32_t* forward) {
    // Slope 10461184 becomes 2554 here; the length is about 4827, which gives across 2167 and
    // forward 3475.
    double a = slope >> 12;
    double length = std::sqrt(a * a + 4096.0 * 4096.0);
    *across = int32_t(a * 4096.0 / length);
    *forward = int32_t(4096.0 * 4096.0 / length);
}

// A normal is its edge turned a quarter circle towards the view axis. A point on the edge gives dx
// * -dz + dz * dx = 0, and one straight ahead gives dx * z, positive on the right because dx is
// positive there. On the left dx is negative, so the signs swap.
void side_planes() {
    sProj_state& s = proj_record;
    int32_t dx, dz;
    edge_direction(edge_slope(s.cx, s.x1, 1, kSlopeSearchLimit), &dx, &dz);
    s.right_edge = {dx, 0, dz};
    s.right_plane = {-dz, 0, dx};
    edge_direction(edge_slope(s.cx, s.x0, 1, -kSlopeSearchLimit), &dx, &dz);
    s.left_edge = {dx, 0, dz};
    s.left_plane = {dz, 0, -dx};
}

// Screen y falls as view y rises: the top edge has a rising slope, the bottom a falling one.
void vertical_planes() {
    sProj_state& s = proj_record;
    int32_t dy, dz;
    edge_direction(edge_slope(s.cy, s.y0, -1, kSlopeSearchLimit), &dy, &dz);
    s.top_edge = {0, dy, dz};
    s.top_plane = {0, -dz, dy};
    edge_direction(edge_slope(s.cy, s.y1, -1, -kSlopeSearchLimit), &dy, &dz);
    s.bottom_edge = {0, dy, dz};
    s.bottom_plane = {0, dz, -dy};
}

// Reads cx, cy, f_q and the viewport, so a setter must store its new values before it calls this.
void all_planes() {
    side_planes();
    vertical_planes();
}

// Steps shared by the projectors once the view coordinates are known.
void finish(sView_point* p, int64_t divisor) {
    // A point nearer than the clip distance leaves before the division: its screen position and
    // depth keep their earlier values, so kClipNear must be tested before they are used.
    int32_t vz = p->view.z;
    if (vz < proj_record.near_clip_z) {
        p->clip_flags = kClipNear;
        return;
    }
    // A far point is still projected, and the side flags are added to kClipFar below.
    if ((vz >> 8) > proj_record.far_clip) p->clip_flags = kClipFar;
    if (divisor < 1) divisor = 1;
    p->screen_x = clamp_screen(proj_record.cx + p->view.x / divisor);
    p->screen_y = clamp_screen(proj_record.cy - p->view.y / divisor);
    p->depth = vz >> 12;
    p->clip_flags |= proj_side_flags(p->screen_x, p->screen_y);
}

}  // namespace

// A reference to the record itself, not a copy, so readers see a setter's change at once.
const sProj_state& proj_state = proj_record;

void view_set_centre(int32_t x, int32_t y) {
    proj_record.centre_x = x;
    proj_record.centre_y = y;
    proj_record.cx = 4 * x + 2;
    proj_record.cy = 4 * y + 2;
    all_planes();
}

void view_set_zoom(float zoom) {
    sProj_state& s = proj_record;
    // A zoom within 0.01 of a power of two takes the shift projector, since f_q is then close to
    // 1024 x 2^b. Zoom 3 is 1 away from 2, so it takes the division with lod 2 and f_q 3074.
    int32_t b = log2_floor(int32_t(zoom));
    if (std::fabs(zoom - float(int64_t(1) << b)) >= 0.01f) {
        int32_t d = int32_t(zoom + 0.5f);
        s.lod = d <= 1 ? 0 : d <= 2 ? 1 : d <= 5 ? 2 : d <= 11 ? 3 : d <= 23 ? 4 : 5;
        s.by_shift = 0;
    } else {
        s.lod = b;
        s.shift = b + 10;
        s.by_shift = 1;
    }
    s.zoom = zoom;
    s.f_px = int32_t(zoom * 256.2);
    s.f_q = int32_t(zoom * 1024.8);
    all_planes();
}

float view_get_zoom() {
    // Worked back from the truncated f_px, so it can differ a little from the zoom that was set:
    // 12 gives 3074 / 256, or 12.0078125.
    return float(proj_record.f_px) / 256.0f;
}

void view_set_viewport(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    sProj_state& s = proj_record;
    // The last pixel is inclusive, hence the + 3: x1 of 639 becomes 2559. The driver takes x0, y0,
    // x1, y1, unlike the parameters here.
    s.x0 = 4 * x0;
    s.x1 = 4 * x1 + 3;
    s.y0 = 4 * y0;
    s.y1 = 4 * y1 + 3;
    all_planes();
    rdev.view_volume_prim(s.x0, s.y0, s.x1, s.y1, gfx_state.near_z, gfx_state.far_z);
}

void view_set_element_clip(int32_t shift) {
    // Uses the current lod, so that has to be set first. Near clip 16 at lod 1 and shift 8 gives
    // (16 << 13) >> 8 = 512.
    int64_t near = (int64_t(gfx_state.near_clip) << (proj_record.lod + 12)) >> shift;
    proj_record.near_clip_z = near > INT32_MAX ? INT32_MAX : int32_t(near);
    // Held at 31, the largest shift a 32-bit value allows.
    int32_t far_shift = shift + 8 < 31 ? shift + 8 : 31;
    proj_record.far_clip = (gfx_state.far_z >> far_shift) << 12;
    proj_record.element_shift = shift;
}

void view_restore_element_clip(int32_t near_clip_z, int32_t far_clip, int32_t shift) {
    // Stores the saved values as they are, so a lod changed in between does not alter them.
    proj_record.near_clip_z = near_clip_z;
    proj_record.far_clip = far_clip;
    proj_record.element_shift = shift;
}

void proj_set_far_clip(int32_t far_clip) {
    proj_record.far_clip = far_clip;
}

void proj_set_lod(int32_t lod) {
    // near_clip_z is not worked out again here; it follows the new lod at the next
    // view_set_element_clip.
    proj_record.lod = lod;
}

void proj_set_element_shift(int32_t shift) {
    proj_record.element_shift = shift;
}

sVector* proj_right_edge() {
    // Points into the live record. A write leaves right_plane as it was, and the next all_planes
    // overwrites it.
    return &proj_record.right_edge;
}

sVector* proj_top_edge() {
    return &proj_record.top_edge;
}

int32_t proj_screen_x(int64_t view_x, int64_t view_z) {
    int64_t d = view_z / (proj_record.f_q > 0 ? proj_record.f_q : 1);
    return clamp_screen(proj_record.cx + view_x / (d < 1 ? 1 : d));
}

int32_t proj_screen_y(int64_t view_y, int64_t view_z) {
    int64_t d = view_z / (proj_record.f_q > 0 ? proj_record.f_q : 1);
    return clamp_screen(proj_record.cy - view_y / (d < 1 ? 1 : d));
}

uint8_t proj_side_flags(int32_t screen_x, int32_t screen_y) {
    uint8_t flags = 0;
    if (screen_x < proj_record.x0 || screen_x > proj_record.x1) flags |= kClipX;
    if (screen_y < proj_record.y0 || screen_y > proj_record.y1) flags |= kClipY;
    return flags;
}

void gfx_project_point(sView_point* point) {
    point->stamp = gfx_state.frame_counter;
    point->clip_flags = 0;
    matrix_top_transform_point(&point->local, &point->view);
    finish(point, point->view.z >> proj_record.shift);
}

void gfx_project_point_div(sView_point* point) {
    point->stamp = gfx_state.frame_counter;
    point->clip_flags = 0;
    matrix_top_transform_point(&point->local, &point->view);
    finish(point, point->view.z / (proj_record.f_q > 0 ? proj_record.f_q : 1));
}

void view_project(sView_point* point) {
    // The two can differ by a quarter pixel or so. At zoom 2, view x 40960 and z 409600 give 40960
    // / 200 = 204 by shift and 40960 / 199 = 205 by division.
    if (proj_record.by_shift)
        gfx_project_point(point);
    else
        gfx_project_point_div(point);
}

void project_vertex(sView_point* point, int32_t shift) {
    point->shift = uint8_t(shift);
    point->stamp = gfx_state.frame_counter;
    point->clip_flags = 0;
    // Divides by f_q whatever by_shift says, and does not test the far clip.
    int32_t vz = point->view.z;
    if (vz < proj_record.near_clip_z) {
        point->clip_flags = kClipNear;
        return;
    }
    point->screen_x = proj_screen_x(point->view.x, vz);
    point->screen_y = proj_screen_y(point->view.y, vz);
    point->depth = vz >> 12;
    point->clip_flags = proj_side_flags(point->screen_x, point->screen_y);
}
