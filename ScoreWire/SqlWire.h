#pragma once
// The bytes of the SQL listener protocol, one request and one reply per TCP connection, all
// counts unsigned 16-bit little-endian:
//   request: kind 1, body length, service name length, service name, data length, data
//   reply:   kind 1, body length, answer length, answer (its terminating zero counted)
// Both ends build and read them here, so the layout is written once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

inline constexpr uint8_t kSqlRequestKind = 1;
inline constexpr uint8_t kSqlReplyKind = 1;
inline constexpr uint16_t kSqlListenerPort = 6660;
inline constexpr std::string_view kSqlServiceName = "LSlaveSQL";
// Kind and body length in front of every body.
inline constexpr size_t kSqlHeadBytes = 3;
inline constexpr size_t kSqlMaxBody = 0xFFFF;

// The whole request, or nothing when service name and data do not fit one body.
std::optional<std::vector<uint8_t>> EncodeSqlRequest(std::string_view service, const uint8_t* data,
                                                     size_t length);

struct sSqlRequest {
    std::string_view service;  // views into the body given to the decoder
    std::string_view data;
};
// A request body (what follows kind and body length): both counted fields exactly filling it.
std::optional<sSqlRequest> DecodeSqlRequestBody(const uint8_t* body, size_t length);

// The whole reply carrying `answer` (give the terminating zero in the answer); nothing when it
// does not fit one body.
std::optional<std::vector<uint8_t>> EncodeSqlReply(std::string_view answer);

// The answer in a reply body; nothing when the count runs past the body.
std::optional<std::string_view> DecodeSqlReplyBody(const uint8_t* body, size_t length);
