// Horizon colour bands: the background step, the band quads and the software row fill.
#include "Source/World/horizon.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "Include/PixelFormat.h"
#include "Include/sLock_record.h"
#include "Include/sProjected_vertex.h"
#include "Include/sView_point.h"
#include "Source/Graph/draw2d.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/poly.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"

namespace {

// Written here only; everyone else reads it through horizon_state.
sHorizon_state horizon_record;

// Distance the band frame is put ahead of the viewer. Matrix entries carry 12 fraction bits, so an
// entry of 4096 times 8096, shifted right by 12, gives the full 8096.
constexpr int32_t kFrameAhead = 8096;
constexpr uint32_t kGouraud = 0x4000;
constexpr uint32_t kDepthTest = 0x100;
constexpr uint32_t kDepthAlways = 0x200;
constexpr uint32_t kFog = 0x2000;

// The band quads in a frame ahead of the viewer, turned with its heading (x across, y up).
constexpr int32_t kQuadPoints[6][4][3] = {
    {{-10500, 0, 0}, {-10500, 2000, 0}, {10500, 2000, 0}, {10500, 0, 0}},
    {{10500, 0, 0}, {10500, -2000, 0}, {-10500, -2000, 0}, {-10500, 0, 0}},
    {{-10500, 2000, 0}, {-10500, 10500, -4000}, {10500, 10500, -4000}, {10500, 2000, 0}},
    {{-10500, 2000, 0}, {-10500, 10500, -2000}, {10500, 10500, -2000}, {10500, 2000, 0}},
    {{10500, -2000, 0}, {10500, -10500, -4000}, {-10500, -10500, -4000}, {-10500, -2000, 0}},
    {{10500, -2000, 0}, {10500, -10500, -2000}, {-10500, -10500, -2000}, {-10500, -2000, 0}},
};

// These points live on between frames; horizon_reset_geometry gives them their positions and
// draw_quad projects them. They are filled in band mode only.
sView_point quad_points[6][4];

// Entry i of a 128-step blend: 0 gives `from`, 128 would give `to`. The division drops the
// fraction towards zero: from 255 to 200 at i = 64 is 255 - 27 = 228.
int32_t blend_channel(int32_t from, int32_t to, int32_t i) {
    return std::clamp(from + (to - from) * i / 128, 0, 255);
}

sColour blend(const sColour& from, const sColour& to, int32_t i) {
    return sColour{uint8_t(blend_channel(from.blue, to.blue, i)),
                   uint8_t(blend_channel(from.green, to.green, i)),
                   uint8_t(blend_channel(from.red, to.red, i)), 255};
}

uint32_t word(const sColour& c) {
    return ColourToArgb(c);
}

// Projects one quad, clips it to the viewport and sends it at the far depth. It relies on the
// caller for the matrix, the render states and an element shift of 0.
void draw_quad(int32_t q) {
    sView_point* pts = quad_points[q];
    for (auto& p : std::span(pts, 4)) {
        view_project_if_stale(&p);
        // There is no clipping against the near plane here, so one corner in front of it drops the
        // whole quad.
        if (p.clip_flags & kClipNear) return;
    }
    // The colours are copied in on every draw, because the points persist while
    // horizon_apply_colours may have changed the quad colours. This has to come before clipping,
    // which works out the colours of new corners from these.
    for (int32_t i = 0; i < 4; ++i) pts[i].colour = word(horizon_record.quad_colours[q][i]);
    // Clip against the viewport sides, then top and bottom, colours following.
    poly_scratch_reset();
    sClip_vertex a[kMaxPolyVertices + 2], b[kMaxPolyVertices + 2];
    int32_t n = 4;
    for (int32_t i = 0; i < 4; ++i) a[i] = sClip_vertex{&pts[i], 0, 0};
    const edge_clipper_fn clippers[2] = {clip_gouraud_edge_x, clip_gouraud_edge_y};
    sClip_vertex* in = a;
    sClip_vertex* out = b;
    // The two buffers take turns: after each swap `in` holds the latest outline, so the vertices
    // below are read from `in` whichever pass came last.
    for (auto clip : clippers) {
        int32_t m = 0;
        for (int32_t i = 0; i < n && m < kMaxPolyVertices; ++i) {
            // The clipper gets copies by pointer, since each entry of `in` serves two edges: as
            // the end of one and the start of the next.
            sClip_vertex s = in[i];
            sClip_vertex e = in[(i + 1) % n];
            sClip_vertex end{};
            const int32_t r = clip(&s, &e, &end);
            if (r >= 1 && s.point) out[m++] = s;
            if (r == 2 && end.point && m < kMaxPolyVertices) out[m++] = end;
        }
        n = m;
        std::swap(in, out);
        // Fewer than three corners enclose no area, so the quad lies outside the viewport.
        if (n < 3) return;
    }
    sProjected_vertex v[kMaxPolyVertices];
    const int32_t far = gfx_state.far_z << proj_state.element_shift;  // shift 0: see below
    for (int32_t i = 0; i < n; ++i) {
        const sView_point* p = in[i].point;
        v[i] = sProjected_vertex{
            p->screen_x,           p->screen_y, far, 0, 0, ColourFromArgb(p->colour),
            sColour{0, 0, 0, 255}, 0x30};
    }
    rdev.poly3d_prim(n, v);
}

// Reads the flags rather than the colours, so it follows the colours as they were at the last
// horizon_apply_colours.
bool all_equal() {
    return horizon_record.sky_is_horizon && horizon_record.horizon_is_ground;
}

}  // namespace

