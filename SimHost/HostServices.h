#pragma once
// What loading brings into the host: the two plug-in loaders, the game's factories, the
// chained services, the networker, the sink, the local user and the outside services. SimHost
// owns the one record; the load thread (cLoadThread) fills it, the frame (cFrameFlow) reads
// it, and the host's look-ups answer from it. Tests fill it by hand in place of loading.
//
// Threads: the "System" part is written on the main thread before the load thread starts.
// Every pointer a look-up may answer while loading goes on is atomic and stored (release) only
// once its object is complete: the networker only after its Init succeeded, the local user
// only once it is registered, the front end first as made (for the start-up text) and later
// as published to the frame. The factory arrays and the chained services are read by the
// frame only after the joined flag or the published front end (acquire) announced them.
#include <atomic>
#include <cstdint>
#include <vector>

class cICodedTextFile;
class cIEffectsService;
class cIFrontEnd;
class cIGameModeFactory;
class cILocalUser;
class cIMapFactory;
class cINetEventSink;
class cINetPlayerRegistry;
class cINetworker;
class cINetworkerFactory;
class cIOccupantFactory;
class cIPlugin;
class cIPluginLoader;
class cISentenceBuilder;
class cISoundService;
class cITextBank;
class cIWindowManager;
class cIWorldService;

struct sHostServices {
    // The "System" tree and the window manager its first answering plug-in made.
    cIPluginLoader* systemLoader = nullptr;
    cIPlugin** systemList = nullptr;
    int32_t systemCount = 0;
    cIWindowManager* windowManager = nullptr;

    // The "Plugins" tree: the loader is published once it has loaded the tree.
    std::atomic<cIPluginLoader*> pluginsLoader{nullptr};
    cIPlugin** pluginsList = nullptr;
    int32_t pluginsCount = 0;

    // The five chained services with the factory that made each.
    cIPlugin* registryFactory = nullptr;
    std::atomic<cINetPlayerRegistry*> registry{nullptr};
    cIPlugin* textBankFactory = nullptr;
    std::atomic<cITextBank*> textBank{nullptr};
    cIPlugin* phraseBookFactory = nullptr;
    std::atomic<cISentenceBuilder*> phraseBook{nullptr};
    cIPlugin* frontEndFactory = nullptr;
    std::atomic<cIFrontEnd*> frontEnd{nullptr};  // made; the frame sees it once published
    std::atomic<bool> frontEndPublished{false};
    cIPlugin* worldFactory = nullptr;
    std::atomic<cIWorldService*> worldService{nullptr};  // the game flow makes it when missing

    // Collected in load order, one reference held on each.
    std::vector<cIGameModeFactory*> gameModeFactories;
    std::vector<cINetworkerFactory*> networkerFactories;
    int32_t selectedNetworker = 0;
    std::vector<cIMapFactory*> mapFactories;
    std::vector<cIOccupantFactory*> occupantFactories;
    std::vector<cIOccupantFactory*> flyableFactories;

    std::atomic<cINetworker*> networker{nullptr};
    std::atomic<cINetEventSink*> sink{nullptr};  // the host's own; deleted at unloading
    std::atomic<cILocalUser*> localUser{nullptr};
    std::atomic<cICodedTextFile*> codedFiles{nullptr};
    std::atomic<cIEffectsService*> effects{nullptr};
    std::atomic<cISoundService*> soundService{nullptr};  // used without a reference

    std::atomic<bool> loading{false};
    std::atomic<bool> solo{true};
    std::atomic<bool> joined{false};
    std::atomic<bool> hostPlayer{false};

    // The front end the frame may use: null until loading published it.
    cIFrontEnd* PublishedFrontEnd() const {
        return frontEndPublished.load(std::memory_order_acquire)
                   ? frontEnd.load(std::memory_order_acquire)
                   : nullptr;
    }
};
