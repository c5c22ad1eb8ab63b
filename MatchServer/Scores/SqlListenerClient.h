#pragma once
// MatchServer's client of the SQL listener service: one request per TCP connection, nothing
// kept between requests, so requests from several threads each use their own connection.
// Every wait is bounded: an absent or slow listener costs at most the connect time-out plus
// the read time-out, then the request answers nothing.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "Include/cIPlugin.h"

inline constexpr const char* kDefaultSqlListenerHost = "127.0.0.1";
inline constexpr int kDefaultSqlConnectTimeoutMs = 3000;
inline constexpr int kDefaultSqlReplyTimeoutMs = 5000;
inline constexpr size_t kSqlListenerHostChars = 64;

class cSqlListenerClient : public cIPlugin {
  public:
    cSqlListenerClient();

    int32_t QueryInterface(const GUID& id, void** out) override;

    // One request. The answer block (answerLength bytes) is the caller's until FreeReply;
    // null with *answerLength 0 when there is no answer (no address, no connection, a reply
    // of another kind, a broken reply, a time-out) or the answer is empty.
    virtual char* SendRequest(const char* service, const void* data, int32_t length,
                              int32_t* answerLength);
    virtual void FreeReply(char* reply);
    // A dotted IPv4 address or a host name (at most 63 characters); null restores the
    // built-in address.
    virtual void SetHost(const char* host);
    // 0 restores the built-in port; only the low 16 bits are used.
    virtual void SetPort(uint32_t port);

    // One request, telling apart an empty answer (the listener has no row) from none at all:
    // true with the answer as sent (its terminating zero included) when the listener answered,
    // false when it did not (no address, no connection, a reply of another kind, a broken
    // reply, a time-out).
    bool Request(std::string_view service, const void* data, size_t length, std::string* answer);

    // Time-outs of the connect and of the whole reply; at least 1 ms each.
    void SetTimeouts(int connectMs, int replyMs);
    std::string Host() const;
    uint16_t Port() const { return mPort.load(); }

  private:
    mutable std::mutex mHostLock;  // SetHost may meet a request on another thread
    char mHost[kSqlListenerHostChars];
    std::atomic<uint16_t> mPort;
    std::atomic<int> mConnectTimeoutMs{kDefaultSqlConnectTimeoutMs};
    std::atomic<int> mReplyTimeoutMs{kDefaultSqlReplyTimeoutMs};
};
