/*
 * Drives the SQL listener client over loopback and checks what its callers get back. Tests on the
 * fixture script a reply first and then call Ask, which sends one request, copies the answer and
 * frees it; a request that finds no step left is closed unanswered. Failures share one result, a
 * null reply with length 0, whether the reply is broken, late or never comes.
 */
#include "MatchServer/Scores/SqlListenerClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Tcp.h"
#include "ScriptedSqlListener.h"

namespace {

struct sAnswer {
    bool got = false;
    std::string text;  // answerLength bytes
    // Starts at -1, so a 0 after a failed request shows that the client wrote it.
    int32_t length = -1;
};

sAnswer Ask(cSqlListenerClient& client, const std::string& statement = "SELECT 1") {
    sAnswer a;
    // The + 1 sends the terminator too: "SELECT 1" goes out as 9 bytes.
    char* reply = client.SendRequest("LSlaveSQL", statement.c_str(), int32_t(statement.size() + 1),
                                     &a.length);
    a.got = reply != nullptr;
    // Copied by length, since answers carry a zero byte, and before FreeReply takes the buffer
    // back.
    if (reply) a.text.assign(reply, size_t(a.length));
    client.FreeReply(reply);
    return a;
}

class SqlListenerClientTest : public ::testing::Test {
  protected:
    SqlListenerClientTest() {
        mClient = new cSqlListenerClient;
        // mListener is built before this body runs and listens on a port the system picked, so the
        // number is already known here.
        mClient->SetPort(mListener.Port());
        mClient->SetTimeouts(2000, 2000);
    }
    ~SqlListenerClientTest() override { mClient->Release(); }

    cScriptedSqlListener mListener;
    cSqlListenerClient* mClient;
};

}  // namespace

