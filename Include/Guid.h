#pragma once
// The 16-byte identifier that names every interface and plug-in kind. Byte layout is the
// classic one (32-bit, two 16-bit, eight bytes), so ids compare and travel byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

inline bool operator==(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}

inline constexpr GUID kNullGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// "{9A68FF41-8901-11D1-A77A-00A0C973F43A}", upper-case hex, braces included.
std::string GuidToString(const GUID& id);
// Accepts the braced or bare 36-character form, either case; nothing else.
std::optional<GUID> GuidFromString(std::string_view text);

inline std::string GuidToString(const GUID& id) {
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(id.Data1), unsigned(id.Data2), unsigned(id.Data3), id.Data4[0],
                  id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                  id.Data4[7]);
    return text;
}

namespace guid_detail {
inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Reads `digits` hex digits from text at pos; false on any non-hex character.
inline bool ReadHex(std::string_view text, size_t pos, int digits, uint32_t* out) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        int d = HexDigit(text[pos + size_t(i)]);
        if (d < 0) return false;
        v = v << 4 | uint32_t(d);
    }
    *out = v;
    return true;
}
// The id from its hex fields in text: the 32-bit part at at[0], the two 16-bit parts at at[1]
// and at[2], the eight bytes at at[3] to at[10]. Nothing when a field holds a non-hex digit.
inline std::optional<GUID> ReadFields(std::string_view text, const size_t (&at)[11]) {
    GUID id{};
    uint32_t v = 0;
    if (!ReadHex(text, at[0], 8, &v)) return std::nullopt;
    id.Data1 = v;
    if (!ReadHex(text, at[1], 4, &v)) return std::nullopt;
    id.Data2 = uint16_t(v);
    if (!ReadHex(text, at[2], 4, &v)) return std::nullopt;
    id.Data3 = uint16_t(v);
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, at[3 + i], 2, &v)) return std::nullopt;
        id.Data4[i] = uint8_t(v);
    }
    return id;
}
}  // namespace guid_detail

inline std::optional<GUID> GuidFromString(std::string_view text) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return std::nullopt;
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    static constexpr size_t kFieldAt[11] = {0, 9, 14, 19, 21, 24, 26, 28, 30, 32, 34};
    return guid_detail::ReadFields(text, kFieldAt);
}
