#pragma once
// The Direct3D display driver's life: set-up, tidy-up and mode changes in four levels
// (DirectDraw, display mode, device, render state), the buffers it draws into, the device and
// viewport, and presenting a frame. Registered as screen type 5 by dxvid_register.
//
// Lower levels are taken down first and brought up last, so a mode change rebuilds only as deep
// as the change needs. Main thread only.
#include <cstdint>

#include "Platform/Direct3D.h"
#include "Source/Graph/surface.h"
#include "Source/MainWindow/mainwin.h"

struct sDisplay_mode;

// How the frame reaches the display.
inline constexpr int32_t kDxPageFlip = 0;    // the device draws into the flip chain's back buffer
inline constexpr int32_t kDxWindowCopy = 1;  // windowed: off-screen target to the client area
inline constexpr int32_t kDxScreenCopy = 2;  // off-screen target copied to the whole primary
inline constexpr int32_t kDxSystemFlip = 3;  // system-memory target to the back buffer, flipped

// Which surface storage a render-state tidy-up frees.
inline constexpr uint32_t kDxRestartSurfaces = 0x1;
inline constexpr uint32_t kDxRestartSystemTextures = 0x2;
inline constexpr uint32_t kDxRestartVideoTextures = 0x4;
inline constexpr uint32_t kDxRestartPalettes = 0x8;

struct sPixel_rows;
struct sLock_record;

// One mip level's storage and what the device knows it by.
struct sDx_level {
    IDirectDrawSurface* surface;
    IDirectDrawSurface* video;  // the video-memory copy, or null
    IDirect3DTexture2* texture;
    IDirect3DTexture2* video_texture;
    IDirect3DMaterial2* material;
    uint32_t material_handle;
    uint32_t texture_handle;
};

inline constexpr uint32_t kDxSurfVideo = 0x1;        // the storage itself lies in video memory
inline constexpr uint32_t kDxSurfKeyed = 0x4;        // colour-keyed texture
inline constexpr uint32_t kDxSurfAlpha = 0x8;        // texture with alpha
inline constexpr uint32_t kDxSurfLoadFailed = 0x10;  // with the surface's last-used frame

// The driver's record of a surface's storage. For the screen surface level 0 is the driver's
// render-target slot itself, so an exchange of front and back buffers shows through.
struct sDx_surface {
    IDirectDrawSurface** level0;  // the screen surface only
    int32_t video_memory;         // the screen surface: its target lies in video memory
    DDPIXELFORMAT format;
    uint32_t flags;  // kDxSurf*
    const sPixel_rows* rows;
    int32_t level_count;
    sDx_level* levels;
};

struct sDx_display {
    int32_t set_up;
    IDirectDrawClipper* clipper;  // bound to the main window
    IDirect3DDevice2* device;
    IDirect3DDevice* device1;  // held from creation to tidy-up, used for nothing else
    IDirect3DViewport2* viewport;
    IDirect3DViewport* viewport1;
    IDirect3DMaterial2* material;  // the viewport's background
    uint32_t background;           // 0xAARRGGBB last set
    IDirectDrawSurface* primary;
    IDirectDrawSurface* target;  // the surface the device draws into
    IDirectDrawSurface* third;   // kDxSystemFlip only: the chain's back buffer
    IDirectDrawSurface* depth;
    int32_t arrangement;  // kDxPageFlip ..
    int32_t parity;       // flips since the last flip to the GDI surface, modulo 2
    int32_t front;        // drawing straight into the front buffer
    int32_t front_saved_video;
    sSurface* front_surface;
    sSurface screen;  // the display as a surface; not in the surface list
    sDx_surface screen_record;
    uint32_t restart_mask;       // kDxRestart*
    uint32_t cooperative_level;  // last set, 0: none
    uint32_t style;              // of the main window at set-up
    sWin_rect saved_window;
    sWin_rect saved_client;  // screen coordinates
    sWin_rect window_rect;
    PALETTEENTRY system_palette[256];
    int32_t palette_read;
    int32_t ramp_size = 8;  // 2..32
    // Ramp devices: what textured polygons are lit with, and the material of untextured ones
    // (texture handle 0).
    D3DCOLORVALUE texture_colour;
    sDx_level default_material;
};

