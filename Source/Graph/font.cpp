// Fonts: ".ufn" loading, the font list, measuring and drawing with the software routines.
#include "Source/Graph/font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Include/sByteReader.h"
#include "Source/Graph/draw2d.h"
#include "Source/Graph/font_glyph.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/image_io.h"
#include "Source/Graph/palette.h"
#include "Source/Core/engine_lock.h"
#include "Source/FileIO/fileio.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"

namespace {

// The list is circular with this node as its head: an empty list has fonts->next equal to fonts,
// and walks stop on coming back to it. The list owns each entry together with its font and name.
sList_node* fonts = nullptr;  // of sFont_entry*, newest first
// Points into the list without owning. It is null before the first font is registered and after
// the last one is freed, so users go through font_current and test the result.
sFont_entry* current = nullptr;
// The folder given to font_setup, used by font_load when its caller passes none.
sFolder* module_folder = nullptr;
bool set_up = false;
int32_t tab_width = kFontTabSpaces;
// 1: a carriage return breaks the line; 0: a line feed breaks it and a carriage return only
// returns to the line start.
int32_t break_mode = 1;

// The distance from one line's top to the next. The gap is a signed value from the file, so it can
// pull lines closer together as well as apart.
int32_t line_step(const sFont* font) {
    return font->line_gap + font->line_height;
}

// The advance of code 12: the tab width in spaces, when the font has a space.
int32_t tab_advance(const sFont* font) {
    // A tab is a fixed advance and not a jump to the next tab stop, so the pen position before it
    // does not matter. With a space 4 wide and a spacing of 1, it moves the pen by 5 times the tab
    // width. Measuring and drawing both use this function and so agree.
    const sGlyph* space = font_glyph(font, ' ');
    return space ? tab_width * (space->width + font->spacing) : 0;
}

// Also takes a half-built font: read_font calls it when one of its arrays could not be allocated,
// and delete[] accepts the null ones. The glyphs' data pointers lead into the single data block,
// so they are not freed one by one.
void delete_font(sFont* font) {
    if (!font) return;
    glyph_cache_free(font);
    delete[] font->index;
    delete[] font->glyphs;
    delete[] font->data;
    delete font;
}

// ---- Software draw routines ----

template <uint16_t Kind>
int32_t draw_glyph(sFont* font, int32_t x, int32_t y, int32_t code, const sColour* colour) {
    // The pixel format is decoded by font_glyph_pixel from the font's own kind; the template
    // parameter only decides whether the box test is made. A code without a glyph draws nothing
    // and gives an advance of 0.
    const sGlyph* g = font_glyph(font, code);
    if (!g) return 0;
    // Palette glyphs are skipped whole when they cannot show.
    if (Kind != kFont8Bit || font_box_touches_clip(x, y + g->top, g->width - 1, g->height - 1)) {
        // Pixels are clipped one at a time by draw_point, so a glyph cut by the clip edge still
        // shows its visible part.
        for (int32_t row = 0; row < g->height; ++row) {
            for (int32_t column = 0; column < g->width; ++column) {
                sColour c;
                if (font_glyph_pixel(font, g, column, row, *colour, &c)) {
                    draw_point(x + column, y + g->top + row, &c);
                }
            }
        }
    }
    // The advance is returned even when the glyph was skipped or fully clipped, since
    // font_draw_text places the next character by it.
    return font->spacing + g->width;
}

// The bytes a glyph's rows take; a row size too small for the width counts as unreadable.
int64_t glyph_bytes_needed(uint16_t kind, const sGlyph& g) {
    // Tested before the format, so a blank passes whatever its row size; its rows are never read.
    if (g.height == 0) return 0;  // a blank, such as the space
    switch (kind & kFontPixelMask) {
        case kFont1Bit:
            // Rows are whole bytes. A 10 pixel wide glyph with a row size of 1 has only 8 bits and
            // is refused; with a row size of 2 and 12 rows it needs 24 bytes.
            return g.row_size * 8 < g.width ? -1 : int64_t(g.row_size) * g.height;
        case kFont8Bit:
            return g.row_size < g.width ? -1 : int64_t(g.row_size) * g.height;
        case kFont16Bit:
            // The 16 and 24 bit formats are packed by width, and the row size plays no part.
            // font_glyph_pixel indexes them the same way, so the two must change together.
            return int64_t(g.width) * 2 * g.height;
        case kFont24Bit:
            return int64_t(g.width) * 3 * g.height;
        default:
            return -1;
    }
}

// Reads a ".ufn" file into a new font, or null with a warning.
sFont* read_font(sFile* file, const char* name) {
    // The file stays open for the caller to close. Everything is gathered in vectors first, so the
    // early returns below have nothing to free.
    sFile_bytes bytes(file);
    uint8_t h[12];
    if (!bytes.read(h, sizeof h)) {
        debug_log(kFontLogChannel, "Font %s: header cut short", name);
        return nullptr;
    }
    sByteReader header(h, sizeof h);
    if (header.U32() != kFontMagic) {
        debug_log(kFontLogChannel, "Font %s: not a font file", name);
        return nullptr;
    }
    uint16_t kind = header.U16();
    int16_t spacing = header.I16();
    int16_t line_gap = header.I16();
    int32_t count = header.U16();
    // The look-up serves as the check of the kind here; the routine itself is stored once the font
    // is complete.
    if (!font_draw_routine(kind)) {
        debug_log(kFontLogChannel, "Font %s: unknown glyph kind %d", name, int(kind));
        return nullptr;
    }
    // Without glyphs the code range below would stay at first 0xFFFF and last 0, giving the index
    // a negative size.
    if (count == 0) {
        debug_log(kFontLogChannel, "Font %s: no glyphs", name);
        return nullptr;
    }
    std::vector<sGlyph> glyphs(static_cast<size_t>(count));
    std::vector<uint8_t> data;
    // Offsets are kept because data moves in memory as it grows, which would leave pointers into
    // it dangling.
    std::vector<size_t> offsets(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t r[8];
        if (!bytes.read(r, sizeof r)) {
            debug_log(kFontLogChannel, "Font %s: glyph %d cut short", name, int(i));
            return nullptr;
        }
        sGlyph& g = glyphs[size_t(i)];
        sByteReader record(r, sizeof r);
        g = sGlyph{};
        g.code = record.U16();
        g.row_size = record.U8();
        g.height = record.U8();
        g.top = record.U8();
        g.width = record.U8();
        g.data_size = record.U16();
        int64_t needed = glyph_bytes_needed(kind, g);
        // This check is what lets font_glyph_pixel read without bounds tests of its own. More
        // bytes than needed are accepted and kept.
        if (needed < 0 || needed > g.data_size) {
            debug_log(kFontLogChannel, "Font %s: glyph %d has %d bytes for its rows", name,
                      int(g.code), int(g.data_size));
            return nullptr;
        }
        offsets[size_t(i)] = data.size();
        data.resize(data.size() + g.data_size);
        if (!bytes.read(data.data() + offsets[size_t(i)], g.data_size)) {
            debug_log(kFontLogChannel, "Font %s: glyph %d cut short", name, int(g.code));
            return nullptr;
        }
    }

    auto* font = new (std::nothrow) sFont{};
    if (!font) return nullptr;
    font->kind = kind;
    font->spacing = spacing;
    font->line_gap = line_gap;
    // Starts as an empty range, so the first glyph sets both ends.
    font->first = 0xFFFF;
    font->last = 0;
    for (const sGlyph& g : glyphs) {
        font->first = std::min<int32_t>(font->first, g.code);
        font->last = std::max<int32_t>(font->last, g.code);
        // The line height covers the offset above the glyph as well: a glyph 9 high with a top of
        // 3 needs 12.
        font->line_height = std::max<int32_t>(font->line_height, g.height + g.top);
    }
    font->glyph_count = count;
    font->glyphs = new (std::nothrow) sGlyph[size_t(count)];
    font->data = new (std::nothrow) uint8_t[std::max<size_t>(data.size(), 1)];
    // One slot for each code from first to last, set to null so that codes without a glyph stay
    // empty. Codes 32 to 126 give 95 slots, and code 65 lies in slot 33.
    font->index = new (std::nothrow) sGlyph*[size_t(font->last - font->first + 1)]();
    if (!font->glyphs || !font->data || !font->index) {
        delete_font(font);
        return nullptr;
    }
    // A font of blank glyphs only has no data at all, and no block to copy from.
    if (!data.empty()) std::memcpy(font->data, data.data(), data.size());
    for (int32_t i = 0; i < count; ++i) {
        // The copied record has no data pointer yet; it can be set only now that the final block
        // exists.
        font->glyphs[i] = glyphs[size_t(i)];
        font->glyphs[i].data = font->data + offsets[size_t(i)];
        // A later glyph of the same code takes its place.
        font->index[font->glyphs[i].code - font->first] = &font->glyphs[i];
    }
    font->draw = font_draw_routine(kind);
    return font;
}

}  // namespace

