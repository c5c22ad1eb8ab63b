// The application's part of every engine frame: the networker, the game, the front end and
// the window manager in a fixed order, the game-flow state machine on the front end's four
// requests, the last key, and the pending fatal message.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

#include "Include/cIEffectsService.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cIGameModeFactory.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cIMapFactory.h"
#include "Include/cINetEventSink.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cISentenceBuilder.h"
#include "Include/cIWindowManager.h"
#include "Include/cIWorldService.h"
#include "Include/sPilotRecord.h"
#include "Platform/Strings.h"
#include "Platform/Window.h"
#include "SimHost/CommandWords.h"
#include "SimHost/SimHost.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Core/engine.h"
#include "Source/Base/stop.h"

namespace {

constexpr const char* kFrameProfileName = "SimHost::AppFrame()";
constexpr int32_t kFlowFailedTitle = 7;
constexpr int32_t kFlowFailedText = 8;
constexpr int32_t kKeyCtrl = 17;
constexpr int32_t kKeyPadPlus = 107;
constexpr int32_t kKeyS = 83;
constexpr int32_t kKeyZ = 90;
constexpr int32_t kKeyC = 67;
constexpr int32_t kKeyW = 87;
constexpr int32_t kKey6 = 54;
constexpr int32_t kKey8 = 56;
constexpr int32_t kKey1 = 49;
constexpr int32_t kKeyF8 = 0x77;

bool CoversScreen(cIFrontEnd* frontEnd) {
    return frontEnd && frontEnd->IsCoveringScreen();
}

// While the front end covers the screen no view is rendered, so nothing else clears what the
// last frame left behind its pages.
void PaintStep(SimHost& host, cIFrontEnd* frontEnd) {
    if (!frontEnd) return;
    if (frontEnd->IsCoveringScreen()) {
        const sColour black = ColourFromArgb(0xFF000000);
        rdev.clear_rows_prim(0, host.GetScreenHeight() - 1, &black);
        host.SetRenderMode(kRender3D);
        if (gfx_state.clear_flags) rdev.clear_prim(gfx_state.clear_flags, &gfx_state.clear_colour);
        host.SetRenderMode(kRender2D);
    }
    frontEnd->Draw();
}

}  // namespace

void SimHost::AppFrame() {
    ProfileBegin(kFrameProfileName);
    if (mModal) {
        ModalFrame();
    } else {
        NormalFrame();
    }
    ProfileEnd(kFrameProfileName);
}

void SimHost::NormalFrame() {
    cINetworker* networker = mNetworker.load(std::memory_order_acquire);
    cIFrontEnd* frontEnd = GetFrontEnd();
    if (networker) networker->Work();
    if (mGame) mGame->BeginFrame();
    GameFlowStep(frontEnd);
    if (mWindowManager) mWindowManager->Update();
    if (mGame && !CoversScreen(frontEnd)) mGame->UpdateFrame();
    PaintStep(*this, frontEnd);
    if (mWindowManager) mWindowManager->Draw();
    if (mAutoFlip) FlipScreen();
    if (const int32_t key = mLastKey.exchange(0)) {
        TypedKeyStep(key);
        if (!KeyStep(key, frontEnd)) return;
    }
    FatalStep();
}

void SimHost::ModalFrame() {
    cIFrontEnd* frontEnd = GetFrontEnd();
    GameFlowStep(frontEnd);
    PaintStep(*this, frontEnd);
    if (mAutoFlip) FlipScreen();
    if (const int32_t key = mLastKey.exchange(0)) {
        if (frontEnd) frontEnd->HandleInput(key);
    }
}

