/*
 * Logs render calls as a slot name with integer arguments and returns fixed or configured results,
 * drawing nothing. The driver entries log to the device registered for their screen type and, when
 * set-up or configuration succeeds, make it the active one and copy the recording table into rdev.
 * From then on the table's functions log to that active device. Texture use, state bits, filters
 * and the render target are also carried out, through the emulation or the surface module, so that
 * code relying on them keeps working.
 */
#include "tests/support/RecordingDevice.h"

#include <cstdint>

#include "Source/Graph/pixfmt.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"

namespace {

// The driver entries log through by_type, the render entries through active; a registered device
// therefore sees set-up calls before it sees any drawing.
cRecordingDevice* by_type[16] = {};
cRecordingDevice* active = nullptr;
const sScreen_driver* previous_driver[16] = {};

// Pointers are logged as numbers, so an expected text has to be built from the same objects in the
// same run.
int64_t P(const void* p) {
    return int64_t(reinterpret_cast<intptr_t>(p));
}
int64_t C(const sColour* c) {
    // A null colour is logged as -1 rather than read.
    return c ? int64_t(ColourToArgb(*c)) : -1;
}

void log(const char* slot, std::vector<int64_t> args = {}) {
    // Without an active device the call is dropped, so the entries can still be called.
    if (active) active->Log(slot, std::move(args));
}

int32_t render_value(int32_t kind, int32_t value) {
    log("render_value_prim", {kind, value});
    return 0;
}
void wait_vblank() {
    log("wait_vblank_prim");
}
int32_t flip() {
    log("flip_prim");
    // The test chooses the answer through flipResult; with no active device the flip reports 0.
    return active ? active->flipResult : 0;
}
void clip(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    log("clip_prim", {x0, x1, y0, y1});
}
int32_t restore() {
    log("restore_prim");
    return active ? active->restoreResult : 1;
}
void activate(int32_t deactivated) {
    log("activate_prim", {deactivated});
}
int32_t draw_buffer(int32_t front) {
    log("draw_buffer_prim", {front});
    return 1;
}
int32_t create_surface(sSurface* s) {
    log("create_surface_prim", {P(s)});
    // No storage is attached even on success; createSurfaceResult only decides what the engine is
    // told.
    return active ? active->createSurfaceResult : 0;
}
void free_surface(sSurface* s) {
    log("free_surface_prim", {P(s)});
}
int32_t fill_rows(sSurface* s, int32_t level, int32_t first, int32_t last, const sColour* c) {
    log("fill_rows_prim", {P(s), level, first, last, C(c)});
    return 1;
}
int32_t fill(sSurface* s, int32_t level, const sSurf_rect* r, const sColour* c) {
    // The rectangle is read here and must not be null, unlike the colour.
    log("fill_prim", {P(s), level, r->x, r->y, r->width, r->height, C(c)});
    return 1;
}
int32_t blit(sSurface* s, int32_t sl, const sSurf_rect* r, sSurface* t, int32_t tl, int32_t x,
             int32_t y, int32_t flags) {
    log("blit_prim", {P(s), sl, r->x, r->y, r->width, r->height, P(t), tl, x, y, flags});
    return 1;
}
int32_t blit_alpha(sSurface* s, int32_t sl, const sSurf_rect* r, sSurface* t, int32_t tl, int32_t x,
                   int32_t y, int32_t alpha) {
    log("blit_alpha_prim", {P(s), sl, r->x, r->y, r->width, r->height, P(t), tl, x, y, alpha});
    return 1;
}
int32_t blit_stretch(sSurface* s, int32_t sl, const sSurf_rect* r, sSurface* t, int32_t tl,
                     const sSurf_rect* tr) {
    log("blit_stretch_prim",
        {P(s), sl, r->x, r->y, r->width, r->height, P(t), tl, tr->x, tr->y, tr->width, tr->height});
    return 1;
}
void blit_fx() {
    log("blit_fx_prim");
}
int32_t lock(sSurface* s, sLock_record* l) {
    log("lock_prim", {P(s), P(l)});
    // There are no pixels to hand out, so each lock is refused after being logged.
    return 0;
}
int32_t unlock(sLock_record* l) {
    log("unlock_prim", {P(l)});
    lock_detach(l);
    return 1;
}
int32_t new_palette(sPalette* p) {
    log("new_palette_prim", {P(p)});
    return 1;
}
void free_palette(sPalette* p) {
    log("free_palette_prim", {P(p)});
}
void palette_changed(sPalette* p, int32_t first, int32_t count) {
    log("palette_changed_prim", {P(p), first, count});
}
int32_t load_texture(sSurface* s) {
    log("load_texture_prim", {P(s)});
    return 1;
}
void release_texture(sSurface* s) {
    log("release_texture_prim", {P(s)});
}
int32_t use_texture(sSurface* s, int32_t level) {
    log("use_texture_prim", {P(s), level});
    // The emulation's answer is returned, so the caller sees the same result as with a driver that
    // records nothing.
    return EmulatedUseTexture(s, level);
}
void surface_palette(sSurface* s, int32_t first, int32_t count) {
    log("surface_palette_prim", {P(s), first, count});
}
int32_t texture_memory() {
    log("texture_memory_prim");
    return 0;
}
sSurface* set_target(sSurface* s) {
    log("set_target_prim", {P(s)});
    // The target really changes, and the former one is returned so that the caller can restore it.
    sSurface* previous = surf_render_target();
    surf_set_render_target(s);
    return previous;
}
void clear_rows(int32_t first, int32_t last, const sColour* c) {
    log("clear_rows_prim", {first, last, C(c)});
}
void point(int32_t x, int32_t y, const sColour* c) {
    log("point_prim", {x, y, C(c)});
}
void points(int32_t count, const sScreen_point* p, const sColour* const* c) {
    // Flattened as the count, then x, y and colour for each point, so two points make seven
    // numbers.
    std::vector<int64_t> args{count};
    for (int32_t i = 0; i < count; ++i) {
        args.push_back(p[i].x);
        args.push_back(p[i].y);
        args.push_back(C(c[i]));
    }
    log("points_prim", std::move(args));
}
void span(int32_t x0, int32_t x1, int32_t y, const sColour* c) {
    log("span_prim", {x0, x1, y, C(c)});
}
void pixel_row(int32_t x, int32_t y, int32_t n, uint32_t mask, const sColour* c) {
    log("pixel_row_prim", {x, y, n, mask, C(c)});
}
void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* c) {
    log("line_prim", {x0, y0, x1, y1, C(c)});
}
void rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* c) {
    log("rect_prim", {x0, y0, x1, y1, C(c)});
}
void poly2d(int32_t count, const sScreen_point* p, const sColour* c) {
    // The count, then the x, y pairs, then the one shared colour at the end: a triangle makes
    // eight numbers.
    std::vector<int64_t> args{count};
    for (int32_t i = 0; i < count; ++i) {
        args.push_back(p[i].x);
        args.push_back(p[i].y);
    }
    args.push_back(C(c));
    log("poly2d_prim", std::move(args));
}
int32_t state_bit(uint32_t bit, int32_t on) {
    // Logged before the emulation acts, so the record holds what was asked for, whatever the
    // emulation answers.
    log("state_bit_prim", {bit, on});
    return EmulatedStateBit(bit, on);
}
uint32_t state_bits(uint32_t mask) {
    log("state_bits_prim", {mask});
    return EmulatedStateBits(mask);
}
void filter(int32_t mag, int32_t min) {
    log("filter_prim", {mag, min});
    EmulatedFilter(mag, min);
}
void view_volume(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n, int32_t f) {
    log("view_volume_prim", {x0, y0, x1, y1, n, f});
}
void clear(int32_t flags, const sColour* c) {
    log("clear_prim", {flags, C(c)});
}
// The 3D calls log the address of the vertices, not their contents; coordinates cannot be checked
// from the record.
void points3d(int32_t count, sProjected_vertex* v) {
    log("points3d_prim", {count, P(v)});
}
void lines3d(int32_t pairs, sProjected_vertex* v) {
    log("lines3d_prim", {pairs, P(v)});
}
void poly3d(int32_t count, sProjected_vertex* v) {
    log("poly3d_prim", {count, P(v)});
}
void line3d(sProjected_vertex* a, sProjected_vertex* b) {
    log("line3d_prim", {P(a), P(b)});
}
void blend_override() {
    log("blend_override_prim");
}

