// Row routines of lock records, and the lock bookkeeping every driver shares.
#include <cstring>

#include "Source/Graph/palette.h"
#include "Source/Graph/pixfmt.h"
#include "Source/Core/engine_lock.h"
#include "Source/Base/engine_list.h"

namespace {

// Copies rows of colours or palette indices between a caller's array and the pixels of a locked
// surface, and does the bookkeeping of the lock itself. lock_attach puts the memory, pitch,
// surface and one table of row routines in the record; a row routine then finds its row from data
// and pitch and takes conversions and palette from the surface. The routines therefore work only
// between lock_attach and lock_detach, which clears data and surface. They do not compare x, y or
// count with the locked region, so the caller must stay inside it.
uint8_t* row_start(const sLock_record* lock, int32_t y) {
    return lock->data + int64_t(y) * lock->pitch;
}

uint16_t load16(const uint8_t* p) {
    // Going through memcpy rather than a uint16_t pointer keeps the access valid at any alignment;
    // the pixel is in the machine's own byte order.
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void store16(uint8_t* p, uint32_t v) {
    uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
}

// ---- 16-bit pixels ----

int32_t write_colours16(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                        const sColour* colours) {
    uint8_t* p = row_start(lock, y) + int64_t(x) * 2;
    const sSurface* s = lock->surface;
    // Comparing this pointer with the named conversions selects the inline loops, which must
    // therefore produce the same pixels as those conversions.
    colour_to_pixel_fn to_pixel = s->colour_to_pixel;
    // The two common formats are converted here rather than through a call per pixel.
    if (to_pixel == kPixelRgb565Opaque.to_pixel) {
        for (int32_t i = 0; i < count; ++i, p += 2) {
            const sColour& c = colours[i];
            // Red 255, green 128, blue 8 gives 31 << 11 | 32 << 5 | 1, which is 0xFC01. Alpha is
            // not looked at.
            store16(p, uint32_t(c.red >> 3) << 11 | uint32_t(c.green >> 2) << 5 | c.blue >> 3);
        }
    } else if (to_pixel == kPixelRgb555Opaque.to_pixel) {
        for (int32_t i = 0; i < count; ++i, p += 2) {
            const sColour& c = colours[i];
            // Green loses one bit more than in 565 and red sits one place lower: the same colour
            // gives 0x7E01, and bit 15 stays clear.
            store16(p, uint32_t(c.red >> 3) << 10 | uint32_t(c.green >> 3) << 5 | c.blue >> 3);
        }
    } else {
        for (int32_t i = 0; i < count; ++i, p += 2) store16(p, to_pixel(s, &colours[i]));
    }
    return 1;
}

int32_t read_colours16(sLock_record* lock, int32_t x, int32_t y, int32_t count, sColour* colours) {
    const uint8_t* p = row_start(lock, y) + int64_t(x) * 2;
    const sSurface* s = lock->surface;
    for (int32_t i = 0; i < count; ++i, p += 2) s->pixel_to_colour(s, load16(p), &colours[i]);
    return 1;
}

int32_t write_indices16(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                        const uint8_t* indices) {
    uint8_t* p = row_start(lock, y) + int64_t(x) * 2;
    const sSurface* s = lock->surface;
    const sColour* entries = s->palette->entries;
    // An index becomes a palette colour and then a pixel, so under a keyed conversion the alpha of
    // the palette entry, not index 0, decides where the key pixel goes. The surface must have a
    // palette.
    for (int32_t i = 0; i < count; ++i, p += 2)
        store16(p, s->colour_to_pixel(s, &entries[indices[i]]));
    return 1;
}

int32_t read_indices16(sLock_record* lock, int32_t x, int32_t y, int32_t count, uint8_t* indices) {
    const uint8_t* p = row_start(lock, y) + int64_t(x) * 2;
    const sSurface* s = lock->surface;
    for (int32_t i = 0; i < count; ++i, p += 2) {
        sColour c;
        s->pixel_to_colour(s, load16(p), &c);
        // A pixel that reads back with alpha 0 becomes index 0 directly; other pixels are matched
        // by colour, so an index written earlier may come back as a different one with the same or
        // a close colour.
        indices[i] = c.alpha == 0 ? 0 : palette_nearest(s->palette, &c);
    }
    return 1;
}

// ---- 8-bit indices ----

int32_t write_colours8(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                       const sColour* colours) {
    uint8_t* p = row_start(lock, y) + x;
    const sSurface* s = lock->surface;
    for (int32_t i = 0; i < count; ++i) p[i] = uint8_t(s->colour_to_pixel(s, &colours[i]));
    return 1;
}

int32_t read_colours8(sLock_record* lock, int32_t x, int32_t y, int32_t count, sColour* colours) {
    const uint8_t* p = row_start(lock, y) + x;
    const sSurface* s = lock->surface;
    for (int32_t i = 0; i < count; ++i) s->pixel_to_colour(s, p[i], &colours[i]);
    return 1;
}

int32_t write_indices8(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                       const uint8_t* indices) {
    // Indices are stored as they are, without palette or conversion. The test also stops a
    // negative count, which the cast to size_t would turn into a huge length.
    if (count > 0) std::memcpy(row_start(lock, y) + x, indices, size_t(count));
    return 1;
}

int32_t read_indices8(sLock_record* lock, int32_t x, int32_t y, int32_t count, uint8_t* indices) {
    if (count > 0) std::memcpy(indices, row_start(lock, y) + x, size_t(count));
    return 1;
}

// ---- 1, 2 and 4 bits: pixel x lies in byte (x * bits) / 8 at bit (x * bits) % 8 ----

template <int Bits>
void put_packed(uint8_t* row, int64_t x, uint32_t value) {
    // For 2 bits and x = 5 the position is 10, so the pixel lies in byte 1 at shift 2, under the
    // mask 0x0C. x must not be negative, as the shift would be too.
    constexpr uint32_t kMask = (1u << Bits) - 1;
    int64_t position = x * Bits;
    uint8_t& byte = row[position / 8];
    int shift = int(position % 8);
    // The byte is read, changed and written back because the other pixels in it must survive.
    byte = uint8_t((byte & ~(kMask << shift)) | ((value & kMask) << shift));
}

template <int Bits>
uint32_t get_packed(const uint8_t* row, int64_t x) {
    int64_t position = x * Bits;
    return (row[position / 8] >> (position % 8)) & ((1u << Bits) - 1);
}

template <int Bits>
int32_t write_colours_packed(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                             const sColour* colours) {
    uint8_t* row = row_start(lock, y);
    const sSurface* s = lock->surface;
    for (int32_t i = 0; i < count; ++i)
        put_packed<Bits>(row, int64_t(x) + i, s->colour_to_pixel(s, &colours[i]));
    return 1;
}

template <int Bits>
int32_t read_colours_packed(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                            sColour* colours) {
    const uint8_t* row = row_start(lock, y);
    const sSurface* s = lock->surface;
    for (int32_t i = 0; i < count; ++i)
        s->pixel_to_colour(s, get_packed<Bits>(row, int64_t(x) + i), &colours[i]);
    return 1;
}

template <int Bits>
int32_t write_indices_packed(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                             const uint8_t* indices) {
    uint8_t* row = row_start(lock, y);
    // put_packed masks the value, so an index too large for the pixel keeps just its low bits: 18
    // in a 4-bit pixel is stored as 2.
    for (int32_t i = 0; i < count; ++i) put_packed<Bits>(row, int64_t(x) + i, indices[i]);
    return 1;
}

template <int Bits>
int32_t read_indices_packed(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                            uint8_t* indices) {
    const uint8_t* row = row_start(lock, y);
    for (int32_t i = 0; i < count; ++i) indices[i] = uint8_t(get_packed<Bits>(row, int64_t(x) + i));
    return 1;
}

template <int Bits>
constexpr sPixel_rows packed_rows() {
    // Bits must divide 8, as 1, 2 and 4 do, so that a pixel never straddles two bytes; put_packed
    // and get_packed touch a single byte.
    return {write_colours_packed<Bits>, read_colours_packed<Bits>, write_indices_packed<Bits>,
            read_indices_packed<Bits>};
}

}  // namespace

// The extern declarations in the header give these const tables external linkage; without them
// each would be private to this source file.
const sPixel_rows kRows16{write_colours16, read_colours16, write_indices16, read_indices16};
const sPixel_rows kRows8{write_colours8, read_colours8, write_indices8, read_indices8};
const sPixel_rows kRows4 = packed_rows<4>();
const sPixel_rows kRows2 = packed_rows<2>();
const sPixel_rows kRows1 = packed_rows<1>();

void lock_region(sLock_record* lock, const sSurface* surface) {
    if (!(lock->flags & kLockWholeLevel)) return;
    // Bounds the shift below, since a negative or very large shift count is undefined. The level
    // in the record stays as the caller gave it. A width of 256 at level 3 gives 32.
    int level = lock->level < 0 ? 0 : (lock->level > 15 ? 15 : lock->level);
    lock->x = 0;
    lock->y = 0;
    lock->width = surface->width >> level;
    lock->height = surface->height >> level;
}

void lock_attach(sLock_record* lock, sSurface* surface, uint8_t* data, int32_t pitch,
                 const sPixel_rows* rows) {
    ENGINE_LOCKED();
    lock->data = data;
    lock->pitch = pitch;
    // rows is read without a test, so a caller whose surface has no handler must not get here.
    lock->write_colours = rows->write_colours;
    lock->read_colours = rows->read_colours;
    lock->write_indices = rows->write_indices;
    lock->read_indices = rows->read_indices;
    lock->surface = surface;
    lock->flags &= ~kLockUnlocked;
    // The record itself is linked into the surface's list, so it must stay in place until
    // lock_detach removes it.
    list_add_head(lock, surface->locks);
}

bool lock_detach(sLock_record* lock) {
    ENGINE_LOCKED();
    if (lock->flags & kLockUnlocked) return false;
    // The list is reached through the surface, so the removal has to come before the pointer is
    // cleared.
    if (lock->surface) list_remove(lock, lock->surface->locks);
    lock->surface = nullptr;
    lock->data = nullptr;
    lock->pitch = 0;
    // Makes a second detach return false instead of removing the record from the list twice. The
    // four routine pointers stay set, but they no longer have memory to work on.
    lock->flags |= kLockUnlocked;
    return true;
}
