#include "Platform/DirectPlay/Frame.h"

#include <sys/random.h>

#include <cstring>

#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"

void cDpFrameReader::Feed(std::span<const uint8_t> bytes) {
    if (mBad || bytes.empty()) return;
    // Drop what was consumed before the buffer grows, so it never holds more than one frame
    // and what came after it.
    if (mStart > 0 && mStart >= mBuffer.size() / 2) {
        mBuffer.erase(mBuffer.begin(), mBuffer.begin() + std::ptrdiff_t(mStart));
        mStart = 0;
    }
    mBuffer.insert(mBuffer.end(), bytes.begin(), bytes.end());
}

bool cDpFrameReader::Next(sDpFrame* frame) {
    if (mBad) return false;
    size_t left = mBuffer.size() - mStart;
    if (left < 4) return false;
    const uint8_t* at = mBuffer.data() + mStart;
    uint32_t length =
        uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    if (length == 0 || length - 1 > kDpMaxFrameBodyBytes) {
        mBad = true;
        return false;
    }
    if (left - 4 < length) return false;
    frame->kind = at[4];
    frame->body.assign(at + 5, at + 4 + length);
    mStart += 4 + size_t(length);
    if (frame->kind < kDpFrameEnumRequest || frame->kind > kDpFrameBye) {
        mBad = true;
        return false;
    }
    return true;
}

namespace {
std::vector<uint8_t> Finish(uint8_t kind, const std::vector<uint8_t>& body) {
    return DpFrame(kind, body);
}
void PutGuid(std::vector<uint8_t>& out, const GUID& id) {
    uint8_t bytes[16];
    sByteWriter w(bytes, sizeof bytes);
    w.U32(id.Data1);
    w.U16(id.Data2);
    w.U16(id.Data3);
    w.Bytes(id.Data4, 8);
    out.insert(out.end(), bytes, bytes + 16);
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t maxChars, int lengthBytes) {
    size_t n = std::min(text.size(), maxChars);
    out.push_back(uint8_t(n));
    if (lengthBytes == 2) out.push_back(uint8_t(n >> 8));
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(n));
}
GUID ReadGuid(sByteReader& r) {
    GUID id{};
    id.Data1 = r.U32();
    id.Data2 = r.U16();
    id.Data3 = r.U16();
    r.Copy(id.Data4, 8);
    return id;
}
bool Done(const sByteReader& r) {
    return r.Ok() && r.Left() == 0;
}
}  // namespace

