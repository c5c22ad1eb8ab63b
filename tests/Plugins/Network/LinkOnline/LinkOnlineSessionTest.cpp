// A service-launched game played through the DirectPlay networker against the scripted match
// server on loopback, the service answering from its "tenserv.ini".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Include/sPilotRecord.h"
#include "Platform/Kernel.h"
#include "Platform/OnlineService.h"
#include "Plugins/Network/LinkDirect/DirectNetworker.h"
#include "Plugins/Network/LinkOnline/OnlineNetworker.h"
#include "Plugins/Network/NetCommon/GuidText.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "tests/Plugins/Network/Networker/RecordingSink.h"
#include "tests/support/ScriptedMatchServer.h"
#include "tests/support/TempDir.h"

namespace {
// Bounds each Frames wait separately, so a test with several waits may take several times this
// before it gives up.
constexpr uint32_t kWaitMs = 5000;

// Caps a pause and doesn't drop it: a request for 1000 ms sleeps 5 ms, a request for 2 ms sleeps 2
// ms.
void QuickSleep(uint32_t ms) {
    kernel_sleep_ms(std::min<uint32_t>(ms, 5));
}

// A DirectPlay networker whose fixed pauses shrink to almost nothing.
cDPLAYCSNetworker* QuickDirect() {
    // The caller owns the result. All three sets of timings are in place before the pointer is
    // handed out, and so before Init can start any wait.
    auto* n = new cDPLAYCSNetworker();
    sNetworkerTiming t;
    t.sleep = QuickSleep;
    n->SetTiming(t);
    sDirectTiming d;
    d.playerIdWaitMs = 3000;
    d.goWaitMs = 3000;
    n->SetDirectTiming(d);
    sDpTiming session;
    session.connectMs = 500;
    session.replyMs = 2000;
    session.keepAliveMs = 100;
    session.lostAfterMs = 2000;
    n->SetSessionTiming(session);
    return n;
}

// Matches the whole recorded text, kind and numbers included, anywhere in the list. An earlier
// identical call satisfies it too, so each wait below looks for numbers not used before.
bool Heard(const cRecordingSink& sink, const std::string& call) {
    return std::find(sink.calls.begin(), sink.calls.end(), call) != sink.calls.end();
}

// Tests the condition before working, so one that already holds costs no Work. Only the networker
// passed in is worked; the other side of a test gets no turn meanwhile. A timeout returns false,
// which lets ASSERT_TRUE fail the test where it would otherwise hang.
template <class P>
bool Frames(cINetworker& n, P pred) {
    uint32_t start = kernel_tick_count();
    while (!pred()) {
        if (kernel_tick_count() - start > kWaitMs) return false;
        n.Work();
        kernel_sleep_ms(5);
    }
    return true;
}

// Zeroes the whole buffer first, so that no field reaches the networker unset. snprintf cuts a
// long name and terminates it.
sPilotRecordBuffer Pilot(const char* name) {
    sPilotRecordBuffer b;
    std::memset(&b, 0, sizeof b);
    std::snprintf(b.record.name, sizeof b.record.name, "%s", name);
    b.record.flightSlot = 255;
    return b;
}
}  // namespace

