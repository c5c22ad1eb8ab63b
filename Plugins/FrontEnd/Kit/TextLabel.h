#pragma once
// A text drawn in a box with one of the front end's fonts: one line, or word-wrapped.
#include "Plugins/FrontEnd/Kit/WideText.h"
#include "Plugins/FrontEnd/Kit/Widget.h"

class cTextLabel : public cWidget {
  public:
    // Stores all, then takes the text of the id (see SetTextId).
    bool Setup(int32_t fontId, int32_t hAlign, int32_t vAlign, int32_t textId, const sColor& colour,
               int32_t top, int32_t bottom, int32_t left, int32_t right);
    bool SetFont(int32_t fontId);
    bool SetColor(const sColor& colour);
    bool SetText(const cWideText& text);
    // Empties the text; a non-zero id then gives the text of the id. False without the text
    // module.
    bool SetTextId(int32_t textId);
    // Kept for the owner; drawing does not use them.
    bool SetAltColor(const sColor& colour, int32_t a, int32_t b);
    void SetSingleLine(bool on) { mSingleLine = on; }
    void SetHAlign(int32_t hAlign) { mHAlign = hAlign; }

    bool OnPaint() override;

    int32_t FontId() const { return mFontId; }
    int32_t HAlign() const { return mHAlign; }
    int32_t VAlign() const { return mVAlign; }
    const cWideText& Text() const { return mText; }
    const sColor& Colour() const { return mColour; }
    bool IsSingleLine() const { return mSingleLine; }
    const sColor& AltColour() const { return mAltColour; }

  private:
    int32_t mFontId = -1;
    int32_t mHAlign = 1;
    int32_t mVAlign = 1;
    cWideText mText;
    sColor mColour = kOpaqueBlack;
    int32_t mTop = 0, mBottom = 0, mLeft = 0, mRight = 0;
    bool mSingleLine = false;
    sColor mAltColour = {0, 0, 0, 0};
    int32_t mAltA = 0, mAltB = 0;
};
