/*
 * Runs the mission map: a map view, a roster panel and three two-button switches, one for each
 * page (view, incoming orders, outgoing orders), of which ShowPage puts one in front. Each pass
 * OnProcess hands over to the current page's Run method, which polls button states (0 pressed, 1
 * enabled, 2 greyed) instead of receiving events. A press takes effect only after the wait in
 * WaitAfterPress; then the page calls the roster model, changes page, or both. The pages also keep
 * the selected player, order and map unit in step with each other.
 */
#include "Plugins/FrontEnd/Map/MissionMapPanel.h"

#include <vector>

#include "Platform/Clock.h"
#include "Plugins/FrontEnd/Map/MapView.h"
#include "Plugins/FrontEnd/Map/RosterPanel.h"
#include "Plugins/FrontEnd/Model/Roster.h"

namespace {

constexpr int32_t kSwitchFont = 1110;
// These values also index kPageTexts and the switch array in ShowPage, so the three orders must
// agree. An mPage of -1 means that no page has been shown yet.
constexpr int32_t kPageView = 0, kPageIncoming = 1, kPageOutgoing = 2;

struct sPageTexts {
    int32_t title, left, right;
};
// "New Orders": "Incoming", "Outgoing"; "New Incoming Orders": "Accept", "Decline";
// "New Outgoing Orders": "Transmit", "Cancel".
constexpr sPageTexts kPageTexts[3] = {{222, 220, 221}, {212, 210, 211}, {217, 215, 216}};

// A press is a lasting state and not an event: the button stays at 0 until someone sets another
// state. A missing button counts as not pressed.
bool Pressed(cSelectButton* button) {
    return button && button->State() == 0;
}

void SetButton(cMapSwitch* page, cSelectButton* button, int32_t state) {
    if (!button) return;
    button->SetState(state);
    // The switch's picture is chosen from the button states, so it is refreshed with each change
    // made here.
    page->UpdatePicture();
}

}  // namespace

// Slot 0 may order slots 0 to 4, itself included; 1 may order 2, and 3 may order 4. Other slots,
// among them the 255 CanGiveOrders starts from, may order nobody.
bool MayOrderSlot(int32_t localSlot, int32_t targetSlot) {
    switch (localSlot) {
        case 0:
            return targetSlot >= 0 && targetSlot <= 4;
        case 1:
            return targetSlot == 2;
        case 3:
            return targetSlot == 4;
        default:
            return false;
    }
}

// ---- The switch ----

cMapSwitch::~cMapSwitch() {
    Release();
}

void cMapSwitch::Release() {
    // Clear comes before the resets, while the children handed to AddChild and AddSubPanel still
    // exist.
    Clear();
    mTitle.reset();
    mLeftButton.reset();
    mRightButton.reset();
    mPicture.reset();
}

bool cMapSwitch::OnCreate() {
    Release();
    mTitle = std::make_unique<cTextLabel>();
    mLeftButton = std::make_unique<cSelectButton>();
    mRightButton = std::make_unique<cSelectButton>();
    mPicture = std::make_unique<cPicture>();
    if (!cPanel::OnCreate()) return false;
    sMapSwitchStyle style;
    if (!GetStyle(&style)) return false;
    if (!style.background.empty()) LoadImage("", style.background.c_str());

    PlaceChild(mTitle.get(), style.title.x, style.title.y, style.title.w, style.title.h);
    mTitle->Setup(kSwitchFont, 1, 1, mTitleText, kOpaqueWhite, 0, 0, 0, 0);
    if (!AddChild(mTitle.get())) return false;

    const struct {
        cSelectButton* button;
        const sRect& rect;
        int32_t textId;
    } kButtons[] = {{mLeftButton.get(), style.left, mLeftText},
                    {mRightButton.get(), style.right, 0}};
    for (const auto& entry : kButtons) {
        PlaceChild(entry.button, entry.rect.x, entry.rect.y, entry.rect.w, entry.rect.h);
        entry.button->ShowLabels(true);
        entry.button->SetupLabels(kSwitchFont, 1, 1, entry.textId, kOpaqueWhite, 0, 0, 0, 0);
        // State 2 has a label of its own in grey, so a disabled button differs in its text as
        // well.
        entry.button->SetupStateLabel(2, kSwitchFont, 1, 1, entry.textId, kOpaqueGrey, 0, 0, 0, 0);
        if (!AddSubPanel(entry.button)) return false;
    }

    const sRect& p = style.picture;
    PlaceChild(mPicture.get(), p.x, p.y, p.w, p.h);
    mPicture->LoadSprite("", style.centreImage.c_str());
    mPictureImage = style.centreImage;
    return AddChild(mPicture.get());
}

