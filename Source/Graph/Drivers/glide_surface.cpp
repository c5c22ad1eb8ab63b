// The board driver's surface storage, its locks (the screen's through the frame-buffer lock),
// the 2D lock that frame-buffer drawing keeps, and row fills.
#include <algorithm>
#include <cstring>

#include "Platform/Glide.h"
#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "Source/Graph/Drivers/glide.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/pixfmt.h"
#include "Source/Graph/rdev.h"

namespace {

// ARGB 4444 read back with each nibble in the high half of its byte.
void argb4444_to_colour(const sSurface*, uint32_t pixel, sColour* c) {
    // 0xF84C gives alpha 0xF0, red 0x80, green 0x40 and blue 0xC0. The low halves stay zero, so
    // full strength reads back as 240, not 255.
    c->alpha = uint8_t((pixel >> 8) & 0xF0);
    c->red = uint8_t((pixel >> 4) & 0xF0);
    c->green = uint8_t(pixel & 0xF0);
    c->blue = uint8_t((pixel & 0xF) << 4);
}

// What a surface's flags decide: glide_create_surface copies the texture format into the driver's
// record and the rest into the surface.
struct sPixel_kind {
    uint32_t format_code;
    sPixel_layout layout;
    colour_to_pixel_fn to_pixel;
    pixel_to_colour_fn to_colour;
    int32_t texture_format;
};

// By the surface's flags & 7 (transparency kind and texture flag); null: refused.
const sPixel_kind* pixel_kind(uint16_t flags) {
    static const sPixel_kind kOpaque{kPixfmtRgb565, kLayoutRgb565, kPixelRgb565Opaque.to_pixel,
                                     kPixelRgb565Opaque.to_colour, GR_TEXFMT_RGB_565};
    static const sPixel_kind kKeyed{kPixfmtRgb565, kLayoutRgb565, kPixelRgb565Keyed.to_pixel,
                                    kPixelRgb565Keyed.to_colour, GR_TEXFMT_RGB_565};
    static const sPixel_kind kKeyedTexture{kPixfmtArgb1555, kLayoutArgb1555,
                                           kPixelArgb1555Keyed.to_pixel,
                                           kPixelArgb1555Keyed.to_colour, GR_TEXFMT_ARGB_1555};
    static const sPixel_kind kAlphaTexture{kPixfmtArgb4444, kLayoutArgb4444,
                                           kPixelArgb4444Alpha.to_pixel, argb4444_to_colour,
                                           GR_TEXFMT_ARGB_4444};
    // Bit 4 is the texture flag. It makes no difference to an opaque surface, but a keyed one
    // changes from 565 to 1555 so the key can be held in the alpha bit. 2, 3 and 7 have no format,
    // and creation fails for them.
    switch (flags & 7) {
        case 0:
        case 4:
            return &kOpaque;
        case 1:
            return &kKeyed;
        case 5:
            return &kKeyedTexture;
        case 6:
            return &kAlphaTexture;
        default:
            return nullptr;
    }
}

sGlide_surface* record_of(const sSurface* surface) {
    return surface ? static_cast<sGlide_surface*>(surface->driver_data) : nullptr;
}

// Lock and unlock must both get the same answer, so draw_front may not change while the screen is
// locked.
int32_t lfb_buffer() {
    return glide.draw_front ? GR_BUFFER_FRONTBUFFER : GR_BUFFER_BACKBUFFER;
}

uint32_t read_guard(const sGlide_surface* record) {
    uint32_t guard = 0;
    // Copied bytewise because the guard may be unaligned: a 3x3 surface has 18 bytes of pixels, so
    // its guard starts at byte 18.
    std::memcpy(&guard, record->buffer + record->memory_bytes, sizeof guard);
    return guard;
}

// The lock's region lies inside its level.
bool region_fits(const sLock_record* lock, const sSurface* surface) {
    // The sums are made in 64 bits, so a huge x plus a width cannot wrap round and pass. The level
    // must already be checked, since it is used as a shift. An empty region is accepted.
    const int64_t width = surface->width >> lock->level, height = surface->height >> lock->level;
    return lock->x >= 0 && lock->y >= 0 && lock->width >= 0 && lock->height >= 0 &&
           int64_t(lock->x) + lock->width <= width && int64_t(lock->y) + lock->height <= height;
}

sSurface* set_target_slot(sSurface* surface) {
    // glide_lfb_begin reuses a held lock, so without this the next frame-buffer drawing would
    // still go to the old target.
    glide_lfb_end();
    sSurface* previous = surf_render_target();
    surf_set_render_target(surface);
    return previous;
}

// Both rows are included, and they are cut to the level: rows -5 to 500 of a 480 high surface
// become 0 to 479, a fill of 480 rows. A range with nothing left counts as done and returns 1; a
// missing surface or colour, or a refused lock, returns 0.
int32_t fill_rows(sSurface* surface, int32_t level, int32_t first, int32_t last,
                  const sColour* colour) {
    glide_lfb_end();
    if (!surface || !colour || !surface->colour_to_pixel) return 0;
    const int32_t height = surface->height >> std::clamp(level, 0, 15);
    first = std::max(first, 0);
    last = std::min(last, height - 1);
    if (last < first) return 1;
    const uint16_t pixel = uint16_t(surface->colour_to_pixel(surface, colour));
    sLock_record lock{};
    lock.flags = kLockWrite;
    lock.level = level;
    lock.y = first;
    lock.width = surface->width >> std::clamp(level, 0, 15);
    lock.height = last - first + 1;
    if (!glide_lock(surface, &lock)) return 0;
    for (int32_t row = 0; row < lock.height; ++row)
        glide_fill_row16(lock.data + int64_t(row) * lock.pitch, pixel, lock.width);
    glide_unlock(&lock);
    return 1;
}

void clear_rows(int32_t first, int32_t last, const sColour* colour) {
    fill_rows(surf_render_target(), 0, first, last, colour);
}

}  // namespace

