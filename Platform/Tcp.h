#pragma once
// Plain TCP streams over IPv4, in place of the platform's sockets, for the SQL listener protocol:
// connect, send, read and listen, every wait bounded so a slow or absent peer never holds a
// thread for longer than its time-out. Writing to a peer that has gone never raises a signal.
#include <cstddef>
#include <cstdint>
#include <string>

class cTcpStream {
  public:
    cTcpStream() = default;
    explicit cTcpStream(int fd) : mFd(fd) {}
    ~cTcpStream() { Close(); }
    cTcpStream(cTcpStream&& other) noexcept : mFd(other.mFd) { other.mFd = -1; }
    cTcpStream& operator=(cTcpStream&& other) noexcept;
    cTcpStream(const cTcpStream&) = delete;
    cTcpStream& operator=(const cTcpStream&) = delete;

    // host: a dotted IPv4 address, else a name resolved to its first IPv4 address.
    // false when there is no address or no connection within timeoutMs.
    bool Connect(const std::string& host, uint16_t port, int timeoutMs);
    // All of the bytes or false (the peer gone, an error, or timeoutMs passed).
    bool SendAll(const void* data, size_t length, int timeoutMs);
    // Exactly length bytes or false (closed on the way, an error, or timeoutMs passed).
    bool ReadExact(void* data, size_t length, int timeoutMs);
    // Stops sending; the peer reads the end of the stream.
    void ShutdownSend();
    void Close();
    bool IsOpen() const { return mFd >= 0; }

  private:
    int mFd = -1;
};

// A listening TCP socket on one address.
class cTcpListener {
  public:
    cTcpListener() = default;
    ~cTcpListener() { Close(); }
    cTcpListener(const cTcpListener&) = delete;
    cTcpListener& operator=(const cTcpListener&) = delete;

    // bindAddress: a dotted IPv4 address; port 0 picks a free one (see Port()).
    bool Listen(const std::string& bindAddress, uint16_t port);
    uint16_t Port() const { return mPort; }
    // A connection, or a closed stream when none came within timeoutMs.
    cTcpStream Accept(int timeoutMs);
    void Close();

  private:
    int mFd = -1;
    uint16_t mPort = 0;
};
