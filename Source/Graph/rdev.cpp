// The render-device table and the null driver.
#include "Source/Graph/rdev.h"

#include "Source/Core/engine_lock.h"

namespace {

int32_t null_render_value(int32_t, int32_t) {
    return 0;
}
void null_void() {}
// Stands in both flip_prim and texture_memory_prim, so a caller that asks for texture memory is
// told there is none.
int32_t null_zero() {
    return 0;
}
int32_t null_one() {
    // For restore_prim, where 0 would report surfaces that could not be restored.
    return 1;
}
void null_clip(int32_t, int32_t, int32_t, int32_t) {}
void null_activate(int32_t) {}
int32_t null_draw_buffer(int32_t) {
    return 0;
}
int32_t null_create_surface(sSurface*) {
    // Zero means failure in this slot, so a caller learns that no surface was made.
    return 0;
}
void null_surface(sSurface*) {}
// Without a display nothing is filled or copied.
int32_t null_fill_rows(sSurface*, int32_t, int32_t, int32_t, const sColour*) {
    return 0;
}
int32_t null_fill(sSurface*, int32_t, const sSurf_rect*, const sColour*) {
    return 0;
}
// Fills both blit_prim and blit_alpha_prim, which have the same signature; the last argument is
// flags in one and alpha in the other.
int32_t null_blit(sSurface*, int32_t, const sSurf_rect*, sSurface*, int32_t, int32_t, int32_t,
                  int32_t) {
    return 0;
}
int32_t null_blit_stretch(sSurface*, int32_t, const sSurf_rect*, sSurface*, int32_t,
                          const sSurf_rect*) {
    return 0;
}
int32_t null_lock(sSurface*, sLock_record*) {
    // A failed lock: the record is left untouched and must not be written through. The surface
    // readers give up on this answer.
    return 0;
}
int32_t null_unlock(sLock_record*) {
    return 0;
}
int32_t null_new_palette(sPalette*) {
    return 0;
}
void null_palette(sPalette*) {}
void null_palette_changed(sPalette*, int32_t, int32_t) {}
int32_t null_load_texture(sSurface*) {
    // Answers that the texture is resident, so a caller that checks can carry on with its drawing
    // calls, which do nothing here.
    return 1;
}
int32_t null_use_texture(sSurface*, int32_t) {
    return 1;
}
void null_surface_palette(sSurface*, int32_t, int32_t) {}
sSurface* null_set_target(sSurface*) {
    return nullptr;
}
void null_clear_rows(int32_t, int32_t, const sColour*) {}
void null_point(int32_t, int32_t, const sColour*) {}
void null_points(int32_t, const sScreen_point*, const sColour* const*) {}
void null_span(int32_t, int32_t, int32_t, const sColour*) {}
void null_pixel_row(int32_t, int32_t, int32_t, uint32_t, const sColour*) {}
void null_line(int32_t, int32_t, int32_t, int32_t, const sColour*) {}
void null_poly2d(int32_t, const sScreen_point*, const sColour*) {}
int32_t null_state_bit(uint32_t, int32_t) {
    return 0;
}
uint32_t null_state_bits(uint32_t) {
    return 0;
}
void null_filter(int32_t, int32_t) {}
void null_view_volume(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void null_clear(int32_t, const sColour*) {}
void null_vertices(int32_t, sProjected_vertex*) {}
void null_line3d(sProjected_vertex*, sProjected_vertex*) {}

// Whatever driver is installed draws the lines one at a time.
void null_lines3d(int32_t pairs, sProjected_vertex* vertices) {
    // Goes through the table and not straight to null_line3d, so a driver that keeps this entry
    // gets its own line3d_prim called. Pair i is vertices 2i and 2i + 1: three pairs read vertices
    // 0 to 5.
    for (int32_t i = 0; i < pairs; ++i) rdev.line3d_prim(&vertices[2 * i], &vertices[2 * i + 1]);
}

}  // namespace

// The line slot is emptied too: a driver's line routine left behind after its tidy-up would
// draw into a device that no longer exists.
const sRender_device kNullDriver = {
    null_render_value, null_void,         null_zero,        null_clip,
    null_one,          null_activate,     null_draw_buffer, null_create_surface,
    null_surface,      null_fill_rows,    null_fill,        null_blit,
    null_blit,         null_blit_stretch, null_void,        null_lock,
    null_unlock,       null_new_palette,  null_palette,     null_palette_changed,
    null_load_texture, null_surface,      null_use_texture, null_surface_palette,
    null_zero,         null_set_target,   null_clear_rows,  null_point,
    null_points,       null_span,         null_pixel_row,   null_line,
    null_line,         null_poly2d,       null_state_bit,   null_state_bits,
    null_filter,       null_view_volume,  null_clear,       null_vertices,
    null_lines3d,      null_vertices,     null_line3d,      null_void,
};

// A writable copy, so drivers can replace slots while kNullDriver keeps the entries to go back to.
// No slot is a null pointer, even before the first set-up.
sRender_device rdev = kNullDriver;

void null_driver_reset() {
    // The whole table is replaced under the lock, so a thread that also holds it while drawing
    // cannot meet a mix of old and new slots. The outgoing driver is not called here, so its own
    // tidy-up has to be done separately.
    ENGINE_LOCKED();
    rdev = kNullDriver;
}