const sHorizon_state& horizon_state = horizon_record;

// Clearing the record also clears `initialised`, so the next horizon_background runs the set-up
// again and refills the zeroed points.
void horizon_reset() {
    horizon_record = sHorizon_state{};
    std::memset(quad_points, 0, sizeof quad_points);
}

int32_t horizon_viewer_pitch() {
    sAspect angles{};
    matrix_to_angles(&view_state.viewer_matrix, &angles);
    // The cast makes the angle signed, as the limit tests need: 63716 reads as -1820, ten degrees
    // to the other side of level.
    return int16_t(angles.pitch);
}

void horizon_reset_geometry() {
    if (!horizon_record.band_mode) return;
    for (int32_t q = 0; q < 6; ++q) {
        for (int32_t i = 0; i < 4; ++i) {
            sView_point& p = quad_points[q][i];
            p = sView_point{};
            p.local = sVector{kQuadPoints[q][i][0], kQuadPoints[q][i][1], kQuadPoints[q][i][2]};
            // One frame behind the counter, so no point passes for one already projected in the
            // current frame.
            p.stamp = gfx_state.frame_counter - 1;
        }
    }
}

// Entry 0 is the sky colour and 128 the horizon colour. Entry 255 stops one step short of the
// ground: a channel going from 200 to 0 ends at 200 - 198 = 2.
sColour horizon_mono_colour(int32_t i) {
    i = std::clamp(i, 0, 255);
    if (i < 128) return blend(horizon_record.sky, horizon_record.horizon, i);
    return blend(horizon_record.horizon, horizon_record.ground, i - 128);
}

// The repeated pattern lets horizon_draw_mono store four bytes at once, and also take just the
// first one or two bytes of an entry for a single pixel. An 8-bit pixel 0x2A becomes 0x2A2A2A2A.
// Without a surface or its converter the entries are 0.
void horizon_build_mono_table(const sSurface* screen, std::array<uint32_t, 256>* table) {
    const uint32_t bits = screen ? (screen->format_code & kPixfmtBitsMask) : 0;
    for (int32_t i = 0; i < 256; ++i) {
        const sColour c = horizon_mono_colour(i);
        uint32_t p = (screen && screen->colour_to_pixel) ? screen->colour_to_pixel(screen, &c) : 0;
        if (bits == 8) {
            p &= 0xFF;
            p |= p << 8;
            p |= p << 16;
        } else if (bits == 16) {
            p &= 0xFFFF;
            p |= p << 16;
        }
        (*table)[i] = p;
    }
}

// Derives everything that depends on the three colours: the equality flags, then either the table
// or the quad colours. The table holds pixels in the format of the present render target, so a
// target of another format needs a new call.
void horizon_apply_colours() {
    sHorizon_state& h = horizon_record;
    h.sky_is_horizon = h.sky == h.horizon;
    h.horizon_is_ground = h.horizon == h.ground;
    if (!h.band_mode) {
        horizon_build_mono_table(surf_render_target(), &h.mono_table);
        return;
    }
    // The order follows the corners in kQuadPoints: heights 0, 2000, 2000, 0 take horizon, sky,
    // sky, horizon. Quad 1 does the same downwards to the ground.
    h.quad_colours[0] = {h.horizon, h.sky, h.sky, h.horizon};
    h.quad_colours[1] = {h.horizon, h.ground, h.ground, h.horizon};
    h.quad_colours[2] = {h.sky, h.sky, h.sky, h.sky};
    h.quad_colours[3] = h.quad_colours[2];
    h.quad_colours[4] = {h.ground, h.ground, h.ground, h.ground};
    h.quad_colours[5] = h.quad_colours[4];
}

void horizon_setup() {
    // Has to be set first, because both calls below choose their work by it.
    horizon_record.band_mode = (gfx_state.device_caps & kDevCapHardware) ? 1 : 0;
    horizon_record.initialised = 1;
    horizon_reset_geometry();
    horizon_apply_colours();
}

