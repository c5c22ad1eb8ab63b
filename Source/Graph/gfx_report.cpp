// The stores through which drivers and the host keep the core's record: one place writes
// gfx_state, so what may change it from outside stays visible.
#include <cstring>

#include "Source/Graph/gfx.h"
#include "Source/Core/engine_lock.h"

// Copies the record unchanged, zeros included, so the driver must pass complete values. The
// allowed mask changes here, hence the effective mask is recomputed at once.
void gfx_store_mode(const sDisplay_mode* mode) {
    gfx_state.type = mode->type;
    gfx_state.width = mode->width;
    gfx_state.height = mode->height;
    gfx_state.bits = mode->bits;
    gfx_state.flags = mode->flags;
    std::memcpy(gfx_state.device_data, mode->device_data, sizeof gfx_state.device_data);
    gfx_state.allowed_mask = uint32_t(mode->state_mask);
    gfx_state.effective_mask = gfx_state.allowed_mask & gfx_state.capability_mask;
    gfx_state.mag_filter = mode->mag_filter;
    gfx_state.min_filter = mode->min_filter;
}

// Negative sizes and depths get the defaults too. The effective mask is not touched here;
// gfx_setup and gfx_set_mode recompute it after the driver's set-up.
void gfx_store_granted_mode(const sDisplay_mode* mode) {
    gfx_state.type = mode->type;
    gfx_state.width = mode->width > 0 ? mode->width : 640;
    gfx_state.height = mode->height > 0 ? mode->height : 480;
    gfx_state.bits = mode->bits > 0 ? mode->bits : 16;
    gfx_state.flags = mode->flags & ~kModeDeviceData;
    std::memcpy(gfx_state.device_data, mode->device_data, sizeof gfx_state.device_data);
    gfx_state.allowed_mask = uint32_t(mode->state_mask);
    gfx_state.mag_filter = mode->mag_filter > 0 ? mode->mag_filter : kFilterNearest;
    // Uses the magnification filter just stored: linear (2) with minification 0 gives 2 for both,
    // and 0 for both gives nearest (1).
    gfx_state.min_filter = mode->min_filter > 0 ? mode->min_filter : gfx_state.mag_filter;
}

// gfx_set_mode reads this right after the driver's set-up or config, so a driver has to report it
// from within those calls.
void gfx_set_mode_change_level(int32_t level) {
    gfx_state.mode_change_level = level;
}

void gfx_set_minimum_texture_size(int32_t size) {
    gfx_state.minimum_texture_size = size;
}

void gfx_set_device(uint32_t device_caps, uint32_t capability_mask, uint32_t filter_caps) {
    gfx_state.device_caps = device_caps;
    gfx_state.capability_mask = capability_mask;
    gfx_state.effective_mask = gfx_state.allowed_mask & capability_mask;
    gfx_state.filter_caps = filter_caps;
}

// The host may call these from the load thread.
void gfx_set_device_caps(uint32_t device_caps) {
    ENGINE_LOCKED();
    gfx_state.device_caps = device_caps;
}

// Replaces the whole word, so a caller must include the flags it wants to keep; gfx_is_truecolour
// follows the palettised bit at once.
void gfx_set_mode_flags(uint32_t flags) {
    ENGINE_LOCKED();
    gfx_state.flags = flags;
}

// Only the number changes: viewport, clip rectangle and projection centre keep their values.
void gfx_set_screen_width(int32_t width) {
    ENGINE_LOCKED();
    gfx_state.width = width;
}

void gfx_set_screen_height(int32_t height) {
    ENGINE_LOCKED();
    gfx_state.height = height;
}

void gfx_grant_filters(int32_t mag_filter, int32_t min_filter) {
    gfx_state.mag_filter = gfx_state.driver_mag_filter = mag_filter;
    gfx_state.min_filter = gfx_state.driver_min_filter = min_filter;
}

int32_t gfx_note_state_bit(uint32_t bit, int32_t on) {
    // Compared with zero so the answer is 0 or 1, not the bit's value. With 0x30 applied, turning
    // 0x20 off leaves 0x10 and returns 1.
    const int32_t previous = (gfx_state.applied_bits & bit) != 0;
    if (on)
        gfx_state.applied_bits |= bit;
    else
        gfx_state.applied_bits &= ~bit;
    return previous;
}

void gfx_note_state_bits(uint32_t bits) {
    gfx_state.applied_bits = bits;
}

// Leaves the mode's own filters alone, so gfx_get_mode still reports those, unlike after
// gfx_grant_filters.
void gfx_note_filters(int32_t mag_filter, int32_t min_filter) {
    gfx_state.driver_mag_filter = mag_filter;
    gfx_state.driver_min_filter = min_filter;
}

// Keeps just the pointer, so the driver has to note null or another texture before this surface
// goes away.
void gfx_note_texture(sSurface* texture, int32_t level) {
    gfx_state.driver_texture = texture;
    gfx_state.driver_texture_level = level;
}
