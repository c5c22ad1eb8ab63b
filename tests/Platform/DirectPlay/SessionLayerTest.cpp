// The session layer on loopback: a server object and client objects in one process.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "Include/sByteWriter.h"
#include "Platform/DirectPlay.h"
#include "Platform/DirectPlay/Frame.h"
#include "Platform/DirectPlay/Link.h"
#include "Platform/Kernel.h"

namespace {
constexpr GUID kApp = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kOtherApp = {0x99999999, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr uint32_t kWaitMs = 5000;

sDpTiming FastTiming() {
    sDpTiming t;
    t.connectMs = 1000;
    t.replyMs = 2000;
    t.keepAliveMs = 50;
    t.lostAfterMs = 1500;
    t.joinMs = 1200;
    return t;
}

std::vector<uint8_t> Address(const char* host, uint32_t port) {
    std::vector<sDpAddressElement> e = {{kDpAidServiceProvider, &kDpSpTcpIp, sizeof(GUID)},
                                        {kDpAidINet, host, uint32_t(std::strlen(host) + 1)}};
    if (port) e.push_back({kDpAidINetPort, &port, 4});
    uint32_t size = 0;
    DpCreateCompoundAddress(e.data(), uint32_t(e.size()), nullptr, &size);
    std::vector<uint8_t> out(size);
    DpCreateCompoundAddress(e.data(), uint32_t(e.size()), out.data(), &size);
    return out;
}

struct sGot {
    uint32_t from = 0, to = 0;
    std::vector<uint8_t> bytes;
    bool System() const { return from == kDpIdSystem; }
    sDpSystemMessage Sys() const {
        sDpSystemMessage m;
        EXPECT_TRUE(DpParseSystemMessage(bytes, &m));
        return m;
    }
};

// Waits on the event for the next message of either kind of object. A test declares a client's
// event before the client: the client's thread may set it until the client is gone.
template <class T>
bool Next(T& side, cKernelEvent& event, sGot* got, uint32_t waitMs = kWaitMs) {
    uint32_t start = kernel_tick_count();
    for (;;) {
        uint32_t size = 0;
        int32_t r = side.Receive(&got->from, &got->to, nullptr, &size);
        if (r == kDpErrBufferTooSmall) {
            got->bytes.resize(size);
            r = side.Receive(&got->from, &got->to, got->bytes.data(), &size);
            return r == kDpOk;
        }
        if (r == kDpOk) {  // an empty message
            got->bytes.clear();
            return true;
        }
        uint32_t spent = kernel_tick_count() - start;
        if (spent >= waitMs) return false;
        event.Wait(waitMs - spent);
    }
}

class SessionLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        mServer.SetTiming(mTiming);
        mServer.SetLimits(mLimits);
        sDpSessionDesc desc;
        desc.application = kApp;
        desc.name = "VT Server";
        desc.password = mPassword;
        desc.maxPlayers = 4;
        ASSERT_EQ(mServer.Open(desc, cDpServer::kDpAnyPort), kDpOk);
        ASSERT_EQ(mServer.CreateServerPlayer(&mServerEvent), kDpOk);
        mPort = mServer.Port();
    }

    // A client that has found the session and joined it.
    int32_t Join(cDpClient& client, const std::string& password) {
        client.SetTiming(FastTiming());
        int32_t r = client.InitializeConnection(Address("127.0.0.1", mPort));
        if (r != kDpOk) return r;
        GUID found{};
        bool any = false;
        r = client.EnumSessions(kApp, password, [&](const sDpSessionDesc* s, bool timedOut) {
            if (timedOut) return false;
            found = s->instance;
            any = true;
            return false;
        });
        if (r != kDpOk) return r;
        if (!any) return kDpErrNoSessions;
        return client.Open(found, password);
    }
    uint32_t AddPlayer(cDpClient& client, cKernelEvent& event, const char* name = "Pilot") {
        uint32_t id = 0;
        uint8_t data[kDpPlayerDataBytes] = {1, 0, 0, 0, 9, 0, 0, 0};
        EXPECT_EQ(client.CreatePlayer(&id, name, &event, data), kDpOk);
        return id;
    }
    // A client joined with its player, whose creation the server has seen: the player's id.
    uint32_t JoinedPlayer(cDpClient& client, cKernelEvent& event) {
        EXPECT_EQ(Join(client, mPassword), kDpOk);
        const uint32_t id = AddPlayer(client, event);
        EXPECT_EQ(ServerNext().Sys().type, kDpSysCreatePlayer);
        return id;
    }
    // A peer that speaks the protocol by hand on its own socket, joined with a player.
    void JoinByHand(cDpFrameReader& reader, int* fd, uint32_t* id) {
        sDpSessionDesc desc;
        ASSERT_EQ(mServer.GetSessionDesc(&desc), kDpOk);
        *fd = DpConnect("127.0.0.1", mPort, 1000);
        ASSERT_GE(*fd, 0);
        sDpFrame f;
        tDpDigest challenge;
        ASSERT_TRUE(DpWriteAll(*fd, DpFrameGuid(kDpFrameJoinRequest, desc.instance), 1000));
        ASSERT_TRUE(DpReadFrame(*fd, reader, &f, 1000));
        ASSERT_TRUE(DpParseDigest(f.body, &challenge));
        ASSERT_TRUE(DpWriteAll(
            *fd, DpFrame(kDpFrameJoinProof, DpJoinProof(mPassword, challenge, desc.instance)),
            1000));
        ASSERT_TRUE(DpReadFrame(*fd, reader, &f, 1000));
        ASSERT_EQ(f.kind, kDpFrameJoinReply);
        uint8_t data[kDpPlayerDataBytes] = {};
        ASSERT_TRUE(DpWriteAll(*fd, DpFrameCreatePlayer(data, "Mute"), 1000));
        ASSERT_TRUE(DpReadFrame(*fd, reader, &f, 1000));
        int32_t result;
        ASSERT_TRUE(DpParsePlayerCreated(f.body, &result, id));
        ASSERT_EQ(result, kDpOk);
    }
    // The next message the server application sees.
    sGot ServerNext() {
        sGot got;
        EXPECT_TRUE(Next(mServer, mServerEvent, &got));
        return got;
    }

    sDpTiming mTiming = FastTiming();  // the server's
    sDpLimits mLimits;
    std::string mPassword = "MixedCase";
    cKernelEvent mServerEvent{false};
    cDpServer mServer;
    uint16_t mPort = 0;
};

// For a peer that stays silent on purpose: the server must not drop it as lost while the test
// still looks at it, however slowly the machine runs.
class PatientSessionLayer : public SessionLayer {
  protected:
    PatientSessionLayer() { mTiming.lostAfterMs = 60000; }
};

