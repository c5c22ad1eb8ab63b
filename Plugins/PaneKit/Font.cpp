// Loading a bitmap font and its glyph operations.
#include "Plugins/PaneKit/Font.h"

#include "Include/cISimHost.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/PaneKit/TokenFile.h"

namespace {

// Builds a bitmap font from three files and serves its glyphs to the text layout. Load reads key
// and value pairs into the fields, turns the character map into code-to-cell entries, loads the
// picture and measures each cell, and marks the font loaded at the end. FindGlyph and GetCharWidth
// then answer from those tables, while DrawGlyph copies from the picture, which is a sprite or a
// plain surface depending on IsTexture. Drawing belongs between BeginDraw and EndDraw, which share
// the saved texture filter.
constexpr int32_t kFilterWhileDrawing = 1;

// A token the decimal conversion reads as a number, 0 included: a sign, then a digit.
bool SpellsNumber(const std::string& token) {
    size_t at = 0;
    if (at < token.size() && (token[at] == '-' || token[at] == '+')) ++at;
    return at < token.size() && token[at] >= '0' && token[at] <= '9';
}

// A spoiled file's bytes, for a message: what is not plain text shown as '?'.
std::string Printable(const std::string& text) {
    std::string shown;
    for (const char c : text) shown += IsGraphicChar(uint8_t(c)) ? c : '?';
    return shown;
}

// Every key of a font description and the field it sets.
struct sFontKey {
    // At most one of the two member pointers is set; with both null the key is IsTexture:, which
    // Load handles itself because that field is a bool.
    const char* key;
    int32_t cFont::*number;
    std::string cFont::*text;
};
const sFontKey kFontKeys[] = {
    {"IdFont:", &cFont::IdFont, nullptr},
    {"SourceFilename:", nullptr, &cFont::SourceFilename},
    {"MapFilename:", nullptr, &cFont::MapFilename},
    {"IsTexture:", nullptr, nullptr},
    {"CharCountX:", &cFont::CharCountX, nullptr},
    {"CharCountY:", &cFont::CharCountY, nullptr},
    {"CharDX:", &cFont::CharDX, nullptr},
    {"CharDY:", &cFont::CharDY, nullptr},
    {"CharH:", &cFont::CharH, nullptr},
    {"InterCharW:", &cFont::InterCharW, nullptr},
    {"InterCharH:", &cFont::InterCharH, nullptr},
    {"SpaceW:", &cFont::SpaceW, nullptr},
    {"SpaceChar:", &cFont::SpaceChar, nullptr},
};

}  // namespace

cFont::~cFont() {
    Clear();
}

// Leaves mLoadProblem alone, so the reason for a failed Load outlives the clearing that follows
// the failure.
bool cFont::Clear() {
    mLoaded = false;
    IdFont = -1;
    SourceFilename.clear();
    MapFilename.clear();
    CharCountX = CharCountY = CharDX = CharDY = CharH = 0;
    InterCharW = InterCharH = SpaceChar = SpaceW = 0;
    mImage.Release();
    mTexture.Release();
    mGlyphWidths.clear();
    mCharMap.clear();
    mMappedCells = 0;
    return true;
}

// The products are taken in 64 bits because the counts come straight from a file. Once both sides
// are within 4096 pixels, with cells at least 1 pixel wide and high, each count is at most 4096
// too, so the final product fits 32 bits.
int32_t cFont::CellCount() const {
    if (CharCountX < 1 || CharCountY < 1 || CharDX < 1 || CharDY < 1) return 0;
    if (int64_t(CharCountX) * CharDX > kMaxImageSide) return 0;
    if (int64_t(CharCountY) * CharDY > kMaxImageSide) return 0;
    return CharCountX * CharCountY;
}

bool cFont::IsValid() const {
    return IdFont != -1 && !SourceFilename.empty() && CharDX >= 1 && CharDY >= 1 && CharH >= 1 &&
           CellCount() > 0 && mMappedCells <= CellCount();
}

bool cFont::ReadTokenFile(const std::string& name, std::vector<std::string>* tokens,
                          std::string* why) {
    return ReadPluginTokenFile(name.c_str(), kFontFileLineLimit, tokens, why);
}

