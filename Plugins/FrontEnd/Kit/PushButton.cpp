/*
 * Turns presses on one input region into a state, a click count and a picture. The OnInput of each
 * behaviour class takes a press from the events recorded in cInputRegistry, remembers in
 * mMousePressed and mKeyPressed what made it, and settles the click once Released finds it no
 * longer held. OnProcess brings labels and image in line with mState through ApplyState, and
 * OnOverlay draws the hover mark. The region is registered only while the panel is active.
 */
#include "Plugins/FrontEnd/Kit/PushButton.h"

#include "Platform/VirtualKeys.h"
#include "Plugins/FrontEnd/Kit/HotSpotPanel.h"

cPushButton::~cPushButton() {
    // The labels are members: out of the maps before they go.
    Clear();
    mRegion.Unregister();
}

cTextLabel* cPushButton::StateLabel(int32_t state) {
    return ValidState(state) ? &mStateLabels[state] : nullptr;
}

cSurface* cPushButton::StateImage(int32_t state) {
    return ValidState(state) ? &mStateImages[state] : nullptr;
}

bool cPushButton::CopyStateImage(int32_t state, const cSurface& source) {
    if (!ValidState(state)) return false;
    cSurface& image = mStateImages[state];
    image.Release();
    bool result = true;
    if (source.Handle()) {
        result = image.Load(mW, mH, "", "") && image.BlitRect(source, 0, 0, mW, mH, 0, 0);
    }
    // Forced, since the new picture may belong to the current state, which has not itself changed.
    ApplyState(true);
    return result;
}

bool cPushButton::LoadStateImage(int32_t state, const char* folderName, const char* fileName) {
    if (!ValidState(state)) return false;
    cSurface& image = mStateImages[state];
    image.Release();
    if (!fileName || !fileName[0]) return true;
    return image.Load(mW, mH, folderName, fileName);
}

bool cPushButton::LoadImages(const char* folder0, const char* file0, const char* folder1,
                             const char* file1, const char* folder2, const char* file2) {
    return LoadStateImage(0, folder0, file0) && LoadStateImage(1, folder1, file1) &&
           LoadStateImage(2, folder2, file2);
}

bool cPushButton::SetLabelShown(int32_t state, bool shown) {
    if (!ValidState(state)) return false;
    mLabelShown[state] = shown;
    return true;
}

bool cPushButton::ShowLabels(bool shown) {
    for (int32_t s = 0; s < kStates; ++s) mLabelShown[s] = shown;
    return true;
}

bool cPushButton::SetupStateLabel(int32_t state, int32_t fontId, int32_t hAlign, int32_t vAlign,
                                  int32_t textId, const sColor& colour, int32_t top, int32_t bottom,
                                  int32_t left, int32_t right) {
    if (!ValidState(state)) return false;
    return mStateLabels[state].Setup(fontId, hAlign, vAlign, textId, colour, top, bottom, left,
                                     right);
}

bool cPushButton::SetupLabels(int32_t fontId, int32_t hAlign, int32_t vAlign, int32_t textId,
                              const sColor& colour, int32_t top, int32_t bottom, int32_t left,
                              int32_t right) {
    for (int32_t s = 0; s < kStates; ++s) {
        if (!SetupStateLabel(s, fontId, hAlign, vAlign, textId, colour, top, bottom, left, right))
            return false;
    }
    return true;
}

bool cPushButton::PlaceStateLabel(int32_t state, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!ValidState(state)) return false;
    PlaceChild(&mStateLabels[state], x, y, w, h);
    return true;
}

bool cPushButton::PlaceLabels(int32_t x, int32_t y, int32_t w, int32_t h) {
    for (int32_t s = 0; s < kStates; ++s) {
        if (!PlaceStateLabel(s, x, y, w, h)) return false;
    }
    return true;
}

bool cPushButton::SetStateTextId(int32_t state, int32_t textId) {
    return ValidState(state) && mStateLabels[state].SetTextId(textId);
}

bool cPushButton::SetTextId(int32_t textId) {
    for (int32_t s = 0; s < kStates; ++s) {
        if (!SetStateTextId(s, textId)) return false;
    }
    return true;
}

bool cPushButton::SetStateText(int32_t state, const cWideText& text) {
    return ValidState(state) && mStateLabels[state].SetText(text);
}

bool cPushButton::SetText(const cWideText& text) {
    for (int32_t s = 0; s < kStates; ++s) {
        if (!SetStateText(s, text)) return false;
    }
    return true;
}

bool cPushButton::SetStateAltColor(int32_t state, const sColor& colour, int32_t a, int32_t b) {
    return ValidState(state) && mStateLabels[state].SetAltColor(colour, a, b);
}

bool cPushButton::SetAltColor(const sColor& colour, int32_t a, int32_t b) {
    for (int32_t s = 0; s < kStates; ++s) {
        if (!SetStateAltColor(s, colour, a, b)) return false;
    }
    return true;
}

void cPushButton::SetRegion(const cInputRegion& region) {
    mRegion.Region() = region;
    ReRegister();
}

void cPushButton::ReRegister() {
    mRegion.ReRegister(mActive);
}

bool cPushButton::IsHovered() const {
    cInputRegistry* registry = cInputRegistry::Instance();
    return registry && registry->IsCursorInside(mRegion.Region());
}

