#pragma once
// Small fonts for tests, written with the data kit's writers: cells of 8 x 10 pixels, glyphs
// drawn as solid blocks of a chosen width on a black key colour, the sheet registered with the
// memory host as the image file.
#include <string>
#include <utility>
#include <vector>

#include "Tools/DataKit/PaneFontWriter.h"
#include "tests/Plugins/PaneKit/PaneHost.h"
#include "tests/support/TempDir.h"

inline constexpr uint32_t kInkArgb = 0xFFFFFFFF;
inline constexpr uint32_t kKeyArgb = 0xFF000000;

struct sTestGlyph {
    int32_t code;
    int32_t inkWidth;  // columns 0 .. inkWidth - 1 of the cell's top 8 rows are ink
};

// Font id `id` in "<name>.fds", "<name>.map" and the image "<name>.tga".
inline sPaneFont TestFont(const std::string& name, int32_t id,
                          const std::vector<sTestGlyph>& glyphs) {
    sPaneFont font;
    font.id = id;
    font.sourceFile = name + ".tga";
    font.mapFile = name + ".map";
    font.countX = 4;
    font.countY = int32_t((glyphs.size() + 3) / 4);
    font.cellW = 8;
    font.cellH = 10;
    font.charH = 8;
    font.interCharW = 1;
    font.interCharH = 2;
    font.spaceW = 3;
    font.spaceChar = 32;
    font.sheetWidth = font.countX * font.cellW;
    font.sheetHeight = font.countY * font.cellH;
    for (const sTestGlyph& g : glyphs) font.codes.push_back(g.code);
    return font;
}

inline sMemImage TestSheet(const sPaneFont& font, const std::vector<sTestGlyph>& glyphs) {
    sMemImage sheet = SolidImage(font.sheetWidth, font.sheetHeight, kKeyArgb);
    for (size_t cell = 0; cell < glyphs.size(); ++cell) {
        const int32_t left = int32_t(cell % 4) * font.cellW, top = int32_t(cell / 4) * font.cellH;
        for (int32_t y = 0; y < font.charH; ++y) {
            for (int32_t x = 0; x < glyphs[cell].inkWidth; ++x) {
                sheet.argb[size_t(top + y) * size_t(sheet.w) + size_t(left + x)] = kInkArgb;
            }
        }
    }
    return sheet;
}

inline void WriteTestFont(const cTempDir& temp, cPaneHost& host, const sPaneFont& font,
                          const std::vector<sTestGlyph>& glyphs) {
    const std::string base = font.sourceFile.substr(0, font.sourceFile.size() - 4);
    temp.Write(base + ".fds", PaneFontDescriptionText(font));
    temp.Write(font.mapFile, PaneCharMapText(font.codes));
    host.AddImage(font.sourceFile, TestSheet(font, glyphs));
}

// A: 5 wide, B: 7, C: 3, W fills its cell (8); the space (3 wide) has an empty cell.
inline const std::vector<sTestGlyph> kAbcGlyphs = {{32, 0},  {'A', 5}, {'B', 7},
                                                   {'C', 3}, {'W', 8}, {'I', 1}};
