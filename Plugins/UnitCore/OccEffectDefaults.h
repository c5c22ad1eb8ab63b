#pragma once
// The effects an occupant family plays unless its type names its own: each missing key of the
// occupant's effect table (made when the type has none) gets the family's effect.
#include <cstdio>

#include "Plugins/UnitCore/ContainerEnd.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/Table.h"

struct sDefaultEffect {
    const char* key;
    const char* effect;
};

template <size_t tCount>
void AddDefaultEffects(cOccupant* occupant, const sDefaultEffect (&defaults)[tCount]) {
    if (!occupant->mEffects) occupant->mEffects = new cTable;
    for (const sDefaultEffect& entry : defaults) {
        void* found = occupant->mEffects->Find(entry.key);
        if (found && found != ContainerEnd()) continue;
        auto* effect = new cOccEffectData(occupant->mHost);
        effect->mOccupant = occupant;
        std::snprintf(effect->mName, sizeof effect->mName, "%s", entry.key);
        std::snprintf(effect->mEffectName, sizeof effect->mEffectName, "%s", entry.effect);
        occupant->mEffects->Insert(entry.key, effect);
    }
}

// The entry of the occupant's table of that key, or null.
template <class T>
T* TableEntry(cTable* table, const char* key) {
    if (!table || !key) return nullptr;
    void* found = table->Find(key);
    return found && found != ContainerEnd() ? static_cast<T*>(found) : nullptr;
}
