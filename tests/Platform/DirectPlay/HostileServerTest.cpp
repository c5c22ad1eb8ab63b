// The session client against servers that do not keep to the protocol: what comes with the
// join answer, a frame split across the end of the handshake, and a loop that can no longer
// watch its sockets.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "Include/sByteWriter.h"
#include "Platform/DirectPlay.h"
#include "Platform/DirectPlay/Frame.h"
#include "Platform/Kernel.h"
#include "tests/support/HandshakeServer.h"
#include "tests/support/SanitizerLogs.h"

namespace {
constexpr GUID kInstance = {0x0A0B0C0D, 0x1111, 0x2222, {3, 4, 5, 6, 7, 8, 9, 10}};
constexpr uint32_t kWaitMs = 5000;

sDpTiming QuickTiming() {
    sDpTiming t;
    t.connectMs = 1000;
    t.replyMs = 2000;
    t.keepAliveMs = 1000;
    t.lostAfterMs = 10000;
    return t;
}

std::vector<uint8_t> JoinAnswer(int32_t result = kDpOk) {
    return DpFrameU32(kDpFrameJoinReply, uint32_t(result));
}
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<uint8_t> Message(size_t n) {
    std::vector<uint8_t> m(n);
    for (size_t i = 0; i < n; ++i) m[i] = uint8_t(i * 7 + 1);
    return m;
}

struct sGot {
    uint32_t from = 0, to = 0;
    std::vector<uint8_t> bytes;
};
// The next message the client hands out, waited for on its (ever-set) readiness.
bool Next(cDpClient& client, sGot* got, uint32_t waitMs = kWaitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        uint32_t size = 0;
        int32_t r = client.Receive(&got->from, &got->to, nullptr, &size);
        if (r == kDpErrBufferTooSmall) {
            got->bytes.resize(size);
            return client.Receive(&got->from, &got->to, got->bytes.data(), &size) == kDpOk;
        }
        if (r == kDpOk) {
            got->bytes.clear();
            return true;
        }
        if (std::chrono::steady_clock::now() > until) return false;
        kernel_sleep_ms(5);
    }
}

int32_t OpenOn(cHandshakeServer& server, cDpClient& client) {
    client.SetTiming(QuickTiming());
    int32_t r = client.InitializeConnection(server.Address());
    return r == kDpOk ? client.Open(kInstance, "word") : r;
}

bool Eventually(const std::function<bool()>& done, uint32_t ms = kWaitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        kernel_sleep_ms(5);
    }
    return true;
}
}  // namespace

// What a server may send together with its join answer: the join stands only when what came
// with it is the session's own talk.
TEST(HostileServer, WhatComesWithTheJoinAnswer) {
    const std::vector<uint8_t> data = DpFrameData(kDpIdServerPlayer, 0, Message(40));
    const std::vector<uint8_t> lying = DpFrame(kDpFrameData, {});  // too short for a data body
    struct sCase {
        const char* what;
        std::vector<uint8_t> with;
        int32_t open;
    } cases[] = {
        {"nothing", {}, kDpOk},
        {"a keep-alive and a message", Join(DpFrame(kDpFrameKeepAlive), data), kDpOk},
        {"a goodbye", DpFrame(kDpFrameBye), kDpErrConnectionLost},
        {"a message, then a goodbye", Join(data, DpFrame(kDpFrameBye)), kDpErrConnectionLost},
        {"a second join answer", JoinAnswer(), kDpErrConnectionLost},
        {"a second challenge", DpFrame(kDpFrameChallenge, std::vector<uint8_t>(32, 1)),
         kDpErrConnectionLost},
        {"a frame of no kind we know", DpFrame(200, std::vector<uint8_t>(3, 0)),
         kDpErrConnectionLost},
        {"a length past the cap", {0xFF, 0xFF, 0xFF, 0xFF, kDpFrameData}, kDpErrConnectionLost},
        {"a body that does not parse", lying, kDpErrConnectionLost},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        cHandshakeServer server({Join(JoinAnswer(), c.with)});
        cDpClient client;
        ASSERT_EQ(OpenOn(server, client), c.open);
        EXPECT_EQ(client.IsOpen(), c.open == kDpOk);
        if (c.open != kDpOk) {
            // Nothing is left of the session: no loss reported for a session never opened, and
            // the server sees the connection go.
            sGot got;
            EXPECT_FALSE(Next(client, &got, 50));
            EXPECT_TRUE(Eventually([&] { return server.ClientGone(); }));
            continue;
        }
        if (c.with.empty()) continue;
        sGot got;
        ASSERT_TRUE(Next(client, &got));
        EXPECT_EQ(got.from, kDpIdServerPlayer);
        EXPECT_EQ(got.bytes, Message(40));
    }
}

