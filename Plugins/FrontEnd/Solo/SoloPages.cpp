#include "Plugins/FrontEnd/Solo/SoloPages.h"

#include "Platform/Clock.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/FrontEnd/Solo/SoloKit.h"

namespace {

constexpr int32_t kBriefingFont = 2008;
constexpr sColor kBlack = {255, 0, 0, 0};

// The pages' images paint their buttons where these rectangles place them.
constexpr sTwoButtonLook kBriefingLook = {
    "SoloBriefPanel.pcx", 36, 428, 153, 31, 451, 428, 153, 31, 1, true};
constexpr sTwoButtonLook kDebriefingLook = {"debrief.pcx", 489, 401, 113, 20,  545,
                                            442,           37,  35,  0,   true};
constexpr sTwoButtonLook kExitLook = {"exitdesk.pcx", 36, 428, 153, 31, 451, 428, 153, 31, 1,
                                      false};

}  // namespace

// ---- Two-button pages --------------------------------------------------------------------------

cTwoButtonPage::~cTwoButtonPage() {
    Clear();
}

bool cTwoButtonPage::OnCreate() {
    Clear();
    mFirst = std::make_unique<cClickButton>();
    mSecond = std::make_unique<cClickButton>();
    if (!cPanel::OnCreate()) return false;
    // The image is looks only: a page without it still works and can be left.
    LoadImage("", mLook.image);
    bool result = PlaceClickButton(this, mFirst.get(), mLook.firstX, mLook.firstY, mLook.firstW,
                                   mLook.firstH, mLook.hoverMode);
    result = PlaceClickButton(this, mSecond.get(), mLook.secondX, mLook.secondY, mLook.secondW,
                              mLook.secondH, mLook.hoverMode) &&
             result;
    if (mLook.showsCursor) ShowHostCursor(true);
    mJustCreated = true;
    return result;
}

bool cTwoButtonPage::OnDestroy() {
    cPanel::OnDestroy();
    mFirst.reset();
    mSecond.reset();
    return true;
}

bool cTwoButtonPage::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    if (TakeClick(mFirst.get())) *mFirstClicked = true;
    if (TakeClick(mSecond.get())) *mSecondClicked = true;
    return true;
}

// ---- Briefing ----------------------------------------------------------------------------------

cSoloBriefing::cSoloBriefing() : cTwoButtonPage(kBriefingLook, &mFlyChosen, &mBackChosen) {}

cSoloBriefing::~cSoloBriefing() {
    Clear();
}

bool cSoloBriefing::OnCreate() {
    mText = std::make_unique<cTextLabel>();
    if (!cTwoButtonPage::OnCreate()) return false;
    PlaceChild(mText.get(), 69, 77, 218, 180);
    mText->Setup(kBriefingFont, 0, 0, 0, kBlack, 0, 0, 0, 0);
    cWideText briefing;
    if (cScenarioCatalog* catalog = cScenarioCatalog::Instance())
        catalog->GetBriefing(mSide, &briefing);
    mText->SetText(briefing);
    // Still to come here: the scenario's map view (the side's view, over the page's right
    // half, with its zoom and scroll buttons under it) and, at (81, 270, 204, 100), the
    // aircraft selection panel of the briefing's side. Until then the aircraft is the one
    // chosen on the setup page.
    return AddChild(mText.get());
}

bool cSoloBriefing::OnDestroy() {
    cTwoButtonPage::OnDestroy();
    mText.reset();
    return true;
}

// ---- Debriefing --------------------------------------------------------------------------------

cSoloDebriefing::cSoloDebriefing() : cTwoButtonPage(kDebriefingLook, &mFinished, &mLeave) {}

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

cSoloExitPage::cSoloExitPage() : cTwoButtonPage(kExitLook, &mCancel, &mConfirm) {}
