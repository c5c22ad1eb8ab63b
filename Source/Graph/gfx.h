#pragma once
// The graphics core: screen modes and screen types, graphics start and stop, mode changes, the
// render state (requested, allowed, capable and applied bits), render modes, texture filters,
// the clip rectangle, the depths handed to the driver and frame presentation.
//
// The core keeps its own copy of every state it sends, so the driver is called only when
// something changes. Operations a host call can reach from the load thread take the engine
// lock.
#include <cstdint>

#include "Include/sColour.h"

// ---- Display modes -------------------------------------------------------------------------

struct sDisplay_mode {
    int32_t type;   // screen type
    int32_t width;  // pixels
    int32_t height;
    int32_t bits;        // bits per pixel
    uint32_t flags;      // kMode* below
    int32_t state_mask;  // allowed render-state bits for this mode
    int32_t mag_filter;  // kFilter* codes
    int32_t min_filter;
    uint8_t device_data[64];  // identity of the screen device
};

// Screen types.
inline constexpr int32_t kScreenSoftware = 1;  // -VS
inline constexpr int32_t kScreenRealRes = 2;   // -VRR
inline constexpr int32_t kScreenAlt = 3;       // -VA
inline constexpr int32_t kScreenGlide = 4;     // -VF
inline constexpr int32_t kScreenDirect3D = 5;  // -VD, -VDH, -VDM (default)
inline constexpr int32_t kScreenNone = 11;

// Mode flags.
inline constexpr uint32_t kModeDeviceData = 0x1;  // the device data identifies the device
inline constexpr uint32_t kModeFullScreen = 0x2;
inline constexpr uint32_t kModeGdiKept = 0x4;
inline constexpr uint32_t kModePalettised = 0x20;
inline constexpr uint32_t kModeDepthWanted = 0x10000;
inline constexpr uint32_t kModeDepth16 = 0x20000;
inline constexpr uint32_t kModeDepth24 = 0x40000;
inline constexpr uint32_t kModeDepth32 = 0x80000;

// Texture filter codes (the bits of a device's filter capabilities).
inline constexpr int32_t kFilterNearest = 1;
inline constexpr int32_t kFilterLinear = 2;
inline constexpr int32_t kFilterMipNearest = 4;
inline constexpr int32_t kFilterMipLinear = 8;
inline constexpr int32_t kFilterLinearMipNearest = 16;
inline constexpr int32_t kFilterLinearMipLinear = 32;

// Render modes.
inline constexpr int32_t kRender2D = 1;
inline constexpr int32_t kRender3D = 2;
inline constexpr int32_t kRenderIdle = 3;

// Render-state bits.
inline constexpr uint32_t kStateSubPixel = 0x1;
inline constexpr uint32_t kStateSubPixelX = 0x2;
inline constexpr uint32_t kStateDither = 0x8;
inline constexpr uint32_t kStatePerspective = 0x10;
inline constexpr uint32_t kStateTexture = 0x20;
inline constexpr uint32_t kStateTransparency = 0x40;
inline constexpr uint32_t kStateAlphaTextures = 0x80;
inline constexpr uint32_t kStateDepthTest = 0x100;
inline constexpr uint32_t kStateDepthAlways = 0x200;
inline constexpr uint32_t kStateModulate = 0x400;
inline constexpr uint32_t kStateTranslucency = 0x800;
inline constexpr uint32_t kStateSpecular = 0x1000;
inline constexpr uint32_t kStateFog = 0x2000;
inline constexpr uint32_t kStateGouraud = 0x4000;
// Bits of a device's capability mask only: what it can do beyond the states above.
inline constexpr uint32_t kStateHardware = 0x4;
inline constexpr uint32_t kStateAdditive = 0x8000;  // adds the source to the target
inline constexpr uint32_t kStateStippled = 0x20000;
inline constexpr uint32_t kStateGouraudTranslucency = 0x40000;
inline constexpr uint32_t kStateModulateAlpha = 0x80000;
inline constexpr uint32_t kStateDepthBits = 0x300;
inline constexpr uint32_t kStateDefaultRequest = 0xCCFF;

