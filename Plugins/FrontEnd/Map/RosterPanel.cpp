/*
 * Draws a side's pilots as rows with order buttons beside them, and keeps one row selection and
 * one order selection. Each update compares the roster's change counters with the last seen ones:
 * a difference reassigns the rows and reapplies the selection, while the status masks are polled
 * regardless. A row bakes its colour, status and background boxes into one button image per visual
 * state and lays text labels over them, so changed data means redrawing all three images. Clicks
 * are collected in the process pass and go through the same selection methods that locking uses.
 * The lock flags decide whether unselected elements are disabled.
 */
#include "Plugins/FrontEnd/Map/RosterPanel.h"

#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/Roster.h"

namespace {

// These bits don't overlap the letter bits below, so one mask carries both the box colour and the
// letters.
constexpr uint32_t kStatusDead = 0x80, kStatusHit = 0x40, kStatusDamaged = 0x20;
constexpr uint32_t kLetterBits[4] = {0x1, 0x2, 0x4, 0x8};
constexpr int32_t kLetterTexts[4] = {110, 111, 112, 113};  // "G", "B", "T", "R"

bool GameRunning() {
    bool running = false;
    HasRunningGame(&running);
    return running;
}

// A one-argument sentence of the name template; empty when it cannot be made.
template <class tAdd>
cWideText Sentence(tAdd&& add) {
    // The text stays empty if there is no module or the sentence can't be begun. The callback runs
    // only between begin and end, while the handle is valid.
    cWideText text;
    cTextModule* module = cTextModule::Instance();
    int32_t handle = 0;
    if (module && module->BeginSentence(cTextModule::kNameTemplateId, &handle)) {
        add(module, handle);
        module->EndSentence(handle, &text);
    }
    return text;
}

// A selection pass: the selected element shows as pressed; the others are disabled while the
// selection is locked, else a pressed one comes back up. -1: the element keeps its state (a
// fresh row's first state change is still to come).
int32_t SelectionState(bool selected, bool locked, int32_t current) {
    if (selected) return 0;
    if (locked) return 2;
    return current == 0 ? 1 : -1;
}

}  // namespace

// Tests run from worst to mildest and the first match wins: 0x60 has both hit and damaged set and
// gives red.
sColor RosterStatusColour(uint32_t mask) {
    if (mask & kStatusDead) return kOpaqueBlack;
    if (mask & kStatusHit) return kOpaqueRed;
    if (mask & kStatusDamaged) return kOpaqueYellow;
    return {255, 0, 255, 0};
}

// Each entry keeps its position, with 0 for a letter not shown: mask 0x5 gives {110, 0, 112, 0},
// that is "G" and "T".
void RosterStatusLetters(uint32_t mask, int32_t (&textIds)[4]) {
    for (int i = 0; i < 4; ++i) textIds[i] = (mask & kLetterBits[i]) ? kLetterTexts[i] : 0;
}

// ---- One row ----

cRosterList::~cRosterList() {
    Release();
}

void cRosterList::Release() {
    Clear();
    mButton.reset();
    for (auto& label : mLabels) label.reset();
}

bool cRosterList::OnCreate() {
    Release();
    mButton = std::make_unique<cSelectButton>();
    for (auto& label : mLabels) label = std::make_unique<cTextLabel>();
    if (!cPanel::OnCreate()) return false;
    sRosterListStyle style;
    if (!GetStyle(&style)) return false;

    PlaceChild(mButton.get(), style.button.x, style.button.y, style.button.w, style.button.h);
    mButton->SetState(1);
    mButton->SetHover(0, 0, false);
    if (!AddSubPanel(mButton.get())) return false;

    // The order must match eLabel, because the same index picks the rectangle here and the label
    // in mLabels.
    const sRect* rects[kLabels] = {&style.name,  &style.type,    &style.guns,
                                   &style.bombs, &style.torpedo, &style.rockets};
    // Labels start in the disabled look, matching the initial mState of 2. The first SetState
    // gives them the font and colour of the real state.
    const sRosterStateLook& look = style.states[2];
    for (int32_t i = 0; i < kLabels; ++i) {
        cTextLabel* label = mLabels[i].get();
        PlaceChild(label, rects[i]->x, rects[i]->y, rects[i]->w, rects[i]->h);
        label->SetSingleLine(true);
        label->Setup(look.fontId, style.hAlign, style.vAlign, 0, look.text, 0, 0, 0, 0);
        if (!AddChild(label)) return false;
    }
    // The new button was just put in state 1 while mState may still say 2. Without this flag a
    // first SetState(2) would look like no change and return early, leaving the button enabled.
    mForceState = true;
    return true;
}

