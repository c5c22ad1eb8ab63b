// Construction, the per-frame and drawing steps and the game state.
#include "Plugins/ModeFreeFlight/FreeFlightGame.h"
#include "Plugins/ModeFreeFlight/MapTypes.h"

#include <cstring>

#include "Include/cIEffectsService.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGameHelper.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sGameOptions.h"
#include "Include/sMapInfo.h"
#include "Platform/Clock.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

constexpr uint32_t kEndCheckEveryMs = 1000;
constexpr int32_t kStartPointsPerSideId = 10000;  // net ids come in blocks of this size
constexpr float kGameCameraDistanceM = 20.0f;
constexpr sAspect kGameCameraTurn = {-5460, 0, 0};  // 30 degrees down

bool IsResult(int32_t value) {
    return value == kGameResultAlliedVictory || value == kGameResultAxisVictory ||
           value == kGameResultGameOver;
}

}  // namespace

sFreeFlightProcess& FreeFlightProcess() {
    static sFreeFlightProcess values;
    return values;
}

cFreeFlightGame::cFreeFlightGame(cISimHost* host) : mHost(host) {
    mOwner = host;
    if (mHost) mHost->AddRef();
    Construct();
}

// An early return leaves mGameOver at its initial true, so BeginFrame refuses to run the game;
// only reaching the last line clears it here. References taken before the return stay in their
// fields and the destructor gives them back.
void cFreeFlightGame::Construct() {
    if (!mHost) return;
    mMap = mHost->GetMap();
    if (mMap) mMap->AddRef();
    mNetworker = mHost->GetNetworker();
    if (mNetworker) mNetworker->AddRef();
    mWorldService = mHost->GetWorldService();
    if (mWorldService) mWorldService->AddRef();
    mWorld = mWorldService ? mWorldService->GetWorld() : nullptr;
    if (!mMap || !mNetworker || !mWorld) return;

    cIOccupant* player = mHost->GetPlayerOccupant();
    cOccupantData* data = player ? player->GetOccupantData() : nullptr;
    if (!data) return;
    const char* side = data->IsType("ALLIED") ? "ALLIED" : "AXIS";
    const int32_t starts = mMap->GetRouteLength(side);
    // Net ids fall in blocks, so the block number spreads the players over the start points: id
    // 30005 with two starts gives 30005 / 10000 = 3, and 3 % 2 = index 1. Fewer than one start
    // gives index 0 and avoids a modulo by zero.
    const int32_t index =
        starts < 1 ? 0 : int32_t((player->GetNetID() / kStartPointsPerSideId) % uint32_t(starts));
    if (sRoutePoint* start = mMap->GetRoutePoint(side, index)) {
        player->SetPosition(&start->position);
        player->SetRotation(&start->angles);
    }
    mAlliedPoints = mMap->GetAlliedPoints();
    mAxisPoints = mMap->GetAxisPoints();

    if (!TakeHelper()) return;

    void* effects = nullptr;
    if (mHost->QueryInterface(IID_EffectsService, &effects) != 0) {
        mEffects = static_cast<cIEffectsService*>(effects);
    }
    // With no front end or no options both limits stay 0, which CheckEndConditions takes as no
    // limit.
    if (cIFrontEnd* frontEnd = mHost->GetFrontEnd()) {
        if (sGameOptions* options = frontEnd->GetGameOptions()) {
            mKillLimit = options->killLimit;
            mTimeLimitS = options->timeLimitS;
        }
    }
    mFreeForAll = MapHasType(mMap->GetMapInfo(), "FREEFORALL");
    mStartServerMs = mNetworker->GetServerTime();
    mEnded = false;
    mLastCheckMs = 0;
    mGameOver = false;
}

// False when the helper plug-in made nothing: without a camera the game cannot run.
bool cFreeFlightGame::TakeHelper() {
    cIPluginLoader* loader = mHost->GetPluginLoader();
    if (!loader) return true;
    loader->AddRef();
    int32_t count = 0;
    cIPlugin** plugins = loader->GetList(&count);
    cIGameHelperFactory* maker = nullptr;
    for (int32_t i = 0; i < count && !maker; ++i) {
        void* answer = nullptr;
        if (plugins[i] && plugins[i]->QueryInterface(IID_GameHelper, &answer) != 0 && answer) {
            maker = static_cast<cIGameHelperFactory*>(answer);
        }
    }
    // Finding no maker is no failure: mHelper then stays null and the game runs without a camera.
    // A maker that delivers nothing does fail, and Construct stops with the game still over.
    bool made = true;
    if (maker) {
        maker->Create(&mHelper);
        made = mHelper != nullptr;
    }
    if (plugins) loader->FreeList(plugins);
    loader->Release();
    if (!made) return false;
    if (mHelper) {
        cIOccupant* player = mHost->GetPlayerOccupant();
        mHelper->SetFollowedOccupant(player ? player->GetNetID() : 0);
        mHelper->SetCameraDistance(kGameCameraDistanceM);
        mHelper->TurnCamera(&kGameCameraTurn);
    }
    return true;
}

