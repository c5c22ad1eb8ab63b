// The network-game networker against the scripted match server on loopback.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "Include/sPilotRecord.h"
#include "Platform/Kernel.h"
#include "Plugins/Network/LinkDirect/DirectNetworker.h"
#include "Plugins/Network/NetCommon/GuidText.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/RelayRefusal.h"
#include "Plugins/Network/NetCommon/SessionIds.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempDir.h"
#include "tests/Plugins/Network/Networker/RecordingSink.h"
#include "tests/support/ScriptedMatchServer.h"

namespace {
constexpr uint32_t kWaitMs = 5000;

// The fixed pauses shrink to almost nothing; the bounded waits stay real but short.
void QuickSleep(uint32_t ms) {
    kernel_sleep_ms(std::min<uint32_t>(ms, 5));
}

// Records every call, and whether any came from a thread other than the test's.
class cThreadCheckingSink : public cRecordingSink {
  public:
    std::thread::id main = std::this_thread::get_id();
    std::atomic<int> foreignCalls{0};
    void OnDie(int32_t kind, int32_t reason) override {
        Check();
        cRecordingSink::OnDie(kind, reason);
    }
    void OnLogText(const char* text) override {
        Check();
        cRecordingSink::OnLogText(text);
    }
    void OnObjectUpdate(uint32_t time, cNetObject* o) override {
        Check();
        cRecordingSink::OnObjectUpdate(time, o);
    }
    void OnObjectRemoved(uint32_t id) override {
        Check();
        cRecordingSink::OnObjectRemoved(id);
    }
    void OnRawData(uint32_t from, uint32_t length, const uint8_t* data) override {
        Check();
        cRecordingSink::OnRawData(from, length, data);
    }
    bool Heard(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

  private:
    void Check() {
        if (std::this_thread::get_id() != main) ++foreignCalls;
    }
};

sPilotRecordBuffer Pilot(const char* name) {
    sPilotRecordBuffer b;
    std::memset(&b, 0, sizeof b);
    std::snprintf(b.record.name, sizeof b.record.name, "%s", name);
    b.record.flightSlot = 255;
    return b;
}

class LinkDirect : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(mServer.Start(mScript)); }

    std::unique_ptr<cDPLAYCSNetworker> Make(sDirectTiming timing = Quick()) {
        auto n = std::make_unique<cDPLAYCSNetworker>();
        sNetworkerTiming t;
        t.sleep = QuickSleep;
        n->SetTiming(t);
        n->SetDirectTiming(timing);
        sDpTiming session;
        session.connectMs = 500;
        session.replyMs = 2000;
        session.keepAliveMs = 100;
        session.lostAfterMs = 2000;
        n->SetSessionTiming(session);
        return n;
    }
    static sDirectTiming Quick() {
        sDirectTiming t;
        t.playerIdWaitMs = 3000;
        t.goWaitMs = 3000;
        return t;
    }
    std::vector<std::string> Words(std::vector<std::string> extra = {}) {
        std::vector<std::string> w = {"-NETA",    "127.0.0.1",
                                      "-NETP",    std::to_string(mServer.Port()),
                                      "-NETPASS", mScript.password};
        w.insert(w.end(), extra.begin(), extra.end());
        return w;
    }
    static int32_t Init(cDPLAYCSNetworker& n, cINetEventSink* sink,
                        const std::vector<std::string>& words) {
        std::vector<const char*> argv;
        for (const std::string& w : words) argv.push_back(w.c_str());
        return n.Init(sink, int32_t(argv.size()), argv.data());
    }
    // A networker in the game: initialised and its player added.
    std::unique_ptr<cDPLAYCSNetworker> Joined(cINetEventSink* sink, uint32_t* id,
                                              std::vector<std::string> extra = {},
                                              sDirectTiming timing = Quick()) {
        auto n = Make(timing);
        EXPECT_EQ(Init(*n, sink, Words(extra)), 0);
        sPilotRecordBuffer pilot = Pilot("Kestrel");
        EXPECT_EQ(n->AddPlayer(&pilot.record, id), 0);
        return n;
    }
    // A networker started against a server that never gives the player an id, waiting for it
    // up to idWaitMs; null when the start failed.
    std::unique_ptr<cDPLAYCSNetworker> StartedWithoutIds(cINetEventSink* sink, uint32_t idWaitMs) {
        mServer.Stop();
        mScript.answerWithId = false;
        if (!mServer.Start(mScript)) return nullptr;
        sDirectTiming t = Quick();
        t.playerIdWaitMs = idWaitMs;
        auto n = Make(t);
        if (Init(*n, sink, Words()) != 0) return nullptr;
        return n;
    }
    // Runs frames until pred holds.
    template <class P>
    bool Frames(cDPLAYCSNetworker& n, P pred, uint32_t waitMs = kWaitMs) {
        uint32_t start = kernel_tick_count();
        while (!pred()) {
            if (kernel_tick_count() - start > waitMs) return false;
            n.Work();
            kernel_sleep_ms(5);
        }
        return true;
    }
    size_t IndexOf(uint8_t type) const {
        std::vector<cScriptedMatchServer::sHeard> heard = mServer.Heard();
        for (size_t i = 0; i < heard.size(); ++i)
            if (heard[i].type == type) return i;
        return SIZE_MAX;
    }

    cScriptedMatchServer::sScript mScript;
    cScriptedMatchServer mServer;
};
}  // namespace

