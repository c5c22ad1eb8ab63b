// The load thread: the "Plugins" tree, the game's factories, the chained services, the
// networker and the local user, then the front end published to the frame loop.
#include "SimHost/LoadThread.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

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
#include "Include/cISimHost.h"
#include "Include/cISoundService.h"
#include "Include/cITextBank.h"
#include "Include/cIWorldService.h"
#include "Include/sPilotRecord.h"
#include "SimHost/CodedTextFile.h"
#include "SimHost/CommandWords.h"
#include "SimHost/BadData.h"
#include "SimHost/CrashLog.h"
#include "SimHost/FatalMessage.h"
#include "SimHost/HostServices.h"
#include "SimHost/NetEventSink.h"
#include "Include/PluginAnswer.h"
#include "SimHost/PluginLoader.h"
#include "Platform/Kernel.h"
#include "Source/Base/stop.h"
#include "Source/Core/engine_lock.h"
#include "Platform/NoCase.h"

namespace {

constexpr const char* kProfileName = "SimHost::LoadPlugins()";
constexpr const char* kSoloNetworker = "NETWORKSOLO";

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

cLoadThread::cLoadThread(sLoadThreadServices services)
    : mServices(std::move(services)), mHost(mServices.host), mLoaded(*mServices.loaded) {}

cLoadThread::~cLoadThread() {
    Stop();
}

bool cLoadThread::Start() {
    return mThread.Start("Load Thread", [this] { Run(); });
}

void cLoadThread::Stop() {
    mStop.store(true, std::memory_order_release);
    // A module on trial may take many seconds, or hang: the program does not wait for it.
    kernel_module_trials_cancel();
    mThread.Join();
}

void cLoadThread::Run() {
    if (!mLoaded.codedFiles.load(std::memory_order_acquire)) {
        auto* files = new cCodedTextFile();
        // A map, type or loadout file that is a folder, a pipe or far too large is named.
        files->SetRefusedReport([](const std::string& name, const std::string& why) {
            bad_data_report(name, why, false);
        });
        mLoaded.codedFiles.store(files, std::memory_order_release);
    }
    // The loader drives the progress meter, which the main thread's frames draw: engine work
    // inside the loader takes the engine lock operation by operation.
    auto* loader = new cPluginLoader("Plugins", mHost, mServices.workFolder, &mStop);
    mLoaded.pluginsList = loader->GetList(&mLoaded.pluginsCount);
    mLoaded.pluginsLoader.store(loader, std::memory_order_release);
    JoinPlugins();
}

std::string cLoadThread::ModulesNotLoaded() {
    std::vector<std::string> failures;
    for (cIPluginLoader* tree :
         {mLoaded.systemLoader, mLoaded.pluginsLoader.load(std::memory_order_acquire)}) {
        if (auto* loader = dynamic_cast<cPluginLoader*>(tree)) {
            const std::vector<std::string> more = loader->Failures();
            failures.insert(failures.end(), more.begin(), more.end());
        }
    }
    // A library missing from the tree fails every plug-in that links it: the box names a few.
    constexpr size_t kNamed = 3;
    std::string said;
    for (size_t i = 0; i < failures.size() && i < kNamed; ++i) said += "; " + failures[i];
    if (failures.size() > kNamed)
        said += "; and " + std::to_string(failures.size() - kNamed) + " more module(s)";
    return said;
}

void cLoadThread::LoadFailed(const char* what) {
    const std::string why = what + ModulesNotLoaded();
    debug_log("SimHost", "Loading failed: %s", why.c_str());
    crash_log_print("Loading failed: %s\n", why.c_str());
    mServices.fatal->PostLoadStopped(why);
    mHost->ProfileEnd(kProfileName);
    mLoaded.loading.store(false, std::memory_order_release);
}

void cLoadThread::Stopped() {
    debug_log("SimHost", "Loading stopped: the program is quitting");
    mHost->ProfileEnd(kProfileName);
    mLoaded.loading.store(false, std::memory_order_release);
}

template <class tFactory, class tService>
bool cLoadThread::CreateLink(const GUID& id, const char* what, cIPlugin** held,
                             std::atomic<tService*>* service,
                             bool (tFactory::*create)(tService**)) {
    if (IsStopping()) {
        Stopped();
        return false;
    }
    tFactory* factory = nullptr;
    for (int32_t i = 0; i < mLoaded.pluginsCount && !factory; ++i)
        factory = AnswerOf<tFactory>(mLoaded.pluginsList[i], id);
    if (!factory) {
        LoadFailed((std::string("no plug-in provides the ") + what).c_str());
        return false;
    }
    factory->AddRef();
    *held = factory;
    tService* made = nullptr;
    bool ok;
    {
        // Constructors reach engine modules the main thread's frames use too.
        ENGINE_LOCKED();
        ok = (factory->*create)(&made);
    }
    if (!ok || !made) {
        LoadFailed((std::string("the ") + what + " could not be created").c_str());
        return false;
    }
    service->store(made, std::memory_order_release);
    return true;
}

void cLoadThread::JoinPlugins() {
    if (IsStopping()) return Stopped();
    cIPlugin** list = mLoaded.pluginsList;
    const int32_t count = mLoaded.pluginsCount;

    Collect(list, count, IID_GameModeFactory, &mLoaded.gameModeFactories);
    Collect(list, count, IID_NetworkerFactory, &mLoaded.networkerFactories);
    const std::string& wanted = mServices.words->NetworkerName();
    for (size_t i = 0; i < mLoaded.networkerFactories.size(); ++i) {
        const char* name = mLoaded.networkerFactories[i]->GetName();
        if (name && nocase_equal(name, wanted)) mLoaded.selectedNetworker = int32_t(i);
    }
    Collect(list, count, IID_MapFactory, &mLoaded.mapFactories);
    for (int32_t i = 0; i < count; ++i) {
        auto* factory = AnswerOf<cIOccupantFactory>(list[i], IID_OccupantFactory);
        if (factory && AnswerOf<cIPlugin>(factory, IID_FlyableFactory)) {
            factory->AddRef();
            mLoaded.flyableFactories.push_back(factory);
        }
    }
    Collect(list, count, IID_OccupantFactory, &mLoaded.occupantFactories);

    if (!CreateLink(IID_NetPlayerRegistryFactory, "network player registry",
                    &mLoaded.registryFactory, &mLoaded.registry,
                    &cINetPlayerRegistryFactory::CreateRegistry) ||
        !CreateLink(IID_TextBankFactory, "text bank", &mLoaded.textBankFactory, &mLoaded.textBank,
                    &cITextBankFactory::Create) ||
        !CreateLink(IID_PhraseBookFactory, "phrase book", &mLoaded.phraseBookFactory,
                    &mLoaded.phraseBook, &cIPhraseBookFactory::Create) ||
        !CreateLink(IID_FrontEndFactory, "front end", &mLoaded.frontEndFactory, &mLoaded.frontEnd,
                    &cIFrontEndFactory::CreateInstance) ||
        !CreateLink(IID_WorldFactory, "world registry", &mLoaded.worldFactory,
                    &mLoaded.worldService, &cIWorldFactory::Create)) {
        return;
    }

    for (int32_t i = 0; i < count; ++i) {
        if (auto* factory = AnswerOf<cIEffectsServiceFactory>(list[i], IID_EffectsServiceFactory)) {
            cIEffectsService* made = nullptr;
            ENGINE_LOCKED();
            if (factory->Create(&made)) mLoaded.effects.store(made, std::memory_order_release);
            break;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (auto* sound = AnswerOf<cISoundService>(list[i], IID_SoundService)) {
            mLoaded.soundService.store(sound, std::memory_order_release);
            break;
        }
    }

    // Its callbacks reach the host on the main thread only (networkers marshal them there).
    if (!mLoaded.sink.load(std::memory_order_acquire))
        mLoaded.sink.store(new cNetEventSink(mHost), std::memory_order_release);

    const bool solo = nocase_equal(wanted, kSoloNetworker);
    mLoaded.solo.store(solo, std::memory_order_release);
    mLoaded.frontEnd.load(std::memory_order_acquire)->SetSoloMode(solo);
    if (!solo) mHost->ShowStartupText(kConnectingText);

    if (mLoaded.networkerFactories.empty()) {
        LoadFailed("no plug-in provides a networker");
        return;
    }
    if (IsStopping()) return Stopped();
    // The networker stays private to this thread until its Init succeeded: the frame calls
    // its Work as soon as it is published.
    cINetworker* networker = mLoaded.networker.load(std::memory_order_acquire);
    const bool own = !networker;
    if (own) {
        // The reference the factory gives is the host's; the destructor releases it.
        ENGINE_LOCKED();
        cINetworkerFactory* factory = mLoaded.networkerFactories[size_t(mLoaded.selectedNetworker)];
        if (!factory->CreateNetworker(&networker)) networker = nullptr;
    }
    if (!networker) {
        LoadFailed((std::string("the networker \"") + wanted + "\" could not be created").c_str());
        return;
    }
    const std::vector<const char*>& tokens = *mServices.tokens;
    // The networker's start waits for its server; a quit meanwhile ends those waits (the host
    // answers IsQuitRequested once Stop is asked), and the start that failed for it is no
    // failure to report.
    if (networker->Init(mLoaded.sink.load(), int32_t(tokens.size()), tokens.data()) != 0) {
        const int32_t text = networker->GetLastErrorTextId();
        debug_log("SimHost", "The networker could not start: text %d", int(text));
        networker->Release();
        networker = nullptr;
        mLoaded.networker.store(nullptr, std::memory_order_release);
        if (IsStopping()) return Stopped();
        // A networker whose plug-in half loaded may fail for a module missing beside it.
        const std::string modules = ModulesNotLoaded();
        if (!modules.empty()) mServices.fatal->NoteLoadFailure(modules.substr(2));
        mHost->QuitWithMessage(kNetworkFailedTitle, text ? text : kNetworkFailedText);
    } else if (own) {
        mLoaded.networker.store(networker, std::memory_order_release);
    }
    if (IsStopping()) return Stopped();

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
    const char* playerName = mServices.words->PlayerName();
    if (user && playerName && *playerName) user->SetPlayerName(playerName);

    sPilotRecordBuffer record{};
    if (networker && user) {
        if (const char* name = user->GetPlayerName())
            std::snprintf(record.record.name, sizeof record.record.name, "%s", name);
        if (networker->AddPlayer(&record.record, &record.record.playerId) != 0) {
            if (IsStopping()) {
                user->Release();
                return Stopped();
            }
            const int32_t text = networker->GetLastErrorTextId();
            debug_log("SimHost", "The player could not be registered: text %d", int(text));
            mHost->QuitWithMessage(kNetworkFailedTitle, text ? text : kPlayerNotRegisteredText);
        }
    }

    mHost->HideStartupText();
    mLoaded.frontEndPublished.store(true, std::memory_order_release);

    if (user) {
        user->SetPlayerId(record.record.playerId);
        user->AfterRegistration();
        user->UsePilotRecord(&record.record);
    }
    if (networker && user) mLoaded.hostPlayer = user->GetPlayerId() == networker->GetHostPlayerID();
    if (user && mServices.words->IsServer()) user->OnServerRole();
    if (cILocalUser* old = mLoaded.localUser.exchange(user, std::memory_order_acq_rel))
        old->Release();

    mLoaded.joined.store(true, std::memory_order_release);
    if (!solo && networker) networker->SendReadyForPlayerData(true);
    mLoaded.loading.store(false, std::memory_order_release);
    mHost->ProfileEnd(kProfileName);
}