cFreeFlightGame::~cFreeFlightGame() {
    mGameOver = true;
    if (mHelper) mHelper->Release();
    if (mMap) mMap->Release();
    if (mNetworker) mNetworker->Release();
    if (mWorldService) mWorldService->Release();
    mWorld = nullptr;
    mEffects = nullptr;
    if (mHost) mHost->Release();
}

// The game is no front end: answering that id would hand callers the wrong interface.
int32_t cFreeFlightGame::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_Plugin});
}

// Asks mResult, not mState: while the end sequence runs, mState may still be pending or running.
bool cFreeFlightGame::HasResult() const {
    return IsResult(mResult);
}

// The world is updated first, so a result that arises during UpdateAll starts the end sequence in
// the same frame. Once mEnded or a result is set, the limits are no longer checked; camera and
// effects step last, after the world's update.
bool cFreeFlightGame::BeginFrame() {
    if (mGameOver || !mWorld) return false;
    mStarted = true;
    mWorld->UpdateAll();
    if (HasResult()) {
        RunEndSequence();
    } else if (!mEnded) {
        const uint32_t now = clock_ms();
        // Unsigned subtraction keeps the interval right when the millisecond clock wraps: last
        // 4294966796 and now 500 give 1000, so the check runs.
        if (uint32_t(now - mLastCheckMs) >= kEndCheckEveryMs) {
            mLastCheckMs = now;
            CheckEndConditions();
        }
    }
    if (mHelper) mHelper->Step();
    if (mEffects) mEffects->Step();
    return true;
}

bool cFreeFlightGame::UpdateFrame() {
    if (mMap) mMap->ApplyGameEnvironment();
    if (mWorld) mWorld->SelectLODAll();
    if (mEffects) mEffects->Draw();
    if (mHost) {
        mHost->UpdateSkyBackground(mHelper ? mHelper->GetViewerPosition() : nullptr);
        mHost->RenderView();
        if (cIOccupant* player = mHost->GetPlayerOccupant()) player->PostDraw3D();
    }
    if (mHelper) mHelper->Draw();
    if (HasResult()) DrawBulletin();
    return true;
}

// A result is stored in mResult while mState goes to pending, and RunEndSequence later copies it
// to mState when time is up or TAB is pressed. Setting kGameStateResultSeen publishes a stored
// result at once; if there is none yet, the state stays seen and the next result skips the pending
// stage.
int32_t cFreeFlightGame::SetGameState(int32_t state) {
    if (IsResult(state)) {
        mResult = state;
        mState = mState == kGameStateResultSeen ? state : kGameStateResultPending;
    } else {
        mState = state;
    }
    if (mState == kGameStateResultSeen) {
        if (HasResult()) mState = mResult;
        return mResult;
    }
    return state;
}

// The first side to use up its points has won: an objective lost while the end bulletin already
// names the winner changes nothing, so the bulletin and the result pages say one thing.
int32_t cFreeFlightGame::ReduceAlliedPoints(int32_t amount) {
    mAlliedPoints = int32_t(uint32_t(mAlliedPoints) - uint32_t(amount));
    // Only mResult changes here; mState keeps its value until RunEndSequence publishes the result.
    // With 100 points left, an amount of 250 gives -150, which counts as used up just as 0 does.
    if (mAlliedPoints <= 0 && !HasResult()) mResult = kGameResultAlliedVictory;
    return mAlliedPoints;
}

int32_t cFreeFlightGame::ReduceAxisPoints(int32_t amount) {
    mAxisPoints = int32_t(uint32_t(mAxisPoints) - uint32_t(amount));
    if (mAxisPoints <= 0 && !HasResult()) mResult = kGameResultAxisVictory;
    return mAxisPoints;
}

// Valid indices run from 0 to 199; others get an empty string, not a null pointer.
const char* cFreeFlightGame::BulletinLine(int index) const {
    return index >= 0 && index < kBulletinLines ? mBulletin[index] : "";
}
