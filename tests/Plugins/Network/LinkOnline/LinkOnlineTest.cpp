// The online-service networker against the scripted service and a recording helper.
#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <functional>
#include <thread>

#include "Include/cIPluginLoader.h"
#include "Include/sPilotRecord.h"
#include "Platform/Kernel.h"
#include "Platform/OnlineService.h"
#include "Plugins/Network/LinkOnline/OnlineNetworker.h"
#include "tests/Plugins/Network/LinkOnline/RecordingNetworker.h"
#include "tests/Plugins/Network/Networker/RecordingSink.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempDir.h"

namespace {
// 32 hex digits without braces or dashes, the form in which the session travels in a vtaddr and
// after -NETG.
constexpr const char* kGuid = "0123456789abcdef0123456789abcdef";

// A calendar clock that moves one second every time it is read, so the wait for the launch
// packet gives up after a known number of idles and never hangs a test.
std::time_t gCalendar = 0;
// The counter is shared by all tests and is not reset between them, so a test may compare only
// differences, not absolute values.
std::time_t TickingCalendar() {
    return ++gCalendar;
}
// Replaces the pause between idles. Since the clock above moves by being read, a timeout needs no
// real time to pass.
void NoYield() {}

// An empty argument leaves its parameter out altogether, which is how the tests build launches
// without a port or a vtaddr. Quoting is left to online_param, so values may hold quotes and
// blanks.
std::string Launch(const std::string& address, const std::string& port, const std::string& vtaddr) {
    std::string p;
    if (!address.empty()) p = online_param("address", address);
    if (!port.empty()) p += " " + online_param("port", port);
    if (!vtaddr.empty()) p += " " + online_param("vtaddr", vtaddr);
    return p;
}

// The networker with its debug print kept, to check what it would show.
class cLoggingTENNetworker : public cTENNetworker {
  public:
    using cTENNetworker::cTENNetworker;
    // Kept in order for the whole life of the networker, start included, so a test can search
    // everything it would have shown for a password.
    std::vector<std::string> lines;

  protected:
    void Log(const char* line) override { lines.emplace_back(line); }
};

// Counts the calls that came from another thread than the one that made it.
class cThreadCheckingSink : public cRecordingSink {
  public:
    // Taken when the sink is constructed. As a fixture member it is built on the thread that runs
    // the test.
    std::thread::id main = std::this_thread::get_id();
    // Atomic because a call worth counting comes, by definition, from a second thread.
    std::atomic<int> foreignCalls{0};
    // The four overrides check the thread first and then record as the base does, so the call
    // texts stay the same. Other sink calls go straight to the base and are not checked.
    void OnDie(int32_t kind, int32_t reason) override {
        Check();
        cRecordingSink::OnDie(kind, reason);
    }
    void OnLogText(const char* text) override {
        Check();
        cRecordingSink::OnLogText(text);
    }
    void OnPlayerJoined(const sPilotRecord* r) override {
        Check();
        cRecordingSink::OnPlayerJoined(r);
    }
    void OnPlayerLeft(uint32_t id, bool hostLeft) override {
        Check();
        cRecordingSink::OnPlayerLeft(id, hostLeft);
    }

  private:
    // Counts and does not assert, so the test can state its expectation once at the end, on its
    // own thread.
    void Check() {
        if (std::this_thread::get_id() != main) ++foreignCalls;
    }
};

// Gives each test a scripted service, a sink and one networker that is ready but not started.
// Members are destroyed in reverse order, so mNet goes first, while the sink, the script and the
// flag that its helper writes to still exist. A member that the networker uses must therefore stay
// declared above it.
class LinkOnline : public TempDirTest {
  protected:
    void SetUp() override {
        // mNet owns the helper. This pointer is for reading what was recorded and dangles once
        // mNet is reset.
        mHelper = new cRecordingNetworker();
        mHelper->destroyed = &mHelperDestroyed;
        mNet = Make(mHelper);
    }
    // Hands the helper over to the new networker; null is allowed and gives one without a helper.
    // Clock, yield and folder are set here because the start already uses them.
    std::unique_ptr<cLoggingTENNetworker> Make(cINetworker* helper) {
        auto n = std::make_unique<cLoggingTENNetworker>(helper);
        sOnlineTiming t;
        t.calendarNow = TickingCalendar;
        t.yield = NoYield;
        t.idWaitMs = 50;
        n->SetOnlineTiming(t);
        n->SetOptionsFolder(mTemp.Path().string());
        return n;
    }
    // Queues a complete start: options and name, then the player's id, then the launch. The launch
    // comes last because it is what the start waits for; the first two must be handled on the way
    // to it. The "%" signs in the options would be mangled if the text were ever used as a format.
    void PushGame(const std::string& vtaddr = std::string(kGuid) + " Secret") {
        mScript.PushPregameHook("create game", "GAME: 50% off %s %d\n", "SIDE: 1\n", "Kestrel");
        mScript.PushPlayerEntered(5, true);
        mScript.PushLaunch(Launch("10.0.0.5", "2300", vtaddr));
    }
    // The word list is a copy that ends with this call, so the pointers in it are good for the
    // duration of Init. An empty list passes a count of 0.
    int32_t Init(cTENNetworker& n, std::vector<const char*> words = {"-HOSTWORD"}) {
        return n.Init(&mSink, int32_t(words.size()), words.data());
    }
    // A missing file gives "(none)", which keeps it apart from a file that exists and is empty.
    std::string File(const char* name) const {
        return std::filesystem::exists(mTemp.Path() / name) ? mTemp.Read(name) : "(none)";
    }

