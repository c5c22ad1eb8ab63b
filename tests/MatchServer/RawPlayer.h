#pragma once
// A player that speaks the session layer's frames itself on a bare socket, so a test decides
// how fast it reads what the server sends (the session client reads everything at once). It
// joins, makes its player, learns its game id and asks for go; then it reads at a rate the
// test gives, keeping the link alive meanwhile. Every wait is bounded.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "Platform/DirectPlay/Frame.h"
#include "Platform/DirectPlay/Link.h"
#include "Platform/Kernel.h"
#include "Plugins/Network/NetCommon/NetMessages.h"
#include "Plugins/Network/NetCommon/NetObject.h"

// A kObjectUpdate of the object's position with custom data of that size.
inline std::vector<uint8_t> LargeUpdate(uint32_t netId, float x, size_t customBytes) {
    cNetObject object;
    object.SetPosition(x, 0, 0);
    std::vector<uint8_t> custom(customBytes, 0x48);
    object.SetCustomData(uint32_t(custom.size()), custom.data());
    std::vector<uint8_t> bytes(customBytes + 256);
    sByteWriter w(bytes.data(), bytes.size());
    BuildObjectUpdate(w, kClientStamp, 0, netId, object, kNetFlagPosition | kNetFlagCustomData);
    bytes.resize(w.Size());
    return bytes;
}

class cRawPlayer {
  public:
    ~cRawPlayer() { DpCloseSocket(mFd); }

    // In the game and active; false when any step failed. From a loopback address of the
    // test's choosing (127.x.y.z) when one is given, so that each player may come from an
    // address of its own.
    bool Enter(uint16_t port, const GUID& instance, const std::string& password,
               const std::string& name, const std::string& from = "") {
        mFd = from.empty() ? DpConnect("127.0.0.1", port, 2000) : ConnectFrom(from, port);
        if (mFd < 0) return false;
        // A small window, so what the player has not read waits at the server, not in the
        // system's buffers.
        int window = 256 * 1024;
        setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sDpFrame f;
        tDpDigest challenge;
        int32_t result = -1;
        const uint8_t data[kDpPlayerDataBytes] = {};
        bool in =
            DpWriteAll(mFd, DpFrameGuid(kDpFrameJoinRequest, instance), 2000) &&
            DpReadFrame(mFd, mReader, &f, 2000) && DpParseDigest(f.body, &challenge) &&
            DpWriteAll(mFd, DpFrame(kDpFrameJoinProof, DpJoinProof(password, challenge, instance)),
                       2000) &&
            DpReadFrame(mFd, mReader, &f, 2000) && f.kind == kDpFrameJoinReply &&
            DpWriteAll(mFd, DpFrameCreatePlayer(data, name), 2000) &&
            DpReadFrame(mFd, mReader, &f, 2000) && DpParsePlayerCreated(f.body, &result, &mDpid) &&
            result == kDpOk;
        // The game id comes by chat once the player is in the game.
        while (in && f.kind != kDpFrameChat) in = DpReadFrame(mFd, mReader, &f, 5000);
        return in && Send(BuildNetMessage(sMsgReqGo{}));
    }
    bool Send(const std::vector<uint8_t>& message) {
        return DpWriteAll(mFd, DpFrameData(mDpid, kDpIdServerPlayer, message), 2000);
    }
    // Reads for ms at most bytesPerSecond, handing every game message to seen; false when the
    // server closed the connection. Stops early once done (when given) says so.
    bool Read(uint32_t ms, size_t bytesPerSecond,
              const std::function<void(std::span<const uint8_t>)>& seen,
              const std::function<bool()>& done = nullptr) {
        const uint32_t start = kernel_tick_count();
        uint32_t lastSent = start;
        size_t taken = 0;
        std::vector<uint8_t> chunk(16384);
        for (uint32_t now = start; now - start < ms; now = kernel_tick_count()) {
            if (now - lastSent >= 200) {
                if (!DpWriteAll(mFd, DpFrame(kDpFrameKeepAlive), 1000)) return false;
                lastSent = now;
            }
            const size_t allowed = size_t(uint64_t(now - start + 1) * bytesPerSecond / 1000);
            if (taken < allowed) {
                const size_t want = std::min(chunk.size(), allowed - taken);
                ssize_t n = recv(mFd, chunk.data(), want, MSG_DONTWAIT);
                if (n == 0) return false;
                if (n > 0) {
                    taken += size_t(n);
                    mReader.Feed(std::span(chunk.data(), size_t(n)));
                    sDpFrame f;
                    while (mReader.Next(&f)) {
                        if (f.kind == kDpFrameDestroyPlayer || f.kind == kDpFrameBye) return false;
                        uint32_t from, to;
                        std::span<const uint8_t> message;
                        if (f.kind == kDpFrameData && DpParseData(f.body, &from, &to, &message))
                            seen(message);
                    }
                    if (mReader.Bad()) return false;
                    if (done && done()) return true;
                    continue;
                }
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
            }
            kernel_sleep_ms(2);
        }
        return true;
    }

    // Reads what the socket holds now, without waiting, handing every game message to seen;
    // false when the server closed the connection.
    bool Pump(const std::function<void(std::span<const uint8_t>)>& seen) {
        uint8_t chunk[65536];
        for (;;) {
            ssize_t n = recv(mFd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n == 0) return false;
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            mReader.Feed(std::span(chunk, size_t(n)));
            sDpFrame f;
            while (mReader.Next(&f)) {
                uint32_t from, to;
                std::span<const uint8_t> message;
                if (f.kind == kDpFrameData && DpParseData(f.body, &from, &to, &message))
                    seen(message);
            }
            if (mReader.Bad()) return false;
        }
    }
    int Fd() const { return mFd; }

  private:
    static int ConnectFrom(const std::string& from, uint16_t port) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        if (fd < 0 || inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
            inet_pton(AF_INET, "127.0.0.1", &server.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            DpCloseSocket(fd);
            return -1;
        }
        // As the layer's own connections: every read and write bounded by its time-out.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        return fd;
    }

    int mFd = -1;
    uint32_t mDpid = 0;
    cDpFrameReader mReader;
};
