// Graphics start and stop, screen types and the driver dispatch, mode changes and presentation.
#include "Source/Graph/gfx.h"

#include "Source/Graph/draw2d.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/poly.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/World/light.h"
#include "Source/Core/engine_lock.h"
#include "Source/Base/stop.h"

namespace {

// Built at compile time, and assigned back whole by gfx_reset_for_tests, so a field not named here
// starts as zero. The clip rectangle is inclusive (0..639 for a width of 640), and the viewport is
// the same area in quarter pixels: its last column is 639 * 4 + 3 = 2559, the last quarter of
// pixel 639.
constexpr sGfx_state kInitialState = [] {
    sGfx_state s{};
    s.type = kScreenDirect3D;
    s.width = 640;
    s.height = 480;
    s.bits = 16;
    s.flags = kModeFullScreen;
    s.mag_filter = kFilterNearest;
    s.min_filter = kFilterNearest;
    s.minimum_texture_size = 1;
    s.render_mode = kRenderIdle;
    s.fill_mode = 3;
    s.clip = {0, 639, 0, 479};
    s.viewport_qp = {0, 639 * 4 + 3, 0, 479 * 4 + 3};
    s.near_z = 500;
    s.far_z = 1024000;
    s.near_clip = 500;
    s.blend_override = -1;
    return s;
}();

const sScreen_driver* screen_drivers[2] = {nullptr, nullptr};  // types 4 and 5
bool devices_enumerated = false;

// Null means either an unregistered driver or a type that has no slot, so callers check
// is_driver_type first to tell the two apart.
const sScreen_driver* driver_for(int32_t type) {
    if (type == kScreenGlide) return screen_drivers[0];
    if (type == kScreenDirect3D) return screen_drivers[1];
    return nullptr;
}

// These types are known but have no driver slot: their set-up and config answer 0 and their
// tidy-up does nothing, whereas an unknown number reaches stop().
bool is_failing_type(int32_t type) {
    return type == kScreenSoftware || type == kScreenRealRes || type == kScreenAlt ||
           type == kScreenNone;
}

bool is_driver_type(int32_t type) {
    return type == kScreenGlide || type == kScreenDirect3D;
}

// A screen type with no driver registered cannot show anything: its set-up fails, so the
// start-up's graphics-failed path (retry hook or stop) runs instead of a blank display.
int32_t no_screen_driver(const sDisplay_mode* mode) {
    debug_log("WARNING", "No display driver for screen type %d", int(mode->type));
    return 0;
}

// Must run again whenever either mask changes. With 0xCCFF allowed and 0x0130 supported, 0x0030
// remains.
void update_effective_mask() {
    gfx_state.effective_mask = gfx_state.allowed_mask & gfx_state.capability_mask;
}

// Viewport, digit set, projection centre and zoom for the current screen size.
void reset_screen_geometry() {
    gfx_set_viewport(0, gfx_state.width - 1, 0, gfx_state.height - 1);
    draw_select_digits();
    view_set_centre(gfx_state.width / 2, gfx_state.height / 2);
    view_set_zoom(gfx_state.width >= 400 ? 2.0f : 1.0f);
}

// Another screen type starts from nothing: the null driver until its set-up installs its own.
int32_t start_screen_type(sDisplay_mode* mode) {
    gfx_state.minimum_texture_size = 1;
    null_driver_reset();
    gfx_state.type = mode->type;
    return gfx_screen_setup(mode);
}

}  // namespace

sGfx_state gfx_state = kInitialState;

const sScreen_driver* gfx_register_screen_driver(int32_t type, const sScreen_driver* driver) {
    ENGINE_LOCKED();
    if (!is_driver_type(type)) {
        debug_log("WARNING", "No display driver can serve screen type %d", int(type));
        return nullptr;
    }
    // A reference to the slot, so the assignment below replaces the registration itself while the
    // old pointer is kept for the return.
    const sScreen_driver*& slot = screen_drivers[type == kScreenGlide ? 0 : 1];
    const sScreen_driver* previous = slot;
    slot = driver;
    return previous;
}

int32_t gfx_screen_setup(sDisplay_mode* mode) {
    if (is_failing_type(mode->type)) return 0;
    if (!is_driver_type(mode->type)) stop("Unknown graphics screen type for setup");
    const sScreen_driver* driver = driver_for(mode->type);
    return driver ? driver->setup(mode) : no_screen_driver(mode);
}

int32_t gfx_screen_config(sDisplay_mode* mode) {
    if (is_failing_type(mode->type)) return 0;
    if (!is_driver_type(mode->type)) stop("Unknown graphics screen type for config");
    const sScreen_driver* driver = driver_for(mode->type);
    return driver ? driver->config(mode) : no_screen_driver(mode);
}

void gfx_screen_tidyup(int32_t type) {
    if (is_failing_type(type)) return;
    if (!is_driver_type(type)) stop("Unknown graphics screen type for tidyup");
    if (const sScreen_driver* driver = driver_for(type)) driver->tidyup();
}

// The flag is set before the probes run, so a driver registered afterwards is not probed until
// gfx_tidyup_mode clears it.
void gfx_enumerate_devices() {
    if (devices_enumerated) return;
    devices_enumerated = true;
    // The board first, then the DirectDraw drivers: each enters its devices at the list's head.
    for (const sScreen_driver* driver : screen_drivers) {
        if (driver && driver->probe) driver->probe();
    }
}