// Returns false for a transparent pixel and leaves out untouched. Only 1 bit glyphs take the given
// colour whole; the other formats bring their own colour and take just the alpha from it. The
// column and row must lie inside the glyph.
bool font_glyph_pixel(const sFont* font, const sGlyph* g, int32_t column, int32_t row,
                      const sColour& given, sColour* out) {
    switch (font->kind & kFontPixelMask) {
        case kFont1Bit: {
            // The leftmost pixel is the top bit: column 10 is in the row's second byte under the
            // mask 0x20.
            uint8_t byte = g->data[row * g->row_size + column / 8];
            if (!(byte & (0x80 >> (column % 8)))) return false;
            *out = given;
            return true;
        }
        case kFont8Bit: {
            // Index 0 is transparent, so the palette's first entry can never be drawn by a glyph.
            uint8_t index = g->data[row * g->row_size + column];
            if (!index) return false;
            *out = pal_default()->entries[index];
            out->alpha = given.alpha;
            return true;
        }
        case kFont16Bit: {
            // Three 5 bit channels, each scaled by 8, so the brightest value is 248: 0x7C1F gives
            // 248, 0, 248. Only an all-zero word is transparent; 0x8000 has no colour bits set but
            // is drawn, as black.
            uint32_t v = sByteReader(g->data + (row * g->width + column) * 2, 2).U16();
            if (!v) return false;
            *out = sColour{uint8_t((v & 31) << 3), uint8_t((v >> 5 & 31) << 3),
                           uint8_t((v >> 10 & 31) << 3), given.alpha};
            return true;
        }
        case kFont24Bit: {
            const uint8_t* p = g->data + (row * g->width + column) * 3;
            // Pure black is the transparent colour here, so a visible black needs at least one
            // channel above zero.
            if (!p[0] && !p[1] && !p[2]) return false;
            *out = sColour{p[2], p[1], p[0], given.alpha};
            return true;
        }
        default:
            return false;
    }
}

