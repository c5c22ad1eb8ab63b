#pragma once
// A surface locked for the processor. The caller owns the record; the display driver's lock
// operation fills it and its unlock operation empties it. Pixels are reached only through the
// four row routines, so callers never see the pixel layout. Coordinates given to the routines
// are relative to the locked region.
#include <cstdint>

#include "Include/sColour.h"

struct sSurface;
struct sLock_record;

// Each converts `count` pixels of row y starting at x; non-zero when done (0: not supported).
using lock_write_colours_fn = int32_t (*)(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                                          const sColour* colours);
using lock_read_colours_fn = int32_t (*)(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                                         sColour* colours);
// One byte per pixel: palette indices of the surface's palette.
using lock_write_indices_fn = int32_t (*)(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                                          const uint8_t* indices);
using lock_read_indices_fn = int32_t (*)(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                                         uint8_t* indices);

inline constexpr int32_t kLockRead = 0x1;
inline constexpr int32_t kLockWrite = 0x2;
inline constexpr int32_t kLockWholeLevel = 0x8;  // the driver fills in the region
inline constexpr int32_t kLockUnlocked = 0x10;   // set by unlock: a second unlock does nothing

struct sLock_record {
    int32_t flags;
    int32_t level;  // mip level, 0 the largest
    int32_t x;      // region origin in the level
    int32_t y;
    int32_t width;  // region size
    int32_t height;
    uint8_t* data;  // the region's first pixel
    int32_t pitch;  // bytes from one row to the next
    lock_write_colours_fn write_colours;
    lock_read_colours_fn read_colours;
    lock_write_indices_fn write_indices;
    lock_read_indices_fn read_indices;
    sSurface* surface;  // the locked surface; null while unlocked
};