bool cRosterList::OnDestroy() {
    cPanel::OnDestroy();
    Release();
    return true;
}

// Rebuild has to run here because UpdateStatus returns early on an unchanged mask, even if the
// player or colour is new. UpdateStatus stands first in the return so that it runs after a failed
// rebuild too. A changed mask draws the images a second time.
bool cRosterList::Assign(bool active, int32_t colourIndex, int32_t playerId) {
    mActive = active;
    mColourIndex = colourIndex;
    mPlayerId = playerId;
    const bool built = Rebuild();
    return UpdateStatus() && built;
}

bool cRosterList::UpdateStatus() {
    cRoster* roster = cRoster::Instance();
    if (!roster) return false;
    uint32_t status = 0;
    // An inactive row, or one without a running game, keeps mask 0: a green status and no letters.
    if (mActive && GameRunning()) roster->GetPlayerStatus(mPlayerId, &status);
    if (status == mStatus) return true;
    mStatus = status;
    return Rebuild();
}

bool cRosterList::Rebuild() {
    // Clearing first means an inactive row, or one outside a running game, doesn't keep the
    // previous pilot's name and type.
    mName.Clear();
    mType.Clear();
    mColour = {0, 0, 0, 0};
    if (mActive) {
        cRoster* roster = cRoster::Instance();
        if (!roster) return false;
        if (GameRunning()) {
            mName = Sentence(
                [&](cTextModule* m, int32_t h) { m->AddSentencePlayerName(h, mPlayerId); });
            int32_t occupantId = 0;
            if (roster->GetPlayerOccupantId(mPlayerId, &occupantId) && occupantId != 0) {
                mType = Sentence(
                    [&](cTextModule* m, int32_t h) { m->AddSentenceOccupantType(h, occupantId); });
            }
        }
        if (!roster->GetPlayerColor(mColourIndex, &mColour)) return false;
    }
    bool result = true;
    // The build call comes before the && so that a failure in one state doesn't skip the remaining
    // ones.
    for (int32_t state = 0; state < cPushButton::kStates; ++state)
        result = BuildStateImage(state) && result;
    return result;
}

bool cRosterList::BuildStateImage(int32_t state) {
    if (!mButton) return false;
    for (auto& label : mLabels) label->SetText(cWideText());
    sRosterListStyle style;
    if (!GetStyle(&style)) return false;
    // The boxes are filled into an off-screen copy of the row image; the texts stay labels.
    cSurface image;
    if (!image.Load(mW, mH, "", style.rowImage.c_str())) return false;
    if (mActive) {
        const sRect& c = style.colourBox;
        const sRect& s = style.statusBox;
        const sRect& b = style.background;
        if (style.colourBoxShown) image.FillRectByPixels(c.x, c.y, c.w, c.h, mColour);
        if (style.statusBoxShown)
            image.FillRectByPixels(s.x, s.y, s.w, s.h, RosterStatusColour(mStatus));
        // This fill comes after both boxes, so a background rectangle that overlapped them would
        // paint over them.
        image.FillRectByPixels(b.x, b.y, b.w, b.h, style.states[state].background);
        mLabels[kName]->SetText(mName);
        mLabels[kType]->SetText(mType);
        int32_t letters[4];
        RosterStatusLetters(mStatus, letters);
        for (int i = 0; i < 4; ++i) {
            // Relies on kGuns to kRockets being consecutive and in letter order: i = 2 puts "T" in
            // kTorpedo.
            if (letters[i] != 0) mLabels[kGuns + i]->SetTextId(letters[i]);
        }
    }
    return mButton->CopyStateImage(state, image);
}

bool cRosterList::SetState(int32_t state) {
    if (!mForceState && state == mState) return true;
    mForceState = false;
    mState = state;
    if (!mButton) return true;
    mButton->SetState(state);
    sRosterListStyle style;
    // A state outside 0 to 2 has no style entry, so it reaches the button but leaves the labels'
    // look alone.
    if (state < 0 || state >= cPushButton::kStates || !GetStyle(&style)) return true;
    for (auto& label : mLabels) {
        label->SetFont(style.states[state].fontId);
        label->SetColor(style.states[state].text);
    }
    return true;
}

