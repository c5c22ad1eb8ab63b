// The application object: registration with the engine, construction and shut-down order,
// service look-up, the engine hooks and the plug-ins' loading and unloading.
#include "SimHost/SimHost.h"

#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "Include/cICodedTextFile.h"
#include "Include/cIEffectsService.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cIGameModeFactory.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cIMapFactory.h"
#include "Include/cINetEventSink.h"
#include "Include/cINetPlayerRegistry.h"
#include "Include/cINetworker.h"
#include "Include/cINetworkerFactory.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISentenceBuilder.h"
#include "Include/cISoundService.h"
#include "Include/cITextBank.h"
#include "Include/cIWindowManager.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Platform/Paths.h"
#include "Platform/Window.h"
#include "SimHost/CodedTextFile.h"
#include "SimHost/NetEventSink.h"
#include "SimHost/PluginAnswer.h"
#include "SimHost/PluginLoader.h"
#include "SimHost/Profiler.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Input/devinput.h"
#include "Source/Core/engine.h"
#include "Source/FileIO/fileio.h"

namespace {

SimHost* the_host = nullptr;

// The options files a networker writes and the front end renames to ".BAK" when it reads them.
const char* const kOptionsFiles[][2] = {{"GAMEOPTS.NET", "GAMEOPTS.BAK"},
                                        {"PLAYEROPTS.NET", "PLAYEROPTS.BAK"}};

int option_hook(const char* text) {
    return the_host ? the_host->OnCommandOption(text) : 0;
}
int word_hook(const char* word) {
    return the_host ? the_host->OnCommandWord(word) : 0;
}
int after_setup_hook() {
    return the_host ? the_host->OnEngineSetup() : 0;
}
int after_graphics_hook() {
    return the_host ? the_host->OnGraphicsStart() : 0;
}
void idle_hook() {
    if (the_host) the_host->OnIdle();
}
void frame_hook() {
    if (the_host) the_host->AppFrame();
}
void key_hook(int code) {
    if (the_host) the_host->OnKeyDown(code);
}
void exit_hook() {
    if (!the_host) return;
    the_host->OnExit();
    delete the_host;
    the_host = nullptr;
}
void before_exit_hook() {}
void before_graphics_hook(sDisplay_mode*) {}

// When the options file is missing, its backup takes its place. A missing backup is no error.
void RestoreOptionsFile(const std::filesystem::path& base, const char* file, const char* backup) {
    if (!paths_resolve(file, base).empty()) return;
    std::filesystem::path from = paths_resolve(backup, base);
    std::filesystem::path to = paths_resolve_new(file, base);
    if (from.empty() || to.empty()) return;
    std::error_code ignored;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                               ignored);
}

template <class tInterface>
void ReleaseAndForget(tInterface*& service) {
    if (service) service->Release();
    service = nullptr;
}

template <class tInterface>
void ReleaseAll(std::vector<tInterface*>& services) {
    for (tInterface* service : services) {
        if (service) service->Release();
    }
    services.clear();
}

}  // namespace

int simhost_register() {
    app_hooks.title = "Vantorel";
    app_hooks.option_hook = option_hook;
    app_hooks.word_hook = word_hook;
    app_hooks.after_setup_hook = after_setup_hook;
    app_hooks.after_graphics_hook = after_graphics_hook;
    app_hooks.idle_hook = idle_hook;
    app_hooks.frame_hook = frame_hook;
    app_hooks.before_exit_hook = before_exit_hook;
    app_hooks.before_graphics_hook = before_graphics_hook;
    app_hooks.exit_hook = exit_hook;
    app_hooks.application_guid = &IID_SimApp;
    app_hooks.no_startup_bitmap = 1;
    app_hooks.no_default_paint = 1;
    vbutton_set_key_hook(key_hook);
    if (!the_host) the_host = new (std::nothrow) SimHost;
    return 1;
}

SimHost* simhost_application() {
    return the_host;
}

