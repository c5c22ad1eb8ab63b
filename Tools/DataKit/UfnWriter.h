#pragma once
// Writes ".ufn" font files: the magic "1NFU", kind, spacing, line gap and the glyph records,
// each with its code, row size, height, top offset, width, data size and data.
#include <cstdint>
#include <string>
#include <vector>

struct sUfnGlyph {
    uint16_t code = 0;
    uint8_t rowSize = 0;  // bytes a row (1- and 8-bit glyphs)
    uint8_t height = 0;
    uint8_t top = 0;  // rows between the line's top and the glyph's first row
    uint8_t width = 0;
    std::vector<uint8_t> data;  // rows from the top; its size is the record's data size
};

struct sUfnFont {
    uint16_t kind = 2;  // 2 = 1 bit, 4 = 8-bit indices, 8 = RGB 555, 16 = RGB 24; bit 0 own colours
    int16_t spacing = 0;
    int16_t lineGap = 0;
    std::vector<sUfnGlyph> glyphs;
};

// The whole file; empty when a glyph's data does not fit its 16-bit size or there are more
// than 65535 glyphs.
std::string UfnBytes(const sUfnFont& font);

// A 1-bit glyph from rows of text, '#' for a set pixel; its width is the longest row's.
sUfnGlyph UfnGlyphFromRows(uint16_t code, uint8_t top, const std::vector<std::string>& rows);
