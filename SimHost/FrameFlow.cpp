// The application's part of every engine frame: the networker, the game, the front end and
// the window manager in a fixed order, the game-flow state machine on the front end's four
// requests, the last key, and the pending fatal message.
#include "SimHost/FrameFlow.h"

#include "Platform/Clock.h"
#include "SimHost/BadData.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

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
#include "Include/cISimHost.h"
#include "Include/cIWindowManager.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sPilotRecord.h"
#include "Include/sPoint.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "Platform/Window.h"
#include "SimHost/CommandWords.h"
#include "SimHost/QuitSignals.h"
#include "SimHost/FatalMessage.h"
#include "SimHost/HostServices.h"
#include "Source/Graph/gfx.h"  // the render modes
#include "Source/Base/stop.h"
#include "Platform/NoCase.h"

namespace {

constexpr const char* kFrameProfileName = "SimHost::AppFrame()";

// The keys the frame acts on, as virtual-key codes: letters and digits are their characters.
constexpr int32_t kKeyCtrl = VK_CONTROL;
constexpr int32_t kKeyPadPlus = VK_ADD;
constexpr int32_t kKeyF8 = VK_F1 + 7;
constexpr int32_t kKeyScreenShot = 'S';
constexpr int32_t kKeyDepthBuffer = 'Z';
constexpr int32_t kKeyCheckpoint = 'C';
constexpr int32_t kKeyFullScreen = 'W';
constexpr int32_t kKeyMode640 = '6';
constexpr int32_t kKeyMode800 = '8';
constexpr int32_t kKeyMode1024 = '1';

// The names one screen-shot key looks at for a free one: a folder full of earlier shots costs a
// key press no more, and the shot is then not taken.
constexpr int32_t kScreenShotNamesTried = 1000;

// The typed-key buffer keeps the latest keys; F8 fills it with blanks.
constexpr size_t kTypedKeysKept = 62;
constexpr size_t kTypedKeysBlank = 63;

bool CoversScreen(cIFrontEnd* frontEnd) {
    return frontEnd && frontEnd->IsCoveringScreen();
}

template <class tInterface>
void ReleaseAndForget(tInterface*& service) {
    if (service) service->Release();
    service = nullptr;
}

}  // namespace

cFrameFlow::cFrameFlow(sFrameFlowServices services)
    : mServices(std::move(services)), mHost(mServices.host), mLoaded(*mServices.loaded) {}

void cFrameFlow::AppFrame() {
    mHost->ProfileBegin(kFrameProfileName);
    if (mModal) {
        ModalFrame();
    } else {
        NormalFrame();
    }
    mHost->ProfileEnd(kFrameProfileName);
}

void cFrameFlow::NormalFrame() {
    cINetworker* networker = mLoaded.networker.load(std::memory_order_acquire);
    cIFrontEnd* frontEnd = mLoaded.PublishedFrontEnd();
    cIWindowManager* windowManager = mLoaded.windowManager;
    if (networker) networker->Work();
    if (mGame) mGame->BeginFrame();
    GameFlowStep(frontEnd);
    if (windowManager) windowManager->Update();
    if (mGame && !CoversScreen(frontEnd)) mGame->UpdateFrame();
    PaintStep(frontEnd);
    if (windowManager) windowManager->Draw();
    // The progress meter is drawn every frame while the plug-ins load, long before the front
    // end switches the page flip on: present it then too, or the player never sees it.
    const bool meterShown = windowManager && mLoaded.loading.load(std::memory_order_acquire);
    if (mHost->GetAutoFlip() || meterShown) mHost->FlipScreen();
    if (const int32_t key = mLastKey.exchange(0)) {
        TypedKeyStep(key);
        if (!KeyStep(key, frontEnd)) return;
    }
    FatalStep();
}

void cFrameFlow::ModalFrame() {
    cIFrontEnd* frontEnd = mLoaded.PublishedFrontEnd();
    GameFlowStep(frontEnd);
    PaintStep(frontEnd);
    if (mHost->GetAutoFlip()) mHost->FlipScreen();
    if (const int32_t key = mLastKey.exchange(0)) {
        if (frontEnd) frontEnd->HandleInput(key);
    }
}

