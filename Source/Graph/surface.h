#pragma once
// Surfaces: every image the engine handles. The engine creates and frees them and hands their
// pixel storage to the display driver; pixels are reached only through lock records. A surface
// remembers its loader so a driver can rebuild its content after a mode change.
//
// The surface list, the current render target and the driver calls are used under the engine
// lock: the load thread creates surfaces while the main thread draws.
#include <cstdint>

#include "Include/PixelFormat.h"
#include "Include/sColour.h"
#include "Source/Base/engine_list.h"

struct sSurface;
struct sPalette;
struct sFolder;

using surface_loader_fn = int32_t (*)(sSurface* surface, void* argument);  // non-zero: loaded
using colour_to_pixel_fn = uint32_t (*)(const sSurface* surface, const sColour* colour);
using pixel_to_colour_fn = void (*)(const sSurface* surface, uint32_t pixel, sColour* colour);

// Surface flags.
inline constexpr uint16_t kSurfKindMask = 0x3;  // 0 opaque, 1 colour key, 2 alpha bits
inline constexpr uint16_t kSurfOpaque = 0x0;
inline constexpr uint16_t kSurfKeyed = 0x1;
inline constexpr uint16_t kSurfAlpha = 0x2;
inline constexpr uint16_t kSurfTexture = 0x4;
inline constexpr uint16_t kSurfPinned = 0x8;
inline constexpr uint16_t kSurfVideoMemory = 0x100;
inline constexpr uint16_t kSurfRepeat = 0x200;
inline constexpr uint16_t kSurfResident = 0x400;  // set and cleared by the driver
inline constexpr uint16_t kSurfChanged = 0x800;

struct sSurface {
    uint16_t flags;
    uint16_t width;
    uint16_t height;
    surface_loader_fn loader;  // null: the creator writes the content
    void* loader_argument;
    sPalette* palette;                   // never null after creation
    uint16_t width_shift;                // textures: log2 of the width
    uint16_t mip_levels;                 // textures: levels below the first
    uint32_t mip_distance;               // textures: depth from which the second level is used
    uint32_t last_used;                  // driver: frame of the last use as a texture
    uint32_t format_code;                // driver: kPixfmt* code
    sPixel_layout layout;                // driver
    colour_to_pixel_fn colour_to_pixel;  // driver
    pixel_to_colour_fn pixel_to_colour;  // driver
    sList_node* locks;                   // lock records held on this surface
    void* driver_data;                   // null until the driver makes the storage
};

// What `surf_create_from_file` hands its image loader. Owned by the surface.
inline constexpr int kImageNameChars = 64;  // with the terminating zero
struct sImage_descriptor {
    sFolder* folder;
    char name[kImageNameChars];
    int32_t unused;
    int32_t image_x;  // position in the image file of the surface's first pixel
    int32_t image_y;
};

void surf_setup();     // the surface list, at graphics start
void surf_free_all();  // every listed surface, then the list

// Null when the driver cannot make the storage or the loader fails. The palette size is
// accepted and not used.
sSurface* surf_create(uint16_t flags, int32_t width, int32_t height, int32_t mip_levels,
                      uint32_t mip_distance, int32_t palette_size, surface_loader_fn loader,
                      void* loader_argument);
int32_t surf_free(sSurface* surface);  // 0 for null or the render target: nothing freed

// Clipped copies. A null source or target means the current render target; flags kBlitUseKey.
void surf_blit(sSurface* source, int32_t x, int32_t y, int32_t width, int32_t height,
               sSurface* target, int32_t target_x, int32_t target_y, int32_t flags);
void surf_blit_all(sSurface* source, sSurface* target, int32_t target_x, int32_t target_y,
                   int32_t flags);
void surf_stretch_blit(sSurface* source, int32_t x, int32_t y, int32_t width, int32_t height,
                       sSurface* target, int32_t target_x, int32_t target_y, int32_t target_width,
                       int32_t target_height);

// A surface loaded by the image loader. Null as well when the name does not fit the
// descriptor (63 characters).
sSurface* surf_create_from_file(uint16_t flags, int32_t width, int32_t height, int32_t mip_levels,
                                uint32_t mip_distance, int32_t palette_size, sFolder* folder,
                                const char* name, int32_t image_x, int32_t image_y);
void surf_free_file(sSurface* surface);

// The surface that 2D drawing and blits without a target use; set by the driver.
sSurface* surf_render_target();
void surf_set_render_target(sSurface* surface);
sList_node* surf_list();  // every surface created since graphics start, newest first