void horizon_background() {
    if (!horizon_record.initialised) horizon_setup();
    const int32_t pitch = horizon_viewer_pitch();
    const int32_t w = gfx_state.width - 1;
    const int32_t h = gfx_state.height - 1;
    // Equal colours need no band, and any of the three would do for the fill. A pitch above the
    // limit looks so far up that only sky is filled in.
    if (all_equal() || pitch > kHorizonPitchLimit) {
        draw_fill_rect(0, 0, w, h, &horizon_record.sky);
        gfx_set_clear(kClearDepth, nullptr);
    } else if (pitch < -kHorizonPitchLimit) {
        draw_fill_rect(0, 0, w, h, &horizon_record.ground);
        gfx_set_clear(kClearDepth, nullptr);
    } else {
        gfx_set_clear(kClearDepth, nullptr);
        // In band mode nothing is coloured here; horizon_draw_bands does it later in the frame.
        if (!horizon_record.band_mode) horizon_draw_mono();
    }
}

void horizon_draw_bands() {
    // These two tests mirror those in horizon_background: where that has filled the screen with
    // one colour, no band goes on top.
    if (!horizon_record.band_mode || all_equal()) return;
    const int32_t pitch = horizon_viewer_pitch();
    if (pitch < -kHorizonPitchLimit || pitch > kHorizonPitchLimit) return;
    const sMatrix& m = view_state.viewer_matrix;
    sAspect angles{};
    matrix_to_angles(&m, &angles);
    // The bands come before any element, while the clip values of the last element drawn are
    // still set; the drivers scale vertex depths by that element's shift, which would put the
    // far depth past the far plane or wrap it in front of the eye, and the quad would be
    // dropped. The bands are points of shift 0.
    const cElementClipScope shiftZero(0);
    matrix_push(nullptr);
    // The height offset is 0 and only the heading is turned in, so the frame stays level however
    // the viewer pitches or rolls.
    matrix_set_offset(m.r[6] * kFrameAhead >> 12, 0, m.r[8] * kFrameAhead >> 12);
    matrix_top_rotate_y(angles.heading);

    rdev.use_texture_prim(nullptr, 0);
    const uint32_t requested = gfx_state.requested_bits;
    // -1 means the state was not touched; only states changed here are put back at the end.
    int32_t old_test = -1, old_always = -1, old_fog = -1;
    if (requested & kDepthTest) {
        old_test = rdev.state_bit_prim(kDepthTest, 1);
        old_always = rdev.state_bit_prim(kDepthAlways, 1);
    }
    if (requested & kFog) old_fog = rdev.state_bit_prim(kFog, 0);
    if (gfx_state.effective_mask & kGouraud) {
        // With sky and horizon alike the quad has a single colour, so blending is switched off for
        // it. The same holds for quad 1 with the ground.
        const int32_t old_gouraud = rdev.state_bit_prim(kGouraud, !horizon_record.sky_is_horizon);
        draw_quad(0);
        rdev.state_bit_prim(kGouraud, !horizon_record.horizon_is_ground);
        draw_quad(1);
        rdev.state_bit_prim(kGouraud, 0);
        // The side the viewer looks towards gets the quad whose outer edge is at z -4000, the
        // other side the one at -2000. Level flight counts as looking down.
        if (pitch < 1) {
            draw_quad(3);
            draw_quad(4);
        } else {
            draw_quad(2);
            draw_quad(5);
        }
        rdev.state_bit_prim(kGouraud, old_gouraud);
    }
    if (old_fog >= 0) rdev.state_bit_prim(kFog, old_fog);
    if (old_test >= 0) {
        rdev.state_bit_prim(kDepthAlways, old_always);
        rdev.state_bit_prim(kDepthTest, old_test);
    }
    matrix_pop();
}

// Negative values are the sky side, positive ones the ground side. 16000 gives 128 + 125 = 253 and
// 16001 gives 255; -15999 gives 128 - 124 = 4 and -16000 gives 0. Negating before the shift keeps
// both sides rounding towards 128.
int32_t horizon_mono_index(int32_t value) {
    if (value > kHorizonBandHalf) return 255;
    if (value > 0) return 128 + (value >> 7);
    if (value > -kHorizonBandHalf) return 128 - ((-value) >> 7);
    return 0;
}