// The entries are matched to the table's members by position. Functions with the same signature,
// such as flip and restore, would swap without a compile error, so the order must follow
// sRender_device.
const sRender_device kRecordingEntries = {
    render_value,   wait_vblank,
    flip,           clip,
    restore,        activate,
    draw_buffer,    create_surface,
    free_surface,   fill_rows,
    fill,           blit,
    blit_alpha,     blit_stretch,
    blit_fx,        lock,
    unlock,         new_palette,
    free_palette,   palette_changed,
    load_texture,   release_texture,
    use_texture,    surface_palette,
    texture_memory, set_target,
    clear_rows,     point,
    points,         span,
    pixel_row,      line,
    rect,           poly2d,
    state_bit,      state_bits,
    filter,         view_volume,
    clear,          points3d,
    lines3d,        poly3d,
    line3d,         blend_override,
};

void take_over(cRecordingDevice* device) {
    active = device;
    rdev = kRecordingEntries;
}

template <int Type>
int32_t setup_entry(sDisplay_mode* mode) {
    cRecordingDevice* device = by_type[Type];
    // Logged before the result is tested, so a refused set-up shows in the record too. A refusal
    // leaves the active device and rdev as they were.
    device->Log("driver_setup", {mode->type, mode->width, mode->height, mode->bits});
    if (!device->setupResult) return 0;
    EmulateDriverSetup(mode, device->profile);
    take_over(device);
    return 1;
}