SimHost::SimHost(const std::filesystem::path& workFolder) : mWorkFolder(workFolder) {
    mVersion = 0.01f;
    for (const auto& [file, backup] : kOptionsFiles) RestoreOptionsFile(mWorkFolder, file, backup);
    mProfiler = new cProfiler;
}

SimHost::~SimHost() {
    JoinLoadThread();
    bool done = false;
    EndGame(&done);
    cINetworker* networker = mNetworker.load();
    if (!mSolo && networker && mJoined.load()) {
        mJoined = false;
        networker->SendReadyForPlayerData(false);
    }
    // The user is told and let go whatever the server flag: its module is unloaded below.
    if (cILocalUser* user = mLocalUser.exchange(nullptr, std::memory_order_acq_rel)) {
        user->Shutdown();
        user->Release();
    }
    if (networker) {
        networker->Shutdown();
        networker->Release();
        mNetworker = nullptr;
    }
    mTokenTexts.clear();
    if (mSoundService) {
        // The service's interface has no operation that gives a listener back: it goes with
        // the service.
        mSoundListener = nullptr;
        mSoundService->StopAll();
        mSoundService = nullptr;
    }
    if (mProfiler) {
        mProfiler->Report(kProfileReportFile);
        delete mProfiler;
        mProfiler = nullptr;
    }
    UnloadPlugins();
    for (auto& [name, folder] : mOwnFolders) fileio_free_dir(folder);
    fileio_free_dir(mShapesFolder);
    fileio_free_dir(mCurrentFolder);
}

template <class tInterface>
int32_t SimHost::AnswerWith(tInterface* service, void** out) {
    if (out) *out = service;
    return service ? 1 : 0;
}

int32_t SimHost::QueryInterface(const GUID& id, void** out) {
    if (id == IID_SimHost || id == IID_Plugin)
        return AnswerWith(static_cast<cISimHost*>(this), out);
    if (id == IID_EffectsService) return AnswerWith(mEffects, out);
    if (id == IID_SoundService) return AnswerWith(mSoundService, out);
    if (id == IID_PluginLoader) return AnswerWith(mPluginsLoader, out);
    if (id == IID_Networker) return AnswerWith(mNetworker.load(), out);
    if (id == IID_WindowManager) return AnswerWith(mWindowManager, out);
    if (id == IID_NetEventSink) return AnswerWith(mSink.load(), out);
    if (id == IID_CodedTextFile) return AnswerWith(mCodedFiles, out);
    if (id == IID_PhraseBook) return AnswerWith(mPhraseBook, out);
    if (id == IID_TextBank) return AnswerWith(mTextBank, out);
    if (out) *out = nullptr;
    return 0;
}

uint32_t SimHost::AddRef() {
    std::lock_guard hold(mRefLock);
    mRefCount = mRefCount + 1;
    return mRefCount;
}

uint32_t SimHost::Release() {
    std::lock_guard hold(mRefLock);
    if (mRefCount > 0) mRefCount = mRefCount - 1;
    return mRefCount;
}

// ---- Engine hooks ----------------------------------------------------------------------------

int32_t SimHost::OnCommandOption(const char* text) {
    return mWords.OnCommandOption(text);
}

int32_t SimHost::OnCommandWord(const char* word) {
    int32_t result = mWords.OnCommandWord(word);
    mTokenTexts.clear();
    for (const std::string& token : mWords.Tokens()) mTokenTexts.push_back(token.c_str());
    return result;
}

int32_t SimHost::OnEngineSetup() {
    engine_requested_mode()->flags |= kModeDepthWanted | kModeDepth16;
    return 1;
}

void SimHost::OnGraphicsSetup() {}

