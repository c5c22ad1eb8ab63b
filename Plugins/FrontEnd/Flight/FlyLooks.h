#pragma once
// The in-flight looks of the generic map parts: the flight map's roster panel with its rows and
// order buttons, its map view and its page switches. Each copies a constant table of rectangles,
// colours and image names into its base's style record whenever the part is created.
#include <cstdint>

#include "Plugins/FrontEnd/Map/MapView.h"
#include "Plugins/FrontEnd/Map/MissionMapPanel.h"
#include "Plugins/FrontEnd/Map/RosterPanel.h"

// The eight pilot orders, in order-kind order: their captions are texts 130 to 137.
inline constexpr int32_t kFlyOrderKinds = 8;
inline constexpr int32_t kFlyOrderFirstText = 130;
// The images of order kind 0 to 7 in its three states (0 On, 1 Off, 2 Disabled); null for a
// kind out of range.
const char* FlyOrderImage(int32_t kind, int32_t state);

class cFlyRosterList : public cRosterList {
  public:
    bool GetStyle(sRosterListStyle* style) override;
};

class cFlyOrdersPanel : public cPilotOrdersPanel {
  public:
    bool GetStyle(sPilotOrdersStyle* style) override;
};

class cFlyRosterPanel : public cRosterPanel {
  public:
    bool GetStyle(sRosterPanelStyle* style) override;
    cRosterList* CreateRow() override { return new cFlyRosterList; }
    cPilotOrdersPanel* CreateOrderButton() override { return new cFlyOrdersPanel; }
};

class cFlyMapView : public cMapView {
  public:
    bool GetStyle(sMapViewStyle* style) override;
};

class cFlyMapSwitch : public cMapSwitch {
  public:
    bool GetStyle(sMapSwitchStyle* style) override;
};
