#pragma once
// Rasterises a TrueType font with FreeType into a 1-bit ".ufn" font: one glyph per code, as
// wide as its advance, placed below the line's top by the font's ascender.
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