TEST(LinkDirectTokens, WordsAndTheirValues) {
    auto read = [](std::vector<const char*> words) {
        return ReadDirectTokens(int32_t(words.size()), words.data());
    };
    sDirectTokens t = read({"-NETA", "10.0.0.5", "-NETP", "2300", "-NETR", "-SERVER", "-X"});
    EXPECT_EQ(t.address, "10.0.0.5");
    EXPECT_EQ(t.port, 2300);
    EXPECT_TRUE(t.reentrant);
    EXPECT_TRUE(t.launchServer);
    EXPECT_FALSE(t.bad);
    // A word that needs a value but is the last one ends the reading.
    t = read({"-NETR", "-NETA"});
    EXPECT_EQ(t.address, "127.0.0.1");
    EXPECT_TRUE(t.reentrant);
    // The host upper-cases its words: the GUID's digits read the same either way, and the
    // password keeps its case.
    GUID id = {0x0123abcd, 0x4567, 0x89ef, {1, 2, 3, 4, 5, 6, 0xab, 0xcd}};
    std::string lower = GuidToHex32(id), upper = lower;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    for (const std::string& text : {lower, upper}) {
        t = read({"-NETG", text.c_str(), "-NETPASS", "MiXeD"});
        EXPECT_TRUE(t.hasSession);
        EXPECT_TRUE(t.session == id);
        EXPECT_EQ(t.password, "MiXeD");
    }
    const struct {
        const char* why;
        std::vector<const char*> words;
    } kBad[] = {{"password over 31", {"-NETPASS", "0123456789012345678901234567890X"}},
                {"port not a number", {"-NETP", "23x"}},
                {"port out of range", {"-NETP", "70000"}},
                {"guid too short", {"-NETG", "0123"}}};
    for (const auto& c : kBad) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(read(c.words).bad);
    }
    EXPECT_FALSE(read({"-NETPASS", "0123456789012345678901234567890"}).bad);
    // What a careless host may hand over.
    EXPECT_EQ(ReadDirectTokens(-1, nullptr).address, "127.0.0.1");
    EXPECT_EQ(read({nullptr, "-NETA", nullptr}).address, "127.0.0.1");
    EXPECT_EQ(read({"-NETA", "host", nullptr}).address, "host");
}

// The password from a file only the user may read: its first line, as typed; a file others may
// read or change, one that cannot be read or holds none, or an over-long password, refused.
TEST(LinkDirectTokens, PasswordFromAFileOnlyTheUserMayRead) {
    namespace fs = std::filesystem;
    using eFault = sDirectTokens::ePasswordFile;
    cTempDir temp;
    constexpr fs::perms kOwn = fs::perms::owner_read | fs::perms::owner_write;
    const struct {
        const char* why;
        std::string text;
        fs::perms perms;
        eFault fault;
        bool bad;
        const char* password;
    } kCases[] = {
        {"the user's alone", "MiXeD-pass\n", kOwn, eFault::kFine, false, "MiXeD-pass"},
        {"read only, line ends of another system", "Secret\r\nsecond\n", fs::perms::owner_read,
         eFault::kFine, false, "Secret"},
        {"no line end", "Secret", kOwn, eFault::kFine, false, "Secret"},
        {"the longest", std::string(31, 'p') + "\r\n", kOwn, eFault::kFine, false, nullptr},
        {"too long", std::string(32, 'p') + "\n", kOwn, eFault::kFine, true, nullptr},
        {"others may read", "Secret\n", kOwn | fs::perms::others_read, eFault::kOpenToOthers, false,
         nullptr},
        {"the group may change", "Secret\n", kOwn | fs::perms::group_write, eFault::kOpenToOthers,
         false, nullptr},
        {"empty", "", kOwn, eFault::kEmpty, false, nullptr},
        {"an empty first line", "\nSecret\n", kOwn, eFault::kEmpty, false, nullptr},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const fs::path file = temp.Write("pass" + std::to_string(n++), c.text);
        fs::permissions(file, c.perms, fs::perm_options::replace);
        const std::string path = file.string();
        const char* words[] = {"-NETPASS", "Other", "-NETPASSFILE", path.c_str()};
        const sDirectTokens t = ReadDirectTokens(4, words);
        EXPECT_EQ(t.passwordFile, c.fault);
        EXPECT_EQ(t.bad, c.bad);
        const bool usable = c.fault == eFault::kFine && !c.bad;
        EXPECT_EQ(t.hasPassword, usable);
        if (c.password) {
            EXPECT_EQ(t.password, c.password);
        }
        if (!usable) {
            EXPECT_TRUE(t.password.empty());
        }
    }
    // What is no file at all, each for its own reason.
    const fs::path pipe = temp.Path() / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::pair<std::string, eFault> kNoFile[] = {
        {(temp.Path() / "none").string(), eFault::kMissing},
        {temp.Path().string(), eFault::kFolder},
        {pipe.string(), eFault::kNotPlain}};
    for (const auto& [path, fault] : kNoFile) {
        const char* words[] = {"-NETPASSFILE", path.c_str()};
        EXPECT_EQ(ReadDirectTokens(2, words).passwordFile, fault) << path;
    }
}

