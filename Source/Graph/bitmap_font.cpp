// The fixed 16-pixel-wide bitmap font, drawn a row at a time through `pixel_row_prim`.
#include <algorithm>
#include <vector>

#include "Source/Graph/font.h"
#include "Source/Graph/font_glyph.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Core/engine_lock.h"
#include "Source/Base/stop.h"

namespace {

// Keeps one selected bitmap font and draws characters from its 16-bit row masks, clipped to
// `gfx_state.clip`, through the render device. The font is either the caller's, kept by pointer
// and so needed for as long as it is selected, or one built here by sampling an `sFont`. Text goes
// character by character, each returned width moving the pen. Every entry point expects the engine
// lock.
const sBitmap_font* bitmap_font = nullptr;

// The bitmap font made from the engine's text font at font set-up, and its row masks.
sBitmap_font derived{};
// `height` masks in a row for each code; `derived.rows` points in here, so refilling means setting
// it again.
std::vector<uint16_t> derived_rows;
constexpr int32_t kDerivedMaxHeight = 64;

}  // namespace

void font_select_bitmap(const sBitmap_font* font) {
    ENGINE_LOCKED();
    bitmap_font = font;
}

void font_select_bitmap_from(const sFont* font) {
    ENGINE_LOCKED();
    // Deselected before its rows are cleared, so the early return cannot leave a font with stale
    // rows; a caller's own font stays selected then.
    if (bitmap_font == &derived) bitmap_font = nullptr;
    derived_rows.clear();
    if (!font || font->line_height < 1) return;
    const int32_t height = std::min(font->line_height, kDerivedMaxHeight);
    derived = sBitmap_font{height, {}, nullptr};
    derived_rows.assign(size_t(kBitmapCodes) * size_t(height), 0);
    const sColour any{0, 0, 0, 0};
    for (int32_t index = 0; index < kBitmapCodes; ++index) {
        const sGlyph* g = font_glyph(font, kBitmapFirstCode + index);
        // A missing glyph keeps width 0 and blank rows.
        if (!g) continue;
        const int32_t width = std::min<int32_t>(g->width, 16);
        derived.widths[index] = uint8_t(width);
        for (int32_t row = 0; row < g->height && g->top + row < height; ++row) {
            uint16_t mask = 0;
            sColour ignored;
            for (int32_t column = 0; column < width; ++column) {
                // Column 0 is bit 15, column 15 bit 0.
                if (font_glyph_pixel(font, g, column, row, any, &ignored))
                    mask |= uint16_t(0x8000u >> column);
            }
            derived_rows[size_t(index) * size_t(height) + size_t(g->top + row)] = mask;
        }
    }
    derived.rows = derived_rows.data();
    bitmap_font = &derived;
}

int32_t font_draw_bitmap_char(int32_t x, int32_t y, int32_t code, const sColour* colour) {
    ENGINE_LOCKED();
    if (!bitmap_font || code < kBitmapFirstCode || code >= kBitmapFirstCode + kBitmapCodes) {
        return 0;
    }
    const int32_t index = code - kBitmapFirstCode;
    const int32_t width = std::min<int32_t>(bitmap_font->widths[index], 16);
    const sClip_rect& c = gfx_state.clip;
    // Columns hidden left of the clip: x = -3, width 8 and clip from 0 give cut 3, right 4, count
    // 5.
    const int64_t cut = std::max<int64_t>(0, int64_t(c.x0) - x);
    const int64_t right = std::min<int64_t>(int64_t(x) + width - 1, c.x1);
    const int64_t count = right - (x + cut) + 1;
    if (count > 0 && cut < 16) {
        for (int32_t row = 0; row < bitmap_font->height; ++row) {
            const int64_t row_y = int64_t(y) + row;
            if (row_y < c.y0 || row_y > c.y1) continue;
            uint32_t mask = bitmap_font->rows[index * bitmap_font->height + row];
            // Brings the first visible column to bit 15 and drops the cut ones.
            mask = (mask << cut) & 0xFFFF;
            rdev.pixel_row_prim(int32_t(x + cut), int32_t(row_y), int32_t(count), mask, colour);
        }
    }
    // The full width even when clipped, so the pen moves alike.
    return bitmap_font->widths[index];
}

int32_t font_draw_bitmap_text(int32_t x, int32_t y, const char* text, const sColour* colour) {
    ENGINE_LOCKED();
    if (!bitmap_font) {
        // Font set-up selects one made from "san8"; without it a plug-in's bitmap text is
        // dropped rather than ending the program.
        debug_log(kFontLogChannel, "No font selected");
        return x;
    }
    if (!text) return x;
    // The pen in 64 bits: it stops at the 32-bit edge, where nothing can show.
    int64_t pen = x;
    for (int32_t i = 0; i < kBitmapTextMax && text[i] && pen < INT32_MAX; ++i) {
        // The cast keeps bytes above 127 from going negative; an undrawable code still advances
        // one pixel.
        pen += font_draw_bitmap_char(int32_t(pen), y, uint8_t(text[i]), colour) + 1;
    }
    return int32_t(std::min<int64_t>(pen, INT32_MAX));
}
