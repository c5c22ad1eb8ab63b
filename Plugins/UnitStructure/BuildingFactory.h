#pragma once
// The plug-in object: the occupant factory of everything that stands still and has no AI -
// buildings, hangars, bridges, windsocks, sirens, buoys - and of the explosions and craters
// other occupants spawn. It holds the module's explosion sound, loaded by the first creation.
#include "Include/EngineHandles.h"
#include "Include/Guid.h"
#include "Plugins/UnitCore/OccupantFactory.h"

inline constexpr GUID CLSID_BuildingFactory = {
    0xE6AA41CA, 0xD861, 0x11D1, {0xA7, 0x7A, 0x00, 0xA0, 0xC9, 0x73, 0xF4, 0x3A}};

class cBuildingFactory : public cOccupantFactory {
  public:
    explicit cBuildingFactory(cISimHost* host);
    cBuildingFactory(cISimHost* host, const char* folder);
    ~cBuildingFactory() override;  // frees the explosion sound

    int32_t QueryInterface(const GUID& id, void** out) override;
    // An unknown name is logged and "BUILDING" made instead; false when that is missing too.
    bool Create(cIOccupant** out, const char* typeName) override;
    void SetData(const char*, cOccupantData*, const char*) override {}
};

const char* BuildingPluginFolder();
// The module's explosion sound; 0 until a creation has loaded it.
tSoundHandle BuildingExplosionSound();