int32_t SimHost::OnGraphicsStart() {
    gfx_set_depth_modes(1, kStateDepthTest, kStateDepthTest, kStateDepthBits);
    gfx_set_state_mask(gfx_state.allowed_mask | kStateDepthBits);
    const sColour black{0, 0, 0, 0};
    gfx_set_clear(kClearDepth, &black);
    gfx_apply_depth_flags(kStateDepthTest);
    win_show_cursor(false);
    GetTextureFilter(&mSavedMagFilter, &mSavedMinFilter);
    LoadColours("COLS.FCD", nullptr);
    LoadPlugins();
    return 1;
}

void SimHost::OnExit() {}

void SimHost::OnIdle() {}

// ---- Loading and unloading -------------------------------------------------------------------

int32_t SimHost::LoadPlugins() {
    ProfileBegin("SimHost::LoadPlugins()");
    mLoading = true;

    // "System" loads at once on this thread: the window manager must exist before the
    // "Plugins" loader opens its progress meter.
    mWindowManager = nullptr;
    std::snprintf(mLoaderFolder, sizeof mLoaderFolder, "%s", "System");
    mSystemLoader = new cPluginLoader(mLoaderFolder, this, mWorkFolder);
    mSystemList = mSystemLoader->GetList(&mSystemCount);
    for (int32_t i = 0; i < mSystemCount; ++i) {
        auto* factory = AnswerOf<cIWindowManagerFactory>(mSystemList[i], IID_WindowManagerFactory);
        if (!factory) continue;
        cIWindowManager* made = nullptr;
        if (factory->Create(&made)) mWindowManager = made;
        break;
    }
    return StartLoadThread();
}

void SimHost::UnloadPlugins() {
    ProfileBegin("SimHost::UnloadPlugins()");
    mSoundService = nullptr;
    ReleaseAndForget(mEffects);
    ReleaseAndForget(mWorldFactory);
    ReleaseAndForget(mWorldService);
    ReleaseAndForget(mFrontEndFactory);
    mFrontEndPublished = false;
    ReleaseAndForget(mFrontEnd);
    ReleaseAndForget(mPhraseBookFactory);
    ReleaseAndForget(mPhraseBook);
    ReleaseAndForget(mTextBankFactory);
    ReleaseAndForget(mTextBank);
    ReleaseAndForget(mRegistryFactory);
    ReleaseAndForget(mRegistry);
    ReleaseAll(mOccupantFactories);
    ReleaseAll(mFlyableFactories);
    ReleaseAll(mMapFactories);
    ReleaseAll(mNetworkerFactories);
    ReleaseAll(mGameModeFactories);
    if (mPluginsLoader) {
        mPluginsLoader->FreeList(mPluginsList);
        mPluginsList = nullptr;
        mPluginsCount = 0;
        ReleaseAndForget(mPluginsLoader);
    }
    ReleaseAndForget(mCodedFiles);
    delete mSink.exchange(nullptr);
    ReleaseAndForget(mWindowManager);
    if (mSystemLoader) {
        mSystemLoader->FreeList(mSystemList);
        mSystemList = nullptr;
        mSystemCount = 0;
        ReleaseAndForget(mSystemLoader);
    }
    ProfileEnd("SimHost::UnloadPlugins()");
}

bool SimHost::IsGameFlying() {
    std::lock_guard hold(mGameLock);
    return mGame && mGame->GetGameState() == cNetEventSink::kGameStateFlying;
}

bool SimHost::EndGame(bool* done) {
    if (done) *done = true;
    cINetworker* networker = mNetworker.load();
    if (!mSolo && networker) networker->SendReadyForOccupantData(false);
    if (mFrontEnd) mFrontEnd->RemovePlayerOccupant();
    if (mWorldService) {
        if (cIWorld* world = mWorldService->GetWorld()) world->ClearWorld();
    }
    if (mEffects) mEffects->StopAll();
    ReleaseAndForget(mMap);
    cIGame* game = nullptr;
    {
        // A receive-thread callback asking for the game's state finishes before it goes.
        std::lock_guard hold(mGameLock);
        game = std::exchange(mGame, nullptr);
    }
    ReleaseAndForget(game);
    mGameRunning = false;
    return true;
}
