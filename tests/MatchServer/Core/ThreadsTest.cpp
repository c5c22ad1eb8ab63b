// The server's threads meeting: joins on their own thread, the heartbeat removing silent
// players, the receive thread handling messages, and a shut-down ending them all.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "tests/MatchServer/Core/FakeServer.h"

namespace {

TEST(ServerThreadsTest, JoinsHeartbeatAndMessagesMeetAndShutdownEndsThemAll) {
    cFakeServer server({"MatchServer", "--heart", "2"});
    ASSERT_TRUE(server.StartHeartbeatThread());
    constexpr uint32_t kFirst = 10, kLast = 40;
    std::thread joins([&] {
        cMessageBuffer buffer(kJoinBufferBytes);
        for (uint32_t id = kFirst; id <= kLast; ++id) server.JoinPlayer(buffer, id, "dogtag");
    });
    std::map<uint32_t, uint32_t> firstIds;  // once each player has had its block
    for (int round = 0; round < 40; ++round) {
        for (uint32_t id = kFirst; id <= kLast; ++id) {
            server.Send(id, sMsgReqGo{});
            server.Send(id, sMsgPlayerReadyObjects{0xFF});
            if (!firstIds[id]) firstIds[id] = server.IdBlock(id);
            sMsgObjectCreate create;
            create.header.netId = firstIds[id] + uint32_t(round);
            server.Send(id, create);
            server.Send(id, sMsgPingResponse{uint32_t(round)});
            server.Send(id, sMsgRequestPlayerState{round % 3});
        }
    }
    joins.join();
    EXPECT_EQ(server.Shutdown(), kServerNotStarted);  // threads of a server never started
    for (uint32_t id = kFirst; id <= kLast; ++id) EXPECT_FALSE(server.HasPlayer(id));
    EXPECT_EQ(server.ObjectCount(), 0u);
}

}  // namespace
