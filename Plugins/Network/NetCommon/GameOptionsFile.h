#pragma once
// The writer of "gameopts.net": a received game-options record goes to the file in the text
// form the front end reads, one "KEY: value" line per setting.
#include <cstdint>
#include <span>
#include <string>

inline constexpr const char* kGameOptionsFileName = "gameopts.net";

// The text lines of a game-options record. A record shorter than the full record is read as
// if zero-filled; texts are cut at their field's end.
std::string GameOptionsText(std::span<const uint8_t> record);
// Replaces the file with the record's text; false when it cannot be written.
bool WriteGameOptionsFile(const std::string& path, std::span<const uint8_t> record);
