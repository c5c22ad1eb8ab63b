/*
 * Puts up the full-screen pages around a solo flight and turns what the player does there into
 * flags that the page's owner polls. A shared two-button page places its buttons from a table of
 * looks and, on each pass, copies their clicks through pointers into the derived page's flags. The
 * briefing builds on it with a map, a text and an aircraft choice, while the training result has
 * no buttons and ends by the clock. A page's side and outcome are read while it is created, so the
 * owner must write them before that.
 */
#include "Plugins/FrontEnd/Solo/SoloPages.h"

#include "Platform/Clock.h"
#include "Platform/VirtualKeys.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/FrontEnd/Solo/SoloKit.h"

namespace {

// The pages' images paint their buttons where these rectangles place them.
// clang-format off
constexpr sTwoButtonLook kBriefingLook = {
    kSoloPageFiles[0].name, 36, 428, 153, 31, 451, 428, 153, 31, 1, true,
    kFlyCaption, kBackCaption};
// Names no captions and no keys, so both stay 0: without its image this page's buttons carry no
// text, and no key clicks them.
constexpr sTwoButtonLook kDebriefingLook = {
    kSoloPageFiles[1].name, 489, 401, 113, 20, 545, 442, 37, 35, 0, true};
// The question answers to its keys as the program's other questions do.
constexpr sTwoButtonLook kExitLook = {
    kSoloPageFiles[2].name, 36, 428, 153, 31, 451, 428, 153, 31, 1, false,
    kCancelCaption, kExitCaption, VK_ESCAPE, VK_RETURN};
// clang-format on

struct sSoloMapButton {
    sRect rect;
    const char* pressed;
};

// In the view's button order: zoom out, zoom in, left, right, up, down.
constexpr sRect kSoloMapPicture = {350, 78, 218, 275};
// The index ties three things together: the view's button number, the rectangle and the image
// shown while held. The buttons are 32 wide with gaps of 6 (348 + 32 + 6 = 386), and stand under
// the picture, whose foot is at 78 + 275 = 353.
constexpr sSoloMapButton kSoloMapButtons[kMapButtons] = {
    {{348, 359, 32, 19}, kSoloMapButtonFiles[0].name},
    {{386, 359, 32, 19}, kSoloMapButtonFiles[1].name},
    {{424, 359, 32, 19}, kSoloMapButtonFiles[2].name},
    {{462, 359, 32, 19}, kSoloMapButtonFiles[3].name},
    {{500, 359, 32, 19}, kSoloMapButtonFiles[4].name},
    {{538, 359, 32, 19}, kSoloMapButtonFiles[5].name},
};

}  // namespace

// ---- Two-button pages --------------------------------------------------------------------------

cTwoButtonPage::~cTwoButtonPage() {
    // Runs while the button members still exist; they are destroyed only after this body.
    Clear();
}

bool cTwoButtonPage::OnCreate() {
    // Comes before the new buttons, since assigning them frees those of an earlier creation.
    Clear();
    mFirst = std::make_unique<cClickButton>();
    mSecond = std::make_unique<cClickButton>();
    if (!cPanel::OnCreate()) return false;
    // The image is looks only: a page without it still works and can be left, and shows its
    // buttons' captions in place of the image's.
    if (!LoadImage("", mLook.image)) {
        if (mLook.firstCaption) CaptionButton(mFirst.get(), mLook.firstCaption);
        if (mLook.secondCaption) CaptionButton(mSecond.get(), mLook.secondCaption);
    }
    mFirst->Region().keyCode = mLook.firstKey;
    mSecond->Region().keyCode = mLook.secondKey;
    bool result = PlaceClickButton(this, mFirst.get(), mLook.firstX, mLook.firstY, mLook.firstW,
                                   mLook.firstH, mLook.hoverMode);
    // The call stands left of && so that the second button is placed even when the first failed;
    // either failure still makes the result false.
    result = PlaceClickButton(this, mSecond.get(), mLook.secondX, mLook.secondY, mLook.secondW,
                              mLook.secondH, mLook.hoverMode) &&
             result;
    if (mLook.showsCursor) ShowHostCursor(true);
    mJustCreated = true;
    return result;
}

