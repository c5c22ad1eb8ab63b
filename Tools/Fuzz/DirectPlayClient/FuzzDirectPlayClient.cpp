// libFuzzer harness over the session client's join: a loopback server answers the join request
// with a challenge, takes any proof and then sends the input (the join answer and whatever comes
// with it) in two parts a moment apart, cut where the first two bytes' low 15 bits say. With
// their top bit set the server sends the input at once in place of the challenge, so a refusal
// or garbage comes first. Inputs run up to a largest frame and more (the corpus holds one, which
// sets libFuzzer's -max_len to match). The client opens,
// hands out every message it was given, makes its player when the session stands, and closes.
// Besides crashes, hangs and sanitizer reports it traps when a message is handed out torn or a
// system message does not parse, when Open answers neither success nor an error, and when a
// closed session still counts as open.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Platform/DirectPlay.h"
#include "Platform/DirectPlay/Frame.h"
#include "Platform/Kernel.h"
#include "tests/support/HandshakeServer.h"

namespace {
void Require(bool condition) {
    if (!condition) __builtin_trap();
}

constexpr GUID kInstance = {0x0A0B0C0D, 0x1111, 0x2222, {3, 4, 5, 6, 7, 8, 9, 10}};

sDpTiming Quick() {
    sDpTiming t;
    t.connectMs = 500;
    t.replyMs = 200;  // a join answer that never comes costs this much
    t.keepAliveMs = 1000;
    t.lostAfterMs = 2000;
    return t;
}

// Hands out everything queued: each message whole, a system message well formed.
void Drain(cDpClient& client) {
    std::vector<uint8_t> buffer;
    for (;;) {
        uint32_t from = 0, to = 0, size = 0;
        int32_t r = client.Receive(&from, &to, nullptr, &size);
        if (r == kDpErrBufferTooSmall) {
            buffer.resize(size);
            r = client.Receive(&from, &to, buffer.data(), &size);
            Require(r == kDpOk && size == buffer.size());
        } else if (r == kDpOk) {
            buffer.clear();
        } else {
            return;
        }
        Require(size <= kDpMaxMessageBytes);
        if (from == kDpIdSystem) {
            sDpSystemMessage m;
            Require(DpParseSystemMessage(std::span(buffer.data(), size), &m));
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > kDpFrameHeaderBytes + kDpMaxFrameBodyBytes + 8192) return 0;
    const size_t word = size_t(data[0]) | size_t(data[1]) << 8;
    const size_t cut = std::min(size - 2, word & 0x7FFF);
    const auto opening = word & 0x8000 ? cHandshakeServer::eOpening::kScriptFirst
                                       : cHandshakeServer::eOpening::kChallenge;
    const std::vector<uint8_t> first(data + 2, data + 2 + cut), second(data + 2 + cut, data + size);
    cHandshakeServer server({first, second}, second.empty() ? 0 : 20, opening);
    cDpClient client;
    client.SetTiming(Quick());
    Require(client.InitializeConnection(server.Address()) == kDpOk);
    const int32_t opened = client.Open(kInstance, "word");
    Require(opened == kDpOk || opened < 0);
    Drain(client);
    if (opened == kDpOk) {
        cKernelEvent event(false);
        uint32_t id = 0;
        const uint8_t playerData[kDpPlayerDataBytes] = {};
        // Answered by a frame of the input, or not at all (then the reply bound ends it).
        client.CreatePlayer(&id, "Fuzz", &event, playerData);
        client.WaitForMessages(20);
        Drain(client);
        client.Close();
        Require(!client.IsOpen());
    }
    Drain(client);
    return 0;
}