extern sDx_display dxdisp;
// The client area in screen coordinates: the main window's own record, which follows every
// move and resize, so frames are shown where the window is now.
inline sWin_rect& dxdisp_client_rect() {
    return *window_client_rect();
}

int32_t dxvid_setup(sDisplay_mode* mode);  // 1 or 0; may rewrite the record
void dxvid_tidyup();
// 1: the mode changed, nothing had to change, or the old mode was set up again after a failure.
int32_t dxvid_config(sDisplay_mode* mode);
void dxvid_set_ramp_size(int32_t n);  // kept when 1 < n <= 32
int32_t dxvid_set_cooperative_level();
void dxvid_palette_rebuild();  // after the display palette changed; stops the program on failure

// Enters the driver as screen type 5; the previous registration is returned.
const struct sScreen_driver* dxvid_register();

// Tests only: every object released, the record back to its start.
void dxdisp_reset_for_tests();

// ---- Render states and 3D drawing ----------------------------------------------------------
// Render states 1 .. 41 as last sent; every change goes through here so none is sent twice.
inline constexpr int32_t kDxStateCount = 42;
struct sDx_3d {
    uint32_t cache[kDxStateCount];
    int32_t render_mode;          // kRender*: 3 idle after set-up
    int32_t engine_level_choice;  // no mipmaps and a mip minification: the engine picks the level
    uint32_t blend_state;         // 0x1 translucent, 0x2 modulate, 0x4 keyed texture, 0x8 alpha
    uint32_t base_pairs[4][2];    // source and destination blend
    int32_t active_pair[2];       // base pair for opaque and translucent use
    struct {
        uint32_t alpha_enable;
        int32_t translucent;  // uses the translucent-use pair
        uint32_t texture_blend;
    } table[16];
    double near_z;
    double far_factor;        // far / (far - near)
    uint32_t material_state;  // D3DLIGHTSTATE_MATERIAL as last sent; 0, the device's default
};
extern sDx_3d dx3d;

// At device level up, with the device in place and its capabilities reported: applied bits,
// filters, blend state and every render state sent once.
void dx3d_render_state_setup();
void dx3d_entries_setup();  // the 3D slots of the table and the blend-state table
HRESULT dx3d_set_state(uint32_t state, uint32_t value);  // sent only when it differs
// Blend bits 0x4 and 0x8 worked out again; called whenever the current texture changes.
void dx3d_blend_bits_from_texture();
HRESULT dx3d_set_material_state(uint32_t handle);  // the same for the material light state

// ---- Surface storage and textures ---------------------------------------------------------
// The pixel formats of the draw buffer and the 12 texture slots (kind x 4 + palette class).
struct sDx_format {
    uint32_t code;  // with kDxFormatKeyed when keyed through a source colour key of pixel 0
    sPixel_layout layout;
    DDPIXELFORMAT format;
};
inline constexpr uint32_t kDxFormatKeyed = 0x80;
inline constexpr int32_t kDxTextureSlots = 12;
struct sDx_formats {
    sDx_format draw;
    sDx_format keyed_draw;
    sDx_format slots[kDxTextureSlots];
    int32_t enumerated;
};
extern sDx_formats dxformats;

