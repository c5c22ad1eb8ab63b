/*
 * Keeps a set of player rows in step with the roster. A list makes its rows hidden at creation;
 * each frame it takes clicks first and then compares the roster's three counters with the ones it
 * kept, and only a difference or ForceRefill leads to FillRows. There cPilotList asks GetRowPlayer
 * who belongs in each row, and SetPlayer loads that player's texts through LoadPlayer. The
 * selection is held by player id, not by row, so it follows a player who moves to another row. The
 * name button's state tells the rest: 0 selected, 1 can be chosen, 2 player gone.
 */
#include "Plugins/FrontEnd/Online/PilotList.h"

#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Online/OnlineKit.h"

namespace {

constexpr int32_t kNumberTemplate = 3102;
constexpr int32_t kSlotTemplate = 3103;
constexpr int32_t kRowH = 17;
// Names start at x 57: 57 + 124 = 181 stops short of the ready mark at 183, and 57 + 159 = 216
// fills the free-for-all row exactly.
constexpr int32_t kPilotsNameW = 124;
constexpr int32_t kFreeForAllNameW = 159;
constexpr sLabelLook kSlotLook = {2008, 1, 1, kOpaqueBlack, 0, 0, 0, 0};
constexpr sLabelLook kRankLook = {3012, 1, 1, kOpaqueBlack, 0, 0, 1, 1};
constexpr sLabelLook kNumberLook = {3012, 2, 1, kOpaqueBlack, 0, 0, 4, 4};
// The last column ends at 430 + 50 = 480, the width of a cPilotsTab row.
constexpr sRect kNumberPlaces[4] = {
    {264, 0, 41, kRowH}, {306, 0, 54, kRowH}, {361, 0, 68, kRowH}, {430, 0, 50, kRowH}};

}  // namespace

// ---- Rows --------------------------------------------------------------------------------------

cPilotRow::~cPilotRow() = default;

// The id 0 left by a failed load also tells cPilotList::FillRows that this row has no player to
// keep on show.
bool cPilotRow::SetPlayer(int32_t playerId) {
    const bool loaded = LoadPlayer(playerId);
    mPlayerId = loaded ? playerId : 0;
    SetDefaultShown(loaded);
    return loaded;
}

// Clear runs here while the labels and the name button still exist; the base class destructors run
// after these members are gone.
cRankedPilotRow::~cRankedPilotRow() {
    Clear();
}

bool cRankedPilotRow::OnCreate() {
    if (!cPanel::OnCreate()) return false;
    bool ok = AddLabel(this, &mSlot, {0, 0, 13, kRowH}, kSlotLook);
    mSlot.SetText(NumberText(kSlotTemplate, mIndex + 1));
    mRank.SetSingleLine(true);
    // The call stands before "&& ok" so that one failed label does not keep the later children
    // from being added.
    ok = AddLabel(this, &mRank, {14, 0, 42, kRowH}, kRankLook) && ok;

    PlaceChild(&mName, 57, 0, mNameWidth, kRowH);
    // Indexed by button state: light text for 0, which gets the black bar painted below, black for
    // 1 and grey for 2.
    const sColor colours[cPushButton::kStates] = {kOnlineSelectedText, kOpaqueBlack, kOpaqueGrey};
    for (int32_t state = 0; state < cPushButton::kStates; ++state)
        mName.SetupStateLabel(state, 3012, 0, 1, 0, colours[state], 0, 0, 10, 4);
    mName.ShowLabels(true);
    cSurface pressed;
    if (pressed.Load(mNameWidth, kRowH, "", "")) {
        pressed.FillRectByPixels(0, 0, mNameWidth, kRowH, kOpaqueBlack);
        mName.CopyStateImage(0, pressed);
    }
    mName.SetHover(2, 0, false);
    mName.SetState(1);
    return AddSubPanel(&mName) && ok;
}

// The rank is looked up before either text is set, so when that fails both controls keep what they
// showed.
bool LoadRankAndName(int32_t playerId, cTextLabel* rankLabel, cPushButton* name) {
    cRoster* roster = cRoster::Instance();
    int32_t rank = 0;
    if (!roster || !roster->GetRank(playerId, &rank)) return false;
    rankLabel->SetText(Sentence(cTextModule::kNameTemplateId, [rank](cTextModule* m, int32_t h) {
        m->AddSentenceRank(h, rank);
    }));
    name->SetText(Sentence(cTextModule::kNameTemplateId, [playerId](cTextModule* m, int32_t h) {
        m->AddSentencePlayerName(h, playerId);
    }));
    return true;
}

bool cRankedPilotRow::LoadPlayer(int32_t playerId) {
    return LoadRankAndName(playerId, &mRank, &mName);
}

cPilotsTabRow::cPilotsTabRow() : cRankedPilotRow(kPilotsNameW) {}

cPilotsTabRow::~cPilotsTabRow() {
    Clear();
}

