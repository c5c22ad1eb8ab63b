/*
 * Packs the glyphs of a 1-bit font into one sheet of equal cells and prints the text files that
 * describe it. The packing step fills in the cell sizes, the sheet and the codes of a font record;
 * the text writers then print those values, so they have to run after it. Ids, file names and gaps
 * between characters are left as the caller set them.
 */
#include "Tools/DataKit/PaneFontWriter.h"

#include <algorithm>

std::string PaneFontListText(const std::vector<std::string>& descriptionFiles) {
    std::string text;
    for (const std::string& file : descriptionFiles) text += "FDSFilename: " + file + "\n";
    return text;
}

std::string PaneFontDescriptionText(const sPaneFont& font) {
    auto line = [](const char* key, const std::string& value) {
        return std::string(key) + " " + value + "\n";
    };
    auto number = [&](const char* key, int32_t value) { return line(key, std::to_string(value)); };
    return number("IdFont:", font.id) + line("SourceFilename:", "\"" + font.sourceFile + "\"") +
           line("MapFilename:", "\"" + font.mapFile + "\"") +
           number("IsTexture:", font.texture ? 1 : 0) + number("CharCountX:", font.countX) +
           number("CharCountY:", font.countY) + number("CharDX:", font.cellW) +
           number("CharDY:", font.cellH) + number("CharH:", font.charH) +
           number("InterCharW:", font.interCharW) + number("InterCharH:", font.interCharH) +
           number("SpaceW:", font.spaceW) + number("SpaceChar:", font.spaceChar);
}

std::string PaneCharMapText(const std::vector<int32_t>& codes) {
    std::string text;
    for (size_t i = 0; i < codes.size(); ++i) {
        text += std::to_string(codes[i]);
        // A line holds 16 codes, and the last code ends its line too: 17 codes give a line of 16
        // and a line of one.
        text += (i % 16 == 15 || i + 1 == codes.size()) ? "\n" : " ";
    }
    return text;
}

// Returns before touching `out` when it fails.
bool PaneFontFromUfn(const sUfnFont& ufn, int32_t countX, sPaneFont* out) {
    if (ufn.glyphs.empty() || countX < 1) return false;
    std::vector<const sUfnGlyph*> glyphs;
    for (const sUfnGlyph& g : ufn.glyphs) glyphs.push_back(&g);
    std::sort(glyphs.begin(), glyphs.end(),
              [](const sUfnGlyph* a, const sUfnGlyph* b) { return a->code < b->code; });
    // Starting at 1 keeps a cell at least 2 x 2 even when the glyphs are empty.
    int32_t widest = 1, lowest = 1;
    for (const sUfnGlyph* g : glyphs) {
        widest = std::max<int32_t>(widest, g->width);
        lowest = std::max<int32_t>(lowest, int32_t(g->top) + g->height);
    }
    sPaneFont& font = *out;
    font.countX = countX;
    // Rounds up to whole rows: 17 glyphs at 16 a row give (17 + 15) / 16 = 2.
    font.countY = int32_t((glyphs.size() + size_t(countX) - 1) / size_t(countX));
    // One spare column and row: the bottom-right pixel of a cell is the key colour.
    font.cellW = widest + 1;
    font.cellH = lowest + 1;
    font.charH = lowest;
    font.codes.clear();
    font.sheetWidth = font.countX * font.cellW;
    font.sheetHeight = font.countY * font.cellH;
    font.bgra.assign(size_t(font.sheetWidth) * size_t(font.sheetHeight) * 4, 0);
    for (size_t p = 3; p < font.bgra.size(); p += 4) font.bgra[p] = 255;  // opaque black
    for (size_t cell = 0; cell < glyphs.size(); ++cell) {
        const sUfnGlyph& g = *glyphs[cell];
        font.codes.push_back(g.code);
        // Without a glyph for the space character, spaceW keeps the value it came in with.
        if (g.code == uint16_t(font.spaceChar)) font.spaceW = g.width;
        const int32_t left = int32_t(cell % size_t(countX)) * font.cellW;
        const int32_t top = int32_t(cell / size_t(countX)) * font.cellH + g.top;
        for (int32_t y = 0; y < g.height; ++y) {
            for (int32_t x = 0; x < g.width; ++x) {
                // Rows are packed with the leftmost pixel in the top bit: x = 10 is byte 1, mask
                // 0x20. Bits past the end of the data count as background.
                const size_t byte = size_t(y) * g.rowSize + size_t(x / 8);
                if (byte >= g.data.size() || !(g.data[byte] & (0x80 >> (x % 8)))) continue;
                uint8_t* pixel =
                    &font.bgra[(size_t(top + y) * size_t(font.sheetWidth) + size_t(left + x)) * 4];
                pixel[0] = pixel[1] = pixel[2] = 255;
            }
        }
    }
    return true;
}
