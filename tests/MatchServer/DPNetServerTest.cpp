// The server's session transport in-process, with real clients on loopback sockets.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "MatchServer/DPNetServer.h"
#include "Plugins/Network/NetCommon/GuidText.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "tests/MatchServer/RawPlayer.h"
#include "tests/MatchServer/ServerRun.h"
#include "Plugins/Network/NetCommon/SessionIds.h"
#include "tests/MatchServer/SessionClient.h"
#include "tests/support/TempDir.h"

namespace {
// Every debugger line, so tests can look for what must never be written.
std::mutex gDebugLock;
std::string gDebugText;
void CaptureDebug(const char* text) {
    std::lock_guard lock(gDebugLock);
    gDebugText += text;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Transport : public TempDirTest {
  protected:
    void SetUp() override {
        server_set_debug_sink(CaptureDebug);
        std::lock_guard lock(gDebugLock);
        gDebugText.clear();
    }
    void TearDown() override {
        if (mServer) mServer->Shutdown();
        mServer.reset();
        if (mOut) std::fclose(mOut);
        if (mErr) std::fclose(mErr);
        if (mNull >= 0) close(mNull);
        server_set_debug_sink(nullptr);
    }

    // A server made with these arguments (a port the system picks unless they name one), not
    // started.
    DPNetServer& Make(std::vector<std::string> args) {
        bool hasPort = false;
        for (const std::string& a : args) hasPort = hasPort || a.rfind("-port", 0) == 0;
        if (!hasPort) args.insert(args.begin(), {"-port", "0"});  // one the system picks
        args.insert(args.begin(), "MatchServer");
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        mServer = std::make_unique<DPNetServer>(int(argv.size()), argv.data());
        mOut = std::fopen((mTemp.Path() / "out.txt").c_str(), "w+");
        mErr = std::fopen((mTemp.Path() / "err.txt").c_str(), "w+");
        mServer->SetStreams(mOut, mErr);
        // The console reads nothing: its input is at its end from the start.
        mNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        mServer->SetConsoleInput(mNull);
        sDpTiming timing;
        timing.keepAliveMs = 100;
        timing.lostAfterMs = 2000;
        mServer->SetSessionTiming(timing);
        // Score requests go to a port nobody listens on, never to the listener's default one.
        mServer->SetScoreListener("127.0.0.1", RefusingLoopbackPort());
        return *mServer;
    }
    // Made, started and open for players.
    DPNetServer& Open(std::vector<std::string> args) {
        DPNetServer& server = Make(std::move(args));
        EXPECT_EQ(server.Startup(), kServerOk);
        EXPECT_EQ(server.StartListening(), kServerOk);
        return server;
    }
    std::string Out() {
        std::fflush(mOut);
        return ReadFile(mTemp.Path() / "out.txt");
    }
    std::string Err() {
        std::fflush(mErr);
        return ReadFile(mTemp.Path() / "err.txt");
    }
    // The instance GUID and the password from the "VTADDR" line.
    bool Address(GUID* instance, std::string* password) {
        std::string out = Out();
        size_t at = out.find("VTADDR ");
        if (at == std::string::npos) return false;
        std::string line = out.substr(at + 7, out.find('\n', at) - at - 7);
        size_t blank = line.find(' ');
        if (blank == std::string::npos) return false;
        auto guid = GuidFromHex32(line.substr(0, blank));
        if (!guid) return false;
        *instance = *guid;
        *password = line.substr(blank + 1);
        return true;
    }
    // Players that only read, joined by the address line; with readyForObjects each also asks
    // for the world's objects. False when the line or a join fails.
    bool JoinReaders(const DPNetServer& server, int count, bool readyForObjects,
                     std::vector<std::unique_ptr<cRawPlayer>>* readers) {
        GUID instance;
        std::string password;
        if (!Address(&instance, &password)) return false;
        for (int i = 0; i < count; ++i) {
            readers->push_back(std::make_unique<cRawPlayer>());
            if (!readers->back()->Enter(server.ListeningPort(), instance, password,
                                        "dogtag reader " + std::to_string(i)))
                return false;
            if (readyForObjects &&
                !readers->back()->Send(BuildNetMessage(sMsgPlayerReadyObjects{1})))
                return false;
        }
        return true;
    }
    // A client in the game: joined, player created and its game id known.
    uint32_t Enter(cSessionClient& client, const std::string& name = "Kestrel") {
        GUID instance;
        std::string password;
        if (!Address(&instance, &password)) return 0;
        if (client.Join(mServer->ListeningPort(), instance, password) != kDpOk) return 0;
        if (client.CreatePlayer(name) == 0) return 0;
        return client.WaitForGameId();
    }
    // Made with the caps given (what may wait for each player, the output's rates), started and
    // open for players.
    void OpenLimited(const sDpLimits* limits, const sOutputLimits* output) {
        DPNetServer& server = Make({});
        if (limits) server.SetSessionLimits(*limits);
        if (output) server.SetOutputLimits(*output);
        ASSERT_EQ(server.Startup(), kServerOk);
        ASSERT_EQ(server.StartListening(), kServerOk);
    }
    // The client's block of net ids, asked for and waited for.
    static bool IdBlock(cSessionClient& client, sMsgNetIDBlock* block) {
        std::vector<uint8_t> reply;
        client.Send(sMsgReqNetIDBlock{});
        return client.WaitFor(kNetIDBlock, &reply) && ParseNetMessage(reply, block);
    }
    // The client in the game's go with an object of its own of the type, at the first id of its
    // block; false when the block or the object's creation failed.
    static bool GoWithOwnObject(cSessionClient& client, const char* type, cNetObject* object) {
        sMsgNetIDBlock block;
        if (!IdBlock(client, &block)) return false;
        client.Send(sMsgReqGo{});
        object->Header().netId = block.firstId;
        object->SetTypeName(type);
        return DpSucceeded(client.Send(BuildNetMessage(ObjectCreateFrom(0, *object))));
    }
    // Objects of the type, each with custom data of the size, created by the client from the
    // first id on.
    static void CreateObjects(cSessionClient& client, uint32_t firstId, uint32_t count,
                              const char* type, size_t customBytes) {
        const std::vector<uint8_t> custom(customBytes, 0x3C);
        for (uint32_t i = 0; i < count; ++i) {
            cNetObject object;
            object.Header().netId = firstId + i;
            object.SetTypeName(type);
            object.SetCustomData(uint32_t(custom.size()), custom.data());
            ASSERT_TRUE(DpSucceeded(client.Send(BuildNetMessage(ObjectCreateFrom(0, object)))));
        }
    }
    template <class P>
    static bool Eventually(P pred, uint32_t ms = 20000) {
        uint32_t start = kernel_tick_count();
        while (!pred()) {
            if (kernel_tick_count() - start > ms) return false;
            kernel_sleep_ms(5);
        }
        return true;
    }

    std::unique_ptr<DPNetServer> mServer;
    FILE* mOut = nullptr;
    FILE* mErr = nullptr;
    int mNull = -1;
};
}  // namespace

TEST_F(Transport, PortOptionTable) {
    const struct {
        std::vector<std::string> args;
        uint16_t port;
    } kCases[] = {
        {{"-port", "2300"}, 2300},
        {{"-portal", "2301"}, 2301},  // an argument that begins with the option's text
        {{"-port", "70000"}, 0},      // out of range: the default, not a wrapped number
        {{"-port", "-5"}, 0},
        {{"-port", "23x"}, 23},           // leading digits, as the C runtime reads them
        {{"-port"}, 0},                   // no value
        {{"-pass", "-port", "2302"}, 0},  // "-port" is the password here
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
        EXPECT_EQ(Make(c.args).Port(), c.port);
        mServer.reset();
    }
}

TEST_F(Transport, SendBudgetOption) {
    const size_t kDefault = sDpLimits{}.maxTotalQueuedBytes;
    const std::vector<std::pair<std::string, size_t>> kCases = {
        {"64", size_t(64) << 20}, {"0", kDefault}, {"-5", kDefault}, {"lots", kDefault}};
    for (const auto& [value, expected] : kCases) {
        EXPECT_EQ(Make({"-sendbudget", value}).SessionLimits().maxTotalQueuedBytes, expected)
            << value;
        mServer.reset();
        std::fclose(mOut);
        std::fclose(mErr);
        close(mNull);
        mOut = mErr = nullptr;
        mNull = -1;
    }
}

TEST_F(Transport, PasswordsReachOnlyTheAddressLine) {
    const std::string longWord(40, 'p');
    // Files of passwords: a line, a line of Windows, a long line, no line end at all.
    const std::string filed = (mTemp.Path() / "filed.pass").string();
    std::ofstream(filed) << "Filed word\nsecond line\n";
    const std::string crlf = (mTemp.Path() / "crlf.pass").string();
    std::ofstream(crlf) << "Dos\r\n";
    const std::string longFile = (mTemp.Path() / "long.pass").string();
    std::ofstream(longFile) << longWord;
    // Each the operator's alone, as a password file must be.
    for (const std::string& file : {filed, crlf, longFile})
        std::filesystem::permissions(
            file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::perm_options::replace);
    const struct {
        const char* why;
        std::vector<std::string> args;
        std::string password;  // "*": a random one
    } kCases[] = {
        {"none", {}, ""},
        {"given", {"-pass", "Secret"}, "Secret"},
        {"longer option word", {"-passWORD", "w0rd"}, "w0rd"},
        {"later -pass wins", {"-randpass", "-pass", "Later"}, "Later"},
        {"later -randpass wins", {"-pass", "Earlier", "-randpass"}, "*"},
        {"cut to 31", {"-pass", longWord}, longWord.substr(0, 31)},
        {"no value", {"-pass"}, ""},
        {"from a file", {"-passfile", filed}, "Filed word"},
        {"a file's line end", {"-passfile", crlf}, "Dos"},
        {"a file's line cut to 31", {"-passfile", longFile}, longWord.substr(0, 31)},
        {"later -pass wins over a file", {"-passfile", filed, "-pass", "Later"}, "Later"},
        {"later file wins", {"-pass", "Earlier", "-passfile", crlf}, "Dos"},
    };
    std::string lastRandom;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        {
            std::lock_guard lock(gDebugLock);
            gDebugText.clear();
        }
        Open(c.args);
        GUID instance;
        std::string password;
        ASSERT_TRUE(Address(&instance, &password)) << Out();
        if (c.password == "*") {
            ASSERT_EQ(password.size(), kRandomPasswordChars);
            EXPECT_EQ(password.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
                      std::string::npos);
            EXPECT_NE(password, "TOWHEE");
            EXPECT_NE(password, lastRandom);
            lastRandom = password;
        } else {
            EXPECT_EQ(password, c.password);
        }
        if (!password.empty()) {
            EXPECT_EQ(Err().find(password), std::string::npos) << "the log never holds it";
            std::lock_guard lock(gDebugLock);
            EXPECT_EQ(gDebugText.find(password), std::string::npos) << gDebugText;
        }
        mServer->Shutdown();
        mServer.reset();
        std::fclose(mOut);
        std::fclose(mErr);
        close(mNull);
        mOut = mErr = nullptr;
        mNull = -1;
    }
}