bool cPushButton::ApplyState(bool force) {
    if (!force && mState == mAppliedState) return true;
    mAppliedState = mState;
    // At most one label comes out shown: that of the current state, if its mLabelShown flag is on.
    for (int32_t s = 0; s < kStates; ++s)
        mStateLabels[s].SetDefaultShown(mLabelShown[s] && mState == s);
    if (ValidState(mState)) return CopySurface(mStateImages[mState]);
    return CopySurface(cSurface());
}

bool cPushButton::OnCreate() {
    const bool result = cPanel::OnCreate();
    cInputRegion& region = mRegion.Region();
    // Button and rectangle are overwritten on each creation, while a key code and modifier tests
    // set earlier stay.
    region.mouseCode = VK_LBUTTON;
    region.x = mScreenX;
    region.y = mScreenY;
    region.w = mW;
    region.h = mH;
    if (result) {
        for (cTextLabel& label : mStateLabels) {
            if (label.W() == 0 || label.H() == 0) PlaceChild(&label, 0, 0, mW, mH);
        }
        for (cTextLabel& label : mStateLabels) AddChild(&label);
        // Forced because mAppliedState may already equal mState, as with the starting value 2 of
        // both, and then nothing would be copied.
        ApplyState(true);
    }
    return result;
}

bool cPushButton::OnDestroy() {
    cPanel::OnDestroy();
    // After this the button is disabled and has no state images, so a later creation needs both
    // set anew.
    mState = 2;
    for (cSurface& image : mStateImages) image.Release();
    mRegion.Unregister();
    return true;
}

bool cPushButton::SetActive(bool active) {
    const bool result = cPanel::SetActive(active);
    // Must follow the base call, since ReRegister reads mActive. It runs even when the flag is
    // unchanged, which refreshes the registry's copy of the region.
    ReRegister();
    return result;
}

bool cPushButton::OnProcess() {
    cPanel::OnProcess();
    return ApplyState(false);
}

bool cPushButton::OnOverlay() {
    if (mHoverMode == 0 || mState == 2 || !IsHovered()) return true;
    cWidget* target = this;
    if (mHoverOnLabel) {
        if (mState == 0) target = &mStateLabels[0];
        if (mState == 1) target = &mStateLabels[1];
    }
    target->DrawRect(mHoverMode, mHoverColour);
    return true;
}

bool cPushButton::PressedThisFrame(bool* mouse, bool* key) const {
    // Mouse and key are counted apart so that the release can treat them differently. The counts
    // cover the events recorded since ClearEvents was last called.
    cInputRegistry* registry = cInputRegistry::Instance();
    *mouse = registry && registry->CountMatches(MousePart(mRegion.Region())) > 0;
    *key = registry && registry->CountMatches(KeyPart(mRegion.Region())) > 0;
    return *mouse || *key;
}

bool cPushButton::Released() const {
    if (!mKeyPressed && !mMousePressed) return false;
    cInputRegistry* registry = cInputRegistry::Instance();
    // The whole region is asked, so with mouse and key both down the release waits for both. A
    // mouse hold also ends when the cursor leaves the rectangle, so dragging off the button is a
    // release without a mouse click.
    return !registry || !registry->IsHeld(mRegion.Region());
}

void cPushButton::TakePress() {
    bool mouse = false, key = false;
    if (mState != 1 || !PressedThisFrame(&mouse, &key)) return;
    if (mouse) mMousePressed = true;
    if (key) mKeyPressed = true;
    mState = 0;
}

bool cClickButton::OnInput() {
    // Press and release may both fall in one call, so a tap that is over before OnInput runs still
    // counts. A longer press goes from 1 to 0 here, returns at the next test while held, then
    // counts and goes back to 1.
    TakePress();
    if (!Released()) return true;
    // Key and mouse count separately: a hold made with both, released with the cursor over the
    // button, adds two clicks.
    if (mKeyPressed) ++mClickCount;
    if (mMousePressed && IsHovered()) ++mClickCount;
    mState = 1;
    mKeyPressed = mMousePressed = false;
    return true;
}

bool cSelectButton::OnInput() {
    // After a click mState stays 0 and TakePress acts only in state 1, so the state must be set to
    // 1 before another press counts.
    TakePress();
    if (!Released()) return true;
    if (mKeyPressed) ++mClickCount;
    if (mMousePressed) {
        if (IsHovered()) {
            ++mClickCount;
        } else if (!mKeyPressed) {
            mState = 1;
        }
    }
    mKeyPressed = mMousePressed = false;
    return true;
}

bool cToggleButton::OnInput() {
    bool mouse = false, key = false;
    // TakePress is not used, because here a press is taken in state 0 too. Key and mouse in the
    // same frame toggle twice: 1 to 0 and back to 1.
    if (mState != 2 && PressedThisFrame(&mouse, &key)) {
        if (key) {
            mState = mState == 0 ? 1 : 0;
            mKeyPressed = true;
        }
        if (mouse) {
            mState = mState == 0 ? 1 : 0;
            mMousePressed = true;
        }
    }
    if (!Released()) return true;
    if (mKeyPressed) ++mClickCount;
    if (mMousePressed) {
        if (IsHovered()) {
            ++mClickCount;
        } else {
            // Undoes the toggle made by the press: 1 went to 0 and now returns to 1.
            mState = mState == 0 ? 1 : 0;
        }
    }
    mKeyPressed = mMousePressed = false;
    return true;
}