// A frame of which the handshake read only the start: its rest comes later and the stream
// stays in step.
TEST(HostileServer, AFrameSplitAcrossTheEndOfTheHandshake) {
    const std::vector<uint8_t> first = DpFrameData(kDpIdServerPlayer, 0, Message(300));
    const std::vector<uint8_t> second = DpFrameData(kDpIdServerPlayer, 0, Message(20));
    for (size_t cut : {size_t(2), size_t(4), size_t(5), size_t(100), first.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> head = JoinAnswer();
        head.insert(head.end(), first.begin(), first.begin() + std::ptrdiff_t(cut));
        std::vector<uint8_t> tail(first.begin() + std::ptrdiff_t(cut), first.end());
        tail.insert(tail.end(), second.begin(), second.end());
        cHandshakeServer server({head, tail}, 100);
        cDpClient client;
        ASSERT_EQ(OpenOn(server, client), kDpOk);
        sGot got;
        ASSERT_TRUE(Next(client, &got));
        EXPECT_EQ(got.bytes, Message(300));
        ASSERT_TRUE(Next(client, &got));
        EXPECT_EQ(got.bytes, Message(20));
        EXPECT_TRUE(client.IsOpen());
    }
}

// A goodbye after the join, and our own on Close.
TEST(HostileServer, GoodbyesEitherWay) {
    {
        cHandshakeServer server({JoinAnswer(), DpFrame(kDpFrameBye)}, 100);
        cDpClient client;
        ASSERT_EQ(OpenOn(server, client), kDpOk);
        sGot got;
        ASSERT_TRUE(Next(client, &got));
        sDpSystemMessage m;
        ASSERT_TRUE(DpParseSystemMessage(got.bytes, &m));
        EXPECT_EQ(m.type, kDpSysSessionLost);
        EXPECT_EQ(m.reason, kDpDropClosed);
        EXPECT_FALSE(client.IsOpen());
    }
    {
        cHandshakeServer server({JoinAnswer()});
        cDpClient client;
        ASSERT_EQ(OpenOn(server, client), kDpOk);
        ASSERT_TRUE(Eventually([&] { return server.AllWritten(); }));
        client.Close();
        ASSERT_TRUE(Eventually([&] { return server.ClientGone(); }));
        const std::vector<uint8_t> bye = DpFrame(kDpFrameBye);
        const std::vector<uint8_t> heard = server.Heard();
        ASSERT_GE(heard.size(), bye.size());
        EXPECT_TRUE(std::equal(bye.begin(), bye.end(), heard.end() - std::ptrdiff_t(bye.size())));
    }
}

// A loop whose poll fails (here: more descriptors to watch than the process may have) ends
// with the session reported lost, not in silence.
TEST(HostileServer, ALoopThatCannotPollReportsTheSessionLost) {
    // A sanitizer's runtime opens files of its own while the limit stands (the memory maps it
    // reads to check a type, its report): denied them, it reports faults that are not there.
    if (kSanitizedRun) GTEST_SKIP() << "a limit of one descriptor starves the sanitizer's runtime";
    cHandshakeServer server({JoinAnswer()});
    cDpClient client;
    ASSERT_EQ(OpenOn(server, client), kDpOk);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit one = before;
    one.rlim_cur = 1;  // the loop watches two: its wake pipe and the link
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &one), 0);
    const bool lost = Eventually([&] { return !client.IsOpen(); });
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    ASSERT_TRUE(lost);
    sGot got;
    ASSERT_TRUE(Next(client, &got));
    sDpSystemMessage m;
    ASSERT_TRUE(DpParseSystemMessage(got.bytes, &m));
    EXPECT_EQ(m.type, kDpSysSessionLost);
    EXPECT_EQ(m.reason, kDpDropClosed);
    // The server sees the link go too.
    EXPECT_TRUE(Eventually([&] { return server.ClientGone(); }));
    client.Close();
}
