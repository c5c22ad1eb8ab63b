// The online service's stand-in: parameter texts, service packets, "tenserv.ini" and the
// scripted service's deliveries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/OnlineService.h"
#include "tests/support/TempDir.h"

TEST(OnlineServiceParams, ReadsTheQuotedForm) {
    // The double space before vtaddr checks that the reader takes more than one blank between
    // pairs, and the apostrophe that quotes are doubled when written and halved when read.
    const std::string text = online_param("address", "10.0.0.5") + " " +
                             online_param("port", "2300") + "  " +
                             online_param("vtaddr", "abc it's") + " " + online_param("empty", "");
    EXPECT_EQ(text, "address '10.0.0.5' port '2300'  vtaddr 'abc it''s' empty ''");
    char out[16];
    const struct {
        const char* key;
        // Size of the buffer including the closing zero: 4 leaves room for "10." only.
        int32_t max;
        int32_t result;
        const char* value;
    } kCases[] = {
        {"address", 16, kTenOk, "10.0.0.5"},     {"port", 16, kTenOk, "2300"},
        {"vtaddr", 16, kTenOk, "abc it's"},      {"empty", 16, kTenOk, ""},
        {"address", 4, kTenOk, "10."},         // cut and terminated
        {"add", 16, kTenErrNoParam, ""},       // whole keys only
        {"10.0.0.5", 16, kTenErrNoParam, ""},  // values are no keys
        {"address", 0, kTenErrBadArgument, "?"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        // The mark shows whether the buffer was written: a missing key empties it, while a size of
        // 0 leaves the mark alone.
        std::strcpy(out, "?");
        EXPECT_EQ(tenUtGetStringParam(text.c_str(), c.key, out, c.max), c.result);
        EXPECT_STREQ(out, c.value);
    }
    // What a broken service may send: nothing read past the text, nothing guessed.
    for (const char* bad :
         {"address", "address '10.0", "address 10 port '1'", "'x' port '1'", ""}) {
        SCOPED_TRACE(bad);
        // Each text fails before a port value can be read: a key without a value, a quote never
        // closed, a value without quotes, a value where a key should stand, and nothing at all.
        EXPECT_EQ(tenUtGetStringParam(bad, "port", out, sizeof out), kTenErrNoParam);
        EXPECT_STREQ(out, "");
    }
    EXPECT_EQ(tenUtGetStringParam(nullptr, "port", out, sizeof out), kTenErrBadArgument);
}

TEST(OnlineServiceParams, ServicePackets) {
    sTenServicePacket p;
    std::vector<uint8_t> launch = online_service_packet(kTenServiceLaunch, "port '1'");
    // The command takes two bytes, low byte first, then come the text and a closing zero.
    EXPECT_EQ(launch, (std::vector<uint8_t>{1, 0, 'p', 'o', 'r', 't', ' ', '\'', '1', '\'', 0}));
    ASSERT_EQ(tenUtReadServicePacket(launch.data(), int32_t(launch.size()), &p), kTenOk);
    EXPECT_EQ(p.command, kTenServiceLaunch);
    EXPECT_EQ(p.text, "port '1'");
    std::vector<uint8_t> quit = online_service_packet(kTenServiceQuit, "bye", 0x0102);
    // Quit carries a two-byte value before its text, so 0x0102 becomes 2, 1.
    EXPECT_EQ(quit, (std::vector<uint8_t>{2, 0, 2, 1, 'b', 'y', 'e', 0}));
    ASSERT_EQ(tenUtReadServicePacket(quit.data(), int32_t(quit.size()), &p), kTenOk);
    EXPECT_EQ(p.value, 0x0102);
    EXPECT_EQ(p.text, "bye");
    // A text without its zero ends with the packet.
    const uint8_t open[] = {1, 0, 'a', 'b'};
    ASSERT_EQ(tenUtReadServicePacket(open, 4, &p), kTenOk);
    EXPECT_EQ(p.text, "ab");
    const uint8_t shortQuit[] = {2, 0, 1};
    // Three bytes leave one for the two-byte value; the single byte below cannot even hold the
    // command.
    EXPECT_EQ(tenUtReadServicePacket(shortQuit, 3, &p), kTenErrBadPacket);
    EXPECT_EQ(tenUtReadServicePacket(open, 1, &p), kTenErrBadPacket);
    EXPECT_EQ(tenUtReadServicePacket(nullptr, 4, &p), kTenErrBadPacket);
}

TEST(OnlineServiceConfig, ReadsTheFile) {
    cTempDir temp;
    sTenConfig c;
    EXPECT_FALSE(online_read_config(temp.Path() / "tenserv.ini", &c));
    temp.Write("tenserv.ini",
               "# a game on this machine\r\n"
               "action = create\n"
               "player=Kestrel\n"
               "gameoptions=GAME: 1\\nMAP: Isles\\\\x\n"
               "unknown=1\n"
               "no equals sign\n"
               "playerid=7\n"
               "port=2300\n"
               "vtaddr=0123 pw");  // the last line without its break
    ASSERT_TRUE(online_read_config(temp.Path() / "tenserv.ini", &c));
    EXPECT_EQ(c.action, "create");
    EXPECT_EQ(c.player, "Kestrel");
    // In the file the break is a backslash and an n, and the backslash is doubled; reading turns
    // them into one real line break and one backslash.
    EXPECT_EQ(c.gameOptions, "GAME: 1\nMAP: Isles\\x");
    EXPECT_EQ(c.playerOptions, "");
    EXPECT_EQ(c.playerId, 7);
    // The file gives no address, so this is the default, which stays on this machine.
    EXPECT_EQ(c.address, "127.0.0.1");
    EXPECT_EQ(c.port, "2300");
    EXPECT_EQ(c.vtaddr, "0123 pw");
    // An id must be a whole, non-negative number that fits: one bad id refuses the entire file.
    for (const char* id : {"x", "-1", "99999999999", "7x"}) {
        temp.Write("bad.ini", std::string("playerid=") + id + "\n");
        EXPECT_FALSE(online_read_config(temp.Path() / "bad.ini", &c)) << id;
    }
}

namespace {
// The routines are plain functions with no context argument, so what they hear goes into one
// global list, which each test using them clears first.
std::vector<std::string> gHeard;
void Hook(const char* action, const char* game, const char* player, const char* name, const char*) {
    gHeard.push_back(std::string("hook ") + action + "|" + game + "|" + player + "|" + name);
    // A callback calls back into the library.
    tenArRegisterPlayer("name 'x'");
}
void Entered(int32_t id, int32_t local) {
    gHeard.push_back("entered " + std::to_string(id) + " " + std::to_string(local));
}
void Service(const void* packet, int32_t size) {
    sTenServicePacket p;
    tenUtReadServicePacket(packet, size, &p);
    gHeard.push_back("service " + std::to_string(p.command) + " " + p.text);
}
}  // namespace

TEST(OnlineServiceScript, DeliversOnIdleAndRecordsCalls) {
    gHeard.clear();
    cOnlineServiceScript script;
    tenArSetPregameHookRoutine(Hook);
    tenArSetPlayerEnteredRoutine(Entered);
    // Deliveries may be queued before the arena starts; they wait for the first idle call after
    // InitArena.
    script.PushPregameHook("join", "G", "P", "N");
    script.PushPlayerEntered(3, true);
    script.PushPlayerLeft(3);  // no routine: nothing happens
    EXPECT_EQ(tenArIdleArena(), kTenErrNotStarted);
    EXPECT_TRUE(gHeard.empty());
    // Makes RegisterGame answer 9; the call is still recorded below.
    script.Fail("RegisterGame", 9);
    ASSERT_EQ(tenArInitArena("TEN Game"), kTenOk);
    EXPECT_EQ(tenArIdleArena(), kTenOk);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"hook join|G|P|N", "entered 3 1"}));
    EXPECT_EQ(tenArRegisterGame(""), 9);
    // The player is registered from inside the hook, during the idle call, so it stands between
    // InitArena and RegisterGame. Idle calls leave no record.
    EXPECT_EQ(script.Calls(),
              (std::vector<std::string>{"SetPregameHookRoutine", "SetPlayerEnteredRoutine",
                                        "InitArena TEN Game", "RegisterPlayer name 'x'",
                                        "RegisterGame "}));
    // Stopping drops what was not delivered.
    script.PushPlayerEntered(4, false);
    EXPECT_EQ(tenArExitArena(), kTenOk);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(tenArIdleArena(), kTenErrNotStarted);
}

