// The colour file ("COLS.FCD") and its inverse colour table (".FPI").
//
// The colour file is text: a count, then per entry a decimal index, one separator character
// and the red, green and blue values in hexadecimal, each after one separator; optionally a
// second count of index and flag-byte pairs.
#include <cstring>
#include <string>

#include "Source/Graph/palette.h"
#include "Source/Base/block.h"
#include "Source/Core/engine_lock.h"
#include "Source/FileIO/fileio.h"
#include "Source/Base/stop.h"

namespace {

// Skips the one separator character, then reads a hexadecimal value.
bool read_byte_value(sFile* file, uint32_t* value) {
    sfgetc(file);  // the separator
    return sfscan_hex(file, value);
}

}  // namespace

int32_t pal_load(sFolder* folder, const char* name, int32_t first, int32_t last) {
    ENGINE_LOCKED();
    if (first < 0 || last >= kPalEntries || first > last) {
        debug_log("WARNING", "Colour file %s: entries %d..%d are not in the palette",
                  name ? name : "", int(first), int(last));
        return 0;
    }
    sFile* file = name ? sfopen(folder, name, "rb") : nullptr;
    if (!file) return 0;
    sPalette* palette = pal_default();
    std::memset(palette->entries + first, 0, sizeof(sColour) * (last - first + 1));

    int32_t count = 0;
    // Colours the file does not give are black: the ground and shapes drawn with them vanish,
    // so the player learns which file.
    if (!sfscan_int(file, &count) || count <= 0)
        fileio_report_bad_file(folder, name,
                               "it gives no colour count (spoiled or not a colour file); its "
                               "colours are black");
    if (count > 0) {
        for (int32_t n = 0; n < count; ++n) {
            int32_t index;
            uint32_t red, green, blue;
            if (!sfscan_int(file, &index) || !read_byte_value(file, &red) ||
                !read_byte_value(file, &green) || !read_byte_value(file, &blue)) {
                // The file ends early, or holds something else: keep what was read.
                fileio_report_bad_file(folder, name,
                                       "cut short or spoiled at colour " + std::to_string(n + 1) +
                                           " of " + std::to_string(count) + "; the rest are black");
                break;
            }
            if (index < first || index > last) continue;
            if (red > 0xFF || green > 0xFF || blue > 0xFF) {
                debug_log("WARNING", "Colour file %s: entry %d has a value beyond FF", name,
                          int(index));
                continue;
            }
            palette->entries[index] =
                sColour{uint8_t(blue), uint8_t(green), uint8_t(red), uint8_t(index != 0 ? 3 : 0)};
        }
        int32_t flag_count = 0;
        if (sfscan_int(file, &flag_count)) {
            for (int32_t n = 0; n < flag_count; ++n) {
                int32_t index;
                uint32_t flags;
                if (!sfscan_int(file, &index) || !read_byte_value(file, &flags)) break;
                if (index < first || index > last) continue;
                if (flags > 0xFF) {
                    debug_log("WARNING", "Colour file %s: flags of entry %d beyond FF", name,
                              int(index));
                    continue;
                }
                palette->entries[index].alpha = uint8_t(flags);
            }
        }
    }
    sfclose(file);
    pal_load_lookup(folder, name);
    pal_changed(palette, first, last - first + 1);
    return 1;
}

void pal_load_lookup(sFolder* folder, const char* name) {
    ENGINE_LOCKED();
    sPalette* palette = pal_default();
    char base[kFileioPathChars];
    char table_name[kFileioPathChars];
    fileio_splitpath(name, nullptr, nullptr, base, nullptr);
    sFile* file = nullptr;
    if (fileio_makepath(table_name, nullptr, nullptr, base, ".FPI")) {
        file = sfopen(folder, table_name, "rb");
    }
    // Either a complete table or none: a short file leaves none.
    bool loaded = false;
    if (file) {
        if (!palette->inverse) {
            palette->inverse = static_cast<uint8_t*>(block_alloc(kPalInverseBytes));
        }
        loaded = palette->inverse && sfread(file, palette->inverse, 1, kPalInverseBytes);
        sfclose(file);
    }
    if (!loaded && palette->inverse) {
        block_free(palette->inverse, kPalInverseBytes);
        palette->inverse = nullptr;
    }
}
