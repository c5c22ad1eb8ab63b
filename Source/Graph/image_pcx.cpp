// PCX images: the reader (8-bit with a 256-colour palette, or 24-bit in three planes,
// run-length encoded) and the screen-shot writer (24-bit).
#include <algorithm>
#include <cstring>
#include <string>

#include "Include/sByteReader.h"
#include "Include/sLock_record.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/image.h"
#include "Source/Graph/image_io.h"
#include "Source/Graph/image_work.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Core/engine_lock.h"
#include "Source/FileIO/fileio.h"
#include "Source/Base/stop.h"

namespace {

// Reads PCX files into a locked surface level and writes the render target as one. In
// image_read_pcx the header is parsed and checked first, since later steps rely on its limits for
// the shared work buffers; then the palette is fetched from the file's end, the window is clipped,
// and sPcx_rows decodes row after row. image_save_pcx goes the other way: it blits each row to a
// one-row surface, splits the colours into planes and packs them with encode_row. Both keep the
// planes of a row one after another, bytes_per_line apart.
constexpr int kHeaderBytes = 128;
constexpr int kPaletteBytes = 768;
// Stands directly before the palette, which is why read_palette reads one byte more than
// kPaletteBytes.
constexpr uint8_t kPaletteMark = 12;

// Low byte first, the byte order of the header's 16-bit fields.
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

struct sPcx_header {
    int32_t encoding;
    int32_t bits;
    int32_t planes;
    int32_t bytes_per_line;
    int32_t width;
    int32_t height;
};

// False, with a warning naming what is wrong, for a header this reader cannot use safely.
bool parse_header(const uint8_t* h, const char* name, sPcx_header* out) {
    if (h[0] != 10) {
        debug_log(kImageLogChannel, "Not recognised as a PCX image file");
        return false;
    }
    if (h[1] != 5 && h[1] != 2) {
        debug_log(kImageLogChannel, "Bad PCX version: %d", int(h[1]));
        return false;
    }
    sByteReader fields(h, kHeaderBytes);
    fields.Skip(2);
    out->encoding = fields.U8();
    out->bits = fields.U8();
    const int32_t x_min = fields.U16();
    const int32_t y_min = fields.U16();
    const int32_t x_max = fields.U16();
    const int32_t y_max = fields.U16();
    // The corners are inclusive: 0 to 319 is a width of 320. A maximum below the minimum gives a
    // size under 1 and is refused below.
    out->width = x_max - x_min + 1;
    out->height = y_max - y_min + 1;
    fields.Seek(65);
    out->planes = fields.U8();
    out->bytes_per_line = fields.U16();
    if (out->width < 1 || out->height < 1 || out->width > kImageMaxRowPixels) {
        debug_log(kImageLogChannel, "PCX image of %d x %d refused: %s", int(out->width),
                  int(out->height), name);
        return false;
    }
    if (out->bits != 8 || (out->planes != 1 && out->planes != 3)) {
        debug_log(kImageLogChannel, "PCX image of %d planes of %d bits refused: %s",
                  int(out->planes), int(out->bits), name);
        return false;
    }
    // Every plane of a row must hold the row's pixels, and a row must fit the work buffer.
    if (out->bytes_per_line < out->width || out->planes * out->bytes_per_line > kImageRowBytes) {
        debug_log(kImageLogChannel, "PCX bytes per line %d do not fit a width of %d: %s",
                  int(out->bytes_per_line), int(out->width), name);
        return false;
    }
    return true;
}

// The 256-colour palette at the end of an 8-bit file, when there is one. The file is left at
// the first row.
bool read_palette(sFile* file, sColour* colours) {
    bool found = false;
    uint8_t bytes[1 + kPaletteBytes];
    // The palette has no pointer in the header, so it is looked for 769 bytes before the end and
    // accepted by its mark.
    if (sfseek(file, -(1 + kPaletteBytes), SEEK_END) && sfread(file, bytes, sizeof bytes, 1) &&
        bytes[0] == kPaletteMark) {
        for (int i = 0; i < 256; ++i) {
            // The file stores red, green, blue, while sColour takes blue first. Entry 0 gets alpha
            // 0 and the others 255.
            colours[i] = sColour{bytes[1 + 3 * i + 2], bytes[1 + 3 * i + 1], bytes[1 + 3 * i],
                                 uint8_t(i == 0 ? 0 : 255)};
        }
        found = true;
    }
    // Needed whether or not a palette was found, because the search moved the stream and sPcx_rows
    // starts from its position.
    sfseek(file, kHeaderBytes, SEEK_SET);
    return found;
}

// Run-length rows. A run may go on from one plane into the next, and a run that a careless
// writer let pass the row's end goes on in the next row.
struct sPcx_rows {
    sFile_bytes bytes;
    // Copies of value still owed; kept between calls so that a run can cross a row's end.
    int32_t run = 0;
    uint8_t value = 0;

