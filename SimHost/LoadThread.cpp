// The load thread: the "Plugins" tree, the game's factories, the chained services, the
// networker and the local user, then the front end published to the frame loop. The main
// thread keeps running frames meanwhile; what it reads from here is announced by the atomic
// flags and pointers, each stored (release) only after what it announces is complete.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Include/cIEffectsService.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGameModeFactory.h"
#include "Include/cILocalUser.h"
#include "Include/cIMapFactory.h"
#include "Include/cINetPlayerRegistry.h"
#include "Include/cINetworker.h"
#include "Include/cINetworkerFactory.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISentenceBuilder.h"
#include "Include/cISoundService.h"
#include "Include/cITextBank.h"
#include "Include/cIWorldService.h"
#include "Include/sColour.h"
#include "Include/sPilotRecord.h"
#include "SimHost/CodedTextFile.h"
#include "SimHost/CrashLog.h"
#include "SimHost/NetEventSink.h"
#include "SimHost/PluginAnswer.h"
#include "SimHost/PluginLoader.h"
#include "SimHost/SimHost.h"
#include "Source/Core/engine_lock.h"
#include "Source/Base/stop.h"

namespace {

constexpr const char* kProfileName = "SimHost::LoadPlugins()";
constexpr const char* kSoloNetworker = "NETWORKSOLO";
constexpr int32_t kConnectingText = 1000;

// Every answer to id in load order, each with one reference added.
template <class tInterface>
void Collect(cIPlugin** list, int32_t count, const GUID& id, std::vector<tInterface*>* out) {
    for (int32_t i = 0; i < count; ++i) {
        if (tInterface* answer = AnswerOf<tInterface>(list[i], id)) {
            answer->AddRef();
            out->push_back(answer);
        }
    }
}

}  // namespace

int32_t SimHost::StartLoadThread() {
    ShowSplash();
    return mLoadThread.Start("Load Thread", [this] { RunLoadThread(); }) ? 1 : 0;
}

// Drawn here on the main thread, before the load thread starts: presentation stays on the
// thread that owns the window.
void SimHost::ShowSplash() {
    sFolder* folder = OpenFolder("Plugins\\FrontEnd", GetCurrentPath(0), 0);
    if (!folder) return;
    sSurface* image = LoadSurface(0, 640, 480, 0, 0, 0, folder, "AppStartSplash.pcx", 0, 0);
    sSurface* screen = GetScreenSurface();
    if (image && screen) {
        ClearScreenBuffers(sColour{0, 0, 0, 255});
        const int32_t x = (GetScreenWidth() - 640) / 2;
        const int32_t y = (GetScreenHeight() - 480) / 2;
        BlitSurface(image, GetScreenSurface(), x, y, 0);
        FlipScreen();
        BlitSurface(image, GetScreenSurface(), x, y, 0);
    }
    if (image) FreeSurface(image);
    CloseFolder(folder);
}

void SimHost::JoinLoadThread() {
    mLoadThread.Join();
}

void SimHost::RunLoadThread() {
    if (!mCodedFiles) mCodedFiles = new cCodedTextFile();
    // The loader drives the progress meter, which the main thread's frames draw: engine work
    // inside the loader takes the engine lock operation by operation.
    std::snprintf(mLoaderFolder, sizeof mLoaderFolder, "%s", "Plugins");
    mPluginsLoader = new cPluginLoader(mLoaderFolder, this, mWorkFolder);
    mPluginsList = mPluginsLoader->GetList(&mPluginsCount);
    JoinPlugins();
}

void SimHost::LoadFailed(const char* what) {
    debug_log("SimHost", "Loading failed: %s", what);
    crash_log_print("Loading failed: %s\n", what);
    {
        std::lock_guard hold(mFatalLock);
        if (mLoadFailure.empty()) mLoadFailure = what;
    }
    QuitWithMessage(kLoadFailedTitle, kLoadFailedText);
    ProfileEnd(kProfileName);
    mLoading.store(false, std::memory_order_release);
}

template <class tFactory, class tService>
bool SimHost::CreateLink(const GUID& id, const char* what, cIPlugin** held, tService** service,
                         bool (tFactory::*create)(tService**)) {
    tFactory* factory = nullptr;
    for (int32_t i = 0; i < mPluginsCount && !factory; ++i)
        factory = AnswerOf<tFactory>(mPluginsList[i], id);
    if (!factory) {
        LoadFailed((std::string("no plug-in provides the ") + what).c_str());
        return false;
    }
    factory->AddRef();
    *held = factory;
    bool made;
    {
        // Constructors reach engine modules the main thread's frames use too.
        ENGINE_LOCKED();
        made = (factory->*create)(service);
    }
    if (!made || !*service) {
        *service = nullptr;
        LoadFailed((std::string("the ") + what + " could not be created").c_str());
        return false;
    }
    return true;
}