TEST_F(Transport, AnUnreadablePasswordFileKeepsTheSessionClosed) {
    DPNetServer& server = Make({"-passfile", (mTemp.Path() / "missing.pass").string()});
    EXPECT_EQ(server.Startup(), kServerTransportFailed);
    EXPECT_EQ(Out().find("VTADDR"), std::string::npos);
}

TEST_F(Transport, AddressLineHasTheInstanceAndThePassword) {
    Open({"-pass", "Gull"});
    std::string out = Out();
    // 105 first, then the address, then 106.
    size_t running = out.find("105 (Server Running)\n");
    size_t address = out.find("VTADDR ");
    size_t listening = out.find("106 (Server Listening)\n");
    ASSERT_NE(running, std::string::npos) << out;
    ASSERT_NE(address, std::string::npos) << out;
    ASSERT_NE(listening, std::string::npos) << out;
    EXPECT_LT(running, address);
    EXPECT_LT(address, listening);
    std::string line = out.substr(address, out.find('\n', address) - address);
    ASSERT_EQ(line.size(), 7 + 32 + 1 + 4) << line;
    EXPECT_EQ(line.substr(7, 32).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(line.substr(39), " Gull");

    mServer->Shutdown();
    mServer.reset();
    std::fclose(mOut);
    std::fclose(mErr);
    close(mNull);
    Open({});
    out = Out();
    address = out.find("VTADDR ");
    ASSERT_NE(address, std::string::npos);
    EXPECT_EQ(out.substr(address + 7 + 32, 2), " \n") << "no password: the line ends in a blank";
}

TEST_F(Transport, JoinWithTheRightPasswordOnly) {
    Open({"-pass", "Heron"});
    GUID instance;
    std::string password;
    ASSERT_TRUE(Address(&instance, &password));

    cSessionClient wrong;
    EXPECT_EQ(wrong.Join(mServer->ListeningPort(), instance, "heron"), kDpErrInvalidPassword);
    cSessionClient none;
    EXPECT_EQ(none.Join(mServer->ListeningPort(), instance, ""), kDpErrInvalidPassword);

    cSessionClient first, second;
    EXPECT_EQ(Enter(first), 2u) << "the first player's game id";
    EXPECT_EQ(Enter(second, "Tern"), 3u);
    EXPECT_EQ(mServer->HostPlayerId(), 2u);
    EXPECT_EQ(mServer->DpidToPlayerId(mServer->PlayerIdToDpid(3)), 3u);
    // Every player was pinged at its join.
    std::vector<uint8_t> ping;
    EXPECT_TRUE(second.WaitFor(kPing, &ping));
    EXPECT_NE(Err().find("(Player Joined)"), std::string::npos);
}

TEST_F(Transport, ASecondPlayerOfANameInTheGameIsSentAwayAtOnce) {
    Open({"-pass", "Heron"});
    cSessionClient first, second;
    ASSERT_EQ(Enter(first), 2u);
    GUID instance;
    std::string password;
    ASSERT_TRUE(Address(&instance, &password));
    ASSERT_EQ(second.Join(mServer->ListeningPort(), instance, password), kDpOk);
    // No game id for it: its session player goes, and its client hears so at once (on a busy
    // machine the refusal can even overtake the answer to the creation, which then reports 0).
    // The reason comes first, by chat, in place of the id.
    const bool overtaken = second.CreatePlayer("Kestrel") == 0u;
    bool destroyed = overtaken, toldWhy = false;
    std::vector<uint8_t> bytes;
    uint32_t from = 0;
    for (uint32_t start = kernel_tick_count(); !destroyed && kernel_tick_count() - start < 5000;) {
        sDpSystemMessage m;
        if (!second.Next(&from, &bytes, 50) || from != kDpIdSystem ||
            !DpParseSystemMessage(bytes, &m))
            continue;
        if (m.type == kDpSysChat) {
            EXPECT_EQ(m.text, kJoinRefusedNameInGame) << "an id was given";
            toldWhy = true;
        }
        destroyed = m.type == kDpSysDestroyPlayer;
    }
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(toldWhy || overtaken);
    EXPECT_NE(Err().find("(Name already in the game: join refused)"), std::string::npos) << Err();
    EXPECT_EQ(mServer->DpidToPlayerId(3), 0u) << "its id went with it";
}

TEST_F(Transport, LeavingPlayersAreRemovedAndTheOthersTold) {
    Open({"-pass", "Heron"});
    cSessionClient host, guest, late;
    ASSERT_EQ(Enter(host), 2u);
    ASSERT_EQ(Enter(guest, "Tern"), 3u);
    for (cSessionClient* c : {&host, &guest}) {
        ASSERT_EQ(c->Send(sMsgReqGo{}), kDpPending);
        std::vector<uint8_t> go;
        ASSERT_TRUE(c->WaitFor(kGo, &go));
        // Ready for players once the dump that readiness asks for has come: only then does
        // the guest's leave, sent on another connection, reach a host that hears it.
        ASSERT_EQ(c->Send(sMsgPlayerReadyPlayers{1}), kDpPending);
        std::vector<uint8_t> dumped;
        ASSERT_TRUE(c->WaitFor(kLastPlayerSent, &dumped));
    }
    // The guest's connection goes away without a word: the host hears it left.
    uint32_t guestDpid = mServer->PlayerIdToDpid(3);
    guest.Close();
    std::vector<uint8_t> left;
    ASSERT_TRUE(host.WaitFor(kPlayerLeft, &left));
    sMsgPlayerLeft message;
    ASSERT_TRUE(ParseNetMessage(left, &message));
    EXPECT_EQ(message.playerId, 3u);
    EXPECT_TRUE(Eventually([&] { return mServer->PlayerIdToDpid(3) == 0; }));
    EXPECT_EQ(mServer->DpidToPlayerId(guestDpid), 0u);
    EXPECT_FALSE(mServer->IsQuitting());

    // A destroy notice for a player already gone changes nothing.
    sDpSystemMessage destroy;
    destroy.type = kDpSysDestroyPlayer;
    destroy.playerId = guestDpid;
    std::vector<uint8_t> bytes = DpBuildSystemMessage(destroy);
    mServer->HandleSystemMessage(bytes.data(), uint32_t(bytes.size()));
    EXPECT_FALSE(mServer->IsQuitting());
    EXPECT_EQ(mServer->HostPlayerId(), 2u);

    // The host leaving ends the game.
    host.Close();
    EXPECT_TRUE(Eventually([&] { return mServer->IsQuitting(); }));
    EXPECT_NE(Out().find("all players left\n"), std::string::npos);
}

TEST_F(Transport, GroupsTakeIdsAfterThePlayersAndMirrorTheirMembers) {
    Open({});
    cSessionClient a, b;
    ASSERT_EQ(Enter(a), 2u);
    for (cSessionClient* c : {&a}) {
        c->Send(sMsgReqGo{});
        std::vector<uint8_t> go;
        ASSERT_TRUE(c->WaitFor(kGo, &go));
    }
    auto created = [&](uint32_t groupId) {
        a.Send(sMsgGroupCreate{groupId});
        std::vector<uint8_t> reply;
        sMsgGroupCreate m;
        if (!a.WaitFor(kGroupCreate, &reply) || !ParseNetMessage(reply, &m)) return 0u;
        return m.netId;
    };
    EXPECT_EQ(created(7), 3u) << "the next id after the first player's";
    EXPECT_EQ(created(7), 3u) << "the same group again";
    ASSERT_EQ(Enter(b, "Tern"), 4u) << "players and groups share the counter";
    EXPECT_EQ(created(8), 5u);

    a.Send(sMsgGroupAssociate{2, 7, 1});
    EXPECT_TRUE(
        Eventually([&] { return mServer->SessionGroupMembers(3) == std::vector<uint32_t>{2}; }));
    // Nobody joins another player to a group.
    a.Send(sMsgGroupAssociate{4, 7, 1});
    a.Send(sMsgGroupAssociate{2, 7, 0});
    EXPECT_TRUE(Eventually([&] { return mServer->SessionGroupMembers(3).empty(); }));
    a.Send(sMsgGroupDestroy{7});
    EXPECT_TRUE(Eventually([&] { return mServer->PlayerIdToDpid(3) == 0; }));
}

TEST_F(Transport, ClosedGameRefusesNewPlayers) {
    Open({});
    GUID instance;
    std::string password;
    ASSERT_TRUE(Address(&instance, &password));
    mServer->SetAcceptingPlayers(false);
    cSessionClient refused;
    EXPECT_EQ(refused.Join(mServer->ListeningPort(), instance, password), kDpErrJoinDisabled);
    mServer->SetAcceptingPlayers(true);
    cSessionClient admitted;
    EXPECT_EQ(Enter(admitted), 2u);
}

TEST_F(Transport, SendsCarryTheServerTime) {
    Open({});
    cSessionClient client;
    ASSERT_EQ(Enter(client), 2u);
    kernel_sleep_ms(20);
    // A message built long ago goes out with the time it leaves at.
    // A value no ping of the server's own (the join's, the heartbeat's) carries.
    constexpr uint32_t kMark = 0x5EC0DE07;
    std::vector<uint8_t> ping = BuildNetMessage(sMsgPing{kMark}, {true, 1});
    ping[8] = 0xAB;  // a receive time the server must clear
    uint32_t before = mServer->ServerTime();
    EXPECT_TRUE(mServer->SendToPlayer(2, ping.data(), uint32_t(ping.size())));
    std::vector<uint8_t> got;
    do {
        ASSERT_TRUE(client.WaitFor(kPing, &got));
    } while (got.size() < 16 || (uint32_t(got[12]) | uint32_t(got[13]) << 8 |
                                 uint32_t(got[14]) << 16 | uint32_t(got[15]) << 24) != kMark);
    sNetMessageHeader header;
    ASSERT_TRUE(ReadNetHeader(got, &header));
    EXPECT_GE(header.serverTime, before);
    EXPECT_EQ(header.receiveTime, 0u);
    EXPECT_EQ(ping[4], 1) << "the caller's bytes are left alone";
    // Nobody to send to.
    EXPECT_FALSE(mServer->SendToPlayer(9, ping.data(), uint32_t(ping.size())));
    EXPECT_FALSE(mServer->SendToPlayer(0, ping.data(), uint32_t(ping.size())));
}

TEST_F(Transport, HostileTrafficIsDroppedAndTheServerGoesOn) {
    Open({});
    cSessionClient client;
    ASSERT_EQ(Enter(client), 2u);
    // A runt, a message of another version, garbage system notices: dropped.
    client.Send(std::vector<uint8_t>{1, 2});
    const std::vector<std::vector<uint8_t>> kNotices = {
        {}, {3, 0, 0}, {3, 0, 0, 0, 9, 0, 0, 0}, {5, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}};
    for (const auto& n : kNotices) mServer->HandleSystemMessage(n.data(), uint32_t(n.size()));
    mServer->HandleSystemMessage(nullptr, 12);
    // The server still answers.
    ASSERT_EQ(client.Send(sMsgReqNetIDBlock{}), kDpPending);
    std::vector<uint8_t> block;
    ASSERT_TRUE(client.WaitFor(kNetIDBlock, &block));
    sMsgNetIDBlock ids;
    ASSERT_TRUE(ParseNetMessage(block, &ids));
    EXPECT_EQ(ids.firstId, kFirstNetId);
    // A message larger than the first receive buffer still arrives whole.
    std::vector<uint8_t> big = BuildNetMessage(sMsgRawData{0, 0, {}});
    big.resize(kReceiveBufferBytes * 3, 0x5A);
    EXPECT_EQ(client.Send(big), kDpPending);
    ASSERT_EQ(client.Send(sMsgReqNetIDBlock{}), kDpPending);
    ASSERT_TRUE(client.WaitFor(kNetIDBlock, &block));
}

namespace {
// A server whose players may each be made to wait for at most 1 MiB: the worlds and floods of
// these tests pass it many times over in a second or two.
constexpr size_t kSmallQueueBytes = size_t(1) << 20;

// Counts what a raw player is sent: objects dumped, the dump's end, raw data bytes.
struct sSeen {
    size_t objects = 0;
    bool lastObject = false;
    size_t rawBytes = 0;
    size_t updateBytes = 0;
    void operator()(std::span<const uint8_t> message) {
        const uint8_t type = NetMessageType(message);
        if (type == kLastObjectSent) lastObject = true;
        if (type == kRawData) rawBytes += message.size();
        if (type == kObjectUpdate) updateBytes += message.size();
        if (type != kMultiMessage) return;
        std::vector<uint8_t> copy(message.begin(), message.end());
        cMultiMessageReader reader(std::span<uint8_t>(copy.data(), copy.size()));
        std::span<uint8_t> fragment;
        while (reader.Next(&fragment)) objects += NetMessageType(fragment) == kObjectCreate;
    }
};
}  // namespace

TEST_F(Transport, ANewcomerReadingSlowlyIsSentTheWholeLargeWorld) {
    sDpLimits limits;
    limits.maxQueuedBytes = kSmallQueueBytes;
    ASSERT_NO_FATAL_FAILURE(OpenLimited(&limits, nullptr));
    DPNetServer& server = *mServer;
    cSessionClient host;
    ASSERT_EQ(Enter(host, "dogtag host"), 2u);
    sMsgNetIDBlock block;
    ASSERT_TRUE(IdBlock(host, &block));
    // About 7.5 MB of objects, within the host's caps: many times what may wait for one player.
    constexpr uint32_t kObjects = 115;
    ASSERT_NO_FATAL_FAILURE(
        CreateObjects(host, block.firstId, kObjects, "BIG", kMaxCustomDataBytes));
    // Answered after every create before it.
    std::vector<uint8_t> reply;
    host.Send(sMsgReqNetIDBlock{});
    ASSERT_TRUE(host.WaitFor(kNetIDBlock, &reply));

    GUID instance;
    std::string password;
    ASSERT_TRUE(Address(&instance, &password));
    cRawPlayer newcomer;
    ASSERT_TRUE(newcomer.Enter(server.ListeningPort(), instance, password, "dogtag newcomer"));
    ASSERT_TRUE(newcomer.Send(BuildNetMessage(sMsgPlayerReadyObjects{1})));
    sSeen seen;
    // About 6 MB a second: the whole world takes more than a second to read.
    EXPECT_TRUE(newcomer.Read(15000, 6u << 20, std::ref(seen), [&] { return seen.lastObject; }))
        << Err();
    EXPECT_EQ(seen.objects, kObjects);
    EXPECT_TRUE(seen.lastObject);
    EXPECT_EQ(Err().find("does not read"), std::string::npos) << Err();
}

namespace {
// One player floods the game while readers take 0.8 MB a second each, in turns long enough for
// their keep-alives (a silent reader would be dropped anyway).
enum class eFlood { kRawData, kObjectUpdates };
struct sFloodCase {
    const char* name;
    eFlood flood;
    const char* flooder;  // the flooding player's name
    int readers;
    bool readersTakeObjects;  // each reader asks for the world's objects
    // The relay's rate where the case caps it, scaled down with the queues.
    std::optional<sByteRate> relay;
    uint32_t sendEveryMs;
    uint32_t turnMs;         // a reader's turn at reading, in each of three rounds
    size_t sSeen::*counted;  // what a reader is sent of the flood
    const char* serverSays;  // on its standard error
};
void PrintTo(const sFloodCase& c, std::ostream* os) {
    *os << c.name;
}

const sFloodCase kFloods[] = {
    // About 8 MB a second of 60 KB broadcasts.
    {"RawData", eFlood::kRawData, "dogtag flooder", 2, false, std::nullopt, 7, 500,
     &sSeen::rawBytes, "faster than"},
    // 64 KiB updates at about 8 MB a second. A burst of the relay fits in what may wait for a
    // player, and its rate is below what each reader takes in its turns.
    {"ObjectUpdates", eFlood::kObjectUpdates, "dogtag hose", 4, true,
     sByteRate{128 * 1024, 256 * 1024}, 8, 250, &sSeen::updateBytes, "passes on more than"},
};

class Floods : public Transport, public ::testing::WithParamInterface<sFloodCase> {
  protected:
    // The flooder in the game, and the message it sends over and over: raw data to everyone,
    // or large updates of an object of its own.
    void EnterFlooder(cSessionClient& flooder, std::vector<uint8_t>* message) {
        const sFloodCase& c = GetParam();
        ASSERT_NE(Enter(flooder, c.flooder), 0u);
        if (c.flood == eFlood::kRawData) {
            flooder.Send(sMsgReqGo{});
            *message = BuildNetMessage(sMsgRawData{0, 0, std::vector<uint8_t>(60000, 0x46)});
            return;
        }
        cNetObject object;
        ASSERT_TRUE(GoWithOwnObject(flooder, "HOSE", &object));
        *message = LargeUpdate(object.Header().netId, 1, kMaxCustomDataBytes);
    }
};
}  // namespace

// Nobody is dropped for not reading, each reader still has some of the flood (no more than the
// relay lets through, where its rate is capped), and the server says what it held back.
TEST_P(Floods, NobodyIsDroppedAndTheServerSaysWhatItHeldBack) {
    const sFloodCase& c = GetParam();
    sDpLimits limits;
    limits.maxQueuedBytes = kSmallQueueBytes;
    sOutputLimits output;
    if (c.relay) output.relay = *c.relay;
    ASSERT_NO_FATAL_FAILURE(OpenLimited(&limits, c.relay ? &output : nullptr));
    cSessionClient host;
    ASSERT_EQ(Enter(host, "dogtag host"), 2u);
    host.Send(sMsgReqGo{});
    std::vector<std::unique_ptr<cRawPlayer>> readers;
    ASSERT_TRUE(JoinReaders(*mServer, c.readers, c.readersTakeObjects, &readers));
    cSessionClient flooder;
    std::vector<uint8_t> message;
    ASSERT_NO_FATAL_FAILURE(EnterFlooder(flooder, &message));

    std::atomic<bool> stop{false};
    std::thread flood([&] {
        while (!stop.load()) {
            flooder.Send(message);
            kernel_sleep_ms(c.sendEveryMs);
        }
    });
    const uint32_t start = kernel_tick_count();
    std::vector<sSeen> seen(readers.size());
    bool allIn = true;
    for (int turn = 0; turn < 3 && allIn; ++turn)
        for (size_t i = 0; i < readers.size(); ++i)
            allIn = allIn && readers[i]->Read(c.turnMs, 800 * 1000, std::ref(seen[i]));
    stop.store(true);
    flood.join();
    // What each reader could still have had through a capped relay, read or not.
    const double seconds = (kernel_tick_count() - start) / 1000.0 + 1;
    EXPECT_TRUE(allIn) << Err();
    for (const sSeen& s : seen) {
        EXPECT_GT(s.*c.counted, 0u);
        if (c.relay) {
            EXPECT_LE(s.*c.counted,
                      c.relay->burstBytes + size_t(c.relay->bytesPerSecond * seconds));
        }
    }
    EXPECT_EQ(Err().find("does not read"), std::string::npos) << Err();
    EXPECT_NE(Err().find(c.serverSays), std::string::npos) << Err();
}

INSTANTIATE_TEST_SUITE_P(Transport, Floods, ::testing::ValuesIn(kFloods),
                         [](const ::testing::TestParamInfo<sFloodCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Transport, WorldsDrawnOverAndOverComeAtTheDumpRate) {
    sOutputLimits output;
    output.dump = {512 * 1024, 4u << 20};
    ASSERT_NO_FATAL_FAILURE(OpenLimited(nullptr, &output));
    cSessionClient host;
    ASSERT_EQ(Enter(host, "dogtag host"), 2u);
    sMsgNetIDBlock hostBlock;
    ASSERT_TRUE(IdBlock(host, &hostBlock));
    host.Send(sMsgReqGo{});
    // About 2 MB of world.
    constexpr uint32_t kObjects = 64;
    ASSERT_NO_FATAL_FAILURE(
        CreateObjects(host, hostBlock.firstId, kObjects, "WORLD", kMaxCustomDataBytes / 2));
    cSessionClient greedy;
    ASSERT_NE(Enter(greedy, "dogtag greedy"), 0u);
    cNetObject own;
    ASSERT_TRUE(GoWithOwnObject(greedy, "GREEDY", &own));

    // "Not ready", a move, "ready", over and over for 3 s, reading all it is sent.
    size_t dumped = 0;
    uint32_t loops = 0;
    const uint32_t start = kernel_tick_count();
    while (kernel_tick_count() - start < 3000) {
        greedy.Send(sMsgPlayerReadyObjects{0});
        own.SetPosition(float(++loops), 0, 0);
        uint8_t bytes[256];
        sByteWriter w(bytes, sizeof bytes);
        BuildObjectUpdate(w, kClientStamp, 0, own.Header().netId, own, kNetFlagPosition);
        greedy.Send(std::vector<uint8_t>(bytes, bytes + w.Size()));
        greedy.Send(sMsgPlayerReadyObjects{1});
        uint32_t from;
        std::vector<uint8_t> message;
        while (greedy.Next(&from, &message, loops % 10 ? 0 : 5))
            if (from != kDpIdSystem && NetMessageType(message) == kMultiMessage)
                dumped += message.size();
    }
    const double seconds = (kernel_tick_count() - start) / 1000.0;
    EXPECT_GT(loops, 50u);
    EXPECT_GT(dumped, 0u);
    EXPECT_LE(dumped, output.dump.burstBytes + size_t(output.dump.bytesPerSecond * (seconds + 1)))
        << loops << " loops";
    // The host was kept up to date meanwhile: it still answers at once.
    std::vector<uint8_t> reply;
    host.Send(sMsgReqNetIDBlock{});
    EXPECT_TRUE(host.WaitFor(kNetIDBlock, &reply, 5000));
}

TEST_F(Transport, AKickedPlayerHearsWhyBeforeItIsRemoved) {
    Open({});
    cSessionClient host, rogue;
    ASSERT_EQ(Enter(host), 2u);
    ASSERT_EQ(Enter(rogue, "Tern"), 3u);
    // An answer and then a type no client sends, handled in one go: what the server sends it
    // while it handles them comes first, the kDie next, its removal last.
    std::vector<uint8_t> bundle(kClientBundleBytes);
    cMultiMessageWriter writer(bundle.data(), bundle.size());
    ASSERT_TRUE(writer.Add(sMsgReqNetIDBlock{}));
    ASSERT_TRUE(writer.Add(sMsgPing{1}));
    bundle.resize(writer.Size());
    ASSERT_TRUE(DpSucceeded(rogue.Send(bundle)));
    std::vector<uint8_t> order;
    uint32_t from;
    std::vector<uint8_t> message;
    while (rogue.Next(&from, &message, 5000)) {
        sDpSystemMessage system;
        if (from == kDpIdSystem && DpParseSystemMessage(message, &system) &&
            system.type == kDpSysDestroyPlayer) {
            order.push_back(0);
            break;
        }
        if (from != kDpIdSystem) order.push_back(NetMessageType(message));
    }
    EXPECT_EQ(order, (std::vector<uint8_t>{kNetIDBlock, kDie, 0}));
}

TEST_F(Transport, ShutdownTellsThePlayersBeforeClosing) {
    Open({});
    cSessionClient a, b;
    ASSERT_EQ(Enter(a), 2u);
    ASSERT_EQ(Enter(b, "Tern"), 3u);
    EXPECT_EQ(mServer->Shutdown(), kServerOk);
    for (cSessionClient* c : {&a, &b}) {
        std::vector<uint8_t> die;
        ASSERT_TRUE(c->WaitFor(kDie, &die));
        sMsgDie message;
        ASSERT_TRUE(ParseNetMessage(die, &message));
        EXPECT_EQ(message.reason, kDieShuttingDown);
    }
    // Nothing is sent once stopped, and a second shut-down is harmless.
    std::vector<uint8_t> ping = BuildNetMessage(sMsgPing{1});
    EXPECT_FALSE(mServer->SendToPlayer(2, ping.data(), uint32_t(ping.size())));
    mServer->Shutdown();
}

TEST_F(Transport, FailuresGiveTheirResults) {
    // A port someone else holds: the session cannot open.
    cDpServer holder;
    sDpSessionDesc desc;
    ASSERT_EQ(holder.Open(desc, cDpServer::kDpAnyPort), kDpOk);
    DPNetServer& server = Make({"-port", std::to_string(holder.Port())});
    EXPECT_EQ(server.Startup(), kServerOk);
    EXPECT_EQ(server.StartListening(), kServerListenFailed);
    EXPECT_EQ(Out().find("106"), std::string::npos);
    EXPECT_EQ(server.Shutdown(), kServerOk);
    mServer.reset();
    std::fclose(mOut);
    std::fclose(mErr);
    close(mNull);
    mOut = mErr = nullptr;
    mNull = -1;
    // Never started: nothing to open, and the shut-down says so.
    DPNetServer& idle = Make({});
    EXPECT_EQ(idle.StartListening(), kServerNotStarted);
    EXPECT_EQ(idle.Shutdown(), kServerNotStarted);
}

TEST_F(Transport, RelaysKeepEverySendersOrderWhileTheHeartbeatBeats) {
    // A beat every 50 ms: a player that stopped answering pings for a while would be gone.
    Open({"--heart", "50"});
    constexpr int kPlayers = 4;
    constexpr uint32_t kUpdates = 300;
    GUID instance;
    std::string password;
    ASSERT_TRUE(Address(&instance, &password));
    struct sPlayer {
        cSessionClient client;
        uint32_t netId = 0;
        uint32_t next[kPlayers] = {};  // the update expected next from each player
        uint32_t pings = 0, created = 0, received = 0;
        bool flooding = false;
        bool ordered = true, inGame = true;
    } players[kPlayers];
    std::atomic<int> ready{0}, created{0};
    auto run = [&](int i) {
        sPlayer& p = players[i];
        cSessionClient& c = p.client;
        const uint32_t start = kernel_tick_count();
        auto inTime = [&] { return kernel_tick_count() - start < 20000; };
        // Takes one message (answering pings, noting updates); false when none came.
        auto serve = [&](uint32_t waitMs) {
            std::vector<uint8_t> bytes;
            uint32_t from = 0;
            if (!c.Next(&from, &bytes, waitMs)) return false;
            sMsgPing ping;
            sMsgObjectUpdate update;
            sDpSystemMessage system;
            if (from == kDpIdSystem) {
                if (DpParseSystemMessage(bytes, &system) && system.type == kDpSysDestroyPlayer)
                    p.inGame = false;
            } else if (NetMessageType(bytes) == kPing && ParseNetMessage(bytes, &ping)) {
                if (p.flooding) ++p.pings;
                c.Send(sMsgPingResponse{ping.pingId});
            } else if (NetMessageType(bytes) == kObjectCreate) {
                ++p.created;
            } else if (NetMessageType(bytes) == kObjectUpdate && ParseNetMessage(bytes, &update)) {
                const int owner =
                    int(std::find_if(players, players + kPlayers,
                                     [&](const sPlayer& o) { return o.netId == update.netId; }) -
                        players);
                if (owner == kPlayers || owner == i || update.timeStamp != p.next[owner]++)
                    p.ordered = false;
                ++p.received;
            } else if (NetMessageType(bytes) == kNetIDBlock) {
                sMsgNetIDBlock block;
                if (ParseNetMessage(bytes, &block)) p.netId = block.firstId;
            } else if (NetMessageType(bytes) == kLastObjectSent) {
                ready.fetch_add(1);
            }
            return true;
        };
        if (c.Join(mServer->ListeningPort(), instance, password) != kDpOk ||
            c.CreatePlayer("Pilot" + std::to_string(i)) == 0 || c.WaitForGameId() == 0)
            return;
        c.Send(sMsgReqNetIDBlock{});
        c.Send(sMsgReqGo{});
        c.Send(sMsgPlayerReadyObjects{1});
        while (ready.load() < kPlayers && inTime()) serve(5);
        cNetObject object;
        object.Header().netId = p.netId;
        object.Header().ownerId = c.GameId();
        object.SetTypeName("RELAYED");
        c.Send(BuildNetMessage(ObjectCreateFrom(0, object)));
        while (p.created < kPlayers - 1 && inTime()) serve(5);
        created.fetch_add(1);
        while (created.load() < kPlayers && inTime()) serve(5);
        // The updates go out in short bursts, numbered in their time stamps.
        p.flooding = true;
        for (uint32_t sent = 0; sent < kUpdates && inTime(); ++sent) {
            object.SetPosition(float(sent), 0, 0);
            sByteWriter measure = sByteWriter::Measuring();
            BuildObjectUpdate(measure, kClientStamp, sent, p.netId, object, 0xFFFFFFFF);
            std::vector<uint8_t> bytes(measure.Size());
            sByteWriter w(bytes.data(), bytes.size());
            BuildObjectUpdate(w, kClientStamp, sent, p.netId, object, 0xFFFFFFFF);
            c.Send(bytes);
            while (serve(0)) {
            }
            if (sent % 5 == 4) kernel_sleep_ms(2);
        }
        while (p.received < kUpdates * (kPlayers - 1) && inTime()) serve(20);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kPlayers; ++i) threads.emplace_back(run, i);
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kPlayers; ++i) {
        const sPlayer& p = players[i];
        EXPECT_TRUE(p.inGame) << i;
        EXPECT_TRUE(p.ordered) << i;
        for (int j = 0; j < kPlayers; ++j)
            EXPECT_EQ(p.next[j], j == i ? 0 : kUpdates) << i << " from " << j;
        EXPECT_GT(p.pings, 0u) << i << ": no ping while the updates were relayed";
    }
}

TEST(RandomPassword, FromTheSecureSourceEachTime) {
    char a[kSessionPasswordBytes], b[kSessionPasswordBytes];
    ASSERT_TRUE(DPNetServer::MakeRandomPassword(a, sizeof a));
    ASSERT_TRUE(DPNetServer::MakeRandomPassword(b, sizeof b));
    EXPECT_EQ(std::strlen(a), kRandomPasswordChars);
    EXPECT_STRNE(a, b);
    char tiny[4];
    EXPECT_FALSE(DPNetServer::MakeRandomPassword(tiny, sizeof tiny));
}
