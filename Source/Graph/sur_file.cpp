// ".SUR" surface files: header and format choice, texture reduction, and the pixel readers.
#include "Source/Graph/sur_file.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Include/sByteReader.h"
#include "Include/sLock_record.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/image.h"
#include "Source/Graph/image_io.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Base/block.h"
#include "Source/Core/cmdline.h"
#include "Source/Core/engine_lock.h"
#include "Source/FileIO/fileio.h"
#include "Source/Base/stop.h"

namespace {

constexpr const char* kChannel = "SUR";
constexpr char kIdentifier[8] = {'S', 'S', 'U', 'R', 'F', 'A', 'C', 'E'};
// A 2-byte tag and a 4-byte offset with no padding between them, which is why the table is read as
// bytes and then taken apart.
constexpr int kTagBytes = 6;
constexpr int kPaletteCount = 256;

// What the loader routine keeps; owned by the surface.
struct sSur_descriptor {
    // Kept because the loader opens the file again by folder and name, so the folder has to stay
    // valid as long as the surface can be loaded.
    sFolder* folder;
    char name[kSurNameChars + 1];
    sFile* file;   // left open by sur_load for the first loader run, then null
    // Surface level s is file level s + skip.
    int32_t skip;  // leading file levels dropped by texture reduction
    int32_t version;
};

// The words of the last failure, for a caller that names the file in its own message; the
// file's name that ends the log line is left out of them. Under the engine lock, as every
// reader here is.
std::string last_problem;

bool ends_with_nocase(const std::string& text, const std::string& tail) {
    // An empty tail never matches; otherwise a message without a file name would be cut at its
    // last joint.
    if (tail.empty() || tail.size() > text.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        // The casts matter because tolower is undefined for negative values, which a plain char
        // above 127 may be.
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) !=
            std::tolower(static_cast<unsigned char>(tail[i])))
            return false;
    }
    return true;
}