// Works with a value that is linear over the screen and falls by `dc` per pixel to the right and
// by `dr` per row down. Rows wholly outside the band are filled as rectangles and the rest through
// the table. With m.r[4] = 4096 and zoom 1, `dr` is -256, so the band of 32000 spans 125 rows.
void horizon_draw_mono() {
    const sMatrix& m = view_state.viewer_matrix;
    float zoom = view_get_zoom();
    // Written as a negated test so that a zoom that is not a number also becomes 1, as well as
    // zero and negative ones.
    if (!(zoom > 0.0f)) zoom = 1.0f;
    const int32_t dr = int32_t(float(-m.r[4] / 16) / zoom);
    const int32_t dc = int32_t(float(m.r[1] / 16) / zoom);
    const int32_t lod = std::clamp(proj_state.lod, 0, 5);
    const int64_t start_value =
        int64_t(dc) * proj_state.centre_x + int64_t(dr) * proj_state.centre_y +
        int64_t(double(-int64_t(m.r[7]) * (int64_t(1) << (lod + 4))) / zoom);
    const sClip_rect vp = gfx_state.clip;
    if (vp.x1 < vp.x0 || vp.y1 < vp.y0) return;
    const int64_t width = vp.x1 - vp.x0 + 1;
    // Value one pixel before the row's first, as the fill subtracts `dc` before each lookup;
    // subtracting `width * dc` gives the row's last pixel.
    auto left = [&](int32_t y) { return start_value - int64_t(y - vp.y0 + 1) * dr; };
    const int32_t sign = dr < 0 ? 1 : -1;  // values grow downward when dr < 0
    int32_t first = -1, end = vp.y1 + 1;
    for (int32_t y = vp.y0; y <= vp.y1; ++y) {
        const int64_t l = left(y) * sign;
        const int64_t r = (left(y) - width * dc) * sign;
        // One end inside the band is enough to start it, but both ends must be past it to finish.
        // With `sign` applied the values never fall going down, so the scan can stop there.
        if (first < 0 && (l > -kHorizonBandHalf || r > -kHorizonBandHalf)) first = y;
        if (l > kHorizonBandHalf && r > kHorizonBandHalf) {
            end = y;
            break;
        }
    }
    const int32_t sw = gfx_state.width - 1;
    const int32_t sh = gfx_state.height - 1;
    const sColour& top_colour = dr < 0 ? horizon_record.sky : horizon_record.ground;
    const sColour& bottom_colour = dr < 0 ? horizon_record.ground : horizon_record.sky;
    if (first < 0) {
        // No row reaches the band: one colour by the side the whole viewport lies on.
        draw_fill_rect(0, 0, sw, sh, &top_colour);
        return;
    }
    // The fill below takes row y from left(y + 1), so the band already shows one row above the
    // first one found here.
    const int32_t start = std::max(vp.y0, first - 1);
    if (start > 0) draw_fill_rect(0, 0, sw, start - 1, &top_colour);
    if (end <= sh) draw_fill_rect(0, end, sw, sh, &bottom_colour);
    if (start >= end) return;

    sSurface* screen = surf_render_target();
    if (!screen) return;
    const uint32_t bits = screen->format_code & kPixfmtBitsMask;
    if (bits != 8 && bits != 16) return;
    const int32_t bytes = int32_t(bits / 8);
    const int32_t per_word = 4 / bytes;
    sLock_record lock{};
    lock.flags = kLockWrite | kLockWholeLevel;
    if (!rdev.lock_prim(screen, &lock)) return;
    // A lock that succeeded without data skips the fill but still reaches the unlock.
    if (lock.data) {
        // Columns are relative to the locked rectangle while rows stay in screen coordinates until
        // the address is formed.
        const int32_t x0 = std::max(vp.x0, lock.x) - lock.x;
        const int32_t x1 = std::min(vp.x1, lock.x + lock.width - 1) - lock.x;
        const int32_t y0 = std::max(start, lock.y);
        const int32_t y1 = std::min(end - 1, lock.y + lock.height - 1);
        for (int32_t y = y0; y <= y1; ++y) {
            uint8_t* row = lock.data + int64_t(y - lock.y) * lock.pitch + int64_t(x0) * bytes;
            int64_t value = left(y + 1) - int64_t(x0 + lock.x - vp.x0) * dc;
            int32_t x = x0;
            for (; x + per_word - 1 <= x1; x += per_word) {
                // One lookup serves the whole word, so its two or four pixels share the value of
                // the last of them.
                value -= int64_t(dc) * per_word;
                const uint32_t word = horizon_record.mono_table[horizon_mono_index(
                    int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)))];
                std::memcpy(row, &word, 4);
                row += 4;
            }
            // A viewport whose width is not a whole number of words ends with single pixels.
            for (; x <= x1; ++x) {
                value -= dc;
                const uint32_t word = horizon_record.mono_table[horizon_mono_index(
                    int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)))];
                std::memcpy(row, &word, size_t(bytes));
                row += bytes;
            }
        }
    }
    rdev.unlock_prim(&lock);
}

// Follow a colour change with horizon_apply_colours before the next draw: plain fills read this
// field directly, while the quads, table and flags are derived there.
void horizon_set_sky_colour(sColour colour) {
    horizon_record.sky = colour;
}

void horizon_set_horizon_colour(sColour colour) {
    horizon_record.horizon = colour;
}

void horizon_set_ground_colour(sColour colour) {
    horizon_record.ground = colour;
}
