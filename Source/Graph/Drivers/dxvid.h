#pragma once
// The Direct3D display driver (screen type 5): the state its parts share, its messages and card
// workarounds, the DirectX error names and the device capability analysis.
//
// One record holds the DirectDraw driver and device in use. While the screen-device list is
// built (graphics start, before the driver is set up) the same slots describe the driver and
// device being enumerated, so the capability analysis reads the same place in both cases.
// Main thread only.
#include <cstdint>

#include "Include/Guid.h"
#include "Source/Graph/gfx.h"
#include "Platform/Direct3D.h"

// ---- Mode flags the Direct3D driver reads (besides those of gfx.h) --------------------------
inline constexpr uint32_t kDxModeHardware = 0x8;        // -VDH: a hardware device
inline constexpr uint32_t kDxModeRamp = 0x10;           // -VDM: a ramp device
inline constexpr uint32_t kDxModeSystemTarget = 0x40;   // -FS
inline constexpr uint32_t kDxModeVideoTarget = 0x80;    // -FV
inline constexpr uint32_t kDxModeCopyBlend = 0x100;     // -FC
inline constexpr uint32_t kDxModeRampModel = 0x200;     // -FR
inline constexpr uint32_t kDxModeNoMipmaps = 0x400;     // -FM
inline constexpr uint32_t kDxModeKeepWindow = 0x1000;   // -~
inline constexpr uint32_t kDxModeRampPalette = 0x2000;  // -FP

// ---- Driver features found by the capability analysis ----------------------------------------
inline constexpr uint32_t kDxFeatureEmulatedKeyBlits = 0x1;
inline constexpr uint32_t kDxFeatureTransparentTextures = 0x2;
inline constexpr uint32_t kDxFeatureStippledAlpha = 0x4;
inline constexpr uint32_t kDxFeatureTlVertex = 0x8;

struct sDxvid_state;
// Card workarounds: the capability hook may change the hardware description and the minimum
// texture size; the texture-format hook may change each offered format (non-zero: go on).
typedef void (*tDxvid_caps_hook)(uint32_t requested_flags, sDxvid_state* state);
typedef int32_t (*tDxvid_format_hook)(DDSURFACEDESC* format);

struct sDxvid_state {
    // The DirectDraw driver and Direct3D device in use, or being enumerated.
    bool has_driver_guid;  // false: the primary display driver
    GUID driver_guid;
    char driver_description[128];
    GUID device_guid;
    IDirectDraw2* ddraw;
    IDirect3D2* d3d;
    DDCAPS dd_caps;
    DDCAPS dd_emulation_caps;
    D3DDEVICEDESC hw_desc;
    D3DDEVICEDESC emulation_desc;
    HRESULT last_result;  // of the latest DirectX call; messages name it

    // Settings of the latest capability analysis.
    uint32_t decal_blend;  // D3DTBLEND_* values
    uint32_t modulate_blend;
    uint32_t alpha_blend;
    uint32_t texture_alpha_decal_blend;
    uint32_t texture_alpha_modulate_blend;
    uint32_t clamp_address;  // D3DTADDRESS_* values
    uint32_t wrap_address;
    uint32_t depth_compare;   // D3DCMP_*
    uint32_t fog_table_mode;  // 0 or D3DFOG_LINEAR
    int32_t no_mipmaps;       // 1: every level is a surface of its own, the engine picks one
    uint32_t features;        // kDxFeature*

    tDxvid_caps_hook caps_hook;
    tDxvid_format_hook texture_format_hook;
};

extern sDxvid_state dxvid;

// Keeps the result where messages name it; true on success.
inline bool dxvid_ok(HRESULT result) {
    dxvid.last_result = result;
    return SUCCEEDED(result);
}

// ---- Card workarounds, messages, error names -------------------------------------------------
// The text after -FD: 1 when a workaround was installed. Names are matched at the start of the
// text without regard to case; digits after the name are read and not used.
int32_t dxvid_card_quirk(const char* text);
// Formats the message (cut to 256 characters), with ": " and the name of the last DirectX
// result when with_name is non-zero, and logs it on "DXVID". dxvid_error then stops the program.
[[noreturn]] void dxvid_error(int32_t with_name, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int32_t dxvid_report(int32_t with_name, const char* format, ...)
    __attribute__((format(printf, 2, 3)));  // 0
// "Unknown Direct X error" for a code without a name.
const char* dx_error_name(HRESULT result);

struct sDx_error_name {
    uint32_t code;
    const char* name;
};
// The whole table, for inspection.
const sDx_error_name* dx_error_names(int32_t* count);

// ---- Device capability analysis --------------------------------------------------------------
// Reads the descriptions and DirectDraw caps in `dxvid`; fills the capability flags, the
// capability mask (render-state bits) and the filter capabilities, and the driver settings. May
// change mode flags 0x100 and 0x200 of *flags (null: no flags). 0 with one message on "DXVID"
// when the device cannot be used; the outputs are then untouched.
int32_t dxvid_analyse_caps(uint32_t* flags, uint32_t* caps, uint32_t* mask, uint32_t* filters);

// Tests only: the record back to zero, hooks removed.
void dxvid_reset_for_tests();
