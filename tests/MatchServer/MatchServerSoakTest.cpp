// The MatchServer program under a crowd on loopback: 32 players who create objects, move them
// and drop out at random (and others who take their places), and one connection that asks for
// the world over and over and never reads a byte. The one that does not read is sent the world
// once, as far as it reads, so it costs the server little; the rest are served, and once they
// are gone the server's memory is back near where it started.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include "Platform/DirectPlay/Frame.h"
#include "Platform/DirectPlay/Link.h"
#include "Plugins/Network/NetCommon/GuidText.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "tests/MatchServer/ServerRun.h"
#include "tests/MatchServer/SessionClient.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kWaitMs = 10000;
// With the host and the one that never reads, a full game of 32.
constexpr int kPlayers = 30;
constexpr uint32_t kObjectsEach = 40;
constexpr uint32_t kCustomBytes = 2048;
constexpr uint32_t kPlayMs = 4000;

// Resident memory of the process in KiB, or -1.
long ResidentKiB(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A player of the game on the session layer: joined, with its block, active and ready.
struct sPlayer {
    std::unique_ptr<cSessionClient> client = std::make_unique<cSessionClient>();
    uint32_t firstId = 0;
    int32_t step = 0;

    bool Enter(uint16_t port, const GUID& instance, const std::string& password,
               const std::string& name) {
        std::vector<uint8_t> reply;
        sMsgNetIDBlock block;
        if (client->Join(port, instance, password) != kDpOk || !client->CreatePlayer(name) ||
            !client->WaitForGameId())
            return false;
        client->Send(sMsgReqNetIDBlock{});
        if (!client->WaitFor(kNetIDBlock, &reply, kWaitMs) || !ParseNetMessage(reply, &block))
            return false;
        firstId = block.firstId;
        client->Send(sMsgReqGo{});
        if (!client->WaitFor(kGo, &reply, kWaitMs)) return false;
        client->Send(sMsgPlayerReadyPlayers{1});
        client->Send(sMsgPlayerReadyObjects{1});
        return true;
    }
    void CreateObjects() {
        std::vector<uint8_t> custom(kCustomBytes, 0x3C);
        for (uint32_t i = 0; i < kObjectsEach; ++i) {
            cNetObject object;
            object.Header().netId = firstId + i;
            object.SetTypeName("SOAK");
            object.SetCustomData(uint32_t(custom.size()), custom.data());
            client->Send(BuildNetMessage(ObjectCreateFrom(0, object)));
        }
    }
    void Move() {
        cNetObject object;
        object.SetPosition(++step, 0, 0);
        uint8_t bytes[256];
        sByteWriter w(bytes, sizeof bytes);
        BuildObjectUpdate(w, kClientStamp, 0, firstId + uint32_t(step) % kObjectsEach, object,
                          kNetFlagPosition);
        client->Send(std::vector<uint8_t>(bytes, bytes + w.Size()));
    }
    void Drain() {
        uint32_t from;
        std::vector<uint8_t> bytes;
        while (client->Next(&from, &bytes, 0)) {
        }
    }
};

// A connection that joins by hand, becomes a player that asks for the world again and again,
// and reads nothing: -1 when the join failed.
int JoinAndNeverRead(uint16_t port, const GUID& instance, const std::string& password) {
    int fd = DpConnect("127.0.0.1", port, 2000);
    if (fd < 0) return -1;
    cDpFrameReader reader;
    sDpFrame f;
    tDpDigest challenge;
    int32_t result = -1;
    uint32_t dpid = 0;
    const uint8_t data[kDpPlayerDataBytes] = {};
    bool joined =
        DpWriteAll(fd, DpFrameGuid(kDpFrameJoinRequest, instance), 2000) &&
        DpReadFrame(fd, reader, &f, 2000) && DpParseDigest(f.body, &challenge) &&
        DpWriteAll(fd, DpFrame(kDpFrameJoinProof, DpJoinProof(password, challenge, instance)),
                   2000) &&
        DpReadFrame(fd, reader, &f, 2000) && f.kind == kDpFrameJoinReply &&
        DpWriteAll(fd, DpFrameCreatePlayer(data, "dogtag mute"), 2000) &&
        DpReadFrame(fd, reader, &f, 2000) && DpParsePlayerCreated(f.body, &result, &dpid) &&
        result == kDpOk;
    auto send = [&](const std::vector<uint8_t>& message) {
        return DpWriteAll(fd, DpFrameData(dpid, kDpIdServerPlayer, message), 2000);
    };
    // Its game id comes by chat once it is in the game: the last it reads.
    while (joined && f.kind != kDpFrameChat) joined = DpReadFrame(fd, reader, &f, 5000);
    joined = joined && send(BuildNetMessage(sMsgReqGo{}));
    std::vector<uint8_t> bundle(kClientBundleBytes);
    for (int i = 0; joined && i < 4; ++i) {
        cMultiMessageWriter writer(bundle.data(), bundle.size());
        for (bool ready = false; writer.Add(sMsgPlayerReadyObjects{uint8_t(ready ? 1 : 0)});)
            ready = !ready;
        joined = send(std::vector<uint8_t>(bundle.begin(), bundle.begin() + writer.Size()));
    }
    if (!joined) {
        DpCloseSocket(fd);
        return -1;
    }
    return fd;
}

class MatchServerSoak : public TempDirTest {};

TEST_F(MatchServerSoak, ACrowdComesAndGoesAndOneNeverReads) {
    std::vector<std::string> args = {"-nokill", "-port", "0", "-pass", "Soak"};
    for (const std::string& a : NoScoreListener(mTemp.Path())) args.push_back(a);
    cServerRun server(MATCH_SERVER, mTemp.Path(), args);
    std::string instanceText, password;
    ASSERT_TRUE(server.Address(&instanceText, &password, kWaitMs)) << server.Stderr();
    ASSERT_FALSE(server.WaitForLine("106", kWaitMs).empty()) << server.Stderr();
    const uint16_t port = server.ListeningPort();
    ASSERT_NE(port, 0) << server.Stderr();
    const GUID instance = *GuidFromHex32(instanceText);

    // Non-scoring names: the careers are not what this is about. The host stays all along, so
    // the game goes on when the others leave.
    sPlayer host;
    ASSERT_TRUE(host.Enter(port, instance, password, "dogtag host")) << server.Stderr();
    kernel_sleep_ms(300);
    const long start = ResidentKiB(server.Pid());
    ASSERT_GT(start, 0);

    std::mt19937 random(20240611);
    std::vector<sPlayer> players(kPlayers);
    int named = 0;
    for (sPlayer& p : players) {
        ASSERT_TRUE(p.Enter(port, instance, password, "dogtag " + std::to_string(++named)))
            << server.Stderr();
        p.CreateObjects();
    }
    const int mute = JoinAndNeverRead(port, instance, password);
    ASSERT_GE(mute, 0);

    // Every player moves an object about 20 times a second; now and then one drops out
    // without a word and a newcomer takes its place.
    long peak = start;
    int dropped = 0;
    for (uint32_t begun = kernel_tick_count(); kernel_tick_count() - begun < kPlayMs;) {
        for (sPlayer& p : players) {
            p.Move();
            p.Drain();
        }
        host.Drain();
        if (random() % 8 == 0) {
            sPlayer& p = players[random() % players.size()];
            p = sPlayer();
            // The game is full until the server has seen the other go.
            bool in = false;
            for (int tries = 0; !in && tries < 40; ++tries) {
                in = p.Enter(port, instance, password, "dogtag " + std::to_string(++named));
                if (!in) {
                    p = sPlayer();
                    kernel_sleep_ms(50);
                }
            }
            ASSERT_TRUE(in) << server.Stderr();
            p.CreateObjects();
            ++dropped;
        }
        peak = std::max(peak, ResidentKiB(server.Pid()));
        kernel_sleep_ms(50);
    }
    EXPECT_GT(dropped, 0);

    // They all go; what they made the server hold goes back to the system.
    players.clear();
    DpCloseSocket(mute);
    long end = ResidentKiB(server.Pid());
    uint32_t waited = kernel_tick_count();
    constexpr long kNearKiB = 12 * 1024;
    while (end > start + kNearKiB && kernel_tick_count() - waited < 3 * kWaitMs / 2) {
        host.Drain();
        kernel_sleep_ms(100);
        end = ResidentKiB(server.Pid());
    }
    std::printf("server memory (KiB): %ld at the start, %ld at the peak, %ld once all left\n",
                start, peak, end);
#if !defined(VANTOREL_ASAN) && !defined(VANTOREL_TSAN)
    // The address sanitizer keeps freed memory in its quarantine, and the thread sanitizer's
    // allocator keeps it for reuse, so there the resident size says nothing: the leak checker
    // of an address-sanitizer build, at the server's end, speaks for what was given back.
    EXPECT_LE(end, start + kNearKiB);
    // The world (about 2.4 MB) and what waits for the players, never a queue's bound (32 MiB)
    // for the one that asks for the world again and again.
    EXPECT_LE(peak, start + 16 * 1024);
#endif
    EXPECT_FALSE(server.Wait(0)) << "the host is still in the game";

    host.client->Close();
    ASSERT_TRUE(server.Wait(kWaitMs)) << server.Stderr();
    EXPECT_EQ(server.ExitCode(), 0);
}

}  // namespace
