/*
 * Creates person occupants by type name, with "HUMAN" standing in for an unknown one. Creation
 * needs the type table, the type's data and the memory; when one is lacking, Create returns false
 * and leaves the caller's pointer null.
 */
#include "Plugins/UnitPerson/HumanFactory.h"

#include <cstring>
#include <new>

#include "Include/InterfaceIds.h"
#include "Include/PluginEntry.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitPerson/HumanOccupant.h"
#include "Plugins/UnitCore/FactoryType.h"

const char* HumanPluginFolder() {
    return PluginFolder<cHumanFactory>();
}

cHumanFactory::cHumanFactory(cISimHost* host)
    : cHumanFactory(host, PluginFolder<cHumanFactory>()) {}

cHumanFactory::cHumanFactory(cISimHost* host, const char* folder)
    : cOccupantFactory(host, folder, "HUMAN", IID_HumanFactory) {
    mGUID = CLSID_HumanFactory;
    // Runs in this body because virtual calls made while the base was still being built would not
    // reach this class's overrides.
    ReadResources(mFolder);
}

cHumanFactory::~cHumanFactory() {
    PluginEntryForget(this);
}

int32_t cHumanFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_HumanFactory, IID_OccupantFactory, CLSID_HumanFactory, IID_Plugin});
}

bool cHumanFactory::Create(cIOccupant** out, const char* typeName) {
    if (!out) return false;
    *out = nullptr;
    if (!mTypeTable) return false;
    cOccupantData* data = FactoryTypeOrDefault(this, typeName, "HUMAN");
    if (!data) return false;
    auto* made = new (std::nothrow) cHumanOccupant(mHost, data);
    if (!made) return false;
    // The factory is attached before the caller sees the object.
    made->SetFactory(this);
    *out = made;
    return true;
}
