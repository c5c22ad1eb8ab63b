#pragma once
// The three-state push button (0 pressed or selected, 1 normal, 2 disabled; only state 1
// counts a new press), with an image and a label per state, and its click behaviours.
#include "Plugins/FrontEnd/Kit/InputRegion.h"
#include "Plugins/FrontEnd/Kit/Panel.h"
#include "Plugins/FrontEnd/Kit/TextLabel.h"

class cPushButton : public cPanel {
  public:
    static constexpr int32_t kStates = 3;

    ~cPushButton() override;

    // Every per-state operation is false for a state other than 0, 1 and 2; the forms for all
    // three states stop at the first failure.
    bool CopyStateImage(int32_t state, const cSurface& source);
    bool LoadStateImage(int32_t state, const char* folderName, const char* fileName);
    bool LoadImages(const char* folder0, const char* file0, const char* folder1, const char* file1,
                    const char* folder2, const char* file2);
    bool SetLabelShown(int32_t state, bool shown);
    bool ShowLabels(bool shown);
    bool SetupStateLabel(int32_t state, int32_t fontId, int32_t hAlign, int32_t vAlign,
                         int32_t textId, const sColor& colour, int32_t top, int32_t bottom,
                         int32_t left, int32_t right);
    bool SetupLabels(int32_t fontId, int32_t hAlign, int32_t vAlign, int32_t textId,
                     const sColor& colour, int32_t top, int32_t bottom, int32_t left,
                     int32_t right);
    bool PlaceStateLabel(int32_t state, int32_t x, int32_t y, int32_t w, int32_t h);
    bool PlaceLabels(int32_t x, int32_t y, int32_t w, int32_t h);
    bool SetStateTextId(int32_t state, int32_t textId);
    bool SetTextId(int32_t textId);
    bool SetStateText(int32_t state, const cWideText& text);
    bool SetText(const cWideText& text);
    bool SetStateAltColor(int32_t state, const sColor& colour, int32_t a, int32_t b);
    bool SetAltColor(const sColor& colour, int32_t a, int32_t b);
    void SetRegion(const cInputRegion& region);
    void ReRegister();
    bool IsHovered() const;
    bool ApplyState(bool force);

    bool OnCreate() override;
    bool OnDestroy() override;
    bool SetActive(bool active) override;
    bool OnInput() override { return true; }  // the click behaviours count
    bool OnProcess() override;
    bool OnOverlay() override;

    int32_t State() const { return mState; }
    void SetState(int32_t state) { mState = state; }
    int32_t AppliedState() const { return mAppliedState; }
    int32_t ClickCount() const { return mClickCount; }
    void ResetClickCount() { mClickCount = 0; }
    cTextLabel* StateLabel(int32_t state);
    cSurface* StateImage(int32_t state);
    const cInputRegion& Region() const { return mRegion.Region(); }
    cInputRegion& Region() { return mRegion.Region(); }
    int32_t RegionId() const { return mRegion.RegionId(); }
    void SetHover(int32_t mode, int32_t colour, bool onLabel) {
        mHoverMode = mode;
        mHoverColour = colour;
        mHoverOnLabel = onLabel;
    }

  protected:
    static bool ValidState(int32_t state) { return state >= 0 && state < kStates; }
    bool PressedThisFrame(bool* mouse, bool* key) const;
    bool Released() const;  // a press is held no longer
    // An up button (state 1) pressed this frame goes down, remembering by mouse or key.
    void TakePress();

    int32_t mState = 2;
    int32_t mAppliedState = 2;
    int32_t mClickCount = 0;
    bool mKeyPressed = false;
    bool mMousePressed = false;
    cSurface mStateImages[kStates];
    cTextLabel mStateLabels[kStates];
    bool mLabelShown[kStates] = {false, false, false};
    cRegionHolder mRegion;
    int32_t mHoverMode = 0;
    int32_t mHoverColour = 0;
    bool mHoverOnLabel = false;
};

// Counts a click on release; a mouse press counts only when released over the button.
class cClickButton : public cPushButton {
  public:
    bool OnInput() override;
};

// Stays selected (state 0) after a click; a mouse press released outside returns to 1.
class cSelectButton : public cPushButton {
  public:
    bool OnInput() override;
};

// Each press toggles 0 and 1; a mouse press released outside toggles back without a click.
class cToggleButton : public cPushButton {
  public:
    bool OnInput() override;
};