std::vector<uint8_t> DpFrame(uint8_t kind, std::span<const uint8_t> body) {
    std::vector<uint8_t> out;
    out.reserve(kDpFrameHeaderBytes + body.size());
    PutU32(out, uint32_t(body.size() + 1));
    out.push_back(kind);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> DpFrameGuid(uint8_t kind, const GUID& id) {
    std::vector<uint8_t> body;
    PutGuid(body, id);
    return Finish(kind, body);
}

std::vector<uint8_t> DpFrameEnumReply(const std::vector<sDpSessionDesc>& sessions) {
    std::vector<uint8_t> body;
    size_t count = std::min<size_t>(sessions.size(), 255);
    body.push_back(uint8_t(count));
    for (size_t i = 0; i < count; ++i) {
        const sDpSessionDesc& s = sessions[i];
        PutGuid(body, s.instance);
        PutGuid(body, s.application);
        PutU32(body, s.flags);
        PutU32(body, s.maxPlayers);
        PutU32(body, s.currentPlayers);
        PutText(body, s.name, kDpMaxSessionNameChars, 1);
    }
    return Finish(kDpFrameEnumReply, body);
}

std::vector<uint8_t> DpFrameU32(uint8_t kind, uint32_t value) {
    std::vector<uint8_t> body;
    PutU32(body, value);
    return Finish(kind, body);
}

std::vector<uint8_t> DpFramePlayerCreated(int32_t result, uint32_t id) {
    std::vector<uint8_t> body;
    PutU32(body, uint32_t(result));
    PutU32(body, id);
    return Finish(kDpFramePlayerCreated, body);
}

std::vector<uint8_t> DpFrameCreatePlayer(const uint8_t data[kDpPlayerDataBytes],
                                         const std::string& name) {
    std::vector<uint8_t> body(data, data + kDpPlayerDataBytes);
    PutText(body, name, kDpMaxPlayerNameChars, 1);
    return Finish(kDpFrameCreatePlayer, body);
}

std::vector<uint8_t> DpFrameData(uint32_t from, uint32_t to, std::span<const uint8_t> message) {
    std::vector<uint8_t> out;
    out.reserve(kDpFrameHeaderBytes + 8 + message.size());
    PutU32(out, uint32_t(message.size() + 9));
    out.push_back(kDpFrameData);
    PutU32(out, from);
    PutU32(out, to);
    out.insert(out.end(), message.begin(), message.end());
    return out;
}

std::vector<uint8_t> DpFrameChat(uint32_t from, uint32_t to, const std::string& text) {
    std::vector<uint8_t> body;
    PutU32(body, from);
    PutU32(body, to);
    PutText(body, text, kDpMaxChatChars, 2);
    return Finish(kDpFrameChat, body);
}

bool DpParseGuid(std::span<const uint8_t> body, GUID* id) {
    sByteReader r(body);
    *id = ReadGuid(r);
    return Done(r);
}

bool DpParseEnumReply(std::span<const uint8_t> body, std::vector<sDpSessionDesc>* sessions) {
    sByteReader r(body);
    uint8_t count = r.U8();
    sessions->clear();
    for (uint8_t i = 0; i < count && r.Ok(); ++i) {
        sDpSessionDesc s;
        s.instance = ReadGuid(r);
        s.application = ReadGuid(r);
        s.flags = r.U32();
        s.maxPlayers = r.U32();
        s.currentPlayers = r.U32();
        uint8_t n = r.U8();
        if (n > kDpMaxSessionNameChars) r.Fail();
        s.name = std::string(r.Chars(n));
        sessions->push_back(std::move(s));
    }
    if (!Done(r)) sessions->clear();
    return Done(r);
}

bool DpParseU32(std::span<const uint8_t> body, uint32_t* value) {
    sByteReader r(body);
    *value = r.U32();
    return Done(r);
}

bool DpParseDigest(std::span<const uint8_t> body, tDpDigest* digest) {
    sByteReader r(body);
    r.Copy(digest->data(), digest->size());
    return Done(r);
}

bool DpParsePlayerCreated(std::span<const uint8_t> body, int32_t* result, uint32_t* id) {
    sByteReader r(body);
    *result = r.I32();
    *id = r.U32();
    return Done(r);
}

bool DpParseCreatePlayer(std::span<const uint8_t> body, uint8_t data[kDpPlayerDataBytes],
                         std::string* name) {
    sByteReader r(body);
    r.Copy(data, kDpPlayerDataBytes);
    uint8_t n = r.U8();
    if (n > kDpMaxPlayerNameChars) r.Fail();
    *name = std::string(r.Chars(n));
    return Done(r);
}

bool DpParseData(std::span<const uint8_t> body, uint32_t* from, uint32_t* to,
                 std::span<const uint8_t>* message) {
    sByteReader r(body);
    *from = r.U32();
    *to = r.U32();
    if (!r.Ok()) return false;
    *message = body.subspan(8);
    return message->size() <= kDpMaxMessageBytes;
}

bool DpParseChat(std::span<const uint8_t> body, uint32_t* from, uint32_t* to, std::string* text) {
    sByteReader r(body);
    *from = r.U32();
    *to = r.U32();
    uint16_t n = r.U16();
    if (n > kDpMaxChatChars) r.Fail();
    *text = std::string(r.Chars(n));
    return Done(r);
}

bool DpFrameWellFormed(const sDpFrame& frame) {
    std::span<const uint8_t> body = frame.body;
    GUID id;
    uint32_t a, b;
    int32_t result;
    tDpDigest digest;
    std::string text;
    std::span<const uint8_t> message;
    uint8_t data[kDpPlayerDataBytes];
    std::vector<sDpSessionDesc> sessions;
    switch (frame.kind) {
        case kDpFrameEnumRequest:
        case kDpFrameJoinRequest:
            return DpParseGuid(body, &id);
        case kDpFrameEnumReply:
            return DpParseEnumReply(body, &sessions);
        case kDpFrameChallenge:
        case kDpFrameJoinProof:
            return DpParseDigest(body, &digest);
        case kDpFrameJoinReply:
        case kDpFrameDestroyPlayer:
            return DpParseU32(body, &a);
        case kDpFrameCreatePlayer:
            return DpParseCreatePlayer(body, data, &text);
        case kDpFramePlayerCreated:
            return DpParsePlayerCreated(body, &result, &a);
        case kDpFrameData:
            return DpParseData(body, &a, &b, &message);
        case kDpFrameChat:
            return DpParseChat(body, &a, &b, &text);
        case kDpFrameKeepAlive:
        case kDpFrameBye:
            return body.empty();
        default:
            return false;
    }
}

tDpDigest DpJoinProof(const std::string& password, std::span<const uint8_t> challenge,
                      const GUID& instance) {
    std::vector<uint8_t> text(challenge.begin(), challenge.end());
    PutGuid(text, instance);
    return DpHmacSha256(
        std::span(reinterpret_cast<const uint8_t*>(password.data()), password.size()), text);
}

bool DpRandomBytes(uint8_t* out, size_t n) {
    while (n > 0) {
        ssize_t got = getrandom(out, n, 0);
        if (got <= 0) return false;
        out += got;
        n -= size_t(got);
    }
    return true;
}