// The surface is written to only after both allocations succeed, so a failure leaves it as it was.
int32_t glide_create_surface(sSurface* surface) {
    if (!surface) return 0;
    const sPixel_kind* kind = pixel_kind(surface->flags);
    if (!kind) return 0;
    auto* record = static_cast<sGlide_surface*>(block_calloc(sizeof(sGlide_surface)));
    if (!record) return 0;
    // mip_levels counts the levels below the first, so 0 still gives one level.
    const int32_t levels = std::min<int32_t>(surface->mip_levels, kGlideMaxLevels - 1) + 1;
    const int32_t pitch = surface->width * 2;
    int32_t rows = 0;
    // The levels lie one under another at the full width's pitch. A 64x64 surface with two further
    // levels has 64 + 32 + 16 = 112 rows of 128 bytes, 14336 in all; level 1 starts at byte 8192
    // and level 2 at 12288.
    for (int32_t i = 0; i < levels; ++i) rows += surface->height >> i;
    const size_t bytes = size_t(rows) * size_t(pitch);
    auto* memory = static_cast<uint8_t*>(block_calloc(bytes + sizeof kGlideGuardWord));
    if (!memory) {
        block_free(record, sizeof(sGlide_surface));
        return 0;
    }
    // The guard word sits right behind the last pixel row, where glide_free_surface checks it.
    std::memcpy(memory + bytes, &kGlideGuardWord, sizeof kGlideGuardWord);
    record->rows = &kRows16;
    record->buffer = memory;
    record->texture_format = kind->texture_format;
    record->pitch = pitch;
    record->width = surface->width;
    record->total_rows = rows;
    record->texture_address = -1;
    record->level_count = levels;
    record->memory_bytes = bytes;
    uint8_t* at = memory;
    for (int32_t i = 0; i < levels; ++i) {
        record->levels[i] = {at, pitch};
        at += size_t(surface->height >> i) * size_t(pitch);
    }
    surface->format_code = kind->format_code;
    surface->layout = kind->layout;
    surface->colour_to_pixel = kind->to_pixel;
    surface->pixel_to_colour = kind->to_colour;
    surface->driver_data = record;
    return 1;
}

void glide_free_surface(sSurface* surface) {
    sGlide_surface* record = record_of(surface);
    if (!record) return;
    // Locks go first because they point into the storage about to be freed. A lock that
    // glide_unlock refuses is detached anyway, otherwise the loop would not end.
    if (surface->locks) {
        while (surface->locks->next != surface->locks) {
            auto* lock = static_cast<sLock_record*>(surface->locks->next->data);
            glide_unlock(lock);
            if (list_contains(lock, surface->locks)) lock_detach(lock);
        }
    }
    glide_release_texture(surface);
    if (glide.texture == surface) {
        glide.texture = nullptr;
        glide.texture_record = nullptr;
        gfx_note_texture(nullptr, 0);
    }
    if (read_guard(record) != kGlideGuardWord) {
        // Something wrote past the pixels: the block is left alone rather than handed back
        // damaged to the allocator.
        ++glide.guard_failures;
        debug_log("GLIDE", "Surface memory overrun (%dx%d): storage kept", int(surface->width),
                  int(surface->height));
        // driver_data stays set, so a later set-up passes this surface over and does not give it
        // new storage.
        return;
    }
    block_free(record->buffer, record->memory_bytes + sizeof kGlideGuardWord);
    block_free(record, sizeof(sGlide_surface));
    surface->flags &= uint16_t(~kSurfResident);
    surface->driver_data = nullptr;
}