// With room for what the test queues at once, whatever the machine's speed: what it looks at
// is how the sockets hold the rest back.
class RoomySessionLayer : public SessionLayer {
  protected:
    RoomySessionLayer() { mLimits.maxQueuedBytes = size_t(256) << 20; }
};

// A small bound on what waits for one peer, for the peers that never read.
class BoundedSessionLayer : public PatientSessionLayer {
  protected:
    static constexpr size_t kBound = size_t(1) << 20;
    BoundedSessionLayer() { mLimits.maxQueuedBytes = kBound; }
};

// Room for much to wait for each peer, but little for all of them together.
class BudgetedSessionLayer : public PatientSessionLayer {
  protected:
    static constexpr size_t kBudget = size_t(2) << 20;
    BudgetedSessionLayer() {
        mLimits.maxQueuedBytes = size_t(64) << 20;
        mLimits.maxTotalQueuedBytes = kBudget;
    }
};

// A connection opened by hand and nothing more: 0 when it could not be made.
int RawConnect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Milliseconds until the server hangs up on fd (reading and dropping what it sends), or
// waitMs when it has not by then; keepAliveEveryMs sends the peer's keep-alives meanwhile.
uint32_t MsUntilHungUp(int fd, uint32_t waitMs, uint32_t keepAliveEveryMs = 0) {
    uint32_t start = kernel_tick_count(), lastSent = start;
    for (;;) {
        uint32_t now = kernel_tick_count();
        if (now - start >= waitMs) return waitMs;
        if (keepAliveEveryMs && now - lastSent >= keepAliveEveryMs) {
            DpWriteAll(fd, DpFrame(kDpFrameKeepAlive), 100);
            lastSent = now;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        uint8_t bytes[4096];
        ssize_t n = read(fd, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return now - start;
    }
}
}  // namespace

TEST_F(SessionLayer, EnumerationListsOnlyJoinableSessionsOfTheApplication) {
    cDpClient client;
    client.SetTiming(FastTiming());
    ASSERT_EQ(client.InitializeConnection(Address("127.0.0.1", mPort)), kDpOk);
    auto count = [&](const GUID& app, const std::string& password) {
        int listed = 0, timeOuts = 0;
        EXPECT_EQ(client.EnumSessions(app, password,
                                      [&](const sDpSessionDesc* s, bool timedOut) {
                                          if (timedOut) {
                                              ++timeOuts;
                                          } else {
                                              ++listed;
                                              EXPECT_EQ(s->name, "VT Server");
                                              EXPECT_TRUE(s->password.empty());
                                          }
                                          return true;
                                      }),
                  kDpOk);
        EXPECT_EQ(timeOuts, 1);
        return listed;
    };
    EXPECT_EQ(count(kApp, "MixedCase"), 1);
    EXPECT_EQ(count(kOtherApp, "MixedCase"), 0);
    EXPECT_EQ(count(kApp, ""), 0);  // it asks for a password
    sDpSessionDesc desc;
    ASSERT_EQ(mServer.GetSessionDesc(&desc), kDpOk);
    desc.flags |= kDpSessionJoinDisabled;
    ASSERT_EQ(mServer.SetSessionDesc(desc), kDpOk);
    EXPECT_EQ(count(kApp, "MixedCase"), 0);

    // Nobody listening: no sessions, and no error either.
    cDpClient lonely;
    lonely.SetTiming(FastTiming());
    mServer.Close();
    ASSERT_EQ(lonely.InitializeConnection(Address("127.0.0.1", mPort)), kDpOk);
    int timeOuts = 0;
    EXPECT_EQ(lonely.EnumSessions(kApp, "",
                                  [&](const sDpSessionDesc*, bool t) {
                                      timeOuts += t;
                                      return true;
                                  }),
              kDpOk);
    EXPECT_EQ(timeOuts, 1);
}

TEST_F(SessionLayer, JoinChecksThePasswordExactly) {
    const struct {
        const char* password;
        int32_t result;
    } kCases[] = {{"MixedCase", kDpOk},
                  {"MIXEDCASE", kDpErrInvalidPassword},
                  {"mixedcase", kDpErrInvalidPassword},
                  {"MixedCas", kDpErrInvalidPassword}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.password);
        cDpClient client;
        EXPECT_EQ(Join(client, c.password), c.result);
        EXPECT_EQ(client.IsOpen(), c.result == kDpOk);
    }
    // A wrong instance is no session at all.
    cDpClient client;
    client.SetTiming(FastTiming());
    ASSERT_EQ(client.InitializeConnection(Address("127.0.0.1", mPort)), kDpOk);
    EXPECT_EQ(client.Open(kOtherApp, "MixedCase"), kDpErrNoSessions);
}

TEST_F(SessionLayer, PlayersAreCreatedAndDestroyedOnBothSides) {
    cKernelEvent eventA{false}, eventB{false};
    cDpClient a, b;
    ASSERT_EQ(Join(a, mPassword), kDpOk);
    ASSERT_EQ(Join(b, mPassword), kDpOk);
    uint32_t idA = AddPlayer(a, eventA, "Alpha");
    uint32_t idB = AddPlayer(b, eventB, "Bravo");
    EXPECT_GE(idA, 2u);
    EXPECT_GE(idB, 2u);
    EXPECT_NE(idA, idB);

    sDpSystemMessage created = ServerNext().Sys();
    EXPECT_EQ(created.type, kDpSysCreatePlayer);
    EXPECT_EQ(created.playerId, idA);
    EXPECT_EQ(created.text, "Alpha");
    EXPECT_EQ(created.data[0], 1);
    EXPECT_EQ(created.data[4], 9);
    EXPECT_EQ(ServerNext().Sys().playerId, idB);

    // The client's own leaving.
    ASSERT_EQ(a.DestroyPlayer(idA), kDpOk);
    sDpSystemMessage gone = ServerNext().Sys();
    EXPECT_EQ(gone.type, kDpSysDestroyPlayer);
    EXPECT_EQ(gone.playerId, idA);

    // The server's removal: the client hears of its own destruction and no session loss.
    ASSERT_EQ(mServer.DestroyPlayer(idB), kDpOk);
    sGot got;
    ASSERT_TRUE(Next(b, eventB, &got));
    EXPECT_EQ(got.Sys().type, kDpSysDestroyPlayer);
    EXPECT_EQ(got.Sys().playerId, idB);
    EXPECT_FALSE(Next(b, eventB, &got, 800));
    EXPECT_EQ(mServer.Send(kDpIdServerPlayer, idB, std::vector<uint8_t>{1}), kDpErrInvalidPlayer);
}