TEST(OnlineServiceScript, FileModeQueuesTheConfiguredGame) {
    gHeard.clear();
    cTempDir temp;
    online_set_config_folder(temp.Path());
    tenArSetPregameHookRoutine(Hook);
    tenArSetPlayerEnteredRoutine(Entered);
    tenArSetServicePacketRoutine(Service);
    EXPECT_EQ(tenArInitArena("TEN Game"), kTenErrNoService);  // no file: no service
    temp.Write("tenserv.ini", "player=Kestrel\nplayerid=4\nport=2300\nvtaddr=abc it's\n");
    ASSERT_EQ(tenArInitArena("TEN Game"), kTenOk);
    EXPECT_EQ(tenArIdleArena(), kTenOk);
    // One start queues three deliveries in this order. The action is join though the file names
    // none, and the packet takes the default address and doubles the quote in vtaddr.
    EXPECT_EQ(gHeard, (std::vector<std::string>{
                          "hook join|||Kestrel", "entered 4 1",
                          "service 1 address '127.0.0.1' port '2300' vtaddr 'abc it''s'"}));
    EXPECT_EQ(tenArExitArena(), kTenOk);
    // The folder is a setting that outlasts the test, so it is set back and later starts do not
    // look in this test's temporary folder.
    online_set_config_folder({});
}
