/*
 * Cuts a byte stream into length-prefixed frames and builds such frames for sending. Received
 * bytes go through Feed into one buffer, Next takes whole frames off it in order, and a DpParse
 * function then reads the body's fields. The builders with a closure share BuildFrame, which sizes
 * the frame before filling it. Builders and parsers agree only by writing and reading the same
 * fields in the same order, so a change to a body's layout has to be made on both sides.
 */
#include "Platform/DirectPlay/Frame.h"

#include <sys/random.h>

#include <algorithm>
#include <cstring>

#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"

void cDpFrameReader::Feed(std::span<const uint8_t> bytes) {
    if (mBad || bytes.empty()) return;
    // Drop what was consumed before the buffer grows, so it never holds more than one frame
    // and what came after it.
    if (mStart > 0 && mStart >= mBuffer.size() / 2) {
        // Waiting until at least half the buffer is consumed means an erase never moves more bytes
        // than it drops: with 100 bytes and mStart at 60, 40 move; with mStart at 40, nothing is
        // erased yet.
        mBuffer.erase(mBuffer.begin(), mBuffer.begin() + std::ptrdiff_t(mStart));
        mStart = 0;
    }
    mBuffer.insert(mBuffer.end(), bytes.begin(), bytes.end());
}

bool cDpFrameReader::Next(sDpFrame* frame) {
    if (mBad) return false;
    // Each call reads again from mStart, which moves only once a frame is whole, so a partial
    // frame costs nothing but another try after the next Feed.
    sByteReader r(mBuffer.data() + mStart, mBuffer.size() - mStart);
    const uint32_t length = r.U32();
    if (!r.Ok()) return false;
    // The length counts the kind byte, so 0 is no frame at all, and testing it first keeps length
    // - 1 from wrapping. With mMaxBody at 100, a length of 101 passes and 102 ends the stream.
    if (length == 0 || length - 1 > mMaxBody) {
        mBad = true;
        return false;
    }
    const uint8_t kind = r.U8();
    const std::span<const uint8_t> body = r.Bytes(length - 1);
    if (!r.Ok()) return false;  // not all there yet
    frame->kind = kind;
    // Copied out because body points into mBuffer, which a later Feed may shift or reallocate.
    frame->body.assign(body.begin(), body.end());
    mStart += r.position;
    // The kinds are numbered without gaps, so two bounds are enough; a kind added after
    // kDpFrameBye needs the upper one moved. By now the frame has been filled, so its contents
    // mean nothing when this returns false.
    if (frame->kind < kDpFrameEnumRequest || frame->kind > kDpFrameBye) {
        mBad = true;
        return false;
    }
    return true;
}

size_t cDpFrameReader::NextFrameBytes() const {
    sByteReader r(mBuffer.data() + mStart, mBuffer.size() - mStart);
    const uint32_t length = r.U32();
    if (!r.Ok()) return 0;
    if (length == 0 || length - 1 > mMaxBody) return 4;
    // The length word does not count itself: a body of 8 bytes has a length of 9 and takes 13
    // bytes in all.
    return size_t(4) + length;
}

namespace {
// Always 16 bytes: three integers in the writer's byte order, then eight raw bytes. DpJoinProof
// hashes this same form, so changing it changes the proofs as well as the frames.
void WriteGuid(sByteWriter& w, const GUID& id) {
    w.U32(id.Data1);
    w.U16(id.Data2);
    w.U16(id.Data3);
    w.Bytes(id.Data4, 8);
}
// A u8 (or u16) count of at most maxChars characters, then the characters.
void WriteText(sByteWriter& w, const std::string& text, size_t maxChars, int lengthBytes) {
    // Longer text is cut without notice, which keeps the count within what the parsers accept. The
    // cap must fit the count's width, or the cast would announce fewer characters than follow.
    size_t n = std::min(text.size(), maxChars);
    if (lengthBytes == 2)
        w.U16(uint16_t(n));
    else
        w.U8(uint8_t(n));
    w.Bytes(text.data(), n);
}
// A whole frame: its length word, its kind and the body `write` puts down (measured first).
template <class F>
std::vector<uint8_t> BuildFrame(uint8_t kind, F&& write) {
    // The closure runs twice, first only to count, so it must write the same bytes both times and
    // have no side effects.
    sByteWriter measure = sByteWriter::Measuring();
    write(measure);
    std::vector<uint8_t> out(kDpFrameHeaderBytes + measure.Size());
    sByteWriter w(out.data(), out.size());
    // One more than the body, for the kind: a u32 body of 4 bytes gives a length of 5 and a vector
    // of 9.
    w.U32(uint32_t(measure.Size() + 1));
    w.U8(kind);
    write(w);
    return out;
}
GUID ReadGuid(sByteReader& r) {
    GUID id{};
    id.Data1 = r.U32();
    id.Data2 = r.U16();
    id.Data3 = r.U16();
    r.Copy(id.Data4, 8);
    return id;
}
// Bytes left over are refused just like missing ones, so a body must match its form exactly.
bool Done(const sByteReader& r) {
    return r.Ok() && r.Left() == 0;
}
}  // namespace

std::vector<uint8_t> DpFrame(uint8_t kind, std::span<const uint8_t> body) {
    return BuildFrame(kind, [&](sByteWriter& w) { w.Bytes(body.data(), body.size()); });
}

std::vector<uint8_t> DpFrameGuid(uint8_t kind, const GUID& id) {
    return BuildFrame(kind, [&](sByteWriter& w) { WriteGuid(w, id); });
}