TEST(LinkDirectErrors, ResultNamesAndTextIds) {
    cDPLAYCSNetworker n;
    const struct {
        int32_t code, textId;
    } kCases[] = {{-4985, 1041},
                  {-4984, 1042},
                  {-4983, 1043},
                  {-4982, 1044},
                  {-4995, 1014},
                  {kDirectErrNameInGame, 1046},
                  {kDirectErrRefused, 1047},
                  {kDirectErrPortInUse, 1048},
                  {kDirectErrPasswordFile, 1050},
                  {kDirectErrPasswordOpen, 1051},
                  {kDirectErrGameFull, 1052}};
    for (const auto& c : kCases) {
        n.SetLastErrorCode(c.code);
        EXPECT_EQ(n.GetLastErrorTextId(), c.textId) << c.code;
    }
}

TEST_F(LinkDirect, JoinsAndEntersTheGame) {
    cThreadCheckingSink sink;
    uint32_t id = 0;
    auto n = Joined(&sink, &id);
    ASSERT_EQ(mServer.Players().size(), 1u);
    EXPECT_EQ(id, mServer.Players()[0]);  // the game id the server chatted
    EXPECT_EQ(n->OwnPlayerId(), id);
    // New player: data (0, 0).
    EXPECT_EQ(mServer.CreationData()[0], (std::array<uint8_t, 8>{}));
    // The start-up requests, the map request only after the go.
    EXPECT_LT(IndexOf(kReqNetIDBlock), IndexOf(kReqGo));
    ASSERT_TRUE(mServer.WaitForType(kRequestMapData));
    EXPECT_LT(IndexOf(kReqGo), IndexOf(kRequestMapData));
    EXPECT_EQ(n->GetHostPlayerID(), id);
    EXPECT_NE(n->GetServerTime(), 0);
    ASSERT_TRUE(Frames(*n, [&] { return n->IsMapDataReceived(); }));
    char map[256];
    n->GetMapName(map);
    EXPECT_STREQ(map, "Isles");
    EXPECT_EQ(n->GetNextObjectID(), 10000u);
    // The address carried the three elements, the port last.
    std::vector<sDpAddressElement> elements;
    std::vector<uint8_t> address = n->ConnectionAddress();
    ASSERT_TRUE(DpReadCompoundAddress(address, &elements));
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_TRUE(elements[2].type == kDpAidINetPort);
    uint32_t port;
    std::memcpy(&port, elements[2].data, 4);
    EXPECT_EQ(port, mServer.Port());

    sPilotRecordBuffer again = Pilot("Kestrel");
    EXPECT_EQ(n->AddPlayer(&again.record, &id), kDirectErrHasPlayer);
    EXPECT_EQ(n->GetLastErrorCode(), kDirectErrHasPlayer);
    EXPECT_EQ(sink.foreignCalls.load(), 0);
}

TEST_F(LinkDirect, InitFailsClearly) {
    cRecordingSink sink;
    {
        // Wrong password: the join is refused, and the session layer's reason is kept.
        auto n = Make();
        std::vector<std::string> words = Words();
        words.back() = "secret";
        EXPECT_EQ(Init(*n, &sink, words), kDirectErrSession);
        EXPECT_EQ(n->GetLastErrorCode(), kDirectErrSession);
        EXPECT_EQ(n->GetLastErrorTextId(), 1040);
        EXPECT_FALSE(n->IsInitialised());
        // A server that hangs up on the join (its goodbye comes with the answer) is named as
        // such, not as a failure of the session layer.
        n->SetLastErrorCode(kDirectErrClosedJoining);
        EXPECT_EQ(n->GetLastErrorTextId(), 1045);
    }
    {
        // Another session asked for: three rounds, then none found.
        auto n = Make();
        EXPECT_EQ(Init(*n, &sink, Words({"-NETG", "0123456789abcdef0123456789abcdef"})),
                  kDirectErrNotFound);
    }
    {
        // Nobody listening at all is "not found" too, not a failure of the layer.
        auto n = Make();
        uint16_t port = mServer.Port();
        mServer.Stop();
        EXPECT_EQ(Init(*n, &sink, {"-NETA", "127.0.0.1", "-NETP", std::to_string(port)}),
                  kDirectErrNotFound);
    }
    {
        auto n = Make();
        EXPECT_EQ(Init(*n, &sink, {"-NETPASS", std::string(32, 'p')}), kNetErrInitErr);
    }
}

TEST_F(LinkDirect, AFullGameIsSaidToBeFull) {
    // A game of one seat. Unmended a player looking for it was told that no session was found,
    // and one that found it before the seat went was given the session layer's error.
    cDpServer game;
    sDpSessionDesc desc;
    desc.application = kGameApplicationGuid;
    desc.name = "VT Server";
    desc.password = "Plover";
    desc.maxPlayers = 1;
    ASSERT_EQ(game.Open(desc, cDpServer::kDpAnyPort), kDpOk);
    cKernelEvent serverEvent{false};
    ASSERT_EQ(game.CreateServerPlayer(&serverEvent), kDpOk);
    const std::vector<std::string> words = {
        "-NETA", "127.0.0.1", "-NETP", std::to_string(game.Port()), "-NETPASS", "Plover"};
    cRecordingSink sink;
    auto late = Make();
    ASSERT_EQ(Init(*late, &sink, words), 0);

    // Somebody takes the seat.
    cDpClient first;
    uint32_t port = game.Port();
    const char host[] = "127.0.0.1";
    sDpAddressElement elements[] = {{kDpAidServiceProvider, &kDpSpTcpIp, sizeof(GUID)},
                                    {kDpAidINet, host, sizeof host},
                                    {kDpAidINetPort, &port, sizeof port}};
    std::vector<uint8_t> address(256);
    uint32_t size = uint32_t(address.size());
    ASSERT_EQ(DpCreateCompoundAddress(elements, 3, address.data(), &size), kDpOk);
    address.resize(size);
    ASSERT_EQ(first.InitializeConnection(address), kDpOk);
    sDpSessionDesc open;
    ASSERT_EQ(game.GetSessionDesc(&open), kDpOk);
    ASSERT_EQ(first.Open(open.instance, "Plover"), kDpOk);
    cKernelEvent firstEvent{false};
    uint32_t firstId = 0;
    const uint8_t data[kDpPlayerDataBytes] = {};
    ASSERT_EQ(first.CreatePlayer(&firstId, "Merlin", &firstEvent, data), kDpOk);

    // Looking for the game now, and making a player in it after the seat went.
    auto n = Make();
    EXPECT_EQ(Init(*n, &sink, words), kDirectErrGameFull);
    EXPECT_EQ(n->GetLastErrorTextId(), 1052);
    sPilotRecordBuffer pilot = Pilot("Kestrel");
    uint32_t id = 99;
    EXPECT_EQ(late->AddPlayer(&pilot.record, &id), kDirectErrGameFull);
    EXPECT_EQ(late->GetLastErrorTextId(), 1052);
    late->Shutdown();
    first.Close();
    game.Close();
}

