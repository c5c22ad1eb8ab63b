// The board driver's blits: 16-bit pixels copied as they are between locked regions, with the
// key skipped, stretched by nearest pixel, or mixed with the target by a constant alpha.
#include <algorithm>
#include <cstring>

#include "Source/Graph/Drivers/glide.h"
#include "Source/Graph/rdev.h"

namespace {

// A view into locked memory: the region's first pixel and the bytes from one row to the next. It
// holds no lock itself, so it must not be used once the lock behind it is released.
struct sRegion {
    uint8_t* data;
    int32_t pitch;
};

// Copying bytes puts no alignment demand on the pointer, which is plain byte memory here; store16
// does the same for writing.
uint16_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void store16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

// The rectangle lies inside the level, worked out wide so no sum wraps.
bool inside_level(const sSurface* surface, int32_t level, const sSurf_rect& r) {
    // The level is checked before it serves as a shift count below. Empty rectangles are refused
    // too, which blit_stretch relies on for its divisions.
    if (level < 0 || level > 15 || r.width <= 0 || r.height <= 0) return false;
    const int64_t width = surface->width >> level, height = surface->height >> level;
    return r.x >= 0 && r.y >= 0 && int64_t(r.x) + r.width <= width &&
           int64_t(r.y) + r.height <= height;
}

// Source and target regions locked for one blit: one lock covering both when they lie in the
// same level of the same surface, else a read lock and a write lock.
class cRegion_pair {
  public:
    // True means src and dst are usable and Unlock is owed. False means no lock is held, so the
    // caller just returns.
    bool Lock(sSurface* source, int32_t source_level, const sSurf_rect& from, sSurface* target,
              int32_t target_level, const sSurf_rect& to) {
        if (!source || !target || !inside_level(source, source_level, from) ||
            !inside_level(target, target_level, to))
            return false;
        if (source == target && source_level == target_level) {
            // The single lock covers the box around both rectangles. With from.x 10, to.x 15 and
            // width 20, it starts at 10 and is 25 wide, so src begins at column 0 of the lock and
            // dst at column 5. Both rectangles passed inside_level, so the sums cannot wrap and
            // the box stays inside the level.
            const int32_t left = std::min(from.x, to.x), top = std::min(from.y, to.y);
            shared = true;
            mSource = Make(kLockRead | kLockWrite, source_level, left, top,
                           std::max(from.x + from.width, to.x + to.width) - left,
                           std::max(from.y + from.height, to.y + to.height) - top);
            if (!glide_lock(source, &mSource)) return false;
            src = At(mSource, from.x - left, from.y - top);
            dst = At(mSource, to.x - left, to.y - top);
            return true;
        }
        mSource = Make(kLockRead, source_level, from.x, from.y, from.width, from.height);
        if (!glide_lock(source, &mSource)) return false;
        mTarget = Make(kLockWrite, target_level, to.x, to.y, to.width, to.height);
        if (!glide_lock(target, &mTarget)) {
            // The source lock is already held here and the caller will not call Unlock after a
            // failure, so it is given back first.
            glide_unlock(&mSource);
            return false;
        }
        src = At(mSource, 0, 0);
        dst = At(mTarget, 0, 0);
        return true;
    }
    // Only after a successful Lock. A shared pair has a single lock, kept in mSource; mTarget was
    // never filled.
    void Unlock() {
        glide_unlock(&mSource);
        if (!shared) glide_unlock(&mTarget);
    }

    sRegion src{}, dst{};
    bool shared = false;

  private:
    static sLock_record Make(int32_t flags, int32_t level, int32_t x, int32_t y, int32_t width,
                             int32_t height) {
        sLock_record lock{};
        lock.flags = flags;
        lock.level = level;
        lock.x = x;
        lock.y = y;
        lock.width = width;
        lock.height = height;
        return lock;
    }
    // x and y count from the corner of the lock, not of the level. The offset is worked out in 64
    // bits, at two bytes a pixel.
    static sRegion At(const sLock_record& lock, int32_t x, int32_t y) {
        return {lock.data + int64_t(y) * lock.pitch + int64_t(x) * 2, lock.pitch};
    }