TEST_F(SessionLayer, ManyMessagesArriveWholeAndInOrder) {
    cKernelEvent event{false};
    cDpClient client;
    ASSERT_EQ(Join(client, mPassword), kDpOk);
    uint32_t id = AddPlayer(client, event);
    ServerNext();  // the creation
    constexpr uint32_t kCount = 10000;
    std::thread sender([&] {
        for (uint32_t i = 0; i < kCount; ++i) {
            std::vector<uint8_t> m(4 + i % 300, uint8_t(i));
            std::memcpy(m.data(), &i, 4);
            ASSERT_TRUE(DpSucceeded(client.Send(id, kDpIdServerPlayer, m)));
        }
    });
    for (uint32_t i = 0; i < kCount; ++i) {
        sGot got;
        ASSERT_TRUE(Next(mServer, mServerEvent, &got)) << i;
        ASSERT_EQ(got.from, id);
        ASSERT_EQ(got.bytes.size(), 4 + i % 300);
        uint32_t n;
        std::memcpy(&n, got.bytes.data(), 4);
        ASSERT_EQ(n, i);
    }
    sender.join();

    // And the other way, with one message larger than a receive buffer of 64 KiB.
    std::vector<uint8_t> big(200000, 0x5a);
    ASSERT_TRUE(DpSucceeded(mServer.Send(kDpIdServerPlayer, id, big)));
    ASSERT_TRUE(DpSucceeded(mServer.Send(kDpIdServerPlayer, id, std::vector<uint8_t>{7})));
    ASSERT_TRUE(event.Wait(kWaitMs));
    std::vector<uint8_t> small(65536);
    uint32_t size = uint32_t(small.size()), from = 0, to = 0;
    for (int i = 0; i < 100 && client.Receive(&from, &to, small.data(), &size) == kDpErrNoMessages;
         ++i) {
        kernel_sleep_ms(20);
        size = uint32_t(small.size());
    }
    // Too small: the size needed comes back and the message stays first.
    ASSERT_EQ(size, big.size());
    sGot got;
    ASSERT_TRUE(Next(client, event, &got));
    EXPECT_EQ(got.bytes, big);
    EXPECT_EQ(got.from, kDpIdServerPlayer);
    ASSERT_TRUE(Next(client, event, &got));
    EXPECT_EQ(got.bytes, std::vector<uint8_t>{7});
}

