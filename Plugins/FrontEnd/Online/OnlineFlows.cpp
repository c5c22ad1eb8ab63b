/*
 * Runs one multiplayer game as a chain of pages, advanced once a frame from OnProcess. The start
 * splash gives way to the briefing, a take-off opens the flight page, and a game that ends during
 * either leads to the debriefing. Pages change hands through show requests, and the steps for
 * briefing, flight and debriefing act only while their page is open. Leaving, or asking for the
 * next game, first waits for mEnd to report done. The result goes to the controller through mDone
 * or mNextGame; a free for all puts its end picture before mDone.
 */
#include "Plugins/FrontEnd/Online/OnlineFlows.h"

#include "Include/cIGame.h"
#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Online/OnlineKit.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

// A page that is up and not already on its way out this frame: a page closed by one step is
// not acted on again by a later one.
bool IsOpen(cWidget* page) {
    return page && page->IsCreated() && page->GetShowRequest();
}

void Close(cWidget* page) {
    // Only withdraws the request; the page can still count as created afterwards, which is why
    // IsOpen tests both.
    if (page) page->SetShowRequest(false);
}

}  // namespace

// ---- The common flow ---------------------------------------------------------------------------

cOnlinePage::~cOnlinePage() {
    // The pages are listed in this panel by raw pointer, so the list is emptied before they are
    // freed.
    Clear();
    DeletePages();
}

void cOnlinePage::DeletePages() {
    mStartSplash.reset();
    mBriefing.reset();
    mFlight.reset();
    mDebriefing.reset();
}

bool cOnlinePage::IsCoveringScreen() const {
    if (!mCreated) return false;
    if (!mFlight || !mFlight->IsCreated()) return true;
    return mFlight->HasOpenPanel();
}

bool cOnlinePage::OnCreate() {
    // Every game gets its pages new: nothing of the last game's pages is left over.
    Clear();
    DeletePages();
    mStartSplash = std::make_unique<cStartSplash>();
    // The derived flow picks the concrete type and mBriefing takes ownership. A mission flow, for
    // instance, supplies a cMissionBriefing here and a cMissionFlightPage below.
    mBriefing.reset(CreateBriefing());
    mFlight.reset(CreateFlightPage());
    mDebriefing = std::make_unique<cDebriefing>();
    bool result = cPanel::OnCreate();

    mStartSplash->SetSide(mSide);
    PlaceChild(mStartSplash.get(), 0, 0, kPageW, kPageH);
    // The call stands before "&& result" so that a page is still added when an earlier one failed;
    // the steps rely on all four.
    result = AddSubPanel(mStartSplash.get()) && result;
    if (cRoster* roster = cRoster::Instance()) roster->ClearFormationTable();
    mEnd.Reset();

    // The briefing is made under the splash and shown once the game has started.
    PlaceChild(mBriefing.get(), 0, 0, kPageW, kPageH);
    result = AddSubPanel(mBriefing.get()) && result;
    mBriefing->SetDefaultShown(false);
    mBriefing->SetSide(mSide);
    result = AddClosedPage(this, mFlight.get()) && result;
    result = AddClosedPage(this, mDebriefing.get()) && result;
    return result;
}

bool cOnlinePage::OnDestroy() {
    cPanel::OnDestroy();
    DeletePages();
    return true;
}

bool cOnlinePage::PollGameOver() {
    // A running game in any state but the two of play is over.
    bool standard = false;
    // A failed query counts as not over. The end request also needs the side to be readable, but
    // the return value does not, so the debriefing opens either way.
    const bool over = IsRunningGameStandard(&standard) && standard;
    int32_t side = -1;
    if (over && GetRunningGameSide(&side)) mEnd.Request();
    return over;
}

void cOnlinePage::OpenDebriefing() {
    mDebriefing->SetHasNext(mHasNext);
    mDebriefing->SetSide(mSide);
    mDebriefing->SetShowRequest(true);
}

void cOnlinePage::StepStartSplash() {
    if (!mStartSplash || !mStartSplash->IsCreated() || !mStartSplash->IsDone()) return;
    Close(mStartSplash.get());
    mBriefing->SetDefaultShown(true);
}

void cOnlinePage::StepBriefing() {
    // The order of the checks is their priority: a finished game wins over a take-off or a leave
    // asked for in the same frame.
    if (!IsOpen(mBriefing.get())) return;
    if (PollGameOver()) {
        Close(mBriefing.get());
        OpenDebriefing();
        return;
    }
    if (mBriefing->TakeOffRequested()) {
        mBriefing->SetTakeOff(false);
        Close(mBriefing.get());
        // The side is handed over before the page is asked to open, so it is in place when the
        // page is created.
        mFlight->mSide = mSide;
        mFlight->SetShowRequest(true);
        return;
    }
    // mEnd is asked only once the player wants to leave. The leave request stays set until mEnd
    // reports done, so this is tried again each frame.
    if (mBriefing->LeaveRequested() && mEnd.Done()) {
        mBriefing->ClearLeaveRequest();
        Finish(mBriefing.get());
    }
}

