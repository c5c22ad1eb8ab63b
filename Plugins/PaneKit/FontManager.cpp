/*
 * Holds the module's single font manager and answers text calls by font id. Construction reads the
 * font list, loads each font it names and files it under the id found in the loaded font.
 * Measuring and drawing calls then look the id up and pass their arguments on to that font. The
 * map owns the fonts and callers only borrow them, so a reload, Clear or DestroyInstance ends
 * every pointer given out before.
 */
#include "Plugins/PaneKit/FontManager.h"

#include <new>

#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/PaneKit/TokenFile.h"

namespace {
cFontManager* font_manager = nullptr;
}

// The result of LoadFontList is not passed on, so CreateInstance succeeds even when the list
// cannot be read. The manager then exists without fonts, and lookups give null.
cFontManager::cFontManager() {
    LoadFontList();
}

cFontManager::~cFontManager() {
    Clear();
}

bool cFontManager::CreateInstance() {
    if (font_manager) return false;
    // The fonts load inside this constructor call, while font_manager is still null; code run by
    // that loading cannot reach the manager through Instance.
    font_manager = new (std::nothrow) cFontManager();
    return font_manager != nullptr;
}

void cFontManager::DestroyInstance() {
    // Deleting the manager destroys its fonts too. Objects that keep a cFont pointer, as
    // cProgressMeter does from its constructor on, must not use it after this.
    delete font_manager;
    font_manager = nullptr;
}

cFontManager* cFontManager::Instance() {
    return font_manager;
}

bool cFontManager::GetInstance(cFontManager** out) {
    // Writes null when there is no manager, so a caller may test the pointer instead of the
    // result.
    if (out) *out = font_manager;
    return font_manager != nullptr;
}

cFont* cFontManager::GetFont(int32_t id) const {
    const auto found = mFonts.find(id);
    return found == mFonts.end() ? nullptr : found->second.get();
}

void cFontManager::GetFonts(std::vector<cFont*>* out) const {
    if (!out) return;
    out->clear();
    for (const auto& [id, font] : mFonts) out->push_back(font.get());
}

bool cFontManager::LoadFontList() {
    // The old fonts go before the list is read, so a failed reload leaves none of them behind.
    Clear();
    std::vector<std::string> tokens;
    std::string why;
    if (!ReadPluginTokenFile(kFontListFile, kFontListLineLimit, &tokens, &why)) {
        // Without it no text of this module can be drawn: the player is told which file.
        ReportPluginFile(kFontListFile, (why.empty() ? "the font list is missing or cannot be read"
                                                     : "the font list cannot be read: " + why) +
                                            "; no text can be drawn");
        Clear();
        return false;
    }
    size_t listed = 0;
    // The tokens are taken as pairs of keyword and value. Testing i + 1 drops a keyword without a
    // value: with three tokens only the pair at 0 and 1 is read. It also ends the loop at once for
    // an empty list.
    for (size_t i = 0; i + 1 < tokens.size(); i += 2) {
        if (tokens[i] != "FDSFilename:") continue;
        // Counted before the load is tried, so a list whose fonts all fail is not reported as
        // naming none.
        ++listed;
        auto font = std::make_unique<cFont>();
        if (!font->Load(tokens[i + 1])) {
            ReportPluginFile(tokens[i + 1], font->LoadProblem() + "; its text is not drawn");
            continue;
        }
        const int32_t id = font->IdFont;
        mFonts.emplace(id, std::move(font));  // a font whose id is taken is dropped
    }
    if (listed == 0)
        ReportPluginFile(kFontListFile,
                         "the font list names no font (cut short?); no text can "
                         "be drawn");
    // Says that the list was read, not that a font is there: it is set even if no font loaded.
    mLoaded = true;
    return true;
}

void cFontManager::Clear() {
    mLoaded = false;
    mFonts.clear();
}

// For an unknown id the result is false and *width is left as it was.
bool cFontManager::MeasureLine(int32_t id, int32_t hAlign, const std::string& text,
                               int32_t* width) {
    cFont* font = GetFont(id);
    return font && font->MeasureLine(hAlign, text, width);
}

void cFontManager::DrawLine(int32_t id, int32_t hAlign, int32_t vAlign, const std::string& text,
                            cSurface* target, const sTextBox& box, const sTextBox& clearBox,
                            const sColor& colour) {
    // Text for an unknown id is silently left out.
    if (cFont* font = GetFont(id))
        font->DrawLine(hAlign, vAlign, text, target, box, clearBox, colour);
}

void cFontManager::DrawBox(int32_t id, int32_t hAlign, int32_t vAlign, const std::string& text,
                           cSurface* target, const sTextBox& box, const sTextBox& clearBox,
                           const sColor& colour) {
    if (cFont* font = GetFont(id))
        font->DrawBox(hAlign, vAlign, text, target, box, clearBox, colour);
}

bool cFontManager::MeasureBox(int32_t id, int32_t hAlign, const std::string& text, int32_t width,
                              int32_t* height) {
    cFont* font = GetFont(id);
    return font && font->MeasureBox(hAlign, text, width, height);
}

bool cFontManager::MeasureLine(int32_t id, int32_t hAlign, const std::u16string& text,
                               int32_t* width) {
    cFont* font = GetFont(id);
    return font && font->MeasureLine(hAlign, text, width);
}

void cFontManager::DrawLine(int32_t id, int32_t hAlign, int32_t vAlign, const std::u16string& text,
                            cSurface* target, const sTextBox& box, const sTextBox& clearBox,
                            const sColor& colour) {
    if (cFont* font = GetFont(id))
        font->DrawLine(hAlign, vAlign, text, target, box, clearBox, colour);
}

void cFontManager::DrawBox(int32_t id, int32_t hAlign, int32_t vAlign, const std::u16string& text,
                           cSurface* target, const sTextBox& box, const sTextBox& clearBox,
                           const sColor& colour) {
    if (cFont* font = GetFont(id))
        font->DrawBox(hAlign, vAlign, text, target, box, clearBox, colour);
}

bool cFontManager::MeasureBox(int32_t id, int32_t hAlign, const std::u16string& text, int32_t width,
                              int32_t* height) {
    cFont* font = GetFont(id);
    return font && font->MeasureBox(hAlign, text, width, height);
}
