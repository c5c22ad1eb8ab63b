/*
 * Runs TCP over non-blocking sockets: a call is tried first, and only when it would block does the
 * thread wait in poll. Each operation turns its time-out into one deadline on the steady clock, so
 * retries and partial transfers share the same allowance. Both classes own their descriptor, with
 * -1 meaning closed, and Accept hands the new descriptor over to the stream it returns.
 */
#include "Platform/Tcp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using tClock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time-out as waiting for ever. Part milliseconds
// are dropped: 0.9 ms left gives 0, a poll that only looks.
int MsLeft(tClock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - tClock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Waits for `events` on fd until the deadline; false on time-out or error.
bool WaitFor(int fd, short events, tClock::time_point deadline) {
    // The time left is worked out again on each round, so interrupting signals can't stretch the
    // wait.
    for (;;) {
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, MsLeft(deadline));
        // Errors and hang-ups also count as ready; the caller's next socket call reports them.
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool ResolveIpv4(const std::string& host, in_addr* out) {
    if (inet_pton(AF_INET, host.c_str(), out) == 1) return true;
    addrinfo hints{};
    // Limits the answers to IPv4, which the cast to sockaddr_in below depends on.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    *out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

}  // namespace

cTcpStream& cTcpStream::operator=(cTcpStream&& other) noexcept {
    // Without this check a self-move would close the stream's own descriptor.
    if (this != &other) {
        Close();
        mFd = other.mFd;
        other.mFd = -1;
    }
    return *this;
}

bool cTcpStream::Connect(const std::string& host, uint16_t port, int timeoutMs) {
    Close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (host.empty() || !ResolveIpv4(host, &address.sin_addr)) return false;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Stored before connecting, so that Close() releases it on the failure paths.
    mFd = fd;
    auto deadline = tClock::now() + std::chrono::milliseconds(timeoutMs);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS || !WaitFor(fd, POLLOUT, deadline)) {
            Close();
            return false;
        }
        // Becoming writable only means the attempt has ended; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            Close();
            return false;
        }
    }
    // Sends small writes at once rather than holding them back to be merged.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

bool cTcpStream::SendAll(const void* data, size_t length, int timeoutMs) {
    if (mFd < 0) return false;
    auto deadline = tClock::now() + std::chrono::milliseconds(timeoutMs);
    auto at = static_cast<const uint8_t*>(data);
    while (length > 0) {
        // May take only part: if 600 of 1000 bytes go, the next round sends the last 400.
        // MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE.
        ssize_t n = send(mFd, at, length, MSG_NOSIGNAL);
        if (n > 0) {
            at += n;
            length -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(mFd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

// After a failure, bytes already received stay in data and are gone from the stream, so a retry
// would not start at the same place.
bool cTcpStream::ReadExact(void* data, size_t length, int timeoutMs) {
    if (mFd < 0) return false;
    auto deadline = tClock::now() + std::chrono::milliseconds(timeoutMs);
    auto at = static_cast<uint8_t*>(data);
    while (length > 0) {
        ssize_t n = recv(mFd, at, length, 0);
        if (n > 0) {
            at += n;
            length -= size_t(n);
            continue;
        }
        if (n == 0) return false;  // closed before the bytes came
        if (errno == EINTR) continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(mFd, POLLIN, deadline)) continue;
        return false;
    }
    return true;
}

void cTcpStream::ShutdownSend() {
    if (mFd >= 0) shutdown(mFd, SHUT_WR);
}

void cTcpStream::Close() {
    if (mFd >= 0) close(mFd);
    // Makes a second Close(), or the destructor after it, do nothing.
    mFd = -1;
}

bool cTcpListener::Listen(const std::string& bindAddress, uint16_t port) {
    Close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, bindAddress.c_str(), &address.sin_addr) != 1) return false;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    int one = 1;
    // Lets a restarted listener bind again while old connections on the port are still winding
    // down.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 64) != 0) {
        close(fd);
        return false;
    }
    socklen_t size = sizeof address;
    // Reads back the bound address, since for port 0 the system chose the number.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    mFd = fd;
    mPort = ntohs(address.sin_port);
    return true;
}

cTcpStream cTcpListener::Accept(int timeoutMs) {
    if (mFd < 0) return cTcpStream();
    auto deadline = tClock::now() + std::chrono::milliseconds(timeoutMs);
    if (!WaitFor(mFd, POLLIN, deadline)) return cTcpStream();
    // The waiting connection may vanish after the poll; being non-blocking, the listener then
    // returns an error instead of hanging. The flags are given again because accepted sockets
    // don't inherit them.
    int fd = accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return cTcpStream();
    return cTcpStream(fd);
}

void cTcpListener::Close() {
    if (mFd >= 0) close(mFd);
    mFd = -1;
    mPort = 0;
}
