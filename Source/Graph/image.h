#pragma once
// PCX and TARGA images: the loader routine of surfaces made from image files (one pass per mip
// level, the levels lying side by side in the image), loading into a position of a plain
// surface, and the screen-shot writer.
//
// A file's type is decided by the last three characters of its name: "PCX" (any case) is PCX,
// anything else TARGA. Readers write pixels only through lock records, so one reader fills
// surfaces of any pixel format. Files come from data folders and plug-ins: every header is
// checked before a byte of pixels is used, and a malformed file fails the load with a warning
// on "IMAGE" instead of ending the program.
#include <cstdint>

struct sSurface;
struct sFolder;

// Rows are decoded into fixed work buffers: a row holds at most this many pixels, and a PCX row
// at most kImageRowBytes over all its planes. Wider images are refused before decoding.
inline constexpr int32_t kImageMaxRowPixels = 4098;
inline constexpr int32_t kImageRowBytes = 16408;

// The work buffers, at engine set-up and exit. A load before set-up makes them itself.
void image_setup();
void image_tidyup();

// The loader routine of `surf_create_from_file`: `descriptor` is its sImage_descriptor. Level L
// is read from the image's rectangle that starts right of level L - 1's. 1 when every level was
// read, 0 when the file cannot be opened or is malformed.
int32_t load_surface_callback(sSurface* surface, void* descriptor);

// Loads the descriptor's image window (the surface's size) into a plain surface with its top
// left corner at (x, y); what falls outside the surface is dropped. A texture is fatal.
int32_t load_surface_callback_at(sSurface* surface, void* descriptor, int32_t x, int32_t y);

// The current render target as a 24-bit, run-length encoded PCX file. 1 when written.
int32_t image_save_pcx(sFolder* folder, const char* name);

// ---- Pieces shared by the readers ----------------------------------------------------------

// One reader pass: the image's window (x, y, width, height) written to the locked level at
// (target_x, target_y), cut to the image and to the lock's region. 1 when the file was read
// (a window outside the image writes nothing), 0 on failure.
struct sLock_record;
int32_t image_read_pcx(sFolder* folder, const char* name, sLock_record* lock, int32_t x, int32_t y,
                       int32_t target_x, int32_t target_y, int32_t width, int32_t height);
int32_t image_read_tga(sFolder* folder, const char* name, sLock_record* lock, int32_t x, int32_t y,
                       int32_t target_x, int32_t target_y, int32_t width, int32_t height);
