#include "Plugins/FrontEnd/Online/OnlineController.h"

#include <string>
#include <vector>

#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Kit/DataNotice.h"
#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/FrontEnd/Online/OnlineKit.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Platform/VirtualKeys.h"

namespace {

void SetPilotState(int32_t state) {
    if (cRoster* roster = cRoster::Instance()) roster->SetPilotState(state);
}

// The catalogue's index of the scenario of the game options; -1 without it.
int32_t FindGameMap() {
    cGameOptionsStore* options = cGameOptionsStore::Instance();
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    std::string mapName;
    bool found = false;
    int32_t index = -1;
    if (!options || !catalog || !options->GetMapName(&mapName) ||
        !catalog->FindByName(mapName, &found, &index) || !found)
        return -1;
    return index;
}

// The game type the scenario of the game options is played as: of the types it lists, the last
// in the order free for all, engagement, mission; -1 for none or without the scenario.
int32_t ChooseGameType() {
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    const int32_t index = FindGameMap();
    if (!catalog || index < 0) return -1;
    int32_t type = -1;
    for (int32_t candidate : {kGameFreeForAll, kGameEngagement, kGameMission}) {
        bool supports = false;
        if (catalog->SupportsGameType(index, candidate, &supports) && supports) type = candidate;
    }
    return type;
}

std::unique_ptr<cOnlinePage> MakeFlowOf(int32_t gameType) {
    switch (gameType) {
        case kGameFreeForAll:
            return std::make_unique<cFreeForAllFlow>();
        case kGameEngagement:
            return std::make_unique<cEngagementFlow>();
        case kGameMission:
            return std::make_unique<cMissionFlow>();
        default:
            return nullptr;
    }
}

// Whether this player joined between two games: the others have finished the game in play (or
// are getting the next one ready) and none of them is briefed or flying. The map the server
// handed out at the join is then the finished game's; the next one comes from the host player
// once everybody is preparing, and the others are briefed on it right after. The host player
// itself never waits: it is the one that names the next map.
bool JoinedBetweenGames() {
    cRoster* roster = cRoster::Instance();
    bool host = false;
    int32_t local = 0;
    std::vector<int32_t> players;
    if (!roster || !roster->IsLocalPlayerHost(&host) || host || !roster->GetLocalPlayerId(&local) ||
        !roster->ListPlayers(&players))
        return false;
    int32_t others = 0;
    for (int32_t player : players) {
        if (player == local) continue;
        ++others;
        int32_t state = 0;
        roster->GetPilotState(player, &state);
        if (state >= kPilotBriefing && state <= kPilotFlying) return false;
    }
    return others > 0;
}

}  // namespace

cOnlineController::~cOnlineController() {
    Clear();
    mFlow.reset();
    mLeave.reset();
}

bool cOnlineController::IsCoveringScreen() const {
    if (!mCreated) return false;
    if (mFlow && mFlow->IsCreated()) return mFlow->IsCoveringScreen();
    return true;
}

bool cOnlineController::TakeQuitRequest() {
    const bool requested = mQuitRequested;
    mQuitRequested = false;
    return requested;
}

bool cOnlineController::OnCreate() {
    Clear();
    const bool result = cPanel::OnCreate();
    MakeFlow();
    return result;
}

void cOnlineController::MakeFlow() {
    mFlow.reset();
    mLeave.reset();
    mWaitingForPrepare = false;
    mAwaitingNextGame = false;
    mQuitRequested = false;
    mUserRequest.Reset();
    mGameType = ChooseGameType();
    mFlow = MakeFlowOf(mGameType);
    // A game map the catalogue refused has no game type, so no flow: rather than leave the
    // screen blank, the player is told what is wrong with its file.
    if (!mFlow && ShowMapProblem(FindGameMap())) OfferLeave();
    cModeFlags* flags = cModeFlags::Instance();
    if (!mFlow || !flags) {
        mFlow.reset();
        return;
    }
    AddClosedPage(this, mFlow.get());
    if (JoinedBetweenGames()) {
        // Preparing, so that the host player's next game does not wait for this player.
        mAwaitingNextGame = true;
        SetPilotState(kPilotPreparing);
        return;
    }
    RequestPrepare(flags, PrepareHostScenario());
}

namespace {
// Above the band the data notices stand in, so the reason and the way out read together.
constexpr int32_t kLeaveHintY = 352, kLeaveHintH = 22;
constexpr int32_t kLeaveHintFont = 1116;
}  // namespace

