/*
 * Runs one flight as a chain of child pages advanced by polling in OnProcess: splash, briefing,
 * in-flight page, then the training result or the debriefing, depending on mMode. While the
 * briefing or the in-flight page is up, PollGameOver watches the game state and opens the result
 * page once the game has stopped running. The ways out wait for the shared end handshake mEnd and
 * then set mReturnToMenu or mReturnToSetup, which the owner polls. The roster side joined in
 * OnCreate is left again in OnDestroy or, at the latest, in the destructor.
 */
#include "Plugins/FrontEnd/Solo/SoloFlightPage.h"

#include "Include/cIGame.h"
#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

constexpr int32_t kModeFreeFlight = 0;
constexpr int32_t kModeTraining = 1;

// The game's state while it runs without a result for the front end.
bool IsRunningState(int32_t state) {
    // A pending result still counts as running; any other state makes PollGameOver end the flight.
    return state == kGameStateRunning || state == kGameStateResultPending;
}

template <class tPage>
void Open(std::unique_ptr<tPage>& page) {
    // The child pages are null before OnCreate and after OnDestroy, so a request to a missing page
    // is dropped.
    if (page) page->SetShowRequest(true);
}

template <class tPage>
void Close(std::unique_ptr<tPage>& page) {
    if (page) page->SetShowRequest(false);
}

template <class tPage>
bool IsUp(const std::unique_ptr<tPage>& page) {
    return page && page->IsCreated();
}

}  // namespace

// Side 1 wins with kGameResultAxisVictory and side 0 does not; a side of -1 or any other state
// gives false.
bool IsWinForSide(int32_t gameState, int32_t side) {
    return (gameState == kGameResultAlliedVictory && side == 0) ||
           (gameState == kGameResultAxisVictory && side == 1);
}

cSoloFlightPage::~cSoloFlightPage() {
    Clear();
    DeletePages();
    LeaveRosterSide();
}

void cSoloFlightPage::DeletePages() {
    mSplash.reset();
    mBriefing.reset();
    mInFlight.reset();
    mTrainingResult.reset();
    mDebriefing.reset();
}

// mJoined makes this safe to repeat: after OnDestroy has left the side, the destructor's call
// returns at once.
void cSoloFlightPage::LeaveRosterSide() {
    if (!mJoined) return;
    if (cRoster* roster = cRoster::Instance()) roster->LeaveSide();
    mJoined = false;
}

bool cSoloFlightPage::GetCoveringAnswer() const {
    if (!mCreated || IsUp(mSplash)) return false;
    // When neither the splash nor the in-flight page is up, the answer falls through to true,
    // which also covers a moment between two child pages.
    if (IsUp(mInFlight)) return mInFlight->HasOpenPanel();
    return true;
}

bool cSoloFlightPage::OnCreate() {
    Clear();
    DeletePages();
    mSplash = std::make_unique<cStartSplash>();
    mBriefing = std::make_unique<cSoloBriefing>();
    mInFlight = std::make_unique<cSoloInFlightPage>();
    mTrainingResult = std::make_unique<cTrainingResult>();
    mDebriefing = std::make_unique<cSoloDebriefing>();
    const bool result = cPanel::OnCreate();
    mJustCreated = true;
    for (cPanel* page :
         {static_cast<cPanel*>(mSplash.get()), static_cast<cPanel*>(mBriefing.get()),
          static_cast<cPanel*>(mInFlight.get()), static_cast<cPanel*>(mTrainingResult.get()),
          static_cast<cPanel*>(mDebriefing.get())}) {
        AddClosedPage(this, page);
    }
    // A solo flight starts under the neutral splash, whatever the side.
    mSplash->SetSide(-1);
    Open(mSplash);
    if (cRoster* roster = cRoster::Instance()) {
        roster->ClearFormationTable();
        // JoinSide gets the address of mJoined, the flag that LeaveRosterSide tests later.
        roster->JoinSide(mSide, &mJoined);
    }
    mWon = false;
    mEnd.Reset();
    return result;
}

bool cSoloFlightPage::OnDestroy() {
    cPanel::OnDestroy();
    DeletePages();
    LeaveRosterSide();
    return true;
}

// Called from the briefing as well as from the flight, because the game can end before the player
// has left the briefing. Both pages are asked to close, whichever is up, and the result page gets
// its side and outcome before it is opened.
void cSoloFlightPage::PollGameOver() {
    cISimHost* host = GetHost();
    cIGame* game = host ? host->GetGame() : nullptr;
    if (!game) return;
    const int32_t state = game->GetGameState();
    if (IsRunningState(state)) return;
    mEnd.Request();
    mWon = IsWinForSide(state, mSide);
    Close(mBriefing);
    Close(mInFlight);
    if (mMode == kModeTraining) {
        mTrainingResult->mSide = mSide;
        mTrainingResult->mWon = mWon;
        Open(mTrainingResult);
    } else {
        mDebriefing->mSide = mSide;
        mDebriefing->mWon = mWon;
        Open(mDebriefing);
    }
}

bool cSoloFlightPage::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    cRoster* roster = cRoster::Instance();
    // Only the splash, briefing and flight steps need the roster and the mode flags; the result
    // pages further down are handled without them.
    if (roster && cModeFlags::Instance()) {
        cISimHost* host = GetHost();
        if (host && host->GetGame()) roster->PruneOrders();
        if (IsUp(mSplash) && mSplash->IsDone()) {
            Close(mSplash);
            mBriefing->mSide = mSide;
            mBriefing->mMode = mMode;
            Open(mBriefing);
        }
        if (IsUp(mBriefing)) {
            PollGameOver();
            if (mBriefing->mFlyChosen) {
                mBriefing->mFlyChosen = false;
                Close(mBriefing);
                mInFlight->mSide = mSide;
                Open(mInFlight);
            }
            // The handshake is asked only after the player chose to go back, and the choice stays
            // set until it reports done, so the question repeats each frame.
            if (mBriefing->mBackChosen && mEnd.Done()) {
                mBriefing->mBackChosen = false;
                mReturnToSetup = true;
            }
        }
        if (IsUp(mInFlight)) {
            PollGameOver();
            if (mInFlight->mLeaveRequested && mEnd.Done()) {
                mInFlight->mLeaveRequested = false;
                mReturnToMenu = true;
            }
        }
    }
    if (IsUp(mDebriefing)) {
        // Both ways out of the debriefing lead to the main menu, but only this one closes the
        // debriefing itself.
        if (mDebriefing->mFinished && mEnd.Done()) {
            mDebriefing->mFinished = false;
            Close(mDebriefing);
            mReturnToMenu = true;
        }
        if (mDebriefing->mLeave && mEnd.Done()) {
            mDebriefing->mLeave = false;
            mReturnToMenu = true;
        }
    }
    if (IsUp(mTrainingResult) && mTrainingResult->mDone && mEnd.Done()) {
        mTrainingResult->mDone = false;
        mReturnToMenu = true;
    }
    return true;
}