void cOnlinePage::StepFlightPage() {
    if (!IsOpen(mFlight.get())) return;
    if (PollGameOver()) {
        Close(mBriefing.get());
        Close(mFlight.get());
        // The hook runs only for a game that ends in flight, not for one that ends during the
        // briefing.
        OnGameOverInFlight();
        OpenDebriefing();
        return;
    }
    if (mFlight->mLeaveRequested && mEnd.Done()) {
        mFlight->mLeaveRequested = false;
        Finish(mFlight.get());
    }
}

void cOnlinePage::StepDebriefing() {
    if (!IsOpen(mDebriefing.get())) return;
    if (mDebriefing->NextGame() && mEnd.Done()) {
        mDebriefing->ClearNextGame();
        OnNextGame();
        // The debriefing stays open here. The controller closes the whole flow once the next game
        // is prepared, then opens it again with new pages.
        mNextGame = true;
        return;
    }
    if (mDebriefing->Finished() && mEnd.Done()) {
        mDebriefing->ClearFinished();
        Finish(mDebriefing.get());
    }
}

bool cOnlinePage::OnProcess() {
    cPanel::OnProcess();
    bool running = false;
    cRoster* roster = cRoster::Instance();
    if (roster && HasRunningGame(&running) && running) roster->PruneOrders();
    // The pages exist only between OnCreate and OnDestroy; past this test the steps can use them
    // without checking each one.
    if (!mStartSplash || !mBriefing || !mFlight || !mDebriefing) return true;
    StepStartSplash();
    StepBriefing();
    StepFlightPage();
    StepDebriefing();
    return true;
}

// ---- Free for all ------------------------------------------------------------------------------

cFreeForAllFlow::~cFreeForAllFlow() {
    // mEndSplash is freed before the base destructor runs, so the base's own Clear would come too
    // late for it.
    Clear();
    mEndSplash.reset();
}

cFreeForAllBriefing* cFreeForAllFlow::FreeForAllBriefing() {
    // The cast holds because this flow's CreateBriefing makes that type; the result is null while
    // no pages exist.
    return static_cast<cFreeForAllBriefing*>(mBriefing.get());
}

bool cFreeForAllFlow::OnCreate() {
    const bool result = cOnlinePage::OnCreate();
    mEndSplash = std::make_unique<cClickSplash>();
    mEndSplash->SetImageName(kEndSplashFile.name);
    return AddClosedPage(this, mEndSplash.get()) && result;
}

bool cFreeForAllFlow::OnDestroy() {
    cOnlinePage::OnDestroy();
    mEndSplash.reset();
    return true;
}

void cFreeForAllFlow::Finish(cPanel* leftPage) {
    // mDone is not set yet: it follows when the end picture is clicked away.
    Close(leftPage);
    ShowEndSplash();
}

void cFreeForAllFlow::ShowEndSplash() {
    // Without a picture there is nothing to click, so the flow reports done at once instead of
    // waiting forever.
    if (!mEndSplash) {
        mDone = true;
        return;
    }
    mEndSplash->SetShowRequest(true);
    ShowHostCursor(false);
}

bool cFreeForAllFlow::OnProcess() {
    cOnlinePage::OnProcess();
    if (mEndSplash && mEndSplash->IsCreated() && mEndSplash->IsDone()) {
        // The click is taken as it is reported, so that it is not reported again after the
        // controller clears mDone.
        mEndSplash->TakeDone();
        mDone = true;
    }
    return true;
}

// ---- Engagement --------------------------------------------------------------------------------

cEngagementFlightPage* cEngagementFlow::EngagementFlightPage() {
    return static_cast<cEngagementFlightPage*>(mFlight.get());
}

// ---- Mission -----------------------------------------------------------------------------------

cMissionBriefing* cMissionFlow::MissionBriefing() {
    return static_cast<cMissionBriefing*>(mBriefing.get());
}

bool cMissionFlow::OnCreate() {
    const bool result = cOnlinePage::OnCreate();
    // Must follow the base call, which makes the briefing; before it the pointer would be null or
    // the last game's.
    MissionBriefing()->ResetTakeOff();
    return result;
}

void cMissionFlow::OnGameOverInFlight() {
    // Host, game and services may each be missing; the state change and the alarm are handled
    // independently of one another.
    cISimHost* host = GetHost();
    if (cIGame* game = host ? host->GetGame() : nullptr) game->SetGameState(kGameStateResultSeen);
    if (cFrontEndServices* services = cFrontEndServices::Instance())
        services->SetNetworkAlarm(kGameTimeAlarm, 0);
}

void cMissionFlow::OnNextGame() {
    // Called from StepDebriefing just before mNextGame is raised, so no old take-off is pending
    // when the controller sees it.
    mBriefing->SetTakeOff(false);
    Close(mBriefing.get());
    Close(mFlight.get());
}
