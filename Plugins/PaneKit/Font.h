#pragma once
// A bitmap font: a grid of equal glyph cells cut from one image of the plug-in folder, a
// character map from codes to cells, and glyph widths measured from the image at load. Text
// is 8-bit (a character's code is its byte taken as signed) or 16-bit (the front end's shown
// text; a character's code is its value).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Include/sColor.h"
#include "Plugins/PaneKit/Sprite.h"
#include "Plugins/PaneKit/Surface.h"

// Alignments: horizontal 0 left, 1 centre, 2 right; vertical 0 top, 1 middle, 2 bottom.
struct sTextBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

class cFont {
  public:
    cFont() = default;
    cFont(const cFont&) = delete;
    cFont& operator=(const cFont&) = delete;
    virtual ~cFont();

    // Reads the description file, its character map and its glyph image; false (and cleared)
    // when a file is missing or the description is not valid. A glyph image that does not load
    // does not fail the font.
    bool Load(const std::string& descriptionFile);
    bool Clear();
    // Why the last Load failed, for the player: which file and what is wrong; "" after a load
    // that succeeded.
    const std::string& LoadProblem() const { return mLoadProblem; }
    // Besides the described keys, the grid must have at least one cell each way, stay within
    // kMaxImageSide pixels, and the map must not name more cells than the grid has.
    bool IsValid() const;
    bool ReadTokenFile(const std::string& name, std::vector<std::string>* tokens,
                       std::string* why = nullptr);
    bool GetKeyColor(sColor* colour);
    bool FindGlyph(int32_t character, bool* found, int32_t* cell) const;
    bool GetCharWidth(int32_t character, int32_t* width) const;
    bool MeasureGlyph(int32_t cell, int32_t* width);
    bool DrawGlyph(cSurface* target, int32_t character, int32_t x, int32_t y, const sColor& colour);
    bool BeginDraw(cSurface* target, const sTextBox& clearBox, bool measureOnly);
    bool EndDraw(bool measureOnly);

    // Text layout (the out values may be null).
    bool MeasureLine(int32_t hAlign, const std::string& text, int32_t* width);
    bool DrawLine(int32_t hAlign, int32_t vAlign, const std::string& text, cSurface* target,
                  const sTextBox& box, const sTextBox& clearBox, const sColor& colour);
    bool MeasureBox(int32_t hAlign, const std::string& text, int32_t width, int32_t* height);
    bool DrawBox(int32_t hAlign, int32_t vAlign, const std::string& text, cSurface* target,
                 const sTextBox& box, const sTextBox& clearBox, const sColor& colour);
    bool LayoutLine(int32_t hAlign, const std::string& text, cSurface* target, int32_t glyphTop,
                    const sTextBox& box, const sTextBox& clearBox, const sColor& colour,
                    bool measureOnly, int32_t* width);
    bool LayoutBox(int32_t hAlign, const std::string& text, cSurface* target, int32_t glyphTop,
                   const sTextBox& box, const sTextBox& clearBox, const sColor& colour,
                   bool measureOnly, int32_t* height);
    // The same layouts on 16-bit text.
    bool MeasureLine(int32_t hAlign, const std::u16string& text, int32_t* width);
    bool DrawLine(int32_t hAlign, int32_t vAlign, const std::u16string& text, cSurface* target,
                  const sTextBox& box, const sTextBox& clearBox, const sColor& colour);
    bool MeasureBox(int32_t hAlign, const std::u16string& text, int32_t width, int32_t* height);
    bool DrawBox(int32_t hAlign, int32_t vAlign, const std::u16string& text, cSurface* target,
                 const sTextBox& box, const sTextBox& clearBox, const sColor& colour);

    static constexpr int32_t kMaxImageSide = 4096;

    bool mLoaded = false;
    int32_t IdFont = -1;
    std::string SourceFilename;
    std::string MapFilename;
    cSurface mImage;
    cSprite mTexture;
    bool IsTexture = false;
    int32_t CharCountX = 0;
    int32_t CharCountY = 0;
    int32_t CharDX = 0;
    int32_t CharDY = 0;
    int32_t CharH = 0;
    std::vector<int32_t> mGlyphWidths;
    int32_t InterCharW = 0;
    int32_t InterCharH = 0;
    int32_t SpaceChar = 0;
    int32_t SpaceW = 0;
    int32_t mSavedFilter[2] = {2, 2};
    std::map<int32_t, int32_t> mCharMap;

  private:
    int32_t CellCount() const;  // 0 when the grid is not valid
    bool ReadPixel(int32_t x, int32_t y, sColor* colour);
    int32_t GlyphTop(int32_t vAlign, const sTextBox& box, int32_t blockHeight) const;
    // One layout for both widths of text (defined in FontLayout.cpp, used only there).
    template <class tText>
    bool LayoutLineOf(int32_t hAlign, const tText& text, cSurface* target, int32_t glyphTop,
                      const sTextBox& box, const sTextBox& clearBox, const sColor& colour,
                      bool measureOnly, int32_t* width);
    template <class tText>
    bool LayoutBoxOf(int32_t hAlign, const tText& text, cSurface* target, int32_t glyphTop,
                     const sTextBox& box, const sTextBox& clearBox, const sColor& colour,
                     bool measureOnly, int32_t* height);
    int32_t mMappedCells = 0;  // cells the character map used up
    std::string mLoadProblem;
};

// The character code of a byte of text.
inline int32_t CharCode(char c) {
    return int32_t(int8_t(c));
}
inline int32_t CharCode(char16_t c) {
    return int32_t(c);
}
// Whether a character counts toward a measured width and a wrapped line. 16-bit text counts
// what a wide-character test calls printable: blanks (space, tab) and the graphic characters
// of Latin-1 and beyond.
bool IsPrintableText(char c);
inline bool IsPrintableText(char16_t c) {
    return c == u'\t' || (c >= 0x20 && c < 0x7F) || c >= 0xA0;
}
