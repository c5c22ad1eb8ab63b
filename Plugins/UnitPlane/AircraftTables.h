#pragma once
// Look-ups in the occupant's tables that answer null for a missing key or table.
#include "Plugins/UnitCore/ContainerEnd.h"
#include "Plugins/UnitCore/Table.h"

template <class T>
T* FindIn(cTable* table, const char* key) {
    if (!table || !key) return nullptr;
    void* found = table->Find(key);
    return found && found != ContainerEnd() ? static_cast<T*>(found) : nullptr;
}

extern const char* const kAircraftPartNames[];
extern const char* const kAircraftSoundNames[];
const char* AircraftPluginFolder();
