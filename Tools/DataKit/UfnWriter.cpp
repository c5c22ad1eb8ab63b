/*
 * Packs a font into one byte string, low byte first, with a 12-byte header and an 8-byte record
 * before each glyph's data, and builds 1-bit glyphs from text drawings.
 */
#include "Tools/DataKit/UfnWriter.h"

#include <algorithm>

namespace {

void Append16(std::string* out, uint32_t value) {
    out->push_back(char(value & 0xFF));
    out->push_back(char((value >> 8) & 0xFF));
}

}  // namespace

std::string UfnBytes(const sUfnFont& font) {
    if (font.glyphs.size() > 0xFFFF) return {};
    std::string out = "1NFU";
    Append16(&out, font.kind);
    Append16(&out, uint16_t(font.spacing));
    Append16(&out, uint16_t(font.lineGap));
    Append16(&out, uint32_t(font.glyphs.size()));
    for (const sUfnGlyph& g : font.glyphs) {
        // A size cut to 16 bits would make a reader lose its place in the records after it.
        if (g.data.size() > 0xFFFF) return {};
        Append16(&out, g.code);
        out.push_back(char(g.rowSize));
        out.push_back(char(g.height));
        out.push_back(char(g.top));
        out.push_back(char(g.width));
        Append16(&out, uint32_t(g.data.size()));
        out.append(reinterpret_cast<const char*>(g.data.data()), g.data.size());
    }
    return out;
}

sUfnGlyph UfnGlyphFromRows(uint16_t code, uint8_t top, const std::vector<std::string>& rows) {
    sUfnGlyph g;
    g.code = code;
    g.top = top;
    size_t width = 0;
    for (const std::string& row : rows) width = std::max(width, row.size());
    g.width = uint8_t(std::min<size_t>(width, 255));
    g.height = uint8_t(std::min<size_t>(rows.size(), 255));
    // Ten columns need (10 + 7) / 8 = 2 bytes; column 9 is then bit 0x40 of the second.
    g.rowSize = uint8_t((g.width + 7) / 8);
    g.data.assign(size_t(g.rowSize) * g.height, 0);
    for (size_t y = 0; y < g.height; ++y) {
        // Rows shorter than the width keep zero bits at their right.
        for (size_t x = 0; x < rows[y].size() && x < g.width; ++x) {
            if (rows[y][x] == '#') g.data[y * g.rowSize + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return g;
}
