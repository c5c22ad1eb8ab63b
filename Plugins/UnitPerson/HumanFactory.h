#pragma once
// The plug-in object: the occupant factory of people in the world - pilots who have left their
// aircraft and come down with or without a parachute.
#include "Include/Guid.h"
#include "Plugins/UnitCore/OccupantFactory.h"

inline constexpr GUID CLSID_HumanFactory = {
    0xE6AA41CF, 0xD861, 0x11D1, {0xA7, 0x7A, 0x00, 0xA0, 0xC9, 0x73, 0xF4, 0x3A}};

class cHumanFactory : public cOccupantFactory {
  public:
    explicit cHumanFactory(cISimHost* host);
    cHumanFactory(cISimHost* host, const char* folder);
    ~cHumanFactory() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    // An unknown name is logged and "HUMAN" made instead; false when that is missing too.
    bool Create(cIOccupant** out, const char* typeName) override;
    void SetData(const char*, cOccupantData*, const char*) override {}
};

const char* HumanPluginFolder();
