#pragma once
// The occupant families this system's plug-ins offer, and the module that offers each: where
// the game asks for a family no loaded plug-in offers, the missing module can be named.
#include <cstddef>

#include "Platform/NoCase.h"

struct sOccupantFamily {
    const char* family;  // the factory's name, as map and type files write it
    const char* module;  // from the run tree, as the loader finds it
};

inline constexpr sOccupantFamily kOccupantFamilies[] = {
    {"AIRCRAFT", "Plugins/UnitPlane/UnitPlane.DLL"},
    {"GROUND", "Plugins/UnitVehicle/UnitVehicle.DLL"},
    {"NAVAL", "Plugins/UnitShip/UnitShip.DLL"},
    {"BUILDING", "Plugins/UnitStructure/UnitStructure.DLL"},
    {"HUMAN", "Plugins/UnitPerson/UnitPerson.DLL"},
    {"PROJECTILE", "Plugins/UnitMissile/UnitMissile.DLL"},
};

// The module that offers the family; null for a family of no plug-in of ours.
inline const char* OccupantFamilyModule(const char* family) {
    for (const sOccupantFamily& each : kOccupantFamilies)
        if (family && nocase_equal(each.family, family)) return each.module;
    return nullptr;
}