std::vector<uint8_t> DpFrameEnumReply(const std::vector<sDpSessionDesc>& sessions) {
    return BuildFrame(kDpFrameEnumReply, [&](sByteWriter& w) {
        // The count is one byte, so of 300 sessions the first 255 are sent and the rest left out.
        size_t count = std::min<size_t>(sessions.size(), 255);
        w.U8(uint8_t(count));
        for (size_t i = 0; i < count; ++i) {
            const sDpSessionDesc& s = sessions[i];
            WriteGuid(w, s.instance);
            WriteGuid(w, s.application);
            w.U32(s.flags);
            w.U32(s.maxPlayers);
            w.U32(s.currentPlayers);
            WriteText(w, s.name, kDpMaxSessionNameChars, 1);
        }
    });
}

// A join reply's signed result can travel this way too, as the same 32 bits; DpFrameWellFormed
// checks that kind with DpParseU32.
std::vector<uint8_t> DpFrameU32(uint8_t kind, uint32_t value) {
    return BuildFrame(kind, [&](sByteWriter& w) { w.U32(value); });
}

std::vector<uint8_t> DpFramePlayerCreated(int32_t result, uint32_t id) {
    return BuildFrame(kDpFramePlayerCreated, [&](sByteWriter& w) {
        w.I32(result);
        w.U32(id);
    });
}

// The array parameter is really a pointer, so the caller must see to it that kDpPlayerDataBytes
// bytes can be read there.
std::vector<uint8_t> DpFrameCreatePlayer(const uint8_t data[kDpPlayerDataBytes],
                                         const std::string& name) {
    return BuildFrame(kDpFrameCreatePlayer, [&](sByteWriter& w) {
        w.Bytes(data, kDpPlayerDataBytes);
        WriteText(w, name, kDpMaxPlayerNameChars, 1);
    });
}

std::vector<uint8_t> DpFrameData(uint32_t from, uint32_t to, std::span<const uint8_t> message) {
    return BuildFrame(kDpFrameData, [&](sByteWriter& w) {
        w.U32(from);
        w.U32(to);
        w.Bytes(message.data(), message.size());
    });
}

void DpAppendFrameData(std::vector<uint8_t>* out, uint32_t from, uint32_t to,
                       std::span<const uint8_t> message) {
    const size_t at = out->size();
    const size_t body = 8 + message.size();
    // Growing out may move its storage, so the writer's pointer is taken afterwards, and message
    // must not point into out itself. A 10-byte message has a body of 18 and adds 23 bytes.
    out->resize(at + kDpFrameHeaderBytes + body);
    sByteWriter w(out->data() + at, kDpFrameHeaderBytes + body);
    w.U32(uint32_t(body + 1));
    w.U8(kDpFrameData);
    w.U32(from);
    w.U32(to);
    w.Bytes(message.data(), message.size());
}

void DpSetDataFrameTo(std::span<uint8_t> frame, uint32_t to) {
    constexpr size_t kToOffset = kDpFrameHeaderBytes + 4;  // after the length, kind and from
    // The receiver's id sits at bytes 9 to 12, so a frame under 13 bytes is left as it was. The
    // kind is not checked; the caller answers for that.
    if (frame.size() < kToOffset + 4) return;
    sByteWriter w(frame.data() + kToOffset, 4);
    w.U32(to);
}

std::vector<uint8_t> DpFrameChat(uint32_t from, uint32_t to, const std::string& text) {
    return BuildFrame(kDpFrameChat, [&](sByteWriter& w) {
        w.U32(from);
        w.U32(to);
        WriteText(w, text, kDpMaxChatChars, 2);
    });
}

// As in the other parsers of fixed fields, the output is written before the verdict is known, so
// it counts only when the result is true.
bool DpParseGuid(std::span<const uint8_t> body, GUID* id) {
    sByteReader r(body);
    *id = ReadGuid(r);
    return Done(r);
}

bool DpParseEnumReply(std::span<const uint8_t> body, std::vector<sDpSessionDesc>* sessions) {
    sByteReader r(body);
    uint8_t count = r.U8();
    sessions->clear();
    // Stopping at the first failed read keeps a large count in a short body from filling the list
    // with empty sessions.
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
    // The session being read when the reader failed was still added, so the whole list goes:
    // callers get every session or none.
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
    // Checked before the subspan, whose offset of 8 must lie within the body. The message is
    // whatever remains, possibly nothing, so Done does not apply here. It is a view into body and
    // lasts only as long as those bytes do.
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

// Parses into locals that are thrown away; only the verdict matters. The link code asks this
// before it hands a frame on, and a new kind needs a case here or its frames count as malformed.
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
    // The challenge comes first, then the 16 bytes of the instance: 48 bytes for a 32-byte
    // challenge. Including the instance ties a proof to one session.
    std::vector<uint8_t> text(challenge.size() + sizeof(GUID));
    sByteWriter w(text.data(), text.size());
    w.Bytes(challenge.data(), challenge.size());
    WriteGuid(w, instance);
    return DpHmacSha256(
        std::span(reinterpret_cast<const uint8_t*>(password.data()), password.size()), text);
}

bool DpRandomBytes(uint8_t* out, size_t n) {
    while (n > 0) {
        // The system may give fewer bytes than asked for, so the loop goes on from where it
        // stopped. After a false return, out may be partly filled and must not be used.
        ssize_t got = getrandom(out, n, 0);
        if (got <= 0) return false;
        out += got;
        n -= size_t(got);
    }
    return true;
}