// The null driver and a texture size of 1 are put in place first, so that whatever the driver
// installs or reports in its set-up comes last and stays. Devices are entered before the set-up
// that may choose among them.
int32_t gfx_setup_mode(sDisplay_mode* mode) {
    null_driver_reset();
    gfx_state.minimum_texture_size = 1;
    gfx_enumerate_devices();
    gfx_state.type = mode->type;
    return gfx_screen_setup(mode);
}

int32_t gfx_setup(sDisplay_mode* mode) {
    ENGINE_LOCKED();
    gfx_state.requested_bits = kStateDefaultRequest;
    // Provisional: the capabilities are known only after the driver's set-up, when
    // update_effective_mask narrows this.
    gfx_state.effective_mask = gfx_state.allowed_mask;
    gfx_state.render_mode = kRenderIdle;

    trig_setup();
    pal_setup();
    surf_setup();

    // On failure the trig, palette and surface set-ups above stay done and ready is not set, so a
    // retry runs them again.
    if (!gfx_setup_mode(mode)) return 0;
    update_effective_mask();

    reset_screen_geometry();
    matrix_stack_reset();
    view_setup();
    light_setup();
    poly_use_default_lighting();

    gfx_state.fill_mode = 3;
    gfx_set_render_mode(kRender2D);
    gfx_state.shape_depth_mode = 0;
    gfx_state.polygon_depth_mode = 0;
    gfx_state.flagged_depth_mode = 0;
    // Set last, once the views, lighting and render mode are in place.
    gfx_state.ready = 1;
    return 1;
}

// The current driver shuts down before any driver removes its devices from the list. Clearing the
// flag makes the next set-up probe again, and the null driver takes over the drawing entries.
void gfx_tidyup_mode() {
    gfx_screen_tidyup(gfx_state.type);
    for (const sScreen_driver* driver : screen_drivers) {
        if (driver && driver->free_devices) driver->free_devices();
    }
    devices_enumerated = false;
    null_driver_reset();
}

// Surfaces are freed while the screen driver is still up; gfx_tidyup_mode then takes it down.
void gfx_tidyup() {
    ENGINE_LOCKED();
    gfx_state.ready = 0;
    surf_free_all();
    gfx_tidyup_mode();
    pal_tidyup();
}

void gfx_get_mode(sDisplay_mode* mode) {
    mode->type = gfx_state.type;
    mode->width = gfx_state.width;
    mode->height = gfx_state.height;
    mode->bits = gfx_state.bits;
    // The device-data flag is always added, so a record passed back to gfx_set_mode names the same
    // device.
    mode->flags = gfx_state.flags | kModeDeviceData;
    mode->state_mask = int32_t(gfx_state.allowed_mask);
    mode->mag_filter = gfx_state.mag_filter;
    mode->min_filter = gfx_state.min_filter;
    for (int i = 0; i < 64; ++i) mode->device_data[i] = gfx_state.device_data[i];
}

// Depth modes are cleared and rendering goes idle before the driver is touched. The same screen
// type is only reconfigured; another type is torn down and set up afresh. Ready stays 0 on every
// failing return.
int32_t gfx_set_mode(sDisplay_mode* mode) {
    ENGINE_LOCKED();
    gfx_state.shape_depth_mode = 0;
    gfx_state.polygon_depth_mode = 0;
    gfx_state.flagged_depth_mode = 0;
    gfx_state.ready = 0;
    gfx_set_render_mode(kRenderIdle);

    int32_t result;
    if (mode->type == gfx_state.type) {
        result = gfx_screen_config(mode);
        if (!result) return 0;
    } else {
        sDisplay_mode kept;
        // Taken before the tidy-up and the new set-up overwrite the state, since it is the only
        // way back.
        gfx_get_mode(&kept);
        gfx_screen_tidyup(kept.type);
        result = start_screen_type(mode);
        if (!result) {
            // Back to the mode that worked, without a viewport reset.
            result = start_screen_type(&kept);
            // Zero skips the geometry reset below, so the earlier viewport, centre and zoom
            // survive. The call then returns the fallback's result, so a non-zero answer does not
            // prove the requested mode is running; gfx_get_mode tells which one is.
            gfx_state.mode_change_level = 0;
            if (!result) return 0;
        }
    }
    update_effective_mask();
    if (gfx_state.mode_change_level != 0) reset_screen_geometry();
    gfx_state.ready = result;
    return result;
}

int32_t gfx_is_truecolour() {
    return (gfx_state.flags & kModePalettised) ? 0 : 1;
}

// The order of the tests decides when several flags are set: ramp wins over indexed textures, and
// indexed over alpha textures.
int32_t gfx_pixel_layout() {
    if (gfx_state.device_caps & kDevCapRamp) return 0;
    if (gfx_state.device_caps & kDevCapIndexedTextures) return 1;
    return (gfx_state.device_caps & kDevCapAlphaTextures) ? 3 : 2;
}

void gfx_flip() {
    ENGINE_LOCKED();
    // The render mode goes idle before the flip and returns to 2D after it, so a caller drawing in
    // 3D must select that mode again each frame.
    gfx_set_render_mode(kRenderIdle);
    rdev.flip_prim();
    ++gfx_state.frame_counter;
    gfx_set_render_mode(kRender2D);
}

void gfx_reset_for_tests() {
    ENGINE_LOCKED();
    gfx_state = kInitialState;
    devices_enumerated = false;
    null_driver_reset();
}
