// The fixed 16-pixel-wide bitmap font, drawn a row at a time through `pixel_row_prim`.
#include <algorithm>

#include "Source/Graph/font.h"
#include "Source/Graph/font_glyph.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Core/engine_lock.h"
#include "Source/Base/stop.h"

namespace {

const sBitmap_font* bitmap_font = nullptr;

}  // namespace

void font_select_bitmap(const sBitmap_font* font) {
    ENGINE_LOCKED();
    bitmap_font = font;
}

int32_t font_draw_bitmap_char(int32_t x, int32_t y, int32_t code, const sColour* colour) {
    ENGINE_LOCKED();
    if (!bitmap_font || code < kBitmapFirstCode || code >= kBitmapFirstCode + kBitmapCodes) {
        return 0;
    }
    const int32_t index = code - kBitmapFirstCode;
    const int32_t width = std::min<int32_t>(bitmap_font->widths[index], 16);
    const sClip_rect& c = gfx_state.clip;
    const int64_t cut = std::max<int64_t>(0, int64_t(c.x0) - x);
    const int64_t right = std::min<int64_t>(int64_t(x) + width - 1, c.x1);
    const int64_t count = right - (x + cut) + 1;
    if (count > 0 && cut < 16) {
        for (int32_t row = 0; row < bitmap_font->height; ++row) {
            const int64_t row_y = int64_t(y) + row;
            if (row_y < c.y0 || row_y > c.y1) continue;
            uint32_t mask = bitmap_font->rows[index * bitmap_font->height + row];
            mask = (mask << cut) & 0xFFFF;
            rdev.pixel_row_prim(int32_t(x + cut), int32_t(row_y), int32_t(count), mask, colour);
        }
    }
    return bitmap_font->widths[index];
}

int32_t font_draw_bitmap_text(int32_t x, int32_t y, const char* text, const sColour* colour) {
    ENGINE_LOCKED();
    if (!bitmap_font) {
        // Nothing in the engine selects one; a plug-in asking for bitmap text gets none.
        debug_log(kFontLogChannel, "No font selected");
        return x;
    }
    if (!text) return x;
    for (int32_t i = 0; i < kBitmapTextMax && text[i]; ++i) {
        x += font_draw_bitmap_char(x, y, uint8_t(text[i]), colour) + 1;
    }
    return x;
}
