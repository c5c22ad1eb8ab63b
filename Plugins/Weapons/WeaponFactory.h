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
    // The player learns which weapon file is missing and what fires in its place.
    void ReportMissing(const char* typeName, bool gunFound);

    cISimHost* mHost = nullptr;
    std::string mFolder;       // the plug-in folder, where a missing weapon file would stand
    int32_t mMissingSaid = 0;  // names come from the network too: only so many are said
    std::map<std::string, std::unique_ptr<sWeaponDefinition>> mDefinitions;
};
