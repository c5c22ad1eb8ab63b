/*
 * Runs the page shown after a multiplayer game, where a medal certificate and a score list take
 * turns in the same area. Creation hands the debriefed side to both, then picks the certificate if
 * there are medals and the list if not. From then on the frame step turns button clicks into
 * showing one and hiding the other, and into flags the owner polls to leave or go on to the next
 * game. The side and whether a next mission exists have to be set before creation, which reads
 * both. In the toggles state 0 is pressed, 1 is up and 2 is disabled.
 */
#include "Plugins/FrontEnd/Online/Debriefing.h"

#include <vector>

#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Online/OnlineKit.h"

namespace {

constexpr int32_t kScoreTemplate = 3102;
constexpr int32_t kRowH = 17;
constexpr sLabelLook kRankLook = {3012, 1, 0, kOpaqueBlack, 3, 0, 1, 1};
constexpr sLabelLook kScoreLook = {3012, 2, 0, kOpaqueBlack, 3, 0, 4, 4};

constexpr sRect kNextMissionPlace = {488, 404, 116, 19};
constexpr sRect kEnemyStatsPlace = {488, 377, 116, 19};
constexpr sRect kViewMedalsPlace = {488, 350, 116, 19};
constexpr sRect kListPlace = {42, 58, 554, 257};
constexpr sRect kCertificatePlace = {31, 50, 577, 273};

// A button of the column at the right: its images and its label in each state.
void SetupColumnButton(cPanel* page, cPushButton* button, const sRect& place,
                       const int32_t (&textIds)[3], int32_t state) {
    // The three text ids follow the label set-ups below, not the state numbers: the third id
    // belongs to the pressed state 0. ENEMY STATS uses this to carry another text while pressed.
    page->PlaceChild(button, place.x, place.y, place.w, place.h);
    LoadButtonImages(button, kColumnButtonFiles[0].name, kColumnButtonFiles[1].name,
                     kColumnButtonFiles[2].name);
    // Label set-ups in the order of the text ids: states 1, 2 and 0.
    button->SetupStateLabel(1, 1110, 1, 1, textIds[0], kOpaqueWhite, 2, 7, 4, 8);
    button->SetupStateLabel(2, 1110, 1, 1, textIds[1], kOpaqueGrey, 2, 7, 4, 8);
    button->SetupStateLabel(0, 1110, 1, 1, textIds[2], kOpaqueRed, 4, 5, 6, 6);
    AddPlainButton(page, button, place);
    button->SetState(state);
}

void Show(cWidget* widget, bool shown) {
    widget->SetDefaultShown(shown);
}

}  // namespace

// ---- Score list --------------------------------------------------------------------------------

cDebriefPilotRow::~cDebriefPilotRow() {
    Clear();
}

bool cDebriefPilotRow::OnCreate() {
    if (!cPanel::OnCreate()) return false;
    bool ok = AddLabel(this, &mRank, {0, 0, 42, kRowH}, kRankLook);
    PlaceChild(&mName, 43, 0, 82, kRowH);
    mName.SetupLabels(3012, 0, 0, 0, kOpaqueBlack, 3, 0, 10, 4);
    // Black on the selected row's black bar could not be read.
    mName.SetupStateLabel(0, 3012, 0, 0, 0, kOnlineSelectedText, 3, 0, 10, 4);
    mName.ShowLabels(true);
    mName.SetState(1);
    mName.SetHover(2, 0, false);
    ok = AddSubPanel(&mName) && ok;
    return AddLabel(this, &mScore, {293, 0, 29, kRowH}, kScoreLook) && ok;
}

bool cDebriefPilotRow::LoadPlayer(int32_t playerId) {
    // A player whose rank and name cannot be loaded fails here, before the score is asked for.
    if (!LoadRankAndName(playerId, &mRank, &mName)) return false;
    int32_t score = 0;
    cRoster::Instance()->GetScore(playerId, &score);
    mScore.SetText(NumberText(kScoreTemplate, score));
    return true;
}

