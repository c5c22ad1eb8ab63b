#pragma once
// Pieces of the font module shared by the software routines and the glyph cache.
#include <cstdint>

#include "Source/Graph/font.h"

// The glyph of a code, or null outside first..last or without one.
inline const sGlyph* font_glyph(const sFont* font, int32_t code) {
    if (!font || code < font->first || code > font->last) return nullptr;
    return font->index[code - font->first];
}

// Whether pixel (column, row) of the glyph is set, and its colour: the given colour for 1-bit
// glyphs; for the others the glyph's own red, green and blue with the given colour's alpha.
bool font_glyph_pixel(const sFont* font, const sGlyph* glyph, int32_t column, int32_t row,
                      const sColour& given, sColour* out);

// Whether the box (x .. x + width, y .. y + height) touches the clip rectangle.
bool font_box_touches_clip(int32_t x, int32_t y, int32_t width, int32_t height);

inline constexpr const char* kFontLogChannel = "FONT";
