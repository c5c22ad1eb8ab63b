#pragma once
// The render-device table: the engine draws only through these slots. The display driver in
// use fills them at its set-up; the null driver fills them with harmless entries whenever no
// driver is active. Slots are plain routines because the host hands some of them to plug-ins
// as raw routine pointers, and the ground-texture code swaps `use_texture_prim` while it draws.
//
// 2D coordinates are pixels of the current render target, inclusive and already clipped by the
// caller. The table is used under the engine lock wherever a host operation can reach it from
// another thread.
#include <cstdint>

#include "Include/sColour.h"
#include "Include/sLock_record.h"
#include "Include/sProjected_vertex.h"

struct sSurface;
struct sPalette;

// A rectangle of a surface: origin and size in pixels.
struct sSurf_rect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct sScreen_point {
    int32_t x;
    int32_t y;
};

// Render-value kinds of `render_value_prim`.
inline constexpr int32_t kRenderValueMode = 1;
inline constexpr int32_t kRenderValueFogColour = 3;
inline constexpr int32_t kRenderValueFogStart = 4;
inline constexpr int32_t kRenderValueFogEnd = 5;
inline constexpr int32_t kRenderValueFogDensity = 6;
inline constexpr int32_t kRenderValueFogTable = 7;
inline constexpr int32_t kRenderValueFillMode = 8;

inline constexpr int32_t kBlitUseKey = 0x1;   // blit flag: transparent source pixels are skipped
inline constexpr int32_t kClearColour = 0x1;  // clear flags
inline constexpr int32_t kClearDepth = 0x2;

// The slots, in the table's fixed order.
struct sRender_device {
    int32_t (*render_value_prim)(int32_t kind, int32_t value);  // previous; -1 unknown kind
    void (*wait_vblank_prim)();
    int32_t (*flip_prim)();
    void (*clip_prim)(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    int32_t (*restore_prim)();  // 0: lost surfaces could not be restored
    void (*activate_prim)(int32_t deactivated);
    int32_t (*draw_buffer_prim)(int32_t front);
    int32_t (*create_surface_prim)(sSurface* surface);  // non-zero on success
    void (*free_surface_prim)(sSurface* surface);
    // Fills and blits: non-zero when done, 0 when the driver could not (reported by it).
    int32_t (*fill_rows_prim)(sSurface* surface, int32_t level, int32_t first, int32_t last,
                              const sColour* colour);
    int32_t (*fill_prim)(sSurface* surface, int32_t level, const sSurf_rect* rect,
                         const sColour* colour);
    int32_t (*blit_prim)(sSurface* source, int32_t source_level, const sSurf_rect* source_rect,
                         sSurface* target, int32_t target_level, int32_t x, int32_t y,
                         int32_t flags);
    int32_t (*blit_alpha_prim)(sSurface* source, int32_t source_level,
                               const sSurf_rect* source_rect, sSurface* target,
                               int32_t target_level, int32_t x, int32_t y, int32_t alpha);
    int32_t (*blit_stretch_prim)(sSurface* source, int32_t source_level,
                                 const sSurf_rect* source_rect, sSurface* target,
                                 int32_t target_level, const sSurf_rect* target_rect);
    void (*blit_fx_prim)();  // no fixed arguments; nothing calls it
    int32_t (*lock_prim)(sSurface* surface, sLock_record* lock);  // 0 on failure
    int32_t (*unlock_prim)(sLock_record* lock);                   // non-zero when unlocked
    int32_t (*new_palette_prim)(sPalette* palette);
    void (*free_palette_prim)(sPalette* palette);
    void (*palette_changed_prim)(sPalette* palette, int32_t first, int32_t count);
    int32_t (*load_texture_prim)(sSurface* surface);  // non-zero when resident
    void (*release_texture_prim)(sSurface* surface);
    int32_t (*use_texture_prim)(sSurface* texture, int32_t level);  // null texture: none
    void (*surface_palette_prim)(sSurface* surface, int32_t first, int32_t count);
    int32_t (*texture_memory_prim)();                 // bytes available
    sSurface* (*set_target_prim)(sSurface* surface);  // the previous render target
    void (*clear_rows_prim)(int32_t first, int32_t last, const sColour* colour);
    void (*point_prim)(int32_t x, int32_t y, const sColour* colour);
    void (*points_prim)(int32_t count, const sScreen_point* points, const sColour* const* colours);
    void (*span_prim)(int32_t x0, int32_t x1, int32_t y, const sColour* colour);
    // Pixels x .. x + count - 1; bit 0x8000 of the mask is pixel x.
    void (*pixel_row_prim)(int32_t x, int32_t y, int32_t count, uint32_t mask,
                           const sColour* colour);
    void (*line_prim)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* colour);
    void (*rect_prim)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour* colour);
    void (*poly2d_prim)(int32_t count, const sScreen_point* points, const sColour* colour);
    int32_t (*state_bit_prim)(uint32_t bit, int32_t on);  // previous applied state of the bit
    uint32_t (*state_bits_prim)(uint32_t mask);           // previous applied bits
    void (*filter_prim)(int32_t mag_filter, int32_t min_filter);
    // Viewport in quarter pixels, then the near and far depths.
    void (*view_volume_prim)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t near_z,
                             int32_t far_z);
    void (*clear_prim)(int32_t flags, const sColour* colour);
    void (*points3d_prim)(int32_t count, sProjected_vertex* vertices);
    void (*lines3d_prim)(int32_t pairs, sProjected_vertex* vertices);  // 2 vertices a pair
    void (*poly3d_prim)(int32_t count, sProjected_vertex* vertices);
    void (*line3d_prim)(sProjected_vertex* a, sProjected_vertex* b);
    void (*blend_override_prim)();  // reads gfx_state.blend_override
};
inline constexpr int kRenderDeviceSlots = 44;
static_assert(sizeof(sRender_device) == kRenderDeviceSlots * sizeof(void (*)()));

extern sRender_device rdev;

// Fills every slot with the null driver's entry: nothing happens, restore_prim answers 1,
// draw_buffer_prim 0, load_texture_prim and use_texture_prim 1, the rest 0; lines3d_prim draws
// each pair through line3d_prim. The table holds these entries before the first set-up too.
void null_driver_reset();

// The null driver's entries, for drivers that keep some of them.
extern const sRender_device kNullDriver;