bool cMapSwitch::OnDestroy() {
    cPanel::OnDestroy();
    Release();
    return true;
}

bool cMapSwitch::OnProcess() {
    cPanel::OnProcess();
    // The two buttons work as a pair: pressing one raises the other, even if it was greyed. They
    // are created and freed together, so testing one for null covers both. If both were clicked in
    // one pass, the right one wins.
    if (mLeftButton && mLeftButton->ClickCount() != 0) {
        mLeftButton->ResetClickCount();
        mLeftButton->SetState(0);
        mRightButton->SetState(1);
        UpdatePicture();
    }
    if (mRightButton && mRightButton->ClickCount() != 0) {
        mRightButton->ResetClickCount();
        mLeftButton->SetState(1);
        mRightButton->SetState(0);
        UpdatePicture();
    }
    return true;
}

bool cMapSwitch::SetTexts(int32_t title, int32_t left, int32_t right) {
    // The values are stored as well as applied, so the call also works before OnCreate has made
    // the labels.
    mTitleText = title;
    mLeftText = left;
    mRightText = right;
    if (mTitle) mTitle->SetTextId(title);
    if (mLeftButton) mLeftButton->SetTextId(left);
    if (mRightButton) mRightButton->SetTextId(right);
    return true;
}

bool cMapSwitch::UpdatePicture() {
    sMapSwitchStyle style;
    if (!mPicture || !GetStyle(&style)) return false;
    // The left button is tested first, so its image is shown if both are pressed; with neither
    // pressed the centre image is.
    if (Pressed(mLeftButton.get()))
        mPictureImage = style.leftImage;
    else if (Pressed(mRightButton.get()))
        mPictureImage = style.rightImage;
    else
        mPictureImage = style.centreImage;
    return mPicture->LoadSprite("", mPictureImage.c_str());
}

// ---- The container ----

cMissionMapPanel::~cMissionMapPanel() {
    // Release leaves the map view alone, so it is freed here, after Clear has run.
    Release();
    mMapView.reset();
}

// The map view is left out on purpose of the resets: it outlives OnDestroy, and a re-created
// container finds its zoom, centre and selection as they were.
void cMissionMapPanel::Release() {
    Clear();
    mRosterPanel.reset();
    mViewSwitch.reset();
    mIncomingSwitch.reset();
    mOutgoingSwitch.reset();
}

bool cMissionMapPanel::OnCreate() {
    Release();
    if (!cPanel::OnCreate()) return false;
    mRosterPanel.reset(CreateRosterPanel());
    // Made, given its side and placed only the first time; later creations just add the same view
    // again.
    if (!mMapView) {
        mMapView.reset(CreateMapView());
        if (mMapView) {
            mMapView->SetSide(mSide);
            PlaceChild(mMapView.get(), 0, 0, 640, 480);
        }
    }
    if (!mMapView || !AddSubPanel(mMapView.get())) return false;
    mViewSwitch.reset(CreateMapSwitch());
    mIncomingSwitch.reset(CreateMapSwitch());
    mOutgoingSwitch.reset(CreateMapSwitch());
    if (!mRosterPanel || !mViewSwitch || !mIncomingSwitch || !mOutgoingSwitch) return false;
    mRosterPanel->SetSide(mSide);
    if (!AddSubPanel(mRosterPanel.get()) || !AddSubPanel(mViewSwitch.get()) ||
        !AddSubPanel(mIncomingSwitch.get()) || !AddSubPanel(mOutgoingSwitch.get()))
        return false;
    // On the first creation mPage is still -1 and OnUpdate opens the view page. Later the switches
    // are new while mPage is old, so the page has to be applied to them again.
    mPageToRestore = mPage != -1;
    mJustCreated = true;
    return true;
}

bool cMissionMapPanel::OnDestroy() {
    cPanel::OnDestroy();
    Release();
    return true;
}

bool cMissionMapPanel::PlacePages(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The three switches share one rectangle, which works because ShowPage shows one of them at a
    // time.
    for (cMapSwitch* page : {mViewSwitch.get(), mIncomingSwitch.get(), mOutgoingSwitch.get()})
        if (page) PlaceChild(page, x, y, w, h);
    return true;
}

bool cMissionMapPanel::OnUpdate() {
    const bool result = cPanel::OnUpdate();
    // The new switches and roster panel of a re-created container show the page it was on.
    if (mPage == -1 || mPageToRestore) ShowPage(mPage == -1 ? kPageView : mPage);
    mPageToRestore = false;
    return result;
}

