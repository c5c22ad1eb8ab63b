#pragma once
// The in-flight looks of the generic map parts: the flight map's roster panel with its rows and
// order buttons, its map view and its page switches. Each copies a constant table of rectangles,
// colours and image names into its base's style record whenever the part is created.
#include <cstdint>

#include "Plugins/FrontEnd/Map/MapView.h"
#include "Plugins/FrontEnd/Map/MissionMapPanel.h"
#include "Plugins/FrontEnd/Map/RosterPanel.h"
#include "Plugins/PaneKit/DataFile.h"

// The eight pilot orders, in order-kind order: their captions are texts 130 to 137.
inline constexpr int32_t kFlyOrderKinds = 8;
inline constexpr int32_t kFlyOrderFirstText = 130;
// The order buttons' looks, by order kind and state (0 On, 1 Off, 2 Disabled).
inline constexpr sDataFile kFlyOrderFiles[kFlyOrderKinds][3] = {
    {{"", "FlyMapPilotOrderEscortOn.PCX", 46, 45},
     {"", "FlyMapPilotOrderEscortOff.PCX", 46, 45},
     {"", "FlyMapPilotOrderEscortDisabled.PCX", 46, 45}},
    {{"", "FlyMapPilotOrderBombOn.PCX", 46, 45},
     {"", "FlyMapPilotOrderBombOff.PCX", 46, 45},
     {"", "FlyMapPilotOrderBombDisabled.PCX", 46, 45}},
    {{"", "FlyMapPilotOrderTorpedoOn.PCX", 46, 45},
     {"", "FlyMapPilotOrderTorpedoOff.PCX", 46, 45},
     {"", "FlyMapPilotOrderTorpedoDisabled.PCX", 46, 45}},
    {{"", "FlyMapPilotOrderStrafeOn.PCX", 46, 45},
     {"", "FlyMapPilotOrderStrafeOff.PCX", 46, 45},
     {"", "FlyMapPilotOrderStrafeDisabled.PCX", 46, 45}},
    {{"", "FlyMapPilotOrderInterceptOn.PCX", 46, 45},
     {"", "FlyMapPilotOrderInterceptOff.PCX", 46, 45},
     {"", "FlyMapPilotOrderInterceptDisabled.PCX", 46, 45}},
    {{"", "FlyMapPilotOrderPatrolOn.PCX", 46, 45},
     {"", "FlyMapPilotOrderPatrolOff.PCX", 46, 45},
     {"", "FlyMapPilotOrderPatrolDisabled.PCX", 46, 45}},
    {{"", "FlyMapPilotOrderCapOn.PCX", 46, 45},
     {"", "FlyMapPilotOrderCapOff.PCX", 46, 45},
     {"", "FlyMapPilotOrderCapDisabled.PCX", 46, 45}},
    {{"", "FlyMapPilotOrderKamikaziOn.PCX", 46, 45},
     {"", "FlyMapPilotOrderKamikaziOff.PCX", 46, 45},
     {"", "FlyMapPilotOrderKamikaziDisabled.PCX", 46, 45}},
};
// The roster strip, one roster row, the page switch's panel and its lever thrown left, upright
// and right (sprites at the lever's slot).
inline constexpr sDataFile kFlyRosterPanelFile = {"", "FlyMapPanelRoster.pcx", 114, 395};
inline constexpr sDataFile kFlyRosterRowFile = {"", "FlyMapPanelRosterButton.pcx", 54, 38};
inline constexpr sDataFile kFlySwitchPanelFile = {"", "FlyMapSwitchPanel.pcx", 168, 48};
inline constexpr sDataFile kFlySwitchLeverFiles[] = {
    {"", "FlyMapSwitchFirst.tga", 60, 32},
    {"", "FlyMapSwitchCenter.tga", 60, 32},
    {"", "FlyMapSwitchLast.tga", 60, 32},
};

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
