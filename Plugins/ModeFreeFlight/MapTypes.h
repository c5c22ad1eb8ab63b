#pragma once
// Whether the map header's TYPE list holds a word, compared exactly (case included).
#include <cstring>

#include "Include/sMapInfo.h"

inline bool MapHasType(const sMapInfo* info, const char* word) {
    if (!info) return false;
    for (int i = 0; i < kMapListEntries; ++i) {
        const char* entry = info->types[i];
        if (strnlen(entry, kMapShortTextBytes) < kMapShortTextBytes &&
            std::strcmp(entry, word) == 0) {
            return true;
        }
    }
    return false;
}
