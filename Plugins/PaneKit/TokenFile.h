#pragma once
// The token syntax of PaneKit's three text files (font list, font descriptions, character
// maps): lines joined with one blank, a line over the limit ending the reading; tokens split
// at characters that are not graphic, double quotes switching quoting and dropped, no empty
// tokens; values paired with the key before them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kFontFileLineLimit = 511;
inline constexpr size_t kFontListLineLimit = 79;

// The text the lines of `bytes` make, as the reader joins them.
std::string JoinTokenLines(std::string_view bytes, size_t lineLimit);
std::vector<std::string> SplitTokens(std::string_view text);

// The tokens of a file of the plug-in folder (folder text, "\", name). False when the file
// cannot be opened or the name would leave the folder; *why then says why when it was there
// but refused (not a regular file, far too large).
bool ReadPluginTokenFile(const char* name, size_t lineLimit, std::vector<std::string>* tokens,
                         std::string* why = nullptr);

// The C library's decimal conversion: leading blanks, a sign, digits; 0 when there are none;
// held to the int32 range.
int32_t TokenNumber(const std::string& token);

// Characters of the 7-bit set: bytes from 128 up count as neither.
inline bool IsGraphicChar(uint8_t c) {
    return c > 0x20 && c < 0x7F;
}
inline bool IsPrintableChar(uint8_t c) {
    return c >= 0x20 && c < 0x7F;
}
