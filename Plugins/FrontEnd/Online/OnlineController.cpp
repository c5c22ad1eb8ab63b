#include "Plugins/FrontEnd/Online/OnlineController.h"

#include <string>

#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/FrontEnd/Online/OnlineKit.h"
#include "Plugins/FrontEnd/Solo/SoloKit.h"

namespace {

constexpr int32_t kPilotPreparing = 1;

void SetPilotState(int32_t state) {
    if (cRoster* roster = cRoster::Instance()) roster->SetPilotState(state);
}

// The game type the scenario of the game options is played as: of the types it lists, the last
// in the order free for all, engagement, mission; -1 for none or without the scenario.
int32_t ChooseGameType() {
    cGameOptionsStore* options = cGameOptionsStore::Instance();
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    std::string mapName;
    bool found = false;
    int32_t index = -1;
    if (!options || !catalog || !options->GetMapName(&mapName) ||
        !catalog->FindByName(mapName, &found, &index) || !found)
        return -1;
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

}  // namespace

cOnlineController::~cOnlineController() {
    Clear();
    mFlow.reset();
}

bool cOnlineController::IsCoveringScreen() const {
    if (!mCreated) return false;
    if (mFlow && mFlow->IsCreated()) return mFlow->IsCoveringScreen();
    return true;
}

bool cOnlineController::OnCreate() {
    Clear();
    const bool result = cPanel::OnCreate();
    MakeFlow();
    return result;
}

void cOnlineController::MakeFlow() {
    mFlow.reset();
    mWaitingForPrepare = false;
    mUserRequest.Reset();
    mGameType = ChooseGameType();
    mFlow = MakeFlowOf(mGameType);
    cModeFlags* flags = cModeFlags::Instance();
    if (!mFlow || !flags) {
        mFlow.reset();
        return;
    }
    AddClosedPage(this, mFlow.get());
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
    if (mFlow->mDone) mFlow->mDone = false;
    if (mFlow->mNextGame) {
        mFlow->mNextGame = false;
        RequestPrepare(flags, true);
    }
}

bool cOnlineController::OnProcess() {
    cPanel::OnProcess();
    cModeFlags* flags = cModeFlags::Instance();
    if (!mFlow || !flags) return true;
    StepPrepare(flags);
    StepReports(flags);
    return true;
}
