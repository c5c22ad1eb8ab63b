#pragma once
// Case-blind comparison of names and keys: A..Z match a..z and every other byte matches only
// itself, so the answer is the same in every locale (the C library's compare follows the
// locale).
#include <string_view>

constexpr char nocase_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Below, at or above 0 as a sorts before, with or after b, letters lower-cased.
constexpr int nocase_compare(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(nocase_lower(a[i]));
        const auto y = static_cast<unsigned char>(nocase_lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

constexpr bool nocase_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && nocase_compare(a, b) == 0;
}

constexpr bool nocase_starts(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && nocase_equal(text.substr(0, prefix.size()), prefix);
}

// Without regard to case first, then by bytes, so an order (a folder listing) never depends on
// the system.
constexpr bool nocase_less(std::string_view a, std::string_view b) {
    const int order = nocase_compare(a, b);
    return order != 0 ? order < 0 : a < b;
}