    explicit sPcx_rows(sFile* file) : bytes(file) {}

    bool decode(uint8_t* row, int32_t count) {
        for (int32_t i = 0; i < count;) {
            if (run == 0) {
                int c = bytes.get();
                if (c < 0) return false;
                // Two set top bits mark a run whose length is in the low six: 0xC5 followed by 7
                // gives five sevens. A length of 0 uses up its value byte and writes nothing.
                if ((c & 0xC0) == 0xC0) {
                    run = c & 0x3F;
                    int v = bytes.get();
                    if (v < 0) return false;
                    value = uint8_t(v);
                    continue;
                }
                row[i++] = uint8_t(c);
                continue;
            }
            // Cut to the row's end: a run of 10 with 4 bytes left writes 4 now and leaves 6 for
            // the next call.
            int32_t n = std::min(run, count - i);
            std::memset(row + i, value, size_t(n));
            i += n;
            run -= n;
        }
        return true;
    }
};

}  // namespace

int32_t image_read_pcx(sFolder* folder, const char* name, sLock_record* lock, int32_t x, int32_t y,
                       int32_t target_x, int32_t target_y, int32_t width, int32_t height) {
    ENGINE_LOCKED();
    sFile* file = sfopen(folder, name, "rb");
    if (!file) return 0;
    uint8_t h[kHeaderBytes];
    sPcx_header header;
    if (!sfread(file, h, sizeof h, 1)) {
        debug_log(kImageLogChannel, "PCX header cut short: %s", name);
        sfclose(file);
        return 0;
    }
    if (!parse_header(h, name, &header)) {
        sfclose(file);
        return 0;
    }
    sImage_work* work = image_work();
    // The palette is set before the window is clipped, so it reaches the surface even when no
    // pixel does.
    if (header.planes == 1) {
        // A file without its palette leaves the surface's palette as it was.
        sColour colours[256];
        if (read_palette(file, colours)) pal_set_entries(lock->surface, 0, 256, colours);
    }

    sImage_window window{x, y, target_x, target_y, width, height};
    if (header.encoding != 1 ||
        !image_clip_window(&window, header.width, header.height, lock->width, lock->height)) {
        sfclose(file);
        return 1;
    }
    sPcx_rows rows(file);
    const int32_t row_bytes = header.planes * header.bytes_per_line;
    uint8_t* row = work->rgb;
    int32_t result = 1;
    // Packed rows have no index, so those above the window must be decoded to reach it. With
    // window.y 10 and height 5, rows 0 to 14 are decoded and 10 to 14 written; anything below is
    // left unread.
    for (int32_t r = 0; r < window.y + window.height; ++r) {
        if (!rows.decode(row, row_bytes)) {
            debug_log(kImageLogChannel, "PCX rows end early in %s", name);
            result = 0;
            break;
        }
        if (r < window.y) continue;
        int32_t ty = window.target_y + r - window.y;
        if (header.planes == 1) {
            lock->write_indices(lock, window.target_x, ty, window.width, row + window.x);
            continue;
        }
        const uint8_t* red = row + window.x;
        // Planes are bytes_per_line apart, which can be more than the width because of padding.
        const uint8_t* green = red + header.bytes_per_line;
        const uint8_t* blue = green + header.bytes_per_line;
        for (int32_t i = 0; i < window.width; ++i) {
            work->colours[i] = sColour{blue[i], green[i], red[i], 255};
        }
        lock->write_colours(lock, window.target_x, ty, window.width, work->colours);
    }
    sfclose(file);
    return result;
}

