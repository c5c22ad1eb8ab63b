/*
 * Packs and unpacks the requests and replies of the SQL listener. Both encoders go through Encode,
 * which writes the head and then each field behind its own count. The decoders take the body
 * alone, so the caller must have read the head already, and they return views that live only as
 * long as that body.
 */
#include "ScoreWire/SqlWire.h"

#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"

namespace {
constexpr size_t kCountBytes = 2;

std::optional<std::vector<uint8_t>> Encode(uint8_t kind,
                                           std::initializer_list<std::string_view> fields) {
    size_t body = 0;
    for (std::string_view field : fields) {
        // Checked before the casts below, which would otherwise cut a count to 16 bits. The counts
        // use up body space too: with a 9-byte service name, 65535 - 2 - 9 - 2 leaves 65522 bytes
        // for data.
        if (field.size() > 0xFFFF) return std::nullopt;
        body += kCountBytes + field.size();
    }
    if (body > kSqlMaxBody) return std::nullopt;
    std::vector<uint8_t> bytes(kSqlHeadBytes + body);
    sByteWriter w(bytes.data(), bytes.size());
    w.U8(kind);
    w.U16(uint16_t(body));
    for (std::string_view field : fields) {
        w.U16(uint16_t(field.size()));
        w.Bytes(field.data(), field.size());
    }
    if (!w.Ok()) return std::nullopt;
    return bytes;
}
}  // namespace

std::optional<std::vector<uint8_t>> EncodeSqlRequest(std::string_view service, const uint8_t* data,
                                                     size_t length) {
    if (!data && length) return std::nullopt;
    return Encode(kSqlRequestKind,
                  {service, std::string_view(reinterpret_cast<const char*>(data), length)});
}

std::optional<sSqlRequest> DecodeSqlRequestBody(const uint8_t* body, size_t length) {
    sByteReader r(body, length);
    sSqlRequest request;
    request.service = r.Chars(r.U16());
    request.data = r.Chars(r.U16());
    // Bytes left over refuse a request; the reply decoder ignores them.
    if (!r.Ok() || r.Left() != 0) return std::nullopt;
    return request;
}

std::optional<std::vector<uint8_t>> EncodeSqlReply(std::string_view answer) {
    return Encode(kSqlReplyKind, {answer});
}

std::optional<std::string_view> DecodeSqlReplyBody(const uint8_t* body, size_t length) {
    sByteReader r(body, length);
    std::string_view answer = r.Chars(r.U16());
    if (!r.Ok()) return std::nullopt;
    return answer;
}
