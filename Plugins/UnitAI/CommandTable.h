#pragma once
// The command vocabulary of every AI controller: one row per keyword a mission script may
// name, with the command's code and the format of its argument block.
//
// Format letters, one field each, laid out one after another with no padding: b 1 byte, w 2,
// i and l 4 (signed 32-bit), d 8 (IEEE double), s(N) a zero-terminated text of N bytes. Any
// other letter is an empty field (it still takes a word in a mission script). Multi-byte fields
// are little-endian and unaligned: read them with memcpy.
#include <cstdint>

#include "Plugins/UnitAI/UnitAIApi.h"

inline constexpr int kAICommandNameChars = 256;
inline constexpr int kAICommandFormatChars = 256;
inline constexpr int kAICommandRows = 52;
inline constexpr int32_t kAIMaxBlockBytes = 992;  // the largest row holds 292
// The block a mission-script line is parsed into.
inline constexpr int32_t kAIParseBlockBytes = 1024;
inline constexpr int32_t kAITextFieldBytes = 256;  // the s(256) fields

struct sAICommandDef {
    char name[kAICommandNameChars];  // keyword, matched exactly, case included
    int32_t code;                    // unique within a family; negative: every controller's
    char format[kAICommandFormatChars];
};

UNITAI_API extern const sAICommandDef kAICommandTable[kAICommandRows];

// The commands every controller runs the same way.
inline constexpr int32_t kAICodePlaySound = -3;
inline constexpr int32_t kAICodeLoadMissionFile = -4;
inline constexpr int32_t kAICodeWait = -5;

// The controllers that share one numbering of codes, told apart by the keywords' prefixes.
enum class eAIFamily { kGeneric, kAircraft, kTank, kBoat, kGun, kUnknown };

UNITAI_API eAIFamily AICommandFamily(const sAICommandDef& row);
// The first row of that name (exact, bounded comparison), or null.
UNITAI_API const sAICommandDef* FindAICommand(const char* name);
// The row a controller of the family reads a code by: negative codes are the generic rows.
// Null when the family has no such code.
UNITAI_API const sAICommandDef* FindAICommandByCode(eAIFamily family, int32_t code);
// The block length the format describes; a text field whose length cannot be read counts as
// an empty field.
UNITAI_API int32_t AIBlockLength(const char* format);
