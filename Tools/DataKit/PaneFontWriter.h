#pragma once
// Writes the window manager's bitmap fonts: the font list, a font description, its character
// map, and the glyph sheet (white glyphs on a black key colour, left-aligned in equal cells).
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/DataKit/UfnWriter.h"

struct sPaneFont {
    int32_t id = 0;
    std::string sourceFile;  // the glyph sheet
    std::string mapFile;
    bool texture = false;
    int32_t countX = 16;  // cells per row of the sheet
    int32_t countY = 0;
    int32_t cellW = 0;
    int32_t cellH = 0;
    int32_t charH = 0;  // drawn glyph height and line height
    int32_t interCharW = 1;
    int32_t interCharH = 1;
    int32_t spaceW = 0;
    int32_t spaceChar = 32;
    std::vector<int32_t> codes;  // in cell order
    // The sheet: countX * cellW by countY * cellH pixels, rows from the top, 4 bytes (blue,
    // green, red, alpha) a pixel.
    int32_t sheetWidth = 0;
    int32_t sheetHeight = 0;
    std::vector<uint8_t> bgra;
};

std::string PaneFontListText(const std::vector<std::string>& descriptionFiles);
std::string PaneFontDescriptionText(const sPaneFont& font);
std::string PaneCharMapText(const std::vector<int32_t>& codes);

// Lays the 1-bit glyphs of `ufn` out in cells, in the order of their codes, with room to spare
// so that each cell's bottom-right pixel stays the key colour. False when there are no glyphs.
bool PaneFontFromUfn(const sUfnFont& ufn, int32_t countX, sPaneFont* out);