    cOnlineServiceScript mScript;
    cThreadCheckingSink mSink;
    cRecordingNetworker* mHelper = nullptr;
    // Set through the pointer given to the helper in SetUp, so a test can still see the
    // destruction after the helper itself is gone.
    bool mHelperDestroyed = false;
    std::unique_ptr<cLoggingTENNetworker> mNet;
};
}  // namespace

// Follows one game from start to end: service calls, helper words, options files, player,
// shutdown, destruction.
TEST_F(LinkOnline, StartsTheServiceAndHandsTheLaunchToTheHelper) {
    // A leftover from an earlier game, so the check below shows that the text was replaced and not
    // appended to.
    mTemp.Write("gameopts.net", "OLD");
    PushGame();
    ASSERT_EQ(Init(*mNet), 0);
    EXPECT_EQ(cTENNetworker::ProcessNetworker(), mNet.get());
    // The whole list is compared, so an extra, missing or reordered call fails. The seven routines
    // go in before InitArena, so the service has somewhere to deliver from its first idle.
    // RegisterPlayer comes last because its name, Kestrel, arrives through the pregame hook.
    EXPECT_EQ(mScript.Calls(),
              (std::vector<std::string>{
                  "SetPregameHookRoutine", "SetGameOptionsRoutine", "SetPlayerLeftRoutine",
                  "SetPlayerEnteredRoutine", "SetIncomingPacketRoutine", "SetAlertMessageRoutine",
                  "SetServicePacketRoutine", "InitArena TEN Game", "StartUtilities",
                  "RegisterGame ", "RegisterPlayer name 'Kestrel'"}));
    // The host's words, then the game's place; the password rides along so the join is let in.
    EXPECT_EQ(mHelper->initWords,
              (std::vector<std::string>{"-HOSTWORD", "-NETA", "10.0.0.5", "-NETP", "2300", "-NETG",
                                        kGuid, "-NETPASS", "Secret"}));
    // The options texts as received, "%" and all; the old file is gone.
    EXPECT_EQ(File("gameopts.net"), "GAME: 50% off %s %d\n");
    EXPECT_EQ(File("playeropts.net"), "SIDE: 1\n");
    // The hook's action was "create game"; the test that launches with "join" expects false here.
    EXPECT_TRUE(mNet->IsHost());
    EXPECT_EQ(mNet->AssignedPlayerId(), 5);
    // The launch carried "Secret", which must reach the helper but no debug line.
    for (const std::string& line : mNet->lines) EXPECT_EQ(line.find("Secret"), std::string::npos);

    // The record goes to the helper with the service's name, the caller's left alone.
    sPilotRecordBuffer pilot;
    std::memset(&pilot, 0, sizeof pilot);
    std::strcpy(pilot.record.name, "Local");
    uint32_t id = 0;
    EXPECT_EQ(mNet->AddPlayer(&pilot.record, &id), 0);
    // The service assigned 5, yet the id handed back is 42: the service's player numbers and the
    // game's are separate.
    EXPECT_EQ(id, 42u);
    EXPECT_EQ(mHelper->addedName, "Kestrel");
    EXPECT_STREQ(pilot.record.name, "Local");

    EXPECT_EQ(mNet->Shutdown(), 0);
    // Shutdown stops the helper but doesn't delete it, so it can still be asked here. Deletion
    // comes with mNet.reset() below.
    EXPECT_EQ(mHelper->Last(), "Shutdown");
    EXPECT_EQ(cTENNetworker::ProcessNetworker(), nullptr);
    EXPECT_FALSE(mScript.ArenaRunning());
    EXPECT_FALSE(mScript.UtilitiesRunning());
    // A second Shutdown is refused and has no effect on the destruction that follows.
    EXPECT_EQ(mNet->Shutdown(), kNetErrNotInit);
    mNet.reset();
    EXPECT_TRUE(mHelperDestroyed);
}

