// The load thread's work on a "Plugins" list of fakes: the networker chosen by name, the chain
// and its failures, the networker's Init and AddPlayer failures with their fatal pairs, and the
// local user's registration.
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/sPilotRecord.h"
#include "SimHost/CommandWords.h"
#include "SimHost/CrashLog.h"
#include "SimHost/FatalMessage.h"
#include "SimHost/HostServices.h"
#include "SimHost/LoadThread.h"
#include "SimHost/NetEventSink.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace {

// The host the plug-ins are given: the fatal pair and the start-up text go to the records.
class cLoadHost : public cFakeHost {
  public:
    // The fatal record must be set before the host is used, as the rig does first of all.
    void QuitWithMessage(int32_t title, int32_t body) override { fatal->Post(title, body); }
    cFatalMessage* fatal = nullptr;
};

// A chained factory that makes `service`, or fails when it is null.
template <class tFactory, class tService>
class cChainFactory : public cFake<tFactory> {
  public:
    // The result is written in both cases, so a failing factory leaves null behind as well as
    // answering false.
    bool Make(tService** out) {
        *out = service;
        return service != nullptr;
    }
    tService* service = nullptr;
};
// The five chain factories differ only in the interface and the name of the creating call; each
// passes on to Make.
struct cRegistryFactory : cChainFactory<cINetPlayerRegistryFactory, cINetPlayerRegistry> {
    bool CreateRegistry(cINetPlayerRegistry** out) override { return Make(out); }
};
struct cTextBankFactory : cChainFactory<cITextBankFactory, cITextBank> {
    bool Create(cITextBank** out) override { return Make(out); }
};
struct cPhraseBookFactory : cChainFactory<cIPhraseBookFactory, cISentenceBuilder> {
    bool Create(cISentenceBuilder** out) override { return Make(out); }
};
struct cFrontEndFactory : cChainFactory<cIFrontEndFactory, cIFrontEnd> {
    bool CreateInstance(cIFrontEnd** out) override { return Make(out); }
};
struct cWorldFactory : cChainFactory<cIWorldFactory, cIWorldService> {
    bool Create(cIWorldService** out) override { return Make(out); }
};

class cNetworker : public cFakeNetworker {
  public:
    // The hook runs before the answer is given, so whatever it does happens while the caller is
    // still waiting for Init.
    int32_t Init(cINetEventSink*, int32_t, const char* const*) override {
        if (duringInit) duringInit();
        return initResult;
    }
    // The name and the id are set before the hook and even when the call is going to fail, so
    // addedName shows that the call was made, not that it succeeded.
    int32_t AddPlayer(const sPilotRecord* record, uint32_t* playerId) override {
        addedName = record->name;
        *playerId = 33;
        if (duringAdd) duringAdd();
        return addResult;
    }
    // What happens while the call waits: the quit, in tests.
    std::function<void()> duringInit, duringAdd;
    int32_t GetLastErrorTextId() override { return errorText; }
    // The same id that AddPlayer gives out, which makes the local player the host.
    uint32_t GetHostPlayerID() override { return 33; }
    int32_t initResult = 0, addResult = 0, errorText = 0;
    // Stays like this if AddPlayer is never called.
    std::string addedName = "(none)";
};

class cNetworkerFactory : public cFakeNetworkerFactory {
  public:
    // Only the pointer is kept, so the name must outlive the factory; the rig passes literals.
    explicit cNetworkerFactory(const char* name) : mName(name) {}
    const char* GetName() override { return mName; }
    bool CreateNetworker(cINetworker** out) override {
        *out = &networker;
        return true;
    }
    const char* mName;
    cNetworker networker;
};

class cUser : public cFakeLocalUser {
  public:
    const char* GetPlayerName() override { return "Ace"; }
    void SetPlayerId(uint32_t id) override { mId = id; }
    uint32_t GetPlayerId() override { return mId; }
    uint32_t mId = 0;
};
class cUserFactory : public cFake<cILocalUserFactory> {
  public:
    bool Create(cILocalUser** out) override {
        *out = &user;
        return true;
    }
    cUser user;
};

