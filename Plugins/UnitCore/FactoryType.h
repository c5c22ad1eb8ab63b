#pragma once
// The type an occupant factory's Create makes, shared by the factories of the weapon and unit
// plug-ins: the named type (its name read bounded), or, when nobody has that name, the factory's
// default after a line in the log of unknown names. Its resources are read. Null when the
// factory has no types or neither exists.
#include <cstring>

#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantFactory.h"
#include "Plugins/UnitCore/UnknownNames.h"

inline cOccupantData* FactoryTypeOrDefault(cOccupantFactory* factory, const char* typeName,
                                           const char* fallback) {
    char name[256] = {};
    if (typeName) std::memcpy(name, typeName, strnlen(typeName, sizeof name - 1));
    cOccupantData* data = factory->GetOccupantData(name);
    if (!data) {
        LogUnknownName("OCC = ", name);
        data = factory->GetOccupantData(fallback);
    }
    if (data) data->ReadResource();
    return data;
}
