#pragma once
// A factory kind of plug-in object that no class of the system implements; it exists with its
// slot layout so modules built against it keep their interface tables in place.
#include "Include/cIPlugin.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

class UNITCORE_API cIPluginFactory : public cIPlugin {
  public:
    cIPluginFactory();
    cIPluginFactory(const cIPluginFactory& other);
    cIPluginFactory& operator=(const cIPluginFactory& other);
    ~cIPluginFactory() override;

    int32_t QueryInterface(const GUID& id, void** out) override = 0;
    uint32_t AddRef() override = 0;
    uint32_t Release() override = 0;
    GUID GetGUID() override = 0;
    virtual void Reserved7() = 0;
    virtual void Reserved8() = 0;
    virtual void Reserved9() = 0;
    virtual void Reserved10() = 0;
};
