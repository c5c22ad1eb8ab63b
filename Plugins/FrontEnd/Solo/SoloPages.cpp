#include "Plugins/FrontEnd/Solo/SoloPages.h"

#include "Platform/Clock.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/FrontEnd/Solo/SoloKit.h"

namespace {

constexpr int32_t kBriefingFont = 2008;
constexpr sColor kBlack = {255, 0, 0, 0};

}  // namespace

// ---- Briefing ----------------------------------------------------------------------------------

cSoloBriefing::~cSoloBriefing() {
    Clear();
    DeleteChildren();
}

void cSoloBriefing::DeleteChildren() {
    mBackButton.reset();
    mFlyButton.reset();
    mText.reset();
}

bool cSoloBriefing::OnCreate() {
    Clear();
    mBackButton = std::make_unique<cClickButton>();
    mFlyButton = std::make_unique<cClickButton>();
    mText = std::make_unique<cTextLabel>();
    if (!cPanel::OnCreate()) return false;
    // The image is looks only: a page without it still works and can be left.
    LoadImage("", "SoloBriefPanel.pcx");
    bool result = PlaceClickButton(this, mFlyButton.get(), 36, 428, 153, 31, 1);
    result = PlaceClickButton(this, mBackButton.get(), 451, 428, 153, 31, 1) && result;
    PlaceChild(mText.get(), 69, 77, 218, 180);
    mText->Setup(kBriefingFont, 0, 0, 0, kBlack, 0, 0, 0, 0);
    cWideText briefing;
    if (cScenarioCatalog* catalog = cScenarioCatalog::Instance())
        catalog->GetBriefing(mSide, &briefing);
    mText->SetText(briefing);
    result = AddChild(mText.get()) && result;
    ShowHostCursor(true);
    mJustCreated = true;
    return result;
}

bool cSoloBriefing::OnDestroy() {
    cPanel::OnDestroy();
    DeleteChildren();
    return true;
}

bool cSoloBriefing::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    if (TakeClick(mBackButton.get())) mBackChosen = true;
    if (TakeClick(mFlyButton.get())) mFlyChosen = true;
    return true;
}

// ---- Debriefing --------------------------------------------------------------------------------

cSoloDebriefing::~cSoloDebriefing() {
    Clear();
    DeleteChildren();
}

void cSoloDebriefing::DeleteChildren() {
    mFinishButton.reset();
    mLeaveButton.reset();
}

bool cSoloDebriefing::OnCreate() {
    Clear();
    mFinishButton = std::make_unique<cClickButton>();
    mLeaveButton = std::make_unique<cClickButton>();
    if (!cPanel::OnCreate()) return false;
    LoadImage("", "debrief.pcx");
    bool result = PlaceClickButton(this, mFinishButton.get(), 489, 401, 113, 20, 0);
    result = PlaceClickButton(this, mLeaveButton.get(), 545, 442, 37, 35, 0) && result;
    ShowHostCursor(true);
    mJustCreated = true;
    return result;
}

bool cSoloDebriefing::OnDestroy() {
    cPanel::OnDestroy();
    DeleteChildren();
    return true;
}

bool cSoloDebriefing::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    if (TakeClick(mFinishButton.get())) mFinished = true;
    if (TakeClick(mLeaveButton.get())) mLeave = true;
    return true;
}

// ---- Training result ---------------------------------------------------------------------------

const char* TrainingResultImage(int32_t side, bool won) {
    if (side == 1) return won ? "ax_trainwin.pcx" : "ax_trainlose.pcx";
    return won ? "al_trainwin.pcx" : "al_trainlose.pcx";
}

bool cTrainingResult::OnCreate() {
    if (!cPanel::OnCreate()) return false;
    LoadImage("", TrainingResultImage(mSide, mWon));
    // Held from its creation, image or not: a missing image must not keep the page up.
    mCreatedMs = clock_ms();
    ShowHostCursor(true);
    mJustCreated = true;
    return true;
}

bool cTrainingResult::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    if (uint32_t(clock_ms() - mCreatedMs) / 1000 > kShownS) mDone = true;
    return true;
}

// ---- Exit confirmation -------------------------------------------------------------------------

cSoloExitPage::~cSoloExitPage() {
    Clear();
    DeleteChildren();
}

void cSoloExitPage::DeleteChildren() {
    mCancelButton.reset();
    mConfirmButton.reset();
}

bool cSoloExitPage::OnCreate() {
    Clear();
    mCancelButton = std::make_unique<cClickButton>();
    mConfirmButton = std::make_unique<cClickButton>();
    if (!cPanel::OnCreate()) return false;
    LoadImage("", "exitdesk.pcx");
    bool result = PlaceClickButton(this, mCancelButton.get(), 36, 428, 153, 31, 1);
    result = PlaceClickButton(this, mConfirmButton.get(), 451, 428, 153, 31, 1) && result;
    mJustCreated = true;
    return result;
}

bool cSoloExitPage::OnDestroy() {
    cPanel::OnDestroy();
    DeleteChildren();
    return true;
}

bool cSoloExitPage::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    if (TakeClick(mCancelButton.get())) mCancel = true;
    if (TakeClick(mConfirmButton.get())) mConfirm = true;
    return true;
}