void note(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Logs the whole message, then keeps it in last_problem without the file name. "Error opening
// file: maps/a.sur" has the base name "a.sur" and is stored as "Error opening file". The colon is
// tried before " in ", which serves the texture width message.
void note(const char* name, const char* format, ...) {
    // Longer messages are cut to 255 characters. The name may then no longer end the text, and the
    // words are kept whole.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Passed as an argument, not as the format, because a file name may hold percent signs.
    debug_log(kChannel, "%s", text);
    std::string words = text;
    std::string base = name ? name : "";
    base = base.substr(
        base.find_last_of("/\\") == std::string::npos ? 0 : base.find_last_of("/\\") + 1);
    if (ends_with_nocase(words, base)) {
        for (const char* joint : {": ", " in "}) {
            const size_t at = words.rfind(joint);
            if (at != std::string::npos) {
                words.resize(at);
                break;
            }
        }
    }
    last_problem = words;
}

const char* name_of(const sFile* file) {
    return file->path;
}

// The image name field: at most 16 characters, terminated here whatever the file holds.
void copy_image_name(char* out, const uint8_t* field) {
    // The field need not hold a terminator, so the search stops at its end; `out` needs room for
    // one character more than the field.
    size_t length = strnlen(reinterpret_cast<const char*>(field), kSurImageNameChars);
    std::memcpy(out, field, length);
    out[length] = '\0';
}

// The order in which format tags are looked for.
const uint16_t* tag_order(uint16_t surface_flags) {
    // A row for each pixel layout, best tag first. Layout 2, for example, tries tag 1, then 2, 3
    // and 0. The mask below keeps the index inside the table.
    static constexpr uint16_t kTexture[4][4] = {
        {3, 2, 1, 0}, {2, 3, 1, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
    static constexpr uint16_t kPalettised[4] = {3, 2, 1, 0};
    static constexpr uint16_t kTrueColour[4] = {1, 0, 2, 3};
    if (surface_flags & kSurfTexture) return kTexture[gfx_pixel_layout() & 3];
    return gfx_is_truecolour() ? kTrueColour : kPalettised;
}

// Sizes that describe a real picture: every level at least one pixel.
bool sane_size(const sSur_header& h, const sFile* file) {
    // The level count is tested before it is used as a shift. It counts the levels below the base,
    // so 64 x 16 passes with 4 (16 >> 4 is 1) and fails with 5.
    if (h.width < 1 || h.height < 1 || h.width > kSurMaxSide || h.height > kSurMaxSide ||
        h.mip_levels > kSurMaxMipLevels || (h.width >> h.mip_levels) < 1 ||
        (h.height >> h.mip_levels) < 1) {
        note(name_of(file), "Invalid size [%d x %d, %d mip levels]: %s", int(h.width),
             int(h.height), int(h.mip_levels), name_of(file));
        return false;
    }
    return true;
}

int32_t bytes_per_pixel(const sSur_format& f) {
    // Any type that is not indexed counts as 4 bytes, so format_usable must have turned the
    // unknown types away first.
    return f.pixel_type == kSurPixelIndexed ? 1 : 4;
}

// The least number of bytes the encoding's pixels of file levels 0..last_level take. A run
// gives at most 63 bytes for two, so run-length data has a floor too.
int64_t least_data_bytes(const sSur_header& h, const sSur_format& f, int32_t last_level) {
    // A lower bound, used to turn away a short file before a surface is made for it. Run-length
    // data that passes can still end early, which the decoders find out for themselves.
    int64_t planes = bytes_per_pixel(f);
    int64_t raw = 0;
    // Here a file row holds all the levels, so last_level does not matter. A 64 x 32 indexed
    // picture with one mip has rows of 64 + 32 bytes, 3072 in all, and needs 3840 with its
    // palette.
    if (h.version == 2) {
        int64_t row = 0;
        for (int32_t k = 0; k <= h.mip_levels; ++k) row += h.width >> k;
        raw = row * h.height * planes;
    } else {
        for (int32_t k = 0; k <= last_level; ++k) {
            raw += int64_t(h.width >> k) * (h.height >> k) * planes;
        }
    }
    // Rounds up to whole runs of two bytes: 1000 raw bytes take at least 16 runs, or 32 bytes.
    if (f.storage != kSurStorageRaw) raw = (raw + 62) / 63 * 2;
    return raw + (f.pixel_type == kSurPixelIndexed ? 3 * kPaletteCount : 0);
}

// ---- Run-length decoding ----

// A byte of 192 or less is one value; above it the low 6 bits count the next byte. A run
// never crosses the end of the stretch being decoded: what would pass it is dropped.
bool decode_stretch(sFile_bytes* bytes, uint8_t* out, int64_t count) {
    // Bytes C5 07 give five sevens, or three if three places are left. A value above 192 cannot
    // stand for itself and has to come as a run, even of one. The count is at least 1 for any byte
    // above C0, so the loop always moves on. On false, `out` is filled in part.
    for (int64_t i = 0; i < count;) {
        int c = bytes->get();
        if (c < 0) return false;
        if (c <= 0xC0) {
            out[i++] = uint8_t(c);
            continue;
        }
        int v = bytes->get();
        if (v < 0) return false;
        int64_t n = std::min<int64_t>(c & 0x3F, count - i);
        std::memset(out + i, v, size_t(n));
        i += n;
    }
    return true;
}

// Writes `width` pixels of one row, given as planes `stride` bytes apart (blue, green, red,
// alpha; or one plane of indices).
void write_row(sLock_record* lock, int32_t row, const uint8_t* first, int64_t stride, int32_t width,
               int32_t planes, std::vector<sColour>* colours) {
    // The distance between planes depends on the caller: the row width when one row was decoded, a
    // whole plane when a level was.
    if (planes == 1) {
        lock->write_indices(lock, 0, row, width, first);
        return;
    }
    // The caller's buffer is used again from row to row, which saves an allocation for each.
    colours->resize(size_t(width));
    for (int32_t i = 0; i < width; ++i) {
        (*colours)[size_t(i)] =
            sColour{first[i], first[stride + i], first[2 * stride + i], first[3 * stride + i]};
    }
    lock->write_colours(lock, 0, row, width, colours->data());
}

// Writes `width` interleaved pixels (4 bytes blue, green, red, alpha; or 1 index byte).
void write_interleaved(sLock_record* lock, int32_t row, const uint8_t* pixels, int32_t width,
                       int32_t planes) {
    if (planes == 1) {
        lock->write_indices(lock, 0, row, width, pixels);
    } else {
        // Relies on sColour being four bytes in the file's order of blue, green, red, alpha.
        lock->write_colours(lock, 0, row, width, reinterpret_cast<const sColour*>(pixels));
    }
}

bool lock_level(sSurface* surface, int32_t level, int32_t flags, sLock_record* lock) {
    *lock = sLock_record{};
    // The record was cleared above, so a whole-level lock starts with no leftover position or
    // size. Whoever gets true has to unlock it.
    lock->flags = flags;
    lock->level = level;
    return rdev.lock_prim(surface, lock) != 0;
}

// ---- Version 2: rows of every level side by side ----

int32_t read_version2(sSurface* surface, const sSur_header& h, const sSur_format& f, int32_t skip,
                      sFile_bytes* bytes, const char* name) {
    // Parts of a row are skipped by byte count, which works only while the pixels are stored raw.
    if (f.storage != kSurStorageRaw) {
        note(name, "Invalid Compression Type [%d]: %s", int(f.storage), name);
        return 0;
    }
    const int32_t planes = bytes_per_pixel(f);
    // A surface that is not a texture takes one level, whatever the file holds.
    const int32_t levels = (surface->flags & kSurfTexture) ? surface->mip_levels + 1 : 1;
    // Every file row holds a part for each of the file's levels.
    int64_t before = 0, kept = 0, after = 0;
    // Splits a file row into the bytes before, inside and after the levels wanted. Width 64 with 2
    // mips, one byte a pixel, skip 1 and 2 levels gives parts of 64, 32 and 16: 64 before, 48
    // kept, none after.
    for (int32_t k = 0; k <= h.mip_levels; ++k) {
        int64_t part = int64_t(h.width >> k) * planes;
        if (k < skip)
            before += part;
        else if (k < skip + levels)
            kept += part;
        else
            after += part;
    }
    // All the levels stay locked together because one file row supplies a row to several of them.
    std::vector<sLock_record> locks(static_cast<size_t>(levels));
    for (int32_t s = 0; s < levels; ++s) {
        if (!lock_level(surface, s, kLockWholeLevel | kLockWrite, &locks[size_t(s)])) {
            // Releases the levels already locked, so a failure part way leaves none held.
            for (int32_t u = 0; u < s; ++u) rdev.unlock_prim(&locks[size_t(u)]);
            note(name, "Cannot lock level %d: %s", int(s), name);
            return 0;
        }
    }
    std::vector<uint8_t> row(static_cast<size_t>(kept));
    int32_t result = 1;
    // Stops after the height of the first level kept; the file's remaining rows hold nothing for
    // this surface.
    for (int32_t j = 0; j < surface->height && result; ++j) {
        if (!bytes->skip(before) || !bytes->read(row.data(), row.size()) || !bytes->skip(after)) {
            note(name, "Pixel data ends early: %s", name);
            result = 0;
            break;
        }
        const uint8_t* part = row.data();
        for (int32_t s = 0; s < levels; ++s) {
            int32_t width = surface->width >> s;
            // A smaller level runs out of rows sooner. Its part of the file row is still there, so
            // `part` moves past it either way.
            if (j < (surface->height >> s)) {
                write_interleaved(&locks[size_t(s)], j, part, width, planes);
            }
            part += int64_t(width) * planes;
        }
    }
    // Also reached when the data ended early, so the locks are released on failure too.
    for (sLock_record& lock : locks) rdev.unlock_prim(&lock);
    return result;
}

// ---- Versions 0, 1 and 3: the levels one after another ----

int32_t read_levels(sSurface* surface, const sSur_header& h, const sSur_format& f, int32_t skip,
                    sFile_bytes* bytes, const char* name) {
    if (f.storage > kSurStorageRleRows) {
        note(name, "Invalid Compression Type [%d]: %s", int(f.storage), name);
        return 0;
    }
    const int32_t planes = bytes_per_pixel(f);
    const int32_t levels = (surface->flags & kSurfTexture) ? surface->mip_levels + 1 : 1;
    std::vector<uint8_t> pixels;
    std::vector<sColour> colours;
    // Starts at level 0 even when levels are dropped: they come first in the file, and the length
    // of run-length data is not known until it is decoded.
    for (int32_t i = 0; i < skip + levels; ++i) {
        const int32_t width = h.width >> i, height = h.height >> i;
        const int64_t plane_bytes = int64_t(width) * height;
        const bool keep = i >= skip;
        // Each plane of each row is its own stretch, so a run ends with the row. One row of memory
        // is enough, and the surface is locked a row at a time.
        if (f.storage == kSurStorageRleRows) {
            pixels.resize(size_t(width) * planes);
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t p = 0; p < planes; ++p) {
                    if (!decode_stretch(bytes, pixels.data() + int64_t(p) * width, width)) {
                        note(name, "Pixel data ends early: %s", name);
                        return 0;
                    }
                }
                // The row had to be decoded to move the file on; its pixels are dropped.
                if (!keep) continue;
                sLock_record lock{};
                lock.flags = 0x4 | kLockWrite;
                lock.level = i - skip;
                lock.y = y;
                lock.width = width;
                lock.height = 1;
                if (!rdev.lock_prim(surface, &lock)) {
                    note(name, "Cannot lock row %d of level %d: %s", int(y), int(i - skip), name);
                    return 0;
                }
                // Row 0, because the lock itself starts at row y.
                write_row(&lock, 0, pixels.data(), width, width, planes, &colours);
                rdev.unlock_prim(&lock);
            }
            continue;
        }
        // The other encodings store a plane for the whole level before the next plane begins, so
        // the level is gathered in memory before it is written.
        pixels.resize(size_t(plane_bytes * planes));
        for (int32_t p = 0; p < planes; ++p) {
            uint8_t* plane = pixels.data() + p * plane_bytes;
            bool ok = f.storage == kSurStorageRaw ? bytes->read(plane, size_t(plane_bytes))
                                                  : decode_stretch(bytes, plane, plane_bytes);
            if (!ok) {
                note(name, "Pixel data ends early: %s", name);
                return 0;
            }
        }
        if (!keep) continue;
        sLock_record lock;
        if (!lock_level(surface, i - skip, kLockWholeLevel | 0x4 | kLockWrite, &lock)) {
            note(name, "Cannot lock level %d: %s", int(i - skip), name);
            return 0;
        }
        for (int32_t y = 0; y < height; ++y) {
            // Starts at the row in the first plane and finds the others plane_bytes further on. In
            // an 8 x 4 level a plane is 32 bytes, so green for row 2 starts at 32 + 16 = 48.
            write_row(&lock, y, pixels.data() + int64_t(y) * width, plane_bytes, width, planes,
                      &colours);
        }
        rdev.unlock_prim(&lock);
    }
    return 1;
}

// Pixels this reader can take; a message for the others.
bool format_usable(const sSur_header& h, const sSur_format& f, const char* name) {
    // Comes first so that these storage values get their own message, ahead of the pixel checks
    // and the general storage check below.
    if (f.storage >= 3 && f.storage <= 6) {
        note(name, "cannot load PSX surfaces on PC: %s", name);
    } else if (f.pixel_type == kSurPixelIndexed && f.pixel_bits != 8) {
        note(name, "Invalid Indexed Pixel Size [%d]: %s", int(f.pixel_bits), name);
    } else if (f.pixel_type == kSurPixelBgra && f.pixel_bits != 32) {
        note(name, "Invalid BGRA8888 Pixel Size [%d]: %s", int(f.pixel_bits), name);
    } else if (f.pixel_type != kSurPixelIndexed && f.pixel_type != kSurPixelBgra) {
        note(name, "Invalid Pixel Type [%d]: %s", int(f.pixel_type), name);
    } else if (f.storage > kSurStorageRleRows || (h.version == 2 && f.storage != 0)) {
        note(name, "Invalid Compression Type [%d]: %s", int(f.storage), name);
    } else {
        return true;
    }
    return false;
}

bool is_sur_descriptor(const sSurface* surface) {
    // The loader tells what the argument is, so it must match before the argument is cast to a
    // descriptor. A null argument means there is nothing to free.
    return surface->loader == sur_loader && surface->loader_argument;
}

void free_descriptor(sSur_descriptor* d) {
    // Still open if the loader never ran, since its first run takes the file out of the
    // descriptor.
    if (d->file) sfclose(d->file);
    block_free(d, sizeof(sSur_descriptor));
}

}  // namespace

