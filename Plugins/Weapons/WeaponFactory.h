#pragma once
// The plug-in object: every weapon definition found below the plug-in folder, by the upper-cased
// file name without ".WPN", and the maker of weapons on them.
#include <map>
#include <memory>
#include <string>

#include "Include/cIWeaponFactory.h"
#include "Plugins/Weapons/WeaponDefinition.h"

class cISimHost;

class cWeaponFactory : public cIWeaponFactory {
  public:
    explicit cWeaponFactory(cISimHost* host);
    cWeaponFactory(cISimHost* host, const char* folder);
    ~cWeaponFactory() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Create(cIWeapon** out, const char* typeName) override;

    void LoadDefinitions(const char* folder);
    sWeaponDefinition* Find(const char* key);

  private:
    cISimHost* mHost = nullptr;
    std::map<std::string, std::unique_ptr<sWeaponDefinition>> mDefinitions;
};