TEST_F(LinkDirect, AServerThatNeverGivesAnIdIsAFailure) {
    cRecordingSink sink;
    auto n = StartedWithoutIds(&sink, 200);
    ASSERT_TRUE(n);
    sPilotRecordBuffer pilot = Pilot("Kestrel");
    uint32_t id = 99;
    EXPECT_EQ(n->AddPlayer(&pilot.record, &id), kNetErrTimeout);
    EXPECT_EQ(id, 0u);
}

// The host whose program quits when the test says so.
class cQuittingHost : public cFakeHost {
  public:
    int32_t IsQuitRequested() override { return quit.load(); }
    std::atomic<int32_t> quit{0};
};

// Runs call while another thread asks for the quit a little after it began; the time it took.
template <class tCall>
std::chrono::milliseconds TimeWithQuit(cQuittingHost& host, tCall call) {
    const auto start = std::chrono::steady_clock::now();
    std::thread quit([&] {
        kernel_sleep_ms(100);
        host.quit = 1;
    });
    call();
    quit.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

TEST_F(LinkDirect, AQuitEndsTheWaitsOfTheStart) {
    cRecordingSink sink;
    {
        // Waiting up to 8 s for a server started elsewhere that does not answer yet, with the
        // real sleep: the quit ends the wait, and the start with it.
        const std::vector<std::string> words = Words();
        mServer.Stop();
        cQuittingHost host;
        cDPLAYCSNetworker n;
        n.mOwner = &host;
        int32_t result = 0;
        const auto took = TimeWithQuit(host, [&] { result = Init(n, &sink, words); });
        EXPECT_NE(result, 0);
        EXPECT_FALSE(n.IsInitialised());
        EXPECT_LT(took.count(), 4000);
    }
    {
        // Waiting 30 s for an id the server never gives.
        auto n = StartedWithoutIds(&sink, 30000);
        ASSERT_TRUE(n);
        cQuittingHost host;
        n->mOwner = &host;
        sPilotRecordBuffer pilot = Pilot("Kestrel");
        uint32_t id = 99;
        int32_t result = 0;
        const auto took = TimeWithQuit(host, [&] { result = n->AddPlayer(&pilot.record, &id); });
        EXPECT_EQ(result, kNetErrTimeout);
        EXPECT_LT(took.count(), 15000);
    }
}

TEST_F(LinkDirect, ChangePlayerSendsOnlyChanges) {
    cRecordingSink sink;
    uint32_t id = 0;
    auto n = Joined(&sink, &id);
    sPilotRecordBuffer pilot = Pilot("Kestrel");
    EXPECT_EQ(n->ChangePlayer(id, &pilot.record), 0);
    n->SetGameStatus(1);  // a marker behind it
    ASSERT_TRUE(mServer.WaitForType(kSetGameStatus));
    EXPECT_EQ(IndexOf(kPlayerChanged), SIZE_MAX);
    pilot.record.sideCode = 17;
    EXPECT_EQ(n->ChangePlayer(id, &pilot.record), 0);
    ASSERT_TRUE(mServer.WaitForType(kPlayerChanged));
    // A blob length past the record's buffer is refused by the packer and never copied past it.
    pilot.record.blobLength = 100000;
    EXPECT_NE(n->ChangePlayer(id, &pilot.record), 0);
    EXPECT_EQ(n->ChangePlayer(id, nullptr), kNetErrGeneric);
}

TEST_F(LinkDirect, MainThreadRequestsGoOutBundled) {
    cRecordingSink sink;
    uint32_t id = 0;
    auto n = Joined(&sink, &id);
    ASSERT_EQ(n->SetGameStatus(7), 0);  // returns before anything is sent
    ASSERT_TRUE(mServer.WaitForType(kSetGameStatus, 2000));
    auto heard = mServer.Heard();
    EXPECT_TRUE(heard[IndexOf(kSetGameStatus)].bundled);

    // More than one bundle holds: split over several, none lost, in order; one larger than
    // any bundle goes on its own.
    constexpr int kCount = 3000;
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(n->SetGameStatus(i), 0);
    std::vector<uint8_t> big(20000, 0x3c);
    ASSERT_EQ(n->SendRawData(0, uint32_t(big.size()), big.data(), 0, false), 0);
    ASSERT_EQ(n->SetGameStatus(-1), 0);
    ASSERT_TRUE(mServer.WaitFor([](const auto& heard) {
        int32_t s = 0;
        if (!heard.empty() && heard.back().type == kSetGameStatus)
            std::memcpy(&s, heard.back().bytes.data() + 12, 4);
        return s == -1;
    }));
    heard = mServer.Heard();
    std::vector<int32_t> statuses;
    std::set<uint32_t> bundles;
    size_t rawAt = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        if (heard[i].type == kSetGameStatus) {
            int32_t s;
            std::memcpy(&s, heard[i].bytes.data() + 12, 4);
            statuses.push_back(s);
            bundles.insert(heard[i].bundleNo);
        } else if (heard[i].type == kRawData) {
            rawAt = statuses.size();
            EXPECT_FALSE(heard[i].bundled);
            EXPECT_EQ(heard[i].bytes.size(), 24 + big.size());
        }
    }
    ASSERT_EQ(statuses.size(), size_t(kCount + 2));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(statuses[i + 1], i);
    EXPECT_EQ(rawAt, size_t(kCount + 1));
    EXPECT_GT(bundles.size(), 3u);
}