// Width and height are the distances to the last column and row, one less than the pixel counts,
// because the clip edges are inclusive. A glyph 8 wide at x = -7 passes 7, ends on column 0 and
// still touches a clip starting there. The sums are taken in 64 bits so that a position near the
// 32-bit limit cannot wrap.
bool font_box_touches_clip(int32_t x, int32_t y, int32_t width, int32_t height) {
    const sClip_rect& c = gfx_state.clip;
    return int64_t(x) + width >= c.x0 && x <= c.x1 && int64_t(y) + height >= c.y0 && y <= c.y1;
}

// Bits of the kind outside the pixel mask are ignored. Null means an unknown format, which
// read_font uses to refuse the file.
font_draw_fn font_draw_routine(uint16_t kind) {
    switch (kind & kFontPixelMask) {
        case kFont1Bit:
            return draw_glyph<kFont1Bit>;
        case kFont8Bit:
            return draw_glyph<kFont8Bit>;
        case kFont16Bit:
            return draw_glyph<kFont16Bit>;
        case kFont24Bit:
            return draw_glyph<kFont24Bit>;
        default:
            return nullptr;
    }
}

int32_t font_setup(sFolder* folder) {
    ENGINE_LOCKED();
    // A repeated call succeeds but keeps the first folder.
    if (set_up) return 1;
    fonts = list_create();
    if (!fonts) stop("No memory for the font list");
    module_folder = folder;
    // Must be set before the font_load below, which returns null while it is false.
    set_up = true;
    tab_width = kFontTabSpaces;
    break_mode = 1;
    // A missing default font is no error: current stays null until some font is registered, and
    // text calls draw nothing until then.
    if (sFont_entry* entry = font_load(folder, "san8")) {
        current = entry;
        font_select_bitmap_from(entry->font);
    }
    return 1;
}