// While the front end covers the screen no view is rendered, so nothing else clears what the
// last frame left behind its pages.
void cFrameFlow::PaintStep(cIFrontEnd* frontEnd) {
    if (!frontEnd) return;
    if (frontEnd->IsCoveringScreen()) {
        if (mServices.clearRows)
            mServices.clearRows(0, mHost->GetScreenHeight() - 1, ColourFromArgb(0xFF000000));
        mHost->SetRenderMode(kRender3D);
        if (mServices.clearBuffers) mServices.clearBuffers();
        mHost->SetRenderMode(kRender2D);
    }
    frontEnd->Draw();
    DrawBadDataNotices(InFlight(frontEnd));
}

bool cFrameFlow::InFlight(cIFrontEnd* frontEnd) const {
    return mGame && !CoversScreen(frontEnd);
}

// Over the pages: which data file failed and why, for as long as the program runs; over a flight
// only a few seconds, or until a key (bad_data_notices). The notices
// stand in a band at the foot of the page's middle, between the buttons the pages keep in their
// bottom corners, below the controls of their middle and everything they keep at the top (the
// menu bars, the flight's status bar), so they hide no control. A notice wider than the band goes
// on over the next lines, broken between words (a word wider than the band, such as a long path,
// within it); each line stands on a black band, so a page's own words under it do not mix with it.
void cFrameFlow::DrawBadDataNotices(bool inFlight) {
    constexpr int32_t kPageW = 640, kPageH = 480;
    constexpr int32_t kBandLeft = 194, kBandWidth = 252, kBandTop = 380, kBandBottom = 474;
    constexpr int32_t kTallNoticeTop = 100;  // below the menu bars and the flight's status bar
    constexpr int32_t kLineHeight = 12, kMargin = 2;
    constexpr sColour kYellow{0, 255, 255, 255};
    constexpr sColour kBand{0, 0, 0, 255};
    const std::vector<std::string> notices = bad_data_notices(inFlight, clock_ms());
    if (notices.empty()) return;
    // The pages stand in the middle of a larger screen.
    const int32_t pageX = std::max(0, (mHost->GetScreenWidth() - kPageW) / 2);
    const int32_t pageY = std::max(0, (mHost->GetScreenHeight() - kPageH) / 2);
    const int32_t room = kBandWidth - 2 * kMargin;
    auto size = [this](const std::string& text) {
        sPoint extent{0, 0};
        mHost->GetTextSize(text.c_str(), &extent.x, &extent.y);
        return extent;
    };
    // A word wider than the band (a long path) is cut into pieces that fit, after a folder's
    // separator where there is one, so that it never runs off the page.
    auto pieces = [&](const std::string& word) {
        std::vector<std::string> out;
        std::string rest = word;
        while (size(rest).x > room && rest.size() > 1) {
            size_t fits = 1;
            while (fits < rest.size() && size(rest.substr(0, fits + 1)).x <= room) ++fits;
            const size_t slash = rest.find_last_of("/\\", fits - 1);
            const size_t cut = slash != std::string::npos && slash > 0 ? slash + 1 : fits;
            out.push_back(rest.substr(0, cut));
            rest.erase(0, cut);
        }
        out.push_back(rest);
        return out;
    };
    // Each notice broken into the band's lines.
    std::vector<std::vector<std::string>> broken;
    for (const std::string& notice : notices) {
        std::vector<std::string>& lines = broken.emplace_back();
        std::string line;
        size_t at = 0;
        while (at < notice.size()) {
            const size_t blank = notice.find(' ', at);
            const size_t end = blank == std::string::npos ? notice.size() : blank;
            std::vector<std::string> word = pieces(notice.substr(at, end - at));
            for (size_t i = 0; i + 1 < word.size(); ++i) {
                if (!line.empty()) lines.push_back(line);
                line.clear();
                lines.push_back(word[i]);
            }
            std::string longer = line.empty() ? word.back() : line + " " + word.back();
            if (!line.empty() && size(longer).x > room) {
                lines.push_back(line);
                longer = word.back();
            }
            line = std::move(longer);
            at = end + 1;
        }
        lines.push_back(line);
    }
    // Lines as far apart as the font is high, so no band covers the line above. The band grows
    // up from its foot no higher than its top, where the pages' middle controls begin: the
    // newest notices are kept whole, the older ones left to the log. A single notice taller
    // than the band goes on up over the middle, never over the bars at the top, so its reason
    // is read whole; only one taller than that keeps its first lines.
    auto height = [&](const std::string& line) { return std::max(kLineHeight, size(line).y) + 1; };
    std::vector<std::string> lines;
    int32_t total = 0;
    for (size_t n = broken.size(); n-- > 0;) {
        int32_t needed = 0;
        for (const std::string& line : broken[n]) needed += height(line);
        if (total + needed > kBandBottom - kBandTop) {
            if (lines.empty()) {
                for (const std::string& line : broken[n]) {
                    if (total + height(line) > kBandBottom - kTallNoticeTop) break;
                    lines.push_back(line);
                    total += height(line);
                }
            }
            break;
        }
        lines.insert(lines.begin(), broken[n].begin(), broken[n].end());
        total += needed;
    }
    const int32_t left = pageX + kBandLeft + kMargin;
    int32_t y = std::max(0, pageY + kBandBottom - total);
    for (const std::string& line : lines) {
        const int32_t width = size(line).x;
        mHost->FillRect(left - kMargin, y - 1, left + width + kMargin, y + height(line) - 2, kBand);
        mHost->DrawText(line.c_str(), left, y, kYellow);
        y += height(line);
    }
}

