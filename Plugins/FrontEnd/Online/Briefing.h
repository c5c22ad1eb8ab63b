#pragma once
// The briefing of a multiplayer game, where every player waits before take-off: the title by
// game type, the take-off countdown, the ready button, the state of the enemy, the exit button
// and five tabs (aircraft, pilots, tasks, mission map, and the chat below them). A variant per
// game type makes the tabs and decides when the player takes off; the game's flow reads the
// take-off and leave requests. When every aircraft the tab could offer was refused, the ready
// button stays disabled.
#include <cstdint>
#include <memory>

#include "Plugins/FrontEnd/Kit/PushButton.h"
#include "Plugins/FrontEnd/Kit/WideText.h"
#include "Plugins/PaneKit/DataFile.h"

// The page, the flag beside the title and the ready button's pressed look.
inline constexpr sDataFile kBriefingPageFile = {"", "TENBrief.pcx", 640, 480};
inline constexpr sDataFile kBriefingFlagFile = {"", "flag-japan.pcx", 60, 32};
inline constexpr sDataFile kReadyPressedFile = {"", "TENBriefPilotStatusOn.PCX", 116, 17};

class cAircraftTab;
class cChatPanel;
class cMissionTab;
class cPilotList;
class cTasksTab;

// What the enemy status box shows: "No Enemy" for a player alone, else "Planning", or
// "Flying" as soon as any player flies; and the number of the others.
struct sEnemyStatus {
    const char* status = "No Enemy";
    int32_t enemies = 0;
};
bool GetEnemyStatus(sEnemyStatus* out);  // false without the roster

class cBriefing : public cPanel {
  public:
    cBriefing();
    ~cBriefing() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    // The screen's texts go over the sub-panels (the ready button carries two of them), so
    // they are drawn after every panel has painted.
    bool OnOverlay() override;
    bool OnProcess() override;

    virtual void SetTakeOff(bool on) { mTakeOffRequested = on; }
    virtual cAircraftTab* CreateAircraftTab();
    virtual cPilotList* CreatePilotsTab() = 0;
    virtual cTasksTab* CreateTasksTab();
    virtual cMissionTab* CreateMissionTab();
    virtual cChatPanel* CreateChatTab();

    void SetSide(int32_t side) { mSide = side; }
    int32_t Side() const { return mSide; }
    bool LeaveRequested() const { return mLeaveRequested; }
    void ClearLeaveRequest() { mLeaveRequested = false; }
    bool TakeOffRequested() const { return mTakeOffRequested; }

    cToggleButton* ReadyButton() { return &mReady; }
    cClickButton* ExitButton() { return &mExit; }
    cAircraftTab* AircraftTab() { return mAircraftTab.get(); }
    cPilotList* PilotsTab() { return mPilotsTab.get(); }
    cTasksTab* TasksTab() { return mTasksTab.get(); }
    cMissionTab* MissionTab() { return mMissionTab.get(); }
    cChatPanel* ChatTab() { return mChatTab.get(); }
    const cWideText& Title() const { return mTitle; }

  protected:
    virtual void ProcessVariant() {}
    void ReleaseTabs();
    bool HasAllTabs() const;
    void Navigate();
    bool NothingToFly();

    int32_t mSide = -1;
    cToggleButton mReady;
    cClickButton mExit;
    cPanel mFlag;
    bool mLeaveRequested = false;
    bool mTakeOffRequested = false;
    std::unique_ptr<cAircraftTab> mAircraftTab;
    std::unique_ptr<cPilotList> mPilotsTab;
    std::unique_ptr<cTasksTab> mTasksTab;
    std::unique_ptr<cMissionTab> mMissionTab;
    std::unique_ptr<cChatPanel> mChatTab;
    cWideText mTitle;
    cWideText mTexts[5];  // "Take off in", "PILOT STATUS", "PRESS WHEN READY", ...
    // The countdown's end counts once a creation: the briefing may stay up after it.
    bool mCountdownTaken = false;
};

// Starts the game's round alarm until that is done (at once on a player who is not the host).
class cRoundBriefing : public cBriefing {
  public:
    bool OnCreate() override;

  protected:
    void ProcessVariant() override;
    void StartRoundAlarm();

    bool mStartAlarmPending = false;
};

class cFreeForAllBriefing : public cRoundBriefing {
  public:
    cPilotList* CreatePilotsTab() override;
};

class cEngagementBriefing : public cRoundBriefing {
  public:
    cPilotList* CreatePilotsTab() override;
};

// Ready only marks the player ready: all take off together once every player is ready.
class cMissionBriefing : public cRoundBriefing {
  public:
    bool OnCreate() override;
    void SetTakeOff(bool on) override { mWaitForAll = on; }
    void ResetTakeOff();
    cPilotList* CreatePilotsTab() override;
    bool WaitingForAll() const { return mWaitForAll; }

  protected:
    void ProcessVariant() override;

  private:
    bool mWaitForAll = false;
};