TEST(SqlListenerClient, IdentityAndSettings) {
    auto* client = new cSqlListenerClient;
    void* out = nullptr;
    EXPECT_EQ(client->QueryInterface(IID_SqlListenerClient, &out), 1);
    EXPECT_EQ(out, client);
    EXPECT_EQ(client->QueryInterface(IID_Plugin, &out), 1);
    EXPECT_EQ(client->QueryInterface(IID_SimHost, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(client->GetGUID(), IID_SqlListenerClient);

    EXPECT_EQ(client->Host(), kDefaultSqlListenerHost);
    EXPECT_EQ(client->Port(), 6660);
    client->SetHost("db.example");
    client->SetPort(0x10000 + 7000);  // only the low 16 bits count
    EXPECT_EQ(client->Host(), "db.example");
    EXPECT_EQ(client->Port(), 7000);
    client->SetHost(std::string(200, 'h').c_str());  // cut to the field
    EXPECT_EQ(client->Host().size(), kSqlListenerHostChars - 1);
    // A null host and port 0 bring the defaults back instead of being stored.
    client->SetHost(nullptr);
    client->SetPort(0);
    EXPECT_EQ(client->Host(), kDefaultSqlListenerHost);
    EXPECT_EQ(client->Port(), 6660);
    client->Release();
}

TEST_F(SqlListenerClientTest, SendsTheRequestAndReturnsTheAnswer) {
    // The explicit 6 keeps the closing zero, where a plain literal would end before it; the length
    // the client returns counts that zero.
    mListener.Script(ReplyWith(std::string("~1~2\x7F\0", 6)));
    const std::string statement = "SELECT AIRKILLS FROM PILOTLIST WHERE PILOT = 'x'";
    sAnswer a = Ask(*mClient, statement);
    ASSERT_TRUE(a.got);
    EXPECT_EQ(a.length, 6);
    EXPECT_EQ(a.text, std::string("~1~2\x7F\0", 6));
    ASSERT_EQ(mListener.Statements().size(), 1u);
    EXPECT_EQ(mListener.Statements()[0], statement + '\0');
    EXPECT_EQ(mListener.Services()[0], "LSlaveSQL");
}

TEST_F(SqlListenerClientTest, ReplyInSmallPiecesIsReadWhole) {
    sScriptedReply reply = ReplyWith(std::string("OK\0", 3));
    // Single bytes 5 ms apart make reads come back short, so the client has to go on until the
    // whole announced length is in.
    reply.chunk = 1;
    reply.pauseMs = 5;
    mListener.Script(reply);
    sAnswer a = Ask(*mClient);
    ASSERT_TRUE(a.got);
    EXPECT_EQ(a.text, std::string("OK\0", 3));
}

TEST_F(SqlListenerClientTest, BrokenRepliesGiveNoAnswer) {
    sScriptedReply wrongKind = ReplyWith(std::string("OK\0", 3));
    wrongKind.bytes[0] = 2;
    sScriptedReply shortBody = ReplyWith(std::string("OK\0", 3));
    shortBody.bytes.pop_back();  // the listener closes one byte early
    sScriptedReply countPastBody = ReplyWith(std::string("OK\0", 3));
    // Byte 3 follows the kind and the two length bytes and belongs to the answer's own count: 9
    // claims more than the 3 answer bytes sent.
    countPastBody.bytes[3] = 9;
    sScriptedReply headOnly;
    headOnly.bytes = {1, 5};
    sScriptedReply silent;
    silent.closeAfterRequest = true;
    const struct {
        const char* why;
        sScriptedReply reply;
    } kCases[] = {{"another kind", wrongKind},
                  {"closed inside the body", shortBody},
                  {"answer count past the body", countPastBody},
                  {"closed inside the length", headOnly},
                  {"closed unanswered", silent},
                  {"empty answer", ReplyWith("")}};
    // Each request uses up one step, so the cases stay paired with their replies on the one shared
    // client.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        mListener.Script(c.reply);
        sAnswer a = Ask(*mClient);
        EXPECT_FALSE(a.got);
        EXPECT_EQ(a.length, 0);
    }
}

TEST_F(SqlListenerClientTest, SlowListenerTimesOut) {
    sScriptedReply late = ReplyWith(std::string("OK\0", 3));
    late.pauseMs = 1500;
    mListener.Script(late);
    // Only the second limit is below the 1500 ms pause, so it is the one that ends the wait for
    // the reply.
    mClient->SetTimeouts(2000, 200);
    sAnswer a = Ask(*mClient);
    EXPECT_FALSE(a.got);
    EXPECT_EQ(a.length, 0);
}

TEST(SqlListenerClient, AbsentListenerOrBadHostGivesNoAnswer) {
    // A port nobody listens on: take one, then close it.
    uint16_t port;
    {
        cTcpListener probe;
        ASSERT_TRUE(probe.Listen("127.0.0.1", 0));
        // The number outlives the probe, whose socket closes at the end of this block.
        port = probe.Port();
    }
    auto* client = new cSqlListenerClient;
    client->SetTimeouts(500, 500);
    const struct { const char* host; } kCases[] = {{"127.0.0.1"}, {""}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.host);
        client->SetHost(c.host);
        client->SetPort(port);
        sAnswer a = Ask(*client);
        EXPECT_FALSE(a.got);
        EXPECT_EQ(a.length, 0);
    }
    // Preset to 5, so the 0 below must have been written by the refused call itself.
    int32_t length = 5;
    EXPECT_EQ(client->SendRequest(nullptr, "x", 1, &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(client->SendRequest("LSlaveSQL", "x", -1, &length), nullptr);
    client->FreeReply(nullptr);
    client->Release();
}

TEST(SqlListenerClient, ListenerThatNeverAcceptsGivesNoAnswer) {
    // A listening socket whose queue is full and never served: connects stall in the handshake.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 0), 0);
    socklen_t size = sizeof address;
    // The port was left 0 for bind, so the system chose one, which is read back here.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    // Four connections are more than a backlog of 0 holds. The vector lives to the end of the
    // test, so the queue stays full while the client tries.
    std::vector<cTcpStream> fillers(4);
    for (auto& f : fillers) f.Connect("127.0.0.1", ntohs(address.sin_port), 100);

    auto* client = new cSqlListenerClient;
    client->SetPort(ntohs(address.sin_port));
    client->SetTimeouts(300, 300);
    sAnswer a = Ask(*client);
    EXPECT_FALSE(a.got);
    EXPECT_EQ(a.length, 0);
    client->Release();
    close(fd);
}

TEST_F(SqlListenerClientTest, ConcurrentRequestsUseTheirOwnConnections) {
    // All eight steps are in place before the first thread starts, so the order of arrival does
    // not matter and none is closed unanswered. The listener serves one connection at a time, so
    // the others wait their turn within the 2000 ms limits.
    for (int i = 0; i < 8; ++i) mListener.Script(ReplyWith(std::string("OK\0", 3)));
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (Ask(*mClient).got) ++answered;
        });
    // Joined before the counts are read, so the eight requests have finished by then.
    for (auto& t : threads) t.join();
    EXPECT_EQ(answered, 8);
    EXPECT_EQ(mListener.Statements().size(), 8u);
}
