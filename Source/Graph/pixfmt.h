#pragma once
// Pixel conversions between the engine's sColour and the pixels of a surface, the row routines
// that lock records hand out, the handler table drivers choose them from, and the parts of the
// lock contract every driver shares.
//
// A channel of n bits is the colour byte shifted right by 8 - n (truncation); read back it is
// shifted left again with the low bits zero (5-bit 31 gives 248, 6-bit 63 gives 252). Keyed
// conversions keep transparent apart from black: a keyed opaque black never becomes the key.
#include <cstdint>

#include "Include/PixelFormat.h"
#include "Include/sLock_record.h"
#include "Source/Graph/surface.h"

// The four row routines a lock record receives.
struct sPixel_rows {
    lock_write_colours_fn write_colours;
    lock_read_colours_fn read_colours;
    lock_write_indices_fn write_indices;
    lock_read_indices_fn read_indices;
};

// A colour-to-pixel routine with its pixel-to-colour partner.
struct sPixel_pair {
    colour_to_pixel_fn to_pixel;
    pixel_to_colour_fn to_colour;
};

// Named conversions. Opaque: every colour converted; keyed: alpha 0 is the key pixel;
// alpha: alpha carried through.
extern const sPixel_pair kPixelRgb555Opaque;
extern const sPixel_pair kPixelRgb555Keyed;  // key 0; a result of 0 becomes 1
extern const sPixel_pair kPixelRgb565Opaque;
extern const sPixel_pair kPixelRgb565Keyed;     // key 0; a result of 0 becomes 1
extern const sPixel_pair kPixelArgb1555Opaque;  // bit 15 always set
extern const sPixel_pair kPixelArgb1555Keyed;   // key 0; else bit 15 set
extern const sPixel_pair kPixelArgb4444Opaque;  // alpha nibble F
extern const sPixel_pair kPixelArgb4444Keyed;   // key 0; else alpha nibble F
extern const sPixel_pair kPixelArgb4444Alpha;   // alpha >> 4; read back as nibble x 17
// Any layout of the surface (its `layout`): without alpha bits, and with one alpha bit.
extern const sPixel_pair kPixelGenericOpaque;
extern const sPixel_pair kPixelGenericKeyed;  // key 0; a result of 0 becomes 1 << blue shift
extern const sPixel_pair kPixelGeneric1Opaque;
extern const sPixel_pair kPixelGeneric1Keyed;
// Palette indices of the surface's palette (nearest colour); keyed: index 0 is the key.
extern const sPixel_pair kPixelIndexed;
extern const sPixel_pair kPixelIndexedKeyed;

// Row routines by pixel size. 16 bits: through the surface's conversions (RGB 565 and 555
// opaque inline). 8 bits and below: indices, packed lowest bits first below 8 bits.
extern const sPixel_rows kRows16;
extern const sPixel_rows kRows8;
extern const sPixel_rows kRows4;
extern const sPixel_rows kRows2;
extern const sPixel_rows kRows1;

// Sets the surface's conversions from its format code, layout and pixel kind (flags & 3) and
// gives the row routines for its pixel size in `rows` (may be null). 1, or 0 when no handler
// fits: the surface then keeps no routines.
int32_t select_pixel_handlers(sSurface* surface, const sPixel_rows** rows);

// The lock contract shared by drivers. `lock_region` fills in the region of a whole-level lock
// (flag kLockWholeLevel); `lock_attach` completes a successful lock: data, pitch, routines,
// surface, and the record at the head of the surface's lock list. `lock_detach` is the unlock
// bookkeeping: false when the record was unlocked already.
void lock_region(sLock_record* lock, const sSurface* surface);
void lock_attach(sLock_record* lock, sSurface* surface, uint8_t* data, int32_t pitch,
                 const sPixel_rows* rows);
bool lock_detach(sLock_record* lock);