TEST(LinkOnlineSession, PlaysThroughTheDirectPlayNetworker) {
    cScriptedMatchServer::sScript script;
    script.password = "Pw16charsLonger!";  // longer than the service's old password field
    cScriptedMatchServer server;
    ASSERT_TRUE(server.Start(script));
    cTempDir temp;
    // The doubled backslash puts a backslash and an "n" in the file; the service turns the pair
    // into a line break, as the options files read back below show. The vtaddr line holds the
    // session as 32 hex digits, a blank, then the password.
    temp.Write("tenserv.ini",
               "action=join\nplayer=Kestrel\ngameoptions=MAP: Isles\\n\n"
               "playeroptions=SIDE: 1\\n\nport=" +
                   std::to_string(server.Port()) + "\nvtaddr=" + GuidToHex32(server.Instance()) +
                   " " + script.password + "\n");
    // The folder is a process-wide setting, so it is set back to empty at the end, before the
    // temporary folder goes away.
    online_set_config_folder(temp.Path());

    auto* direct = QuickDirect();
    // Takes over the DirectPlay networker. The raw pointer is kept just to look inside it while
    // this object lives.
    cTENNetworker ten(direct);
    ten.SetOptionsFolder(temp.Path().string());
    cRecordingSink sink;
    const char* words[] = {"-WINDOWED"};
    ASSERT_EQ(ten.Init(&sink, 1, words), 0);
    // All 16 characters must come through the ini file, the launch and the helper's words uncut.
    EXPECT_EQ(direct->Tokens().password, script.password);
    EXPECT_TRUE(direct->Tokens().hasSession);
    EXPECT_EQ(temp.Read("gameopts.net"), "MAP: Isles\n");
    EXPECT_EQ(temp.Read("playeropts.net"), "SIDE: 1\n");

    sPilotRecordBuffer pilot = Pilot("Local");
    uint32_t id = 0;
    ASSERT_EQ(ten.AddPlayer(&pilot.record, &id), 0);
    // AddPlayer returns once the server has the player; the SendDie call further down relies on
    // this first entry.
    ASSERT_EQ(server.Players().size(), 1u);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(ten.GetHostPlayerID(), id);
    ASSERT_TRUE(Frames(ten, [&] { return ten.IsMapDataReceived(); }));
    char map[256];
    ten.GetMapName(map);
    EXPECT_STREQ(map, "Isles");

    // Another player joins directly; objects travel both ways.
    std::unique_ptr<cDPLAYCSNetworker> other(QuickDirect());
    cRecordingSink otherSink;
    // Named so that the c_str() pointer in the words stays valid through Init.
    const std::string port = std::to_string(server.Port());
    const char* otherWords[] = {"-NETA",      "127.0.0.1", "-NETP",
                                port.c_str(), "-NETPASS",  script.password.c_str()};
    ASSERT_EQ(other->Init(&otherSink, 6, otherWords), 0);
    sPilotRecordBuffer otherPilot = Pilot("Harrier");
    uint32_t otherId = 0;
    ASSERT_EQ(other->AddPlayer(&otherPilot.record, &otherId), 0);

    cNetObject object;
    object.Header().netId = ten.GetNextObjectID();
    object.Header().ownerId = id;
    ASSERT_EQ(ten.Create(1234, &object), 0);
    // Only the receiving side is worked here, so Create must have sent the object without waiting
    // for a Work of its own.
    ASSERT_TRUE(Frames(*other, [&] {
        return Heard(otherSink, "ObjectUpdate 1234 " + std::to_string(object.Header().netId));
    }));
    // The same object goes back under a fresh id from the second networker, so the text looked for
    // can't match the first transfer.
    object.Header().netId = other->GetNextObjectID();
    ASSERT_EQ(other->Update(99, &object, true), 0);
    ASSERT_TRUE(Frames(ten, [&] {
        return Heard(sink, "ObjectUpdate 99 " + std::to_string(object.Header().netId));
    }));
    ASSERT_EQ(ten.Update(100, &object, false), 0);
    // One, for the Update just above: neither the Create nor the update received from the other
    // player counts.
    EXPECT_EQ(ten.GetUpdateCount(), 1);

    // The server ends the game: the host hears it from Work.
    server.SendDie(server.Players()[0], 2);
    // The 2 is the value given to SendDie; the 4 in front is the kind that the networker reports
    // with it.
    ASSERT_TRUE(Frames(ten, [&] { return Heard(sink, "Die 4 2"); }));

    EXPECT_EQ(ten.Shutdown(), 0);
    EXPECT_EQ(cTENNetworker::ProcessNetworker(), nullptr);
    // otherSink is declared after this networker and so is destroyed before it. Shutting down here
    // happens while the sink still exists.
    other->Shutdown();
    online_set_config_folder({});
}