int32_t sur_read_header(sFile* file, sSur_header* header, sSur_tag* tags, sSur_format* format,
                        uint16_t surface_flags) {
    // On success the file stands just after the format fields. sur_load measures the bytes left
    // from there and sur_loader reads the palette and pixels from there, so neither may move the
    // file in between.
    const char* name = name_of(file);
    // Sized for version 1, the longer layout. The other versions fill and use just the first
    // kSurHeaderBytes.
    uint8_t h[kSurVersion1DataOffset];
    if (!sfread(file, h, kSurHeaderBytes, 1)) {
        note(name, "Error reading header (cut short inside its %d bytes): %s", kSurHeaderBytes,
             name);
        return 0;
    }
    *header = sSur_header{};
    *format = sSur_format{};
    sByteReader fields(h, sizeof h);
    fields.Seek(8);
    // The version follows the 8 identifier bytes in both layouts and decides how the rest is read.
    header->version = fields.U16();
    if (header->version == 1) {
        // One encoding at fixed places; the identifier is not checked.
        if (!sfread(file, h + kSurHeaderBytes, kSurVersion1DataOffset - kSurHeaderBytes, 1)) {
            note(name, "Error reading SurfFormat: %s", name);
            return 0;
        }
        fields.Seek(18);
        header->width = fields.U16();
        header->height = fields.U16();
        header->mip_levels = fields.U16();
        header->mip_distance = fields.U16();
        fields.Skip(2);
        const uint16_t file_flags = fields.U16();
        header->tag_count = 1;
        fields.Seek(256);
        uint16_t tag = uint16_t(fields.U32());
        // The tag joins the surface flags: anything but a tag would set flags at random.
        if (tag > 3) {
            note(name, "Invalid format tag [%d]: %s", int(tag), name);
            return 0;
        }
        header->flags = uint16_t(file_flags | tag);
        // Fills in a one-entry tag table, so callers get the same shape of result as from the
        // other versions.
        tags[0] = sSur_tag{tag, uint32_t(kSurHeaderBytes)};
        fields.Seek(264);
        format->pixel_type = uint16_t(fields.U32());
        format->pixel_bits = fields.U16();
        copy_image_name(format->image, fields.Bytes(kSurImageNameChars).data());
        format->storage = fields.U16();
        return sane_size(*header, file) ? 1 : 0;
    }
    if (std::memcmp(h, kIdentifier, sizeof kIdentifier) != 0) {
        // The message shows the first four bytes as a number.
        fields.Seek(0);
        note(name, "Invalid ID [%d]: %s", int(fields.I32()), name);
        return 0;
    }
    if (header->version > 3) {
        note(name, "Unsupported version [%d]: %s", int(header->version), name);
        return 0;
    }
    fields.Seek(26);
    header->width = fields.U16();
    header->height = fields.U16();
    header->mip_levels = fields.U16();
    header->mip_distance = fields.U16();
    header->tag_count = fields.U16();
    header->flags = fields.U16();  // the 16 bits after them stay in the file
    // Must come before the read below, whose buffer has room for kSurMaxTags entries.
    if (header->tag_count > kSurMaxTags) {
        note(name, "Invalid Tag-Table Size [%d]: %s", int(header->tag_count), name);
        return 0;
    }
    if (!sane_size(*header, file)) return 0;
    uint8_t table[kSurMaxTags * kTagBytes];
    // An empty table is not read; the search then finds no tag and fails with its own message.
    if (header->tag_count && !sfread(file, table, kTagBytes, header->tag_count)) {
        note(name, "Error reading Tag-Table: %s", name);
        return 0;
    }
    sByteReader entries(table, sizeof table);
    for (int i = 0; i < header->tag_count; ++i) {
        const uint16_t tag = entries.U16();
        tags[i] = sSur_tag{tag, entries.U32()};
    }
    const sSur_tag* chosen = nullptr;
    const uint16_t* order = tag_order(surface_flags);
    // Preference outranks file order: with tags 0 and 1 in the file and the order 3, 2, 1, 0, tag
    // 1 is chosen. If a tag appears twice, the first entry is used.
    for (int k = 0; k < 4 && !chosen; ++k) {
        for (int i = 0; i < header->tag_count; ++i) {
            if (tags[i].tag == order[k]) {
                chosen = &tags[i];
                break;
            }
        }
    }
    if (!chosen) {
        note(name, "No usable format tag: %s", name);
        return 0;
    }
    // The range test guards the cast: where long has 32 bits, a larger offset would turn negative.
    if (chosen->offset > uint32_t(INT32_MAX) || !sfseek(file, long(chosen->offset), SEEK_SET)) {
        note(name, "Error seeking to SurfFormat: %s", name);
        return 0;
    }
    uint8_t f[kSurFormatBytes];
    if (!sfread(file, f, sizeof f, 1)) {
        note(name, "Error reading SurfFormat: %s", name);
        return 0;
    }
    sByteReader format_fields(f, sizeof f);
    format->pixel_type = format_fields.U16();
    format->pixel_bits = format_fields.U16();
    copy_image_name(format->image, format_fields.Bytes(kSurImageNameChars).data());
    format->storage = format_fields.U16();
    return 1;
}