TEST_F(LinkDirect, PingsAreAnsweredWithoutAFrameAndAfterTheBundle) {
    cRecordingSink sink;
    uint32_t id = 0;
    sDirectTiming slow = Quick();
    slow.flushEveryMs = 60000;  // only a received message flushes the bundle
    slow.goWaitMs = 100;        // so the start-up requests wait in it too
    auto n = Joined(&sink, &id, {}, slow);
    ASSERT_EQ(n->SetGameStatus(3), 0);
    ASSERT_EQ(mServer.SendPing(mServer.Players()[0], 777), kDpPending);
    ASSERT_TRUE(mServer.WaitForType(kPingResponse));  // no Work called
    auto heard = mServer.Heard();
    size_t ping = IndexOf(kPingResponse);
    EXPECT_FALSE(heard[ping].bundled);
    EXPECT_LT(IndexOf(kSetGameStatus), ping);
    uint32_t pingId;
    std::memcpy(&pingId, heard[ping].bytes.data() + 12, 4);
    EXPECT_EQ(pingId, 777u);
}

TEST_F(LinkDirect, ObjectIdsNeverWaitForAFrame) {
    mServer.Stop();
    mScript.idBlockSize = 30;
    ASSERT_TRUE(mServer.Start(mScript));
    cRecordingSink sink;
    uint32_t id = 0;
    auto n = Joined(&sink, &id);
    // Many blocks' worth, with no Work in between: each new block is taken on arrival.
    uint32_t last = 0;
    for (int i = 0; i < 200; ++i) {
        uint32_t next = n->GetNextObjectID();
        ASSERT_NE(next, 0xFFFFFFFFu) << i;
        ASSERT_GT(next, last);
        last = next;
    }
}

TEST_F(LinkDirect, SinkCallsArriveOnlyThroughWork) {
    cThreadCheckingSink sink;
    uint32_t id = 0;
    auto n = Joined(&sink, &id, {"-NETR"});
    uint32_t player = mServer.Players()[0];
    ASSERT_TRUE(mServer.WaitForType(kRequestMapData));
    char name[256] = {};
    uint32_t start = kernel_tick_count();
    while (n->GetMapName(name),
           std::strcmp(name, "Isles") != 0 && kernel_tick_count() - start < kWaitMs)
        kernel_sleep_ms(5);
    // Handled on arrival with "-NETR": the map needs no frame.
    sMsgSendMapData map;
    map.flag = 0xFF;
    map.name = "Reef";
    map.nameLength = 4;
    ASSERT_TRUE(DpSucceeded(mServer.SendTo(player, BuildNetMessage(map, {true, 1}))));
    start = kernel_tick_count();
    while (n->GetMapName(name),
           std::strcmp(name, "Reef") != 0 && kernel_tick_count() - start < kWaitMs)
        kernel_sleep_ms(5);
    EXPECT_STREQ(name, "Reef");
    // What reaches the host waits for the frame, and arrives on its thread.
    ASSERT_TRUE(
        DpSucceeded(mServer.SendTo(player, BuildNetMessage(sMsgObjectRemove{5, 6}, {true, 1}))));
    kernel_sleep_ms(100);
    EXPECT_FALSE(sink.Heard("ObjectRemoved 5"));
    ASSERT_TRUE(Frames(*n, [&] { return sink.Heard("ObjectRemoved 6"); }));
    EXPECT_EQ(sink.foreignCalls.load(), 0);
}