bool cPilotsTabRow::OnCreate() {
    if (!cRankedPilotRow::OnCreate()) return false;
    PlaceChild(&mColourBar, 0, 14, 13, 3);
    sColor colour;
    cRoster* roster = cRoster::Instance();
    // The colour belongs to the slot, not to the player, so it is painted once here and a refill
    // leaves it alone.
    if (roster && roster->GetPlayerColor(mIndex, &colour) &&
        mColourBar.Surface().Load(13, 3, "", ""))
        mColourBar.Surface().FillRectByPixels(0, 0, 13, 3, colour);
    bool ok = AddChild(&mColourBar);
    PlaceChild(&mReady, 183, 0, 34, kRowH);
    mReady.LoadImage(kPilotReadyFile.folder, kPilotReadyFile.name);
    mReady.SetDefaultShown(false);
    ok = AddChild(&mReady) && ok;
    for (int32_t i = 0; i < 4; ++i) {
        ok = AddLabel(this, &mNumbers[i], kNumberPlaces[i], kNumberLook) && ok;
        mNumbers[i].SetText(NumberText(kNumberTemplate, 0));
    }
    return ok;
}

bool cPilotsTabRow::LoadPlayer(int32_t playerId) {
    if (!cRankedPilotRow::LoadPlayer(playerId)) return false;
    // The base call succeeds only when there is a roster, so the pointer needs no test here.
    cRoster* roster = cRoster::Instance();
    int32_t score = 0, deaths = 0;
    roster->GetTotalScore(playerId, &score);
    roster->GetTotalDeaths(playerId, &deaths);
    mNumbers[0].SetText(NumberText(kNumberTemplate, score));
    mNumbers[1].SetText(NumberText(kNumberTemplate, deaths));
    return true;
}

// The ready state is asked for on each call instead of at a refill, so it does not wait for the
// roster's counters to change. When a lookup fails the mark stays as it was.
bool cPilotsTabRow::OnProcess() {
    cPanel::OnProcess();
    cRoster* roster = cRoster::Instance();
    bool present = false;
    int32_t state = 0;
    if (roster && mPlayerId != 0 && roster->HasPlayer(mPlayerId, &present) && present &&
        roster->GetPilotState(mPlayerId, &state))
        mReady.SetDefaultShown(state == kPilotReady);
    return true;
}

cFreeForAllPilotRow::cFreeForAllPilotRow() : cRankedPilotRow(kFreeForAllNameW) {}

// ---- Lists -------------------------------------------------------------------------------------

cPlayerRowList::~cPlayerRowList() {
    Clear();
}

bool cPlayerRowList::OnCreate() {
    // mRows owns the rows while the panel was handed plain pointers to them, so the panel lets go
    // first and the rows are freed after.
    Clear();
    mRows.clear();
    if (!cPanel::OnCreate()) return false;
    std::string image;
    if (GetImageName(&image)) LoadImage("", image.c_str());
    bool ok = true;
    for (int32_t i = 0; i < GetRowCount(); ++i) {
        std::unique_ptr<cPilotRow> row(CreatePilotRow());
        if (!row) {
            ok = false;
            break;
        }
        sRect place;
        GetRowRect(i, &place);
        // The index must be set before the row is created: its OnCreate derives the slot number
        // (index 0 shows as 1) and the slot's colour from it.
        row->SetIndex(i);
        PlaceChild(row.get(), place.x, place.y, place.w, place.h);
        row->SetDefaultShown(false);
        ok = AddSubPanel(row.get()) && ok;
        mRows.push_back(std::move(row));
    }
    ok = AddButtons() && ok;
    mHasSelection = false;
    mSelectedId = 0;
    // Zero counts are taken as valid, so the first Refresh fills the rows only if some roster
    // counter is no longer 0.
    mCountsValid = true;
    mAdded = mRemoved = mUpdates = 0;
    mFirstFrame = true;
    return ok;
}

bool cPlayerRowList::OnDestroy() {
    cPanel::OnDestroy();
    mRows.clear();
    return true;
}

bool cPlayerRowList::OnProcess() {
    if (mFirstFrame) {
        mFirstFrame = false;
        // Rows are created hidden, so this finds a player only when a refill has already run
        // between creation and the first frame.
        if (!mRows.empty() && mRows[0]->GetDefaultShown()) Select(mRows[0]->PlayerId());
    }
    cPanel::OnProcess();
    TakeButtonClicks();
    // Clicks are taken before Refresh, while the row still holds the player it showed when it was
    // clicked; a refill could put another player there.
    for (auto& row : mRows) {
        if (TakeClick(row->GetNameButton())) Select(row->PlayerId());
    }
    Refresh();
    return true;
}

// The old selection is dropped first, so an id that no selectable row shows leaves the list
// without one. Callers test mHasSelection afterwards.
void cPlayerRowList::Select(int32_t playerId) {
    mHasSelection = false;
    mSelectedId = 0;
    for (auto& row : mRows) {
        cPushButton* name = row->GetNameButton();
        // A row stays in mRows even when adding it failed, hence the IsCreated test. State 2 is
        // skipped so that a leaver's name is not made selectable again.
        if (!row->IsCreated() || !row->GetDefaultShown() || !name || name->State() == 2) continue;
        if (row->PlayerId() == playerId) {
            mHasSelection = true;
            mSelectedId = playerId;
            name->SetState(0);
        } else {
            name->SetState(1);
        }
    }
}

