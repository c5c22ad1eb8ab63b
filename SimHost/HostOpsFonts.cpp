// Host operations: fonts and text drawing.
//
// A plug-in's font handle is the engine's font record itself: what LoadFont and GetCurrentFont
// give is what CreateGlyphCache takes. The font routines take the engine lock themselves.
#include "SimHost/SimHost.h"
#include "Source/Graph/font.h"
#include "Source/Core/engine_lock.h"

void SimHost::DrawText(const char* text, int32_t x, int32_t y, sColour colour) {
    font_draw_text(text, x, y, &colour);
}

void SimHost::GetTextSize(const char* text, int32_t* width, int32_t* height) {
    font_text_size(text, width, height);
}

void SimHost::SelectFont(const char* name) {
    font_select(name);
}

sFont* SimHost::GetCurrentFont() {
    ENGINE_LOCKED();
    sFont_entry* entry = font_current();
    return entry ? entry->font : nullptr;
}

void SimHost::GetTextExtent(const char* text, int32_t* width, int32_t* height) {
    font_text_size(text, width, height);
}

int32_t SimHost::DrawBitmapText(int32_t x, int32_t y, const char* text, sColour colour) {
    return font_draw_bitmap_text(x, y, text, &colour);
}

int32_t SimHost::GetCharWidth(int32_t character) {
    return font_char_width(character);
}

void SimHost::FreeFont(const char* name) {
    font_free(name);
}

void SimHost::SetupFonts(sFolder* folder) {
    font_setup(folder);
}

sFont* SimHost::LoadFont(sFolder* folder, const char* name) {
    sFont_entry* entry = font_load(folder, name);
    return entry ? entry->font : nullptr;
}

// The engine's result unchanged: 0, or its negative code as a 16-bit value.
int32_t SimHost::CreateGlyphCache(sFont* font, uint32_t surfaceFlags, int32_t columns,
                                  int32_t rows) {
    return glyph_cache_create(font, uint16_t(surfaceFlags), columns, rows);
}