void font_tidyup() {
    ENGINE_LOCKED();
    if (!set_up) return;
    // The bitmap selection is dropped while the fonts still exist, before the loop frees them.
    font_select_bitmap_from(nullptr);
    while (sFont_entry* entry = static_cast<sFont_entry*>(list_pop(fonts))) {
        delete_font(entry->font);
        delete[] entry->name;
        delete entry;
    }
    list_destroy(fonts);
    fonts = nullptr;
    current = nullptr;
    module_folder = nullptr;
    set_up = false;
}

sFont_entry* font_load(sFolder* folder, const char* name) {
    ENGINE_LOCKED();
    if (!set_up || !name) return nullptr;
    // A name already in the list returns its entry without touching the file, even if another
    // folder is given.
    if (sFont_entry* entry = font_find(name)) return entry;
    char file_name[kFileioPathChars];
    int written = std::snprintf(file_name, sizeof file_name, "%s.ufn", name);
    // A name too long for the buffer is refused, since a truncated one could open a different
    // file.
    if (written < 0 || written >= int(sizeof file_name)) return nullptr;
    sFile* file = sfopen(folder ? folder : module_folder, file_name, "rb");
    if (!file) return nullptr;
    sFont* font = read_font(file, file_name);
    sfclose(file);
    if (!font) return nullptr;
    font_register(font, name);
    return font_find(name);
}

// The list takes over the font, while the name is copied and stays the caller's. Duplicate names
// are not checked: the new entry goes to the head, so font_find meets it first and the older one
// is hidden.
void font_register(sFont* font, const char* name) {
    ENGINE_LOCKED();
    if (!set_up || !font || !name) return;
    auto* entry = new sFont_entry{font, new char[std::strlen(name) + 1]};
    std::strcpy(entry->name, name);
    if (!list_add_head(entry, fonts)) stop("No memory for the font list");
    // The first font registered becomes the current one; later ones need font_select.
    if (!current) current = entry;
}

sFont_entry* font_find(const char* name) {
    ENGINE_LOCKED();
    if (!set_up || !name) return nullptr;
    // The comparison is case-sensitive, and the newest entry of a name wins.
    for (sList_node* n = fonts->next; n != fonts; n = n->next) {
        auto* entry = static_cast<sFont_entry*>(n->data);
        if (std::strcmp(entry->name, name) == 0) return entry;
    }
    return nullptr;
}

// An unknown name leaves the current font as it was and returns 0.
int32_t font_select(const char* name) {
    ENGINE_LOCKED();
    sFont_entry* entry = font_find(name);
    if (!entry) return 0;
    current = entry;
    return 1;
}

sFont_entry* font_current() {
    return set_up ? current : nullptr;
}

int32_t font_free(const char* name) {
    ENGINE_LOCKED();
    sFont_entry* entry = font_find(name);
    if (!entry) return 0;
    list_remove(entry, fonts);
    delete_font(entry->font);
    delete[] entry->name;
    if (current == entry) {
        // The entry is already out of the list, so the head is now the newest font left, or the
        // list is empty and there is no current font.
        current = fonts->next != fonts ? static_cast<sFont_entry*>(fonts->next->data) : nullptr;
    }
    delete entry;
    return 1;
}