void SimHost::GameFlowStep(cIFrontEnd* frontEnd) {
    if (!frontEnd) return;
    bool ok = true;
    frontEnd->Update();
    cINetworker* networker = mNetworker.load(std::memory_order_acquire);
    if (mJoined.load(std::memory_order_acquire) && !mNetworkReady) {
        if (mSolo) {
            cILocalUser* user = mLocalUser.load(std::memory_order_acquire);
            ok = user != nullptr;
            if (ok) {
                sPilotRecordBuffer record{};
                record.record.playerId = user->GetPlayerId();
                user->UsePilotRecord(&record.record);
                frontEnd->PlayerJoined(&record.record);
                mNetworkReady = true;
                frontEnd->SetNetworkReady(true);
            }
        } else {
            ok = networker != nullptr;
            if (ok) {
                mNetworkReady = networker->ConsumePlayerListComplete();
                if (mNetworkReady) frontEnd->SetNetworkReady(true);
            }
        }
    }
    if (ok && mNetworkReady) {
        using tGetter = bool (cIFrontEnd::*)(bool*);
        using tSetter = bool (cIFrontEnd::*)(bool);
        using tHandler = bool (SimHost::*)(bool*);
        const struct {
            tGetter get;
            tSetter set;
            tHandler handle;
        } requests[] = {
            {&cIFrontEnd::GetStartRequest, &cIFrontEnd::SetStartRequest, &SimHost::StartFlight},
            {&cIFrontEnd::GetEndRequest, &cIFrontEnd::SetEndRequest, &SimHost::EndGame},
            {&cIFrontEnd::GetPrepareRequest, &cIFrontEnd::SetPrepareRequest, &SimHost::ChooseMap},
            {&cIFrontEnd::GetUserRequest, &cIFrontEnd::SetUserRequest, &SimHost::PassUserRequest},
        };
        for (const auto& request : requests) {
            if (!ok) break;
            bool on = false;
            (frontEnd->*request.get)(&on);
            if (!on) continue;
            bool done = false;
            ok = (this->*request.handle)(&done);
            if (ok && done) ok = (frontEnd->*request.set)(false);
        }
    }
    if (!ok) QuitWithMessage(kFlowFailedTitle, kFlowFailedText);
}

bool SimHost::StartFlight(bool* done) {
    *done = false;
    mGameRunning = true;
    cINetworker* networker = mNetworker.load(std::memory_order_acquire);
    cINetEventSink* sink = mSink.load(std::memory_order_acquire);
    cIFrontEnd* frontEnd = GetFrontEnd();
    if (!mWorldFactory || !sink || !networker || !mLocalUser.load(std::memory_order_acquire) ||
        !frontEnd) {
        // The game-running flag is already set: a start that cannot begin leaves nothing behind.
        bool ended = false;
        EndGame(&ended);
        return false;
    }
    if (mGame) {
        if (!mSolo) *done = networker->ConsumeObjectListComplete();
        return true;
    }
    bool ok = true;
    if (!mWorldService) {
        cIWorldService* made = nullptr;
        ok = static_cast<cIWorldFactory*>(mWorldFactory)->Create(&made) && made;
        if (ok) mWorldService = made;
    }
    if (ok) {
        sink->SetUpdatesReceived(0);
        sink->SetCollisionsReceived(0);
        networker->SetUpdateCount(0);
        networker->SetCollisionCount(0);
        ok = mSelectedMap >= 0 && size_t(mSelectedMap) < mMapFactories.size() &&
             mMapFactories[size_t(mSelectedMap)]->Create(&mMap, mSelectedMapName) && mMap;
    }
    if (ok) ok = mMap->SetUpWorld();
    if (ok) ok = frontEnd->CreatePlayerOccupant();
    if (ok) {
        cIGame* game = nullptr;
        ok = mSelectedGameMode >= 0 && size_t(mSelectedGameMode) < mGameModeFactories.size() &&
             mGameModeFactories[size_t(mSelectedGameMode)]->CreateGame(&game) && game;
        std::lock_guard hold(mGameLock);
        mGame = ok ? game : nullptr;
    }
    if (ok) ok = SetUpGame(frontEnd);
    if (!ok) {
        debug_log("SimHost", "The flight could not be started");
        bool ended = false;
        EndGame(&ended);
        return false;
    }
    if (mSolo) {
        *done = true;
    } else {
        networker->SendReadyForOccupantData(true);
    }
    return true;
}

bool SimHost::SetUpGame(cIFrontEnd* frontEnd) {
    cIGameHelper* helper = mGame->GetHelper();
    if (!helper) return true;
    sVector position{};
    helper->GetPosition(&position);
    helper->Reset(0);
    UpdateTerrain(&position);
    cIOccupant* occupant = nullptr;
    if (frontEnd->GetPlayerOccupant(&occupant) && occupant) {
        helper->SetFollowedOccupant(occupant->GetNetID());
        occupant->SetFPP(false);
    }
    return true;
}