TEST_F(LinkDirect, WhatWaitsForWorkIsBoundedAndNothingIsLost) {
    // Counts the raw messages that reach the host, in the order they were sent.
    class cCountingSink : public cRecordingSink {
      public:
        void OnRawData(uint32_t, uint32_t length, const uint8_t* data) override {
            uint32_t n = 0;
            if (length >= 4) std::memcpy(&n, data, 4);
            inOrder = inOrder && n == received;
            ++received;
        }
        uint32_t received = 0;
        bool inOrder = true;
    } sink;
    uint32_t id = 0;
    auto n = Joined(&sink, &id);
    uint32_t player = mServer.Players()[0];
    // More than the networker keeps for Work while no frame runs: the rest waits in the session.
    constexpr uint32_t kMessages = 400;
    std::vector<uint8_t> data(60000, 0x61);
    for (uint32_t i = 0; i < kMessages; ++i) {
        std::memcpy(data.data(), &i, 4);
        ASSERT_TRUE(DpSucceeded(
            mServer.SendTo(player, BuildNetMessage(sMsgRawData{id, 0, data}, {true, 1}))));
    }
    size_t most = 0;
    for (uint32_t start = kernel_tick_count(); kernel_tick_count() - start < 1000;) {
        most = std::max(most, n->QueuedForWork());
        kernel_sleep_ms(5);
    }
    EXPECT_GT(most, kDirectMaxQueuedBytes / 2);
    EXPECT_LE(most, kDirectMaxQueuedBytes + 2 * data.size());
    ASSERT_TRUE(Frames(*n, [&] { return sink.received == kMessages; }));
    EXPECT_TRUE(sink.inOrder);
}