void cOnlineController::OfferLeave() {
    // Made anew with each creation: creating the controller cleared its children.
    mLeave = std::make_unique<cHotSpotPanel>();
    PlaceChild(mLeave.get(), 0, 0, kPageW, kPageH);
    cInputRegion region;
    region.mouseCode = VK_LBUTTON;
    region.w = kPageW;
    region.h = kPageH;
    region.keyCode = VK_ESCAPE;
    mLeave->SetRegion(region);
    AddSubPanel(mLeave.get());
    // A hint of this page, drawn with it: not a data notice, which would stand over every page
    // and flight after.
    mLeaveHint = std::make_unique<cTextLabel>();
    AddLabel(mLeave.get(), mLeaveHint.get(), {0, kLeaveHintY, kPageW, kLeaveHintH},
             {kLeaveHintFont, 1, 1, kOpaqueWhite, 0, 0, 0, 0});
    mLeaveHint->SetSingleLine(true);
    mLeaveHint->SetText(cWideText(u"Press Escape or click to leave."));
}

void cOnlineController::StepAwaitNextGame(cModeFlags* flags) {
    if (!mAwaitingNextGame || JoinedBetweenGames()) return;
    mAwaitingNextGame = false;
    RequestPrepare(flags, PrepareHostScenario());
}

bool cOnlineController::PrepareHostScenario() {
    cRoster* roster = cRoster::Instance();
    bool host = false;
    if (!roster || !roster->IsLocalPlayerHost(&host)) return false;
    if (!host) return true;
    cGameOptionsStore* options = cGameOptionsStore::Instance();
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    std::string mapName;
    return options && catalog && options->GetMapName(&mapName) &&
           catalog->SetDefaultScenario(true, mapName);
}

void cOnlineController::RequestPrepare(cModeFlags* flags, bool pilotPreparing) {
    flags->SetPrepareRequest(true);
    if (pilotPreparing) SetPilotState(kPilotPreparing);
    mWaitingForPrepare = true;
}

bool cOnlineController::OnDestroy() {
    cPanel::OnDestroy();
    return true;
}

void cOnlineController::StepPrepare(cModeFlags* flags) {
    bool pending = true;
    if (!mWaitingForPrepare || !flags->GetPrepareRequest(&pending) || pending) return;
    // An open flow is closed first; it opens again, with new pages, a frame later.
    if (mFlow->IsCreated()) {
        mFlow->SetShowRequest(false);
        return;
    }
    mWaitingForPrepare = false;
    mFlow->SetShowRequest(true);
    int32_t hasNext = 0;
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    if (catalog) catalog->GetSelection(nullptr, nullptr, &hasNext);
    mFlow->mHasNext = hasNext != 0;
    mFlow->mSide = mSide;
}

void cOnlineController::StepReports(cModeFlags* flags) {
    if (!mFlow->IsCreated() || !(mFlow->mDone || mFlow->mNextGame)) return;
    // Every report is told to the local user before the flow goes on.
    if (!mUserRequest.Done(flags)) return;
    if (mFlow->mDone) {
        mFlow->mDone = false;
        mQuitRequested = true;
    }
    if (mFlow->mNextGame) {
        mFlow->mNextGame = false;
        RequestPrepare(flags, true);
    }
}

void cOnlineController::KeepCareer() {
    cRoster* roster = cRoster::Instance();
    sPilotRecord* record = nullptr;
    if (!roster || !roster->GetLocalRecord(&record)) return;
    // The record is packed: its values are read and written one by one.
    if (!mCareerTaken) {
        mCareerTaken = true;
        for (int32_t i = 0; i < kPilotStatEntries; ++i) {
            mCareerBase[i] = record->stats[kStatsCareer][i];
            mGamesBase[i] = record->stats[kStatsGame][i];
        }
        return;
    }
    bool changed = false;
    for (int32_t i = 0; i < kPilotStatEntries; ++i) {
        if (i == kStatRank) continue;  // a rank is given, not added up
        const int32_t earned =
            int32_t(uint32_t(record->stats[kStatsGame][i]) - uint32_t(mGamesBase[i]));
        const int32_t want = int32_t(uint32_t(mCareerBase[i]) + uint32_t(earned));
        if (record->stats[kStatsCareer][i] != want) {
            record->stats[kStatsCareer][i] = want;
            changed = true;
        }
    }
    if (changed) roster->PublishLocalRecord();
}

bool cOnlineController::OnProcess() {
    cPanel::OnProcess();
    KeepCareer();
    if (!mFlow && mLeave && mLeave->ClickCount() != 0) {
        mLeave->ResetClickCount();
        mQuitRequested = true;
    }
    cModeFlags* flags = cModeFlags::Instance();
    if (!mFlow || !flags) return true;
    StepAwaitNextGame(flags);
    StepPrepare(flags);
    StepReports(flags);
    return true;
}

bool cOnlineController::OnPaint() {
    const bool result = cPanel::OnPaint();
    // Until the flow is up (a game being prepared, or the next game awaited) the side's
    // picture shows, as it does when a game starts.
    if (mFlow && !mFlow->IsCreated()) ShowSideSplash(mScreenX, mScreenY, mSide);
    return result;
}