// The plug-ins of a complete "Plugins" list and a load thread to join them.
struct sRig {
    // The crash log folder is shared by the process and would otherwise still name this rig's
    // temporary folder, which goes with it.
    ~sRig() { crash_log_set_folder({}); }
    sRig() {
        crash_log_set_folder(temp.Path());  // failures are logged there
        host.fatal = &fatal;
        registry.service = &registryService;
        textBank.service = &textBankService;
        phraseBook.service = &phraseBookService;
        frontEnd.service = &frontEndService;
        world.service = &worldService;
        registry.AnswerAs(IID_NetPlayerRegistryFactory, &registry);
        textBank.AnswerAs(IID_TextBankFactory, &textBank);
        phraseBook.AnswerAs(IID_PhraseBookFactory, &phraseBook);
        frontEnd.AnswerAs(IID_FrontEndFactory, &frontEnd);
        world.AnswerAs(IID_WorldFactory, &world);
        // Both networkers answer to the same interface, so only their names can tell them apart.
        solo.AnswerAs(IID_NetworkerFactory, &solo);
        dplay.AnswerAs(IID_NetworkerFactory, &dplay);
        userFactory.AnswerAs(IID_LocalUser, &userFactory);
        // The order is relied on by position: 0 to 4 are the chain, 5 and 6 the networkers, and
        // the user factory is last. Tests take plug-ins out by these places.
        list = {&registry, &textBank, &phraseBook, &frontEnd, &world, &solo, &dplay, &userFactory};
    }
    // Null stands for a command line that names no networker. The list is handed over only here,
    // so a test can change it after the rig is built.
    void Run(const char* networkerWord) {
        if (networkerWord) words.OnCommandWord(networkerWord);
        loaded.pluginsList = list.data();
        loaded.pluginsCount = int32_t(list.size());
        // Set beforehand, so that a false afterwards was put there by the load itself.
        loaded.loading = true;
        // Called directly on the test's own thread, so its results can be checked as soon as Run
        // returns.
        thread.JoinPlugins();
    }
    std::pair<int32_t, int32_t> Fatal() {
        // Both stay 0 when nothing is pending, so {0, 0} reads as no fatal message.
        int32_t title = 0, body = 0;
        fatal.Pending(&title, &body);
        return {title, body};
    }

    cFakeNetPlayerRegistry registryService;
    cFakeTextBank textBankService;
    cFakeSentenceBuilder phraseBookService;
    cFakeFrontEnd frontEndService;
    cFakeWorldService worldService;
    cRegistryFactory registry;
    cTextBankFactory textBank;
    cPhraseBookFactory phraseBook;
    cFrontEndFactory frontEnd;
    cWorldFactory world;
    cNetworkerFactory solo{"NETWORKSOLO"}, dplay{"NETWORKDPLAY"};
    cUserFactory userFactory;
    std::vector<cIPlugin*> list;
    cTempDir temp;
    cLoadHost host;
    sHostServices loaded;
    cFatalMessage fatal;
    cCommandWords words;
    std::vector<const char*> tokens;
    // Takes the addresses of members declared above it, so it must stay below them.
    cLoadThread thread{sLoadThreadServices{&host, &loaded, &fatal, &words, &tokens, temp.Path()}};
    // The sink is the host's to delete; the fakes are the test's.
    struct sSinkOwner {
        sHostServices& loaded;
        // Declared last, so it runs first, while the loaded services still exist. The exchange
        // leaves null behind the deleted sink, and deleting null is harmless if none was made.
        ~sSinkOwner() { delete loaded.sink.exchange(nullptr); }
    } sinkOwner{loaded};
};

TEST(LoadThreadTest, TheNetworkerIsChosenByNameWithoutRegardToCase) {
    // The third word names no networker in the list. The solo networker is then used all the same,
    // but the solo flag stays false: it follows the word and not the networker.
    struct {
        const char* word;
        bool dplay;
        bool solo;
    } cases[] = {
        {"networkdplay", true, false},
        {"networksolo", false, true},
        {"NETWORKOTHER", false, false},
    };
    for (const auto& c : cases) {
        sRig fresh;
        fresh.Run(c.word);
        cIPlugin* made = fresh.loaded.networker.load();
        cIPlugin* expected = c.dplay ? &fresh.dplay.networker : &fresh.solo.networker;
        EXPECT_EQ(made, expected) << c.word;
        EXPECT_EQ(fresh.loaded.solo.load(), c.solo) << c.word;
    }
}

TEST(LoadThreadTest, ANormalLoadRegistersTheUserAndPublishes) {
    sRig rig;
    sHostServices& loaded = rig.loaded;
    // No word was given, and the solo networker is the one that gets the player.
    rig.Run(nullptr);
    EXPECT_EQ(rig.Fatal(), (std::pair{0, 0}));
    EXPECT_EQ(rig.solo.networker.addedName, "Ace");
    // The id from AddPlayer is passed on to the user. It equals the networker's host id, so this
    // player counts as the host.
    EXPECT_EQ(rig.userFactory.user.mId, 33u);
    EXPECT_TRUE(loaded.hostPlayer);
    EXPECT_NE(loaded.sink.load(), nullptr);
    EXPECT_TRUE(loaded.frontEndPublished.load());
    EXPECT_TRUE(loaded.joined.load());
    EXPECT_FALSE(loaded.loading.load());
    EXPECT_EQ(loaded.PublishedFrontEnd(), &rig.frontEndService);
}

