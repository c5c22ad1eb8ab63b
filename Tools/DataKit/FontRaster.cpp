/*
 * Turns font outlines into pixels with FreeType, in two forms. RasteriseUfn makes a packed 1-bit
 * glyph for each requested code, while RasteriseTextCoverage sets a whole line of text and returns
 * its grey coverage. Both open the font anew on each call, hold it in a cLibrary that releases it
 * on every return, and measure glyph rows down from the font's ascender. The error pointer must
 * not be null, as failures write through it.
 */
#include "Tools/DataKit/FontRaster.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// The face goes first, because closing the library also frees the faces it still owns. The null
// tests cover returns taken before either was opened.
struct cLibrary {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~cLibrary() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

}  // namespace

// Leaves out the control codes 0 to 31 and 127 to 159, which gives 95 + 96 = 191 codes.
std::vector<uint16_t> PrintableLatin1Codes() {
    std::vector<uint16_t> codes;
    for (uint16_t c = 32; c < 127; ++c) codes.push_back(c);
    for (uint16_t c = 160; c < 256; ++c) codes.push_back(c);
    return codes;
}

// The font is left untouched when the file cannot be opened or sized; after that it is reset, so a
// failure for want of glyphs leaves it without any.
bool RasteriseUfn(const sFontRasterRequest& request, sUfnFont* font, std::string* error) {
    cLibrary ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        *error = "FreeType did not start";
        return false;
    }
    if (FT_New_Face(ft.library, request.fontFile.c_str(), 0, &ft.face) != 0) {
        *error = "cannot open " + request.fontFile;
        return false;
    }
    // A width of 0 tells FreeType to use the height for both.
    if (FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(request.pixelSize)) != 0) {
        *error = "cannot size " + request.fontFile;
        return false;
    }
    // FreeType gives these metrics in 64ths of a pixel; the shift turns them into whole pixels.
    const int ascender = int(ft.face->size->metrics.ascender >> 6);
    *font = sUfnFont{};
    font->kind = 2;
    font->spacing = 0;  // advances include the side bearings
    font->lineGap = request.lineGap;
    for (uint16_t code : request.codes) {
        FT_UInt index = FT_Get_Char_Index(ft.face, code);
        // Index 0 is the font's "missing glyph" box, which would otherwise be stored as if it were
        // the character.
        if (index == 0) continue;
        if (FT_Load_Glyph(ft.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
        const FT_GlyphSlot slot = ft.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // A space has no rows and must pass, since its advance still makes a glyph with a width.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.rows > 0) continue;
        // Ink that starts left of the pen is moved right to column 0, not cut off.
        const int left = std::max(0, int(slot->bitmap_left));
        // Adding half a pixel, 32, rounds to the nearest: 480 is 7.5 pixels and becomes 8.
        const int advance = int((slot->advance.x + 32) >> 6);
        // Normally the advance, but widened where the ink reaches past it: left 1, bitmap 8 and
        // advance 8 give 9. The 255 limit keeps it within the glyph's 8-bit field.
        const int width = std::min(255, std::max(advance, left + int(bitmap.width)));
        // Rows above the line's top are cut off; the rest start at the glyph's top offset.
        const int top = ascender - int(slot->bitmap_top);
        // A top of -2 means two rows lie above the line, so copying starts at the bitmap's third
        // row and g.top becomes 0.
        const int skipped = std::max(0, -top);
        const int rows = std::min(255, std::max(0, int(bitmap.rows) - skipped));

        sUfnGlyph g;
        g.code = code;
        g.width = uint8_t(width);
        g.top = uint8_t(std::clamp(top, 0, 255));
        g.height = uint8_t(rows);
        // Rows are padded to whole bytes: 9 columns take 2.
        g.rowSize = uint8_t((width + 7) / 8);
        g.data.assign(size_t(g.rowSize) * rows, 0);
        for (int y = 0; y < rows; ++y) {
            // Steps by pitch, as FreeType's rows may be longer than their pixels need.
            const uint8_t* source = bitmap.buffer + (y + skipped) * bitmap.pitch;
            for (int x = 0; x < int(bitmap.width) && left + x < width; ++x) {
                if (source[x / 8] & (0x80 >> (x % 8))) {
                    const int column = left + x;
                    // The leftmost pixel is the highest bit, so column 9 sets 0x40 in the row's
                    // second byte.
                    g.data[size_t(y) * g.rowSize + column / 8] |= uint8_t(0x80 >> (column % 8));
                }
            }
        }
        font->glyphs.push_back(std::move(g));
    }
    if (font->glyphs.empty()) {
        *error = "no glyphs in " + request.fontFile;
        return false;
    }
    return true;
}

// Works in two passes: the first renders and places the glyphs to learn the line's width, the
// second paints them into a buffer of that size.
bool RasteriseTextCoverage(const std::string& fontFile, int pixelSize, const std::string& text,
                           sTextCoverage* out, std::string* error) {
    cLibrary ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        *error = "FreeType did not start";
        return false;
    }
    if (FT_New_Face(ft.library, fontFile.c_str(), 0, &ft.face) != 0) {
        *error = "cannot open " + fontFile;
        return false;
    }
    if (FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(pixelSize)) != 0) {
        *error = "cannot size " + fontFile;
        return false;
    }
    const int ascender = int(ft.face->size->metrics.ascender >> 6);
    // Negative: the descender lies below the base line.
    const int descender = int(ft.face->size->metrics.descender >> 6);

    struct sPlaced {
        int x, y, width, rows;
        std::vector<uint8_t> grey;
    };
    std::vector<sPlaced> placed;
    int pen = 0;  // 26.6 fixed point, so kerning and advances add up without rounding drift
    FT_UInt previous = 0;
    int right = 0;
    // Read as unsigned char so that codes from 128 up stay positive and match their Latin-1 code
    // points.
    for (unsigned char c : text) {
        const FT_UInt index = FT_Get_Char_Index(ft.face, c);
        if (index == 0) continue;
        if (previous != 0 && FT_HAS_KERNING(ft.face)) {
            FT_Vector kern{};
            if (FT_Get_Kerning(ft.face, previous, index, FT_KERNING_DEFAULT, &kern) == 0) {
                pen += int(kern.x);
            }
        }
        // Set after the missing-glyph test, so a character that is left out does not break the
        // kerning between its neighbours.
        previous = index;
        if (FT_Load_Glyph(ft.face, index, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = ft.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256) {
            sPlaced g{((pen + 32) >> 6) + slot->bitmap_left,
                      ascender - slot->bitmap_top,
                      int(bitmap.width),
                      int(bitmap.rows),
                      {}};
            // The pixels are copied because the next FT_Load_Glyph reuses the slot's bitmap.
            for (int y = 0; y < g.rows; ++y) {
                const uint8_t* row = bitmap.buffer + y * bitmap.pitch;
                g.grey.insert(g.grey.end(), row, row + g.width);
            }
            right = std::max(right, g.x + g.width);
            placed.push_back(std::move(g));
        }
        pen += int(slot->advance.x);
    }
    *out = sTextCoverage{};
    // The pen counts as well as the ink, so trailing spaces keep their width. Empty text gives 0
    // and fails below.
    out->width = std::max(right, (pen + 32) >> 6);
    out->height = ascender - descender;
    if (out->width < 1 || out->height < 1) {
        *error = "nothing to draw in " + fontFile;
        return false;
    }
    out->alpha.assign(size_t(out->width) * out->height, 0);
    for (const sPlaced& g : placed) {
        for (int y = 0; y < g.rows; ++y) {
            const int oy = g.y + y;
            if (oy < 0 || oy >= out->height) continue;
            for (int x = 0; x < g.width; ++x) {
                const int ox = g.x + x;
                if (ox < 0 || ox >= out->width) continue;
                // Neighbouring glyphs may overlap by a pixel: keep the stronger ink.
                uint8_t& a = out->alpha[size_t(oy) * out->width + ox];
                a = std::max(a, g.grey[size_t(y) * g.width + x]);
            }
        }
    }
    return true;
}