bool cDebriefPilotRow::OnPaint() {
    cPanel::OnPaint();
    // The selected row's name is cleared out of the page before the name paints, so the bar lies
    // under the name rather than over it.
    if (mName.State() == 0) mName.DrawRect(1, 0);
    return true;
}

cDebriefPilotList::~cDebriefPilotList() {
    Clear();
}

bool cDebriefPilotList::GetImageName(std::string* name) {
    *name = kScoreListFile.name;
    return true;
}

// Rows are 17 high at a pitch of 18, which leaves a one pixel gap. Row 0 starts at y 47 and row 9
// at 47 + 162 = 209, so it ends at 226, above the bottom buttons at 232. An index outside 0 to 9
// gives an empty rectangle and false.
bool cDebriefPilotList::GetRowRect(int32_t index, sRect* rect) {
    *rect = {};
    if (index < 0 || index >= kRows) return false;
    *rect = {38, 47 + 18 * index, 493, kRowH};
    return true;
}

void cDebriefPilotList::SetOwnSide(bool own) {
    mOwnSide = own;
    // The rows still hold the players of the former side, so a refill is forced before the
    // refresh.
    ForceRefill();
    Refresh();
}

// The other side exists just for sides 0 and 1, where 1 - mSide swaps them. Any other value, such
// as the initial -1, is listed as it is whatever the switch says.
int32_t cDebriefPilotList::ListedSide() const {
    if (mOwnSide || (mSide != 0 && mSide != 1)) return mSide;
    return 1 - mSide;
}

bool cDebriefPilotList::AddButtons() {
    bool ok = AddPlainButton(this, &mLeft, {59, 232, 172, 12});
    return AddPlainButton(this, &mRight, {328, 232, 172, 12}) && ok;
}

void cDebriefPilotList::TakeButtonClicks() {
    TakeClick(&mLeft);
    TakeClick(&mRight);
}

// Rows take players by their index, so with three players rows 0 to 2 are filled and the rest
// hidden; players beyond the last row are not listed. A failed query counts as an empty list.
void cDebriefPilotList::FillRows(bool* anyPresent, int32_t* firstPresent) {
    std::vector<int32_t> players;
    cRoster* roster = cRoster::Instance();
    if (!roster || !roster->ListPlayersByScore(ListedSide(), &players)) players.clear();
    for (auto& row : mRows) {
        if (row->Index() < int32_t(players.size())) {
            ShowPlayer(row.get(), players[size_t(row->Index())]);
        } else {
            row->SetDefaultShown(false);
        }
    }
    *anyPresent = !players.empty();
    // Left unwritten when nobody is listed, so callers have to look at anyPresent first.
    if (*anyPresent) *firstPresent = players[0];
}

// ---- The debriefing ----------------------------------------------------------------------------

cDebriefing::~cDebriefing() {
    Clear();
}