// ---- One order button ----

cPilotOrdersPanel::~cPilotOrdersPanel() {
    Clear();
}

bool cPilotOrdersPanel::OnCreate() {
    Clear();
    mButton = std::make_unique<cSelectButton>();
    if (!cPanel::OnCreate()) return false;
    sPilotOrdersStyle style;
    if (!GetStyle(&style)) return false;
    const sRect& r = style.button;
    PlaceChild(mButton.get(), r.x, r.y, r.w, r.h);
    mButton->SetState(1);
    mButton->SetHover(0, 0, false);
    mButton->ShowLabels(true);
    for (int32_t state : {2, 1, 0}) {
        const sImageSpec& look = style.states[state];
        const sRect& t = look.textRect;
        mButton->LoadStateImage(state, "", look.image.c_str());
        // The text rectangle is turned into margins: top, bottom, left, right. With a button 30
        // high and text at y 5, height 20, the bottom margin is 30 - 5 - 20 = 5.
        mButton->SetupStateLabel(state, look.fontId, style.hAlign, style.vAlign, style.textId,
                                 look.text, t.y, r.h - t.y - t.h, t.x, r.w - t.x - t.w);
    }
    if (!AddSubPanel(mButton.get())) return false;
    // As for a row, the button is in state 1 whatever mState says, so the next SetState must not
    // be skipped as a repeat.
    mForceState = true;
    return true;
}

bool cPilotOrdersPanel::OnDestroy() {
    cPanel::OnDestroy();
    mButton.reset();
    return true;
}

bool cPilotOrdersPanel::SetState(int32_t state) {
    if (!mForceState && state == mState) return true;
    mForceState = false;
    mState = state;
    if (mButton) mButton->SetState(state);
    return true;
}

// ---- The roster panel ----

cRosterPanel::~cRosterPanel() {
    Release();
}

void cRosterPanel::Release() {
    Clear();
    mRows.clear();
    mOrderButtons.clear();
}

bool cRosterPanel::OnCreate() {
    Release();
    if (!cPanel::OnCreate()) return false;
    sRosterPanelStyle style;
    if (!GetStyle(&style)) return false;
    // Forgetting the seen counts makes the next Refresh fill the new, still unassigned rows as
    // soon as any roster counter is not zero.
    mPlayersAdded = mPlayersRemoved = mPlayerUpdates = 0;
    LoadImage("", style.background.c_str());

    for (int32_t i = 0; i < style.rowCount; ++i) {
        std::unique_ptr<cRosterList> row(CreateRow());
        if (!row) return false;
        const sRect& r = style.firstRow;
        // Row i lies i steps from the first: with y 100 and a step of 20, row 3 is at 160. mRows
        // keeps ownership; the panel is handed a plain pointer.
        PlaceChild(row.get(), r.x + i * style.rowStep.x, r.y + i * style.rowStep.y, r.w, r.h);
        if (!AddSubPanel(row.get())) return false;
        mRows.push_back(std::move(row));
    }
    if (style.orderCount > kMaxOrderButtons) return false;
    for (int32_t i = 0; i < style.orderCount; ++i) {
        std::unique_ptr<cPilotOrdersPanel> button(CreateOrderButton());
        if (!button) return false;
        const sRect& r = style.firstOrder;
        PlaceChild(button.get(), r.x + i * style.orderStep.x, r.y + i * style.orderStep.y, r.w,
                   r.h);
        if (!AddSubPanel(button.get())) return false;
        // The order kind is simply the button's index, so kinds run from 0 and -1 matches no
        // button.
        button->SetOrderKind(i);
        mOrderButtons.push_back(std::move(button));
    }
    mJustCreated = true;
    return true;
}

bool cRosterPanel::OnDestroy() {
    cPanel::OnDestroy();
    Release();
    return true;
}

bool cRosterPanel::OnUpdate() {
    const bool updated = cPanel::OnUpdate();
    return Refresh() && updated;
}

