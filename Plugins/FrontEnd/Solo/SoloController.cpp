/*
 * Switches between five pages by polling: on each OnProcess the Step methods look at the pages'
 * result flags, clear the ones they act on, and close one page and open the next through
 * SetShowRequest. The page objects exist from OnCreate until DeletePages, open or closed. Side and
 * mode go from the main menu into the controller and from there to the setup and flight pages. A
 * step that waits for a prepare or user request leaves its page open and asks again in the next
 * frame.
 */
#include "Plugins/FrontEnd/Solo/SoloController.h"

#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/Roster.h"

namespace {

// A page object exists while the page is closed too, so a non-null pointer alone does not mean
// that it is open.
bool IsUp(cWidget* page) {
    return page && page->IsCreated();
}

}  // namespace

cSoloController::~cSoloController() {
    Clear();
    DeletePages();
}

void cSoloController::DeletePages() {
    mMainMenu.reset();
    mSetup.reset();
    mExitPage.reset();
    mFlight.reset();
    mOptions.reset();
}

bool cSoloController::IsCoveringScreen() const {
    if (!mCreated) return false;
    if (IsUp(mFlight.get())) return mFlight->GetCoveringAnswer();
    return true;
}

// Reading clears the flag, so one confirmed exit is reported to the caller once.
bool cSoloController::TakeQuitRequest() {
    const bool requested = mExitRequested;
    mExitRequested = false;
    return requested;
}

bool cSoloController::OnCreate() {
    Clear();
    DeletePages();
    mMainMenu = std::make_unique<cSoloMainMenu>();
    mSetup = std::make_unique<cSoloSetupPage>();
    mExitPage = std::make_unique<cSoloExitPage>();
    mFlight = std::make_unique<cSoloFlightPage>();
    mOptions = std::make_unique<cSoloOptionsPage>();
    const bool result = cPanel::OnCreate();
    mCreatedOnce = true;
    // The casts give the braced list one element type; pointers to different page classes would
    // not deduce one.
    for (cPanel* page : {static_cast<cPanel*>(mMainMenu.get()), static_cast<cPanel*>(mSetup.get()),
                         static_cast<cPanel*>(mExitPage.get()), static_cast<cPanel*>(mFlight.get()),
                         static_cast<cPanel*>(mOptions.get())}) {
        AddClosedPage(this, page);
    }
    mMainMenu->SetShowRequest(true);
    mExitFromMenu = false;
    mExitFromSetup = false;
    ShowHostCursor(true);
    return result;
}

bool cSoloController::OnDestroy() {
    cPanel::OnDestroy();
    DeletePages();
    return true;
}

// Side and mode are written before the show request, so the page has them when it opens. A start
// from the menu, a cancelled exit and a return from a flight all come through here.
void cSoloController::OpenSetup() {
    mSetup->mSide = mSide;
    mSetup->mMode = mMode;
    mSetup->SetShowRequest(true);
}

void cSoloController::StepMainMenu() {
    if (!IsUp(mMainMenu.get())) return;
    if (mMainMenu->mStartChosen) {
        mMainMenu->mStartChosen = false;
        mMainMenu->SetShowRequest(false);
        mSide = mMainMenu->mSide;
        mMode = mMainMenu->mMode;
        OpenSetup();
    }
    if (mMainMenu->mOptionsChosen) {
        mMainMenu->mOptionsChosen = false;
        mMainMenu->SetShowRequest(false);
        mOptions->mKind = mMainMenu->mOptionsPage;
        mOptions->SetShowRequest(true);
    }
    if (mMainMenu->mExitChosen) {
        mMainMenu->mExitChosen = false;
        mMainMenu->SetShowRequest(false);
        mExitFromMenu = true;
        mExitPage->SetShowRequest(true);
        mSide = mMainMenu->mSide;
        mMode = mMainMenu->mMode;
    }
}

void cSoloController::StepSetup(cModeFlags* flags) {
    if (!IsUp(mSetup.get())) return;
    if (mSetup->mFlyChosen) {
        mSetup->mFlyChosen = false;
        flags->SetPrepareRequest(true);
        if (cRoster* roster = cRoster::Instance()) roster->SetPilotState(kPilotPreparing);
        mWaitingForPrepare = true;
    }
    // Starts as true so that the wait goes on unless the call both succeeds and reports the
    // request as no longer pending.
    bool pending = true;
    if (mWaitingForPrepare && flags->GetPrepareRequest(&pending) && !pending) {
        mWaitingForPrepare = false;
        mSetup->SetShowRequest(false);
        mFlight->mSide = mSide;
        mFlight->mMode = mMode;
        mFlight->SetShowRequest(true);
    }
    if (mSetup->mBackChosen) {
        mSetup->mBackChosen = false;
        mSetup->SetShowRequest(false);
        mMainMenu->SetShowRequest(true);
    }
    if (mSetup->mExitChosen) {
        mSetup->mExitChosen = false;
        mSetup->SetShowRequest(false);
        mExitFromSetup = true;
        mExitPage->SetShowRequest(true);
    }
}

void cSoloController::StepExitPage() {
    if (!IsUp(mExitPage.get())) return;
    if (mExitPage->mCancel) {
        mExitPage->mCancel = false;
        mExitPage->SetShowRequest(false);
        // The page that asked for the exit comes back: for the setup page the menu's request
        // becomes false, for the menu only the menu is shown.
        if (mExitFromSetup) OpenSetup();
        mMainMenu->SetShowRequest(mExitFromMenu);
        mExitFromMenu = false;
        mExitFromSetup = false;
    }
    if (mExitPage->mConfirm) {
        mExitPage->mConfirm = false;
        mExitRequested = true;
    }
}

void cSoloController::StepFlightPage(cModeFlags* flags) {
    // The return flag is cleared only after the user request is done, so until then each frame
    // comes back here with the flight page still open.
    if (!IsUp(mFlight.get()) || !(mFlight->mReturnToMenu || mFlight->mReturnToSetup)) return;
    // Every return from a flight is told to the local user before the pages change.
    if (!mUserRequest.Done(flags)) return;
    if (mFlight->mReturnToMenu) {
        mFlight->mReturnToMenu = false;
        mFlight->SetShowRequest(false);
        mMainMenu->SetShowRequest(true);
    } else {
        mFlight->mReturnToSetup = false;
        mFlight->SetShowRequest(false);
        OpenSetup();
    }
}

void cSoloController::StepOptionsPage() {
    if (!IsUp(mOptions.get()) || !mOptions->mBackChosen) return;
    mOptions->mBackChosen = false;
    mOptions->SetShowRequest(false);
    mMainMenu->SetShowRequest(true);
}

bool cSoloController::OnProcess() {
    cPanel::OnProcess();
    cModeFlags* flags = cModeFlags::Instance();
    // Without mode flags or pages nothing switches in this frame, and a choice already set on a
    // page waits for a later one.
    if (!flags || !mMainMenu || !mSetup || !mExitPage || !mFlight || !mOptions) return true;
    StepMainMenu();
    StepSetup(flags);
    StepExitPage();
    StepFlightPage(flags);
    StepOptionsPage();
    return true;
}
