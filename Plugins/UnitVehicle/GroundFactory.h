#pragma once
// The plug-in object: the occupant factory of everything on land that is not a building - AA
// guns, flak, field guns, headquarters and moving vehicles - with each type's turret limits
// kept beside the type data they belong to.
#include <map>
#include <memory>

#include "Include/Guid.h"
#include "Plugins/UnitCore/OccupantFactory.h"
#include "Plugins/UnitVehicle/TurretLimits.h"

inline constexpr GUID CLSID_GroundFactory = {
    0xC6C10349, 0xE1C5, 0x11D1, {0x9D, 0xF6, 0x00, 0xA0, 0xC9, 0x0D, 0x6A, 0x3C}};

class cGroundFactory : public cOccupantFactory {
  public:
    explicit cGroundFactory(cISimHost* host);
    cGroundFactory(cISimHost* host, const char* folder);
    ~cGroundFactory() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    // An unknown name is logged and "ALLIEDHQ" made instead; false when that is missing too.
    bool Create(cIOccupant** out, const char* typeName) override;
    void SetData(const char* line, cOccupantData* data, const char* folder) override;
    void ReleaseData(cOccupantData* data) override;

    // The type's limits, made with the defaults the first time they are asked for.
    sTurretLimits* LimitsFor(cOccupantData* data);

  private:
    std::map<cOccupantData*, std::unique_ptr<sTurretLimits>> mLimits;
};

const char* GroundPluginFolder();
