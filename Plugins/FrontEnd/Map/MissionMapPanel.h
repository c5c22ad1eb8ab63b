#pragma once
// The map with pilot orders: a map view, the flight's roster with the order buttons, and three
// pages each with its switch: 0 view (look at the flight's orders), 1 incoming (accept or
// decline orders received), 2 outgoing (give an order with a target picked on the map). A
// switch button acts half a second after it is pressed.
//
// Generic: a derived screen makes the roster panel, the map view and the switches (the pure
// factories), sets the side before creation, places the roster panel and the pages.
#include <cstdint>
#include <memory>
#include <string>

#include "Include/sRect.h"
#include "Plugins/FrontEnd/Kit/PushButton.h"

class cMapView;
class cRosterPanel;

struct sMapSwitchStyle {
    std::string background;  // none when empty
    sRect picture;
    std::string leftImage, centreImage, rightImage;  // lever left, neither, right pressed
    sRect title, left, right;
};

// A page's control strip: a title, two buttons and a lever picture showing which is pressed.
class cMapSwitch : public cPanel {
  public:
    ~cMapSwitch() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;
    virtual bool GetStyle(sMapSwitchStyle* style) = 0;

    bool SetTexts(int32_t title, int32_t left, int32_t right);
    bool UpdatePicture();

    cSelectButton* LeftButton() { return mLeftButton.get(); }
    cSelectButton* RightButton() { return mRightButton.get(); }
    cTextLabel* Title() { return mTitle.get(); }
    const std::string& PictureImage() const { return mPictureImage; }
    int32_t TitleText() const { return mTitleText; }
    int32_t LeftText() const { return mLeftText; }
    int32_t RightText() const { return mRightText; }

  protected:
    void Release();

    int32_t mTitleText = 0;
    int32_t mLeftText = 0;
    int32_t mRightText = 0;
    std::unique_ptr<cTextLabel> mTitle;
    std::unique_ptr<cSelectButton> mLeftButton, mRightButton;
    std::unique_ptr<cPicture> mPicture;
    std::string mPictureImage;
};

// Who may order whom: the flight slot of the local player against the selected pilot's.
bool MayOrderSlot(int32_t localSlot, int32_t targetSlot);

class cMissionMapPanel : public cPanel {
  public:
    static constexpr uint32_t kSwitchWaitMs = 500;

    ~cMissionMapPanel() override;
    bool OnCreate() override;
    bool OnUpdate() override;
    bool OnDestroy() override;
    bool OnProcess() override;
    virtual cRosterPanel* CreateRosterPanel() = 0;
    virtual cMapView* CreateMapView() = 0;
    virtual cMapSwitch* CreateMapSwitch() = 0;

    bool PlacePages(int32_t x, int32_t y, int32_t w, int32_t h);
    bool ShowPage(int32_t page);
    bool CanGiveOrders();
    bool CanTransmit();

    void SetSide(int32_t side) { mSide = side; }
    int32_t Side() const { return mSide; }
    int32_t Page() const { return mPage; }
    bool IsWaiting() const { return mDebouncing; }
    cMapView* MapView() { return mMapView.get(); }
    cRosterPanel* RosterPanel() { return mRosterPanel.get(); }
    cMapSwitch* ViewSwitch() { return mViewSwitch.get(); }
    cMapSwitch* IncomingSwitch() { return mIncomingSwitch.get(); }
    cMapSwitch* OutgoingSwitch() { return mOutgoingSwitch.get(); }

  protected:
    bool RunViewPage();
    bool RunIncomingPage();
    bool RunOutgoingPage();
    // The half-second wait after a press: true once it has passed. The first pass that sees the
    // press greys the other button out and starts the wait.
    bool WaitAfterPress(cMapSwitch* page, cSelectButton* other);
    void Release();

    bool mJustCreated = false;
    int32_t mPage = -1;
    int32_t mSide = -1;
    std::unique_ptr<cMapView> mMapView;
    std::unique_ptr<cRosterPanel> mRosterPanel;
    std::unique_ptr<cMapSwitch> mIncomingSwitch;
    std::unique_ptr<cMapSwitch> mOutgoingSwitch;
    std::unique_ptr<cMapSwitch> mViewSwitch;
    bool mDebouncing = false;
    uint32_t mDebounceStart = 0;
    bool mPageToRestore = false;  // a re-created container shows its page again
};
