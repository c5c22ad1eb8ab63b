#pragma once
// The header lines of a ".MAP" file and the record they fill. A line is normalised first
// (upper case, cut at its first control byte) and matched against the keys in their fixed
// order; the first key the line begins with takes it.
#include <cstddef>

#include "Include/sMapInfo.h"

inline constexpr int kMapHeaderKeyCount = 46;
inline constexpr int kMapLineChars = 1000;  // line buffer of the map reader, terminator included

// Every field at its default; the call-sign list empty.
void MapInfoInit(sMapInfo* record);
// Frees the call-sign texts and their list (the record's only owned memory).
void MapInfoFreeCallsigns(sMapInfo* record);

// The key the header table holds at index (0..kMapHeaderKeyCount - 1), e.g. "NAME: ".
const char* MapHeaderKey(int index);

// Applies one normalised line; false when no key matches (the line is left to the caller's
// unknown-key hook). Lists and texts keep what fits: extra entries are ignored, long texts cut.
bool MapHeaderApplyLine(sMapInfo* record, const char* line);

// The call sign at index of the record's list, or null past the end.
const char* MapInfoCallsign(const sMapInfo* record, uint32_t index);
