#include "MatchServer/Core/LogText.h"

#include <cstdint>
#include <cstdio>

namespace {

void Escape(std::string& out, uint8_t b) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", b);
    out += hex;
}

// Bytes of the well-formed UTF-8 sequence starting at `at`, or 0 when there is none.
size_t Utf8Length(std::string_view text, size_t at) {
    const uint8_t lead = uint8_t(text[at]);
    size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
    if (n == 0 || text.size() - at < n) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((uint8_t(text[at + i]) & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

std::string LogText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const uint8_t b = uint8_t(text[at]);
        if (size_t n = Utf8Length(text, at)) {
            // U+0080..U+009F are controls too.
            const bool control = b == 0xC2 && uint8_t(text[at + 1]) <= 0x9F;
            for (size_t i = 0; i < n; ++i) {
                if (control)
                    Escape(out, uint8_t(text[at + i]));
                else
                    out += text[at + i];
            }
            at += n;
            continue;
        }
        if (b == '\\')
            out += "\\\\";
        else if (b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F))
            Escape(out, b);
        else
            out += char(b);
        ++at;
    }
    return out;
}