// Device capability flags (sGfx_state::device_caps), as a display driver finds them.
inline constexpr uint32_t kDevCapChosen = 0x1;     // list entries: picked by mode matching
inline constexpr uint32_t kDevCapSecondary = 0x2;  // of a DirectDraw driver with its own id
inline constexpr uint32_t kDevCapHardware = 0x4;
inline constexpr uint32_t kDevCapWindowed = 0x40;  // of the primary display: draws in a window
inline constexpr uint32_t kDevCapRamp = 0x80;
inline constexpr uint32_t kDevCapPalettisedModes = 0x100;
inline constexpr uint32_t kDevCapNotPalettised = 0x200;  // clear on a ramp device without -FP
inline constexpr uint32_t kDevCapRgbModel = 0x400;
inline constexpr uint32_t kDevCapMonoModel = 0x800;
inline constexpr uint32_t kDevCapKeyedTextures = 0x4000;
inline constexpr uint32_t kDevCapAlphaTextures = 0x8000;
inline constexpr uint32_t kDevCapIndexedTextures = 0x10000;
inline constexpr uint32_t kDevCapLinesPoints = 0x20000;
inline constexpr uint32_t kDevCapTableFog = 0x40000;
inline constexpr uint32_t kDevCapVertexFog = 0x80000;
inline constexpr uint32_t kDevCapMipmaps = 0x100000;
inline constexpr uint32_t kDevCapCopyBlend = 0x200000;
inline constexpr uint32_t kDevCapVideoTextures = 0x400000;  // textures must be in video memory
inline constexpr uint32_t kDevCapWrap = 0x800000;
inline constexpr uint32_t kDevCapDepth = 0x2000000;
inline constexpr uint32_t kDevCapDepth16 = 0x4000000;
inline constexpr uint32_t kDevCapDepth24 = 0x8000000;
inline constexpr uint32_t kDevCapDepth32 = 0x10000000;
// Set on every device; they carry no meaning the system tests.
inline constexpr uint32_t kDevCapAlways = 0x1001018;

// Inclusive pixel rectangle.
struct sClip_rect {
    int32_t x0;
    int32_t x1;
    int32_t y0;
    int32_t y1;
};

struct sSurface;

// ---- State ---------------------------------------------------------------------------------
// The core's state, readable by every module. Fields marked "driver" are reported by the display
// driver at its set-up and while it runs, through the functions below; the rest are the core's.
struct sGfx_state {
    // The current display mode (driver: stored by the driver's set-up and mode changes).
    int32_t type;
    int32_t width;
    int32_t height;
    int32_t bits;
    uint32_t flags;
    int32_t mag_filter;  // also stored by gfx_set_filter; the host reads them back
    int32_t min_filter;
    uint8_t device_data[64];

    int32_t minimum_texture_size;  // driver: smallest texture side its device accepts
    int32_t mode_change_level;     // driver: 0, 1 or 2; non-zero resets viewport and centre
    int32_t render_mode;           // kRender*
    int32_t fill_mode;             // 3 (solid) after set-up; the driver's starting fill mode
    int32_t ready;                 // 1 while a driver is set up and usable

    uint32_t requested_bits;    // what the engine wants
    uint32_t allowed_mask;      // driver (at set-up) and gfx_set_state_mask
    uint32_t capability_mask;   // driver: the render-state bits it supports
    uint32_t effective_mask;    // allowed & capability
    uint32_t applied_bits;      // driver: what it has applied
    uint32_t device_caps;       // driver: the device capability flags
    uint32_t filter_caps;       // driver: the filter codes the device supports
    int32_t driver_mag_filter;  // driver: its current filters
    int32_t driver_min_filter;
    sSurface* driver_texture;  // driver: its current texture, or null
    int32_t driver_texture_level;

    sClip_rect clip;         // 2D clip rectangle
    sClip_rect viewport_qp;  // projection viewport in quarter pixels
    int32_t near_z;          // world units handed to the driver
    int32_t far_z;
    int32_t near_clip;    // where geometry is clipped in front of the viewer
    int32_t clear_flags;  // kClearColour | kClearDepth
    sColour clear_colour;

    // Depth modes (0 or kStateDepthBits bits) of shape and callback elements, plain polygon
    // elements and flagged polygon elements.
    uint32_t shape_depth_mode;
    uint32_t polygon_depth_mode;
    uint32_t flagged_depth_mode;

    int32_t blend_override;  // -1, or 0..3 while a fixed-blend polygon is drawn
    uint32_t frame_counter;  // frames presented; stamps view points and texture use
};

extern sGfx_state gfx_state;

