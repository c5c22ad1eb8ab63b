#pragma once
// The solo flight page: one flight from the start splash (whose start request has the host
// start the game) through the briefing and the flight to the debriefing or, for training, the
// training result. It watches the running game for its end, ends the game through the end
// request whichever way the flight ends, and then asks the controller for the main menu or
// the setup page.
#include <memory>

#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/Splashes.h"
#include "Plugins/FrontEnd/Solo/SoloInFlightPage.h"
#include "Plugins/FrontEnd/Solo/SoloPages.h"

class cSoloFlightPage : public cPanel {
  public:
    ~cSoloFlightPage() override;

    // False while the start splash is up (the world is drawn under it) and while flying with
    // no panel open; true on the briefing, the debriefing and the training result.
    bool GetCoveringAnswer() const;

    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    // Written by the controller before the page opens.
    int32_t mSide = -1;
    int32_t mMode = -1;
    // Read and cleared by the controller.
    bool mReturnToSetup = false;
    bool mReturnToMenu = false;

    bool IsWon() const { return mWon; }
    bool IsEndRequested() const { return mEnd.IsRequested(); }
    cStartSplash* Splash() { return mSplash.get(); }
    cSoloBriefing* Briefing() { return mBriefing.get(); }
    cSoloInFlightPage* InFlight() { return mInFlight.get(); }
    cTrainingResult* TrainingResult() { return mTrainingResult.get(); }
    cSoloDebriefing* Debriefing() { return mDebriefing.get(); }

  private:
    void DeletePages();
    void LeaveRosterSide();
    void PollGameOver();

    bool mJustCreated = false;
    bool mWon = false;
    cEndHandshake mEnd;
    bool mJoined = false;
    std::unique_ptr<cStartSplash> mSplash;
    std::unique_ptr<cSoloBriefing> mBriefing;
    std::unique_ptr<cSoloInFlightPage> mInFlight;
    std::unique_ptr<cTrainingResult> mTrainingResult;
    std::unique_ptr<cSoloDebriefing> mDebriefing;
};

// Whether the player's side won a game that ended in the given state: the side whose points
// were used up is the one that reached its goal (2 the Allied side, 5 the Axis side).
bool IsWinForSide(int32_t gameState, int32_t side);
