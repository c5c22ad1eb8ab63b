/*
 * Decodes one UTF-8 character at a time and uses that to find where a text can be cut without
 * splitting one.
 */
#include "ScoreWire/Utf8Text.h"

#include <cstdint>

size_t Utf8CharBytes(std::string_view text, size_t at, char32_t* codePoint) {
    if (at >= text.size()) return 0;
    const uint8_t lead = uint8_t(text[at]);
    size_t n;
    char32_t value, least;
    if (lead < 0x80) {
        n = 1, value = lead, least = 0;
    } else if ((lead & 0xE0) == 0xC0) {
        n = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        const uint8_t b = uint8_t(text[at + i]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3, and 3 * 64 + 0x29 gives 0xE9.
        value = (value << 6) | (b & 0x3F);
    }
    // The shortest form only: a longer one could carry a control or a quote past a check.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    if (codePoint) *codePoint = value;
    return n;
}

size_t Utf8CutLength(std::string_view text, size_t maxBytes) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t n = Utf8CharBytes(text, at);
        const size_t step = n ? n : 1;
        // With a limit of 31, a two-byte character at 30 would end at 32, so the cut falls at 30.
        // The step is at least 1, so the loop always moves on.
        if (at + step > maxBytes) break;
        at += step;
    }
    return at;
}