// The full advance with the spacing included, as the draw routines return it; 0 without a font or
// a glyph.
int32_t font_char_width(int32_t code) {
    ENGINE_LOCKED();
    sFont_entry* entry = font_current();
    const sGlyph* g = entry ? font_glyph(entry->font, code) : nullptr;
    return g ? entry->font->spacing + g->width : 0;
}

// Follows the carriage returns, tabs and advances of font_draw_text without drawing. In break mode
// 1, with a line height of 10 and a gap of 2, "AB\rC" is 24 high and as wide as the wider of its
// two lines. A null font or text gives 0 by 0, and either result pointer may be null.
void font_text_extent(sFont* font, const char* text, int32_t* width, int32_t* height) {
    ENGINE_LOCKED();
    int32_t w = 0, h = 0, line = 0;
    if (set_up && font && text) {
        const int32_t step = line_step(font);
        for (const char* p = text; *p; ++p) {
            // Through uint8_t, so characters above 127 become codes 128 to 255 and not negative
            // numbers where char is signed.
            const int32_t code = uint8_t(*p);
            if (code == '\r') {
                if (break_mode == 1) h += step;
                w = std::max(w, line);
                line = 0;
            } else if (code == '\n') {
                if (break_mode == 0) h += step;
            } else if (code == kFontTabCode) {
                line += tab_advance(font);
            } else if (const sGlyph* g = font_glyph(font, code)) {
                line += font->spacing + g->width;
            }
        }
        // The last line has no break after it, so its width and height are added here. An empty
        // string is therefore 0 wide and one line high.
        w = std::max(w, line);
        h += step;
    }
    if (width) *width = w;
    if (height) *height = h;
}

void font_text_size(const char* text, int32_t* width, int32_t* height) {
    ENGINE_LOCKED();
    sFont_entry* entry = font_current();
    font_text_extent(entry ? entry->font : nullptr, text, width, height);
}

void font_draw_text(const char* text, int32_t x, int32_t y, const sColour* colour) {
    ENGINE_LOCKED();
    sFont_entry* entry = font_current();
    if (!entry || !text || !colour) return;
    sFont* font = entry->font;
    const int32_t step = line_step(font);
    // The pen is kept in 64 bits; a glyph whose pen lies beyond kFontPenLimit cannot show, so
    // it only advances the pen and the routines never add past the 32-bit range.
    constexpr int64_t kFontPenLimit = int64_t(1) << 30;
    // x is kept as the start of each line, and only the pen moves.
    int64_t pen_x = x, pen_y = y;
    for (const char* p = text; *p; ++p) {
        const int32_t code = uint8_t(*p);
        if (code == '\r') {
            pen_x = x;
            if (break_mode == 1) pen_y += step;
        } else if (code == '\n') {
            if (break_mode == 0) {
                pen_x = x;
                pen_y += step;
            }
        } else if (code == kFontTabCode) {
            pen_x += tab_advance(font);
        } else {
            if (pen_x < -kFontPenLimit || pen_x > kFontPenLimit || pen_y < -kFontPenLimit ||
                pen_y > kFontPenLimit) {
                // The same advance the draw routine would have returned, so text that starts far
                // off to the left still arrives at the right place on the screen.
                const sGlyph* g = font_glyph(font, code);
                if (g) pen_x += font->spacing + g->width;
            } else {
                pen_x += font->draw(font, int32_t(pen_x), int32_t(pen_y), code, colour);
            }
        }
    }
}

// The largest width and the largest height may come from different glyphs. The height leaves out
// the top offset, unlike the font's line height, so it is the size of a cell for the glyph's
// pixels alone.
void font_max_glyph(const sFont* font, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    if (font) {
        for (int32_t i = 0; i < font->glyph_count; ++i) {
            w = std::max<int32_t>(w, font->glyphs[i].width);
            h = std::max<int32_t>(h, font->glyphs[i].height);
        }
    }
    if (width) *width = w;
    if (height) *height = h;
}
