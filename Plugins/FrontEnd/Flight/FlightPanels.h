#pragma once
// The panels that live on the in-flight screens: the chat overlay (the chat line at the bottom
// with its ALL/TEAM switch, the chat log above it in two sizes, a blinking caret while the
// player types), the kneeboard with the player's aircraft status card, and the rearm dialog in
// which a rejuvinated player picks a new aircraft and loadout.
#include <cstdint>
#include <memory>

#include "Platform/VirtualKeys.h"
#include "Plugins/FrontEnd/Aircraft/AircraftTab.h"
#include "Plugins/FrontEnd/Kit/HotSpotPanel.h"
#include "Plugins/FrontEnd/Kit/ImagePanel.h"
#include "Plugins/FrontEnd/Kit/PushButton.h"
#include "Plugins/PaneKit/DataFile.h"

// The kneeboard, the status card a flyable type keeps in its own folder (not the front end's),
// the rearm dialog's title strip and its DONE button's on, off and disabled looks.
inline constexpr sDataFile kKneeboardFile = {"", "kneeboard.pcx", 640, 480};
inline constexpr sDataFile kStatusCardFile = {"", "status.pcx", 304, 253};
inline constexpr sDataFile kRearmTitleFile = {"", "FlyRearmDialogTitle.pcx", 554, 56};
inline constexpr sDataFile kRearmDoneFiles[] = {
    {"", "FlyRearmDialogButtonOn.pcx", 158, 19},
    {"", "FlyRearmDialogButtonOff.pcx", 158, 19},
    {"", "FlyRearmDialogButtonDisabled.pcx", 158, 19},
};

// The chat log's three sizes, in the order Ctrl+X moves through them.
enum class eChatLogSize : int32_t { kLarge, kSmall, kClosed };

class cFlightChatOverlay : public cPanel {
  public:
    static constexpr int32_t kFont = 3010;
    static constexpr int32_t kLineX = 50;
    static constexpr int32_t kLineY = 459;
    static constexpr int32_t kLineWidth = 418;
    static constexpr int32_t kKeyTab = VK_TAB;
    // With Ctrl: X alone is the keyboard's trigger, and firing must leave the log as it is.
    static constexpr int32_t kKeyX = 88;

    ~cFlightChatOverlay() override;

    bool OnCreate() override;  // false without the services or the roster
    bool OnDestroy() override;
    bool OnProcess() override;
    bool OnOverlay() override;

    eChatLogSize LogSize() const;
    // Whether the caret shows at a clock reading: in odd half-seconds only.
    static bool IsCaretPhase(uint32_t nowMs) { return (nowMs / 500) % 2 == 1; }

    cToggleButton* Switch() { return mSwitch.get(); }
    // Whether a click on the chat line starts typing.
    void SetLineClickable(bool clickable);
    cToggleButton* LineButton() { return mLineButton.get(); }
    cHotSpotPanel* LogSizeHotSpot() { return mLogSize.get(); }
    cTextLabel* LargeLog() { return mLargeLog.get(); }
    cTextLabel* SmallLog() { return mSmallLog.get(); }
    cTextLabel* Line() { return mLine.get(); }
    int32_t CaretX() const { return mCaretX; }
    bool CaretDrawn() const { return mCaretDrawn; }  // by the last overlay pass

  private:
    void DeleteChildren();
    void UpdateLog();
    void UpdateLine();
    void CycleLogSize();
    bool LoadCaret();

    std::unique_ptr<cToggleButton> mSwitch;
    std::unique_ptr<cToggleButton> mLineButton;
    std::unique_ptr<cHotSpotPanel> mLogSize;
    std::unique_ptr<cTextLabel> mLargeLog, mSmallLog, mLine;
    int32_t mCaretX = 0;
    // The caret's two images, loaded at its first showing and kept for the overlay's life.
    cSurface mCaretShadow, mCaretLight;
    bool mCaretTried = false;
    bool mCaretDrawn = false;
};

class cFlyKneeboardPanel : public cPanel {
  public:
    ~cFlyKneeboardPanel() override;
    bool OnCreate() override;
    bool OnDestroy() override;

    cPicture* StatusCard() { return mCard.get(); }

  private:
    bool mJustCreated = false;
    std::unique_ptr<cPicture> mCard;
};

class cRearmDialog : public cPanel {
  public:
    static constexpr int32_t kWidth = 554;
    static constexpr int32_t kHeight = 313;

    cRearmDialog() { mTopmost = true; }
    ~cRearmDialog() override;

    bool OnCreate() override;  // false without the services or the player's craft
    bool OnDestroy() override;
    bool OnProcess() override;

    int32_t mSide = -1;      // written by the owner before it opens the dialog
    bool mFinished = false;  // DONE was clicked; the owner closes the dialog

    cImagePanel* Title() { return mTitle.get(); }
    cAircraftTab* AircraftTab() { return mTab.get(); }
    cClickButton* DoneButton() { return mDone.get(); }

  private:
    void DeleteChildren();

    std::unique_ptr<cImagePanel> mTitle;
    std::unique_ptr<cAircraftTab> mTab;
    std::unique_ptr<cClickButton> mDone;
    bool mJustCreated = false;
    bool mSavedCursor = false;
};