void cFrameFlow::GameFlowStep(cIFrontEnd* frontEnd) {
    if (!frontEnd) return;
    bool ok = true;
    frontEnd->Update();
    cINetworker* networker = mLoaded.networker.load(std::memory_order_acquire);
    if (mLoaded.joined.load(std::memory_order_acquire) && !mNetworkReady) {
        if (mLoaded.solo.load()) {
            cILocalUser* user = mLoaded.localUser.load(std::memory_order_acquire);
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
        using tHandler = bool (cFrameFlow::*)(bool*);
        const struct {
            tGetter get;
            tSetter set;
            tHandler handle;
        } requests[] = {
            {&cIFrontEnd::GetStartRequest, &cIFrontEnd::SetStartRequest, &cFrameFlow::StartFlight},
            {&cIFrontEnd::GetEndRequest, &cIFrontEnd::SetEndRequest, &cFrameFlow::EndGame},
            {&cIFrontEnd::GetPrepareRequest, &cIFrontEnd::SetPrepareRequest,
             &cFrameFlow::ChooseMap},
            {&cIFrontEnd::GetUserRequest, &cIFrontEnd::SetUserRequest,
             &cFrameFlow::PassUserRequest},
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
    if (!ok) mHost->QuitWithMessage(kFlowFailedTitle, kFlowFailedText);
}

bool cFrameFlow::StartFlight(bool* done) {
    *done = false;
    mGameRunning = true;
    cINetworker* networker = mLoaded.networker.load(std::memory_order_acquire);
    cINetEventSink* sink = mLoaded.sink.load(std::memory_order_acquire);
    cIFrontEnd* frontEnd = mLoaded.PublishedFrontEnd();
    if (!mLoaded.worldFactory || !sink || !networker ||
        !mLoaded.localUser.load(std::memory_order_acquire) || !frontEnd) {
        // The game-running flag is already set: a start that cannot begin leaves nothing behind.
        bool ended = false;
        EndGame(&ended);
        return false;
    }
    const bool solo = mLoaded.solo.load();
    if (mGame) {
        if (!solo) *done = networker->ConsumeObjectListComplete();
        return true;
    }
    bool ok = true;
    if (!mLoaded.worldService.load(std::memory_order_acquire)) {
        cIWorldService* made = nullptr;
        ok = static_cast<cIWorldFactory*>(mLoaded.worldFactory)->Create(&made) && made;
        if (ok) mLoaded.worldService.store(made, std::memory_order_release);
    }
    if (ok) {
        sink->SetUpdatesReceived(0);
        sink->SetCollisionsReceived(0);
        networker->SetUpdateCount(0);
        networker->SetCollisionCount(0);
        const auto& maps = mLoaded.mapFactories;
        ok = mSelectedMap >= 0 && size_t(mSelectedMap) < maps.size() &&
             maps[size_t(mSelectedMap)]->Create(&mMap, mSelectedMapName) && mMap;
    }
    if (ok) ok = mMap->SetUpWorld();
    if (ok) ok = frontEnd->CreatePlayerOccupant();
    if (ok) {
        const auto& modes = mLoaded.gameModeFactories;
        cIGame* game = nullptr;
        ok = mSelectedGameMode >= 0 && size_t(mSelectedGameMode) < modes.size() &&
             modes[size_t(mSelectedGameMode)]->CreateGame(&game) && game;
        mGame = ok ? game : nullptr;
    }
    if (ok) ok = SetUpGame(frontEnd);
    if (!ok) {
        debug_log("SimHost", "The flight could not be started");
        bool ended = false;
        EndGame(&ended);
        return false;
    }
    if (solo) {
        *done = true;
    } else {
        networker->SendReadyForOccupantData(true);
    }
    return true;
}

bool cFrameFlow::SetUpGame(cIFrontEnd* frontEnd) {
    cIGameHelper* helper = mGame->GetHelper();
    if (!helper) return true;
    sVector position{};
    helper->GetPosition(&position);
    helper->Reset(0);
    // The helper's viewing position is what the terrain is brought up to date for, now and
    // by the lens flare later; the helper keeps it current while the game runs.
    mViewerPosition = helper->GetViewerPosition();
    if (mViewerPosition) mHost->UpdateTerrain(mViewerPosition);
    cIOccupant* occupant = nullptr;
    if (frontEnd->GetPlayerOccupant(&occupant) && occupant) {
        helper->SetFollowedOccupant(occupant->GetNetID());
        occupant->SetFPP(false);
    }
    return true;
}

bool cFrameFlow::EndGame(bool* done) {
    if (done) *done = true;
    cINetworker* networker = mLoaded.networker.load(std::memory_order_acquire);
    if (!mLoaded.solo.load() && networker) networker->SendReadyForOccupantData(false);
    // The front end as made: the host's destructor ends the game after a load that stopped
    // before publishing it.
    if (cIFrontEnd* frontEnd = mLoaded.frontEnd.load(std::memory_order_acquire))
        frontEnd->RemovePlayerOccupant();
    // The front end takes back only the aircraft it made: after a crash the player flies the
    // replacement, which would stay the user's and make the next flight's start take it for
    // an aircraft to replace. Nothing of this game's world belongs to the next.
    if (cILocalUser* user = mLoaded.localUser.load(std::memory_order_acquire))
        user->SetPlayerOccupant(nullptr);
    if (cIWorldService* service = mLoaded.worldService.load(std::memory_order_acquire)) {
        if (cIWorld* world = service->GetWorld()) world->ClearWorld();
    }
    if (cIEffectsService* effects = mLoaded.effects.load(std::memory_order_acquire))
        effects->StopAll();
    mViewerPosition = nullptr;  // it goes with the game's helper
    ReleaseAndForget(mMap);
    ReleaseAndForget(mGame);
    mGameRunning = false;
    return true;
}

bool cFrameFlow::ChooseMap(bool* done) {
    *done = false;
    cINetworker* networker = mLoaded.networker.load(std::memory_order_acquire);
    cIFrontEnd* frontEnd = mLoaded.PublishedFrontEnd();
    if (!networker || !mLoaded.localUser.load(std::memory_order_acquire) || !frontEnd) return false;
    char name[256] = {};
    bool found = false;
    bool flag = false;
    if (mLoaded.solo.load()) {
        *done = true;
        if (!frontEnd->GetScenarioToFly(&found, int32_t(sizeof name), name, &flag) || !found)
            return false;
        name[sizeof name - 1] = '\0';
        SetSelectedMap(mSelectedMap, name, flag);
        frontEnd->SelectScenario(true, mSelectedMapName, mMapFlag);
        return true;
    }
    if (mLoaded.hostPlayer.load() && !mMapSent && networker->ConsumeAllPlayersInState(1)) {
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

bool cFrameFlow::PassUserRequest(bool* done) {
    *done = true;
    if (cILocalUser* user = mLoaded.localUser.load(std::memory_order_acquire))
        user->HandleUserRequest();
    if (!mLoaded.solo.load()) mMapSent = false;
    return true;
}

void cFrameFlow::GetSelectedMap(int32_t* index, std::string* name, bool* flag) const {
    if (index) *index = mSelectedMap;
    if (name) *name = mSelectedMapName;
    if (flag) *flag = mMapFlag;
}

void cFrameFlow::SetSelectedMap(int32_t index, const std::string& name, bool flag) {
    mSelectedMap = index;
    std::snprintf(mSelectedMapName, sizeof mSelectedMapName, "%s", name.c_str());
    mMapFlag = flag;
}

void cFrameFlow::KeepTextureFilters(int32_t mag, int32_t min) {
    mSavedMagFilter = mag;
    mSavedMinFilter = min;
}

void cFrameFlow::OnKeyDown(int32_t key) {
    if (!mTextEntry.load()) mLastKey = key;
}

void cFrameFlow::TypedKeyStep(int32_t key) {
    size_t length = std::strlen(mTypedKeys);
    if (length >= kTypedKeysKept) {
        std::memmove(mTypedKeys, mTypedKeys + 1, length);
        --length;
    }
    mTypedKeys[length] = char(key & 0xFF);
    mTypedKeys[length + 1] = '\0';
    if ((key & 0xFF) == kKeyF8) {
        std::memset(mTypedKeys, ' ', kTypedKeysBlank);
        mTypedKeys[kTypedKeysBlank] = '\0';
    }
    auto endsWith = [this](const char* code) {
        const size_t have = std::strlen(mTypedKeys);
        const size_t want = std::strlen(code);
        return have >= want && nocase_equal(mTypedKeys + have - want, code);
    };
    if (endsWith("ZIIFEQFBCH")) {
        mTypedCode = true;
    } else if (endsWith("IPWODQRMEM")) {
        mTypedCode = false;
    } else if (endsWith("TXOFF")) {
        mHost->SetTextureFilter(mSavedMagFilter, mSavedMinFilter);
        mHost->GetTextureFilter(&mSavedMagFilter, &mSavedMinFilter);
        mHost->SetTextureFilter(1, 1);
    } else if (endsWith("TXON")) {
        mHost->SetTextureFilter(mSavedMagFilter, mSavedMinFilter);
    } else if (endsWith("PUTUNT")) {
        char first[64] = {};
        char second[64] = {};
        if (std::sscanf(mTypedKeys, "%63s %63s", first, second) == 2) {
            if (cIOccupant* occupant = mHost->GetPlayerOccupant())
                occupant->Replace(0, first, second);
        }
    }
}

bool cFrameFlow::KeyStep(int32_t key, cIFrontEnd* frontEnd) {
    // The player has seen the notices over the flight: they give way to it.
    if (InFlight(frontEnd)) bad_data_give_way();
    const bool ctrl = mHost->IsKeyDown(kKeyCtrl);
    // The load thread draws too while loading: the display mode stays as it is until then.
    const bool loading = mLoaded.loading.load(std::memory_order_acquire);
    const bool modeKey =
        key == kKeyFullScreen || key == kKeyMode640 || key == kKeyMode800 || key == kKeyMode1024;
    if (key == kKeyPadPlus) {
        mHost->SetKeyToggle(!mHost->GetKeyToggle());
    } else if (ctrl && key == kKeyDepthBuffer) {
        if (!loading) mHost->SetDepthBuffer(!mHost->GetDepthBuffer());
        return false;  // the key goes no further and the frame ends here
    } else if (ctrl && key == kKeyScreenShot) {
        SaveScreenShot();
    } else if (ctrl && key == kKeyCheckpoint) {
        checkpoint_flag = !checkpoint_flag;
    } else if (ctrl && !loading && modeKey) {
        if (sDisplay_mode* current = mHost->GetScreenModeRecord()) {
            sDisplay_mode mode = *current;
            if (key == kKeyFullScreen) {
                mode.flags ^= kModeFullScreen;
            } else {
                mode.width = key == kKeyMode640 ? 640 : key == kKeyMode800 ? 800 : 1024;
                mode.height = key == kKeyMode640 ? 480 : key == kKeyMode800 ? 600 : 768;
            }
            mHost->SetScreenMode(&mode);
        }
        mHost->SetDepthBuffer(mHost->GetDepthBuffer());
    }
    bool passed = true;
    cIWindowManager* windowManager = mLoaded.windowManager;
    if (windowManager && !windowManager->HandleInput(key)) passed = false;
    if (frontEnd && !frontEnd->HandleInput(key)) passed = false;
    if (mGame && passed) mGame->HandleKey(key);
    return true;
}

void cFrameFlow::SaveScreenShot() {
    // Counting on from an earlier run's shots: a shot never overwrites one already there, in
    // any case of its name (the file layer would open that one).
    char name[32] = "";
    for (int32_t tried = 0; tried < kScreenShotNamesTried && mScreenShots < INT32_MAX; ++tried) {
        ++mScreenShots;
        std::snprintf(name, sizeof name, "SaveScreen%d.PCX", mScreenShots);
        if (!paths_resolve(name, mServices.workFolder).empty()) continue;
        sFolder* folder = mHost->OpenFolder(".", mHost->GetCurrentPath(0), 0);
        mHost->SaveScreenPCX(folder, name);
        if (folder) mHost->CloseFolder(folder);
        return;
    }
    debug_log("SimHost", "No screen shot: no free name up to %s", name);
}

void cFrameFlow::FatalStep() {
    int32_t title = 0;
    int32_t body = 0;
    if (!mServices.fatal->Pending(&title, &body)) return;
    // Kept until a front end is published to show it: the load thread may post it first.
    // When loading ended without one, nothing else could ever show it.
    cIFrontEnd* frontEnd = mLoaded.PublishedFrontEnd();
    // Loading that stopped is said in the host's own words, which only its box shows.
    const bool box = !frontEnd || mServices.fatal->LoadStopped();
    if (box && mLoaded.loading.load(std::memory_order_acquire)) return;
    // The reason outlives the box in the log; the box says it on stderr, and so does the front
    // end's dialog, for whoever started the program from a terminal.
    const std::string line = FatalTitle(title) + ": " + FatalBodyText(body);
    if (mServices.logFatalLine) mServices.logFatalLine(line);
    if (box) {
        ShowFatalBox(title, body);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        if (mServices.seen && !mServices.seen()) {
            // Nobody sees the dialog to answer it: it is put up, and the program ends.
            frontEnd->ShowQueryDialog(1, title, body);
            frontEnd->HideQueryDialog();
        } else {
            int32_t answer = 0;
            RunModalQuery(1, title, body, &answer);
        }
    }
    // The program ends because something failed: it says so to whoever started it.
    if (mServices.setExitCode) mServices.setExitCode(1);
    mServices.fatal->Clear();
    mHost->RequestQuit(1);
}

std::string cFrameFlow::TextOf(int32_t textId) {
    std::u16string wide;
    if (cISentenceBuilder* phrases = mLoaded.phraseBook.load(std::memory_order_acquire))
        phrases->LoadText(textId, &wide);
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

std::string cFrameFlow::FatalTitle(int32_t titleTextId) {
    return mServices.fatal->LoadStopped() ? kLoadStoppedTitle : TextOf(titleTextId);
}

std::string cFrameFlow::FatalBodyText(int32_t bodyTextId) {
    std::string body = mServices.fatal->LoadStopped() ? kLoadStoppedText : TextOf(bodyTextId);
    const std::string why = mServices.fatal->LoadFailure();
    if (!why.empty()) body += "\n(" + why + ")";
    return body;
}

void cFrameFlow::ShowFatalBox(int32_t titleTextId, int32_t bodyTextId) {
    // The box holds the main thread until its OK, so the quit message would wait for the
    // player; the program ends after it anyway, with nothing loaded to save and the reason in
    // the log already. A quit request meanwhile ends it at once, with the status it ends with.
    quit_signals_box_up(1);
    win_message_box(nullptr, FatalBodyText(bodyTextId).c_str(), FatalTitle(titleTextId).c_str(),
                    MB_OK | MB_ICONERROR);
    quit_signals_box_down();
}

void cFrameFlow::RunModalQuery(int32_t mode, int32_t titleTextId, int32_t bodyTextId,
                               int32_t* answer) {
    if (answer) *answer = 0;
    cIFrontEnd* frontEnd = mLoaded.PublishedFrontEnd();
    if (!frontEnd || !mServices.runEngineFrame || mHost->IsQuitRequested()) return;
    mModal = true;
    frontEnd->ShowQueryDialog(mode, titleTextId, bodyTextId);
    bool shown = false;
    do {
        shown = false;
        if (mServices.runEngineFrame() == 0) {
            // The nested frame took the quit message (the close box, a quit signal): the main
            // loop would never see it again, so the quit is passed on as a request.
            mHost->RequestQuit(1);
            break;
        }
        if (mHost->IsQuitRequested()) break;
        frontEnd->IsQueryDialogShown(&shown);
    } while (shown);
    int32_t given = 0;
    frontEnd->GetQueryAnswer(&given);
    if (answer) *answer = given;
    frontEnd->HideQueryDialog();
    mModal = false;
}
