// The multi-line text and the static text components.
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/Window.h"

namespace {

// Two text components draw with the font that the font manager holds under id 0. Each looks it up
// in its constructor and keeps the pointer, which may be null, so later steps test it. Work
// arrives through WinProc, where the message decides whether the pointer argument is a surface to
// draw on or a line of text to add.
constexpr int32_t kWindowFontId = 0;

cFont* WindowFont(cFontManager** manager) {
    cFontManager::GetInstance(manager);
    return *manager ? (*manager)->GetFont(kWindowFontId) : nullptr;
}

}  // namespace

cMultiText::cMultiText(cWindowContainer* owner, cISimHost* host) : cWindowComponent(owner, host) {
    mFont = WindowFont(&mFontManager);
}

bool cMultiText::WinProc(uint32_t message, uint32_t, void* pointer) {
    if (message == WINMSG_DRAW) return Draw(static_cast<cSurface*>(pointer));
    if (message == WINMSG_ADDLINE) {
        AddLine(static_cast<const char*>(pointer));
        return true;
    }
    return false;
}

void cMultiText::Clear() {
    mLines.clear();
}

// The capacity is worked out afresh from the box height at each call: a box 100 high with CharH 12
// and InterCharH 2 holds 100 / 14 = 7 rows, so an eighth line pushes out the first.
void cMultiText::AddLine(const char* text) {
    // Without a font no line fits; a row height below 1 counts as 1 so the capacity exists.
    int64_t rowHeight = mFont ? int64_t(mFont->CharH) + mFont->InterCharH : 1;
    if (rowHeight < 1) rowHeight = 1;
    const int64_t height = int64_t(mBottom) - mTop;
    mCapacity = height > 0 ? uint32_t(std::min<int64_t>(height / rowHeight, UINT32_MAX)) : 0;
    mLines.emplace_back(text ? text : "");
    if (mLines.size() > mCapacity) mLines.pop_front();
}

bool cMultiText::Draw(cSurface* image) {
    if (!image) return true;
    image->DrawHLine(mLeft, mRight, mTop, kOpaqueRed);
    image->DrawHLine(mLeft, mRight, mBottom, kOpaqueRed);
    image->DrawVLine(mTop, mBottom, mLeft, kOpaqueRed);
    image->DrawVLine(mTop, mBottom, mRight, kOpaqueRed);
    // The frame is already drawn by now, so a component without a font still shows its border.
    if (!mFont) return true;
    int64_t y = mTop;
    for (const std::string& line : mLines) {
        if (y > INT32_MAX) break;
        // The box is exactly CharH high, the least the line layout accepts for a row; the empty
        // clear box leaves the background unfilled.
        mFont->DrawLine(0, 0, line, image,
                        sTextBox{mLeft, int32_t(y), mRight - mLeft, mFont->CharH}, sTextBox{},
                        kOpaqueWhite);
        y += int64_t(mFont->CharH) + mFont->InterCharH;
    }
    return true;
}

cStaticText::cStaticText(cWindowContainer* owner, cISimHost* host) : cWindowComponent(owner, host) {
    mFont = WindowFont(&mFontManager);
}

bool cStaticText::WinProc(uint32_t message, uint32_t, void* pointer) {
    if (message == WINMSG_DRAW) return Draw(static_cast<cSurface*>(pointer));
    return false;
}

bool cStaticText::SetText(const char* text) {
    mText = text ? text : "";
    return true;
}

bool cStaticText::Draw(cSurface* image) {
    if (!image || !mFont) return true;
    // Centred both ways on a single line: the text is not wrapped, and a character that would
    // cross the box's sides is left out.
    mFont->DrawLine(1, 1, mText, image, sTextBox{mLeft, mTop, mRight - mLeft, mBottom - mTop},
                    sTextBox{}, kOpaqueWhite);
    return true;
}
