// Render modes, render-state bits, filters, clears, depth modes, the clip rectangle and the
// depths handed to the driver. Each sends the driver only what differs from its current state.
#include <algorithm>
#include <utility>

#include "Source/Graph/gfx.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/view.h"
#include "Source/Core/engine_lock.h"
#include "Source/Base/stop.h"

namespace {

// State-bit and filter requests are written into gfx_state and compared with what it records for
// the driver: applied_bits, driver_mag_filter and driver_min_filter. The code here reads those
// records and does not write them. A new filter or state mask is sent at once in 3D mode;
// otherwise it waits in gfx_state until gfx_set_render_mode enters kRender3D and runs both sync
// functions. The clip rectangle is the source of the viewport, which travels to the driver
// together with the near and far depths.
void sync_state_bits() {
    uint32_t wanted = gfx_state.requested_bits & gfx_state.effective_mask;
    if (wanted != gfx_state.applied_bits) rdev.state_bits_prim(wanted);
}

// Both filters go out in one call, so a change of either resends the pair.
void sync_filters() {
    if (gfx_state.mag_filter != gfx_state.driver_mag_filter ||
        gfx_state.min_filter != gfx_state.driver_min_filter) {
        rdev.filter_prim(gfx_state.mag_filter, gfx_state.min_filter);
    }
}

int32_t clamp(int32_t v, int32_t low, int32_t high) {
    if (v < low) return low;
    if (v > high) return high;
    return v;
}

void send_view_volume() {
    const sClip_rect& q = gfx_state.viewport_qp;
    rdev.view_volume_prim(q.x0, q.y0, q.x1, q.y1, gfx_state.near_z, gfx_state.far_z);
}

}  // namespace

int32_t gfx_set_render_mode(int32_t mode) {
    ENGINE_LOCKED();
    int32_t previous = gfx_state.render_mode;
    if (mode == previous) return previous;
    // A switch between two active modes passes through idle: the old mode is ended before the new
    // one starts.
    if (previous != kRenderIdle) rdev.render_value_prim(kRenderValueMode, kRenderIdle);
    if (mode != kRenderIdle) {
        rdev.render_value_prim(kRenderValueMode, mode);
        if (mode == kRender3D) {
            // Picks up mask and filter changes that were stored without being sent while another
            // mode was set.
            sync_state_bits();
            sync_filters();
        }
    }
    gfx_state.render_mode = mode;
    return previous;
}

int32_t gfx_set_state_bits(uint32_t bits, int32_t on) {
    ENGINE_LOCKED();
    // Read before the request changes, so the caller learns whether any of these bits was in
    // force, not whether it had been requested.
    int32_t was_applied = (gfx_state.applied_bits & bits) != 0;
    if (on)
        gfx_state.requested_bits |= bits;
    else
        gfx_state.requested_bits &= ~bits;
    // A bit outside effective_mask still stays in requested_bits, so a later, wider mask can bring
    // it into force through sync_state_bits.
    if ((gfx_state.requested_bits & gfx_state.effective_mask) != gfx_state.applied_bits) {
        rdev.state_bit_prim(bits, on);
    }
    return was_applied;
}

uint32_t gfx_set_state_mask(uint32_t mask) {
    ENGINE_LOCKED();
    uint32_t previous = gfx_state.allowed_mask;
    gfx_state.allowed_mask = mask;
    gfx_state.effective_mask = mask & gfx_state.capability_mask;
    if (gfx_state.render_mode == kRender3D) sync_state_bits();
    return previous;
}

int32_t gfx_set_filter(int32_t mag, int32_t min) {
    ENGINE_LOCKED();
    // Magnification has no mip-mapped filters.
    if (mag == kFilterMipLinear || mag == kFilterLinearMipLinear)
        mag = kFilterLinear;
    else if (mag == kFilterMipNearest || mag == kFilterLinearMipNearest)
        mag = kFilterNearest;
    if ((gfx_state.filter_caps & uint32_t(mag)) == 0) {
        mag = mag == kFilterLinear ? kFilterNearest : kFilterLinear;
    }
    // An unsupported minification filter falls back to the one the driver has now, not to a choice
    // still waiting in min_filter.
    if ((gfx_state.filter_caps & uint32_t(min)) == 0) min = gfx_state.driver_min_filter;
    gfx_state.mag_filter = mag;
    gfx_state.min_filter = min;
    if (gfx_state.render_mode == kRender3D) sync_filters();
    return 1;
}

