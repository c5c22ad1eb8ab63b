#pragma once
// The plug-in object: the occupant factory of warships, merchant ships and carriers, with each
// type's launch interval kept beside the type data it belongs to.
#include <map>

#include "Include/Guid.h"
#include "Plugins/UnitCore/OccupantFactory.h"

inline constexpr GUID CLSID_ShipFactory = {
    0xC6C1034E, 0xE1C5, 0x11D1, {0x9D, 0xF6, 0x00, 0xA0, 0xC9, 0x0D, 0x6A, 0x3C}};

class cShipFactory : public cOccupantFactory {
  public:
    explicit cShipFactory(cISimHost* host);
    cShipFactory(cISimHost* host, const char* folder);
    ~cShipFactory() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    // An unknown name is logged and "NAVAL" made instead; false when that is missing too.
    bool Create(cIOccupant** out, const char* typeName) override;
    void SetData(const char* line, cOccupantData* data, const char* folder) override;
    void ReleaseData(cOccupantData* data) override;

    // Seconds between a carrier's launches as its file gives them; 0 when it does not.
    float LaunchInterval(cOccupantData* data) const;

  private:
    std::map<cOccupantData*, float> mLaunchIntervals;
};

const char* ShipPluginFolder();