TEST(LoadThreadTest, NetworkerFailuresPostTheirFatalPairAndLoadingGoesOn) {
    // The title is 1001 throughout. The body is the networker's own text when it has one, else
    // 1002 for Init and 1003 for AddPlayer. A networker that fails Init is dropped, while one that
    // only fails to add the player is kept.
    struct {
        int32_t init, add, text;
        std::pair<int32_t, int32_t> fatal;
        bool networkerKept;
    } cases[] = {
        {1, 0, 1015, {1001, 1015}, false},
        {1, 0, 0, {1001, 1002}, false},
        {0, 1, 1020, {1001, 1020}, true},
        {0, 1, 0, {1001, 1003}, true},
    };
    for (const auto& c : cases) {
        sRig fresh;
        fresh.solo.networker.initResult = c.init;
        fresh.solo.networker.addResult = c.add;
        fresh.solo.networker.errorText = c.text;
        fresh.Run(nullptr);
        EXPECT_EQ(fresh.Fatal(), c.fatal) << c.init << c.add << c.text;
        EXPECT_EQ(fresh.loaded.networker.load() != nullptr, c.networkerKept);
        // Either way the front end is published, so there is something to show the message with.
        EXPECT_TRUE(fresh.loaded.frontEndPublished.load());
        EXPECT_TRUE(fresh.loaded.joined.load());
    }
}

TEST(LoadThreadTest, ANetworkerStartEndedByTheQuitIsNoFailureToReport) {
    // The networker's waits end when the program quits, and its start or registration then
    // fails: loading ends quietly, with nothing published and no message box to show.
    for (bool inInit : {true, false}) {
        SCOPED_TRACE(inInit ? "quit while Init waits" : "quit while AddPlayer waits");
        sRig fresh;
        cNetworker& networker = fresh.solo.networker;
        (inInit ? networker.duringInit : networker.duringAdd) = [&] { fresh.thread.Stop(); };
        (inInit ? networker.initResult : networker.addResult) = 1;
        // A text is ready, so a message posted in spite of the quit would show up in the pair
        // below.
        networker.errorText = 1015;
        fresh.Run(nullptr);
        EXPECT_EQ(fresh.Fatal(), (std::pair{0, 0}));
        EXPECT_FALSE(fresh.loaded.frontEndPublished.load());
        EXPECT_FALSE(fresh.loaded.joined.load());
        EXPECT_FALSE(fresh.loaded.loading.load());
    }
}

TEST(LoadThreadTest, WithoutALocalUserNoPlayerIsRegistered) {
    sRig rig;
    // The user factory is the last entry of the list.
    rig.list.pop_back();
    rig.Run(nullptr);
    EXPECT_EQ(rig.solo.networker.addedName, "(none)");
    EXPECT_FALSE(rig.loaded.hostPlayer);
    EXPECT_EQ(rig.loaded.localUser.load(), nullptr);
}

TEST(LoadThreadTest, AMissingOrFailingLinkOfTheChainIsLoggedAndFatal) {
    // The five places at the front of the list, in the same order as the services picked below.
    for (size_t link = 0; link < 5; ++link) {
        // Each link is tried twice: taken out of the list, and present but unable to make its
        // service.
        for (bool missing : {true, false}) {
            sRig fresh;
            if (missing)
                fresh.list.erase(fresh.list.begin() + long(link));
            else
                (link == 0   ? static_cast<void>(fresh.registry.service = nullptr)
                 : link == 1 ? static_cast<void>(fresh.textBank.service = nullptr)
                 : link == 2 ? static_cast<void>(fresh.phraseBook.service = nullptr)
                 : link == 3 ? static_cast<void>(fresh.frontEnd.service = nullptr)
                             : static_cast<void>(fresh.world.service = nullptr));
            fresh.Run(nullptr);
            EXPECT_TRUE(fresh.fatal.LoadStopped()) << link << missing;
            EXPECT_FALSE(fresh.loaded.frontEndPublished.load());
            EXPECT_FALSE(fresh.loaded.loading.load());
            // No networker is left in place when a link of the chain fails.
            EXPECT_EQ(fresh.loaded.networker.load(), nullptr);
            // The path leads into this rig's temporary folder, so the text can't come from an
            // earlier round.
            std::ifstream logFile(crash_log_path());
            const std::string logged((std::istreambuf_iterator<char>(logFile)), {});
            EXPECT_NE(logged.find("Loading failed: "), std::string::npos) << link << missing;
        }
    }
    sRig noNetworker;
    // Removes places 5 and 6, both networkers. With none to fall back on, the load stops even
    // though the chain is complete.
    noNetworker.list.erase(noNetworker.list.begin() + 5, noNetworker.list.begin() + 7);
    noNetworker.Run(nullptr);
    EXPECT_TRUE(noNetworker.fatal.LoadStopped());
}

}  // namespace
