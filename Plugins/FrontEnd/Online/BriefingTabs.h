#pragma once
// Two of the briefing's tabs: the tasks tab with the scenario's briefing for the player's side
// and the way to the map, and the mission map tab: the mission map with the briefing's looks of
// its roster, map view and switches, and a way back to the tasks.
#include <cstdint>

#include "Plugins/FrontEnd/Map/MapView.h"
#include "Plugins/FrontEnd/Map/MissionMapPanel.h"
#include "Plugins/FrontEnd/Map/RosterPanel.h"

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
