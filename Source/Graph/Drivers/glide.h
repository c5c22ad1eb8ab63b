#pragma once
// The display driver of screen type 4: one board with one texture unit. Every surface but the
// screen keeps its pixels in system memory; the screen is the board's frame buffer, reached
// through its linear frame-buffer lock. Textures are copied into the board's texture memory when
// they are first used and evicted all together when it runs full. Board state is sent only on
// change (glide_state.h keeps the copies).
//
// Main thread only, like every engine module; nothing here takes a lock.
#include <cstddef>
#include <cstdint>

#include "Include/sLock_record.h"
#include "Source/Base/engine_list.h"
#include "Source/Graph/surface.h"

struct sDisplay_mode;
struct sPixel_rows;
struct sScreen_device;
struct sWin_window;

// The storage of every surface under this driver: pixel memory of all levels, one below the
// other at the level-0 pitch, followed by a guard word.
inline constexpr int32_t kGlideMaxLevels = 16;
inline constexpr uint32_t kGlideGuardWord = 0xFFABCDEFu;
struct sGlide_level {
    uint8_t* data;
    int32_t pitch;
};
struct sGlide_surface {
    const sPixel_rows* rows;  // handed to lock records
    uint8_t* buffer;          // the screen: the frame-buffer pointer of its latest lock
    int32_t texture_format;   // board format: 10 RGB 565, 11 ARGB 1555, 12 ARGB 4444
    int32_t pitch;            // bytes per row
    int32_t width;            // pixels of level 0
    int32_t total_rows;       // of all levels together
    int32_t texture_address;  // in the board's texture memory; -1 none
    int32_t level_count;
    size_t memory_bytes;  // pixel memory without the guard word; 0 for the screen
    sGlide_level levels[kGlideMaxLevels];
};

struct sGlide {
    int32_t up;
    int32_t initialised;  // the board library is initialised once a run
    int32_t window_open;
    int32_t boards;
    int32_t sst_type;
    sWin_window* window;  // given to the board; only a board that draws in a window takes one
    int32_t resolution;
    int32_t depth_buffer;  // 1: the mode has a 16-bit depth buffer
    int32_t draw_front;    // 0 back buffer, 1 front buffer
    int32_t parity;
    sSurface screen;  // not in the surface list
    sGlide_surface* screen_record;

    // The lock that frame-buffer drawing keeps on the render target between calls.
    sLock_record lock2d;
    int32_t lock2d_held;
    // Lock types of the screen's open frame-buffer locks, last on top.
    int32_t screen_locks[2];
    int32_t screen_lock_count;
    sList_node* resident;  // texture surfaces in texture memory, in load order

    sSurface* texture;  // the current texture and its record; null untextured
    sGlide_surface* texture_record;
    int32_t texture_level;

    int32_t guard_failures;  // surfaces found overrun at freeing
};
extern sGlide glide;

// ---- Board, set-up and presentation -------------------------------------------------------
void glide_probe();  // enters the board in the screen-device list when there is one
void glide_free_devices();
int32_t glide_match_mode(sDisplay_mode* mode);  // 1, the record rewritten; 0 no board entry
int32_t glide_setup(sDisplay_mode* mode);       // 1 or 0
void glide_tidyup();                            // a second call frees nothing twice
// A mode change: 1 when the new mode or, failing that, the old one is up again.
int32_t glide_config(sDisplay_mode* mode);
// Enters the driver as screen type 4; the previous registration is returned.
const struct sScreen_driver* glide_register();
sScreen_device* glide_device();  // the board's entry, or null

// ---- Surfaces, locks, blits and textures --------------------------------------------------
void glide_surface_entries();  // fills the surface, blit and texture slots
void glide_blit_entries();
void glide_texture_entries();
int32_t glide_create_surface(sSurface* surface);
void glide_free_surface(sSurface* surface);
int32_t glide_lock(sSurface* surface, sLock_record* lock);
int32_t glide_unlock(sLock_record* lock);
// The 2D lock on the current render target: taken when not held; non-zero while held.
int32_t glide_lfb_begin();
void glide_lfb_end();
void glide_evict_textures();
void glide_release_texture(sSurface* surface);  // out of the resident list; keeps its address
int32_t glide_load_texture(sSurface* surface);  // non-zero when resident
// Pixels written in pairs as 32-bit words, then the odd one.
void glide_fill_row16(uint8_t* row, uint16_t pixel, int32_t count);

// ---- Render state and drawing -------------------------------------------------------------
void glide_draw_entries();  // fills the render-state, 2D and 3D slots
int32_t glide_use_texture(sSurface* surface, int32_t level);
// Board combine and filter state as set-up sends it.
void glide_send_setup_state();

// Tests only: the board's entry, the driver record and the render state back to the start.
void glide_reset_for_tests();