    sLock_record mSource{}, mTarget{};
};

// Returns 1 when copied, 0 when a rectangle is refused or a lock fails. The 2D lock that drawing
// may have left held is ended first, before this blit takes locks of its own.
int32_t blit(sSurface* source, int32_t source_level, const sSurf_rect* rect, sSurface* target,
             int32_t target_level, int32_t x, int32_t y, int32_t flags) {
    glide_lfb_end();
    if (!rect) return 0;
    cRegion_pair pair;
    if (!pair.Lock(source, source_level, *rect, target, target_level,
                   {x, y, rect->width, rect->height}))
        return 0;
    const int32_t width = rect->width, height = rect->height;
    // Overlapping regions of one surface are copied in the direction that reads every source
    // pixel before it is overwritten.
    const bool upward = pair.shared && pair.dst.data > pair.src.data;
    for (int32_t i = 0; i < height; ++i) {
        const int32_t row = upward ? height - 1 - i : i;
        const uint8_t* from = pair.src.data + int64_t(row) * pair.src.pitch;
        uint8_t* to = pair.dst.data + int64_t(row) * pair.dst.pitch;
        if (!(flags & kBlitUseKey)) {
            // memmove, because source and target rows overlap when a region moves sideways within
            // its own surface.
            std::memmove(to, from, size_t(width) * 2);
            continue;
        }
        for (int32_t j = 0; j < width; ++j) {
            // Columns need the same care as rows. Moving a row one pixel right from left to right
            // would overwrite column 1 before it was read, and so smear column 0 along the row.
            const int32_t column = upward ? width - 1 - j : j;
            const uint16_t pixel = load16(from + column * 2);
            // The key is pixel value 0, compared raw; the target keeps its pixel there.
            if (pixel != 0) store16(to + column * 2, pixel);
        }
    }
    pair.Unlock();
    return 1;
}

int32_t blit_stretch(sSurface* source, int32_t source_level, const sSurf_rect* from,
                     sSurface* target, int32_t target_level, const sSurf_rect* to) {
    glide_lfb_end();
    if (!from || !to) return 0;
    cRegion_pair pair;
    if (!pair.Lock(source, source_level, *from, target, target_level, *to)) return 0;
    // Dividing is possible only after Lock, which has refused a target of zero width or height.
    const int32_t step_x = from->width / to->width, rest_x = from->width % to->width;
    const int32_t step_y = from->height / to->height, rest_y = from->height % to->height;
    // Whole steps plus an error term replace a division per pixel; the source index advances once
    // more whenever the error reaches zero. From 5 columns to 3, the step is 1 and the rest 2, so
    // columns 0, 1 and 3 are read; from 2 to 4 they are 0, 0, 1, 1.
    int32_t error_y = -to->height, source_y = 0;
    for (int32_t row = 0; row < to->height; ++row) {
        const uint8_t* in = pair.src.data + int64_t(source_y) * pair.src.pitch;
        uint8_t* out = pair.dst.data + int64_t(row) * pair.dst.pitch;
        int32_t error_x = -to->width, source_x = 0;
        for (int32_t column = 0; column < to->width; ++column) {
            store16(out + column * 2, load16(in + source_x * 2));
            error_x += rest_x;
            source_x += step_x;
            if (error_x >= 0) {
                ++source_x;
                error_x -= to->width;
            }
        }
        error_y += rest_y;
        source_y += step_y;
        if (error_y >= 0) {
            ++source_y;
            error_y -= to->height;
        }
    }
    pair.Unlock();
    return 1;
}

int32_t blit_alpha(sSurface* source, int32_t source_level, const sSurf_rect* rect, sSurface* target,
                   int32_t target_level, int32_t x, int32_t y, int32_t alpha) {
    glide_lfb_end();
    if (!rect || !source || !target || !source->pixel_to_colour || !target->pixel_to_colour ||
        !target->colour_to_pixel)
        return 0;
    cRegion_pair pair;
    if (!pair.Lock(source, source_level, *rect, target, target_level,
                   {x, y, rect->width, rect->height}))
        return 0;
    const int32_t k = alpha & 0xFF;
    // The weights add up to 255, so the sum is at most 65025 and the shifted result fits a byte.
    // With k 128, 200 over 100 gives 38300 >> 8, which is 149.
    auto mix = [k](uint8_t a, uint8_t b) { return uint8_t((a * k + b * (255 - k)) >> 8); };
    for (int32_t row = 0; row < rect->height; ++row) {
        const uint8_t* in = pair.src.data + int64_t(row) * pair.src.pitch;
        uint8_t* out = pair.dst.data + int64_t(row) * pair.dst.pitch;
        for (int32_t column = 0; column < rect->width; ++column) {
            sColour s{}, t{};
            source->pixel_to_colour(source, load16(in + column * 2), &s);
            target->pixel_to_colour(target, load16(out + column * 2), &t);
            // The colour is filled by position, blue first. Its alpha is 255 whatever the two
            // pixels held.
            const sColour mixed{mix(s.blue, t.blue), mix(s.green, t.green), mix(s.red, t.red), 255};
            store16(out + column * 2, uint16_t(target->colour_to_pixel(target, &mixed)));
        }
    }
    pair.Unlock();
    return 1;
}

}  // namespace

void glide_blit_entries() {
    rdev.blit_prim = blit;
    rdev.blit_stretch_prim = blit_stretch;
    rdev.blit_alpha_prim = blit_alpha;
}