bool SimHost::ChooseMap(bool* done) {
    *done = false;
    cINetworker* networker = mNetworker.load(std::memory_order_acquire);
    cIFrontEnd* frontEnd = GetFrontEnd();
    if (!networker || !mLocalUser.load(std::memory_order_acquire) || !frontEnd) return false;
    char name[256] = {};
    bool found = false;
    bool flag = false;
    if (mSolo) {
        *done = true;
        if (!frontEnd->GetScenarioToFly(&found, int32_t(sizeof name), name, &flag) || !found)
            return false;
        name[sizeof name - 1] = '\0';
        SetSelectedMap(mSelectedMap, name, flag);
        frontEnd->SelectScenario(true, mSelectedMapName, mMapFlag);
        return true;
    }
    if (mHostPlayer && !mMapSent && networker->ConsumeAllPlayersInState(1)) {
        if (!frontEnd->GetScenarioToFly(&found, int32_t(sizeof name), name, &flag) || !found)
            return false;
        name[sizeof name - 1] = '\0';
        networker->SendMapData(name, !flag);
        mMapSent = true;
    }
    *done = networker->ConsumeMapDataReceived();
    if (!*done) return true;
    // The name comes from another machine: it must fit the selected-name field.
    const int32_t length = networker->GetMapName(nullptr);
    if (length < 0 || length + 1 > int32_t(sizeof mSelectedMapName)) return false;
    char received[sizeof mSelectedMapName + 1] = {};
    networker->GetMapName(received);
    std::snprintf(mSelectedMapName, sizeof mSelectedMapName, "%s", received);
    mMapFlag = !networker->GetMapFlag();
    frontEnd->SelectScenario(true, mSelectedMapName, mMapFlag);
    return true;
}

bool SimHost::PassUserRequest(bool* done) {
    *done = true;
    if (cILocalUser* user = mLocalUser.load(std::memory_order_acquire)) user->HandleUserRequest();
    if (!mSolo) mMapSent = false;
    return true;
}

void SimHost::TypedKeyStep(int32_t key) {
    size_t length = std::strlen(mTypedKeys);
    if (length >= 62) {
        std::memmove(mTypedKeys, mTypedKeys + 1, length);
        --length;
    }
    mTypedKeys[length] = char(key & 0xFF);
    mTypedKeys[length + 1] = '\0';
    if ((key & 0xFF) == kKeyF8) {
        std::memset(mTypedKeys, ' ', 63);
        mTypedKeys[63] = '\0';
    }
    auto endsWith = [this](const char* code) {
        const size_t have = std::strlen(mTypedKeys);
        const size_t want = std::strlen(code);
        return have >= want && strcasecmp(mTypedKeys + have - want, code) == 0;
    };
    if (endsWith("ZIIFEQFBCH")) {
        mTypedCode = true;
    } else if (endsWith("IPWODQRMEM")) {
        mTypedCode = false;
    } else if (endsWith("TXOFF")) {
        SetTextureFilter(mSavedMagFilter, mSavedMinFilter);
        GetTextureFilter(&mSavedMagFilter, &mSavedMinFilter);
        SetTextureFilter(1, 1);
    } else if (endsWith("TXON")) {
        SetTextureFilter(mSavedMagFilter, mSavedMinFilter);
    } else if (endsWith("PUTUNT")) {
        char first[64] = {};
        char second[64] = {};
        if (std::sscanf(mTypedKeys, "%63s %63s", first, second) == 2) {
            if (cIOccupant* occupant = GetPlayerOccupant()) occupant->Replace(0, first, second);
        }
    }
}