// Each row gives one launch and the exact words that the helper must get from it. Unusable parts
// are dropped with their switch: port "0" and port "x1" give no -NETP, while "7" gives -NETP 7. In
// the vtaddr the first word is the session, the second the password, and further words are
// ignored.
TEST_F(LinkOnline, LaunchPacketsBecomeHelperWords) {
    const std::string pw = std::string(31, 'p');
    // 31 characters is the longest password accepted; the test of failed starts shows 32 being
    // refused. The session word is treated differently: 40 characters are cut to 33 and the start
    // goes on.
    const struct {
        const char* why;
        std::string params;
        std::vector<std::string> words;
    } kCases[] = {
        {"no port",
         Launch("10.0.0.5", "", std::string(kGuid) + " pw"),
         {"-NETA", "10.0.0.5", "-NETG", kGuid, "-NETPASS", "pw"}},
        {"port 0", Launch("10.0.0.5", "0", kGuid), {"-NETA", "10.0.0.5", "-NETG", kGuid}},
        {"port not a number", Launch("h", "x1", ""), {"-NETA", "h"}},
        {"no vtaddr", Launch("h", "7", ""), {"-NETA", "h", "-NETP", "7"}},
        {"the longest password",
         Launch("h", "", std::string(kGuid) + " " + pw),
         {"-NETA", "h", "-NETG", kGuid, "-NETPASS", pw}},
        {"quotes and blanks",
         Launch("it's", "", std::string("  ") + kGuid + "   a'b  extra"),
         {"-NETA", "it's", "-NETG", kGuid, "-NETPASS", "a'b"}},
        {"an over-long session word is cut, terminated",
         Launch("h", "", std::string(40, 'g')),
         {"-NETA", "h", "-NETG", std::string(33, 'g')}},
    };
    // A new networker for each row, shut down before the next, because only one may be started in
    // the process at a time.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        auto* helper = new cRecordingNetworker();
        auto n = Make(helper);
        mScript.PushLaunch(c.params);
        // With no words from the host, initWords holds just what came from the launch.
        ASSERT_EQ(Init(*n, {}), 0);
        EXPECT_EQ(helper->initWords, c.words);
        n->Shutdown();
    }
}

// The service is told the full 300 characters, while the record passed to the helper gets as much
// as fits.
TEST_F(LinkOnline, ServiceNamesAreCutToTheirFields) {
    // The service's name may be longer than anything a record holds.
    mScript.PushPregameHook("join", "", "", std::string(300, 'n'));
    mScript.PushLaunch(Launch("h", "", ""));
    ASSERT_EQ(Init(*mNet), 0);
    EXPECT_EQ(mScript.Calls().back(), "RegisterPlayer name '" + std::string(300, 'n') + "'");
    EXPECT_FALSE(mNet->IsHost());
    sPilotRecordBuffer pilot;
    // Fills the record with non-zero bytes, so its old name has no terminator. The terminated name
    // seen by the helper must then come from what the networker wrote.
    std::memset(&pilot, 0xAB, sizeof pilot);
    pilot.record.blobLength = 5000;  // a hostile length copies no more than a record holds
    uint32_t id = 0;
    ASSERT_EQ(mNet->AddPlayer(&pilot.record, &id), 0);
    // One byte less than the field, left for the terminating zero.
    EXPECT_EQ(mHelper->addedName, std::string(kPilotTextBytes - 1, 'n'));
}

// Makes each service call of the start fail in turn, in the order in which they are made. Codes
// and texts rise together, from -4984 with 1026 to -4978 with 1032; InitArena and StartUtilities
// share -4977 with 1033.
TEST_F(LinkOnline, EveryStartFailureCleansUpAndNamesItsText) {
    const struct {
        const char* call;
        int32_t code, textId;
    } kCases[] = {
        {"SetPregameHookRoutine", -4984, 1026},    {"SetGameOptionsRoutine", -4983, 1027},
        {"SetPlayerLeftRoutine", -4982, 1028},     {"SetPlayerEnteredRoutine", -4981, 1029},
        {"SetIncomingPacketRoutine", -4980, 1030}, {"SetAlertMessageRoutine", -4979, 1031},
        {"SetServicePacketRoutine", -4978, 1032},  {"InitArena", -4977, 1033},
        {"StartUtilities", -4977, 1033},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.call);
        cOnlineServiceScript script;  // a fresh service for each case
        auto* helper = new cRecordingNetworker();
        auto n = Make(helper);
        // The service's own result is 7 for each row, so the differing codes below show that the
        // networker reports which call failed and not what it returned.
        script.Fail(c.call, 7);
        PushGame();
        EXPECT_EQ(Init(*n), c.code);
        EXPECT_EQ(n->GetLastErrorCode(), c.code);
        EXPECT_EQ(n->GetLastErrorTextId(), c.textId);
        // Nothing is left for the service to call into, and nothing keeps a later start out.
        EXPECT_EQ(cTENNetworker::ProcessNetworker(), nullptr);
        // Matters most in the StartUtilities row, where InitArena has already succeeded and the
        // arena must be stopped again.
        EXPECT_FALSE(script.ArenaRunning());
        EXPECT_FALSE(script.UtilitiesRunning());
        EXPECT_FALSE(n->IsInitialised());
        // The helper is started after the service, so a failed service start must not have reached
        // it.
        EXPECT_TRUE(helper->initWords.empty());
        EXPECT_EQ(n->Work(), kNetErrNotInit);
    }
    // After all those, a start goes through.
    PushGame();
    // Uses the networker from SetUp, which has not been started before. It would be refused if a
    // failed one were still registered for the process.
    EXPECT_EQ(Init(*mNet), 0);
}

