#pragma once
// The 12-byte header that opens every network message between the networkers and
// MatchServer. Byte-packed and little-endian on the wire; the payload begins at byte 12.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "wire records are copied byte for byte: little-endian hosts only");

inline constexpr uint8_t kMessageVersion = 17;
// MatchServer sets this bit on the type byte of what it builds; receivers mask it off.
inline constexpr uint8_t kServerTypeBit = 0x80;
inline constexpr uint8_t kNetMessageTypeMask = 0x7F;

#pragma pack(push, 1)
struct sNetMessageHeader {
    uint8_t version;       // kMessageVersion
    uint8_t type;          // bits 0-6 the message type, bit 7 kServerTypeBit
    uint16_t reserved;     // 0
    uint32_t serverTime;   // ms; written by MatchServer, 0 from clients
    uint32_t receiveTime;  // 0 on the wire; the receiver stamps its own server time
};
#pragma pack(pop)

inline constexpr size_t kNetMessageHeaderBytes = 12;
static_assert(sizeof(sNetMessageHeader) == kNetMessageHeaderBytes);
static_assert(offsetof(sNetMessageHeader, version) == 0);
static_assert(offsetof(sNetMessageHeader, type) == 1);
static_assert(offsetof(sNetMessageHeader, reserved) == 2);
static_assert(offsetof(sNetMessageHeader, serverTime) == 4);
static_assert(offsetof(sNetMessageHeader, receiveTime) == 8);
