#pragma once
// A session server that says what it is told, for the client's handshake: on the first
// connection it reads the join request, sends a challenge, reads the proof (any proof) and then
// writes its script's parts one after the other, pauseMs apart. Without the challenge the parts
// follow the join request at once, so the client's first frame is the script's. Then it keeps the
// connection, collecting what the client sends, until the client hangs up, Hangup is called or the
// object goes. Plain blocking sockets on loopback, polled one at a time; every wait is bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/DirectPlay.h"
#include "Platform/DirectPlay/Frame.h"

class cHandshakeServer {
  public:
    enum class eOpening { kChallenge, kScriptFirst };
    cHandshakeServer(std::vector<std::vector<uint8_t>> parts, uint32_t pauseMs = 0,
                     eOpening opening = eOpening::kChallenge)
        : mParts(std::move(parts)), mPauseMs(pauseMs), mOpening(opening) {
        mListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (mListen < 0 || bind(mListen, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            listen(mListen, 4) != 0 ||
            getsockname(mListen, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        mPort = ntohs(at.sin_port);
        mThread = std::thread([this] { Run(); });
    }
    ~cHandshakeServer() {
        mStop.store(true);
        if (mThread.joinable()) mThread.join();
        if (mListen >= 0) close(mListen);
    }
    cHandshakeServer(const cHandshakeServer&) = delete;
    cHandshakeServer& operator=(const cHandshakeServer&) = delete;

    uint16_t Port() const { return mPort; }
    // Closes the connection once every part is written.
    void Hangup() { mHangup.store(true); }
    // What the client sent after its proof.
    std::vector<uint8_t> Heard() {
        std::lock_guard hold(mLock);
        return mHeard;
    }
    // The client closed its end (or the connection broke).
    bool ClientGone() const { return mClientGone.load(); }
    // Every part was written.
    bool AllWritten() const { return mWritten.load(); }

    // The compound address of this server for cDpClient::InitializeConnection.
    std::vector<uint8_t> Address() const {
        static const char kHost[] = "127.0.0.1";
        uint32_t port = mPort;
        std::vector<sDpAddressElement> e = {{kDpAidServiceProvider, &kDpSpTcpIp, sizeof(GUID)},
                                            {kDpAidINet, kHost, sizeof kHost},
                                            {kDpAidINetPort, &port, 4}};
        uint32_t size = 0;
        DpCreateCompoundAddress(e.data(), uint32_t(e.size()), nullptr, &size);
        std::vector<uint8_t> out(size);
        DpCreateCompoundAddress(e.data(), uint32_t(e.size()), out.data(), &size);
        return out;
    }

  private:
    static constexpr int kStepMs = 10;
    static constexpr uint32_t kLongestMs = 10000;

    bool Readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, kStepMs) > 0;
    }
    // The next whole frame, or false when the client went or the time ran out.
    bool ReadFrame(int fd, cDpFrameReader& reader, sDpFrame* frame) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestMs);
        uint8_t chunk[4096];
        while (!mStop.load() && std::chrono::steady_clock::now() < until) {
            if (reader.Next(frame)) return true;
            if (reader.Bad()) return false;
            if (!Readable(fd)) continue;
            ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            reader.Feed(std::span(chunk, size_t(n)));
        }
        return false;
    }
    void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        while (done < bytes.size() && !mStop.load()) {
            ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += size_t(n);
        }
    }
    void Run() {
        int fd = -1;
        while (!mStop.load() && fd < 0)
            if (Readable(mListen)) fd = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        cDpFrameReader reader;
        sDpFrame frame;
        std::vector<uint8_t> challenge(kDpChallengeBytes, 0x5A);
        if (ReadFrame(fd, reader, &frame) && frame.kind == kDpFrameJoinRequest) {
            bool proved = mOpening == eOpening::kScriptFirst;
            if (!proved) {
                WriteAll(fd, DpFrame(kDpFrameChallenge, challenge));
                proved = ReadFrame(fd, reader, &frame) && frame.kind == kDpFrameJoinProof;
            }
            if (proved) {
                for (size_t i = 0; i < mParts.size() && !mStop.load(); ++i) {
                    if (i > 0 && mPauseMs > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(mPauseMs));
                    WriteAll(fd, mParts[i]);
                }
                mWritten.store(true);
                uint8_t chunk[4096];
                while (!mStop.load() && !mHangup.load()) {
                    if (!Readable(fd)) continue;
                    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
                    if (n <= 0) break;
                    std::lock_guard hold(mLock);
                    mHeard.insert(mHeard.end(), chunk, chunk + n);
                }
                mClientGone.store(!mHangup.load());
            }
        }
        close(fd);
    }

    std::vector<std::vector<uint8_t>> mParts;
    uint32_t mPauseMs;
    eOpening mOpening;
    int mListen = -1;
    uint16_t mPort = 0;
    std::atomic<bool> mStop{false}, mHangup{false}, mClientGone{false}, mWritten{false};
    std::mutex mLock;
    std::vector<uint8_t> mHeard;
    std::thread mThread;
};