// Here the service itself starts, and the failure comes while waiting for the launch or from its
// content. A launch without an address counts as none at all, so it ends in the same timeout as
// silence.
TEST_F(LinkOnline, NoLaunchQuitOrAlertEndsTheStart) {
    const struct {
        const char* why;
        // Takes the script as an argument because each round builds its own after this table
        // exists.
        std::function<void(cOnlineServiceScript&)> push;
        int32_t code, textId;
    } kCases[] = {
        {"no launch packet within the minute", [](cOnlineServiceScript&) {}, kNetErrTimeout, 1021},
        {"launch without an address", [](cOnlineServiceScript& s) { s.PushLaunch("port '1'"); },
         kNetErrTimeout, 1021},
        {"quit commanded", [](cOnlineServiceScript& s) { s.PushQuit(3, "bye"); }, kNetErrServer,
         1020},
        {"alert", [](cOnlineServiceScript& s) { s.PushAlert(1, 2, "lost"); }, kNetErrServer, 1020},
        {"password the session cannot hold",
         [](cOnlineServiceScript& s) {
             // One character over the longest accepted password. It is refused, not cut, since a
             // shortened password would not match the session's.
             s.PushLaunch(Launch("h", "", std::string(kGuid) + " " + std::string(32, 'p')));
         },
         kNetErrInitErr, 1012},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cOnlineServiceScript script;
        auto* helper = new cRecordingNetworker();
        auto n = Make(helper);
        // Queued before Init, so the event is waiting when the start begins to idle.
        c.push(script);
        // The calendar keeps its value from earlier rounds and tests, so the wait is measured from
        // here.
        const std::time_t before = gCalendar;
        EXPECT_EQ(Init(*n), c.code);
        EXPECT_EQ(n->GetLastErrorTextId(), c.textId);
        // Each clock read adds one second, so this allows at most 62 reads. Starting from 100, the
        // calendar may reach 162: the minute of waiting and two more.
        EXPECT_LE(gCalendar - before, 62);
        EXPECT_EQ(cTENNetworker::ProcessNetworker(), nullptr);
        EXPECT_FALSE(script.ArenaRunning());
        EXPECT_TRUE(helper->initWords.empty());
        EXPECT_TRUE(mSink.calls.empty());  // nothing reached the host from a start
    }
}

// The started networker is registered for the whole process, which is how the service's routines
// find it. This checks who may take that place, who may clear it, and what the routines do while
// it is empty.
TEST_F(LinkOnline, OnlyOneInTheProcess) {
    PushGame();
    ASSERT_EQ(Init(*mNet), 0);
    auto* other = new cRecordingNetworker();
    auto second = Make(other);
    // Refused before anything is touched, since the running service belongs to the first
    // networker.
    EXPECT_EQ(Init(*second), kNetErrReinit);
    EXPECT_EQ(second->GetLastErrorTextId(), 1017);
    EXPECT_EQ(cTENNetworker::ProcessNetworker(), mNet.get());
    // The refused one touched neither the service nor its helper, and its end leaves the
    // first in place.
    EXPECT_TRUE(other->calls.empty());
    EXPECT_TRUE(mScript.ArenaRunning());
    uint32_t id;
    sPilotRecordBuffer pilot{};
    // Being constructed is not enough: a player can be added only through the registered
    // networker.
    EXPECT_EQ(second->AddPlayer(&pilot.record, &id), kOnlineErrNoProcessNetworker);
    EXPECT_EQ(second->GetLastErrorTextId(), 1034);
    // The destructor must clear the registration only when it is its own; otherwise the running
    // game would lose its callbacks here.
    second.reset();
    EXPECT_EQ(cTENNetworker::ProcessNetworker(), mNet.get());
    // The first gone (without Shutdown), the second may start.
    mNet.reset();
    // The destructor does the work of a missing Shutdown: it gives up the registration and stops
    // the arena.
    EXPECT_EQ(cTENNetworker::ProcessNetworker(), nullptr);
    EXPECT_FALSE(mScript.ArenaRunning());
    // The service calling its routines now finds no networker to call into.
    mSink.calls.clear();
    // Removed so that, if the file exists later, only the late pregame hook can have written it.
    std::filesystem::remove(mTemp.Path() / "gameopts.net");
    // The first networker's end stopped the arena, so the test starts it by hand to have the
    // queued events delivered.
    ASSERT_EQ(tenArInitArena("late"), kTenOk);
    mScript.PushAlert(1, 2, "late");
    mScript.PushQuit(0, "late");
    mScript.PushPregameHook("create", "G", "P", "late");
    // This is the moment the three events are delivered, with the routines still set but nobody
    // registered.
    EXPECT_EQ(tenArIdleArena(), kTenOk);
    EXPECT_TRUE(mSink.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(mTemp.Path() / "gameopts.net"));
    // Ends the arena started by hand, so the third networker begins with a stopped service.
    tenArExitArena();
    auto third = Make(new cRecordingNetworker());
    PushGame();
    EXPECT_EQ(Init(*third), 0);
}

