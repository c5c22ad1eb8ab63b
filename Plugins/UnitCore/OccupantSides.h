#pragma once
// The side words of occupant types and the game types of the map in play.
#include <cstring>

#include "Include/DataFileLines.h"
#include "Include/sMapInfo.h"
#include "Plugins/UnitCore/OccupantData.h"

// "AXIS" for a type with that word, else "ALLIED".
inline const char* SideWord(cOccupantData* type) {
    return type && type->IsType("AXIS") ? "AXIS" : "ALLIED";
}

// The side that fights the type's: "ALLIED" for an "AXIS" type, else "AXIS".
inline const char* OppositeSideWord(cOccupantData* type) {
    return type && type->IsType("AXIS") ? "ALLIED" : "AXIS";
}

// The map lists the word among its game types (the record may come from the network, so
// each entry is read only within its bytes).
inline bool MapHasType(const sMapInfo* info, const char* word) {
    if (!info || !word) return false;
    for (const auto& entry : info->types) {
        if (::strnlen(entry, sizeof entry) < sizeof entry && std::strcmp(entry, word) == 0) {
            return true;
        }
    }
    return false;
}