bool cDebriefing::OnCreate() {
    const char* texts[3] = {"VIEW MEDALS", "ENEMY STATS", "NEXT MISSION"};
    for (int32_t i = 0; i < 3; ++i) mTexts[i] = AsciiText(texts[i]);
    mTitle = AsciiText(TitleByGameType("FREE FOR ALL DEBRIEF", "MISSION DEBRIEF",
                                       "ENGAGEMENT DEBRIEF", "DEBRIEF"));
    if (!cPanel::OnCreate()) return false;
    LoadImage(kDebriefingPageFile.folder, kDebriefingPageFile.name);
    // Without a next mission the button starts disabled.
    SetupColumnButton(this, &mNextMission, kNextMissionPlace, {100, 100, 100}, mHasNext ? 1 : 2);
    SetupColumnButton(this, &mEnemyStats, kEnemyStatsPlace, {101, 101, 102}, 1);
    SetupColumnButton(this, &mViewMedals, kViewMedalsPlace, {103, 103, 103}, 1);

    bool ok = AddExitButton(this, &mExit);

    // Both pages get the side before they are added and stay hidden until ChooseStartPage, which
    // needs the certificate's side to count its entries.
    mScoreList.SetSide(mSide);
    PlaceChild(&mScoreList, kListPlace.x, kListPlace.y, kListPlace.w, kListPlace.h);
    mScoreList.SetDefaultShown(false);
    ok = AddSubPanel(&mScoreList) && ok;
    mCertificate.SetSide(mSide);
    PlaceChild(&mCertificate, kCertificatePlace.x, kCertificatePlace.y, kCertificatePlace.w,
               kCertificatePlace.h);
    mCertificate.SetDefaultShown(false);
    ok = AddSubPanel(&mCertificate) && ok;
    ChooseStartPage();

    // The hot spot spans the page to catch Ctrl+M. The test on Ctrl keeps a plain M, as in a chat
    // line, from setting it off.
    PlaceChild(&mHotSpot, 0, 0, mW, mH);
    cInputRegion everyMedal;
    everyMedal.keyCode = kKeyM;
    everyMedal.keyTests[kCtrl] = {true, true};
    mHotSpot.SetRegion(everyMedal);
    ok = AddSubPanel(&mHotSpot) && ok;
    PlaceChild(&mChat, kChatPanelPlace.x, kChatPanelPlace.y, kChatPanelPlace.w, kChatPanelPlace.h);
    ok = AddSubPanel(&mChat) && ok;
    // Cleared on every creation, so a request from an earlier visit cannot end the new one.
    mFinished = mNextGame = false;
    if (cRoster* roster = cRoster::Instance()) roster->SetPilotState(kPilotDebriefing);
    ShowHostCursor(true);
    return ok;
}

void cDebriefing::ChooseStartPage() {
    // The list is rebuilt first because its being empty or not decides everything below. With
    // entries VIEW MEDALS goes down and the certificate shows; with none the button is disabled
    // and the score list shows.
    mCertificate.BuildMedalList();
    const bool medals = !mCertificate.Entries().empty();
    mViewMedals.SetState(medals ? 0 : 2);
    Show(&mCertificate, medals);
    mEnemyStats.SetState(1);
    // ENEMY STATS up means the debriefed side: the list goes back with it.
    if (!mScoreList.OwnSide()) mScoreList.SetOwnSide(true);
    Show(&mScoreList, !medals);
}

bool cDebriefing::OnOverlay() {
    cPanel::OnOverlay();
    DrawScreenText(true, 3524, 1, 1, mTitle, {169, 9, 301, 28}, kOpaqueWhite);
    // The same order as mTexts, since one index picks both the caption and its place.
    const sRect places[3] = {kViewMedalsPlace, kEnemyStatsPlace, kNextMissionPlace};
    for (int32_t i = 0; i < 3; ++i)
        DrawScreenText(true, 1110, 1, 1, mTexts[i], places[i], kOpaqueWhite);
    return true;
}

bool cDebriefing::OnProcess() {
    cPanel::OnProcess();
    if (TakeClick(&mExit)) mFinished = true;
    if (TakeClick(&mEnemyStats)) {
        // Pressed (state 0) it lists the other side.
        mScoreList.SetOwnSide(mEnemyStats.State() == 1);
        Show(&mScoreList, true);
        // Asking for scores leaves the certificate, so a pressed VIEW MEDALS is raised with it.
        // The test for 0 leaves a disabled button disabled.
        if (mViewMedals.State() == 0) {
            mViewMedals.SetState(1);
            Show(&mCertificate, false);
        }
    }
    // Raising the button brings back the score list with the side ENEMY STATS last chose.
    if (TakeClick(&mViewMedals)) {
        Show(&mScoreList, mViewMedals.State() != 0);
        Show(&mCertificate, mViewMedals.State() == 0);
    }
    if (TakeClick(&mNextMission)) mNextGame = true;
    if (mHotSpot.ClickCount() > 0) {
        mHotSpot.ResetClickCount();
        // The switch has to change before ChooseStartPage, whose rebuild of the medal list reads
        // it. That rebuild does not redraw the certificate, so ShowFirst follows to bring its
        // texts, pictures and step buttons in line with the new list.
        mCertificate.SetShowEveryMedal(!mCertificate.ShowsEveryMedal());
        ChooseStartPage();
        mCertificate.ShowFirst();
    }
    return true;
}