// Checks whose code and text are answered when the helper is missing, when it fails, and when the
// networker has an error of its own.
TEST_F(LinkOnline, HelperFailuresAndErrorTexts) {
    {
        // No helper: the service starts, the networker cannot play.
        auto n = Make(nullptr);
        PushGame();
        EXPECT_EQ(Init(*n), kOnlineErrNoHelper);
        EXPECT_EQ(n->GetLastErrorTextId(), 1025);
        EXPECT_EQ(cTENNetworker::ProcessNetworker(), nullptr);
    }
    {
        // The helper refuses to start: its code and its text are the ones shown.
        auto* helper = new cRecordingNetworker();
        // This code also exists among the networker's own, where its text is 1027. The helper's
        // text is 1043, so the check below can tell which of the two was asked.
        helper->initCode = -4983;
        helper->lastError = -4983;
        helper->textId = 1043;
        auto n = Make(helper);
        PushGame();
        EXPECT_EQ(Init(*n), -4983);
        EXPECT_EQ(n->GetLastErrorCode(), -4983);
        EXPECT_EQ(n->GetLastErrorTextId(), 1043);
        EXPECT_EQ(cTENNetworker::ProcessNetworker(), nullptr);
        EXPECT_FALSE(mScript.ArenaRunning());
        // After a failed Init the networker must not send the helper a Shutdown as well; the
        // service, however, is still its own to stop.
        EXPECT_NE(helper->Last(), "Shutdown");  // it cleaned up after itself
    }
    // Own codes first, then the common ones.
    cTENNetworker n(nullptr);
    // The eleven own codes map in a row onto 1024 to 1034. For -4983 that is 1024 + 3 = 1027, the
    // text expected for SetGameOptionsRoutine above.
    for (int32_t code = -4986; code <= -4976; ++code) {
        n.SetLastErrorCode(code);
        EXPECT_EQ(n.GetLastErrorTextId(), 1024 + (code + 4986)) << code;
    }
    // Outside the own range the common texts answer, and 0 means no error and so no text.
    n.SetLastErrorCode(kNetErrTimeout);
    EXPECT_EQ(n.GetLastErrorTextId(), 1021);
    n.SetLastErrorCode(0);
    EXPECT_EQ(n.GetLastErrorTextId(), 0);
}

