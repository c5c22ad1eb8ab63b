#include "Plugins/Network/NetCommon/GuidText.h"

#include <cstdio>

std::string GuidToHex32(const GUID& id) {
    char text[33];
    std::snprintf(text, sizeof text, "%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x",
                  unsigned(id.Data1), unsigned(id.Data2), unsigned(id.Data3), id.Data4[0],
                  id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                  id.Data4[7]);
    return text;
}

std::optional<GUID> GuidFromHex32(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    using guid_detail::ReadHex;
    GUID id{};
    uint32_t v = 0;
    if (!ReadHex(text, 0, 8, &v)) return std::nullopt;
    id.Data1 = v;
    if (!ReadHex(text, 8, 4, &v)) return std::nullopt;
    id.Data2 = uint16_t(v);
    if (!ReadHex(text, 12, 4, &v)) return std::nullopt;
    id.Data3 = uint16_t(v);
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, 16 + size_t(i) * 2, 2, &v)) return std::nullopt;
        id.Data4[i] = uint8_t(v);
    }
    return id;
}
