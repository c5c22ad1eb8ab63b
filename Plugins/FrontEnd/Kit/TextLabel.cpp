/*
 * Holds a text with its font, alignment, margins and colour, and draws it over whatever the base
 * widget paints. The setters only store values, so a change shows at the next paint. The text
 * comes from the text module by id or straight from a caller, and the one set last is drawn.
 */
#include "Plugins/FrontEnd/Kit/TextLabel.h"

#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/PaneKit/FontManager.h"

bool cTextLabel::Setup(int32_t fontId, int32_t hAlign, int32_t vAlign, int32_t textId,
                       const sColor& colour, int32_t top, int32_t bottom, int32_t left,
                       int32_t right) {
    mFontId = fontId;
    mHAlign = hAlign;
    mVAlign = vAlign;
    mColour = colour;
    mTop = top;
    mBottom = bottom;
    mLeft = left;
    mRight = right;
    mText.Clear();
    return SetTextId(textId);
}

bool cTextLabel::SetFont(int32_t fontId) {
    mFontId = fontId;
    return true;
}

bool cTextLabel::SetColor(const sColor& colour) {
    mColour = colour;
    return true;
}

bool cTextLabel::SetText(const cWideText& text) {
    mText.Assign(text);
    return true;
}

bool cTextLabel::SetTextId(int32_t textId) {
    mText.Clear();
    cTextModule* text = cTextModule::Instance();
    if (!text) return false;
    if (textId != 0) text->LoadText(textId, &mText);
    return true;
}

bool cTextLabel::SetAltColor(const sColor& colour, int32_t a, int32_t b) {
    mAltColour = colour;
    mAltA = a;
    mAltB = b;
    return true;
}

bool cTextLabel::OnPaint() {
    const bool result = cWidget::OnPaint();
    cSurface screen;
    cFontManager* fonts = cFontManager::Instance();
    if (!screen.AttachToScreen() || !fonts) return result;
    // The margins shrink only the box the text is laid out in, while the clip stays the whole
    // widget: with mW 100, mLeft 10 and mRight 5 the box is 85 wide.
    const sTextBox box{mScreenX + mLeft, mScreenY + mTop, mW - mLeft - mRight, mH - mTop - mBottom};
    const sTextBox clip{mScreenX, mScreenY, mW, mH};
    if (mSingleLine) {
        fonts->DrawLine(mFontId, mHAlign, mVAlign, mText.Text(), &screen, box, clip, mColour);
    } else {
        fonts->DrawBox(mFontId, mHAlign, mVAlign, mText.Text(), &screen, box, clip, mColour);
    }
    return result;
}
