// The application object: registration, the options-file restore, service look-up, its
// reference count, the fatal message, loading "System", and the order in which it lets every
// service and plug-in go at the end of the run.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Paths.h"
#include "Include/cIPluginLoader.h"
#include "SimHost/CrashLog.h"
#include "SimHost/SimHost.h"
#include "Source/Input/devinput.h"
#include "Source/Core/engine.h"
#include "Source/Core/engine_lock.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/plugins/TestPluginApi.h"

namespace fs = std::filesystem;

namespace {

// Each place of the profile report and of the options files is the temporary folder.
class SimHostTest : public TempDirTest {
  protected:
    // Both settings lie outside the fixture and point into this test's folder, so TearDown clears
    // them again; otherwise a later test would use a folder that is gone.
    void SetUp() override {
        paths_set_root(mTemp.Path());
        crash_log_set_folder(mTemp.Path());  // a load that fails logs why
    }
    void TearDown() override {
        crash_log_set_folder({});
        paths_set_root({});
    }
};

TEST_F(SimHostTest, RestoresAMissingOptionsFileFromItsBackup) {
    // The backup only fills a gap: an options file that is there wins over its backup, and with
    // neither file nothing is made.
    const struct {
        const char* why;
        const char* net;  // null: no such file
        const char* bak;
        const char* after;  // null: still none
    } kCases[] = {
        {"missing, backup present", nullptr, "backup", "backup"},
        {"both present", "current", "backup", "current"},
        {"neither", nullptr, nullptr, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // A new folder for each case keeps the files of one case from counting as present in the
        // next.
        cTempDir folder;
        for (const char* stem : {"GAMEOPTS", "PLAYEROPTS"}) {
            if (c.net) folder.Write(std::string(stem) + ".NET", c.net);
            if (c.bak) folder.Write(std::string(stem) + ".BAK", c.bak);
        }
        { SimHost host(folder.Path()); }
        // The host has already been destroyed here, so the check covers what its whole life leaves
        // on disk. Both stems are looked at because each file is restored by itself.
        for (const char* stem : {"GAMEOPTS", "PLAYEROPTS"}) {
            const fs::path net = folder.Path() / (std::string(stem) + ".NET");
            // Existence is asserted before the text is read, and for the case with neither file it
            // is the whole check.
            ASSERT_EQ(fs::exists(net), c.after != nullptr) << stem;
            if (c.after) {
                EXPECT_EQ(folder.Read(std::string(stem) + ".NET"), c.after) << stem;
            }
        }
    }
}

TEST_F(SimHostTest, AnswersTheServicesItKeepsAndNothingForTheOnesItLacks) {
    SimHost host(mTemp.Path());
    // A reference to the host's own services, so whatever the cases store here is what the next
    // look-up sees.
    sHostServices& loaded = host.Services();
    cFakeEffectsService effects;
    cFakeSoundService sound;
    cFakePluginLoader loader;
    cFakeNetworker networker;
    cFakeWindowManager windows;
    cFakeNetEventSink sink;
    cFakeCodedTextFile coded;
    cFakeSentenceBuilder phrases;
    cFakeTextBank texts;

    const struct {
        const char* why;
        GUID id;
        // The fake's address loses its type here and is cast straight back to the interface in
        // keep. That holds only while the interface lies at the very start of the fake; a fake
        // with another base in front of it would need a cast to the interface first.
        void* stored;
        std::function<void(void*)> keep;
    } kCases[] = {
        {"effects", IID_EffectsService, &effects,
         [&](void* p) { loaded.effects = static_cast<cIEffectsService*>(p); }},
        {"sound", IID_SoundService, &sound,
         [&](void* p) { loaded.soundService = static_cast<cISoundService*>(p); }},
        {"loader", IID_PluginLoader, &loader,
         [&](void* p) { loaded.pluginsLoader = static_cast<cIPluginLoader*>(p); }},
        {"networker", IID_Networker, &networker,
         [&](void* p) { loaded.networker = static_cast<cINetworker*>(p); }},
        {"windows", IID_WindowManager, &windows,
         [&](void* p) { loaded.windowManager = static_cast<cIWindowManager*>(p); }},
        {"sink", IID_NetEventSink, &sink,
         [&](void* p) { loaded.sink = static_cast<cINetEventSink*>(p); }},
        {"coded", IID_CodedTextFile, &coded,
         [&](void* p) { loaded.codedFiles = static_cast<cICodedTextFile*>(p); }},
        {"phrases", IID_PhraseBook, &phrases,
         [&](void* p) { loaded.phraseBook = static_cast<cISentenceBuilder*>(p); }},
        {"texts", IID_TextBank, &texts,
         [&](void* p) { loaded.textBank = static_cast<cITextBank*>(p); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // Starting from a pointer that is not null shows that a failed look-up clears the answer
        // as well as returning 0.
        void* answer = &host;
        // Not there yet: the same answer as for an id the host does not know.
        EXPECT_EQ(host.QueryInterface(c.id, &answer), 0);
        EXPECT_EQ(answer, nullptr);
        c.keep(c.stored);
        EXPECT_EQ(host.QueryInterface(c.id, &answer), 1);
        EXPECT_EQ(answer, c.stored);
        // The fake is taken out again before the next case. The host was declared first and so is
        // destroyed last, after the fakes, and a pointer left in its services would lead its
        // clean-up to an object that no longer exists.
        c.keep(nullptr);
    }
    EXPECT_EQ(effects.mRefCount, 1u);  // a look-up adds no reference

    void* answer = nullptr;
    EXPECT_EQ(host.QueryInterface(IID_SimHost, &answer), 1);
    // The answer is an untyped pointer, so it is compared with the host's cISimHost address, the
    // one a plug-in casts it back to. The plug-in id must give the same address.
    EXPECT_EQ(answer, static_cast<cISimHost*>(&host));
    EXPECT_EQ(host.QueryInterface(IID_Plugin, &answer), 1);
    EXPECT_EQ(answer, static_cast<cISimHost*>(&host));
    // An id the host never answers, whatever its services hold.
    answer = &host;
    EXPECT_EQ(host.QueryInterface(IID_Occupant, &answer), 0);
    EXPECT_EQ(answer, nullptr);
}

TEST_F(SimHostTest, APluginsReleaseNeverDestroysTheHost) {
    // The host is made with new and deleted by the test itself. If Release destroyed it at 0, the
    // calls below would use freed memory and the delete would be a second one.
    auto* host = new SimHost(mTemp.Path());
    EXPECT_EQ(host->Release(), 0u);
    EXPECT_EQ(host->Release(), 0u);  // never below 0, and the host is still there
    EXPECT_EQ(host->AddRef(), 1u);
    EXPECT_FLOAT_EQ(host->GetVersion(), 0.01f);
    delete host;
}

TEST_F(SimHostTest, AQuitIsReportedOnceLoadingIsBeingStopped) {
    // The load thread's plug-in calls ask this from their waits: stopping the load for the
    // quit must end them, whether or not the engine's flag is set yet.
    SimHost host(mTemp.Path());
    // The answer is 0 first, so the 1 that follows can only come from StopLoading; nothing here
    // sets the engine's flag.
    EXPECT_EQ(host.IsQuitRequested(), 0);
    host.StopLoading();
    EXPECT_EQ(host.IsQuitRequested(), 1);
}

TEST_F(SimHostTest, OnlyTheFirstFatalMessageCounts) {
    SimHost host(mTemp.Path());
    host.QuitWithMessage(1001, 1015);
    // A later failure is often a result of the first, so the pair 7, 8 must replace neither the
    // title nor the body.
    host.QuitWithMessage(7, 8);
    int32_t title = 0, body = 0;
    EXPECT_TRUE(host.Fatal().Pending(&title, &body));
    EXPECT_EQ(title, 1001);
    EXPECT_EQ(body, 1015);
}

TEST_F(SimHostTest, RegistrationFillsTheHooksAndTheExitHookDestroysTheHost) {
    // The hooks are global and registration overwrites them, so a copy is kept and put back at the
    // end for the other tests.
    const sAppHooks saved = app_hooks;
    // Registration also creates the application object, which is then reached through
    // simhost_application().
    ASSERT_EQ(simhost_register(), 1);
    SimHost* host = simhost_application();
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(app_hooks.title, "Vantorel");
    EXPECT_EQ(*app_hooks.application_guid, IID_SimApp);
    EXPECT_EQ(app_hooks.no_startup_bitmap, 1);
    EXPECT_EQ(app_hooks.no_default_paint, 1);

    // A hook returns 1 for a word it takes. "+server" comes back from GetCommandWords as
    // "-SERVER", while the option "Q" adds no word, which is why the count is 1.
    EXPECT_EQ(app_hooks.word_hook("+server"), 1);
    EXPECT_EQ(app_hooks.option_hook("Q"), 1);
    int32_t count = 0;
    const char* const* words = host->GetCommandWords(&count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(words[0], "-SERVER");

    // The exit hook destroys the object and clears the pointer to it. The hooks stay callable
    // afterwards, so they have to check for the missing object on each call.
    app_hooks.exit_hook();
    EXPECT_EQ(simhost_application(), nullptr);
    EXPECT_EQ(app_hooks.word_hook("NAME:Ace"), 0);  // without the object every hook gives 0
    // The key hook is set through a call of its own, so it is cleared here as well as copying
    // app_hooks back.
    vbutton_set_key_hook(nullptr);
    app_hooks = saved;
}

TEST_F(SimHostTest, LoadsSystemAndMakesTheWindowManagerOfTheFirstThatAnswers) {
    // One test module is copied under two names, with the extension in upper and in lower case,
    // and both copies must load.
    for (const char* name : {"System/PaneKit.DLL", "System/Other.dll"}) {
        fs::path target = mTemp.Path() / name;
        fs::create_directories(target.parent_path());
        fs::copy_file(fs::path(kTestPluginDir) / kTestPluginAnswer, target);
    }
    auto* host = new SimHost(mTemp.Path());
    // The checks below follow at once, without waiting for the load thread: "System" has to be
    // loaded and the window manager made before LoadPlugins returns.
    host->LoadPlugins();

    cIPluginLoader* system = host->Services().systemLoader;
    ASSERT_NE(system, nullptr);
    void* answer = nullptr;
    ASSERT_EQ(host->QueryInterface(IID_WindowManager, &answer), 1);
    // The look-up hands out the very window manager the services keep, not a second one made for
    // the caller.
    EXPECT_EQ(answer, host->Services().windowManager);
    // Plug-ins are found by file name without folder or extension. Each copy must have been given
    // the host and its folder, relative to the root, when it was loaded.
    for (const char* name : {"Other", "PaneKit"}) {
        SCOPED_TRACE(name);
        cIPlugin* plugin = system->FindByName(name);
        ASSERT_NE(plugin, nullptr);
        ASSERT_EQ(plugin->QueryInterface(IID_TestPlugin, &answer), 1);
        auto* test = static_cast<cITestPlugin*>(answer);
        // The plug-in's record is compared as a cISimHost pointer, the type in which it knows the
        // host.
        EXPECT_EQ(test->GivenHost(), static_cast<cISimHost*>(host));
        EXPECT_STREQ(test->GivenFolder(), "System");
    }
    delete host;
}

// The front end draws the start-up text through the engine: shown from the load thread, it
// waits for the frame the main thread is in (which holds the engine lock) to end.
TEST_F(SimHostTest, StartupTextFromTheLoadThreadWaitsForTheFrame) {
    struct cCountingFrontEnd : cFakeFrontEnd {
        // Atomic because the load thread counts while the main thread reads.
        std::atomic<int> calls{0};
        // The comma counts the call first and then returns true, as a front end that did show the
        // text would.
        bool ShowStartupMessage(int32_t) override { return ++calls, true; }
        bool HideStartupMessage() override { return ++calls, true; }
    } frontEnd;
    auto* host = new SimHost(mTemp.Path());
    host->Services().frontEnd.store(&frontEnd);
    {
        // The test thread holds the engine lock in place of a running frame.
        std::unique_lock frame(engine_lock());
        std::thread loader([&] {
            host->ShowStartupText(1000);
            host->HideStartupText();
        });
        // The pause gives the load thread time to reach the lock. A host that waits for the lock
        // passes however the threads are timed, because no call can come through before the
        // unlock.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(frontEnd.calls.load(), 0) << "drawn while a frame was running";
        // The lock must be released before the join: the load thread is waiting for it, and
        // joining with the lock held would never end.
        frame.unlock();
        loader.join();
    }
    // One show and one hide, both made once the lock was free: the text was held back, not
    // dropped.
    EXPECT_EQ(frontEnd.calls.load(), 2);
    // The local front end is taken out before the delete, because the host removes the player's
    // occupant through its front end and releases it when it ends.
    host->Services().frontEnd.store(nullptr);
    delete host;
}

// Plug-ins on the main thread may ask for the loader or show the start-up text while the load
// thread makes them: every look-up sees nothing yet or the finished object.
TEST_F(SimHostTest, LookUpsWhileLoadingSeeNothingOrTheFinishedLoader) {
    // Just one plug-in is placed, so a finished loader lists exactly 1.
    fs::path target = mTemp.Path() / "Plugins/Answer/Answer.dll";
    fs::create_directories(target.parent_path());
    fs::copy_file(fs::path(kTestPluginDir) / kTestPluginAnswer, target);
    auto* host = new SimHost(mTemp.Path());
    host->LoadPlugins();
    // The body runs before the flag is tested, so at least one look-up is made even when the load
    // is already over.
    do {
        void* answer = nullptr;
        host->QueryInterface(IID_PluginLoader, &answer);
        // Null is a fair answer while the loader is still being made. Once it is not null, the
        // loader must already be complete.
        if (auto* loader = static_cast<cIPluginLoader*>(answer)) {
            int32_t count = 0;
            // GetList runs first and sets the count; its list goes back to the same loader through
            // FreeList. Any count other than 1 would mean the loader was seen half filled.
            loader->FreeList(loader->GetList(&count));
            EXPECT_EQ(count, 1);
        }
        // The results of these calls are not looked at; they are made to run against the load
        // thread, with no front end there to draw the text.
        host->GetPluginLoader();
        host->ShowStartupText(1000);
        host->HideStartupText();
    } while (host->Services().loading.load());
    // After StopLoading the loader must be there for good, so from here on null is no longer
    // accepted.
    host->StopLoading();
    EXPECT_NE(host->GetPluginLoader(), nullptr);
    EXPECT_TRUE(host->Fatal().Pending());  // the chain's plug-ins are missing
    delete host;
}

// ---- The end of the run ----------------------------------------------------------------------

class cLoggedNetworker : public cFakeNetworker {
  public:
    // Note puts the fake's label and a dot in front, and the flag is written as a number, so a
    // call with false is logged as "net.SendReadyForPlayerData 0".
    int32_t SendReadyForPlayerData(bool ready) override {
        Note("SendReadyForPlayerData " + std::to_string(ready));
        return 0;
    }
    int32_t SendReadyForOccupantData(bool ready) override {
        Note("SendReadyForOccupantData " + std::to_string(ready));
        return 0;
    }
    int32_t Shutdown() override {
        Note("Shutdown");
        return 0;
    }
};
class cLoggedFrontEnd : public cFakeFrontEnd {
  public:
    bool RemovePlayerOccupant() override {
        Note("RemovePlayerOccupant");
        return true;
    }
};
class cLoggedWorld : public cFakeWorld {
  public:
    bool ClearWorld() override {
        Note("ClearWorld");
        return true;
    }
};
class cLoggedWorldService : public cFakeWorldService {
  public:
    // The host gets at the world only through its service, so the test sets this pointer and the
    // service hands it out.
    cIWorld* GetWorld() override { return world; }
    cIWorld* world = nullptr;
};
class cLoggedEffects : public cFakeEffectsService {
  public:
    void StopAll() override { Note("StopAll"); }
};
class cLoggedUser : public cFakeLocalUser {
  public:
    void Shutdown() override { Note("Shutdown"); }
};
class cLoggedSound : public cFakeSoundService {
  public:
    bool StopAll() override {
        Note("StopAll");
        return true;
    }
};
class cLoggedLoader : public cFakePluginLoader {
  public:
    // Only the call is logged; the list is ignored, as this fake has no plug-ins to free.
    void FreeList(cIPlugin**) override { Note("FreeList"); }
};

// Names the fake, ties it to the shared log and returns the same pointer with its own type, so it
// can be stored in a service field in one expression. The label and the log are only pointed to
// and must outlive the fake's last call.
template <class tFake>
tFake* Logged(tFake* fake, const char* label, std::vector<std::string>* log) {
    fake->label = label;
    fake->log = log;
    return fake;
}

TEST_F(SimHostTest, LetsEverythingGoInItsFixedOrderAndTheUserBeforeItsModule) {
    // Declared before the fakes, so it is destroyed after them and each can write to it for as
    // long as it lives.
    std::vector<std::string> log;
    cLoggedNetworker networker;
    cLoggedFrontEnd frontEnd;
    cLoggedWorld world;
    cLoggedWorldService worldService;
    cLoggedEffects effects;
    cLoggedUser user;
    cLoggedSound sound;
    cLoggedLoader plugins, system;
    cFakeMap map;
    cFakeGame game;
    cFakePlugin worldFactory, frontEndFactory, phraseFactory, textFactory, registryFactory;
    cFakeSentenceBuilder phrases;
    cFakeTextBank texts;
    cFakeNetPlayerRegistry registry;
    cFakeOccupantFactory occupantA, occupantB;
    cFakeMapFactory mapFactory;
    cFakeNetworkerFactory networkerFactory;
    cFakeGameModeFactory modeFactory;
    cFakeCodedTextFile coded;
    cFakeWindowManager windows;
    // The sink is made with new because the host deletes it, which the log shows as "sink.Delete".
    // The other fakes are locals whose Release is only logged.
    auto* sink = new cFakeNetEventSink;
    sink->log = &log;

    auto* host = new SimHost(mTemp.Path());
    sHostServices& loaded = host->Services();
    // The state of a player who has joined a network game, where the expected calls tell the
    // networker twice that the player is no longer ready.
    loaded.solo = false;
    loaded.joined = true;
    loaded.networker = Logged(&networker, "net", &log);
    loaded.frontEnd = Logged(&frontEnd, "frontEnd", &log);
    worldService.world = Logged(&world, "world", &log);
    loaded.worldService = Logged(&worldService, "worldService", &log);
    loaded.effects = Logged(&effects, "effects", &log);
    loaded.localUser = Logged(&user, "user", &log);  // no server role: still shut down
    loaded.soundService = Logged(&sound, "sound", &log);
    // The running game and its map belong to the flow object and not to the services. They are
    // handed over game first and released map first.
    host->Flow().AdoptGame(Logged(&game, "game", &log), Logged(&map, "map", &log));
    loaded.worldFactory = Logged(&worldFactory, "worldFactory", &log);
    loaded.frontEndFactory = Logged(&frontEndFactory, "frontEndFactory", &log);
    loaded.phraseBookFactory = Logged(&phraseFactory, "phraseFactory", &log);
    loaded.phraseBook = Logged(&phrases, "phrases", &log);
    loaded.textBankFactory = Logged(&textFactory, "textFactory", &log);
    loaded.textBank = Logged(&texts, "texts", &log);
    loaded.registryFactory = Logged(&registryFactory, "registryFactory", &log);
    loaded.registry = Logged(&registry, "registry", &log);
    loaded.occupantFactories = {Logged(&occupantA, "occupantA", &log),
                                Logged(&occupantB, "occupantB", &log)};
    // The same factory stands in both lists and each list lets go of its own reference, so
    // "occupantB.Release" is expected twice.
    loaded.flyableFactories = {&occupantB};
    loaded.mapFactories = {Logged(&mapFactory, "mapFactory", &log)};
    loaded.networkerFactories = {Logged(&networkerFactory, "networkerFactory", &log)};
    loaded.gameModeFactories = {Logged(&modeFactory, "modeFactory", &log)};
    loaded.pluginsLoader = Logged(&plugins, "plugins", &log);
    loaded.codedFiles = Logged(&coded, "coded", &log);
    loaded.sink = sink;
    // The window manager comes from a plug-in in "System", so it must be released while the system
    // loader still holds that module. This is why the system loader goes last of all.
    loaded.windowManager = Logged(&windows, "windows", &log);
    loaded.systemLoader = Logged(&system, "system", &log);

    // The destructor alone runs the whole shutdown; no call before it ends the game or stops the
    // load.
    delete host;

    // Two rules shape the order. What is running is stopped before anything it uses is released:
    // the effects stop with the game but are released only with the services. And an object made
    // by a plug-in is released before the loader frees its list, since the code of its Release
    // lives in that module. A factory goes just before the object it made.
    const std::vector<std::string> expected = {
        // The game ends.
        "net.SendReadyForOccupantData 0", "frontEnd.RemovePlayerOccupant", "world.ClearWorld",
        "effects.StopAll", "map.Release", "game.Release",
        // The player leaves the network game; the user and the networker go.
        "net.SendReadyForPlayerData 0", "user.Shutdown", "user.Release", "net.Shutdown",
        "net.Release", "sound.StopAll",
        // The plug-ins' services, then the plug-ins.
        "effects.Release", "worldFactory.Release", "worldService.Release",
        "frontEndFactory.Release", "frontEnd.Release", "phraseFactory.Release", "phrases.Release",
        "textFactory.Release", "texts.Release", "registryFactory.Release", "registry.Release",
        "occupantA.Release", "occupantB.Release", "occupantB.Release", "mapFactory.Release",
        "networkerFactory.Release", "modeFactory.Release", "plugins.FreeList", "plugins.Release",
        "coded.Release", "sink.Delete", "windows.Release", "system.FreeList", "system.Release"};
    // The whole lists are compared, so a call that is missing, extra or made twice fails the test
    // just as a wrong order does.
    EXPECT_EQ(log, expected);
    // The host writes the profile report on its way out, into the root folder that SetUp chose.
    EXPECT_TRUE(fs::exists(mTemp.Path() / "PROFILE.TXT"));
}

}  // namespace