// The base goes first, while the buttons it was given still exist.
bool cTwoButtonPage::OnDestroy() {
    cPanel::OnDestroy();
    mFirst.reset();
    mSecond.reset();
    return true;
}

bool cTwoButtonPage::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    // Flags are only raised here, so a choice stays up until the owner clears it.
    if (TakeClick(mFirst.get())) *mFirstClicked = true;
    if (TakeClick(mSecond.get())) *mSecondClicked = true;
    return true;
}

// ---- Briefing ----------------------------------------------------------------------------------

bool cSoloMapView::OnCreate() {
    if (!cMapView::OnCreate()) return false;
    mCreated = true;
    return true;
}

bool cSoloMapView::GetStyle(sMapViewStyle* style) {
    if (!style) return false;
    *style = sMapViewStyle{};
    style->picture = kSoloMapPicture;
    for (int32_t i = 0; i < kMapButtons; ++i) {
        style->buttons[i].rect = kSoloMapButtons[i].rect;
        style->buttons[i].file0 = kSoloMapButtons[i].pressed;
    }
    return true;
}

// The base is built before the two flags, so it may only store their addresses; their own
// initialisers set them to false afterwards.
cSoloBriefing::cSoloBriefing() : cTwoButtonPage(kBriefingLook, &mFlyChosen, &mBackChosen) {}

cSoloBriefing::~cSoloBriefing() {
    // The base destructor's Clear would come too late for the map, the text and the aircraft
    // panel, which are gone by then.
    Clear();
}

bool cSoloBriefing::OnCreate() {
    mMapView = std::make_unique<cSoloMapView>();
    mText = std::make_unique<cTextLabel>();
    mAircraft = std::make_unique<cAircraftSelectPanel>();
    if (!cTwoButtonPage::OnCreate()) return false;
    // The map and the aircraft choice are help, not the way on: the page works without them.
    mMapView->SetSide(mSide);
    PlaceChild(mMapView.get(), 0, 0, 640, 480);
    AddSubPanel(mMapView.get());
    PlaceChild(mText.get(), kTextBox.x, kTextBox.y, kTextBox.w, kTextBox.h);
    mText->Setup(kTextFont, 0, 0, 0, kOpaqueBlack, 0, 0, 0, 0);
    cWideText briefing;
    if (cScenarioCatalog* catalog = cScenarioCatalog::Instance())
        catalog->GetBriefing(mSide, &briefing);
    mText->SetText(briefing);
    // Unlike the two panels, the text is required: when it cannot be added the page's creation
    // fails.
    if (!AddChild(mText.get())) return false;
    mAircraft->SetShowFirst(false);
    mAircraft->SetFilterSide(true);
    mAircraft->SetFilterScenario(false);
    // Both panels get the side here, during creation; a later change of mSide does not reach them.
    mAircraft->SetSide(mSide);
    PlaceChild(mAircraft.get(), 81, 270, cAircraftSelectPanel::kWidth,
               cAircraftSelectPanel::kHeight);
    AddSubPanel(mAircraft.get());
    return true;
}

bool cSoloBriefing::OnDestroy() {
    cTwoButtonPage::OnDestroy();
    mMapView.reset();
    mText.reset();
    mAircraft.reset();
    return true;
}

// ---- Debriefing --------------------------------------------------------------------------------

cSoloDebriefing::cSoloDebriefing() : cTwoButtonPage(kDebriefingLook, &mFinished, &mLeave) {}

// ---- Training result ---------------------------------------------------------------------------

const char* TrainingResultImage(int32_t side, bool won) {
    // Two images a side, won before lost: side 1 with a loss gives 2 + 1 = 3, side 0 with a win
    // gives 0.
    return kTrainingResultFiles[(side == 1 ? 2 : 0) + (won ? 0 : 1)].name;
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
    // Whole seconds are compared: 5999 ms give 5, which is not yet more than 5, and 6000 ms give
    // 6. The unsigned 32-bit difference stays right when the millisecond count wraps.
    if (uint32_t(clock_ms() - mCreatedMs) / 1000 > kShownS) mDone = true;
    return true;
}

// ---- Exit confirmation -------------------------------------------------------------------------

cSoloExitPage::cSoloExitPage() : cTwoButtonPage(kExitLook, &mCancel, &mConfirm) {}
