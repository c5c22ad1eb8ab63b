#pragma once
// Reading a line of text off the window's picture: the line is laid out with the run tree's own
// front-end font (its description, character map and glyph sheet) as the game lays out a label's
// line, and looked for, pixel for pixel, in a region of the picture in the label's colour.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/integration/GameWindow.h"
#include "tests/support/PcxShot.h"

struct sScreenFont {
    int32_t countX = 0, countY = 0, cellW = 0, cellH = 0, charH = 0, interW = 0, spaceW = 0,
            spaceChar = 32;
    std::map<int32_t, int32_t> cellOf;  // character code -> glyph cell
    std::vector<int32_t> widths;        // per cell: the rightmost column that is not the key, + 1
    int32_t sheetW = 0, sheetH = 0;
    std::vector<bool> ink;  // per sheet pixel, rows from the top
    bool Ink(int32_t x, int32_t y) const { return ink[size_t(y) * size_t(sheetW) + size_t(x)]; }
};

// Font `id` of the folder's font list; false when it cannot be read whole.
inline bool LoadScreenFont(const std::filesystem::path& folder, int32_t id, sScreenFont* out) {
    auto words = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        std::map<std::string, std::string> values;
        for (std::string key, value; in >> key >> value;) {
            if (value.size() >= 2 && value.front() == '"')
                value = value.substr(1, value.size() - 2);
            values[key] = value;
        }
        return values;
    };
    std::ifstream list(folder / "FontDescriptionList.fdl");
    for (std::string word, file; list >> word >> file;) {
        auto d = words(folder / file);
        if (d["IdFont:"] != std::to_string(id)) continue;
        sScreenFont f;
        f.countX = std::atoi(d["CharCountX:"].c_str());
        f.countY = std::atoi(d["CharCountY:"].c_str());
        f.cellW = std::atoi(d["CharDX:"].c_str());
        f.cellH = std::atoi(d["CharDY:"].c_str());
        f.charH = std::atoi(d["CharH:"].c_str());
        f.interW = std::atoi(d["InterCharW:"].c_str());
        f.spaceW = std::atoi(d["SpaceW:"].c_str());
        f.spaceChar = std::atoi(d["SpaceChar:"].c_str());
        std::ifstream map(folder / d["MapFilename:"]);
        int32_t cell = 0;
        for (int32_t code; map >> code; ++cell) f.cellOf.emplace(code, cell);
        // The sheet: an uncompressed 32-bit picture, its rows from the bottom.
        std::ifstream in(folder / d["SourceFilename:"], std::ios::binary);
        const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
        if (b.size() < 18 || b[2] != 2 || b[16] != 32) return false;
        f.sheetW = b[12] | b[13] << 8;
        f.sheetH = b[14] | b[15] << 8;
        if (f.cellW < 1 || f.cellH < 1 || f.sheetW < f.countX * f.cellW ||
            f.sheetH < f.countY * f.cellH ||
            b.size() < 18 + size_t(f.sheetW) * size_t(f.sheetH) * 4)
            return false;
        const bool topDown = (b[17] & 0x20) != 0;
        auto pixel = [&](int32_t x, int32_t y) {
            const int32_t row = topDown ? y : f.sheetH - 1 - y;
            const size_t at = 18 + (size_t(row) * size_t(f.sheetW) + size_t(x)) * 4;
            return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16);
        };
        // The key colour is each cell's bottom-right pixel, as the game takes it.
        const uint32_t key = pixel(f.cellW - 1, f.cellH - 1);
        f.ink.resize(size_t(f.sheetW) * size_t(f.sheetH));
        for (int32_t y = 0; y < f.sheetH; ++y)
            for (int32_t x = 0; x < f.sheetW; ++x)
                f.ink[size_t(y) * size_t(f.sheetW) + size_t(x)] = pixel(x, y) != key;
        for (int32_t c = 0; c < f.countX * f.countY; ++c) {
            const int32_t left = (c % f.countX) * f.cellW, top = (c / f.countX) * f.cellH;
            int32_t w = 0;
            for (int32_t y = 0; y < f.cellH; ++y)
                for (int32_t x = f.cellW - 1; x >= w; --x)
                    if (f.Ink(left + x, top + y)) {
                        w = x + 1;
                        break;
                    }
            f.widths.push_back(w);
        }
        *out = std::move(f);
        return true;
    }
    return false;
}

// Where the line's ink falls, relative to its top-left corner.
struct sTextPixel {
    int32_t x, y;
};
inline std::vector<sTextPixel> TextInk(const sScreenFont& f, const std::string& text,
                                       int32_t* width) {
    std::vector<sTextPixel> ink;
    int32_t pen = 0;
    for (unsigned char c : text) {
        const auto cell = f.cellOf.find(c);
        int32_t w = 0;
        if (c == f.spaceChar) {
            w = f.spaceW;
        } else if (cell != f.cellOf.end()) {
            w = f.widths[size_t(cell->second)];
            const int32_t left = (cell->second % f.countX) * f.cellW,
                          top = (cell->second / f.countX) * f.cellH;
            for (int32_t y = 0; y < f.charH; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if (f.Ink(left + x, top + y)) ink.push_back({pen + x, y});
        }
        pen += w + f.interW;
    }
    *width = std::max(pen - f.interW, 0);
    return ink;
}

// Whether the picture's region (desktop coordinates) shows the line in the colour: every pixel of
// the line's letters close to it, and most of the space between them not, so that a plain field
// of that colour is no text.
inline bool ShowsText(const sShotImage& shot, const sScreenFont& f, const std::string& text,
                      sScreenRegion where, const uint8_t colour[3]) {
    int32_t width = 0;
    const std::vector<sTextPixel> ink = TextInk(f, text, &width);
    if (ink.empty() || shot.rgb.empty()) return false;
    std::vector<bool> inked(size_t(width) * size_t(f.charH));
    for (const sTextPixel& p : ink) inked[size_t(p.y) * size_t(width) + size_t(p.x)] = true;
    auto near = [&](int32_t x, int32_t y) {
        const uint8_t* p = shot.At(x, y);
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(p[c]) - int(colour[c])) > 60) return false;
        return true;
    };
    const int32_t x1 = std::min(where.x + where.w, shot.width) - width;
    const int32_t y1 = std::min(where.y + where.h, shot.height) - f.charH;
    // Letters drawn with a missed pixel or two (the caret, a cursor) still read.
    const size_t allowed = ink.size() / 20;
    for (int32_t y = std::max(where.y, 0); y <= y1; ++y) {
        for (int32_t x = std::max(where.x, 0); x <= x1; ++x) {
            size_t missed = 0;
            for (const sTextPixel& p : ink) {
                if (!near(x + p.x, y + p.y) && ++missed > allowed) break;
            }
            if (missed > allowed) continue;
            size_t plain = 0, coloured = 0;
            for (int32_t ty = 0; ty < f.charH; ++ty)
                for (int32_t tx = 0; tx < width; ++tx) {
                    if (inked[size_t(ty) * size_t(width) + size_t(tx)]) continue;
                    ++plain;
                    if (near(x + tx, y + ty)) ++coloured;
                }
            if (coloured * 2 < plain) return true;
        }
    }
    return false;
}