bool cMissionMapPanel::ShowPage(int32_t page) {
    // An unknown page is refused before anything changes, so the current page and its wait go on.
    if (page < kPageView || page > kPageOutgoing) return false;
    mPage = page;
    mDebouncing = false;  // a wait belongs to the page it started on
    cMapSwitch* pages[3] = {mViewSwitch.get(), mIncomingSwitch.get(), mOutgoingSwitch.get()};
    for (int32_t i = 0; i < 3; ++i) {
        cMapSwitch* sw = pages[i];
        if (!sw) continue;
        // The buttons of all three switches are greyed, which also releases the press that led
        // here. The new page's Run method enables what applies in its next pass; without this the
        // old press would act again when its page returns.
        if (sw->LeftButton()) sw->LeftButton()->SetState(2);
        if (sw->RightButton()) sw->RightButton()->SetState(2);
        sw->UpdatePicture();
        sw->SetDefaultShown(false);
        sw->SetTexts(kPageTexts[i].title, kPageTexts[i].left, kPageTexts[i].right);
    }
    if (pages[page]) pages[page]->SetDefaultShown(true);
    if (cRosterPanel* roster = mRosterPanel.get()) {
        // Rows are free only on the view page and orders only on the outgoing page, so the player
        // picked on the first stays fixed while an order is chosen for them.
        roster->LockRows(page != kPageView);
        roster->LockOrders(page != kPageOutgoing);
        if (page == kPageOutgoing) roster->SetOrderStates(1);
    }
    return true;
}

bool cMissionMapPanel::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    if (!mRosterPanel || !mMapView) return false;
    switch (mPage) {
        case kPageView:
            return RunViewPage();
        case kPageIncoming:
            return RunIncomingPage();
        case kPageOutgoing:
            return RunOutgoingPage();
        default:
            return true;
    }
}

// Does not block: it is called again in each pass while the button is down, and returns true once,
// when kSwitchWaitMs has passed since the first call. Callers must do nothing final on false.
bool cMissionMapPanel::WaitAfterPress(cMapSwitch* page, cSelectButton* other) {
    // The switch takes the click on release and would enable the other button again: it stays
    // grey for the whole wait, so it cannot be pressed while the first press is pending.
    if (other && other->State() != 2) SetButton(page, other, 2);
    if (!mDebouncing) {
        mDebouncing = true;
        mDebounceStart = clock_ms();
        return false;
    }
    if (clock_ms() - mDebounceStart < kSwitchWaitMs) return false;
    mDebouncing = false;
    return true;
}

bool cMissionMapPanel::CanGiveOrders() {
    cRoster* roster = cRoster::Instance();
    if (!roster || !mRosterPanel || !mRosterPanel->PlayerSelected()) return false;
    const int32_t selected = mRosterPanel->SelectedPlayer();
    int32_t local = 0;
    bool localKnown = false, selectedKnown = false;
    if (!roster->GetLocalPlayerId(&local) || !roster->HasPlayer(local, &localKnown) ||
        !roster->HasPlayer(selected, &selectedKnown) || !localKnown || !selectedKnown)
        return false;
    // 255 stands for no slot. If a lookup leaves it in place, MayOrderSlot turns it down.
    int32_t localSlot = 255, selectedSlot = 255;
    roster->GetFlightSlot(local, &localSlot);
    roster->GetFlightSlot(selected, &selectedSlot);
    return MayOrderSlot(localSlot, selectedSlot);
}

// The selected unit must still be found in the world, as a selection can outlast its unit.
// CanGiveOrders comes before the roster panel is used because it also tests that panel for null.
bool cMissionMapPanel::CanTransmit() {
    cRoster* roster = cRoster::Instance();
    cIOccupant* target = nullptr;
    return roster && CanGiveOrders() && mRosterPanel->OrderChosen() && mMapView->HasSelection() &&
           roster->FindWorldOccupant(mMapView->SelectedId(), &target);
}

