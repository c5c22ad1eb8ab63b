#pragma once
// A bare game client on the session layer, for the transport's tests and the relay bench: it
// joins a session on loopback, creates its player, learns its game id from the server's chat
// and sends and receives whole game messages. Every wait is bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/DirectPlay.h"
#include "Platform/Kernel.h"
#include "Plugins/Network/NetCommon/NetMessages.h"

class cSessionClient {
  public:
    cSessionClient() {
        sDpTiming timing;
        timing.connectMs = 2000;
        timing.replyMs = 3000;
        // Well inside the tests' servers' loss bound (2 s): a client that waits quietly for
        // what it expects must not be dropped as silent meanwhile.
        timing.keepAliveMs = 100;
        mSession.SetTiming(timing);
    }

    // Joins the session on 127.0.0.1:port: the layer's result.
    int32_t Join(uint16_t port, const GUID& instance, const std::string& password) {
        uint32_t wide = port;
        const char host[] = "127.0.0.1";
        sDpAddressElement elements[] = {{kDpAidServiceProvider, &kDpSpTcpIp, sizeof(GUID)},
                                        {kDpAidINet, host, sizeof host},
                                        {kDpAidINetPort, &wide, sizeof wide}};
        uint32_t size = 0;
        DpCreateCompoundAddress(elements, 3, nullptr, &size);
        std::vector<uint8_t> address(size);
        int32_t r = DpCreateCompoundAddress(elements, 3, address.data(), &size);
        if (r != kDpOk) return r;
        r = mSession.InitializeConnection(address);
        if (r != kDpOk) return r;
        return mSession.Open(instance, password);
    }
    // Creates the player; its session id, 0 on failure.
    uint32_t CreatePlayer(const std::string& name) {
        const uint8_t data[kDpPlayerDataBytes] = {};
        uint32_t id = 0;
        if (mSession.CreatePlayer(&id, name, &mEvent, data) != kDpOk) return 0;
        mDpid = id;
        return id;
    }
    // The game id the server tells by chat; 0 when none came in time.
    uint32_t WaitForGameId(uint32_t ms = 5000) {
        std::vector<uint8_t> bytes;
        uint32_t from = 0;
        uint32_t start = kernel_tick_count();
        while (kernel_tick_count() - start < ms) {
            if (!Next(&from, &bytes, 50)) continue;
            sDpSystemMessage m;
            if (from == kDpIdSystem && DpParseSystemMessage(bytes, &m) && m.type == kDpSysChat) {
                // A refusal's reason is no id: none is given then.
                uint32_t id = 0;
                const char* end = m.text.data() + m.text.size();
                auto [at, failed] = std::from_chars(m.text.data(), end, id);
                mGameId = failed == std::errc() && at == end ? id : 0;
                return mGameId;
            }
            mBacklog.push_back({from, bytes});
        }
        return 0;
    }
    // The next game message of this type (bit 7 ignored), skipping others; false in time.
    bool WaitFor(uint8_t type, std::vector<uint8_t>* out, uint32_t ms = 20000) {
        for (size_t i = 0; i < mBacklog.size(); ++i)
            if (mBacklog[i].from != kDpIdSystem && NetMessageType(mBacklog[i].bytes) == type) {
                *out = mBacklog[i].bytes;
                mBacklog.erase(mBacklog.begin() + std::ptrdiff_t(i));
                return true;
            }
        uint32_t start = kernel_tick_count();
        std::vector<uint8_t> bytes;
        uint32_t from = 0;
        while (kernel_tick_count() - start < ms) {
            if (!Next(&from, &bytes, 50)) continue;
            if (from != kDpIdSystem && NetMessageType(bytes) == type) {
                *out = bytes;
                return true;
            }
        }
        return false;
    }
    // The next message of any kind (system messages from sender 0); false when none in time.
    bool Next(uint32_t* from, std::vector<uint8_t>* out, uint32_t ms) {
        uint32_t start = kernel_tick_count();
        for (;;) {
            uint32_t to = 0, size = uint32_t(mBuffer.size());
            int32_t r = mSession.Receive(from, &to, mBuffer.data(), &size);
            if (r == kDpErrBufferTooSmall) {
                mBuffer.resize(size);
                continue;
            }
            if (r == kDpOk) {
                out->assign(mBuffer.begin(), mBuffer.begin() + size);
                return true;
            }
            uint32_t spent = kernel_tick_count() - start;
            if (spent >= ms || !mSession.IsOpen()) return false;
            // Reads the socket here while it waits, as a game client's receiving thread does.
            if (!mSession.WaitForMessages(ms - spent)) mEvent.Wait(ms - spent);
        }
    }
    int32_t Send(const std::vector<uint8_t>& message) {
        return mSession.Send(mDpid, kDpIdServerPlayer, message);
    }
    template <class M>
    int32_t Send(const M& message) {
        return Send(BuildNetMessage(message));
    }
    void Close() { mSession.Close(); }
    bool IsOpen() const { return mSession.IsOpen(); }
    uint32_t GameId() const { return mGameId; }
    cDpClient& Session() { return mSession; }

  private:
    struct sQueued {
        uint32_t from;
        std::vector<uint8_t> bytes;
    };
    cKernelEvent mEvent{false};  // set by the session's thread: it must outlive the session
    cDpClient mSession;
    uint32_t mDpid = 0;
    uint32_t mGameId = 0;
    std::vector<uint8_t> mBuffer = std::vector<uint8_t>(65536);
    std::vector<sQueued> mBacklog;
};

// A loopback port that refuses every connection for as long as the test program runs: a
// socket holds it bound without listening, so no other program can take it meanwhile.
inline uint16_t RefusingLoopbackPort() {
    static const uint16_t port = [] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return uint16_t(0);
        return ntohs(at.sin_port);  // the socket stays open to the program's end
    }();
    return port;
}

// The arguments that give a server under test a configuration file whose score listener is on
// a loopback port that refuses connections: its score requests then never reach whatever runs
// on the listener's default port (a developer's database, another suite's). The file is
// written in folder, where the server must run (its name is given as it is there: the server
// keeps only a short path).
inline std::vector<std::string> NoScoreListener(const std::filesystem::path& folder) {
    std::ofstream(folder / "noscore.cfg")
        << "SCORE HOST: 127.0.0.1\nSCORE PORT: " << RefusingLoopbackPort() << "\n";
    return {"-config", "noscore.cfg"};
}
