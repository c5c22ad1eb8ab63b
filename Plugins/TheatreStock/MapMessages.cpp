/*
 * Turns the spawn question and its answer into bytes and back into fields. Each builder hands one
 * writing routine to a helper that runs it twice, first to measure and then to fill. The parsers
 * read every field before they look at the reader's state, and fill in the caller's output only
 * when the whole message was there. The request builder writes the kind word itself, while its
 * parser expects a reader already past it.
 */
#include "Plugins/TheatreStock/MapMessages.h"

#include <cstring>

#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"

namespace {

// The bytes `write` puts down, measured first.
template <class F>
std::vector<uint8_t> Built(F&& write) {
    // The callable runs twice, so it must write the same fields both times: the first pass only
    // sets the size of the buffer the second one fills.
    sByteWriter measure = sByteWriter::Measuring();
    write(measure);
    std::vector<uint8_t> out(measure.Size());
    sByteWriter w(out.data(), out.size());
    write(w);
    return out;
}

void PutText(sByteWriter& out, const char* text) {
    size_t length = text ? std::strlen(text) : 0;
    // Without this limit the cast below would wrap: a text of 65536 bytes would announce length 0
    // and still be followed by its bytes.
    if (length > 0xFFFF) length = 0xFFFF;
    out.U16(uint16_t(length));
    out.Bytes(text, length);
}

// A text's full length is consumed so the fields after it stay in place; only `keep`
// characters of it are kept.
std::string TakeText(sByteReader* reader, size_t keep) {
    const uint16_t length = reader->U16();
    std::string_view text = reader->Chars(length);
    if (text.size() > keep) text = text.substr(0, keep);
    std::string kept(text);
    // A zero inside a text would end it for every reader after us.
    const size_t zero = kept.find('\0');
    if (zero != std::string::npos) kept.resize(zero);
    return kept;
}

void CopyOut(char* out, uint16_t capacity, std::string_view text) {
    if (!out || capacity == 0) return;
    // The early return for capacity 0 keeps the subtraction from going negative. With capacity 64
    // a text of 70 characters keeps 63, and the terminator lands in out[63].
    size_t n = text.size() < size_t(capacity - 1) ? text.size() : size_t(capacity - 1);
    const size_t zero = text.substr(0, n).find('\0');
    if (zero != std::string_view::npos) n = zero;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

std::vector<uint8_t> MapBuildSpawnRequest(const sSpawnRequest& request) {
    std::vector<uint8_t> out = Built([&](sByteWriter& w) {
        w.U32(kRawMapKind);
        w.U32(request.code);
        w.U32(request.askerId);
        w.U32(request.requestId);
        PutText(w, request.side.c_str());
        PutText(w, request.factoryType.c_str());
        PutText(w, request.occupantType.c_str());
    });
    // Four words and three text lengths take 22 bytes, so the three texts together may hold 978
    // before the request is dropped.
    if (out.size() > kMapRequestBytes) out.clear();
    return out;
}

bool MapParseSpawnRequest(sByteReader* reader, sSpawnRequest* out) {
    sSpawnRequest request;
    request.code = reader->U32();
    request.askerId = reader->U32();
    request.requestId = reader->U32();
    request.side = TakeText(reader, kSpawnSideChars);
    request.factoryType = TakeText(reader, kSpawnTypeChars);
    request.occupantType = TakeText(reader, kSpawnTypeChars);
    if (!reader->Ok()) return false;
    *out = std::move(request);
    return true;
}

std::vector<uint8_t> MapBuildSpawnAnswer(const char* factoryType, const char* occupantType) {
    return Built([&](sByteWriter& w) {
        PutText(w, factoryType);
        PutText(w, occupantType);
    });
}

bool MapParseSpawnAnswer(const uint8_t* reply, size_t length, char* factoryType,
                         uint16_t factoryCapacity, char* occupantType, uint16_t occupantCapacity) {
    // The buffers may still hold the names that were asked for, so they are emptied first and a
    // failed read cannot pass those off as an answer.
    CopyOut(factoryType, factoryCapacity, "");
    CopyOut(occupantType, occupantCapacity, "");
    sByteReader reader(reply, length);
    // Both texts are read before either is copied, so a reply cut in the second one does not leave
    // the first behind alone.
    const std::string_view factory = reader.Chars(reader.U16());
    const std::string_view occupant = reader.Chars(reader.U16());
    if (!reader.Ok()) return false;
    CopyOut(factoryType, factoryCapacity, factory);
    CopyOut(occupantType, occupantCapacity, occupant);
    return true;
}