// Returns 1 with the record attached and pointing at the region's first pixel, or 0 with it
// unattached. Ordinary surfaces point into their own memory; the screen has to be locked through
// Glide first.
int32_t glide_lock(sSurface* surface, sLock_record* lock) {
    sGlide_surface* record = record_of(surface);
    if (!record || !lock || lock->level < 0 || lock->level >= record->level_count) return 0;
    // A record already holding a lock keeps it: it is listed once.
    if (surface->locks && list_contains(lock, surface->locks)) return 0;
    lock_region(lock, surface);
    if (!region_fits(lock, surface)) return 0;
    if (surface == &glide.screen) {
        // At most two screen locks are held at once, the number that screen_locks is used for.
        if (glide.screen_lock_count >= 2) return 0;
        // Reading wins when both flags are set, and is also the choice when neither is.
        const int32_t type = (lock->flags & kLockRead)    ? GR_LFB_READ_ONLY
                             : (lock->flags & kLockWrite) ? GR_LFB_WRITE_ONLY
                                                          : GR_LFB_READ_ONLY;
        GrLfbInfo info{};
        info.size = sizeof info;
        if (!grLfbLock(type, lfb_buffer(), 0, 0, 0, &info)) return 0;
        // Glide gives the address and stride anew with each lock, so the screen's record is
        // refreshed before the pixel address is worked out from it.
        record->buffer = static_cast<uint8_t*>(info.lfbPtr);
        record->pitch = info.strideInBytes;
        record->levels[0] = {record->buffer, info.strideInBytes};
        glide.screen_locks[glide.screen_lock_count++] = type;
    }
    const sGlide_level& level = record->levels[lock->level];
    // Pixels are two bytes wide: with a pitch of 2048, x 10 and y 3 lie 6164 bytes into the level.
    lock_attach(lock, surface, level.data + int64_t(lock->y) * level.pitch + int64_t(lock->x) * 2,
                level.pitch, record->rows);
    return 1;
}

// A null or already unlocked record counts as success. If Glide refuses, 0 is returned and the
// lock stays attached and counted.
int32_t glide_unlock(sLock_record* lock) {
    if (!lock || (lock->flags & kLockUnlocked)) return 1;
    if (lock->surface == &glide.screen && glide.screen_lock_count > 0) {
        // The type comes from the newest screen lock, so two locks of different types must be
        // given back in reverse order.
        if (!grLfbUnlock(glide.screen_locks[glide.screen_lock_count - 1], lfb_buffer())) return 0;
        --glide.screen_lock_count;
    }
    lock_detach(lock);
    if (lock == &glide.lock2d) glide.lock2d_held = 0;
    return 1;
}

// The lock is kept between calls, so a run of 2D drawing locks the target once. It stays until
// glide_lfb_end or until its record is unlocked.
int32_t glide_lfb_begin() {
    if (!glide.lock2d_held) {
        sSurface* target = surf_render_target();
        if (!target) return 0;
        glide.lock2d = sLock_record{};
        // Marked unlocked from the start, so if the lock is refused a later glide_unlock has
        // nothing to give back.
        glide.lock2d.flags = kLockWrite | kLockWholeLevel | kLockUnlocked;
        glide.lock2d_held = glide_lock(target, &glide.lock2d);
    }
    return glide.lock2d_held;
}

// Does nothing when no 2D lock is held, so code about to flip, change target or close the window
// can call it without asking first.
void glide_lfb_end() {
    if (!glide.lock2d_held) return;
    glide_unlock(&glide.lock2d);
    glide.lock2d_held = 0;
}

void glide_fill_row16(uint8_t* row, uint16_t pixel, int32_t count) {
    // Two pixels are written at a time, and an odd one at the end alone: a count of 5 writes pairs
    // at 0 and 2, then pixel 4. A count of zero or less writes nothing.
    const uint32_t pair = uint32_t(pixel) | uint32_t(pixel) << 16;
    int32_t i = 0;
    for (; i + 1 < count; i += 2) std::memcpy(row + int64_t(i) * 2, &pair, 4);
    if (i < count) std::memcpy(row + int64_t(i) * 2, &pixel, 2);
}

// Called by set-up before surfaces are recreated, as that goes through create_surface_prim.
void glide_surface_entries() {
    rdev.create_surface_prim = glide_create_surface;
    rdev.free_surface_prim = glide_free_surface;
    rdev.lock_prim = glide_lock;
    rdev.unlock_prim = glide_unlock;
    rdev.set_target_prim = set_target_slot;
    rdev.fill_rows_prim = fill_rows;
    rdev.clear_rows_prim = clear_rows;
    glide_blit_entries();
    glide_texture_entries();
}