namespace {

// One row's planes as one run-length stream: runs of equal bytes across the planes, never
// across rows, at most 63 a piece; a single byte below 192 stands for itself.
void encode_row(const uint8_t* bytes, int32_t count, std::string* out) {
    for (int32_t i = 0; i < count;) {
        int32_t n = 1;
        while (i + n < count && bytes[i + n] == bytes[i] && n < 63) ++n;
        // A lone byte of 192 or more would read back as a run marker, so it is written as a run of
        // one. The bytes 7, 7, 7, 200, 5 become 195, 7, 193, 200, 5.
        if (n == 1 && bytes[i] < 192) {
            out->push_back(char(bytes[i]));
        } else {
            out->push_back(char(192 + n));
            out->push_back(char(bytes[i]));
        }
        i += n;
    }
}

}  // namespace

int32_t image_save_pcx(sFolder* folder, const char* name) {
    ENGINE_LOCKED();
    sSurface* target = surf_render_target();
    if (!target || !name) {
        debug_log(kImageLogChannel, "No render target to save as %s", name ? name : "");
        return 0;
    }
    const int32_t width = target->width, height = target->height;
    // Rounded up to an even number: 641 becomes 642, and 640 stays.
    const int32_t bytes_per_line = (width + 1) & ~1;
    // The width limit also keeps three planes inside rgb2: 3 * 4098 = 12294 of its 16408 bytes.
    if (width < 1 || height < 1 || width > kImageMaxRowPixels) return 0;

    uint8_t h[kHeaderBytes] = {};
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    put16(h + 8, uint32_t(width - 1));  // the last column, also for odd widths
    put16(h + 10, uint32_t(height - 1));
    put16(h + 12, uint32_t(width));
    put16(h + 14, uint32_t(height));
    h[65] = 3;
    put16(h + 66, uint32_t(bytes_per_line));
    put16(h + 68, 1);

    sFile* file = sfopen(folder, name, "wb");
    if (!file) return 0;
    bool ok = sfwrite(file, h, sizeof h, 1);

    // The clip rectangle is opened to the whole target for the row blits and put back from this
    // copy after the loop.
    sClip_rect saved = gfx_state.clip;
    gfx_set_viewport(0, width - 1, 0, height - 1);
    // Reading back through a surface of its own means that just this one row is locked, never the
    // render target.
    sSurface* row_surface = surf_create(0, width, 1, 0, 0, 256, nullptr, nullptr);
    if (!row_surface) stop("Cannot create surface");
    pal_set_entries(row_surface, 0, kPalEntries, pal_default()->entries);

    sImage_work* work = image_work();
    uint8_t* planes = work->rgb2;
    std::string encoded;
    for (int32_t y = 0; y < height && ok; ++y) {
        surf_blit(target, 0, y, width, 1, row_surface, 0, 0, 0);
        sLock_record lock{};
        lock.flags = kLockWholeLevel | kLockRead;
        // For an odd width this also zeroes the padding byte of each plane, which the loop below
        // does not reach.
        std::memset(planes, 0, size_t(3 * bytes_per_line));
        if (rdev.lock_prim(row_surface, &lock)) {
            lock.read_colours(&lock, 0, 0, width, work->colours);
            rdev.unlock_prim(&lock);
            for (int32_t x = 0; x < width; ++x) {
                planes[x] = work->colours[x].red;
                planes[bytes_per_line + x] = work->colours[x].green;
                planes[2 * bytes_per_line + x] = work->colours[x].blue;
            }
        }
        encoded.clear();
        // All three planes go in as one stream, so a run may pass from one plane into the next;
        // decode accepts that.
        encode_row(planes, 3 * bytes_per_line, &encoded);
        ok = sfwrite(file, encoded.data(), 1, encoded.size());
    }
    gfx_set_viewport(saved.x0, saved.x1, saved.y0, saved.y1);
    surf_free(row_surface);
    // sfclose comes first in the expression so that the file is closed even after a failed write,
    // and a failed close also counts as a failure.
    ok = sfclose(file) && ok;
    return ok ? 1 : 0;
}
