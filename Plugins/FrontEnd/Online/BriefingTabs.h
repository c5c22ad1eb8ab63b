#pragma once
// Two of the briefing's tabs: the tasks tab with the scenario's briefing for the player's side
// and the way to the map, and the mission map tab: the mission map with the briefing's looks of
// its roster, map view and switches, and a way back to the tasks.
#include <cstdint>

#include "Plugins/FrontEnd/Map/MapView.h"
#include "Plugins/FrontEnd/Map/MissionMapPanel.h"
#include "Plugins/FrontEnd/Map/RosterPanel.h"
#include "Plugins/PaneKit/DataFile.h"

// The tasks tab and its way to the map (on, off, disabled); the map tab's roster panel, a roster
// row, a pilot order button (on, off, disabled) and the page switch's lever thrown left,
// upright and right (sprites at the lever's slot).
inline constexpr sDataFile kTasksTabFile = {"", "Tbtasks.pcx", 554, 257};
inline constexpr sDataFile kGotoMapFiles[] = {
    {"", "TbMsGotoMapOn.PCX", 129, 17},
    {"", "TbMsGotoMapOff.PCX", 129, 17},
    {"", "TbMsGotoMapDisabled.PCX", 129, 17},
};
inline constexpr sDataFile kMapPilotPanelFile = {"", "TBMapPilotPanel.pcx", 188, 273};
inline constexpr sDataFile kMapPilotRowFile = {"", "TBMapPilotRosterPanel.pcx", 68, 46};
inline constexpr sDataFile kMapPilotOrderFiles[] = {
    {"", "TbMapPilotOrderOn.PCX", 80, 19},
    {"", "TbMapPilotOrderOff.PCX", 80, 19},
    {"", "TbMapPilotOrderDisabled.PCX", 80, 19},
};
inline constexpr sDataFile kMapSwitchLeverFiles[] = {
    {"", "TbMapSwitchFirst.tga", 48, 64},
    {"", "TbMapSwitchCenter.tga", 48, 64},
    {"", "TbMapSwitchLast.tga", 48, 64},
};

class cTasksTab : public cPanel {
  public:
    ~cTasksTab() override;
    bool OnCreate() override;
    bool OnProcess() override;

    void SetSide(int32_t side) { mSide = side; }
    int32_t Side() const { return mSide; }
    // Navigation requests, read and cleared by the briefing.
    bool ToAircraft() const { return mToAircraft; }
    bool ToPilotList() const { return mToPilotList; }
    bool ToMap() const { return mToMap; }
    void ClearToAircraft() { mToAircraft = false; }
    void ClearToPilotList() { mToPilotList = false; }
    void ClearToMap() { mToMap = false; }

    cClickButton* RightLowerButton() { return &mRightLower; }
    cClickButton* LeftUpperButton() { return &mLeftUpper; }
    cClickButton* MapButton() { return &mToMapButton; }
    cTextLabel* BriefingLabel() { return &mBriefing; }

  private:
    int32_t mSide = -1;
    bool mToAircraft = false;
    bool mToPilotList = false;
    bool mToMap = false;
    cClickButton mRightLower;
    cClickButton mLeftUpper;
    cClickButton mToMapButton;
    cTextLabel mBriefing;
};

// The briefing's looks of the map pages.
class cBriefingRosterList : public cRosterList {
  public:
    bool GetStyle(sRosterListStyle* style) override;
};

class cBriefingOrdersPanel : public cPilotOrdersPanel {
  public:
    bool GetStyle(sPilotOrdersStyle* style) override;
};

class cBriefingRosterPanel : public cRosterPanel {
  public:
    ~cBriefingRosterPanel() override;
    bool OnCreate() override;
    bool GetStyle(sRosterPanelStyle* style) override;
    cRosterList* CreateRow() override { return new cBriefingRosterList; }
    cPilotOrdersPanel* CreateOrderButton() override { return new cBriefingOrdersPanel; }
};

class cBriefingMapView : public cMapView {
  public:
    bool GetStyle(sMapViewStyle* style) override;
};

class cBriefingMapSwitch : public cMapSwitch {
  public:
    bool GetStyle(sMapSwitchStyle* style) override;
};

class cMissionTab : public cMissionMapPanel {
  public:
    ~cMissionTab() override;
    bool OnCreate() override;
    bool OnProcess() override;
    cRosterPanel* CreateRosterPanel() override { return new cBriefingRosterPanel; }
    cMapView* CreateMapView() override { return new cBriefingMapView; }
    cMapSwitch* CreateMapSwitch() override { return new cBriefingMapSwitch; }

    bool ToTasks() const { return mToTasks; }
    void ClearToTasks() { mToTasks = false; }
    cClickButton* BackButton() { return &mBack; }

  private:
    bool mToTasks = false;
    cClickButton mBack;
};
