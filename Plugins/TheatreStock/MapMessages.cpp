#include "Plugins/TheatreStock/MapMessages.h"

#include <cstring>

#include "Include/sByteReader.h"

namespace {

void PutU32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(uint8_t(value >> shift));
}

void PutText(std::vector<uint8_t>* out, const char* text) {
    size_t length = text ? std::strlen(text) : 0;
    if (length > 0xFFFF) length = 0xFFFF;
    out->push_back(uint8_t(length));
    out->push_back(uint8_t(length >> 8));
    out->insert(out->end(), text, text + length);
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
    size_t n = text.size() < size_t(capacity - 1) ? text.size() : size_t(capacity - 1);
    const size_t zero = text.substr(0, n).find('\0');
    if (zero != std::string_view::npos) n = zero;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

std::vector<uint8_t> MapBuildSpawnRequest(const sSpawnRequest& request) {
    std::vector<uint8_t> out;
    PutU32(&out, kRawMapKind);
    PutU32(&out, request.code);
    PutU32(&out, request.askerId);
    PutU32(&out, request.requestId);
    PutText(&out, request.side.c_str());
    PutText(&out, request.factoryType.c_str());
    PutText(&out, request.occupantType.c_str());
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
    std::vector<uint8_t> out;
    PutText(&out, factoryType);
    PutText(&out, occupantType);
    return out;
}

bool MapParseSpawnAnswer(const uint8_t* reply, size_t length, char* factoryType,
                         uint16_t factoryCapacity, char* occupantType, uint16_t occupantCapacity) {
    CopyOut(factoryType, factoryCapacity, "");
    CopyOut(occupantType, occupantCapacity, "");
    sByteReader reader(reply, length);
    const std::string_view factory = reader.Chars(reader.U16());
    const std::string_view occupant = reader.Chars(reader.U16());
    if (!reader.Ok()) return false;
    CopyOut(factoryType, factoryCapacity, factory);
    CopyOut(occupantType, occupantCapacity, occupant);
    return true;
}
