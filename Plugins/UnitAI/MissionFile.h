#pragma once
// Mission scripts (".MIS"): one command a line, keyword first, then one word per letter of the
// keyword's argument format. Lines starting with "//" are comments; words are split at blanks
// and line breaks only (a tab belongs to its word); unknown keywords and empty lines are
// skipped; missing arguments are zero, surplus ones ignored, malformed numbers zero. A physical
// line longer than 255 characters is read as several lines. Line ends may be CR LF or LF.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Plugins/UnitAI/CommandTable.h"
#include "Plugins/UnitAI/UnitAIApi.h"

// For every command line: the row's code, the parsed block (valid during the call only) and
// its length, which is the row's block length whatever the line held.
using tAICommandCallback = void (*)(int32_t code, const uint8_t* block, int32_t length,
                                    void* context);

// False, and no command, for a file that cannot be found or read or is larger than
// kAIMaxMissionFileBytes, or one holding zeros (an interrupted copy; *why, when given, says so).
// The path is taken as the occupant holds it: either separator, any case, relative to the game's
// root folder (Platform/Paths; the working folder unless set otherwise).
UNITAI_API bool ParseMissionFile(const char* path, tAICommandCallback callback, void* context,
                                 const sAICommandDef* table, int32_t rowCount,
                                 std::string* why = nullptr);
UNITAI_API void ParseMissionText(const char* text, size_t size, tAICommandCallback callback,
                                 void* context, const sAICommandDef* table, int32_t rowCount);

inline constexpr size_t kAIMaxMissionFileBytes = 1 << 20;
inline constexpr size_t kAIMissionLineChars = 255;
