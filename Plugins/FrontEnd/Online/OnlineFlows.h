#pragma once
// One multiplayer game from start to end, as a full-screen panel owning its pages: the start
// splash (its start request has the host start the game), the briefing of the game type, the
// flight page and the debriefing; a free-for-all ends on a picture the player clicks away. The
// game ends through the end request whichever way the player leaves it; the flow then tells the
// controller that it is done, or that the next game is wanted.
#include <cstdint>
#include <memory>

#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Model/Splashes.h"
#include "Plugins/FrontEnd/Online/Briefing.h"
#include "Plugins/FrontEnd/Online/Debriefing.h"
#include "Plugins/FrontEnd/Online/OnlineFlightPages.h"

// The picture a free-for-all ends on.
inline constexpr sDataFile kEndSplashFile = {"", "endsplashscreen.pcx", 640, 480};

class cOnlinePage : public cPanel {
  public:
    ~cOnlinePage() override;

    // False before creation; true while no flight page is up (the splashes and the briefing
    // and debriefing pages cover the world); in flight, whether a panel covers it.
    virtual bool IsCoveringScreen() const;

    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    // Read and cleared by the controller.
    bool mDone = false;
    bool mNextGame = false;
    // Written by the controller before the flow opens.
    int32_t mSide = -1;
    bool mHasNext = false;

    bool IsEndRequested() const { return mEndRequested; }
    cStartSplash* StartSplash() { return mStartSplash.get(); }
    cBriefing* Briefing() { return mBriefing.get(); }
    cOnlineFlightPage* FlightPage() { return mFlight.get(); }
    cDebriefing* Debriefing() { return mDebriefing.get(); }

  protected:
    virtual cBriefing* CreateBriefing() = 0;
    virtual cOnlineFlightPage* CreateFlightPage() = 0;
    // The player is through with the game, leaving the page given: done, or first the end
    // picture.
    virtual void Finish(cPanel*) { mDone = true; }
    virtual void OnGameOverInFlight() {}
    virtual void OnNextGame() {}

    bool RequestEnd();
    void PollEndDone();
    bool EndHandshakeDone();  // raises the end request if need be; true once it was carried out
    bool PollGameOver();
    void OpenDebriefing();

    bool mEndRequested = false;
    bool mEndDone = false;
    std::unique_ptr<cStartSplash> mStartSplash;
    std::unique_ptr<cBriefing> mBriefing;
    std::unique_ptr<cOnlineFlightPage> mFlight;
    std::unique_ptr<cDebriefing> mDebriefing;

  private:
    void DeletePages();
    void StepStartSplash();
    void StepBriefing();
    void StepFlightPage();
    void StepDebriefing();
};

class cFreeForAllFlow : public cOnlinePage {
  public:
    ~cFreeForAllFlow() override;

    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    cFreeForAllBriefing* FreeForAllBriefing();
    cClickSplash* EndSplash() { return mEndSplash.get(); }

  protected:
    cBriefing* CreateBriefing() override { return new cFreeForAllBriefing; }
    cOnlineFlightPage* CreateFlightPage() override { return new cFreeForAllFlightPage; }
    void Finish(cPanel* leftPage) override;

  private:
    void ShowEndSplash();

    std::unique_ptr<cClickSplash> mEndSplash;
};

class cEngagementFlow : public cOnlinePage {
  public:
    cEngagementFlightPage* EngagementFlightPage();

  protected:
    cBriefing* CreateBriefing() override { return new cEngagementBriefing; }
    cOnlineFlightPage* CreateFlightPage() override { return new cEngagementFlightPage; }
};

class cMissionFlow : public cOnlinePage {
  public:
    bool OnCreate() override;

    cMissionBriefing* MissionBriefing();

  protected:
    cBriefing* CreateBriefing() override { return new cMissionBriefing; }
    cOnlineFlightPage* CreateFlightPage() override { return new cMissionFlightPage; }
    // The game is marked seen and its time alarm stopped.
    void OnGameOverInFlight() override;
    // The next game starts from a briefing that waits for its own take-off again.
    void OnNextGame() override;
};
