// TARGA images: uncompressed 32-bit pixels (blue, green, red, alpha: the sColour layout),
// rows stored from the bottom of the image up.
#include <cstring>

#include "Include/sByteReader.h"
#include "Include/sLock_record.h"
#include "Source/Graph/image.h"
#include "Source/Graph/image_io.h"
#include "Source/Graph/image_work.h"
#include "Source/Core/engine_lock.h"
#include "Source/FileIO/fileio.h"
#include "Source/Base/stop.h"

namespace {

// Loads a window of a 32-bit TARGA image into a locked surface. The header is checked first, then
// the window is clipped against both the image and the surface, and the file is read forward one
// whole row at a time into the shared work buffer. Each row is handed to the lock's write_colours
// before the next read overwrites it.
constexpr int kHeaderBytes = 18;

}  // namespace

int32_t image_read_tga(sFolder* folder, const char* name, sLock_record* lock, int32_t x, int32_t y,
                       int32_t target_x, int32_t target_y, int32_t width, int32_t height) {
    ENGINE_LOCKED();
    sFile* file = sfopen(folder, name, "rb");
    if (!file) return 0;
    uint8_t h[kHeaderBytes];
    bool ok = sfread(file, h, sizeof h, 1);
    if (!ok) {
        debug_log(kImageLogChannel, "TARGA header cut short: %s", name);
    } else if (h[0] != 0 || h[1] != 0) {
        // Byte 0 is the length of an identification field and byte 1 announces a colour map; with
        // both zero, the pixels follow the 18 header bytes directly.
        debug_log(kImageLogChannel, "Not a supported TARGA image file %s", name);
        ok = false;
    } else if (h[16] != 32) {
        debug_log(kImageLogChannel, "Not 32 bit pixels in %s", name);
        ok = false;
    } else if (h[2] != 2) {
        debug_log(kImageLogChannel, "Bad TARGA image type: %s: %d", name, int(h[2]));
        ok = false;
    }
    sByteReader fields(h, sizeof h);
    fields.Seek(12);
    const int32_t image_width = fields.U16();
    const int32_t image_height = fields.U16();
    // Whole rows go into a work buffer of fixed size, so the width must be bounded before any row
    // is read.
    if (ok && (image_width < 1 || image_height < 1 || image_width > kImageMaxRowPixels)) {
        debug_log(kImageLogChannel, "TARGA image of %d x %d refused: %s", int(image_width),
                  int(image_height), name);
        ok = false;
    }
    if (!ok) {
        sfclose(file);
        return 0;
    }

    sImage_window window{x, y, target_x, target_y, width, height};
    if (!image_clip_window(&window, image_width, image_height, lock->width, lock->height)) {
        sfclose(file);
        // A window with nothing left after clipping counts as success, and no pixel is read.
        return 1;
    }
    const int64_t row_bytes = int64_t(image_width) * 4;
    sFile_bytes bytes(file);
    // Rows below the window come first in the file.
    int64_t below = image_height - (window.y + window.height);
    // With 100 image rows and a window at y 10 of height 20, the 70 rows 99 down to 30 are
    // skipped.
    if (!bytes.skip(below * row_bytes)) {
        debug_log(kImageLogChannel, "TARGA rows end early in %s", name);
        sfclose(file);
        return 0;
    }
    auto* row = reinterpret_cast<sColour*>(image_work()->rgb);
    for (int32_t r = window.y + window.height - 1; r >= window.y; --r) {
        if (!bytes.read(row, size_t(row_bytes))) {
            debug_log(kImageLogChannel, "TARGA rows end early in %s", name);
            // Rows written before the failure stay in the target.
            sfclose(file);
            return 0;
        }
        lock->write_colours(lock, window.target_x, window.target_y + r - window.y, window.width,
                            row + window.x);
    }
    sfclose(file);
    return 1;
}
