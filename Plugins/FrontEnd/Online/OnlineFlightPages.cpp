/*
 * Adds the multiplayer parts to the flying screen. While created, a page owns its chat overlay,
 * draws the remaining game time after the screen's own painting, and checks once a frame whether
 * the local player is rejuvinating. That check is a virtual call: the common page clears the state
 * at once, while the engagement page opens its rearm dialog instead. Panels are held here but
 * listed by raw pointer in the screen, so they are taken down before they are freed.
 */
#include "Plugins/FrontEnd/Online/OnlineFlightPages.h"

#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Online/OnlineKit.h"

namespace {
constexpr sRect kCountdownPlace = {400, 50, 418, 158};
constexpr sRect kRearmPlace = {43, 83, cRearmDialog::kWidth, cRearmDialog::kHeight};
constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignTop = 0;

bool LocalRejuvinating(cRoster* roster) {
    bool on = false;
    return roster && roster->IsLocalRejuvinating(&on) && on;
}
}  // namespace

// ---- The common page ---------------------------------------------------------------------------

cOnlineFlightPage::~cOnlineFlightPage() {
    // Out of the maps before the overlay goes; the flying screen's own end follows.
    if (mChat) RemoveSubPanel(mChat.get());
}

bool cOnlineFlightPage::OnCreate() {
    mChat = std::make_unique<cFlightChatOverlay>();
    const bool result = cFlyScreen::OnCreate();
    if (cRoster* roster = cRoster::Instance()) roster->SetPilotState(kPilotFlying);
    PlaceChild(mChat.get(), 0, 0, kPageW, kPageH);
    SetChatOverlay(mChat.get());
    return AddSubPanel(mChat.get()) && result;
}

bool cOnlineFlightPage::OnDestroy() {
    // The screen holds a raw pointer to the overlay, so it is withdrawn first, and the overlay is
    // freed only after the screen's own teardown.
    SetChatOverlay(nullptr);
    cFlyScreen::OnDestroy();
    mChat.reset();
    return true;
}

bool cOnlineFlightPage::OnPaint() {
    const bool result = cFlyScreen::OnPaint();
    DrawGameTimeCountdown();
    return result;
}

void cOnlineFlightPage::DrawGameTimeCountdown() {
    bool running = false;
    if (!HasRunningGame(&running) || !running) return;
    const int32_t seconds = AlarmSecondsLeft(kGameTimeAlarm);
    // A negative value means no time could be read, so nothing is drawn.
    if (seconds < 0) return;
    const cWideText text = Sentence(kCountdownTemplate, [seconds](cTextModule* m, int32_t h) {
        m->AddSentenceTime(h, seconds);
    });
    DrawScreenText(true, kCountdownFont, kAlignLeft, kAlignTop, text, kCountdownPlace,
                   CountdownColour(seconds, kOpaqueWhite));
}

bool cOnlineFlightPage::OnProcess() {
    const bool result = cFlyScreen::OnProcess();
    ProcessRejuvination();
    return result;
}

void cOnlineFlightPage::ProcessRejuvination() {
    cRoster* roster = cRoster::Instance();
    if (LocalRejuvinating(roster)) roster->ClearLocalRejuvinating();
}

// ---- The engagement's page ---------------------------------------------------------------------

cEngagementFlightPage::~cEngagementFlightPage() {
    if (mRearm) RemoveSubPanel(mRearm.get());
}

bool cEngagementFlightPage::OnCreate() {
    mRearm = std::make_unique<cRearmDialog>();
    const bool result = cOnlineFlightPage::OnCreate();
    PlaceChild(mRearm.get(), kRearmPlace.x, kRearmPlace.y, kRearmPlace.w, kRearmPlace.h);
    const bool added = AddSubPanel(mRearm.get());
    // Keeps the dialog closed until ProcessRejuvination asks for it.
    mRearm->SetShowRequest(false);
    return added && result;
}

bool cEngagementFlightPage::OnDestroy() {
    cOnlineFlightPage::OnDestroy();
    mRearm.reset();
    return true;
}

// Works across frames: a closed dialog is requested while the state is set, and an open one is
// closed once it reports mFinished. The state is not cleared here, so if it were still set after
// closing, the dialog would be requested again.
void cEngagementFlightPage::ProcessRejuvination() {
    if (!mRearm) return;
    if (!mRearm->IsCreated()) {
        if (LocalRejuvinating(cRoster::Instance())) {
            mRearm->mSide = mSide;
            mRearm->SetShowRequest(true);
        }
    } else if (mRearm->mFinished) {
        mRearm->SetShowRequest(false);
    }
}
