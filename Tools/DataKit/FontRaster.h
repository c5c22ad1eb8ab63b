#pragma once
// Rasterises a TrueType font with FreeType into a 1-bit ".ufn" font: one glyph per code, as
// wide as its advance, placed below the line's top by the font's ascender. Also renders a line
// of smooth text as grey coverage, for drawing titles into generated images.
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/DataKit/UfnWriter.h"

struct sFontRasterRequest {
    std::string fontFile;         // a TrueType file
    int pixelSize = 10;           // the em size in pixels
    int16_t lineGap = 1;          // pixels between lines
    std::vector<uint16_t> codes;  // Latin-1 codes; the same code points in the font
};

// False with a reason when the font cannot be opened or sized; codes without a glyph in the
// font are left out.
bool RasteriseUfn(const sFontRasterRequest& request, sUfnFont* font, std::string* error);

// The codes the engine's 8-bit text can use: printable ASCII and Latin-1.
std::vector<uint16_t> PrintableLatin1Codes();

// One line of text as coverage, 0 (none) to 255 (full), rows from the font's ascender down to
// its descender, columns from the first glyph's pen position (kerned; ink left of the pen is
// cut off).
struct sTextCoverage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> alpha;  // width * height, rows from the top
};

// False with a reason when the font cannot be opened or sized; characters (Latin-1) without
// a glyph are left out.
bool RasteriseTextCoverage(const std::string& fontFile, int pixelSize, const std::string& text,
                           sTextCoverage* out, std::string* error);
