#pragma once
// The multiplayer front end: it picks the game's flow (free for all, engagement or mission) from
// the game types the options' scenario lists, has the host prepare each game (the host player
// names the scenario), opens the flow anew for every game once the game is prepared, and tells
// the local user each time a game is finished or the next one is wanted. A player who is
// through with the game (its flow is done) ends the program: there is no other page to go to,
// and leaving is what has the server keep his career.
#include <cstdint>
#include <memory>

#include "Include/sPilotRecord.h"
#include "Plugins/FrontEnd/Desktop/PageController.h"
#include "Plugins/FrontEnd/Kit/HotSpotPanel.h"
#include "Plugins/FrontEnd/Kit/TextLabel.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Online/OnlineFlows.h"

class cModeFlags;

class cOnlineController : public cPageController {
  public:
    ~cOnlineController() override;

    // False before creation; the flow's answer while it is up; true otherwise (also without a
    // flow: nothing is shown over the world then).
    bool IsCoveringScreen() const;
    bool GetCoveringAnswer() override { return IsCoveringScreen(); }
    // True once after the flow reported that the player is done and the local user was told.
    bool TakeQuitRequest() override;
    void SetSide(int32_t side) override { mSide = side; }

    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;
    bool OnPaint() override;

    int32_t Side() const { return mSide; }
    int32_t GameType() const { return mGameType; }  // -1 without a flow
    bool IsWaitingForPrepare() const { return mWaitingForPrepare; }
    // A player who joined between two games waits for the next one.
    bool IsAwaitingNextGame() const { return mAwaitingNextGame; }
    cOnlinePage* Flow() { return mFlow.get(); }
    const cTextLabel* LeaveHint() const { return mLeaveHint.get(); }  // null until offered

  private:
    void MakeFlow();
    // The host player's scenario becomes the one the host prepares; false when that failed.
    bool PrepareHostScenario();
    void RequestPrepare(cModeFlags* flags, bool pilotPreparing);
    void StepPrepare(cModeFlags* flags);
    void StepAwaitNextGame(cModeFlags* flags);
    void KeepCareer();
    void StepReports(cModeFlags* flags);
    // Without a flow (the game's map was refused) Escape or a click is the way out.
    void OfferLeave();

    bool mWaitingForPrepare = false;
    bool mAwaitingNextGame = false;
    bool mQuitRequested = false;
    // Set while the user request of the flow's last report is outstanding.
    cUserHandshake mUserRequest;
    int32_t mSide = -1;
    int32_t mGameType = -1;
    // The career as the server loaded it and the games' table at that time: what the player
    // earns in the games (the games' table adds up over the session) goes into the career, which
    // the server keeps when the player leaves.
    bool mCareerTaken = false;
    int32_t mCareerBase[kPilotStatEntries] = {};
    int32_t mGamesBase[kPilotStatEntries] = {};
    std::unique_ptr<cOnlinePage> mFlow;
    std::unique_ptr<cHotSpotPanel> mLeave;
    std::unique_ptr<cTextLabel> mLeaveHint;  // on mLeave, made with it
};