TEST_F(SessionLayer, EverythingAPeerSaidBeforeItHungUpIsHeardFirstAndInOrder) {
    // The largest message (many reads long), then small ones, then the end of the stream, all
    // in one go: the server hears every message, in order, before the player is gone.
    cDpFrameReader reader;
    uint32_t id = 0;
    int fd = -1;
    ASSERT_NO_FATAL_FAILURE(JoinByHand(reader, &fd, &id));
    EXPECT_EQ(ServerNext().Sys().type, kDpSysCreatePlayer);
    const std::vector<uint8_t> big(kDpMaxMessageBytes, 0x42);
    std::vector<uint8_t> said = DpFrameData(id, kDpIdServerPlayer, big);
    constexpr uint8_t kSmall = 100;
    for (uint8_t i = 0; i < kSmall; ++i) {
        const std::vector<uint8_t> frame = DpFrameData(id, kDpIdServerPlayer, std::vector{i});
        said.insert(said.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE(DpWriteAll(fd, said, kWaitMs));
    shutdown(fd, SHUT_WR);
    sGot got = ServerNext();
    EXPECT_EQ(got.from, id);
    EXPECT_EQ(got.bytes, big);
    for (uint8_t i = 0; i < kSmall; ++i) {
        got = ServerNext();
        ASSERT_EQ(got.bytes, std::vector{i}) << int(i);
    }
    sDpSystemMessage gone = ServerNext().Sys();
    EXPECT_EQ(gone.type, kDpSysDestroyPlayer);
    EXPECT_EQ(gone.playerId, id);
    EXPECT_EQ(gone.reason, kDpDropClosed);
    EXPECT_LT(MsUntilHungUp(fd, kWaitMs), kWaitMs);
    DpCloseSocket(fd);
}

TEST_F(SessionLayer, ChatReachesTheAddressedPlayer) {
    cKernelEvent event{false};
    cDpClient client;
    ASSERT_EQ(Join(client, mPassword), kDpOk);
    uint32_t id = AddPlayer(client, event);
    ASSERT_EQ(mServer.SendChatMessage(kDpIdServerPlayer, id, std::to_string(id)), kDpPending);
    sGot got;
    ASSERT_TRUE(Next(client, event, &got));
    ASSERT_TRUE(got.System());
    sDpSystemMessage chat = got.Sys();
    EXPECT_EQ(chat.type, kDpSysChat);
    EXPECT_EQ(chat.toId, id);
    EXPECT_EQ(chat.text, std::to_string(id));
    EXPECT_EQ(mServer.SendChatMessage(kDpIdServerPlayer, 999, "x"), kDpErrInvalidPlayer);
}

TEST_F(SessionLayer, GroupsKeepTheirMembers) {
    cKernelEvent event{false};
    cDpClient client;
    ASSERT_EQ(Join(client, mPassword), kDpOk);
    uint32_t id = AddPlayer(client, event);
    uint32_t group = 0;
    ASSERT_EQ(mServer.CreateGroup(&group), kDpOk);
    EXPECT_NE(group, id);
    EXPECT_EQ(mServer.AddPlayerToGroup(group, id), kDpOk);
    EXPECT_EQ(mServer.AddPlayerToGroup(group, 999), kDpErrInvalidPlayer);
    EXPECT_EQ(mServer.GroupMembers(group), std::vector<uint32_t>{id});
    // A player that goes leaves its groups.
    ASSERT_EQ(client.DestroyPlayer(id), kDpOk);
    ServerNext();
    ServerNext();
    EXPECT_TRUE(mServer.GroupMembers(group).empty());
    EXPECT_EQ(mServer.DestroyGroup(group), kDpOk);
    EXPECT_EQ(mServer.DestroyGroup(group), kDpErrInvalidPlayer);
}

TEST_F(SessionLayer, LostLinksAreReportedOnBothSides) {
    cKernelEvent event{false};
    cDpClient client;
    ASSERT_EQ(Join(client, mPassword), kDpOk);
    uint32_t id = AddPlayer(client, event);
    ServerNext();
    // The server goes away: the client is told its session is lost.
    mServer.Close();
    sGot got;
    ASSERT_TRUE(Next(client, event, &got));
    EXPECT_EQ(got.Sys().type, kDpSysSessionLost);
    EXPECT_FALSE(client.IsOpen());
    EXPECT_EQ(client.Send(id, kDpIdServerPlayer, std::vector<uint8_t>{1}), kDpErrConnectionLost);
}

TEST_F(SessionLayer, AClientThatVanishesOrFallsSilentLosesItsPlayer) {
    {
        cKernelEvent event{false};
        cDpClient client;
        ASSERT_EQ(Join(client, mPassword), kDpOk);
        uint32_t id = AddPlayer(client, event);
        EXPECT_EQ(ServerNext().Sys().type, kDpSysCreatePlayer);
        client.Close();
        sDpSystemMessage gone = ServerNext().Sys();
        EXPECT_EQ(gone.type, kDpSysDestroyPlayer);
        EXPECT_EQ(gone.playerId, id);
    }
    // A peer that joins and then says nothing at all is dropped after the silence limit.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(mPort);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    uint8_t bytes[64];
    uint32_t start = kernel_tick_count();
    ssize_t n;
    while ((n = read(fd, bytes, sizeof bytes)) > 0) {  // keep-alives, then nothing
    }
    EXPECT_EQ(n, 0);  // hung up on
    EXPECT_LT(kernel_tick_count() - start, 4000u);
    close(fd);
}

TEST_F(SessionLayer, GarbageAndOversizeFramesCloseOnlyTheirLink) {
    cKernelEvent event{false};
    cDpClient good;
    ASSERT_EQ(Join(good, mPassword), kDpOk);
    uint32_t id = AddPlayer(good, event);
    ServerNext();

    const std::vector<uint8_t> kHostile[] = {
        {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'},    // a stranger
        {0xff, 0xff, 0xff, 0xff, kDpFrameData},                // 4 GiB announced
        DpFrame(kDpFrameData, std::vector<uint8_t>{1, 2}),     // a body that does not parse
        DpFrame(kDpFrameJoinProof, std::vector<uint8_t>(32)),  // a proof unasked for
    };
    for (const auto& bytes : kHostile) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(mPort);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        uint8_t sink[64];
        ssize_t n;
        while ((n = read(fd, sink, sizeof sink)) > 0) {
        }
        EXPECT_EQ(n, 0);  // closed by the server
        close(fd);
    }
    // The joined client never noticed.
    ASSERT_TRUE(DpSucceeded(good.Send(id, kDpIdServerPlayer, std::vector<uint8_t>{42})));
    sGot got = ServerNext();
    EXPECT_EQ(got.from, id);
    EXPECT_EQ(got.bytes, std::vector<uint8_t>{42});
    EXPECT_EQ(good.Send(id, kDpIdServerPlayer, std::vector<uint8_t>(kDpMaxMessageBytes + 1)),
              kDpErrInvalidParams);
}

TEST_F(SessionLayer, TheSenderIsTheLinksOwnPlayer) {
    cKernelEvent eventA{false}, eventB{false};
    cDpClient a, b;
    ASSERT_EQ(Join(a, mPassword), kDpOk);
    ASSERT_EQ(Join(b, mPassword), kDpOk);
    uint32_t idA = AddPlayer(a, eventA);
    uint32_t idB = AddPlayer(b, eventB);
    ServerNext();
    ServerNext();
    // A client cannot speak for another player.
    EXPECT_EQ(a.Send(idB, kDpIdServerPlayer, std::vector<uint8_t>{1}), kDpErrInvalidPlayer);
    EXPECT_EQ(a.DestroyPlayer(idB), kDpErrInvalidPlayer);
    ASSERT_TRUE(DpSucceeded(a.Send(idA, kDpIdServerPlayer, std::vector<uint8_t>{1})));
    EXPECT_EQ(ServerNext().from, idA);
}

TEST_F(PatientSessionLayer, TheSendQueueCountsWhatIsNotYetWritten) {
    cKernelEvent event{false};
    cDpClient client;
    ASSERT_EQ(Join(client, mPassword), kDpOk);
    AddPlayer(client, event);
    ServerNext();
    uint32_t count = 99, bytes = 99;
    // Idle: nothing waiting once the loop has written.
    for (int i = 0; i < 50 && (client.GetMessageQueue(&count, &bytes), count != 0); ++i)
        kernel_sleep_ms(10);
    EXPECT_EQ(count, 0u);

    // A peer that joins by hand and then reads nothing: the server's writes back up.
    cDpFrameReader reader;
    uint32_t id = 0;
    int fd = -1;
    ASSERT_NO_FATAL_FAILURE(JoinByHand(reader, &fd, &id));
    std::vector<uint8_t> chunk(65536, 1);
    for (int i = 0; i < 200; ++i) mServer.Send(kDpIdServerPlayer, id, chunk);
    kernel_sleep_ms(100);
    ASSERT_EQ(mServer.GetMessageQueue(id, &count, &bytes), kDpOk);
    EXPECT_GT(count, 1u);
    EXPECT_GT(bytes, 1000u);
    DpCloseSocket(fd);
    client.Close();  // with traffic in flight: returns
}

TEST_F(SessionLayer, TheSessionFillsUp) {
    sDpSessionDesc desc;
    ASSERT_EQ(mServer.GetSessionDesc(&desc), kDpOk);
    desc.maxPlayers = 1;
    ASSERT_EQ(mServer.SetSessionDesc(desc), kDpOk);
    cKernelEvent event{false};
    cDpClient a, b;
    ASSERT_EQ(Join(a, mPassword), kDpOk);
    AddPlayer(a, event);
    b.SetTiming(FastTiming());
    ASSERT_EQ(b.InitializeConnection(Address("127.0.0.1", mPort)), kDpOk);
    ASSERT_EQ(mServer.GetSessionDesc(&desc), kDpOk);
    EXPECT_EQ(b.Open(desc.instance, mPassword), kDpErrSessionFull);
}

TEST_F(RoomySessionLayer, AFloodWaitsInTheSocketNotInMemory) {
    cKernelEvent event{false};
    cDpClient client;
    ASSERT_EQ(Join(client, mPassword), kDpOk);
    uint32_t id = AddPlayer(client, event);
    ServerNext();
    // More than the client buffers unread: the rest stays with the sender.
    constexpr uint32_t kCount = 800;
    std::vector<uint8_t> chunk(65536);
    for (uint32_t i = 0; i < kCount; ++i) {
        std::memcpy(chunk.data(), &i, 4);
        ASSERT_TRUE(DpSucceeded(mServer.Send(kDpIdServerPlayer, id, chunk)));
    }
    uint32_t count = 0, bytes = 0;
    kernel_sleep_ms(300);
    ASSERT_EQ(mServer.GetMessageQueue(id, &count, &bytes), kDpOk);
    EXPECT_GT(count, 1u);
    // Still joined after longer than the silence limit, and everything arrives in order.
    kernel_sleep_ms(FastTiming().lostAfterMs + 200);
    EXPECT_TRUE(client.IsOpen());
    for (uint32_t i = 0; i < kCount; ++i) {
        sGot got;
        ASSERT_TRUE(Next(client, event, &got)) << i;
        ASSERT_FALSE(got.System()) << i;
        uint32_t n;
        std::memcpy(&n, got.bytes.data(), 4);
        ASSERT_EQ(n, i);
    }
}

TEST_F(SessionLayer, LastWordsReachAKickedPlayerBeforeTheClose) {
    cKernelEvent event{false};
    cDpClient client;
    ASSERT_EQ(Join(client, mPassword), kDpOk);
    uint32_t id = AddPlayer(client, event);
    EXPECT_EQ(ServerNext().Sys().type, kDpSysCreatePlayer);
    // A message, then the kick, then the close: flushed, the client hears both.
    std::vector<uint8_t> last(200000, 0x42);
    ASSERT_EQ(mServer.Send(kDpIdServerPlayer, id, last), kDpPending);
    ASSERT_EQ(mServer.DestroyPlayer(id), kDpOk);
    EXPECT_TRUE(mServer.Flush(kWaitMs));
    mServer.Close();
    sGot got;
    ASSERT_TRUE(Next(client, event, &got));
    EXPECT_EQ(got.bytes, last);
    ASSERT_TRUE(Next(client, event, &got));
    EXPECT_EQ(got.Sys().type, kDpSysDestroyPlayer);
    EXPECT_TRUE(mServer.Flush(0)) << "nothing left once closed";
}

TEST_F(SessionLayer, AKickedFlooderStillHearsItsLastWords) {
    // A peer floods the server until the application's queue is full, so the rest of what it
    // sends waits unread in the server's socket; the server then kicks it with a message too
    // big to sit in the peer's socket at once. Closing with input unread would reset the
    // connection and throw the rest away.
    cDpFrameReader reader;
    uint32_t id = 0;
    int fd = -1;
    ASSERT_NO_FATAL_FAILURE(JoinByHand(reader, &fd, &id));
    std::vector<uint8_t> flood(60000, 7);
    const std::vector<uint8_t> frame = DpFrameData(id, kDpIdServerPlayer, flood);
    for (size_t sent = 0; sent < kDpMaxUnreadBytes + (4u << 20); sent += frame.size())
        if (!DpWriteAll(fd, frame, 500)) break;  // the server stopped reading: enough
    const std::vector<uint8_t> last(kDpMaxMessageBytes, 0x42);
    ASSERT_EQ(mServer.Send(kDpIdServerPlayer, id, last), kDpPending);
    ASSERT_EQ(mServer.DestroyPlayer(id), kDpOk);
    sDpFrame f;
    ASSERT_TRUE(DpReadFrame(fd, reader, &f, kWaitMs));
    ASSERT_EQ(f.kind, kDpFrameData);
    uint32_t from = 0, to = 0;
    std::span<const uint8_t> message;
    ASSERT_TRUE(DpParseData(f.body, &from, &to, &message));
    EXPECT_TRUE(std::equal(message.begin(), message.end(), last.begin(), last.end()));
    ASSERT_TRUE(DpReadFrame(fd, reader, &f, kWaitMs));
    EXPECT_EQ(f.kind, kDpFrameDestroyPlayer);
    DpCloseSocket(fd);
    EXPECT_TRUE(mServer.Flush(kWaitMs));
}

TEST_F(BoundedSessionLayer, APeerThatDoesNotReadIsDroppedAtItsQueueBound) {
    cDpFrameReader reader;
    uint32_t id = 0;
    int fd = -1;
    ASSERT_NO_FATAL_FAILURE(JoinByHand(reader, &fd, &id));
    EXPECT_EQ(ServerNext().Sys().type, kDpSysCreatePlayer);
    // Far more than its socket takes: the rest waits for it, up to the bound and no further.
    const std::vector<uint8_t> chunk(65536, 3);
    int32_t r = kDpPending;
    int sent = 0;
    for (; sent < 1000 && DpSucceeded(r); ++sent) r = mServer.Send(kDpIdServerPlayer, id, chunk);
    EXPECT_EQ(r, kDpErrConnectionLost);
    EXPECT_LT(size_t(sent) * chunk.size(), kBound + (size_t(16) << 20)) << "sockets and bound";
    sDpSystemMessage gone = ServerNext().Sys();
    EXPECT_EQ(gone.type, kDpSysDestroyPlayer);
    EXPECT_EQ(gone.playerId, id);
    EXPECT_EQ(gone.reason, kDpDropQueueFull);
    uint32_t count = 0, bytes = 0;
    EXPECT_EQ(mServer.GetMessageQueue(id, &count, &bytes), kDpErrInvalidPlayer);
    EXPECT_LT(MsUntilHungUp(fd, kWaitMs), kWaitMs);
    DpCloseSocket(fd);
}

TEST_F(BudgetedSessionLayer, OverTheTotalBudgetThePeersReadingLeastAreDropped) {
    // Three peers that never read, and one client that reads all along.
    cDpFrameReader readers[3];
    uint32_t mute[3] = {};
    int fds[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(JoinByHand(readers[i], &fds[i], &mute[i]));
        EXPECT_EQ(ServerNext().Sys().type, kDpSysCreatePlayer);
    }
    cKernelEvent event{false};
    cDpClient reading;
    const uint32_t reader = JoinedPlayer(reading, event);
    std::atomic<bool> stop{false};
    std::thread drain([&] {
        sGot got;
        while (!stop.load()) Next(reading, event, &got, 20);
    });
    // Each mute peer is sent far less than its own bound, and all of them together far more
    // than the budget: the ones with the most waiting go, one after the other.
    const std::vector<uint8_t> chunk(65536, 5);
    std::set<uint32_t> dropped;
    for (int round = 0; round < 400 && dropped.size() < 3; ++round) {
        for (int i = 0; i < 3; ++i)
            if (!DpSucceeded(mServer.Send(kDpIdServerPlayer, mute[i], chunk)))
                dropped.insert(mute[i]);
        EXPECT_TRUE(DpSucceeded(mServer.Send(kDpIdServerPlayer, reader, chunk))) << round;
        uint32_t count = 0, bytes = 0;
        size_t waiting = 0;
        for (uint32_t id : {mute[0], mute[1], mute[2], reader})
            if (mServer.GetMessageQueue(id, &count, &bytes) == kDpOk) waiting += bytes;
        EXPECT_LE(waiting, kBudget) << round;
    }
    EXPECT_EQ(dropped.size(), 3u);
    for (size_t seen = 0; seen < 3;) {
        sDpSystemMessage gone = ServerNext().Sys();
        if (gone.type != kDpSysDestroyPlayer) continue;
        EXPECT_EQ(gone.reason, kDpDropQueueFull);
        EXPECT_TRUE(dropped.count(gone.playerId));
        ++seen;
    }
    stop.store(true);
    drain.join();
    EXPECT_TRUE(reading.IsOpen());
    uint32_t count = 0, bytes = 0;
    EXPECT_EQ(mServer.GetMessageQueue(reader, &count, &bytes), kDpOk);
    for (int fd : fds) DpCloseSocket(fd);
}

TEST_F(SessionLayer, AClientOverItsQueueBoundLosesTheSessionWithTheReason) {
    cKernelEvent event{false};
    cDpClient client;
    sDpLimits limits;
    limits.maxQueuedBytes = size_t(1) << 20;
    client.SetLimits(limits);
    ASSERT_EQ(Join(client, mPassword), kDpOk);
    uint32_t id = AddPlayer(client, event);
    // Queued faster than any socket drains, and the server application reads nothing.
    const std::vector<uint8_t> chunk(65536, 4);
    int32_t r = kDpPending;
    for (int i = 0; i < 4000 && DpSucceeded(r); ++i) r = client.Send(id, kDpIdServerPlayer, chunk);
    EXPECT_EQ(r, kDpErrConnectionLost);
    sGot got;
    for (bool lost = false; !lost;) {
        ASSERT_TRUE(Next(client, event, &got));
        lost = got.System() && got.Sys().type == kDpSysSessionLost;
        if (lost) {
            EXPECT_EQ(got.Sys().reason, kDpDropQueueFull);
        }
    }
    EXPECT_FALSE(client.IsOpen());
}

TEST_F(SessionLayer, StrangersSpeakOnlyTheJoinsSmallFramesAndMustJoinInTime) {
    // A data frame of a megabyte announced before any join: hung up on at its length, its
    // body never awaited.
    int fd = RawConnect(mPort);
    ASSERT_GE(fd, 0);
    uint8_t head[5];
    sByteWriter(head, sizeof head).U32(kDpMaxMessageBytes);
    head[4] = kDpFrameData;
    ASSERT_TRUE(DpWriteAll(fd, std::vector<uint8_t>(head, head + 5), 1000));
    EXPECT_LT(MsUntilHungUp(fd, kWaitMs), mTiming.joinMs);
    close(fd);

    // Keep-alives do not keep a stranger: it is dropped when its time to join is up.
    fd = RawConnect(mPort);
    ASSERT_GE(fd, 0);
    uint32_t ms = MsUntilHungUp(fd, kWaitMs, 100);
    EXPECT_GE(ms + 100, mTiming.joinMs);
    EXPECT_LT(ms, mTiming.lostAfterMs + 1000);
    close(fd);

    // Nor a connection that has joined but makes no player (or ends the one it made).
    sDpSessionDesc desc;
    ASSERT_EQ(mServer.GetSessionDesc(&desc), kDpOk);
    for (bool makesOne : {false, true}) {
        SCOPED_TRACE(makesOne);
        cKernelEvent event{false};
        cDpClient client;
        client.SetTiming(FastTiming());
        ASSERT_EQ(client.InitializeConnection(Address("127.0.0.1", mPort)), kDpOk);
        ASSERT_EQ(client.Open(desc.instance, mPassword), kDpOk);
        if (makesOne) {
            uint32_t id = AddPlayer(client, event);
            EXPECT_EQ(ServerNext().Sys().type, kDpSysCreatePlayer);
            ASSERT_EQ(client.DestroyPlayer(id), kDpOk);
            EXPECT_EQ(ServerNext().Sys().reason, kDpDropNone);
        }
        uint32_t start = kernel_tick_count();
        while (client.IsOpen() && kernel_tick_count() - start < kWaitMs) kernel_sleep_ms(20);
        EXPECT_FALSE(client.IsOpen());
    }
}

TEST_F(SessionLayer, AConnectionMakesOnlyAFewPlayers) {
    cKernelEvent event{false};
    cDpClient client;
    ASSERT_EQ(Join(client, mPassword), kDpOk);
    for (uint32_t i = 0; i < kDpMaxPlayersPerLink; ++i) {
        uint32_t id = AddPlayer(client, event);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(ServerNext().Sys().type, kDpSysCreatePlayer);
        ASSERT_EQ(client.DestroyPlayer(id), kDpOk);
        EXPECT_EQ(ServerNext().Sys().type, kDpSysDestroyPlayer);
    }
    uint32_t id = 0;
    uint8_t data[kDpPlayerDataBytes] = {};
    EXPECT_EQ(client.CreatePlayer(&id, "Again", &event, data), kDpErrGeneric);
}

TEST_F(PatientSessionLayer, OneMessageToManyKeepsEachPeersOrderPastASlowPeer) {
    cKernelEvent event{false};
    cDpClient client;
    const uint32_t reader = JoinedPlayer(client, event);
    cDpFrameReader slowReader;
    uint32_t slow = 0;
    int fd = -1;
    ASSERT_NO_FATAL_FAILURE(JoinByHand(slowReader, &fd, &slow));
    ServerNext();

    // Far more than the slow peer's socket takes unread: its frames go partly at once, partly
    // from its queue, several gathered in one write, and once it reads, a little at a time, its
    // socket takes more again while frames still wait. It reads nothing until all are sent: a
    // peer that reads all along lets its socket grow to take everything when the sender is slow
    // (a loaded machine, a sanitizer build), and nothing would be left to queue. An id nobody
    // has fails on its own.
    constexpr uint32_t kCount = 800;
    auto message = [](uint32_t i) {
        std::vector<uint8_t> m(12000 + i % 5000, uint8_t(i * 7));
        std::memcpy(m.data(), &i, 4);
        return m;
    };
    uint32_t slowGot = 0;
    bool slowOrdered = true;
    std::atomic<bool> allSent{false};
    // Joined however the test ends; it stops at the first read that times out.
    std::jthread slowPeer([&](std::stop_token stop) {
        while (!allSent && !stop.stop_requested()) kernel_sleep_ms(1);
        if (!allSent) return;
        while (slowGot < kCount) {
            sDpFrame frame;
            uint32_t from = 0, addressee = 0;
            std::span<const uint8_t> body;
            if (!DpReadFrame(fd, slowReader, &frame, kWaitMs)) return;
            if (frame.kind != kDpFrameData) continue;
            if (!DpParseData(frame.body, &from, &addressee, &body) || addressee != slow ||
                !std::ranges::equal(body, message(slowGot)))
                slowOrdered = false;
            if (++slowGot % 2 == 0) kernel_sleep_ms(1);
        }
    });
    const uint32_t to[] = {slow, 999, reader};
    for (uint32_t i = 0; i < kCount; ++i) {
        int32_t results[3] = {};
        EXPECT_EQ(mServer.SendToEach(kDpIdServerPlayer, to, message(i), results),
                  kDpErrInvalidPlayer);
        ASSERT_TRUE(DpSucceeded(results[0])) << i;
        EXPECT_EQ(results[1], kDpErrInvalidPlayer);
        ASSERT_TRUE(DpSucceeded(results[2])) << i;
    }
    uint32_t waiting = 0, bytes = 0;
    ASSERT_EQ(mServer.GetMessageQueue(slow, &waiting, &bytes), kDpOk);
    EXPECT_GT(waiting, 0u) << "the slow peer's socket took everything: nothing was queued";
    allSent = true;
    // The other reader is not held up by it: everything, in order.
    for (uint32_t i = 0; i < kCount; ++i) {
        sGot got;
        ASSERT_TRUE(Next(client, event, &got)) << i;
        ASSERT_EQ(got.bytes, message(i));
    }
    slowPeer.join();
    EXPECT_EQ(slowGot, kCount);
    EXPECT_TRUE(slowOrdered);
    DpCloseSocket(fd);
}

TEST_F(SessionLayer, EveryHandOverWakesItsReader) {
    cKernelEvent event{false};
    cDpClient client;
    const uint32_t id = JoinedPlayer(client, event);
    // One message at a time each way: a wake lost between turns would leave a message unseen.
    std::vector<sDpMessage> batch;
    for (uint32_t i = 0; i < 200; ++i) {
        const std::vector<uint8_t> m(8, uint8_t(i));
        ASSERT_TRUE(DpSucceeded(client.Send(id, kDpIdServerPlayer, m)));
        batch.clear();
        for (uint32_t start = kernel_tick_count();
             mServer.ReceiveBatch(&batch, 1 << 20) == kDpErrNoMessages;)
            ASSERT_TRUE(mServerEvent.Wait(kWaitMs - std::min(kWaitMs, kernel_tick_count() - start)))
                << i;
        ASSERT_EQ(batch.size(), 1u);
        EXPECT_EQ(batch[0].bytes, m);
        const uint32_t to[] = {id};
        ASSERT_TRUE(DpSucceeded(mServer.SendToEach(kDpIdServerPlayer, to, m, nullptr)));
        sGot got;
        ASSERT_TRUE(Next(client, event, &got)) << i;
        EXPECT_EQ(got.bytes, m);
    }
}

TEST_F(SessionLayer, ABatchTakesMessagesInOrderUpToItsBytes) {
    cKernelEvent event{false};
    cDpClient client;
    const uint32_t id = JoinedPlayer(client, event);
    // Sizes around the budget, one far over it.
    const uint32_t kSizes[] = {100, 400, 500, 999, 1, 5000, 300, 700, 1000, 4};
    constexpr size_t kBudget = 1000;
    for (uint32_t round = 0; round < 20; ++round)
        for (uint32_t i = 0; i < std::size(kSizes); ++i) {
            std::vector<uint8_t> m(kSizes[i], uint8_t(round));
            m[0] = uint8_t(i);
            ASSERT_TRUE(DpSucceeded(client.Send(id, kDpIdServerPlayer, m)));
        }
    size_t next = 0;
    const size_t total = 20 * std::size(kSizes);
    std::vector<sDpMessage> batch;
    for (uint32_t start = kernel_tick_count(); next < total;) {
        batch.clear();
        if (mServer.ReceiveBatch(&batch, kBudget) != kDpOk) {
            ASSERT_LT(kernel_tick_count() - start, kWaitMs) << next;
            mServerEvent.Wait(50);
            continue;
        }
        size_t bytes = 0;
        for (const sDpMessage& m : batch) {
            const size_t i = next % std::size(kSizes);
            EXPECT_EQ(m.from, id);
            ASSERT_EQ(m.bytes.size(), kSizes[i]) << next;
            EXPECT_EQ(m.bytes[0], uint8_t(i));
            bytes += m.bytes.size();
            ++next;
        }
        EXPECT_TRUE(batch.size() == 1 || bytes <= kBudget) << bytes;
    }
}

namespace {
// A message of sender `who`, number `n`, with a size that varies so that some of them are
// written partly at once and partly from the queue.
std::vector<uint8_t> Numbered(uint32_t who, uint32_t n) {
    std::vector<uint8_t> m(2000 + (n * 7919 + who * 131) % 6000, uint8_t(n + who));
    std::memcpy(m.data(), &who, 4);
    std::memcpy(m.data() + 4, &n, 4);
    return m;
}

// Checks messages from several senders as they come: each sender's whole, once each and in
// its order. The first fault is kept.
struct sPerSenderOrder {
    std::vector<uint32_t> next;
    std::string fault;
    explicit sPerSenderOrder(size_t senders) : next(senders, 0) {}
    void Take(std::span<const uint8_t> m) {
        uint32_t who = 0, n = 0;
        if (m.size() >= 8) {
            std::memcpy(&who, m.data(), 4);
            std::memcpy(&n, m.data() + 4, 4);
        }
        if (!fault.empty()) return;
        if (m.size() < 8 || who >= next.size())
            fault = "a message of nobody's";
        else if (n != next[who] || !std::ranges::equal(m, Numbered(who, n)))
            fault = "sender " + std::to_string(who) + ": message " + std::to_string(n) + " where " +
                    std::to_string(next[who]) + " was due";
        else
            ++next[who];
    }
    bool Complete(uint32_t count) const {
        return std::ranges::all_of(next, [count](uint32_t n) { return n == count; });
    }
};
}  // namespace

TEST_F(PatientSessionLayer, ConcurrentSendersKeepEachSendersOrderForEveryPeer) {
    // Several threads send to the same peers at once, so a sender often finds a peer's socket
    // held by another and queues behind it. One peer reads nothing until every message is sent:
    // the others are not held up by it, and it too gets each sender's messages whole, once
    // and in order when it reads at last.
    cKernelEvent eventA{false}, eventB{false};
    cDpClient a, b;
    const uint32_t idA = JoinedPlayer(a, eventA);
    const uint32_t idB = JoinedPlayer(b, eventB);
    cDpFrameReader stuckReader;
    uint32_t stuck = 0;
    int fd = -1;
    ASSERT_NO_FATAL_FAILURE(JoinByHand(stuckReader, &fd, &stuck));
    ServerNext();

    constexpr uint32_t kSenders = 4, kCount = 300;
    const uint32_t to[] = {idA, stuck, idB};
    std::atomic<int> failures{0};
    {
        std::vector<std::jthread> senders;
        for (uint32_t who = 0; who < kSenders; ++who)
            senders.emplace_back([&, who] {
                for (uint32_t n = 0; n < kCount; ++n)
                    if (!DpSucceeded(
                            mServer.SendToEach(kDpIdServerPlayer, to, Numbered(who, n), nullptr)))
                        ++failures;
            });
        for (auto [client, event] : {std::pair{&a, &eventA}, std::pair{&b, &eventB}}) {
            sPerSenderOrder order(kSenders);
            for (uint32_t i = 0; i < kSenders * kCount && order.fault.empty(); ++i) {
                sGot got;
                ASSERT_TRUE(Next(*client, *event, &got)) << i;
                order.Take(got.bytes);
            }
            EXPECT_EQ(order.fault, "");
            EXPECT_TRUE(order.Complete(kCount));
        }
    }
    EXPECT_EQ(failures.load(), 0);
    uint32_t waiting = 0;
    ASSERT_EQ(mServer.GetMessageQueue(stuck, &waiting, nullptr), kDpOk);
    EXPECT_GT(waiting, 0u) << "the stuck peer's socket took everything: nothing waited";

    sPerSenderOrder order(kSenders);
    for (uint32_t i = 0; i < kSenders * kCount && order.fault.empty(); ++i) {
        sDpFrame frame;
        uint32_t from = 0, addressee = 0;
        std::span<const uint8_t> body;
        ASSERT_TRUE(DpReadFrame(fd, stuckReader, &frame, kWaitMs)) << i;
        ASSERT_EQ(frame.kind, kDpFrameData);
        ASSERT_TRUE(DpParseData(frame.body, &from, &addressee, &body));
        EXPECT_EQ(addressee, stuck);
        order.Take(body);
    }
    EXPECT_EQ(order.fault, "");
    EXPECT_TRUE(order.Complete(kCount));
    DpCloseSocket(fd);
}

TEST_F(PatientSessionLayer, PeersThatGoWhileTheirFramesAreWrittenLeaveOnceAndHoldUpNobody) {
    // Two peers hang up (one closes at once, one after reading a little) while several threads
    // are writing to them: each leaves exactly once, sends to them fail cleanly from then on,
    // and the peer that stays gets everything in order.
    cKernelEvent event{false};
    cDpClient client;
    const uint32_t id = JoinedPlayer(client, event);
    cDpFrameReader readerX, readerY;
    uint32_t x = 0, y = 0;
    int fdX = -1, fdY = -1;
    ASSERT_NO_FATAL_FAILURE(JoinByHand(readerX, &fdX, &x));
    ServerNext();
    ASSERT_NO_FATAL_FAILURE(JoinByHand(readerY, &fdY, &y));
    ServerNext();

    constexpr uint32_t kSenders = 3, kCount = 400;
    const uint32_t to[] = {x, id, y};
    std::atomic<uint32_t> started{0};
    std::atomic<int> badResults{0};
    {
        std::vector<std::jthread> senders;
        for (uint32_t who = 0; who < kSenders; ++who)
            senders.emplace_back([&, who] {
                for (uint32_t n = 0; n < kCount; ++n) {
                    int32_t results[3];
                    mServer.SendToEach(kDpIdServerPlayer, to, Numbered(who, n), results);
                    ++started;
                    if (!DpSucceeded(results[1])) ++badResults;
                    for (int32_t r : {results[0], results[2]})
                        if (!DpSucceeded(r) && r != kDpErrConnectionLost &&
                            r != kDpErrInvalidPlayer)
                            ++badResults;
                }
            });
        while (started.load() < kSenders * kCount / 4) std::this_thread::yield();
        DpCloseSocket(fdX);
        sDpFrame frame;
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(DpReadFrame(fdY, readerY, &frame, kWaitMs));
        DpCloseSocket(fdY);

        sPerSenderOrder order(kSenders);
        for (uint32_t i = 0; i < kSenders * kCount && order.fault.empty(); ++i) {
            sGot got;
            ASSERT_TRUE(Next(client, event, &got)) << i;
            order.Take(got.bytes);
        }
        EXPECT_EQ(order.fault, "");
        EXPECT_TRUE(order.Complete(kCount));
    }
    EXPECT_EQ(badResults.load(), 0);
    std::vector<uint32_t> gone;
    sGot got;
    while (gone.size() < 2 && Next(mServer, mServerEvent, &got))
        if (got.System() && got.Sys().type == kDpSysDestroyPlayer)
            gone.push_back(got.Sys().playerId);
    EXPECT_FALSE(Next(mServer, mServerEvent, &got, 200)) << "a player left twice";
    std::ranges::sort(gone);
    EXPECT_EQ(gone, (std::vector{std::min(x, y), std::max(x, y)}));
    EXPECT_EQ(mServer.Send(kDpIdServerPlayer, x, std::vector<uint8_t>{1}), kDpErrInvalidPlayer);
}

TEST_F(SessionLayer, ClosingTheSessionWhileSendersWriteEndsTheirSendsCleanly) {
    // The session closes under threads that keep sending to its players: their sends end in
    // a clean failure, never in a write to a socket that is gone.
    cKernelEvent eventA{false}, eventB{false};
    cDpClient a, b;
    const uint32_t to[] = {JoinedPlayer(a, eventA), JoinedPlayer(b, eventB)};
    std::atomic<uint32_t> sent{0};
    std::vector<std::jthread> senders;
    for (uint32_t who = 0; who < 3; ++who)
        senders.emplace_back([&, who] {
            for (uint32_t n = 0;; ++n) {
                int32_t r = mServer.SendToEach(kDpIdServerPlayer, to, Numbered(who, n), nullptr);
                if (r == kDpErrNotConnected) return;
                EXPECT_TRUE(DpSucceeded(r) || r == kDpErrInvalidPlayer || r == kDpErrConnectionLost)
                    << r;
                ++sent;
            }
        });
    while (sent.load() < 300) std::this_thread::yield();
    mServer.Close();
    senders.clear();  // every sender saw the close
    sGot got;
    bool lost = false;
    while (!lost && Next(a, eventA, &got))
        lost = got.System() && got.Sys().type == kDpSysSessionLost;
    EXPECT_TRUE(lost);
}