bool SimHost::KeyStep(int32_t key, cIFrontEnd* frontEnd) {
    const bool ctrl = IsKeyDown(kKeyCtrl);
    // The load thread draws too while loading: the display mode stays as it is until then.
    const bool loading = mLoading.load(std::memory_order_acquire);
    if (key == kKeyPadPlus) {
        SetKeyToggle(!GetKeyToggle());
    } else if (ctrl && key == kKeyZ) {
        if (!loading) SetDepthBuffer(!GetDepthBuffer());
        return false;  // the key goes no further and the frame ends here
    } else if (ctrl && key == kKeyS) {
        SaveScreenShot();
    } else if (ctrl && key == kKeyC) {
        checkpoint_flag = !checkpoint_flag;
    } else if (ctrl && !loading && (key == kKeyW || key == kKey6 || key == kKey8 || key == kKey1)) {
        if (sDisplay_mode* current = GetScreenModeRecord()) {
            sDisplay_mode mode = *current;
            if (key == kKeyW) {
                mode.flags ^= kModeFullScreen;
            } else {
                mode.width = key == kKey6 ? 640 : key == kKey8 ? 800 : 1024;
                mode.height = key == kKey6 ? 480 : key == kKey8 ? 600 : 768;
            }
            SetScreenMode(&mode);
        }
        SetDepthBuffer(GetDepthBuffer());
    }
    bool passed = true;
    if (mWindowManager && !mWindowManager->HandleInput(key)) passed = false;
    if (frontEnd && !frontEnd->HandleInput(key)) passed = false;
    if (mGame && passed) mGame->HandleKey(key);
    return true;
}

void SimHost::SaveScreenShot() {
    // Counting on from an earlier run's shots: a shot never overwrites one already there.
    char name[32];
    std::error_code error;
    do {
        ++mScreenShots;
        std::snprintf(name, sizeof name, "SaveScreen%d.PCX", mScreenShots);
    } while (std::filesystem::exists(mWorkFolder / name, error));
    sFolder* folder = OpenFolder(".", GetCurrentPath(0), 0);
    SaveScreenPCX(folder, name);
    if (folder) CloseFolder(folder);
}

void SimHost::FatalStep() {
    int32_t title = 0;
    int32_t body = 0;
    {
        std::lock_guard hold(mFatalLock);
        if (!mFatalPending) return;
        title = mFatalTitle;
        body = mFatalBody;
    }
    // Kept until a front end is published to show it: the load thread may post it first.
    // When loading ended without one, nothing else could ever show it.
    const bool box = !GetFrontEnd();
    if (box && mLoading.load(std::memory_order_acquire)) return;
    if (box) {
        ShowFatalBox(title, body);
    } else {
        int32_t answer = 0;
        RunModalQuery(1, title, body, &answer);
    }
    // The program ends because something failed: it says so to whoever started it.
    engine_set_exit_code(1);
    {
        std::lock_guard hold(mFatalLock);
        mFatalPending = false;
    }
    RequestQuit(1);
}

std::string SimHost::TextOf(int32_t textId) {
    std::u16string wide;
    if (mPhraseBook) mPhraseBook->LoadText(textId, &wide);
    if (wide.empty()) {
        // Loading may have stopped before the sentence builder was made; the string table's
        // module was loaded with the rest of the tree all the same.
        char buffer[512];
        if (strings_load(strings_find_module("TextBank"), textId, buffer, sizeof buffer) > 0)
            for (const char* c = buffer; *c; ++c) wide += char16_t(uint8_t(*c));
    }
    if (wide.empty()) return "Text " + std::to_string(textId);
    std::string text;
    for (char16_t c : wide) {
        // Texts are Latin-1 at most: two UTF-8 bytes cover them.
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        } else {
            text += '?';
        }
    }
    return text;
}

void SimHost::ShowFatalBox(int32_t titleTextId, int32_t bodyTextId) {
    std::string body = TextOf(bodyTextId);
    {
        std::lock_guard hold(mFatalLock);
        if (!mLoadFailure.empty()) body += "\n(" + mLoadFailure + ")";
    }
    win_message_box(nullptr, body.c_str(), TextOf(titleTextId).c_str(), MB_OK | MB_ICONERROR);
}

int32_t SimHost::RunEngineFrame() {
    return engine_frame();
}

void SimHost::RunModalQuery(int32_t mode, int32_t titleTextId, int32_t bodyTextId,
                            int32_t* answer) {
    if (answer) *answer = 0;
    cIFrontEnd* frontEnd = GetFrontEnd();
    if (!frontEnd || IsQuitRequested()) return;
    mModal = true;
    frontEnd->ShowQueryDialog(mode, titleTextId, bodyTextId);
    bool shown = false;
    do {
        shown = false;
        const int32_t running = RunEngineFrame();
        if (running == 0 || IsQuitRequested()) break;
        frontEnd->IsQueryDialogShown(&shown);
    } while (shown);
    int32_t given = 0;
    frontEnd->GetQueryAnswer(&given);
    if (answer) *answer = given;
    frontEnd->HideQueryDialog();
    mModal = false;
}