bool cFont::Load(const std::string& descriptionFile) {
    Clear();
    mLoadProblem.clear();
    // The problem is passed by value and built before Clear runs, so it can quote MapFilename even
    // though Clear empties that field.
    auto fail = [this](std::string problem) {
        Clear();
        mLoadProblem = std::move(problem);
        return false;
    };
    std::vector<std::string> tokens;
    std::string why;
    if (!ReadTokenFile(descriptionFile, &tokens, &why))
        return fail(why.empty() ? "the font description is missing or cannot be read"
                                : "the font description cannot be read: " + why);
    // Tokens are taken in pairs, so an unknown key is skipped together with its value and a lone
    // last token is ignored. If a key is repeated, its last value stands.
    for (size_t i = 0; i + 1 < tokens.size(); i += 2) {
        for (const sFontKey& known : kFontKeys) {
            if (tokens[i] != known.key) continue;
            const std::string& value = tokens[i + 1];
            if (known.number) this->*known.number = TokenNumber(value);
            if (known.text) this->*known.text = value;
            if (!known.number && !known.text) IsTexture = TokenNumber(value) != 0;
        }
    }

    // A description cut short loses its later keys: say so rather than blame the map's name.
    if (IdFont == -1 || SourceFilename.empty() || MapFilename.empty())
        return fail(
            "the font description lacks IdFont, SourceFilename or MapFilename (cut "
            "short?)");
    if (!ReadTokenFile(MapFilename, &tokens, &why)) {
        // A map that is there but spoiled is the file at fault: it is named itself, once for
        // all the fonts that use it.
        if (!why.empty())
            ReportPluginFile(MapFilename, "the character map cannot be read: " + why +
                                              "; the text of the fonts that use it is not drawn");
        return fail("its character map \"" + MapFilename + "\" " +
                    (why.empty() ? "is missing or cannot be read" : "cannot be read: " + why));
    }
    std::string notCode;  // the first token that spells no character code
    for (const std::string& token : tokens) {
        // A token that converts to 0 takes no cell, while each other token takes the next one,
        // repeated or not. The map "65 66 65 67" gives 65 cell 0, 66 cell 1 and 67 cell 3; cell 2
        // is used up by the repeat.
        const int32_t code = TokenNumber(token);
        if (code == 0) {
            if (notCode.empty() && !SpellsNumber(token)) notCode = token.substr(0, 24);
            continue;
        }
        mCharMap.emplace(code, mMappedCells);  // a repeated code keeps its first cell
        ++mMappedCells;
    }

    // A grid that is not valid is never loaded or measured: its cells lie outside any image.
    const int32_t cells = CellCount();
    if (cells > 0) {
        const int32_t width = CharCountX * CharDX, height = CharCountY * CharDY;
        const bool drawn = IsTexture ? mTexture.Load(width, height, SourceFilename.c_str())
                                     : mImage.Load(width, height, SourceFilename.c_str());
        // The font still measures, but its letters are blank: the player learns which picture.
        if (!drawn)
            ReportPluginFile(SourceFilename,
                             "the font's picture is missing or cannot be read; its text is not "
                             "drawn");
        mGlyphWidths.reserve(size_t(cells));
        // Every cell is measured, mapped or not, so that the index into mGlyphWidths is the cell
        // number itself.
        for (int32_t cell = 0; cell < cells; ++cell) {
            int32_t w = 0;
            MeasureGlyph(cell, &w);
            mGlyphWidths.push_back(w);
        }
    }
    // IdFont and SourceFilename have passed their test above, so what fails here is the grid, a
    // CharH below 1, or a map with more codes than the grid has cells.
    if (!IsValid())
        return fail(
            "the font description lacks IdFont, SourceFilename or a whole glyph grid "
            "(cut short?)");
    // A map that leaves whole rows of the picture without a code, or holds what is no code,
    // is emptied, cut or spoiled: the letters it lost are blank wherever the font writes.
    std::string mapProblem;
    // The first case that applies is reported. The last one allows a partly filled bottom row: a
    // grid of 16 by 8 is reported at (8 - 1) * 16 = 112 codes or fewer, and accepted at 113.
    if (mMappedCells == 0)
        mapProblem = "the character map gives no character code (empty?)";
    else if (!notCode.empty())
        mapProblem = "the character map holds \"" + Printable(notCode) +
                     "\" where a character code belongs (spoiled?)";
    else if (mMappedCells <= (CharCountY - 1) * CharCountX)
        mapProblem = "the character map gives codes to " + std::to_string(mMappedCells) +
                     " of the " + std::to_string(cells) + " glyphs of its picture (cut short?)";
    // A doubtful map is only reported; the font still loads and draws the letters it has.
    if (!mapProblem.empty())
        ReportPluginFile(MapFilename, mapProblem + "; letters it lacks are not drawn");
    // Set last, since the layout functions draw nothing until it is true.
    mLoaded = true;
    return true;
}

bool cFont::ReadPixel(int32_t x, int32_t y, sColor* colour) {
    return IsTexture ? mTexture.GetPixel(x, y, colour) : mImage.GetPixel(x, y, colour);
}

// The background colour is taken from the bottom right pixel of the first cell, at (15, 15) for
// cells of 16 by 16, so the first glyph must leave that pixel clear. If the read fails, the caller
// still gets the value held in key, and false.
bool cFont::GetKeyColor(sColor* colour) {
    sColor key{};
    const bool ok = ReadPixel(CharDX - 1, CharDY - 1, &key);
    if (colour) *colour = key;
    return ok;
}

