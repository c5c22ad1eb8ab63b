#pragma once
// Pilot names travel as bytes: UTF-8 from today's clients, 8-bit text from older ones. These
// tell the two apart one character at a time, for cutting names and for showing them safely.
#include <cstddef>
#include <string_view>

// The bytes of the well-formed UTF-8 character that starts at `at` (1 for ASCII), or 0 when
// none starts there: a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate or a value above U+10FFFF. *codePoint (may be null) gets the character.
size_t Utf8CharBytes(std::string_view text, size_t at, char32_t* codePoint = nullptr);

// The longest start of `text` of at most maxBytes bytes that ends between characters: a UTF-8
// character the limit would split is left out whole; any other byte counts as one character.
size_t Utf8CutLength(std::string_view text, size_t maxBytes);
