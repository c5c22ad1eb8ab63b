/*
 * Walks the text one decoded character at a time. A byte that cannot be decoded is escaped singly
 * and decoding resumes at the next one.
 */
#include "MatchServer/Core/LogText.h"

#include <cstdint>
#include <cstdio>

#include "ScoreWire/Utf8Text.h"

namespace {

void Escape(std::string& out, uint8_t b) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", b);
    out += hex;
}

bool Shown(char32_t c) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool bidi = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return !control && !bidi;
}

}  // namespace

std::string LogText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t c = 0;
        const size_t n = Utf8CharBytes(text, at, &c);
        if (n == 0) {
            Escape(out, uint8_t(text[at++]));
            continue;
        }
        // Doubled, so that a literal \x0a in the input comes out as \\x0a and cannot be mistaken
        // for an escaped newline byte.
        if (c == '\\')
            out += "\\\\";
        else if (Shown(c))
            out.append(text.substr(at, n));
        else
            for (size_t i = 0; i < n; ++i) Escape(out, uint8_t(text[at + i]));
        at += n;
    }
    return out;
}