// Walks through the interface and checks that each operation reaches the helper exactly once,
// apart from the few that the networker answers itself.
TEST_F(LinkOnline, ForwardsAllButItsOwnSlots) {
    // Before Init the guarded operations answer for themselves.
    EXPECT_EQ(mNet->Work(), kNetErrNotInit);
    EXPECT_EQ(mNet->Send(1, 0, nullptr, false), kNetErrNotInit);
    EXPECT_EQ(mNet->Update(0, nullptr, false), kNetErrNotInit);
    EXPECT_EQ(mNet->Collide(0, 0, 0, 0, 0, 0, nullptr, 0), kNetErrNotInit);
    EXPECT_EQ(mNet->Sync(), kNetErrNotInit);
    EXPECT_EQ(mNet->SetPlayersObject(1, 2), kNetErrNotInit);
    // The refusals come from the networker; an unstarted helper must not be called.
    EXPECT_TRUE(mHelper->calls.empty());

    PushGame();
    ASSERT_EQ(Init(*mNet), 0);
    cTENNetworker& n = *mNet;
    // Arguments shared by the calls in the table, which capture them by reference and so need them
    // alive until the loop is done.
    uint32_t ids[1] = {1};
    sScoreDelta delta{};
    uint8_t bytes[4] = {};
    uint32_t length = 4;
    char map[256];
    // The rows run from top to bottom and depend on it: GetUpdateCount expects 1 because the
    // Update row ran earlier, and GetCollisionCount likewise after Collide. The calls refused
    // before Init did not count. An ending such as 5, 2, 1 or N tells overloads apart, as in
    // Remove2 for the one with two arguments.
    const struct {
        const char* slot;  // the helper's name for it; empty: not forwarded
        std::function<void()> call;
    } kSlots[] = {
        {"ChangePlayer", [&] { n.ChangePlayer(1, nullptr); }},
        {"SetPlayersObject", [&] { n.SetPlayersObject(1, 2); }},
        {"RemovePlayer", [&] { n.RemovePlayer(); }},
        {"ResignAsHost", [&] { n.ResignAsHost(); }},
        {"GetHostPlayerID", [&] { EXPECT_EQ(n.GetHostPlayerID(), 77u); }},
        {"Work", [&] { n.Work(); }},
        {"NominateNewHost", [&] { n.NominateNewHost(3); }},
        {"TransferOwnershipTo5", [&] { n.TransferOwnershipTo(2, 1, ids, 0, nullptr); }},
        {"TransferOwnershipTo1", [&] { n.TransferOwnershipTo(2); }},
        {"Sync", [&] { n.Sync(); }},
        {"Create", [&] { n.Create(0, nullptr); }},
        {"Update", [&] { n.Update(0, nullptr, false); }},
        {"Collide", [&] { n.Collide(0, 0, 0, 0, 0, 0, nullptr, 0); }},
        {"Remove2", [&] { n.Remove(1, 2); }},
        {"Remove1", [&] { n.Remove(1); }},
        {"TallyPlayerScoreN", [&] { n.TallyPlayerScore(1, 1, &delta); }},
        {"TallyPlayerScore1", [&] { n.TallyPlayerScore(1, 0, 0, 1); }},
        {"ObjectStackXFer", [&] { n.ObjectStackXFer(1, 4, bytes); }},
        {"ObjectStackPush", [&] { n.ObjectStackPush(1, 4, bytes); }},
        {"ObjectStackPop", [&] { n.ObjectStackPop(1, 4); }},
        {"SetGameStatus", [&] { n.SetGameStatus(1); }},
        {"SendRawConfigData", [&] { n.SendRawConfigData(bytes, 4); }},
        {"IsSendQueueClear", [&] { n.IsSendQueueClear(); }},
        {"GetNextObjectID", [&] { EXPECT_EQ(n.GetNextObjectID(), 555u); }},
        {"", [&] { EXPECT_EQ(n.GetUpdateCount(), 1); }},
        {"", [&] { n.SetUpdateCount(9); }},
        {"", [&] { EXPECT_EQ(n.GetCollisionCount(), 1); }},
        {"", [&] { n.SetCollisionCount(9); }},
        {"GetServerTime", [&] { EXPECT_EQ(n.GetServerTime(), 1234); }},
        {"SendReadyForPlayerData", [&] { n.SendReadyForPlayerData(true); }},
        {"SendReadyForOccupantData", [&] { n.SendReadyForOccupantData(true); }},
        {"SendRequestMapData", [&] { n.SendRequestMapData(); }},
        {"SendMapData", [&] { n.SendMapData("Isles", true); }},
        {"SendPlayerRequestState", [&] { n.SendPlayerRequestState(3); }},
        {"SetAlarm", [&] { n.SetAlarm(1, 10); }},
        {"SendRawData", [&] { n.SendRawData(1, 4, bytes, 0, false); }},
        {"SendRawDataToGroup", [&] { n.SendRawDataToGroup(1, 4, bytes); }},
        {"SendAssignPointsN", [&] { n.SendAssignPoints(1, 1, &delta); }},
        {"SendAssignPoints1", [&] { n.SendAssignPoints(1, 0, 0, 1); }},
        {"GetMapFlag", [&] { n.GetMapFlag(); }},
        {"GetMapName", [&] { n.GetMapName(map); }},
        {"IsPlayerListComplete", [&] { n.IsPlayerListComplete(); }},
        {"IsObjectListComplete", [&] { n.IsObjectListComplete(); }},
        {"IsMapDataReceived", [&] { n.IsMapDataReceived(); }},
        {"AreAllPlayersInState", [&] { n.AreAllPlayersInState(3); }},
        {"IsAlarmDue", [&] { n.IsAlarmDue(1); }},
        {"GetAlarmTime", [&] { n.GetAlarmTime(1); }},
        {"ConsumePlayerListComplete", [&] { n.ConsumePlayerListComplete(); }},
        {"ConsumeObjectListComplete", [&] { n.ConsumeObjectListComplete(); }},
        {"ConsumeMapDataReceived", [&] { n.ConsumeMapDataReceived(); }},
        {"ConsumeAllPlayersInState", [&] { EXPECT_TRUE(n.ConsumeAllPlayersInState(3)); }},
        {"ConsumeAlarm", [&] { n.ConsumeAlarm(1); }},
        {"WaitForPlayerList", [&] { n.WaitForPlayerList(1); }},
        {"WaitForObjectList", [&] { n.WaitForObjectList(1); }},
        {"WaitForMapData", [&] { n.WaitForMapData(1); }},
        {"WaitForAllPlayersInState", [&] { n.WaitForAllPlayersInState(1, 3); }},
        {"WaitForAlarm", [&] { n.WaitForAlarm(1, 1); }},
        {"GroupCreate", [&] { n.GroupCreate(1); }},
        {"GroupDestroy", [&] { n.GroupDestroy(1); }},
        {"GroupJoin", [&] { n.GroupJoin(1); }},
        {"GroupResign", [&] { n.GroupResign(1); }},
        {"GetGroupID", [&] { n.GetGroupID(1); }},
        {"Send", [&] { n.Send(1, 4, bytes, false); }},
        {"", [&] { n.SetLastErrorCode(0); }},
        {"RequestNewOccupantFromPool", [&] { n.RequestNewOccupantFromPool("a", "b"); }},
        {"SendOccFromPoolAck", [&] { n.SendOccFromPoolAck(1, 2); }},
        {"RemoveOccupantFromPool", [&] { n.RemoveOccupantFromPool("a", "b"); }},
        {"RequestRawData", [&] { n.RequestRawData(1, bytes, 4, 0, bytes, &length); }},
    };
    for (const auto& s : kSlots) {
        SCOPED_TRACE(s.slot);
        // Compared as a difference, since Init and the earlier rows have already recorded calls.
        size_t before = mHelper->calls.size();
        s.call();
        if (*s.slot) {
            // Exactly one more, so an operation that also triggers a second helper call fails. The
            // assert stops here because the name check would then look at the wrong call.
            ASSERT_EQ(mHelper->calls.size(), before + 1);
            EXPECT_EQ(mHelper->Last(), s.slot);
        } else {
            EXPECT_EQ(mHelper->calls.size(), before);
        }
    }
    // Send always goes guaranteed; the counts are this networker's own.
    EXPECT_TRUE(mHelper->lastGuaranteed);
    // The value set by the SetUpdateCount row; the helper was not told of it.
    EXPECT_EQ(n.GetUpdateCount(), 9);
    // The helper's error and text when there is none of its own.
    mHelper->lastError = -4994;
    mHelper->textId = 1015;
    // The helper's error shows only because the SetLastErrorCode(0) row cleared the networker's
    // own, which would otherwise come first.
    EXPECT_EQ(n.GetLastErrorCode(), -4994);
    EXPECT_EQ(n.GetLastErrorTextId(), 1015);
}

