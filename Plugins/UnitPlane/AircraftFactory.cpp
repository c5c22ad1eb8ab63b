/*
 * Makes aircraft and keeps one aircraft record per type, found by the address of the type data.
 * Construction reads the folder's resources, then has each listed type read its own. SetData fills
 * a type's record key by key, and Create gives that record to the new aircraft together with the
 * type data.
 */
#include "Plugins/UnitPlane/AircraftFactory.h"

#include <new>

#include "Include/InterfaceIds.h"
#include "Include/PluginEntry.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Table.h"
#include "Plugins/UnitPlane/AircraftOccupant.h"
#include "Plugins/UnitPlane/AircraftShared.h"

const char* AircraftPluginFolder() {
    return PluginFolder<cAircraftFactory>();
}

cAircraftFactory::cAircraftFactory(cISimHost* host)
    : cOccupantFactory(host, PluginFolder<cAircraftFactory>(), "Aircraft", IID_FlyableFactory) {
    mGUID = kNullGuid;
    ReadResources(mFolder);
    int32_t count = 0;
    // The qualified call bypasses this class's override, which would check flight models before
    // the types have read their resources.
    cOccupantData** types = cOccupantFactory::GetOccupantDataList(&count);
    for (int32_t i = 0; i < count; ++i) {
        if (types[i]) types[i]->ReadResource();
    }
    ReleaseList(types);
}

cAircraftFactory::~cAircraftFactory() {
    mRecords.clear();
    // A plug-in loaded again starts with nothing of this one's aircraft.
    AircraftSharedReset();
    PluginEntryForget(this);
}

int32_t cAircraftFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_FlyableFactory, IID_OccupantFactory, kNullGuid, IID_Plugin});
}

bool cAircraftFactory::Create(cIOccupant** out, const char* typeName) {
    if (!out) return false;
    *out = nullptr;
    if (!mTypeTable) return false;
    cOccupantData* data = GetOccupantData(typeName ? typeName : "");
    if (!data) data = GetOccupantData("P51D");
    if (!data) return false;
    data->ReadResource();
    auto* aircraft = new (std::nothrow) cAircraftOccupant(mHost, data, TypeRecord(data));
    if (!aircraft) return false;
    aircraft->SetFactory(this);
    *out = aircraft;
    return true;
}

void cAircraftFactory::SetData(const char* line, cOccupantData* data, const char* folder) {
    (void)folder;
    if (!data || !IsAircraftKey(line)) return;
    ReadAircraftKey(line, TypeRecord(data));
}

void cAircraftFactory::ReleaseData(cOccupantData* data) {
    // Needed because the key is an address: new type data placed there would otherwise inherit the
    // old record.
    mRecords.erase(data);
}

sAircraftTypeData* cAircraftFactory::TypeRecord(cOccupantData* data) {
    // Looking up an unknown type adds an empty entry, filled at once, so callers never get null.
    std::unique_ptr<sAircraftTypeData>& record = mRecords[data];
    if (!record) record = std::make_unique<sAircraftTypeData>();
    return record.get();
}
