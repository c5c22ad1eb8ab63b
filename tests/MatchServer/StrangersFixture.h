#pragma once
// The MatchServer program started with a password for tests that try it as strangers would over
// real loopback sockets: a join attempt from a loopback address of the test's choosing, players
// entered with their id blocks, objects made and handed, the log watched. Every wait is bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/DirectPlay/Frame.h"
#include "Platform/DirectPlay/Link.h"
#include "Plugins/Network/NetCommon/GuidText.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "tests/MatchServer/ServerRun.h"
#include "tests/MatchServer/SessionClient.h"
#include "tests/support/TempDir.h"

inline constexpr uint32_t kStrangersWaitMs = 10000;
inline const std::string kStrangersPassword = "plover";

inline size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The size of the file the server logs to.
inline size_t LogBytes(const std::filesystem::path& folder) {
    std::error_code error;
    const auto size = std::filesystem::file_size(folder / kServerStderrFile, error);
    return error ? 0 : size_t(size);
}

// A stranger's connection from a loopback address of its own (127.x.y.z), speaking the join's
// frames itself: a join request, the challenge, a proof made with the password it tries.
class cJoinAttempt {
  public:
    cJoinAttempt(const std::string& from, uint16_t port) {
        mFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        if (mFd < 0 || bind(mFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            connect(mFd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            DpCloseSocket(mFd);
            mFd = -1;
            return;
        }
        // Every read and write is then bounded by its time-out, also one after a keep-alive.
        fcntl(mFd, F_SETFL, fcntl(mFd, F_GETFL) | O_NONBLOCK);
    }
    ~cJoinAttempt() { DpCloseSocket(mFd); }
    cJoinAttempt(const cJoinAttempt&) = delete;
    cJoinAttempt& operator=(const cJoinAttempt&) = delete;
    // Sends the proof for this password, thinkMs after the challenge came (a slow client's
    // round trip); false when the server did not get that far.
    bool Prove(const GUID& instance, const std::string& password, uint32_t thinkMs = 0) {
        sDpFrame f;
        tDpDigest challenge;
        if (mFd < 0 || !DpWriteAll(mFd, DpFrameGuid(kDpFrameJoinRequest, instance), 2000) ||
            !DpReadFrame(mFd, mReader, &f, 5000) || f.kind != kDpFrameChallenge ||
            !DpParseDigest(f.body, &challenge))
            return false;
        if (thinkMs != 0) kernel_sleep_ms(thinkMs);
        return DpWriteAll(
            mFd, DpFrame(kDpFrameJoinProof, DpJoinProof(password, challenge, instance)), 2000);
    }
    // The join's answer once it came within ms (told meanwhile that the proof waits, when
    // the server said so); kDpErrGeneric when none did.
    int32_t Answer(uint32_t ms) {
        sDpFrame f;
        uint32_t result;
        while (DpReadFrame(mFd, mReader, &f, ms)) {
            if (f.kind != kDpFrameJoinReply || !DpParseU32(f.body, &result)) continue;
            if (int32_t(result) != kDpPending) return int32_t(result);
            ++mWaitNotices;
        }
        return kDpErrGeneric;
    }
    // After a right proof's answer: makes a player, waiting each time at most ms for a word
    // from the server. The answer's result; kDpErrGeneric when none came.
    int32_t MakePlayer(const std::string& name, uint32_t ms) {
        const uint8_t data[kDpPlayerDataBytes] = {};
        if (!DpWriteAll(mFd, DpFrameCreatePlayer(data, name), 2000)) return kDpErrGeneric;
        sDpFrame f;
        int32_t result;
        uint32_t id;
        while (DpReadFrame(mFd, mReader, &f, ms)) {
            if (f.kind != kDpFramePlayerCreated || !DpParsePlayerCreated(f.body, &result, &id))
                continue;
            if (result != kDpPending) return result;
            ++mWaitNotices;
        }
        return kDpErrGeneric;
    }
    // The times the server told that the proof or the creation waits.
    int WaitNotices() const { return mWaitNotices; }
    int Fd() const { return mFd; }

  private:
    int mFd = -1;
    cDpFrameReader mReader;
    int mWaitNotices = 0;
};

// A stranger's connections, each with a proof of a wrong password left waiting, opened at a
// pace from addresses of the caller's choosing (the n-th connection's address); it keeps at
// most mostOpen, closing its oldest. Runs until stopped.
class cWaitingGuesses {
  public:
    cWaitingGuesses(uint16_t port, const GUID& instance, uint32_t perSecond, size_t mostOpen,
                    std::function<std::string(size_t n)> from)
        : mThread([=, this] {
              std::deque<std::unique_ptr<cJoinAttempt>> open;
              const uint32_t start = kernel_tick_count();
              for (size_t n = 0; !mStop.load(); ++n) {
                  while (!mStop.load() && n * 1000 / perSecond > kernel_tick_count() - start)
                      kernel_sleep_ms(1);
                  auto attempt = std::make_unique<cJoinAttempt>(from(n), port);
                  if (attempt->Prove(instance, "guess" + std::to_string(n))) {
                      ++mProofs;
                      open.push_back(std::move(attempt));
                  }
                  while (open.size() > mostOpen) open.pop_front();
              }
          }) {}
    ~cWaitingGuesses() { Stop(); }
    void Stop() {
        mStop.store(true);
        if (mThread.joinable()) mThread.join();
    }
    size_t Proofs() const { return mProofs.load(); }

  private:
    std::atomic<bool> mStop{false};
    std::atomic<size_t> mProofs{0};
    std::thread mThread;
};

class cStrangersFixture : public TempDirTest {
  protected:
    void SetUp() override {
        std::vector<std::string> args = {"-nokill", "-port", "0", "-pass", kStrangersPassword};
        for (const std::string& a : NoScoreListener(mTemp.Path())) args.push_back(a);
        mServer = std::make_unique<cServerRun>(MATCH_SERVER, mTemp.Path(), args);
        std::string instance, password;
        ASSERT_TRUE(mServer->Address(&instance, &password, kStrangersWaitMs));
        auto parsed = GuidFromHex32(instance);
        ASSERT_TRUE(parsed.has_value());
        mInstance = *parsed;
        ASSERT_FALSE(mServer->WaitForLine("106 (Server Listening)", kStrangersWaitMs).empty());
        mPort = mServer->ListeningPort();
        ASSERT_NE(mPort, 0) << mServer->Stderr();
    }
    void TearDown() override {
        if (mServer) {
            mServer->Write("quit\n");
            mServer->Wait(kStrangersWaitMs);
        }
    }

    // A player in the game with its id block: its game id, 0 on failure.
    uint32_t Enter(cSessionClient& client, const std::string& name, uint32_t* firstId = nullptr) {
        if (client.Join(mPort, mInstance, kStrangersPassword) != kDpOk ||
            client.CreatePlayer(name) == 0)
            return 0;
        const uint32_t id = client.WaitForGameId();
        if (id == 0 || !firstId) return id;
        std::vector<uint8_t> reply;
        sMsgNetIDBlock block;
        if (client.Send(sMsgReqNetIDBlock{}) != kDpPending ||
            !client.WaitFor(kNetIDBlock, &reply, kStrangersWaitMs) ||
            !ParseNetMessage(reply, &block))
            return 0;
        *firstId = block.firstId;
        return id;
    }
    // Players behind one address joining all at once, each on a thread of its own: their game
    // ids in order, 0 for one that did not get in.
    std::vector<uint32_t> EnterTogether(std::vector<std::unique_ptr<cSessionClient>>& clients,
                                        const std::string& namePrefix) {
        std::vector<uint32_t> ids(clients.size(), 0);
        std::vector<std::thread> joining;
        for (size_t i = 0; i < clients.size(); ++i)
            joining.emplace_back(
                [&, i] { ids[i] = Enter(*clients[i], namePrefix + std::to_string(i)); });
        for (std::thread& t : joining) t.join();
        return ids;
    }
    static bool Create(cSessionClient& client, uint32_t netId, size_t customBytes = 0) {
        std::vector<uint8_t> custom(customBytes, 0x5A);
        sMsgObjectCreate create;
        create.header.netId = netId;
        create.header.factoryFirst.Data1 = 0x1234;  // any factory but none
        create.customData = custom;
        return client.Send(create) == kDpPending;
    }
    // Waits until the server's log holds the text this many times.
    bool LogHolds(const std::string& text, size_t times, uint32_t ms = kStrangersWaitMs) {
        const uint32_t start = kernel_tick_count();
        while (CountOf(mServer->Stderr(), text) < times) {
            if (kernel_tick_count() - start >= ms) return false;
            kernel_sleep_ms(20);
        }
        return true;
    }

    // The session's counts from the server's statistics, asked for on its console now.
    struct sSessionCounts {
        unsigned long long checks = 0, made = 0, closed = 0;
    };
    bool SessionCounts(sSessionCounts* counts) {
        const std::string kLine = "Session: ";
        const size_t before = CountOf(mServer->Stderr(), kLine);
        mServer->Write("stats\n");
        if (!LogHolds(kLine, before + 1)) return false;
        const std::string log = mServer->Stderr();
        return std::sscanf(log.c_str() + log.rfind(kLine),
                           "Session: %llu password checks, %llu players made, %llu",
                           &counts->checks, &counts->made, &counts->closed) == 3;
    }

    uint16_t mPort = 0;
    GUID mInstance{};
    std::unique_ptr<cServerRun> mServer;
};
