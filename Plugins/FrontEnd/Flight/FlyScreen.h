#pragma once
// The front end's screen while the player flies. It paints nothing of its own, so the host
// draws the world under it, and reacts to a few keys: M toggles the full-screen flight map (the
// map with the units, the flight's roster and the eight pilot orders), Escape asks whether to
// quit the flight. The host cursor shows only while a panel is open; the front end's music is
// stopped for the flight and plays again after it.
#include <cstdint>
#include <memory>

#include "Platform/VirtualKeys.h"
#include "Plugins/FrontEnd/Core/QueryDialog.h"
#include "Plugins/FrontEnd/Flight/FlightPanels.h"
#include "Plugins/FrontEnd/Flight/FlyLooks.h"
#include "Plugins/FrontEnd/Kit/HotSpotPanel.h"

inline constexpr sDataFile kFlyMapPanelFile = {"", "FlyMapPanel.pcx", 640, 480};

// The flight map: the mission map in its in-flight looks. A Ctrl+left click on an aircraft of
// the player's own flight hands that aircraft to the local user.
class cFlyMapPanel : public cMissionMapPanel {
  public:
    ~cFlyMapPanel() override;

    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;
    cRosterPanel* CreateRosterPanel() override { return new cFlyRosterPanel; }
    cMapView* CreateMapView() override { return new cFlyMapView; }
    cMapSwitch* CreateMapSwitch() override { return new cFlyMapSwitch; }

    cHotSpotPanel* PickHotSpot() { return mPick.get(); }

  private:
    void TakeOverSelection();

    bool mJustCreated = false;
    std::unique_ptr<cHotSpotPanel> mPick;
};

class cFlyScreen : public cPanel {
  public:
    static constexpr int32_t kKeyEscape = VK_ESCAPE;
    static constexpr int32_t kKeyMap = 77;
    static constexpr int32_t kQuitTitleText = 200;
    static constexpr int32_t kQuitBodyText = 201;

    ~cFlyScreen() override;

    // True while the flight map or the kneeboard is open: the owner page then covers the world.
    bool HasOpenPanel() const;

    bool OnCreate() override;  // false without the player's craft or the services
    bool OnDestroy() override;
    bool OnProcess() override;
    bool OnUpdate() override;

    // The owner page's chat overlay. Its chat line lies over the lower edge of the map's page
    // switch and every button counts the clicks inside its own region, so while a panel covers
    // the world the chat line takes no clicks (typing still starts from the keyboard).
    void SetChatOverlay(cFlightChatOverlay* overlay) { mChatOverlay = overlay; }

    bool mLeaveRequested = false;  // the player confirmed the quit; read and cleared by the owner
    int32_t mSide = -1;            // written by the owner before it opens the screen

    cHotSpotPanel* EscapeHotSpot() { return mEscape.get(); }
    cHotSpotPanel* MapHotSpot() { return mMapKey.get(); }
    cHotSpotPanel* KneeboardHotSpot() { return mKneeboardKey.get(); }
    cFlyMapPanel* MapPanel() { return mMap.get(); }
    cFlyKneeboardPanel* Kneeboard() { return mKneeboard.get(); }
    cQueryDialog* QuitDialog() { return mQuitDialog.get(); }

  private:
    void DeleteChildren();
    // Opens one of the two full-screen panels or closes it again; the other closes.
    void TogglePanel(cPanel* panel, cPanel* other);

    bool mJustCreated = false;
    cFlightChatOverlay* mChatOverlay = nullptr;
    std::unique_ptr<cHotSpotPanel> mEscape, mMapKey, mKneeboardKey;
    std::unique_ptr<cFlyMapPanel> mMap;
    std::unique_ptr<cFlyKneeboardPanel> mKneeboard;
    std::unique_ptr<cQueryDialog> mQuitDialog;
};
