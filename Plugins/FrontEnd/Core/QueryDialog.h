#pragma once
// The modal question box: a title, a body text and one (OK) or two (OK, CANCEL) buttons,
// answered with the mouse or with Enter and Escape. The backdrop form freezes the picture that
// was on the screen when it appeared.
#include <memory>

#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Kit/ImagePanel.h"
#include "Plugins/FrontEnd/Kit/PushButton.h"

// The dialog's panel, its title strip and its buttons' look.
inline constexpr sDataFile kQueryPanelFile = {"", "QueryDialogPanel.pcx", 374, 251};
inline constexpr sDataFile kQueryTitleFile = {"", "QueryDialogTitle.pcx", 308, 45};
inline constexpr sDataFile kQueryButtonFile = {"", "QueryDialogButton.pcx", 102, 45};

inline constexpr int32_t kTextOk = 3;
inline constexpr int32_t kTextCancel = 4;

class cQueryDialog : public cPanel {
  public:
    static constexpr int32_t kWidth = kQueryPanelFile.width;
    static constexpr int32_t kHeight = kQueryPanelFile.height;

    cQueryDialog() { mTopmost = true; }
    ~cQueryDialog() override;

    void PlaceCentred(cPanel* parent);
    void SetMode(int32_t mode) { mMode = mode; }  // 1 one button, 2 two
    void SetTexts(int32_t titleTextId, int32_t bodyTextId) {
        mTitleTextId = titleTextId;
        mBodyTextId = bodyTextId;
    }
    int32_t Answer() const { return mAnswer; }  // 0 none, 1 OK, 2 CANCEL
    int32_t Mode() const { return mMode; }

    // A missing image draws nothing but fails nothing: the host's fatal message waits on this
    // dialog, so it must always come up and be answerable.
    bool OnCreate() override;
    bool OnProcess() override;
    bool OnDestroy() override;

    cImagePanel* TitleBox() { return mTitle.get(); }
    cTextLabel* Body() { return mBody.get(); }
    cClickButton* Button(int32_t index);  // 0 A, 1 B, 2 C; null when not made

  private:
    void DeleteChildren();
    bool SetupButton(cClickButton* button, int32_t x, int32_t textId, int32_t key);

    bool mSavedCursorVisible = false;
    int32_t mTitleTextId = 0;
    int32_t mBodyTextId = 0;
    int32_t mMode = 0;
    int32_t mAnswer = 0;
    std::unique_ptr<cImagePanel> mTitle;
    std::unique_ptr<cTextLabel> mBody;
    std::unique_ptr<cClickButton> mButtons[3];
};

class cBackdropQueryDialog : public cQueryDialog {
  public:
    bool OnCreate() override;
    bool OnPaint() override;
    bool OnDestroy() override;

  private:
    std::unique_ptr<cSurface> mBackdrop;
};