void cPlayerRowList::Refresh() {
    cRoster* roster = cRoster::Instance();
    if (!roster) return;
    const int32_t added = roster->GetPlayersAdded();
    const int32_t removed = roster->GetPlayersRemoved();
    const int32_t updates = roster->GetPlayerUpdates();
    // Separate counters catch a swap: one player leaving and another joining keeps the total the
    // same but changes both added and removed.
    if (mCountsValid && added == mAdded && removed == mRemoved && updates == mUpdates) return;
    mCountsValid = true;
    mAdded = added;
    mRemoved = removed;
    mUpdates = updates;
    bool anyPresent = false;
    int32_t firstPresent = 0;
    FillRows(&anyPresent, &firstPresent);
    // The refill put the names back to state 1, so the selection has to be applied again. If that
    // player is gone, Select clears mHasSelection and the next line falls back to the first player
    // present.
    if (mHasSelection) Select(mSelectedId);
    if (!mHasSelection && anyPresent) Select(firstPresent);
}

void cPlayerRowList::ShowPlayer(cPilotRow* row, int32_t playerId) {
    row->SetPlayer(playerId);
    // State 1 also frees a name that was set to 2 when the row's earlier player left.
    if (cPushButton* name = row->GetNameButton()) name->SetState(1);
}

cPilotList::~cPilotList() {
    Clear();
}

bool cPilotList::AddButtons() {
    bool ok = AddPlainButton(this, &mRightUpper, {522, 80, 14, 75});
    ok = AddPlainButton(this, &mRightLower, {522, 154, 14, 91}) && ok;
    return AddPlainButton(this, &mBottom, {322, 231, 172, 13}) && ok;
}

// The two flags stay set until the owner calls ClearToTasks or ClearToAircraft, so a click is not
// lost if they are read later.
void cPilotList::TakeButtonClicks() {
    if (TakeClick(&mRightUpper)) mToTasks = true;
    if (TakeClick(&mRightLower)) mToAircraft = true;
    TakeClick(&mBottom);
}

// GetRowPlayer's result is not looked at; a row counts as empty when present comes back false.
// Both outputs must start as false and 0, as Refresh passes them, for firstPresent to be the
// topmost player.
void cPilotList::FillRows(bool* anyPresent, int32_t* firstPresent) {
    for (auto& row : mRows) {
        bool present = false;
        int32_t playerId = 0;
        GetRowPlayer(row->Index(), &present, &playerId);
        if (present) {
            ShowPlayer(row.get(), playerId);
            if (!*anyPresent) *firstPresent = playerId;
            *anyPresent = true;
        } else if (row->PlayerId() == 0) {
            row->SetDefaultShown(false);
        } else if (cPushButton* name = row->GetNameButton()) {
            name->SetState(2);
        }
    }
}

bool cPilotsTab::GetImageName(std::string* name) {
    *name = kSidePilotsFile.name;
    return true;
}

// Rows are 18 pixels apart and 17 high. The last, index 9, starts at 47 + 162 = 209 and ends at
// 226, above the bottom button at 231.
bool cPilotsTab::GetRowRect(int32_t index, sRect* rect) {
    *rect = {};
    if (index < 0 || index >= kRows) return false;
    *rect = {37, 47 + 18 * index, 480, kRowH};
    return true;
}

bool cPilotsTab::GetRowPlayer(int32_t index, bool* present, int32_t* playerId) {
    *present = false;
    *playerId = 0;
    cRoster* roster = cRoster::Instance();
    return roster && roster->FindPlayerBySlot(mSide, index, present, playerId);
}

bool cFreeForAllPilotList::GetImageName(std::string* name) {
    *name = kFreeForAllPilotsFile.name;
    return true;
}

// Two columns of ten: index 12 gives x 301 and y 47 + 18 * 2 = 83, beside index 2. The right
// column ends at 301 + 216 = 517, before the buttons at 522.
bool cFreeForAllPilotList::GetRowRect(int32_t index, sRect* rect) {
    *rect = {};
    if (index < 0 || index >= kRows) return false;
    *rect = {index < 10 ? 37 : 301, 47 + 18 * (index % 10), 216, kRowH};
    return true;
}

bool cFreeForAllPilotList::GetRowPlayer(int32_t index, bool* present, int32_t* playerId) {
    *present = index >= 0 && index < int32_t(mRanked.size());
    *playerId = *present ? mRanked[size_t(index)] : 0;
    return true;
}

// The ranking must be fetched before the base fills the rows, because the base calls GetRowPlayer,
// which reads mRanked. A failed listing is emptied so that no partial ranking is shown.
void cFreeForAllPilotList::FillRows(bool* anyPresent, int32_t* firstPresent) {
    mRanked.clear();
    if (cRoster* roster = cRoster::Instance()) {
        if (!roster->ListPlayersByRank(&mRanked)) mRanked.clear();
    }
    cPilotList::FillRows(anyPresent, firstPresent);
}