// mSide is read only when a counter has moved, so changing the side alone doesn't refill the rows.
bool cRosterPanel::Refresh() {
    cRoster* roster = cRoster::Instance();
    if (!roster) return false;
    const int32_t added = roster->GetPlayersAdded();
    const int32_t removed = roster->GetPlayersRemoved();
    const int32_t updates = roster->GetPlayerUpdates();
    if (added != mPlayersAdded || removed != mPlayersRemoved || updates != mPlayerUpdates) {
        mPlayersAdded = added;
        mPlayersRemoved = removed;
        mPlayerUpdates = updates;
        const int32_t kept = mSelectedPlayer;
        for (int32_t i = 0; i < RowCount(); ++i) {
            bool found = false;
            int32_t player = 0;
            roster->FindPlayerBySlot(mSide, i, &found, &player);
            // The slot number doubles as row index and colour index. An empty slot makes the row
            // inactive.
            mRows[size_t(i)]->Assign(found, i, player);
        }
        // Selection follows the player id, not the row: a selected pilot who moves from slot 1 to
        // slot 3 stays selected, and one who has left the side clears the selection.
        SelectPlayer(kept);
    }
    bool result = true;
    for (auto& row : mRows) result = row->UpdateStatus() && result;
    return result;
}

bool cRosterPanel::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    for (size_t i = 0; i < mRows.size(); ++i) {
        cSelectButton* button = mRows[i]->Button();
        if (!button || button->ClickCount() == 0) continue;
        // Resetting the count makes each click act once. If several rows were clicked before this
        // pass, the last one wins.
        button->ResetClickCount();
        SelectPlayer(mRows[i]->PlayerId());
    }
    for (size_t i = 0; i < mOrderButtons.size(); ++i) {
        cSelectButton* button = mOrderButtons[i]->Button();
        if (!button || button->ClickCount() == 0) continue;
        button->ResetClickCount();
        SelectOrder(true, mOrderButtons[i]->OrderKind());
    }
    return true;
}

// The selection is cleared and then found again among the active rows, so an id that no active row
// holds leaves nothing selected and still returns true.
bool cRosterPanel::SelectPlayer(int32_t playerId) {
    mPlayerSelected = false;
    mSelectedPlayer = 0;
    for (auto& row : mRows) {
        if (!row->IsActive()) continue;
        const bool selected = row->PlayerId() == playerId;
        const int32_t state = SelectionState(selected, mRowsLocked, row->State());
        if (state != -1) row->SetState(state);
        if (!selected) continue;
        mPlayerSelected = true;
        mSelectedPlayer = playerId;
    }
    return true;
}

// With chosen false, a matching button still shows as pressed and its kind is stored, but
// OrderChosen() stays false. Kind -1 deselects everything.
bool cRosterPanel::SelectOrder(bool chosen, int32_t kind) {
    mOrderChosen = false;
    mChosenOrder = -1;
    for (auto& button : mOrderButtons) {
        const bool selected = button->OrderKind() == kind;
        const int32_t state = SelectionState(selected, mOrdersLocked, button->State());
        if (state != -1) button->SetState(state);
        if (!selected) continue;
        mOrderChosen = chosen;
        mChosenOrder = kind;
    }
    return true;
}

// Reselecting the current player applies the new lock to the other rows. Unlocking doesn't enable
// them by itself, since SelectionState leaves a row in state 2 alone; SetRowStates(1) does that.
bool cRosterPanel::LockRows(bool locked) {
    mRowsLocked = locked;
    return SelectPlayer(mSelectedPlayer);
}

bool cRosterPanel::LockOrders(bool locked) {
    mOrdersLocked = locked;
    return SelectOrder(mOrderChosen, mChosenOrder);
}

// Changes only active, unselected rows. State 0 is ignored because it would make rows look
// selected without updating mSelectedPlayer.
bool cRosterPanel::SetRowStates(int32_t state) {
    if (state == 0) return true;
    for (auto& row : mRows)
        if (row->IsActive() && row->State() != 0) row->SetState(state);
    return true;
}

// The counterpart for order buttons: the pressed one keeps its state, and SetOrderStates(1) brings
// the others back after unlocking.
bool cRosterPanel::SetOrderStates(int32_t state) {
    if (state == 0) return true;
    for (auto& button : mOrderButtons)
        if (button->State() != 0) button->SetState(state);
    return true;
}
