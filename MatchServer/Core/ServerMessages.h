#pragma once
// Parsing received messages and sending messages the server builds, for NetServer's own
// files.
#include <span>

#include "MatchServer/Core/NetServer.h"

// The message as a well-formed M, or false: every length inside it is checked against n.
template <class M>
bool ParseReceived(const uint8_t* message, uint32_t length, M* out) {
    return message && ParseNetMessage(std::span<const uint8_t>(message, length), out);
}

// Builds M with the server's header in the reply block of buffer.
template <class M>
uint32_t BuildServerMessage(NetServer& server, cMessageBuffer& buffer, const M& message,
                            uint8_t** bytes) {
    const size_t n = NetMessageSize(message);
    uint8_t* reply = n <= UINT32_MAX ? buffer.Reply(uint32_t(n)) : nullptr;
    if (!reply) return 0;
    sByteWriter w(reply, n);
    if (!BuildNetMessage(w, message, sNetStamp{true, server.ServerTime()})) return 0;
    *bytes = reply;
    return uint32_t(w.Size());
}

template <class M>
bool SendServerMessage(NetServer& server, cMessageBuffer& buffer, uint32_t to, const M& message) {
    uint8_t* bytes = nullptr;
    uint32_t n = BuildServerMessage(server, buffer, message, &bytes);
    return n && server.SendToPlayer(to, bytes, n);
}

template <class M>
bool RelayServerMessage(NetServer& server, cMessageBuffer& buffer, uint32_t excluded,
                        const M& message, int32_t mode) {
    uint8_t* bytes = nullptr;
    uint32_t n = BuildServerMessage(server, buffer, message, &bytes);
    return n && server.SendToAll(excluded, bytes, n, mode);
}