bool cMissionMapPanel::RunViewPage() {
    cRoster* roster = cRoster::Instance();
    if (!roster) return false;
    cMapSwitch* page = mViewSwitch.get();
    cSelectButton* left = page->LeftButton();
    cSelectButton* right = page->RightButton();
    // Unlike on the other pages, a running wait does not end the pass here: the selection below is
    // still kept up to date.
    if (Pressed(left)) {
        if (WaitAfterPress(page, right)) return ShowPage(kPageIncoming);
    } else if (Pressed(right)) {
        if (WaitAfterPress(page, left)) return ShowPage(kPageOutgoing);
    } else {
        int32_t local = 0, orders = kOrdersNone;
        roster->GetLocalPlayerId(&local);
        roster->GetOrderState(local, &orders);
        // The left button leads to the incoming page, so it is enabled only while orders are
        // pending; RunIncomingPage would otherwise come straight back.
        SetButton(page, left, orders == kOrdersPending ? 1 : 2);
        SetButton(page, right, CanGiveOrders() ? 1 : 2);
        mRosterPanel->SetRowStates(1);
    }

    // A click on the map takes precedence and drops the roster's player and order. Otherwise the
    // selected player's orders would replace the clicked unit in this same pass. The flag is
    // cleared so that one click is handled once.
    if (mMapView->SelectedByClick()) {
        mMapView->ClearSelectedByClick();
        mRosterPanel->SelectPlayer(0);
        mRosterPanel->SelectOrder(false, -1);
    } else if (mRosterPanel->PlayerSelected()) {
        int32_t order = -1, issuer = 0;
        std::vector<int32_t> targets;
        roster->GetAcceptedOrders(mRosterPanel->SelectedPlayer(), &order, &issuer, &targets);
        mRosterPanel->SelectOrder(order != -1, order);
        // Only the first target is shown on the map; with no targets the map's selection is
        // cleared.
        mMapView->SelectUnit(!targets.empty(), targets.empty() ? 0 : targets.front());
    }
    return true;
}

bool cMissionMapPanel::RunIncomingPage() {
    cRoster* roster = cRoster::Instance();
    if (!roster) return false;
    int32_t local = 0, orders = kOrdersNone;
    roster->GetLocalPlayerId(&local);
    roster->GetOrderState(local, &orders);
    // Tested before the buttons, so if the orders stop being pending during a wait, the press is
    // dropped and neither accept nor decline is called.
    if (orders != kOrdersPending) return ShowPage(kPageView);
    cMapSwitch* page = mIncomingSwitch.get();
    cSelectButton* accept = page->LeftButton();
    cSelectButton* decline = page->RightButton();
    if (Pressed(accept)) {
        if (!WaitAfterPress(page, decline)) return true;
        const bool done = roster->AcceptOrders();
        // ShowPage stands first in the expression so that the page changes even if the roster call
        // failed; the failure is still returned.
        return ShowPage(kPageView) && done;
    }
    if (Pressed(decline)) {
        if (!WaitAfterPress(page, accept)) return true;
        const bool done = roster->DeclineOrders();
        return ShowPage(kPageView) && done;
    }
    SetButton(page, accept, 1);
    SetButton(page, decline, 1);
    int32_t order = -1, issuer = 0;
    std::vector<int32_t> targets;
    roster->GetPendingOrders(local, &order, &issuer, &targets);
    // The local player's own row, the pending order and its first target are set again in each
    // pass, so the display follows the roster while the page is open.
    mRosterPanel->SelectPlayer(local);
    mRosterPanel->SetRowStates(2);
    mRosterPanel->SelectOrder(order != -1, order);
    mMapView->SelectUnit(!targets.empty(), targets.empty() ? 0 : targets.front());
    return true;
}

bool cMissionMapPanel::RunOutgoingPage() {
    cRoster* roster = cRoster::Instance();
    if (!roster) return false;
    cMapSwitch* page = mOutgoingSwitch.get();
    cSelectButton* transmit = page->LeftButton();
    cSelectButton* cancel = page->RightButton();
    // Orders may no longer be given: the page cancels itself.
    if (!CanGiveOrders()) SetButton(page, cancel, 0);
    if (Pressed(transmit)) {
        if (!WaitAfterPress(page, cancel)) return true;
        // Checked again because the unit, the player or the right to give orders may have gone
        // during the wait. Showing the same page again releases transmit and sends nothing.
        if (!CanTransmit()) return ShowPage(kPageOutgoing);
        const bool done = roster->GiveOrders(mRosterPanel->SelectedPlayer(),
                                             mRosterPanel->ChosenOrder(), {mMapView->SelectedId()});
        return ShowPage(kPageView) && done;
    }
    if (Pressed(cancel)) {
        if (!WaitAfterPress(page, transmit)) return true;
        return ShowPage(kPageView);
    }
    mRosterPanel->SetRowStates(2);
    // Evaluated in each pass, so transmit turns grey as soon as the order or the map selection is
    // missing, and comes back when both are there.
    SetButton(page, transmit, CanTransmit() ? 1 : 2);
    SetButton(page, cancel, 1);
    return true;
}