void gfx_set_clear(int32_t flags, const sColour* colour) {
    ENGINE_LOCKED();
    gfx_state.clear_flags = flags;
    // A null colour changes the flags alone and keeps the last clear colour.
    if (colour) gfx_state.clear_colour = *colour;
}

int32_t gfx_set_depth_modes(int32_t apply, uint32_t shape, uint32_t polygon, uint32_t flagged) {
    ENGINE_LOCKED();
    gfx_state.shape_depth_mode = shape & kStateDepthBits;
    gfx_state.polygon_depth_mode = polygon & kStateDepthBits;
    gfx_state.flagged_depth_mode = flagged & kStateDepthBits;
    if (apply) {
        view_apply_depth_modes(gfx_state.shape_depth_mode, gfx_state.polygon_depth_mode,
                               gfx_state.flagged_depth_mode);
    }
    return 1;
}

void gfx_apply_depth_flags(uint32_t element_flags) {
    uint32_t effective = gfx_state.effective_mask;
    uint32_t d = effective & kStateDepthBits & element_flags;
    // Unlike gfx_set_state_bits, this drops depth bits the mask forbids from the request itself,
    // so widening the mask later does not bring them back.
    gfx_state.requested_bits = (gfx_state.requested_bits & ~kStateDepthBits) | d;
    if ((gfx_state.applied_bits & kStateDepthBits) != d) {
        rdev.state_bit_prim(kStateDepthTest, (effective & element_flags & kStateDepthTest) != 0);
        rdev.state_bit_prim(kStateDepthAlways, (d & kStateDepthAlways) != 0);
    }
}

void gfx_set_clip(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    ENGINE_LOCKED();
    int32_t right = gfx_state.width - 1, bottom = gfx_state.height - 1;
    sClip_rect& c = gfx_state.clip;
    // Both corners are inclusive and are clamped before they are ordered. At width 640, x0 = 700
    // and x1 = -5 become 639 and 0, then swap to 0..639; a range wholly to the right, 700..800,
    // shrinks to column 639.
    c.x0 = clamp(x0, 0, right);
    c.x1 = clamp(x1, 0, right);
    c.y0 = clamp(y0, 0, bottom);
    c.y1 = clamp(y1, 0, bottom);
    // Corners given the wrong way round still name the same rectangle; an inverted one would
    // let every 2D primitive hand the driver coordinates outside the screen.
    if (c.x0 > c.x1) std::swap(c.x0, c.x1);
    if (c.y0 > c.y1) std::swap(c.y0, c.y1);
    rdev.clip_prim(c.x0, c.x1, c.y0, c.y1);
}

void gfx_set_viewport(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    ENGINE_LOCKED();
    gfx_set_clip(x0, x1, y0, y1);
    const sClip_rect& c = gfx_state.clip;
    // Four units to a pixel, with the last pixel included whole: columns 0..639 become 0..2559,
    // since 639 * 4 + 3 = 2559. Built from the clamped clip rectangle, not from the arguments.
    gfx_state.viewport_qp = {c.x0 * 4, c.x1 * 4 + 3, c.y0 * 4, c.y1 * 4 + 3};
    view_set_viewport(c.x0, c.x1, c.y0, c.y1);
}

void gfx_set_near_z(int32_t depth) {
    ENGINE_LOCKED();
    if (depth == gfx_state.near_z) return;
    gfx_state.near_z = depth;
    // Keeps near_clip from falling below near_z. With near_clip at 10, a depth of 20 raises it to
    // 20; a later depth of 5 leaves it at 20.
    if (gfx_state.near_clip < depth) gfx_state.near_clip = depth;
    send_view_volume();
}

void gfx_set_far_z(int32_t depth) {
    ENGINE_LOCKED();
    if (depth == gfx_state.far_z) return;
    // A far depth at or in front of the near clip would leave nothing to draw. Refuse that
    // value, not every later one: the far depth stays settable.
    if (depth <= gfx_state.near_clip) {
        debug_log("WARNING", "Far depth %d refused: not beyond the near clip distance %d",
                  int(depth), int(gfx_state.near_clip));
        return;
    }
    gfx_state.far_z = depth;
    send_view_volume();
}

int32_t gfx_set_near_clip(int32_t depth) {
    ENGINE_LOCKED();
    // A distance below near_z is ignored, which keeps the same rule. The argument is returned
    // either way, so the result does not tell whether it was stored.
    if (depth >= gfx_state.near_z) gfx_state.near_clip = depth;
    return depth;
}
