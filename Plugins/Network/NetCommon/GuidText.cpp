/*
 * Converts a GUID to 32 hexadecimal digits and back, both directions using the same field order
 * and widths.
 */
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
    // The digit at which each field starts: 8 + 4 + 4 puts the first single byte at 16.
    static constexpr size_t kFieldAt[11] = {0, 8, 12, 16, 18, 20, 22, 24, 26, 28, 30};
    return guid_detail::ReadFields(text, kFieldAt);
}
