#include "Plugins/FrontEnd/Solo/SoloInFlightPage.h"

#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Solo/SoloKit.h"

namespace {
constexpr int32_t kQueryTwoButtons = 2;
constexpr int32_t kAnswerYes = 1;
}  // namespace

cSoloInFlightPage::~cSoloInFlightPage() {
    Clear();
    DeleteChildren();
}

void cSoloInFlightPage::DeleteChildren() {
    mEscape.reset();
    mQuitDialog.reset();
}

bool cSoloInFlightPage::OnCreate() {
    Clear();
    mEscape = std::make_unique<cHotSpotPanel>();
    mQuitDialog = std::make_unique<cQueryDialog>();
    bool result = cPanel::OnCreate();
    mJustCreated = true;

    PlaceChild(mEscape.get(), 0, 0, mW, mH);
    cInputRegion escape;
    escape.keyCode = kKeyEscape;
    mEscape->SetRegion(escape);
    result = AddSubPanel(mEscape.get()) && result;

    mQuitDialog->PlaceCentred(this);
    mQuitDialog->SetMode(kQueryTwoButtons);
    mQuitDialog->SetTexts(kQuitTitleText, kQuitBodyText);
    result = AddSubPanel(mQuitDialog.get()) && result;
    mQuitDialog->SetShowRequest(false);

    cPlayerCraft* craft = cPlayerCraft::Instance();
    cFrontEndServices* services = cFrontEndServices::Instance();
    if (!craft || !services) return false;
    ShowHostCursor(false);
    services->RequestMusicStop();
    services->UpdateMusic();
    // The player's craft waited parked (hidden, out of play) until now.
    return craft->ClearOccupantState() && result;
}

bool cSoloInFlightPage::OnDestroy() {
    cPanel::OnDestroy();
    DeleteChildren();
    if (cFrontEndServices* services = cFrontEndServices::Instance()) {
        services->UpdateSoundStage();
        ShowHostCursor(true);
        services->RequestMusicStart();
        services->UpdateMusic();
    }
    return true;
}

bool cSoloInFlightPage::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    if (cFrontEndServices::Instance() && mEscape && mEscape->ClickCount() != 0) {
        mEscape->ResetClickCount();
        if (mQuitDialog) mQuitDialog->SetShowRequest(true);
    }
    if (mQuitDialog && mQuitDialog->IsCreated() && mQuitDialog->Answer() != 0) {
        mQuitDialog->SetShowRequest(false);
        if (mQuitDialog->Answer() == kAnswerYes) mLeaveRequested = true;
    }
    return true;
}