TEST_F(LinkDirect, RemovalsByTheServer) {
    const struct {
        const char* why;
        std::function<void(cScriptedMatchServer&, uint32_t)> act;
        const char* die;
    } kCases[] = {
        {"die message", [](cScriptedMatchServer& s, uint32_t p) { s.SendDie(p, 3); }, "Die 4 3"},
        {"kicked", [](cScriptedMatchServer& s, uint32_t p) { s.Kick(p); }, "Die 4 0"},
        {"other protocol version",
         [](cScriptedMatchServer& s, uint32_t p) {
             std::vector<uint8_t> m = BuildNetMessage(sMsgPing{1}, {true, 1});
             m[0] = 16;
             s.SendTo(p, m);
         },
         "Die 1 0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cThreadCheckingSink sink;
        uint32_t id = 0;
        auto n = Joined(&sink, &id);
        uint32_t player = mServer.Players().back();
        c.act(mServer, player);
        ASSERT_TRUE(Frames(*n, [&] { return sink.Heard(c.die); }));
        EXPECT_TRUE(n->Stopped());
        // Nothing leaves any more, and that is no error.
        size_t before = mServer.Heard().size();
        EXPECT_EQ(n->SetGameStatus(9), 0);
        kernel_sleep_ms(400);
        EXPECT_EQ(mServer.Heard().size(), before);
        EXPECT_EQ(sink.foreignCalls.load(), 0);
        n->Shutdown();
    }
}

TEST_F(LinkDirect, MessagesTheServerRefusedToPassOnAreLogged) {
    // The server's line says how many of our messages it would not pass on; the game goes on,
    // and the line is no player id.
    cThreadCheckingSink sink;
    uint32_t id = 0;
    auto n = Joined(&sink, &id);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(
        mServer.SendChat(mServer.Players().back(), RelayRefusalText(12, kObjectUpdate, 10001)),
        kDpPending);
    auto refusalLogged = [&] {
        for (const std::string& call : sink.calls)
            if (call.rfind("LogText ", 0) == 0 &&
                call.find("refused to pass on 12") != std::string::npos &&
                call.find("object 10001") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(Frames(*n, refusalLogged));
    EXPECT_FALSE(n->Stopped());
    EXPECT_EQ(n->OwnPlayerId(), id);
    EXPECT_EQ(sink.foreignCalls.load(), 0);
    n->Shutdown();
}

TEST_F(LinkDirect, ALostServerIsRepairedOnceItIsBack) {
    cThreadCheckingSink sink;
    uint32_t id = 0;
    auto n = Joined(&sink, &id);
    uint16_t port = mServer.Port();
    mServer.Stop();
    // Back on the same port before the repair looks: the same player returns.
    mScript.port = port;
    ASSERT_TRUE(mServer.Start(mScript));
    ASSERT_TRUE(mServer.WaitFor([](const auto&) { return true; }, 10));
    uint32_t start = kernel_tick_count();
    while (mServer.Players().empty() && kernel_tick_count() - start < kWaitMs) {
        n->Work();
        kernel_sleep_ms(10);
    }
    ASSERT_EQ(mServer.Players().size(), 1u);
    auto data = mServer.CreationData()[0];
    EXPECT_EQ(data[0], 1);
    uint32_t previous;
    std::memcpy(&previous, data.data() + 4, 4);
    EXPECT_EQ(previous, id);
    ASSERT_TRUE(Frames(*n, [&] { return n->OwnPlayerId() == id; }));
    // And the game's messages flow again.
    EXPECT_FALSE(n->Stopped());
    n->SetGameStatus(4);
    EXPECT_TRUE(mServer.WaitForType(kSetGameStatus));
    EXPECT_FALSE(sink.Heard("Die 5 0"));
}

TEST_F(LinkDirect, AServerKilledForGoodEndsTheGame) {
    cThreadCheckingSink sink;
    uint32_t id = 0;
    auto n = Joined(&sink, &id);
    mServer.Stop();
    ASSERT_TRUE(Frames(
        *n, [&] { return sink.Heard("Die 5 0"); }, 10000));
    EXPECT_TRUE(n->Stopped());
    EXPECT_EQ(n->SetGameStatus(1), 0);
    EXPECT_EQ(sink.foreignCalls.load(), 0);
    EXPECT_EQ(n->Shutdown(), 0);
}

TEST_F(LinkDirect, OwnCollisionsAndScoresStayLocal) {
    cRecordingSink sink;
    uint32_t id = 0;
    auto n = Joined(&sink, &id);
    ASSERT_TRUE(mServer.WaitForType(kRequestMapData));
    size_t before = mServer.Heard().size();
    EXPECT_EQ(n->Collide(5, 100, 7, 200, id, 0, nullptr, 1), 0);
    EXPECT_EQ(n->GetCollisionCount(), 0);
    sScoreDelta delta{0, 1, 2};
    EXPECT_EQ(n->TallyPlayerScore(id, 1, &delta), 0);
    EXPECT_EQ(sink.Last(),
              "AssignScore " + std::to_string(id) + " " + std::to_string(id) + " 1 0/1/2");
    n->SetGameStatus(2);  // a marker behind them
    ASSERT_TRUE(mServer.WaitForType(kSetGameStatus));
    EXPECT_EQ(mServer.Heard().size(), before + 1);
    // Someone else's: sent, counted, with our id as the first owner.
    EXPECT_EQ(n->Collide(5, 100, 7, 200, id + 1, 0, nullptr, 1), 0);
    EXPECT_EQ(n->GetCollisionCount(), 1);
    ASSERT_TRUE(mServer.WaitForType(kObjectCollision));
}

TEST_F(LinkDirect, LeavingDestroysThePlayer) {
    cRecordingSink sink;
    uint32_t id = 0;
    auto n = Joined(&sink, &id);
    ASSERT_EQ(mServer.Players().size(), 1u);
    EXPECT_TRUE(n->RemovePlayer());
    EXPECT_EQ(n->SessionPlayerId(), 0u);
    ASSERT_TRUE(mServer.WaitFor([&](const auto&) { return true; }));
    uint32_t start = kernel_tick_count();
    while (!mServer.Players().empty() && kernel_tick_count() - start < kWaitMs) kernel_sleep_ms(10);
    EXPECT_TRUE(mServer.Players().empty());
    // Its leave message stays home: the server learns of it from the session.
    EXPECT_EQ(IndexOf(kPlayerLeft), SIZE_MAX);
    EXPECT_EQ(n->Shutdown(), 0);
    EXPECT_EQ(n->Shutdown(), 0);
}

TEST_F(LinkDirect, TheServerProgramIsStartedFromAFixedPath) {
    cTempDir temp;
    cRecordingSink sink;
    std::filesystem::path marker = temp.Path() / "started";
    // A stand-in that notes its words and the password handed to it, as the program reads it,
    // then prints the address line of a session: $1 is the instance it says it opened.
    auto standIn = [&](const std::string& name, const std::string& instance) {
        std::filesystem::path program = temp.Write(
            name, "#!/bin/sh\necho \"$*\" > '" + marker.string() + ".part'\nhead -n1 \"$2\" > '" +
                      (temp.Path() / "handed").string() + "'\nls -ld \"$2\" > '" +
                      (temp.Path() / "modes").string() + "'\nls -ld \"$(dirname \"$2\")\" >> '" +
                      (temp.Path() / "modes").string() + "'\nmv '" + marker.string() + ".part' '" +
                      marker.string() + "'\necho 'its log line' >&2\n" +
                      (instance.empty() ? "" : "echo 'VTADDR " + instance + " x'\nsleep 5\n"));
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        return program;
    };
    const std::filesystem::path program = standIn("MatchServer", GuidToHex32(mServer.Instance()));
    temp.Write("MatchServer.log", "the last game's log\n");
    auto n = Make();
    n->SetServerProgram(program);
    // It is started with the game's password in a file only we may read, never on its command
    // line, and the game's port; then the session it printed is joined. Its log goes beside
    // it, the last one kept.
    EXPECT_EQ(Init(*n, &sink, Words({"-SERVER"})), 0);
    uint32_t start = kernel_tick_count();
    while ((!std::filesystem::exists(marker) || temp.Read("MatchServer.log").empty()) &&
           kernel_tick_count() - start < kWaitMs)
        kernel_sleep_ms(10);
    const std::string words = temp.Read("started");
    EXPECT_EQ(words.rfind("-passfile ", 0), 0u) << words;
    EXPECT_NE(words.find(" -port " + std::to_string(mServer.Port()) + "\n"), std::string::npos);
    EXPECT_EQ(words.find(mScript.password), std::string::npos) << words;
    EXPECT_EQ(temp.Read("handed"), mScript.password + "\n");
    const std::string modes = temp.Read("modes");
    EXPECT_EQ(modes.rfind("-rw-------", 0), 0u) << modes;
    EXPECT_NE(modes.find("\ndrwx------"), std::string::npos) << modes;
    EXPECT_EQ(temp.Read("MatchServer.log"), "its log line\n");
    EXPECT_EQ(temp.Read("MatchServer.log.bak"), "the last game's log\n");
    n->Shutdown();
    // Nothing of the hand-over stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".MatchServer-", 0), std::string::npos)
            << entry.path();

    // Another session answers on the port, not the one the program started: it is not joined.
    std::filesystem::remove(marker);
    auto other = Make();
    other->SetServerProgram(standIn("OtherServer", std::string(32, 'a')));
    EXPECT_NE(Init(*other, &sink, Words({"-SERVER"})), 0);
    EXPECT_TRUE(mServer.Players().empty());
    // A program that ends without a session fails the start at once.
    auto silent = Make();
    silent->SetServerProgram(standIn("SilentServer", ""));
    start = kernel_tick_count();
    EXPECT_EQ(Init(*silent, &sink, Words({"-SERVER"})), kNetErrInitErr);
    EXPECT_LT(kernel_tick_count() - start, kWaitMs);

    // One that cannot open its port (its status for that) says the port is in use: the one
    // given, or the default one.
    const std::filesystem::path busyProgram = temp.Write("BusyServer", "#!/bin/sh\nexit 10\n");
    std::filesystem::permissions(busyProgram, std::filesystem::perms::owner_all);
    auto busy = Make();
    busy->SetServerProgram(busyProgram);
    EXPECT_EQ(Init(*busy, &sink, Words({"-SERVER"})), kDirectErrPortInUse);
    EXPECT_EQ(busy->GetLastErrorTextId(), 1049);
    auto busyDefault = Make();
    busyDefault->SetServerProgram(busyProgram);
    EXPECT_EQ(Init(*busyDefault, &sink, {"-SERVER"}), kDirectErrPortInUse);
    EXPECT_EQ(busyDefault->GetLastErrorTextId(), 1048);

    auto missing = Make();
    missing->SetServerProgram(temp.Path() / "NoSuchServer");
    EXPECT_EQ(Init(*missing, &sink, Words({"-SERVER"})), kNetErrInitErr);
    auto relative = Make();
    relative->SetServerProgram("MatchServer");
    EXPECT_EQ(Init(*relative, &sink, Words({"-SERVER"})), kNetErrInitErr);
}

// The wait for a server started elsewhere ends as soon as it answers, and still gives one that
// is starting its time.
TEST_F(LinkDirect, TheStartWaitsForTheServerOnlyUntilItAnswers) {
    cRecordingSink sink;
    {
        sDirectTiming t = Quick();
        t.serverStartMs = 600000;
        sNetworkerTiming real;  // real pauses: the whole wait would be ten minutes
        auto n = Make(t);
        n->SetTiming(real);
        const uint32_t start = kernel_tick_count();
        EXPECT_EQ(Init(*n, &sink, Words()), 0);
        EXPECT_LT(kernel_tick_count() - start, 60000u);
        n->Shutdown();
    }
    {
        // A server that comes up a moment after the start is found within the wait, although
        // the rounds of looking afterwards would give up at once.
        const std::vector<std::string> words = Words();
        mScript.port = mServer.Port();
        mServer.Stop();
        sDirectTiming t = Quick();
        t.serverStartMs = 20000;
        t.roundPauseMs = 0;
        auto n = Make(t);
        n->SetTiming(sNetworkerTiming{});
        std::thread late([&] {
            kernel_sleep_ms(500);
            mServer.Start(mScript);
        });
        const int32_t code = Init(*n, &sink, words);
        late.join();
        EXPECT_EQ(code, 0);
        n->Shutdown();
    }
}

TEST_F(LinkDirect, TwoClientsSeeEachOthersObjects) {
    cThreadCheckingSink sinkA, sinkB;
    uint32_t idA = 0, idB = 0;
    auto a = Joined(&sinkA, &idA);
    auto b = Joined(&sinkB, &idB);
    ASSERT_NE(idA, idB);
    cNetObject object;
    object.Header().netId = a->GetNextObjectID();
    object.Header().ownerId = idA;
    ASSERT_EQ(a->Create(1234, &object), 0);
    std::string expected = "ObjectUpdate 1234 " + std::to_string(object.Header().netId);
    ASSERT_TRUE(Frames(*b, [&] { return sinkB.Heard(expected); }));
    object.Header().netId = b->GetNextObjectID();
    ASSERT_EQ(b->Update(99, &object, true), 0);
    EXPECT_EQ(b->GetUpdateCount(), 1);
    ASSERT_TRUE(Frames(*a, [&] {
        return sinkA.Heard("ObjectUpdate 99 " + std::to_string(object.Header().netId));
    }));
    EXPECT_EQ(sinkA.foreignCalls.load() + sinkB.foreignCalls.load(), 0);
}

TEST_F(LinkDirect, TwoClientProcessesExchangeObjects) {
    std::vector<std::string> args = {LINK_DIRECT_PEER, std::to_string(mServer.Port()),
                                     mScript.password};
    sKernelStartOptions options;
    int a = kernel_process_start(args, options, nullptr);
    int b = kernel_process_start(args, options, nullptr);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int codeA = -1, codeB = -1;
    EXPECT_TRUE(kernel_process_wait(a, 30000, &codeA));
    EXPECT_TRUE(kernel_process_wait(b, 30000, &codeB));
    EXPECT_EQ(codeA, 0);
    EXPECT_EQ(codeB, 0);
    // Both announced their objects through the server.
    EXPECT_TRUE(mServer.WaitForType(kObjectCreate));
}

TEST(LinkDirectPlugin, AnswersByItsName) {
    cFakeHost host;
    cDPLAYCSNetworkerFactory factory(&host);
    EXPECT_STREQ(factory.GetName(), "NETWORKDPLAY");
    EXPECT_STREQ(factory.GetDescription(), "DirectPlay Client-Server Networker");
    EXPECT_STREQ(factory.GetText3(), "");
    cINetworker* made = nullptr;
    ASSERT_TRUE(factory.CreateNetworker(&made));
    void* answer = nullptr;
    EXPECT_EQ(made->QueryInterface(IID_Networker, &answer), 1);
    // Released without Init: nothing was started, nothing hangs.
    EXPECT_EQ(made->Work(), 0);
    EXPECT_EQ(made->Shutdown(), 0);
    made->Release();
}