void SimHost::JoinPlugins() {
    cIPlugin** list = mPluginsList;
    const int32_t count = mPluginsCount;

    Collect(list, count, IID_GameModeFactory, &mGameModeFactories);
    Collect(list, count, IID_NetworkerFactory, &mNetworkerFactories);
    const std::string& wanted = mWords.NetworkerName();
    for (size_t i = 0; i < mNetworkerFactories.size(); ++i) {
        const char* name = mNetworkerFactories[i]->GetName();
        if (name && strcasecmp(name, wanted.c_str()) == 0) mSelectedNetworker = int32_t(i);
    }
    Collect(list, count, IID_MapFactory, &mMapFactories);
    for (int32_t i = 0; i < count; ++i) {
        auto* factory = AnswerOf<cIOccupantFactory>(list[i], IID_OccupantFactory);
        if (factory && AnswerOf<cIPlugin>(factory, IID_FlyableFactory)) {
            factory->AddRef();
            mFlyableFactories.push_back(factory);
        }
    }
    Collect(list, count, IID_OccupantFactory, &mOccupantFactories);

    if (!CreateLink(IID_NetPlayerRegistryFactory, "network player registry", &mRegistryFactory,
                    &mRegistry, &cINetPlayerRegistryFactory::CreateRegistry) ||
        !CreateLink(IID_TextBankFactory, "text bank", &mTextBankFactory, &mTextBank,
                    &cITextBankFactory::Create) ||
        !CreateLink(IID_PhraseBookFactory, "phrase book", &mPhraseBookFactory, &mPhraseBook,
                    &cIPhraseBookFactory::Create) ||
        !CreateLink(IID_FrontEndFactory, "front end", &mFrontEndFactory, &mFrontEnd,
                    &cIFrontEndFactory::CreateInstance) ||
        !CreateLink(IID_WorldFactory, "world registry", &mWorldFactory, &mWorldService,
                    &cIWorldFactory::Create)) {
        return;
    }

    for (int32_t i = 0; i < count; ++i) {
        if (auto* factory = AnswerOf<cIEffectsServiceFactory>(list[i], IID_EffectsServiceFactory)) {
            cIEffectsService* made = nullptr;
            ENGINE_LOCKED();
            mEffects = factory->Create(&made) ? made : nullptr;
            break;
        }
    }
    for (int32_t i = 0; i < count && !mSoundService; ++i)
        mSoundService = AnswerOf<cISoundService>(list[i], IID_SoundService);

    if (!mSink.load(std::memory_order_acquire))
        mSink.store(new cNetEventSink(this, [this] { return IsGameFlying(); }),
                    std::memory_order_release);

    mSolo = strcasecmp(wanted.c_str(), kSoloNetworker) == 0;
    mFrontEnd->SetSoloMode(mSolo);
    if (!mSolo) ShowStartupText(kConnectingText);

    if (mNetworkerFactories.empty()) {
        LoadFailed("no plug-in provides a networker");
        return;
    }
    // The networker stays private to this thread until its Init succeeded: the frame calls
    // its Work as soon as it is published.
    cINetworker* networker = mNetworker.load(std::memory_order_acquire);
    const bool own = !networker;
    if (own) {
        // The reference the factory gives is the host's; the destructor releases it.
        ENGINE_LOCKED();
        if (!mNetworkerFactories[size_t(mSelectedNetworker)]->CreateNetworker(&networker))
            networker = nullptr;
    }
    if (!networker) {
        LoadFailed((std::string("the networker \"") + wanted + "\" could not be created").c_str());
        return;
    }
    if (networker->Init(mSink.load(), int32_t(mTokenTexts.size()), mTokenTexts.data()) != 0) {
        const int32_t text = networker->GetLastErrorTextId();
        debug_log("SimHost", "The networker could not start: text %d", int(text));
        networker->Release();
        networker = nullptr;
        mNetworker.store(nullptr, std::memory_order_release);
        QuitWithMessage(kLoadFailedTitle, text ? text : 1002);
    } else if (own) {
        mNetworker.store(networker, std::memory_order_release);
    }

    // The user stays private to this thread until it is done with it: the frame and the
    // sink's callbacks may ask for it as soon as it is published.
    cILocalUser* user = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        if (auto* factory = AnswerOf<cILocalUserFactory>(list[i], IID_LocalUser)) {
            cILocalUser* made = nullptr;
            if (factory->Create(&made)) user = made;
            break;
        }
    }
    const char* playerName = mWords.PlayerName();
    if (user && playerName && *playerName) user->SetPlayerName(playerName);

    sPilotRecordBuffer record{};
    if (networker && user) {
        if (const char* name = user->GetPlayerName())
            std::snprintf(record.record.name, sizeof record.record.name, "%s", name);
        if (networker->AddPlayer(&record.record, &record.record.playerId) != 0) {
            const int32_t text = networker->GetLastErrorTextId();
            debug_log("SimHost", "The player could not be registered: text %d", int(text));
            QuitWithMessage(kLoadFailedTitle, text ? text : 1003);
        }
    }

    HideStartupText();
    mFrontEndPublished.store(true, std::memory_order_release);

    if (user) {
        user->SetPlayerId(record.record.playerId);
        user->AfterRegistration();
        user->UsePilotRecord(&record.record);
    }
    if (networker && user) mHostPlayer = user->GetPlayerId() == networker->GetHostPlayerID();
    if (user && mWords.IsServer()) user->OnServerRole();
    if (cILocalUser* old = mLocalUser.exchange(user, std::memory_order_acq_rel)) old->Release();

    mJoined.store(true, std::memory_order_release);
    if (!mSolo && networker) networker->SendReadyForPlayerData(true);
    mLoading.store(false, std::memory_order_release);
    ProfileEnd(kProfileName);
}
