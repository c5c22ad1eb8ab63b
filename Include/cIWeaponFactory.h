#pragma once
// The weapon plug-in's object: every weapon definition by name, and the maker of weapons.
#include "Include/cIPlugin.h"

class cIWeapon;

class cIWeaponFactory : public cIPlugin {
  public:
    // A new weapon in *out (the caller owns the reference). An unknown name is logged and
    // "GUN" used; false and null when that is missing too.
    virtual bool Create(cIWeapon** out, const char* typeName) = 0;
};
