/*
 * Asks the listener one question per TCP connection and hands back the text of its reply. Request
 * does the work: encode, connect, send, read a fixed head, then the body whose length the head
 * gives. SendRequest wraps it for callers that want a raw block, which they return through
 * FreeReply. Host, port and time-outs may be changed from other threads, as they sit behind a lock
 * or in atomics.
 */
#include "MatchServer/Scores/SqlListenerClient.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "Include/sByteReader.h"
#include "ScoreWire/SqlWire.h"
#include "Platform/Tcp.h"

cSqlListenerClient::cSqlListenerClient() : mPort(kSqlListenerPort) {
    mGUID = IID_SqlListenerClient;
    SetHost(nullptr);
}

int32_t cSqlListenerClient::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_SqlListenerClient, IID_Plugin});
}

char* cSqlListenerClient::SendRequest(const char* service, const void* data, int32_t length,
                                      int32_t* answerLength) {
    if (answerLength) *answerLength = 0;
    if (!service || length < 0) return nullptr;
    std::string answer;
    if (!Request(service, data, size_t(length), &answer) || answer.empty()) return nullptr;
    // One more zero than the answer carries, so a reader that takes it as a text always stops.
    char* block = new char[answer.size() + 1];
    std::memcpy(block, answer.data(), answer.size());
    block[answer.size()] = '\0';
    if (answerLength) *answerLength = int32_t(answer.size());
    return block;
}

bool cSqlListenerClient::Request(std::string_view service, const void* data, size_t length,
                                 std::string* answer) {
    answer->clear();
    std::optional<std::vector<uint8_t>> request =
        EncodeSqlRequest(service, static_cast<const uint8_t*>(data), length);
    // A request that cannot be encoded fails before any connection is opened.
    if (!request) return false;

    // Read once, so a SetTimeouts call midway does not change this request's send and reply
    // limits.
    const int replyMs = mReplyTimeoutMs.load();
    cTcpStream stream;
    if (!stream.Connect(Host(), mPort.load(), mConnectTimeoutMs.load())) return false;
    if (!stream.SendAll(request->data(), request->size(), replyMs)) return false;

    // One deadline for the whole reply, so a listener that trickles bytes cannot stretch it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(replyMs);
    // What remains for the next read, never negative: with 5000 ms in all and 1200 spent on the
    // head, the body gets 3800.
    auto msLeft = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? int(left.count()) : 0;
    };
    uint8_t head[kSqlHeadBytes];
    if (!stream.ReadExact(head, kSqlHeadBytes, msLeft())) return false;
    sByteReader r(head, sizeof head);
    if (r.U8() != kSqlReplyKind) return false;
    // The length is 16 bits, so a reply can make this allocate 65,535 bytes at most.
    std::vector<uint8_t> body(r.U16());
    if (!stream.ReadExact(body.data(), body.size(), msLeft())) return false;
    stream.Close();

    std::optional<std::string_view> text = DecodeSqlReplyBody(body.data(), body.size());
    if (!text) return false;
    answer->assign(*text);
    return true;
}

void cSqlListenerClient::FreeReply(char* reply) {
    // Must stay the array form, matching the new char[] in SendRequest; null does nothing.
    delete[] reply;
}

void cSqlListenerClient::SetHost(const char* host) {
    std::lock_guard<std::mutex> hold(mHostLock);
    // A name longer than the buffer is cut to 63 characters and still terminated.
    std::snprintf(mHost, sizeof mHost, "%s", host ? host : kDefaultSqlListenerHost);
}

void cSqlListenerClient::SetPort(uint32_t port) {
    // 65537 becomes port 1, while 65536 leaves 0 and so selects the built-in port.
    uint16_t low = uint16_t(port & 0xFFFF);
    mPort.store(low ? low : kSqlListenerPort);
}

void cSqlListenerClient::SetTimeouts(int connectMs, int replyMs) {
    mConnectTimeoutMs.store(connectMs > 0 ? connectMs : 1);
    mReplyTimeoutMs.store(replyMs > 0 ? replyMs : 1);
}

std::string cSqlListenerClient::Host() const {
    // The copy is made before the lock is released, so a later SetHost cannot alter a name already
    // handed out.
    std::lock_guard<std::mutex> hold(mHostLock);
    return mHost;
}
