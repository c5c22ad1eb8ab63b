/*
 * Makes ships and keeps a launch interval for each type record. SetData() stores the interval
 * under the record's address as the type's lines come in, Create() looks it up and gives it to the
 * new ship, and ReleaseData() drops it. A record without an entry gives 0.
 */
#include "Plugins/UnitShip/ShipFactory.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Include/DataFileLines.h"
#include "Include/InterfaceIds.h"
#include "Include/PluginEntry.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitShip/ShipOccupant.h"
#include "Plugins/UnitCore/FactoryType.h"

const char* ShipPluginFolder() {
    return PluginFolder<cShipFactory>();
}

cShipFactory::cShipFactory(cISimHost* host) : cShipFactory(host, PluginFolder<cShipFactory>()) {}

cShipFactory::cShipFactory(cISimHost* host, const char* folder)
    : cOccupantFactory(host, folder, "NAVAL", IID_ShipFactory) {
    mGUID = CLSID_ShipFactory;
    // Called from this body, where the interval map already exists and SetData() resolves to this
    // class.
    ReadResources(mFolder);
}

cShipFactory::~cShipFactory() {
    mLaunchIntervals.clear();
    PluginEntryForget(this);
}

int32_t cShipFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_ShipFactory, IID_OccupantFactory, CLSID_ShipFactory, IID_Plugin});
}

bool cShipFactory::Create(cIOccupant** out, const char* typeName) {
    if (!out) return false;
    *out = nullptr;
    if (!mTypeTable) return false;
    cOccupantData* data = FactoryTypeOrDefault(this, typeName, "NAVAL");
    if (!data) return false;
    auto* made = new (std::nothrow) cShipOccupant(mHost, data, LaunchInterval(data));
    if (!made) return false;
    made->SetFactory(this);
    *out = made;
    return true;
}

void cShipFactory::SetData(const char* line, cOccupantData* data, const char* folder) {
    (void)folder;
    if (!data || !line) return;
    // Indexing makes the entry at 0 even when the line holds another key.
    float& interval = mLaunchIntervals[data];
    if (!DataLineHasKey(line, "LAUNCH INTERVAL: ")) return;
    const double value = DataNumber(line + std::strlen("LAUNCH INTERVAL: "));
    // An infinite or not-a-number value becomes 0.
    interval = std::isfinite(value) ? float(value) : 0.0f;
}

void cShipFactory::ReleaseData(cOccupantData* data) {
    mLaunchIntervals.erase(data);
}

float cShipFactory::LaunchInterval(cOccupantData* data) const {
    auto found = mLaunchIntervals.find(data);
    return found == mLaunchIntervals.end() ? 0.0f : found->second;
}