// Neither started nor given a helper, the networker must still give harmless answers and not call
// through a null pointer.
TEST_F(LinkOnline, WithoutAHelperItAnswersForItself) {
    cTENNetworker n(nullptr);
    EXPECT_EQ(n.ChangePlayer(1, nullptr), -1);
    // Ids are handed out by counting up from a fixed start, so two calls in a row give
    // neighbouring values.
    EXPECT_EQ(n.GetNextObjectID(), kOnlineFirstLocalObjectId);
    EXPECT_EQ(n.GetNextObjectID(), kOnlineFirstLocalObjectId + 1);
    // With no helper nothing can be waiting, so the queue reads as clear.
    EXPECT_TRUE(n.IsSendQueueClear());
    EXPECT_EQ(n.GetHostPlayerID(), 0u);
    EXPECT_FALSE(n.ConsumeAllPlayersInState(0));
    EXPECT_EQ(n.SetAlarm(1, 1), 0);
    EXPECT_FALSE(n.RemovePlayer());
    uint32_t id = 0;
    sPilotRecordBuffer pilot{};
    EXPECT_EQ(n.AddPlayer(&pilot.record, &id), kOnlineErrNoProcessNetworker);
}

// The service delivers only while it is idled, and Work idles it. Whatever is queued must
// therefore reach the sink inside Work, on the thread that calls Work, even though another thread
// did the start.
TEST_F(LinkOnline, ServiceCallbacksReachTheHostFromWorkOnItsThread) {
    // The host starts the networker on its load thread and runs Work on the main thread.
    PushGame();
    // Queued behind the launch. The host hears of it neither during the start nor in the Work
    // below, whose expected calls don't include it.
    mScript.PushPlayerLeft(9);
    // Starts as 1 so that the 0 checked below must come from Init.
    int32_t started = 1;
    std::thread load([&] { started = Init(*mNet); });
    // Joined before anything is read, so the two threads don't use the networker, the sink or the
    // result at the same time.
    load.join();
    ASSERT_EQ(started, 0);
    EXPECT_TRUE(mSink.calls.empty());

    mScript.PushPlayerEntered(8, false);
    mScript.PushGameOptions("MAP: 100%\n");
    mScript.PushIncomingPacket(3, {1, 2, 3});
    mScript.PushServicePacket(online_service_packet(9, ""));  // unknown: logged only
    mScript.PushServicePacket({1});                           // too short: dropped
    mScript.PushAlert(12, 34, "server went away");
    mScript.PushQuit(1, "closing");
    EXPECT_TRUE(mSink.calls.empty());  // nothing is delivered outside the idle
    // One call drains the queue. The alert gives two sink calls, its text with 12 and 34 and then
    // a Die carrying the 34; the quit gives a Die with 0. The entered player and the packets give
    // none, and the options go to the file.
    EXPECT_EQ(mNet->Work(), 0);
    EXPECT_EQ(mSink.calls, (std::vector<std::string>{"LogText 12 (34): server went away",
                                                     "Die 6 34", "Die 6 0"}));
    EXPECT_EQ(mSink.foreignCalls.load(), 0);
    EXPECT_EQ(File("gameopts.net"), "MAP: 100%\n");
    // The helper gets its turn in the same Work, even though that call also delivered an alert and
    // a quit.
    EXPECT_EQ(mHelper->Last(), "Work");
    // The quit has already been passed on as the second Die, and the flag reads false afterwards.
    EXPECT_FALSE(mNet->QuitCommanded());
    EXPECT_EQ(mScript.Pending(), 0u);
}

namespace {
// A networker plug-in by name whose networkers are recording ones.
class cNamedFactory : public cINetworkerFactory {
  public:
    // Passing false for works gives a factory that has the right name but fails to make a
    // networker.
    explicit cNamedFactory(const char* name, bool works = true)
        : mFactoryName(name), mWorks(works) {}
    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_NetworkerFactory, IID_Plugin});
    }
    // Deletes nothing: the tests keep these factories on the stack.
    uint32_t Release() override { return 1; }
    bool CreateNetworker(cINetworker** out) override {
        // Counted before the outcome is known, so a failed attempt shows up too.
        ++made;
        *out = mWorks ? new cRecordingNetworker() : nullptr;
        // On success the new networker belongs to the caller; on failure the caller has been given
        // null.
        return mWorks;
    }
    const char* GetText4() override { return ""; }
    const char* GetText5() override { return ""; }
    const char* GetText6() override { return ""; }
    const char* GetText3() override { return ""; }
    const char* GetName() override { return mFactoryName; }
    const char* GetDescription() override { return ""; }
    int made = 0;

  private:
    const char* mFactoryName;
    bool mWorks;
};

// A plug-in that is no networker plug-in.
class cOtherPlugin : public cIPlugin {
  public:
    // Adds no interface of its own, so a search for networker factories has to pass over it and go
    // on.
    uint32_t Release() override { return 1; }
};