sSurface* sur_load(sFolder* folder, const char* name, uint16_t flags) {
    ENGINE_LOCKED();
    // Cleared first, so the words of an earlier failure are not taken for this one's. A null name
    // therefore fails with no words.
    last_problem.clear();
    if (!name) return nullptr;
    // Looks at no more than one character past the limit. The copy into the descriptor's name
    // further down depends on this check.
    if (strnlen(name, kSurNameChars + 1) > size_t(kSurNameChars)) {
        note(name, "File name too long: %.64s", name);
        return nullptr;
    }
    sFile* file = sfopen(folder, name, "rb");
    if (!file) {
        note(name, "Error opening file: %s", name);
        // Replaces the words that note has just stored; the log keeps its own message.
        last_problem = "the file is missing";
        return nullptr;
    }
    // Taken before anything is read, so it is the size of the whole file.
    const int64_t file_size = file_bytes_left(file);
    sSur_header h;
    sSur_tag tags[kSurMaxTags];
    sSur_format format;
    if (!sur_read_header(file, &h, tags, &format, flags)) {
        sfclose(file);
        return nullptr;
    }
    // The two differ in whose kind bits win: the caller's with kSurCallerKind, the file's without
    // it. The other bits of both are joined.
    uint16_t surface_flags = (flags & kSurCallerKind)
                                 ? uint16_t((h.flags & ~kSurfKindMask) | flags)
                                 : uint16_t((flags & ~kSurfKindMask) | h.flags);
    const int32_t minimum = gfx_state.minimum_texture_size;
    int32_t width = h.width, height = h.height, mips = h.mip_levels;
    uint32_t distance = h.mip_distance;
    if (width < minimum) {
        note(name, "Texture width [%d] smaller than legal minimum [%d] in %s", int(width),
             int(minimum), name);
        sfclose(file);
        return nullptr;
    }

    // Texture reduction drops leading levels.
    int32_t skip = 0;
    if (mips > 0) {
        const int32_t wanted = std::max(0, engine_options.texture_reduction);
        // These versions lose a level for each one dropped: 3 mips and a reduction of 2 leave skip
        // 2 and 1 mip.
        if (h.version <= 2) {
            skip = std::min(wanted, mips);
            mips -= skip;
        } else {
            // Version 3 keeps its mip count while levels are dropped, as far as the width allows.
            // Width 256 with minimum 8 can be halved 5 times. With 3 mips, a reduction of 1 fits
            // (5 >= 4) and skips 1; a reduction of 4 does not, and skips 5 - 3 = 2.
            int32_t halvings = 0;
            // The second test ends the loop when the minimum is 0 or less.
            while ((width >> (halvings + 1)) >= minimum && (width >> (halvings + 1)) > 0) {
                ++halvings;
            }
            if (halvings >= wanted + mips)
                skip = wanted;
            else if (halvings >= mips)
                skip = halvings - mips;
        }
        width >>= skip;
        height >>= skip;
        // Doubles with each level dropped, in step with the halved size.
        distance <<= skip;
    }
    while (mips > 0 && (width >> mips) < minimum) --mips;
    // A version-3 file holds levels below its mip count; none of them may vanish.
    if ((height >> mips) < 1 || (width >> mips) < 1) {
        note(name, "Invalid size [%d x %d, %d mip levels]: %s", int(width), int(height), int(mips),
             name);
        sfclose(file);
        return nullptr;
    }

    // A name here means that the pixels are in an image file, so this one is no longer needed.
    if (format.image[0]) {
        sfclose(file);
        int32_t image_x = 0;
        // The levels lie side by side in the image, so the first one kept starts after the widths
        // of those dropped: 256 + 128 = 384 for width 256 and skip 2.
        for (int32_t k = 0; k < skip; ++k) image_x += h.width >> k;
        return surf_create_from_file(surface_flags, width, height, mips, distance * 1024, 256,
                                     folder, format.image, image_x, 0);
    }
    // Checked here as well as by the loader, so the sizes below are sizes of pixels it reads.
    if (!format_usable(h, format, name)) {
        sfclose(file);
        return nullptr;
    }
    const int32_t last_level =
        skip + ((surface_flags & kSurfTexture) ? mips : 0);  // the deepest file level read
    const int64_t needed = least_data_bytes(h, format, last_level);
    // Measured from just after the format fields, where the palette or the pixels begin.
    const int64_t left = file_bytes_left(file);
    if (needed > left) {
        note(name,
             "cut short at byte %lld: the pixels of its %d x %d picture need at least %lld "
             "bytes from byte %lld",
             (long long)file_size, int(h.width), int(h.height), (long long)needed,
             (long long)(file_size - left));
        sfclose(file);
        return nullptr;
    }
    auto* d = static_cast<sSur_descriptor*>(block_calloc(sizeof(sSur_descriptor)));
    if (!d) stop("No memory for new surface");
    d->folder = folder;
    std::memcpy(d->name, name, std::strlen(name) + 1);
    // The open file belongs to the descriptor from here on, so later failures release it through
    // free_descriptor and not with sfclose.
    d->file = file;
    d->skip = skip;
    d->version = h.version;
    sSurface* surface =
        surf_create(surface_flags, width, height, mips, distance * 1024, 256, sur_loader, d);
    // With no surface to own it, the descriptor is freed here, along with the file if no loader
    // run has taken it.
    if (!surface) free_descriptor(d);
    return surface;
}

