#pragma once
// The page that is open while the player flies a solo game: transparent, so the host draws the
// world under it, with the host cursor hidden and the front end's music stopped. Escape asks
// whether to quit the flight; a yes raises the leave request the flight page reads.
#include <memory>

#include "Plugins/FrontEnd/Core/QueryDialog.h"
#include "Plugins/FrontEnd/Kit/HotSpotPanel.h"

class cSoloInFlightPage : public cPanel {
  public:
    static constexpr int32_t kKeyEscape = 27;
    static constexpr int32_t kQuitTitleText = 200;
    static constexpr int32_t kQuitBodyText = 201;

    ~cSoloInFlightPage() override;

    // True while a panel of the page covers the world; this page has none.
    bool HasOpenPanel() const { return false; }

    bool OnCreate() override;  // false without the player's craft or the services
    bool OnDestroy() override;
    bool OnProcess() override;

    bool mLeaveRequested = false;  // read and cleared by the flight page
    int32_t mSide = -1;            // written by the flight page before it opens the page

    cHotSpotPanel* EscapeHotSpot() { return mEscape.get(); }
    cQueryDialog* QuitDialog() { return mQuitDialog.get(); }

  private:
    void DeleteChildren();

    bool mJustCreated = false;
    std::unique_ptr<cHotSpotPanel> mEscape;
    std::unique_ptr<cQueryDialog> mQuitDialog;
};