template <int Type>
int32_t config_entry(sDisplay_mode* mode) {
    cRecordingDevice* device = by_type[Type];
    // Does not pass through tidyup_entry, so a reconfiguration adds no driver_tidyup entry of its
    // own.
    device->Log("driver_config", {mode->type, mode->width, mode->height, mode->bits});
    if (!device->configResult) return 0;
    EmulateDriverSetup(mode, device->profile);
    take_over(device);
    return 1;
}

// Only logs: the device stays active and its table stays in rdev, so later render calls are still
// recorded.
template <int Type>
void tidyup_entry() {
    by_type[Type]->Log("driver_tidyup", {});
}

template <int Type>
constexpr sScreen_driver kEntries{setup_entry<Type>, tidyup_entry<Type>, config_entry<Type>,
                                  nullptr, nullptr};

}  // namespace

// Gives the slot and its arguments without spaces: a point at (3, 4) with a null colour reads
// point_prim(3,4,-1).
std::string sDevice_call::Text() const {
    std::string text = slot + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ",";
        text += std::to_string(args[i]);
    }
    return text + ")";
}

// Registers the driver and keeps the one it replaces. Render calls are recorded only after a
// set-up, a configuration or Install.
cRecordingDevice::cRecordingDevice(int32_t screenType) : mType(screenType) {
    by_type[screenType & 15] = this;
    const sScreen_driver* entries =
        screenType == kScreenGlide ? &kEntries<kScreenGlide> : &kEntries<kScreenDirect3D>;
    previous_driver[screenType & 15] = gfx_register_screen_driver(screenType, entries);
}

cRecordingDevice::~cRecordingDevice() {
    // The former driver is put back before by_type is cleared, because the entries use that
    // pointer without a null test.
    gfx_register_screen_driver(mType, previous_driver[mType & 15]);
    by_type[mType & 15] = nullptr;
    if (active == this) {
        active = nullptr;
        // Takes the recording table out of rdev once its device is gone.
        null_driver_reset();
    }
}

void cRecordingDevice::Install() {
    // Skips the driver entries, so no driver_setup is logged and no set-up is emulated.
    take_over(this);
}

void cRecordingDevice::Log(const char* slot, std::vector<int64_t> args) {
    // Calls are appended, so the record stays in call order.
    mCalls.push_back(sDevice_call{slot, std::move(args)});
}

std::vector<std::string> cRecordingDevice::Texts() const {
    std::vector<std::string> texts;
    for (const sDevice_call& call : mCalls) texts.push_back(call.Text());
    return texts;
}

std::vector<std::string> cRecordingDevice::TextsOf(const std::string& slot) const {
    std::vector<std::string> texts;
    for (const sDevice_call& call : mCalls) {
        // The whole name must match, so fill_prim does not also pick up fill_rows_prim.
        if (call.slot == slot) texts.push_back(call.Text());
    }
    return texts;
}

int cRecordingDevice::Count(const std::string& slot) const {
    int n = 0;
    for (const sDevice_call& call : mCalls) n += call.slot == slot;
    return n;
}