// ---- Screen drivers ------------------------------------------------------------------------
// A display driver registers its entries for its screen type (4 or 5). Without a registered
// driver that type runs on the null driver: its set-up succeeds and nothing is drawn.
struct sScreen_driver {
    int32_t (*setup)(sDisplay_mode* mode);  // 1 or 0; may rewrite the record
    void (*tidyup)();
    int32_t (*config)(sDisplay_mode* mode);  // a mode change of the same type
    void (*probe)();         // enters the driver's devices in the screen-device list; may be null
    void (*free_devices)();  // removes them; may be null
};

// Returns the registration it replaces; null unregisters. Other types than 4 and 5 are refused.
const sScreen_driver* gfx_register_screen_driver(int32_t type, const sScreen_driver* driver);

// ---- Start, stop, modes --------------------------------------------------------------------

int32_t gfx_setup(sDisplay_mode* mode);       // 1 or 0; the caller retries or stops
int32_t gfx_setup_mode(sDisplay_mode* mode);  // the screen type's set-up result
void gfx_tidyup();
void gfx_tidyup_mode();
int32_t gfx_set_mode(sDisplay_mode* mode);  // 1 or 0 (0 leaves the core not ready)
void gfx_get_mode(sDisplay_mode* mode);

int32_t gfx_screen_setup(sDisplay_mode* mode);
int32_t gfx_screen_config(sDisplay_mode* mode);
void gfx_screen_tidyup(int32_t type);
void gfx_enumerate_devices();  // once until the next gfx_tidyup_mode

int32_t gfx_is_truecolour();
int32_t gfx_pixel_layout();  // 0 ramp, 1 indexed textures, 3 alpha textures, 2 otherwise

void gfx_flip();

// ---- Render state --------------------------------------------------------------------------

int32_t gfx_set_render_mode(int32_t mode);              // the previous mode
int32_t gfx_set_state_bits(uint32_t bits, int32_t on);  // whether any bit was applied before
uint32_t gfx_set_state_mask(uint32_t mask);             // the previous allowed mask
int32_t gfx_set_filter(int32_t mag_filter, int32_t min_filter);  // 1
void gfx_set_clear(int32_t flags, const sColour* colour);        // null colour keeps the colour
int32_t gfx_set_depth_modes(int32_t apply, uint32_t shape, uint32_t polygon, uint32_t flagged);
void gfx_apply_depth_flags(uint32_t element_flags);

// ---- Clip rectangle, viewport and depths ---------------------------------------------------

void gfx_set_clip(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
void gfx_set_viewport(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
void gfx_set_near_z(int32_t depth);
// A depth at or below the near clip distance is refused; the far depth keeps its value.
void gfx_set_far_z(int32_t depth);
int32_t gfx_set_near_clip(int32_t depth);  // returns depth

// ---- What drivers report and the host sets ------------------------------------------------
// Drivers and the host keep the core's record through these, never by writing gfx_state.

// A driver's set-up stores the mode it granted, as granted; the effective mask follows.
void gfx_store_mode(const sDisplay_mode* mode);
// The same for a driver with no device behind it: a width or height of 0 becomes 640 x 480,
// bits 0 become 16, filters 0 nearest (minification as magnification); the device-data flag is
// dropped.
void gfx_store_granted_mode(const sDisplay_mode* mode);
void gfx_set_mode_change_level(int32_t level);  // 0, 1 or 2
void gfx_set_minimum_texture_size(int32_t size);
// What the device can do: capability flags, render-state bits (the effective mask follows) and
// filter codes.
void gfx_set_device(uint32_t device_caps, uint32_t capability_mask, uint32_t filter_caps);
void gfx_set_device_caps(uint32_t device_caps);
void gfx_set_mode_flags(uint32_t flags);
void gfx_set_screen_width(int32_t width);
void gfx_set_screen_height(int32_t height);
// Filters the device can do, chosen at its set-up: the core's and the driver's alike.
void gfx_grant_filters(int32_t mag_filter, int32_t min_filter);
// The driver's own copy of what it applied.
int32_t gfx_note_state_bit(uint32_t bit, int32_t on);  // whether the bit was applied before
void gfx_note_state_bits(uint32_t bits);
void gfx_note_filters(int32_t mag_filter, int32_t min_filter);
void gfx_note_texture(sSurface* texture, int32_t level);  // null: none

// ---- Test seams ----------------------------------------------------------------------------

// Back to the state before the first set-up: null driver, default mode and depths; keeps the
// driver registrations.
void gfx_reset_for_tests();