int32_t sur_loader(sSurface* surface, void* argument) {
    ENGINE_LOCKED();
    auto* d = static_cast<sSur_descriptor*>(argument);
    if (!surface || !d) return 0;
    // Takes the file over for this run, which closes it at the end. Clearing the field keeps a
    // later run, or free_descriptor, from using a closed file.
    sFile* file = d->file;
    d->file = nullptr;
    // sur_load left the file past the header, so it is rewound. If that fails, or this is a later
    // run, the file is opened again by name.
    if (!file || !sfseek(file, 0, SEEK_SET)) {
        if (file) sfclose(file);
        file = sfopen(d->folder, d->name, "rb");
    }
    if (!file) {
        note(d->name, "Error opening file: %s", d->name);
        return 0;
    }
    sSur_header h;
    sSur_tag tags[kSurMaxTags];
    sSur_format f;
    int32_t result = 0;
    const int32_t levels = (surface->flags & kSurfTexture) ? surface->mip_levels + 1 : 1;
    // The header is read again because the descriptor does not keep it, and a reopened file may
    // have different contents.
    if (!sur_read_header(file, &h, tags, &f, surface->flags) || !format_usable(h, f, d->name)) {
        result = 0;
    } else if ((h.width >> d->skip) != surface->width || (h.height >> d->skip) != surface->height ||
               (h.version == 2 && d->skip + levels - 1 > h.mip_levels)) {
        // The file changed since the surface was made from it.
        note(d->name, "Header no longer matches the surface: %s", d->name);
    } else if (f.image[0]) {
        // sur_load gives this loader only to files without an image name, so finding one here
        // means the contents have changed.
        note(d->name, "Pixels moved to an image file: %s", d->name);
    } else {
        sFile_bytes bytes(file);
        bool palette_ok = true;
        if (f.pixel_type == kSurPixelIndexed) {
            uint8_t planes[3 * kPaletteCount];
            // The palette stands ahead of the pixels, so it has to be read first even though it is
            // stored apart from them.
            if (!bytes.read(planes, sizeof planes)) {
                note(d->name, "Error reading Palette: %s", d->name);
                palette_ok = false;
            } else {
                sColour colours[kPaletteCount];
                for (int i = 0; i < kPaletteCount; ++i) {
                    // The file holds 256 reds, then the greens, then the blues: entry 5 takes
                    // bytes 5, 261 and 517. Entry 0 gets alpha 0 and the others 255.
                    colours[i] = sColour{planes[2 * kPaletteCount + i], planes[kPaletteCount + i],
                                         planes[i], uint8_t(i == 0 ? 0 : 255)};
                }
                pal_set_entries(surface, 0, kPaletteCount, colours);
            }
        }
        if (palette_ok) {
            result = h.version == 2 ? read_version2(surface, h, f, d->skip, &bytes, d->name)
                                    : read_levels(surface, h, f, d->skip, &bytes, d->name);
        }
    }
    // The paths that got a file all meet here, so it is closed after success and failure alike.
    sfclose(file);
    return result;
}

void sur_free(sSurface* surface) {
    ENGINE_LOCKED();
    // The current render target is left alone, so a caller has to switch targets before freeing
    // it.
    if (!surface || surface == surf_render_target()) return;
    if (is_sur_descriptor(surface)) {
        auto* d = static_cast<sSur_descriptor*>(surface->loader_argument);
        // Cleared before surf_free, so the surface does not carry a pointer to freed memory into
        // it.
        surface->loader_argument = nullptr;
        free_descriptor(d);
        surf_free(surface);
        return;
    }
    // Surfaces made from an image file have another loader and another kind of argument, so they
    // are released by their own routine.
    if (surface->loader == load_surface_callback) {
        surf_free_file(surface);
        return;
    }
    surf_free(surface);
}

const std::string& sur_last_problem() {
    // A reference to the shared string: the next sur_load clears it, and a later loader run may
    // replace it. Copy it to keep the words.
    return last_problem;
}