// Hands out whatever list a test sets and counts how often lists are taken and given back, so a
// list that is not returned shows up as a difference.
class cListLoader : public cIPluginLoader {
  public:
    std::vector<cIPlugin*> plugins;
    int lists = 0, freed = 0;
    bool LoadDir(const char*) override { return true; }
    // The array is a new copy that the caller must return through FreeList; the plug-ins in it
    // stay the test's own. An empty list gives null with a count of 0, yet still counts as taken.
    cIPlugin** GetList(int32_t* count) override {
        ++lists;
        *count = int32_t(plugins.size());
        if (plugins.empty()) return nullptr;
        auto** list = new cIPlugin*[plugins.size()];
        std::copy(plugins.begin(), plugins.end(), list);
        return list;
    }
    void FreeList(cIPlugin** list) override {
        ++freed;
        // Matches the new[] in GetList and frees only the array, not the plug-ins in it.
        delete[] list;
    }
    cIPlugin* FindByName(const char*) override { return nullptr; }
};

// Answers the query for the plug-in loader itself and leaves the rest to the plain fake host,
// which has none.
class cLoaderHost : public cFakeHost {
  public:
    cListLoader loader;
    int32_t QueryInterface(const GUID& id, void** out) override {
        // The pointer is converted to cIPlugin before it becomes a void*, because whoever receives
        // it can only cast back to the exact type that was stored.
        if (id == IID_PluginLoader) {
            *out = static_cast<cIPlugin*>(&loader);
            return 1;
        }
        return cFakeHost::QueryInterface(id, out);
    }
};
}  // namespace

// The factory asks the host's loader for the plug-ins and builds its networker around one made by
// the factory named NETWORKDPLAY.
TEST(LinkOnlineFactory, FindsTheDirectPlayNetworkerByItsExactName) {
    cLoaderHost host;
    cTENNetworkerFactory factory(&host);
    EXPECT_STREQ(factory.GetName(), "NETWORKTEN");
    EXPECT_STREQ(factory.GetDescription(), "The Total Entertainment Network");
    // Not null on purpose, so the check after the failed call shows that the factory cleared it.
    cINetworker* made = reinterpret_cast<cINetworker*>(1);
    EXPECT_FALSE(factory.CreateNetworker(&made));  // nothing loaded
    EXPECT_EQ(made, nullptr);

    cOtherPlugin other;
    // The lower-case name must not match, so the comparison has to respect case. The broken and
    // the direct factory share the right name and differ only in whether they work.
    cNamedFactory lower("networkdplay"), solo("NETWORKSOLO"), broken("NETWORKDPLAY", false),
        direct("NETWORKDPLAY");
    host.loader.plugins = {&other, &lower, &solo};
    EXPECT_FALSE(factory.CreateNetworker(&made));
    EXPECT_EQ(made, nullptr);
    // A factory with the wrong name must not even be asked to make a networker.
    EXPECT_EQ(lower.made + solo.made, 0);

    // The first match wins, even when it cannot make a networker.
    host.loader.plugins = {&other, &lower, &broken, &direct};
    EXPECT_FALSE(factory.CreateNetworker(&made));
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(broken.made, 1);
    EXPECT_EQ(direct.made, 0);

    host.loader.plugins = {&solo, &direct};
    ASSERT_TRUE(factory.CreateNetworker(&made));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(direct.made, 1);
    // Valid because this factory makes online networkers; the cast gives access to Helper(), which
    // the interface doesn't have.
    auto* ten = static_cast<cTENNetworker*>(made);
    EXPECT_NE(ten->Helper(), nullptr);
    void* answer = nullptr;
    EXPECT_EQ(made->QueryInterface(IID_Networker, &answer), 1);
    // Gives the networker back, and with it the helper it owns.
    made->Release();
    EXPECT_EQ(host.loader.lists, host.loader.freed + 1);  // the empty list is not given back
}

// Loads the built module as the host would and reaches the factory through its exported GetPlugin
// alone.
TEST(LinkOnlineModule, GetPluginHandsOutOneFactory) {
    std::string error;
    sKernelModule* module = kernel_module_load(LINK_ONLINE_MODULE, &error);
    ASSERT_NE(module, nullptr) << error;
    auto getPlugin =
        reinterpret_cast<tGetPlugin>(kernel_module_symbol(module, "GetPlugin", &error));
    ASSERT_NE(getPlugin, nullptr) << error;
    // Without a host there is nothing for the factory to work with, so no plug-in is given.
    EXPECT_EQ(getPlugin(nullptr, "Plugins/LinkOnline"), nullptr);
    cFakeHost host;
    cIPlugin* plugin = getPlugin(&host, "Plugins/LinkOnline");
    ASSERT_NE(plugin, nullptr);
    // Asking again returns the same object, so callers share one factory for the module.
    EXPECT_EQ(getPlugin(&host, "Plugins/LinkOnline"), plugin);
    void* answer = nullptr;
    ASSERT_EQ(plugin->QueryInterface(IID_NetworkerFactory, &answer), 1);
    auto* factory = static_cast<cINetworkerFactory*>(answer);
    EXPECT_STREQ(factory->GetName(), "NETWORKTEN");
    cINetworker* made = nullptr;
    EXPECT_FALSE(factory->CreateNetworker(&made));  // this host has no plug-in loader
    EXPECT_EQ(made, nullptr);
    // Must come before the unload, because the plug-in's code lives in the module and can't be
    // called once that is gone.
    plugin->Release();
    kernel_module_unload(module);
}