// The return value is true either way; whether the code has a glyph is told by found. A missing
// one gives cell 0, which is also a real cell, so test found before using it.
bool cFont::FindGlyph(int32_t character, bool* found, int32_t* cell) const {
    const auto entry = mCharMap.find(character);
    const bool has = entry != mCharMap.end() && entry->second < int32_t(mGlyphWidths.size());
    if (found) *found = has;
    if (cell) *cell = has ? entry->second : 0;
    return true;
}

// The space code is tested before the map, so SpaceW overrides the width measured for any cell
// mapped to it. A code without a glyph is 0 wide.
bool cFont::GetCharWidth(int32_t character, int32_t* width) const {
    int32_t w = 0;
    if (character == SpaceChar) {
        w = SpaceW;
    } else {
        bool found = false;
        int32_t cell = 0;
        FindGlyph(character, &found, &cell);
        if (found) w = mGlyphWidths[size_t(cell)];
    }
    if (width) *width = w;
    return true;
}

// The width runs from the cell's left edge to its rightmost pixel that differs from the key
// colour. If any pixel cannot be read, the full CharDX is used instead.
bool cFont::MeasureGlyph(int32_t cell, int32_t* width) {
    int32_t w = CharDX;
    if (cell >= 0 && cell < CellCount()) {
        const int32_t left = (cell % CharCountX) * CharDX, top = (cell / CharCountX) * CharDY;
        sColor key{};
        bool readable = GetKeyColor(&key);
        if (IsTexture) {
            mTexture.Lock();
        } else {
            mImage.Lock();
        }
        int32_t m = 0;
        for (int32_t y = 0; readable && y < CharDY; ++y) {
            // m is the rightmost inked column so far, so each row is scanned from the right only
            // down to it. With CharDX 8, ink ending at column 3 in one row and 5 in the next moves
            // m from 3 to 5, giving width 6. A blank cell leaves m at 0 and is 1 wide.
            for (int32_t x = CharDX - 1; x >= m; --x) {
                sColor pixel{};
                if (!ReadPixel(left + x, top + y, &pixel)) {
                    // A flag ends both loops instead of a return, so that the unlock below is
                    // still reached.
                    readable = false;
                    break;
                }
                if (!(pixel == key)) {
                    m = x;
                    break;
                }
            }
        }
        if (IsTexture) {
            mTexture.Unlock();
        } else {
            mImage.Unlock();
        }
        if (readable) w = m + 1;
    }
    if (width) *width = w;
    return true;
}

bool cFont::DrawGlyph(cSurface* target, int32_t character, int32_t x, int32_t y,
                      const sColor& colour) {
    bool found = false;
    int32_t cell = 0;
    FindGlyph(character, &found, &cell);
    if (!found) return true;
    int32_t w = 0;
    GetCharWidth(character, &w);
    const int32_t sx = (cell % CharCountX) * CharDX, sy = (cell / CharCountX) * CharDY;
    if (IsTexture) {
        mTexture.Draw(sx, sy, CharDX, CharDX, x, y, colour);
    } else if (target) {
        // The plain surface copy takes no colour: the glyphs keep the picture's own, and the
        // colour argument serves texture fonts only. The copy is as wide as the measured glyph,
        // not the whole cell.
        target->BlitRect(mImage, sx, sy, w, CharH, x, y);
    }
    return true;
}

// Pair each call with EndDraw and the same measureOnly. The filter is saved in a single slot, so a
// second BeginDraw on a texture font before EndDraw would overwrite the caller's filter with the
// drawing one. The clear box is filled for surface fonts only, in the key colour, so that it
// matches the glyphs' background.
bool cFont::BeginDraw(cSurface* target, const sTextBox& clearBox, bool measureOnly) {
    if (measureOnly) return true;
    if (IsTexture) {
        cSprite::BeginDrawing();
        if (cISimHost* host = GetHost()) {
            host->GetTextureFilter(&mSavedFilter[0], &mSavedFilter[1]);
            host->SetTextureFilter(kFilterWhileDrawing, kFilterWhileDrawing);
        }
    } else if (target && clearBox.w != 0 && clearBox.h != 0) {
        sColor key{};
        GetKeyColor(&key);
        target->FillRectByPixels(clearBox.x, clearBox.y, clearBox.w, clearBox.h, key);
    }
    return true;
}

bool cFont::EndDraw(bool measureOnly) {
    if (measureOnly || !IsTexture) return true;
    cSprite::EndDrawing();
    if (cISimHost* host = GetHost()) host->SetTextureFilter(mSavedFilter[0], mSavedFilter[1]);
    return true;
}
