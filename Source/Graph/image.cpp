// The image loader routine of surfaces made from files, and the work buffers of the readers.
#include "Source/Graph/image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Include/sLock_record.h"
#include "Source/Graph/image_io.h"
#include "Source/Graph/image_work.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Core/engine_lock.h"
#include "Source/Base/stop.h"
#include "Platform/NoCase.h"

namespace {

sImage_work work;
bool work_ready = false;

bool is_pcx(const char* name) {
    const std::string_view text = name;
    return text.size() >= 3 && nocase_equal(text.substr(text.size() - 3), "PCX");
}

int32_t read_image(const sImage_descriptor* d, sLock_record* lock, int32_t x, int32_t y,
                   int32_t target_x, int32_t target_y, int32_t width, int32_t height) {
    if (is_pcx(d->name)) {
        return image_read_pcx(d->folder, d->name, lock, x, y, target_x, target_y, width, height);
    }
    return image_read_tga(d->folder, d->name, lock, x, y, target_x, target_y, width, height);
}

// The descriptor's name is kept terminated by surf_create_from_file; one made elsewhere is
// checked here so that a missing terminator cannot send a reader past the record.
const sImage_descriptor* checked_descriptor(void* argument) {
    auto* d = static_cast<const sImage_descriptor*>(argument);
    if (!d || strnlen(d->name, kImageNameChars) == 0) {
        stop("load_surface_callback: Invalid filename in sSurface descriptor.");
    }
    if (strnlen(d->name, kImageNameChars) == size_t(kImageNameChars)) {
        debug_log(kImageLogChannel, "Image name without its end in a surface descriptor");
        return nullptr;
    }
    return d;
}

}  // namespace

sImage_work* image_work() {
    if (!work_ready) image_setup();
    return &work;
}

void image_setup() {
    ENGINE_LOCKED();
    if (work_ready) return;
    work.rgb = new (std::nothrow) uint8_t[kImageRowBytes];
    if (!work.rgb) stop("No memory for rgb buffer");
    work.rgb2 = new (std::nothrow) uint8_t[kImageRowBytes];
    if (!work.rgb2) stop("No memory for rgb buffer 2");
    work.colours = new (std::nothrow) sColour[kImageMaxRowPixels];
    if (!work.colours) stop("No memory for sColour buffer");
    work_ready = true;
}

void image_tidyup() {
    ENGINE_LOCKED();
    delete[] work.rgb;
    delete[] work.rgb2;
    delete[] work.colours;
    work = sImage_work{};
    work_ready = false;
}

int32_t load_surface_callback(sSurface* surface, void* descriptor) {
    ENGINE_LOCKED();
    const sImage_descriptor* d = checked_descriptor(descriptor);
    if (!d || !surface) return 0;
    // 64 bits: the image x comes from data and each level adds its width.
    int64_t x = d->image_x;
    int32_t y = d->image_y;
    int32_t width = surface->width, height = surface->height;
    int32_t levels = (surface->flags & kSurfTexture) ? surface->mip_levels + 1 : 1;
    for (int32_t level = 0; level < levels; ++level) {
        sLock_record lock{};
        lock.flags = kLockWholeLevel | kLockWrite;
        lock.level = level;
        if (!rdev.lock_prim(surface, &lock)) {
            debug_log(kImageLogChannel, "Cannot lock level %d of the surface for %s", int(level),
                      d->name);
            return 0;
        }
        // Past the 32-bit range lies no image: the reader clips such a window away.
        int32_t result =
            read_image(d, &lock, int32_t(std::min<int64_t>(x, INT32_MAX)), y, 0, 0, width, height);
        rdev.unlock_prim(&lock);
        if (!result) return 0;
        // The next level lies right of this one in the image.
        x += width;
        width /= 2;
        height /= 2;
    }
    return 1;
}

int32_t load_surface_callback_at(sSurface* surface, void* descriptor, int32_t x, int32_t y) {
    ENGINE_LOCKED();
    if (surface && (surface->flags & kSurfTexture)) stop("Fn2Loading not allowed with textures");
    const sImage_descriptor* d = checked_descriptor(descriptor);
    if (!d || !surface) return 0;
    sLock_record lock{};
    lock.flags = kLockWholeLevel | kLockWrite;
    if (!rdev.lock_prim(surface, &lock)) {
        debug_log(kImageLogChannel, "Cannot lock the surface for %s", d->name);
        return 0;
    }
    int32_t result =
        read_image(d, &lock, d->image_x, d->image_y, x, y, surface->width, surface->height);
    rdev.unlock_prim(&lock);
    return result;
}