int32_t dxsurf_choose_formats();  // 1 or 0 (reported)
void dxsurf_forget_formats();
// The engine's format of a DirectDraw one; 0 when unusable.
uint32_t dxsurf_convert_format(const DDPIXELFORMAT& format, sPixel_layout* layout);
int32_t dxsurf_set_format(sSurface* surface, sDx_surface* record);
void dxsurf_entries_setup();                 // surface slots, and every surface given storage again
void dxsurf_release_storage(uint32_t mask);  // kDxRestart*
int32_t dxsurf_texture_setup();              // texture slots; 1 or 0
void dxsurf_texture_tidyup();
IDirectDrawSurface* dxsurf_level(const sDx_surface* record, int32_t level);
bool dxsurf_is_texture(const sSurface* surface);
bool dxsurf_is_indexed(const sSurface* surface);
bool dxsurf_textures_in_video();  // the device draws textures only from video memory
IDirectDrawPalette* dxsurf_driver_palette(const sSurface* surface);  // null: none
// A failure is reported with `failure` when there was a palette to attach.
void dxsurf_attach_palette(IDirectDrawSurface* level, IDirectDrawPalette* palette,
                           const char* failure);
int32_t dxsurf_lock(sSurface* surface, sLock_record* lock);  // the lock slot; 1 or 0
int32_t dxsurf_unlock(sLock_record* lock);                   // the unlock slot; 1 or 0
void dxsurf_unlock_all(sSurface* surface);
// A rectangle of a surface where its DirectDraw storage holds it: the front buffer drawn in a
// window is the whole desktop, so there it lies at the client area.
sWin_rect dxsurf_storage_rect(const sSurface* surface, int32_t x, int32_t y, int32_t width,
                              int32_t height);

// ---- 2D drawing and blits -------------------------------------------------------------------
void dx2d_release_lock();    // the lock 2D drawing holds on the render target, when held
void dx2d_entries_setup();   // the 2D slots of the table
void dx2d_blit_selection();  // fills and blits by DirectDraw where its caps offer them

// ---- DirectDraw palettes ---------------------------------------------------------------------
// On a palettised display the default palette's driver palette is the display palette, attached
// to the primary and the render target; indexed surfaces take one shared texture palette on a
// palettised device, or a palette object of their own elsewhere. Entries handed to DirectDraw are
// (red, green, blue, flags).
struct sPalette;

inline constexpr uint8_t kDdpalSystemEntry = 0x40;  // read-only: the system's colour
inline constexpr uint8_t kDdpalOwnEntry = 0x41;     // read-only, and ours to animate
inline constexpr uint8_t kDdpalReserved = 0x80;     // never drawn: the key colour, unusable ones

struct sDx_palettes {
    IDirectDrawPalette* texture;  // shared by indexed surfaces on a palettised device
    PALETTEENTRY shown[256];      // what the display palette holds while the program is active
};
extern sDx_palettes ddpal;

// A ramp device without kDevCapNotPalettised: the display shows one palette that textures
// index.
bool ddpal_palettised_device();
// Display entries first .. first + count - 1 into out[0 .. count - 1]: the system's colours
// outside the usable range (1..254 full screen, else 10..245), the default palette's inside.
void ddpal_display_entries(int32_t first, int32_t count, PALETTEENTRY* out);
// Palettised modes only (elsewhere the default palette is left without a driver palette): 1, or
// 0 when the object could not be made.
int32_t ddpal_create_display();
void ddpal_release_display();  // the system's colours are put back first
// Render-state level: the palette slots, and the texture palette on a palettised device; 1 or 0.
int32_t ddpal_entries_setup();
// Indexed surfaces sharing the texture palette lose it (their levels too), then it is released.
void ddpal_texture_free();
void ddpal_texture_entries(int32_t first, int32_t count);
int32_t ddpal_new(sPalette* palette);  // the surface palette's driver palette; 1 or 0
void ddpal_free(sPalette* palette);    // forgets the shared palette, releases one of its own
void ddpal_changed(sPalette* palette, int32_t first, int32_t count);
void ddpal_deactivate();  // the system's colours are handed back
void ddpal_activate();    // and taken again

// The palette set on an indexed surface's level 0, or on every level without mipmaps (null: taken
// off). A failure is reported; the surface goes on without it.
void dxsurf_set_palette(sSurface* surface, IDirectDrawPalette* palette);
