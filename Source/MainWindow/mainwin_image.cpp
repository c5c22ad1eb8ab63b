// The frame kept while the display is suspended: copied from the render target at
// deactivation, shown from memory while inactive, and put back at the first frame after
// re-activation when the target is still the same size and format.
#include <cstring>
#include <new>
#include <vector>

#include "Include/sLock_record.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/MainWindow/mainwin_internal.h"

namespace {

struct sSaved_frame {
    bool present;
    std::vector<uint8_t> pixels;  // rows of row_bytes, top row first
    uint32_t format_code;
    sPixel_layout layout;
    int32_t width, row_bytes, height;
};
sSaved_frame saved = {};

// The saved frame as the window shows it: 16-bit RGB555, top row first.
struct sShown_frame {
    bool present;
    std::vector<uint16_t> pixels;
    int32_t width, height;
};
sShown_frame shown = {};

int32_t bytes_per_pixel(const sSurface* surface) {
    return int32_t(surface->format_code & kPixfmtBitsMask) / 8;
}

uint32_t read_pixel(const uint8_t* at, int32_t bytes) {
    switch (bytes) {
        case 1:
            return at[0];
        case 2:
            return uint32_t(at[0]) | uint32_t(at[1]) << 8;
        case 3:
            return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16;
        default: {
            uint32_t value;
            std::memcpy(&value, at, 4);
            return value;
        }
    }
}

void drop_saved() {
    saved.present = false;
    std::vector<uint8_t>().swap(saved.pixels);
}

// Copies the whole render target into memory. 0 when there is no target, the driver cannot
// restore its surfaces, an image is kept already, or the copy cannot be made.
int window_copy_target() {
    sSurface* target = surf_render_target();
    if (!target || !rdev.restore_prim() || saved.present) return 0;
    int32_t bytes = bytes_per_pixel(target);
    if (bytes < 1) return 0;
    int32_t row_bytes = target->width * bytes;
    try {
        saved.pixels.assign(size_t(row_bytes) * target->height, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    saved.format_code = target->format_code;
    saved.layout = target->layout;
    saved.width = target->width;
    saved.row_bytes = row_bytes;
    saved.height = target->height;

    sLock_record lock = {};
    lock.flags = kLockWholeLevel | kLockRead;
    lock.level = 0;
    if (!rdev.lock_prim(target, &lock)) {
        drop_saved();
        return 0;
    }
    for (int32_t y = 0; y < saved.height; ++y) {
        std::memcpy(&saved.pixels[size_t(y) * row_bytes], lock.data + ptrdiff_t(y) * lock.pitch,
                    size_t(row_bytes));
    }
    rdev.unlock_prim(&lock);
    saved.present = true;
    return 1;
}

void window_make_dib() {
    sSurface* target = surf_render_target();
    if (!saved.present || !target || !target->pixel_to_colour) return;
    int32_t bytes = saved.row_bytes / saved.width;
    try {
        shown.pixels.assign(size_t(saved.width) * saved.height, 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int32_t y = 0; y < saved.height; ++y) {
        const uint8_t* row = &saved.pixels[size_t(y) * saved.row_bytes];
        uint16_t* out = &shown.pixels[size_t(y) * saved.width];
        for (int32_t x = 0; x < saved.width; ++x) {
            sColour colour = {};
            target->pixel_to_colour(target, read_pixel(row + x * bytes, bytes), &colour);
            out[x] =
                uint16_t((colour.red >> 3) << 10 | (colour.green >> 3) << 5 | colour.blue >> 3);
        }
    }
    shown.width = saved.width;
    shown.height = saved.height;
    shown.present = true;
}

int window_restore_saved() {
    if (!saved.present) return 1;
    sSurface* target = surf_render_target();
    if (!target) return 0;
    bool same = target->width == saved.width && target->height == saved.height &&
                target->format_code == saved.format_code && target->layout == saved.layout &&
                bytes_per_pixel(target) * target->width == saved.row_bytes;
    if (same) {
        sLock_record lock = {};
        lock.flags = kLockWholeLevel | kLockWrite;
        lock.level = 0;
        if (!rdev.lock_prim(target, &lock)) return 0;
        for (int32_t y = 0; y < saved.height; ++y) {
            std::memcpy(lock.data + ptrdiff_t(y) * lock.pitch,
                        &saved.pixels[size_t(y) * saved.row_bytes], size_t(saved.row_bytes));
        }
        rdev.unlock_prim(&lock);
        window_free_gdi();
    }
    // A target that changed size or format while we were away cannot take the old frame.
    drop_saved();
    return 1;
}

}  // namespace

void window_save_image() {
    if (!mainwin_can_draw() || saved.present) return;
    if (window_copy_target()) window_make_dib();
}

int window_restore_image() {
    window_free_gdi();
    if (!mainwin_can_draw()) return 0;
    return window_restore_saved();
}

void window_free_gdi() {
    shown.present = false;
    std::vector<uint16_t>().swap(shown.pixels);
}

void window_blit_saved() {
    if (!shown.present || !mainwin.window) return;
    sWin_image image = {shown.pixels.data(), shown.width, shown.height, shown.width * 2,
                        WIN_PIXELS_555};
    win_present(mainwin.window, &image);
}

void mainwin_forget_saved_for_tests() {
    drop_saved();
    window_free_gdi();
}
